// B minus A on a model page: the diverging palette the difference images are
// coloured from, and the key drawn beside them. Blue where A's density is
// the larger, white where the two are equal, red where B's is the larger;
// the scale is symmetric about zero, its ends the largest absolute
// difference of the group row (each group row has a scale and a key of its
// own: the groups' densities differ by orders of magnitude).
#pragma once

#include "platform/gdi/Gdi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CHMMLook;
class CHMMModelSet;
struct CPageLayout;

// The palette index of no difference (white).
constexpr int kDifferenceZeroIndex = 128;

// 256 colours (0x00RRGGBB): index 128 white, down to 1 pure blue and up to
// 255 pure red in even steps; index 0 is index 1's blue.
const std::array<std::uint32_t, 256>& DifferencePalette();

// The palette index of difference d on the scale from -largest to +largest:
// 128 + 127 d / largest rounded to nearest, kept within 1 to 255; 128 for a
// d that is not a number or a largest that is not above zero.
int DifferenceIndex(float d, float largest);

// What a page needs to draw its model (B's) as B minus A.
struct CDifferencePage {
    const CHMMModelSet* m_setA = nullptr;  // A's set (not owned)
    int m_modelA = -1;                     // the model of A the page's model is compared with
    // Holds A's model on the page look's ranges while the page is drawn
    // (LookAtModelOn), and its grids from one drawing to the next (not
    // owned).
    CHMMLook* m_lookA = nullptr;
    std::string m_nameA;  // the files, as the key names them
    std::string m_nameB;
};

// Whether page's model index of look can be drawn as a difference: A's set
// and model are given, the vector sizes agree and both models have
// the same number of states. Else the page is the ordinary one.
bool DifferenceDrawable(const CHMMLook& look, int index, const CDifferencePage& difference);

// Width of the key column right of the images, with dc's font.
int DifferenceKeyWidth(CDC* dc);
// Height of the line under the images that names the files.
int DifferenceNamesHeight(CDC* dc);

// Draws the key in the page's margins: "B - A" above a colour bar right of
// each group row (as tall as its images: +largest at the top, -largest at
// the bottom, with the numeric ends and 0 beside it), and under the images
// the line "B - A: B = nameB, A = nameA". largest holds each group's scale.
// Only bar rows between top and bottom (page coordinates) are filled.
void DrawDifferenceKey(CDC* dc, const CPageLayout& layout, const std::vector<float>& largest,
                       const CDifferencePage& difference, long long top, long long bottom);

// The line under the images.
std::string DifferenceNamesLine(const CDifferencePage& difference);
