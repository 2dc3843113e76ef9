/*
 * Keeps a list of recently used paths, newest first, with no duplicates and at most size entries.
 * It is stored in QSettings under one section, with one-based keys File1, File2 and so on. For the
 * menu, each entry gets a numbered accelerator and a path shortened to displayLength.
 */
#include "app/RecentFileList.h"

#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString EntryKey(int index)
{
    return kSection + QStringLiteral("/File%1").arg(index + 1);
}

}  // namespace

CRecentFileList::CRecentFileList(int size, int displayLength)
    : m_size(size), m_displayLength(displayLength)
{
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    // Removing before prepending moves a path that is added again to the front instead of listing
    // it twice.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_size)
        m_entries.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}

void CRecentFileList::ReadList(QSettings& settings)
{
    m_entries.clear();
    for (int i = 0; i < m_size; ++i) {
        const QString path = settings.value(EntryKey(i)).toString();
        // Reading stops at the first missing key, so any entries stored after a gap are dropped.
        if (path.isEmpty())
            break;
        if (!m_entries.contains(path))
            m_entries.append(path);
    }
}

void CRecentFileList::WriteList(QSettings& settings) const
{
    // Clearing the whole section first removes the old keys beyond the current count when the list
    // has shrunk.
    settings.remove(kSection);
    for (int i = 0; i < m_entries.size(); ++i)
        settings.setValue(EntryKey(i), m_entries[i]);
}

QString CRecentFileList::MenuText(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    QString shown = AbbreviatePath(m_entries[index], m_displayLength);
    // Ampersands in the path are doubled so the menu shows them as text, which leaves the leading
    // &N as the only accelerator.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

QString AbbreviatePath(const QString& path, int maxLength)
{
    if (path.size() <= maxLength)
        return path;
    const qsizetype lastSep = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(lastSep + 1);
    // With no separator, or a name too long to sit beside an ellipsis, the bare name is returned,
    // even when it is still longer than maxLength.
    if (lastSep < 0 || name.size() + 4 > maxLength)
        return name;
    // Root part: everything up to and including the first separator after the
    // leading one ("/home/"), or just "/" for a short absolute path.
    const qsizetype rootEnd = path.indexOf(QLatin1Char('/'), 1);
    QString root = path.left(rootEnd + 1);
    const QString ellipsis = QStringLiteral("...");
    // Trailing part: the file name plus as many whole folders as fit.
    QString tail = path.mid(lastSep);
    qsizetype cut = lastSep;
    while (cut > rootEnd) {
        const qsizetype prev = path.lastIndexOf(QLatin1Char('/'), cut - 1);
        if (prev < rootEnd)
            break;
        const QString longer = path.mid(prev);
        // Example: "/home/u/a/b/file.txt" with maxLength 18 gives root "/home/" and tail
        // "/file.txt". Adding "/b" makes 6+3+11 = 20, which is too long, so the result is
        // "/home/.../file.txt".
        if (root.size() + ellipsis.size() + longer.size() > maxLength)
            break;
        tail = longer;
        cut = prev;
    }
    // If even root, ellipsis and file name together do not fit, the root is dropped and "..."
    // leads the result.
    if (root.size() + ellipsis.size() + tail.size() > maxLength)
        root = QString();
    return root + ellipsis + tail;
}
