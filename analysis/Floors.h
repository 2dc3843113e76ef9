// Components whose variance sits at the set's variance floor (see
// model/VarFloor.h): where training could not go lower. No Qt here.
#pragma once

class CHMMLook;
class CHMMModel;
class CHMMModelSet;
class CHMMState;
class CMix;

// True when mix's variance in dim is at the set's floor; false when the set
// has no floor for dim or the component no variance there.
bool MixAtFloor(const CHMMModelSet& set, const CMix& mix, int dim);
// MixAtFloor for component k of state, dim taken at its place in the
// component's stream; false for a component that holds nothing in dim.
bool MixAtFloor(const CHMMModelSet& set, const CHMMState& state, int k, int dim);
// MixAtFloor for component mix of state (an index of the current grids) of
// look's current model; false for anything outside it.
bool MixAtFloor(const CHMMLook& look, int state, int dim, int mix);
// Dimensions in which some component of state is at the floor.
int FlooredDimensions(const CHMMModelSet& set, const CHMMState& state);

// What sits at the floor in one model.
struct CFloorCount {
    int components = 0;  // components with a variance at the floor in some dimension
    int values = 0;      // variance values at the floor, over components and dimensions
};
CFloorCount CountFloored(const CHMMModelSet& set, const CHMMModel& model);
