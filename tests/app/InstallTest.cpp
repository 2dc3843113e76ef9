// The viewer as the system meets it: its command line run as a program (no
// display needed for help, version and errors), and the installed file type
// data that lets file managers offer it for model files and workspaces.
#include "model/ModelFileKind.h"
#include "tests/model/FirstLines.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

class InstallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void noDisplayIsOneLineAndStatusOne_data();
    void noDisplayIsOneLineAndStatusOne();
    void definitionFilesKnownByContent_data();
    void definitionFilesKnownByContent();
    void desktopEntryTakesSeveralFiles();

private:
    QTemporaryDir m_dataDir;
};

void InstallTest::initTestCase()
{
    // The program's MIME data installed into a data folder of its own, read
    // before the system's, and compiled as the package's installation has
    // it compiled (update-mime-database, which also refuses a rule it cannot
    // parse); Qt reads packages/*.xml where no cache is built.
    QVERIFY(QDir().mkpath(m_dataDir.filePath(QStringLiteral("mime/packages"))));
    QVERIFY(QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/app/zorvel-mime.xml"),
                        m_dataDir.filePath(QStringLiteral("mime/packages/zorvel.xml"))));
    const QByteArray system = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", m_dataDir.path().toUtf8() + ':' + (system.isEmpty() ? "/usr/local/share:/usr/share" : system));
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!update.isEmpty()) {
        QProcess process;
        process.start(update, {m_dataDir.filePath(QStringLiteral("mime"))});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray complaints = process.readAllStandardError();
        QVERIFY2(process.exitCode() == 0 && complaints.isEmpty(), complaints.constData());
        QVERIFY(QFile::exists(m_dataDir.filePath(QStringLiteral("mime/mime.cache"))));
    }
}

void InstallTest::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // must start stdout
    QTest::addColumn<QString>("err");  // must start stderr
    const QString usage = QStringLiteral("Usage: zorvel [options] [FILE...]");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("zorvel 1.0.0.1\n")
                               << QString();
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus"), QStringLiteral("hmmdefs")} << 2
                                    << QString() << QStringLiteral("zorvel: Unknown option 'bogus'.\n\n") + usage;
    QTest::newRow("--load without file") << QStringList{QStringLiteral("--load")} << 2 << QString()
                                         << QStringLiteral("zorvel: --load needs at least one definition file");
    QTest::newRow("--phones without file") << QStringList{QStringLiteral("--phones")} << 2 << QString()
                                           << QStringLiteral("zorvel: Missing value after '--phones'.");
}

void InstallTest::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));  // would fail if a window were made
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZORVEL_VIEWER), args);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
}

// Qt aborts (status 134) when its platform cannot open a display; the viewer
// says so in one line before Qt starts.
void InstallTest::noDisplayIsOneLineAndStatusOne_data()
{
    QTest::addColumn<QString>("platform");  // empty: unset
    QTest::addColumn<QString>("display");   // likewise
    QTest::addColumn<QString>("err");
    const QString unset = QStringLiteral("zorvel: no display to show the viewer on: DISPLAY is not set "
                                         "(zorvel-cli works without a display)\n");
    QTest::newRow("no DISPLAY, default platform") << QString() << QString() << unset;
    QTest::newRow("no DISPLAY, xcb asked for") << QStringLiteral("xcb") << QString() << unset;
    QTest::newRow("display that does not open")
        << QString() << QStringLiteral(":4711")
        << QStringLiteral("zorvel: cannot open the X display \":4711\" to show the viewer on "
                          "(zorvel-cli works without a display)\n");
}

void InstallTest::noDisplayIsOneLineAndStatusOne()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QFile defs(dir.filePath(QStringLiteral("hmmdefs")));
    QVERIFY(QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/examples/hmmdefs"), defs.fileName()));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZORVEL_VIEWER), {defs.fileName()});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), err);
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void InstallTest::definitionFilesKnownByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    // The model layer's table of first lines: the desktop names each file
    // as the viewer's own open-by-content takes it.
    for (const FirstLinesCase& c : kFirstLines) {
        const QByteArray head(c.head.data(), static_cast<qsizetype>(c.head.size()));
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << head << QString::fromLatin1(c.mimeType);
    }
    // The names HTK and Kaldi give their files change nothing.
    QTest::newRow("hmmdefs") << QStringLiteral("hmmdefs") << QByteArray("~s \"st\"\n<NUMMIXES> 1\n")
                             << QString::fromLatin1(kHtkText);
    QTest::newRow("final.mdl") << QStringLiteral("final.mdl") << QByteArray("\0B<TransitionModel> ", 20)
                               << QString::fromLatin1(kKaldiBinary);
    QTest::newRow("document") << QStringLiteral("a.zvl") << QByteArray() << QStringLiteral("application/x-zorvel");
    QTest::newRow("workspace") << QStringLiteral("a.zvl") << QByteArray("zorvel-workspace 1\n")
                               << QStringLiteral("application/x-zorvel");
    QTest::newRow("renamed workspace") << QStringLiteral("session")
                                       << QByteArray("zorvel-workspace 1\ndocument \"hmmdefs\"\n")
                                       << QStringLiteral("application/x-zorvel");
}

void InstallTest::definitionFilesKnownByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, type);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const QMimeType found = QMimeDatabase().mimeTypeForFile(file.fileName());
    QCOMPARE(found.name(), type);
    // Each model type is a kind of its parent: text or any binary file.
    if (type.startsWith(QStringLiteral("text/x-")))
        QVERIFY(found.inherits(QStringLiteral("text/plain")));
    else if (type != QStringLiteral("application/octet-stream"))
        QVERIFY(found.inherits(QStringLiteral("application/octet-stream")));
}

// The desktop entry runs the viewer on several files at once, and lists the
// types the MIME data gives a definition file and a document, so that a file
// manager offers the viewer for both.
void InstallTest::desktopEntryTakesSeveralFiles()
{
    QFile file(QStringLiteral(ZORVEL_SOURCE_DIR "/app/zorvel.desktop"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("zorvel %F"));
    const QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    QTemporaryDir dir;
    const std::pair<const char*, QByteArray> files[] = {{"hmmdefs", QByteArray("~o\n<VECSIZE> 39\n")},
                                                        {"macros", QByteArray("~h \"aa\"\n<BEGINHMM>\n")},
                                                        {"binary", QByteArray("~o\n:\x05\x00\x01", 8)},
                                                        {"final.mdl", QByteArray("<TransitionModel> \n")},
                                                        {"1.mdl", QByteArray("\0B<TransitionModel> ", 20)},
                                                        {"a.zvl", QByteArray()}};
    for (const auto& [name, content] : files) {
        QFile made(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.write(content);
        made.close();
        const QString type = QMimeDatabase().mimeTypeForFile(made.fileName()).name();
        QVERIFY2(types.contains(type), qPrintable(QString::fromLatin1(name) + u' ' + type));
    }
}

QTEST_MAIN(InstallTest)
#include "InstallTest.moc"
