// zorvel-cli info FILE: a summary of the file for a person to read.
#include "Commands.h"
#include "Load.h"

#include "analysis/Floors.h"
#include "analysis/HMMLook.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// The usage text handed to StartCommand, describing what RunInfo prints and in what order.
const char kInfoUsage[] =
    "Usage: zorvel-cli info [-H MACROS]... FILE\n"
    "Prints the reader's result code with its meaning and stop line (a byte offset\n"
    "for a binary file: HTK's -B form or a Kaldi model), the vector\n"
    "size, the parameter kind when the options name one, the number of models\n"
    "and of shared states, and per model its index, name, number of emitting\n"
    "states and components per state (\"(damaged)\" after a model the file breaks\n"
    "in). A line \"N values are not finite: first at line L, model \\\"name\\\"\" follows\n"
    "the result when the file holds nan or infinity (\"at byte B\" in a binary file).\n"
    "-H MACROS reads a macros file first.\n"
    "When a file read gives a variance floor (~v \"varFloor1\"), its size follows,\n"
    "and per model the number of components with a variance at the floor (equal\n"
    "to it, or within one float step) in some dimension and the number of\n"
    "variance values at the floor.\n";

void PrintResult(const CHMMLook& look, const CCliLoad& load)
{
    const CReadReport& r = look.m_lastLoad;
    // The text is printed without its newline; one of the three branches after it ends the line.
    if (load.exception)
        std::printf("result: exception (invalid argument)");
    else
        std::printf("result: %d (%s)", r.result, ReadResultMeaning(r.result));
    // The stop text is printed when there is one. Otherwise a non-negative offset shows a binary
    // read's position, so an offset of 1024 prints ", 1024 bytes", and a negative one falls back
    // to the line count.
    const std::string stop = StopText(look);
    if (!stop.empty())
        std::printf(", %s\n", stop.c_str());
    else if (r.offset >= 0)
        std::printf(", %lld bytes\n", static_cast<long long>(r.offset));
    else
        std::printf(", %d lines\n", r.line);
    // The non-finite line follows the result only when NonFiniteText has something to say.
    const std::string nonFinite = NonFiniteText(r);
    if (!nonFinite.empty())
        std::printf("%s\n", nonFinite.c_str());
}

// "4 6 8": the number of components of each state.
std::string ComponentCounts(const CHMMModel& model)
{
    // Counts are joined with single spaces: states of 4, 6 and 8 components give "4 6 8". A model
    // with no states gives "-", so the table column is never blank.
    std::string s;
    for (const CHMMState& state : model.m_states) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(state.m_mixes.GetSize());
    }
    return s.empty() ? "-" : s;
}

// "  (phone 3, pdfs 4 5 6)" for a Kaldi model; empty for HTK.
std::string PdfList(const CHMMModel& model)
{
    // A negative phone id means there is no pdf list; otherwise phone 3 with states of pdfs 4, 5
    // and 6 gives "  (phone 3, pdfs 4 5 6)".
    if (model.m_phoneId < 0)
        return "";
    std::string s = "  (phone " + std::to_string(model.m_phoneId) + ", pdfs";
    for (const CHMMState& state : model.m_states)
        s += ' ' + std::to_string(state.m_pdf);
    return s + ")";
}

void PrintModels(const CHMMModelSet& set)
{
    std::printf("vector size: %d\n", set.m_vecSize);
    if (!set.m_parmKind.empty())
        std::printf("parameter kind: %s\n", set.m_parmKind.c_str());
    if (!set.m_format.empty())
        std::printf("format: %s (shared states are its pdfs)\n", set.m_format.c_str());
    std::printf("models: %d\n", set.m_models.GetSize());
    std::printf("shared states: %d\n", set.m_sharedStates.GetSize());
    // The table is left out when there are no models, so an empty set prints only the counts.
    if (set.m_models.IsEmpty())
        return;
    // The header's field widths (5, 16 left-aligned, 6) match the row format below, so the columns
    // line up; a name longer than 16 characters pushes its row's later columns right.
    std::printf("\n%5s  %-16s %6s  %s\n", "index", "name", "states", "components per state");
    for (int i = 0; i < set.m_models.GetSize(); ++i) {
        const CHMMModel& model = set.m_models[i];
        std::printf("%5d  %-16s %6d  %s%s%s\n", i, model.m_name.c_str(), model.m_states.GetSize(),
                    ComponentCounts(model).c_str(), PdfList(model).c_str(), model.m_damaged ? "  (damaged)" : "");
    }
}

// With a variance floor: its size, then per model the components with a
// variance at the floor in some dimension and the variance values at it.
void PrintFloors(const CHMMModelSet& set)
{
    // Nothing is printed without a variance floor. With one, its size is printed even when there
    // are no models to count.
    if (set.m_varFloor.IsEmpty())
        return;
    std::printf("\nvariance floor: %d dimensions\n", set.m_varFloor.GetSize());
    if (set.m_models.IsEmpty())
        return;
    std::printf("%5s  %-16s %8s  %s\n", "index", "name", "floored", "values at the floor");
    for (int i = 0; i < set.m_models.GetSize(); ++i) {
        // Each model is counted against the set's single floor; the table keeps the header's
        // widths of 5, 16 and 8.
        const CFloorCount count = CountFloored(set, set.m_models[i]);
        std::printf("%5d  %-16s %8d  %d\n", i, set.m_models[i].m_name.c_str(), count.components, count.values);
    }
}

} // namespace

int RunInfo(int argc, char** argv)
{
    const char* file = nullptr;
    CHMMLook look;
    CCliLoad load;
    if (const std::optional<int> end = StartCommand(
            argc, argv, kInfoUsage, [&file](int n, char** args) { return ParseOneFile("info", n, args, &file); },
            file, look, &load))
        return *end;
    // The order of the output is: the file name, the result lines, the set and model table, then
    // the floor table.
    std::printf("file: %s\n", file);
    PrintResult(look, load);
    PrintModels(look.m_modelSet);
    PrintFloors(look.m_modelSet);
    return load.status;
}
