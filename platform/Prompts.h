// Questions to the user that code below the widget layer may ask: a message
// and a file prompt. Each goes through a replaceable handler, so that tests
// answer it and the application shell shows real dialogs. Without a handler a
// message goes to stderr and a file prompt is cancelled.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What a file prompt asks for.
enum CFilePromptFlags : unsigned int {
    kPromptOpen = 0x01,            // choose a file to read (else one to write)
    kPromptMustExist = 0x02,       // only existing files can be chosen
    kPromptOverwrite = 0x04,       // ask before an existing file is replaced
    kPromptHideReadOnly = 0x08,    // no "open as read-only" choice
};

struct CFilePrompt {
    QString m_title;                                     // empty: the dialog's own title
    std::vector<std::pair<QString, QString>> m_filters;  // (name, patterns) pairs in order
    QString m_defaultExt;                                // appended to a bare name; no dot
    unsigned int m_flags = kPromptOpen;                  // CFilePromptFlags
};

// Shows text to the user (stderr, one line, without a handler).
void ShowMessage(const QString& text);
// Asks for a file; the chosen path, or none when cancelled (always none
// without a handler).
std::optional<QString> PromptForFile(const CFilePrompt& prompt);

using MessageHandler = std::function<void(const QString& text)>;
using FilePromptHandler = std::function<std::optional<QString>(const CFilePrompt& prompt)>;
// Installs the message handler (empty: back to stderr); returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);
// Installs the file prompt handler (empty: prompts cancel); returns the previous one.
FilePromptHandler SetFilePromptHandler(FilePromptHandler handler);
