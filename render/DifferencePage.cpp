/*
 * Builds the blue-white-red palette for B minus A images, maps a difference to its palette index,
 * checks whether a page's model can be compared with A's, and measures and draws the key column
 * and the names line. DrawDifferenceKey colours its bar through DifferencePalette and
 * DifferenceIndex, the same mapping the images are indexed with. DifferenceKeyWidth and
 * DifferenceNamesHeight give the room the key and names line take, measured with the same heading
 * text the drawing writes. The palette is built once, on the first call, and then shared by every
 * caller.
 */
#include "render/DifferencePage.h"

#include "analysis/HMMLook.h"
#include "render/PageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Room between the images and the key, and the key's bar.
constexpr int kKeyGap = 8;
constexpr int kKeyBarWidth = 12;
constexpr int kKeyTextGap = 4;
// The widest numeric end the key writes ("%+.3g").
const char* const kKeySample = "-0.000e-00";

std::string KeyNumber(float value, bool positive)
{
    // 32 bytes hold any float written with %.3g, sign and exponent included.
    char text[32];
    std::snprintf(text, sizeof text, positive ? "%+.3g" : "%.3g", static_cast<double>(value));
    return text;
}

}  // namespace

const std::array<std::uint32_t, 256>& DifferencePalette()
{
    static const std::array<std::uint32_t, 256> palette = [] {
        std::array<std::uint32_t, 256> p{};
        for (int i = 0; i < 256; ++i) {
            // The distance from white, 0 to 127 steps.
            const int steps = std::min(std::abs(i - kDifferenceZeroIndex), 127);
            // Rounds 255 * steps / 127 to nearest: steps 0 gives 255 (white), 1 gives 255 - 318 /
            // 127 = 253, and 127 gives 0 (pure colour).
            const auto fade = static_cast<std::uint32_t>(255 - (255 * steps + 63) / 127);
            p[static_cast<std::size_t>(i)] = i < kDifferenceZeroIndex
                ? fade << 16 | fade << 8 | 0xffu   // towards blue
                : 0xff0000u | fade << 8 | fade;    // towards red
        }
        return p;
    }();
    return palette;
}

int DifferenceIndex(float d, float largest)
{
    // !(largest > 0) also catches a largest that is NaN.
    if (std::isnan(d) || !(largest > 0.0f))
        return kDifferenceZeroIndex;
    // Example: d = -0.5 and largest = 2 give -31.75, which rounds to -32, so index 96.
    const double scaled = 127.0 * static_cast<double>(d) / static_cast<double>(largest);
    // A d beyond largest lands on the ends, index 1 or 255.
    const double clamped = std::clamp(scaled, -127.0, 127.0);
    return kDifferenceZeroIndex + static_cast<int>(std::lround(clamped));
}

bool DifferenceDrawable(const CHMMLook& look, int index, const CDifferencePage& difference)
{
    const CHMMModelSet* a = difference.m_setA;
    if (a == nullptr || index < 0 || index >= look.m_modelSet.m_models.GetSize()
        || difference.m_modelA < 0 || difference.m_modelA >= a->m_models.GetSize()
        || a->m_vecSize != look.m_modelSet.m_vecSize)
        return false;
    // Only the state counts are compared; the states' mixes may differ.
    return a->m_models[difference.m_modelA].m_states.GetSize() == look.m_modelSet.m_models[index].m_states.GetSize();
}

int DifferenceKeyWidth(CDC* dc)
{
    // The text column is as wide as the wider of the widest number and the heading; without dc
    // only the gaps and bar count: 8 + 12 + 4 + 0 + 8 = 32.
    const int text = dc != nullptr ? std::max(dc->GetTextExtent(kKeySample).cx, dc->GetTextExtent("B - A").cx) : 0;
    return kKeyGap + kKeyBarWidth + kKeyTextGap + text + kKeyGap;
}

int DifferenceNamesHeight(CDC* dc)
{
    return dc != nullptr ? dc->GetTextExtent("B - A").cy + 4 : 0;
}

std::string DifferenceNamesLine(const CDifferencePage& difference)
{
    return "B - A: B = " + difference.m_nameB + ", A = " + difference.m_nameA;
}

void DrawDifferenceKey(CDC* dc, const CPageLayout& layout, const std::vector<float>& largest,
                       const CDifferencePage& difference, long long top, long long bottom)
{
    if (dc == nullptr)
        return;
    const long long x = layout.ImagesRight() + kKeyGap;
    // Past this the int casts below would overflow, so no key is drawn.
    if (x > 0x7ffff000LL)
        return;
    const int barX = static_cast<int>(x);
    const int textX = barX + kKeyBarWidth + kKeyTextGap;
    const int lineHeight = dc->GetTextExtent("B - A").cy;
    dc->TextOut(barX, 0, "B - A");
    const std::array<std::uint32_t, 256>& palette = DifferencePalette();
    const int rows = layout.m_gridSize;
    // Stops at whichever runs out first, the groups or the scales.
    for (int g = 0; g < layout.m_groups && static_cast<std::size_t>(g) < largest.size(); ++g) {
        const long long imageTop = layout.ImageTop(g);
        const float scale = largest[static_cast<std::size_t>(g)];
        // Row y of the bar stands for the grid point it lies beside: the top
        // row +scale, the bottom row -scale.
        const long long first = std::max(imageTop, top);
        // Only rows that are both inside this image and within [top, bottom) are filled.
        const long long last = std::min(imageTop + rows, bottom);
        for (long long y = first; y < last; ++y) {
            // j counts grid rows from the bottom: y = imageTop gives j = rows - 1.
            const int j = rows - 1 - static_cast<int>(y - imageTop);
            // Example rows = 5, scale = 2: j = 4 gives +2, j = 2 gives 0, j = 0 gives -2. A
            // one-row image stands for 0.
            const float value = rows > 1 ? scale * (2.0f * static_cast<float>(j) / static_cast<float>(rows - 1) - 1.0f)
                                         : 0.0f;
            const std::uint32_t c = palette[static_cast<std::size_t>(DifferenceIndex(value, scale))];
            // The palette's 0x00RRGGBB value split back into red, green and blue.
            dc->FillSolidRect(CRect{barX, static_cast<int>(y), barX + kKeyBarWidth, static_cast<int>(y) + 1},
                              RGB(static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xff), static_cast<int>(c & 0xff)));
        }
        // Once a group's top is past the int limit the loop ends, so that group's numbers and all
        // later groups are skipped.
        if (imageTop > 0x7ffff000LL)
            break;
        const int y0 = static_cast<int>(imageTop);
        // The ends where the image's height holds them apart, 0 between; a
        // row without any difference has a white bar and "0" alone.
        const bool ends = scale > 0.0f;
        // The top number needs one line of height; the bottom one needs two, so that it cannot
        // overlap the top one.
        if (ends && rows >= lineHeight)
            dc->TextOut(textX, y0, KeyNumber(scale, true));
        if (ends && rows >= 2 * lineHeight)
            dc->TextOut(textX, y0 + rows - lineHeight, KeyNumber(-scale, false));
        // "0" needs three lines plus 2 pixels to sit clear of both ends, or only one line when
        // there are no ends.
        if (rows >= 3 * lineHeight + 2 || (!ends && rows >= lineHeight))
            dc->TextOut(textX, y0 + (rows - lineHeight) / 2, "0");
    }
    // The names line sits 2 pixels under the images, starting at the label column's width.
    const long long namesY = layout.ImagesBottom() + 2;
    if (namesY < 0x7ffff000LL)
        dc->TextOut(layout.m_labelWidth, static_cast<int>(namesY), DifferenceNamesLine(difference));
}
