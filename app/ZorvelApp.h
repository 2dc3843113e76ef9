// The application object: start-up (settings, recent-file list, the one
// document template, the main window, the command line), the application's
// commands (New, Open, Print Setup, About, the recent files) and the
// document commands (Close, Save, Save As). Exactly one exists at a time.
#pragma once

#include "app/RecentFileList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;
class CMainFrame;

// The settings location: organisation and application name of QSettings.
extern const char* const kRegistryKey;

// What the command line asks for.
struct CCommandLineInfo {
    enum Kind { fileNew, fileOpen, loadDefinitions, usageError };
    Kind m_kind = fileNew;
    QStringList m_files;  // the document file, or the definition files of --load
    QString m_error;      // what is wrong, for usageError
};

// No argument: File > New. "--load FILE..." : one new document per file.
// One file: open it as a document file. Anything else: a usage error.
CCommandLineInfo ParseCommandLine(const QStringList& args);

class CZorvelApp {
public:
    // The one application object; registers itself for AfxGetApp.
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
    bool OnCommand(int id);
    // File > New: a new document, its definition file asked for first.
    CDocument* OnFileNew();
    // The same with path taken as the chosen definition file (no dialog).
    CDocument* NewDocumentFromFile(const QString& path);
    // File > Open: the "Open" dialog, then the chosen document file.
    CDocument* OnFileOpen();
    // Opens a document file (command line, recent list, drop); an open
    // document with that path is activated instead. nullptr on failure.
    CDocument* OpenDocumentFile(const QString& path);
    // File > Close, Save and Save As of doc; false when nothing happened.
    bool OnFileClose(CDocument* doc);
    bool OnFileSave(CDocument* doc);
    bool OnFileSaveAs(CDocument* doc);
    // Help > About: the About box, modal.
    void OnAppAbout();

    // Reads the recent-file list and the preview page count.
    void LoadStdProfileSettings(int recentFileCount);
    // Writes them back.
    void SaveStdProfileSettings() const;
    void AddToRecentFileList(const QString& path);
    CRecentFileList& GetRecentFileList() { return m_recentFiles; }
    int GetPreviewPages() const { return m_numPreviewPages; }

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    std::vector<CDocTemplate*> GetDocTemplates() const;

private:
    bool ProcessShellCommand(const CCommandLineInfo& info);
    bool DoSave(CDocument* doc, bool replace);
    CDocument* OnOpenRecentFile(int index);

    CRecentFileList m_recentFiles;
    int m_numPreviewPages = 0;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<CMainFrame> m_mainFrame;
};

// The application object, or nullptr when none exists.
CZorvelApp* AfxGetApp();
