// Hostile definition files driven through the whole chain: read
// (CHMMLook::LoadDefinitions), analysis (PrepareAnalysis, ComputeGrid) and
// page export (DrawPage into a small 32-bit surface). Each row names the
// result code, the invalid-argument flag, the stop line and a part of the
// reason that the read must report, and the number of models it keeps. No
// case may crash, hang (the test has a time-out) or allocate more than
// kAllocationBound bytes at once through operator new.
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// ---- allocation accounting -------------------------------------------------
// Every operator new of the process is counted; a case is measured by its
// peak above the bytes live when it started. An allocation that would pass
// kAllocationLimit fails with std::bad_alloc, so that a runaway case ends
// quickly instead of taking the machine's memory.

namespace {

constexpr std::size_t kAllocationBound = std::size_t{256} << 20;
constexpr std::size_t kAllocationLimit = std::size_t{1} << 30;

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_base{0};

void* Allocate(std::size_t size)
{
    if (g_live.load() - std::min(g_live.load(), g_base.load()) + size > kAllocationLimit)
        throw std::bad_alloc();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const std::size_t live = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Release(void* p) noexcept
{
    if (p == nullptr)
        return;
    g_live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

} // namespace

// Every form that plain delete may free is replaced, the nothrow ones too.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// Starts measuring; PeakBytes() then gives the peak above this point.
void StartMeasuring()
{
    g_base = g_live.load();
    g_peak = g_live.load();
}

std::size_t PeakBytes()
{
    return g_peak.load() - std::min(g_peak.load(), g_base.load());
}

// ---- fixture texts ---------------------------------------------------------

std::string Header(int v)
{
    return "~o\n<STREAMINFO> 1 " + std::to_string(v) + "\n<VECSIZE> " + std::to_string(v)
        + "<NULLD><MFCC_0_D_A><DIAGC>\n";
}

std::string Values(int n, double base)
{
    std::string s;
    char buf[32];
    for (int k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, " %e", base + k / 8.0);
        s += buf;
    }
    return s + "\n";
}

// "~h" line, BEGINHMM, NUMSTATES 3 and STATE 2: 4 lines.
std::string ModelStart(const std::string& name)
{
    return "~h \"" + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n";
}

// TRANSP 3 with its rows and ENDHMM: 5 lines.
const std::string kModelEnd = "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n";

// A one-state model of vector size v: 13 lines.
std::string Model(const std::string& name, int v)
{
    return ModelStart(name) + "<MEAN> " + std::to_string(v) + "\n" + Values(v, 1.0) + "<VARIANCE> "
        + std::to_string(v) + "\n" + Values(v, 0.5) + kModelEnd;
}

// One state with the given MIXTURE weights and, per dimension, the given
// variances (means 0, 1, 2, ...).
std::string MixModel(const std::vector<std::string>& weights, const std::string& variances, int v)
{
    std::string s = ModelStart("m");
    for (std::size_t k = 0; k < weights.size(); ++k) {
        s += "<MIXTURE> " + std::to_string(k + 1) + " " + weights[k] + "\n";
        s += "<MEAN> " + std::to_string(v) + "\n" + Values(v, 0.0);
        s += "<VARIANCE> " + std::to_string(v) + "\n" + variances + "\n";
    }
    return s + kModelEnd;
}

std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string RandomBytes()
{
    std::mt19937 gen(20240611u);
    std::string s(64 * 1024, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xff);
    return s;
}

// ---- binary fixtures (HTK's -B form) ---------------------------------------

std::string Code(int code)
{
    return std::string(1, ':') + static_cast<char>(code);
}

std::string Short(int v)
{
    return {static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
}

// count big-endian floats of value (1.0, or a NaN of all ones).
std::string Floats(int count, bool nan = false)
{
    std::string s;
    for (int k = 0; k < count; ++k)
        s += nan ? std::string("\x7f\xff\xff\xff", 4) : std::string("\x3f\x80\0\0", 4);
    return s;
}

std::string BinHeader(int v)
{
    return "~o\n" + Code(5) + Short(1) + Short(v) + Code(6) + Short(v) + Code(7) + "<USER><DIAGC>";
}

// A binary one-state model of vector size v; its MEAN holds NaNs when nan.
std::string BinModel(const std::string& name, int v, bool nan = false)
{
    return "~h \"" + name + "\"" + Code(0) + Code(4) + Short(3) + Code(15) + Short(2) + Code(20) + Short(v)
        + Floats(v, nan) + Code(21) + Short(v) + Floats(v) + Code(24) + Floats(1) + Code(27) + Short(3)
        + Floats(9) + Code(2);
}

// A model that announces NUMSTATES n, with the file padded by comment lines
// so that its size backs the count.
std::string PaddedStates(int n)
{
    std::string s = Header(39) + "~h \"wide\"\n<BEGINHMM>\n<NUMSTATES> " + std::to_string(n) + "\n";
    s += "<STATE> 2\n<MEAN> 39\n" + Values(39, 0.0) + "<VARIANCE> 39\n" + Values(39, 1.0) + "<ENDHMM>\n";
    const std::string pad(1023, ' ');
    while (s.size() < static_cast<std::size_t>(n) + 1024)
        s += pad + "\n";
    return s;
}

// ---- the table -------------------------------------------------------------

// How a row's path is made.
enum class Input {
    Text,         // a file holding the row's text
    Folder,       // a folder
    Missing,      // a path where nothing is
    ThroughFile,  // a path that runs through a regular file ("file/sub")
    Unreadable,   // a file without read permission
};

constexpr int kLastLine = -1;  // the stop line is the file's last line

struct HostileCase {
    const char* name;
    Input input;
    std::string (*text)();
    int result;           // code of LoadDefinitions, also m_lastLoad.result
    bool exception;       // the read raised the invalid-argument error
    int line;             // m_lastLoad.line, or kLastLine
    const char* reason;   // a part of m_lastLoad.reason; "" when it must be empty
    int models;           // models the set keeps
    bool analysisRaises;  // vectors shorter than the vector size: the analysis raises by contract
    bool exportAll;       // also run `zorvel-cli page --all` on the file
};

std::string NoText() { return ""; }

const HostileCase kCases[] = {
    {"empty_file", Input::Text, NoText, 0, false, 0, "no ~h model macro in the file", 0, false, false},
    // Bytes no text holds before any macro: no model file at all. A NUL
    // byte in a text model file is damage at its line.
    {"random_binary_bytes", Input::Text, [] { return RandomBytes(); },
     -1, false, 1, "not an HTK model file", 0, false, false},
    {"png_file", Input::Text,
     [] { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29) + RandomBytes(); },
     -1, false, 2, "not an HTK model file", 0, false, false},
    // HTK's binary form: stops name their byte (the report's line is 0).
    {"binary_options_only", Input::Text,
     [] { return std::string("~o\n:\x05\0\x01\0\x27:\x06\0\x27\n", 13); },
     0, false, 0, "no ~h model macro in the file", 0, false, false},
    {"binary_models", Input::Text, [] { return BinHeader(3) + BinModel("a", 3) + BinModel("b", 3); },
     0, false, 0, "", 2, false, false},
    {"binary_nan_mean", Input::Text, [] { return BinHeader(3) + BinModel("n", 3, true); },
     0, false, 0, "", 1, false, false},
    {"binary_cut_inside_mean", Input::Text, [] { return BinHeader(3) + BinModel("a", 3) + BinModel("b", 3).substr(0, 30); },
     -6, false, 0, "binary model file cut at byte 154 inside MEAN of model \"b\"", 2, false, false},
    {"binary_unknown_code", Input::Text, [] { return BinHeader(3) + BinModel("a", 3) + Code(0x41); },
     -1, false, 0, "unknown keyword code 0x41 at byte 124", 1, false, false},
    {"binary_code_of_no_model_keyword", Input::Text, [] { return BinHeader(3) + "~h \"x\"" + Code(0) + Code(0x6b); },
     -1, false, 0, "keyword ADAPTKIND (code 0x6b) at byte 36 does not belong here", 1, false, false},
    {"binary_little_endian", Input::Text,
     [] { return "~o\n" + Code(5) + std::string("\x01\0\x03\0", 4); },
     -1, false, 0, "STREAMINFO at byte 5 reads 256, 1 in little-endian byte order", 0, false, false},
    {"binary_transp_beyond_the_file", Input::Text,
     [] { return BinHeader(3) + "~h \"t\"" + Code(0) + Code(4) + Short(3) + Code(27) + Short(32767) + Floats(4); },
     -6, false, 0, "binary model file cut at byte 60 inside TRANSP of model \"t\"", 1, false, false},
    {"binary_numstates_huge", Input::Text,
     [] { return BinHeader(3) + "~h \"h\"" + Code(0) + Code(4) + Short(32767) + Code(2); },
     -1, false, 0, "NUMSTATES 32767 is more than a file of", 1, false, false},
    {"binary_vector_length_differs", Input::Text, [] { return BinHeader(2) + BinModel("a", 3); },
     -5, false, 0, "MEAN length 3 differs from the vector size 2", 1, false, false},
    {"binary_adaptation_macro", Input::Text,
     [] { return BinHeader(3) + BinModel("a", 3) + "~r \"tree\"" + Code(0x6f) + Short(1); },
     -1, false, 0, "adaptation macro ~r at byte 124 is not read", 1, false, false},
    {"nul_byte_inside_vecsize_line", Input::Text,
     [] { return Replace(Header(2), "<VECSIZE> 2", std::string("<VECSIZE>\0 2", 12)) + Model("a", 2); },
     -6, false, 3, "holds bytes that no text file holds (a NUL byte)", 0, false, false},
    {"nul_byte_inside_model_name", Input::Text,
     [] { return Header(2) + Model(std::string("a\0b", 3), 2); }, -6, false, 4, "a NUL byte", 0, false, false},
    {"crlf_line_ends", Input::Text, [] { return Replace(Header(2) + Model("cr", 2), "\n", "\r\n"); },
     0, false, 16, "", 1, false, false},
    {"cr_only_line_ends", Input::Text, [] { return Replace(Header(2) + Model("cr", 2), "\n", "\r"); },
     0, false, 16, "", 1, false, false},
    {"vector_line_of_100kb", Input::Text,
     [] {
         return Header(2) + ModelStart("long") + "<MEAN> 2\n 1 2" + std::string(100 * 1024, ' ')
             + "\n<VARIANCE> 2\n" + Values(2, 1.0) + kModelEnd;
     },
     0, false, 16, "", 1, false, false},
    {"line_of_100kb_at_top_level", Input::Text,
     [] { return Header(2) + std::string(100 * 1024, '~') + "\n" + Model("a", 2); },
     0, false, 17, "", 1, false, false},
    {"missing_quotes", Input::Text,
     [] {
         return Header(1) + "~h aa\n<BEGINHMM>\n<NUMSTATES> 3\n<ENDHMM>\n"
             + "~h \"open\n<BEGINHMM>\n<NUMSTATES> 3\n<ENDHMM>\n";
     },
     0, false, 11, "", 2, false, false},
    {"name_of_1000_bytes", Input::Text, [] { return Header(1) + Model(std::string(1000, 'n'), 1); },
     0, false, 16, "", 1, false, false},
    {"name_not_utf8", Input::Text, [] { return Header(1) + Model("\xff\xfe\x80\xc3(", 1); },
     0, false, 16, "", 1, false, false},
    {"numstates_0", Input::Text, [] { return Header(1) + "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 0\n"; },
     -1, true, 6, "NUMSTATES 0 is below 2", 1, false, false},
    {"numstates_1", Input::Text, [] { return Header(1) + "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 1\n"; },
     -1, true, 6, "NUMSTATES 1 is below 2", 1, false, false},
    {"numstates_2", Input::Text,
     [] { return Header(1) + "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 2\n" + kModelEnd; },
     0, false, 11, "", 1, false, false},
    {"numstates_huge", Input::Text,
     [] { return Header(1) + "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 2147483647\n" + Model("b", 1); },
     -1, false, 6, "NUMSTATES 2147483647 is more than a file of", 1, false, false},
    // The count is one the file's size backs, but the grids of 99998 states
    // of 39 dimensions at 256 points would take 4 GB.
    {"numstates_backed_by_padding", Input::Text, [] { return PaddedStates(100000); },
     0, false, kLastLine, "", 1, false, false},
    {"transp_huge", Input::Text,
     [] { return Header(1) + ModelStart("t") + "<TRANSP> 100000\n 1\n"; },
     -1, false, 8, "TRANSP 100000 is more than a file of", 1, false, false},
    {"transp_short", Input::Text,
     [] { return Header(1) + ModelStart("t") + "<TRANSP> 3\n 0 1 0\n"; },
     -6, false, 9, "file ends inside model \"t\": TRANSP at line 8 has 1 of 3 rows", 1, false, false},
    {"file_cut_inside_a_number", Input::Text,
     [] { return Header(3) + ModelStart("c") + "<MEAN> 3\n 1.5 2.5 3.12"; },
     -6, false, 9, "file ends inside model \"c\": MEAN at line 8 has 2 of 3 numbers and the next one cut off", 1, false,
     false},
    {"vecsize_0", Input::Text,
     [] { return Header(0) + ModelStart("z") + "<MIXTURE> 1 1.0\n" + kModelEnd; },
     0, false, 13, "", 1, false, false},
    {"vecsize_negative", Input::Text, [] { return "~o\n<VECSIZE> -5\n" + Model("a", 1); },
     -1, false, 2, "VECSIZE -5 is negative", 0, false, false},
    {"vecsize_huge", Input::Text, [] { return std::string("~o\n<VECSIZE> 2000000000\n"); },
     -1, false, 2, "VECSIZE 2000000000 is more than the largest vector size read (100000)", 0, false, false},
    // A VECSIZE far beyond what the file holds is taken, and the first vector
    // of that length is bounded by the size of the file that holds it.
    {"vecsize_large_with_short_vector", Input::Text,
     [] { return "~o\n<VECSIZE> 100000\n" + ModelStart("v") + "<MEAN> 100000\n 1 2 3\n" + kModelEnd; },
     -1, false, 7, "MEAN 100000 is more than a file of", 1, false, false},
    {"mean_length_differs", Input::Text,
     [] { return Header(2) + ModelStart("a") + "<MEAN> 3\n" + Values(3, 0.0); },
     -5, false, 8, "MEAN length 3 differs from the vector size 2", 1, false, false},
    {"variance_length_differs", Input::Text,
     [] {
         return Header(2) + ModelStart("a") + "<MEAN> 2\n" + Values(2, 0.0) + "<VARIANCE> 1\n"
             + Values(1, 1.0);
     },
     -5, false, 10, "VARIANCE length 1 differs from the vector size 2", 1, false, false},
    {"vectors_with_fewer_numbers", Input::Text,
     [] { return Header(4) + ModelStart("a") + "<MEAN> 4\n 1 2\n<VARIANCE> 4\n 1\n" + kModelEnd; },
     -6, false, 10, "MEAN at line 8 in model \"a\" has 2 of 4 numbers", 1, false, false},
    {"words_nan_and_inf_in_vectors", Input::Text,
     [] { return Header(4) + ModelStart("a") + "<MEAN> 4\n nan inf 1 1\n<VARIANCE> 4\n -INF NaN Infinity 1\n" + kModelEnd; },
     0, false, 16, "", 1, false, false},
    {"word_in_a_vector", Input::Text,
     [] { return Header(4) + ModelStart("a") + "<MEAN> 4\n 1 x 1 1\n<VARIANCE> 4\n 1 1 1 1\n" + kModelEnd; },
     -6, false, 9, "has a word that is not a number as number 2 of 4: \"x 1 1\"", 1, false, false},
    {"exponents_beyond_float", Input::Text,
     [] {
         return Header(2) + ModelStart("e") + "<MIXTURE> 1 1e999\n<MEAN> 2\n 1e999 -1e999\n"
             + "<VARIANCE> 2\n 1e999 1e-999\n" + kModelEnd;
     },
     0, false, 17, "", 1, false, false},
    {"weights_zero_negative_infinite", Input::Text,
     [] { return Header(2) + MixModel({"0", "-1", "1e999"}, " 1 1", 2); },
     0, false, 27, "", 1, false, false},
    {"variances_zero_negative_infinite", Input::Text,
     [] { return Header(3) + MixModel({"1"}, " 0 -1 1e999", 3); },
     0, false, 17, "", 1, false, false},
    {"vecsize_grows_after_components", Input::Text,
     [] { return Header(1) + Model("a", 1) + Header(2); },
     0, false, 19, "", 1, true, false},
    {"dotdot_model_name_exported_with_all", Input::Text,
     [] { return Header(1) + Model("../../x", 1); }, 0, false, 16, "", 1, false, true},
    // Macro references, streams, tied mixtures and full covariances.
    {"reference_to_an_undefined_macro", Input::Text, [] { return Header(2) + ModelStart("a") + "~m \"none\"\n" + kModelEnd; },
     -1, false, 8, "macro ~m \"none\" is not defined", 1, false, false},
    {"tmix_runs_of_two_billion", Input::Text,
     [] {
         return Header(1) + "~m \"cb1\"\n<MEAN> 1\n 0\n<VARIANCE> 1\n 1\n" + ModelStart("a")
             + "<TMIX> cb 0*2000000000 1*2000000000\n" + kModelEnd;
     },
     -1, false, 13, "macro ~m \"cb2000000001\" is not defined", 1, false, false},
    {"invcovar_singular", Input::Text,
     [] { return Header(2) + ModelStart("a") + "<MEAN> 2\n 0 0\n<INVCOVAR> 2\n 1 1\n 1\n" + kModelEnd; },
     -6, false, 12, "is singular or not positive definite", 1, false, false},
    {"invcovar_beyond_the_file", Input::Text,
     [] { return "~i \"big\"\n<INVCOVAR> 60000\n 1\n" + Header(1) + Model("a", 1); },
     -1, false, 2, "INVCOVAR 60000 is more than a file of", 0, false, false},
    {"streams_with_zero_dimensional_spaces_exported_with_all", Input::Text,
     [] {
         return "~o\n<STREAMINFO> 2 2 1\n<MSDINFO> 2 0 1\n<VECSIZE> 3<USER>\n" + ModelStart("a")
             + "<NUMMIXES> 1 2\n<STREAM> 1\n<MEAN> 2\n 0 1\n<VARIANCE> 2\n 1 1\n<STREAM> 2\n<MIXTURE> 1 0.25\n"
               "<MEAN> 0\n<VARIANCE> 0\n<MIXTURE> 2 0.75\n<MEAN> 1\n 3\n<VARIANCE> 1\n 0\n"
             + kModelEnd;
     },
     0, false, kLastLine, "", 1, false, true},
    {"stream_component_without_a_stream_line", Input::Text,
     [] { return "~o\n<VECSIZE> 3<USER>\n~o\n<STREAMINFO> 2 2 1\n" + ModelStart("a") + "<MEAN> 2\n 0 1\n<VARIANCE> 2\n 1 1\n" + kModelEnd; },
     0, false, kLastLine, "", 1, false, true},
    {"dprob_refused", Input::Text, [] { return Header(1) + ModelStart("a") + "<DPROB> 2\n 100 200\n" + kModelEnd; },
     -1, false, 8, "DPROB at line 8", 1, false, false},
    {"path_is_a_folder", Input::Folder, NoText, -1, false, 0, "cannot open file", 0, false, false},
    {"missing_file", Input::Missing, NoText, -1, false, 0, "cannot open file", 0, false, false},
    {"path_through_a_file", Input::ThroughFile, NoText, -1, false, 0, "cannot open file", 0, false, false},
    {"unreadable_file", Input::Unreadable, [] { return Header(1) + Model("a", 1); },
     -1, false, 0, "cannot open file", 0, false, false},
};

// Lines of text, a last one without its line end included.
int CountLines(const std::string& text)
{
    int n = 0;
    for (const char c : text)
        n += c == '\n';
    return n + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

class HostileInput : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("zorvel-hostile-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(m_dir / "defs", fs::perms::owner_all, ec);
        fs::remove_all(m_dir, ec);
    }

    // Makes the row's input; returns its path.
    std::string MakeInput(const HostileCase& c)
    {
        const fs::path file = m_dir / "defs";
        switch (c.input) {
        case Input::Folder:
            fs::create_directory(file);
            break;
        case Input::Missing:
            break;
        case Input::ThroughFile:
            std::ofstream(file) << "x";
            return (file / "sub").string();
        case Input::Text:
        case Input::Unreadable: {
            std::ofstream out(file, std::ios::binary);
            out << c.text();
            out.close();
            if (c.input == Input::Unreadable)
                fs::permissions(file, fs::perms::none);
            break;
        }
        }
        return file.string();
    }

    fs::path m_dir;
};

// The page into a small 32-bit surface; false when the drawing raised.
bool ExportPage(CHMMLook& look)
{
    CDIBSurface surface;
    if (!surface.Create(160, 120, nullptr, 32))
        return true;
    CHmmProbPainter painter;
    try {
        DrawPage(look, CPageSettings{}, painter, &surface, surface.GetMemDC(), CRect{0, 0, 160, 120});
    } catch (const CInvalidArgException&) {
        return false;
    }
    return true;
}

// `zorvel-cli page --all` into out; its exit status.
int RunCliAll(const std::string& defs, const fs::path& out)
{
    const std::string command = std::string("'") + ZORVEL_CLI + "' page '" + defs + "' --all -o '"
        + out.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every regular file below root, relative to it.
std::vector<std::string> FilesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_P(HostileInput, ReadAnalyseAndExportStayWithinBounds)
{
    const HostileCase& c = GetParam();
    if (c.input == Input::Unreadable && geteuid() == 0)
        GTEST_SKIP() << "running as root: a file without read permission is still readable";
    const std::string path = MakeInput(c);
    alarm(120);  // a hang ends the case with SIGALRM

    StartMeasuring();
    CHMMLook look;
    look.m_curModel = 5;
    int result = 0;
    bool raised = false;
    try {
        result = look.LoadDefinitions(path.c_str());
    } catch (const CInvalidArgException&) {
        raised = true;
        result = look.m_lastLoad.result;
    }
    const CReadReport& report = look.m_lastLoad;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(report.result, c.result);
    EXPECT_EQ(raised, c.exception);
    EXPECT_EQ(report.exception, c.exception);
    const int line = c.line == kLastLine ? CountLines(c.text()) : c.line;
    EXPECT_EQ(report.line, line);
    if (*c.reason == '\0')
        EXPECT_EQ(report.reason, "");
    else
        EXPECT_NE(report.reason.find(c.reason), std::string::npos) << report.reason;
    EXPECT_EQ(look.m_modelSet.m_models.GetSize(), c.models);
    EXPECT_EQ(look.m_curModel, c.result == 0 ? 0 : 5);

    bool analysed = true;
    try {
        look.PrepareAnalysis();
        look.m_gridSize = 1;
        look.ComputeGrid();
        look.m_gridSize = 256;
    } catch (const CInvalidArgException&) {
        analysed = false;
    }
    EXPECT_EQ(analysed, !c.analysisRaises);
    EXPECT_TRUE(ExportPage(look));
    EXPECT_LE(PeakBytes(), kAllocationBound);

    if (c.exportAll) {
        const fs::path out = m_dir / "a" / "b" / "out";
        EXPECT_EQ(RunCliAll(path, out), 0);
        const std::vector<std::string> written = FilesBelow(m_dir / "a");
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(fs::path(written[0]).parent_path(), fs::path("b") / "out") << written[0];
        EXPECT_EQ(fs::path(written[0]).extension(), ".png");
    }
    alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& row) { return row.param.name; });

// A binary file cut at every byte, and with every byte of its start
// replaced: a clean result code and a reason each time, never a crash, and
// a stop at a byte inside the file.
TEST(HostileBinary, EveryCutAndEveryCorruptByteStopsCleanly)
{
    // A file in memory: thousands of rewrites of a file on disk take long.
    const int fd = memfd_create("zorvel-hostile-binary", 0);
    ASSERT_GE(fd, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const auto readBytes = [fd, &path](const std::string& bytes) {
        EXPECT_EQ(ftruncate(fd, 0), 0);
        EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        CHMMModelSet set;
        CReadReport report;
        try {
            set.ReadDefinitions(path.c_str(), &report);
        } catch (const CInvalidArgException&) {
            EXPECT_TRUE(report.exception);
        }
        return report;
    };
    for (const char* name : {"binary/hmmdefs", "binary/mixed"}) {
        std::ifstream in(std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/" + name, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(whole.size(), 1000u);
        StartMeasuring();
        int complete = 0;
        for (std::size_t cut = 1; cut < whole.size(); ++cut) {
            const CReadReport report = readBytes(whole.substr(0, cut));
            const bool known = report.result == kReadOk || report.result == kReadError || report.result == kReadDamaged
                || report.result == kReadBadLength || report.result == kReadNoModel;
            EXPECT_TRUE(known) << name << " cut at " << cut << ": " << report.result;
            if (report.result == kReadOk) {
                ++complete;  // cut between two macros: the file looks complete
                continue;
            }
            EXPECT_FALSE(report.reason.empty()) << name << " cut at " << cut;
            EXPECT_GE(report.offset, 0) << name << " cut at " << cut << ": " << report.reason;
            EXPECT_LE(report.offset, static_cast<std::int64_t>(cut)) << name << " cut at " << cut;
        }
        EXPECT_GT(complete, 0) << name;
        std::mt19937 gen(20261217u);
        for (std::size_t at = 0; at < 600; ++at) {
            std::string corrupt = whole;
            corrupt[at] = static_cast<char>(gen() & 0xff);
            const CReadReport report = readBytes(corrupt);
            if (report.result != kReadOk) {
                EXPECT_FALSE(report.reason.empty()) << name << " byte " << at;
            }
        }
        EXPECT_LE(PeakBytes(), kAllocationBound);
    }
    close(fd);
}

} // namespace

// GoogleTest main with a QGuiApplication on the offscreen platform: the page
// export draws text.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
