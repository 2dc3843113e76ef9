// The one document template: it makes documents with their MDI windows and
// views, names new documents from its template string (Zorvel1, Zorvel2, ...)
// and destroys a document when its last window closes.
#pragma once

#include "app/Strings.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CChildFrame;
class CDocument;
class CMainFrame;
class CView;

class CDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    using ViewFactory = std::function<CView*()>;

    // A template on resource resourceId (its template string) making
    // documents and views with the factories.
    CDocTemplate(int resourceId, DocumentFactory makeDocument, ViewFactory makeView);
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;
    ~CDocTemplate();

    // Field index of the template string into out; false when it is empty.
    bool GetDocString(QString& out, DocStringIndex index) const;
    // The main window whose MDI area receives the document windows.
    void SetMainFrame(CMainFrame* frame) { m_mainFrame = frame; }

    // With an empty path: a new document through OnNewDocument, titled with
    // the next running number. With a path: a document file through
    // OnOpenDocument, titled with the file name. Then its first window.
    // nullptr (and nothing left behind) when the document refuses.
    CDocument* OpenDocumentFile(const QString& path);
    // Another window on doc, activated; nullptr without a main frame.
    CChildFrame* CreateNewFrame(CDocument* doc);
    // Closes every window of doc; the document goes with the last one.
    void CloseDocument(CDocument* doc);
    // A view of doc went away: destroys doc when no view is left.
    void OnViewRemoved(CDocument* doc);
    // Renumbers the windows of doc and refreshes their titles.
    void UpdateFrameTitles(CDocument* doc);

    // The open document whose path is path, or nullptr.
    CDocument* FindDocument(const QString& path) const;
    // Open documents in creation order.
    std::vector<CDocument*> GetDocuments() const;
    // Number of new documents made so far (the last running number).
    int GetUntitledCount() const { return m_untitledCount; }

private:
    std::vector<CChildFrame*> FramesOf(const CDocument* doc) const;

    int m_resourceId;
    DocumentFactory m_makeDocument;
    ViewFactory m_makeView;
    CMainFrame* m_mainFrame = nullptr;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    int m_untitledCount = 0;
};
