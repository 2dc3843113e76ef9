// Loading a definition file for a zorvel-cli command, and the exit statuses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CHMMLook;

constexpr int kExitOk = 0;         // the reader's result code was kReadOk
constexpr int kExitReadError = 1;  // a negative code, or the invalid-argument error
constexpr int kExitUsage = 2;      // a usage error, or a path that cannot be read

// What a load gave a command.
struct CCliLoad {
    int status = kExitUsage;  // exit status for the command
    bool loaded = false;      // the reader ran (false: the path could not be read)
    bool exception = false;   // the reader raised the invalid-argument error
};

// True when path exists, is a regular file and can be opened for reading;
// otherwise false with the reason in why.
bool CheckReadable(const std::string& path, std::string* why);

// The macros files (-H FILE, repeatable) that every load reads before its
// definition file, in order.
void SetMacroFiles(std::vector<std::string> files);
// The files a load of path reads: the macros files, then path. No command
// writes over any of them.
std::vector<std::string> FilesRead(const char* path);

// The phones.txt (--phones FILE) that names the phones of a Kaldi model;
// empty: the one beside the model, as the reader finds it.
void SetPhonesFile(std::string file);

// Checks the macros files and path, then loads them into look, catching the
// invalid-argument error. An unreadable file prints "zorvel-cli: cannot read
// PATH: WHY" on stderr.
CCliLoad LoadForCli(CHMMLook& look, const char* path);

// "line N: reason" of the last load ("byte N: reason" for a binary Kaldi
// model), or "" after a clean read.
std::string StopText(const CHMMLook& look);

// Prints the command's usage error on stderr; returns kExitUsage.
int UsageError(const char* command, const char* message);

// Checks that a subcommand's arguments are exactly one FILE and gives it
// through file; 0, or the status of the usage error.
int ParseOneFile(const char* command, int argc, char** argv, const char** file);

// The start that every subcommand shares: "--help" alone prints usage on
// stdout; otherwise parse checks the arguments (0, or the status of a usage
// error) and names the file through file, which is then loaded into look
// (load says how). The exit status when the command ends here (help, a
// usage error, a file that cannot be read); nothing when it goes on.
std::optional<int> StartCommand(int argc, char** argv, const char* usage,
                                const std::function<int(int, char**)>& parse, const char* const& file,
                                CHMMLook& look, CCliLoad* load);
