// B minus A: one model of another set (A, an earlier training pass say) put
// on the ranges and grid of a look (B), so that the two densities lie on the
// same grid points and subtract point by point. No Qt here.
#pragma once

class CHMMLook;
class CHMMModelSet;

// The model of set a that model index of set b is compared with: the one of
// the same name and occurrence (the second "aa" of b with the second "aa" of
// a), as the set comparison matches them; -1 when a has none.
int MatchingModel(const CHMMModelSet& a, const CHMMModelSet& b, int index);

// Makes other hold model index of set alone, as its current model (0), on
// the ranges, dimension groups, range choice and grid size of look, with
// set's variance floor: its grids (ComputeGrid) then lie on the grid points
// of look's grids. Grids other holds stay while they are still current. False,
// and other holds no model, for an index outside set or a set whose vector
// size is not look's.
bool LookAtModelOn(CHMMLook& other, const CHMMModelSet& set, int index, const CHMMLook& look);

// The largest |b[i] - a[i]| over count values; 0 for none. A difference that
// is not a number is left out.
float LargestDifference(const float* b, const float* a, long long count);
