/*
 * Sends user messages and file prompts through two replaceable handlers, each a function-local
 * static built on first use, whatever the order of static initialisation. Without a handler, a
 * message goes to stderr in the local 8-bit encoding and a prompt yields none.
 */
#include "platform/Prompts.h"

#include <QByteArray>

#include <cstdio>

namespace {

MessageHandler& CurrentMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

FilePromptHandler& CurrentFilePromptHandler()
{
    static FilePromptHandler handler;
    return handler;
}

}  // namespace

void ShowMessage(const QString& text)
{
    if (CurrentMessageHandler()) {
        CurrentMessageHandler()(text);
        return;
    }
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

std::optional<QString> PromptForFile(const CFilePrompt& prompt)
{
    if (CurrentFilePromptHandler())
        return CurrentFilePromptHandler()(prompt);
    return std::nullopt;
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    // Hands back the displaced handler, so a caller can reinstall it later.
    return std::exchange(CurrentMessageHandler(), std::move(handler));
}

FilePromptHandler SetFilePromptHandler(FilePromptHandler handler)
{
    return std::exchange(CurrentFilePromptHandler(), std::move(handler));
}
