#include "app/ZorvelDoc.h"

#include "app/DocumentFiles.h"
#include "app/Preload.h"
#include "app/Resource.h"
#include "app/Strings.h"
#include "model/ReadResult.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <memory>
#include <utility>

const char* const kFallbackDefinitionPath = "D:\\Tovan\\db\\cont_ua\\hmm12m3\\hmmdefs";

CZorvelDoc::CZorvelDoc(LoadProblemReport report, QString definitionFile)
    : m_report(std::move(report)), m_chosenDefinitionFile(std::move(definitionFile))
{
}

CZorvelDoc::~CZorvelDoc() = default;

bool CZorvelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    QString name;
    if (!m_chosenDefinitionFile.isEmpty()) {
        name = std::exchange(m_chosenDefinitionFile, QString());
    } else if (!PromptForFileName(name, IDS_NEWFROMFILE, true, {m_pDocTemplate})) {
        return false;
    }
    if (name.isEmpty())
        name = QString::fromLatin1(kFallbackDefinitionPath);
    const QString full = QFileInfo(name).absoluteFilePath();
    if (const QString problem = OpenProblem(full); !problem.isEmpty()) {
        Report({full, 0, problem});
        return false;
    }
    LoadAndPrepare(full);
    // A file that yields no models makes no window: the notice says why.
    return m_look.m_modelSet.m_models.GetSize() > 0;
}

bool CZorvelDoc::ReloadDefinitions()
{
    if (m_definitionPath.isEmpty())
        return false;
    // The reader adds to the set it is given: the look starts afresh, as
    // constructed, and only the grid size carries over.
    const int gridSize = m_look.m_gridSize;
    std::destroy_at(&m_look);
    std::construct_at(&m_look);
    m_look.m_gridSize = gridSize;
    LoadAndPrepare(m_definitionPath);
    return true;
}

void CZorvelDoc::Report(const CLoadProblem& problem) const
{
    if (m_report)
        m_report(problem);
}

void CZorvelDoc::LoadAndPrepare(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    // The reader fills m_lastLoad before it raises the invalid-argument
    // error; what was read before stays in the document either way.
    const auto noteException = [this](const std::exception& e) {
        m_look.m_lastLoad.exception = true;
        if (m_look.m_lastLoad.reason.empty())
            m_look.m_lastLoad.reason = e.what();
    };
    QString macrosNote;
    m_macroFiles.clear();
    try {
        if (!m_givenMacros.isEmpty()) {
            std::vector<std::string> macros;
            for (const QString& each : m_givenMacros)
                macros.push_back(QFile::encodeName(each).toStdString());
            m_look.LoadDefinitions(macros, local.constData());
            m_macroFiles = m_givenMacros;
        } else {
            // The file named first after --load may have been read while the
            // viewer started.
            if (!TakeDefinitionPreload(path, m_look))
                m_look.LoadDefinitions(local.constData());
            // HTK's training leaves the global options in a file "macros"
            // beside the hmmdefs: read it first when the definitions have none.
            const QFileInfo macros(QFileInfo(path).dir(), QStringLiteral("macros"));
            if (m_look.m_lastLoad.missedVecSize && macros.isFile() && macros != QFileInfo(path)) {
                m_look.m_modelSet.RemoveAll();
                m_look.LoadDefinitions({QFile::encodeName(macros.filePath()).toStdString()}, local.constData());
                m_macroFiles = QStringList{macros.absoluteFilePath()};
                macrosNote = QStringLiteral("%1: vector size read from %2 beside it")
                                 .arg(QFileInfo(path).fileName(), macros.fileName());
            }
        }
    } catch (const std::exception& e) {
        noteException(e);
    }
    // Without its header the reader stops at the first vector: what it made
    // of the first model has no vector size and nothing to draw.
    if (m_look.m_lastLoad.missedVecSize)
        m_look.m_modelSet.RemoveAll();
    try {
        m_look.PrepareAnalysis();
    } catch (const std::exception& e) {
        noteException(e);
    }
    const CReadReport& report = m_look.m_lastLoad;
    const int models = m_look.m_modelSet.m_models.GetSize();
    m_definitionPath = path;
    m_loadProblem = macrosNote;
    if (report.nonFinite > 0) // shown, and left out of the images
        Report({path, report.nonFiniteLine, QString::fromStdString(NonFiniteText(report))});
    if (!IsFailedLoad(report, models))
        return;
    m_loadProblem = LoadStatusText(path, report, models);
    Report({path, report.line, LoadProblemReason(report, models)});
}

bool CZorvelDoc::OnOpenDocument(const QString& path)
{
    return CDocument::OnOpenDocument(path);
}

bool CZorvelDoc::OnSaveDocument(const QString& path)
{
    if (const QString refusal = ReplaceRefusal(path); !refusal.isEmpty()) {
        AfxMessageBox(refusal, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The text is made before the file is opened (and emptied).
    m_pendingWorkspace = m_workspaceText ? m_workspaceText(QFileInfo(path).absoluteFilePath()) : QByteArray();
    const bool saved = CDocument::OnSaveDocument(path);
    m_pendingWorkspace.clear();
    return saved;
}

void CZorvelDoc::Serialize(QIODevice& file, bool storing)
{
    if (storing && !m_pendingWorkspace.isEmpty())
        file.write(m_pendingWorkspace);
}

void CZorvelDoc::DeleteContents()
{
}

bool CZorvelDoc::PromptForFileName(QString& fileName, int titleId, bool openDialog,
                                   const std::vector<CDocTemplate*>& templates)
{
    CFileDialogRequest request;
    request.m_title = LoadResString(titleId);
    request.m_open = openDialog;
    request.m_mustExist = openDialog;
    request.m_initialName = fileName;
    bool first = true;
    for (const CDocTemplate* each : templates) {
        AppendTemplateFilter(request, each, first);
        first = false;
    }
    // "All Files" matches every name, with or without a dot. Open dialogs
    // start on it, since definition files rarely have an extension; save
    // dialogs start on the document type and refuse files that hold data.
    request.m_filters.emplace_back(LoadResString(AFX_IDS_ALLFILTER), QStringLiteral("*"));
    if (openDialog)
        request.m_filterIndex = static_cast<int>(request.m_filters.size()) - 1;
    else
        request.m_refuse = ReplaceRefusal;
    const std::optional<QString> chosen = PromptForFile(request);
    if (!chosen)
        return false;
    fileName = *chosen;
    return true;
}

void AppendTemplateFilter(CFileDialogRequest& request, const CDocTemplate* docTemplate, bool select)
{
    if (docTemplate == nullptr)
        return;
    QString ext;
    QString name;
    if (!docTemplate->GetDocString(ext, DocStringIndex::filterExt) || ext.isEmpty()
        || !docTemplate->GetDocString(name, DocStringIndex::filterName) || name.isEmpty())
        return;
    if (select) {
        request.m_defaultExt = ext.mid(1);
        request.m_filterIndex = static_cast<int>(request.m_filters.size());
    }
    request.m_filters.emplace_back(name, QLatin1Char('*') + ext);
}

bool IsFailedLoad(const CReadReport& report, int modelCount)
{
    return report.result != 0 || report.exception || modelCount == 0;
}

namespace {

QString Reason(const CReadReport& report, int modelCount)
{
    // A binary Kaldi model has no lines: its stop is a byte offset.
    if (!report.reason.empty() && report.offset >= 0 && report.result != 0)
        return QStringLiteral("byte %1: %2").arg(report.offset).arg(QString::fromStdString(report.reason));
    if (!report.reason.empty())
        return QString::fromStdString(report.reason);
    if (report.exception)
        return QStringLiteral("invalid argument");
    if (report.result != 0)
        return QStringLiteral("error %1").arg(report.result);
    if (modelCount == 0)
        return QStringLiteral("no models found");
    return {};
}

QString Where(const CReadReport& report)
{
    return report.line > 0 ? QStringLiteral(" at line %1").arg(report.line) : QString();
}

}  // namespace

QString LoadProblemReason(const CReadReport& report, int modelCount)
{
    if (report.result == 0 && !report.exception)
        return QStringLiteral("holds no models");
    QString reason = Reason(report, modelCount);
    if (modelCount > 0)
        reason += QStringLiteral(" (the %1 model(s) before it are shown)").arg(modelCount);
    return reason;
}

QString LoadStatusText(const QString& path, const CReadReport& report, int modelCount)
{
    if (report.result == 0 && !report.exception)
        return QStringLiteral("%1 holds no models").arg(QFileInfo(path).fileName());
    return QStringLiteral("%1 not read completely%2: %3")
        .arg(QFileInfo(path).fileName(), Where(report), Reason(report, modelCount));
}
