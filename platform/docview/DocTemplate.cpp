/*
 * Makes documents through the factory, keeps them in m_documents and gives each its windows in the
 * main frame's MDI area. New and opened documents both pass through AddDocument, which stores the
 * document before CreateNewFrame, so a failed window can hand it to OnViewRemoved, which erases it
 * once it has no views left. Window numbers and titles are renewed through UpdateFrameTitles after
 * each window is made. FramesOf finds a document's windows by scanning the MDI area instead of
 * keeping its own list.
 */
#include "platform/docview/DocTemplate.h"

#include "platform/docview/ChildFrm.h"
#include "platform/docview/DocView.h"
#include "platform/docview/MDIFrame.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QStringList>

#include <algorithm>

// Example: for "A\nB", docName (index 1) gives "B" and filterName (index 3) gives an empty string,
// because the split yields only two fields.
QString DocStringField(const QString& templateString, DocStringIndex index)
{
    const QStringList fields = templateString.split(QLatin1Char('\n'));
    const auto i = static_cast<int>(index);
    return i < fields.size() ? fields[i] : QString();
}

CDocTemplate::CDocTemplate(QString templateString, DocumentFactory makeDocument, ViewFactory makeView,
                           CMDIFrame* mainFrame)
    : m_templateString(std::move(templateString)),
      m_mainFrame(mainFrame),
      m_makeDocument(std::move(makeDocument)),
      m_makeView(std::move(makeView))
{
}

CDocTemplate::~CDocTemplate() = default;

bool CDocTemplate::GetDocString(QString& out, DocStringIndex index) const
{
    out = DocStringField(m_templateString, index);
    return !out.isEmpty();
}

CDocument* CDocTemplate::NewDocument()
{
    return MakeNewDocument(QString());
}

CDocument* CDocTemplate::NewDocumentFromFile(const QString& sourceFile)
{
    return MakeNewDocument(sourceFile);
}

CDocument* CDocTemplate::MakeNewDocument(const QString& sourceFile)
{
    std::unique_ptr<CDocument> doc = m_makeDocument(sourceFile);
    doc->m_pDocTemplate = this;
    QString name;
    GetDocString(name, DocStringIndex::docName);
    // The title uses the count plus one before the count moves, so a document that OnNewDocument
    // refuses uses up no number: after Zorvel1 and a refusal, the next document is still Zorvel2.
    doc->SetTitle(name + QString::number(m_untitledCount + 1));
    // On refusal the unique_ptr destroys the document here, before it was ever kept.
    if (!doc->OnNewDocument())
        return nullptr;
    ++m_untitledCount;
    return AddDocument(std::move(doc));
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path)
{
    std::unique_ptr<CDocument> doc = m_makeDocument(QString());
    doc->m_pDocTemplate = this;
    if (!doc->OnOpenDocument(path))
        return nullptr;
    // The path and title are set only after a successful read; the factory gets an empty source
    // file.
    doc->SetPathName(path);
    doc->SetTitle(QFileInfo(path).fileName());
    return AddDocument(std::move(doc));
}

CDocument* CDocTemplate::AddDocument(std::unique_ptr<CDocument> doc)
{
    CDocument* result = doc.get();
    m_documents.push_back(std::move(doc));
    // The document is kept before its window is made; without a window it has no views, so
    // OnViewRemoved erases and destroys it.
    if (CreateNewFrame(result) == nullptr) {
        OnViewRemoved(result);
        return nullptr;
    }
    return result;
}

CChildFrame* CDocTemplate::CreateNewFrame(CDocument* doc)
{
    if (m_mainFrame == nullptr || doc == nullptr)
        return nullptr;
    // The frame takes over the view. OnInitialUpdate runs only once the frame is in the MDI area,
    // and the titles are renewed last so that the new window is counted.
    CView* view = m_makeView();
    auto* frame = new CChildFrame(*m_mainFrame, *this, doc, view);
    m_mainFrame->AddChildFrame(frame);
    view->OnInitialUpdate();
    UpdateFrameTitles(doc);
    return frame;
}

void CDocTemplate::CloseDocument(CDocument* doc)
{
    // FramesOf returns a copy, so deleting frames does not disturb the loop.
    for (CChildFrame* frame : FramesOf(doc))
        delete frame;  // the document goes with the last one
}

void CDocTemplate::OnViewRemoved(CDocument* doc)
{
    // While a view remains only the numbering changes; a document not found in m_documents is left
    // alone.
    if (!doc->GetViews().empty()) {
        UpdateFrameTitles(doc);
        return;
    }
    const auto it = std::find_if(m_documents.begin(), m_documents.end(),
                                 [doc](const auto& each) { return each.get() == doc; });
    if (it != m_documents.end())
        m_documents.erase(it);
}

void CDocTemplate::UpdateFrameTitles(CDocument* doc)
{
    const std::vector<CChildFrame*> frames = FramesOf(doc);
    // A lone window gets 0 (no ":n"); three windows get 1, 2 and 3 in creation order.
    int number = frames.size() > 1 ? 1 : 0;
    for (CChildFrame* frame : frames)
        frame->SetWindowNumber(number > 0 ? number++ : 0);
    if (m_mainFrame != nullptr)
        m_mainFrame->OnUpdateFrameTitle();
}

CDocument* CDocTemplate::FindDocument(const QString& path) const
{
    // Documents without a path, such as new ones, never match.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const auto& doc : m_documents)
        if (!doc->GetPathName().isEmpty() && QFileInfo(doc->GetPathName()).absoluteFilePath() == wanted)
            return doc.get();
    return nullptr;
}

std::vector<CDocument*> CDocTemplate::GetDocuments() const
{
    std::vector<CDocument*> docs;
    for (const auto& doc : m_documents)
        docs.push_back(doc.get());
    return docs;
}

std::vector<CChildFrame*> CDocTemplate::FramesOf(const CDocument* doc) const
{
    std::vector<CChildFrame*> frames;
    if (m_mainFrame == nullptr)
        return frames;
    // Windows that are not CChildFrame are skipped; creation order keeps the numbering stable.
    for (QMdiSubWindow* window : m_mainFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = dynamic_cast<CChildFrame*>(window);
        if (frame != nullptr && frame->GetActiveDocument() == doc)
            frames.push_back(frame);
    }
    return frames;
}
