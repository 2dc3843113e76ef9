// The model set classes: components, states, models and shared-state copies.
#include "model/HMMModel.h"

#include <gtest/gtest.h>

namespace {

// AddMix with only a size appends a component whose mean and variance both hold that many zeros,
// with weight 1 and gconst 0. Components in one state need not share a length: here the sizes are
// 1, 1 and 3.
TEST(CHMMState, AddMixAppendsZeroFilledComponentAndReturnsItsIndex)
{
    CHMMState state;
    state.AddMix(1);
    state.AddMix(1);
    // Two components were appended before, so the third call returns index 2. The index is counted
    // from the state's own list, not from vector sizes.
    EXPECT_EQ(state.AddMix(3), 2);
    const CMix* mix = state.GetMix(2);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->m_weight, 1.0f);
    EXPECT_EQ(mix->m_gconst, 0.0f);
    ASSERT_EQ(mix->m_mean.GetSize(), 3);
    ASSERT_EQ(mix->m_variance.GetSize(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(mix->m_mean[k], 0.0f);
        EXPECT_EQ(mix->m_variance[k], 0.0f);
    }
}

// A null vector argument is not an error. That vector is sized like the given one and filled with
// zeros, so variance[1] reads 0 while mean[1] holds the copied -2.
TEST(CHMMState, AddMixCopiesOnlyTheGivenVectors)
{
    const float mean[2] = {1.5f, -2.0f};
    CHMMState state;
    state.AddMix(2, mean, nullptr);
    EXPECT_EQ(state.m_mixes[0].m_mean[1], -2.0f);
    EXPECT_EQ(state.m_mixes[0].m_variance[1], 0.0f);
}

// SetMean with values resizes and copies. With null it only resizes, keeping the elements that fit
// and zero-filling the new ones.
TEST(CMix, SetMeanResizesAndCopiesWhenGiven)
{
    CMix mix;
    const float values[3] = {1.0f, 2.0f, 3.0f};
    mix.SetMean(3, values);
    EXPECT_EQ(mix.m_mean[2], 3.0f);
    // Growing from 3 to 4 without values keeps element 2 at 3.0 and adds element 3 as 0.
    mix.SetMean(4, nullptr);
    EXPECT_EQ(mix.m_mean.GetSize(), 4);
    EXPECT_EQ(mix.m_mean[2], 3.0f);
    EXPECT_EQ(mix.m_mean[3], 0.0f);
    // A negative size is refused with CInvalidArgException, on the variance setter as well as the
    // mean setter.
    EXPECT_THROW(mix.SetVariance(-1, nullptr), CInvalidArgException);
}

// Mean and variance live in one block: resizing one keeps the values of the
// other, a copy owns its values, a move leaves the source empty, and access
// outside a vector is refused.
TEST(CMix, VectorsInOneBlockBehaveAsTwoArrays)
{
    CMix mix;
    const float mean[2] = {1.0f, 2.0f};
    const float variance[3] = {0.5f, 0.25f, 0.125f};
    // Variance is set before mean, then variance grows to 5 and mean shrinks to 1. The checks
    // below show that each resize leaves the other vector's values in place: mean[0] stays 1 and
    // variance[2] stays 0.125.
    mix.SetVariance(3, variance);
    mix.SetMean(2, mean);
    mix.SetVariance(5, nullptr);
    mix.SetMean(1, nullptr);
    ASSERT_EQ(mix.m_mean.GetSize(), 1);
    ASSERT_EQ(mix.m_variance.GetSize(), 5);
    EXPECT_EQ(mix.m_mean[0], 1.0f);
    EXPECT_EQ(mix.m_variance[2], 0.125f);
    EXPECT_EQ(mix.m_variance[4], 0.0f);
    // operator[] checks bounds on both sides. Index 1 of a size-1 mean throws, and so does -1 on
    // the variance.
    EXPECT_THROW(mix.m_mean[1], CInvalidArgException);
    EXPECT_THROW(mix.m_variance[-1], CInvalidArgException);

    mix.m_weight = 0.75f;
    // The copy constructor gives the copy values of its own. Writing 9 through the copy leaves the
    // source at 1 and 0.5, while the weight and the untouched variance values come across.
    CMix copy(mix);
    copy.m_mean[0] = 9.0f;
    copy.m_variance[0] = 9.0f;
    EXPECT_EQ(mix.m_mean[0], 1.0f);
    EXPECT_EQ(mix.m_variance[0], 0.5f);
    EXPECT_EQ(copy.m_weight, 0.75f);
    EXPECT_EQ(copy.m_variance[1], 0.25f);

    // Copy assignment also copies rather than aliasing, so the two data pointers differ.
    copy = mix;
    EXPECT_EQ(copy.m_mean[0], 1.0f);
    EXPECT_NE(copy.m_mean.GetData(), mix.m_mean.GetData());

    // The move carries all 5 variance values over and leaves both vectors of the source with size
    // 0.
    CMix moved(std::move(copy));
    EXPECT_EQ(moved.m_variance.GetSize(), 5);
    EXPECT_EQ(moved.m_variance[1], 0.25f);
    EXPECT_EQ(copy.m_mean.GetSize(), 0);     // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(copy.m_variance.GetSize(), 0); // NOLINT(bugprone-use-after-move)
    // Resizing to 0 leaves a vector empty with a null data pointer, not an allocated empty block.
    mix.SetMean(0, nullptr);
    mix.SetVariance(0, nullptr);
    EXPECT_TRUE(mix.m_mean.IsEmpty());
    EXPECT_EQ(mix.m_variance.GetData(), nullptr);
}

// GetState and GetMix answer nullptr for -1 and for an index equal to the count, rather than
// throwing as operator[] does.
TEST(CHMMModel, GetStateAndGetMixAnswerNoneOutside)
{
    CHMMModel model;
    model.SetNumStates(2);
    EXPECT_EQ(model.GetState(-1), nullptr);
    EXPECT_EQ(model.GetState(2), nullptr);
    ASSERT_NE(model.GetState(1), nullptr);
    model.GetState(1)->AddMix(1);
    EXPECT_EQ(model.GetState(1)->GetMix(-1), nullptr);
    EXPECT_EQ(model.GetState(1)->GetMix(1), nullptr);
    EXPECT_EQ(model.GetState(1)->m_mixes.GetSize(), 1);
}

// SetNumStates returns the new count, and 0 clears every state. A negative count throws instead of
// clamping to 0.
TEST(CHMMModel, SetNumStatesZeroAndNegative)
{
    CHMMModel model;
    EXPECT_EQ(model.SetNumStates(3), 3);
    EXPECT_EQ(model.SetNumStates(0), 0);
    EXPECT_EQ(model.m_states.GetSize(), 0);
    EXPECT_THROW(model.SetNumStates(-1), CInvalidArgException);
}

// SetTransPSize(n) makes an n by n matrix of zeros. SetTransPRow takes row indices 0 to n-1, so 5
// is refused. A null row is accepted, and that row keeps its zeros.
TEST(CHMMModel, TransitionMatrixSizeAndRows)
{
    CHMMModel model;
    model.SetTransPSize(5);
    ASSERT_EQ(model.m_transP.GetSize(), 5);
    for (const CArray<float>& row : model.m_transP) {
        ASSERT_EQ(row.GetSize(), 5);
        EXPECT_EQ(row[4], 0.0f);
    }
    const float row[5] = {0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
    EXPECT_THROW(model.SetTransPRow(5, row), CInvalidArgException);
    model.SetTransPRow(2, nullptr);
    EXPECT_EQ(model.m_transP[2][1], 0.0f);
    model.SetTransPRow(1, row);
    EXPECT_EQ(model.m_transP[1][2], 0.5f);
}

// A null name clears the name to an empty string instead of failing.
TEST(CHMMModel, SetNameNoneGivesEmptyName)
{
    CHMMModel model;
    model.SetName("aa");
    EXPECT_EQ(model.m_name, "aa");
    model.SetName(nullptr);
    EXPECT_EQ(model.m_name, "");
}

// A set with one model of two states and shared states named as given.
class SharedStateTest : public testing::Test {
protected:
    // Each test starts with one model of two states, at indices 0 and 1. AddModel returns the
    // index of the model it appended.
    void SetUp() override
    {
        m_set.m_models[m_set.AddModel()].SetNumStates(2);
    }
    // Appends the name and an empty state together, so m_sharedStateNames[i] names
    // m_sharedStates[i], and returns the new state.
    CHMMState& AddShared(const char* name)
    {
        m_set.m_sharedStateNames.Add(name);
        return m_set.m_sharedStates[m_set.m_sharedStates.Add(CHMMState())];
    }
    CHMMModel* Model() { return &m_set.m_models[0]; }

    CHMMModelSet m_set;
};

TEST_F(SharedStateTest, CopiesComponentsByValue)
{
    CHMMState& shared = AddShared("s1");
    const float mean[2] = {1.0f, 2.0f};
    const float variance[2] = {0.5f, 0.25f};
    shared.AddMix(2, mean, variance);
    shared.AddMix(2, mean, variance);
    shared.m_mixes[0].m_weight = 0.4f;
    shared.m_mixes[1].m_weight = 0.6f;
    shared.m_mixes[1].m_gconst = 12.5f;

    // Copying by name brings over every component with its weight, gconst, mean and variance. The
    // target is state 1 of the model.
    ASSERT_TRUE(m_set.CopySharedState(Model(), 1, "s1"));
    const CHMMState& target = Model()->m_states[1];
    ASSERT_EQ(target.m_mixes.GetSize(), 2);
    EXPECT_EQ(target.m_mixes[0].m_weight, 0.4f);
    EXPECT_EQ(target.m_mixes[1].m_weight, 0.6f);
    EXPECT_EQ(target.m_mixes[1].m_gconst, 12.5f);
    EXPECT_EQ(target.m_mixes[1].m_mean[1], 2.0f);
    EXPECT_EQ(target.m_mixes[1].m_variance[1], 0.25f);

    // Writing into the shared state after the copy leaves the target at 1.0, so the target behaves
    // as a value copy.
    m_set.m_sharedStates[0].m_mixes[0].m_mean[0] = 99.0f;
    EXPECT_EQ(Model()->m_states[1].m_mixes[0].m_mean[0], 1.0f);
}

TEST_F(SharedStateTest, UnknownNameOrStateOutsideChangesNothing)
{
    AddShared("s1").AddMix(2);
    // Each refused call returns false without touching the model. The cases are an unknown name,
    // state 2 of a two-state model, state -1 and a null model.
    EXPECT_FALSE(m_set.CopySharedState(Model(), 0, "s2"));
    EXPECT_FALSE(m_set.CopySharedState(Model(), 2, "s1"));
    EXPECT_FALSE(m_set.CopySharedState(Model(), -1, "s1"));
    EXPECT_FALSE(m_set.CopySharedState(nullptr, 0, "s1"));
    // By index, as the reader names the state it has found.
    EXPECT_FALSE(m_set.CopySharedState(Model(), 0, 1));
    EXPECT_FALSE(m_set.CopySharedState(Model(), 0, -1));
    EXPECT_FALSE(m_set.CopySharedState(Model(), 2, 0));
    EXPECT_FALSE(m_set.CopySharedState(nullptr, 0, 0));
    // None of the failed calls added a component, and the one valid call adds exactly the single
    // component that the shared state has.
    EXPECT_EQ(Model()->m_states[0].m_mixes.GetSize(), 0);
    EXPECT_TRUE(m_set.CopySharedState(Model(), 0, 0));
    EXPECT_EQ(Model()->m_states[0].m_mixes.GetSize(), 1);
}

// Both shared states are named "dup", but the second one holds 2 components. A result of 1
// component therefore shows that the first entry was copied.
TEST_F(SharedStateTest, SameNameTwiceCopiesTheFirst)
{
    AddShared("dup").AddMix(1);
    AddShared("dup").AddMix(1);
    m_set.m_sharedStates[1].AddMix(1);
    ASSERT_TRUE(m_set.CopySharedState(Model(), 0, "dup"));
    EXPECT_EQ(Model()->m_states[0].m_mixes.GetSize(), 1);
}

// A variance shorter than its mean (2 against 3) makes the copy throw rather than return false.
TEST_F(SharedStateTest, VarianceShorterThanMeanIsInvalid)
{
    CHMMState& shared = AddShared("bad");
    shared.AddMix(3);
    shared.m_mixes[0].SetVariance(2, nullptr);
    EXPECT_THROW(m_set.CopySharedState(Model(), 0, "bad"), CInvalidArgException);
}

// With mean length 2 and variance length 3, the copy keeps the variance length of 3. Only the
// first 2 variance values come across: element 1 is 2.0, while element 2 is 0 instead of 3.
TEST_F(SharedStateTest, LongerVarianceKeepsZeroBeyondTheMean)
{
    CHMMState& shared = AddShared("long");
    const float variance[3] = {1.0f, 2.0f, 3.0f};
    shared.AddMix(2);
    shared.m_mixes[0].SetVariance(3, variance);
    ASSERT_TRUE(m_set.CopySharedState(Model(), 0, "long"));
    const CMix& copy = Model()->m_states[0].m_mixes[0];
    ASSERT_EQ(copy.m_variance.GetSize(), 3);
    EXPECT_EQ(copy.m_variance[1], 2.0f);
    EXPECT_EQ(copy.m_variance[2], 0.0f);
}

// A shared state that was shared and then given a longer variance is copied
// the way such a state is, not shared as it was before.
TEST_F(SharedStateTest, StateChangedAfterItWasSharedIsWeighedAgain)
{
    const float mean[2] = {1.0f, 2.0f};
    const float variance[3] = {0.5f, 0.25f, 4.0f};
    // AddMix takes the mean length of 2, so only 2 of the 3 variance values enter the component at
    // first.
    AddShared("s1").AddMix(2, mean, variance);
    ASSERT_TRUE(m_set.CopySharedState(Model(), 0, "s1"));
    // The variance now grows to 3 after state 0 already refers to the shared state. The next copy
    // must treat this as a longer-variance state, giving new storage and a 0 beyond the mean,
    // rather than reusing the storage.
    m_set.m_sharedStates[0].m_mixes[0].SetVariance(3, variance);
    ASSERT_TRUE(m_set.CopySharedState(Model(), 1, "s1"));
    const CHMMModelSet& set = m_set;
    EXPECT_NE(set.m_models[0].m_states[1].m_mixes.StorageId(), set.m_sharedStates[0].m_mixes.StorageId());
    const CMix& copy = set.m_models[0].m_states[1].m_mixes[0];
    ASSERT_EQ(copy.m_variance.GetSize(), 3);
    EXPECT_EQ(copy.m_variance[1], 0.25f);
    EXPECT_EQ(copy.m_variance[2], 0.0f);
    // The first reference kept what it had.
    EXPECT_EQ(set.m_models[0].m_states[0].m_mixes[0].m_variance.GetSize(), 2);

    // And shorter: refused, as for any such state.
    m_set.m_sharedStates[0].m_mixes[0].SetVariance(1, variance);
    // State 1 is emptied first, so the refused call starts from a state with no components. The
    // variance is now 1 against a mean of 2, which is shorter, and so it throws.
    m_set.m_models[0].m_states[1].m_mixes.RemoveAll();
    EXPECT_THROW(m_set.CopySharedState(Model(), 1, "s1"), CInvalidArgException);
}

// References share the shared state's storage, yet each behaves as a copy:
// a change on either side reaches no other state.
TEST_F(SharedStateTest, ReferencesShareStorageUntilEitherSideChanges)
{
    const float mean[2] = {1.0f, 2.0f};
    const float variance[2] = {0.5f, 0.25f};
    // Two references to one shared state share one storage block. Reads go through the const
    // reference set, so the only non-const accesses are the two writes below.
    AddShared("s1").AddMix(2, mean, variance);
    ASSERT_TRUE(m_set.CopySharedState(Model(), 0, "s1"));
    ASSERT_TRUE(m_set.CopySharedState(Model(), 1, "s1"));
    const CHMMModelSet& set = m_set;
    const void* storage = set.m_sharedStates[0].m_mixes.StorageId();
    EXPECT_EQ(set.m_models[0].m_states[0].m_mixes.StorageId(), storage);
    EXPECT_EQ(set.m_models[0].m_states[1].m_mixes.StorageId(), storage);

    // Writing through state 0 and through the shared state each leaves the other and state 1
    // unchanged. State 0 reads 7 with weight 1, state 1 keeps 1.0 and weight 1, and the shared
    // state keeps mean 1.0 with weight 0.5.
    Model()->m_states[0].m_mixes[0].m_mean[0] = 7.0f;
    m_set.m_sharedStates[0].m_mixes[0].m_weight = 0.5f;
    EXPECT_EQ(set.m_models[0].m_states[0].m_mixes[0].m_mean[0], 7.0f);
    EXPECT_EQ(set.m_models[0].m_states[0].m_mixes[0].m_weight, 1.0f);
    EXPECT_EQ(set.m_models[0].m_states[1].m_mixes[0].m_mean[0], 1.0f);
    EXPECT_EQ(set.m_models[0].m_states[1].m_mixes[0].m_weight, 1.0f);
    EXPECT_EQ(set.m_sharedStates[0].m_mixes[0].m_mean[0], 1.0f);
    EXPECT_EQ(set.m_sharedStates[0].m_mixes[0].m_weight, 0.5f);

    // A copied state likewise.
    CHMMState copy = set.m_models[0].m_states[1];
    // Adding to a copied state leaves the state it came from at 1 component.
    copy.AddMix(2);
    EXPECT_EQ(copy.m_mixes.GetSize(), 2);
    EXPECT_EQ(set.m_models[0].m_states[1].m_mixes.GetSize(), 1);
}

// A reference appends to the components a state already has rather than replacing them: 1 own plus
// 2 shared gives 3. The shared state stays at 2.
TEST_F(SharedStateTest, ReferenceAddsToTheComponentsAStateHas)
{
    AddShared("s1").AddMix(2);
    m_set.m_sharedStates[0].AddMix(2);
    Model()->m_states[0].AddMix(2);
    ASSERT_TRUE(m_set.CopySharedState(Model(), 0, "s1"));
    EXPECT_EQ(Model()->m_states[0].m_mixes.GetSize(), 3);
    EXPECT_EQ(m_set.m_sharedStates[0].m_mixes.GetSize(), 2);
}

// FindSharedState returns the first index whose name matches, or -1. Its answers stay correct
// after appends, after a name is changed in place, after removal and after RemoveAll.
TEST_F(SharedStateTest, NameIndexFollowsTheNames)
{
    AddShared("a");
    AddShared("b");
    EXPECT_EQ(m_set.FindSharedState("b"), 1);
    AddShared("c"); // appended after the index was made
    AddShared("a");
    EXPECT_EQ(m_set.FindSharedState("c"), 2);
    EXPECT_EQ(m_set.FindSharedState("a"), 0); // the first one wins
    EXPECT_EQ(m_set.FindSharedState("d"), -1);
    // After the in-place rename, "b" is no longer found and "d" answers 1.
    m_set.m_sharedStateNames[1] = "d"; // changed in place: met when "b" is looked up
    EXPECT_EQ(m_set.FindSharedState("b"), -1);
    EXPECT_EQ(m_set.FindSharedState("d"), 1);
    // Removing the first three entries leaves only the second "a", which is now at index 0.
    m_set.m_sharedStateNames.RemoveAt(0, 3);
    m_set.m_sharedStates.RemoveAt(0, 3);
    EXPECT_EQ(m_set.FindSharedState("a"), 0);
    // RemoveAll also empties the models and the shared-state names, so "a" is no longer found.
    m_set.RemoveAll();
    EXPECT_EQ(m_set.FindSharedState("a"), -1);
    EXPECT_EQ(m_set.m_models.GetSize(), 0);
}

} // namespace
