// The shell's pieces on their own: the recent-file list and its settings,
// path shortening, the command line, the dialog filter, the lock
// indicators and the About box.
#include "app/AboutDlg.h"
#include "platform/docview/DocTemplate.h"
#include "app/DocumentFiles.h"
#include "platform/docview/LockIndicators.h"
#include "platform/docview/RecentFileList.h"
#include "app/Resource.h"
#include "app/Strings.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "platform/docview/Seams.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Checks the shell's helpers each on its own: the recent list, path shortening, the command line,
// the writable-file rules, suffixes, the dialog filter, the load texts, the lock labels and the
// About box. Only the old-settings slot builds a CZorvelApp.
class ShellFilesAndTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recentListOrderAndLimit();
    void recentListSettingsRoundTrip();
    // Each _data slot fills rows with QTest::newRow, and the slot of the same name runs once per
    // row, reading the columns back with QFETCH.
    void abbreviatePath_data();
    void abbreviatePath();
    void commandLine_data();
    void commandLine();
    void writableFiles_data();
    void writableFiles();
    void proposedNames_data();
    void proposedNames();
    void defaultSuffixOnlyForNewNames();
    void oldRecentListReadOnce();
    void templateFilter();
    void loadTexts_data();
    void loadTexts();
    void lockIndicators_data();
    void lockIndicators();
    void aboutBox();
};

void ShellFilesAndTextsTest::recentListOrderAndLimit()
{
    // Adding /f1 to /f10 under a cap of nine keeps the newest nine: /f10 at the front, /f2 at the
    // back, and /f1 is gone.
    CRecentFileList list(9, 30);
    for (int i = 1; i <= 10; ++i)
        list.Add(QStringLiteral("/f%1.zvl").arg(i));
    QCOMPARE(list.Entries().size(), 9);
    QCOMPARE(list.Entries().front(), QStringLiteral("/f10.zvl"));
    QCOMPARE(list.Entries().back(), QStringLiteral("/f2.zvl"));  // the oldest fell off
    list.Add(QStringLiteral("/f5.zvl"));  // moves up, does not repeat
    QCOMPARE(list.Entries().size(), 9);
    // After /f5 moves to the front, the others keep their order behind it, /f10 then /f9, and the
    // count stays at nine.
    QCOMPARE(list.Entries().mid(0, 3),
             (QStringList{QStringLiteral("/f5.zvl"), QStringLiteral("/f10.zvl"), QStringLiteral("/f9.zvl")}));
    // Menu text numbers entries from 1 with an & mnemonic, so index 0 reads &1. An index past the
    // last entry gives an empty string.
    QCOMPARE(list.MenuText(0), QStringLiteral("&1 /f5.zvl"));
    QCOMPARE(list.MenuText(9), QString());
    // An empty path is not added, so /f5 stays at the front.
    list.Add(QString());
    QCOMPARE(list.Entries().front(), QStringLiteral("/f5.zvl"));
}

void ShellFilesAndTextsTest::recentListSettingsRoundTrip()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    // A stale File7 key written before WriteList must be gone afterwards, so writing replaces the
    // whole section rather than only the keys it sets.
    settings.setValue(QStringLiteral("Recent File List/File7"), QStringLiteral("/stale.zvl"));
    CRecentFileList list(9, 30);
    list.Add(QStringLiteral("/a & b.zvl"));
    list.Add(QStringLiteral("/b.zvl"));
    // Writes newest first, so /b.zvl, added last, becomes File1 and the path with the & becomes
    // File2.
    list.WriteList(settings);
    QCOMPARE(settings.value(QStringLiteral("Recent File List/File1")).toString(), QStringLiteral("/b.zvl"));
    QCOMPARE(settings.value(QStringLiteral("Recent File List/File2")).toString(), QStringLiteral("/a & b.zvl"));
    QVERIFY(!settings.contains(QStringLiteral("Recent File List/File7")));
    // A fresh list reading the same settings gets the same entries in the same order.
    CRecentFileList read(9, 30);
    read.ReadList(settings);
    QCOMPARE(read.Entries(), list.Entries());
    QCOMPARE(read.MenuText(1), QStringLiteral("&2 /a && b.zvl"));  // an & is not a mnemonic
}

void ShellFilesAndTextsTest::abbreviatePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    // Each row pairs a path with what a 30-character limit shows of it.
    QTest::newRow("short stays") << QStringLiteral("/home/u/a.zvl") << QStringLiteral("/home/u/a.zvl");
    // A path that fits within the limit (29 characters here) is shown whole.
    QTest::newRow("exactly 30") << QStringLiteral("/home/user/models/abcdefg.zvl")
                                << QStringLiteral("/home/user/models/abcdefg.zvl");
    // 40 characters are too many, so the middle folders become ... and /home plus the last two
    // folders stay: 5 + 4 + 7 + 6 + 8 = 30 characters.
    QTest::newRow("middle folders go") << QStringLiteral("/home/user/projects/zorvel/final/hmm.zvl")
                                       << QStringLiteral("/home/.../zorvel/final/hmm.zvl");
    // The first folder alone is 28 characters, so no form that keeps it fits. It goes too, and the
    // path starts with ...
    QTest::newRow("long root goes") << QStringLiteral("/averyveryverylongrootfolder/x/y.zvl")
                                    << QStringLiteral(".../x/y.zvl");
    // The name by itself is 35 characters, over the limit, so it is shown alone and uncut, with no
    // folders and no ...
    QTest::newRow("long name alone") << QStringLiteral("/a/an-extremely-long-document-name.zvl")
                                     << QStringLiteral("an-extremely-long-document-name.zvl");
}

void ShellFilesAndTextsTest::abbreviatePath()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    // The same 30-character width bounds the recent-file menu entries that ShellTest checks.
    QCOMPARE(AbbreviatePath(path, 30), shown);
}

void ShellFilesAndTextsTest::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("files");
    // No arguments ask for a new document, with no files.
    QTest::newRow("nothing is File New") << QStringList{} << int(CCommandLineInfo::fileNew) << QStringList{};
    QTest::newRow("a file opens") << QStringList{QStringLiteral("x.zvl")} << int(CCommandLineInfo::fileOpen)
                                  << QStringList{QStringLiteral("x.zvl")};
    // --load takes every argument after it as a definition file, not only the first.
    QTest::newRow("load two") << QStringList{QStringLiteral("--load"), QStringLiteral("a"), QStringLiteral("b")}
                              << int(CCommandLineInfo::loadDefinitions)
                              << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // --load with nothing after it is a usage error. Error rows expect no files and are only
    // checked for a non-empty message.
    QTest::newRow("load without file") << QStringList{QStringLiteral("--load")} << int(CCommandLineInfo::usageError)
                                       << QStringList{};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << int(CCommandLineInfo::usageError)
                                    << QStringList{};
    QTest::newRow("two files open") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                    << int(CCommandLineInfo::fileOpen)
                                    << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << int(CCommandLineInfo::showHelp)
                          << QStringList{};
    // -h wins even after a file, but the file still lands in m_files.
    QTest::newRow("h among files") << QStringList{QStringLiteral("a"), QStringLiteral("-h")}
                                   << int(CCommandLineInfo::showHelp) << QStringList{QStringLiteral("a")};
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << int(CCommandLineInfo::showVersion)
                             << QStringList{};
    // Qt's own -style with its value and -reverse are passed over, leaving hmmdefs as the one file
    // to open.
    QTest::newRow("Qt's own options pass") << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"),
                                                          QStringLiteral("-reverse"), QStringLiteral("hmmdefs")}
                                           << int(CCommandLineInfo::fileOpen) << QStringList{QStringLiteral("hmmdefs")};
    // An unknown short option is an error even when a file follows it.
    QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x"), QStringLiteral("a")}
                                          << int(CCommandLineInfo::usageError) << QStringList{};
}

void ShellFilesAndTextsTest::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, kind);
    QFETCH(QStringList, files);
    const CCommandLineInfo info = ParseCommandLine(args);
    QCOMPARE(int(info.m_kind), kind);
    // Files are compared only when parsing succeeded; an error must carry a message instead.
    if (kind != CCommandLineInfo::usageError)
        QCOMPARE(info.m_files, files);
    else
        QVERIFY(!info.m_error.isEmpty());
    // Every kind except --version carries the usage text, errors included, so it can be printed
    // whatever went wrong.
    if (kind == CCommandLineInfo::showVersion)
        QCOMPARE(info.m_text, QStringLiteral("zorvel 1.0.0.1\n"));
    else
        QVERIFY2(info.m_text.startsWith(QStringLiteral("Usage: zorvel [options] [FILE...]")), qPrintable(info.m_text));
}

void ShellFilesAndTextsTest::writableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // "-": no file
    QTest::addColumn<bool>("mayReplace");
    // A path that does not exist may be written, with or without a suffix.
    QTest::newRow("no file") << QStringLiteral("new.zvl") << QByteArray("-") << true;
    QTest::newRow("new name without suffix") << QStringLiteral("new") << QByteArray("-") << true;
    // An empty .zvl, in any case of its suffix, is an empty document and may be replaced.
    QTest::newRow("empty document") << QStringLiteral("a.zvl") << QByteArray() << true;
    QTest::newRow("empty document, capitals") << QStringLiteral("A.ZVL") << QByteArray() << true;
    // An empty file not named .zvl is not taken for a document, so it is refused.
    QTest::newRow("empty file of another name") << QStringLiteral("hmmdefs") << QByteArray() << false;
    QTest::newRow("definition file") << QStringLiteral("hmmdefs") << QByteArray("~o\n<VECSIZE> 39\n") << false;
    QTest::newRow("definition file named .zvl") << QStringLiteral("b.zvl") << QByteArray("~o\n") << false;
    // Even one newline counts as data in a .zvl, so the file is refused.
    QTest::newRow("one byte") << QStringLiteral("c.zvl") << QByteArray("\n") << false;
    // A workspace may be replaced whatever its name, because its first line marks it.
    QTest::newRow("workspace") << QStringLiteral("w.zvl") << QByteArray("zorvel-workspace 1\n") << true;
    QTest::newRow("workspace of another name") << QStringLiteral("session") << QByteArray("zorvel-workspace 1\n") << true;
    // Only the exact first line marks a workspace; a line that merely begins with the same word is
    // refused.
    QTest::newRow("text that begins like one") << QStringLiteral("d.zvl") << QByteArray("zorvel-workspaces\n") << false;
}

void ShellFilesAndTextsTest::writableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, mayReplace);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // The "-" marker means no file is written, so the path stays absent.
    const bool exists = content != "-";
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A refusal is a message that names the path; an empty one means the path may be written.
    QCOMPARE(ReplaceRefusal(path).isEmpty(), mayReplace);
    if (!mayReplace)
        QVERIFY(ReplaceRefusal(path).contains(path));
    // Only existing replaceable files count as documents, and only the empty ones as empty
    // documents. OpenProblem is empty exactly when the file exists.
    QCOMPARE(IsZorvelDocument(path), exists && mayReplace);
    QCOMPARE(IsEmptyZorvelDocument(path), exists && mayReplace && content.isEmpty());
    QCOMPARE(OpenProblem(path).isEmpty(), exists);
    // A folder is refused as a save target and gets its own open-problem text.
    QVERIFY(!ReplaceRefusal(dir.path()).isEmpty());  // a folder is no document either
    QCOMPARE(OpenProblem(dir.path()), QStringLiteral("is a folder, not a file"));
}

void ShellFilesAndTextsTest::proposedNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("proposed");
    // The proposal keeps the folder and base name. A name without a suffix gains .zvl, a suffix is
    // swapped for it, and a name that starts with a dot keeps the dot and gains .zvl.
    QTest::newRow("no suffix") << QStringLiteral("/m/hmm3/hmmdefs") << QStringLiteral("/m/hmm3/hmmdefs.zvl");
    QTest::newRow("suffix replaced") << QStringLiteral("/m/set.mmf") << QStringLiteral("/m/set.zvl");
    QTest::newRow("dot file") << QStringLiteral("/m/.hmm") << QStringLiteral("/m/.hmm.zvl");
}

void ShellFilesAndTextsTest::proposedNames()
{
    QFETCH(QString, path);
    QFETCH(QString, proposed);
    QCOMPARE(ProposedDocumentName(path), proposed);
}

void ShellFilesAndTextsTest::defaultSuffixOnlyForNewNames()
{
    QTemporaryDir dir;
    // Creates an empty hmmdefs so that the first check sees a name that exists.
    QFile(dir.filePath(QStringLiteral("hmmdefs"))).open(QIODevice::WriteOnly);
    const QString zvl = QStringLiteral("zvl");
    // A name that exists is taken as typed; only a new name without a suffix gets one.
    QCOMPARE(ApplyDefaultSuffix(QStringLiteral("hmmdefs"), dir.path(), zvl), dir.filePath(QStringLiteral("hmmdefs")));
    QCOMPARE(ApplyDefaultSuffix(QStringLiteral("macros"), dir.path(), zvl), dir.filePath(QStringLiteral("macros.zvl")));
    // a.b already has a suffix, so nothing is added.
    QCOMPARE(ApplyDefaultSuffix(QStringLiteral("a.b"), dir.path(), zvl), dir.filePath(QStringLiteral("a.b")));
    // An absolute path ignores the folder argument and, since it does not exist, still gains the
    // suffix.
    QCOMPARE(ApplyDefaultSuffix(QStringLiteral("/x/new"), dir.path(), zvl), QStringLiteral("/x/new.zvl"));
    // With an empty default suffix, nothing is appended even to a new name.
    QCOMPARE(ApplyDefaultSuffix(QStringLiteral("new"), dir.path(), QString()), dir.filePath(QStringLiteral("new")));
}

void ShellFilesAndTextsTest::oldRecentListReadOnce()
{
    QTemporaryDir dir;
    // Pointing native user-scope settings at the temporary folder keeps both the old list and the
    // new conf file out of the real user settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    {
        // Writes the old list under kRegistryKey and application zorvel. The scope ends so the
        // QSettings object is destroyed and its values are written before the app reads them.
        QSettings old(QString::fromLatin1(kRegistryKey), QStringLiteral("zorvel"));
        old.setValue(QStringLiteral("Recent File List/File1"), QStringLiteral("/m/hmmdefs"));
        old.setValue(QStringLiteral("Recent File List/File2"), QStringLiteral("/m/a.zvl"));
    }
    const QStringList expected{QStringLiteral("/m/hmmdefs"), QStringLiteral("/m/a.zvl")};
    {
        CZorvelApp app;
        // LoadStdProfileSettings finds nothing in the ordinary place, takes the old list and
        // copies it there.
        app.LoadStdProfileSettings(9);
        QCOMPARE(app.GetRecentFileList().Entries(), expected);
    }
    // Now in the ordinary place, under the "Recent File List" section
    // with File1, File2, ... keys.
    const QString conf = dir.filePath(QStringLiteral("Brantlow/Zorvel.conf"));
    // Reads the conf file under the temporary folder, where the ordinary settings are written.
    QSettings settings(conf, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Recent File List/File1")).toString(), expected[0]);
    // The old list is not read again: a later change to it stays unseen.
    {
        QSettings old(QString::fromLatin1(kRegistryKey), QStringLiteral("zorvel"));
        old.setValue(QStringLiteral("Recent File List/File1"), QStringLiteral("/m/other"));
    }
    // A second app finds the list in the ordinary place and looks no further, so the /m/other
    // written to the old list never shows.
    CZorvelApp again;
    again.LoadStdProfileSettings(9);
    QCOMPARE(again.GetRecentFileList().Entries(), expected);
}

void ShellFilesAndTextsTest::templateFilter()
{
    // The document type's resource string supplies the filter name, pattern and default extension.
    // No frame or view types are needed to build filters.
    const CDocTemplate docTemplate(LoadResString(IDR_ZORVELTYPE), nullptr, nullptr);
    CFileDialogRequest request;
    // With true, this template's filter becomes the selected one: index 0, the first pair added.
    AppendTemplateFilter(request, &docTemplate, true);
    const std::pair<QString, QString> zorvel{QStringLiteral("Zorvel"), QStringLiteral("*.zvl")};
    QCOMPARE(request.m_filters, (std::vector<std::pair<QString, QString>>{zorvel}));
    QCOMPARE(request.m_defaultExt, QStringLiteral("zvl"));
    QCOMPARE(request.m_filterIndex, 0);
    // A second template's pair is appended but does not take the selection.
    AppendTemplateFilter(request, &docTemplate, false);
    QCOMPARE(request.m_filters.size(), std::size_t{2});
    QCOMPARE(request.m_filterIndex, 0);
    // A template without a filter adds nothing.
    const CDocTemplate bare(LoadResString(IDR_MAINFRAME), nullptr, nullptr);
    // The IDR_MAINFRAME string has no filter part, so nothing is appended even though selection is
    // asked for.
    AppendTemplateFilter(request, &bare, true);
    QCOMPARE(request.m_filters.size(), std::size_t{2});
    // The document windows take their titles from the documents, not from
    // the template.
    QString title;
    // GetDocString returns false for the window-title part, so the windows take their titles from
    // the documents.
    QVERIFY(!docTemplate.GetDocString(title, DocStringIndex::windowTitle));
}

void ShellFilesAndTextsTest::loadTexts_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("exception");
    QTest::addColumn<int>("models");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("status");  // the status bar's line
    QTest::addColumn<QString>("reason");  // the notice's reason
    // One reason string serves all failing rows, so the rows differ only in result, exception and
    // model count.
    const QString mean = QStringLiteral("MEAN length 2 differs from the vector size 3");
    // Result 0 with no exception and four models is no failure, and its texts are not checked.
    QTest::newRow("clean load") << 0 << false << 4 << false << QString() << QString();
    // A negative result after two models: the status line names file, line and reason, and the
    // notice's reason adds how many models are shown.
    QTest::newRow("length error") << -5 << false << 2 << true
                                  << QStringLiteral("hmmdefs not read completely at line 12: ") + mean
                                  << mean + QStringLiteral(" (the 2 model(s) before it are shown)");
    // A raised exception fails the load even with result 0.
    QTest::newRow("invalid argument") << 0 << true << 1 << true
                                      << QStringLiteral("hmmdefs not read completely at line 12: ") + mean
                                      << mean + QStringLiteral(" (the 1 model(s) before it are shown)");
    // With no model read, the notice gives the bare reason with no count.
    QTest::newRow("nothing read") << -1 << false << 0 << true
                                  << QStringLiteral("hmmdefs not read completely at line 12: ") + mean << mean;
    // A clean read that yields zero models still fails, with its own text and no line.
    QTest::newRow("nothing in it") << 0 << false << 0 << true << QStringLiteral("hmmdefs holds no models")
                                   << QStringLiteral("holds no models");
}

void ShellFilesAndTextsTest::loadTexts()
{
    QFETCH(int, result);
    QFETCH(bool, exception);
    QFETCH(int, models);
    QFETCH(bool, failed);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    CReadReport report;
    report.result = static_cast<EReadResult>(result);
    report.exception = exception;
    // Line and reason are set only for rows with an error, so the no-models row must produce its
    // texts with neither.
    if (result != 0 || exception) {
        report.line = 12;
        report.reason = "MEAN length 2 differs from the vector size 3";
    }
    QCOMPARE(IsFailedLoad(report, models), failed);
    // The status and reason texts are defined only for failed loads.
    if (!failed)
        return;
    QCOMPARE(LoadStatusText(QStringLiteral("/d/hmmdefs"), report, models), status);
    QCOMPARE(LoadProblemReason(report, models), reason);
}

void ShellFilesAndTextsTest::lockIndicators_data()
{
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QStringList>("texts");
    // Labels come in CAP, NUM, SCRL order, and a lock that is off shows an empty label.
    QTest::newRow("none") << 0u << QStringList{QString(), QString(), QString()};
    QTest::newRow("caps") << 0x2u << QStringList{QStringLiteral("CAP"), QString(), QString()};
    // 0x12 is the caps row's 0x2 plus 0x10, and it lights NUM as well as CAP.
    QTest::newRow("caps and num") << 0x12u << QStringList{QStringLiteral("CAP"), QStringLiteral("NUM"), QString()};
    // The 0x1 bit alone lights none of the three labels.
    QTest::newRow("shift only") << 0x1u << QStringList{QString(), QString(), QString()};
}

void ShellFilesAndTextsTest::lockIndicators()
{
    QFETCH(uint, mask);
    QFETCH(QStringList, texts);
    QWidget bar;
    CLockIndicators indicators(
        &bar, {LoadResString(ID_INDICATOR_CAPS), LoadResString(ID_INDICATOR_NUM), LoadResString(ID_INDICATOR_SCRL)});
    // LockStatesFromX11 turns the mask into lock states, and SetStates sets each label's text from
    // its state.
    indicators.SetStates(LockStatesFromX11(mask));
    QStringList shown;
    for (QLabel* label : indicators.Labels())
        shown.append(label->text());
    QCOMPARE(shown, texts);
}

void ShellFilesAndTextsTest::aboutBox()
{
    CAboutDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About Zorvel"));
    // The labels are found by object name, so renaming "text" or "icon" breaks these lookups.
    auto* text = dlg.findChild<QLabel*>(QStringLiteral("text"));
    QVERIFY(text != nullptr);
    // The version that --version prints.
    const CCommandLineInfo version = ParseCommandLine({QStringLiteral("--version")});
    QVERIFY(version.m_text.startsWith(QStringLiteral("zorvel ")));
    // mid(7) skips "zorvel " and trimmed drops the newline, leaving the bare version number that
    // commandLine expects as 1.0.0.1.
    const QString number = version.m_text.mid(7).trimmed();
    QVERIFY(!number.isEmpty());
    // The About text must end in a "Version" line with that same number, so the dialog and
    // --version show one version.
    QVERIFY2(text->text().endsWith(QStringLiteral("\nVersion ") + number), qPrintable(text->text()));
    auto* icon = dlg.findChild<QLabel*>(QStringLiteral("icon"));
    QVERIFY(icon != nullptr && !icon->pixmap().isNull());
    // The first push button found must be the default button, labelled OK.
    auto* ok = dlg.findChild<QPushButton*>();
    QVERIFY(ok != nullptr && ok->isDefault());
    QCOMPARE(ok->text(), QStringLiteral("OK"));
}

QTEST_MAIN(ShellFilesAndTextsTest)
#include "ShellFilesAndTextsTest.moc"
