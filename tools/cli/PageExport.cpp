/*
 * Writes one model page, or every page of a set, to image files. CPageWriter turns the options
 * into page settings, chooses an ordinary or a difference page and drives its own renderer.
 * WriteAllPages starts threads that each run CAllPages::Run: an atomic counter hands out model
 * indices, and a mutex guards the counts and the stderr messages. File names are built from the
 * model index and a sanitised model name, and each target path is checked against the files read
 * before the page is drawn.
 */
#include "PageExport.h"

#include "analysis/Difference.h"
#include "analysis/HMMLook.h"
#include "analysis/ModelNames.h"
#include "platform/core/WriteGuard.h"
#include "render/DIB.h"
#include "render/DifferencePage.h"
#include "render/ModelPage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Keeps at most 100 bytes and replaces every byte outside [A-Za-z0-9._+-] with '_', so "a/b"
// becomes "a_b" and each byte of a multi-byte character becomes its own '_'. Empty, "." and ".."
// become underscores of the same length, with one underscore for empty.
std::string SafeName(const std::string& name)
{
    std::string safe;
    for (const char c : name.substr(0, 100)) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '+' || c == '-';
        safe += ok ? c : '_';
    }
    if (safe.empty() || safe == "." || safe == "..")
        safe = std::string(safe.empty() ? 1 : safe.size(), '_');
    return safe;
}

// The shared state of WriteAllPages' threads: the next page to take, the
// failures and the progress line.
class CAllPages {
public:
    CAllPages(const CHMMLook& source, const CPageOptions& options, const std::string& folder,
              bool progress, int gridThreads)
        : m_source(source), m_options(options), m_folder(folder), m_progress(progress),
          m_gridThreads(gridThreads),
          m_count(source.m_modelSet.m_models.GetSize()), m_start(Clock::now())
    {
    }

    // Takes pages until none is left.
    void Run()
    {
        CPageWriter writer;
        writer.SetGridThreads(m_gridThreads);
        // Each index is taken exactly once across all threads because m_next++ is atomic; a thread
        // stops as soon as the value it fetches reaches m_count.
        for (int index = m_next++; index < m_count; index = m_next++) {
            std::string error;
            std::string note;
            try {
                const std::string path = m_folder + "/" + PageFileName(m_source, index, m_options.format);
                // A non-empty answer from WriteRefusal skips drawing and becomes this page's
                // failure.
                error = WriteRefusal(path, EWriteKind::Picture, m_options.filesRead);
                if (error.empty())
                    error = writer.Write(m_source, index, m_options, path, &note);
            } catch (const std::exception& e) {
                error = std::string("drawing failed: ") + e.what();
            }
            Done(index, error, note);
        }
    }

    int Failed() const { return m_failed; }

    // Ends the progress line.
    void Finish()
    {
        if (m_progress && m_count > 0) {
            ShowProgress();
            std::fputc('\n', stderr);
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    void Done(int index, const std::string& error, const std::string& note)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        if (!note.empty()) {
            // While a progress line is shown, the escape sequence clears it so the message starts
            // on a clean line; a later ShowProgress redraws it.
            if (m_progress)
                std::fputs("\r\033[K", stderr);
            std::fprintf(stderr, "zorvel-cli page: model %d (%s): %s\n", index,
                         m_source.m_modelSet.m_models[index].m_name.c_str(), note.c_str());
        }
        if (!error.empty()) {
            ++m_failed;
            if (m_progress)
                std::fputs("\r\033[K", stderr);
            std::fprintf(stderr, "zorvel-cli page: model %d (%s): %s\n", index,
                         m_source.m_modelSet.m_models[index].m_name.c_str(), error.c_str());
        }
        const Clock::time_point now = Clock::now();
        // The progress line is redrawn at most every 200 ms, except after an error, when it is
        // redrawn at once below the message.
        if (m_progress && (now - m_shown > std::chrono::milliseconds(200) || !error.empty())) {
            m_shown = now;
            ShowProgress();
        }
    }

    void ShowProgress()
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        const double rate = seconds > 0 ? m_done / seconds : 0.0;
        std::fprintf(stderr, "\r\033[Kzorvel-cli page: %d of %d pages, %.1f models/s", m_done,
                     m_count, rate);
        std::fflush(stderr);
    }

    const CHMMLook& m_source;
    const CPageOptions& m_options;
    const std::string m_folder;
    const bool m_progress;
    const int m_gridThreads;
    const int m_count;
    const Clock::time_point m_start;
    std::atomic<int> m_next{0};
    std::mutex m_mutex;
    int m_done = 0;    // guarded by m_mutex
    int m_failed = 0;  // likewise
    Clock::time_point m_shown{};
};

// Measures and writes a text once on this thread: the font libraries set up
// their shared tables lazily, and they are then ready before other threads
// draw their first labels.
void PrepareText()
{
    CDIBSurface probe;
    if (!probe.Create(8, 8, nullptr, 32))
        return;
    CDC* dc = probe.GetMemDC();
    dc->GetTextExtent("0.00");
    dc->TextOut(0, 0, "0.00");
}

}  // namespace

CPageWriter::CPageWriter() : m_renderer(std::make_unique<CPageRenderer>()) {}

CPageWriter::~CPageWriter() = default;

std::string CPageWriter::Write(const CHMMLook& source, int index, const CPageOptions& options,
                               const std::string& path, std::string* note)
{
    CPageSettings settings;
    settings.m_showMeans = !options.noMeans;
    settings.m_annotations = !options.noAnnotations;
    settings.m_rangePerDimension = options.rangePerDimension;
    if (options.invert) {
        settings.m_inverted = true;
        // XOR with 0xffffff flips the low 24 colour bits; for example, 0x202020 becomes 0xdfdfdf.
        settings.m_textColor ^= 0xffffff;
        settings.m_backColor ^= 0xffffff;
    }
    CDifferencePage difference;
    const CDifferencePage* shown = nullptr;
    if (note != nullptr)
        note->clear();
    if (options.diffSet != nullptr) {
        difference.m_setA = options.diffSet;
        // MatchingModel's result is negative when A has no such model, and that sign chooses which
        // note is written below.
        difference.m_modelA = MatchingModel(*options.diffSet, source.m_modelSet, index);
        difference.m_nameA = options.diffNameA;
        difference.m_nameB = options.diffNameB;
        if (DifferenceDrawable(source, index, difference))
            shown = &difference;
        else if (note != nullptr)
            *note = difference.m_modelA < 0 ? "no model \"" + ModelDisplayName(source.m_modelSet, index) + "\" in "
                    + options.diffNameA + ": the ordinary page is drawn"
                                            : "the state counts differ in " + options.diffNameA
                    + ": the ordinary page is drawn";
    }
    std::string error;
    CDIBSurface* page = m_renderer->Draw(source, index, settings, options.width, options.height, &error, shown);
    // A null page means a page of that size could not be made, so the renderer's error gets a hint
    // to use --size.
    if (page == nullptr)
        return error + "; use --size";
    if (!WritePageFile(*page, options.format, path))
        return "cannot write " + path;
    // The page was written with its title and why it has no images.
    if (const std::string refusal = m_renderer->Refusal(); !refusal.empty())
        return "grids refused: " + refusal;
    return std::string();
}

std::string PageFileName(const CHMMLook& source, int index, EPageFormat format)
{
    char prefix[16];
    // The index is padded to three digits, so 7 gives "007_"; larger indices simply grow, so 1234
    // gives "1234_".
    std::snprintf(prefix, sizeof prefix, "%03d_", index);
    return prefix + SafeName(source.m_modelSet.m_models[index].m_name)
        + (format == EPageFormat::Bmp ? ".bmp" : ".png");
}

int WriteAllPages(const CHMMLook& source, const CPageOptions& options, const std::string& folder,
                  int jobs, bool progress)
{
    // The thread count is min(jobs, models), held within 1..1024. With 8 jobs and 3 models that
    // gives 3 threads, and each page's grids get 8/3 = 2 threads. With no models the clamp still
    // gives 1 thread, whose Run ends at once.
    const int threads = std::clamp(std::min(jobs, source.m_modelSet.m_models.GetSize()), 1, 1024);
    // The threads of the pages and of their grids together stay within jobs.
    CAllPages all(source, options, folder, progress, std::max(1, jobs / threads));
    std::vector<std::thread> helpers;
    if (threads > 1)
        PrepareText();
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&all] { all.Run(); });
        } catch (const std::system_error&) {
            break;  // fewer threads: the pages are still all written
        }
    }
    // The calling thread takes pages too, so a single thread needs no helper.
    all.Run();
    for (std::thread& helper : helpers)
        helper.join();
    all.Finish();
    return all.Failed();
}
