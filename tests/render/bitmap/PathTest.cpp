// Loading and saving by path, and through the file prompt and the message
// seam: what the prompts ask, cancels, the two save messages, and a surface
// loaded from a file.
#include "BmpBuilder.h"
#include "platform/gdi/Prompts.h"
#include "render/DIB.h"
#include "render/DIBPal.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Answers prompts with m_answer (none: cancel) and records prompts and messages.
class PathTest : public testing::Test {
protected:
    // Each test gets its own folder, named by process id and test name and emptied first, so no
    // test sees files another run left behind.
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("zorvel-bitmap-" + std::to_string(::getpid()) + "-"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Both hooks are swapped for recorders, and the old ones are kept for TearDown. The prompt
        // returns m_answer, so an empty optional acts as a cancel.
        m_oldPrompt = SetFileDialogHook([this](const CFileDialogRequest& request) {
            m_prompts.push_back(request);
            return m_answer;
        });
        m_oldMessage = SetMessageHandler([this](const QString& text) { m_messages.push_back(text); });
    }
    void TearDown() override
    {
        // Restores the hooks before the folder is removed, so later tests see the handlers they
        // had before.
        SetFileDialogHook(m_oldPrompt);
        SetMessageHandler(m_oldMessage);
        fs::remove_all(m_dir);
    }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) const
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<BYTE> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file; a missing file gives an empty vector.
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_dir;
    std::optional<QString> m_answer;
    std::vector<CFileDialogRequest> m_prompts;
    std::vector<QString> m_messages;
    FileDialogHook m_oldPrompt;
    MessageHandler m_oldMessage;
};

// Label and pattern pairs that both open and save prompts must offer.
const std::vector<std::pair<QString, QString>> kFilters = {
    {QStringLiteral("Image files (*.DIB, *.BMP)"), QStringLiteral("*.DIB;*.BMP")},
    {QStringLiteral("All files (*.*)"), QStringLiteral("*.*")},
};

TEST_F(PathTest, LoadFromAGivenPathAsksNothing)
{
    // BmpSpec{} defaults give a 5-wide image whose pixel byte 2 is PixelByte(2).
    WriteFile(Path("a.bmp"), MakeBmp(BmpSpec{}));
    CDIB dib;
    ASSERT_TRUE(dib.LoadFromPath(Path("a.bmp").c_str()));
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(dib.GetBits()[2], PixelByte(2));
    EXPECT_TRUE(m_prompts.empty());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PathTest, LoadWithoutAPathAsksForAnExistingImageFile)
{
    WriteFile(Path("b.bmp"), MakeBmp(BmpSpec{}));
    m_answer = QString::fromStdString(Path("b.bmp"));
    // A null path and an empty path each open one prompt, answered with b.bmp.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        CDIB dib;
        ASSERT_TRUE(dib.LoadFromPath(path));
        EXPECT_EQ(dib.GetWidth(), 5);
    }
    ASSERT_EQ(m_prompts.size(), 2u);
    const CFileDialogRequest& p = m_prompts[0];
    EXPECT_TRUE(p.m_open);
    EXPECT_TRUE(p.m_mustExist);
    EXPECT_EQ(p.m_filters, kFilters);
    // An open prompt sets no default extension.
    EXPECT_TRUE(p.m_defaultExt.isEmpty());
}

TEST_F(PathTest, LoadFailsSilentlyAndChangesNothing)
{
    WriteFile(Path("junk.bmp"), std::vector<BYTE>(100, 'x'));
    const struct {
        const char* name;
        std::optional<std::string> path;  // none: prompt, cancelled
    } kCases[] = {{"Cancelled", std::nullopt}, {"Missing", Path("missing.bmp")}, {"Junk", Path("junk.bmp")},
                  {"Folder", m_dir.string()}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CDIB dib;
        const DibSnapshot before(dib);
        // A cancel, a missing file, bytes that are not a bitmap, and a folder all fail without
        // changing the image. The check after the loop confirms they also raise no message.
        EXPECT_FALSE(dib.LoadFromPath(c.path ? c.path->c_str() : nullptr));
        EXPECT_TRUE(DibSnapshot(dib) == before);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PathTest, SaveWritesTheWritersLayoutAndReadsBack)
{
    CDIB dib;
    ASSERT_TRUE(dib.Create(10, 10));
    dib.GetBits()[7] = 77;
    ASSERT_TRUE(dib.SaveToPath(Path("s.bmp").c_str()));
    // 1078 bytes of headers and 256-entry table (14 + 40 + 1024), plus 10 rows of 12 bytes, make
    // 1198.
    EXPECT_EQ(ReadFile(Path("s.bmp")).size(), 1198u);
    CDIB back;
    ASSERT_TRUE(back.LoadFromPath(Path("s.bmp").c_str()));
    EXPECT_EQ(back.GetBits()[7], 77);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PathTest, SaveWithoutAPathAsksWhereWithTheOverwriteQuestion)
{
    CDIB dib;
    m_answer = QString::fromStdString(Path("asked.bmp"));
    ASSERT_TRUE(dib.SaveToPath(nullptr));
    ASSERT_EQ(m_prompts.size(), 1u);
    // a save dialog, which asks before it replaces a file
    EXPECT_FALSE(m_prompts[0].m_open);
    EXPECT_FALSE(m_prompts[0].m_mustExist);
    EXPECT_EQ(m_prompts[0].m_filters, kFilters);
    // The same 1078 header and table bytes, plus 256 bytes of pixels for the default image.
    EXPECT_EQ(ReadFile(Path("asked.bmp")).size(), 1078u + 256u);

    m_answer.reset();
    // An empty path with the prompt cancelled fails quietly.
    EXPECT_FALSE(dib.SaveToPath(""));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PathTest, SaveThatCannotOpenSaysFailedToOpenFile)
{
    CDIB dib;
    // A folder that does not exist cannot be opened, which gives exactly one message.
    EXPECT_FALSE(dib.SaveToPath(Path("no/such/folder/x.bmp").c_str()));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], QStringLiteral("Failed to open file"));
}

TEST_F(PathTest, SaveThatCannotWriteSaysFailedToSaveFile)
{
    // /dev/full opens, but every write to it fails, which reaches the second message; systems
    // without it skip this test.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CDIB dib;
    EXPECT_FALSE(dib.SaveToPath("/dev/full"));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], QStringLiteral("Failed to save file"));
}

TEST_F(PathTest, SurfaceLoadsAnIndexedFileInItsColours)
{
    BmpSpec spec;
    spec.width = 6;
    spec.height = 4;
    WriteFile(Path("p.bmp"), MakeBmp(spec));
    CDIBSurface surface;
    ASSERT_TRUE(surface.LoadFromPath(Path("p.bmp").c_str()));
    ASSERT_EQ(surface.GetWidth(), 6);
    ASSERT_EQ(surface.GetHeight(), 4);
    EXPECT_EQ(surface.GetColorCount(), 256);
    // Regression: the surface kept a pointer to the palette that the load
    // made and destroyed.
    EXPECT_EQ(surface.GetPalette(), nullptr);
    const QImage image = surface.ToImage();
    // Row width of the 6-wide 8-bit file, used to find each stored pixel byte.
    const long long rowBytes = RowBytesOf(6, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // The pixel at top-down y is the file's byte in bottom-up row 3 - y, shown in that
            // byte's table colour.
            const RGBQUAD q = TableColor(PixelByte((4 - 1 - y) * rowBytes + x));
            ASSERT_EQ(image.pixel(x, y) & 0xffffff, qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue) & 0xffffff)
                << x << "," << y;
        }
}

TEST_F(PathTest, SurfaceRefusesAFileWithoutColourTableAndStaysAsItWas)
{
    BmpSpec spec;
    spec.bitCount = 24;
    WriteFile(Path("t.bmp"), MakeBmp(spec));
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(3, 3, nullptr, 32));
    const BYTE* bits = surface.GetBits();
    // A 24-bit file and a missing one both fail, and the surface keeps its pixel memory and width.
    EXPECT_FALSE(surface.LoadFromPath(Path("t.bmp").c_str()));
    EXPECT_FALSE(surface.LoadFromPath(Path("missing.bmp").c_str()));
    EXPECT_EQ(surface.GetBits(), bits);
    EXPECT_EQ(surface.GetWidth(), 3);
}

TEST(PromptDefaults, WithoutHandlersPromptsCancelAndMessagesGoToStderr)
{
    // Both handlers are cleared, so the defaults run. The old ones are restored by hand at the
    // end, after the checks.
    const FileDialogHook oldPrompt = SetFileDialogHook({});
    const MessageHandler oldMessage = SetMessageHandler({});
    // The default prompt answers nothing, so a load without a path fails.
    EXPECT_FALSE(PromptForFile(CFileDialogRequest{}).has_value());
    CDIB dib;
    EXPECT_FALSE(dib.LoadFromPath(nullptr));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dib.SaveToPath("/nonexistent-folder-zorvel/x.bmp"));
    // The default message handler writes the text and a newline to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to open file\n");
    SetFileDialogHook(oldPrompt);
    SetMessageHandler(oldMessage);
}

}  // namespace
