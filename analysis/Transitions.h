// What a model's transition matrix and its states' mixture weights say at a
// glance: whether the matrix can be drawn as a grid, each emitting state's
// expected duration in frames, and a state's components in order of weight.
// No Qt here.
#pragma once

#include <string>
#include <vector>

class CHMMModel;
class CHMMState;

// Whether model's matrix is drawn as a grid: n rows of n values, n from 2
// (counting the entry and exit states). A Kaldi model's matrix is drawn only
// where each HMM state of its topology has one column: with several pdfs to
// a state, the reader's matrix sends a transition into a state to the
// state's first column, which the file does not say.
bool HasTransitionGrid(const CHMMModel& model);

// The expected number of frames spent in a state, 1 / (1 - a_ii), from the
// self-loop a_ii of its row in the model's matrix.
struct CStateDuration {
    bool known = false;      // the matrix has the state's row and a_ii lies in [0, 1]
    float selfLoop = 0.0f;   // a_ii as read (also when not known, where the matrix has it)
    double frames = 0.0;     // 1 / (1 - a_ii); infinity for a_ii = 1
};
CStateDuration ExpectedDuration(const CHMMModel& model, int state);

// "2.9 fr", "1.0 fr" for a_ii = 0, "inf fr" for a_ii = 1; empty when the
// duration is not known.
std::string DurationText(const CStateDuration& duration);

// The indices of state's components, the largest weight first; equal weights
// keep file order, and weights that are no number come last.
std::vector<int> ComponentsByWeight(const CHMMState& state);
