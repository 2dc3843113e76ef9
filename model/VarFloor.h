// The variance floor of a set: the vectors of the top-level "~v
// "varFloorN"" macros (N = 1, 2, ... per stream), which HTK's tools keep in
// the macros file beside the hmmdefs or in the hmmdefs itself. The definition
// reader passes these macros over; this scan picks them out. No Qt.
#pragma once

#include "platform/core/Array.h"

class CHMMModelSet;

// Scans path (text, or HTK's binary form read as its text) for top-level
// ~v "varFloorN" macros and keeps their vectors in
// set.m_varFloor, the streams in the order of N. The scan ends at the first
// model (~h): HTK's tools write the floor with the other macros before the
// models, and a large hmmdefs is then not read twice. A file without such a
// macro changes nothing (so that a floor from a macros file read before
// stays); a file with them replaces the floor. A macro whose <VARIANCE>
// holds fewer values than it announces is ignored. Returns the number of
// floor macros taken; -1 when the file cannot be opened.
int ReadVarFloors(const char* path, CHMMModelSet& set);

// True when variance sits at the floor value: equal to it, or within one
// float step of it either way. Never for a floor that is not positive and
// finite.
bool AtVarianceFloor(float variance, float floor);
