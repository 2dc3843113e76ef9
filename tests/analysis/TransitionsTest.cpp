// Expected state durations from the transition matrix, the order of a
// state's weight bars, and which matrices the page can draw as a grid.
#include "analysis/Transitions.h"
#include "model/HMMModel.h"

#include "ModelBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A model of three emitting states whose 5 x 5 matrix has the self-loops
// given (state 2, 3, 4), each row's rest going to the next state.
CHMMModel ModelWithSelfLoops(const std::vector<float>& loops)
{
    CHMMModel model;
    model.SetNumStates(3);
    model.SetTransPSize(5);
    model.m_transP[0][1] = 1.0f;
    for (int s = 0; s < 3; ++s) {
        model.m_transP[s + 1][s + 1] = loops[static_cast<std::size_t>(s)];
        model.m_transP[s + 1][s + 2] = 1.0f - loops[static_cast<std::size_t>(s)];
    }
    return model;
}

struct DurationRow {
    const char* name;
    float selfLoop;
    bool known;
    double frames;
    const char* text;
};

class Durations : public testing::TestWithParam<DurationRow> {};

TEST_P(Durations, OneOverOneLessTheSelfLoop)
{
    const DurationRow& row = GetParam();
    const CHMMModel model = ModelWithSelfLoops({0.25f, row.selfLoop, 0.5f});
    const CStateDuration d = ExpectedDuration(model, 1);
    EXPECT_EQ(d.known, row.known);
    if (row.known) {
        EXPECT_DOUBLE_EQ(d.frames, row.frames);
    }
    EXPECT_EQ(DurationText(d), row.text);
    // The other states keep their own.
    EXPECT_EQ(DurationText(ExpectedDuration(model, 2)), "2.0 fr");
}

const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Rows, Durations,
    testing::Values(DurationRow{"half", 0.5f, true, 2.0, "2.0 fr"},
                    DurationRow{"no_self_loop", 0.0f, true, 1.0, "1.0 fr"},
                    DurationRow{"typical", 0.6552f, true, 1.0 / (1.0 - static_cast<double>(0.6552f)), "2.9 fr"},
                    DurationRow{"never_leaves", 1.0f, true, kInf, "inf fr"},
                    DurationRow{"above_one", 1.25f, false, 0.0, ""},
                    DurationRow{"negative", -0.1f, false, 0.0, ""},
                    DurationRow{"not_a_number", std::nanf(""), false, 0.0, ""}),
    RowName{});

TEST(Durations, UnknownWithoutTheStatesRow)
{
    CHMMModel model = ModelWithSelfLoops({0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(ExpectedDuration(model, -1).known);
    EXPECT_FALSE(ExpectedDuration(model, 3).known);  // no such state
    model.m_transP.RemoveAll();  // a model whose matrix was cut
    EXPECT_FALSE(ExpectedDuration(model, 0).known);
    EXPECT_EQ(DurationText(ExpectedDuration(model, 0)), "");
    model = ModelWithSelfLoops({0.5f, 0.5f, 0.5f});
    model.SetTransPSize(3);  // a matrix too small for the last state
    EXPECT_TRUE(ExpectedDuration(model, 1).known);
    EXPECT_FALSE(ExpectedDuration(model, 2).known);
}

struct OrderRow {
    const char* name;
    std::vector<float> weights;
    std::vector<int> order;
};

class WeightOrder : public testing::TestWithParam<OrderRow> {};

TEST_P(WeightOrder, LargestFirstFileIndices)
{
    const OrderRow& row = GetParam();
    CHMMModelSet set;
    set.m_vecSize = 1;
    StateSpec state;
    for (const float w : row.weights)
        state.push_back(UniformMix(1, 0.0f, 1.0f, w));
    AddTestModel(set, {state});
    EXPECT_EQ(ComponentsByWeight(set.m_models[0].m_states[0]), row.order);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WeightOrder,
    testing::Values(OrderRow{"sorted_from_file_order", {0.2f, 0.7f, 0.1f}, {1, 0, 2}},
                    OrderRow{"one_component", {1.0f}, {0}},
                    OrderRow{"ties_keep_file_order", {0.25f, 0.5f, 0.25f}, {1, 0, 2}},
                    OrderRow{"not_a_number_last", {std::nanf(""), 0.3f, 0.7f}, {2, 1, 0}},
                    OrderRow{"none", {}, {}}),
    RowName{});

TEST(TransitionGrid, SquareMatricesOnlyAndKaldiStatesOfOnePdf)
{
    CHMMModel model = ModelWithSelfLoops({0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(HasTransitionGrid(model));
    CHMMModel ragged = model;
    ragged.m_transP[2].SetSize(4);
    EXPECT_FALSE(HasTransitionGrid(ragged));
    CHMMModel none = model;
    none.m_transP.RemoveAll();
    EXPECT_FALSE(HasTransitionGrid(none));

    // Kaldi: one column per HMM state is the topology's own matrix; two pdfs
    // of one HMM state are not.
    CHMMModel kaldi = model;
    for (int s = 0; s < 3; ++s) {
        kaldi.m_states[s].m_pdf = 10 + s;
        kaldi.m_states[s].m_hmmState = s;
    }
    EXPECT_TRUE(HasTransitionGrid(kaldi));
    kaldi.m_states[2].m_hmmState = 1;
    EXPECT_FALSE(HasTransitionGrid(kaldi));
    // Their durations are each column's own self-loop, still known.
    EXPECT_TRUE(ExpectedDuration(kaldi, 2).known);
}

}  // namespace
