// What the model view needs of its document: the look (model set and
// analysis) that it shows. The application's document derives from this.
#pragma once

#include "platform/docview/DocView.h"

class CHMMLook;

class CLookDocument : public CDocument {
public:
    // The document's look; the same object for the document's whole life.
    virtual CHMMLook* GetLook() = 0;
};
