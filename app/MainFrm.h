// The application's MDI main window: the toolbar and the model selector bar
// side by side at the top, the document windows in the middle, the status bar
// with its message pane and the CAPS, NUM and SCRL indicators at the bottom.
// The selector lists the models of the active view's document, sorted by
// name, each entry carrying its model index.
#pragma once

#include "platform/docview/MDIFrame.h"
#include "views/ModelSelectorHost.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <span>
#include <vector>

class CChildFrame;
class CDocument;
class CLockIndicators;
class CPageCommands;
class CFrameCommands;
class CView;
class CZorvelView;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
struct PopupDef;

class CMainFrame : public QMainWindow, public CMDIFrame, public CModelSelectorHost {
public:
    // A frame that leaves the commands it does not carry out itself, dropped
    // files and the recent-file list to commands.
    explicit CMainFrame(CFrameCommands& commands);
    ~CMainFrame() override;

    // Makes the bars, menus and accelerators of resource resourceId; false
    // when a bar cannot be made.
    bool LoadFrame(int resourceId);

    // Lists the models of view's document (nullptr: empties the selector) and
    // selects the view's model; nothing changes when view is the one listed.
    void RefillModelSelector(CZorvelView* view) override;
    // Passes the change on to Link Models.
    void OnPageChanged(CZorvelView* view, EPageChange change) override;
    // The linked document Link Models gives view's page (see
    // CPageCommands::DifferenceBase).
    CDifferenceBase DifferenceBase(const CZorvelView* view) const override;
    // The selection changed: "Selected: %s" in the status bar, and the listed
    // view shows the chosen model. Nothing when no entry is selected.
    void OnSelChangeModel();
    // The view whose document's models the selector lists; nullptr if none.
    CZorvelView* GetSelectorView() const { return m_selectorView; }

    // Text of the status bar's message pane (shown cut at the pane's edge
    // when longer, whole in its tool tip).
    void SetMessageText(const QString& text);
    QString GetMessageText() const;

    // Adds a document window to the MDI area with the document icon, shows
    // and activates it.
    void AddChildFrame(CChildFrame* frame) override;
    // The active document window, its view and its document; nullptr if none.
    CChildFrame* GetActiveFrame() const;
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;
    // A view is about to be destroyed: the frame forgets it.
    void OnViewDestroyed(CView* view) override;
    // Sets the window title: "Zorvel", or "Zorvel - " and the active window's
    // title, also while that window is maximised; the status bar shows that
    // window's file in full.
    void OnUpdateFrameTitle() override;

    // Carries out command id as its menu item, button or key would; false
    // when the command is disabled or nobody handles it.
    bool OnCommand(int id);
    // Enables, disables and checks every command for the current state.
    void UpdateCommandUI();
    // Rebuilds the recent-file entries of the File menus.
    void RefreshRecentFileMenu();

    QAction* GetCommandAction(int id) const;
    const std::vector<QAction*>& GetRecentFileActions() const { return m_mruActions; }
    QComboBox* GetModelSelector() const { return m_selector; }
    // The model bar's context filter beside the selector.
    QLineEdit* GetContextFilter() const { return m_contextFilter; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    QMdiArea* MdiArea() const override { return m_mdiArea; }
    // Copy, Export Page, Next and Previous Model, Reload and Link Models.
    CPageCommands* GetPageCommands() const { return m_pageCommands; }
    // The status bar's pane with the active document's file and load problem.
    QLabel* GetFileLabel() const { return m_fileLabel; }
    // The status bar's indicator panes: CAPS, NUM, SCRL.
    std::vector<QLabel*> GetIndicators() const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void CreateActions();
    bool CreateToolBar();
    bool CreateDialogBar();
    bool CreateStatusBar();
    QMenu* BuildMenu(const PopupDef& popup);
    void BuildMenus();
    void ShowMenu(bool documentMenu);
    void OnSubWindowActivated(QMdiSubWindow* window);
    bool OnViewCommand(int id);
    bool OnFrameCommand(int id);
    bool IsCommandEnabled(int id) const;
    void ArrangeIcons();
    // Stretch can go no further: the status bar says at which grid size.
    void ShowStretchLimit();
    void UpdateFileLabel(CChildFrame* frame);
    // Makes the selector's dropped list (and type-to-find's) wide enough
    // for the longest name, within the screen.
    void FitSelectorPopup();

    CFrameCommands& m_commands;
    QMdiArea* m_mdiArea = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_dialogBar = nullptr;
    QComboBox* m_selector = nullptr;
    QLineEdit* m_contextFilter = nullptr;
    CLockIndicators* m_indicators = nullptr;
    CPageCommands* m_pageCommands = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_messagePane = nullptr;
    QString m_frameTitle;  // the title OnUpdateFrameTitle gave
    std::map<int, QAction*> m_actions;
    std::vector<QMenu*> m_mainMenus;
    std::vector<QMenu*> m_docMenus;
    std::vector<QMenu*> m_fileMenus;
    std::vector<QAction*> m_mruActions;
    bool m_showingDocMenu = false;
    CZorvelView* m_selectorView = nullptr;
    QPointer<CView> m_activeView;
};
