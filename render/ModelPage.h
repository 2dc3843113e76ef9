// The layout of one model page: per dimension group a row of state images
// (one per emitting state), the group's range labels at the left and a title
// at the top left. One piece of code for the view, printing and export.
#pragma once

#include "analysis/HMMLook.h"
#include "platform/gdi/Gdi.h"
#include "render/PageAnnotations.h"
#include "render/PageLayout.h"

class CDIBSurface;
class CHmmProbPainter;
struct CDifferencePage;

// A view's page settings, with their defaults.
struct CPageSettings {
    int m_dimWidth = 30;            // pixel width of one dimension's strip
    int m_groupCount = 3;           // dimension groups drawn one under another
    int m_selModel = 0;             // model shown
    COLORREF m_textColor = 0xffffff;
    COLORREF m_backColor = 0;
    bool m_inverted = false;
    bool m_showMeans = true;
    // Every strip on its own dimension's range instead of its group's
    // unified one (the look's ranges follow the page that draws).
    bool m_rangePerDimension = false;
    // State numbers, component counts, durations and weight bars above the
    // state columns, the transition grid beside the title, dimension indices
    // under each group: in the margins, which grow to hold them.
    bool m_annotations = false;
    // Rows above the first group's images, where the title is written.
    int m_titleHeight = kPageTitleHeight;
    // The page goes to a device of its own through dc (a printer): each
    // image is prepared in the surface and copied to dc, with its separator
    // line, mean ticks and zero points drawn over it as rectangles.
    bool m_printing = false;
};

// Where a drawing puts the page on its surface: the page point that lands
// on the surface's top-left corner (a view's scroll position), and the
// surface rectangle that is seen. Images wholly outside that rectangle are
// not prepared, and of the others only the rows inside it. The default puts the page's corner at the surface's corner
// and sees the whole surface (printing, export).
struct CPagePlacement {
    CPoint m_scroll;
    CRect m_visible{0, 0, 0x7fffffff, 0x7fffffff};
};

// The view's OnDraw body: fills updateRect with the background colour,
// flushes, sets a transparent background and draws the page.
void DrawPage(CHMMLook& look, const CPageSettings& settings, CHmmProbPainter& painter,
              CDIBSurface* surface, CDC* dc, const CRect& updateRect,
              const CPagePlacement& placement = {}, const CDifferencePage* difference = nullptr);

// What the view shows while the grids of the page are being computed: fills
// updateRect with the background colour and writes the page's title and
// line under it, moved by the placement's scroll position.
void DrawPendingPage(const CHMMLook& look, const CPageSettings& settings, CDC* dc,
                     const CRect& updateRect, const CPagePlacement& placement, const std::string& line);

// Draws the page: recomputes the grids of the chosen model, paints the
// images straight into surface, and writes labels and title through dc
// (which must draw into the same surface), all moved up and left by the
// placement's scroll position. Nothing without a surface. With a difference
// that can be drawn (DifferenceDrawable), each image shows the page
// model's density less A's model's on the same grid points, in the colours
// of the diverging palette, each group row on its own scale, with the key
// right of the images and the files named under them.
void DrawModelPage(CHMMLook& look, const CPageSettings& settings, CHmmProbPainter& painter,
                   CDIBSurface* surface, CDC* dc, const CPagePlacement& placement = {},
                   const CDifferencePage* difference = nullptr);

// The size in pixels that a page of the look's current grid size needs
// (title, images, ramp bands, labels, annotations, and the key of a
// difference that can be drawn), measured with dc's font.
CSize ModelPageExtent(const CHMMLook& look, const CPageSettings& settings, CDC* dc,
                      const CDifferencePage* difference = nullptr);

// The model a page shows: the chosen one (selModel) when it exists, else
// the look's current one; -1 when neither exists.
int PageModelIndex(const CHMMLook& look, int selModel);

// The page's dimension groups: none for a group count below 1; the look's
// groups once its analysis is prepared (from the parameter kind, or as even
// as possible); before that m_groupCount groups of V / m_groupCount
// dimensions.
CArray<CDimGroup> PageGroups(const CHMMLook& look, const CPageSettings& settings);

// The annotation of the page that settings give at gridSize under point of
// a window showing the page scrolled to scroll, measured with dc's font:
// a weight bar, a transition cell or a state's duration; nothing on a page
// without annotations.
CAnnotationHit HitTestPageAnnotations(const CHMMLook& look, const CPageSettings& settings, int gridSize, CDC* dc,
                                      CPoint point, CPoint scroll = CPoint{});
