/*
 * Holds the recent paths in memory, copies them to and from the settings and builds menu texts,
 * shortening each path with AbbreviatePath.
 */
#include "platform/docview/RecentFileList.h"

#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString EntryKey(int index)
{
    // The keys are one-based: index 0 becomes "Recent File List/File1".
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
    // With entries [b, a] and size 2, adding a gives [a, b], and adding c after that gives [c, a].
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
        // The first missing or empty value ends the read, so later keys are ignored; a path
        // repeated in the settings is kept once.
        if (path.isEmpty())
            break;
        if (!m_entries.contains(path))
            m_entries.append(path);
    }
}

void CRecentFileList::WriteList(QSettings& settings) const
{
    // Removing the section first drops keys past the current count, such as File5 after the list
    // shrank to four.
    settings.remove(kSection);
    for (int i = 0; i < m_entries.size(); ++i)
        settings.setValue(EntryKey(i), m_entries[i]);
}

QString CRecentFileList::MenuText(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    QString shown = AbbreviatePath(m_entries[index], m_displayLength);
    // An & in the path is doubled so the menu does not take it as a mnemonic; the leading &N makes
    // the digit the mnemonic.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

QString AbbreviatePath(const QString& path, int maxLength)
{
    if (path.size() <= maxLength)
        return path;
    const qsizetype lastSep = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(lastSep + 1);
    const QString ellipsis = QStringLiteral("...");
    // Without any slash the name is the whole path, which is returned uncut.
    if (lastSep < 0 || name.size() + 1 + ellipsis.size() > maxLength)
        return name;
    // The file name with as many whole folders before it as fit in budget,
    // not reaching back past stopAt.
    const auto tailWithin = [&](qsizetype budget, qsizetype stopAt) {
        QString tail = path.mid(lastSep);
        qsizetype cut = lastSep;
        while (cut > 0) {
            const qsizetype prev = path.lastIndexOf(QLatin1Char('/'), cut - 1);
            // Stops when the next folder would reach into the kept root or make the tail longer
            // than budget.
            if (prev < stopAt || path.size() - prev > budget)
                break;
            tail = path.mid(prev);
            cut = prev;
        }
        return tail;
    };
    // The root part ("/home/") is kept when it leaves room for the name.
    const qsizetype rootEnd = path.indexOf(QLatin1Char('/'), 1);
    const QString root = path.left(rootEnd + 1);
    const qsizetype budget = maxLength - root.size() - ellipsis.size();
    // Example: "/home/a/b/c/d.zvl" at 16 keeps the root and gives "/home/.../d.zvl". At 14 the
    // root leaves 5 characters, fewer than the 6 of "/d.zvl", so the form without the root gives
    // ".../b/c/d.zvl".
    if (rootEnd > 0 && rootEnd < lastSep && budget >= path.size() - lastSep)
        return root + ellipsis + tailWithin(budget, rootEnd + 1);
    return ellipsis + tailWithin(maxLength - ellipsis.size(), 1);
}
