// The scrolling view base: scroll sizes and positions, the bars, and the
// double-buffered paint through the one shared surface.
#include "platform/core/Array.h"
#include "platform/docview/Seams.h"
#include "render/DIB.h"
#include "views/ScrollViewEnh.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// A view that counts its drawings and paint events, and fills its update
// rectangle with one colour when given one (else the base's drawing).
class CTestScrollView : public CScrollViewEnh {
public:
    // Each draw is counted and the base's update rectangle is recorded as it stands during the
    // draw. A partial paint can then be shown to draw the whole client area while copying only its
    // part. With m_fill set, that rectangle gets one flat colour, so pixel checks can tell drawn
    // pixels from copied ones.
    void OnDraw(CDC* dc) override
    {
        ++m_draws;
        m_drawnRect = m_updateRect;
        if (m_fill)
            dc->FillSolidRect(m_updateRect, *m_fill);
        else
            CScrollViewEnh::OnDraw(dc);
    }
    // Read after a paint, this gives the rectangle the paint was asked for, which can differ from
    // the one m_drawnRect caught during the draw.
    CRect UpdateRect() const { return m_updateRect; }

    // Raised only by OnDraw, so it also counts draws made by direct OnPaint calls and by
    // scroll-bar drags that draw at once.
    int m_draws = 0;
    // Raised only by paintEvent, so direct OnPaint calls leave it alone; it shows whether Qt was
    // asked to repaint.
    int m_paints = 0;
    CRect m_drawnRect;
    // Empty means the base's own drawing runs instead of a flat fill.
    std::optional<COLORREF> m_fill;

protected:
    // Counting before passing on to the base lets a test prove that a no-op scroll queued no
    // repaint.
    void paintEvent(QPaintEvent* event) override
    {
        ++m_paints;
        CScrollViewEnh::paintEvent(event);
    }
};

// Shows view with a client area of width x height and lets its first paints pass.
void ShowView(CScrollViewEnh& view, int width, int height)
{
    // Resizing before showing makes the first exposure happen at the final size, and processing
    // events afterwards lets the queued layout and first paints finish so the counters start from
    // a settled view.
    view.resize(width, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
}

// Runs one paint of rect onto an image of the client's size (or size) that
// starts out magenta.
QImage PaintInto(CScrollViewEnh& view, const CRect& rect, QSize size = QSize())
{
    // Magenta is a colour the views here never draw, so any pixel still magenta after the paint
    // was left untouched by it.
    QImage image(size.isEmpty() ? view.viewport()->size() : size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // OnPaint is called directly with this painter instead of through a Qt paint event, so the
    // paint happens at once and m_paints does not change.
    view.OnPaint(&painter, rect);
    painter.end();
    return image;
}

CRect ClientRect(const CScrollViewEnh& view)
{
    // The client rectangle in viewport coordinates, starting at the origin and shrinking when the
    // bars take space.
    return CRect{0, 0, view.viewport()->width(), view.viewport()->height()};
}

QRgb Rgb(COLORREF c)
{
    // COLORREF keeps red in the low byte, green in the next and blue in the third. For example
    // RGB(200, 0, 0) is 0x0000C8, which becomes qRgb(200, 0, 0).
    return qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

}  // namespace

// Each slot builds its own views, and each _data slot feeds its namesake one run per row.
class ScrollViewEnhTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharedSurfaceMadeAtScreenSize();
    void scrollSizes_data();
    void scrollSizes();
    void noBarsWhenTotalFits();
    void barsLimitsFollowClient();
    void totalClamp_data();
    void totalClamp();
    void scrollPositionScaledBack();
    void scrollCodes_data();
    void scrollCodes();
    void topAndBottom();
    void lineUpAtZeroDoesNothing();
    void scrollWithoutDoScrollChangesNothing();
    void barActionsGoThroughOnScroll();
    void wheelAndKeysScroll_data();
    void wheelAndKeysScroll();
    void otherKeysGoOn();
    void resizeMarksRedraw();
    void ownerDrawsOnlyWhenStale_data();
    void ownerDrawsOnlyWhenStale();
    void partialUpdateCopiesOnlyThatPart();
    void noPixelsOfAnotherViewShowThrough();
    void windowLargerThanSurfaceGetsPlainBackground();
    void defaultDrawingFillsAndGreets();
    void drawingErrorEndsThePaint();
};

void ScrollViewEnhTest::sharedSurfaceMadeAtScreenSize()
{
    CTestScrollView view;
    // Building the first view is enough to create the shared surface, sized to the primary screen.
    QVERIFY(g_pSharedSurface != nullptr);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QCOMPARE(g_pSharedSurface->GetWidth(), screen.width());
    QCOMPARE(g_pSharedSurface->GetHeight(), screen.height());
    CDIBSurface* const first = g_pSharedSurface;
    {
        // A second view built and destroyed must neither recreate nor release the surface the
        // first one uses.
        CTestScrollView second;
    }
    QCOMPARE(g_pSharedSurface, first);  // never made again, never freed
    // A new view has never drawn, so its first paint must draw rather than copy.
    QVERIFY(view.IsRedrawNeeded());
}

void ScrollViewEnhTest::scrollSizes_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("line");
    QTest::addColumn<QSize>("pageDev");
    QTest::addColumn<QSize>("lineDev");
    // With a total of 750 x 512, a zero page takes a tenth of the total, 750 / 10 = 75 and 512 /
    // 10 = 51 (truncated), and a zero line takes a tenth of that page: 7 and 5.
    QTest::newRow("zero steps take a tenth") << QSize(0, 0) << QSize(0, 0) << QSize(75, 51) << QSize(7, 5);
    QTest::newRow("the base's own steps kept") << QSize(25, 25) << QSize(1, 1) << QSize(25, 25) << QSize(1, 1);
    // A page given as 40 x 30 with a zero line gives lines of 4 x 3.
    QTest::newRow("zero line from the page given") << QSize(40, 30) << QSize(0, 0) << QSize(40, 30) << QSize(4, 3);
    // Each extent is handled on its own: page cx 0 becomes 75 while cy 30 stays, and line cy 0
    // becomes 30 / 10 = 3 while cx 2 stays.
    QTest::newRow("one zero extent") << QSize(0, 30) << QSize(2, 0) << QSize(75, 30) << QSize(2, 3);
}

void ScrollViewEnhTest::scrollSizes()
{
    QFETCH(QSize, page);
    QFETCH(QSize, line);
    QFETCH(QSize, pageDev);
    QFETCH(QSize, lineDev);
    CTestScrollView view;
    // In MM_TEXT one logical unit is one device pixel, so the device total equals the total given.
    view.SetScrollSizes(MM_TEXT, CSize{750, 512}, CSize{page.width(), page.height()},
                        CSize{line.width(), line.height()});
    QCOMPARE(view.GetMapMode(), MM_TEXT);
    QCOMPARE(view.GetTotalDeviceSize(), (CSize{750, 512}));
    QCOMPARE(view.GetPageSize(), (CSize{pageDev.width(), pageDev.height()}));
    QCOMPARE(view.GetLineSize(), (CSize{lineDev.width(), lineDev.height()}));
}

void ScrollViewEnhTest::noBarsWhenTotalFits()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    QVERIFY(view.HasScrollBar(Qt::Horizontal));
    // Scrolling away from the origin first shows that dropping the bars also resets the position.
    view.ScrollToDevicePosition(CPoint{40, 30});
    view.SetScrollSizes(MM_TEXT, CSize{100, 100});
    QVERIFY(!view.HasScrollBar(Qt::Horizontal));
    QVERIFY(!view.HasScrollBar(Qt::Vertical));
    QCOMPARE(view.GetDeviceScrollPosition(), (CPoint{0, 0}));
    QCOMPARE(view.viewport()->size(), QSize(300, 200));
}

void ScrollViewEnhTest::barsLimitsFollowClient()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    QVERIFY(view.HasScrollBar(Qt::Horizontal));
    QVERIFY(view.HasScrollBar(Qt::Vertical));
    // The bars' own size hints tell how much client space they take, so the expected limits do not
    // depend on the style.
    const int barWidth = view.verticalScrollBar()->sizeHint().width();
    const int barHeight = view.horizontalScrollBar()->sizeHint().height();
    QCOMPARE(view.viewport()->size(), QSize(300 - barWidth, 200 - barHeight));
    // A bar's maximum is the total less the client extent left after the bars, for example 750 -
    // (300 - barWidth).
    QCOMPARE(view.horizontalScrollBar()->maximum(), 750 - (300 - barWidth));
    QCOMPARE(view.verticalScrollBar()->maximum(), 512 - (200 - barHeight));
    // The bar's page step follows the client width, not the view's page of 75.
    QCOMPARE(view.horizontalScrollBar()->pageStep(), 300 - barWidth);

    // Only the width is too small: the horizontal bar alone.
    view.SetScrollSizes(MM_TEXT, CSize{750, 100});
    QVERIFY(view.HasScrollBar(Qt::Horizontal));
    QVERIFY(!view.HasScrollBar(Qt::Vertical));
    // With no vertical bar the client keeps its full 300 pixels of width, so the limit is 750 -
    // 300 = 450.
    QCOMPARE(view.horizontalScrollBar()->maximum(), 750 - 300);
}

void ScrollViewEnhTest::totalClamp_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("device");
    // The logical total is always kept as given, while the device total is capped at 32767.
    QTest::newRow("below the limit") << 1000 << 1000;
    QTest::newRow("32767 stays") << 32767 << 32767;
    QTest::newRow("32768 clamped") << 32768 << 32767;
    QTest::newRow("40000 clamped") << 40000 << 32767;
}

void ScrollViewEnhTest::totalClamp()
{
    QFETCH(int, total);
    QFETCH(int, device);
    CTestScrollView view;
    view.SetScrollSizes(MM_TEXT, CSize{total, total});
    QCOMPARE(view.GetTotalSize(), (CSize{total, total}));
    QCOMPARE(view.GetTotalDeviceSize(), (CSize{device, device}));
}

void ScrollViewEnhTest::scrollPositionScaledBack()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    // A total of 40000 gives a device total of 32767, so device positions are scaled back by 40000
    // / 32767.
    view.SetScrollSizes(MM_TEXT, CSize{40000, 100});
    view.ScrollToDevicePosition(CPoint{16000, 0});
    QCOMPARE(view.GetDeviceScrollPosition(), (CPoint{16000, 0}));
    // 16000 * 40000 / 32767 is about 19531.85. The expected 19531 shows that the result is
    // truncated, not rounded.
    QCOMPARE(view.GetScrollPosition(), (CPoint{19531, 0}));

    view.SetScrollSizes(MM_TEXT, CSize{20000, 100});
    view.ScrollToDevicePosition(CPoint{16000, 0});
    // Below the cap the scale is one, so the logical position equals the device one.
    QCOMPARE(view.GetScrollPosition(), (CPoint{16000, 0}));  // unclamped: unchanged
}

void ScrollViewEnhTest::scrollCodes_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("thumb");
    QTest::addColumn<QPoint>("expected");
    // From (100, 50) with lines 7 x 5 and pages 75 x 51.
    QTest::newRow("h line down") << true << SB_LINEDOWN << 0u << QPoint(107, 50);
    QTest::newRow("h line up") << true << SB_LINEUP << 0u << QPoint(93, 50);
    QTest::newRow("h page down") << true << SB_PAGEDOWN << 0u << QPoint(175, 50);
    QTest::newRow("h page up") << true << SB_PAGEUP << 0u << QPoint(25, 50);
    // Thumb tracking moves straight to the thumb value, while thumb position and end scroll only
    // finish a drag and leave the position where it is.
    QTest::newRow("h thumb track") << true << SB_THUMBTRACK << 300u << QPoint(300, 50);
    QTest::newRow("h thumb position changes nothing") << true << SB_THUMBPOSITION << 300u << QPoint(100, 50);
    QTest::newRow("h end scroll changes nothing") << true << SB_ENDSCROLL << 0u << QPoint(100, 50);
    QTest::newRow("v line down") << false << SB_LINEDOWN << 0u << QPoint(100, 55);
    // 50 - 51 would be negative, so the position stops at 0; page down from 50 gives 101.
    QTest::newRow("v page up stops at 0") << false << SB_PAGEUP << 0u << QPoint(100, 0);
    QTest::newRow("v page down") << false << SB_PAGEDOWN << 0u << QPoint(100, 101);
    // A y of -1 stands for the vertical bar's maximum, since 30000 is past it.
    QTest::newRow("v thumb track beyond the limit") << false << SB_THUMBTRACK << 30000u << QPoint(100, -1);
}

void ScrollViewEnhTest::scrollCodes()
{
    QFETCH(bool, horizontal);
    QFETCH(uint, code);
    QFETCH(uint, thumb);
    QFETCH(QPoint, expected);
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    view.ScrollToDevicePosition(CPoint{100, 50});
    // The limit is read only after SetScrollSizes and showing, because it depends on the client
    // size left beside the bars.
    if (expected.y() < 0)
        expected.setY(view.verticalScrollBar()->maximum());
    if (horizontal)
        view.OnHScroll(code, thumb);
    else
        view.OnVScroll(code, thumb);
    QCOMPARE(view.GetDeviceScrollPosition(), (CPoint{expected.x(), expected.y()}));
}

void ScrollViewEnhTest::topAndBottom()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    // OnScroll takes the horizontal code in the low byte and the vertical code in the next byte,
    // and returns whether the position changed.
    QVERIFY(view.OnScroll(SB_BOTTOM | (SB_BOTTOM << 8), 0));
    const CPoint limit{view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum()};
    QVERIFY(limit.x > 0 && limit.y > 0);
    QCOMPARE(view.GetDeviceScrollPosition(), limit);
    // Asking for the bottom again changes nothing, so it returns false.
    QVERIFY(!view.OnScroll(SB_BOTTOM | (SB_BOTTOM << 8), 0));  // already there
    QVERIFY(view.OnScroll(SB_TOP | (SB_TOP << 8), 0));
    QCOMPARE(view.GetDeviceScrollPosition(), (CPoint{0, 0}));
}

void ScrollViewEnhTest::lineUpAtZeroDoesNothing()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    QCoreApplication::processEvents();
    // A first paint clears the redraw flag, so any flag seen after the scroll could only come from
    // the scroll.
    PaintInto(view, ClientRect(view));
    QVERIFY(!view.IsRedrawNeeded());
    const int paints = view.m_paints;

    // At the origin a line up moves nothing: it returns false, does not mark a redraw and queues
    // no paint event.
    QVERIFY(!view.OnScroll(SB_LINEUP | (SB_LINEUP << 8), 0));
    QVERIFY(!view.IsRedrawNeeded());
    QCoreApplication::processEvents();
    QCOMPARE(view.m_paints, paints);
    QCOMPARE(view.GetDeviceScrollPosition(), (CPoint{0, 0}));
}

void ScrollViewEnhTest::scrollWithoutDoScrollChangesNothing()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    PaintInto(view, ClientRect(view));
    // With false as the last argument, OnScroll and OnScrollBy only report that they would scroll;
    // the position and the redraw flag stay as they were. Here the horizontal code is a line down
    // and the vertical one a page down.
    QVERIFY(view.OnScroll(SB_LINEDOWN | (SB_PAGEDOWN << 8), 0, false));
    QVERIFY(view.OnScrollBy(CSize{10, 10}, false));
    QCOMPARE(view.GetDeviceScrollPosition(), (CPoint{0, 0}));
    QVERIFY(!view.IsRedrawNeeded());

    // A change along an axis without a bar is dropped.
    view.SetScrollSizes(MM_TEXT, CSize{750, 100});
    QVERIFY(!view.HasScrollBar(Qt::Vertical));
    // A move of only 10 pixels down is dropped when there is no vertical bar, so nothing changes
    // and it returns false.
    QVERIFY(!view.OnScrollBy(CSize{0, 10}));
}

void ScrollViewEnhTest::barActionsGoThroughOnScroll()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    QScrollBar* bar = view.horizontalScrollBar();
    // If the bar's page step were already 75, the next check could not tell whose step was taken.
    QVERIFY(bar->pageStep() != 75);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(view.GetDeviceScrollPosition().x, 75);  // the view's page, not the bar's
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // A single step adds the view's line of 7: 75 + 7 = 82.
    QCOMPARE(view.GetDeviceScrollPosition().x, 82);
    const int draws = view.m_draws;
    bar->setSliderPosition(200);  // dragging the thumb repaints at once
    QCOMPARE(view.GetDeviceScrollPosition().x, 200);
    // The draw is counted without processing any events, so the drag drew within setSliderPosition
    // itself.
    QCOMPARE(view.m_draws, draws + 1);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(view.GetDeviceScrollPosition().y, view.verticalScrollBar()->maximum());
}

void ScrollViewEnhTest::wheelAndKeysScroll_data()
{
    QTest::addColumn<int>("key");  // 0 for the wheel
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("wheel");
    QTest::addColumn<QPoint>("expected");
    // Total 750 x 512 in a client of 300 x 200 less the bars; lines 7 x 5,
    // pages 75 x 51; the view starts at (50, 50).
    const int lines = QApplication::wheelScrollLines();
    QTest::newRow("wheel down") << 0 << 0 << QPoint(0, -120) << QPoint(50, 50 + 5 * lines);
    // Ten notches up would take the position far below zero, so it stops at the top.
    QTest::newRow("wheel up to the top") << 0 << 0 << QPoint(0, 1200) << QPoint(50, 0);
    // Sixty units is less than a notch and moves nothing.
    QTest::newRow("half a notch waits") << 0 << 0 << QPoint(0, -60) << QPoint(50, 50);
    QTest::newRow("shift+wheel goes across") << 0 << int(Qt::ShiftModifier) << QPoint(0, -120)
                                            << QPoint(50 + 7 * lines, 50);
    QTest::newRow("horizontal wheel") << 0 << 0 << QPoint(120, 0) << QPoint(50 - 7 * lines, 50);
    QTest::newRow("down arrow") << int(Qt::Key_Down) << 0 << QPoint() << QPoint(50, 55);
    QTest::newRow("up arrow") << int(Qt::Key_Up) << 0 << QPoint() << QPoint(50, 45);
    QTest::newRow("left arrow") << int(Qt::Key_Left) << 0 << QPoint() << QPoint(43, 50);
    QTest::newRow("right arrow") << int(Qt::Key_Right) << 0 << QPoint() << QPoint(57, 50);
    // Page keys move by the view's page of 51: 50 + 51 = 101, and 50 - 51 stops at 0.
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << QPoint() << QPoint(50, 101);
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << QPoint() << QPoint(50, 0);
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << QPoint() << QPoint(50, 0);
    // Home and End go to the vertical ends; with Ctrl they go to both, and -1 means the bar's
    // limit.
    QTest::newRow("end") << int(Qt::Key_End) << 0 << QPoint() << QPoint(50, -1);
    QTest::newRow("ctrl+home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << QPoint()
                               << QPoint(0, 0);
    QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << QPoint()
                              << QPoint(-1, -1);
}

void ScrollViewEnhTest::wheelAndKeysScroll()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QPoint, wheel);
    QFETCH(QPoint, expected);
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    view.ScrollToDevicePosition(CPoint{50, 50});
    // The paint clears the redraw flag so that only the event below can set it again.
    PaintInto(view, ClientRect(view));
    QVERIFY(!view.IsRedrawNeeded());
    const int draws = view.m_draws;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (key == 0) {
        // The wheel event goes to the viewport, where a QAbstractScrollArea takes it, at local
        // point (20, 20) with the matching global point.
        QWheelEvent event(QPointF(20, 20), view.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                          wheel, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    } else {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(&view, &event);
        // An accepted key press means the view handled it instead of passing it on to its parent.
        QVERIFY(event.isAccepted());
    }
    // -1: the bar's limit.
    const CPoint want{expected.x() < 0 ? view.horizontalScrollBar()->maximum() : expected.x(),
                      expected.y() < 0 ? view.verticalScrollBar()->maximum() : expected.y()};
    QCOMPARE(view.GetDeviceScrollPosition(), want);
    // A new position is drawn at once (keys) or at the next paint (wheel).
    QCOMPARE(view.IsRedrawNeeded() || view.m_draws > draws, want != (CPoint{50, 50}));
}

void ScrollViewEnhTest::otherKeysGoOn()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    // The keypad plus, a plain plus and Alt+Down are left unaccepted so they can reach the parent,
    // and none of them scrolls.
    for (const QKeyCombination key : {QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus),
                                      QKeyCombination(Qt::Key_Plus), QKeyCombination(Qt::ALT, Qt::Key_Down)}) {
        QKeyEvent event(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(&view, &event);
        QVERIFY(!event.isAccepted());
    }
    QCOMPARE(view.GetDeviceScrollPosition(), (CPoint{0, 0}));
}

void ScrollViewEnhTest::resizeMarksRedraw()
{
    CTestScrollView view;
    ShowView(view, 300, 200);
    view.SetScrollSizes(MM_TEXT, CSize{750, 512});
    PaintInto(view, ClientRect(view));
    QVERIFY(!view.IsRedrawNeeded());
    // At 760 x 560 the window can hold the whole 750 x 512 total, so the bars go and the new
    // client area must be drawn.
    view.resize(760, 560);
    QVERIFY(view.IsRedrawNeeded());
    QVERIFY(!view.HasScrollBar(Qt::Horizontal));  // the bars follow the new size
}

void ScrollViewEnhTest::ownerDrawsOnlyWhenStale_data()
{
    QTest::addColumn<bool>("paintEvents");
    QTest::newRow("direct paints") << false;
    QTest::newRow("window paint events") << true;
}

void ScrollViewEnhTest::ownerDrawsOnlyWhenStale()
{
    QFETCH(bool, paintEvents);
    CTestScrollView a;
    CTestScrollView b;
    ShowView(a, 300, 200);
    ShowView(b, 300, 200);
    // repaint() sends a real paint event at once, while PaintInto calls OnPaint directly, so both
    // ways are checked against the same ownership rules.
    const auto paint = [&](CTestScrollView& v) {
        if (paintEvents)
            v.viewport()->repaint();
        else
            PaintInto(v, ClientRect(v));
    };
    // Marking A and zeroing both counters puts aside whatever draws happened while the windows
    // were shown.
    a.MarkRedraw();
    a.m_draws = b.m_draws = 0;

    paint(a);
    QCOMPARE(a.m_draws, 1);
    // The view that drew last owns the shared surface. A view that does not own it must draw,
    // while the owner copies unless it is marked for a redraw.
    QCOMPARE(g_pSurfaceOwner, &a);
    paint(b);
    QCOMPARE(b.m_draws, 1);
    QCOMPARE(g_pSurfaceOwner, &b);
    paint(a);  // uncovering A: B owns the surface
    QCOMPARE(a.m_draws, 2);
    paint(a);  // uncovering A right after its own paint
    QCOMPARE(a.m_draws, 2);
    a.MarkRedraw();
    paint(a);
    QCOMPARE(a.m_draws, 3);
    QCOMPARE(b.m_draws, 1);
}

void ScrollViewEnhTest::partialUpdateCopiesOnlyThatPart()
{
    CTestScrollView view;
    view.m_fill = RGB(200, 0, 0);
    ShowView(view, 300, 200);
    view.MarkRedraw();
    const int draws = view.m_draws;
    // The part is inside the client area, away from the origin, so copied pixels and untouched
    // magenta can be told apart on both sides.
    const CRect part{10, 20, 60, 50};
    const QImage image = PaintInto(view, part);
    QCOMPARE(view.m_draws, draws + 1);
    QCOMPARE(view.m_drawnRect, ClientRect(view));  // the drawing filled the whole client area
    QCOMPARE(view.UpdateRect(), part);
    // Every third pixel in each direction is checked, which is enough to find where the copied
    // part ends.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            QCOMPARE(image.pixel(x, y), inside ? Rgb(RGB(200, 0, 0)) : QColor(Qt::magenta).rgb());
        }
    }
    const QImage surface = g_pSharedSurface->ToImage().convertToFormat(QImage::Format_RGB32);
    // A pixel outside the part, still red on the surface, shows that the whole surface was drawn
    // even though only the part was copied.
    QCOMPARE(surface.pixel(250, 150), Rgb(RGB(200, 0, 0)));
}

void ScrollViewEnhTest::noPixelsOfAnotherViewShowThrough()
{
    CTestScrollView a;
    CTestScrollView b;
    a.m_fill = RGB(200, 0, 0);
    b.m_fill = RGB(0, 0, 200);
    ShowView(a, 300, 200);
    ShowView(b, 300, 200);
    // After A draws, A owns the surface and the surface holds red.
    PaintInto(a, ClientRect(a));
    // B does not own the surface, so even a small update makes B draw all of its blue client area
    // and take ownership.
    PaintInto(b, CRect{0, 0, 20, 20});  // B uncovered in part: B draws
    const int draws = b.m_draws;
    // B now owns a surface that is up to date, so this paint only copies. The blue pixel shows
    // that none of A's red is left in that area.
    const QImage image = PaintInto(b, CRect{100, 100, 140, 140});  // copy only
    QCOMPARE(b.m_draws, draws);
    QCOMPARE(image.pixel(120, 120), Rgb(RGB(0, 0, 200)));
}

void ScrollViewEnhTest::windowLargerThanSurfaceGetsPlainBackground()
{
    CTestScrollView view;
    view.m_fill = RGB(0, 160, 0);
    const int surfaceWidth = g_pSharedSurface->GetWidth();
    // The window is 60 pixels wider than the surface, so part of the client has no surface pixels
    // to copy.
    ShowView(view, surfaceWidth + 60, 120);
    QVERIFY(view.viewport()->width() > surfaceWidth);
    view.MarkRedraw();
    const QImage image = PaintInto(view, ClientRect(view));
    const QRgb background = view.viewport()->palette().color(view.viewport()->backgroundRole()).rgb();
    // Inside the surface's width the pixels come from the view's green drawing. Past it, up to the
    // bottom-right corner, the paint fills with the viewport palette's background colour.
    QCOMPARE(image.pixel(surfaceWidth - 5, 10), Rgb(RGB(0, 160, 0)));
    QCOMPARE(image.pixel(surfaceWidth + 10, 10), background);
    QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), background);
}

void ScrollViewEnhTest::defaultDrawingFillsAndGreets()
{
    CTestScrollView view;
    ShowView(view, 500, 100);
    view.MarkRedraw();
    const QImage image = PaintInto(view, ClientRect(view));
    // The base's drawing fills the client area with the light yellow RGB(255, 255, 200).
    QCOMPARE(image.pixel(2, 2), Rgb(RGB(255, 255, 200)));
    int dark = 0;
    // Pixels with red below 128 can only be the dark text, since the fill's red is 255.
    for (int y = 25; y < 45; ++y)
        for (int x = 25; x < 400; ++x)
            dark += qRed(image.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY2(dark > 50, "the greeting is written at (25, 25)");
}

void ScrollViewEnhTest::drawingErrorEndsThePaint()
{
    // A drawing that fails ends its paint: the flag is cleared, the program
    // goes on and the error is reported once the paint is over.
    class CFailingView : public CScrollViewEnh {
    public:
        // Throwing from the draw reaches the base's paint as an exception.
        void OnDraw(CDC*) override { AfxThrowInvalidArgException(); }
    };
    QStringList messages;
    // The hook takes the place of the message box, collects each text and answers IDOK, so nothing
    // blocks the test.
    const MessageBoxHook previous = SetMessageBoxHook([&](const QString& text, unsigned int) {
        messages << text;
        return IDOK;
    });
    {
        CFailingView view;
        ShowView(view, 200, 100);
        view.MarkRedraw();
        // repaint() paints at once, so when it returns the paint-in-progress flag must already
        // have been cleared even though the draw threw.
        view.viewport()->repaint();
        QVERIFY(!g_paintInProgress);
        // Processing events lets the error report, made after the paint, reach the hook before the
        // view is destroyed.
        QCoreApplication::processEvents();
    }
    SetMessageBoxHook(previous);
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.first(), QStringLiteral("Encountered an improper argument."));

    CTestScrollView healthy;  // later paints work as before
    ShowView(healthy, 200, 100);
    healthy.MarkRedraw();
    const int draws = healthy.m_draws;
    healthy.viewport()->repaint();
    QCOMPARE(healthy.m_draws, draws + 1);
}

// QTEST_MAIN creates the application object and runs each private slot in the order it is
// declared.
QTEST_MAIN(ScrollViewEnhTest)
#include "ScrollViewEnhTest.moc"
