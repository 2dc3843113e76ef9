// The commands that take the page further than looking at it: Edit > Copy
// and File > Export Page (the page as shown, as a picture), View > Next and
// Previous Model and the selector's type-to-find, Window > Link Models, and
// View > Reload with the offer to reload a definition file that changed on
// disk. The main window owns one and hands it these commands.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "views/ModelSelectorHost.h"

#include <map>
#include <vector>

class CChangesDock;
class CMainFrame;
class CModelFinderModel;
class CZorvelDoc;
class CZorvelView;
class QComboBox;
class QMessageBox;

class CPageCommands : public QObject {
public:
    // Commands of frame; sets up type-to-find in its model selector.
    explicit CPageCommands(CMainFrame* frame);
    ~CPageCommands() override;

    // Whether id is one of these commands.
    static bool Handles(int id);
    // Whether id can be carried out now.
    bool IsEnabled(int id) const;
    // Carries out id; false when it did nothing.
    bool OnCommand(int id);
    // Checks Link Models, and watches the definition files of the open
    // documents (and no others).
    void UpdateCommandUI();
    // A model was chosen in view: with Link Models on, every view of the
    // other documents shows the model of the same name (and occurrence).
    void OnModelChosen(CZorvelView* view);
    // The user changed view's grid size, scroll position or display options:
    // with Link Models on, every view of the other documents takes them.
    void OnPageChanged(CZorvelView* view, EPageChange change);

    // Edit > Copy: the active view's page, as shown, on the clipboard as an
    // image; false (with a message) when the page cannot be made.
    bool CopyPage();
    // File > Export Page: asks for a PNG or BMP file name and writes the
    // active view's page there; false when cancelled or failed (with a message).
    bool ExportPage();
    // Moves the model selector to the next (delta 1) or previous (-1) entry
    // that the context filter lists and shows that model; false at either
    // end of the list.
    bool StepModel(int delta);
    // The model bar's context filter (see MatchesContextFilter): the
    // selector's dropped list and type-to-find offer only the models that
    // pass it, and the status bar says how many do. Blank: every model.
    void SetContextFilter(const QString& filter);
    // Hides the selector's entries that the context filter leaves out
    // (after the selector was filled anew).
    void ApplyContextFilter();
    // View > Reload of doc: reads its definition file again; every view keeps
    // its model by name and occurrence, the grid size stays.
    bool Reload(CZorvelDoc* doc);
    bool IsLinked() const { return m_linked; }
    // What View > Difference compares view's page with: with Link Models on,
    // the first document other than view's in the Window list (the one
    // Window > Changes compares with), and the names that tell the two
    // files apart; nothing otherwise.
    CDifferenceBase DifferenceBase(const CZorvelView* view) const;
    // Draws anew the views whose page is a difference (the linked documents
    // changed).
    void RedrawDifferences();
    void SetLinked(bool linked);
    // Window > Changes: shows or hides the dock that ranks the active
    // document's states by their change from the other open document (the
    // first other one in the Window list); nullptr before it was first shown.
    void ToggleChanges();
    CChangesDock* GetChangesDock() const { return m_changes; }

    // The prompt that offers to reload path, while it is shown; else nullptr.
    QMessageBox* ReloadPrompt(const QString& path) const;
    // Every model view of the main window, in creation order.
    std::vector<CZorvelView*> AllViews() const;

private:
    CZorvelView* ActiveView() const;
    // The open documents read from the definition file path.
    std::vector<CZorvelDoc*> DocumentsOf(const QString& path) const;
    void SetUpModelFinder(QComboBox* selector);
    // The selector's row delta listed entries on from the current one; -1
    // when there is none.
    int ListedNeighbour(int delta) const;
    // Return in the selector: a name typed whole, in its exact case before
    // any other, shows that model.
    int PdfPosition(const QString& typed) const;
    void OnNameEntered();
    void OnFileChanged(const QString& path);
    void OfferReload(const QString& path);
    // Lists the changes anew when the dock shows and its pair changed.
    void UpdateChanges();

    CMainFrame* m_frame;
    CModelFinderModel* m_finder = nullptr;  // what type-to-find offers
    bool m_linked = false;
    bool m_following = false;  // linked views are being moved
    QFileSystemWatcher m_watcher;
    QSet<QString> m_pendingChanges;
    std::map<QString, QPointer<QMessageBox>> m_prompts;
    CChangesDock* m_changes = nullptr;  // owned by the main window
};
