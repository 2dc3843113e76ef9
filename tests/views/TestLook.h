// A look document for the view tests: a look filled in code, without a file.
#pragma once

#include "analysis/HMMLook.h"
#include "views/LookDocument.h"

#include <initializer_list>

class CTestLookDocument : public CLookDocument {
public:
    CHMMLook* GetLook() override { return &m_look; }
    CHMMLook m_look;
};

// One model of the test set: its name and its number of emitting states.
struct TestModel {
    const char* name;
    int states;
};

// Fills look with 39-dimensional models, two components per state with
// means that differ by model, state and dimension, and runs the analysis.
void FillLook(CHMMLook& look, std::initializer_list<TestModel> models);
