// Where the parts of a model page lie, and what lies under a point of it.
// One description of the page's geometry for drawing, annotating and
// reading the page under the mouse.
#pragma once

#include "platform/gdi/Gdi.h"

#include <vector>

class CHMMLook;
struct CPageSettings;

// Images start this far below the top (the title row) unless the page's
// settings say otherwise.
constexpr int kPageTitleHeight = 17;

// The geometry of one page, in page pixels from its top-left corner.
struct CPageLayout {
    int m_labelWidth = 0;   // W: width of "0000000", the margin left of the images
    int m_dims = 0;         // D: dimensions of the widest group
    int m_gridSize = 1;     // G: pixel rows of an image
    int m_states = 0;       // emitting states of the page's model
    int m_groups = 0;       // dimension groups, one under another
    int m_dimWidth = 30;    // pixel width of a strip
    int m_bandHeight = 0;   // annotation band under each group; 0 on the bare page
    int m_titleHeight = kPageTitleHeight;  // rows above the first group's images
    // First dimension and number of dimensions of each group; empty: every
    // group has D dimensions, group g starting at g * D.
    std::vector<int> m_groupFirst;
    std::vector<int> m_groupDims;

    // Dimensions of group and its first dimension.
    int GroupDims(int group) const;
    int GroupFirst(int group) const;
    // Width of one state's column: strip width * D + 10, the same in every
    // group row.
    long long ColumnPitch() const;
    // Left edge of state's image in group: W + state * ColumnPitch(), the
    // same x in every group row (a narrower group is padded on its right,
    // after its ramp band).
    long long ImageLeft(int state, int group = 0) const;
    // Top edge of group's images: title + group * (G + 5 + band).
    long long ImageTop(int group) const;
    // Width of an image of group (its strips), without the ramp band after it.
    int ImageWidth(int group = 0) const { return m_dimWidth * GroupDims(group); }
    // Right edge of the images: the last state's ramp band in the widest group.
    long long ImagesRight() const;
    // Bottom of the images: the last group's separator line, or with
    // annotations the last group's band.
    long long ImagesBottom() const;
};

// Rows from the end of one group's images to the next group's (separator
// line and background), and the width of the ramp band after each image.
constexpr int kPageGroupGap = 5;
constexpr int kPageLegendWidth = 10;

// The layout of the page that settings give for look's chosen model (else
// its current one) at gridSize, measured with dc's font (none: W = 0).
CPageLayout MakePageLayout(const CHMMLook& look, const CPageSettings& settings, int gridSize, CDC* dc);

// What lies under a page point: a pixel of a state image.
struct CPageHit {
    int state = -1;    // state index (the file's state number less 2); -1: no image
    int group = -1;    // dimension group
    int dim = -1;      // dimension (the group's first + strip)
    int gridRow = -1;  // grid point: 0 at the image's bottom row, G - 1 at its top
    int column = -1;   // pixel column inside the strip
};

// The image pixel under point, given in the coordinates of the window that
// shows the page with its top-left corner scrolled to scroll (page point =
// point + scroll). Nothing (state -1) on margins, ramp bands, separators
// and labels.
CPageHit HitTestPage(const CPageLayout& layout, CPoint point, CPoint scroll = CPoint{});
