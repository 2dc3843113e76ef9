// The 8-bit copy family: plain, nearest-neighbour scaled and doubled copies
// of a rectangle, with an optional transparent index. Every copy goes through
// one loop over precomputed row and column maps that hold only the positions
// lying inside both bitmaps, so no copy can read or write outside them.
#include "render/DIB.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsEightBit(const CDIB* dib)
{
    return dib != nullptr && dib->GetInfo() != nullptr && dib->GetBits() != nullptr
        && dib->GetInfo()->bmiHeader.biBitCount == 8;
}

// One axis of a copy: destination positions first, first + 1, ... (counted
// from the rectangle's start) and the source position each one takes.
struct Axis {
    long long first = 0;
    std::vector<int> source;
};

// The positions i in [0, count) whose destination start + i lies in
// [0, destExtent) and whose source sourceOf(i) lies in [0, srcExtent).
// sourceOf never decreases, so they form one run.
template <typename SourceOf>
Axis MapAxis(long long start, long long count, int destExtent, int srcExtent, SourceOf sourceOf)
{
    Axis axis;
    const long long lo = std::max(0LL, -start);
    const long long hi = std::min(count, static_cast<long long>(destExtent) - start);
    for (long long i = lo; i < hi; ++i) {
        const long long s = sourceOf(i);
        if (s < 0 || s >= srcExtent)
            continue;
        if (axis.source.empty())
            axis.first = i;
        axis.source.push_back(static_cast<int>(s));
    }
    return axis;
}

// Copies the mapped pixels of src into dest, rows from the bottom up. With
// reuseRows (and no transparency) a row that takes the same source row as
// the row below it is copied from that finished row.
void MappedCopy(const CDIB& src, CDIB& dest, int xDest, int yDest, const Axis& cols,
                const Axis& rows, int transparent, bool reuseRows)
{
    if (cols.source.empty() || rows.source.empty())
        return;
    const bool keyed = transparent != -1;
    const auto key = static_cast<BYTE>(transparent);
    const auto x0 = static_cast<int>(xDest + cols.first);
    const std::size_t span = cols.source.size();
    for (std::size_t k = rows.source.size(); k-- > 0;) {
        const auto y = static_cast<int>(yDest + rows.first + static_cast<long long>(k));
        BYTE* out = dest.GetPixelAddress(x0, y);
        const BYTE* in = src.GetPixelAddress(0, rows.source[k]);
        if (reuseRows && !keyed && k + 1 < rows.source.size()
            && rows.source[k + 1] == rows.source[k]) {
            std::memcpy(out, dest.GetPixelAddress(x0, y + 1), span);
            continue;
        }
        for (std::size_t c = 0; c < span; ++c) {
            const BYTE v = in[cols.source[c]];
            if (!keyed || v != key)
                out[c] = v;
        }
    }
}

}  // namespace

void CDIB::CopyRectTo(CDIB* dest, int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                      int transparent)
{
    if (!IsEightBit(this) || !IsEightBit(dest) || width <= 0 || height <= 0)
        return;
    const Axis cols = MapAxis(xDest, width, dest->GetWidth(), GetWidth(),
                              [xSrc](long long i) { return xSrc + i; });
    const Axis rows = MapAxis(yDest, height, dest->GetHeight(), GetHeight(),
                              [ySrc](long long j) { return ySrc + j; });
    MappedCopy(*this, *dest, xDest, yDest, cols, rows, transparent, false);
}

void CDIB::StretchRectTo(CDIB* dest, int xDest, int yDest, int wDest, int hDest, int xSrc,
                         int ySrc, int wSrc, int hSrc, int transparent)
{
    if (!IsEightBit(this) || !IsEightBit(dest) || wDest <= 0 || hDest <= 0 || wSrc <= 0
        || hSrc <= 0)
        return;
    if (wDest == 2LL * wSrc && hDest == 2LL * hSrc) {
        DoubleRectTo(dest, xDest, yDest, xSrc, ySrc, wSrc, hSrc, transparent);
        return;
    }
    const Axis cols = MapAxis(xDest, wDest, dest->GetWidth(), GetWidth(), [=](long long i) {
        return xSrc + i * wSrc / wDest;
    });
    const Axis rows = MapAxis(yDest, hDest, dest->GetHeight(), GetHeight(), [=](long long j) {
        return ySrc + j * hSrc / hDest;
    });
    MappedCopy(*this, *dest, xDest, yDest, cols, rows, transparent, true);
}

void CDIB::DoubleRectTo(CDIB* dest, int xDest, int yDest, int xSrc, int ySrc, int wSrc, int hSrc,
                        int transparent)
{
    if (!IsEightBit(this) || !IsEightBit(dest) || wSrc <= 0 || hSrc <= 0)
        return;
    const Axis cols = MapAxis(xDest, 2LL * wSrc, dest->GetWidth(), GetWidth(),
                              [xSrc](long long i) { return xSrc + i / 2; });
    const Axis rows = MapAxis(yDest, 2LL * hSrc, dest->GetHeight(), GetHeight(),
                              [ySrc](long long j) { return ySrc + j / 2; });
    MappedCopy(*this, *dest, xDest, yDest, cols, rows, transparent, false);
}
