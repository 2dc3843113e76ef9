#include "platform/docview/ChildFrm.h"

#include "platform/docview/DocTemplate.h"
#include "platform/docview/DocView.h"
#include "platform/docview/MDIFrame.h"

#include <QFileInfo>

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
        title = QFileInfo(path).fileName() + QStringLiteral(" - ") + title;
    }
    setWindowFilePath(path);
    setWindowTitle(title);
}
