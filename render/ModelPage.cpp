#include "render/ModelPage.h"

#include "analysis/Difference.h"
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/DifferencePage.h"
#include "render/PageAnnotations.h"
#include "render/PageLayout.h"
#include "render/ProbPainter.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// That model, or nullptr.
const CHMMModel* PageModel(const CHMMLook& look, int selModel)
{
    const int index = PageModelIndex(look, selModel);
    return index >= 0 ? &look.m_modelSet.m_models[index] : nullptr;
}

// The line under the title of a page whose grids the analysis refused.
std::string RefusalLine(const CHMMLook& look, int index)
{
    return "   No images: " + look.GridRefusal(index) + ".";
}


int LookGridSize(const CHMMLook& look)
{
    return std::clamp(look.m_gridSize, 1, kMaxGridSize);
}

std::string FormatNumber(const char* format, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

// "   name (K mixes)    " ("(5, 7, 7 mixes)" when the states differ), or a
// title saying why the page shows no images; a model the file breaks in is
// "   name (damaged, K mixes)    ".
std::string PageTitle(const CHMMModel* model)
{
    if (model == nullptr)
        return "   (no model)    ";
    const std::string damaged = model->m_damaged ? "damaged, " : "";
    if (model->m_states.IsEmpty())
        return "   " + model->m_name + " (" + damaged + "no emitting states)    ";
    // One count when every state has it, else each state's own: "(5, 7, 7 mixes)".
    std::string counts = std::to_string(model->m_states[0].m_mixes.GetSize());
    bool differ = false;
    for (const CHMMState& state : model->m_states)
        differ = differ || state.m_mixes.GetSize() != model->m_states[0].m_mixes.GetSize();
    if (differ) {
        counts.clear();
        for (const CHMMState& state : model->m_states)
            counts += (counts.empty() ? "" : ", ") + std::to_string(state.m_mixes.GetSize());
    }
    return "   " + model->m_name + " (" + damaged + counts + " mixes)    ";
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
// its last dimension's ends when they differ. They stay in the group's rows
// (from its top to the next group's): a label that finds no room there
// beside the others, as at the smallest grids, is left out, never written
// over the title or another group's labels.
void DrawGroupLabels(const CHMMLook& look, CDC* dc, int top, int gridSize, int rows, int first, int last,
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
    const int h = dc->GetTextExtent(hiText).cy;
    if (h <= rows)
        RightAligned(dc, width, top, hiText);
    // The low end sits on the image's bottom row, under the high end.
    if (gridSize >= 2 * h)
        RightAligned(dc, width, top + gridSize - h, loText);
    if ((!(lo == lo2) || !(hi == hi2)) && gridSize >= 4 * h + 2) {
        const std::string hi2Text = FormatNumber("(%.2f)", hi2);
        const std::string lo2Text = FormatNumber("(%.2f)", lo2);
        RightAligned(dc, width, top + h, hi2Text);
        RightAligned(dc, width, top + gridSize - 2 * h - 2, lo2Text);
    }
    dc->SelectFont(kept);
}

// In a set of several streams: the stream's number in the margin left of
// each group's images, and beside each state's image of a multi-space
// stream the weight of its zero-dimensional space (the components that have
// no dimensions, which no strip can show).
void DrawStreamLabels(const CHMMLook& look, const CHMMModel& model, const CPageLayout& layout, CDC* dc,
                      int group, const CDimGroup& dims, int gridSize)
{
    const int stream = StreamOfDim(look.m_modelSet, dims.m_first);
    if (stream < 1)
        return;
    const long long top = layout.ImageTop(group);
    if (top > 0x7fff0000)
        return;
    const QFont kept = dc->SelectFont(LabelFont(dc->GetCurrentFont()));
    const int h = dc->GetTextExtent("0").cy;
    if (gridSize >= 6 * h) {
        const std::string number = std::to_string(stream);
        const std::string label = std::string("stream ").append(number);
        const std::string text = dc->GetTextExtent(label).cx < layout.m_labelWidth ? label : std::string("s").append(number);
        RightAligned(dc, layout.m_labelWidth, static_cast<int>(top) + (gridSize - h) / 2, text);
    }
    for (int st = 0; st < layout.m_states && st < model.m_states.GetSize(); ++st) {
        const CHMMState& state = model.m_states[st];
        for (const CStreamPart& part : state.m_streams) {
            if (part.m_stream != stream || !part.m_msd)
                continue;
            double zeroSpace = 0.0;
            for (int k = part.m_firstMix; k < part.m_firstMix + part.m_mixCount && k < state.m_mixes.GetSize(); ++k)
                if (state.m_mixes[k].m_mean.IsEmpty())
                    zeroSpace += state.m_mixes[k].m_weight;
            const long long x = layout.ImageLeft(st, group) + layout.ImageWidth(group) + kPageLegendWidth + 3;
            const std::string number = FormatNumber("%.3f", static_cast<float>(zeroSpace));
            const std::string text = "0-dim " + number;
            const long long room = layout.ImageLeft(st, group) + layout.ColumnPitch() - x;
            if (x > 0x7fff0000)
                break;
            if (dc->GetTextExtent(text).cx <= room)
                dc->TextOut(static_cast<int>(x), static_cast<int>(top) + (gridSize - h) / 2, text);
            else if (dc->GetTextExtent(number).cx <= room)
                dc->TextOut(static_cast<int>(x), static_cast<int>(top) + (gridSize - h) / 2, number);
        }
    }
    dc->SelectFont(kept);
}

// Width in pixels as the painter sees it: whole pixels of a padded row.
int SurfaceWidth(const CDIBSurface* surface)
{
    const int bytesPerPixel = surface->GetInfo()->bmiHeader.biBitCount / 8;
    return bytesPerPixel > 0 ? surface->GetRowBytes() / bytesPerPixel : 0;
}

// True when an image of width x height at (x, y) on the surface (page
// position less the scroll position) shows in the visible part of it.
bool ImageSeen(const CDIBSurface* surface, const CPagePlacement& placement, long long x,
               long long y, long long width, long long height)
{
    const long long right = std::min<long long>(placement.m_visible.right, SurfaceWidth(surface));
    const long long bottom = std::min<long long>(placement.m_visible.bottom, surface->GetHeight());
    return x < right && y < bottom && x + width > std::max(placement.m_visible.left, 0)
        && y + height > std::max(placement.m_visible.top, 0);
}

// Copies the image the painter has just painted (its strips and ramp band)
// from surface to dc, then draws over it its separator line and its mean
// ticks and zero points, which the painter kept apart, as rectangles: on a
// printer they stay lines whatever the page's scale.
void CopyImage(const CHmmProbPainter& painter, const CDIBSurface* surface, CDC* dc, CPoint scroll)
{
    QPainter* target = dc != nullptr ? dc->GetPainter() : nullptr;
    const QImage* bits = surface->GetImage();
    if (target == nullptr || bits == nullptr)
        return;
    const int stripsWidth = painter.m_rows * painter.m_stripWidth;
    const QRect image(painter.m_originX, painter.m_originY, stripsWidth + painter.m_legendWidth,
                      painter.m_cols);
    const QRect seen = image.intersected(bits->rect());
    if (seen.isEmpty())
        return;
    // The surface's memory is bottom-up: its image shows the page upside down.
    const QImage part =
        bits->copy(seen.x(), bits->height() - 1 - seen.bottom(), seen.width(), seen.height())
            .mirrored();
    target->drawImage(seen.translated(scroll.x, scroll.y), part);
    const auto fill = [&](int x, int y, int w, std::uint32_t value) {
        target->fillRect(QRect(x + scroll.x, y + scroll.y, w, 1), QColor::fromRgb(value & 0xffffffu));
    };
    fill(painter.m_originX, painter.m_originY + painter.m_cols, stripsWidth, painter.m_separatorColor);
    for (const CPixelRun& run : painter.MarkRuns())
        fill(run.x, run.y, run.width, run.value);
}

// Paints the images of one group, laid out as layout, one per state. False
// when a state's grid cannot be had: the drawing stops there.
// With lookA (A's model on the same grid points) each image is the
// difference from A's on largest's scale.
bool PaintGroup(CHMMLook& look, const CPageSettings& settings, const CPageLayout& layout,
                CHmmProbPainter& painter, CDIBSurface* surface, CDC* dc, const CPagePlacement& placement,
                int group, const CDimGroup& dimGroup, int* gridSize, CHMMLook* lookA = nullptr,
                float largest = 0.0f)
{
    const int first = dimGroup.m_first;
    const int dims = dimGroup.m_count;
    for (int st = 0; st < layout.m_states; ++st) {
        float* grid = look.GetStateGrid(st, gridSize);
        if (grid == nullptr)
            return false;
        const float* gridA = lookA != nullptr ? lookA->GetStateGrid(st, nullptr) : nullptr;
        if (lookA != nullptr && gridA == nullptr)
            return false;
        if (dims < 1)
            continue;  // the painter refuses an empty block
        const long long originX = layout.ImageLeft(st, group) - placement.m_scroll.x;
        const long long originY = layout.ImageTop(group) - placement.m_scroll.y;
        // An image outside the seen part of the surface shows nothing;
        // preparing it would only cost time (a model of many states would
        // prepare thousands of hidden images per drawing). Its separator line
        // lies one row below it.
        if (!ImageSeen(surface, placement, originX, originY,
                       static_cast<long long>(layout.ImageWidth(group)) + kPageLegendWidth,
                       static_cast<long long>(*gridSize) + 1))
            continue;
        painter.AttachSurface(surface);
        painter.m_stripWidth = layout.m_dimWidth;
        painter.m_legendWidth = kPageLegendWidth;
        painter.m_originX = static_cast<int>(originX);
        painter.m_originY = static_cast<int>(originY);
        // Only the rows that are seen are prepared and painted: at a fine
        // grid a window shows a small part of each image.
        painter.m_visibleTop = placement.m_visible.top;
        painter.m_visibleBottom = placement.m_visible.bottom;
        const float* block = grid + static_cast<std::ptrdiff_t>(first) * *gridSize;
        painter.m_marksApart = settings.m_printing;
        const int prepared = gridA != nullptr
            ? painter.SetDifferenceGrid(block, gridA + static_cast<std::ptrdiff_t>(first) * *gridSize, largest,
                                        dims, *gridSize, &look, st, first, lookA)
            : painter.SetGrid(block, dims, *gridSize, &look, st, first);
        if (prepared != 0)
            continue;
        painter.Paint();
        if (settings.m_printing)
            CopyImage(painter, surface, dc, placement.m_scroll);
    }
    return true;
}

}  // namespace

int PageModelIndex(const CHMMLook& look, int selModel)
{
    const int count = look.m_modelSet.m_models.GetSize();
    int index = look.m_curModel;
    if (selModel >= 0 && selModel < count)
        index = selModel;
    return index >= 0 && index < count ? index : -1;
}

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

void DrawPage(CHMMLook& look, const CPageSettings& settings, CHmmProbPainter& painter,
              CDIBSurface* surface, CDC* dc, const CRect& updateRect,
              const CPagePlacement& placement, const CDifferencePage* difference)
{
    if (dc == nullptr)
        return;
    dc->FillSolidRect(updateRect, settings.m_backColor);
    dc->Flush();
    dc->SetBkMode(TRANSPARENT);
    DrawModelPage(look, settings, painter, surface, dc, placement, difference);
}

void DrawPendingPage(const CHMMLook& look, const CPageSettings& settings, CDC* dc,
                     const CRect& updateRect, const CPagePlacement& placement, const std::string& line)
{
    if (dc == nullptr)
        return;
    dc->FillSolidRect(updateRect, settings.m_backColor);
    dc->Flush();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(settings.m_textColor);
    const int x = -placement.m_scroll.x;
    const int y = -placement.m_scroll.y;
    dc->TextOut(x, y, PageTitle(PageModel(look, settings.m_selModel)));
    dc->TextOut(x, y + settings.m_titleHeight, line);
}

void DrawModelPage(CHMMLook& look, const CPageSettings& settings, CHmmProbPainter& painter,
                   CDIBSurface* surface, CDC* dc, const CPagePlacement& placement,
                   const CDifferencePage* difference)
{
    if (surface == nullptr || dc == nullptr)
        return;
    // The text goes through dc moved by the scroll position; the images are
    // placed by PaintGroup.
    QPainter* text = dc->GetPainter();
    struct Shift {
        QPainter* painter;
        ~Shift()
        {
            if (painter != nullptr)
                painter->restore();
        }
    } shift{text};
    if (text != nullptr) {
        text->save();
        text->translate(-placement.m_scroll.x, -placement.m_scroll.y);
    }
    const int models = look.m_modelSet.m_models.GetSize();
    if (settings.m_selModel >= 0 && settings.m_selModel < models)
        look.m_curModel = settings.m_selModel;
    look.SetRangePerDimension(settings.m_rangePerDimension);
    const int computed = look.ComputeGrid();
    const CHMMModel* model = PageModel(look, look.m_curModel);
    if (model != nullptr && computed != 0) {
        // Grids refused (too many values): the title and why, no images.
        dc->SetTextColor(settings.m_textColor);
        dc->TextOut(0, 0, PageTitle(model));
        dc->TextOut(0, settings.m_titleHeight, RefusalLine(look, look.m_curModel));
        return;
    }

    const CArray<CDimGroup> groups = PageGroups(look, settings);
    dc->SetTextColor(settings.m_textColor);
    painter.m_inverted = settings.m_inverted;
    painter.m_showMeans = settings.m_showMeans;

    if (model != nullptr) {
        int gridSize = LookGridSize(look);
        look.GetStateGrid(0, &gridSize);
        const CPageLayout layout = MakePageLayout(look, settings, gridSize, dc);
        // A's model on the same grid points, for a difference page.
        CHMMLook* lookA = nullptr;
        if (difference != nullptr && difference->m_lookA != nullptr
            && DifferenceDrawable(look, look.m_curModel, *difference)
            && LookAtModelOn(*difference->m_lookA, *difference->m_setA, difference->m_modelA, look)
            && difference->m_lookA->ComputeGrid() == 0) {
            int gridSizeA = 0;
            if (difference->m_lookA->GetStateGrid(0, &gridSizeA) != nullptr && gridSizeA == gridSize)
                lookA = difference->m_lookA;
        }
        // Each group row's scale: its largest absolute difference.
        std::vector<float> largest(static_cast<std::size_t>(groups.GetSize()), 0.0f);
        if (lookA != nullptr)
            for (int gi = 0; gi < groups.GetSize(); ++gi)
                for (int st = 0; st < layout.m_states; ++st) {
                    const float* b = look.GetStateGrid(st, nullptr);
                    const float* a = lookA->GetStateGrid(st, nullptr);
                    if (b == nullptr || a == nullptr)
                        continue;
                    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(groups[gi].m_first) * gridSize;
                    largest[static_cast<std::size_t>(gi)] = std::max(
                        largest[static_cast<std::size_t>(gi)],
                        LargestDifference(b + offset, a + offset, static_cast<long long>(groups[gi].m_count) * gridSize));
                }
        if (settings.m_annotations) {
            // Drawn before the images, which then cover any text that
            // reaches into them: the image area is that of the bare page.
            DrawPageAnnotations(*model, layout, dc, dc->GetTextExtent(PageTitle(model)).cx,
                                placement.m_scroll.x,
                                placement.m_scroll.x + static_cast<long long>(SurfaceWidth(surface)),
                                &look.m_modelSet, settings.m_backColor);
            dc->Flush();
        }
        for (int gi = 0; gi < groups.GetSize(); ++gi) {
            const CDimGroup& group = groups[gi];
            if (!PaintGroup(look, settings, layout, painter, surface, dc, placement, gi, group, &gridSize, lookA,
                            largest[static_cast<std::size_t>(gi)]))
                return;
            if (group.m_count > 0)
                DrawGroupLabels(look, dc, static_cast<int>(std::min<long long>(layout.ImageTop(gi), 0x7fffffff)),
                                gridSize, gridSize + kPageGroupGap + layout.m_bandHeight, group.m_first,
                                group.m_first + group.m_count - 1, layout.m_labelWidth);
            if (group.m_count > 0 && settings.m_annotations)
                DrawStreamLabels(look, *model, layout, dc, gi, group, gridSize);
        }
        if (lookA != nullptr)
            DrawDifferenceKey(dc, layout, largest, *difference, placement.m_scroll.y + placement.m_visible.top,
                              placement.m_scroll.y + static_cast<long long>(placement.m_visible.bottom));
    }
    dc->TextOut(0, 0, PageTitle(model));
}

CSize ModelPageExtent(const CHMMLook& look, const CPageSettings& settings, CDC* dc,
                      const CDifferencePage* difference)
{
    if (dc == nullptr)
        return CSize{};
    const CHMMModel* model = PageModel(look, settings.m_selModel);
    const CSize title = dc->GetTextExtent(PageTitle(model));
    CSize extent = title;
    const int index = PageModelIndex(look, settings.m_selModel);
    if (model != nullptr && !look.GridRefusal(index).empty()) {
        const CSize line = dc->GetTextExtent(RefusalLine(look, index));
        return CSize{std::max(title.cx, line.cx), settings.m_titleHeight + line.cy};
    }
    const CPageLayout layout = MakePageLayout(look, settings, LookGridSize(look), dc);
    if (model == nullptr || layout.m_dims < 1)
        return extent;
    long long right = layout.ImagesRight();
    long long bottom = layout.ImagesBottom();
    if (settings.m_annotations) {
        // The transition grid beside the title may reach past the images.
        const CTransitionGridPlace grid = PlaceTransitionGrid(*model, title.cx);
        right = std::max(right, grid.left + grid.Side());
    }
    if (difference != nullptr && DifferenceDrawable(look, index, *difference)) {
        right = std::max<long long>(right + DifferenceKeyWidth(dc),
                                    layout.m_labelWidth + dc->GetTextExtent(DifferenceNamesLine(*difference)).cx + 4);
        bottom += DifferenceNamesHeight(dc) + 2;
    }
    extent.cx = static_cast<int>(std::clamp<long long>(right, extent.cx, 0x7fffffff));
    extent.cy = static_cast<int>(std::clamp<long long>(bottom, extent.cy, 0x7fffffff));
    return extent;
}

CAnnotationHit HitTestPageAnnotations(const CHMMLook& look, const CPageSettings& settings, int gridSize, CDC* dc,
                                      CPoint point, CPoint scroll)
{
    const CHMMModel* model = PageModel(look, settings.m_selModel);
    if (!settings.m_annotations || model == nullptr || dc == nullptr)
        return {};
    const CPageLayout layout = MakePageLayout(look, settings, gridSize, dc);
    return HitTestAnnotations(*model, layout, dc, dc->GetTextExtent(PageTitle(model)).cx,
                              static_cast<long long>(point.x) + scroll.x, static_cast<long long>(point.y) + scroll.y,
                              &look.m_modelSet);
}
