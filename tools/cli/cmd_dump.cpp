// zorvel-cli dump FILE: the whole model set as JSON on stdout.
#include "Commands.h"
#include "Json.h"
#include "Load.h"

#include "analysis/HMMLook.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// The usage text handed to StartCommand; the JSON shape it describes has to stay in step with the
// keys and the key order that WriteSet, WriteModel, WriteStreams and WriteMixes emit below.
const char kDumpUsage[] =
    "Usage: zorvel-cli dump FILE\n"
    "Writes the whole model set as JSON on stdout:\n"
    "{\"result\", \"vecSize\", \"models\": [{\"name\", [\"damaged\": true,] \"states\": [{\"mixes\": [{\"weight\",\n"
    "\"gconst\", \"mean\", \"variance\"}]}], \"transP\"}], \"sharedStates\": [{\"name\", \"mixes\"}]}\n"
    "\"damaged\" is given only for a model the file breaks in (it holds what was read\n"
    "completely). Floats are written so that each reads back to the same bits; nan and\n"
    "infinity as the strings \"nan\", \"inf\", \"-inf\".\n"
    "A Kaldi model adds \"format\" (\"kaldi-text\" or \"kaldi-binary\") after \"vecSize\",\n"
    "\"phoneId\" per model, and \"pdf\" and \"hmmState\" per state; its shared states\n"
    "are its pdfs, \"pdf 0\", \"pdf 1\" ... (gconst is Kaldi's own GCONSTS value).\n"
    "A set of several streams adds \"streamWidths\" and \"msd\" (1 for a multi-space\n"
    "stream) after \"vecSize\", and per state \"streams\": [{\"stream\", \"weight\",\n"
    "\"firstDim\", \"width\", \"msd\", \"firstMix\", \"mixCount\"}] (each component's\n"
    "vectors are its stream's width, or empty in a multi-space stream's\n"
    "zero-dimensional space). A state of full-covariance components adds\n"
    "\"fullCovariance\": true; its variances are the marginal ones.\n"
    "Where the reader stopped early goes to stderr.\n";

// Writes the "mixes" key and its array, one object per component in m_mixes order; mean and
// variance are written with each vector's own size, so their length is the component's, not
// necessarily the set's vecSize.
void WriteMixes(CJsonWriter& json, const CHMMState& state)
{
    json.Key("mixes");
    json.BeginArray();
    for (const CMix& mix : state.m_mixes) {
        json.BeginObject();
        json.Key("weight");
        json.Float(mix.m_weight);
        json.Key("gconst");
        json.Float(mix.m_gconst);
        json.Key("mean");
        json.FloatArray(mix.m_mean.GetData(), mix.m_mean.GetSize());
        json.Key("variance");
        json.FloatArray(mix.m_variance.GetData(), mix.m_variance.GetSize());
        json.EndObject();
    }
    json.EndArray();
}

// The streams of a multi-stream state and the covariance kind: nothing for
// a state of one stream with diagonal covariances.
void WriteStreams(CJsonWriter& json, const CHMMState& state)
{
    // The key is written only when true, so a diagonal state carries no "fullCovariance" at all;
    // it comes before "streams" and, through the callers, before "mixes".
    if (state.m_fullCovariance) {
        json.Key("fullCovariance");
        json.Bool(true);
    }
    // A state with no stream parts gets no "streams" key rather than an empty array.
    if (state.m_streams.IsEmpty())
        return;
    json.Key("streams");
    json.BeginArray();
    for (const CStreamPart& part : state.m_streams) {
        json.BeginObject();
        json.Key("stream");
        json.Int(part.m_stream);
        json.Key("weight");
        json.Float(part.m_weight);
        json.Key("firstDim");
        json.Int(part.m_firstDim);
        json.Key("width");
        json.Int(part.m_width);
        json.Key("msd");
        json.Bool(part.m_msd);
        json.Key("firstMix");
        json.Int(part.m_firstMix);
        json.Key("mixCount");
        json.Int(part.m_mixCount);
        json.EndObject();
    }
    json.EndArray();
}

void WriteModel(CJsonWriter& json, const CHMMModel& model)
{
    json.BeginObject();
    json.Key("name");
    json.String(model.m_name);
    // Written only for a damaged model, so an intact model's object has no "damaged" key.
    if (model.m_damaged) {
        json.Key("damaged");
        json.Bool(true);
    }
    // A negative m_phoneId leaves the key out, so a model with phoneId -1 gets no "phoneId" while
    // one with 3 gets "phoneId": 3.
    if (model.m_phoneId >= 0) {
        json.Key("phoneId");
        json.Int(model.m_phoneId);
    }
    json.Key("states");
    json.BeginArray();
    for (const CHMMState& state : model.m_states) {
        json.BeginObject();
        // "pdf" and "hmmState" are written together, decided by m_pdf alone; a state with m_pdf -1
        // carries neither.
        if (state.m_pdf >= 0) {
            json.Key("pdf");
            json.Int(state.m_pdf);
            json.Key("hmmState");
            json.Int(state.m_hmmState);
        }
        // The order here fixes each state object's key order: pdf, hmmState, fullCovariance,
        // streams, then mixes.
        WriteStreams(json, state);
        WriteMixes(json, state);
        json.EndObject();
    }
    json.EndArray();
    json.Key("transP");
    json.BeginArray();
    // Each row becomes its own array at its own length, so "transP" is an array of arrays, one per
    // row of m_transP.
    for (const CArray<float>& row : model.m_transP)
        json.FloatArray(row.GetData(), row.GetSize());
    json.EndArray();
    json.EndObject();
}

void WriteSet(CJsonWriter& json, const CHMMLook& look, bool exception)
{
    const CHMMModelSet& set = look.m_modelSet;
    json.BeginObject();
    json.Key("result");
    // When loading threw, "result" is the string "exception" instead of the reader's numeric code,
    // so the value's type differs between the two cases.
    if (exception)
        json.String("exception");
    else
        json.Int(look.m_lastLoad.result);
    json.Key("vecSize");
    json.Int(set.m_vecSize);
    // The stream arrays appear only for a set of two or more streams; a one-stream set with widths
    // [39] writes neither "streamWidths" nor "msd".
    if (set.m_streamWidths.GetSize() > 1) {
        json.Key("streamWidths");
        json.BeginArray();
        for (const std::int32_t width : set.m_streamWidths)
            json.Int(width);
        json.EndArray();
        json.Key("msd");
        json.BeginArray();
        // "msd" is padded with 0 up to the number of streams: three stream widths with a one-entry
        // m_streamMsd of [1] give [1, 0, 0], so both arrays always have the same length.
        for (int s = 0; s < set.m_streamWidths.GetSize(); ++s)
            json.Int(s < set.m_streamMsd.GetSize() ? set.m_streamMsd[s] : 0);
        json.EndArray();
    }
    // The format key comes after vecSize and the stream arrays, and only when the set has a
    // non-empty format.
    if (!set.m_format.empty()) {
        json.Key("format");
        json.String(set.m_format);
    }
    json.Key("models");
    json.BeginArray();
    for (const CHMMModel& model : set.m_models)
        WriteModel(json, model);
    json.EndArray();
    json.Key("sharedStates");
    json.BeginArray();
    // Names are looked up with the same index as the shared states, so m_sharedStateNames must
    // hold at least as many entries as m_sharedStates.
    for (int i = 0; i < set.m_sharedStates.GetSize(); ++i) {
        json.BeginObject();
        json.Key("name");
        json.String(set.m_sharedStateNames[i]);
        WriteStreams(json, set.m_sharedStates[i]);
        WriteMixes(json, set.m_sharedStates[i]);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    // Flushed once the closing brace is out, so the whole JSON reaches stdout before RunDump
    // writes the stop text to stderr.
    json.Flush();
}

} // namespace

int RunDump(int argc, char** argv)
{
    const char* file = nullptr;
    CHMMLook look;
    CCliLoad load;
    // StartCommand parses the arguments through the lambda, loads FILE into look and fills load; a
    // returned value ends the command at once with that status, and nothing is written on stdout.
    if (const std::optional<int> end = StartCommand(
            argc, argv, kDumpUsage, [&file](int n, char** args) { return ParseOneFile("dump", n, args, &file); },
            file, look, &load))
        return *end;
    CJsonWriter json(stdout);
    WriteSet(json, look, load.exception);
    // The JSON is still written after a partial read, so the models read up to the stop are
    // dumped; the stop text goes to stderr only when the status is not kExitOk and there is a text
    // to show.
    const std::string stop = StopText(look);
    if (load.status != kExitOk && !stop.empty())
        std::fprintf(stderr, "zorvel-cli: %s: %s\n", file, stop.c_str());
    // The exit status is the load's status, so a file that broke part way still exits non-zero
    // even though JSON was written.
    return load.status;
}
