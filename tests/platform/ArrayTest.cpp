// The properties of CArray that the model set relies on.
#include "platform/core/Array.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts live instances, so that shrinking and destruction can be seen.
struct Tracked {
    static int s_live;
    int m_value = 7;
    Tracked() { ++s_live; }
    Tracked(const Tracked& o) : m_value(o.m_value) { ++s_live; }
    Tracked(Tracked&& o) noexcept : m_value(o.m_value) { ++s_live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --s_live; }
};
int Tracked::s_live = 0;

TEST(CArray, GrowthValueInitialisesAndShrinkingDestroys)
{
    {
        CArray<Tracked> a;
        // Growing from empty to 4 constructs four elements, so the live count reads 4.
        a.SetSize(4);
        EXPECT_EQ(Tracked::s_live, 4);
        // Each new element is default-constructed, so it keeps the member default of 7 instead of
        // leftover memory.
        EXPECT_EQ(a[3].m_value, 7);
        a.SetSize(1);
        // Shrinking from 4 to 1 destroys the three elements past the new end, so the live count
        // falls by exactly 3.
        EXPECT_EQ(Tracked::s_live, 1);
    }
    EXPECT_EQ(Tracked::s_live, 0);

    CArray<float> f;
    f.SetSize(3);
    // Scalar elements are value-initialised on growth, so new floats read 0.0f.
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[2], 0.0f);
}

TEST(CArray, NegativeSizeAndOutsideIndexThrow)
{
    CArray<float> a;
    a.SetSize(2);
    EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
    // A rejected SetSize(-1) leaves the array at its previous size of 2.
    EXPECT_EQ(a.GetSize(), 2);
    // An index equal to the size is already outside, like any negative index.
    EXPECT_THROW(a[2], CInvalidArgException);
    EXPECT_THROW(a[-1], CInvalidArgException);
    EXPECT_THROW(a.GetAt(5), CInvalidArgException);
    EXPECT_THROW(a.SetAt(2, 1.0f), CInvalidArgException);
    EXPECT_NO_THROW(a[1]);
}

TEST(CArray, AddReturnsIndexAndSetSizeFromEmptyReservesExactly)
{
    CStringArray s;
    EXPECT_EQ(s.Add("a"), 0);
    EXPECT_EQ(s.Add(std::string("b")), 1);
    EXPECT_EQ(s[1], "b");

    CArray<float> v;
    v.SetSize(39);
    // Sizing an empty array reserves exactly 39 floats, with no growth slack on top.
    EXPECT_EQ(v.CapacityBytes(), 39 * sizeof(float));
}

TEST(CArray, InsertAndRemoveCheckTheirRange)
{
    CWordArray w;
    w.SetSize(2);
    // InsertAt accepts an index up to the size (2 here) but not one past it.
    EXPECT_THROW(w.InsertAt(3, 1), CInvalidArgException);
    // Removing 2 from index 1 would reach index 2 of a two-element array, so it throws.
    EXPECT_THROW(w.RemoveAt(1, 2), CInvalidArgException);
    w.InsertAt(2, 9);
    EXPECT_EQ(w[2], 9);
    // After the insert the array holds three elements; removing the first two leaves the inserted
    // 9 at index 0.
    w.RemoveAt(0, 2);
    EXPECT_EQ(w.GetSize(), 1);
    EXPECT_EQ(w[0], 9);
}

} // namespace
