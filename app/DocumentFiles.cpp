/*
 * Classifies files by existence, size, suffix and leading bytes, and turns write refusals and open
 * failures into messages for the user. Each check asks the file system again when called, so its
 * answer reflects the disk at that moment.
 */
#include "app/DocumentFiles.h"

#include "app/Workspace.h"
#include "platform/docview/DocView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool IsEmptyZorvelDocument(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() == 0
           && info.suffix().compare(QStringLiteral("zvl"), Qt::CaseInsensitive) == 0;
}

bool IsWorkspaceFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    // Only the first 64 bytes are read; a file that cannot be opened answers false.
    return file.open(QIODevice::ReadOnly) && IsWorkspaceText(file.read(64));
}

bool IsZorvelDocument(const QString& path)
{
    return IsEmptyZorvelDocument(path) || IsWorkspaceFile(path);
}

namespace {

QString WithChoice(const QString& refusal)
{
    // An empty refusal stays empty, because callers take empty as permission; only a real refusal
    // gets the advice appended.
    return refusal.isEmpty() ? refusal : refusal + QStringLiteral(".\nChoose another name.");
}

}  // namespace

QString ReplaceRefusal(const QString& path)
{
    return WithChoice(WriteRefusalText(path, EWriteKind::Document));
}

QString ExportRefusal(const QString& path)
{
    return WithChoice(WriteRefusalText(path, EWriteKind::Picture));
}

QString OpenProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("no such file");
    if (info.isDir())
        return QStringLiteral("is a folder, not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be opened: %1").arg(file.errorString());
    return {};
}

QString ProposedDocumentName(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name that starts with a dot whole: ".profile" proposes ".profile.zvl", while
    // "a.b.txt" proposes "a.b.zvl".
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.absoluteDir().filePath(base + QStringLiteral(".zvl"));
}
