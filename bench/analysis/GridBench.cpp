// Density grids of one model: ns per density evaluation for the whole
// ComputeGrid, for the kernel of every instruction set this CPU runs, and for
// the plain scalar formula.
//
//   analysis_grid_bench [--file=HMMDEFS] [--model=M] [--grid=G] [benchmark flags]
//
// Without a file the model is generated: 3 states of 32 components over 39
// dimensions, as in a typical MFCC recogniser; the default grid is 256 points.
#include "analysis/GridKernel.h"
#include "analysis/HMMLook.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct BenchOptions {
    std::string file;
    int model = 0;
    int gridSize = 256;
};

BenchOptions g_options;

// A model of numStates states of numMixes components over vecSize dimensions
// with means and variances in the spread of real cepstral models.
void GenerateModel(CHMMModelSet& set, int numStates, int numMixes, int vecSize)
{
    std::mt19937 rng(12345);
    std::normal_distribution<float> mean(0.0f, 4.0f);
    std::lognormal_distribution<float> variance(0.0f, 1.0f);
    set.m_vecSize = vecSize;
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName("bench");
    model.SetNumStates(numStates);
    for (int s = 0; s < numStates; ++s) {
        CHMMState* state = model.GetState(s);
        for (int k = 0; k < numMixes; ++k) {
            CMix* mix = state->GetMix(state->AddMix(vecSize));
            mix->m_weight = 1.0f / static_cast<float>(numMixes);
            for (int d = 0; d < vecSize; ++d) {
                mix->m_mean[d] = mean(rng);
                mix->m_variance[d] = variance(rng);
            }
        }
    }
}

// The look with its ranges computed, at the model and grid size asked for.
// Exits when the file cannot be read.
CHMMLook& BenchLook()
{
    static CHMMLook* look = [] {
        auto* l = new CHMMLook;
        if (g_options.file.empty()) {
            GenerateModel(l->m_modelSet, 3, 32, 39);
        } else if (l->LoadDefinitions(g_options.file.c_str()) != 0) {
            std::fprintf(stderr, "analysis_grid_bench: cannot read %s (line %d: %s)\n",
                         g_options.file.c_str(), l->m_lastLoad.line, l->m_lastLoad.reason.c_str());
            std::exit(2);
        }
        l->PrepareAnalysis();
        l->m_curModel = g_options.model;
        l->m_gridSize = g_options.gridSize;
        if (l->ComputeGrid() != 0) {
            std::fprintf(stderr, "analysis_grid_bench: no model %d\n", g_options.model);
            std::exit(2);
        }
        return l;
    }();
    return *look;
}

// Density evaluations of one ComputeGrid of the current model.
double Evaluations(const CHMMLook& look)
{
    double mixes = 0;
    for (const CHMMState& state : look.m_modelSet.m_models[look.m_curModel].m_states)
        mixes += state.m_mixes.GetSize();
    return mixes * look.m_modelSet.m_vecSize * look.m_gridSize;
}

void SetCounters(benchmark::State& st, double evaluations)
{
    st.counters["densities"] = evaluations;
    st.counters["per_density"] = benchmark::Counter(
        evaluations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ComputeGrid(benchmark::State& st)
{
    CHMMLook& look = BenchLook();
    for (auto _ : st) {
        look.ForgetGrids();  // else the grids held are kept
        look.ComputeGrid();
        benchmark::DoNotOptimize(look.m_grids[0].GetData());
    }
    SetCounters(st, Evaluations(look));
    st.SetLabel(KernelIsaName(BestKernelIsa()));
}
BENCHMARK(BM_ComputeGrid)->Unit(benchmark::kMicrosecond);

// The whole grids of the generated model (3 states of 32 components over 39
// dimensions) at grid range(1) on range(0) threads: 1 against 2 in one run
// shows what the second core brings. Wall time, as the user waits it.
void BM_ComputeGridThreads(benchmark::State& st)
{
    const int threads = static_cast<int>(st.range(0));
    const int gridSize = static_cast<int>(st.range(1));
    CHMMLook look;
    GenerateModel(look.m_modelSet, 3, 32, 39);
    look.PrepareAnalysis();
    look.m_gridSize = gridSize;
    look.m_gridThreads = threads;
    for (auto _ : st) {
        look.ForgetGrids();
        look.ComputeGrid();
        benchmark::DoNotOptimize(look.m_grids[0].GetData());
    }
    SetCounters(st, Evaluations(look));
    st.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
}
BENCHMARK(BM_ComputeGridThreads)
    ->ArgNames({"threads", "grid"})
    ->ArgsProduct({{1, 2}, {4096, 16384, 65536}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The grid points of every dimension, as ComputeGrid lays them.
std::vector<float> AllPoints(const CHMMLook& look)
{
    const int vecSize = look.m_modelSet.m_vecSize;
    const int gridSize = look.m_gridSize;
    std::vector<float> points(static_cast<std::size_t>(vecSize) * static_cast<std::size_t>(gridSize));
    for (int d = 0; d < vecSize; ++d) {
        const double lo = look.m_ranges[2 * d];
        const auto step = static_cast<float>((look.m_ranges[2 * d + 1] - lo) / (gridSize - 1));
        for (int g = 0; g < gridSize; ++g)
            points[static_cast<std::size_t>(d * gridSize + g)] =
                static_cast<float>(lo + g * static_cast<double>(step));
    }
    return points;
}

// Only the densities, through the kernel of one instruction set.
void BM_Kernel(benchmark::State& st)
{
    const auto isa = static_cast<KernelIsa>(st.range(0));
    const GridKernelFn kernel = GetGridKernel(isa);
    if (kernel == nullptr) {
        st.SkipWithError("instruction set not available on this CPU");
        return;
    }
    CHMMLook& look = BenchLook();
    const std::vector<float> points = AllPoints(look);
    const int vecSize = look.m_modelSet.m_vecSize;
    const int gridSize = look.m_gridSize;
    std::vector<float> sums(static_cast<std::size_t>(gridSize));
    const CHMMModel& model = look.m_modelSet.m_models[look.m_curModel];
    for (auto _ : st) {
        for (const CHMMState& state : model.m_states)
            for (int d = 0; d < vecSize; ++d)
                for (const CMix& mix : state.m_mixes) {
                    const double v = mix.m_variance[d];
                    kernel(points.data() + d * gridSize, gridSize, mix.m_mean[d], v,
                           1.0 / std::sqrt(v * 6.28318), mix.m_weight, sums.data());
                }
        benchmark::DoNotOptimize(sums.data());
    }
    SetCounters(st, Evaluations(look));
    st.SetLabel(KernelIsaName(isa));
}
BENCHMARK(BM_Kernel)
    ->Arg(static_cast<int>(KernelIsa::Baseline))
    ->Arg(static_cast<int>(KernelIsa::Avx2))
    ->Arg(static_cast<int>(KernelIsa::Avx512))
    ->Unit(benchmark::kMicrosecond);

// The plain formula through GaussDensity, one point at a time.
void BM_ScalarFormula(benchmark::State& st)
{
    CHMMLook& look = BenchLook();
    const std::vector<float> points = AllPoints(look);
    const int vecSize = look.m_modelSet.m_vecSize;
    const int gridSize = look.m_gridSize;
    std::vector<float> sums(static_cast<std::size_t>(gridSize));
    const CHMMModel& model = look.m_modelSet.m_models[look.m_curModel];
    for (auto _ : st) {
        for (const CHMMState& state : model.m_states)
            for (int d = 0; d < vecSize; ++d)
                for (int g = 0; g < gridSize; ++g) {
                    float sum = 0.0f;
                    for (const CMix& mix : state.m_mixes)
                        sum = static_cast<float>(sum + static_cast<double>(mix.m_weight) *
                            GaussDensity(points[static_cast<std::size_t>(d * gridSize + g)],
                                         mix.m_mean[d], mix.m_variance[d]));
                    sums[static_cast<std::size_t>(g)] = sum;
                }
        benchmark::DoNotOptimize(sums.data());
    }
    SetCounters(st, Evaluations(look));
}
BENCHMARK(BM_ScalarFormula)->Unit(benchmark::kMicrosecond);

// Takes our own options out of argv.
void ParseOptions(int& argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--file=", 0) == 0)
            g_options.file = arg.substr(7);
        else if (arg.rfind("--model=", 0) == 0)
            g_options.model = std::atoi(arg.c_str() + 8);
        else if (arg.rfind("--grid=", 0) == 0)
            g_options.gridSize = std::atoi(arg.c_str() + 7);
        else
            argv[out++] = argv[i];
    }
    argc = out;
}

} // namespace

int main(int argc, char** argv)
{
    ParseOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
