// Damaged and foreign files made from the example, through zorvel-cli info
// and dump: each is named as what it is, with the line, the model and what
// is missing, and nothing is shown that is not in the file.
#include "RunCli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds damaged copies of the example model file, cut at a byte or line count or with one line
// rewritten, and runs zorvel-cli info and dump on each. The parameterised test checks that info
// names the damage and marks exactly one model. It also checks that dump exits 1 with result -6,
// and that every component it shows equals the one at the same place in the whole example's dump.
// Further tests cover non-finite numbers, foreign files, the binary form, a one-line macros file
// and CR line ends.
const std::string kExample = std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs";

std::string ReadFile(const std::string& path)
{
    std::stringstream ss;
    // Binary mode keeps CR and NUL bytes exactly as they are in the file.
    ss << std::ifstream(path, std::ios::binary).rdbuf();
    return ss.str();
}

// The first lines lines of text, each with its line end.
std::string FirstLines(const std::string& text, int lines)
{
    // Each pass moves at just past the next newline. For "a\nb\nc" and 2 lines that is 2, then 4,
    // giving "a\nb\n". With too few newlines at becomes npos and the whole text is returned; 0
    // lines gives "".
    std::size_t at = 0;
    for (int i = 0; i < lines && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    return text.substr(0, at);
}

// text with line (1-based) replaced by with.
std::string ReplaceLine(const std::string& text, int line, const std::string& with)
{
    const std::string before = FirstLines(text, line - 1);
    const std::size_t end = text.find('\n', before.size());
    // The kept tail starts at the old line's own newline, so the replacement keeps its line end;
    // the line must therefore end with '\n'.
    return before + with + text.substr(end);
}

// Line of text with its numbers: the same line with the words at the given
// (0-based) word indexes replaced.
std::string ReplaceWords(const std::string& line, const std::vector<std::pair<int, std::string>>& words)
{
    // The line is split on whitespace and rebuilt with a space before each word, so the result
    // starts with a space. For example, "1 2 3" with {1,"x"} becomes " 1 x 3". Every index must be
    // below the word count.
    std::istringstream in(line);
    std::vector<std::string> all;
    for (std::string w; in >> w;)
        all.push_back(w);
    for (const auto& [index, word] : words)
        all[static_cast<std::size_t>(index)] = word;
    std::string out;
    for (const std::string& w : all)
        out += ' ' + w;
    return out;
}

std::string LineOf(const std::string& text, int line)
{
    const std::string before = FirstLines(text, line - 1);
    // On a last line with no newline, the length wraps past the end and substr returns the rest of
    // the text.
    return text.substr(before.size(), text.find('\n', before.size()) - before.size());
}

class DamagedFilesCliTest : public CCliFolderTest {
protected:
    DamagedFilesCliTest() : CCliFolderTest("zorvel-damaged-") {}
    void SetUp() override
    {
        CCliFolderTest::SetUp();
        // Each test gets its own fresh copy of the example text to edit.
        m_example = ReadFile(kExample);
    }

    std::string m_example;
};

QJsonObject Parse(const std::string& out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    // On failure only the first 200 characters of the output are printed, since a whole-example
    // dump is large.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.substr(0, 200);
    return doc.object();
}

// Every number the dump of a damaged file shows for model m is the number at
// the same place in the whole example: nothing is taken from elsewhere.
void ExpectOnlyNumbersOfTheFile(const QJsonObject& cut, const QJsonObject& whole, int models)
{
    // A damaged dump may hold fewer components in a state than the whole dump, never more. Each
    // one it holds must equal the whole entry, with mean, variance, weight and gconst compared
    // together. States are numbered from 2 and components from 1 in the message.
    const QJsonArray cutModels = cut[QStringLiteral("models")].toArray();
    const QJsonArray wholeModels = whole[QStringLiteral("models")].toArray();
    ASSERT_EQ(cutModels.size(), models);
    for (int m = 0; m < models; ++m) {
        const QJsonArray states = cutModels[m][QStringLiteral("states")].toArray();
        const QJsonArray wholeStates = wholeModels[m][QStringLiteral("states")].toArray();
        for (int s = 0; s < states.size(); ++s) {
            const QJsonArray mixes = states[s][QStringLiteral("mixes")].toArray();
            const QJsonArray wholeMixes = wholeStates[s][QStringLiteral("mixes")].toArray();
            ASSERT_LE(mixes.size(), wholeMixes.size());
            for (int k = 0; k < mixes.size(); ++k)
                EXPECT_EQ(mixes[k], wholeMixes[k]) << "model " << m << " state " << s + 2 << " component " << k + 1;
        }
    }
}

struct DamageCase {
    const char* name;
    const char* infoHas;     // part of info's result line
    int models;              // models listed (the damaged one among them)
    const char* damaged;     // name of the model marked damaged; "" for none
};

// Cuts and breaks of the example: the file, and what info must say.
std::string Damage(const std::string& example, const std::string& name)
{
    // Each row's name must match one branch here; an unmatched name returns the example unchanged.
    // Cuts work by bytes or by whole lines, and each replacement changes one line in place, so
    // every other line number stays the same.
    if (name == "Cut400000Bytes")
        return example.substr(0, 400000);
    if (name == "CutAfterTwoComponents")
        return FirstLines(example, 2380);
    if (name == "CutAfterStateLine")
        return FirstLines(example, 2367);
    if (name == "CutAfterMeanKeyword")
        return FirstLines(example, 2370);
    if (name == "CutInsideBeginHmm")
        return example.substr(0, 830000);
    if (name == "CutInsideMatrix")
        return FirstLines(example, 2473);
    if (name == "ShortMean") {
        const std::string line = LineOf(example, 2371);
        // rfind(' ') finds the last space and the second rfind the one before it, so the last two
        // numbers go: "1 2 3 4" becomes "1 2". This leaves 37 of 39, as expected.
        return ReplaceLine(example, 2371, line.substr(0, line.rfind(' ', line.rfind(' ') - 1)));
    }
    if (name == "WordInVariance")
        return ReplaceLine(example, 2373, ReplaceWords(LineOf(example, 2373), {{5, "abc"}}));
    if (name == "NulByte")
        return ReplaceLine(example, 2373, std::string("\0\0\0", 3));
    return example;
}

// In CutInsideBeginHmm the file ends before model "sil" has a body, so 40 models are listed and
// none is marked damaged.
const DamageCase kDamageCases[] = {
    {"Cut400000Bytes", "line 2429: file ends inside model \"jh\": VARIANCE at line 2428 has 36 of 39 numbers and the next one cut off", 19, "jh"},
    {"CutAfterTwoComponents", "line 2380: file ends inside model \"jh\": state 2 has 2 of 7 components", 19, "jh"},
    {"CutAfterStateLine", "line 2367: file ends inside model \"jh\": state 2 has no components", 19, "jh"},
    {"CutAfterMeanKeyword", "line 2370: file ends inside model \"jh\": MEAN at line 2370 has 0 of 39 numbers", 19, "jh"},
    {"CutInsideBeginHmm", "line 5057: file ends inside model \"sil\" before its <BEGINHMM>", 40, ""},
    {"CutInsideMatrix", "line 2473: file ends inside model \"jh\": TRANSP at line 2469 has 4 of 5 rows", 19, "jh"},
    {"ShortMean", "line 2372: MEAN at line 2370 in model \"jh\" has 37 of 39 numbers (line 2372 holds \"<VARIANCE> 39\")", 19, "jh"},
    {"WordInVariance", "line 2373: VARIANCE at line 2372 in model \"jh\" has a word that is not a number as number 6 of 39: \"abc", 19, "jh"},
    {"NulByte", "line 2373: line 2373 holds bytes that no text file holds (a NUL byte) in model \"jh\"", 19, "jh"},
};

class DamageCliTest : public DamagedFilesCliTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamageCliTest, InfoNamesTheDamageAndDumpShowsOnlyWhatIsInTheFile)
{
    const DamageCase& c = GetParam();
    const std::string path = Write("hmmdefs", Damage(m_example, c.name));
    const CliRun info = Cli("info '" + path + "'");
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find(std::string("result: -6 (damaged file), ") + c.infoHas), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("models: " + std::to_string(c.models) + "\n"), std::string::npos) << info.out;
    const std::size_t marked = info.out.find("(damaged)\n");
    if (*c.damaged != '\0') {
        ASSERT_NE(marked, std::string::npos) << info.out;
        // The marked line starts after the preceding newline and must hold the damaged name
        // between two spaces and one space. find returns the first mark, and none may follow it,
        // so exactly one line is marked.
        const std::size_t lineStart = info.out.rfind('\n', marked) + 1;
        EXPECT_NE(info.out.substr(lineStart, marked - lineStart).find(std::string("  ") + c.damaged + " "), std::string::npos);
        EXPECT_EQ(info.out.find("(damaged)", marked + 1), std::string::npos) << "one model only";
    } else {
        EXPECT_EQ(marked, std::string::npos) << info.out;
    }

    const CliRun dump = Cli("dump '" + path + "'");
    EXPECT_EQ(dump.status, 1);
    const QJsonObject root = Parse(dump.out);
    EXPECT_EQ(root[QStringLiteral("result")].toInt(), -6);
    const CliRun whole = Cli("dump '" + kExample + "'");
    ASSERT_EQ(whole.status, 0);
    ExpectOnlyNumbersOfTheFile(root, Parse(whole.out), c.models);
    const QJsonArray models = root[QStringLiteral("models")].toArray();
    for (const auto& model : models) {
        const bool isDamaged = model[QStringLiteral("name")].toString().toStdString() == c.damaged;
        // toBool(false) reads a missing key as not damaged, so only the named model may carry
        // damaged:true.
        EXPECT_EQ(model[QStringLiteral("damaged")].toBool(false), isDamaged);
        for (const auto& state : model[QStringLiteral("states")].toArray())
            for (const auto& mix : state[QStringLiteral("mixes")].toArray()) {
                // The dump never shows a partly filled vector: every listed component has all 39
                // means and variances.
                EXPECT_EQ(mix[QStringLiteral("mean")].toArray().size(), 39);
                EXPECT_EQ(mix[QStringLiteral("variance")].toArray().size(), 39);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Example, DamageCliTest, testing::ValuesIn(kDamageCases),
                         [](const auto& row) { return std::string(row.param.name); });

// nan, inf, -inf (as printf writes them, in any case) and a number beyond
// the float range are read in their place, counted and named.
TEST_F(DamagedFilesCliTest, NonFiniteValuesAreReadInPlaceAndCounted)
{
    // Line 145 holds the first mean of model "aa"; 147 its variance.
    std::string text = ReplaceLine(m_example, 145, ReplaceWords(LineOf(m_example, 145), {{0, "nan"}, {1, "-INF"}, {2, "1e999"}}));
    text = ReplaceLine(text, 147, ReplaceWords(LineOf(text, 147), {{38, "Infinity"}}));
    const std::string path = Write("hmmdefs", text);
    const CliRun info = Cli("info '" + path + "'");
    EXPECT_EQ(info.status, 0) << info.out;
    // Status stays 0 and the line count is unchanged: non-finite values are counted, not treated
    // as damage.
    EXPECT_NE(info.out.find("result: 0 (read to the end of the file), 5081 lines\n"
                            "4 values are not finite: first at line 145, model \"aa\"\n"),
              std::string::npos)
        << info.out;

    const CliRun dump = Cli("dump '" + path + "'");
    ASSERT_EQ(dump.status, 0);
    const QJsonObject aa = Parse(dump.out)[QStringLiteral("models")][0].toObject();
    const QJsonObject mix = aa[QStringLiteral("states")][0][QStringLiteral("mixes")][0].toObject();
    const QJsonArray mean = mix[QStringLiteral("mean")].toArray();
    ASSERT_EQ(mean.size(), 39);
    // Dump writes lower-case strings whatever case the file used, and 1e999 becomes "inf".
    EXPECT_EQ(mean[0].toString(), QStringLiteral("nan"));
    EXPECT_EQ(mean[1].toString(), QStringLiteral("-inf"));
    EXPECT_EQ(mean[2].toString(), QStringLiteral("inf"));
    EXPECT_EQ(mix[QStringLiteral("variance")].toArray()[38].toString(), QStringLiteral("inf"));
    // No shift: the fourth number is the file's fourth.
    const QJsonObject whole = Parse(Cli("dump '" + kExample + "'").out);
    const QJsonObject wholeMix = whole[QStringLiteral("models")][0][QStringLiteral("states")][0][QStringLiteral("mixes")][0].toObject();
    for (int d = 3; d < 39; ++d)
        EXPECT_EQ(mean[d], wholeMix[QStringLiteral("mean")].toArray()[d]) << d;
    EXPECT_FALSE(aa.contains(QStringLiteral("damaged")));
}

// Small deterministic bytes.
std::string RandomBytes(std::size_t n)
{
    std::string s(n, '\0');
    // Each byte is the top eight bits of a 64-bit linear congruential step from a fixed seed.
    // Every call therefore gives the same bytes, and a shorter call gives a prefix of a longer
    // one.
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (char& c : s) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        c = static_cast<char>(x >> 56);
    }
    return s;
}

// Files that are not model files at all, and HTK's binary form.
TEST_F(DamagedFilesCliTest, ForeignFilesAreNotModelFilesAndBinaryIsBinary)
{
    // The explicit length 29 keeps the header's embedded NUL bytes, which a plain literal would
    // stop at.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29) + RandomBytes(200);
    const std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Length 40 /Filter /FlateDecode >>\nstream\n"
                            + RandomBytes(300) + "\nendstream\nendobj\n";
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"page.png", png}, {"doc.pdf", pdf},
                                     {"random", RandomBytes(4096)}}) {
        const CliRun info = Cli("info '" + Write(name, text) + "'");
        EXPECT_EQ(info.status, 1) << name;
        EXPECT_NE(info.out.find("result: -1 (read error), line "), std::string::npos) << name << ": " << info.out;
        EXPECT_NE(info.out.find(": not an HTK model file\n"), std::string::npos) << name << ": " << info.out;
    }
    // HTK's binary form is a model file: read, and its page drawn as the text twin's.
    const std::string layouts = std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/";
    const CliRun binary = Cli("info '" + layouts + "binary/hmmdefs'");
    EXPECT_EQ(binary.status, 0) << binary.out;
    const CliRun binaryPage = Cli("page '" + layouts + "binary/hmmdefs' --model b-b+t -o '" + (m_dir / "binary.png").string() + "'");
    const CliRun textPage = Cli("page '" + layouts + "tied/hmmdefs' --model b-b+t -o '" + (m_dir / "text.png").string() + "'");
    ASSERT_EQ(binaryPage.status, 0) << binaryPage.err;
    ASSERT_EQ(textPage.status, 0) << textPage.err;
    std::ifstream a(m_dir / "binary.png", std::ios::binary);
    std::ifstream b(m_dir / "text.png", std::ios::binary);
    // std::equal with both ranges also requires equal lengths, so the two images must match byte
    // for byte.
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                           std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()));
}

// A macros file as small as its one header line works as -H; the
// definitions without their header then read as the whole example.
TEST_F(DamagedFilesCliTest, OneLineMacrosFileWorksAsH)
{
    const std::string macros = Write("macros", "~o <VECSIZE> 39 <MFCC_0_D_A>\n");
    // 29 bytes is exactly the header line plus its newline.
    ASSERT_EQ(fs::file_size(macros), 29u);
    // The first three lines of the example are dropped, so the header comes only from -H. The dump
    // text must then equal the whole example's dump exactly.
    const std::string body = m_example.substr(FirstLines(m_example, 3).size());
    const std::string path = Write("hmmdefs", body);
    const CliRun info = Cli("info -H '" + macros + "' '" + path + "'");
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("models: 42\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("parameter kind: MFCC_0_D_A\n"), std::string::npos) << info.out;
    const CliRun dump = Cli("dump -H '" + macros + "' '" + path + "'");
    const CliRun whole = Cli("dump '" + kExample + "'");
    EXPECT_EQ(dump.out, whole.out);
}

// CR-only and CR LF line ends read as the example does.
TEST_F(DamagedFilesCliTest, CarriageReturnLineEndsReadAsLineEnds)
{
    const CliRun whole = Cli("dump '" + kExample + "'");
    for (const std::string& end : {std::string("\r"), std::string("\r\n")}) {
        std::string text;
        for (const char c : m_example)
            text += c == '\n' ? end : std::string(1, c);
        const std::string path = Write("hmmdefs", text);
        const CliRun dump = Cli("dump '" + path + "'");
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(dump.out, whole.out);
        const CliRun info = Cli("info '" + path + "'");
        // The count matches the LF file's 5081, so a CR LF pair counts as one line end.
        EXPECT_NE(info.out.find("5081 lines"), std::string::npos) << info.out;
    }
}

} // namespace
