/*
 * Implements the view base, the printing path, the write-refusal checks and the document
 * bookkeeping. Every print entry point builds a CPrintInfo and ends in PrintPages, which refuses
 * an output file the guard forbids before any page is painted. Each CDocument registers itself in
 * a process-wide list for its lifetime, so OpenSourcePaths can tell WriteRefusalText which files
 * are in use. A document and its views hold raw pointers to each other, and each side's destructor
 * clears the other's pointer.
 */
#include "platform/docview/DocView.h"

#include "platform/docview/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrinter>

#include <algorithm>

// ---- CView ----------------------------------------------------------------

CView::CView(QWidget* parent) : QAbstractScrollArea(parent) {}

CView::~CView()
{
    // Unhooks from the document so that its view list never holds a destroyed view.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*hintObject*/)
{
    Invalidate();
}

void CView::OnActivateView(bool activate, CView* activated, CView* /*deactivated*/)
{
    if (activate && activated == this)
        setFocus(Qt::ActiveWindowFocusReason);
}

void CView::Invalidate()
{
    viewport()->update();
}

bool CView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CView::OnBeginPrinting(CDC* /*dc*/, CPrintInfo* /*info*/) {}

void CView::OnPrint(CDC* dc, CPrintInfo* /*info*/)
{
    OnDraw(dc);
}

void CView::OnEndPrinting(CDC* /*dc*/, CPrintInfo* /*info*/) {}

bool CView::DoPreparePrinting(CPrintInfo* info)
{
    // A preview opens no print dialog.
    if (info->m_preview)
        return true;
    return AfxPrintDialog(info->m_printer, this);
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    info.m_printer = &AfxGetPrinter();
    if (!OnPreparePrinting(&info))
        return;
    PrintPages(info.m_printer, &info);
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_printer = &AfxGetPrinter();
    info.m_preview = true;
    if (!OnPreparePrinting(&info))
        return;
    // info lives on this stack frame, so paint must be called before AfxPrintPreview returns, as
    // the Qt dialog does inside exec; each repaint prints all pages again onto the preview's own
    // printer.
    AfxPrintPreview(info.m_printer, this, [this, &info](QPrinter* target) {
        info.m_printer = target;
        PrintPages(target, &info);
    });
}

bool CView::PrintTo(QPrinter* printer)
{
    CPrintInfo info;
    info.m_printer = printer;
    // No OnPreparePrinting and no dialog; with the default range 1..1 this prints one page.
    return PrintPages(printer, &info);
}

bool CView::PrintPages(QPrinter* printer, CPrintInfo* info)
{
    if (!printer)
        return false;
    // Every way of printing to a file ends here, Qt's own dialogs too (the
    // preview's print button): a file that may not be replaced is not opened.
    if (const QString refusal = WriteRefusalText(PrintOutputFile(*printer), EWriteKind::Picture);
        !refusal.isEmpty()) {
        AfxMessageBox(refusal + QStringLiteral(".\nNothing was printed."), MB_OK | MB_ICONWARNING);
        return false;
    }
    CDC dc(printer);
    // Without a painter the printer could not be opened for painting, and nothing is printed.
    if (!dc.GetPainter())
        return false;
    info->m_rectDraw = CRect{0, 0, printer->width(), printer->height()};
    OnBeginPrinting(&dc, info);
    // Every page after the first starts with newPage: with m_minPage 2 and m_maxPage 4, pages 2, 3
    // and 4 are drawn and newPage runs twice. When m_minPage is above m_maxPage no page is drawn,
    // but the begin and end hooks still run.
    for (int page = info->m_minPage; page <= info->m_maxPage; ++page) {
        if (page > info->m_minPage)
            printer->newPage();
        info->m_curPage = page;
        OnPrint(&dc, info);
    }
    OnEndPrinting(&dc, info);
    return true;
}

QPrinter& AfxGetPrinter()
{
    // Never destroyed: the print engine must not outlive the application
    // object in a static destructor.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

QString PrintOutputFile(const QPrinter& printer)
{
    // A preview paints through its own engine; only the PDF engine writes
    // the output file.
    const QPaintEngine* engine = printer.paintEngine();
    // A PDF-format printer whose engine is not the PDF engine writes no file, so no name is
    // returned and nothing is checked.
    if (printer.outputFormat() != QPrinter::PdfFormat || engine == nullptr
        || engine->type() != QPaintEngine::Pdf)
        return {};
    return printer.outputFileName();
}

QString WriteRefusalText(const QString& path, EWriteKind kind)
{
    // An empty path, as for paper or a preview, needs no check.
    if (path.isEmpty())
        return {};
    std::vector<std::string> open;
    // The guard works on locally encoded 8-bit names, so the open sources and the path are encoded
    // the same way; the path is made absolute with native separators, which is also how the
    // message names it.
    for (const QString& source : OpenSourcePaths())
        open.push_back(QFile::encodeName(source).toStdString());
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const std::string refusal = WriteRefusal(QFile::encodeName(shown).toStdString(), kind, open);
    return QString::fromLocal8Bit(refusal.c_str());
}

// ---- CDocument ------------------------------------------------------------

namespace {

// Every document that exists now, in creation order.
std::vector<CDocument*>& LiveDocuments()
{
    // A function-local static, so it exists before the first document is constructed.
    static std::vector<CDocument*> documents;
    return documents;
}

}  // namespace

QStringList OpenSourcePaths()
{
    QStringList paths;
    for (const CDocument* doc : LiveDocuments())
        if (const QString source = doc->GetSourcePath(); !source.isEmpty() && !paths.contains(source))
            paths.append(source);
    return paths;
}

CDocument::CDocument()
{
    LiveDocuments().push_back(this);
}

CDocument::~CDocument()
{
    std::erase(LiveDocuments(), this);
    // The views outlive the document here; clearing their pointer keeps their destructors from
    // calling RemoveView on it.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString& path)
{
    QFile file(path);
    // On failure the current contents are not deleted.
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(QStringLiteral("Failed to open document."), MB_OK | MB_ICONWARNING);
        return false;
    }
    DeleteContents();
    // The flag is set while Serialize reads and is cleared only after it returns.
    SetModifiedFlag(true);
    Serialize(file, false);
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString& path)
{
    QFile file(path);
    // Truncate empties an existing file before Serialize writes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AfxMessageBox(QStringLiteral("Failed to save document."), MB_OK | MB_ICONWARNING);
        return false;
    }
    Serialize(file, true);
    // flush and the error state catch write failures that Serialize does not report; on failure
    // the modified flag stays set.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.close();
        AfxMessageBox(QStringLiteral("Failed to save document."), MB_OK | MB_ICONWARNING);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::Serialize(QIODevice& /*file*/, bool /*storing*/) {}

void CDocument::UpdateAllViews(CView* sender, long hint, void* hintObject)
{
    // A view may close while it is told; work on a copy of the list.
    const std::vector<CView*> views = m_views;
    for (CView* view : views) {
        // A view that was removed while the list is walked is skipped instead of called.
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
    }
}

void CDocument::AddView(CView* view)
{
    if (!view || view->m_pDocument == this)
        return;
    // A view shows one document, so attaching it here first detaches it from the old one.
    if (view->m_pDocument)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    // Removing a view that is not attached does nothing.
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}
