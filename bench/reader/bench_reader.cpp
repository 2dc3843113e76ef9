// Reader benchmark: CHMMLook::LoadDefinitions against a plain std::ifstream
// getline loop over the same file, in the same run, on the bundled example,
// on a ~100 MB set generated at start in the temp folder, on a tied-state
// set of 20,000 shared states and 120,000 references to them (with shared
// transition matrices) and on a set of the same size without references,
// and on the file named by ZORVEL_BENCH_FILE when set. Counters: MB/s
// (bytes_per_second), and for the reader the loaded set's heap bytes per raw
// float byte (mem_ratio: every state's floats counted, referring states
// too; mem_per_distinct: the floats of each distinct storage counted once).
// Throughput is per CPU second of the benchmark thread (one core), so that
// other load on the machine does not count against the reader. At the end
// the run prints, per file, the reader's speed as a share of the getline
// loop's, and the tied set's reader speed as a share of the untied one's.
// On the wall clock, the run also reads the 100 MB set cut in two halves on
// two threads at once, each half into a set of its own: the most a reader
// that splits one file between two cores could gain, as the two sets are
// never joined into one.
#include "analysis/HMMLook.h"
#include "bench/HtkMonophoneSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <malloc.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kBigSize = 100u * 1000u * 1000u;

// Small deterministic generator: the same file on every run.
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    double Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

void WriteVector(std::FILE* f, Lcg& rng, double scale, double offset)
{
    for (int d = 0; d < 39; ++d)
        std::fprintf(f, " %e", offset + scale * (rng.Next() - 0.5) / (1.0 + d % 13));
    std::fputc('\n', f);
}

constexpr int kTiedStates = 20000;
constexpr int kTiedModels = 40000;   // three references each: 120,000
constexpr int kTiedTransPs = 50;

void WriteStateBody(std::FILE* f, Lcg& rng, int mixes)
{
    std::fprintf(f, "<NUMMIXES> %d\n", mixes);
    for (int k = 1; k <= mixes; ++k) {
        std::fprintf(f, "<MIXTURE> %d %e\n<MEAN> 39\n", k, 1.0 / mixes);
        WriteVector(f, rng, 20.0, 0.0);
        std::fputs("<VARIANCE> 39\n", f);
        WriteVector(f, rng, 10.0, 6.0);
        std::fprintf(f, "<GCONST> %e\n", 60.0 + 20.0 * rng.Next());
    }
}

// A tied-state triphone set as HTK's state tying leaves it: shared
// transition matrices ("~t"), shared states ("~s") of 4 or 5 components, and
// models whose states and matrix are references to them.
void GenerateTiedFile(const fs::path& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return;
    Lcg rng;
    std::fputs(kBenchHtkOptions, f);
    for (int t = 0; t < kTiedTransPs; ++t)
        std::fprintf(f, "~t \"T_%d\"\n<TRANSP> 5\n%s", t, kBenchTransP5Rows);
    for (int s = 0; s < kTiedStates; ++s) {
        std::fprintf(f, "~s \"ST_%d\"\n", s);
        WriteStateBody(f, rng, 4 + (s % 3 == 0 ? 1 : 0));
    }
    for (int m = 0; m < kTiedModels; ++m) {
        std::fprintf(f, "~h \"p%d-q%d+r%d\"\n<BEGINHMM>\n<NUMSTATES> 5\n", m % 50, m / 50, m % 7);
        for (int s = 2; s <= 4; ++s)
            std::fprintf(f, "<STATE> %d\n~s \"ST_%d\"\n", s,
                         static_cast<int>(rng.Next() * kTiedStates) % kTiedStates);
        std::fprintf(f, "~t \"T_%d\"\n<ENDHMM>\n", m % kTiedTransPs);
    }
    std::fclose(f);
}

// A monophone-style set in HTK's layout, models appended until size bytes.
void GenerateBigFile(const fs::path& path, std::uintmax_t size = kBigSize)
{
    Lcg rng;
    WriteMonophoneSet(path, size, [&rng](std::FILE* f, int m) { WriteStateBody(f, rng, 4 + m % 5); });
}

// Floats of the weights, constants and vectors of each distinct component
// storage, counted once however many states share it.
std::int64_t DistinctFloatCount(const CHMMModelSet& set)
{
    std::set<const void*> seen;
    std::int64_t n = 0;
    auto addState = [&n, &seen](const CHMMState& s) {
        if (s.m_mixes.StorageId() == nullptr || !seen.insert(s.m_mixes.StorageId()).second)
            return;
        for (const CMix& mix : s.m_mixes)
            n += 2 + mix.m_mean.GetSize() + mix.m_variance.GetSize();
    };
    for (const CHMMModel& model : set.m_models)
        for (const CHMMState& s : model.m_states)
            addState(s);
    for (const CHMMState& s : set.m_sharedStates)
        addState(s);
    return n;
}

std::int64_t FloatCount(const CHMMModelSet& set)
{
    std::int64_t n = 0;
    auto addState = [&n](const CHMMState& s) {
        for (const CMix& mix : s.m_mixes)
            n += 2 + mix.m_mean.GetSize() + mix.m_variance.GetSize(); // weight, gconst, vectors
    };
    for (const CHMMModel& model : set.m_models) {
        for (const CHMMState& s : model.m_states)
            addState(s);
        for (const CArray<float>& row : model.m_transP)
            n += row.GetSize();
    }
    for (const CHMMState& s : set.m_sharedStates)
        addState(s);
    return n;
}

// Bytes in use on the heap: the arena's blocks and the large blocks that
// malloc maps on their own (the first load of a run gets many of those).
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_LoadDefinitions(benchmark::State& state, std::string path)
{
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    double memRatio = 0.0;
    double memPerDistinct = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = HeapInUse();
        auto look = std::make_unique<CHMMLook>();
        state.ResumeTiming();
        const int result = look->LoadDefinitions(path.c_str());
        state.PauseTiming();
        const std::size_t after = HeapInUse();
        if (result != 0) {
            state.SkipWithError("the file did not read with result 0");
            return;
        }
        // Heap bytes of the set (malloc overhead included) per raw float byte.
        const auto heap = static_cast<double>(after - before + sizeof(CHMMLook));
        memRatio = heap / (4.0 * static_cast<double>(FloatCount(look->m_modelSet)));
        memPerDistinct = heap / (4.0 * static_cast<double>(DistinctFloatCount(look->m_modelSet)));
        look.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["mem_ratio"] = memRatio;
    state.counters["mem_per_distinct"] = memPerDistinct;
}

void BM_IfstreamGetline(benchmark::State& state, std::string path)
{
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    for (auto _ : state) {
        std::ifstream in(path);
        std::string line;
        std::size_t total = 0;
        while (std::getline(in, line))
            total += line.size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The set at whole cut before the model nearest its middle: the first half
// as it stands, the second after the options that open the file. False when
// the file holds fewer than two models.
bool WriteHalves(const fs::path& whole, const fs::path& first, const fs::path& second)
{
    std::ifstream in(whole, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t firstModel = text.find("\n~h ");
    const std::size_t middle = text.find("\n~h ", text.size() / 2);
    if (firstModel == std::string::npos || middle == std::string::npos || middle == firstModel)
        return false;
    std::ofstream(first, std::ios::binary) << text.substr(0, middle + 1);
    std::ofstream(second, std::ios::binary) << text.substr(0, firstModel + 1) << text.substr(middle + 1);
    return true;
}

void BM_TwoHalvesOnTwoThreads(benchmark::State& state, std::string first, std::string second, std::int64_t bytes)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto a = std::make_unique<CHMMLook>();
        auto b = std::make_unique<CHMMLook>();
        state.ResumeTiming();
        int secondResult = 0;
        std::thread helper([&b, &second, &secondResult] { secondResult = b->LoadDefinitions(second.c_str()); });
        const int firstResult = a->LoadDefinitions(first.c_str());
        helper.join();
        state.PauseTiming();
        a.reset();
        b.reset();
        state.ResumeTiming();
        if (firstResult != 0 || secondResult != 0) {
            state.SkipWithError("a half did not read with result 0");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void RegisterWallClock(const std::string& path)
{
    const fs::path first = fs::temp_directory_path() / "zorvel-bench-hmmdefs-half1";
    const fs::path second = fs::temp_directory_path() / "zorvel-bench-hmmdefs-half2";
    // Written once, like the generated sets, so that no run reads while the
    // system still writes 100 MB of halves back to the disk.
    const bool written = fs::exists(first) && fs::exists(second)
                         && fs::last_write_time(first) >= fs::last_write_time(path)
                         && fs::file_size(first) + fs::file_size(second) > fs::file_size(path);
    if (!written) {
        std::fprintf(stderr, "bench_reader: writing %s and %s\n", first.c_str(), second.c_str());
        if (!WriteHalves(path, first, second))
            return;
    }
    benchmark::RegisterBenchmark("WallClock/LoadDefinitions", BM_LoadDefinitions, path)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("WallClock/IfstreamGetline", BM_IfstreamGetline, path)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("WallClock/TwoHalvesOnTwoThreads", BM_TwoHalvesOnTwoThreads, first.string(),
                                 second.string(), static_cast<std::int64_t>(fs::file_size(path)))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void RegisterFile(const std::string& label, const std::string& path)
{
    if (!fs::exists(path)) {
        std::fprintf(stderr, "bench_reader: %s not found, skipped\n", path.c_str());
        return;
    }
    benchmark::RegisterBenchmark(("LoadDefinitions/" + label).c_str(), BM_LoadDefinitions, path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("IfstreamGetline/" + label).c_str(), BM_IfstreamGetline, path)
        ->Unit(benchmark::kMillisecond);
}

// The console output, and the speeds kept for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && it != run.counters.end())
                m_speed[run.benchmark_name()] = it->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const auto& [name, speed] : m_speed) {
            if (name.rfind("LoadDefinitions/", 0) != 0)
                continue;
            const std::string label = name.substr(std::strlen("LoadDefinitions/"));
            const auto lines = m_speed.find("IfstreamGetline/" + label);
            if (lines != m_speed.end() && lines->second > 0.0)
                std::printf("reader / getline %-28s %7.1f / %7.1f MB/s = %.3f\n", label.c_str(), speed / 1e6,
                            lines->second / 1e6, speed / lines->second);
        }
        const auto lines = m_speed.find("WallClock/IfstreamGetline/real_time");
        for (const char* reader : {"LoadDefinitions", "TwoHalvesOnTwoThreads"}) {
            const auto it = m_speed.find(std::string("WallClock/") + reader + "/real_time");
            if (it != m_speed.end() && lines != m_speed.end() && lines->second > 0.0)
                std::printf("wall clock: %-21s / getline  %7.1f / %7.1f MB/s = %.3f\n", reader, it->second / 1e6,
                            lines->second / 1e6, it->second / lines->second);
        }
        const auto tied = m_speed.find("LoadDefinitions/tied20000states120000refs");
        const auto untied = m_speed.find("LoadDefinitions/untiedSameSize");
        if (tied != m_speed.end() && untied != m_speed.end() && untied->second > 0.0)
            std::printf("reader tied / untied                         %7.1f / %7.1f MB/s = %.3f\n",
                        tied->second / 1e6, untied->second / 1e6, tied->second / untied->second);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_speed;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const fs::path big = fs::temp_directory_path() / "zorvel-bench-hmmdefs-100mb";
    if (!fs::exists(big) || fs::file_size(big) < kBigSize) {
        std::fprintf(stderr, "bench_reader: writing %s\n", big.c_str());
        GenerateBigFile(big);
    }
    const fs::path tied = fs::temp_directory_path() / "zorvel-bench-hmmdefs-tied";
    if (!fs::exists(tied)) {
        std::fprintf(stderr, "bench_reader: writing %s\n", tied.c_str());
        GenerateTiedFile(tied);
    }
    // Without references, the same size as the tied set.
    const fs::path flat = fs::temp_directory_path() / "zorvel-bench-hmmdefs-untied";
    if (!fs::exists(flat) || fs::file_size(flat) < fs::file_size(tied)) {
        std::fprintf(stderr, "bench_reader: writing %s\n", flat.c_str());
        GenerateBigFile(flat, fs::file_size(tied));
    }
    RegisterFile("example", std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs");
    RegisterFile("generated100MB", big.string());
    RegisterFile("tied20000states120000refs", tied.string());
    RegisterFile("untiedSameSize", flat.string());
    RegisterWallClock(big.string());
    if (const char* own = std::getenv("ZORVEL_BENCH_FILE"))
        RegisterFile("own", own);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
