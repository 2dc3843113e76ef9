// An HTK text set for the reader benchmarks, written as HTK lays it out:
// monophone-style models of three emitting states, appended until the file
// holds a given number of bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

// The global options of a 39-dimensional MFCC set.
inline constexpr char kBenchHtkOptions[] = "~o\n<STREAMINFO> 1 39\n<VECSIZE> 39<NULLD><MFCC_D_A_0><DIAGC>\n";

// The rows of a five-state left-to-right transition matrix, as HTK writes them.
inline constexpr char kBenchTransP5Rows[] =
    " 0.000000e+00 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n"
    " 0.000000e+00 6.000000e-01 4.000000e-01 0.000000e+00 0.000000e+00\n"
    " 0.000000e+00 0.000000e+00 7.000000e-01 3.000000e-01 0.000000e+00\n"
    " 0.000000e+00 0.000000e+00 0.000000e+00 5.000000e-01 5.000000e-01\n"
    " 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n";

// Writes models "m0", "m1", ... to path until it holds size bytes (the last
// model complete); writeState(f, model) writes each state after its <STATE> line.
template <class WriteState>
void WriteMonophoneSet(const std::filesystem::path& path, std::uintmax_t size, WriteState writeState)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return;
    std::fputs(kBenchHtkOptions, f);
    for (int m = 0; std::ftell(f) < static_cast<long>(size); ++m) {
        std::fprintf(f, "~h \"m%d\"\n<BEGINHMM>\n<NUMSTATES> 5\n", m);
        for (int s = 2; s <= 4; ++s) {
            std::fprintf(f, "<STATE> %d\n", s);
            writeState(f, m);
        }
        std::fprintf(f, "<TRANSP> 5\n%s<ENDHMM>\n", kBenchTransP5Rows);
    }
    std::fclose(f);
}
