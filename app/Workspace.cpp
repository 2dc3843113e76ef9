/*
 * Converts CWorkspace to and from the line-based text laid out in Workspace.h. WriteWorkspace
 * emits the header, the options, each document with its macros and grid, then each window with its
 * model and options, quoting texts with Quote and shortening paths with Shown. ReadWorkspace
 * splits each line into words with SplitWords and checks the header first. It then keeps filling
 * the last document or window read, so the order of lines decides what each one belongs to. Paths
 * go back through Resolved to absolute ones, and any refusal stops reading and reports the line
 * and reason.
 */
#include "app/Workspace.h"

#include <QFileInfo>

#include <climits>

const char* const kWorkspaceMagic = "zorvel-workspace";

namespace {

// The largest grid size ReadWorkspace accepts; its error text names the same number.
constexpr int kMaxGrid = 65536;

// Wraps text in double quotes, putting a backslash before each quote or backslash and writing a
// line feed as backslash-n. These are the three escapes SplitWords reads back: a"b becomes "a\"b".
QString Quote(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + u'"';
}

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// path as written in a workspace in base: relative where it lies in base or
// below, absolute otherwise.
QString Shown(const QString& path, const QDir& base)
{
    // Example with base /w: /w/hmm3/hmmdefs gives hmm3/hmmdefs, while /data/x gives ../data/x,
    // which leaves base, so the cleaned absolute path is kept. A result that is itself absolute is
    // also replaced by the cleaned path.
    const QString relative = base.relativeFilePath(path);
    if (relative.startsWith(QStringLiteral("../")) || relative == QStringLiteral("..") || QDir::isAbsolutePath(relative))
        return QDir::cleanPath(path);
    return relative;
}

QString Rect(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A line split into words; a quoted word may hold spaces and escapes. False
// for an unterminated quote or an unknown escape.
bool SplitWords(const QString& line, QStringList* words)
{
    // Outside quotes, whitespace separates words and a quote inside a word is kept as it is. A
    // closing quote ends the word even with no space after it, so "a"b gives a and b, and "" gives
    // an empty word.
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        QString word;
        if (line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const QChar c = line[i++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                if (c != u'\\') {
                    word += c;
                    continue;
                }
                // A backslash at the very end leaves nothing to escape.
                if (i >= line.size())
                    return false;
                const QChar e = line[i++];
                if (e == u'n')
                    word += u'\n';
                else if (e == u'"' || e == u'\\')
                    word += e;
                else
                    return false;
            }
            if (!closed)
                return false;
        } else {
            while (i < line.size() && !line[i].isSpace())
                word += line[i++];
        }
        words->append(word);
    }
    return true;
}

// value is written only on success; low and high are both inclusive.
bool ToInt(const QString& text, int low, int high, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// Accepts exactly on or off, in lower case; otherwise value is left as it was.
bool ToSwitch(const QString& text, bool* value)
{
    if (text == QStringLiteral("on") || text == QStringLiteral("off")) {
        *value = text == QStringLiteral("on");
        return true;
    }
    return false;
}

// Reads four integers from words[first] on: x and y from -100000 to 100000, width and height from
// 0 to 100000. Callers check the word count first, so all four words exist.
bool ToRect(const QStringList& words, qsizetype first, QRect* rect)
{
    int v[4];
    for (int k = 0; k < 4; ++k)
        if (!ToInt(words[first + k], k < 2 ? -100000 : 0, 100000, &v[k]))
            return false;
    *rect = QRect(v[0], v[1], v[2], v[3]);
    return true;
}

QString Resolved(const QString& path, const QDir& base)
{
    // Relative paths are taken against base and absolute ones kept; cleanPath removes . and ..
    // parts.
    return QDir::cleanPath(base.absoluteFilePath(path));
}

}  // namespace

bool IsWorkspaceText(const QByteArray& text)
{
    const QByteArray magic(kWorkspaceMagic);
    // The magic word must be followed by a space or tab, so a longer first word that merely begins
    // with it does not count.
    return text.startsWith(magic) && text.size() > magic.size() && (text[magic.size()] == ' ' || text[magic.size()] == '\t');
}

QByteArray WriteWorkspace(const CWorkspace& workspace, const QDir& base)
{
    QStringList lines;
    lines << QStringLiteral("%1 %2").arg(QString::fromLatin1(kWorkspaceMagic)).arg(kWorkspaceVersion);
    lines << QStringLiteral("# What was open in Zorvel; paths are relative to this file's folder where they lie in it.");
    // link-models is always written; frame only when it was recorded.
    lines << QStringLiteral("link-models ") + OnOff(workspace.m_linkModels);
    if (workspace.m_frame)
        lines << QStringLiteral("frame ") + Rect(*workspace.m_frame);
    for (const CWorkspaceDocument& doc : workspace.m_documents) {
        lines << QStringLiteral("document ") + Quote(Shown(doc.m_path, base));
        for (const QString& macros : doc.m_macros)
            lines << QStringLiteral("macros ") + Quote(Shown(macros, base));
        lines << QStringLiteral("grid %1").arg(doc.m_gridSize);
    }
    for (const CWorkspaceWindow& window : workspace.m_windows) {
        // Document numbers are written from 1, and ReadWorkspace subtracts 1.
        lines << QStringLiteral("window %1 %2 %3").arg(window.m_document + 1).arg(Rect(window.m_geometry), window.m_state);
        // An empty name writes no model line, and it reads back as the first model.
        if (!window.m_modelName.isEmpty())
            lines << QStringLiteral("model %1 %2").arg(Quote(window.m_modelName)).arg(window.m_modelOccurrence);
        lines << QStringLiteral("invert ") + OnOff(window.m_invert);
        lines << QStringLiteral("show-means ") + OnOff(window.m_showMeans);
        if (window.m_rangePerDimension)
            lines << QStringLiteral("range-per-dimension ") + OnOff(*window.m_rangePerDimension);
        if (window.m_active)
            lines << QStringLiteral("active");
    }
    // Lines are joined with line feeds, plus one after the last.
    return lines.join(u'\n').toUtf8() + '\n';
}

std::optional<CWorkspace> ReadWorkspace(const QByteArray& text, const QDir& base, CWorkspaceError* error)
{
    CWorkspace workspace;
    int lineNumber = 0;
    // Records the current line and reason when error is given and returns nothing, so each check
    // can end reading with return fail(...).
    const auto fail = [&](const QString& reason) {
        if (error != nullptr)
            *error = {lineNumber, reason};
        return std::nullopt;
    };
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    bool headerSeen = false;
    for (const QString& raw : lines) {
        ++lineNumber;
        // trimmed also drops a trailing carriage return, so files with CRLF line ends read the
        // same.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringList words;
        if (!SplitWords(line, &words))
            return fail(QStringLiteral("unterminated or badly escaped quoted text"));
        // The line is non-empty after trimming and does not start with a space, so SplitWords
        // gives at least one word.
        const QString key = words.front();
        const qsizetype args = words.size() - 1;
        // The first line that counts must be the header, with one version from 1 up; nothing else
        // is read before it.
        if (!headerSeen) {
            int version = 0;
            if (key != QString::fromLatin1(kWorkspaceMagic) || args != 1 || !ToInt(words[1], 1, INT_MAX, &version))
                return fail(QStringLiteral("not a Zorvel workspace (no \"%1 1\" line first)").arg(QString::fromLatin1(kWorkspaceMagic)));
            if (version > kWorkspaceVersion)
                return fail(QStringLiteral("workspace format %1 is newer than this version of Zorvel reads (%2)")
                                .arg(version)
                                .arg(kWorkspaceVersion));
            headerSeen = true;
            continue;
        }
        // These pointers are taken afresh on each line because push_back may move the vectors'
        // elements. Each later line belongs to the last window or, before any window, to the last
        // document.
        CWorkspaceWindow* window = workspace.m_windows.empty() ? nullptr : &workspace.m_windows.back();
        CWorkspaceDocument* doc = workspace.m_documents.empty() ? nullptr : &workspace.m_documents.back();
        const auto needs = [&](const char* what) {
            return fail(QStringLiteral("%1 needs %2").arg(key, QString::fromLatin1(what)));
        };
        const auto outOfPlace = [&](const char* where) {
            return fail(QStringLiteral("%1 before any %2").arg(key, QString::fromLatin1(where)));
        };
        if (key == QStringLiteral("link-models")) {
            if (args != 1 || !ToSwitch(words[1], &workspace.m_linkModels))
                return needs("on or off");
        } else if (key == QStringLiteral("frame")) {
            QRect rect;
            if (args != 4 || !ToRect(words, 1, &rect))
                return needs("x, y, width and height");
            workspace.m_frame = rect;
        } else if (key == QStringLiteral("document")) {
            // Windows refer to documents by number, so all documents must come first.
            if (!workspace.m_windows.empty())
                return fail(QStringLiteral("document after the windows"));
            if (args != 1 || words[1].isEmpty())
                return needs("a file name");
            // Each document starts with no macros and grid 256 until its own lines say otherwise.
            workspace.m_documents.push_back({Resolved(words[1], base), {}, 256});
        } else if (key == QStringLiteral("macros")) {
            // macros and grid belong to the last document and are refused once a window has begun.
            if (doc == nullptr || window != nullptr)
                return outOfPlace("document");
            if (args != 1 || words[1].isEmpty())
                return needs("a file name");
            doc->m_macros.append(Resolved(words[1], base));
        } else if (key == QStringLiteral("grid")) {
            if (doc == nullptr || window != nullptr)
                return outOfPlace("document");
            if (args != 1 || !ToInt(words[1], 1, kMaxGrid, &doc->m_gridSize))
                return needs("a whole number from 1 to 65536");
        } else if (key == QStringLiteral("window")) {
            CWorkspaceWindow made;
            int number = 0;
            // With no documents the range is 1 to 0, so any window line is refused.
            if (args != 6 || !ToInt(words[1], 1, static_cast<int>(workspace.m_documents.size()), &number))
                return needs("a document number, x, y, width, height and a state");
            if (!ToRect(words, 2, &made.m_geometry))
                return needs("a document number, x, y, width, height and a state");
            made.m_document = number - 1;
            made.m_state = words[6];
            if (made.m_state != QStringLiteral("normal") && made.m_state != QStringLiteral("maximized")
                && made.m_state != QStringLiteral("minimized"))
                return needs("a state of normal, maximized or minimized");
            workspace.m_windows.push_back(made);
        } else if (key == QStringLiteral("model")) {
            if (window == nullptr)
                return outOfPlace("window");
            if (args != 2 || words[1].isEmpty() || !ToInt(words[2], 1, INT_MAX, &window->m_modelOccurrence))
                return needs("a model name and its occurrence");
            window->m_modelName = words[1];
        } else if (key == QStringLiteral("invert") || key == QStringLiteral("show-means")
                   || key == QStringLiteral("range-per-dimension")) {
            if (window == nullptr)
                return outOfPlace("window");
            bool on = false;
            if (args != 1 || !ToSwitch(words[1], &on))
                return needs("on or off");
            if (key == QStringLiteral("invert"))
                window->m_invert = on;
            else if (key == QStringLiteral("show-means"))
                window->m_showMeans = on;
            else
                window->m_rangePerDimension = on;
        } else if (key == QStringLiteral("active")) {
            if (window == nullptr)
                return outOfPlace("window");
            // At most one window is active; of several active lines the last wins.
            for (CWorkspaceWindow& each : workspace.m_windows)
                each.m_active = false;
            window->m_active = true;
        }
        // Any other first word belongs to a later version: skipped.
    }
    if (!headerSeen) {
        lineNumber = 0;
        return fail(QStringLiteral("not a Zorvel workspace (empty)"));
    }
    return workspace;
}
