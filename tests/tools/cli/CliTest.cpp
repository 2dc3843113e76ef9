// zorvel-cli as a user runs it: exit statuses, messages and the JSON shape.
#include "model/HMMModel.h"
#include "RunCli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// Runs the built zorvel-cli through the CCliFolderTest fixture on the examples and on small files
// written into its folder, checking exit status, message fragments and the JSON that dump prints.
// A table of cases pins status and stream text per command line. The dump tests then parse stdout
// and compare each value with what CHMMModelSet::ReadDefinitions stores for the same file, through
// ExpectDumpMatches, ExpectMixes and ExpectVector. Key sets are compared whole and sorted, so an
// extra or missing key fails just as a wrong number does.
const std::string kExample = std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs";
const std::string kLayouts = std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/";

class CliTest : public CCliFolderTest {
protected:
    CliTest() : CCliFolderTest("zorvel-cli-") {}
};

// A minimal set: a shared state "sh" used as state 2 of model "a", and a two-component state 3.
// GCONST 1e40 is beyond float range, so the dump writes it as the string "inf", and 6.7e-01 checks
// exponent notation. NUMSTATES 4 with only states 2 and 3 given is what info lists for "a" as "2
// 1 2".
const std::string kSmall = "~o\n<STREAMINFO> 1 3\n<VECSIZE> 3<NULLD><MFCC><DIAGC>\n"
                           "~s \"sh\"\n<MEAN> 3\n 1.5 2.5 3.5\n<VARIANCE> 3\n 0.1 0.2 0.3\n<GCONST> 1e40\n"
                           "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 4\n<STATE> 2\n~s \"sh\"\n<STATE> 3\n"
                           "<NUMMIXES> 2\n<MIXTURE> 1 0.25\n<MEAN> 3\n 6.7e-01 -2 0\n<MIXTURE> 2 0.75\n<MEAN> 3\n 1 1 1\n"
                           "<TRANSP> 4\n 0 1 0 0\n 0 0.5 0.5 0\n 0 0 0.9 0.1\n 0 0 0 0\n<ENDHMM>\n";

// One row of the status table: args goes to Cli once each '@' is replaced, status is the expected
// exit code, and each fragment must appear on its stream.
struct StatusCase {
    const char* name;
    std::string args;      // "@" stands for the fixture folder
    int status;
    const char* stdoutHas;  // "": nothing on stdout
    const char* stderrHas;  // "": nothing on stderr
};

class CliStatusTest : public CliTest, public testing::WithParamInterface<StatusCase> {};

// What a run wrote on one stream: it holds has, or is empty when has is "".
void ExpectStream(const std::string& text, const char* has, const char* stream)
{
    // An empty fragment requires the stream to hold no output at all. A non-empty one is only a
    // substring search, so the message may carry more text around it.
    if (*has == '\0')
        EXPECT_EQ(text, "") << stream;
    else
        EXPECT_NE(text.find(has), std::string::npos) << stream << ": " << text;
}

TEST_P(CliStatusTest, ExitsWithTheRightStatus)
{
    const StatusCase& c = GetParam();
    // Every fixture is written for every row, even where the args never name it, so any row may
    // refer to any of them as '@/name'.
    Write("small", kSmall);
    Write("mean13", "~o\n<VECSIZE> 39\n~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 13\n");
    // NUMSTATES 1 makes reading throw instead of returning a code, which info and dump report as
    // "exception".
    Write("states1", "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 1\n");
    // A 39-value variance floor macro with no model, used only through -H after FILE to show that
    // -H may repeat and follow the file.
    std::string floor = "~v \"varFloor1\"\n<VARIANCE> 39\n";
    for (int d = 0; d < 39; ++d)
        floor += " 0.1";
    Write("vfloor", floor + "\n");
    // The first 300 bytes of the binary example; the expected message places that cut inside a
    // TRANSP.
    std::ifstream binary(kLayouts + "binary/hmmdefs", std::ios::binary);
    Write("binarycut", std::string((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>()).substr(0, 300));
    std::string args = c.args;
    // Each search restarts from the front until no '@' is left. A bare "@" becomes the folder
    // itself, which the Directory row expects to be refused.
    for (std::size_t at = args.find('@'); at != std::string::npos; at = args.find('@'))
        args.replace(at, 1, m_dir.string());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    ExpectStream(run.out, c.stdoutHas, "stdout");
    ExpectStream(run.err, c.stderrHas, "stderr");
}

// Status 0 means the file was read to its end. Status 1 means reading stopped or threw but a
// report was still printed. Status 2 means the command line or the file failed before any reading,
// and every status-2 row expects stdout to be empty. For dump the JSON stays on stdout while the
// stop message goes to stderr.
const StatusCase kStatusCases[] = {
    {"InfoExample", "info " + kExample, 0, "result: 0 (read to the end of the file)", ""},
    {"InfoListsModels", "info @/small", 0, "    0  a                     2  1 2", ""},
    {"InfoStopLine", "info @/mean13", 1, "result: -5 (vector length differs from the vector size), line 7: MEAN length 13 differs from the vector size 39", ""},
    {"InfoException", "info @/states1", 1, "result: exception (invalid argument), line 3: NUMSTATES 1 is below 2", ""},
    {"DumpExample", "dump " + kExample, 0, "{\"result\":0,\"vecSize\":39,", ""},
    // Dimension 0 is stream 1's: the seven components of streams 2 to 5 have no mean tick there.
    {"GridOfStreams", "grid " + kLayouts + "streams/hmmdefs --grid 4", 0,
     "\"numMixes\":8,\"zeroIdx\":[1,1,1,1,1,1,2,0,1,2,2,2],\"meanIdx\":[2,-1,-1,-1,-1,-1,-1,-1,", ""},
    {"DumpStopLineOnStderr", "dump @/mean13", 1, "\"result\":-5", "line 7: MEAN length 13"},
    {"DumpException", "dump @/states1", 1, "\"result\":\"exception\"", "NUMSTATES 1 is below 2"},
    {"MissingFile", "info @/absent", 2, "", "cannot read"},
    {"Directory", "dump @", 2, "", "is a directory"},
    {"NoFile", "info", 2, "", "missing FILE"},
    {"TwoFiles", "dump @/small @/small", 2, "", "exactly one FILE"},
    {"NoCommand", "", 2, "", "Usage:"},
    {"UnknownCommand", "frobnicate", 2, "", "unknown command"},
    // A set split as HTK splits it: -H MACROS, repeatable, read before FILE.
    {"InfoWithMacros", "info -H " + kLayouts + "split/macros " + kLayouts + "split/hmmdefs", 0,
     "parameter kind: MFCC_0_D_A\nmodels: 3\n", ""},
    {"InfoWithMacrosTwiceAfterFile", "info " + kLayouts + "split/hmmdefs -H @/vfloor -H " + kLayouts + "split/macros",
     0, "models: 3\n", ""},
    {"MacrosMissing", "info -H @/absent @/small", 2, "", "cannot read"},
    {"MacrosWithoutName", "dump @/small -H", 2, "", "-H needs a macros file"},
    {"MacrosStopNamesTheFile", "info -H @/mean13 @/small", 1, "macros file", ""},
    // Never silently empty.
    {"InfoSplitWithoutMacros", "info " + kLayouts + "split/hmmdefs", 1,
     "no VECSIZE before the first model: the header may be in the macros file beside it", ""},
    {"InfoBinary", "info " + kLayouts + "binary/hmmdefs", 0, "result: 0 (read to the end of the file), 7109 bytes\n", ""},
    {"InfoBinaryCut", "info @/binarycut", 1,
     "result: -6 (damaged file), byte 300: binary model file cut at byte 300 inside TRANSP of macro ~t \"T_t\"\n",
     ""},
    {"InfoNoModels", "info -H " + kLayouts + "split/macros " + kLayouts + "split/macros", 0,
     "no ~h model macro in the file", ""},
    // A floor macro in the file: per model the components and values at it.
    {"InfoCountsFloored", "info " + kLayouts + "floored/hmmdefs", 0,
     "variance floor: 39 dimensions\nindex  name              floored  values at the floor\n"
     "    0  a                       9  97\n", ""},
    {"Help", "--help", 0, "Usage: zorvel-cli", ""},
    {"Version", "--version", 0, "zorvel-cli 1.0.0.1\n", ""},
};

// Each instance is named after its row, so names must be unique and valid test-name identifiers.
INSTANTIATE_TEST_SUITE_P(Cli, CliStatusTest, testing::ValuesIn(kStatusCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A parse error is recorded as a non-fatal failure and the caller goes on with whatever object
// results, so its later key checks fail too.
QJsonObject Parse(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// Sorting lets key sets be compared independently of the order the object keeps.
QStringList Keys(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// JSON numbers come back as doubles. Narrowing to float makes exact comparison with the reader's
// float fields possible, provided the dump prints enough digits to round-trip.
float AsFloat(const QJsonValue& v)
{
    return static_cast<float>(v.toDouble());
}

// An ASSERT here leaves only this helper, so the calling test continues with its next checks.
void ExpectVector(const QJsonValue& json, const CArray<float>& values)
{
    const QJsonArray a = json.toArray();
    ASSERT_EQ(a.size(), values.GetSize());
    for (int k = 0; k < values.GetSize(); ++k)
        ASSERT_EQ(AsFloat(a[k]), values[k]) << k;
}

void ExpectMixes(const QJsonValue& json, const CHMMState& state)
{
    const QJsonArray mixes = json.toArray();
    ASSERT_EQ(mixes.size(), state.m_mixes.GetSize());
    for (int i = 0; i < mixes.size(); ++i) {
        const QJsonObject m = mixes[i].toObject();
        ASSERT_EQ(Keys(m), QStringList({QStringLiteral("gconst"), QStringLiteral("mean"), QStringLiteral("variance"),
                                        QStringLiteral("weight")}));
        const CMix& mix = state.m_mixes[i];
        EXPECT_EQ(AsFloat(m[QStringLiteral("weight")]), mix.m_weight);
        if (std::isfinite(mix.m_gconst)) {
            EXPECT_EQ(AsFloat(m[QStringLiteral("gconst")]), mix.m_gconst);
        }
        ExpectVector(m[QStringLiteral("mean")], mix.m_mean);
        ExpectVector(m[QStringLiteral("variance")], mix.m_variance);
    }
}

// Every value of the dump equals what the reader stores, in the given shape.
void ExpectDumpMatches(const QJsonObject& root, const CHMMModelSet& set)
{
    // Exactly four root keys: a plain single-stream set carries none of the stream or covariance
    // keys that the multi-stream and full-covariance dumps below add.
    ASSERT_EQ(Keys(root), QStringList({QStringLiteral("models"), QStringLiteral("result"),
                                       QStringLiteral("sharedStates"), QStringLiteral("vecSize")}));
    EXPECT_EQ(root[QStringLiteral("vecSize")].toInt(), set.m_vecSize);
    const QJsonArray models = root[QStringLiteral("models")].toArray();
    ASSERT_EQ(models.size(), set.m_models.GetSize());
    // Models, states and shared states are matched by position, so the dump must keep the reader's
    // order.
    for (int m = 0; m < models.size(); ++m) {
        const QJsonObject model = models[m].toObject();
        const CHMMModel& ref = set.m_models[m];
        ASSERT_EQ(Keys(model), QStringList({QStringLiteral("name"), QStringLiteral("states"), QStringLiteral("transP")}));
        EXPECT_EQ(model[QStringLiteral("name")].toString().toStdString(), ref.m_name);
        const QJsonArray states = model[QStringLiteral("states")].toArray();
        ASSERT_EQ(states.size(), ref.m_states.GetSize());
        for (int s = 0; s < states.size(); ++s) {
            ASSERT_EQ(Keys(states[s].toObject()), QStringList({QStringLiteral("mixes")}));
            ExpectMixes(states[s].toObject()[QStringLiteral("mixes")], ref.m_states[s]);
        }
        const QJsonArray transP = model[QStringLiteral("transP")].toArray();
        ASSERT_EQ(transP.size(), ref.m_transP.GetSize());
        for (int r = 0; r < transP.size(); ++r)
            ExpectVector(transP[r], ref.m_transP[r]);
    }
    // Each shared state pairs with m_sharedStateNames at the same index.
    const QJsonArray shared = root[QStringLiteral("sharedStates")].toArray();
    ASSERT_EQ(shared.size(), set.m_sharedStates.GetSize());
    for (int i = 0; i < shared.size(); ++i) {
        const QJsonObject s = shared[i].toObject();
        ASSERT_EQ(Keys(s), QStringList({QStringLiteral("mixes"), QStringLiteral("name")}));
        EXPECT_EQ(s[QStringLiteral("name")].toString().toStdString(), set.m_sharedStateNames[i]);
        ExpectMixes(s[QStringLiteral("mixes")], set.m_sharedStates[i]);
    }
}

TEST_F(CliTest, DumpOfTheExampleGivesTheReaderValues)
{
    CHMMModelSet set;
    ASSERT_EQ(set.ReadDefinitions(kExample.c_str()), 0);
    const CliRun run = Cli("dump " + kExample);
    ASSERT_EQ(run.status, 0);
    const QJsonObject root = Parse(run.out);
    // toInt(-9) makes a missing or non-numeric result fail rather than read as 0.
    EXPECT_EQ(root[QStringLiteral("result")].toInt(-9), 0);
    ExpectDumpMatches(root, set);
}

TEST_F(CliTest, DumpOfSmallFileHasSharedCopiesAndNonFiniteStrings)
{
    const std::string path = Write("small", kSmall);
    CHMMModelSet set;
    ASSERT_EQ(set.ReadDefinitions(path.c_str()), 0);
    const CliRun run = Cli("dump " + path);
    ASSERT_EQ(run.status, 0);
    const QJsonObject root = Parse(run.out);
    ExpectDumpMatches(root, set);
    // The shared state "sh" holds the 1e40 gconst, and its mean must print as 1.5,2.5,3.5 with no
    // padding or exponent.
    const QJsonObject sharedMix = root[QStringLiteral("sharedStates")][0][QStringLiteral("mixes")][0].toObject();
    EXPECT_EQ(sharedMix[QStringLiteral("gconst")].toString(), QStringLiteral("inf"));
    EXPECT_NE(run.out.find("\"mean\":[1.5,2.5,3.5]"), std::string::npos) << run.out;
}

TEST_F(CliTest, DumpOfAMultiStreamSetGivesItsStreams)
{
    const std::string path = kLayouts + "streams/hmmdefs";
    CHMMModelSet set;
    ASSERT_EQ(set.ReadDefinitions(path.c_str()), 0);
    const CliRun run = Cli("dump " + path);
    ASSERT_EQ(run.status, 0);
    // The raw substring pins key order: stream widths 6+1+1+1+3 sum to vecSize 12, and msd flags
    // the three one-wide middle streams.
    EXPECT_NE(run.out.find("\"vecSize\":12,\"streamWidths\":[6,1,1,1,3],\"msd\":[0,1,1,1,0],"), std::string::npos);
    const QJsonObject root = Parse(run.out);
    const QJsonArray models = root[QStringLiteral("models")].toArray();
    ASSERT_EQ(models.size(), set.m_models.GetSize());
    for (int m = 0; m < models.size(); ++m) {
        const QJsonArray states = models[m].toObject()[QStringLiteral("states")].toArray();
        for (int s = 0; s < states.size(); ++s) {
            const CHMMState& ref = set.m_models[m].m_states[s];
            ExpectMixes(states[s].toObject()[QStringLiteral("mixes")], ref);
            // Each field of every stream part is compared with the reader's CStreamPart at the
            // same index.
            const QJsonArray streams = states[s].toObject()[QStringLiteral("streams")].toArray();
            ASSERT_EQ(streams.size(), ref.m_streams.GetSize());
            for (int i = 0; i < streams.size(); ++i) {
                const QJsonObject part = streams[i].toObject();
                const CStreamPart& want = ref.m_streams[i];
                EXPECT_EQ(part[QStringLiteral("stream")].toInt(), want.m_stream);
                EXPECT_EQ(part[QStringLiteral("weight")].toDouble(), want.m_weight);
                EXPECT_EQ(part[QStringLiteral("firstDim")].toInt(), want.m_firstDim);
                EXPECT_EQ(part[QStringLiteral("width")].toInt(), want.m_width);
                EXPECT_EQ(part[QStringLiteral("msd")].toBool(), want.m_msd);
                EXPECT_EQ(part[QStringLiteral("firstMix")].toInt(), want.m_firstMix);
                EXPECT_EQ(part[QStringLiteral("mixCount")].toInt(), want.m_mixCount);
            }
        }
    }
    const CliRun full = Cli("dump " + kLayouts + "fullcov/hmmdefs");
    ASSERT_EQ(full.status, 0);
    // In a full-covariance set, fullCovariance:true comes before mixes in the state object.
    EXPECT_NE(full.out.find("\"states\":[{\"fullCovariance\":true,\"mixes\":"), std::string::npos);
}

TEST_F(CliTest, DumpWithInvalidUtf8NamesIsValidJson)
{
    const std::string path = Write("latin1", "~h \"b\xE9\xFF\"\n<BEGINHMM>\n<NUMSTATES> 3\n<ENDHMM>\n");
    const CliRun run = Cli("dump " + path);
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"name\":\"b\\u00e9\\u00ff\""), std::string::npos) << run.out;
    const QJsonObject root = Parse(run.out);
    EXPECT_EQ(root[QStringLiteral("models")][0][QStringLiteral("name")].toString(), QStringLiteral("b\u00e9\u00ff"));
}

TEST_F(CliTest, PartialReadStillDumpsWhatWasRead)
{
    // A second model "b" is appended with a MIXTURE before any NUMSTATES. The reader stops with
    // -1, the run exits 1, and the dump still holds both "a" and the partial "b".
    const std::string path = Write("partial", kSmall + "~h \"b\"\n<BEGINHMM>\n<MIXTURE> 1\n");
    const CliRun run = Cli("dump " + path);
    EXPECT_EQ(run.status, 1);
    const QJsonObject root = Parse(run.out);
    EXPECT_EQ(root[QStringLiteral("result")].toInt(), -1);
    EXPECT_EQ(root[QStringLiteral("models")].toArray().size(), 2);
    EXPECT_NE(run.err.find("line 31: MIXTURE in state 2 outside the model's states: the model has no emitting states"),
              std::string::npos)
        << run.err;
}

} // namespace
