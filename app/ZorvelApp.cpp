#include "app/ZorvelApp.h"

#include "app/AboutDlg.h"
#include "app/ChildFrm.h"
#include "app/DocTemplate.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/Strings.h"
#include "app/ZorvelDoc.h"
#include "platform/docview/Seams.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QRegularExpression>
#include <QSettings>

const char* const kRegistryKey = "HKEY_CURRENT_USER\\Software\\Brantlow\\Zorvel";

namespace {

constexpr int kRecentFileDisplayLength = 30;
const QString kSettingsSection = QStringLiteral("Settings");
const QString kPreviewPages = QStringLiteral("PreviewPages");

CZorvelApp* g_app = nullptr;

QSettings OpenSettings()
{
    return QSettings(QString::fromLatin1(kRegistryKey), LoadResString(AFX_IDS_APP_TITLE));
}

}  // namespace

CZorvelApp* AfxGetApp()
{
    return g_app;
}

CCommandLineInfo ParseCommandLine(const QStringList& args)
{
    CCommandLineInfo info;
    if (args.isEmpty())
        return info;
    if (args.first() == QStringLiteral("--load")) {
        info.m_kind = CCommandLineInfo::loadDefinitions;
        info.m_files = args.mid(1);
        if (info.m_files.isEmpty()) {
            info.m_kind = CCommandLineInfo::usageError;
            info.m_error = QStringLiteral("--load needs at least one definition file");
        }
        return info;
    }
    if (args.size() == 1 && !args.first().startsWith(QLatin1Char('-'))) {
        info.m_kind = CCommandLineInfo::fileOpen;
        info.m_files = args;
        return info;
    }
    info.m_kind = CCommandLineInfo::usageError;
    info.m_error = QStringLiteral("unexpected argument \"%1\"").arg(args.size() == 1 ? args.first() : args[1]);
    return info;
}

CZorvelApp::CZorvelApp() : m_recentFiles(9, kRecentFileDisplayLength)
{
    g_app = this;
}

CZorvelApp::~CZorvelApp()
{
    m_mainFrame.reset();  // its windows go before the template that made them
    m_templates.clear();
    if (g_app == this)
        g_app = nullptr;
}

bool CZorvelApp::InitInstance(const QStringList& args)
{
    QCoreApplication::setApplicationName(LoadResString(AFX_IDS_APP_TITLE));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    InstallWidgetPrompts();
    LoadStdProfileSettings(9);
    m_templates.push_back(std::make_unique<CDocTemplate>(
        IDR_ZORVELTYPE, [] { return std::make_unique<CZorvelDoc>(); },
        []() -> CView* { return new CZorvelView; }));
    m_mainFrame = std::make_unique<CMainFrame>(this);
    if (!m_mainFrame->LoadFrame(IDR_MAINFRAME))
        return false;
    m_templates.front()->SetMainFrame(m_mainFrame.get());
    if (!ProcessShellCommand(ParseCommandLine(args)))
        return false;
    m_mainFrame->show();
    return true;
}

bool CZorvelApp::ProcessShellCommand(const CCommandLineInfo& info)
{
    switch (info.m_kind) {
    case CCommandLineInfo::fileNew:
        OnFileNew();  // a cancelled dialog leaves the main window empty
        return true;
    case CCommandLineInfo::fileOpen:
        return OpenDocumentFile(info.m_files.first()) != nullptr;
    case CCommandLineInfo::loadDefinitions:
        for (const QString& file : info.m_files)
            NewDocumentFromFile(file);
        return true;
    case CCommandLineInfo::usageError:
        AfxMessageBox(QStringLiteral("%1.\n\nUsage: zorvel [FILE.zvl | --load DEFINITION-FILE...]")
                          .arg(info.m_error),
                      MB_OK | MB_ICONERROR);
        return false;
    }
    return false;
}

bool CZorvelApp::OnCommand(int id)
{
    CDocument* doc = m_mainFrame != nullptr ? m_mainFrame->GetActiveDocument() : nullptr;
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST)
        return OnOpenRecentFile(id - ID_FILE_MRU_FILE1) != nullptr;
    switch (id) {
    case ID_FILE_NEW: return OnFileNew() != nullptr;
    case ID_FILE_OPEN: return OnFileOpen() != nullptr;
    case ID_FILE_CLOSE: return OnFileClose(doc);
    case ID_FILE_SAVE: return OnFileSave(doc);
    case ID_FILE_SAVE_AS: return OnFileSaveAs(doc);
    case ID_FILE_PRINT_SETUP: return AfxPrintDialog(&AfxGetPrinter(), m_mainFrame.get());
    case ID_APP_ABOUT: OnAppAbout(); return true;
    case ID_WINDOW_NEW:
        return doc != nullptr && doc->m_pDocTemplate != nullptr
               && doc->m_pDocTemplate->CreateNewFrame(doc) != nullptr;
    default: return false;
    }
}

CDocument* CZorvelApp::OnFileNew()
{
    if (m_templates.empty())
        return nullptr;
    CDocument* doc = m_templates.front()->OpenDocumentFile(QString());
    // A failed load was told in its warning; the status bar keeps a line of it.
    auto* zorvelDoc = dynamic_cast<CZorvelDoc*>(doc);
    if (zorvelDoc != nullptr && !zorvelDoc->GetLoadProblem().isEmpty() && m_mainFrame != nullptr)
        m_mainFrame->SetMessageText(zorvelDoc->GetLoadProblem());
    return doc;
}

CDocument* CZorvelApp::NewDocumentFromFile(const QString& path)
{
    CZorvelDoc::ChooseNextDefinitionFile(path);
    CDocument* doc = OnFileNew();
    CZorvelDoc::ChooseNextDefinitionFile(QString());
    return doc;
}

CDocument* CZorvelApp::OnFileOpen()
{
    QString name;
    if (!CZorvelDoc::PromptForFileName(name, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                       true, nullptr))
        return nullptr;
    return OpenDocumentFile(name);
}

CDocument* CZorvelApp::OpenDocumentFile(const QString& path)
{
    if (m_templates.empty() || path.isEmpty())
        return nullptr;
    const QString full = QFileInfo(path).absoluteFilePath();
    CDocTemplate* docTemplate = m_templates.front().get();
    if (CDocument* open = docTemplate->FindDocument(full)) {
        if (!open->GetViews().empty())
            if (auto* frame = dynamic_cast<QMdiSubWindow*>(open->GetViews().front()->parentWidget()))
                m_mainFrame->MdiArea()->setActiveSubWindow(frame);
        return open;
    }
    CDocument* doc = docTemplate->OpenDocumentFile(full);
    if (doc != nullptr)
        AddToRecentFileList(full);
    return doc;
}

CDocument* CZorvelApp::OnOpenRecentFile(int index)
{
    const QStringList& entries = m_recentFiles.Entries();
    if (index < 0 || index >= entries.size())
        return nullptr;
    CDocument* doc = OpenDocumentFile(entries[index]);
    if (doc == nullptr) {
        m_recentFiles.Remove(index);
        SaveStdProfileSettings();
        if (m_mainFrame != nullptr)
            m_mainFrame->RefreshRecentFileMenu();
    }
    return doc;
}

bool CZorvelApp::OnFileClose(CDocument* doc)
{
    if (doc == nullptr || doc->m_pDocTemplate == nullptr)
        return false;
    // Never modified: closing asks nothing.
    doc->m_pDocTemplate->CloseDocument(doc);
    return true;
}

bool CZorvelApp::OnFileSave(CDocument* doc)
{
    if (doc == nullptr)
        return false;
    const QFileInfo info(doc->GetPathName());
    if (doc->GetPathName().isEmpty() || (info.exists() && !info.isWritable()))
        return DoSave(doc, true);
    return doc->OnSaveDocument(doc->GetPathName());
}

bool CZorvelApp::OnFileSaveAs(CDocument* doc)
{
    return doc != nullptr && DoSave(doc, true);
}

bool CZorvelApp::DoSave(CDocument* doc, bool replace)
{
    QString name = doc->GetPathName();
    if (replace && name.isEmpty()) {
        // The title, cut at the first character that cannot be in a name,
        // with the template's extension.
        name = doc->GetTitle();
        const qsizetype bad = name.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
        if (bad >= 0)
            name.truncate(bad);
        QString ext;
        if (doc->m_pDocTemplate != nullptr && doc->m_pDocTemplate->GetDocString(ext, DocStringIndex::filterExt))
            name += ext;
    }
    if (!CZorvelDoc::PromptForFileName(name, AFX_IDS_SAVEFILE, OFN_HIDEREADONLY, false,
                                       doc->m_pDocTemplate))
        return false;
    if (!doc->OnSaveDocument(name))
        return false;
    if (replace) {
        const QString full = QFileInfo(name).absoluteFilePath();
        doc->SetPathName(full);
        doc->SetTitle(QFileInfo(full).fileName());
        if (doc->m_pDocTemplate != nullptr)
            doc->m_pDocTemplate->UpdateFrameTitles(doc);
        AddToRecentFileList(full);
    }
    return true;
}

void CZorvelApp::OnAppAbout()
{
    CAboutDlg dlg(m_mainFrame.get());
    dlg.exec();
}

void CZorvelApp::LoadStdProfileSettings(int recentFileCount)
{
    m_recentFiles = CRecentFileList(recentFileCount, kRecentFileDisplayLength);
    QSettings settings = OpenSettings();
    m_recentFiles.ReadList(settings);
    m_numPreviewPages = settings.value(kSettingsSection + QLatin1Char('/') + kPreviewPages, 0).toInt();
}

void CZorvelApp::SaveStdProfileSettings() const
{
    QSettings settings = OpenSettings();
    m_recentFiles.WriteList(settings);
    if (m_numPreviewPages != 0)
        settings.setValue(kSettingsSection + QLatin1Char('/') + kPreviewPages, m_numPreviewPages);
}

void CZorvelApp::AddToRecentFileList(const QString& path)
{
    m_recentFiles.Add(path);
    SaveStdProfileSettings();
    if (m_mainFrame != nullptr)
        m_mainFrame->RefreshRecentFileMenu();
}

std::vector<CDocTemplate*> CZorvelApp::GetDocTemplates() const
{
    std::vector<CDocTemplate*> templates;
    for (const auto& each : m_templates)
        templates.push_back(each.get());
    return templates;
}
