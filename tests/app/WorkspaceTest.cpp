// Workspaces: the file's format (written, read back, refused when damaged)
// and the viewer saving what is open and restoring it, with a file that is
// gone, an empty document file as earlier versions wrote, and a damaged one.
#include "ShellFixture.h"

#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/PageCommands.h"
#include "app/Resource.h"
#include "app/Workspace.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "platform/docview/ChildFrm.h"
#include "views/ZorvelView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

const QStringList kNames = {QStringLiteral("aa"), QStringLiteral("ae"), QStringLiteral("aa"), QStringLiteral("b")};

// Every window's view, in the order the windows were opened.
std::vector<CZorvelView*> Views(const CZorvelApp& app)
{
    std::vector<CZorvelView*> views;
    for (QMdiSubWindow* window : app.GetMainFrame()->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = dynamic_cast<CChildFrame*>(window))
            views.push_back(dynamic_cast<CZorvelView*>(frame->GetActiveView()));
    return views;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes text to name (folders made as needed) in the fixture's folder.
QString Write(CShellFixture& fixture, const QString& name, const QString& text)
{
    QDir().mkpath(QFileInfo(fixture.PathOf(name)).path());
    return fixture.WriteFile(name, text);
}

// A workspace as text, for comparing two of them whole.
QByteArray Text(const CWorkspace& workspace)
{
    return WriteWorkspace(workspace, QDir(QStringLiteral("/")));
}

}  // namespace

class WorkspaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writtenAndReadBack();
    void laterVersionsAddLines();
    void damaged_data();
    void damaged();
    void saveAndRestore();
    void fileGoneAndOlderFiles();
};

// The file as written, line for line, and the same workspace read back;
// paths beside and below the workspace's folder are relative, others whole.
void WorkspaceTest::writtenAndReadBack()
{
    CWorkspace workspace;
    workspace.m_linkModels = true;
    workspace.m_frame = QRect(40, 30, 1200, 800);
    workspace.m_documents = {{QStringLiteral("/m/run/hmm3/hmmdefs"), {QStringLiteral("/m/run/hmm3/macros")}, 300},
                             {QStringLiteral("/data/a \"b\"\\c/hmmdefs"), {}, 256}};
    CWorkspaceWindow first;
    first.m_document = 0;
    first.m_geometry = QRect(0, 0, 600, 400);
    first.m_modelName = QStringLiteral("aa");
    first.m_modelOccurrence = 2;
    CWorkspaceWindow second;
    second.m_document = 1;
    second.m_geometry = QRect(600, -4, 600, 400);
    second.m_state = QStringLiteral("maximized");
    second.m_modelName = QStringLiteral("sil sp");
    second.m_invert = true;
    second.m_showMeans = false;
    second.m_rangePerDimension = true;
    second.m_active = true;
    workspace.m_windows = {first, second};

    const QByteArray text = WriteWorkspace(workspace, QDir(QStringLiteral("/m/run")));
    QCOMPARE(text, QByteArray("zorvel-workspace 1\n"
                              "# What was open in Zorvel; paths are relative to this file's folder where they lie in it.\n"
                              "link-models on\n"
                              "frame 40 30 1200 800\n"
                              "document \"hmm3/hmmdefs\"\n"
                              "macros \"hmm3/macros\"\n"
                              "grid 300\n"
                              "document \"/data/a \\\"b\\\"\\\\c/hmmdefs\"\n"
                              "grid 256\n"
                              "window 1 0 0 600 400 normal\n"
                              "model \"aa\" 2\n"
                              "invert off\n"
                              "show-means on\n"
                              "window 2 600 -4 600 400 maximized\n"
                              "model \"sil sp\" 1\n"
                              "invert on\n"
                              "show-means off\n"
                              "range-per-dimension on\n"
                              "active\n"));
    CWorkspaceError error;
    const std::optional<CWorkspace> read = ReadWorkspace(text, QDir(QStringLiteral("/m/run")), &error);
    QVERIFY2(read.has_value(), qPrintable(error.m_reason));
    QCOMPARE(Text(*read), Text(workspace));
    QCOMPARE(read->m_documents[0].m_path, QStringLiteral("/m/run/hmm3/hmmdefs"));
    QCOMPARE(read->m_documents[1].m_path, QStringLiteral("/data/a \"b\"\\c/hmmdefs"));
    // Moved with its files, the workspace still finds them.
    const std::optional<CWorkspace> moved = ReadWorkspace(text, QDir(QStringLiteral("/elsewhere")), &error);
    QVERIFY(moved.has_value());
    QCOMPARE(moved->m_documents[0].m_macros, QStringList{QStringLiteral("/elsewhere/hmm3/macros")});
}

// What this version does not know is skipped, and a workspace of nothing
// but its first line is an empty one.
void WorkspaceTest::laterVersionsAddLines()
{
    CWorkspaceError error;
    const std::optional<CWorkspace> read = ReadWorkspace(
        "\n# comment\nzorvel-workspace 1\ncolour-map \"viridis\"\ndocument \"hmmdefs\"\nwindow 1 0 0 10 10 minimized\n"
        "  zoom 2.5  \ninvert on\n",
        QDir(QStringLiteral("/m")), &error);
    QVERIFY2(read.has_value(), qPrintable(error.m_reason));
    QCOMPARE(read->m_documents.size(), std::size_t{1});
    QCOMPARE(read->m_windows.size(), std::size_t{1});
    QVERIFY(read->m_windows[0].m_invert);
    QCOMPARE(read->m_windows[0].m_state, QStringLiteral("minimized"));
    QVERIFY(!read->m_windows[0].m_rangePerDimension.has_value());
    const std::optional<CWorkspace> empty = ReadWorkspace("zorvel-workspace 1\n", QDir(), &error);
    QVERIFY(empty.has_value() && empty->m_documents.empty() && empty->m_windows.empty());
}

void WorkspaceTest::damaged_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray head = "zorvel-workspace 1\n";
    QTest::newRow("empty") << QByteArray() << 0 << QStringLiteral("not a Zorvel workspace (empty)");
    QTest::newRow("not a workspace") << QByteArray("~o\n") << 1
                                     << QStringLiteral("not a Zorvel workspace (no \"zorvel-workspace 1\" line first)");
    QTest::newRow("later version") << QByteArray("zorvel-workspace 2\n") << 1
                                   << QStringLiteral("workspace format 2 is newer than this version of Zorvel reads (1)");
    QTest::newRow("no version") << QByteArray("zorvel-workspace one\n") << 1
                                << QStringLiteral("not a Zorvel workspace (no \"zorvel-workspace 1\" line first)");
    QTest::newRow("open quote") << head + "document \"hmmdefs\n" << 2
                                << QStringLiteral("unterminated or badly escaped quoted text");
    QTest::newRow("bad escape") << head + "document \"a\\tb\"\n" << 2
                                << QStringLiteral("unterminated or badly escaped quoted text");
    QTest::newRow("grid too fine") << head + "document \"h\"\ngrid 65537\n" << 3
                                   << QStringLiteral("grid needs a whole number from 1 to 65536");
    QTest::newRow("grid without document") << head + "grid 300\n" << 2 << QStringLiteral("grid before any document");
    QTest::newRow("window of no document") << head + "document \"h\"\nwindow 2 0 0 10 10 normal\n" << 3
                                           << QStringLiteral("window needs a document number, x, y, width, height and a state");
    QTest::newRow("window state") << head + "document \"h\"\nwindow 1 0 0 10 10 tiled\n" << 3
                                  << QStringLiteral("window needs a state of normal, maximized or minimized");
    QTest::newRow("model without window") << head + "document \"h\"\nmodel \"aa\" 1\n" << 3
                                          << QStringLiteral("model before any window");
    QTest::newRow("switch") << head + "link-models yes\n" << 2 << QStringLiteral("link-models needs on or off");
    QTest::newRow("document after windows") << head + "document \"h\"\nwindow 1 0 0 10 10 normal\ndocument \"g\"\n" << 4
                                            << QStringLiteral("document after the windows");
}

void WorkspaceTest::damaged()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);
    CWorkspaceError error;
    QVERIFY(!ReadWorkspace(text, QDir(QStringLiteral("/m")), &error).has_value());
    QCOMPARE(error.m_line, line);
    QCOMPARE(error.m_reason, reason);
}

// Two definition files (one with its global options in a macros file given
// before it), three windows with their own models and options, a grid size
// and Link Models: saved, then opened by a viewer started afresh.
void WorkspaceTest::saveAndRestore()
{
    CShellFixture fixture;
    const QString text = DefinitionText(kNames);
    const qsizetype firstModel = text.indexOf(QStringLiteral("~h"));
    const QString macros = Write(fixture, QStringLiteral("run/macros"), text.left(firstModel));
    const QString first = Write(fixture, QStringLiteral("run/hmm3/hmmdefs"), text.mid(firstModel));
    const QString second = Write(fixture, QStringLiteral("run/hmm9/hmmdefs"), text);
    const QString target = fixture.PathOf(QStringLiteral("run/passes.zvl"));
    const QByteArray firstBytes = ReadAll(first);
    CWorkspace before;
    {
        CZorvelApp app;
        QVERIFY(app.InitInstance({QStringLiteral("--load"), second}));
        // The macros file lies in the folder above the definitions: only
        // given as HTK's -H is (here by a workspace) is it read.
        CWorkspace start;
        start.m_documents = {{first, {macros}, 256}};
        QVERIFY(app.RestoreWorkspace(fixture.PathOf(QStringLiteral("start.zvl")), start) != nullptr);
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(1000, 700);
        QVERIFY(frame->OnCommand(ID_WINDOW_NEW));  // a second window on hmm3
        const std::vector<CZorvelView*> views = Views(app);
        QCOMPARE(views.size(), std::size_t{3});
        QCOMPARE(views[1]->GetLook()->m_modelSet.m_models.GetSize(), 4);
        QCOMPARE(views[1]->GetDocument(), views[2]->GetDocument());
        views[1]->SelectModel(2);  // the second "aa"
        views[1]->OnEditInvertColors();
        views[1]->OnViewStretch();
        views[2]->SelectModel(1);
        views[2]->OnViewShowMeans();
        views[2]->OnViewRangePerDimension();  // its own ranges, though it shares views[1]'s document
        frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)[0]->setGeometry(10, 20, 400, 300);
        frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)[2]);
        // Linked: hmm9 follows the "ae" of the active window.
        QVERIFY(frame->OnCommand(ID_WINDOW_LINKMODELS));
        QCOMPARE(views[0]->m_selModel, 1);
        before = app.CollectWorkspace();
        fixture.Choose(target);
        QVERIFY(frame->OnCommand(ID_FILE_SAVE_AS));
        QVERIFY(IsWorkspaceText(ReadAll(target)));
        // The definition files are never written.
        QCOMPARE(ReadAll(first), firstBytes);
    }
    const QByteArray saved = ReadAll(target);
    QVERIFY2(saved.contains("document \"hmm9/hmmdefs\"\n") && saved.contains("document \"hmm3/hmmdefs\"\n")
                 && saved.contains("macros \"macros\"\n") && saved.contains("link-models on\n")
                 && saved.contains("model \"aa\" 2\n") && saved.contains("grid 268\n")
                 && saved.contains("range-per-dimension on\n") && saved.contains("range-per-dimension off\n"),
             saved.constData());

    CZorvelApp app;
    QVERIFY(app.InitInstance({target}));
    const CWorkspace after = app.CollectWorkspace();
    QCOMPARE(QString::fromUtf8(Text(after)).split(u'\n'), QString::fromUtf8(Text(before)).split(u'\n'));
    const std::vector<CZorvelView*> views = Views(app);
    QCOMPARE(views.size(), std::size_t{3});
    QCOMPARE(views[1]->GetLook()->m_gridSize, 268);  // 256 stretched once
    QVERIFY(views[1]->m_inverted && !views[2]->m_showMeans);
    // hmm9's window follows the active window's options through Link Models.
    QVERIFY(views[2]->m_rangePerDimension && !views[1]->m_rangePerDimension && views[0]->m_rangePerDimension);
    QCOMPARE(views[1]->m_selModel, 2);
    QVERIFY(app.GetMainFrame()->GetPageCommands()->IsLinked());
    QCOMPARE(app.GetMainFrame()->GetModelSelector()->currentText(), QStringLiteral("ae"));
    QVERIFY(app.GetLoadNotice()->Entries().isEmpty());
    // Save writes the same file again without asking.
    QVERIFY(app.GetMainFrame()->OnCommand(ID_FILE_SAVE));
    QCOMPARE(ReadAll(target), saved);
}

// A workspace whose file is gone names it in the notice and opens the rest;
// an empty .zvl opens as an empty document; a damaged one says what is wrong
// and opens nothing.
void WorkspaceTest::fileGoneAndOlderFiles()
{
    CShellFixture fixture;
    Write(fixture, QStringLiteral("kept/hmmdefs"), DefinitionText(kNames));
    const QString gone = fixture.PathOf(QStringLiteral("gone/hmmdefs"));
    const QString workspace = fixture.WriteFile(
        QStringLiteral("two.zvl"), QStringLiteral("zorvel-workspace 1\ndocument \"gone/hmmdefs\"\ndocument \"kept/hmmdefs\"\n"
                                                  "window 1 0 0 300 200 normal\nmodel \"b\" 1\n"
                                                  "window 2 0 0 300 200 normal\nmodel \"b\" 1\nactive\n"));
    const QString empty = fixture.WriteFile(QStringLiteral("old.zvl"), QString());
    const QString damaged =
        fixture.WriteFile(QStringLiteral("bad.zvl"), QStringLiteral("zorvel-workspace 1\ndocument \"kept/hmmdefs\"\ngrid many\n"));
    CZorvelApp app;
    QVERIFY(app.InitInstance({workspace, empty, damaged}));
    const QList<QStringList> notice = app.GetLoadNotice()->Entries();
    QCOMPARE(notice.size(), 2);
    QCOMPARE(notice[0], (QStringList{QDir::toNativeSeparators(gone), QString(), QStringLiteral("no such file")}));
    QCOMPARE(notice[1], (QStringList{QDir::toNativeSeparators(damaged), QStringLiteral("3"),
                                     QStringLiteral("damaged workspace: grid needs a whole number from 1 to 65536")}));
    const std::vector<CZorvelView*> views = Views(app);
    QCOMPARE(views.size(), std::size_t{2});
    QCOMPARE(views[0]->GetLook()->m_modelSet.m_models.GetSize(), 4);
    QCOMPARE(views[0]->m_selModel, 3);
    QCOMPARE(views[0]->GetDocument()->GetPathName(), workspace);
    // The empty document of the older file: no models, its own name.
    QCOMPARE(views[1]->GetDocument()->GetPathName(), empty);
    QCOMPARE(views[1]->GetLook()->m_modelSet.m_models.GetSize(), 0);
}

QTEST_MAIN(WorkspaceTest)
#include "WorkspaceTest.moc"
