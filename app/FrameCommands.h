// What the main window leaves to the program that runs it: the commands the
// window does not carry out itself (File, Help, the recent files), the files
// dropped on it, the recent-file list its File menus show, and the settings
// to write when it closes. The main window knows the program only through this.
#pragma once

#include <QString>

class CDocument;
class CRecentFileList;

class CFrameCommands {
public:
    // Carries out command id; false when not handled.
    virtual bool OnCommand(int id) = 0;
    // Opens path by its content (a file dropped on the window); nullptr when
    // it cannot be opened.
    virtual CDocument* OpenDocumentFile(const QString& path) = 0;
    // The recent files, most recent first.
    virtual const CRecentFileList& GetRecentFileList() const = 0;
    // Writes the recent-file list and the other settings.
    virtual void SaveStdProfileSettings() const = 0;

protected:
    CFrameCommands() = default;
    CFrameCommands(const CFrameCommands&) = default;
    CFrameCommands& operator=(const CFrameCommands&) = default;
    ~CFrameCommands() = default;
};
