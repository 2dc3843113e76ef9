// zorvel-cli page --format and --jobs: the same files and bytes for any
// number of threads, PNG pages with the pixels of the BMP pages, the format
// chosen by option or name, usage errors, a page that fails among the others
// and the progress line that only a terminal gets.
#include "RunCli.h"
#include "tests/render/DifferingPixels.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kExample = std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs";
constexpr int kExampleModels = 42;

class PageExportCli : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("zorvel-page-export-" + std::to_string(::getpid()) + "-"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // zorvel-cli page on the example with args.
    CliRun Page(const std::string& args) { return RunCli("page '" + kExample + "' " + args, m_dir); }
    std::string Path(const std::string& name) const { return "'" + (m_dir / name).string() + "'"; }

    static std::string Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Name and contents of every file in folder.
    static std::map<std::string, std::string> Files(const fs::path& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = Bytes(entry.path());
        return files;
    }
    static QImage Load(const fs::path& path) { return QImage(QString::fromStdString(path.string())); }

    fs::path m_dir;
};

TEST_F(PageExportCli, AnyJobCountGivesTheSameFilesAndPngHasTheBmpPixels)
{
    // Pages of the whole size, and pages cut to one size (the surface kept).
    for (const std::string options : {"--grid 24", "--grid 40 --invert --no-means --size 700x130"}) {
        SCOPED_TRACE(options);
        std::map<std::string, std::string> first;
        for (const int jobs : {1, 2, 5}) {
            const std::string folder = "png" + std::to_string(jobs);
            const CliRun run = Page("--all " + options + " --jobs " + std::to_string(jobs) + " -o " + Path(folder));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");  // no progress line without a terminal
            const std::map<std::string, std::string> files = Files(m_dir / folder);
            EXPECT_EQ(files.size(), static_cast<std::size_t>(kExampleModels));
            if (jobs == 1)
                first = files;
            else
                EXPECT_TRUE(files == first) << "pages differ with --jobs " << jobs;
        }
        const CliRun bmp = Page("--all " + options + " --format bmp -o " + Path("bmp"));
        ASSERT_EQ(bmp.status, 0) << bmp.err;
        for (const auto& [name, bytes] : first) {
            const std::string stem = name.substr(0, name.size() - 4);
            EXPECT_EQ(DifferingPixels(Load(m_dir / "png1" / name), Load(m_dir / "bmp" / (stem + ".bmp"))), 0) << name;
        }
        fs::remove_all(m_dir / "png1");
        fs::remove_all(m_dir / "png2");
        fs::remove_all(m_dir / "png5");
        fs::remove_all(m_dir / "bmp");
    }
}

struct FormatCase {
    const char* name;
    const char* args;      // before -o
    const char* out;       // name in the test folder
    int status;
    const char* message;   // part of stderr for a refusal
    const char* written;   // file written, or "" for none
    const char* magic;     // its first bytes
};

const FormatCase kFormats[] = {
    {"UnknownFormat", "--format gif", "p.png", 2, "--format needs png or bmp", "", ""},
    {"EmptyFormat", "--format=", "p.png", 2, "--format needs png or bmp", "", ""},
    {"BmpToAFolder", "--format bmp", "folder", 2, "-o names a folder", "", ""},
    {"PngToAFolderName", "", "new/", 2, "-o names a folder", "", ""},
    {"NoJobs", "--all --jobs 0", "pages", 2, "--jobs needs a whole number", "", ""},
    {"TooManyJobs", "--all --jobs 257", "pages", 2, "--jobs needs a whole number", "", ""},
    {"PngDespiteTheName", "--format png --size 20x20", "p.bmp", 0, "", "p.bmp", "\x89PNG"},
    {"BmpDespiteTheName", "--format bmp --size 20x20", "p.png", 0, "", "p.png", "BM"},
    {"BmpFromTheName", "--size 20x20", "p.Bmp", 0, "", "p.Bmp", "BM"},
    {"PngOtherwise", "--size 20x20", "p.out", 0, "", "p.out", "\x89PNG"},
    {"AllBmp", "--all --grid 8 --format bmp", "pages", 0, "", "pages/041_sp.bmp", "BM"},
    {"AllIsPngWhateverTheFolderName", "--all --grid 8", "pages.bmp", 0, "", "pages.bmp/000_aa.png",
     "\x89PNG"},
};

TEST_F(PageExportCli, FormatFromOptionOrNameAndUsageErrors)
{
    fs::create_directories(m_dir / "folder");
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const CliRun run = Page(std::string(c.args) + " -o " + Path(c.out));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (*c.written != '\0')
            EXPECT_EQ(Bytes(m_dir / c.written).rfind(c.magic, 0), 0u);
        else
            EXPECT_FALSE(fs::exists(m_dir / c.out) && !fs::is_directory(m_dir / c.out));
    }
}

// Tied-state triphones refer to shared transition matrices inside each
// model: every page is still written under its own model's name.
TEST_F(PageExportCli, TiedTriphonePagesCarryTheirOwnNames)
{
    const fs::path folder = m_dir / "tied";
    const CliRun run = RunCli("page '" + std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/tied/hmmdefs' --all --grid 8 -o '"
                                  + folder.string() + "'",
                              m_dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Files(folder))
        names.push_back(name);
    const std::vector<std::string> expected = {"000_ax-ax+b.png", "001_ax-b+t.png", "002_ax-t+ax.png",
                                               "003_b-ax+b.png",  "004_b-b+t.png",  "005_b-t+ax.png",
                                               "006_t-ax+b.png",  "007_t-b+t.png",  "008_t-t+ax.png"};
    EXPECT_EQ(names, expected);
}

// A 25-dimensional MFCC_E_D_N_Z set: two groups (12 statics, 13 deltas), on
// one page and on the pages of --all alike.
TEST_F(PageExportCli, PagesOfA25DimensionalSetHaveTheKindsTwoGroups)
{
    const std::string set = "'" + std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/mfcc25/hmmdefs'";
    const CliRun one = RunCli("page " + set + " --model 2 --no-annotations -o " + Path("one.png"), m_dir);
    ASSERT_EQ(one.status, 0) << one.err;
    const CliRun all = RunCli("page " + set + " --all --jobs 2 --no-annotations -o " + Path("all"), m_dir);
    ASSERT_EQ(all.status, 0) << all.err;
    const QImage single = Load(m_dir / "one.png");
    const QImage fromAll = Load(m_dir / "all" / "002_sil.png");
    // Title, two groups of 256 rows 5 apart, the last separator line.
    EXPECT_EQ(single.height(), 17 + 261 + 256 + 1);
    EXPECT_EQ(DifferingPixels(single, fromAll), 0);
}

TEST_F(PageExportCli, PageThatFailsIsReportedAndTheOthersAreWritten)
{
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        const fs::path folder = m_dir / ("pages" + std::to_string(jobs));
        // A folder where the page of model 1 ("ae") would go: that file cannot be made.
        fs::create_directories(folder / "001_ae.png");
        const CliRun run = Page("--all --grid 16 --jobs " + std::to_string(jobs) + " -o '" + folder.string() + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("model 1 (ae): " + (folder / "001_ae.png").string() + " is a folder"),
                  std::string::npos)
            << run.err;
        int pages = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) {
                ++pages;
                EXPECT_FALSE(Load(entry.path()).isNull()) << entry.path();
            }
        EXPECT_EQ(pages, kExampleModels - 1);
    }
}

TEST_F(PageExportCli, ProgressLineOnlyOnATerminal)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script command to give the run a terminal";
    // script runs the command on a terminal and copies what it shows to its output.
    const fs::path shown = m_dir / "terminal.txt";
    const std::string command = std::string("'") + ZORVEL_CLI + "' page '" + kExample + "' --all --grid 8 -o '"
        + (m_dir / "pages").string() + "'";
    const int raw = std::system(("script -qec \"" + command + "\" /dev/null >'" + shown.string() + "'").c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Bytes(shown);
    EXPECT_NE(run.out.find("42 of 42 pages"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("models/s"), std::string::npos) << run.out;
}

}  // namespace
