// Kaldi model benchmark, all through CHMMLook::LoadDefinitions as the viewer
// and zorvel-cli load: a context-dependent Kaldi GMM model of about 100 MB in
// Kaldi's text form (numbers with seven significant digits, as Kaldi writes
// them), the same model in Kaldi's binary form, and an HTK text set of the
// same size as the text model (numbers as "%e", as HTK writes them). The
// files are written at start in the temp folder (kept for the next run).
// Counters: MB/s (bytes_per_second) to compare the text model with the HTK
// set, and Gaussians per second (items_per_second) to compare the binary
// model with its text form, which holds the same Gaussians in more bytes.
// Throughput is per CPU second of the benchmark thread.
#include "analysis/HMMLook.h"
#include "bench/HtkMonophoneSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kTextSize = 100u * 1000u * 1000u;
constexpr int kDim = 39;
constexpr int kMixes = 16;
constexpr int kPhones = 200;
constexpr int kPdfsPerState = 10;

struct Lcg {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    double Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

// One pdf's numbers: weights, then means times inverse variances and inverse
// variances, row by row.
struct CPdf {
    std::vector<float> gconsts, weights, meansInvVars, invVars;
};

CPdf MakePdf(Lcg& rng)
{
    CPdf p;
    for (int m = 0; m < kMixes; ++m) {
        p.weights.push_back(1.0f / kMixes);
        p.gconsts.push_back(static_cast<float>(-60.0 - 20.0 * rng.Next()));
        for (int d = 0; d < kDim; ++d) {
            const double iv = 1.0 / (0.5 + 10.0 * rng.Next());
            p.invVars.push_back(static_cast<float>(iv));
            p.meansInvVars.push_back(static_cast<float>(iv * 20.0 * (rng.Next() - 0.5) / (1.0 + d % 13)));
        }
    }
    return p;
}

// The pdfs a text model of a little over kTextSize bytes holds (about 830 bytes a Gaussian).
int PdfCount()
{
    return static_cast<int>(kTextSize / (820u * kMixes));
}

// The (phone, state, pdf) triples: every phone's state has kPdfsPerState pdfs.
std::vector<std::int32_t> Triples(int pdfs)
{
    std::vector<std::int32_t> t;
    for (int phone = 1; phone <= kPhones; ++phone)
        for (int s = 0; s < 3; ++s)
            for (int k = 0; k < kPdfsPerState; ++k) {
                t.push_back(phone);
                t.push_back(s);
                t.push_back(((phone * 3 + s) * kPdfsPerState + k) % pdfs);
            }
    // Sorted by pdf within each (phone, state), as Kaldi keeps them.
    for (std::size_t i = 0; i < t.size(); i += 3 * kPdfsPerState) {
        std::vector<std::int32_t> pdfList;
        for (int k = 0; k < kPdfsPerState; ++k)
            pdfList.push_back(t[i + 3 * k + 2]);
        std::sort(pdfList.begin(), pdfList.end());
        for (int k = 0; k < kPdfsPerState; ++k)
            t[i + 3 * k + 2] = pdfList[k];
    }
    return t;
}

void WriteKaldi(const fs::path& textPath, const fs::path& binaryPath)
{
    std::FILE* text = std::fopen(textPath.c_str(), "w");
    std::FILE* bin = std::fopen(binaryPath.c_str(), "wb");
    if (text == nullptr || bin == nullptr)
        return;
    const auto tok = [bin](const char* t) { std::fprintf(bin, "%s ", t); };
    const auto i32 = [bin](std::int32_t v) {
        std::fputc(4, bin);
        std::fwrite(&v, 4, 1, bin);
    };
    const auto f32 = [bin](float v) {
        std::fputc(4, bin);
        std::fwrite(&v, 4, 1, bin);
    };
    const auto fvec = [&](const std::vector<float>& v) {
        tok("FV");
        i32(static_cast<std::int32_t>(v.size()));
        std::fwrite(v.data(), 4, v.size(), bin);
    };
    const auto fmat = [&](const std::vector<float>& v) {
        tok("FM");
        i32(kMixes);
        i32(kDim);
        std::fwrite(v.data(), 4, v.size(), bin);
    };
    const auto textVec = [text](const std::vector<float>& v) {
        std::fputs(" [ ", text);
        for (float x : v)
            std::fprintf(text, "%.7g ", static_cast<double>(x));
        std::fputs("]\n", text);
    };
    const auto textMat = [text](const std::vector<float>& v) {
        std::fputs(" [", text);
        for (int m = 0; m < kMixes; ++m) {
            std::fputs("\n ", text);
            for (int d = 0; d < kDim; ++d)
                std::fprintf(text, " %.7g", static_cast<double>(v[static_cast<std::size_t>(m * kDim + d)]));
        }
        std::fputs(" ]\n", text);
    };

    const int pdfs = PdfCount();
    const std::vector<std::int32_t> triples = Triples(pdfs);
    const int numTriples = static_cast<int>(triples.size() / 3);
    // Topology: one entry of three emitting states for every phone.
    std::fputs("<TransitionModel> \n<Topology> \n<TopologyEntry> \n<ForPhones> \n", text);
    for (int p = 1; p <= kPhones; ++p)
        std::fprintf(text, "%d ", p);
    std::fputs("\n</ForPhones> \n", text);
    for (int s = 0; s < 3; ++s)
        std::fprintf(text, "<State> %d <PdfClass> %d <Transition> %d 0.75 <Transition> %d 0.25 </State> \n", s, s, s, s + 1);
    std::fputs("<State> 3 </State> \n</TopologyEntry> \n</Topology> \n", text);
    std::fputc('\0', bin);  // Kaldi's binary mark
    std::fputc('B', bin);
    tok("<TransitionModel>");
    tok("<Topology>");
    std::vector<std::int32_t> phones;
    std::vector<std::int32_t> phone2idx(kPhones + 1, 0);
    phone2idx[0] = -1;
    for (int p = 1; p <= kPhones; ++p)
        phones.push_back(p);
    for (const std::vector<std::int32_t>* v : {&phones, &phone2idx}) {
        std::fputc(4, bin);
        const auto n = static_cast<std::int32_t>(v->size());
        std::fwrite(&n, 4, 1, bin);
        std::fwrite(v->data(), 4, v->size(), bin);
    }
    i32(1);
    i32(4);
    for (int s = 0; s < 3; ++s) {
        i32(s);
        i32(2);
        i32(s);
        f32(0.75f);
        i32(s + 1);
        f32(0.25f);
    }
    i32(-1);
    i32(0);
    tok("</Topology>");
    std::fprintf(text, "<Triples> %d \n", numTriples);
    tok("<Triples>");
    i32(numTriples);
    for (int i = 0; i < numTriples; ++i) {
        std::fprintf(text, "%d %d %d \n", triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]);
        for (int k = 0; k < 3; ++k)
            i32(triples[static_cast<std::size_t>(3 * i + k)]);
    }
    std::vector<float> logProbs(static_cast<std::size_t>(2 * numTriples + 1), -0.2876821f);
    logProbs[0] = 0.0f;
    for (std::size_t i = 2; i < logProbs.size(); i += 2)
        logProbs[i] = -1.386294f;
    std::fputs("</Triples> \n<LogProbs> \n", text);
    textVec(logProbs);
    std::fprintf(text, "</LogProbs> \n</TransitionModel> \n<DIMENSION> %d <NUMPDFS> %d ", kDim, pdfs);
    tok("</Triples>");
    tok("<LogProbs>");
    fvec(logProbs);
    tok("</LogProbs>");
    tok("</TransitionModel>");
    tok("<DIMENSION>");
    i32(kDim);
    tok("<NUMPDFS>");
    i32(pdfs);
    Lcg rng;
    for (int p = 0; p < pdfs; ++p) {
        const CPdf pdf = MakePdf(rng);
        std::fputs("<DiagGMM> \n<GCONSTS> ", text);
        textVec(pdf.gconsts);
        std::fputs("<WEIGHTS> ", text);
        textVec(pdf.weights);
        std::fputs("<MEANS_INVVARS> ", text);
        textMat(pdf.meansInvVars);
        std::fputs("<INV_VARS> ", text);
        textMat(pdf.invVars);
        std::fputs("</DiagGMM> \n", text);
        tok("<DiagGMM>");
        tok("<GCONSTS>");
        fvec(pdf.gconsts);
        tok("<WEIGHTS>");
        fvec(pdf.weights);
        tok("<MEANS_INVVARS>");
        fmat(pdf.meansInvVars);
        tok("<INV_VARS>");
        fmat(pdf.invVars);
        tok("</DiagGMM>");
    }
    std::fclose(text);
    std::fclose(bin);
}

// An HTK text set of about size bytes: models of three states of kMixes
// components, numbers as "%e".
void WriteHtk(const fs::path& path, std::uintmax_t size)
{
    Lcg rng;
    WriteMonophoneSet(path, size, [&rng](std::FILE* f, int) {
        std::fprintf(f, "<NUMMIXES> %d\n", kMixes);
        for (int k = 1; k <= kMixes; ++k) {
            std::fprintf(f, "<MIXTURE> %d %e\n<MEAN> 39\n", k, 1.0 / kMixes);
            for (int d = 0; d < kDim; ++d)
                std::fprintf(f, " %e", 20.0 * (rng.Next() - 0.5) / (1.0 + d % 13));
            std::fputs("\n<VARIANCE> 39\n", f);
            for (int d = 0; d < kDim; ++d)
                std::fprintf(f, " %e", 0.5 + 10.0 * rng.Next());
            std::fprintf(f, "\n<GCONST> %e\n", 60.0 + 20.0 * rng.Next());
        }
    });
}

std::int64_t GaussianCount(const CHMMModelSet& set)
{
    std::int64_t n = 0;
    for (const CHMMState& s : set.m_sharedStates)
        n += s.m_mixes.GetSize();
    if (n == 0)
        for (const CHMMModel& model : set.m_models)
            for (const CHMMState& s : model.m_states)
                n += s.m_mixes.GetSize();
    return n;
}

void BM_Load(benchmark::State& state, std::string path)
{
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    std::int64_t gaussians = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto look = std::make_unique<CHMMLook>();
        state.ResumeTiming();
        const int result = look->LoadDefinitions(path.c_str());
        state.PauseTiming();
        if (result != 0) {
            state.SkipWithError(("the file did not read: " + look->m_lastLoad.reason).c_str());
            return;
        }
        gaussians = GaussianCount(look->m_modelSet);
        look.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * gaussians);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const fs::path text = fs::temp_directory_path() / "zorvel-bench-kaldi-text-100mb.mdl";
    const fs::path binary = fs::temp_directory_path() / "zorvel-bench-kaldi-binary.mdl";
    const fs::path htk = fs::temp_directory_path() / "zorvel-bench-kaldi-htk-same-size";
    if (!fs::exists(text) || !fs::exists(binary)) {
        std::fprintf(stderr, "bench_kaldi: writing %s and %s\n", text.c_str(), binary.c_str());
        WriteKaldi(text, binary);
    }
    if (!fs::exists(htk) || fs::file_size(htk) < fs::file_size(text)) {
        std::fprintf(stderr, "bench_kaldi: writing %s\n", htk.c_str());
        WriteHtk(htk, fs::file_size(text));
    }
    for (const auto& [label, path] : {std::pair{"KaldiText100MB", text}, std::pair{"HtkTextSameSize", htk},
                                      std::pair{"KaldiBinarySameModel", binary}})
        benchmark::RegisterBenchmark((std::string("Load/") + label).c_str(), BM_Load, path.string())
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
