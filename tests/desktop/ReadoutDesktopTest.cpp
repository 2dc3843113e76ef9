// The readout on a real display: the pointer moved through the X server over
// the page shows what lies under it in the status bar, and leaving the
// images gives the bar back.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "render/DIB.h"
#include "views/ScrollViewEnh.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QTest>

class ReadoutDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readoutFollowsTheMouse();
};

void ReadoutDesktopTest::readoutFollowsTheMouse()
{
    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, desktop::ExampleFile());
    QVERIFY(view != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    QWidget* page = view->viewport();
    QVERIFY(xinput::WaitFor([page] { return page->isVisible() && page->width() > 900; }));
    const int W = g_pSharedSurface->GetMemDC()->GetTextExtent("0000000").cx;

    // Over state 3's image of the first group (39 dimensions of MFCC_D_A_0:
    // 13 per group, images 390 + 10 pixels apart), then over the left margin;
    // the header's kind names the dimensions.
    struct Stop {
        QPoint at;
        QString starts;
    };
    const Stop stops[] = {
        {QPoint(W + 400 + 2 * 30 + 5, 17 + 100), QStringLiteral("State 3, dim 2 (c3): x = ")},
        {QPoint(W + 5, 17 + 200), QStringLiteral("State 2, dim 0 (c1): x = ")},
    };
    for (const Stop& stop : stops) {
        QVERIFY(xinput::MoveMouse(page, stop.at));
        QVERIFY2(xinput::WaitFor([&] { return frame->GetMessageText().startsWith(stop.starts); }),
                 qPrintable(frame->GetMessageText()));
        QCOMPARE(frame->GetMessageText(), view->ReadoutAt(CPoint{stop.at.x(), stop.at.y()}));
        QVERIFY(frame->GetMessageText().contains(QStringLiteral("from component")));
    }
    QVERIFY(xinput::MoveMouse(page, QPoint(W / 2, 17 + 100)));
    QVERIFY2(xinput::WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Ready"); }),
             qPrintable(frame->GetMessageText()));
}

QTEST_MAIN(ReadoutDesktopTest)
#include "ReadoutDesktopTest.moc"
