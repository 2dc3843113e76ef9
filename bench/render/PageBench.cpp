// How long one model page takes: a 3-state model with 32 components per state
// over 39 dimensions at the default grid of 256 points (or the first model
// of the file named by ZORVEL_BENCH_FILE). Reports the whole
// page (grids, painting, labels) and its parts, per page and per pixel.
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"


#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDims = 39;
constexpr int kStates = 3;
constexpr int kMixes = 32;

void MakeModel(CHMMLook& look)
{
    CHMMModelSet& set = look.m_modelSet;
    set.m_vecSize = kDims;
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName("aa");
    model.SetNumStates(kStates);
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
    };
    for (int st = 0; st < kStates; ++st) {
        for (int k = 0; k < kMixes; ++k) {
            std::vector<float> mean(kDims);
            std::vector<float> var(kDims);
            for (int d = 0; d < kDims; ++d) {
                mean[d] = 4.0f * next() - 2.0f;
                var[d] = 0.1f + next();
            }
            CHMMState& state = model.m_states[st];
            state.m_mixes[state.AddMix(kDims, mean.data(), var.data())].m_weight = 1.0f / kMixes;
        }
    }
    look.PrepareAnalysis();
}

// The benchmark's model: ZORVEL_BENCH_FILE's (its first model is drawn), or
// the generated one.
void FillLook(CHMMLook& look)
{
    const char* file = std::getenv("ZORVEL_BENCH_FILE");
    if (file != nullptr && *file != '\0') {
        look.LoadDefinitions(file);
        look.PrepareAnalysis();
    } else {
        MakeModel(look);
    }
}

struct Fixture {
    CHMMLook look;
    CPageSettings settings;
    CDIBSurface surface;
    CHmmProbPainter painter;
    CSize extent;
    Fixture()
    {
        FillLook(look);
        CDIBSurface probe;
        probe.Create(1, 1, nullptr, 32);
        extent = ModelPageExtent(look, settings, probe.GetMemDC());
        surface.Create(extent.cx, extent.cy, nullptr, 32);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_WholePage(benchmark::State& state)
{
    Fixture& f = Shared();
    const CRect all{0, 0, f.extent.cx, f.extent.cy};
    for (auto _ : state) {
        f.look.ForgetGrids();  // else the grids are kept from the last page
        DrawPage(f.look, f.settings, f.painter, &f.surface, f.surface.GetMemDC(), all);
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholePage)->Unit(benchmark::kMillisecond);

void BM_GridsOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        f.look.ForgetGrids();
        benchmark::DoNotOptimize(f.look.ComputeGrid());
    }
    const double densities = double(kStates) * kMixes * kDims * f.look.m_gridSize;
    state.counters["ns/density"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * densities, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GridsOnly)->Unit(benchmark::kMillisecond);

// The nine images of the page (tables and pixels), without grids or text.
void BM_PaintingOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    f.look.ComputeGrid();
    const int dims = kDims / 3;
    for (auto _ : state) {
        for (int gi = 0; gi < 3; ++gi)
            for (int st = 0; st < kStates; ++st) {
                int g = 0;
                const float* grid = f.look.GetStateGrid(st, &g);
                f.painter.AttachSurface(&f.surface);
                f.painter.m_stripWidth = 30;
                f.painter.m_legendWidth = 10;
                f.painter.m_originX = 49 + st * 400;
                f.painter.m_originY = 17 + gi * (g + 5);
                f.painter.SetGrid(grid + gi * dims * g, dims, g, &f.look, st, gi * dims);
                f.painter.Paint();
            }
    }
    const double pixels = 9.0 * 390 * 256;
    state.counters["ns/pixel"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintingOnly)->Unit(benchmark::kMillisecond);

// One line step of a scrolled view (20 pixels down) at grid range(0): the
// part of the page a 1200 x 800 window shows, drawn as the view draws it
// after a scroll. The grids are computed once before; with grids kept, a
// step at the finest grid costs what painting the window costs.
void BM_ScrollStep(benchmark::State& state)
{
    const int gridSize = static_cast<int>(state.range(0));
    Fixture& f = Shared();
    CHMMLook look;
    FillLook(look);
    look.m_gridSize = gridSize;
    look.ComputeGrid();
    CDIBSurface window;
    window.Create(1200, 800, nullptr, 32);
    CDIBSurface probe;
    probe.Create(1, 1, nullptr, 32);
    const CSize extent = ModelPageExtent(look, f.settings, probe.GetMemDC());
    const int lastY = std::max(1, extent.cy - 800);
    const CRect client{0, 0, 1200, 800};
    int y = 0;
    for (auto _ : state) {
        y = (y + 20) % lastY;
        DrawPage(look, f.settings, f.painter, &window, window.GetMemDC(), client,
                 CPagePlacement{CPoint{0, y}, client});
        window.GetMemDC()->Flush();
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScrollStep)->ArgName("grid")->Arg(256)->Arg(65536)->Unit(benchmark::kMillisecond);

// Labels and title through the device context only.
void BM_TextOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    CDC* dc = f.surface.GetMemDC();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            dc->TextOut(0, 17 + i * 261, "-2.95");
            dc->TextOut(0, 260 + i * 261, "3.10");
        }
        dc->TextOut(0, 0, "   aa (32 mixes)    ");
    }
}
BENCHMARK(BM_TextOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
