// Workspaces on a real display: two definition files opened, models, grid
// and options changed from the keyboard and the mouse, File > Save through
// the real file dialog, the viewer closed; then the workspace opened by a
// viewer started afresh shows the same screen. A workspace whose file is
// gone, and an empty .zvl of earlier versions.
#include "tests/desktop/Viewer.h"

#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/PageCommands.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "platform/docview/ChildFrm.h"
#include "views/ZorvelView.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

QString Write(const QTemporaryDir& dir, const QString& name, const QStringList& models)
{
    QString text = QStringLiteral("~o\n<VECSIZE> 3<NULLD><MFCC><DIAGC>\n");
    for (int i = 0; i < models.size(); ++i)
        text += QStringLiteral("~h \"%1\"\n<BEGINHMM>\n<NUMSTATES> 4\n<STATE> 2\n<MEAN> 3\n %2 1.0 -1.0\n"
                               "<VARIANCE> 3\n 1.0 2.0 0.5\n<STATE> 3\n<MEAN> 3\n -0.5 %2 0.0\n"
                               "<VARIANCE> 3\n 0.5 1.0 2.0\n<TRANSP> 4\n 0 1 0 0\n 0 0.5 0.5 0\n 0 0 0.5 0.5\n 0 0 0 0\n"
                               "<ENDHMM>\n")
                    .arg(models[i])
                    .arg(0.5 * i);
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

// What the X server shows of the main window's window area: the document
// windows, their title bars and pages.
QImage ScreenOfWindows(const CMainFrame* frame)
{
    const QMdiArea* area = frame->MdiArea();
    const QPoint origin = area->mapTo(frame, QPoint(0, 0));
    return frame->windowHandle()
        ->screen()
        ->grabWindow(frame->winId(), origin.x(), origin.y(), area->width(), area->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

CZorvelView* ViewOf(QMdiSubWindow* window)
{
    auto* frame = dynamic_cast<CChildFrame*>(window);
    return frame != nullptr ? dynamic_cast<CZorvelView*>(frame->GetActiveView()) : nullptr;
}

}  // namespace

class WorkspaceDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveCloseAndOpenAgain();
    void fileGoneAndOlderDocument();
};

void WorkspaceDesktopTest::saveCloseAndOpenAgain()
{
    QTemporaryDir dir;
    const QString hmm3 = Write(dir, QStringLiteral("hmm3"), {QStringLiteral("aa"), QStringLiteral("ih"), QStringLiteral("sil")});
    const QString hmm9 = Write(dir, QStringLiteral("hmm9"), {QStringLiteral("sil"), QStringLiteral("aa"), QStringLiteral("ih")});
    const QString workspace = dir.filePath(QStringLiteral("passes.zvl"));
    QImage before;
    {
        CZorvelApp app;
        QVERIFY(app.InitInstance({QStringLiteral("--load"), hmm3, hmm9}));
        CMainFrame* frame = app.GetMainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QVERIFY(xinput::Focus(frame));
        // Window, then Tile.
        QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+w"), QStringLiteral("t")}));
        const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 2);
        CZorvelView* first = ViewOf(windows[0]);
        CZorvelView* second = ViewOf(windows[1]);
        QVERIFY(first != nullptr && second != nullptr);

        // hmm9, activated by a click on its page: the model before "sil" in
        // the list ("ih"), a finer grid, colours inverted.
        QVERIFY(xinput::Click(second->viewport(), QPoint(20, 20)));
        QVERIFY(xinput::WaitFor([frame, second] { return frame->GetActiveView() == second && second->hasFocus(); }));
        QVERIFY(xinput::Key(QStringList{QStringLiteral("ctrl+Prior"), QStringLiteral("KP_Add"), QStringLiteral("KP_Add")}));
        QVERIFY2(xinput::WaitFor([second] { return second->m_selModel == 2; }),
                 qPrintable(QString::number(second->m_selModel)));
        QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+e"), QStringLiteral("i")}));
        QVERIFY(xinput::WaitFor([second] { return second->m_inverted; }));

        // hmm3, activated by a click on its page: the means hidden, the
        // next model.
        QVERIFY(xinput::Click(first->viewport(), QPoint(20, 20)));
        QVERIFY(xinput::WaitFor([frame, first] { return frame->GetActiveView() == first && first->hasFocus(); }));
        QVERIFY(xinput::Key(QStringList{QStringLiteral("ctrl+m"), QStringLiteral("ctrl+Next")}));
        QVERIFY(xinput::WaitFor([first] { return !first->m_showMeans && first->m_selModel == 1; }));
        QVERIFY(!frame->GetPageCommands()->IsLinked());
        xinput::MoveMouse(frame, QPoint(frame->width() - 5, 5));  // no readout in the pictures

        // File, then Save: the dialog proposes hmm3.zvl; passes.zvl is typed.
        bool typed = false;
        desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            QVERIFY(desktop::TypeFileName(dialog, workspace));
            QVERIFY(xinput::Key(QStringLiteral("Return")));
            typed = true;
        });
        QVERIFY(xinput::Key(QStringLiteral("ctrl+s")));
        QVERIFY(xinput::WaitFor([&] { return typed && QFile::exists(workspace); }, 20000));
        QVERIFY(xinput::Focus(frame));
        QTest::qWait(200);
        before = ScreenOfWindows(frame);
        frame->close();
    }
    QFile saved(workspace);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY2(text.contains("document \"hmm3\"\n") && text.contains("document \"hmm9\"\n")
                 && text.contains("grid 281\n") && text.contains("invert on\n") && text.contains("show-means off\n"),
             text.constData());

    CZorvelApp app;
    QVERIFY(app.InitInstance({workspace}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(xinput::Focus(frame));
    xinput::MoveMouse(frame, QPoint(frame->width() - 5, 5));
    QImage after;
    xinput::WaitFor([&] {
        after = ScreenOfWindows(frame);
        return after == before;
    });
    if (after != before) {
        before.save(dir.filePath(QStringLiteral("before.png")));
        after.save(dir.filePath(QStringLiteral("after.png")));
        dir.setAutoRemove(false);
    }
    QVERIFY2(after == before, qPrintable(QStringLiteral("the screens differ: see %1").arg(dir.path())));
}

// Opened from the command line: a workspace whose second file is gone shows
// the notice naming it beside the main window and opens the first; an empty
// .zvl, as earlier versions saved, opens as an empty document.
void WorkspaceDesktopTest::fileGoneAndOlderDocument()
{
    QTemporaryDir dir;
    Write(dir, QStringLiteral("hmm3"), {QStringLiteral("aa"), QStringLiteral("ih")});
    const QString workspace = dir.filePath(QStringLiteral("passes.zvl"));
    QFile file(workspace);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("zorvel-workspace 1\ndocument \"hmm3\"\ndocument \"hmm9\"\n"
               "window 1 0 0 500 400 normal\nmodel \"ih\" 1\nwindow 2 500 0 500 400 normal\nactive\n");
    file.close();
    const QString older = dir.filePath(QStringLiteral("older.zvl"));
    QFile empty(older);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    CZorvelApp app;
    QVERIFY(app.InitInstance({workspace, older}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    CLoadNotice* notice = app.GetLoadNotice();
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QCOMPARE(notice->Entries(),
             (QList<QStringList>{{dir.filePath(QStringLiteral("hmm9")), QString(), QStringLiteral("no such file")}}));
    const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows[0]->windowTitle(), QStringLiteral("hmm3 - passes.zvl"));
    QCOMPARE(ViewOf(windows[0])->m_selModel, 1);
    QCOMPARE(windows[0]->geometry(), QRect(0, 0, 500, 400));
    QCOMPARE(windows[1]->windowTitle(), QStringLiteral("older.zvl"));
    QCOMPARE(ViewOf(windows[1])->GetLook()->m_modelSet.m_models.GetSize(), 0);
}

QTEST_MAIN(WorkspaceDesktopTest)
#include "WorkspaceDesktopTest.moc"
