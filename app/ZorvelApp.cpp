/*
 * Runs the application. InitInstance reads the settings and recent list, builds the main window
 * and the document template, parses the command line, carries it out and then shows the window.
 * Files reach documents through OpenDocumentFile, which tells definition files, workspace files
 * and other document files apart. Workspaces are rebuilt by RestoreWorkspace and written back
 * through CollectWorkspace when a document is saved. m_starting holds back the load notice and the
 * last restore steps until the main window is shown, and m_pendingMacros passes a workspace
 * document's macros files to the document factory for one document only.
 */
#include "app/ZorvelApp.h"

#include "app/AboutDlg.h"
#include "app/DocumentFiles.h"
#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/PageCommands.h"
#include "app/Strings.h"
#include "app/Workspace.h"
#include "app/ZorvelDoc.h"
#include "analysis/ModelNames.h"
#include "model/KaldiReader.h"
#include "platform/docview/ChildFrm.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/Seams.h"
#include "views/ZorvelView.h"
#include "zorvel/Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <optional>
#include <utility>

// Names under which QSettings keeps the recent list and options. kRegistryKey, with a lower-case
// application name, is the older location that LoadStdProfileSettings takes over once.
const char* const kSettingsOrganisation = "Brantlow";
const char* const kSettingsApplication = "Zorvel";
const char* const kRegistryKey = "HKEY_CURRENT_USER\\Software\\Brantlow\\Zorvel";

namespace {

// The length the recent-file menu shortens its entries to.
constexpr int kRecentFileDisplayLength = 30;
const QString kSettingsSection = QStringLiteral("Settings");
const QString kPreviewPages = QStringLiteral("PreviewPages");
const QString kVersion = QStringLiteral(ZORVEL_VERSION);

QSettings OpenSettings()
{
    return QSettings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
}

QSettings OpenOldSettings()
{
    // Earlier versions named the list after the program in lower case.
    return QSettings(QString::fromLatin1(kRegistryKey), QStringLiteral("zorvel"));
}

// Qt's own options, taken by QApplication; accepted here so that they are not
// unknown options.
void AddQtOptions(QCommandLineParser& parser)
{
    // These options take a value; the next list holds plain switches.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                             "geometry", "qwindowgeometry", "qwindowtitle", "qwindowicon", "style",
                             "stylesheet", "session", "name", "title", "visual"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

}  // namespace

CCommandLineInfo ParseCommandLine(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Zorvel shows the Gaussian mixture densities of the models in HTK HMM definition "
                       "files.\nWithout a file it asks for a definition file first."));
    // Single-dash words are read as long options, so -load equals --load.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and end."));
    const QCommandLineOption load(
        QStringLiteral("load"),
        QStringLiteral("Read each FILE as a definition file into a new document, as File > New does."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(load);
    const QCommandLineOption phones(
        QStringLiteral("phones"),
        QStringLiteral("Name the phones of the Kaldi models opened from the phones.txt FILE (else the one "
                       "beside a model, in ../lang/ or data/lang/ is taken)."),
        QStringLiteral("FILE"));
    parser.addOption(phones);
    AddQtOptions(parser);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("Files to open: definition files (hmmdefs, macros, ...) with their models, "
                       "Zorvel documents (.zvl)."),
        QStringLiteral("[FILE...]"));

    CCommandLineInfo info;
    // The usage line names the program as its users type it.
    info.m_text = parser.helpText();
    // The help text starts with the program name as run; only that first word is replaced.
    info.m_text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: zorvel"));
    // parse takes its first element as the program name, so a fixed one is put before args.
    if (!parser.parse(QStringList{QStringLiteral("zorvel")} + args)) {
        info.m_kind = CCommandLineInfo::usageError;
        info.m_error = parser.errorText();
        return info;
    }
    // The files and the phones file are kept whatever kind follows.
    info.m_files = parser.positionalArguments();
    info.m_phones = parser.value(phones);
    // help wins over version, version over load, and load over plain files; with none of these,
    // info keeps its initial kind. Example: --load a b gives loadDefinitions with a and b, while
    // --load alone is a usage error.
    if (parser.isSet(help)) {
        info.m_kind = CCommandLineInfo::showHelp;
    } else if (parser.isSet(version)) {
        info.m_kind = CCommandLineInfo::showVersion;
        info.m_text = QStringLiteral("zorvel %1\n").arg(kVersion);
    } else if (parser.isSet(load)) {
        info.m_kind = CCommandLineInfo::loadDefinitions;
        if (info.m_files.isEmpty()) {
            info.m_kind = CCommandLineInfo::usageError;
            info.m_error = QStringLiteral("--load needs at least one definition file");
        }
    } else if (!info.m_files.isEmpty()) {
        info.m_kind = CCommandLineInfo::fileOpen;
    }
    return info;
}

// Nine recent entries, each shown shortened to kRecentFileDisplayLength characters.
CZorvelApp::CZorvelApp() : m_recentFiles(9, kRecentFileDisplayLength)
{
}

CZorvelApp::~CZorvelApp()
{
    m_loadNotice = nullptr;  // goes with the main frame
    m_mainFrame.reset();     // its windows go before the template that made them
    m_templates.clear();
}

bool CZorvelApp::InitInstance(const QStringList& args)
{
    QCoreApplication::setApplicationName(LoadResString(AFX_IDS_APP_TITLE));
    QCoreApplication::setApplicationVersion(kVersion);
    InstallWidgetPrompts();
    // Settings are read before the main window is built, so its recent-file menu can show them.
    LoadStdProfileSettings(9);
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    if (!m_mainFrame->LoadFrame(IDR_MAINFRAME))
        return false;
    // A child of the main frame, which owns it; the raw pointer is cleared in the destructor.
    m_loadNotice = new CLoadNotice(m_mainFrame.get());
    // Documents report their load problems to the notice.
    const auto report = [this](const CLoadProblem& problem) { ReportLoadProblem(problem); };
    // Saving writes the workspace of everything open; a workspace being
    // restored hands each document its macros files.
    const auto makeDocument = [this, report](const QString& definitionFile) {
        auto doc = std::make_unique<CZorvelDoc>(report, definitionFile);
        // exchange hands over and clears the pending list, so the macros go to exactly one
        // document.
        doc->SetMacroFiles(std::exchange(m_pendingMacros, QStringList()));
        // The workspace is collected at save time, with paths made relative to the folder of the
        // file being written.
        doc->SetWorkspaceText(
            [this](const QString& path) { return WriteWorkspace(CollectWorkspace(), QFileInfo(path).dir()); });
        return doc;
    };
    // The views refill the model selector of this viewer's main window.
    const auto makeView = [host = m_mainFrame.get()]() -> CView* { return new CZorvelView(host); };
    m_templates.push_back(std::make_unique<CDocTemplate>(LoadResString(IDR_ZORVELTYPE), makeDocument, makeView,
                                                         m_mainFrame.get()));
    // Problems with the files of the command line wait for the main window.
    m_starting = true;
    const CCommandLineInfo command = ParseCommandLine(args);
    // encodeName gives the path in the file system's local encoding; the value is empty when
    // --phones was not given.
    SetDefaultPhonesFile(QFile::encodeName(command.m_phones).toStdString());
    const bool carriedOut = ProcessShellCommand(command);
    m_starting = false;
    // Help, version and usage errors end the program here without showing the main window.
    if (!carriedOut)
        return false;
    m_mainFrame->show();
    // Restore steps held back during startup run once the window is shown; the problems collected
    // so far appear after that.
    FinishRestore();
    m_loadNotice->ShowIfAny();
    return true;
}

bool CZorvelApp::ProcessShellCommand(const CCommandLineInfo& info)
{
    switch (info.m_kind) {
    case CCommandLineInfo::fileNew:
        OnFileNew();  // a cancelled dialog leaves the main window empty
        return true;
    case CCommandLineInfo::fileOpen:
        // Files that cannot be opened are listed in the notice; the others open.
        for (const QString& file : info.m_files)
            OpenDocumentFile(file);
        return true;
    case CCommandLineInfo::loadDefinitions:
        for (const QString& file : info.m_files)
            NewDocumentFromFile(file);
        return true;
    case CCommandLineInfo::showHelp:
    case CCommandLineInfo::showVersion:
        // Returning false stops InitInstance after the message.
        AfxMessageBox(info.m_text, MB_OK | MB_ICONINFORMATION);
        return false;
    case CCommandLineInfo::usageError:
        AfxMessageBox(QStringLiteral("%1.\n\n%2").arg(info.m_error, info.m_text), MB_OK | MB_ICONERROR);
        return false;
    }
    // Reached only for a kind not listed above.
    return false;
}

bool CZorvelApp::OnCommand(int id)
{
    CDocument* doc = m_mainFrame != nullptr ? m_mainFrame->GetActiveDocument() : nullptr;
    // Recent-file commands are a range of ids, mapped to an index from 0 before the fixed commands
    // are tried.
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
        // New Window works only for a document with a template; the result tells whether a frame
        // was made.
        return doc != nullptr && doc->m_pDocTemplate != nullptr
               && doc->m_pDocTemplate->CreateNewFrame(doc) != nullptr;
    default: return false;
    }
}

CDocument* CZorvelApp::OnFileNew()
{
    // InitInstance makes a single template, so the front one is used.
    return m_templates.empty() ? nullptr : OnNewDocumentMade(m_templates.front()->NewDocument());
}

CDocument* CZorvelApp::NewDocumentFromFile(const QString& path)
{
    return m_templates.empty() ? nullptr : OnNewDocumentMade(m_templates.front()->NewDocumentFromFile(path));
}

CDocument* CZorvelApp::OnNewDocumentMade(CDocument* doc)
{
    // Anything that is not a CZorvelDoc, including a null pointer, is returned untouched.
    auto* zorvelDoc = dynamic_cast<CZorvelDoc*>(doc);
    if (zorvelDoc == nullptr)
        return doc;
    // The definition file read enters the recent list, to be opened again
    // with its models; a failed load keeps a line in the status bar.
    AddToRecentFileList(zorvelDoc->GetDefinitionPath());
    if (!zorvelDoc->GetLoadProblem().isEmpty() && m_mainFrame != nullptr)
        m_mainFrame->SetMessageText(zorvelDoc->GetLoadProblem());
    return doc;
}

CDocument* CZorvelApp::OnFileOpen()
{
    QString name;
    if (!CZorvelDoc::PromptForFileName(name, AFX_IDS_OPENFILE, true, GetDocTemplates()))
        return nullptr;
    return OpenDocumentFile(name);
}

CDocument* CZorvelApp::OpenDocumentFile(const QString& path)
{
    if (m_templates.empty() || path.isEmpty())
        return nullptr;
    // The path is made absolute so it matches the paths stored in open documents and in the recent
    // list.
    const QString full = QFileInfo(path).absoluteFilePath();
    // A file that cannot be opened at all is reported and opens nothing.
    if (const QString problem = OpenProblem(full); !problem.isEmpty()) {
        ReportLoadProblem({full, 0, problem});
        return nullptr;
    }
    CDocTemplate* docTemplate = m_templates.front().get();
    const bool documentFile = IsZorvelDocument(full);
    // A document file is matched by its own path, and a definition file by the definition path of
    // an open document. Either way, the open one is activated and moves up the recent list instead
    // of opening twice.
    if (CDocument* open = documentFile ? docTemplate->FindDocument(full) : FindDefinitionDocument(full)) {
        ActivateDocument(open);
        AddToRecentFileList(full);
        return open;
    }
    if (!documentFile)
        return NewDocumentFromFile(full);
    CDocument* doc = nullptr;
    // Workspace files are parsed and rebuilt here; other document files go to the template.
    if (IsWorkspaceFile(full)) {
        QFile file(full);
        if (!file.open(QIODevice::ReadOnly)) {
            ReportLoadProblem({full, 0, QStringLiteral("cannot be opened: %1").arg(file.errorString())});
            return nullptr;
        }
        CWorkspaceError error;
        const std::optional<CWorkspace> workspace = ReadWorkspace(file.readAll(), QFileInfo(full).dir(), &error);
        if (!workspace) {
            // error.m_line is 0 when the whole file is at fault.
            ReportLoadProblem({full, error.m_line, QStringLiteral("damaged workspace: ") + error.m_reason});
            return nullptr;
        }
        doc = RestoreWorkspace(full, *workspace);
    } else {
        doc = docTemplate->OpenDocumentFile(full);
    }
    if (doc != nullptr)
        AddToRecentFileList(full);
    return doc;
}

void CZorvelApp::FinishRestore()
{
    // exchange clears the flag, so a restore finishes only once; after a plain open nothing is
    // pending.
    if (!std::exchange(m_restorePending, false) || m_mainFrame == nullptr)
        return;
    if (m_restoredActive != nullptr)
        m_mainFrame->MdiArea()->setActiveSubWindow(m_restoredActive);
    // The selector lists the active window's document with its model.
    if (auto* view = dynamic_cast<CZorvelView*>(m_mainFrame->GetActiveView())) {
        m_mainFrame->RefillModelSelector(nullptr);
        m_mainFrame->RefillModelSelector(view);
    }
    if (m_mainFrame->GetPageCommands() != nullptr)
        m_mainFrame->GetPageCommands()->SetLinked(m_restoredLink);
}

CWorkspace CZorvelApp::CollectWorkspace() const
{
    CWorkspace workspace;
    if (m_mainFrame == nullptr)
        return workspace;
    workspace.m_frame = m_mainFrame->geometry();
    workspace.m_linkModels = m_mainFrame->GetPageCommands() != nullptr && m_mainFrame->GetPageCommands()->IsLinked();
    std::vector<const CZorvelDoc*> docs;
    const CChildFrame* active = m_mainFrame->GetActiveFrame();
    // Windows are visited in opening order, and documents are numbered in the order of their first
    // window. Windows of A, B, A give documents A, B and window document numbers 0, 1, 0.
    for (QMdiSubWindow* window : m_mainFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = dynamic_cast<CChildFrame*>(window);
        auto* view = frame != nullptr ? dynamic_cast<CZorvelView*>(frame->GetActiveView()) : nullptr;
        auto* doc = frame != nullptr ? dynamic_cast<const CZorvelDoc*>(frame->GetActiveDocument()) : nullptr;
        // A document opened from an empty document file has nothing to keep.
        if (view == nullptr || doc == nullptr || doc->GetDefinitionPath().isEmpty())
            continue;
        auto found = std::find(docs.begin(), docs.end(), doc);
        if (found == docs.end()) {
            docs.push_back(doc);
            workspace.m_documents.push_back({doc->GetDefinitionPath(), doc->GetMacroFiles(), doc->m_look.m_gridSize});
            found = docs.end() - 1;
        }
        CWorkspaceWindow saved;
        saved.m_document = static_cast<int>(found - docs.begin());
        saved.m_geometry = frame->geometry();
        saved.m_state = frame->isMinimized()   ? QStringLiteral("minimized")
                        : frame->isMaximized() ? QStringLiteral("maximized")
                                               : QStringLiteral("normal");
        const CHMMModelSet& set = doc->m_look.m_modelSet;
        // An out-of-range selection writes no model name, which restores the first model.
        if (view->m_selModel >= 0 && view->m_selModel < set.m_models.GetSize()) {
            saved.m_modelName = QString::fromStdString(set.m_models[view->m_selModel].m_name);
            // The occurrence tells apart models that share a name.
            saved.m_modelOccurrence = NameOccurrence(set, view->m_selModel);
        }
        saved.m_invert = view->m_inverted;
        saved.m_showMeans = view->m_showMeans;
        saved.m_rangePerDimension = view->m_rangePerDimension;
        saved.m_active = frame == active;
        workspace.m_windows.push_back(saved);
    }
    return workspace;
}

CDocument* CZorvelApp::RestoreWorkspace(const QString& path, const CWorkspace& workspace)
{
    if (m_mainFrame == nullptr || m_templates.empty())
        return nullptr;
    // A maximised main window keeps its state; the recorded geometry is applied only otherwise.
    if (workspace.m_frame && !m_mainFrame->isMaximized())
        m_mainFrame->setGeometry(*workspace.m_frame);
    // Windows are activated as they are made: linked, each would hand its
    // model to the others.
    if (m_mainFrame->GetPageCommands() != nullptr)
        m_mainFrame->GetPageCommands()->SetLinked(false);
    std::vector<CZorvelDoc*> docs;
    CDocument* first = nullptr;
    for (const CWorkspaceDocument& saved : workspace.m_documents) {
        // Set just around the call so makeDocument hands these macros to this document, and
        // cleared afterwards in case no document was made.
        m_pendingMacros = saved.m_macros;
        auto* doc = dynamic_cast<CZorvelDoc*>(NewDocumentFromFile(saved.m_path));
        m_pendingMacros.clear();
        // A failed document keeps a null slot, so the windows' document numbers still index docs.
        docs.push_back(doc);
        if (doc == nullptr)
            continue;
        if (first == nullptr)
            first = doc;
        TakeWorkspaceName(doc, path);
        // The grid and views are recomputed only when the saved size differs from the one loaded.
        if (doc->m_look.m_gridSize != saved.m_gridSize) {
            doc->m_look.m_gridSize = saved.m_gridSize;
            doc->m_look.ComputeGrid();
            doc->UpdateAllViews(nullptr);
        }
    }
    // When no document could be loaded, the workspace file itself opens through the template.
    if (first == nullptr)
        return m_templates.front()->OpenDocumentFile(path);
    std::vector<int> windowsMade(docs.size(), 0);
    QMdiSubWindow* active = nullptr;
    for (const CWorkspaceWindow& saved : workspace.m_windows) {
        CZorvelDoc* doc = docs[static_cast<std::size_t>(saved.m_document)];
        if (doc == nullptr)
            continue;
        QMdiSubWindow* frame = nullptr;
        // The first window of a document is the frame made with it; each further one is a new
        // frame.
        if (windowsMade[static_cast<std::size_t>(saved.m_document)]++ == 0)
            frame = doc->GetViews().empty() ? nullptr : dynamic_cast<QMdiSubWindow*>(doc->GetViews().front()->parentWidget());
        else
            frame = doc->m_pDocTemplate->CreateNewFrame(doc);
        auto* childFrame = dynamic_cast<CChildFrame*>(frame);
        auto* view = childFrame != nullptr ? dynamic_cast<CZorvelView*>(childFrame->GetActiveView()) : nullptr;
        if (view == nullptr)
            continue;
        const int model = saved.m_modelName.isEmpty()
                        ? 0
                        : FindModelByName(doc->m_look.m_modelSet, saved.m_modelName.toStdString(), saved.m_modelOccurrence);
        // A negative result is raised to 0, the first model.
        view->SelectModel(std::max(model, 0));
        // These commands toggle, so each is called only when the state differs.
        if (view->m_inverted != saved.m_invert)
            view->OnEditInvertColors();
        if (view->m_showMeans != saved.m_showMeans)
            view->OnViewShowMeans();
        if (saved.m_rangePerDimension && view->m_rangePerDimension != *saved.m_rangePerDimension)
            view->OnViewRangePerDimension();
        // The frame is restored to normal first so the saved rectangle becomes its normal
        // geometry, then maximised or minimised as saved.
        frame->showNormal();
        frame->setGeometry(saved.m_geometry);
        if (saved.m_state == QStringLiteral("maximized"))
            frame->showMaximized();
        else if (saved.m_state == QStringLiteral("minimized"))
            frame->showMinimized();
        // Of several windows marked active, the last wins.
        if (saved.m_active)
            active = frame;
    }
    // The active window and Link Models come last, once the main window is
    // on the screen: showing it activates a window of its own choice, and
    // with Link Models on, an activated window's model is every document's.
    m_restoredActive = active;
    m_restoredLink = workspace.m_linkModels;
    m_restorePending = true;
    // During startup, FinishRestore waits until InitInstance has shown the main window.
    if (!m_starting)
        FinishRestore();
    return first;
}

CDocument* CZorvelApp::FindDefinitionDocument(const QString& path) const
{
    // Returns the first document, over all templates, whose definition path equals path.
    for (const auto& docTemplate : m_templates)
        for (CDocument* doc : docTemplate->GetDocuments())
            if (auto* zorvelDoc = dynamic_cast<CZorvelDoc*>(doc);
                zorvelDoc != nullptr && zorvelDoc->GetDefinitionPath() == path)
                return doc;
    return nullptr;
}

void CZorvelApp::ActivateDocument(CDocument* doc)
{
    // A document with no views has no window to activate; otherwise the first view's parent frame
    // is used.
    if (m_mainFrame == nullptr || doc->GetViews().empty())
        return;
    if (auto* frame = dynamic_cast<QMdiSubWindow*>(doc->GetViews().front()->parentWidget()))
        m_mainFrame->MdiArea()->setActiveSubWindow(frame);
}

CDocument* CZorvelApp::OnOpenRecentFile(int index)
{
    const QStringList& entries = m_recentFiles.Entries();
    if (index < 0 || index >= entries.size())
        return nullptr;
    const QString path = entries[index];
    CDocument* doc = OpenDocumentFile(path);
    if (doc == nullptr) {
        // The failed entry is removed, found again by path since opening may have changed the
        // list. The change is saved and shown in the menu.
        m_recentFiles.Remove(static_cast<int>(m_recentFiles.Entries().indexOf(path)));
        SaveStdProfileSettings();
        if (m_mainFrame != nullptr)
            m_mainFrame->RefreshRecentFileMenu();
    }
    return doc;
}

void CZorvelApp::ReportLoadProblem(const CLoadProblem& problem)
{
    // Without a notice the problem is dropped; during startup problems only gather, to be shown
    // after the main window appears.
    if (m_loadNotice == nullptr)
        return;
    m_loadNotice->Add(problem);
    if (!m_starting)
        m_loadNotice->ShowIfAny();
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
    const QString path = doc->GetPathName();
    const QFileInfo info(path);
    // Only the program's own empty document file is saved over; a document
    // whose file holds anything is saved under a new name.
    if (path.isEmpty() || !ReplaceRefusal(path).isEmpty() || (info.exists() && !info.isWritable()))
        return DoSave(doc, true);
    // A writable file of the program's own is written in place.
    return doc->OnSaveDocument(path);
}

bool CZorvelApp::OnFileSaveAs(CDocument* doc)
{
    return doc != nullptr && DoSave(doc, true);
}

bool CZorvelApp::DoSave(CDocument* doc, bool replace)
{
    QString name = doc->GetPathName();
    const auto* zorvelDoc = dynamic_cast<const CZorvelDoc*>(doc);
    // The proposed name comes from the refused name, else from the definition file, else from the
    // title.
    if (!name.isEmpty() && !ReplaceRefusal(name).isEmpty()) {
        name = ProposedDocumentName(name);
    } else if (name.isEmpty() && zorvelDoc != nullptr && !zorvelDoc->GetDefinitionPath().isEmpty()) {
        // Beside the definition file, never onto it.
        name = ProposedDocumentName(zorvelDoc->GetDefinitionPath());
    } else if (replace && name.isEmpty()) {
        // The title, cut at the first character that cannot be in a name,
        // with the template's extension.
        name = doc->GetTitle();
        // A title such as hmmdefs:2 becomes hmmdefs, plus the extension.
        const qsizetype bad = name.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
        if (bad >= 0)
            name.truncate(bad);
        QString ext;
        if (doc->m_pDocTemplate != nullptr && doc->m_pDocTemplate->GetDocString(ext, DocStringIndex::filterExt))
            name += ext;
    }
    // The dialog is shown again until a name is accepted or the user cancels, which ends the save
    // with false.
    for (;;) {
        if (!CZorvelDoc::PromptForFileName(name, AFX_IDS_SAVEFILE, false, {doc->m_pDocTemplate}))
            return false;
        // The dialog refuses files with data itself; a name that got past it
        // is refused here, and the user chooses again.
        const QString refusal = ReplaceRefusal(name);
        if (refusal.isEmpty())
            break;
        AfxMessageBox(refusal, MB_OK | MB_ICONWARNING);
    }
    if (!doc->OnSaveDocument(name))
        return false;
    if (replace) {
        // The workspace holds every document with a definition file: each
        // of them now belongs to it, and Save writes it again.
        const QString full = QFileInfo(name).absoluteFilePath();
        TakeWorkspaceName(doc, full);
        for (CDocTemplate* each : GetDocTemplates())
            for (CDocument* other : each->GetDocuments())
                if (auto* definitionDoc = dynamic_cast<CZorvelDoc*>(other);
                    other != doc && definitionDoc != nullptr && !definitionDoc->GetDefinitionPath().isEmpty())
                    TakeWorkspaceName(other, full);
        AddToRecentFileList(full);
    }
    return true;
}

void CZorvelApp::TakeWorkspaceName(CDocument* doc, const QString& path)
{
    // The document takes path as its path and the file name as its title, and its frames' titles
    // follow.
    doc->SetPathName(path);
    doc->SetTitle(QFileInfo(path).fileName());
    if (doc->m_pDocTemplate != nullptr)
        doc->m_pDocTemplate->UpdateFrameTitles(doc);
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
    // The old list is read only when the current settings file does not exist yet and the old one
    // does. It is written to the new place at once, so the next start reads the new file.
    if (!QFileInfo::exists(settings.fileName())) {
        // First start with settings in their place: a list that earlier
        // versions left in the old location is taken over, once.
        QSettings old = OpenOldSettings();
        if (QFileInfo::exists(old.fileName())) {
            m_recentFiles.ReadList(old);
            // The number of preview pages is 0 when not stored.
            m_numPreviewPages = old.value(kSettingsSection + QLatin1Char('/') + kPreviewPages, 0).toInt();
            SaveStdProfileSettings();
            return;
        }
    }
    m_recentFiles.ReadList(settings);
    m_numPreviewPages = settings.value(kSettingsSection + QLatin1Char('/') + kPreviewPages, 0).toInt();
}

void CZorvelApp::SaveStdProfileSettings() const
{
    QSettings settings = OpenSettings();
    m_recentFiles.WriteList(settings);
    // Zero is not written, so an unset count stays absent.
    if (m_numPreviewPages != 0)
        settings.setValue(kSettingsSection + QLatin1Char('/') + kPreviewPages, m_numPreviewPages);
}

void CZorvelApp::AddToRecentFileList(const QString& path)
{
    // Each addition is saved and the menu refreshed at once.
    m_recentFiles.Add(path);
    SaveStdProfileSettings();
    if (m_mainFrame != nullptr)
        m_mainFrame->RefreshRecentFileMenu();
}

std::vector<CDocTemplate*> CZorvelApp::GetDocTemplates() const
{
    // Non-owning pointers to the templates held in m_templates.
    std::vector<CDocTemplate*> templates;
    for (const auto& each : m_templates)
        templates.push_back(each.get());
    return templates;
}
