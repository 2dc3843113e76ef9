/*
 * Keeps the message handler, the installed file dialog and the file-dialog hook as function-local
 * statics, so each is made on first use and shared by every caller. The setters swap these values,
 * and ShowMessage and PromptForFile consult them again on each call.
 */
#include "platform/gdi/Prompts.h"

#include <QByteArray>

#include <cstdio>

namespace {

MessageHandler& CurrentMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

FileDialogFunction& CurrentFileDialog()
{
    static FileDialogFunction dialog = nullptr;
    return dialog;
}

FileDialogHook& CurrentFileDialogHook()
{
    static FileDialogHook hook;
    return hook;
}

}  // namespace

void ShowMessage(const QString& text)
{
    if (CurrentMessageHandler()) {
        CurrentMessageHandler()(text);
        return;
    }
    // The local 8-bit encoding matches what the terminal behind stderr expects.
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

std::optional<QString> PromptForFile(const CFileDialogRequest& request)
{
    if (CurrentFileDialogHook())
        return CurrentFileDialogHook()(request);
    if (CurrentFileDialog() != nullptr)
        return CurrentFileDialog()(request);
    return std::nullopt;
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    // std::exchange hands back the replaced handler, so a caller can restore it afterwards.
    return std::exchange(CurrentMessageHandler(), std::move(handler));
}

void InstallFileDialog(FileDialogFunction dialog)
{
    CurrentFileDialog() = dialog;
}

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
    return std::exchange(CurrentFileDialogHook(), std::move(hook));
}
