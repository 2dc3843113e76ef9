// A document template: it makes documents with their MDI windows and views,
// names new documents after the document name of its template string and a
// running number (Zorvel1, Zorvel2, ...) and destroys a document when its
// last window closes.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CChildFrame;
class CDocument;
class CMDIFrame;
class CView;

// Fields of a document template string, in their order in the string.
enum class DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
};

// Field index of a template string ("\n"-separated); empty when the string
// has fewer fields.
QString DocStringField(const QString& templateString, DocStringIndex index);

class CDocTemplate {
public:
    // Makes an empty document. sourceFile is the file a new document reads
    // its contents from in place of asking for one; empty: it asks (and for
    // a document opened from a document file, it is empty and unused).
    using DocumentFactory = std::function<std::unique_ptr<CDocument>(const QString& sourceFile)>;
    using ViewFactory = std::function<CView*()>;

    // A template with templateString ("\n"-separated fields, see
    // DocStringIndex) making documents and views with the factories, their
    // windows in mainFrame's MDI area; mainFrame outlives them. Without a
    // main frame the template makes no windows (and so keeps no documents);
    // its strings serve.
    CDocTemplate(QString templateString, DocumentFactory makeDocument, ViewFactory makeView,
                 CMDIFrame* mainFrame = nullptr);
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;
    ~CDocTemplate();

    // Field index of the template string into out; false when it is empty.
    bool GetDocString(QString& out, DocStringIndex index) const;

    // A new document through OnNewDocument, which asks for its source
    // file, titled with the next running number; then its first window.
    // nullptr (and nothing left behind) when the document refuses.
    CDocument* NewDocument();
    // The same with sourceFile read as if it had been chosen in the
    // document's dialog (no dialog).
    CDocument* NewDocumentFromFile(const QString& sourceFile);
    // A document file through OnOpenDocument, titled with the file name; then
    // its first window. nullptr (and nothing left behind) when it refuses.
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

private:
    // A document of the factory with sourceFile, titled by the next
    // running number, through OnNewDocument, with its first window.
    CDocument* MakeNewDocument(const QString& sourceFile);
    // Keeps doc and gives it its first window; nullptr (doc gone) when the
    // window cannot be made.
    CDocument* AddDocument(std::unique_ptr<CDocument> doc);
    std::vector<CChildFrame*> FramesOf(const CDocument* doc) const;

    QString m_templateString;
    CMDIFrame* m_mainFrame;
    DocumentFactory m_makeDocument;
    ViewFactory m_makeView;
    std::vector<std::unique_ptr<CDocument>> m_documents;
    int m_untitledCount = 0;
};
