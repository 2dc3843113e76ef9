// Questions to the user that code below the widget layer may ask: a message
// and a file. A message goes through a replaceable handler (stderr without
// one). A file request goes to the hook when one is set (tests answer it
// there), else to the file dialog the widget layer installs; with neither it
// is cancelled.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What a file dialog asks.
struct CFileDialogRequest {
    QString m_title;  // window title; empty: the dialog's own
    // (description, patterns) pairs in order. The dialog lists each as the
    // description before any bracket it has, then its patterns in brackets:
    // ("Zorvel", "*.zvl") as "Zorvel (*.zvl)", ("All Files (*)", "*") as
    // "All Files (*)". Patterns are separated by blanks or ';'.
    std::vector<std::pair<QString, QString>> m_filters;
    int m_filterIndex = 0;  // 0-based pair selected at the start
    QString m_defaultExt;   // appended to a typed name that has no suffix and
                            // does not exist; no dot
    bool m_open = true;     // true: a file to read; false: one to write
    bool m_mustExist = false;  // only existing files can be chosen
    QString m_initialName;     // name (or path) shown at the start
    // Why a chosen path is not accepted (shown to the user, who then chooses
    // again); empty text accepts it. None: every path is accepted.
    std::function<QString(const QString& path)> m_refuse;
};

// Shows text to the user (stderr, one line, without a handler).
void ShowMessage(const QString& text);
// Asks for a file; the chosen path, or none when cancelled.
std::optional<QString> PromptForFile(const CFileDialogRequest& request);

using MessageHandler = std::function<void(const QString& text)>;
// Installs the message handler (empty: back to stderr); returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// Shows the dialog for a request and returns the chosen path.
using FileDialogFunction = std::optional<QString> (*)(const CFileDialogRequest& request);
// Installs the file dialog (nullptr: requests without a hook are cancelled).
void InstallFileDialog(FileDialogFunction dialog);

using FileDialogHook = std::function<std::optional<QString>(const CFileDialogRequest& request)>;
// Answers file requests in place of the dialog (an empty hook gives them back
// to the dialog); returns the previous hook.
FileDialogHook SetFileDialogHook(FileDialogHook hook);
