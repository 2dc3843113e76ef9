// The document's model container: the model set and, behind it, the value
// ranges of every dimension and the density grids of the current model.
// Operations return 0 or -1 (and change nothing on -1); accessors answer
// nullptr or -1 for anything out of range. No Qt here.
#pragma once

#include "model/HMMModel.h"
#include "platform/core/Array.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Grid sizes are capped here so that the 16-bit index tables always name the
// right grid point.
constexpr int kMaxGridSize = 65536;
// Most floats the grids of one model may take together (256 MiB): states x
// vector size x grid size. Far above any real model at the finest grid (20
// states of 39 dimensions at 65536 points take 51 M), while a small file that
// announces many states or dimensions cannot make the analysis take the
// machine's memory.
constexpr long long kMaxGridFloats = 1LL << 26;

// A state's grid indexes of every component mean: entry d * m_numMixes + k.
struct CStateMeanIdxes {
    CWordArray m_idxes;
    std::int32_t m_numMixes = 0;
};

// One dimension group of the page: dimensions m_first to m_first + m_count
// - 1, drawn as one image per state. The first m_unified of them share one
// range; the rest (a static energy or C0 term) keep a range of their own,
// one range for them together when there are two.
struct CDimGroup {
    int m_first = 0;
    int m_count = 0;
    int m_unified = 0;
};

// Whether the component's weight, and its mean and variance in dim, are all
// finite (a file may hold nan or infinity). dim must lie inside both vectors.
bool MixFiniteAt(const CMix& mix, int dim);
// Whether every component of state is finite in dim (as MixFiniteAt); a dim
// outside a component's vectors counts as finite.
bool StateFiniteAt(const CHMMState& state, int dim);

// Whether parmKind ("MFCC_E_D_N_Z") has the qualifier ('E', 'D', '0' ...).
bool ParmKindHas(const std::string& parmKind, char qualifier);

// The groups of vecSize dimensions. Where parmKind (as the options name it,
// e.g. "MFCC_E_D_N_Z") fits the vector size, one group per block of it
// (statics, deltas, accelerations, third differentials), the static energy
// and C0 terms keeping their own range. Otherwise (no kind, a kind that does
// not fit, or a USER kind without _D, _A or _T, which has no blocks) three
// groups as even as possible, each unified whole; 39 dimensions keep the
// layout of the 39-dimensional sets, three groups of 13 with dimension 12 on
// its own.
CArray<CDimGroup> DimGroups(int vecSize, const std::string& parmKind);
// The page's groups of set: in a set of several streams each stream's
// dimensions are a group of their own (a stream wider than 39 dimensions
// three groups, as even as possible), else DimGroups of the set.
CArray<CDimGroup> SetGroups(const CHMMModelSet& set);
// The stream (from 1) that holds dim in a set of several streams; 0 in a
// set of one stream or for a dim outside every stream.
int StreamOfDim(const CHMMModelSet& set, int dim);

// The density grids of one model and their index tables, as CHMMLook holds
// them for its current model.
struct CGridTables {
    CArray<CArray<float>> m_grids;         // per state: G*V, entry d*G+g
    CArray<CWordArray> m_zeroIdxes;        // per state: V entries
    CArray<CStateMeanIdxes> m_meanIdxes;   // per state
};

// Everything the grids of one model at one grid size are computed from, as
// a copy of its own: another thread may compute from it while the look
// changes. Two requests that compare equal give the same grids.
struct CGridRequest {
    int m_model = -1;                      // index in the set; -1: nothing to compute
    int m_gridSize = 0;                    // G, within [1, kMaxGridSize]
    int m_vecSize = 0;                     // V
    std::vector<float> m_ranges;           // 2V: low, high per dimension
    CHMMModel m_modelCopy;                 // the model (its components shared, never written)
    std::vector<int> m_mixCounts;          // per state
    std::vector<float> m_parameters;       // per state and component: weight, V means, V variances

    // The same inputs, compared bit for bit (a NaN equals itself).
    bool SameInputs(const CGridRequest& other) const;
    // Density evaluations the grids take: components x V x G.
    double Evaluations() const;
};

// Threads for the grids: the cores this process may run on (at least 1).
int UsableCores();

// Computes the grids of request into tables on up to threads threads (0:
// UsableCores), the dimensions shared out among them; every thread count
// gives the same values bit for bit. *done (when given) counts the finished
// dimensions as they finish; a true *cancel stops the work early, and the
// result is false with the tables unusable. The request must be complete
// (every vector at least V long).
bool ComputeGridTables(const CGridRequest& request, int threads, CGridTables* tables,
                       const std::atomic<bool>* cancel = nullptr, std::atomic<int>* done = nullptr);

class CHMMLook {
public:
    CHMMLook() = default;
    CHMMLook(const CHMMLook&) = delete;
    CHMMLook& operator=(const CHMMLook&) = delete;
    virtual ~CHMMLook() = default;

    // Reads a definition file into m_modelSet; sets m_curModel to 0 when the
    // result is 0; returns the reader's code. Keeps the stop line and reason
    // in m_lastLoad. NUMSTATES below 2 raises CInvalidArgException. A Kaldi
    // model (told by its first bytes) goes to the Kaldi reader, which names
    // its phones from m_phonesFile or the phones.txt it finds.
    // The variance floor macros of each file read go to m_modelSet.m_varFloor.
    int LoadDefinitions(const char* path);
    // Reads each macros file in turn, then the definition file, into
    // m_modelSet (as HTK's tools take -H files before the definitions: the
    // vector size of a macros file carries on into the files after it).
    // Stops at the first file whose result is not 0; a stop in a macros file
    // names the file in the reason. m_curModel becomes 0 when all read with 0.
    int LoadDefinitions(const std::vector<std::string>& macros, const char* path);

    // After a load: ranges, the dimension groups (m_groups) and their
    // unifications, the current grids.
    void PrepareAnalysis();
    // Every dimension's range over the whole set; always 0. A component
    // vector shorter than the vector size throws (nothing changed then).
    int ComputeRanges();
    // One common range for dims first .. first+count-1 (count < 0: to the
    // last dim; 0: nothing, 0); the starting values 1000000 and -1000000
    // take part. -1 (nothing changed) when the ranges were never computed or
    // first is negative.
    int UnifyRanges(int first, int count);
    // Each dimension on its own range (true) or each group's dimensions on
    // the group's unified one (false, the default). A change sets m_ranges
    // from the dimensions' own ranges that PrepareAnalysis kept; the grids
    // follow at the next ComputeGrid. Before the analysis is prepared only
    // the choice is kept, for PrepareAnalysis.
    void SetRangePerDimension(bool perDimension);
    bool RangePerDimension() const { return m_rangePerDimension; }
    // Takes source's ranges, both kinds, its groups and its choice between
    // them (a look drawing one model of source's set).
    void TakeRanges(const CHMMLook& source);
    // Grids and index tables of m_curModel at m_gridSize, which is first
    // capped at kMaxGridSize. -1 and nothing changed when there is no such
    // model. -1 also when m_gridSize is below 1, the ranges were never
    // computed, a table would not fit an array or the grids would take more
    // than kMaxGridFloats floats (GridRefusal tells which): the grids held
    // stay when they are m_curModel's, else they are emptied, so that no
    // other model's grids are ever taken for this one's. A component vector
    // shorter than the vector size throws before anything changes. Grids
    // held that are current (GridsCurrent) stay as they are, not recomputed.
    int ComputeGrid();
    // Threads ComputeGrid may use: 0 for every core the process may run on.
    // A caller that already runs one look per core (page export) sets 1.
    int m_gridThreads = 0;
    // True when the grids held are what ComputeGrid would compute now: the
    // same model, grid size, ranges and component values. ComputeGrid then
    // keeps them as they are.
    bool GridsCurrent() const;
    // The inputs of m_curModel's grids at m_gridSize; m_model is -1 when
    // ComputeGrid would refuse them or there is no such model. A component
    // vector shorter than the vector size throws.
    CGridRequest MakeGridRequest() const;
    // Takes grids computed elsewhere from request as the grids held, when
    // request is still what ComputeGrid would compute from now; false (and
    // nothing changed) otherwise.
    bool AdoptGrids(CGridTables&& tables, const CGridRequest& request);
    // Forgets what the grids held were computed from: the next ComputeGrid
    // computes them afresh.
    void ForgetGrids();
    // Why ComputeGrid refuses the grids of model at m_gridSize, in one line
    // ("27 states x 39 dimensions x 65536 grid points exceed the limit of
    // 67108864 grid values"); empty when it computes them.
    std::string GridRefusal(int model) const;
    // First float of state's grid (nullptr for V = 0), and through gridSize
    // the G the grids were computed with; nullptr (gridSize untouched) for a
    // state outside the grids.
    float* GetStateGrid(int state, int* gridSize);
    // Grid index nearest to 0 of state in dim, or -1 outside the tables.
    int GetZeroIdx(int state, int dim) const;
    // Grid index of component mix's mean in dim, or -1 for a negative
    // argument, a state outside the tables, mix not below m_numMixes or a
    // component that holds no value in dim (one of another stream).
    // A dim at or beyond V with the others in range throws.
    int GetMeanIdx(int state, int dim, int mix) const;

    CHMMModelSet m_modelSet;
    CArray<float> m_ranges;                // 2V: low, high per dimension
    std::int32_t m_curModel = 0;
    std::int32_t m_gridSize = 256;
    CArray<CArray<float>> m_grids;         // per state: G*V, entry d*G+g
    CArray<CWordArray> m_zeroIdxes;        // per state: V entries
    CArray<CStateMeanIdxes> m_meanIdxes;   // per state
    CArray<CDimGroup> m_groups;            // the page's dimension groups, set by PrepareAnalysis

    CReadReport m_lastLoad;                // where and why the last load stopped
    std::string m_phonesFile;              // the phones.txt of a Kaldi model; empty: looked for beside it

private:
    // Makes the tables the grids held, computed from request.
    void TakeTables(CGridTables&& tables, CGridRequest&& request);

    // The ranges of the groups, unified as PrepareAnalysis sets them.
    void UnifyGroupRanges();

    bool m_rangePerDimension = false;
    CArray<float> m_dimRanges;             // 2V: every dimension's own range, kept by PrepareAnalysis
    std::int32_t m_computedGridSize = 0;   // G of the grids held
    std::int32_t m_computedModel = -1;     // model of the grids held; -1 for none
    CGridRequest m_computedFrom;           // what the grids held were computed from
};

// One-dimensional normal density with the constant 6.28318; no guard, so a
// variance of 0 or below gives NaN.
float GaussDensity(float x, float mean, float variance);
// Index of the value nearest to x (strict test: lowest index on a tie), or
// -1 for no values.
int NearestIndex(float x, const float* values, int count);
