// zorvel-cli: reads HTK HMM definition files and reports on them.
#include "Commands.h"
#include "Load.h"
#include "zorvel/Version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kVersion[] = "zorvel-cli " ZORVEL_VERSION;

// Printed to stderr when no command is given or the command is unknown, and to stdout for --help
// or -h.
const char kUsage[] =
    "Usage: zorvel-cli COMMAND FILE [OPTIONS]\n"
    "Reads an HTK HMM definition file (hmmdefs), or a Kaldi GMM model (final.mdl,\n"
    "text or binary, told by its content), and reports on it.\n"
    "\n"
    "Commands:\n"
    "  info FILE    result code with its meaning and line, vector size, models,\n"
    "               shared states, and per model its states and components\n"
    "  dump FILE    the whole model set as JSON on stdout\n"
    "  grid FILE    density grids of a model as JSON\n"
    "  page FILE    a model page as an image\n"
    "  diff A B     what changed from model set A to B, states ranked by how\n"
    "               much they changed (zorvel-cli diff --help for the measures)\n"
    "\n"
    "Options:\n"
    "  -H MACROS    read the macros file MACROS before FILE, as HTK's tools do\n"
    "               (the global options of a set kept beside its hmmdefs);\n"
    "               may be given more than once, read in order; any command\n"
    "               (diff: before A for A, between A and B for B; page --diff:\n"
    "               before FILE for FILE, between FILE and --diff for OTHER)\n"
    "  --phones FILE  the phones.txt that names a Kaldi model's phones (else the\n"
    "               one beside the model, in ../lang/ or data/lang/ is taken;\n"
    "               without one, phones are named \"phone 12\"); any command\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 when the file was read without error; 1 when the reader\n"
    "stopped with a negative code or an invalid-argument error (what was read is\n"
    "still printed); 2 for a usage error or a file that cannot be read.\n";

using Command = int (*)(int, char**);

struct CommandEntry {
    const char* name;
    Command run;
};

// main compares argv[1] exactly against each name in order and runs the first entry that matches.
const CommandEntry kCommands[] = {
    {"info", &RunInfo},
    {"dump", &RunDump},
    {"grid", &RunGrid},
    {"page", &RunPage},
    {"diff", &RunDiff},
};

// Commands that read their own -H options: diff, and page with --diff
// (two sets, each with its macros files).
bool TakesOwnMacros(const char* command, int argc, char** argv)
{
    // diff always reads two sets, so it parses its own -H options; page does so only when a --diff
    // or --diff=OTHER argument follows the command.
    if (std::strcmp(command, "diff") == 0)
        return true;
    if (std::strcmp(command, "page") != 0)
        return false;
    // Starts at 2 to skip the program name and the command.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--diff") == 0 || std::strncmp(argv[i], "--diff=", 7) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // With no command there is nothing to run, so the usage text goes to stderr with the usage
    // exit code.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const char* first = argv[1];
    // --help, -h and --version are recognised only in the first position; after a command they are
    // passed on to it.
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("%s\n", kVersion);
        return kExitOk;
    }
    for (const CommandEntry& c : kCommands) {
        if (std::strcmp(first, c.name) != 0)
            continue;
        // These commands get every argument after the command, untouched, with argc reduced by 2.
        if (TakesOwnMacros(c.name, argc, argv))
            return c.run(argc - 2, argv + 2);
        // -H MACROS and --phones FILE, anywhere after the command, are taken
        // out before it parses the rest.
        std::vector<std::string> macros;
        std::string phones;
        int rest = 0;
        // Kept arguments are moved down in place from argv[2], and rest counts them; because rest
        // never exceeds i - 2, a write never overtakes the read. Example: "info -H m.mmf f.hmm"
        // leaves argv[2] = "f.hmm", rest = 1 and macros = {"m.mmf"}.
        for (int i = 2; i < argc; ++i) {
            // An empty --phones= value is a usage error; a repeated --phones overwrites the
            // earlier value, so the last one counts.
            if (std::strncmp(argv[i], "--phones=", 9) == 0) {
                phones = argv[i] + 9;
                if (phones.empty())
                    return UsageError(c.name, "--phones needs a phones.txt file");
            } else if (std::strcmp(argv[i], "--phones") == 0) {
                if (i + 1 >= argc)
                    return UsageError(c.name, "--phones needs a phones.txt file");
                // The next argument is taken as the file even if it starts with a dash.
                phones = argv[++i];
            } else if (std::strcmp(argv[i], "-H") != 0) {
                argv[2 + rest++] = argv[i];
            } else if (i + 1 < argc) {
                // Macros files are collected in command-line order, the order in which they are
                // read.
                macros.emplace_back(argv[++i]);
            } else {
                return UsageError(c.name, "-H needs a macros file");
            }
        }
        // Both settings are stored before the command runs, so its load can use them.
        SetMacroFiles(std::move(macros));
        SetPhonesFile(std::move(phones));
        return c.run(rest, argv + 2);
    }
    std::fprintf(stderr, "zorvel-cli: unknown command '%s'\n%s", first, kUsage);
    return kExitUsage;
}
