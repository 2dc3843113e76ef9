// zorvel-cli page FILE [--model M | --all] [--grid G] [--invert] [--no-means]
// [--size WxH] -o OUT: the model page drawn by the same code as the viewer's,
// on a 32-bit surface, written as PNG (or BMP for a name ending in .bmp).
#include "Commands.h"

#include "Args.h"
#include "Load.h"

#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/File.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char kPageUsage[] =
    "Usage: zorvel-cli page FILE [--model M | --all] [--grid G] [--invert]\n"
    "                       [--no-means] [--size WxH] -o OUT\n"
    "Draws the page of model M (an index, or the first model of that name;\n"
    "default 0) as the viewer shows it, white text on black (--invert: the\n"
    "inverted colours; --no-means: no mean ticks) at G grid points (default 256),\n"
    "on a surface that holds the whole page unless --size is given, and writes\n"
    "it to OUT as PNG, or as BMP when OUT ends in .bmp. With --all, OUT is a\n"
    "folder and one PNG per model is written into it, named like 007_aa.png.\n";

constexpr int kMaxSide = 32767;  // larger pages need --size

struct PageArgs {
    const char* file = nullptr;
    const char* model = nullptr;  // nullptr: model 0
    const char* out = nullptr;
    bool all = false;
    bool invert = false;
    bool noMeans = false;
    int gridSize = 256;
    int width = 0;  // 0: the whole page
    int height = 0;
};

// "WxH" with both sides from 1 to kMaxSide.
bool ParseSize(const char* text, int* width, int* height)
{
    const char* x = std::strchr(text, 'x');
    if (x == nullptr)
        return false;
    const std::string w(text, x);
    return ParseInt(w.c_str(), width) && ParseInt(x + 1, height) && *width >= 1 && *height >= 1
        && *width <= kMaxSide && *height <= kMaxSide;
}

int ParseFlag(const char* arg, PageArgs* args)
{
    if (std::strcmp(arg, "--all") == 0)
        args->all = true;
    else if (std::strcmp(arg, "--invert") == 0)
        args->invert = true;
    else if (std::strcmp(arg, "--no-means") == 0)
        args->noMeans = true;
    else
        return UsageError("page", (std::string("unknown option ") + arg).c_str());
    return 0;
}

int ParseArgs(int argc, char** argv, PageArgs* args)
{
    for (int i = 0; i < argc; ++i) {
        if (const char* m = OptionValue(argc, argv, &i, "--model")) {
            if (*m == '\0')
                return UsageError("page", "--model needs an index or a name");
            args->model = m;
        } else if (const char* g = OptionValue(argc, argv, &i, "--grid")) {
            if (!ParseInt(g, &args->gridSize) || args->gridSize < 1 || args->gridSize > kMaxGridSize)
                return UsageError("page", "--grid needs a whole number from 1 to 65536");
        } else if (const char* s = OptionValue(argc, argv, &i, "--size")) {
            if (!ParseSize(s, &args->width, &args->height))
                return UsageError("page", "--size needs WxH, each from 1 to 32767");
        } else if (const char* o = OptionValue(argc, argv, &i, "-o")) {
            if (*o == '\0')
                return UsageError("page", "-o needs a file name");
            args->out = o;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            if (const int status = ParseFlag(argv[i], args))
                return status;
        } else if (args->file == nullptr) {
            args->file = argv[i];
        } else {
            return UsageError("page", "expects exactly one FILE");
        }
    }
    if (args->file == nullptr)
        return UsageError("page", "missing FILE");
    if (args->out == nullptr)
        return UsageError("page", "missing -o OUT");
    if (args->all && args->model != nullptr)
        return UsageError("page", "--model and --all exclude each other");
    return 0;
}

bool EndsWithBmp(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".bmp";
}

// The surface as a BMP file through CDIB::WriteTo (data at offset 1078, all
// 256 colour entries, the surface's own 32-bit pixels); false when the file
// cannot be made or written.
bool WriteBmp(CDIBSurface& surface, const std::string& path)
{
    CFile file;
    if (!file.Open(QString::fromLocal8Bit(path.c_str()), CFile::modeCreate | CFile::modeWrite))
        return false;
    const bool written = surface.WriteTo(&file) != FALSE;
    return file.Close() && written;
}

// Draws the page of model index as the view does and writes it to path.
// False (with a message) when the surface cannot be made or the file written.
bool WritePage(CHMMLook& look, const PageArgs& args, int index, const std::string& path)
{
    CPageSettings settings;
    settings.m_selModel = index;
    settings.m_showMeans = !args.noMeans;
    if (args.invert) {
        settings.m_inverted = true;
        settings.m_textColor ^= 0xffffff;
        settings.m_backColor ^= 0xffffff;
    }
    int cx = args.width;
    int cy = args.height;
    if (cx == 0) {
        CDIBSurface probe;
        probe.Create(1, 1, nullptr, 32);
        const CSize extent = ModelPageExtent(look, settings, probe.GetMemDC());
        cx = std::max(extent.cx, 1);
        cy = std::max(extent.cy, 1);
    }
    CDIBSurface surface;
    if (cx > kMaxSide || cy > kMaxSide || !surface.Create(cx, cy, nullptr, 32)) {
        std::fprintf(stderr, "zorvel-cli page: a %d x %d page cannot be made; use --size\n", cx, cy);
        return false;
    }
    CHmmProbPainter painter;
    DrawPage(look, settings, painter, &surface, surface.GetMemDC(), CRect{0, 0, cx, cy});
    if (EndsWithBmp(path)) {
        surface.GetMemDC()->Flush();
        if (!WriteBmp(surface, path)) {
            std::fprintf(stderr, "zorvel-cli page: cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    }
    const QImage image = surface.ToImage().convertToFormat(QImage::Format_RGB888);
    const char* format = EndsWithBmp(path) ? "BMP" : "PNG";
    if (!image.save(QString::fromLocal8Bit(path.c_str()), format)) {
        std::fprintf(stderr, "zorvel-cli page: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A model name made safe as part of a file name: only [A-Za-z0-9._+-],
// never "." or ".." alone, at most 100 bytes.
std::string SafeName(const std::string& name)
{
    std::string safe;
    for (const char c : name.substr(0, 100)) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '+' || c == '-';
        safe += ok ? c : '_';
    }
    if (safe.empty() || safe == "." || safe == "..")
        safe = std::string(safe.empty() ? 1 : safe.size(), '_');
    return safe;
}

int WriteAll(CHMMLook& look, const PageArgs& args)
{
    const std::filesystem::path folder(args.out);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "zorvel-cli page: %s is not a folder that can be made\n", args.out);
        return kExitUsage;
    }
    for (int i = 0; i < look.m_modelSet.m_models.GetSize(); ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%03d_", i);
        const std::string file = prefix + SafeName(look.m_modelSet.m_models[i].m_name) + ".png";
        if (!WritePage(look, args, i, (folder / file).string()))
            return kExitUsage;
    }
    return kExitOk;
}

// Qt's offscreen platform when no display is named.
void ChoosePlatform()
{
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || *v == '\0';
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Qt's notes about its own set-up (a missing runtime folder and the like)
// are not the command's business; real warnings still reach stderr.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QStringLiteral("QStandardPaths:")))
        return;
    std::fprintf(stderr, "zorvel-cli: %s\n", text.toLocal8Bit().constData());
}

int Render(CHMMLook& look, const PageArgs& args, int loadStatus)
{
    int index = 0;
    if (args.model != nullptr) {
        index = FindModel(look.m_modelSet, args.model);
        if (index < 0)
            return UsageError("page", (std::string("unknown model ") + args.model).c_str());
    }
    look.m_gridSize = args.gridSize;
    if (args.all) {
        const int status = WriteAll(look, args);
        return status != kExitOk ? status : loadStatus;
    }
    return WritePage(look, args, index, args.out) ? loadStatus : kExitUsage;
}

}  // namespace

int RunPage(int argc, char** argv)
{
    if (argc == 1 && std::strcmp(argv[0], "--help") == 0) {
        std::fputs(kPageUsage, stdout);
        return kExitOk;
    }
    PageArgs args;
    if (const int status = ParseArgs(argc, argv, &args))
        return status;
    CHMMLook look;
    const CCliLoad load = LoadForCli(look, args.file);
    if (!load.loaded)
        return load.status;
    ChoosePlatform();
    qInstallMessageHandler(QuietQt);
    static int qtArgc = 1;
    static char qtName[] = "zorvel-cli";
    static char* qtArgv[] = {qtName, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    int status = load.status;
    try {
        look.PrepareAnalysis();
    } catch (const CInvalidArgException& e) {
        std::fprintf(stderr, "zorvel-cli: %s: analysis failed: %s\n", args.file, e.what());
        status = kExitReadError;
    }
    try {
        const int rendered = Render(look, args, status);
        const std::string stop = StopText(look);
        if (rendered == kExitReadError && !stop.empty())
            std::fprintf(stderr, "zorvel-cli: %s: %s\n", args.file, stop.c_str());
        return rendered;
    } catch (const CInvalidArgException& e) {
        std::fprintf(stderr, "zorvel-cli: %s: drawing failed: %s\n", args.file, e.what());
        return kExitReadError;
    }
}
