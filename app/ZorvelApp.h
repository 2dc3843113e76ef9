// The application object: start-up (settings, recent-file list, the one
// document template, the main window, the command line), the application's
// commands (New, Open, Print Setup, About, the recent files) and the
// document commands (Close, Save, Save As).
#pragma once

#include "app/FrameCommands.h"
#include "platform/docview/RecentFileList.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;
class CLoadNotice;
class CMainFrame;
struct CLoadProblem;
struct CWorkspace;

// The settings: ~/.config/<organisation>/<application>.conf through QSettings.
extern const char* const kSettingsOrganisation;
extern const char* const kSettingsApplication;
// Where earlier versions kept them (organisation part of QSettings, with the
// application name "zorvel"); their recent-file list is read once.
extern const char* const kRegistryKey;

// What the command line asks for.
struct CCommandLineInfo {
    enum Kind { fileNew, fileOpen, loadDefinitions, showHelp, showVersion, usageError };
    Kind m_kind = fileNew;
    QStringList m_files;  // the files to open, or the definition files of --load
    QString m_error;      // what is wrong, for usageError
    QString m_text;       // the usage text (every kind) or the version line
    QString m_phones;     // --phones FILE: the phones.txt of the Kaldi models opened; empty for none
};

// The arguments after the program name, parsed with QCommandLineParser.
// No argument: File > New. "FILE...": each file opened by its content.
// "--load FILE...": one new document per definition file. "--phones FILE"
// (with any kind): the phones.txt that names the phones of Kaldi models. "--help" / "-h"
// and "--version" / "-v": showHelp / showVersion with m_text. An unknown
// option, or --load without a file: usageError. Qt's own options ("-style
// fusion", "-platform xcb") are accepted and ignored here.
CCommandLineInfo ParseCommandLine(const QStringList& args);

// Owns the document template and the main window; the template makes the
// documents and their windows in the main window, which leaves its file and
// help commands, dropped files and the recent-file list to the application.
class CZorvelApp : public CFrameCommands {
public:
    CZorvelApp();
    CZorvelApp(const CZorvelApp&) = delete;
    CZorvelApp& operator=(const CZorvelApp&) = delete;
    ~CZorvelApp();

    // Start-up with the arguments after the program name; false ends the
    // program (no main window, or a command line that could not be carried
    // out). With no arguments the definition-file dialog comes before the
    // main window is shown.
    bool InitInstance(const QStringList& args);

    // Carries out an application or document command; false when not handled.
    bool OnCommand(int id) override;
    // File > New: a new document, its definition file asked for first.
    CDocument* OnFileNew();
    // The same with path taken as the chosen definition file (no dialog).
    CDocument* NewDocumentFromFile(const QString& path);
    // File > Open: the "Open" dialog, then the chosen document file.
    CDocument* OnFileOpen();
    // Opens path by its content (File > Open, command line, recent list,
    // drop): a workspace restores what it records, an empty .zvl opens as an
    // empty document, anything else as a definition file with its models.
    // An open document of that file is activated instead. Enters the recent
    // list; nullptr (and the problem in the notice) when it cannot be
    // opened, a damaged workspace with what is wrong.
    CDocument* OpenDocumentFile(const QString& path) override;
    // What is open now as a workspace: the documents read from definition
    // files with their macros files and grid sizes, every window of them in
    // the order they were opened (model, Invert, Show Means, place, state,
    // which one is active), Link Models and the main window's place.
    CWorkspace CollectWorkspace() const;
    // Opens what workspace records, read from the file path: each definition
    // file as a new document (a file that is gone is reported in the notice
    // and left out, with its windows), then the windows, Link Models and the
    // main window's place. The documents take path as their file, so that
    // Save writes the workspace again. The first document restored; when
    // none is, path opens as an empty document.
    CDocument* RestoreWorkspace(const QString& path, const CWorkspace& workspace);
    // File > Close, Save and Save As of doc; false when nothing happened.
    bool OnFileClose(CDocument* doc);
    bool OnFileSave(CDocument* doc);
    bool OnFileSaveAs(CDocument* doc);
    // Help > About: the About box, modal.
    void OnAppAbout();

    // Reads the recent-file list and the preview page count.
    void LoadStdProfileSettings(int recentFileCount);
    // Writes them back.
    void SaveStdProfileSettings() const override;
    void AddToRecentFileList(const QString& path);
    const CRecentFileList& GetRecentFileList() const override { return m_recentFiles; }

    // Collects a problem with an opened file into the notice, shown at once
    // (after start-up, once the main window is up).
    void ReportLoadProblem(const CLoadProblem& problem);
    // The notice of load problems; nullptr before the main window exists.
    CLoadNotice* GetLoadNotice() const { return m_loadNotice; }

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    std::vector<CDocTemplate*> GetDocTemplates() const;

private:
    bool ProcessShellCommand(const CCommandLineInfo& info);
    // The recent list and the status bar after a new document.
    CDocument* OnNewDocumentMade(CDocument* doc);
    bool DoSave(CDocument* doc, bool replace);
    // doc's file becomes the workspace path, its title that file's name.
    void TakeWorkspaceName(CDocument* doc, const QString& path);
    CDocument* OnOpenRecentFile(int index);
    CDocument* FindDefinitionDocument(const QString& path) const;
    void ActivateDocument(CDocument* doc);

    CRecentFileList m_recentFiles;
    int m_numPreviewPages = 0;  // kept in the settings as it was read
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;  // their windows are in m_mainFrame
    CLoadNotice* m_loadNotice = nullptr;  // owned by the main frame
    bool m_starting = false;
    QStringList m_pendingMacros;  // the macros files of the next document made
    // What a restored workspace still has to do once the main window shows.
    void FinishRestore();
    QPointer<QMdiSubWindow> m_restoredActive;
    bool m_restoredLink = false;
    bool m_restorePending = false;
};
