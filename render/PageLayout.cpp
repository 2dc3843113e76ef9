/*
 * Computes a model page's pixel geometry from the look, the page settings and the device context's
 * font, and maps a window point back to the state-image pixel under it. MakePageLayout fills a
 * CPageLayout once, and the edge methods derive every position from its fields. HitTestPage
 * inverts those same formulas through ImageTop and ImageLeft, so drawing and hit testing agree as
 * long as both use them.
 */
#include "render/PageLayout.h"

#include "analysis/HMMLook.h"
#include "render/ModelPage.h"
#include "render/PageAnnotations.h"

#include <algorithm>
#include <cstddef>

namespace {

// Measured with the device context's font in MakePageLayout to give the label margin left of the
// images.
const char* const kWidthSample = "0000000";

}  // namespace

int CPageLayout::GroupDims(int group) const
{
    // Out-of-range groups, and layouts built without per-group vectors, fall back to the widest
    // group's count.
    if (group >= 0 && static_cast<std::size_t>(group) < m_groupDims.size())
        return m_groupDims[static_cast<std::size_t>(group)];
    return m_dims;
}

int CPageLayout::GroupFirst(int group) const
{
    if (group >= 0 && static_cast<std::size_t>(group) < m_groupFirst.size())
        return m_groupFirst[static_cast<std::size_t>(group)];
    // Without recorded starts, groups are consecutive blocks of D: with D = 4, group 2 starts at
    // dimension 8.
    return group * m_dims;
}

long long CPageLayout::ImageLeft(int state, int /*group*/) const
{
    // Every group row keeps the widest group's pitch: state s starts at the
    // same x in every row, a narrower group's image padded on its right.
    return m_labelWidth + static_cast<long long>(state) * ColumnPitch();
}

long long CPageLayout::ColumnPitch() const
{
    // Example: strips 30 wide and D = 3 give 30 * 3 + 10 = 100 pixels per state.
    return static_cast<long long>(m_dimWidth) * m_dims + kPageLegendWidth;
}

long long CPageLayout::ImageTop(int group) const
{
    // Example: title 17, G = 100 and no band put group 1's images at 17 + 1 * 105 = 122.
    const long long pitch = static_cast<long long>(m_gridSize) + kPageGroupGap + m_bandHeight;
    return m_titleHeight + static_cast<long long>(group) * pitch;
}

long long CPageLayout::ImagesRight() const
{
    return m_labelWidth + static_cast<long long>(m_states) * ColumnPitch();
}

long long CPageLayout::ImagesBottom() const
{
    // Without a band, one row is still added for the separator line below the last group.
    return ImageTop(m_groups - 1) + m_gridSize + (m_bandHeight > 0 ? m_bandHeight : 1);
}

CPageLayout MakePageLayout(const CHMMLook& look, const CPageSettings& settings, int gridSize, CDC* dc)
{
    CPageLayout layout;
    // With no device context the margin stays 0.
    layout.m_labelWidth = dc != nullptr ? dc->GetTextExtent(kWidthSample).cx : 0;
    layout.m_titleHeight = settings.m_titleHeight;
    const CArray<CDimGroup> groups = PageGroups(look, settings);
    layout.m_groups = groups.GetSize();
    for (const CDimGroup& group : groups) {
        layout.m_groupFirst.push_back(group.m_first);
        layout.m_groupDims.push_back(group.m_count);
        layout.m_dims = std::max(layout.m_dims, group.m_count);
    }
    // A grid size below 1 is raised to 1, which keeps the vertical pitch and the hit test's row
    // arithmetic positive.
    layout.m_gridSize = gridSize > 0 ? gridSize : 1;
    layout.m_dimWidth = settings.m_dimWidth;
    const int index = PageModelIndex(look, settings.m_selModel);
    // When no model is found, the page has no states, which HitTestPage treats as no hit.
    if (index >= 0)
        layout.m_states = look.m_modelSet.m_models[index].m_states.GetSize();
    layout.m_bandHeight = settings.m_annotations && dc != nullptr ? AnnotationBandHeight(dc) : 0;
    // The weight bars and the transition grid need rows of their own above
    // the images.
    if (settings.m_annotations && dc != nullptr && index >= 0)
        layout.m_titleHeight = AnnotatedTitleHeight(&look.m_modelSet.m_models[index], dc, settings.m_titleHeight);
    return layout;
}

CPageHit HitTestPage(const CPageLayout& layout, CPoint point, CPoint scroll)
{
    CPageHit hit;
    const long long x = static_cast<long long>(point.x) + scroll.x;
    const long long y = static_cast<long long>(point.y) + scroll.y;
    // A layout with no dimensions, strips, states or groups has no image pixels; this also keeps
    // the strip division below from dividing by zero.
    if (layout.m_dims < 1 || layout.m_dimWidth < 1 || layout.m_states < 1 || layout.m_groups < 1)
        return hit;
    // Pitches are taken as differences of ImageTop and ImageLeft, so this inverse follows the
    // drawing formulas.
    const long long pitchY = layout.ImageTop(1) - layout.ImageTop(0);
    const long long dx = x - layout.m_labelWidth;
    const long long dy = y - layout.m_titleHeight;
    if (dx < 0 || dy < 0)
        return hit;
    const long long group = dy / pitchY;
    const long long inImageY = dy - group * pitchY;
    // Beyond the last group, or in an image's separator gap or annotation band.
    if (group >= layout.m_groups || inImageY >= layout.m_gridSize)
        return hit;
    const int g = static_cast<int>(group);
    if (layout.GroupDims(g) < 1)
        return hit;
    const long long pitchX = layout.ImageLeft(1, g) - layout.ImageLeft(0, g);
    const long long state = dx / pitchX;
    const long long inImageX = dx - state * pitchX;
    // Columns past the group's strips are its right padding or its ramp band.
    if (state >= layout.m_states || inImageX >= layout.ImageWidth(g))
        return hit;
    // Example: W 50, title 17, G 100, no band, strips 30, D 3, equal groups, two states, point
    // (185, 140): dx 135, dy 123, group 1 with inImageY 18, state 1 with inImageX 35, strip 1,
    // dimension 4, grid row 81, column 5.
    const int strip = static_cast<int>(inImageX / layout.m_dimWidth);
    hit.state = static_cast<int>(state);
    hit.group = g;
    hit.dim = layout.GroupFirst(g) + strip;
    hit.gridRow = layout.m_gridSize - 1 - static_cast<int>(inImageY);
    hit.column = static_cast<int>(inImageX) - strip * layout.m_dimWidth;
    return hit;
}
