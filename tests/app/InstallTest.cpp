// The viewer as the system meets it: its command line run as a program (no
// display needed for help, version and errors), and the installed file type
// data that lets file managers offer it for definition files.
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

class InstallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void definitionFilesKnownByContent_data();
    void definitionFilesKnownByContent();
    void desktopEntryTakesSeveralFiles();

private:
    QTemporaryDir m_dataDir;
};

void InstallTest::initTestCase()
{
    // The program's MIME data installed into a data folder of its own, read
    // before the system's (Qt reads packages/*.xml where no cache is built).
    QVERIFY(QDir().mkpath(m_dataDir.filePath(QStringLiteral("mime/packages"))));
    QVERIFY(QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/app/zorvel-mime.xml"),
                        m_dataDir.filePath(QStringLiteral("mime/packages/zorvel.xml"))));
    const QByteArray system = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", m_dataDir.path().toUtf8() + ':' + (system.isEmpty() ? "/usr/local/share:/usr/share" : system));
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

void InstallTest::definitionFilesKnownByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    const QString htk = QStringLiteral("text/x-htk-hmm-definition");
    QTest::newRow("global options first") << QStringLiteral("hmmdefs") << QByteArray("~o\n<VECSIZE> 39<NULLD><MFCC_D_A_0><DIAGC>\n") << htk;
    QTest::newRow("model first") << QStringLiteral("macros") << QByteArray("~h \"aa\"\n<BEGINHMM>\n") << htk;
    QTest::newRow("other text") << QStringLiteral("notes") << QByteArray("~hello\n") << QStringLiteral("text/plain");
    QTest::newRow("document") << QStringLiteral("a.zvl") << QByteArray() << QStringLiteral("application/x-zorvel");
    const QString kaldi = QStringLiteral("application/x-kaldi-gmm-model");
    QTest::newRow("Kaldi binary model") << QStringLiteral("final.mdl") << QByteArray("\0B<TransitionModel> <Topology> ", 31)
                                        << kaldi;
    QTest::newRow("Kaldi text model") << QStringLiteral("40.mdl") << QByteArray("<TransitionModel> \n<Topology> \n")
                                      << kaldi;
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
    if (type.startsWith(QStringLiteral("text/x-htk")))
        QVERIFY(found.inherits(QStringLiteral("text/plain")));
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
                                                        {"a.zvl", QByteArray()},
                                                        {"final.mdl", QByteArray("\0B<TransitionModel> ", 20)}};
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
