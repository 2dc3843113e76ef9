// zorvel-cli page -o NAME.bmp writes through the bitmap writer: data at
// offset 1078 after all 256 colour entries, the 32-bit surface's rows
// bottom-up, and the same pixels as the PNG export of the same page.
#include "render/DIB.h"
#include "render/File.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kExample = std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs";

class PageBmpCli : public testing::Test {
protected:
    void SetUp() override
    {
        // A temporary folder named by process id keeps separate runs apart, and removing it first
        // clears anything left by an earlier run with the same id.
        m_dir = fs::temp_directory_path() / ("zorvel-page-bmp-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs zorvel-cli page on the example with args and -o out; the exit status.
    static int Page(const std::string& args, const fs::path& out)
    {
        // Unsetting the display variables makes the CLI run without a display; the paths are
        // single-quoted, but args is left bare so the shell splits it into separate words.
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '"
            + std::string(ZORVEL_CLI) + "' page '" + kExample + "' " + args + " -o '" + out.string()
            + "' >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        // A run killed by a signal gives -1, which never equals an expected status.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    static std::vector<BYTE> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }
    // Reads four bytes at offset at as a little-endian unsigned value; at + 3 must lie inside b,
    // since nothing checks it.
    static std::uint32_t Le32(const std::vector<BYTE>& b, std::size_t at)
    {
        // The high byte is widened before its 24-bit shift so that it cannot reach the sign bit of
        // an int.
        return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16)
            | static_cast<std::uint32_t>(b[at + 3]) << 24;
    }

    fs::path m_dir;
};

TEST_F(PageBmpCli, BmpHasTheWritersLayoutAndThePagesPixels)
{
    const fs::path bmp = m_dir / "page.bmp";
    const fs::path png = m_dir / "page.png";
    ASSERT_EQ(Page("--model 1 --grid 32 --size 300x120", bmp), 0);
    ASSERT_EQ(Page("--model 1 --grid 32 --size 300x120", png), 0);

    const std::vector<BYTE> bytes = Bytes(bmp);
    // 300 pixels times 4 bytes times 120 rows is 144000; a 1200-byte row is already a multiple of
    // 4, so rows carry no padding.
    const std::size_t pixels = 300u * 4u * 120u;
    // 1078 is 14 bytes of file header, 40 of info header and 256 colour entries of 4 bytes each.
    ASSERT_EQ(bytes.size(), 1078u + pixels);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Le32(bytes, 2), bytes.size());
    EXPECT_EQ(Le32(bytes, 10), 1078u);
    EXPECT_EQ(Le32(bytes, 14), 40u);

    CDIB dib;
    CMemoryFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(dib.ReadFrom(&file));
    ASSERT_EQ(dib.GetWidth(), 300);
    ASSERT_EQ(dib.GetHeight(), 120);
    ASSERT_EQ(dib.GetInfo()->bmiHeader.biBitCount, 32);

    const QImage page(QString::fromStdString(png.string()));
    ASSERT_EQ(page.size(), QSize(300, 120));
    int differing = 0;
    for (int y = 0; y < 120; ++y) {
        // Rows are stored bottom-up, so image row y is stored row 119 - y.
        const BYTE* row = dib.GetBits() + static_cast<std::size_t>(120 - 1 - y) * dib.GetRowBytes();
        for (int x = 0; x < 300; ++x) {
            const QRgb want = page.pixel(x, y) & 0xffffff;
            // Each stored pixel holds blue, green, red in that order; the fourth byte is ignored.
            const QRgb got = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]) & 0xffffff;
            differing += want != got;
        }
    }
    EXPECT_EQ(differing, 0);
    // Ordinary readers take the file as well.
    EXPECT_EQ(QImage(QString::fromStdString(bmp.string())).pixel(150, 60), page.pixel(150, 60));
}

TEST_F(PageBmpCli, UnwritableBmpIsAnError)
{
    // The missing parent folders make the write fail.
    EXPECT_NE(Page("--size 10x10", m_dir / "no" / "such" / "page.bmp"), 0);
}

}  // namespace
