// What changed between two model sets (two training passes, say): models
// matched by name and occurrence, their states by index, each pair of states
// measured and the pairs ranked by how much they changed. No Qt here.
//
// The measures of one pair of states (A's and B's):
// - divergence: the symmetric Kullback-Leibler divergence KL(A||B) + KL(B||A)
//   of the two states' one-dimensional marginal densities, summed over the
//   dimensions. Each dimension's marginals are evaluated at the same grid
//   points (gridSize points spanning both states' components, mean -/+ 5
//   standard deviations) and normalised over the grid, in double precision
//   and in the log domain (no density underflows to zero). Identical states
//   give exactly 0.
// - mean shift: the largest |mean_B - mean_A| / sd_A over the dimensions,
//   with the mixture's own mean and standard deviation (its moments), so
//   that states of different component counts compare.
// - variance ratio: the mixture variance B / A in the dimension where it is
//   furthest from 1 (either way).
// - weight change: the largest |w_B - w_A| of the components of the same
//   index (those both states have).
// A measure that cannot be computed (no component with a positive weight and
// a positive finite variance in a dimension) is not-a-number.
#pragma once

#include <string>
#include <vector>

class CHMMModelSet;
class CHMMState;

constexpr int kDefaultDiffGrid = 256;

struct CStateDiff {
    double divergence = 0.0;
    double meanShift = 0.0;
    int meanShiftDim = -1;       // dimension of the largest shift; -1 for none
    double varianceRatio = 1.0;
    int varianceRatioDim = -1;   // dimension of the ratio; -1 for none
    double weightChange = 0.0;
    int mixesA = 0;
    int mixesB = 0;
};

// The measures of states a and b over their first vecSize dimensions at
// gridSize grid points (below 2 counts as 2). A component vector shorter
// than vecSize counts as unusable.
CStateDiff DiffStates(const CHMMState& a, const CHMMState& b, int vecSize, int gridSize);

// One matched state in the ranking.
struct CRankedState {
    std::string model;     // model name
    int occurrence = 1;    // which model of that name, from 1, in both sets
    int modelA = -1;       // model index in A and in B
    int modelB = -1;
    int state = 2;         // state number as in the file (2 for the first emitting state)
    CStateDiff diff;
};

// A model found in one set only, or a matched model whose state counts differ.
struct CModelOnly {
    std::string model;
    int occurrence = 1;
    int index = -1;        // model index in its set
};
struct CStateCountChange {
    std::string model;
    int occurrence = 1;
    int statesA = 0;       // emitting states in A and B; the first min(A, B) are compared
    int statesB = 0;
};

struct CSetDiff {
    std::vector<CRankedState> states;     // largest divergence first (not-a-number last)
    std::vector<CModelOnly> onlyA;
    std::vector<CModelOnly> onlyB;
    std::vector<CStateCountChange> stateCounts;
};

// Compares set b with set a: every model of a matched with the model of the
// same name and occurrence in b; their states compared by index. The
// ranking: divergence, then mean shift, both descending; ties keep a's
// model and state order. The vector size is the smaller of the two sets'.
CSetDiff DiffSets(const CHMMModelSet& a, const CHMMModelSet& b, int gridSize = kDefaultDiffGrid);
