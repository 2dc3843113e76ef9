// What the model view needs of its document: the look (model set and
// analysis) that it shows, and the worker that computes its long grids off
// the window's thread. The application's document derives from this.
#pragma once

#include "platform/docview/DocView.h"
#include "views/GridWorker.h"

#include <memory>

class CHMMLook;

class CLookDocument : public CDocument {
public:
    CLookDocument();
    // Stops a computation of grids still running.
    ~CLookDocument() override;

    // The document's look; the same object for the document's whole life.
    virtual CHMMLook* GetLook() = 0;

    // The document's grid worker: grids it finishes become the look's when
    // their request still stands, and every view of the document is then
    // drawn again.
    CGridWorker& GetGridWorker() { return *m_gridWorker; }

private:
    std::unique_ptr<CGridWorker> m_gridWorker;
};
