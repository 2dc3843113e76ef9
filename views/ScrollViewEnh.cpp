#include "views/ScrollViewEnh.h"

#include "platform/core/Array.h"
#include "platform/docview/Seams.h"
#include "render/DIB.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

CDIBSurface* g_pSharedSurface = nullptr;
const CScrollViewEnh* g_pSurfaceOwner = nullptr;
bool g_paintInProgress = false;

namespace {

constexpr int kMaxDeviceExtent = 32767;
constexpr int kPaintWaitSleeps = 21;
constexpr int kPaintWaitMs = 55;
constexpr int kWheelNotch = 120;  // angle delta of one wheel notch

// Makes the shared surface at the primary screen's size; false when no
// screen is known or the surface cannot be made.
bool MakeSharedSurface()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QSize size = screen->size();
    auto surface = std::make_unique<CDIBSurface>();
    if (!surface->Create(size.width(), size.height(), nullptr))
        return false;
    g_pSharedSurface = surface.release();
    return true;
}

QRect ToQRect(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

CRect ToCRect(const QRect& r)
{
    return CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Waits for a paint in progress: 21 sleeps of 55 ms at most; true when it ended.
bool WaitForOtherPaint()
{
    for (int i = 0; g_paintInProgress && i < kPaintWaitSleeps; ++i)
        QThread::msleep(kPaintWaitMs);
    return !g_paintInProgress;
}

// Clears g_paintInProgress on every way out of a paint.
struct PaintFlagGuard {
    PaintFlagGuard() { g_paintInProgress = true; }
    ~PaintFlagGuard() { g_paintInProgress = false; }
    PaintFlagGuard(const PaintFlagGuard&) = delete;
    PaintFlagGuard& operator=(const PaintFlagGuard&) = delete;
};

// Reports an error that a drawing raised, once the paint is over; while one
// report is showing, further ones are dropped.
void ReportDrawingError(const QString& text)
{
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    QTimer::singleShot(0, [text] {
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
        showing = false;
    });
}

}  // namespace

CScrollViewEnh::CScrollViewEnh(QWidget* parent) : CView(parent)
{
    if (!g_pSharedSurface)
        MakeSharedSurface();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Vertical, action); });
}

CScrollViewEnh::~CScrollViewEnh() = default;

// ---- scroll sizes and positions ----------------------------------------------

void CScrollViewEnh::SetScrollSizes(int mapMode, CSize total, const CSize& page, const CSize& line)
{
    const int oldMapMode = m_mapMode;
    m_mapMode = mapMode;
    m_totalLog = total;

    m_totalDev = total;
    if (m_totalDev.cx >= kMaxDeviceExtent + 1)
        m_totalDev.cx = kMaxDeviceExtent;
    if (m_totalDev.cy >= kMaxDeviceExtent + 1)
        m_totalDev.cy = kMaxDeviceExtent;
    m_pageDev = page;
    m_lineDev = line;

    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;

    UpdateBars();
    if (m_mapMode != oldMapMode)
        Invalidate();
}

CPoint CScrollViewEnh::GetDeviceScrollPosition() const
{
    return CPoint{horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

CPoint CScrollViewEnh::GetScrollPosition() const
{
    CPoint pt = GetDeviceScrollPosition();
    // Division first, in double precision, truncated: 40000 / 32767 * 16000 = 19531.
    if (m_totalLog.cx != m_totalDev.cx && m_totalDev.cx != 0)
        pt.x = static_cast<int>(double(m_totalLog.cx) / m_totalDev.cx * pt.x);
    if (m_totalLog.cy != m_totalDev.cy && m_totalDev.cy != 0)
        pt.y = static_cast<int>(double(m_totalLog.cy) / m_totalDev.cy * pt.y);
    return pt;
}

void CScrollViewEnh::ScrollToDevicePosition(CPoint point)
{
    // A position that changes comes back through scrollContentsBy, which
    // marks the redraw.
    horizontalScrollBar()->setValue(point.x);
    verticalScrollBar()->setValue(point.y);
    Invalidate();
}

bool CScrollViewEnh::HasScrollBar(Qt::Orientation orientation) const
{
    const Qt::ScrollBarPolicy policy = orientation == Qt::Horizontal
                                           ? horizontalScrollBarPolicy()
                                           : verticalScrollBarPolicy();
    return policy == Qt::ScrollBarAlwaysOn;
}

// ---- bars ---------------------------------------------------------------------

CSize CScrollViewEnh::GetScrollBarSizes() const
{
    // The room that the scroll area's layout gives a shown bar.
    return CSize{verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height()};
}

bool CScrollViewEnh::GetTrueClientSize(CSize& client, CSize& barSizes) const
{
    const QSize size = viewport()->size();
    client = CSize{size.width(), size.height()};
    barSizes = GetScrollBarSizes();
    if (barSizes.cx != 0 && HasScrollBar(Qt::Vertical))
        client.cx += barSizes.cx;
    if (barSizes.cy != 0 && HasScrollBar(Qt::Horizontal))
        client.cy += barSizes.cy;
    return client.cx > barSizes.cx && client.cy > barSizes.cy;
}

void CScrollViewEnh::GetScrollBarState(CSize client, bool& needH, bool& needV, CSize& range,
                                       CPoint& moveTo, bool insideClient) const
{
    const CSize bars = GetScrollBarSizes();
    range = CSize{m_totalDev.cx - client.cx, m_totalDev.cy - client.cy};
    moveTo = GetDeviceScrollPosition();

    needH = range.cx > 0;
    if (!needH)
        moveTo.x = 0;
    else if (insideClient)
        range.cy += bars.cy;

    needV = range.cy > 0;
    if (!needV)
        moveTo.y = 0;
    else if (insideClient)
        range.cx += bars.cx;

    if (needV && !needH && range.cx > 0) {
        needH = true;
        range.cy += bars.cy;
    }
    if (range.cx > 0 && moveTo.x >= range.cx)
        moveTo.x = range.cx;
    if (range.cy > 0 && moveTo.y >= range.cy)
        moveTo.y = range.cy;
}

void CScrollViewEnh::SetBar(Qt::Orientation orientation, bool show, int total, int page)
{
    const bool horizontal = orientation == Qt::Horizontal;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontal)
        setHorizontalScrollBarPolicy(policy);
    else
        setVerticalScrollBarPolicy(policy);
    if (!show) {
        bar->setRange(0, 0);
        return;
    }
    // The view scrolls from 0 to total - page: the last position shows the
    // end of the surface at the window's far edge.
    bar->setRange(0, std::max(0, total - page));
    bar->setPageStep(std::max(1, page));
    bar->setSingleStep(std::max(1, horizontal ? m_lineDev.cx : m_lineDev.cy));
}

int CScrollViewEnh::GetScrollLimit(Qt::Orientation orientation) const
{
    return orientation == Qt::Horizontal ? horizontalScrollBar()->maximum()
                                         : verticalScrollBar()->maximum();
}

void CScrollViewEnh::UpdateBars()
{
    if (m_insideUpdate)
        return;
    m_insideUpdate = true;

    CSize client;
    CSize barSizes;
    if (!GetTrueClientSize(client, barSizes)) {
        const QSize size = viewport()->size();
        if (size.width() > 0 && size.height() > 0) {
            SetBar(Qt::Horizontal, false, 0, 0);
            SetBar(Qt::Vertical, false, 0, 0);
        }
        m_insideUpdate = false;
        return;
    }

    bool needH = false;
    bool needV = false;
    CSize range;
    CPoint moveTo;
    GetScrollBarState(client, needH, needV, range, moveTo, true);
    if (needH)
        client.cy -= barSizes.cy;
    if (needV)
        client.cx -= barSizes.cx;

    ScrollToDevicePosition(moveTo);
    SetBar(Qt::Horizontal, needH, m_totalDev.cx, client.cx);
    SetBar(Qt::Vertical, needV, m_totalDev.cy, client.cy);
    m_insideUpdate = false;
}

// ---- scrolling ----------------------------------------------------------------

void CScrollViewEnh::OnHScroll(unsigned int code, unsigned int position)
{
    OnScroll((code & 0xFF) | 0xFF00u, position, true);
}

void CScrollViewEnh::OnVScroll(unsigned int code, unsigned int position)
{
    OnScroll(((code & 0xFF) << 8) | 0xFFu, position, true);
}

namespace {

// The new position for one bar's scroll code.
int ScrolledPosition(unsigned int code, int current, unsigned int thumb, int line, int page)
{
    switch (code) {
    case SB_LINEUP: return current - line;
    case SB_LINEDOWN: return current + line;
    case SB_PAGEUP: return current - page;
    case SB_PAGEDOWN: return current + page;
    case SB_THUMBTRACK: return static_cast<int>(thumb & 0xFFFF);
    case SB_TOP: return 0;
    case SB_BOTTOM: return INT_MAX;
    default: return current;
    }
}

}  // namespace

bool CScrollViewEnh::OnScroll(unsigned int scrollCode, unsigned int position, bool doScroll)
{
    const CPoint old = GetDeviceScrollPosition();
    const int x = ScrolledPosition(scrollCode & 0xFF, old.x, position, m_lineDev.cx, m_pageDev.cx);
    const int y =
        ScrolledPosition((scrollCode >> 8) & 0xFF, old.y, position, m_lineDev.cy, m_pageDev.cy);
    const bool result = OnScrollBy(CSize{x - old.x, y - old.y}, doScroll);
    if (result && doScroll)
        viewport()->repaint();
    return result;
}

bool CScrollViewEnh::OnScrollBy(CSize change, bool doScroll)
{
    if (!HasScrollBar(Qt::Vertical))
        change.cy = 0;
    if (!HasScrollBar(Qt::Horizontal))
        change.cx = 0;

    const CPoint old = GetDeviceScrollPosition();
    const auto clampTo = [](long long v, int limit) {
        return static_cast<int>(std::clamp<long long>(v, 0, std::max(0, limit)));
    };
    const int x = clampTo(static_cast<long long>(old.x) + change.cx, GetScrollLimit(Qt::Horizontal));
    const int y = clampTo(static_cast<long long>(old.y) + change.cy, GetScrollLimit(Qt::Vertical));
    if (x == old.x && y == old.y)
        return false;

    if (doScroll) {
        MarkRedraw();
        Invalidate();
        if (x != old.x)
            horizontalScrollBar()->setValue(x);
        if (y != old.y)
            verticalScrollBar()->setValue(y);
    }
    return true;
}

void CScrollViewEnh::OnBarAction(Qt::Orientation orientation, int action)
{
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    unsigned int code = 0;
    unsigned int position = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        position = static_cast<unsigned int>(bar->sliderPosition());
        break;
    default: return;
    }
    // The bar has already stepped its slider; put it back so that OnScroll
    // alone decides where the bar goes.
    bar->setSliderPosition(bar->value());
    if (orientation == Qt::Horizontal)
        OnHScroll(code, position);
    else
        OnVScroll(code, position);
}

void CScrollViewEnh::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // A bar position changed: the picture moves with it. No pixels are
    // scrolled; the next paint draws the client area.
    MarkRedraw();
    Invalidate();
}

// ---- window events ------------------------------------------------------------

void CScrollViewEnh::OnSize()
{
    MarkRedraw();
    UpdateBars();
}

void CScrollViewEnh::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    OnSize();
}

void CScrollViewEnh::wheelEvent(QWheelEvent* event)
{
    // Vertical wheel: up and down; Shift turns it into the horizontal wheel.
    QPoint pixels = event->pixelDelta();
    QPoint angle = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        pixels = pixels.transposed();
        angle = angle.transposed();
    }
    CSize change;
    if (!pixels.isNull()) {
        // A touchpad moves the page by as many pixels as it reports.
        change = CSize{-pixels.x(), -pixels.y()};
    } else {
        // A wheel notch (120 eighths of a degree) scrolls the desktop's
        // number of lines; finer wheels add up until they make a notch.
        m_wheelRest += angle;
        const QPoint notches(m_wheelRest.x() / kWheelNotch, m_wheelRest.y() / kWheelNotch);
        m_wheelRest -= notches * kWheelNotch;
        const int lines = std::max(1, QApplication::wheelScrollLines());
        change = CSize{-notches.x() * lines * std::max(1, m_lineDev.cx),
                       -notches.y() * lines * std::max(1, m_lineDev.cy)};
    }
    if (change.cx != 0 || change.cy != 0)
        OnScrollBy(change, true);
    event->accept();
}

void CScrollViewEnh::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys scroll by a line, Page Up and Page Down by a page, Home
    // and End to the top and the bottom (with Ctrl also to the left and the
    // right edge). Other keys go on to the frame's shortcuts.
    constexpr unsigned int kNone = 0xFF;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (ctrl && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // Ctrl+Page Up and Down step through the models; one that reaches the
        // view found no model to step to and must not scroll the page.
        event->accept();
        return;
    }
    unsigned int horizontal = kNone;
    unsigned int vertical = kNone;
    switch (event->key()) {
    case Qt::Key_Up: vertical = SB_LINEUP; break;
    case Qt::Key_Down: vertical = SB_LINEDOWN; break;
    case Qt::Key_Left: horizontal = SB_LINEUP; break;
    case Qt::Key_Right: horizontal = SB_LINEDOWN; break;
    case Qt::Key_PageUp: vertical = SB_PAGEUP; break;
    case Qt::Key_PageDown: vertical = SB_PAGEDOWN; break;
    case Qt::Key_Home:
        vertical = SB_TOP;
        horizontal = ctrl ? SB_TOP : kNone;
        break;
    case Qt::Key_End:
        vertical = SB_BOTTOM;
        horizontal = ctrl ? SB_BOTTOM : kNone;
        break;
    default: event->ignore(); return;
    }
    if (event->modifiers().testFlag(Qt::AltModifier)) {
        event->ignore();
        return;
    }
    OnScroll(horizontal | (vertical << 8), 0, true);
    event->accept();
}

void CScrollViewEnh::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize{750, 512}, CSize{25, 25}, CSize{1, 1});
}

void CScrollViewEnh::OnDraw(CDC* dc)
{
    dc->FillSolidRect(m_updateRect, RGB(255, 255, 200));
    const CPoint p = GetScrollPosition();
    dc->TextOut(25 - p.x, 25 - p.y,
                "Greetings to new technologies !!! -- Double buffer - no flicking !!!");
}

// ---- painting -----------------------------------------------------------------

void CScrollViewEnh::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    try {
        OnPaint(&painter, ToCRect(event->rect()));
    } catch (const CInvalidArgException&) {
        ReportDrawingError(QStringLiteral("Encountered an improper argument."));
    } catch (const std::exception& e) {
        ReportDrawingError(QString::fromLocal8Bit(e.what()));
    }
}

void CScrollViewEnh::OnPaint(QPainter* target, const CRect& updateRect)
{
    if (!WaitForOtherPaint()) {
        // The area is painted by a later paint.
        QPointer<QWidget> area = viewport();
        const QRect rect = ToQRect(updateRect);
        QTimer::singleShot(0, [area, rect] {
            if (area)
                area->update(rect);
        });
        return;
    }
    const PaintFlagGuard guard;
    m_updateRect = updateRect;
    const bool copyOnly = g_pSurfaceOwner == this && !m_redrawNeeded && g_pSharedSurface;
    if (!copyOnly) {
        if (!g_pSharedSurface && !MakeSharedSurface())
            return;
        g_pSurfaceOwner = this;
        DrawIntoSurface();
        m_redrawNeeded = false;
    }
    CopyFromSurface(target, updateRect);
}

void CScrollViewEnh::DrawIntoSurface()
{
    CDC* dc = g_pSharedSurface->GetMemDC();
    if (!dc)
        return;
    // The whole client area is drawn, so that no pixels of the view that drew
    // before show through in a later copy of another part of this view.
    const CRect paintRect = m_updateRect;
    const QSize client = viewport()->size();
    m_updateRect = CRect{0, 0, client.width(), client.height()};
    struct Restore {
        CRect& target;
        CRect value;
        ~Restore() { target = value; }
    } restore{m_updateRect, paintRect};
    OnDraw(dc);
    dc->Flush();
}

void CScrollViewEnh::CopyFromSurface(QPainter* target, const CRect& rect)
{
    const QRect wanted = ToQRect(rect);
    const QRect surfaceRect(0, 0, g_pSharedSurface->GetWidth(), std::abs(g_pSharedSurface->GetHeight()));
    const QRect inside = wanted & surfaceRect;
    if (!inside.isEmpty()) {
        g_pSharedSurface->BlitTo(target, inside.x(), inside.y(), inside.width(), inside.height(),
                                 inside.x(), inside.y());
    }
    // Beyond the surface (a window larger than the screen it was made for):
    // plain background.
    const QColor background = viewport()->palette().color(viewport()->backgroundRole());
    for (const QRect& part : QRegion(wanted).subtracted(QRegion(surfaceRect)))
        target->fillRect(part, background);
}
