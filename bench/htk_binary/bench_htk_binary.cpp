// HTK binary benchmark, through CHMMLook::LoadDefinitions as the viewer and
// zorvel-cli load: a monophone-style set of about 50 MB in HTK's text form
// (numbers as "%e") and the same set in HTK's binary form (-B), which reads
// through its translation into the text form. The files are written at start
// in the temp folder (kept for the next run). Counters: Gaussians per second
// (items_per_second) to compare the two forms, which hold the same Gaussians
// in different bytes, and MB/s of each file. Throughput is per CPU second of
// the benchmark thread.
#include "analysis/HMMLook.h"
#include "bench/HtkMonophoneSet.h"  // the options text

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kTextSize = 50u * 1000u * 1000u;
constexpr int kDim = 39;
constexpr int kMixes = 8;

std::uint64_t g_state = 0x9E3779B97F4A7C15ULL;

double Next()
{
    g_state = g_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(g_state >> 11) / 9007199254740992.0;
}

// A number as "%e" text, and its float (the text's) as big-endian bytes.
void Number(std::FILE* text, std::string& binary, double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, " %e", v);
    std::fputs(buf, text);
    const float f = std::strtof(buf, nullptr);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int shift = 24; shift >= 0; shift -= 8)
        binary += static_cast<char>((bits >> shift) & 0xff);
}

// ':', a keyword code and, when given, its 16-bit value.
void Code(std::string& binary, int code, int value = -1)
{
    binary += ':';
    binary += static_cast<char>(code);
    if (value >= 0) {
        binary += static_cast<char>((value >> 8) & 0xff);
        binary += static_cast<char>(value & 0xff);
    }
}

// Both forms of one set: models of three states of kMixes components and a
// five-state transition matrix, until the text holds kTextSize bytes.
void WriteBoth(const fs::path& textPath, const fs::path& binaryPath)
{
    std::FILE* text = std::fopen(textPath.c_str(), "w");
    std::FILE* out = std::fopen(binaryPath.c_str(), "wb");
    if (text == nullptr || out == nullptr)
        std::exit(1);
    std::fputs(kBenchHtkOptions, text);
    std::string binary = "~o\n";
    Code(binary, 5, 1);
    binary += std::string{0, static_cast<char>(kDim)};
    Code(binary, 6, kDim);
    Code(binary, 7);
    binary += "<MFCC_D_A_0><DIAGC>";
    const double transP[25] = {0, 1, 0, 0, 0, 0, 0.6, 0.4, 0, 0, 0, 0, 0.7, 0.3, 0, 0, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0};
    for (int m = 0; std::ftell(text) < static_cast<long>(kTextSize); ++m) {
        std::fprintf(text, "~h \"m%d\"\n<BEGINHMM>\n<NUMSTATES> 5\n", m);
        binary += "~h \"m" + std::to_string(m) + "\"";
        Code(binary, 0);
        Code(binary, 4, 5);
        for (int s = 2; s <= 4; ++s) {
            std::fprintf(text, "<STATE> %d\n<NUMMIXES> %d\n", s, kMixes);
            Code(binary, 15, s);
            Code(binary, 3, kMixes);
            for (int k = 1; k <= kMixes; ++k) {
                std::fprintf(text, "<MIXTURE> %d", k);
                Code(binary, 17, k);
                Number(text, binary, 1.0 / kMixes);
                std::fprintf(text, "\n<MEAN> %d\n", kDim);
                Code(binary, 20, kDim);
                for (int d = 0; d < kDim; ++d)
                    Number(text, binary, 20.0 * (Next() - 0.5) / (1.0 + d % 13));
                std::fprintf(text, "\n<VARIANCE> %d\n", kDim);
                Code(binary, 21, kDim);
                for (int d = 0; d < kDim; ++d)
                    Number(text, binary, 0.5 + 10.0 * Next());
                std::fputs("\n<GCONST>", text);
                Code(binary, 24);
                Number(text, binary, 60.0 + 20.0 * Next());
                std::fputc('\n', text);
            }
        }
        std::fputs("<TRANSP> 5\n", text);
        Code(binary, 27, 5);
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c)
                Number(text, binary, transP[5 * r + c]);
            std::fputc('\n', text);
        }
        std::fputs("<ENDHMM>\n", text);
        Code(binary, 2);
        std::fwrite(binary.data(), 1, binary.size(), out);
        binary.clear();
    }
    std::fclose(text);
    std::fclose(out);
}

fs::path TextFile()
{
    static const fs::path path = [] {
        const fs::path text = fs::temp_directory_path() / "zorvel-bench-htk-binary.txt";
        const fs::path binary = fs::temp_directory_path() / "zorvel-bench-htk-binary.bin";
        if (!fs::exists(text) || !fs::exists(binary))
            WriteBoth(text, binary);
        return text;
    }();
    return path;
}

void Load(benchmark::State& state, const fs::path& path)
{
    std::int64_t gaussians = 0;
    for (auto _ : state) {
        CHMMLook look;
        if (look.LoadDefinitions(path.c_str()) != 0)
            state.SkipWithError(look.m_lastLoad.reason.c_str());
        gaussians = 0;
        for (const CHMMModel& model : look.m_modelSet.m_models)
            for (const CHMMState& s : model.m_states)
                gaussians += s.m_mixes.GetSize();
        benchmark::DoNotOptimize(gaussians);
    }
    state.SetItemsProcessed(state.iterations() * gaussians);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_HtkText(benchmark::State& state)
{
    Load(state, TextFile());
}

void BM_HtkBinary(benchmark::State& state)
{
    Load(state, TextFile().replace_extension(".bin"));
}

BENCHMARK(BM_HtkText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtkBinary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
