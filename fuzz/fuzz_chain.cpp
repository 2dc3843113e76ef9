// The whole chain on what the reader accepted from the fuzzer's bytes: the
// ranges and grids (PrepareAnalysis, then ComputeGrid at grid sizes 1, 7,
// 256 and 65536) and the page painted into a small surface with DrawPage.
// Page settings and the surface depth come from the input's hash. Checks the
// grid contract: every index the tables hold names a grid point.
#include "analysis/HMMLook.h"
#include "fuzz/MemFile.h"
#include "fuzz/Require.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Grids above this many floats are skipped to keep each run short; the
// analysis bounds them itself.
constexpr std::int64_t kFuzzGridFloats = std::int64_t{1} << 16;

void StartQt()
{
    static int argc = 1;
    static char name[] = "fuzz_chain";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

std::uint32_t Hash(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// True when some component has a mean or variance shorter than the vector
// size, or a state has a stream that does not lie inside the vector and the
// state's components (a damaged file's partial set can keep one): the
// analysis then raises the invalid-argument error by contract.
bool HasShortVectors(const CHMMModelSet& set)
{
    for (const CHMMModel& model : set.m_models) {
        for (const CHMMState& state : model.m_states) {
            for (const CMix& mix : state.m_mixes)
                if (mix.m_mean.GetSize() < set.m_vecSize || mix.m_variance.GetSize() < set.m_vecSize)
                    return true;
            for (const CStreamPart& part : state.m_streams) {
                if (part.m_firstDim < 0 || part.m_width < 0
                    || std::int64_t{part.m_firstDim} + part.m_width > set.m_vecSize || part.m_firstMix < 0
                    || part.m_mixCount < 0
                    || std::int64_t{part.m_firstMix} + part.m_mixCount > state.m_mixes.GetSize())
                    return true;
            }
        }
    }
    return false;
}

// The most states of any model times the vector size: the floats per grid
// point of the largest grids that a page could ask for.
std::int64_t StateDims(const CHMMLook& look)
{
    int states = 0;
    for (const CHMMModel& model : look.m_modelSet.m_models)
        states = std::max(states, model.m_states.GetSize());
    return std::int64_t{states} * std::max(0, look.m_modelSet.m_vecSize);
}

// Every zero and mean index of the computed grids lies in [0, G).
void CheckTables(CHMMLook& look)
{
    const int states = look.m_grids.GetSize();
    const int dims = std::max(0, look.m_modelSet.m_vecSize);
    for (int s = 0; s < states; ++s) {
        int g = 0;
        look.GetStateGrid(s, &g);
        Require(g >= 1 && g <= kMaxGridSize);
        for (int d = 0; d < dims; ++d) {
            const int zero = look.GetZeroIdx(s, d);
            Require(zero >= 0 && zero < g);
            for (int k = 0; look.GetMeanIdx(s, d, k) >= 0; ++k)
                Require(look.GetMeanIdx(s, d, k) < g);
        }
    }
}

void DrawSmallPage(CHMMLook& look, std::uint32_t h)
{
    static const int kDepths[] = {16, 24, 32};
    CDIBSurface surface;
    Require(surface.Create(96 + static_cast<int>(h % 64), 80, nullptr, kDepths[(h >> 6) % 3]) != FALSE);
    CPageSettings settings;
    settings.m_dimWidth = static_cast<int>((h >> 8) % 40);
    settings.m_groupCount = static_cast<int>((h >> 14) % 5);
    settings.m_selModel = static_cast<int>((h >> 17) % 4) - 1;
    settings.m_inverted = ((h >> 20) & 1) != 0;
    settings.m_showMeans = ((h >> 21) & 1) != 0;
    CHmmProbPainter painter;
    DrawPage(look, settings, painter, &surface, surface.GetMemDC(), CRect{0, 0, 200, 100});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StartQt();
    const CMemFile file(data, size);
    CHMMLook look;
    try {
        look.LoadDefinitions(file.Path());
    } catch (const CInvalidArgException&) {
    }
    const bool shortVectors = HasShortVectors(look.m_modelSet);
    const std::uint32_t h = Hash(data, size);
    if (StateDims(look) * look.m_gridSize > kFuzzGridFloats)
        look.m_gridSize = 1;
    try {
        look.PrepareAnalysis();
        for (const int g : {1, 7, 256, kMaxGridSize}) {
            if (StateDims(look) * g > kFuzzGridFloats)
                continue;
            look.m_gridSize = g;
            if (look.ComputeGrid() == 0)
                CheckTables(look);
            if (g <= 256)
                DrawSmallPage(look, h ^ static_cast<std::uint32_t>(g));
        }
    } catch (const CInvalidArgException&) {
        Require(shortVectors);
    }
    return 0;
}
