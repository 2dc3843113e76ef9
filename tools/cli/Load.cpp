/*
 * Runs a load for a subcommand. File-scope globals hold the macros files and the phones file set
 * by the caller, and LoadForCli checks that the phones file, each macros file and the definition
 * file can be read before the reader runs. The resulting CCliLoad's loaded flag separates a file
 * that could not be read from a read that ran. StartCommand chains help, argument parsing and this
 * load.
 */
#include "Load.h"

#include "analysis/HMMLook.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

bool CheckReadable(const std::string& path, std::string* why)
{
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    // A failed status query is reported as "no such file" as well.
    if (ec || !std::filesystem::exists(st)) {
        *why = "no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(st)) {
        *why = std::filesystem::is_directory(st) ? "is a directory" : "not a regular file";
        return false;
    }
    // Opening and closing the file tests that it can be read before the reader runs; when opening
    // fails, strerror gives the reason.
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        *why = std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

namespace {

std::vector<std::string> g_macroFiles;
std::string g_phonesFile;

} // namespace

void SetMacroFiles(std::vector<std::string> files)
{
    g_macroFiles = std::move(files);
}

std::vector<std::string> FilesRead(const char* path)
{
    std::vector<std::string> files = g_macroFiles;
    files.emplace_back(path);
    return files;
}

void SetPhonesFile(std::string file)
{
    g_phonesFile = std::move(file);
}

CCliLoad LoadForCli(CHMMLook& look, const char* path)
{
    CCliLoad load;
    std::string why;
    if (!g_phonesFile.empty() && !CheckReadable(g_phonesFile, &why)) {
        std::fprintf(stderr, "zorvel-cli: cannot read %s: %s\n", g_phonesFile.c_str(), why.c_str());
        return load;
    }
    look.m_phonesFile = g_phonesFile;
    for (const std::string& file : g_macroFiles) {
        if (!CheckReadable(file, &why)) {
            std::fprintf(stderr, "zorvel-cli: cannot read %s: %s\n", file.c_str(), why.c_str());
            return load;
        }
    }
    if (!CheckReadable(path, &why)) {
        std::fprintf(stderr, "zorvel-cli: cannot read %s: %s\n", path, why.c_str());
        return load;
    }
    // loaded is set before the read, so a load that throws still counts as one that ran.
    load.loaded = true;
    try {
        const int result = look.LoadDefinitions(g_macroFiles, path);
        // Any result other than kReadOk becomes kExitReadError.
        load.status = result == kReadOk ? kExitOk : kExitReadError;
    } catch (const CInvalidArgException&) {
        load.exception = true;
        load.status = kExitReadError;
    }
    return load;
}

std::string StopText(const CHMMLook& look)
{
    const CReadReport& r = look.m_lastLoad;
    if (r.reason.empty())
        return "";
    // A non-negative offset is reported by byte; otherwise the line number is used.
    if (r.offset >= 0)
        return "byte " + std::to_string(r.offset) + ": " + r.reason;
    return "line " + std::to_string(r.line) + ": " + r.reason;
}

int UsageError(const char* command, const char* message)
{
    std::fprintf(stderr, "zorvel-cli %s: %s\nTry 'zorvel-cli --help'.\n", command, message);
    return kExitUsage;
}

int ParseOneFile(const char* command, int argc, char** argv, const char** file)
{
    if (argc != 1)
        return UsageError(command, argc == 0 ? "missing FILE" : "expects exactly one FILE");
    *file = argv[0];
    return 0;
}

std::optional<int> StartCommand(int argc, char** argv, const char* usage,
                                const std::function<int(int, char**)>& parse, const char* const& file,
                                CHMMLook& look, CCliLoad* load)
{
    if (argc == 1 && std::strcmp(argv[0], "--help") == 0) {
        std::fputs(usage, stdout);
        return kExitOk;
    }
    // parse returns nonzero for a usage error, and it must set the pointer that file refers to,
    // because file is read only after parse returns.
    if (const int status = parse(argc, argv))
        return status;
    *load = LoadForCli(look, file);
    if (!load->loaded)
        return load->status;
    return std::nullopt;
}
