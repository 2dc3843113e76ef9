// The viewer's document: it owns the model set and its analysis, and is the
// only way a definition file enters the program. New documents ask for a
// definition file and load it. Saving writes a workspace (.zvl) of what is
// open, as the application describes it; the application restores
// workspaces itself, so a document opened from a document file is an empty
// one (an empty .zvl as earlier versions wrote). Never modified, and never
// written over a file that holds anything but a workspace.
#pragma once

#include "analysis/HMMLook.h"
#include "platform/gdi/Prompts.h"
#include "views/LookDocument.h"

#include <QStringList>

#include <functional>
#include <vector>

class CDocTemplate;

// A file that could not be opened, or not read completely: its full path, the
// line at which reading stopped (0: none) and the reason.
struct CLoadProblem {
    QString m_path;
    int m_line = 0;
    QString m_reason;
};

// Where a document reports a file it could not open or read completely.
using LoadProblemReport = std::function<void(const CLoadProblem& problem)>;
// The text of the workspace file to be written at path (what is open).
using WorkspaceText = std::function<QByteArray(const QString& path)>;

class CZorvelDoc : public CLookDocument {
public:
    // A document that reports its load problems to report (none: they are
    // only kept for the status bar). A non-empty definitionFile is read by
    // OnNewDocument as if it had been chosen in its dialog.
    explicit CZorvelDoc(LoadProblemReport report = {}, QString definitionFile = {});
    ~CZorvelDoc() override;

    // Asks for a definition file (or takes the one given at construction)
    // and loads it; false when the dialog was cancelled, the file cannot be
    // opened or it yields no models (that problem is reported, and no window
    // is made). An empty name reads the built-in path. A partial load still
    // gives the document what was read and reports the problem; no message
    // box. A file without its header (no VECSIZE here or in a macros file
    // beside it) yields no models.
    bool OnNewDocument() override;
    // Opens a document file as every document does: the model set stays
    // empty; false (with the usual message) when it cannot be read.
    bool OnOpenDocument(const QString& path) override;
    // Writes the workspace the writer given by SetWorkspaceText makes (an
    // empty file without one); refuses (with a message, false) a path that
    // holds anything but a Zorvel document, so a definition file is never
    // written over.
    bool OnSaveDocument(const QString& path) override;
    void SetWorkspaceText(WorkspaceText writer) { m_workspaceText = std::move(writer); }
    // The macros files to read before the definition file, in order (as
    // HTK's -H): set before the document loads; none: the document looks
    // for a "macros" file beside the definitions when they need one.
    void SetMacroFiles(QStringList macros) { m_givenMacros = std::move(macros); }
    // The macros files the last load read before the definitions (full
    // paths): those given, or the one found beside them.
    const QStringList& GetMacroFiles() const { return m_macroFiles; }
    // Storing: writes the workspace text OnSaveDocument made. Reads nothing.
    void Serialize(QIODevice& file, bool storing) override;
    // Does nothing: the model set is kept.
    void DeleteContents() override;
    // The document's look: m_look.
    CHMMLook* GetLook() override { return &m_look; }

    // Shows the file dialog with titleId's text, the filters of templates
    // (the first one selected, its extension the default) and "All Files
    // (*)": an open dialog for an existing file, or a save dialog that
    // refuses files holding data. fileName in: initial name, out: the chosen
    // path. True when the user confirmed the dialog.
    static bool PromptForFileName(QString& fileName, int titleId, bool openDialog,
                                  const std::vector<CDocTemplate*>& templates);

    // The problem of the last load in one line for the status bar; empty when
    // the load read models to the end of the file without error. A load that
    // took its header from a macros file beside the definitions says so here.
    const QString& GetLoadProblem() const { return m_loadProblem; }
    // Full path of the definition file the models were read from; empty for
    // a document opened from a document file.
    const QString& GetDefinitionPath() const { return m_definitionPath; }
    // The definition file: the windows of the document are named after it.
    QString GetSourcePath() const override { return m_definitionPath; }
    // Reads the definition file again into a fresh look that keeps the grid
    // size; a failed read is reported as on the first load. False (nothing
    // changed) without a definition file.
    bool ReloadDefinitions();

    CHMMLook m_look;

private:
    // Loads path into m_look and runs the analysis; never throws.
    void LoadAndPrepare(const QString& path);
    void Report(const CLoadProblem& problem) const;

    LoadProblemReport m_report;
    WorkspaceText m_workspaceText;
    QStringList m_givenMacros;
    QStringList m_macroFiles;
    QByteArray m_pendingWorkspace;  // written by Serialize during a save
    QString m_chosenDefinitionFile;  // read in place of asking, once
    QString m_loadProblem;
    QString m_definitionPath;
};

// Appends docTemplate's filter pair (name, "*" + extension) to request's
// filters; with select, also makes the pair the selected one and its
// extension (without the dot) the default. Nothing when the template has no
// filter name or extension.
void AppendTemplateFilter(CFileDialogRequest& request, const CDocTemplate* docTemplate, bool select);

// The path read when the definition-file dialog is confirmed with no name.
extern const char* const kFallbackDefinitionPath;

// Whether a load went wrong: an error code, the invalid-argument error, or no
// models at all.
bool IsFailedLoad(const CReadReport& report, int modelCount);
// The reason alone, as the notice of load problems lists it.
QString LoadProblemReason(const CReadReport& report, int modelCount);
// The same in one line for the status bar.
QString LoadStatusText(const QString& path, const CReadReport& report, int modelCount);
