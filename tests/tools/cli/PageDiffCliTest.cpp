// zorvel-cli page --diff OTHER: the page of B (FILE) less A (OTHER) as a
// picture, each -H with the file after it, and the pages it will not draw.
#include "RunCli.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kLayouts = std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/";
// Two passes of one set: hmm9 has model "a"'s state 2 moved up in c1.
const std::string kHmm3 = kLayouts + "passes/hmm3/hmmdefs";
const std::string kHmm9 = kLayouts + "passes/hmm9/hmmdefs";
const std::string kSplit = kLayouts + "split/";

struct Colours {
    int red = 0;    // pure red to white: B denser
    int blue = 0;   // pure blue to white: A denser
    int white = 0;
};

Colours Count(const QString& path)
{
    Colours c;
    const QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p);
            const int g = qGreen(p);
            const int b = qBlue(p);
            c.white += r == 255 && g == 255 && b == 255;
            c.red += r == 255 && g == b && g < 255;
            c.blue += b == 255 && r == g && r < 255;
        }
    return c;
}

class PageDiffCliTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zorvel-page-diff-" + std::to_string(::getpid()) + "-"
                                             + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Out(const std::string& name) const { return (m_dir / name).string(); }
    CliRun Cli(const std::string& args) { return RunCli(args, m_dir); }

    fs::path m_dir;
};

TEST_F(PageDiffCliTest, MovedMeanRedAndBlueElsewhereWhite)
{
    const CliRun moved = Cli("page " + kHmm9 + " --model a --diff " + kHmm3 + " -o " + Out("a.png"));
    ASSERT_EQ(moved.status, 0) << moved.err;
    const Colours a = Count(QString::fromStdString(Out("a.png")));
    EXPECT_GT(a.red, 100);
    EXPECT_GT(a.blue, 100);
    // "e" is the same in both passes: white images, no colour at all.
    const CliRun same = Cli("page " + kHmm9 + " --model e --diff " + kHmm3 + " -o " + Out("e.bmp"));
    ASSERT_EQ(same.status, 0) << same.err;
    const Colours e = Count(QString::fromStdString(Out("e.bmp")));
    EXPECT_EQ(e.red, 0);
    EXPECT_EQ(e.blue, 0);
    EXPECT_GT(e.white, 9 * 13 * 256 * 20);  // the 9 images of 13 strips at 256 points, mostly white
}

TEST_F(PageDiffCliTest, MacrosBelongToTheFileAfterThem)
{
    // Each side with its macros: identical sets, no colour.
    const CliRun both = Cli("page -H " + kSplit + "macros " + kSplit + "hmmdefs -H " + kSplit + "macros --diff "
                            + kSplit + "hmmdefs -o " + Out("same.png"));
    ASSERT_EQ(both.status, 0) << both.err;
    const Colours c = Count(QString::fromStdString(Out("same.png")));
    EXPECT_EQ(c.red + c.blue, 0);
    EXPECT_GT(c.white, 0);
    // OTHER without them reads no vector size: not compared, nothing written.
    const CliRun one = Cli("page -H " + kSplit + "macros " + kSplit + "hmmdefs --diff " + kSplit + "hmmdefs -o "
                           + Out("none.png"));
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.err.find("not compared"), std::string::npos) << one.err;
    EXPECT_FALSE(fs::exists(Out("none.png")));
}

TEST_F(PageDiffCliTest, ModelMissingInOtherGetsTheOrdinaryPage)
{
    const CliRun run = Cli("page " + kHmm9 + " --model e --diff " + kLayouts + "mixedcase/hmmdefs -o " + Out("e.png"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no model \"e\" in"), std::string::npos) << run.err;
    const CliRun plain = Cli("page " + kHmm9 + " --model e -o " + Out("plain.png"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(QImage(QString::fromStdString(Out("e.png"))) == QImage(QString::fromStdString(Out("plain.png"))));
}

TEST_F(PageDiffCliTest, UsageErrors)
{
    const struct {
        std::string args;
        const char* err;
    } rows[] = {
        {"page " + kHmm9 + " --diff " + kHmm3 + " -H " + kSplit + "macros -o " + Out("x.png"), "-H after --diff"},
        {"page " + kHmm9 + " --diff " + kHmm3 + " --diff " + kHmm3 + " -o " + Out("x.png"), "--diff is given twice"},
        {"page " + kHmm9 + " --diff -H " + kSplit + "macros " + kHmm3 + " -o " + Out("x.png"), "-H go before --diff"},
        {"page " + kHmm9 + " --diff " + kHmm3 + " -o " + kHmm3, "hmm3/hmmdefs"},
    };
    for (const auto& row : rows) {
        const CliRun run = Cli(row.args);
        EXPECT_EQ(run.status, 2) << row.args;
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    }
}

}  // namespace
