// Replays a fuzz target's corpus: feeds every file of the folders (or the
// files) named on the command line to LLVMFuzzerTestOneInput, in name order.
// Built with the normal compiler, so the test suite runs every corpus in the
// normal and the sanitizer builds. Fails when it finds no input at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

// The regular files named by arg: the file itself, or a folder's files.
std::vector<fs::path> Inputs(const char* arg)
{
    std::vector<fs::path> files;
    const fs::path p(arg);
    if (fs::is_directory(p)) {
        for (const fs::directory_entry& e : fs::directory_iterator(p))
            if (e.is_regular_file())
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(p)) {
        files.push_back(p);
    }
    return files;
}

std::vector<std::uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& file : Inputs(argv[i])) {
            std::printf("%s\n", file.string().c_str());
            std::fflush(stdout);
            const std::vector<std::uint8_t> data = Bytes(file);
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++count;
        }
    }
    std::printf("%d inputs replayed\n", count);
    return count > 0 ? 0 : 1;
}
