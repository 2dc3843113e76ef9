// The MDI child window that holds one model view. Its title is the
// document's title, with ":n" when the document has several windows, after
// the definition file's name ("hmmdefs - Zorvel1:2").
#pragma once

#include <QMdiSubWindow>

class CDocTemplate;
class CDocument;
class CMainFrame;
class CView;

class CChildFrame : public QMdiSubWindow {
public:
    // A window of mainFrame holding view (taken over) of doc, made by
    // docTemplate. Both outlive the window.
    CChildFrame(CMainFrame& mainFrame, CDocTemplate& docTemplate, CDocument* doc, CView* view);
    ~CChildFrame() override;

    CView* GetActiveView() const { return m_view; }
    CDocument* GetActiveDocument() const { return m_document; }
    // Number among the windows of the document (0: the only one).
    int GetWindowNumber() const { return m_windowNumber; }
    void SetWindowNumber(int number);
    // Sets the title from the definition file's name, the document's title
    // and the window number, and the file path from the file's full path.
    void OnUpdateFrameTitle();

private:
    CMainFrame& m_mainFrame;
    CDocTemplate& m_template;
    CDocument* m_document;
    CView* m_view;
    int m_windowNumber = 0;
};
