// What a state image shows at one grid point: the value of the point, the
// mixture density there and the strongest component's share of it, and the
// component whose mean tick lies there. Read from the look's current grids,
// so the numbers are those the image was shaded from. No Qt here.
#pragma once

#include <string>

class CHMMLook;
class CHMMModelSet;

struct CGridReadout {
    bool valid = false;
    float value = 0.0f;     // the grid point's value in its dimension
    float density = 0.0f;   // the state's mixture density there (the grid's entry)
    int strongest = -1;     // component (from 0) with the largest weighted density; -1: none
    double share = 0.0;     // its share of the components' sum, 0 to 1
    int tick = -1;          // first component whose mean lies at this grid point; -1: none
    int ticks = 0;          // number of components whose mean lies there
    float weight = 0.0f;    // weight, mean and variance of the tick's component
    float mean = 0.0f;
    float variance = 0.0f;
    // Which values of the state in this dimension were read as nan or
    // infinity, e.g. "component 2 mean nan, component 3 weight inf"; empty
    // when none. Such a component is left out of the image and of the density.
    std::string nonFinite;
    bool atFloor = false;   // the tick's component has its variance at the set's floor here
    bool fullCovariance = false; // the state's components have full covariances (variances are marginal)
    int stream = 0;         // the dimension's stream in a multi-stream state (from 1); 0 for one stream
};

// The readout of state (an index of the current grids) in dim at grid point
// g of the current grids of look (its m_curModel); not valid for a point
// outside the grids or a dim without a range.
CGridReadout ReadGridPoint(const CHMMLook& look, int state, int dim, int g);

// Grid point g of a range [lo, hi] cut into gridSize points, as the grids
// are computed: lo + g * step, step = (hi - lo) / (gridSize - 1) as a float.
float GridPointValue(float lo, float hi, int gridSize, int g);

// The name of dimension dim in the set's parameter kind (c1, c0, E, their
// delta and acceleration forms); empty while the kind names none.
std::string DimensionName(const CHMMModelSet& set, int dim);
