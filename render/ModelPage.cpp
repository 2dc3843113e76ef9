#include "render/ModelPage.h"

#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/ProbPainter.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kTitleHeight = 17;   // images start this far below the top
constexpr int kGroupGap = 5;       // from one group's top to the next: G + 5
constexpr int kLegendWidth = 10;   // ramp band after each image
const char* const kWidthSample = "0000000";

// The model that a page of settings shows: the chosen one when it exists,
// else the look's current one; nullptr when neither exists.
const CHMMModel* PageModel(const CHMMLook& look, int selModel)
{
    const int count = look.m_modelSet.m_models.GetSize();
    int index = look.m_curModel;
    if (selModel >= 0 && selModel < count)
        index = selModel;
    return index >= 0 && index < count ? &look.m_modelSet.m_models[index] : nullptr;
}

// The page's dimension groups: none for a group count below 1; the look's
// groups once its analysis is prepared; before that m_groupCount groups of
// V / m_groupCount dimensions.
CArray<CDimGroup> PageGroups(const CHMMLook& look, const CPageSettings& settings)
{
    if (settings.m_groupCount < 1)
        return {};
    if (!look.m_groups.IsEmpty())
        return look.m_groups;
    CArray<CDimGroup> groups;
    const int dims = look.m_modelSet.m_vecSize < 1 ? 0 : look.m_modelSet.m_vecSize / settings.m_groupCount;
    for (int gi = 0; gi < settings.m_groupCount; ++gi)
        groups.Add(CDimGroup{gi * dims, dims, dims});
    return groups;
}

int LookGridSize(const CHMMLook& look)
{
    return std::clamp(look.m_gridSize, 1, kMaxGridSize);
}

int GroupTop(int group, int gridSize)
{
    const long long top = kTitleHeight + static_cast<long long>(group) * (gridSize + kGroupGap);
    return static_cast<int>(std::min<long long>(top, 0x7fffffff));
}

std::string FormatNumber(const char* format, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

// "   name (K mixes)    ", or a title saying why the page shows no images.
std::string PageTitle(const CHMMModel* model)
{
    if (model == nullptr)
        return "   (no model)    ";
    if (model->m_states.IsEmpty())
        return "   " + model->m_name + " (no emitting states)    ";
    const int mixes = model->m_states[0].m_mixes.GetSize();
    return "   " + model->m_name + " (" + std::to_string(mixes) + " mixes)    ";
}

// The selected font with its height moved 3 pixels (or points) towards zero.
QFont LabelFont(const QFont& font)
{
    QFont label = font;
    if (font.pixelSize() > 0)
        label.setPixelSize(std::max(1, font.pixelSize() - 3));
    else if (font.pointSizeF() > 0)
        label.setPointSizeF(std::max(1.0, font.pointSizeF() - 3.0));
    return label;
}

// Writes text with its right edge at W - 1.
void RightAligned(CDC* dc, int width, int y, const std::string& text)
{
    dc->TextOut(width - dc->GetTextExtent(text).cx - 1, y, text);
}

// The range labels of one group: its first dimension's ends, and in brackets
// its last dimension's ends when they differ.
void DrawGroupLabels(const CHMMLook& look, CDC* dc, int top, int gridSize, int first, int last,
                     int width)
{
    const CArray<float>& ranges = look.m_ranges;
    if (first < 0 || last < first || ranges.GetSize() < 2 * (last + 1))
        return;
    const QFont kept = dc->SelectFont(LabelFont(dc->GetCurrentFont()));
    const float lo = ranges[2 * first];
    const float hi = ranges[2 * first + 1];
    const float lo2 = ranges[2 * last];
    const float hi2 = ranges[2 * last + 1];
    const std::string hiText = FormatNumber("%.2f", hi);
    const std::string loText = FormatNumber("%.2f", lo);
    RightAligned(dc, width, top, hiText);
    RightAligned(dc, width, top + gridSize - dc->GetTextExtent(loText).cy, loText);
    if (!(lo == lo2) || !(hi == hi2)) {
        const std::string hi2Text = FormatNumber("(%.2f)", hi2);
        const std::string lo2Text = FormatNumber("(%.2f)", lo2);
        RightAligned(dc, width, top + dc->GetTextExtent(hi2Text).cy, hi2Text);
        RightAligned(dc, width, top + gridSize - 2 * dc->GetTextExtent(lo2Text).cy - 2, lo2Text);
    }
    dc->SelectFont(kept);
}

// Width in pixels as the painter sees it: whole pixels of a padded row.
int SurfaceWidth(const CDIBSurface* surface)
{
    const int bytesPerPixel = surface->GetInfo()->bmiHeader.biBitCount / 8;
    return bytesPerPixel > 0 ? surface->GetRowBytes() / bytesPerPixel : 0;
}

// Paints the images of one group, one per state. False when a state's grid
// cannot be had: the drawing stops there.
bool PaintGroup(CHMMLook& look, const CPageSettings& settings, CHmmProbPainter& painter,
                CDIBSurface* surface, int group, const CDimGroup& dimGroup, int states, int width,
                int* gridSize)
{
    const int first = dimGroup.m_first;
    const int dims = dimGroup.m_count;
    for (int st = 0; st < states; ++st) {
        float* grid = look.GetStateGrid(st, gridSize);
        if (grid == nullptr)
            return false;
        if (dims < 1)
            continue;  // the painter refuses an empty block
        const long long originX =
            width + static_cast<long long>(st) * (settings.m_dimWidth * dims + kLegendWidth);
        const int originY = GroupTop(group, *gridSize);
        // An image that starts beyond the surface's right or bottom edge
        // shows nothing; preparing it would only cost time (a model of many
        // states would prepare thousands of hidden images per drawing).
        if (originX >= SurfaceWidth(surface) || originY >= surface->GetHeight())
            continue;
        painter.AttachSurface(surface);
        painter.m_stripWidth = settings.m_dimWidth;
        painter.m_legendWidth = kLegendWidth;
        painter.m_originX = static_cast<int>(originX);
        painter.m_originY = originY;
        const float* block = grid + static_cast<std::ptrdiff_t>(first) * *gridSize;
        if (painter.SetGrid(block, dims, *gridSize, &look, st, first) == 0)
            painter.Paint();
    }
    return true;
}

}  // namespace

void DrawPage(CHMMLook& look, const CPageSettings& settings, CHmmProbPainter& painter,
              CDIBSurface* surface, CDC* dc, const CRect& updateRect)
{
    if (dc == nullptr)
        return;
    dc->FillSolidRect(updateRect, settings.m_backColor);
    dc->Flush();
    dc->SetBkMode(TRANSPARENT);
    DrawModelPage(look, settings, painter, surface, dc);
}

void DrawModelPage(CHMMLook& look, const CPageSettings& settings, CHmmProbPainter& painter,
                   CDIBSurface* surface, CDC* dc)
{
    if (surface == nullptr || dc == nullptr)
        return;
    const int models = look.m_modelSet.m_models.GetSize();
    if (settings.m_selModel >= 0 && settings.m_selModel < models)
        look.m_curModel = settings.m_selModel;
    look.ComputeGrid();
    const CHMMModel* model = PageModel(look, look.m_curModel);

    const CArray<CDimGroup> groups = PageGroups(look, settings);
    const int width = dc->GetTextExtent(kWidthSample).cx;
    dc->SetTextColor(settings.m_textColor);
    painter.m_inverted = settings.m_inverted;
    painter.m_showMeans = settings.m_showMeans;

    if (model != nullptr) {
        const int states = model->m_states.GetSize();
        int gridSize = LookGridSize(look);
        for (int gi = 0; gi < groups.GetSize(); ++gi) {
            const CDimGroup& group = groups[gi];
            if (!PaintGroup(look, settings, painter, surface, gi, group, states, width, &gridSize))
                return;
            if (group.m_count > 0)
                DrawGroupLabels(look, dc, GroupTop(gi, gridSize), gridSize, group.m_first,
                                group.m_first + group.m_count - 1, width);
        }
    }
    dc->TextOut(0, 0, PageTitle(model));
}

CSize ModelPageExtent(const CHMMLook& look, const CPageSettings& settings, CDC* dc)
{
    if (dc == nullptr)
        return CSize{};
    const CHMMModel* model = PageModel(look, settings.m_selModel);
    const CSize title = dc->GetTextExtent(PageTitle(model));
    CSize extent = title;
    const CArray<CDimGroup> groups = PageGroups(look, settings);
    int dims = 0;
    for (const CDimGroup& group : groups)
        dims = std::max(dims, group.m_count);
    if (model == nullptr || dims < 1)
        return extent;
    const int width = dc->GetTextExtent(kWidthSample).cx;
    const long long states = model->m_states.GetSize();
    const long long imagesRight =
        width + states * (static_cast<long long>(settings.m_dimWidth) * dims + kLegendWidth);
    const int gridSize = LookGridSize(look);
    // The last group's separator line is the lowest row of the page.
    const long long bottom = kTitleHeight
        + static_cast<long long>(groups.GetSize() - 1) * (gridSize + kGroupGap) + gridSize + 1;
    extent.cx = static_cast<int>(std::clamp<long long>(imagesRight, extent.cx, 0x7fffffff));
    extent.cy = static_cast<int>(std::clamp<long long>(bottom, extent.cy, 0x7fffffff));
    return extent;
}
