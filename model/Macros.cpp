#include "model/Macros.h"

#include <cmath>
#include <cstddef>

std::string CMacroStore::Key(char kind, std::string_view name)
{
    std::string key(1, kind);
    key += name;
    return key;
}

const std::vector<float>* CMacroStore::FindVector(char kind, std::string_view name) const
{
    const auto found = m_vectors.find(Key(kind, name));
    return found != m_vectors.end() ? &found->second : nullptr;
}

void CMacroStore::SetVector(char kind, const std::string& name, std::vector<float> values)
{
    m_vectors[Key(kind, name)] = std::move(values);
}

const CMix* CMacroStore::FindMix(std::string_view name, bool* full) const
{
    const auto found = m_mixes.find(std::string(name));
    if (found == m_mixes.end())
        return nullptr;
    if (full != nullptr)
        *full = found->second.second;
    return &found->second.first;
}

void CMacroStore::SetMix(const std::string& name, CMix mix, bool full)
{
    m_mixes[name] = std::make_pair(std::move(mix), full);
}

const CStreamPdf* CMacroStore::FindPdf(std::string_view name) const
{
    const auto found = m_pdfs.find(std::string(name));
    return found != m_pdfs.end() ? &found->second : nullptr;
}

void CMacroStore::SetPdf(const std::string& name, CStreamPdf pdf)
{
    m_pdfs[name] = std::move(pdf);
}

const CArray<CArray<float>>* CMacroStore::FindMatrix(std::string_view name) const
{
    const auto found = m_matrices.find(std::string(name));
    return found != m_matrices.end() ? &found->second : nullptr;
}

void CMacroStore::SetMatrix(const std::string& name, CArray<CArray<float>> matrix)
{
    m_matrices[name] = std::move(matrix);
}

namespace {

// Cholesky factor (lower, row-major n x n) of the symmetric matrix a; false
// when a is not positive definite.
bool Cholesky(std::vector<double>& a, int n)
{
    const auto at = [n](int r, int c) { return static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c); };
    for (int j = 0; j < n; ++j) {
        double diag = a[at(j, j)];
        for (int k = 0; k < j; ++k)
            diag -= a[at(j, k)] * a[at(j, k)];
        if (!(diag > 0.0) || !std::isfinite(diag))
            return false;
        const double root = std::sqrt(diag);
        a[at(j, j)] = root;
        for (int i = j + 1; i < n; ++i) {
            double v = a[at(i, j)];
            for (int k = 0; k < j; ++k)
                v -= a[at(i, k)] * a[at(j, k)];
            a[at(i, j)] = v / root;
        }
    }
    return true;
}

// Diagonal of (L L^T)^-1 = L^-T L^-1 for the lower triangular L (row-major
// n x n, a nonzero diagonal): entry d is the sum of squares of column d of
// L^-1, found by forward substitution. False when an entry is not positive
// and finite (a matrix too near to singular).
bool DiagonalOfInverse(const std::vector<double>& l, int n, float* out)
{
    const auto at = [n](int r, int c) { return static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c); };
    std::vector<double> column(static_cast<std::size_t>(n));
    std::vector<double> diagonal(static_cast<std::size_t>(n), 0.0);
    for (int d = 0; d < n; ++d) {
        // x = L^-1 e_d: x[r] = 0 for r < d.
        for (int r = 0; r < n; ++r) {
            if (r < d) {
                column[static_cast<std::size_t>(r)] = 0.0;
                continue;
            }
            double v = r == d ? 1.0 : 0.0;
            for (int k = d; k < r; ++k)
                v -= l[at(r, k)] * column[static_cast<std::size_t>(k)];
            column[static_cast<std::size_t>(r)] = v / l[at(r, r)];
        }
        for (int r = d; r < n; ++r)
            diagonal[static_cast<std::size_t>(d)] += column[static_cast<std::size_t>(r)] * column[static_cast<std::size_t>(r)];
    }
    for (int d = 0; d < n; ++d) {
        const float v = static_cast<float>(diagonal[static_cast<std::size_t>(d)]);
        if (!(v > 0.0f) || !std::isfinite(v))
            return false;
    }
    for (int d = 0; d < n; ++d)
        out[d] = static_cast<float>(diagonal[static_cast<std::size_t>(d)]);
    return true;
}

// The n x n lower triangle (row-major, zeros above) from the triangle's
// values written upper triangle row by row: value (r, c), c >= r, is entry
// (c, r) of the lower triangle.
std::vector<double> LowerFromRows(const float* triangle, int n, bool symmetric)
{
    std::vector<double> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    std::size_t next = 0;
    for (int r = 0; r < n; ++r) {
        for (int c = r; c < n; ++c) {
            const double v = triangle[next++];
            a[static_cast<std::size_t>(c) * static_cast<std::size_t>(n) + static_cast<std::size_t>(r)] = v;
            if (symmetric)
                a[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = v;
        }
    }
    return a;
}

} // namespace

bool MarginalVariancesFromInverse(const float* triangle, int n, float* out)
{
    if (n <= 0)
        return n == 0;
    std::vector<double> a = LowerFromRows(triangle, n, true);
    for (double v : a)
        if (!std::isfinite(v))
            return false;
    if (!Cholesky(a, n))
        return false;
    return DiagonalOfInverse(a, n, out);
}

bool MarginalVariancesFromCholesky(const float* triangle, int n, float* out)
{
    if (n <= 0)
        return n == 0;
    const std::vector<double> l = LowerFromRows(triangle, n, false);
    for (int d = 0; d < n; ++d) {
        const double v = l[static_cast<std::size_t>(d) * static_cast<std::size_t>(n) + static_cast<std::size_t>(d)];
        if (!(v != 0.0) || !std::isfinite(v))
            return false;
    }
    for (double v : l)
        if (!std::isfinite(v))
            return false;
    return DiagonalOfInverse(l, n, out);
}
