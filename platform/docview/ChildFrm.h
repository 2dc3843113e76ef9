// The MDI child window that holds one view. Its title is the document's
// title, with ":n" when the document has several windows, after the name of
// the file its contents were read from, if any ("hmmdefs - Zorvel1:2"). Where
// windows of other files of the same name are open, the name takes as many
// of its folders as tell it apart ("hmm9/hmmdefs - Zorvel2").
#pragma once

#include <QMdiSubWindow>
#include <QString>
#include <QStringList>

class CDocTemplate;
class CDocument;
class CMDIFrame;
class CView;
class QMdiArea;

class CChildFrame : public QMdiSubWindow {
public:
    // A window of mainFrame holding view (taken over) of doc, made by
    // docTemplate. Both outlive the window.
    CChildFrame(CMDIFrame& mainFrame, CDocTemplate& docTemplate, CDocument* doc, CView* view);
    ~CChildFrame() override;

    CView* GetActiveView() const { return m_view; }
    CDocument* GetActiveDocument() const { return m_document; }
    // Number among the windows of the document (0: the only one).
    int GetWindowNumber() const { return m_windowNumber; }
    void SetWindowNumber(int number);
    // Sets the title from the name of the document's source file, its title
    // and the window number, and the file path from the source file's full
    // path (the document's path when it has no source file).
    void OnUpdateFrameTitle();
    // Renews the titles of every document window in area (after a window
    // came or went: the names that need their folders may have changed).
    static void UpdateAllTitles(QMdiArea* area);

private:
    CMDIFrame& m_mainFrame;
    CDocTemplate& m_template;
    CDocument* m_document;
    CView* m_view;
    int m_windowNumber = 0;
};

// The end of path's file name with as many of its folders as none of others
// shares: "hmmdefs", "hmm9/hmmdefs", "a/exp/hmmdefs". Paths are compared
// absolute and cleaned; an other that is path itself does not count.
QString DistinctSourceName(const QString& path, const QStringList& others);
