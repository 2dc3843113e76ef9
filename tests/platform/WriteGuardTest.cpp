// The rule every write obeys: what a file holds decides whether it may be
// replaced, never its name.
#include "platform/core/WriteGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One row of the content table. It holds a label printed when the row fails, the raw bytes handed
// to ModelContentOf, and the class it must report.
struct ContentCase {
    const char* name;
    // A std::string, so rows built with an explicit length keep embedded NUL bytes that a C string
    // would cut short.
    std::string bytes;
    EModelContent expected;
};

// HTK text is recognised when a macro comes after blank lines, after other text or after CR-only
// line ends. Rows whose marker comes only after a NUL byte, or whose tilde starts a plain word,
// must come out as None, as must the empty input.
const ContentCase kContents[] = {
    {"options macro", "~o\n<VECSIZE> 39 <MFCC_0_D_A>\n", EModelContent::HtkText},
    {"options on one line", "~o <VecSize> 25 <MFCC_0_D_N_Z>", EModelContent::HtkText},
    {"model macro after blank lines", "\n\n  ~h \"aa\"\n<BEGINHMM>\n", EModelContent::HtkText},
    {"shared state", "~s \"st_1\"\n<NUMMIXES> 2\n", EModelContent::HtkText},
    {"transition macro", "~t \"T_ax\"\n<TRANSP> 3\n", EModelContent::HtkText},
    {"variance floor", "~v \"varFloor1\"\n<VARIANCE> 2\n", EModelContent::HtkText},
    {"macro after leading text", "made by HHEd\n~h \"sil\"\n", EModelContent::HtkText},
    {"macro after CR-only line ends", "header\r~h \"sil\"\r", EModelContent::HtkText},
    {"one model without macro", "<BeginHMM>\n<NumStates> 3\n", EModelContent::HtkText},
    {"header keyword", "  <vecsize> 13\n", EModelContent::HtkText},
    {"HTK binary body", std::string(":\x00\x04\x00\x03", 5), EModelContent::HtkBinary},
    {"HTK binary with options", std::string("~o\n:\x06\x00\x27", 7), EModelContent::HtkText},
    {"Kaldi text", "<TransitionModel>\n<Topology>\n", EModelContent::Kaldi},
    {"Kaldi binary", std::string("\0B<TransitionModel> <Topology> ", 31), EModelContent::Kaldi},
    {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR~h x", 20), EModelContent::None},
    {"BMP", std::string("BM\x36\x00\x00\x00\x00\x00", 8), EModelContent::None},
    {"PDF", "%PDF-1.4\n%\xe2\xe3\n1 0 obj\n<<\n", EModelContent::None},
    {"macro only after a NUL", std::string("junk\0\n~h \"aa\"\n", 14), EModelContent::None},
    {"tilde word", "~home/notes\n", EModelContent::None},
    {"html", "<html>\n", EModelContent::None},
    {"empty", "", EModelContent::None},
};

TEST(ModelContent, IsReadFromTheBytes)
{
    // Each mismatch is reported with the row's name, and the loop goes on through the remaining
    // rows.
    for (const ContentCase& c : kContents)
        EXPECT_EQ(ModelContentOf(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
}

class WriteRefusalTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps concurrent test processes apart; remove_all
        // first clears a folder left by an earlier process with the same id.
        m_dir = fs::temp_directory_path() / ("zorvel-write-guard-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // Removing the whole folder also drops the symlinks the link tests create in it.
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Make(const std::string& name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path m_dir;
};

struct RefusalCase {
    const char* name;
    const char* file;      // created in the folder unless bytes is nullptr
    const char* bytes;
    EWriteKind kind;
    const char* reason;  // nullptr: may be written
};

// The write kind changes the answer. An empty file passes as a Document only in the a.zvl row, a
// workspace text passes under any name, and a picture or an empty file of another name is refused
// as a Document.
const RefusalCase kRefusals[] = {
    {"missing file", "new.png", nullptr, EWriteKind::Picture, nullptr},
    {"earlier PNG export", "aa.png", "\x89PNG\r\n\x1a\n", EWriteKind::Picture, nullptr},
    {"earlier PDF print", "aa.pdf", "%PDF-1.4\n", EWriteKind::Picture, nullptr},
    {"definitions named .png", "aa.png", "~h \"aa\"\n<BEGINHMM>\n", EWriteKind::Picture,
     " holds HMM definitions or macros: Zorvel does not replace it"},
    {"macros file", "macros", "~o\n<VECSIZE> 39 <MFCC_0_D_A>\n", EWriteKind::Picture,
     " holds HMM definitions or macros: Zorvel does not replace it"},
    {"Kaldi model", "final.mdl", "<TransitionModel>\n", EWriteKind::Picture,
     " holds a Kaldi model: Zorvel does not replace it"},
    {"empty document", "a.zvl", "", EWriteKind::Document, nullptr},
    {"workspace of any name", "session", "zorvel-workspace 1\nlink-models off\n", EWriteKind::Document, nullptr},
    {"empty file of another name", "notes", "", EWriteKind::Document,
     " is not a Zorvel document: Zorvel does not replace it"},
    {"document over a picture", "a.png", "\x89PNG\r\n\x1a\n", EWriteKind::Document,
     " is not a Zorvel document: Zorvel does not replace it"},
    {"document over definitions named .zvl", "a.zvl", "~h \"aa\"\n", EWriteKind::Document,
     " holds HMM definitions or macros: Zorvel does not replace it"},
};

TEST_F(WriteRefusalTest, ModelFilesAreNeverReplaced)
{
    for (const RefusalCase& c : kRefusals) {
        // Rows with bytes get a real file; a row without bytes uses the bare path, so the guard
        // finds nothing there.
        const std::string path =
            c.bytes != nullptr ? Make(c.file, c.bytes) : (m_dir / c.file).string();
        // A refusal message is the path followed by the row's reason, and an allowed write is the
        // empty string.
        const std::string expected = c.reason != nullptr ? path + c.reason : std::string();
        EXPECT_EQ(WriteRefusal(path, c.kind), expected) << c.name;
        // Removing the file keeps rows that reuse a name, such as aa.png, from seeing an earlier
        // row's bytes.
        fs::remove(path);
    }
}

TEST_F(WriteRefusalTest, AFolderIsRefused)
{
    // A folder is refused for a Picture write, although it holds no bytes to inspect.
    EXPECT_EQ(WriteRefusal(m_dir.string(), EWriteKind::Picture),
              m_dir.string() + " is a folder: Zorvel does not replace it");
}

// A file the program reads is refused even when nothing in it looks like a
// model, by any name that leads to it.
TEST_F(WriteRefusalTest, AnOpenModelFileIsRefusedByAnyPath)
{
    const std::string open = Make("odd-defs", "text the guard does not know\n");
    const std::string link = (m_dir / "link.png").string();
    // link.png points at the open file, and dotted reaches it through a "." component, so all
    // three spellings must match the single entry in the open list.
    fs::create_symlink(open, link);
    const std::string dotted = (m_dir / "." / "odd-defs").string();
    for (const std::string& path : {open, link, dotted})
        EXPECT_EQ(WriteRefusal(path, EWriteKind::Picture, {open}),
                  path + " is a model file Zorvel reads: Zorvel does not replace it");
    // Without the open list the same file passes, since its text holds no model marker.
    EXPECT_EQ(WriteRefusal(open, EWriteKind::Picture), "");
}

TEST_F(WriteRefusalTest, ALinkToDefinitionsIsRefusedAndADanglingLinkIsNot)
{
    const std::string defs = Make("hmmdefs", "~h \"aa\"\n");
    const std::string link = (m_dir / "page.png").string();
    fs::create_symlink(defs, link);
    // Through a symlink, the target's content decides, and hmmdefs holds a ~h macro.
    EXPECT_NE(WriteRefusal(link, EWriteKind::Picture), "");
    const std::string dangling = (m_dir / "gone.png").string();
    fs::create_symlink(m_dir / "nothing", dangling);
    // A link to nothing has no content to protect, so it may be written.
    EXPECT_EQ(WriteRefusal(dangling, EWriteKind::Picture), "");
}

TEST(WriteRefusal, ADeviceIsWrittenAsAPictureButNeverAsADocument)
{
    EXPECT_EQ(WriteRefusal("/dev/null", EWriteKind::Picture), "");
    // The same device path gets opposite answers; only the write kind differs between these two
    // calls.
    EXPECT_NE(WriteRefusal("/dev/null", EWriteKind::Document), "");
}

}  // namespace
