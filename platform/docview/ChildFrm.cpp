#include "platform/docview/ChildFrm.h"

#include "platform/docview/DocTemplate.h"
#include "platform/docview/DocView.h"
#include "platform/docview/MDIFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

#include <algorithm>
#include <vector>

CChildFrame::CChildFrame(CMDIFrame& mainFrame, CDocTemplate& docTemplate, CDocument* doc, CView* view)
    : m_mainFrame(mainFrame), m_template(docTemplate), m_document(doc), m_view(view)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    doc->AddView(view);
    OnUpdateFrameTitle();
}

CChildFrame::~CChildFrame()
{
    // The main frame forgets the view before it goes, then the document
    // loses it; the document itself goes with its last view.
    m_mainFrame.OnViewDestroyed(m_view);
    CDocument* doc = m_document;
    m_document = nullptr;  // no longer counted among the document's windows
    if (doc != nullptr)
        doc->RemoveView(m_view);
    delete m_view;
    m_view = nullptr;
    if (doc != nullptr)
        m_template.OnViewRemoved(doc);
    // The other windows may no longer need their folders in their titles.
    UpdateAllTitles(m_mainFrame.MdiArea());
}

void CChildFrame::SetWindowNumber(int number)
{
    m_windowNumber = number;
    OnUpdateFrameTitle();
}

void CChildFrame::OnUpdateFrameTitle()
{
    QString title = m_document != nullptr ? m_document->GetTitle() : QString();
    if (m_windowNumber > 0)
        title += QStringLiteral(":%1").arg(m_windowNumber);
    // A document read from a source file is named after it first, so that
    // windows of files from different folders can be told apart; the full
    // path is the window's file path (status bar, Window menu).
    QString path = m_document != nullptr ? m_document->GetPathName() : QString();
    if (const QString source = m_document != nullptr ? m_document->GetSourcePath() : QString();
        !source.isEmpty()) {
        path = source;
        QStringList others;
        if (QMdiArea* area = m_mainFrame.MdiArea())
            for (QMdiSubWindow* window : area->subWindowList()) {
                const auto* frame = dynamic_cast<const CChildFrame*>(window);
                if (frame != nullptr && frame != this && frame->m_document != nullptr
                    && !frame->m_document->GetSourcePath().isEmpty())
                    others.append(frame->m_document->GetSourcePath());
            }
        title = DistinctSourceName(path, others) + QStringLiteral(" - ") + title;
    }
    setWindowFilePath(path);
    setWindowTitle(title);
}

void CChildFrame::UpdateAllTitles(QMdiArea* area)
{
    if (area == nullptr)
        return;
    for (QMdiSubWindow* window : area->subWindowList())
        if (auto* frame = dynamic_cast<CChildFrame*>(window); frame != nullptr && frame->m_document != nullptr)
            frame->OnUpdateFrameTitle();
}

namespace {

// The folders and file name of path, absolute and cleaned.
QStringList PathParts(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

}  // namespace

QString DistinctSourceName(const QString& path, const QStringList& others)
{
    const QStringList parts = PathParts(path);
    if (parts.isEmpty())
        return QFileInfo(path).fileName();
    std::vector<QStringList> rivals;
    for (const QString& other : others) {
        QStringList otherParts = PathParts(other);
        if (otherParts != parts && !otherParts.isEmpty() && otherParts.last() == parts.last())
            rivals.push_back(std::move(otherParts));
    }
    qsizetype n = 1;
    for (; n < parts.size(); ++n) {
        const bool shared = std::any_of(rivals.begin(), rivals.end(), [&](const QStringList& rival) {
            return rival.size() >= n && rival.mid(rival.size() - n) == parts.mid(parts.size() - n);
        });
        if (!shared)
            break;
    }
    return parts.mid(parts.size() - n).join(QLatin1Char('/'));
}
