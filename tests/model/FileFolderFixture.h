// A folder of its own for each test, files written into it, and a model set
// read from them: the fixture of the reader's tests.
#pragma once

#include "model/HMMModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class CFileFolderFixture : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = std::filesystem::temp_directory_path() / ("zorvel-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Writes bytes to a new file of the folder; returns its path.
    std::string Write(const std::string& bytes)
    {
        std::string name = "f";
        name += std::to_string(m_count++);
        const std::filesystem::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    int Read(const std::string& text) { return m_set.ReadDefinitions(Write(text).c_str(), &m_report); }
    int ReadFile(const std::string& path) { return m_set.ReadDefinitions(path.c_str(), &m_report); }

    std::filesystem::path m_dir;
    int m_count = 0;
    CHMMModelSet m_set;
    CReadReport m_report;
};
