/*
 * Connects the document's grid worker to its look: finished grids are offered to the look, and
 * every view is redrawn only when AdoptGrids accepts them.
 */
#include "views/LookDocument.h"

#include "analysis/HMMLook.h"

CLookDocument::CLookDocument()
    : m_gridWorker(std::make_unique<CGridWorker>([this](CGridTables&& tables, const CGridRequest& request) {
          CHMMLook* look = GetLook();
          if (look != nullptr && look->AdoptGrids(std::move(tables), request))
              UpdateAllViews(nullptr);
      }))
{
}

CLookDocument::~CLookDocument() = default;
