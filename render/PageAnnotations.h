// The annotations of a model page, in its margins: above each state column
// the state's number as in the file (2 for the first emitting state) and its
// own number of components; under each group's images the dimension index
// of every strip. They never reach into an image: the page draws them first
// and the images over them.
#pragma once

#include "platform/gdi/Gdi.h"

#include <string>

class CHMMModel;
class CHMMModelSet;
struct CPageLayout;

// Height of the annotation band under each group in dc's font: a line of
// dimension indices with two background rows above and below it.
int AnnotationBandHeight(CDC* dc);

// The label above state index's column: "state 2, 4 mixes" (short: "2: 4");
// with dimensions at the variance floor "state 2, 4 mixes, 3 floored"
// (short: "2: 4, 3 fl"); for a Kaldi model its HMM state and pdf:
// "state 1:pdf 17, 4 mixes" ("1:pdf 17").
std::string StateLabel(const CHMMModel& model, int state, bool shortForm, int flooredDims = 0);

// Draws the annotations of model's page laid out as layout with dc's font:
// the state labels in the title row, right of titleRight (the title's right
// edge) and inside their columns; the dimension indices in each group's
// band. Only what can show between left and right is measured and drawn (in
// page coordinates: the surface's edges plus the scroll position). With
// the model's set given, a state label counts the dimensions in which some
// component's variance is at the set's floor, where the label fits.
void DrawPageAnnotations(const CHMMModel& model, const CPageLayout& layout, CDC* dc, int titleRight,
                         long long left, long long right, const CHMMModelSet* set = nullptr);
