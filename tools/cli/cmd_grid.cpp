// zorvel-cli grid FILE [--model M] [--grid G]: the density grids of one model
// as JSON on stdout, after the same analysis as the viewer runs on a load.
#include "Commands.h"

#include "Args.h"
#include "Json.h"
#include "Load.h"

#include "analysis/HMMLook.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The usage text handed to StartCommand, kept in step with the keys and layouts that WriteGrids
// and WriteState emit.
const char kGridUsage[] =
    "Usage: zorvel-cli grid FILE [--model M] [--grid G]\n"
    "Computes the value ranges and the density grids of model M (an index, or\n"
    "the first model of that name; default 0) at G grid points (default 256, at\n"
    "most 65536) and writes them as JSON on stdout:\n"
    "{\"result\", \"vecSize\", \"curModel\", \"gridSize\", \"ranges\": [low, high per\n"
    "dimension], \"states\": [{\"numMixes\", \"zeroIdx\": [per dimension],\n"
    "\"meanIdx\": [entry d*K+k], \"grid\": [entry d*G+g]}]}\n"
    "In a set of several streams a component of another stream than dimension\n"
    "d's (or of no dimensions) has meanIdx -1 there.\n"
    "Grids that would take more values than the viewer allows are refused:\n"
    "nothing is written on stdout, the reason goes to stderr and the status is 1.\n";

// The parsed command line; its member defaults are the values used when an option is absent.
struct GridArgs {
    const char* file = nullptr;
    const char* model = nullptr;  // nullptr: the default, model 0
    int gridSize = 256;
};

// Fills args from the command line; 0, or the exit status of a usage error.
int ParseArgs(int argc, char** argv, GridArgs* args)
{
    for (int i = 0; i < argc; ++i) {
        if (const char* m = OptionValue(argc, argv, &i, "--model")) {
            if (*m == '\0')
                return UsageError("grid", "--model needs an index or a name");
            args->model = m;
        } else if (const char* g = OptionValue(argc, argv, &i, "--grid")) {
            // ParseInt must succeed and the value must be at least 1, so "--grid 0" and "--grid
            // abc" both end as usage errors.
            if (!ParseInt(g, &args->gridSize) || args->gridSize < 1)
                return UsageError("grid", "--grid needs a whole number of at least 1");
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return UsageError("grid", (std::string("unknown option ") + argv[i]).c_str());
        } else if (args->file == nullptr) {
            args->file = argv[i];
        } else {
            return UsageError("grid", "expects exactly one FILE");
        }
    }
    // A missing FILE is reported only after the loop, so an option error found earlier is reported
    // first.
    return args->file == nullptr ? UsageError("grid", "missing FILE") : 0;
}

void WriteState(CJsonWriter& json, CHMMLook& look, int s)
{
    // The dimension count is taken from the state's own zero-index array, not from the set's
    // m_vecSize.
    const int vecSize = look.m_zeroIdxes[s].GetSize();
    // The meanIdx entries are flattened dimension-major, one per dimension and component: with 4
    // components, dimension 2's component 1 is entry 2*4+1 = 9.
    const CStateMeanIdxes& means = look.m_meanIdxes[s];
    json.BeginObject();
    json.Key("numMixes");
    json.Int(means.m_numMixes);
    json.Key("zeroIdx");
    json.BeginArray();
    for (int d = 0; d < vecSize; ++d)
        json.Int(look.GetZeroIdx(s, d));
    json.EndArray();
    json.Key("meanIdx");
    json.BeginArray();
    // A component of another stream than the dimension's holds no mean there: -1.
    for (int d = 0; d < vecSize; ++d)
        for (int k = 0; k < means.m_numMixes; ++k)
            json.Int(look.GetMeanIdx(s, d, k));
    json.EndArray();
    json.Key("grid");
    int gridSize = 0;
    // GetStateGrid reports the grid size through its out-parameter; the array written holds
    // gridSize values per dimension, d*G+g, so G = 256 and 39 dimensions give 9984 floats.
    const float* grid = look.GetStateGrid(s, &gridSize);
    json.FloatArray(grid, gridSize * vecSize);
    json.EndObject();
}

void WriteGrids(CJsonWriter& json, CHMMLook& look, bool exception)
{
    json.BeginObject();
    json.Key("result");
    if (exception)
        json.String("exception");
    else
        json.Int(look.m_lastLoad.result);
    json.Key("vecSize");
    json.Int(look.m_modelSet.m_vecSize);
    json.Key("curModel");
    json.Int(look.m_curModel);
    json.Key("gridSize");
    json.Int(look.m_gridSize);
    json.Key("ranges");
    json.FloatArray(look.m_ranges.GetData(), look.m_ranges.GetSize());
    json.Key("states");
    json.BeginArray();
    // One state object is written per computed grid, so the "states" array follows what
    // ComputeGrid left in m_grids.
    for (int s = 0; s < look.m_grids.GetSize(); ++s)
        WriteState(json, look, s);
    json.EndArray();
    json.EndObject();
    json.Flush();
}

} // namespace

int RunGrid(int argc, char** argv)
{
    GridArgs args;
    CHMMLook look;
    CCliLoad load;
    // A value from StartCommand (a usage error or a failed load) ends the command with that status
    // before any analysis is done.
    if (const std::optional<int> end = StartCommand(
            argc, argv, kGridUsage, [&args](int n, char** a) { return ParseArgs(n, a, &args); }, args.file, look, &load))
        return *end;
    try {
        // PrepareAnalysis runs before the model lookup and ComputeGrid, and m_curModel and
        // m_gridSize are set before ComputeGrid, which works from them.
        look.PrepareAnalysis();
        if (args.model != nullptr) {
            const int model = FindModel(look.m_modelSet, args.model);
            // A name or index FindModel cannot match is a usage error, and nothing goes to stdout.
            if (model < 0)
                return UsageError("grid", (std::string("unknown model ") + args.model).c_str());
            look.m_curModel = model;
        } else {
            // The current model is set to 0 explicitly when --model is not given, as the usage
            // text states.
            look.m_curModel = 0;
        }
        look.m_gridSize = args.gridSize;
        // A refusal is reported only while m_curModel indexes an existing model: the refusal text,
        // status 1, nothing on stdout. A non-zero result with the index out of range, as in an
        // empty set, falls through and the JSON is still written.
        if (look.ComputeGrid() != 0 && look.m_curModel < look.m_modelSet.m_models.GetSize()) {
            std::fprintf(stderr, "zorvel-cli: %s: model %d (%s): grids refused: %s\n", args.file,
                         look.m_curModel, look.m_modelSet.m_models[look.m_curModel].m_name.c_str(),
                         look.GridRefusal(look.m_curModel).c_str());
            return kExitReadError;
        }
    } catch (const CInvalidArgException& e) {
        std::fprintf(stderr, "zorvel-cli: %s: analysis failed: %s\n", args.file, e.what());
        return kExitReadError;
    }
    CJsonWriter json(stdout);
    WriteGrids(json, look, load.exception);
    const std::string stop = StopText(look);
    if (load.status != kExitOk && !stop.empty())
        std::fprintf(stderr, "zorvel-cli: %s: %s\n", args.file, stop.c_str());
    return load.status;
}
