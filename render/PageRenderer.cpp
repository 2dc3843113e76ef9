#include "render/PageRenderer.h"

#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/DifferencePage.h"
#include "render/File.h"
#include "render/ModelPage.h"
#include "render/PngFile.h"
#include "render/ProbPainter.h"

#include <QString>

#include <algorithm>

namespace {

// The analysis state a page is drawn from: the source's vector size,
// parameter kind, variance floor, ranges, dimension groups and grid size, and a copy of the
// page's model only, with no grids yet. Drawing then recomputes exactly that
// model's grids, never another thread's, and a page never shows grids left
// over from the page before.
void UsePageModel(CHMMLook& page, const CHMMLook& source, int index)
{
    page.m_modelSet.m_vecSize = source.m_modelSet.m_vecSize;
    page.m_modelSet.m_parmKind = source.m_modelSet.m_parmKind;
    page.m_modelSet.m_varFloor = source.m_modelSet.m_varFloor;
    page.m_modelSet.m_streamWidths = source.m_modelSet.m_streamWidths;
    page.m_modelSet.m_streamMsd = source.m_modelSet.m_streamMsd;
    page.TakeRanges(source);
    page.m_gridSize = source.m_gridSize;
    const bool exists = index >= 0 && index < source.m_modelSet.m_models.GetSize();
    page.m_modelSet.m_models.SetSize(exists ? 1 : 0);
    if (exists)
        page.m_modelSet.m_models[0] = source.m_modelSet.m_models[index];
    page.m_curModel = 0;
    page.m_grids.SetSize(0);
    page.m_zeroIdxes.SetSize(0);
    page.m_meanIdxes.SetSize(0);
}

}  // namespace

struct CPageRenderer::CState {
    CHMMLook look;        // the page's model alone
    CHMMLook lookA;       // a difference page's other model, on the page's ranges
    CDIBSurface probe;    // measures the page
    CDIBSurface surface;  // the page, kept while pages keep its size
    CHmmProbPainter painter;
};

CPageRenderer::CPageRenderer() : m_state(std::make_unique<CState>()) {}

std::string CPageRenderer::Refusal() const
{
    const CHMMLook& look = m_state->look;
    return look.m_modelSet.m_models.IsEmpty() ? std::string() : look.GridRefusal(0);
}

CPageRenderer::~CPageRenderer() = default;

void CPageRenderer::SetGridThreads(int threads)
{
    m_state->look.m_gridThreads = threads;
}

CDIBSurface* CPageRenderer::Draw(const CHMMLook& source, int index,
                                 const CPageSettings& settings, int width, int height,
                                 std::string* error, const CDifferencePage* difference)
{
    CState& s = *m_state;
    UsePageModel(s.look, source, index);
    CDifferencePage other;
    if (difference != nullptr) {
        other = *difference;
        other.m_lookA = &s.lookA;
        s.lookA.m_gridThreads = s.look.m_gridThreads;
    }
    const CDifferencePage* differencePage = difference != nullptr ? &other : nullptr;
    CPageSettings page = settings;
    page.m_selModel = 0;
    int cx = width;
    int cy = height;
    if (cx == 0) {
        if (s.probe.GetBits() == nullptr)
            s.probe.Create(1, 1, nullptr, 32);
        const CSize extent = ModelPageExtent(s.look, page, s.probe.GetMemDC(), differencePage);
        cx = std::max(extent.cx, 1);
        cy = std::max(extent.cy, 1);
    }
    const bool sameSize = s.surface.GetBits() != nullptr && s.surface.GetWidth() == cx
        && s.surface.GetHeight() == cy;
    if (cx > kMaxPageSide || cy > kMaxPageSide || (!sameSize && !s.surface.Create(cx, cy, nullptr, 32))) {
        if (error != nullptr)
            *error = "a " + std::to_string(cx) + " x " + std::to_string(cy) + " page cannot be made";
        return nullptr;
    }
    // The page's background fill covers whatever the last page left.
    DrawPage(s.look, page, s.painter, &s.surface, s.surface.GetMemDC(), CRect{0, 0, cx, cy}, {}, differencePage);
    s.surface.GetMemDC()->Flush();
    return &s.surface;
}

std::string CPageRenderer::Write(const CHMMLook& source, int index, const CPageSettings& settings,
                                 int width, int height, EPageFormat format, const std::string& path,
                                 const CDifferencePage* difference)
{
    std::string error;
    if (Draw(source, index, settings, width, height, &error, difference) == nullptr)
        return error;
    if (!WritePageFile(m_state->surface, format, path))
        return "cannot write " + path;
    return std::string();
}

bool WritePageFile(CDIBSurface& surface, EPageFormat format, const std::string& path)
{
    CFile file;
    if (!file.Open(QString::fromLocal8Bit(path.c_str()), CFile::modeCreate | CFile::modeWrite))
        return false;
    const bool written = format == EPageFormat::Bmp ? surface.WriteTo(&file) != FALSE
                                                    : WritePng(surface, &file);
    return file.Close() && written;
}
