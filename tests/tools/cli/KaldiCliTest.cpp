// zorvel-cli on Kaldi GMM models: every command reads them by content, dump
// adds the phone and pdf fields, --phones names the phones, a stop names its
// byte offset or line, a model is found by one of its pdf ids, and the
// page's transition grid shows the transition model's probabilities.
#include "RunCli.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kKaldi = std::string(ZORVEL_SOURCE_DIR) + "/examples/kaldi/exp/";
const std::string kTri = kKaldi + "tri1/final.mdl";
const std::string kTriText = kKaldi + "tri1_text/final.mdl";

class KaldiCliTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zorvel-kaldi-cli-" + std::to_string(::getpid()) + "-"
                                             + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return (m_dir / name).string();
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads bytes until end of file; a file that cannot be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QJsonObject Dump(const std::string& args)
    {
        const CliRun run = RunCli("dump " + args, m_dir);
        EXPECT_EQ(run.status, 0) << run.err;
        // If the run fails, the parse gives an empty object, so the caller's field checks fail
        // too.
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    }

    fs::path m_dir;
};

} // namespace

TEST_F(KaldiCliTest, InfoNamesTheFormatPhonesAndPdfs)
{
    for (const std::string& file : {kTri, kTriText}) {
        // The single quotes keep each path a single shell word.
        const CliRun run = RunCli("info '" + file + "'", m_dir);
        EXPECT_EQ(run.status, 0) << run.err;
        const bool binary = file == kTri;
        // Only the binary form's size is checked: the text form's expected line ends after the
        // comma, leaving its byte count open.
        EXPECT_NE(run.out.find(binary ? "result: 0 (read to the end of the file), 22708 bytes"
                                      : "result: 0 (read to the end of the file), "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(binary ? "format: kaldi-binary" : "format: kaldi-text"), std::string::npos);
        EXPECT_NE(run.out.find("vector size: 39\nformat"), std::string::npos);
        EXPECT_NE(run.out.find("models: 13\nshared states: 26\n"), std::string::npos);
        // The a_B row ends with its phone id and the pdf ids of its seven states.
        EXPECT_NE(run.out.find("a_B                   7  1 1 2 1 2 3 2  (phone 2, pdfs 3 4 5 6 7 8 9)"),
                  std::string::npos) << run.out;
    }
}

TEST_F(KaldiCliTest, DumpAddsPhoneAndPdfFieldsOnly)
{
    const QJsonObject kaldi = Dump("'" + kTri + "'");
    EXPECT_EQ(kaldi.value(QStringLiteral("format")).toString(), QStringLiteral("kaldi-binary"));
    // Model 1 is a_B. Its state 2 uses pdf 5 under HMM state 1.
    const QJsonObject model = kaldi.value(QStringLiteral("models")).toArray().at(1).toObject();
    EXPECT_EQ(model.value(QStringLiteral("name")).toString(), QStringLiteral("a_B"));
    EXPECT_EQ(model.value(QStringLiteral("phoneId")).toInt(), 2);
    const QJsonObject state = model.value(QStringLiteral("states")).toArray().at(2).toObject();
    EXPECT_EQ(state.value(QStringLiteral("pdf")).toInt(), 5);
    EXPECT_EQ(state.value(QStringLiteral("hmmState")).toInt(), 1);
    EXPECT_EQ(state.value(QStringLiteral("mixes")).toArray().size(), 2);
    const QJsonArray shared = kaldi.value(QStringLiteral("sharedStates")).toArray();
    ASSERT_EQ(shared.size(), 26);
    EXPECT_EQ(shared.at(5).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("pdf 5"));
    // sharedStates is indexed by pdf id, so entry 5 holds the same mixtures as the state that uses
    // pdf 5.
    EXPECT_EQ(shared.at(5).toObject().value(QStringLiteral("mixes")), state.value(QStringLiteral("mixes")));
    // The text form dumps the same, but for its format.
    QJsonObject text = Dump("'" + kTriText + "'");
    EXPECT_EQ(text.value(QStringLiteral("format")).toString(), QStringLiteral("kaldi-text"));
    // Setting the format to the binary name lets a single equality compare every other field.
    text.insert(QStringLiteral("format"), QStringLiteral("kaldi-binary"));
    EXPECT_EQ(text, kaldi);
    // An HTK set keeps its JSON as it was: no Kaldi field anywhere.
    const CliRun htk = RunCli("dump '" + std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/tied/hmmdefs'", m_dir);
    // Keys are searched with their quotes, so the same word inside other text does not match.
    for (const char* key : {"\"format\"", "\"phoneId\"", "\"pdf\"", "\"hmmState\""})
        EXPECT_EQ(htk.out.find(key), std::string::npos) << key;
}

TEST_F(KaldiCliTest, PhonesOptionNamesThePhones)
{
    const std::string phones = Write("my-phones.txt", "<eps> 0\nSIL 1\nA_B 2\n#0 3\n");
    // Tries both --phones FILE and --phones=FILE, the latter quoted as one word.
    for (const std::string& option : {"--phones '" + phones + "'", "'--phones=" + phones + "'"}) {
        const QJsonArray models = Dump("'" + kTri + "' " + option).value(QStringLiteral("models")).toArray();
        EXPECT_EQ(models.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("SIL"));
        EXPECT_EQ(models.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("A_B"));
        // The third model is named phone 3, not after the table's entry for 3.
        EXPECT_EQ(models.at(2).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("phone 3"));
    }
    // A model alone in a folder: phones by number.
    const std::string alone = Write("final.mdl", Bytes(kTri));
    EXPECT_EQ(Dump("'" + alone + "'").value(QStringLiteral("models")).toArray().at(1).toObject()
                  .value(QStringLiteral("name")).toString(), QStringLiteral("phone 2"));
    const CliRun missing = RunCli("info '" + kTri + "' --phones '" + (m_dir / "none.txt").string() + "'", m_dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
    // --phones without a value is a usage error too.
    EXPECT_EQ(RunCli("info '" + kTri + "' --phones", m_dir).status, 2);
}

TEST_F(KaldiCliTest, StopsNameTheByteOffsetOrLineAndTheKind)
{
    const std::string binary = Bytes(kTri);
    const std::string text = Bytes(kTriText);
    // Keeps the text model up to its <DIMENSION> tag and appends an nnet3 header in place of what
    // followed.
    std::string nnet3 = text.substr(0, text.find("<DIMENSION>")) + "<Nnet3> \ninput-node name=input dim=40\n";
    const struct {
        std::string name;
        std::string bytes;
        const char* stop;
    } cases[] = {
        {"cut.mdl", binary.substr(0, binary.size() - 12), "zorvel-cli: " },
        {"nnet3.mdl", nnet3, "refused: an nnet3 model (<Nnet3>)"},
        {"full.mdl", "<FullGMM> \n<GCONSTS> [ 1 ]\n", "line 1: refused: a full-covariance GMM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        const CliRun run = RunCli("dump '" + path + "'", m_dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.stop), std::string::npos) << run.err;
    }
    const CliRun cut = RunCli("info '" + (m_dir / "cut.mdl").string() + "'", m_dir);
    EXPECT_NE(cut.out.find("result: -1 (read error), byte 22380: <INV_VARS> of pdf 25: 2 x 39 values do not fit in the 311 bytes left"),
              std::string::npos) << cut.out;
}

TEST_F(KaldiCliTest, PagesAndGridsFindAModelByPdf)
{
    // pdf 12 is a state of o_B, the first phone that shows it.
    const CliRun grid = RunCli("grid '" + kTri + "' --model 'pdf 12'", m_dir);
    ASSERT_EQ(grid.status, 0) << grid.err;
    // curModel 5 is o_B's index in the model list.
    EXPECT_NE(grid.out.find("\"curModel\":5"), std::string::npos);
    // A pdf id that no model uses is a usage error.
    EXPECT_EQ(RunCli("grid '" + kTri + "' --model 'pdf 99'", m_dir).status, 2);
    const CliRun page = RunCli("page '" + kTri + "' --model 'pdf 12' -o '" + (m_dir / "o.png").string() + "'", m_dir);
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_GT(fs::file_size(m_dir / "o.png"), 1000u);
    const CliRun all = RunCli("page '" + kTriText + "' --all --jobs 2 -o '" + (m_dir / "all").string() + "'", m_dir);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(fs::exists(m_dir / "all" / "001_a_B.png"));
    // 13 files, one per model, matching the model count that info reports.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "all"), fs::directory_iterator()), 13);
}

// The grid beside the title holds the probabilities of the transition model
// (the matrix dump gives), each cell grey in proportion on the black page;
// a phone with two pdfs under one HMM state gets no grid, since a transition
// into that state goes to neither pdf's column in particular.
TEST_F(KaldiCliTest, TransitionGridOfTheTransitionModel)
{
    struct Row {
        const char* model;
        bool grid;
    };
    // sil expects a grid; a_B expects none, since it has two pdfs under one HMM state.
    for (const Row row : {Row{"sil", true}, Row{"a_B", false}}) {
        const fs::path out = m_dir / (std::string(row.model) + ".png");
        const CliRun page = RunCli("page '" + kTri + "' --model " + row.model + " --grid 64 -o '" + out.string() + "'", m_dir);
        ASSERT_EQ(page.status, 0) << page.err;
        const QImage image(QString::fromStdString(out.string()));
        ASSERT_FALSE(image.isNull());
        // The frame's top-left corner: the first pixel of its colour in the
        // rows above the images.
        int cx = -1;
        int cy = -1;
        // Only the top 30 rows are searched, with the alpha byte masked off. The first match in
        // row order is taken as the corner.
        for (int y = 0; y < 30 && cx < 0; ++y)
            for (int x = 0; x < image.width() && cx < 0; ++x)
                if ((image.pixel(x, y) & 0xffffff) == 0xccaa00u) {
                    cx = x;
                    cy = y;
                }
        EXPECT_EQ(cx >= 0, row.grid) << row.model;
        // A frame that was expected but not found has already failed the check above, so the cell
        // checks are skipped.
        if (!row.grid || cx < 0)
            continue;
        const QJsonArray models = Dump("'" + kTri + "'")[QStringLiteral("models")].toArray();
        QJsonArray transP;
        for (const QJsonValue m : models)
            if (m.toObject()[QStringLiteral("name")].toString() == QString::fromUtf8(row.model))
                transP = m.toObject()[QStringLiteral("transP")].toArray();
        // transP is 5 x 5, one row and one column per HMM state of the model as dump writes it.
        ASSERT_EQ(transP.size(), 5);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                const double p = transP[i].toArray()[j].toDouble();
                // Cells are 6 pixels apart inside a 1-pixel frame, and +3 samples each cell's
                // middle. For a(2,3), with i = 1 and j = 2, the pixel is at cx + 16, cy + 10.
                const int grey = qRed(image.pixel(cx + 1 + 6 * j + 3, cy + 1 + 6 * i + 3));
                // The 0.51 tolerance allows for rounding 255 p to a grey level: for p = 0.5, 127.5
                // accepts 127 or 128.
                EXPECT_NEAR(grey, 255.0 * p, 0.51) << "a(" << i + 1 << "," << j + 1 << ") = " << p;
            }
    }
}
