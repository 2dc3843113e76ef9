// The model page as a user meets it on a real X server: the viewer started
// with the example set, its window focused through the X server, keys and
// the wheel sent through the X test extension, the picture read back from
// the screen.
#include "analysis/HMMLook.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"
#include "tests/desktop/XInput.h"
#include "views/GridWorker.h"
#include "views/LookDocument.h"
#include "views/ZorvelView.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

const QString kExample = QStringLiteral(ZORVEL_SOURCE_DIR "/examples/hmmdefs");

CZorvelView* ActiveView(const CZorvelApp& app)
{
    return dynamic_cast<CZorvelView*>(app.GetMainFrame()->GetActiveView());
}

// The viewer with the example set loaded, its main window focused.
struct Viewer {
    CZorvelApp app;
    CZorvelView* view = nullptr;

    bool Start()
    {
        if (!app.InitInstance({QStringLiteral("--load"), kExample}))
            return false;
        view = ActiveView(app);
        if (view == nullptr || !app.GetMainFrame()->windowTitle().startsWith(QStringLiteral("Zorvel - ")))
            return false;
        return xinput::Focus(app.GetMainFrame()) && xinput::WaitFor([this] { return view->hasFocus(); });
    }
};

// What the X server shows of the view's client area.
QImage ScreenOfView(const CZorvelView* view)
{
    QWidget* client = view->viewport();
    const QPoint origin = client->mapTo(client->window(), QPoint(0, 0));
    QScreen* screen = client->window()->windowHandle()->screen();
    return screen->grabWindow(client->window()->winId(), origin.x(), origin.y(), client->width(),
                              client->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The view's whole page drawn off-screen, as printing and export draw it.
QImage WholePage(CZorvelView* view)
{
    CHMMLook* look = view->GetLook();
    CDIBSurface measure;
    measure.Create(1, 1, nullptr, 32);
    const CSize extent = ModelPageExtent(*look, *view, measure.GetMemDC());
    CDIBSurface page;
    page.Create(extent.cx, extent.cy, nullptr, 32);
    CHmmProbPainter painter;
    DrawPage(*look, *view, painter, &page, page.GetMemDC(), CRect{0, 0, extent.cx, extent.cy});
    page.GetMemDC()->Flush();
    QImage image(extent.cx, extent.cy, QImage::Format_RGB32);
    QPainter target(&image);
    page.BlitTo(&target, 0, 0, extent.cx, extent.cy, 0, 0);
    return image;
}

}  // namespace

class ModelPageDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keypadKeysScaleMainKeysDoNot_data();
    void keypadKeysScaleMainKeysDoNot();
    void stretchFromElevenGivesTwelve();
    void stretchStopsAtItsLimit();
    void scrollingRevealsTheLastState();
    void rangePerDimensionFromTheViewMenu();
};

void ModelPageDesktopTest::keypadKeysScaleMainKeysDoNot_data()
{
    QTest::addColumn<bool>("numLock");
    QTest::newRow("NumLock on") << true;
    QTest::newRow("NumLock off") << false;
}

void ModelPageDesktopTest::keypadKeysScaleMainKeysDoNot()
{
    QFETCH(bool, numLock);
    QVERIFY(xinput::SetNumLock(numLock));
    Viewer viewer;
    QVERIFY(viewer.Start());
    CHMMLook* look = viewer.view->GetLook();
    QCOMPARE(look->m_gridSize, 256);

    QVERIFY(xinput::Key(QStringLiteral("plus")));
    QVERIFY(xinput::Key(QStringLiteral("minus")));
    QCOMPARE(look->m_gridSize, 256);
    QVERIFY(xinput::Key(QStringLiteral("KP_Add")));
    QVERIFY(xinput::WaitFor([look] { return look->m_gridSize != 256; }));
    QCOMPARE(look->m_gridSize, 268);
    QVERIFY(xinput::Key(QStringLiteral("KP_Subtract")));
    QVERIFY(xinput::WaitFor([look] { return look->m_gridSize != 268; }));
    QCOMPARE(look->m_gridSize, 256);  // back where Stretch started
    // The menu still names the keys.
    QCOMPARE(viewer.app.GetMainFrame()->GetCommandAction(ID_VIEW_STRETCH)->text(),
             QStringLiteral("St&retch\tNumPad +"));
    QVERIFY(xinput::SetNumLock(true));
}

void ModelPageDesktopTest::stretchFromElevenGivesTwelve()
{
    Viewer viewer;
    QVERIFY(viewer.Start());
    CHMMLook* look = viewer.view->GetLook();
    look->m_gridSize = 11;
    QCOMPARE(look->ComputeGrid(), 0);
    QVERIFY(xinput::Key(QStringLiteral("KP_Add")));
    QVERIFY(xinput::WaitFor([look] { return look->m_gridSize != 11; }));
    QCOMPARE(look->m_gridSize, 12);
}

// Stretch pressed up to its limit: the status bar names the limit, the menu
// item goes grey, further presses only repeat the limit; Condense then
// returns to the size before, and Stretch then Condense to the same page.
void ModelPageDesktopTest::stretchStopsAtItsLimit()
{
    QVERIFY(xinput::SetNumLock(true));
    Viewer viewer;
    QVERIFY(viewer.Start());
    CMainFrame* frame = viewer.app.GetMainFrame();
    CZorvelView* view = viewer.view;
    CHMMLook* look = view->GetLook();
    QAction* stretch = frame->GetCommandAction(ID_VIEW_STRETCH);

    const CSize before = view->GetTotalSize();
    QVERIFY(xinput::Key(QStringLiteral("KP_Add")));
    QVERIFY(xinput::WaitFor([look] { return look->m_gridSize != 256; }));
    QVERIFY(xinput::Key(QStringLiteral("KP_Subtract")));
    QVERIFY(xinput::WaitFor([look] { return look->m_gridSize == 256; }));
    QCOMPARE(view->GetTotalSize(), before);

    look->m_gridSize = 65000;
    QCOMPARE(look->ComputeGrid(), 0);
    frame->UpdateCommandUI();
    QVERIFY(stretch->isEnabled());
    QVERIFY(xinput::Key(QStringLiteral("KP_Add")));
    QVERIFY(xinput::WaitFor([look] { return look->m_gridSize == kMaxGridSize; }));
    QCOMPARE(frame->GetMessageText(), QStringLiteral("Stretch limit reached: 65536 grid points"));
    QVERIFY(!stretch->isEnabled());
    // Grids this fine come from the worker; once they are in, the status bar
    // is back to its idle text. A sanitizer build on a busy machine takes
    // seconds over them: the wait is for the grids, not a measure of speed.
    QVERIFY(xinput::WaitFor([view] { return !view->GetLookDocument()->GetGridWorker().IsBusy(); }, 60000));
    QVERIFY(xinput::WaitFor([frame] { return frame->GetMessageText() == QStringLiteral("Ready"); }));

    QVERIFY(xinput::Key(QStringLiteral("KP_Add")));
    QVERIFY(xinput::WaitFor([frame] { return frame->GetMessageText() != QStringLiteral("Ready"); }));
    QCOMPARE(frame->GetMessageText(), QStringLiteral("Stretch limit reached: 65536 grid points"));
    QCOMPARE(look->m_gridSize, kMaxGridSize);

    QVERIFY(xinput::Key(QStringLiteral("KP_Subtract")));
    QVERIFY(xinput::WaitFor([look] { return look->m_gridSize != kMaxGridSize; }));
    QCOMPARE(look->m_gridSize, 65000);
    QVERIFY(stretch->isEnabled());
}

void ModelPageDesktopTest::scrollingRevealsTheLastState()
{
    Viewer viewer;
    QVERIFY(viewer.Start());
    CZorvelView* view = viewer.view;
    const QImage page = WholePage(view);
    const QSize client = view->viewport()->size();
    // The example's page (three states, three groups) does not fit its window.
    QVERIFY2(page.width() > client.width() && page.height() > client.height(),
             qPrintable(QStringLiteral("page %1 x %2, client %3 x %4")
                            .arg(page.width()).arg(page.height()).arg(client.width()).arg(client.height())));
    QVERIFY(xinput::WaitFor([&] { return ScreenOfView(view) == page.copy(0, 0, client.width(), client.height()); }));

    // End goes to the bottom, Shift+wheel down to the right.
    QVERIFY(xinput::Key(QStringLiteral("End")));
    QVERIFY(xinput::MoveMouse(view->viewport(), QPoint(client.width() / 2, client.height() / 2)));
    for (int i = 0; i < 40; ++i)
        QVERIFY(xinput::Xdo({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"),
                             QStringLiteral("5"), QStringLiteral("keyup"), QStringLiteral("shift")}));
    const QPoint end(page.width() - client.width(), page.height() - client.height());
    QVERIFY(xinput::WaitFor([&] { return view->GetScrollPosition() == CPoint{end.x(), end.y()}; }));
    const QImage lastPart = page.copy(QRect(end, client));
    QVERIFY(xinput::WaitFor([&] { return ScreenOfView(view) == lastPart; }));

    // Home and the wheel up come back to the top-left corner.
    QVERIFY(xinput::Key(QStringLiteral("Home")));
    QCOMPARE(view->GetScrollPosition().y, 0);
}

// View > Range per Dimension through the keyboard menu: the item checks, the
// screen shows the page on the dimensions' own ranges (as the page drawn
// off-screen with the option), and the second time the page as it was.
void ModelPageDesktopTest::rangePerDimensionFromTheViewMenu()
{
    Viewer viewer;
    QVERIFY(viewer.Start());
    CZorvelView* view = viewer.view;
    CMainFrame* frame = viewer.app.GetMainFrame();
    QAction* item = frame->GetCommandAction(ID_VIEW_RANGEPERDIM);
    frame->UpdateCommandUI();
    QVERIFY(!item->isChecked());
    const QImage grouped = WholePage(view);
    QImage before;
    QVERIFY(xinput::WaitFor([&] {
        before = ScreenOfView(view);
        return before == ScreenOfView(view);
    }));

    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+v"), QStringLiteral("a")}));
    QVERIFY(xinput::WaitFor([&] { return view->m_rangePerDimension; }));
    frame->UpdateCommandUI();
    QVERIFY(item->isChecked());
    QVERIFY(xinput::WaitFor([&] { return ScreenOfView(view) != before; }));
    const QImage perDim = WholePage(view);
    QVERIFY(perDim != grouped);
    // The screen shows the top-left part of that page.
    QVERIFY(xinput::WaitFor([&] {
        const QImage screen = ScreenOfView(view);
        const int w = std::min(screen.width(), perDim.width());
        const int h = std::min(screen.height(), perDim.height());
        return screen.copy(0, 0, w, h) == perDim.copy(0, 0, w, h);
    }));

    QVERIFY(xinput::Focus(frame));
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+v"), QStringLiteral("a")}));
    QVERIFY(xinput::WaitFor([&] { return !view->m_rangePerDimension; }));
    frame->UpdateCommandUI();
    QVERIFY(!item->isChecked());
    QVERIFY(xinput::WaitFor([&] { return ScreenOfView(view) == before; }));
    QCOMPARE(WholePage(view), grouped);
}

QTEST_MAIN(ModelPageDesktopTest)
#include "ModelPageDesktopTest.moc"
