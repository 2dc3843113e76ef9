// Checked growable arrays and the invalid-argument error they raise.
//
// CArray<T> holds its elements by value. Growing appends value-initialised
// elements (0 for arithmetic types), shrinking destroys the removed ones, a
// negative size or an index outside [0, size) raises CInvalidArgException.
// Growth may move the elements: a pointer to an element stays valid only until
// the array is next resized. No Qt here: the model layers use it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class CInvalidArgException : public std::invalid_argument {
public:
    explicit CInvalidArgException(const char* what = "invalid argument")
        : std::invalid_argument(what) {}
};

// Raises the invalid-argument error; never returns.
[[noreturn]] inline void AfxThrowInvalidArgException(const char* what = "invalid argument")
{
    throw CInvalidArgException(what);
}

template <typename T>
class CArray {
public:
    CArray() = default;

    // Number of elements.
    int GetSize() const noexcept { return static_cast<int>(m_data.size()); }
    int GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return m_data.empty(); }

    // Resizes to n elements; new ones are value-initialised. n < 0 throws.
    // The capacity is exactly n after growth from empty, so vectors of a
    // loaded model carry no slack.
    void SetSize(int n)
    {
        if (n < 0)
            AfxThrowInvalidArgException("negative array size");
        const auto size = static_cast<std::size_t>(n);
        if (m_data.empty() && size > 0)
            m_data.reserve(size);
        m_data.resize(size);
    }

    // Checked element access: an index outside [0, size) throws.
    T& operator[](int i) { return m_data[Check(i)]; }
    const T& operator[](int i) const { return m_data[Check(i)]; }
    T& ElementAt(int i) { return m_data[Check(i)]; }
    const T& GetAt(int i) const { return m_data[Check(i)]; }
    void SetAt(int i, const T& v) { m_data[Check(i)] = v; }

    // Appends one element; returns its index.
    int Add(const T& v)
    {
        m_data.push_back(v);
        return GetSize() - 1;
    }
    int Add(T&& v)
    {
        m_data.push_back(std::move(v));
        return GetSize() - 1;
    }

    // Inserts before index i (0 <= i <= size, else throws).
    void InsertAt(int i, const T& v)
    {
        if (i < 0 || i > GetSize())
            AfxThrowInvalidArgException("insert position outside the array");
        m_data.insert(m_data.begin() + i, v);
    }

    // Removes count elements from index i (the range must lie inside, else throws).
    void RemoveAt(int i, int count = 1)
    {
        if (i < 0 || count < 0 || i + count > GetSize())
            AfxThrowInvalidArgException("remove range outside the array");
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }

    void RemoveAll() noexcept { m_data.clear(); }

    // Gives back the memory held beyond the elements (growth by Add leaves some).
    void FreeExtra() { m_data.shrink_to_fit(); }

    // First element, or nullptr when empty.
    T* GetData() noexcept { return m_data.empty() ? nullptr : m_data.data(); }
    const T* GetData() const noexcept { return m_data.empty() ? nullptr : m_data.data(); }

    // Bytes of heap memory the elements themselves occupy (not their own heap parts).
    std::size_t CapacityBytes() const noexcept { return m_data.capacity() * sizeof(T); }

    auto begin() noexcept { return m_data.begin(); }
    auto end() noexcept { return m_data.end(); }
    auto begin() const noexcept { return m_data.begin(); }
    auto end() const noexcept { return m_data.end(); }

private:
    std::size_t Check(int i) const
    {
        if (i < 0 || i >= GetSize())
            AfxThrowInvalidArgException("array index outside the array");
        return static_cast<std::size_t>(i);
    }

    std::vector<T> m_data;
};

using CWordArray = CArray<std::uint16_t>;
using CDWordArray = CArray<std::uint32_t>;
using CStringArray = CArray<std::string>;
