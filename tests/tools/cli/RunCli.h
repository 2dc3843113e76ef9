// Running the built zorvel-cli from a test and collecting what it printed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

struct CliRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs zorvel-cli with args (shell words); its stderr goes through a file in dir.
inline CliRun RunCli(const std::string& args, const std::filesystem::path& dir)
{
    const std::filesystem::path errFile = dir / "stderr.txt";
    const std::string cmd = std::string("'") + ZORVEL_CLI + "' " + args + " 2>'" + errFile.string() + "'";
    CliRun run;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return run;
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        run.out.append(buf, n);
    const int raw = pclose(p);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::stringstream ss;
    ss << std::ifstream(errFile).rdbuf();
    run.err = ss.str();
    return run;
}
