// zorvel-cli diff [-H MACROS]... A [-H MACROS]... B: what changed from set A
// to set B, state by state, as a ranked table or as JSON.
#include "Commands.h"

#include "Args.h"
#include "Json.h"
#include "Load.h"

#include "analysis/HMMLook.h"
#include "analysis/SetDiff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Printed alone for --help; the JSON keys it lists are the ones WriteJson and WriteState write.
const char kDiffUsage[] =
    "Usage: zorvel-cli diff [-H MACROS]... A [-H MACROS]... B [--grid G] [--top N] [--json]\n"
    "Compares model set B with model set A (two training passes, say). Each -H\n"
    "reads a macros file before the definition file that follows it: those\n"
    "before A belong to A, those between A and B to B.\n"
    "Models are matched by name and occurrence (the second \"aa\" of A with the\n"
    "second \"aa\" of B), their states by number, and the states are ranked by:\n"
    "  divergence      symmetric Kullback-Leibler divergence KL(A||B) + KL(B||A)\n"
    "                  of the two states' one-dimensional marginal densities,\n"
    "                  summed over the dimensions; each marginal computed on a\n"
    "                  grid of G points (default 256) spanning both states'\n"
    "                  components (mean -/+ 5 standard deviations) and\n"
    "                  normalised over it; 0 for identical states\n"
    "  mean shift      largest |mean B - mean A| / standard deviation of A over\n"
    "                  the dimensions (the mixtures' own mean and variance)\n"
    "  variance ratio  mixture variance B / A where it is furthest from 1\n"
    "  weight change   largest change of a component weight (same index)\n"
    "A measure that cannot be computed (no component with a positive weight and\n"
    "variance) shows as \"-\" (\"nan\" in JSON) and ranks last. Models in one set\n"
    "only, and models whose state counts differ, are listed after the table.\n"
    "--top N shows the N highest ranked states (all by default); --json writes\n"
    "{\"a\": {\"file\", \"result\", \"models\"}, \"b\": {...}, \"gridSize\", \"divergence\",\n"
    "\"states\": [{\"rank\", \"model\", \"occurrence\", \"modelA\", \"modelB\", \"state\",\n"
    "\"divergence\", \"meanShift\", \"meanShiftDim\", \"varianceRatio\",\n"
    "\"varianceRatioDim\", \"weightChange\", \"mixesA\", \"mixesB\"}], \"onlyA\": [{\"model\",\n"
    "\"occurrence\", \"index\"}], \"onlyB\": [...], \"stateCounts\": [{\"model\",\n"
    "\"occurrence\", \"statesA\", \"statesB\"}]} (dimensions count from 0).\n"
    "Exit status: 0 when both sets were read without error, 1 when a reader\n"
    "stopped with an error (what was read is still compared) or the vector\n"
    "sizes differ (nothing compared), 2 for a usage error or an unreadable file.\n";

// Printed in the table header and written as the JSON "divergence" value, so both outputs name the
// measure the same way.
const char kDivergenceName[] = "symmetric KL of the dimensions' marginals on the grid, summed";

struct DiffArgs {
    // Index 0 of macros and file belongs to A, index 1 to B.
    std::vector<std::string> macros[2];
    const char* file[2] = {nullptr, nullptr};
    // ParseArgs replaces this default only with a --grid value of at least 2 and at most
    // kMaxGridSize.
    int gridSize = kDefaultDiffGrid;
    // -1 means no limit, in which case Shown returns every state.
    int top = -1;
    bool json = false;
};

// Fills args from the command line; 0, or the exit status of a usage error.
int ParseArgs(int argc, char** argv, DiffArgs* args)
{
    // files counts the definition files seen so far; pending collects -H files until the next file
    // claims them.
    int files = 0;
    std::vector<std::string> pending;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-H") == 0) {
            if (i + 1 >= argc)
                return UsageError("diff", "-H needs a macros file");
            // An -H after both files has no file to belong to, so it is refused rather than
            // dropped.
            if (files == 2)
                return UsageError("diff", "-H after B: give it before the file it belongs to");
            // The ++i consumes the macros file name so it is not read again as a file or an
            // option.
            pending.emplace_back(argv[++i]);
        } else if (const char* g = OptionValue(argc, argv, &i, "--grid")) {
            if (!ParseInt(g, &args->gridSize) || args->gridSize < 2 || args->gridSize > kMaxGridSize)
                return UsageError("diff", "--grid needs a whole number from 2 to 65536");
        } else if (const char* t = OptionValue(argc, argv, &i, "--top")) {
            if (!ParseInt(t, &args->top) || args->top < 0)
                return UsageError("diff", "--top needs a whole number of at least 0");
        } else if (std::strcmp(argv[i], "--json") == 0) {
            args->json = true;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return UsageError("diff", (std::string("unknown option ") + argv[i]).c_str());
        } else if (files < 2) {
            // swap hands the collected -H files to this side, and the clear makes sure pending
            // starts empty for the next side.
            args->macros[files].swap(pending);
            pending.clear();
            args->file[files++] = argv[i];
        } else {
            return UsageError("diff", "expects exactly two files, A and B");
        }
    }
    if (files < 2)
        return UsageError("diff", files == 0 ? "missing A and B" : "missing B");
    return 0;
}

// "-" for not-a-number, else the value with digits after the point.
std::string Number(double value, int digits)
{
    if (std::isnan(value))
        return "-";
    char buf[64];
    // The precision comes from digits, so 1.5 with digits 3 prints "1.500".
    std::snprintf(buf, sizeof buf, "%.*f", digits, value);
    return buf;
}

std::string WithDim(double value, int dim, int digits)
{
    // A negative dim means there is no dimension to name; otherwise the dimension follows in
    // parentheses, as in "2.500 (3)".
    return dim < 0 ? Number(value, digits) : Number(value, digits) + " (" + std::to_string(dim) + ")";
}

std::string Named(const std::string& model, int occurrence)
{
    // The first occurrence shows only the name; the third "aa" prints as "aa #3".
    return occurrence > 1 ? model + " #" + std::to_string(occurrence) : model;
}

std::size_t Shown(const CSetDiff& diff, int top)
{
    // A top larger than the number of states is capped to it, and top 0 shows none.
    return top < 0 ? diff.states.size() : std::min(diff.states.size(), static_cast<std::size_t>(top));
}

void PrintTable(const CSetDiff& diff, const DiffArgs& args, const CHMMLook (&looks)[2])
{
    // One header line per side gives its file and its model count.
    for (int side = 0; side < 2; ++side)
        std::printf("%c: %s (%d models)\n", side == 0 ? 'A' : 'B', args.file[side],
                    looks[side].m_modelSet.m_models.GetSize());
    std::printf("divergence: %s, %d grid points\n\n", kDivergenceName, args.gridSize);
    std::printf("%5s  %-16s %5s  %10s  %-14s  %-16s  %6s  %s\n", "rank", "model", "state", "divergence",
                "mean shift", "variance ratio", "weight", "components");
    const std::size_t shown = Shown(diff, args.top);
    for (std::size_t r = 0; r < shown; ++r) {
        const CRankedState& s = diff.states[r];
        // The component count shows "4 -> 6" when the two states differ, and just "4" when they
        // are equal.
        const std::string mixes = std::to_string(s.diff.mixesA) + (s.diff.mixesA == s.diff.mixesB
            ? std::string() : " -> " + std::to_string(s.diff.mixesB));
        std::printf("%5zu  %-16s %5d  %10s  %-14s  %-16s  %6s  %s\n", r + 1, Named(s.model, s.occurrence).c_str(),
                    s.state, Number(s.diff.divergence, 4).c_str(),
                    WithDim(s.diff.meanShift, s.diff.meanShiftDim, 3).c_str(),
                    WithDim(s.diff.varianceRatio, s.diff.varianceRatioDim, 3).c_str(),
                    Number(s.diff.weightChange, 3).c_str(), mixes.c_str());
    }
    // When --top cut the list, the rest are counted; for example, 10 shown of 25 prints "(15 more
    // states)".
    if (shown < diff.states.size())
        std::printf("(%zu more states)\n", diff.states.size() - shown);
    const std::vector<CModelOnly>* only[2] = {&diff.onlyA, &diff.onlyB};
    for (int side = 0; side < 2; ++side) {
        if (only[side]->empty())
            continue;
        std::printf("\nmodels only in %c:", side == 0 ? 'A' : 'B');
        for (const CModelOnly& m : *only[side])
            std::printf(" %s", Named(m.model, m.occurrence).c_str());
        std::printf("\n");
    }
    if (!diff.stateCounts.empty()) {
        std::printf("\nstate counts differ (the first states compared):");
        for (const CStateCountChange& c : diff.stateCounts)
            std::printf(" %s %d -> %d", Named(c.model, c.occurrence).c_str(), c.statesA, c.statesB);
        std::printf("\n");
    }
}

using IntMembers = std::initializer_list<std::pair<const char*, long long>>;

// Each key with its integer value, in order.
void WriteInts(CJsonWriter& json, IntMembers ints)
{
    for (const auto& [key, value] : ints) {
        json.Key(key);
        // Int takes an int64_t, so each long long value is passed through unchanged.
        json.Int(value);
    }
}

// An object of a name (under nameKey) followed by integers.
void WriteNamed(CJsonWriter& json, const char* nameKey, std::string_view name, IntMembers ints)
{
    json.BeginObject();
    json.Key(nameKey);
    json.String(name);
    WriteInts(json, ints);
    json.EndObject();
}

void WriteOnly(CJsonWriter& json, const char* key, const std::vector<CModelOnly>& models)
{
    json.Key(key);
    json.BeginArray();
    for (const CModelOnly& m : models)
        WriteNamed(json, "model", m.model, {{"occurrence", m.occurrence}, {"index", m.index}});
    json.EndArray();
}

void WriteState(CJsonWriter& json, const CRankedState& s, std::size_t rank)
{
    json.BeginObject();
    json.Key("model");
    json.String(s.model);
    // Ranks count from 1, as in the table.
    WriteInts(json, {{"rank", static_cast<long long>(rank)}, {"occurrence", s.occurrence}, {"modelA", s.modelA},
                     {"modelB", s.modelB}, {"state", s.state}});
    json.Key("divergence");
    json.Double(s.diff.divergence);
    json.Key("meanShift");
    json.Double(s.diff.meanShift);
    json.Key("meanShiftDim");
    json.Int(s.diff.meanShiftDim);
    json.Key("varianceRatio");
    json.Double(s.diff.varianceRatio);
    json.Key("varianceRatioDim");
    json.Int(s.diff.varianceRatioDim);
    json.Key("weightChange");
    json.Double(s.diff.weightChange);
    json.Key("mixesA");
    json.Int(s.diff.mixesA);
    json.Key("mixesB");
    json.Int(s.diff.mixesB);
    json.EndObject();
}

void WriteJson(const CSetDiff& diff, const DiffArgs& args, const CHMMLook (&looks)[2])
{
    CJsonWriter json(stdout);
    json.BeginObject();
    for (int side = 0; side < 2; ++side) {
        json.Key(side == 0 ? "a" : "b");
        // Each side's last load result is written even when it was an error, since the comparison
        // still runs.
        WriteNamed(json, "file", args.file[side],
                   {{"result", looks[side].m_lastLoad.result}, {"models", looks[side].m_modelSet.m_models.GetSize()}});
    }
    json.Key("gridSize");
    json.Int(args.gridSize);
    json.Key("divergence");
    json.String(kDivergenceName);
    json.Key("states");
    // The states are written in rank order and cut to --top in the same way as the table.
    json.BeginArray();
    const std::size_t shown = Shown(diff, args.top);
    for (std::size_t r = 0; r < shown; ++r)
        WriteState(json, diff.states[r], r + 1);
    json.EndArray();
    WriteOnly(json, "onlyA", diff.onlyA);
    WriteOnly(json, "onlyB", diff.onlyB);
    json.Key("stateCounts");
    json.BeginArray();
    for (const CStateCountChange& c : diff.stateCounts)
        WriteNamed(json, "model", c.model, {{"occurrence", c.occurrence}, {"statesA", c.statesA}, {"statesB", c.statesB}});
    json.EndArray();
    json.EndObject();
    // Flush adds the final newline and writes the whole document, so the writer's destructor has
    // nothing left to write.
    json.Flush();
}

} // namespace

int RunDiff(int argc, char** argv)
{
    // --help is honoured only as the sole argument; anywhere else ParseArgs rejects it as an
    // unknown option.
    if (argc == 1 && std::strcmp(argv[0], "--help") == 0) {
        std::fputs(kDiffUsage, stdout);
        return kExitOk;
    }
    DiffArgs args;
    if (const int usage = ParseArgs(argc, argv, &args))
        return usage;
    CHMMLook looks[2];
    int status = kExitOk;
    for (int side = 0; side < 2; ++side) {
        // The macros list is reset before each side's load, so A's -H files are never read for B.
        SetMacroFiles(args.macros[side]);
        const CCliLoad load = LoadForCli(looks[side], args.file[side]);
        // An unreadable file ends the command at once with LoadForCli's status, so B is not loaded
        // when A fails this way.
        if (!load.loaded)
            return load.status;
        // A read error is reported but does not stop the command: the comparison runs on what was
        // read, and the exit status becomes 1.
        if (load.status != kExitOk) {
            const std::string stop = StopText(looks[side]);
            std::fprintf(stderr, "zorvel-cli diff: %s: %s\n", args.file[side],
                         load.exception ? "invalid argument" : stop.c_str());
            status = kExitReadError;
        }
    }
    // The sizes are read after both loads, including loads that stopped with an error.
    const int vecA = looks[0].m_modelSet.m_vecSize;
    const int vecB = looks[1].m_modelSet.m_vecSize;
    // When the vector sizes differ nothing is compared, and the status is 1 even if both reads
    // were clean.
    if (vecA != vecB) {
        std::fprintf(stderr, "zorvel-cli diff: the vector sizes differ (A %d, B %d): nothing to compare\n",
                     vecA, vecB);
        return kExitReadError;
    }
    // ParseArgs has already checked that gridSize lies between 2 and kMaxGridSize.
    const CSetDiff diff = DiffSets(looks[0].m_modelSet, looks[1].m_modelSet, args.gridSize);
    if (args.json)
        WriteJson(diff, args, looks);
    else
        PrintTable(diff, args, looks);
    // status carries a read error from either side through to the exit, even after a successful
    // comparison.
    return status;
}
