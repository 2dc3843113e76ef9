// Drawing model pages and writing them as PNG or BMP files, one page or
// every page of a set on several threads. Each thread has its own surface,
// painter and analysis state (drawing recomputes the grids of the page's
// model), so the pages and their bytes do not depend on the thread count.
#pragma once

#include "render/PageRenderer.h"

#include <memory>
#include <string>
#include <vector>

class CHMMLook;
class CHMMModelSet;

struct CPageOptions {
    bool invert = false;
    bool noMeans = false;
    bool noAnnotations = false;  // the bare page: no state numbers or dimension indices
    bool rangePerDimension = false;  // every strip on its own dimension's range
    int width = 0;  // 0: the whole page
    int height = 0;
    EPageFormat format = EPageFormat::Png;
    std::vector<std::string> filesRead;  // the model files read: never written over
    // --diff: each page as its model less the model of the same name and
    // occurrence in this set (A), with the key naming both files.
    const CHMMModelSet* diffSet = nullptr;
    std::string diffNameA;
    std::string diffNameB;
};

// One thread's tools for drawing pages: kept from page to page, so a page of
// the same size as the last one reuses its surface.
class CPageWriter {
public:
    CPageWriter();
    ~CPageWriter();
    CPageWriter(const CPageWriter&) = delete;
    CPageWriter& operator=(const CPageWriter&) = delete;

    // Draws the page of model index of source (read only; its grid size is
    // the page's) as the view does and writes it to path. An empty string on
    // success, else why it failed ("cannot write PATH", "a W x H page cannot
    // be made; use --size", or "grids refused: ..." when the grids would be
    // too large, after a page with the title and that reason was written).
    // With options.diffSet, a page that cannot be a difference (no such
    // model in A, other state counts) is written as the ordinary page and
    // *note (when given) says why; else *note is emptied.
    // The analysis' invalid-argument error passes.
    std::string Write(const CHMMLook& source, int index, const CPageOptions& options,
                      const std::string& path, std::string* note = nullptr);

    // Threads that compute a page's grids (0: every core).
    void SetGridThreads(int threads) { m_renderer->SetGridThreads(threads); }

private:
    std::unique_ptr<CPageRenderer> m_renderer;
};

// The file name of model index's page in a folder: "007_aa.png", the model
// name made safe (only [A-Za-z0-9._+-], never "." or ".." alone, at most 100
// bytes) and the format's extension.
std::string PageFileName(const CHMMLook& source, int index, EPageFormat format);

// Writes the page of every model into folder (which exists) on jobs threads
// in all: one page per thread, each page's grids on jobs / pages threads
// (one as soon as there are as many pages as jobs). A page whose file may
// not be replaced (a model file, one of options.filesRead) is not written
// and counts as failed. A page that fails is reported on stderr with its model and the others are
// still written. With progress, a line on stderr tells the pages done and
// the models per second. The number of pages that failed.
int WriteAllPages(const CHMMLook& source, const CPageOptions& options, const std::string& folder,
                  int jobs, bool progress);
