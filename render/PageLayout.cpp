#include "render/PageLayout.h"

#include "analysis/HMMLook.h"
#include "render/ModelPage.h"

namespace {

const char* const kWidthSample = "0000000";

}  // namespace

long long CPageLayout::ImageLeft(int state) const
{
    const long long pitch = static_cast<long long>(m_dimWidth) * m_dims + kPageLegendWidth;
    return m_labelWidth + static_cast<long long>(state) * pitch;
}

long long CPageLayout::ImageTop(int group) const
{
    const long long pitch = static_cast<long long>(m_gridSize) + kPageGroupGap + m_bandHeight;
    return kPageTitleHeight + static_cast<long long>(group) * pitch;
}

CPageLayout MakePageLayout(const CHMMLook& look, const CPageSettings& settings, int gridSize, CDC* dc)
{
    CPageLayout layout;
    layout.m_labelWidth = dc != nullptr ? dc->GetTextExtent(kWidthSample).cx : 0;
    layout.m_groups = settings.m_groupCount > 0 ? settings.m_groupCount : 0;
    layout.m_dims = layout.m_groups > 0 && look.m_modelSet.m_vecSize > 0
        ? look.m_modelSet.m_vecSize / layout.m_groups : 0;
    layout.m_gridSize = gridSize > 0 ? gridSize : 1;
    layout.m_dimWidth = settings.m_dimWidth;
    const int models = look.m_modelSet.m_models.GetSize();
    const int index = settings.m_selModel >= 0 && settings.m_selModel < models ? settings.m_selModel
                                                                                 : look.m_curModel;
    if (index >= 0 && index < models)
        layout.m_states = look.m_modelSet.m_models[index].m_states.GetSize();
    layout.m_bandHeight = settings.m_annotations && dc != nullptr ? AnnotationBandHeight(dc) : 0;
    return layout;
}

CPageHit HitTestPage(const CPageLayout& layout, CPoint point, CPoint scroll)
{
    CPageHit hit;
    const long long x = static_cast<long long>(point.x) + scroll.x;
    const long long y = static_cast<long long>(point.y) + scroll.y;
    if (layout.m_dims < 1 || layout.m_dimWidth < 1 || layout.m_states < 1 || layout.m_groups < 1)
        return hit;
    const long long pitchX = layout.ImageLeft(1) - layout.ImageLeft(0);
    const long long pitchY = layout.ImageTop(1) - layout.ImageTop(0);
    const long long dx = x - layout.m_labelWidth;
    const long long dy = y - kPageTitleHeight;
    if (dx < 0 || dy < 0)
        return hit;
    const long long state = dx / pitchX;
    const long long group = dy / pitchY;
    const long long inImageX = dx - state * pitchX;
    const long long inImageY = dy - group * pitchY;
    if (state >= layout.m_states || group >= layout.m_groups || inImageX >= layout.ImageWidth()
        || inImageY >= layout.m_gridSize)
        return hit;
    const int strip = static_cast<int>(inImageX / layout.m_dimWidth);
    hit.state = static_cast<int>(state);
    hit.group = static_cast<int>(group);
    hit.dim = hit.group * layout.m_dims + strip;
    hit.gridRow = layout.m_gridSize - 1 - static_cast<int>(inImageY);
    hit.column = static_cast<int>(inImageX) - strip * layout.m_dimWidth;
    return hit;
}
