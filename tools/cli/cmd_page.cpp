// zorvel-cli page FILE [--model M | --all] [--grid G] [--invert] [--no-means]
// [--no-annotations] [--range dim|group] [--size WxH] [--format png|bmp] [--jobs N]
// [--diff OTHER] -o OUT: the model page drawn by the same code as the viewer's,
// on a 32-bit surface, written as PNG or BMP; with --diff, as the viewer's
// View > Difference draws it.
#include "Commands.h"

#include "Args.h"
#include "Load.h"
#include "PageExport.h"

#include "analysis/HMMLook.h"
#include "platform/core/WriteGuard.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The usage text handed to StartCommand; the limits it names (65536 grid points, sides up to
// 32767, jobs from 1 to 256) are the bounds the parser below enforces.
const char kPageUsage[] =
    "Usage: zorvel-cli page FILE [--model M | --all] [--grid G] [--invert]\n"
    "                       [--no-means] [--no-annotations] [--range dim|group]\n"
    "                       [--size WxH] [--format png|bmp] [--jobs N]\n"
    "                       [[-H MACROS]... --diff OTHER] -o OUT\n"
    "Draws the page of model M (an index, or the first model of that name;\n"
    "default 0) as the viewer shows it, white text on black (--invert: the\n"
    "inverted colours; --no-means: no mean ticks), with state numbers,\n"
    "component counts, expected durations and weight bars above the states,\n"
    "the transition matrix as a grid beside the title and dimension indices\n"
    "under each group (--no-annotations: the bare page) at G grid points\n"
    "(default 256),\n"
    "each strip on its group's range (--range group, the default) or on its\n"
    "own dimension's range (--range dim),\n"
    "on a surface that holds the whole page unless --size is given, and writes\n"
    "it to OUT in the --format given, else as BMP when OUT ends in .bmp and as\n"
    "PNG otherwise. With --all, OUT is a folder and one file per model is\n"
    "written into it, named like 007_aa.png (PNG unless --format bmp), by N\n"
    "threads at once (default: one per processor core); a page that fails is\n"
    "reported with its model, the others are still written and the status is 1.\n"
    "OUT (or a page's file in the folder) is never a file that holds a model\n"
    "or FILE itself: such a file is refused, named on stderr, status 2 (--all:\n"
    "reported as a failed page, status 1).\n"
    "A model whose grids would take more values than the viewer allows gets a\n"
    "page with its title and the reason, which also goes to stderr; status 1.\n"
    "--diff OTHER draws each image as the model's density less the density of\n"
    "the model of the same name and occurrence in OTHER (B = FILE, A = OTHER),\n"
    "both on FILE's ranges and grid: red where B's is larger, white where they\n"
    "are equal, blue where A's is larger, each group row scaled to its largest\n"
    "absolute difference, with a key right of the images. Each -H then belongs\n"
    "to the file after it: before FILE for FILE, between FILE and --diff for\n"
    "OTHER. A model OTHER lacks (or whose state count differs there) gets the\n"
    "ordinary page and a line on stderr (one page: status 1); sets of different\n"
    "vector sizes are not compared (status 1, nothing written).\n";

// Both sides of --size are bounded by this in ParseSize.
constexpr int kMaxSide = kMaxPageSide;  // larger pages need --size
// Caps both --jobs and the core count Jobs finds.
constexpr int kMaxJobs = 256;

struct PageArgs {
    const char* file = nullptr;
    const char* model = nullptr;  // nullptr: model 0
    const char* out = nullptr;
    bool all = false;
    bool invert = false;
    bool noMeans = false;
    bool noAnnotations = false;
    bool rangePerDimension = false;     // --range dim
    std::optional<EPageFormat> format;  // none: from OUT
    int jobs = 0;                       // 0: one per core
    int gridSize = 256;
    int width = 0;  // 0: the whole page
    int height = 0;
    // Null unless --diff was given; both PageOptions and RunPage go by it to decide whether a
    // difference is drawn.
    const char* diff = nullptr;  // --diff OTHER
    // With --diff, the -H files of each side (0 FILE, 1 OTHER).
    std::vector<std::string> macros[2];
    // The --phones path, passed on to SetPhonesFile only when --diff is given.
    std::string phones;
};

// "WxH" with both sides from 1 to kMaxSide.
bool ParseSize(const char* text, int* width, int* height)
{
    // The text is split at its first 'x', so "800x600" gives a width of 800 and a height of 600. A
    // text without an 'x', or either side out of 1..kMaxSide, fails.
    const char* x = std::strchr(text, 'x');
    if (x == nullptr)
        return false;
    const std::string w(text, x);
    return ParseInt(w.c_str(), width) && ParseInt(x + 1, height) && *width >= 1 && *height >= 1
        && *width <= kMaxSide && *height <= kMaxSide;
}

// Handles the options that take no value; any other text starting with '-' that reaches here is an
// unknown option. It returns 0 when the flag is recognised.
int ParseFlag(const char* arg, PageArgs* args)
{
    if (std::strcmp(arg, "--all") == 0)
        args->all = true;
    else if (std::strcmp(arg, "--invert") == 0)
        args->invert = true;
    else if (std::strcmp(arg, "--no-means") == 0)
        args->noMeans = true;
    else if (std::strcmp(arg, "--no-annotations") == 0)
        args->noAnnotations = true;
    else
        return UsageError("page", (std::string("unknown option ") + arg).c_str());
    return 0;
}

int ParseArgs(int argc, char** argv, PageArgs* args)
{
    // -H (present only with --diff, which reads them here) belongs to the
    // definition file after it.
    std::vector<std::string> pending;
    for (int i = 0; i < argc; ++i) {
        // -H is checked first, so its argument is taken as a macros file even when it looks like
        // an option.
        if (std::strcmp(argv[i], "-H") == 0) {
            if (i + 1 >= argc)
                return UsageError("page", "-H needs a macros file");
            // OTHER's macros are taken when --diff is seen, so an -H after it would belong to no
            // file.
            if (args->diff != nullptr)
                return UsageError("page", "-H after --diff OTHER: give it before the file it belongs to");
            // The -H files wait here until the next definition file: "-H a FILE -H b --diff OTHER"
            // gives FILE {a} and OTHER {b}.
            pending.emplace_back(argv[++i]);
        } else if (const char* p = OptionValue(argc, argv, &i, "--phones")) {
            if (*p == '\0')
                return UsageError("page", "--phones needs a phones.txt file");
            args->phones = p;
        } else if (const char* d = OptionValue(argc, argv, &i, "--diff")) {
            // "-H" is refused as --diff's value, so "--diff -H m OTHER" is a usage error rather
            // than an attempt to read a file named "-H".
            if (*d == '\0' || std::strcmp(d, "-H") == 0)
                return UsageError("page", "--diff needs a definition file (its -H go before --diff)");
            if (args->diff != nullptr)
                return UsageError("page", "--diff is given twice");
            // After the swap, pending holds macros[1]'s old contents; clear leaves it empty for
            // the -H files of whatever file follows.
            args->macros[1].swap(pending);
            pending.clear();
            args->diff = d;
        } else if (const char* m = OptionValue(argc, argv, &i, "--model")) {
            if (*m == '\0')
                return UsageError("page", "--model needs an index or a name");
            args->model = m;
        } else if (const char* g = OptionValue(argc, argv, &i, "--grid")) {
            if (!ParseInt(g, &args->gridSize) || args->gridSize < 1 || args->gridSize > kMaxGridSize)
                return UsageError("page", "--grid needs a whole number from 1 to 65536");
        } else if (const char* s = OptionValue(argc, argv, &i, "--size")) {
            if (!ParseSize(s, &args->width, &args->height))
                return UsageError("page", "--size needs WxH, each from 1 to 32767");
        } else if (const char* f = OptionValue(argc, argv, &i, "--format")) {
            if (std::strcmp(f, "png") == 0)
                args->format = EPageFormat::Png;
            else if (std::strcmp(f, "bmp") == 0)
                args->format = EPageFormat::Bmp;
            else
                return UsageError("page", "--format needs png or bmp");
        } else if (const char* r = OptionValue(argc, argv, &i, "--range")) {
            if (std::strcmp(r, "dim") == 0)
                args->rangePerDimension = true;
            else if (std::strcmp(r, "group") == 0)
                args->rangePerDimension = false;
            else
                return UsageError("page", "--range needs dim or group");
        } else if (const char* j = OptionValue(argc, argv, &i, "--jobs")) {
            if (!ParseInt(j, &args->jobs) || args->jobs < 1 || args->jobs > kMaxJobs)
                return UsageError("page", "--jobs needs a whole number from 1 to 256");
        } else if (const char* o = OptionValue(argc, argv, &i, "-o")) {
            if (*o == '\0')
                return UsageError("page", "-o needs a file name");
            args->out = o;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            if (const int status = ParseFlag(argv[i], args))
                return status;
        } else if (args->file == nullptr) {
            // FILE takes the -H files given before it, the same way OTHER does at --diff.
            args->macros[0].swap(pending);
            pending.clear();
            args->file = argv[i];
        } else {
            return UsageError("page", "expects exactly one FILE");
        }
    }
    if (args->file == nullptr)
        return UsageError("page", "missing FILE");
    // Any -H left over came after the last definition file.
    if (!pending.empty())
        return UsageError("page", "-H after the files: give it before the file it belongs to");
    if (args->diff != nullptr) {
        // With --diff, FILE's own -H files and the phones file are registered here, inside the
        // parse step and so before FILE is read.
        SetMacroFiles(args->macros[0]);
        SetPhonesFile(args->phones);
    }
    if (args->out == nullptr)
        return UsageError("page", "missing -o OUT");
    if (args->all && args->model != nullptr)
        return UsageError("page", "--model and --all exclude each other");
    std::error_code ec;
    const std::string out(args->out);
    // OUT is never empty here, since "-o" with an empty value was refused, so back() is safe. A
    // trailing '/' is refused even for a folder that does not yet exist; the error_code form makes
    // is_directory return false instead of throwing on a missing path.
    if (!args->all && (out.back() == '/' || std::filesystem::is_directory(out, ec)))
        return UsageError("page", "-o names a folder; name a file, or use --all");
    return 0;
}

bool EndsWithBmp(const std::string& path)
{
    // Paths under four characters cannot end in ".bmp". The tail is lower-cased by hand so
    // "PAGE.BMP" matches.
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".bmp";
}

// The files the command reads: FILE's macros and FILE, then OTHER's.
std::vector<std::string> AllFilesRead(const PageArgs& args)
{
    // The list feeds the write-refusal check and the page options, so OTHER's -H files and OTHER
    // are included with --diff.
    std::vector<std::string> files = FilesRead(args.file);
    if (args.diff != nullptr) {
        files.insert(files.end(), args.macros[1].begin(), args.macros[1].end());
        files.emplace_back(args.diff);
    }
    return files;
}

// The page options of the arguments; the format from --format, else PNG for
// --all and from OUT's extension for one page. With --diff, the pages are
// differences from other's set.
CPageOptions PageOptions(const PageArgs& args, const CHMMLook* other)
{
    CPageOptions options;
    options.invert = args.invert;
    options.noMeans = args.noMeans;
    options.noAnnotations = args.noAnnotations;
    options.rangePerDimension = args.rangePerDimension;
    options.width = args.width;
    options.height = args.height;
    // --format wins. Otherwise --all always gets PNG, because OUT is a folder there, and a single
    // page gets BMP only when OUT ends in .bmp: "-o out.BMP" gives BMP and "-o out" gives PNG.
    options.format =
        args.format.value_or(!args.all && EndsWithBmp(args.out) ? EPageFormat::Bmp : EPageFormat::Png);
    options.filesRead = AllFilesRead(args);
    // Difference fields are set only when both the other set and --diff are present; A is OTHER
    // and B is FILE.
    if (other != nullptr && args.diff != nullptr) {
        options.diffSet = &other->m_modelSet;
        options.diffNameA = args.diff;
        options.diffNameB = args.file;
    }
    return options;
}

// --jobs, else the cores this process may run on.
int Jobs(const PageArgs& args)
{
    if (args.jobs > 0)
        return args.jobs;
    // sched_getaffinity counts only the cores this process may run on. If it fails,
    // hardware_concurrency, which may be 0, is used instead; the clamp turns 0 into 1 and caps the
    // count at 256.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0
        ? CPU_COUNT(&cores) : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(usable, 1, kMaxJobs);
}

// Every model's page into the folder OUT; 1 when a page failed.
int WriteAll(const CHMMLook& look, const PageArgs& args, const CHMMLook* other)
{
    const std::filesystem::path folder(args.out);
    std::error_code ec;
    // create_directories is given an error_code so it does not throw; whether it worked is judged
    // by the is_directory check after it, so an existing folder passes and a regular file at OUT
    // gives status 2.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "zorvel-cli page: %s is not a folder that can be made\n", args.out);
        return kExitUsage;
    }
    // Progress is shown only when stderr is a terminal, so a redirected stderr gets no progress
    // output.
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    const int failed = WriteAllPages(look, PageOptions(args, other), folder.string(), Jobs(args), progress);
    // Any failed page makes the status 1, while the pages that succeeded are still written.
    return failed > 0 ? kExitReadError : kExitOk;
}

// Qt's offscreen platform when no display is named.
void ChoosePlatform()
{
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || *v == '\0';
    };
    // The offscreen platform is chosen only when QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are
    // all unset or empty, so a platform the user names is kept. This has to run before
    // QGuiApplication is built.
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Qt's notes about its own set-up (a missing runtime folder and the like)
// are not the command's business; real warnings still reach stderr.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug and info messages and every message starting "QStandardPaths:" are dropped; everything
    // else is printed with the command's prefix.
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QStringLiteral("QStandardPaths:")))
        return;
    std::fprintf(stderr, "zorvel-cli: %s\n", text.toLocal8Bit().constData());
}

int Render(CHMMLook& look, const PageArgs& args, int loadStatus, const CHMMLook* other)
{
    int index = 0;
    if (args.model != nullptr) {
        index = FindModel(look.m_modelSet, args.model);
        if (index < 0)
            return UsageError("page", (std::string("unknown model ") + args.model).c_str());
    }
    // The grid size is set before any page is written, for both the --all and the single-page
    // paths.
    look.m_gridSize = args.gridSize;
    if (args.all) {
        const int status = WriteAll(look, args, other);
        // With --all, a failure from WriteAll takes precedence; otherwise the load status is
        // returned.
        return status != kExitOk ? status : loadStatus;
    }
    CPageWriter writer;
    std::string note;
    const std::string error = writer.Write(look, index, PageOptions(args, other), args.out, &note);
    // A grid refusal is checked before the general error, so a refused model is reported with its
    // index and name and exits 1, not 2.
    if (index < look.m_modelSet.m_models.GetSize() && !look.GridRefusal(index).empty()) {
        std::fprintf(stderr, "zorvel-cli page: model %d (%s): %s\n", index,
                     look.m_modelSet.m_models[index].m_name.c_str(), error.c_str());
        return kExitReadError;
    }
    // Any other writer error exits 2.
    if (!error.empty()) {
        std::fprintf(stderr, "zorvel-cli page: %s\n", error.c_str());
        return kExitUsage;
    }
    // A note from the writer, with no error, still makes the status 1.
    if (!note.empty()) {
        std::fprintf(stderr, "zorvel-cli page: %s\n", note.c_str());
        return kExitReadError;
    }
    // On success the load status is returned, so a partially read FILE still exits non-zero.
    return loadStatus;
}

}  // namespace

int RunPage(int argc, char** argv)
{
    PageArgs args;
    CHMMLook look;
    CCliLoad load;
    if (const std::optional<int> end = StartCommand(
            argc, argv, kPageUsage,
            [&args](int n, char** a) {
                // This lambda is StartCommand's parse step, so a refused OUT ends the command with
                // status 2 before FILE is read.
                if (const int status = ParseArgs(n, a, &args))
                    return status;
                // Refused before anything is read: a model file is never written over.
                if (const std::string refusal =
                        args.all ? std::string() : WriteRefusal(args.out, EWriteKind::Picture, AllFilesRead(args));
                    !refusal.empty()) {
                    std::fprintf(stderr, "zorvel-cli page: %s\n", refusal.c_str());
                    return kExitUsage;
                }
                return 0;
            },
            args.file, look, &load))
        return *end;
    // The platform choice and the message handler are installed before QGuiApplication is
    // constructed.
    ChoosePlatform();
    qInstallMessageHandler(QuietQt);
    // Qt keeps the argc reference and argv it is given, so they are static here to outlive app.
    static int qtArgc = 1;
    static char qtName[] = "zorvel-cli";
    static char* qtArgv[] = {qtName, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    // Starts from FILE's load status and can only be raised by OTHER's load or a failed analysis.
    int status = load.status;
    // --diff: OTHER read with its own -H files; sets of other vector sizes
    // are not compared.
    CHMMLook other;
    if (args.diff != nullptr) {
        // OTHER's own -H files are registered before OTHER is loaded.
        SetMacroFiles(args.macros[1]);
        const CCliLoad otherLoad = LoadForCli(other, args.diff);
        // If OTHER could not be loaded at all, its status ends the command and nothing is drawn.
        if (!otherLoad.loaded)
            return otherLoad.status;
        if (otherLoad.status != kExitOk) {
            if (const std::string stop = StopText(other); !stop.empty())
                std::fprintf(stderr, "zorvel-cli: %s: %s\n", args.diff, stop.c_str());
            // The worse of the two load statuses is kept.
            status = std::max(status, otherLoad.status);
        }
        // Sets of different vector sizes are not compared: status 1, and no page is written.
        if (other.m_modelSet.m_vecSize != look.m_modelSet.m_vecSize) {
            std::fprintf(stderr, "zorvel-cli page: %s has vectors of %d values, %s of %d: not compared\n",
                         args.diff, other.m_modelSet.m_vecSize, args.file, look.m_modelSet.m_vecSize);
            return kExitReadError;
        }
    }
    try {
        // A failed analysis is reported and sets status 1, but drawing still goes ahead.
        look.PrepareAnalysis();
    } catch (const CInvalidArgException& e) {
        std::fprintf(stderr, "zorvel-cli: %s: analysis failed: %s\n", args.file, e.what());
        status = kExitReadError;
    }
    try {
        // The other set is passed only with --diff, so PageOptions fills the difference fields
        // only then.
        const int rendered = Render(look, args, status, args.diff != nullptr ? &other : nullptr);
        const std::string stop = StopText(look);
        // FILE's stop text is added only when the render ends with status 1.
        if (rendered == kExitReadError && !stop.empty())
            std::fprintf(stderr, "zorvel-cli: %s: %s\n", args.file, stop.c_str());
        return rendered;
    } catch (const CInvalidArgException& e) {
        // An exception while drawing gives status 1, with the reason on stderr.
        std::fprintf(stderr, "zorvel-cli: %s: drawing failed: %s\n", args.file, e.what());
        return kExitReadError;
    }
}
