#include "render/PageAnnotations.h"

#include "analysis/Floors.h"
#include "analysis/Transitions.h"
#include "model/HMMModel.h"
#include "render/ModelPage.h"
#include "render/PageLayout.h"
#include "render/ProbPainter.h"

#include <algorithm>
#include <cmath>

namespace {

// Room between the title (or the transition grid) and the first state label.
constexpr int kLabelGap = 6;
// The transition grid: its top row, its cells' side up to kGridFullStates
// states, and its largest side beyond them.
constexpr int kGridTop = 1;
constexpr int kGridCell = 6;
constexpr int kGridFullStates = 12;
constexpr int kGridMaxInner = kGridCell * kGridFullStates;
constexpr int kGridSmallestCell = 2;
// Background rows between the bar row (or the grid) and the images.
constexpr int kRowGap = 2;
// Room between the last bar and the component count.
constexpr int kCountGap = 3;
// The frame of the transition grid: the colour of the line under each image.
constexpr COLORREF kGridFrameColor = RGB(0xcc, 0xaa, 0x00);

int TextHeight(CDC* dc)
{
    return dc->GetTextExtent("0123456789").cy;
}

// Rows of the bar row: as tall as a line of text, with the gap under it.
int WeightRowHeight(CDC* dc)
{
    return TextHeight(dc) + kRowGap;
}

// Pixel height of a bar of weight on bars of at most tallest rows: in
// proportion, a weight above 0 at least one row, one that is no number none.
int BarHeight(float weight, int tallest)
{
    if (!(weight > 0.0f))
        return 0;
    const double rows = std::round(static_cast<double>(std::min(weight, 1.0f)) * tallest);
    return std::clamp(static_cast<int>(rows), 1, tallest);
}

// The label of place's state and where its duration lies in it: the first
// form that fits between place.x and columnEnd.
void PlaceLabel(const CHMMModel& model, int st, int floored, CDC* dc, long long columnEnd,
                CStateAnnotationPlace& place)
{
    const std::string duration = DurationText(ExpectedDuration(model, st));
    // The floored dimensions go first when only one short form can hold
    // them; the duration goes before them.
    struct Form {
        bool shortForm;
        int floored;
        bool duration;
    };
    const Form forms[4] = {{false, floored, true}, {true, floored, true}, {true, floored, false}, {true, 0, false}};
    for (const Form& form : forms) {
        const std::string text = StateLabel(model, st, form.shortForm, form.floored, form.duration);
        const CSize extent = dc->GetTextExtent(text);
        if (place.x + extent.cx > columnEnd)
            continue;
        place.label = text;
        place.labelHeight = extent.cy;
        if (form.duration && !duration.empty()) {
            const std::string before = text.substr(0, text.size() - duration.size());
            place.durationLeft = place.x + dc->GetTextExtent(before).cx;
            place.durationRight = place.x + extent.cx;
        }
        return;
    }
}

// The weight bars of state st, as wide as the column lets them be: bars of
// 4 pixels a pixel apart, else narrower, else without the count; none when
// even bars of one pixel side by side do not fit.
void PlaceBars(const CHMMState& state, const CPageLayout& layout, CDC* dc, long long columnEnd,
               CStateAnnotationPlace& place)
{
    const int count = state.m_mixes.GetSize();
    if (count < 1)
        return;
    place.barsBottom = layout.m_titleHeight - kRowGap;
    place.rowTop = layout.m_titleHeight - WeightRowHeight(dc);
    const int tallest = place.barsBottom - place.rowTop - 1;
    if (tallest < 1)
        return;
    const std::string countText = std::to_string(count);
    const long long countWidth = kCountGap + dc->GetTextExtent(countText).cx;
    const long long room = columnEnd - place.x;
    struct Bars {
        int pitch;
        int width;
    };
    const Bars sizes[] = {{5, 4}, {3, 2}, {2, 1}, {1, 1}};
    for (const bool withCount : {true, false}) {
        for (const Bars& bars : sizes) {
            const long long need = static_cast<long long>(count) * bars.pitch + (withCount ? countWidth : 0);
            if (need > room)
                continue;
            place.barPitch = bars.pitch;
            place.barWidth = bars.width;
            place.components = ComponentsByWeight(state);
            for (const int k : place.components)
                place.heights.push_back(BarHeight(state.m_mixes[k].m_weight, tallest));
            if (withCount) {
                place.count = countText;
                place.countLeft = place.x + static_cast<long long>(count) * bars.pitch + kCountGap;
            }
            return;
        }
    }
}

// The shade of a cell of probability p: from back (0) to text (1), channel
// by channel; red for a value that is no number.
COLORREF CellColor(float p, COLORREF back, COLORREF text)
{
    if (std::isnan(p))
        return RGB((kNonFiniteColor >> 16) & 0xff, (kNonFiniteColor >> 8) & 0xff, kNonFiniteColor & 0xff);
    const double t = std::clamp(static_cast<double>(p), 0.0, 1.0);
    COLORREF color = 0;
    for (const int shift : {0, 8, 16}) {
        const double b = static_cast<double>((back >> shift) & 0xff);
        const double f = static_cast<double>((text >> shift) & 0xff);
        color |= static_cast<COLORREF>(std::lround(b + (f - b) * t)) << shift;
    }
    return color;
}

void DrawTransitionGrid(const CHMMModel& model, const CTransitionGridPlace& grid, CDC* dc, COLORREF back)
{
    if (grid.n < 1 || grid.left + grid.Side() > 0x7fffffff)
        return;
    const int x = static_cast<int>(grid.left);
    const int side = grid.Side();
    dc->FillSolidRect(CRect{x, grid.top, x + side, grid.top + 1}, kGridFrameColor);
    dc->FillSolidRect(CRect{x, grid.top + side - 1, x + side, grid.top + side}, kGridFrameColor);
    dc->FillSolidRect(CRect{x, grid.top, x + 1, grid.top + side}, kGridFrameColor);
    dc->FillSolidRect(CRect{x + side - 1, grid.top, x + side, grid.top + side}, kGridFrameColor);
    const COLORREF text = dc->GetTextColor();
    for (int i = 0; i < grid.n; ++i) {
        for (int j = 0; j < grid.n; ++j) {
            const int cx = x + 1 + j * grid.cell;
            const int cy = grid.top + 1 + i * grid.cell;
            dc->FillSolidRect(CRect{cx, cy, cx + grid.cell, cy + grid.cell},
                              CellColor(model.m_transP[i][j], back, text));
        }
    }
}

void DrawStateAnnotations(const std::vector<CStateAnnotationPlace>& places, CDC* dc)
{
    const COLORREF text = dc->GetTextColor();
    for (const CStateAnnotationPlace& place : places) {
        if (place.x > 0x7fffffff - 0x10000)
            continue;
        const int x = static_cast<int>(place.x);
        if (!place.label.empty())
            dc->TextOut(x, 0, place.label);
        for (std::size_t i = 0; i < place.components.size(); ++i) {
            const int left = x + static_cast<int>(i) * place.barPitch;
            const int h = place.heights[i];
            if (h > 0)
                dc->FillSolidRect(CRect{left, place.barsBottom - h, left + place.barWidth, place.barsBottom}, text);
        }
        if (!place.count.empty())
            dc->TextOut(static_cast<int>(place.countLeft), place.rowTop, place.count);
    }
}

// The dimension indices of every strip, centred under it in the group's band.
void DrawDimensionIndices(const CPageLayout& layout, CDC* dc, long long seenLeft, long long right)
{
    if (layout.m_dims < 1 || layout.m_dimWidth < 1)
        return;
    // Every strip is labelled when the widest index fits its width, else
    // every second, third ... strip.
    const int last = layout.GroupFirst(layout.m_groups - 1) + layout.GroupDims(layout.m_groups - 1) - 1;
    const int widest = dc->GetTextExtent(std::to_string(std::max(last, 0))).cx;
    const int every = std::max(1, (widest + 2 + layout.m_dimWidth - 1) / layout.m_dimWidth);
    for (int gi = 0; gi < layout.m_groups; ++gi) {
        const long long y = layout.ImageTop(gi) + layout.m_gridSize + 2;
        if (y > 0x7fffffff)
            return;
        for (int st = 0; st < layout.m_states; ++st) {
            const long long left = layout.ImageLeft(st, gi);
            if (left >= right)
                break;
            for (int c = 0; c < layout.GroupDims(gi); c += every) {
                // An index is centred under its strip and never wider than
                // the widest one: strips far enough left of the seen part
                // are not measured.
                if (left + static_cast<long long>(c + 1) * layout.m_dimWidth + widest <= seenLeft)
                    continue;
                const std::string text = std::to_string(layout.GroupFirst(gi) + c);
                const long long x = left + static_cast<long long>(c) * layout.m_dimWidth
                    + (layout.m_dimWidth - dc->GetTextExtent(text).cx) / 2;
                if (x >= right)
                    break;
                dc->TextOut(static_cast<int>(x), static_cast<int>(y), text);
            }
        }
    }
}

}  // namespace

int AnnotationBandHeight(CDC* dc)
{
    return dc != nullptr ? dc->GetTextExtent("0123456789").cy + 4 : 0;
}

int AnnotatedTitleHeight(const CHMMModel* model, CDC* dc, int titleHeight)
{
    if (model == nullptr || dc == nullptr)
        return titleHeight;
    const CTransitionGridPlace grid = PlaceTransitionGrid(*model, 0);
    const int gridBottom = grid.n > 0 ? grid.top + grid.Side() + kRowGap : 0;
    return std::max(titleHeight + WeightRowHeight(dc), gridBottom);
}

std::string StateLabel(const CHMMModel& model, int state, bool shortForm, int flooredDims, bool withDuration)
{
    const bool exists = state >= 0 && state < model.m_states.GetSize();
    const int mixes = exists ? model.m_states[state].m_mixes.GetSize() : 0;
    const std::string number = std::to_string(state + 2);
    const std::string floored = flooredDims < 1 ? std::string()
        : ", " + std::to_string(flooredDims) + (shortForm ? " fl" : " floored");
    const std::string durationText = withDuration ? DurationText(ExpectedDuration(model, state)) : std::string();
    const std::string duration = durationText.empty() ? std::string() : ", " + durationText;
    // A Kaldi model's column: its HMM state (from 0) and the pdf it shows.
    if (exists && model.m_states[state].m_pdf >= 0) {
        const CHMMState& s = model.m_states[state];
        const std::string pdf = std::to_string(s.m_hmmState) + ":pdf " + std::to_string(s.m_pdf);
        if (shortForm)
            return pdf + duration;
        return "state " + pdf + ", " + std::to_string(mixes) + (mixes == 1 ? " mix" : " mixes") + duration;
    }
    if (shortForm)
        return number + ": " + std::to_string(mixes) + floored + duration;
    return "state " + number + ", " + std::to_string(mixes) + (mixes == 1 ? " mix" : " mixes") + floored + duration;
}

CTransitionGridPlace PlaceTransitionGrid(const CHMMModel& model, int titleRight)
{
    CTransitionGridPlace grid;
    if (!HasTransitionGrid(model))
        return grid;
    const int n = model.m_transP.GetSize();
    const int cell = n <= kGridFullStates ? kGridCell : kGridMaxInner / n;
    if (cell < kGridSmallestCell)
        return grid;
    grid.n = n;
    grid.cell = cell;
    grid.left = titleRight;
    grid.top = kGridTop;
    return grid;
}

std::vector<CStateAnnotationPlace> PlaceStateAnnotations(const CHMMModel& model, const CPageLayout& layout,
                                                         CDC* dc, int titleRight, long long seenLeft,
                                                         long long right, const CHMMModelSet* set)
{
    std::vector<CStateAnnotationPlace> places;
    if (dc == nullptr)
        return places;
    const CTransitionGridPlace grid = PlaceTransitionGrid(model, titleRight);
    const long long labelsLeft = (grid.n > 0 ? grid.left + grid.Side() : titleRight) + kLabelGap;
    for (int st = 0; st < layout.m_states && st < model.m_states.GetSize(); ++st) {
        const long long left = layout.ImageLeft(st);
        if (left >= right)
            break;
        const long long columnEnd = left + layout.ColumnPitch();
        if (columnEnd <= seenLeft)
            continue;  // its label and bars stay inside its column, left of the seen part
        CStateAnnotationPlace place;
        place.state = st;
        place.x = std::max(left, labelsLeft);
        if (place.x >= columnEnd)
            continue;
        const int floored = set != nullptr ? FlooredDimensions(*set, model.m_states[st]) : 0;
        PlaceLabel(model, st, floored, dc, columnEnd, place);
        PlaceBars(model.m_states[st], layout, dc, columnEnd, place);
        places.push_back(std::move(place));
    }
    return places;
}

CAnnotationHit HitTestAnnotations(const CHMMModel& model, const CPageLayout& layout, CDC* dc, int titleRight,
                                  long long x, long long y, const CHMMModelSet* set)
{
    CAnnotationHit hit;
    if (dc == nullptr || y < 0 || y >= layout.m_titleHeight)
        return hit;
    const CTransitionGridPlace grid = PlaceTransitionGrid(model, titleRight);
    if (grid.n > 0) {
        const long long gx = x - grid.left - 1;
        const long long gy = y - grid.top - 1;
        const long long inner = static_cast<long long>(grid.n) * grid.cell;
        if (gx >= 0 && gy >= 0 && gx < inner && gy < inner) {
            hit.kind = CAnnotationHit::EKind::TransitionCell;
            hit.from = static_cast<int>(gy / grid.cell);
            hit.to = static_cast<int>(gx / grid.cell);
            return hit;
        }
    }
    for (const CStateAnnotationPlace& place : PlaceStateAnnotations(model, layout, dc, titleRight, x, x + 1, set)) {
        if (place.durationRight > place.durationLeft && x >= place.durationLeft && x < place.durationRight
            && y < place.labelHeight) {
            hit.kind = CAnnotationHit::EKind::Duration;
            hit.state = place.state;
            return hit;
        }
        const long long bar = place.barPitch > 0 ? (x - place.x) / place.barPitch : -1;
        if (x >= place.x && bar >= 0 && bar < static_cast<long long>(place.components.size()) && y >= place.rowTop
            && y < place.barsBottom) {
            hit.kind = CAnnotationHit::EKind::WeightBar;
            hit.state = place.state;
            hit.component = place.components[static_cast<std::size_t>(bar)];
            return hit;
        }
    }
    return hit;
}

void DrawPageAnnotations(const CHMMModel& model, const CPageLayout& layout, CDC* dc, int titleRight,
                         long long left, long long right, const CHMMModelSet* set, COLORREF backColor)
{
    if (dc == nullptr)
        return;
    const CTransitionGridPlace grid = PlaceTransitionGrid(model, titleRight);
    if (grid.n > 0 && grid.left < right && grid.left + grid.Side() > left)
        DrawTransitionGrid(model, grid, dc, backColor);
    DrawStateAnnotations(PlaceStateAnnotations(model, layout, dc, titleRight, left, right, set), dc);
    DrawDimensionIndices(layout, dc, left, right);
}
