// The scrolling view base with flicker-free painting.
//
// A view draws its whole content into one off-screen surface shared by all
// views of the program (g_pSharedSurface, as large as the screen) and every
// paint copies only its update rectangle from the surface to the window; the
// background is never erased. A paint runs OnDraw only when the view's picture
// is stale (MarkRedraw), when another view drew into the surface since, or
// when the surface had to be made; otherwise it only copies.
//
// The scroll bars follow a total size that the derived view declares, with
// page and line steps. Totals above 32767 pixels are clamped to 32767 and the
// scroll position is scaled back to logical units. Scrolling never moves
// pixels: it invalidates the client area and the next paint draws it. The
// wheel scrolls vertically (with Shift horizontally) by the desktop's number
// of lines per notch; the arrow keys scroll by a line, Page Up and Page Down
// by a page, Home and End to the top and bottom (Ctrl+Home and Ctrl+End to
// the corners).
#pragma once

#include "platform/docview/DocView.h"

#include <QPoint>

class CDIBSurface;
class QPainter;

// The mapping mode of SetScrollSizes: one unit per pixel, y down.
constexpr int MM_TEXT = 1;

// Scroll codes of OnScroll (horizontal in the low byte, vertical in the high
// byte; 0xFF leaves that bar alone).
constexpr unsigned int SB_LINEUP = 0;
constexpr unsigned int SB_LINEDOWN = 1;
constexpr unsigned int SB_PAGEUP = 2;
constexpr unsigned int SB_PAGEDOWN = 3;
constexpr unsigned int SB_THUMBPOSITION = 4;
constexpr unsigned int SB_THUMBTRACK = 5;
constexpr unsigned int SB_TOP = 6;
constexpr unsigned int SB_BOTTOM = 7;
constexpr unsigned int SB_ENDSCROLL = 8;

class CScrollViewEnh;

// The one off-screen surface of all views: made by the first view (or by a
// paint that finds none) at the primary screen's size, never resized, never
// freed. Null while none could be made.
extern CDIBSurface* g_pSharedSurface;
// The view whose picture the surface holds; only compared, never followed.
extern const CScrollViewEnh* g_pSurfaceOwner;
// A paint of some view is running.
extern bool g_paintInProgress;

class CScrollViewEnh : public CView {
public:
    // Makes the shared surface when there is none yet (a failure leaves none).
    explicit CScrollViewEnh(QWidget* parent = nullptr);
    // Leaves the shared surface alone.
    ~CScrollViewEnh() override;

    // Declares the total size in pixels (mapMode is MM_TEXT) and the page
    // and line steps; a zero page extent takes a tenth of the total, a zero
    // line extent a tenth of the page. Extents of 32768 or more count as
    // 32767 pixels. Updates the bars.
    void SetScrollSizes(int mapMode, CSize total, const CSize& page = CSize{},
                        const CSize& line = CSize{});
    // Scroll position in the declared units, scaled back when the total was clamped.
    CPoint GetScrollPosition() const;
    // The two bar positions, pixels.
    CPoint GetDeviceScrollPosition() const;
    // Sets both bar positions and invalidates the whole client area; a
    // position that changes marks a redraw.
    void ScrollToDevicePosition(CPoint point);
    // Shows or hides each bar and sets its range and page for the client area.
    void UpdateBars();
    // Marks the picture stale so that the next paint runs OnDraw; does not invalidate.
    void MarkRedraw() { m_redrawNeeded = true; }
    // The picture is stale.
    bool IsRedrawNeeded() const { return m_redrawNeeded; }

    int GetMapMode() const { return m_mapMode; }
    CSize GetTotalSize() const { return m_totalLog; }
    CSize GetTotalDeviceSize() const { return m_totalDev; }
    CSize GetPageSize() const { return m_pageDev; }
    CSize GetLineSize() const { return m_lineDev; }
    // The bar of that orientation is shown.
    bool HasScrollBar(Qt::Orientation orientation) const;

    // Scrolls by a code (horizontal in the low byte, vertical in the high
    // byte) and a thumb position; true when a position would change. With
    // doScroll the positions change and the window repaints at once.
    virtual bool OnScroll(unsigned int scrollCode, unsigned int position, bool doScroll = true);
    // Scrolls by a change in pixels, clamped to the bars' limits; an axis
    // without a bar does not move. False when nothing would change; with
    // doScroll clear nothing changes either way.
    virtual bool OnScrollBy(CSize change, bool doScroll = true);
    // A horizontal or vertical bar event (code and thumb position).
    void OnHScroll(unsigned int code, unsigned int position);
    void OnVScroll(unsigned int code, unsigned int position);

    // Invalidates, then declares 750 x 512 with pages 25 x 25 and lines 1 x 1.
    void OnInitialUpdate() override;
    // Fills m_updateRect pale yellow and writes the greeting at (25, 25)
    // less the scroll position.
    void OnDraw(CDC* dc) override;

    // One paint: after OnDraw when the picture is stale (letting it fill the
    // whole client area), copies updateRect of the shared surface onto
    // target; the part of updateRect beyond the surface gets the plain
    // background. Without a surface nothing is drawn.
    void OnPaint(QPainter* target, const CRect& updateRect);

protected:
    // Marks a redraw and updates the bars for the new client size.
    virtual void OnSize();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    CRect m_updateRect;           // area that the current paint repaints (client coordinates)
    bool m_redrawNeeded = true;   // the next paint must run OnDraw
    int m_mapMode = 0;
    CSize m_totalLog;             // total as declared
    CSize m_totalDev;             // total in pixels, each extent at most 32767
    CSize m_pageDev;              // track-click step, pixels
    CSize m_lineDev;              // arrow-click step, pixels
    bool m_insideUpdate = false;  // UpdateBars is running
    QPoint m_wheelRest;           // wheel turns not yet scrolled (less than a notch)

private:
    CSize GetScrollBarSizes() const;
    bool GetTrueClientSize(CSize& client, CSize& barSizes) const;
    void GetScrollBarState(CSize client, bool& needH, bool& needV, CSize& range,
                           CPoint& moveTo, bool insideClient) const;
    void SetBar(Qt::Orientation orientation, bool show, int total, int page);
    int GetScrollLimit(Qt::Orientation orientation) const;
    void OnBarAction(Qt::Orientation orientation, int action);
    void DrawIntoSurface();
    void CopyFromSurface(QPainter* target, const CRect& rect);
};
