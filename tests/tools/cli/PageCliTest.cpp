// zorvel-cli page as a user runs it: the exported page's geometry and
// colours, the file per model of --all with names that stay in the folder,
// and the exit statuses.
#include <QCryptographicHash>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kExample = std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs";

class PageCli : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("zorvel-page-" + std::to_string(::getpid()) + "-"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs zorvel-cli page with args (shell words) without a display; returns the exit status.
    int Page(const std::string& args)
    {
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '"
            + std::string(ZORVEL_CLI) + "' page " + args + " >/dev/null 2>'" + (m_dir / "err").string() + "'";
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string Err() const
    {
        std::ifstream in(m_dir / "err");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The example with some model names replaced.
    std::string Fixture(const std::string& text) const
    {
        const fs::path path = m_dir / "hmmdefs";
        std::ofstream(path) << text;
        return path.string();
    }
    static std::string Example()
    {
        std::ifstream in(kExample);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string Replace(std::string text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }
    static QImage Load(const fs::path& path) { return QImage(QString::fromStdString(path.string())); }
    static QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

    fs::path m_dir;
};

TEST_F(PageCli, PageHasTheLayoutOfTheView)
{
    ASSERT_EQ(Page("'" + kExample + "' --no-annotations -o '" + (m_dir / "p.png").string() + "'"), 0) << Err();
    const QImage image = Load(m_dir / "p.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 49 + 3 * 400);
    EXPECT_EQ(image.height(), 17 + 2 * 261 + 257);
    for (const int top : {17, 278, 539}) {
        for (const int left : {49, 449, 849}) {
            EXPECT_EQ(Rgb(image, left - 1, top + 256), 0x000000u);
            EXPECT_EQ(Rgb(image, left, top + 256), 0xccaa00u);
            EXPECT_EQ(Rgb(image, left + 390, top), 0x180f00u);
            EXPECT_EQ(Rgb(image, left + 399, top + 255), 0xf09600u);
            EXPECT_EQ(Rgb(image, left + 390, top - 1), 0x000000u);
        }
    }
}

TEST_F(PageCli, AnnotationsByDefaultOnlyInTheMargins)
{
    ASSERT_EQ(Page("'" + kExample + "' --grid 64 -o '" + (m_dir / "a.png").string() + "'"), 0) << Err();
    ASSERT_EQ(Page("'" + kExample + "' --grid 64 --no-annotations -o '" + (m_dir / "b.png").string() + "'"), 0);
    const QImage annotated = Load(m_dir / "a.png");
    const QImage bare = Load(m_dir / "b.png");
    ASSERT_EQ(annotated.width(), bare.width());
    // The title row grows to hold the weight bars and the transition grid:
    // the first separator line tells where the images start.
    int top = 0;
    while (top < annotated.height() - 64 && Rgb(annotated, 49, top + 64) != 0xccaa00u)
        ++top;
    ASSERT_GT(top, 17);
    const int band = (annotated.height() - bare.height() - (top - 17) + 1) / 3;  // one band under each group
    ASSERT_GT(band, 8);
    for (int gi = 0; gi < 3; ++gi) {
        int differing = 0;
        for (int y = 0; y <= 64; ++y)
            for (int x = 49; x < 49 + 3 * 400; ++x)
                differing += Rgb(annotated, x, top + gi * (69 + band) + y) != Rgb(bare, x, 17 + gi * 69 + y);
        EXPECT_EQ(differing, 0) << "group " << gi;
    }
    // State labels in the title row above the second and third states.
    for (const int left : {449, 849}) {
        int lit = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = left; x < left + 150; ++x)
                lit += Rgb(annotated, x, y) != 0 ? 1 : 0;
        EXPECT_GT(lit, 20) << left;
    }
}

// The page's pixels as 0xRRGGBB words, row by row, hashed.
std::string PixelHash(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y) & 0xffffff;
            const char bytes[3] = {static_cast<char>(qRed(p)), static_cast<char>(qGreen(p)), static_cast<char>(qBlue(p))};
            hash.addData(QByteArrayView(bytes, 3));
        }
    return hash.result().toHex().toStdString();
}

// The bare page stays what it was before the weights, durations and the
// transition grid joined the annotations: these hashes are of the pages as
// they were drawn then.
TEST_F(PageCli, BarePageUnchangedByTheAnnotations)
{
    struct Row {
        const char* file;
        const char* options;
        const char* hash;
    };
    const Row rows[] = {
        {"examples/hmmdefs", "--grid 64", "d807e2171dfc0253c43622c6d9d75786250a28aa7facf17951885cc0424cdf8d"},
        {"examples/hmmdefs", "--model ae --invert --grid 100",
         "89795dbfddc6a15e6fa6176b836c0f01a46294685b146052f6945c7c17061c92"},
        {"examples/kaldi/exp/tri1/final.mdl", "--grid 64",
         "cb7cdeee670cc41b51869e295b339025e3e172f1b447d46eb2c6b29df5422284"},
    };
    for (const Row& row : rows) {
        const fs::path out = m_dir / "bare.png";
        ASSERT_EQ(Page("'" + std::string(ZORVEL_SOURCE_DIR) + "/" + row.file + "' " + row.options
                       + " --no-annotations -o '" + out.string() + "'"),
                  0)
            << Err();
        EXPECT_EQ(PixelHash(Load(out)), row.hash) << row.file << " " << row.options;
    }
}

TEST_F(PageCli, InvertedBmpOfAChosenModelAtAGivenSize)
{
    const fs::path out = m_dir / "p.BMP";
    ASSERT_EQ(Page("'" + kExample + "' --model ae --invert --no-annotations --grid 64 --size 500x200 -o '" + out.string() + "'"), 0)
        << Err();
    const QImage image = Load(out);
    ASSERT_EQ(image.size().width(), 500);
    ASSERT_EQ(image.size().height(), 200);
    EXPECT_EQ(Rgb(image, 48, 17 + 64), 0xffffffu);               // background
    EXPECT_EQ(Rgb(image, 49, 17 + 64), 0xccaa00u);               // separator
    EXPECT_EQ(Rgb(image, 449 - 10, 17), ~0x180f00u & 0xffffff);  // ramp, inverted
    EXPECT_EQ(Rgb(image, 49, 17 + 69 + 64), 0xccaa00u);          // second group at G + 5
}

TEST_F(PageCli, AllWritesOneFilePerModelInsideTheFolder)
{
    std::string text = Example();
    text = Replace(text, "~h \"aa\"", "~h \"../../evil\"");
    text = Replace(text, "~h \"ae\"", "~h \"..\"");
    text = Replace(text, "~h \"ah\"", "~h \"a/b:c\"");
    const std::string file = Fixture(text);
    const fs::path folder = m_dir / "pages";
    ASSERT_EQ(Page("'" + file + "' --all --grid 16 -o '" + folder.string() + "'"), 0) << Err();
    EXPECT_TRUE(fs::exists(folder / "000_.._.._evil.png"));
    EXPECT_TRUE(fs::exists(folder / "001___.png"));
    EXPECT_TRUE(fs::exists(folder / "002_a_b_c.png"));
    EXPECT_TRUE(fs::exists(folder / "003_ao.png"));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(entry.path().parent_path(), folder);
    }
    EXPECT_EQ(files, 42);
    EXPECT_FALSE(fs::exists(m_dir / "evil.png"));
}

TEST_F(PageCli, ExitStatuses)
{
    const std::string out = (m_dir / "p.png").string();
    EXPECT_EQ(Page("'" + kExample + "'"), 2);                                        // no -o
    EXPECT_EQ(Page("'" + kExample + "' --model aa --all -o '" + out + "'"), 2);
    EXPECT_EQ(Page("'" + kExample + "' --size 10 -o '" + out + "'"), 2);
    EXPECT_EQ(Page("'" + kExample + "' --grid 0 -o '" + out + "'"), 2);
    EXPECT_EQ(Page("'" + kExample + "' --model nosuch -o '" + out + "'"), 2);
    EXPECT_EQ(Page("'" + (m_dir / "missing").string() + "' -o '" + out + "'"), 2);
    EXPECT_EQ(Page("'" + kExample + "' -o '" + (m_dir / "no" / "dir" / "p.png").string() + "'"), 2);
    EXPECT_FALSE(fs::exists(out));

    // A file the reader stops in still gives its page, with status 1.
    const std::string broken = Fixture(Replace(Example(), "<MEAN> 39", "<MEAN> 13"));
    EXPECT_EQ(Page("'" + broken + "' -o '" + out + "'"), 1) << Err();
    EXPECT_TRUE(fs::exists(out));
}

}  // namespace

namespace {

std::string Sha256(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace

// page -o once wrote its PNG over whatever OUT named, the definition file
// it was reading included. A model file is refused by what it holds, under
// any name; the file stays as it was, the status is 2 and the message names it.
TEST_F(PageCli, NeverWritesOverAModelFile)
{
    const std::string defs = Fixture(Example());
    const fs::path macros = m_dir / "macros";
    std::ofstream(macros) << "~o\n<VECSIZE> 39 <MFCC_0_D_A>\n";
    const fs::path disguised = m_dir / "aa.png";
    fs::copy_file(defs, disguised);
    const fs::path kaldi = m_dir / "final.mdl";
    std::ofstream(kaldi) << "<TransitionModel>\n<Topology>\n";
    struct Route {
        const char* name;
        std::string args;
        fs::path kept;
        const char* reason;
    };
    const Route routes[] = {
        {"the file being read", "'" + defs + "' -o '" + defs + "'", defs, "holds HMM definitions or macros"},
        {"definitions named .png", "'" + defs + "' -o '" + disguised.string() + "'", disguised,
         "holds HMM definitions or macros"},
        {"the -H macros file", "-H '" + macros.string() + "' '" + defs + "' -o '" + macros.string() + "'", macros,
         "holds HMM definitions or macros"},
        {"a Kaldi model as BMP", "'" + defs + "' --format bmp -o '" + kaldi.string() + "'", kaldi,
         "holds a Kaldi model"},
    };
    for (const Route& route : routes) {
        const std::string before = Sha256(route.kept);
        EXPECT_EQ(Page(route.args), 2) << route.name;
        EXPECT_EQ(Sha256(route.kept), before) << route.name;
        EXPECT_EQ(Err(), "zorvel-cli page: " + route.kept.string() + " " + route.reason
                             + ": Zorvel does not replace it\n")
            << route.name;
    }
}

// --all writes every page it may and reports the one whose file is a model
// file, with its model; status 1, the file unchanged.
TEST_F(PageCli, AllSkipsAPageWhoseFileIsAModelFile)
{
    const std::string defs = Fixture(Example());
    const fs::path out = m_dir / "pages";
    fs::create_directories(out);
    const fs::path taken = out / "001_ae.png";
    fs::copy_file(defs, taken);
    const std::string before = Sha256(taken);
    EXPECT_EQ(Page("'" + defs + "' --all --grid 16 --jobs 2 -o '" + out.string() + "'"), 1);
    EXPECT_EQ(Sha256(taken), before);
    EXPECT_NE(Err().find("model 1 (ae): " + taken.string() + " holds HMM definitions or macros"),
              std::string::npos)
        << Err();
    EXPECT_FALSE(Load(out / "000_aa.png").isNull());
    EXPECT_FALSE(Load(out / "002_ah.png").isNull());
}

// Exporting again over an earlier export is what users do all the time.
TEST_F(PageCli, ReplacesAnEarlierExport)
{
    const fs::path png = m_dir / "page.png";
    ASSERT_EQ(Page("'" + kExample + "' --model 0 --grid 16 -o '" + png.string() + "'"), 0) << Err();
    const std::string first = Sha256(png);
    ASSERT_EQ(Page("'" + kExample + "' --model 1 --grid 16 -o '" + png.string() + "'"), 0) << Err();
    EXPECT_NE(Sha256(png), first);
    EXPECT_FALSE(Load(png).isNull());
    const fs::path bmp = m_dir / "page.bmp";
    ASSERT_EQ(Page("'" + kExample + "' --grid 16 -o '" + bmp.string() + "'"), 0) << Err();
    ASSERT_EQ(Page("'" + kExample + "' --grid 16 --invert -o '" + bmp.string() + "'"), 0) << Err();
}

namespace {

// A one-state set of six dimensions without a kind (three groups of two)
// with the given means, every variance 1: a dimension's own range is its
// mean +- 3.
std::string SixDimensions(const std::string& means)
{
    return "~o\n<STREAMINFO> 1 6\n<VECSIZE> 6<NULLD><USER><DIAGC>\n~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 3\n"
           "<STATE> 2\n<MEAN> 6\n " + means + "\n<VARIANCE> 6\n 1 1 1 1 1 1\n"
           "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n";
}

// Pixels of rows [y0, y1) of the left margin (the range labels) that differ.
int MarginDiffers(const QImage& a, const QImage& b, int y0, int y1)
{
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 49; ++x)
            differing += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff) ? 1 : 0;
    return differing;
}

}  // namespace

// --range group is the default, bit for bit; --range dim draws every strip on
// its own range and the labels follow: a group whose strips lie apart
// (dimension 0 on [-3, 3], dimension 1 on [97, 103]) is labelled with its
// first strip's ends as a set whose strips all lie on [-3, 3] is, its last
// strip's ends added in brackets.
TEST_F(PageCli, RangePerDimension)
{
    const std::string example = "'" + kExample + "' --grid 64 -o '";
    ASSERT_EQ(Page(example + (m_dir / "default.png").string() + "'"), 0) << Err();
    ASSERT_EQ(Page(example + (m_dir / "group.png").string() + "' --range group"), 0) << Err();
    ASSERT_EQ(Page(example + (m_dir / "dim.png").string() + "' --range dim"), 0) << Err();
    const QImage byDefault = Load(m_dir / "default.png");
    EXPECT_EQ(Load(m_dir / "group.png"), byDefault);
    const QImage perDim = Load(m_dir / "dim.png");
    ASSERT_EQ(perDim.size(), byDefault.size());
    int changed = 0;
    for (int y = 17; y < 17 + 64; ++y)
        for (int x = 49; x < 49 + 390; ++x)
            changed += Rgb(perDim, x, y) != Rgb(byDefault, x, y) ? 1 : 0;
    EXPECT_GT(changed, 1000);

    const std::string apart = Fixture(SixDimensions("0 100 0 100 0 100"));
    ASSERT_EQ(Page("'" + apart + "' --no-annotations --range dim -o '" + (m_dir / "apart-dim.png").string() + "'"), 0)
        << Err();
    ASSERT_EQ(Page("'" + apart + "' --no-annotations -o '" + (m_dir / "apart-group.png").string() + "'"), 0);
    const std::string together = Fixture(SixDimensions("0 0 0 0 0 0"));
    ASSERT_EQ(Page("'" + together + "' --no-annotations -o '" + (m_dir / "together.png").string() + "'"), 0)
        << Err();
    const QImage apartDim = Load(m_dir / "apart-dim.png");
    const QImage apartGroup = Load(m_dir / "apart-group.png");
    const QImage reference = Load(m_dir / "together.png");
    ASSERT_EQ(apartDim.size(), reference.size());
    for (const int top : {17, 278, 539}) {
        // The high end ("3.00") on the group's first rows, the low end
        // ("-3.00") on its last ones.
        EXPECT_EQ(MarginDiffers(apartDim, reference, top, top + 6), 0) << top;
        EXPECT_EQ(MarginDiffers(apartDim, reference, top + 250, top + 256), 0) << top;
        // On the group's range the high end is 103.00.
        EXPECT_GT(MarginDiffers(apartGroup, reference, top, top + 6), 0) << top;
        // The last strip's ends in brackets, between them.
        EXPECT_GT(MarginDiffers(apartDim, reference, top + 6, top + 250), 20) << top;
        // On its own range each strip looks the same (its mean in the
        // middle; only the first has a zero line there); on the group's they
        // lie at opposite ends.
        EXPECT_EQ(Rgb(apartDim, 49 + 45, top + 100), Rgb(apartDim, 49 + 15, top + 100)) << top;
        EXPECT_EQ(Rgb(apartDim, 49 + 45, top + 200), Rgb(apartDim, 49 + 15, top + 200)) << top;
        EXPECT_NE(Rgb(apartGroup, 49 + 45, top + 250), Rgb(apartGroup, 49 + 15, top + 250)) << top;
    }
    EXPECT_EQ(Page("'" + together + "' --range both -o '" + (m_dir / "x.png").string() + "'"), 2);
    EXPECT_NE(Err().find("--range needs dim or group"), std::string::npos) << Err();
}
