// The recent-file list: paths of recently opened document files, most recent
// first, at most a fixed number, kept in the settings under "Recent File List"
// as File1, File2, ...
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

class CRecentFileList {
public:
    // A list of at most size entries; displayLength is the length to which
    // menu texts are shortened.
    CRecentFileList(int size, int displayLength);

    // Puts path first; an entry equal to it moves up instead of repeating;
    // the oldest entry falls off beyond the size. An empty path does nothing.
    void Add(const QString& path);
    // Removes entry index; nothing for an index outside the list.
    void Remove(int index);
    // The entries, most recent first.
    const QStringList& Entries() const { return m_entries; }
    int GetSize() const { return m_size; }

    // Reads File1 .. FileN of section "Recent File List"; empty values end it.
    void ReadList(QSettings& settings);
    // Writes the entries as File1 .. FileK and removes the values past them.
    void WriteList(QSettings& settings) const;

    // Menu text of entry index: "&N " and the path shortened to the display
    // length ("&1 /home/a/.../b.zvl"); empty for an index outside the list.
    QString MenuText(int index) const;

private:
    QStringList m_entries;
    int m_size;
    int m_displayLength;
};

// path shortened to at most maxLength characters: the root, "...", and as many
// trailing folders as fit before the file name; a file name longer than
// maxLength on its own is returned whole (the name is never cut).
QString AbbreviatePath(const QString& path, int maxLength);
