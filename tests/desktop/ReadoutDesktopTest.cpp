// The readout on a real display: the pointer moved through the X server over
// the page shows what lies under it in the status bar, and leaving the
// images gives the bar back; over the annotations it names a transition
// cell, a weight bar and a state's duration.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "analysis/HMMLook.h"
#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "views/ScrollViewEnh.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QTest>

class ReadoutDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readoutFollowsTheMouse();
    void readoutOverWeightsAndTransitions();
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

namespace {

// Moves the pointer to at and waits for the status bar to show a text that
// starts with starts; that text, or an empty one.
QString ReadAt(CMainFrame* frame, QWidget* page, QPoint at, const QString& starts)
{
    if (!xinput::MoveMouse(page, at))
        return {};
    xinput::WaitFor([&] { return frame->GetMessageText().startsWith(starts); });
    return frame->GetMessageText();
}

}  // namespace

void ReadoutDesktopTest::readoutOverWeightsAndTransitions()
{
    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, desktop::ExampleFile());
    QVERIFY(view != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    QWidget* page = view->viewport();
    QVERIFY(xinput::WaitFor([page] { return page->isVisible() && page->width() > 900; }));
    CHMMLook* look = view->GetLook();
    QVERIFY(look != nullptr);
    const CHMMModel& model = look->m_modelSet.m_models[view->m_selModel];
    QCOMPARE(model.m_transP.GetSize(), 5);
    CDC* dc = g_pSharedSurface->GetMemDC();
    const int W = dc->GetTextExtent("0000000").cx;

    // The grid's frame, as the window shows it: its top-left corner is the
    // first pixel of the frame's colour in the rows above the images.
    const QImage shown = page->grab().toImage();
    QPoint corner(-1, -1);
    for (int y = 0; y < 40 && corner.x() < 0; ++y)
        for (int x = 0; x < shown.width() && corner.x() < 0; ++x)
            if ((shown.pixel(x, y) & 0xffffff) == 0xccaa00u)
                corner = QPoint(x, y);
    QVERIFY(corner.x() > 0);

    // Cell a(2,3): row 2, column 3, counted from the entry state's 1.
    const QString cell = ReadAt(frame, page, corner + QPoint(1 + 2 * 6 + 3, 1 + 1 * 6 + 3), QStringLiteral("Transition"));
    QCOMPARE(cell, QStringLiteral("Transition a(2,3) = %1").arg(static_cast<double>(model.m_transP[1][2]), 0, 'g', 5));
    QCOMPARE(view->ReadoutAt(CPoint{corner.x() + 1 + 2 * 6 + 3, corner.y() + 1 + 1 * 6 + 3}), cell);

    // State 3's first bar, its largest weight: the component named is the
    // one of that weight in the file.
    int titleHeight = 0;
    QVERIFY(look->GetStateGrid(0, &titleHeight) != nullptr);
    titleHeight = MakePageLayout(*look, *view, titleHeight, dc).m_titleHeight;
    const QString bar = ReadAt(frame, page, QPoint(W + 400 + 1, titleHeight - 3), QStringLiteral("State 3, component"));
    const CMixArray& mixes = model.m_states[1].m_mixes;
    int largest = 0;
    for (int k = 1; k < mixes.GetSize(); ++k)
        if (mixes[k].m_weight > mixes[largest].m_weight)
            largest = k;
    QCOMPARE(bar, QStringLiteral("State 3, component %1: weight %2")
                      .arg(largest + 1)
                      .arg(static_cast<double>(mixes[largest].m_weight), 0, 'g', 5));

    // The duration at the end of state 3's label.
    const QString label = QString::fromStdString(StateLabel(model, 1, false, 0, true));
    QVERIFY2(label.endsWith(QStringLiteral(" fr")), qPrintable(label));
    const int labelEnd = W + 400 + dc->GetTextExtent(label.toStdString()).cx;
    const QString duration = ReadAt(frame, page, QPoint(labelEnd - 3, 6), QStringLiteral("State 3: expected duration"));
    const double aii = static_cast<double>(model.m_transP[2][2]);
    QCOMPARE(duration, QStringLiteral("State 3: expected duration %1 frames, a(3,3) = %2")
                           .arg(1.0 / (1.0 - aii), 0, 'f', 2)
                           .arg(aii, 0, 'g', 5));

    // Between the grid and the labels: nothing.
    QVERIFY(xinput::MoveMouse(page, QPoint(W + 400 - 3, 6)));
    QVERIFY2(xinput::WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Ready"); }),
             qPrintable(frame->GetMessageText()));
}

QTEST_MAIN(ReadoutDesktopTest)
#include "ReadoutDesktopTest.moc"
