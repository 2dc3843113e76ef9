// Comparing training passes on a real display: two definition files side by
// side, Window > Link Models from the keyboard, a model chosen in one window
// shown in both; then one file rewritten on disk, and the offer to reload it
// answered with a real click.
#include "tests/desktop/XInput.h"

#include "app/ChangesDock.h"
#include "app/MainFrm.h"
#include "app/PageCommands.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "render/DIB.h"
#include "render/PageLayout.h"
#include "views/ScrollViewEnh.h"
#include "views/ZorvelView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

QString Model(const QString& name, double mean)
{
    return QStringLiteral("~h \"%1\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 3\n %2 1.0 -1.0\n"
                          "<VARIANCE> 3\n 1.0 2.0 0.5\n<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n")
        .arg(name)
        .arg(mean);
}

// Without the parameter kind (kind false) the page draws three groups of
// one dimension, one under another: taller than a tiled window.
QString Write(const QTemporaryDir& dir, const QString& name, const QStringList& models, bool kind = true)
{
    QString text = kind ? QStringLiteral("~o\n<VECSIZE> 3<NULLD><MFCC><DIAGC>\n") : QStringLiteral("~o\n<VECSIZE> 3\n");
    for (int i = 0; i < models.size(); ++i)
        text += Model(models[i], 0.5 * i);
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

// Starts app with first and second loaded, their windows tiled and the main
// window focused on the display; the views in *views (none when that fails).
void OpenTiled(CZorvelApp& app, const QString& first, const QString& second, std::vector<CZorvelView*>* views)
{
    QVERIFY(app.InitInstance({QStringLiteral("--load"), first, second}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(xinput::Focus(frame));
    QVERIFY(frame->OnCommand(ID_WINDOW_TILE_HORZ));
    *views = frame->GetPageCommands()->AllViews();
}

}  // namespace

class ComparePassesDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkedWindowsAndReloadOffer();
    void twoFoldersTitledApartLinkedInGridAndScroll();
};

void ComparePassesDesktopTest::linkedWindowsAndReloadOffer()
{
    QTemporaryDir dir;
    const QString aa = QStringLiteral("aa");
    const QString ih = QStringLiteral("ih");
    const QString sil = QStringLiteral("sil");
    const QString hmm3 = Write(dir, QStringLiteral("hmm3"), {aa, ih, sil});
    const QString hmm9 = Write(dir, QStringLiteral("hmm9"), {sil, aa, ih});
    CZorvelApp app;
    std::vector<CZorvelView*> views;
    OpenTiled(app, hmm3, hmm9, &views);
    QCOMPARE(views.size(), std::size_t(2));
    CMainFrame* frame = app.GetMainFrame();

    // Window, then Link Models.
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+w"), QStringLiteral("l")}));
    QVERIFY(xinput::WaitFor([frame] { return frame->GetPageCommands()->IsLinked(); }));

    // "ih" typed into the selector of the active window (hmm9).
    QLineEdit* edit = frame->GetModelSelector()->lineEdit();
    QVERIFY(xinput::Click(edit, QPoint(edit->width() / 2, edit->height() / 2)));
    QVERIFY(xinput::WaitFor([edit] { return edit->hasFocus(); }));
    QVERIFY(xinput::Key(QStringLiteral("ctrl+a")));
    QVERIFY(xinput::Type(QStringLiteral("ih")));
    QVERIFY(xinput::Key(QStringLiteral("Return")));
    QVERIFY(xinput::WaitFor([&] { return views[1]->m_selModel == 2; }));
    QVERIFY(xinput::WaitFor([&] { return views[0]->m_selModel == 1; }));

    // hmm3 rewritten: the offer comes without blocking the windows.
    auto* doc = dynamic_cast<CZorvelDoc*>(views[0]->GetDocument());
    Write(dir, QStringLiteral("hmm3"), {ih, ih, QStringLiteral("new")});
    QMessageBox* prompt = nullptr;
    QVERIFY(xinput::WaitFor([&] {
        prompt = frame->GetPageCommands()->ReloadPrompt(doc->GetDefinitionPath());
        return prompt != nullptr && prompt->isVisible();
    }));
    QAbstractButton* yes = prompt->button(QMessageBox::Yes);
    QVERIFY(xinput::Focus(prompt));
    QVERIFY(xinput::Click(yes, QPoint(yes->width() / 2, yes->height() / 2)));
    const CArray<CHMMModel>& models = doc->m_look.m_modelSet.m_models;
    QVERIFY(xinput::WaitFor([&] { return models.GetSize() == 3 && models[2].m_name == "new"; }));
    QCOMPARE(views[0]->m_selModel, 0);  // "ih" is now the first model
}

// The generator's two passes, hmm3/hmmdefs and hmm9/hmmdefs (model "a"'s
// state 2 moved up in c1), with a model of hmm3's own: the titles and the
// Window menu name the folders; Link Models carries the grid size, the
// scroll position and the display options over; a model the other pass
// lacks is said in its window; View > Difference, from the real menu,
// colours the moved mean on the screen and gives the ordinary page back
// when turned off; a row of Window > Changes shows its model.
void ComparePassesDesktopTest::twoFoldersTitledApartLinkedInGridAndScroll()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("hmm3")) && QDir(dir.path()).mkpath(QStringLiteral("hmm9")));
    const QString hmm3 = dir.filePath(QStringLiteral("hmm3/hmmdefs"));
    const QString hmm9 = dir.filePath(QStringLiteral("hmm9/hmmdefs"));
    QVERIFY(QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/examples/layouts/passes/hmm9/hmmdefs"), hmm9));
    {
        QFile source(QStringLiteral(ZORVEL_SOURCE_DIR "/examples/layouts/passes/hmm3/hmmdefs"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray text = source.readAll();
        // hmm3's own model: its "e" under another name.
        const qsizetype e = text.indexOf("~h \"e\"");
        const qsizetype end = text.indexOf("<ENDHMM>", e);
        QVERIFY(e >= 0 && end > e);
        QByteArray only3 = text.mid(e, end + 9 - e);
        only3.replace("~h \"e\"", "~h \"only3\"");
        QFile file(hmm3);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text + only3) > 0);
    }
    CZorvelApp app;
    std::vector<CZorvelView*> views;
    OpenTiled(app, hmm3, hmm9, &views);
    QCOMPARE(views.size(), std::size_t(2));
    CMainFrame* frame = app.GetMainFrame();
    QMdiSubWindow* windows[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        for (QWidget* w = views[i]; w != nullptr && windows[i] == nullptr; w = w->parentWidget())
            windows[i] = qobject_cast<QMdiSubWindow*>(w);
    QVERIFY(windows[0] != nullptr && windows[1] != nullptr);
    QVERIFY2(windows[0]->windowTitle().startsWith(QStringLiteral("hmm3/hmmdefs - ")), qPrintable(windows[0]->windowTitle()));
    QVERIFY2(windows[1]->windowTitle().startsWith(QStringLiteral("hmm9/hmmdefs - ")), qPrintable(windows[1]->windowTitle()));

    // The Window menu, opened from the keyboard, lists both apart.
    QMenu* windowMenu = nullptr;
    for (QAction* action : frame->menuBar()->actions())
        if (action->text() == QStringLiteral("&Window"))
            windowMenu = action->menu();
    QVERIFY(windowMenu != nullptr);
    // Nothing to compare with before Link Models.
    QVERIFY(!frame->GetCommandAction(ID_VIEW_DIFFERENCE)->isEnabled());
    QVERIFY(xinput::Key(QStringLiteral("alt+w")));
    QVERIFY(xinput::WaitFor([windowMenu] { return windowMenu->isVisible(); }));
    QStringList entries;
    for (const QAction* action : windowMenu->actions())
        entries.append(action->text());
    QVERIFY2(entries.filter(QStringLiteral("hmm3/hmmdefs")).size() == 1 && entries.filter(QStringLiteral("hmm9/hmmdefs")).size() == 1,
             qPrintable(entries.join(QLatin1Char('|'))));
    QVERIFY(xinput::Key(QStringLiteral("l")));  // Link Models
    QVERIFY(xinput::WaitFor([frame] { return frame->GetPageCommands()->IsLinked(); }));

    // Keypad + in the active window (hmm9) stretches both documents' grids.
    CHMMLook* looks[2] = {views[0]->GetLook(), views[1]->GetLook()};
    QCOMPARE(frame->GetActiveView(), static_cast<CView*>(views[1]));
    QVERIFY(xinput::Click(views[1]->viewport(), QPoint(5, 5)));
    QVERIFY(xinput::Key(QStringLiteral("KP_Add")));
    QVERIFY(xinput::WaitFor([&] { return looks[1]->m_gridSize == 268; }));
    QVERIFY(xinput::WaitFor([&] { return looks[0]->m_gridSize == 268; }));
    int gridSize = 0;
    QVERIFY(looks[0]->GetStateGrid(0, &gridSize) != nullptr);
    QCOMPARE(gridSize, 268);

    // End scrolls both to the bottom; Edit > Invert colors inverts both.
    QVERIFY(xinput::Key(QStringLiteral("End")));
    QVERIFY(xinput::WaitFor([&] { return views[1]->GetDeviceScrollPosition().y > 0; }));
    QVERIFY(xinput::WaitFor([&] {
        return views[0]->GetDeviceScrollPosition() == views[1]->GetDeviceScrollPosition();
    }));
    QVERIFY(frame->OnCommand(ID_EDIT_INVERTCOLORS));
    QVERIFY(views[1]->m_inverted && views[0]->m_inverted);

    // "only3" chosen in hmm3: hmm9 stays on its model and says why.
    QVERIFY(xinput::Click(views[0]->viewport(), QPoint(5, 5)));
    QVERIFY(xinput::WaitFor([&] { return frame->GetActiveView() == views[0]; }));
    const int before = views[1]->m_selModel;
    QLineEdit* edit = frame->GetModelSelector()->lineEdit();
    QVERIFY(xinput::Click(edit, QPoint(edit->width() / 2, edit->height() / 2)));
    QVERIFY(xinput::WaitFor([edit] { return edit->hasFocus(); }));
    QVERIFY(xinput::Key(QStringLiteral("ctrl+a")));
    QVERIFY(xinput::Type(QStringLiteral("only3")));
    QVERIFY(xinput::Key(QStringLiteral("Return")));
    QVERIFY(xinput::WaitFor([&] { return views[0]->m_selModel == 3; }));
    QVERIFY(xinput::WaitFor([&] { return !views[1]->GetNote().isEmpty(); }));
    QCOMPARE(views[1]->GetNote(), QStringLiteral("No model \"only3\" in this file"));
    QCOMPARE(views[1]->m_selModel, before);
    // Difference there: no "only3" in hmm9 to subtract, and the page says so.
    views[0]->m_difference = true;
    QCOMPARE(views[0]->DifferenceNote(), QStringLiteral("No model \"only3\" in hmm9/hmmdefs"));
    views[0]->m_difference = false;

    // hmm9's "a" at the top of the page, in its ordinary colours, then
    // View > Difference from the menu bar: B (hmm9) minus A (hmm3).
    QVERIFY(xinput::Click(views[1]->viewport(), QPoint(5, 5)));
    QVERIFY(xinput::WaitFor([&] { return frame->GetActiveView() == views[1]; }));
    QCOMPARE(views[1]->m_selModel, 0);
    QVERIFY(xinput::Key(QStringLiteral("ctrl+Home")));
    QVERIFY(xinput::WaitFor([&] { return views[1]->GetDeviceScrollPosition() == CPoint{}; }));
    const QImage ordinary = xinput::Screenshot(views[1]->viewport());
    QVERIFY(!ordinary.isNull());
    QVERIFY(xinput::Focus(frame));
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+v"), QStringLiteral("f")}));
    QVERIFY(xinput::WaitFor([&] { return views[1]->m_difference; }));
    QVERIFY(frame->GetCommandAction(ID_VIEW_DIFFERENCE)->isChecked());
    QVERIFY(!views[0]->m_difference);  // the other window keeps its page
    const QImage difference = xinput::Screenshot(views[1]->viewport());
    QVERIFY(!difference.isNull());

    // On the screen: red (hmm9 denser) above blue (hmm3 denser), both in the
    // first strip (c1) of state 2's image, and no colour in any other image.
    const CPageLayout layout = MakePageLayout(*looks[1], *views[1], gridSize, g_pSharedSurface->GetMemDC());
    const int stripLeft = static_cast<int>(layout.ImageLeft(0, 0));
    const int imagesRight = static_cast<int>(layout.ImagesRight());
    qint64 redY = 0;
    qint64 blueY = 0;
    int red = 0;
    int blue = 0;
    int elsewhere = 0;
    QPoint redPoint;
    for (int y = 0; y < difference.height(); ++y)
        for (int x = 0; x < std::min(difference.width(), imagesRight); ++x) {
            const QRgb p = difference.pixel(x, y);
            const bool isRed = qRed(p) == 255 && qGreen(p) == qBlue(p) && qGreen(p) < 200;
            const bool isBlue = qBlue(p) == 255 && qRed(p) == qGreen(p) && qRed(p) < 200;
            if (!isRed && !isBlue)
                continue;
            const bool inStrip = x >= stripLeft && x < stripLeft + layout.m_dimWidth
                && y >= layout.ImageTop(0) && y < layout.ImageTop(0) + gridSize;
            elsewhere += inStrip ? 0 : 1;
            if (isRed) {
                ++red;
                redY += y;
                if (x >= stripLeft + layout.m_dimWidth / 2)
                    redPoint = QPoint(x, y);
            } else {
                ++blue;
                blueY += y;
            }
        }
    QVERIFY2(red > 20 && blue > 20, qPrintable(QStringLiteral("red %1, blue %2").arg(red).arg(blue)));
    QCOMPARE(elsewhere, 0);
    QVERIFY(redY / red < blueY / blue);

    // The readout over a red pixel: both densities and B - A, B the larger.
    QVERIFY(xinput::MoveMouse(views[1]->viewport(), redPoint));
    QVERIFY(xinput::WaitFor([&] { return views[1]->GetReadout().contains(QStringLiteral("B - A")); }));
    const QString readout = views[1]->GetReadout();
    QVERIFY2(readout.startsWith(QStringLiteral("State 2, dim 0")), qPrintable(readout));
    const qsizetype at = readout.indexOf(QStringLiteral("B - A "));
    QVERIFY2(readout.mid(at + 6).section(QLatin1Char(' '), 0, 0).toDouble() > 0, qPrintable(readout));

    // Difference off: the ordinary page again, pixel for pixel.
    QVERIFY(xinput::Focus(frame));
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+v"), QStringLiteral("f")}));
    QVERIFY(xinput::WaitFor([&] { return !views[1]->m_difference; }));
    QVERIFY(xinput::Screenshot(views[1]->viewport()) == ordinary);

    // Window > Changes: hmm9's states ranked against hmm3, "a" state 2
    // first; a row clicked shows its model in both linked windows.
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+w"), QStringLiteral("h")}));
    CChangesDock* dock = nullptr;
    QVERIFY(xinput::WaitFor([&] {
        dock = frame->GetPageCommands()->GetChangesDock();
        return dock != nullptr && dock->isVisible() && dock->List()->topLevelItemCount() == 9;
    }));
    QCOMPARE(dock->windowTitle(), QStringLiteral("Changes from hmm3/hmmdefs"));
    QTreeWidgetItem* first = dock->List()->topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("a"));
    QCOMPARE(first->text(1), QStringLiteral("2"));
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < dock->List()->topLevelItemCount() && row == nullptr; ++i)
        if (dock->List()->topLevelItem(i)->text(0) == QStringLiteral("e"))
            row = dock->List()->topLevelItem(i);
    QVERIFY(row != nullptr);
    QCOMPARE(row->text(2), QStringLiteral("0.0000"));
    QWidget* rows = dock->List()->viewport();
    QVERIFY(xinput::Click(rows, dock->List()->visualItemRect(row).center()));
    QVERIFY(xinput::WaitFor([&] { return views[1]->m_selModel == 1; }));
    QVERIFY(xinput::WaitFor([&] { return views[0]->m_selModel == 1 && views[1]->GetNote().isEmpty(); }));
}

QTEST_MAIN(ComparePassesDesktopTest)
#include "ComparePassesDesktopTest.moc"
