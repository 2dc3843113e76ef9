// Running the built zorvel-cli from a test and collecting what it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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

// A folder of each test's own in the temp folder (prefix, the process id and
// the test's name), removed after the test; files written there and
// zorvel-cli run with it.
class CCliFolderTest : public testing::Test {
protected:
    explicit CCliFolderTest(std::string prefix) : m_prefix(std::move(prefix)) {}
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
                / (m_prefix + std::to_string(::getpid()) + "-"
                   + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string();
    }
    CliRun Cli(const std::string& args) { return RunCli(args, m_dir); }

    std::filesystem::path m_dir;

private:
    std::string m_prefix;
};
