// PNG encoding of model pages: time and size per page for a few deflate,
// filter, level and strategy choices of WritePng, against QImage::save of a mirrored
// RGB888 copy (the way pages were written before WritePng). The pages are
// those of the example file (or of ZORVEL_BENCH_FILE), drawn once.
//
//   bench_png --benchmark_counters_tabular=true
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/File.h"
#include "render/ModelPage.h"
#include "render/PngFile.h"
#include "render/ProbPainter.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every eighth page of the file, drawn at the default grid; with
// ZORVEL_BENCH_GRID=G only the first page, at G grid points, cut to the
// largest surface height.
struct Pages {
    std::vector<std::unique_ptr<CDIBSurface>> surfaces;
    long long pixels = 0;

    Pages()
    {
        const char* file = std::getenv("ZORVEL_BENCH_FILE");
        const std::string path = file != nullptr && *file != '\0'
            ? std::string(file) : std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs";
        CHMMLook look;
        look.LoadDefinitions(path.c_str());
        look.PrepareAnalysis();
        const char* grid = std::getenv("ZORVEL_BENCH_GRID");
        const int step = grid != nullptr && *grid != '\0' ? 1 << 30 : 8;
        if (step > 8)
            look.m_gridSize = std::atoi(grid);
        CHmmProbPainter painter;
        CDIBSurface probe;
        probe.Create(1, 1, nullptr, 32);
        for (int i = 0; i < look.m_modelSet.m_models.GetSize(); i += step) {
            CPageSettings settings;
            settings.m_selModel = i;
            CSize extent = ModelPageExtent(look, settings, probe.GetMemDC());
            extent.cy = std::min(extent.cy, 32767);
            auto surface = std::make_unique<CDIBSurface>();
            if (!surface->Create(extent.cx, extent.cy, nullptr, 32))
                continue;
            DrawPage(look, settings, painter, surface.get(), surface->GetMemDC(),
                     CRect{0, 0, extent.cx, extent.cy});
            pixels += static_cast<long long>(extent.cx) * extent.cy;
            surfaces.push_back(std::move(surface));
        }
    }
};

Pages& Shared()
{
    static Pages pages;
    return pages;
}

void Report(benchmark::State& state, double bytes)
{
    const Pages& p = Shared();
    const double pages = static_cast<double>(p.surfaces.size());
    // Shown with an "s" after it: seconds per thousand pages.
    state.counters["ms/page"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pages * 1e-3,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["KiB/page"] = bytes / pages / 1024.0;
}

void BM_WritePng(benchmark::State& state)
{
    CPngOptions options;
    options.m_filter = static_cast<EPngFilter>(state.range(0));
    options.m_level = static_cast<int>(state.range(1));
    options.m_strategy = static_cast<EPngStrategy>(state.range(2));
    options.m_deflate = static_cast<EPngDeflate>(state.range(3));
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& surface : Shared().surfaces) {
            CMemoryFile file;
            if (!WritePng(*surface, &file, options))
                state.SkipWithError("WritePng failed");
            bytes += static_cast<double>(file.GetLength());
        }
    }
    Report(state, bytes);
}

constexpr int kNone = static_cast<int>(EPngFilter::None);
constexpr int kSub = static_cast<int>(EPngFilter::Sub);
constexpr int kUp = static_cast<int>(EPngFilter::Up);
constexpr int kPaeth = static_cast<int>(EPngFilter::Paeth);
constexpr int kAdaptive = static_cast<int>(EPngFilter::Adaptive);
constexpr int kDefault = static_cast<int>(EPngStrategy::Default);
constexpr int kFiltered = static_cast<int>(EPngStrategy::Filtered);
constexpr int kRle = static_cast<int>(EPngStrategy::Rle);
constexpr int kHuffman = static_cast<int>(EPngStrategy::HuffmanOnly);
constexpr int kIgzip = static_cast<int>(EPngDeflate::Igzip);
constexpr int kZlib = static_cast<int>(EPngDeflate::Zlib);

BENCHMARK(BM_WritePng)
    ->ArgNames({"filter", "level", "strategy", "deflate"})
    ->Args({kAdaptive, 6, kFiltered, kZlib})  // libpng's and zlib's defaults
    ->Args({kAdaptive, 1, kDefault, kZlib})
    ->Args({kNone, 1, kRle, kZlib})
    ->Args({kSub, 1, kRle, kZlib})
    ->Args({kUp, 1, kRle, kZlib})
    ->Args({kUp, 1, kDefault, kZlib})
    ->Args({kUp, 3, kDefault, kZlib})
    ->Args({kUp, 2, kRle, kZlib})
    ->Args({kPaeth, 1, kRle, kZlib})
    ->Args({kNone, 1, kDefault, kZlib})
    ->Args({kNone, 3, kDefault, kZlib})
    ->Args({kUp, 1, kHuffman, kZlib})
    ->Args({kNone, 0, kDefault, kIgzip})
    ->Args({kNone, 1, kDefault, kIgzip})  // the default
    ->Args({kNone, 2, kDefault, kIgzip})
    ->Args({kNone, 3, kDefault, kIgzip})
    ->Unit(benchmark::kMillisecond);

// The earlier way: a mirrored copy, an RGB888 copy of that, QImage::save.
void BM_QImageSave(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& surface : Shared().surfaces) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            const QImage image = surface->ToImage().convertToFormat(QImage::Format_RGB888);
            if (!image.save(&buffer, "PNG"))
                state.SkipWithError("QImage::save failed");
            bytes += static_cast<double>(buffer.size());
        }
    }
    Report(state, bytes);
}
BENCHMARK(BM_QImageSave)->Unit(benchmark::kMillisecond);

}  // namespace
