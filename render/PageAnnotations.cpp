#include "render/PageAnnotations.h"

#include "analysis/Floors.h"
#include "model/HMMModel.h"
#include "render/ModelPage.h"
#include "render/PageLayout.h"

#include <algorithm>

namespace {

// Room between the title and the first state label.
constexpr int kLabelGap = 6;

// The state labels in the title row.
void DrawStateLabels(const CHMMModel& model, const CPageLayout& layout, CDC* dc, int titleRight,
                     long long seenLeft, long long right, const CHMMModelSet* set)
{
    for (int st = 0; st < layout.m_states; ++st) {
        const long long left = layout.ImageLeft(st);
        if (left >= right)
            break;
        const long long columnEnd = left + layout.ColumnPitch();
        if (columnEnd <= seenLeft)
            continue;  // its label would stay inside its column, left of the seen part
        const long long x = std::max<long long>(left, titleRight + kLabelGap);
        const int floored = set != nullptr && st < model.m_states.GetSize()
            ? FlooredDimensions(*set, model.m_states[st]) : 0;
        // The floored dimensions go first when only one form can hold them.
        const std::string forms[3] = {StateLabel(model, st, false, floored), StateLabel(model, st, true, floored),
                                      StateLabel(model, st, true)};
        for (const std::string& text : forms) {
            if (x + dc->GetTextExtent(text).cx <= columnEnd) {
                dc->TextOut(static_cast<int>(x), 0, text);
                break;
            }
        }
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

std::string StateLabel(const CHMMModel& model, int state, bool shortForm, int flooredDims)
{
    const bool exists = state >= 0 && state < model.m_states.GetSize();
    const int mixes = exists ? model.m_states[state].m_mixes.GetSize() : 0;
    const std::string number = std::to_string(state + 2);
    const std::string floored = flooredDims < 1 ? std::string()
        : ", " + std::to_string(flooredDims) + (shortForm ? " fl" : " floored");
    // A Kaldi model's column: its HMM state (from 0) and the pdf it shows.
    if (exists && model.m_states[state].m_pdf >= 0) {
        const CHMMState& s = model.m_states[state];
        const std::string pdf = std::to_string(s.m_hmmState) + ":pdf " + std::to_string(s.m_pdf);
        if (shortForm)
            return pdf;
        return "state " + pdf + ", " + std::to_string(mixes) + (mixes == 1 ? " mix" : " mixes");
    }
    if (shortForm)
        return number + ": " + std::to_string(mixes) + floored;
    return "state " + number + ", " + std::to_string(mixes) + (mixes == 1 ? " mix" : " mixes") + floored;
}

void DrawPageAnnotations(const CHMMModel& model, const CPageLayout& layout, CDC* dc, int titleRight,
                         long long left, long long right, const CHMMModelSet* set)
{
    if (dc == nullptr)
        return;
    DrawStateLabels(model, layout, dc, titleRight, left, right, set);
    DrawDimensionIndices(layout, dc, left, right);
}
