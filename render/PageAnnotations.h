// The annotations of a model page, in its margins: above each state column
// the state's number as in the file (2 for the first emitting state), its
// own number of components and its expected duration, under the label its
// mixture weights as a row of bars; beside the title the model's transition
// matrix as a grid of shaded cells; under each group's images the dimension
// index of every strip. They never reach into an image: the page draws them
// first and the images over them.
#pragma once

#include "platform/gdi/Gdi.h"

#include <string>
#include <vector>

class CHMMModel;
class CHMMModelSet;
struct CPageLayout;

// Height of the annotation band under each group in dc's font: a line of
// dimension indices with two background rows above and below it.
int AnnotationBandHeight(CDC* dc);

// Rows above the first group's images on an annotated page of model in dc's
// font, given titleHeight, those of the bare page: the title row, then the
// row of weight bars, and at least the transition grid's height with two
// background rows under it. titleHeight without a model.
int AnnotatedTitleHeight(const CHMMModel* model, CDC* dc, int titleHeight);

// The label above state index's column: "state 2, 4 mixes" (short: "2: 4");
// with dimensions at the variance floor "state 2, 4 mixes, 3 floored"
// (short: "2: 4, 3 fl"); with the duration asked for and known from the
// model's matrix "state 2, 4 mixes, 2.9 fr" (short: "2: 4, 2.9 fr"); for a
// Kaldi model its HMM state and pdf: "state 1:pdf 17, 4 mixes" ("1:pdf 17").
std::string StateLabel(const CHMMModel& model, int state, bool shortForm, int flooredDims = 0,
                       bool withDuration = false);

// Where the transition grid lies: n x n cells of cell pixels inside a
// one-pixel frame whose top-left corner is (left, top).
struct CTransitionGridPlace {
    int n = 0;      // rows and columns, counting the entry and exit states; 0: no grid
    int cell = 0;   // pixel side of a cell
    long long left = 0;
    int top = 0;
    // Side of the grid with its frame; 0 without a grid.
    int Side() const { return n > 0 ? n * cell + 2 : 0; }
};

// The grid of model's matrix right of the title (titleRight, its right edge):
// cells of 6 pixels up to 12 states, smaller beyond (down to 2 pixels), none
// for a matrix that cannot be drawn (HasTransitionGrid) or of more than 36.
CTransitionGridPlace PlaceTransitionGrid(const CHMMModel& model, int titleRight);

// Where the annotations of one state column lie on the page.
struct CStateAnnotationPlace {
    int state = -1;
    long long x = 0;              // left edge of the label and of the bar row
    std::string label;            // the form of the label that fits; empty: none
    long long durationLeft = 0;   // the duration's part of the label; equal: not shown
    long long durationRight = 0;
    int labelHeight = 0;          // rows of the label from the page's top
    // The weight bars, largest weight first: components[i] (its index in
    // the file) is barWidth wide at x + i * barPitch and heights[i] tall,
    // standing on row barsBottom - 1. None where they do not fit the column.
    std::vector<int> components;
    std::vector<int> heights;
    int barWidth = 0;
    int barPitch = 0;
    int rowTop = 0;               // the bar row: from rowTop to barsBottom
    int barsBottom = 0;
    std::string count;            // the number of components, right of the bars; empty: left out
    long long countLeft = 0;
};

// The annotations of every state column that shows between seenLeft and
// right (page coordinates), measured with dc's font. The labels start right
// of the title and of the transition grid, and stay inside their columns.
std::vector<CStateAnnotationPlace> PlaceStateAnnotations(const CHMMModel& model, const CPageLayout& layout,
                                                         CDC* dc, int titleRight, long long seenLeft,
                                                         long long right, const CHMMModelSet* set = nullptr);

// What an annotation under a page point shows.
struct CAnnotationHit {
    enum class EKind { None, WeightBar, TransitionCell, Duration };
    EKind kind = EKind::None;
    int state = -1;      // state index (the file's state number less 2): bar, duration
    int component = -1;  // the bar's component, its index in the file (from 0)
    int from = -1;       // the cell's row and column in the matrix (from 0, 0 the entry state)
    int to = -1;
};

// The annotation under page point x, y of model's annotated page laid out
// as layout, drawn with dc's font and a title titleRight wide.
CAnnotationHit HitTestAnnotations(const CHMMModel& model, const CPageLayout& layout, CDC* dc, int titleRight,
                                  long long x, long long y, const CHMMModelSet* set = nullptr);

// Draws the annotations of model's page laid out as layout with dc's font
// and text colour: the transition grid right of titleRight (the title's
// right edge), the state labels and weight bars after it and inside their
// columns, the dimension indices in each group's band. A grid cell is
// shaded from backColor (probability 0) to the text colour (1). Only what
// can show between left and right is measured and drawn (in page
// coordinates: the surface's edges plus the scroll position). With the
// model's set given, a state label counts the dimensions in which some
// component's variance is at the set's floor, where the label fits.
void DrawPageAnnotations(const CHMMModel& model, const CPageLayout& layout, CDC* dc, int titleRight,
                         long long left, long long right, const CHMMModelSet* set = nullptr,
                         COLORREF backColor = 0);
