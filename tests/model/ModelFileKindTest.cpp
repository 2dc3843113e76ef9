// The kind of a model file told by its first bytes: the table of first lines
// shared with the install test, the cut-off of the look, and files on disk.
#include "model/ModelFileKind.h"
#include "tests/model/FirstLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

TEST(ModelFileKind, FirstLines)
{
    for (const FirstLinesCase& c : kFirstLines)
        EXPECT_EQ(SniffModelFile(c.head), c.kind) << c.name;
}

TEST(ModelFileKind, CutHeadsAndWhiteSpace)
{
    EXPECT_EQ(SniffModelFile(""), ModelFileKind::unknown);
    EXPECT_EQ(SniffModelFile("~o"), ModelFileKind::htkText);
    EXPECT_EQ(SniffModelFile("~h"), ModelFileKind::unknown);  // no name could follow
    EXPECT_EQ(SniffModelFile(std::string_view("\0", 1)), ModelFileKind::unknown);
    EXPECT_EQ(SniffModelFile(std::string_view("\0B<Transition", 13)), ModelFileKind::unknown);
    EXPECT_EQ(SniffModelFile("  \n\t<TransitionModel>\n"), ModelFileKind::kaldiText);
    EXPECT_EQ(SniffModelFile("#!MMF!#\n~h \"aa\"\n"), ModelFileKind::htkText);
    EXPECT_EQ(SniffModelFile("# a comment without an end"), ModelFileKind::unknown);
}

// Only the first kModelSniffBytes count: a control byte further on (a
// binary part deep in a text set) does not make the set binary, and a
// header after that many bytes of comments is not seen.
TEST(ModelFileKind, LooksAtTheStartOnly)
{
    std::string text = "~h \"aa\"\n";
    text.append(kModelSniffBytes, ' ');
    text += '\x01';
    EXPECT_EQ(SniffModelFile(text), ModelFileKind::htkText);
    std::string comments;
    while (comments.size() < kModelSniffBytes)
        comments += "# a long header of comments\n";
    EXPECT_EQ(SniffModelFile(comments + "~h \"aa\"\n"), ModelFileKind::unknown);
}

TEST(ModelFileKind, FilesOnDisk)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zorvel_model_file_kind";
    std::filesystem::create_directories(dir);
    for (const FirstLinesCase& c : kFirstLines) {
        const std::filesystem::path path = dir / c.name;
        std::ofstream(path, std::ios::binary).write(c.head.data(), static_cast<std::streamsize>(c.head.size()));
        EXPECT_EQ(SniffModelFileAt(path.c_str()), c.kind) << c.name;
    }
    EXPECT_EQ(SniffModelFileAt((dir / "missing").c_str()), ModelFileKind::unknown);
    EXPECT_EQ(SniffModelFileAt(dir.c_str()), ModelFileKind::unknown);
    std::filesystem::remove_all(dir);
    EXPECT_STREQ(ModelFileKindName(ModelFileKind::kaldiBinary), "Kaldi binary");
}
