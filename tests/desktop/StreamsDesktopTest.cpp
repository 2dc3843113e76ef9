// A multi-stream set on a real X server: the HTS-like fixture chosen in the
// real file dialog opens with a page group per stream, and the readout over
// a multi-space stream's image names the stream and its dimension. A set of
// full covariances says so in the readout.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "render/DIB.h"
#include "render/PageLayout.h"
#include "views/ScrollViewEnh.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>

class StreamsDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogOpensStreamsAsGroups();
    void fullCovarianceReadout();
};

void StreamsDesktopTest::dialogOpensStreamsAsGroups()
{
    const QString file = QStringLiteral(ZORVEL_SOURCE_DIR "/examples/layouts/streams/hmmdefs");
    CZorvelApp app;
    QVERIFY(desktop::OpenThroughDialog(app, file) != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(app.GetLoadNotice()->Entries().isEmpty());
    const CHMMLook& look = desktop::ActiveDoc(frame)->m_look;
    QCOMPARE(look.m_modelSet.m_streamWidths.GetSize(), 5);
    // One group per stream: widths 6, 1, 1, 1 and 3.
    QCOMPARE(look.m_groups.GetSize(), 5);
    QCOMPARE(look.m_groups[1].m_first, 6);
    QCOMPARE(look.m_groups[1].m_count, 1);

    QVERIFY(QTest::qWaitForWindowExposed(frame) && xinput::Focus(frame));
    auto* view = dynamic_cast<CZorvelView*>(frame->GetActiveView());
    QVERIFY(view != nullptr);
    QWidget* page = view->viewport();
    QVERIFY(xinput::WaitFor([page] { return page->isVisible() && page->width() > 600; }));
    int gridSize = 0;
    QVERIFY(xinput::WaitFor([&] { return const_cast<CHMMLook&>(look).GetStateGrid(0, &gridSize) != nullptr; }));
    const CPageLayout layout = MakePageLayout(look, *view, gridSize, g_pSharedSurface->GetMemDC());
    QCOMPARE(layout.m_groups, 5);

    // Over the first state's image of stream 2 (log F0, dimension 6), and
    // over its second state's image of stream 1.
    const struct {
        QPoint at;
        QString starts;
    } stops[] = {
        {QPoint(static_cast<int>(layout.ImageLeft(0, 1)) + 5, static_cast<int>(layout.ImageTop(1)) + 10),
         QStringLiteral("State 2, stream 2, dim 6: x = ")},
        {QPoint(static_cast<int>(layout.ImageLeft(1, 0)) + 2 * 30 + 5, static_cast<int>(layout.ImageTop(0)) + 100),
         QStringLiteral("State 3, stream 1, dim 2: x = ")},
    };
    for (const auto& stop : stops) {
        QVERIFY(xinput::MoveMouse(page, stop.at));
        QVERIFY2(xinput::WaitFor([&] { return frame->GetMessageText().startsWith(stop.starts); }),
                 qPrintable(frame->GetMessageText()));
        QCOMPARE(frame->GetMessageText(), view->ReadoutAt(CPoint{stop.at.x(), stop.at.y()}));
    }
}

void StreamsDesktopTest::fullCovarianceReadout()
{
    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, QStringLiteral(ZORVEL_SOURCE_DIR "/examples/layouts/fullcov/hmmdefs"));
    QVERIFY(view != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    QWidget* page = view->viewport();
    QVERIFY(xinput::WaitFor([page] { return page->isVisible() && page->width() > 300; }));
    const int W = g_pSharedSurface->GetMemDC()->GetTextExtent("0000000").cx;
    // Six dimensions in three groups of two: the first state's first strip.
    const QPoint at(W + 5, 17 + 100);
    QVERIFY(xinput::MoveMouse(page, at));
    QVERIFY2(xinput::WaitFor([&] { return frame->GetMessageText().startsWith(QStringLiteral("State 2, dim 0: x = ")); }),
             qPrintable(frame->GetMessageText()));
    QVERIFY2(frame->GetMessageText().contains(QStringLiteral("  |  full covariance: marginal density")),
             qPrintable(frame->GetMessageText()));
}

QTEST_MAIN(StreamsDesktopTest)
#include "StreamsDesktopTest.moc"
