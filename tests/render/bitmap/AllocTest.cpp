// A header that lies about its sizes never makes the reader allocate more
// than the file holds. The array forms of operator new are replaced in this
// executable (alone) to record the largest request while a file is read.
#include "BmpBuilder.h"
#include "render/DIB.h"
#include "render/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::size_t g_largest = 0;

}  // namespace

void* operator new[](std::size_t size)
{
    g_largest = std::max(g_largest, size);
    return ::operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    g_largest = std::max(g_largest, size);
    return ::operator new(size, tag);
}

void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}

namespace {

// A 24-bit header of width x height followed by only 24 bytes of pixels.
BmpSpec Lying(std::int32_t width, std::int32_t height, std::uint32_t bfSize)
{
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bitCount = 24;
    s.pixelBytes = 24;
    s.bfSize = bfSize;
    return s;
}

TEST(BmpAllocation, NeverMoreThanTheFileHolds)
{
    const struct {
        const char* name;
        BmpSpec spec;
        bool accepted;
    } kCases[] = {
        {"HonestSmall", Lying(3, 2, 54 + 24), true},
        {"SizeClaimsFourGigabytes", Lying(3, 2, 0xFFFFFFFF), false},
        {"SizeClaimsTwiceTheFile", Lying(3, 2, 2 * (54 + 24)), false},
        {"DimensionsClaimAGigabyte", Lying(20000, 20000, 0xFFFFFFFF), false},
        {"DimensionsAndSizeAgreeButTheFileIsShort", Lying(8000, 8000, 54 + 8000 * 24000u),
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> bytes = MakeBmp(c.spec);
        CMemoryFile file(bytes.data(), bytes.size());
        CDIB dib;
        g_largest = 0;
        EXPECT_EQ(dib.ReadFrom(&file), c.accepted ? TRUE : FALSE);
        EXPECT_LE(g_largest, bytes.size());
    }
}

}  // namespace
