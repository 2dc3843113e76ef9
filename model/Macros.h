// The macros of an HTK model set that models refer to by name: mean and
// variance vectors (~u, ~v), full covariances (~i as INVCOVAR, ~c as
// LLTCOVAR, kept as the marginal variances), mixture components (~m), stream pdfs (~p), transition
// matrices (~t), stream weights (~w) and durations (~d). The definition
// reader fills it and resolves references through it. No Qt.
#pragma once

#include "model/HMMModel.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A stream pdf: its components, all of one stream.
struct CStreamPdf {
    CMixArray m_mixes;
    bool m_fullCovariance = false;
};

class CMacroStore {
public:
    // The vector of a ~u, ~v, ~i, ~c, ~w or ~d macro called name, or nullptr.
    const std::vector<float>* FindVector(char kind, std::string_view name) const;
    // Defines (or defines again) a vector macro.
    void SetVector(char kind, const std::string& name, std::vector<float> values);
    // The component of ~m name, or nullptr; *full (when given) tells whether
    // it came with a full covariance.
    const CMix* FindMix(std::string_view name, bool* full = nullptr) const;
    void SetMix(const std::string& name, CMix mix, bool full);
    // The stream pdf ~p name, or nullptr.
    const CStreamPdf* FindPdf(std::string_view name) const;
    void SetPdf(const std::string& name, CStreamPdf pdf);
    // The matrix ~t name, or nullptr.
    const CArray<CArray<float>>* FindMatrix(std::string_view name) const;
    void SetMatrix(const std::string& name, CArray<CArray<float>> matrix);

private:
    static std::string Key(char kind, std::string_view name);

    std::unordered_map<std::string, std::vector<float>> m_vectors;
    std::unordered_map<std::string, std::pair<CMix, bool>> m_mixes;
    std::unordered_map<std::string, CStreamPdf> m_pdfs;
    std::unordered_map<std::string, CArray<CArray<float>>> m_matrices;
};

// The diagonal of the inverse of the symmetric n x n matrix whose upper
// triangle is given row by row (n(n+1)/2 values): the marginal variances of
// an INVCOVAR. False (out untouched) when the matrix is singular, not
// positive definite or holds a value that is not finite.
bool MarginalVariancesFromInverse(const float* triangle, int n, float* out);
// The same for LLTCOVAR, whose n(n+1)/2 values are the lower triangle L
// (column by column, as the upper triangle of L's transpose row by row) of
// the inverse covariance L L^T.
bool MarginalVariancesFromCholesky(const float* triangle, int n, float* out);
