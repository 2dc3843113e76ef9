#include "platform/core/WriteGuard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A model file shows what it is long before this.
constexpr std::size_t kLookedAt = 1u << 20;

// Keywords a model file may open with instead of a macro: an HTK file of
// one model or options, and the objects Kaldi writes first.
struct COpening {
    std::string_view keyword;
    EModelContent content;
};
constexpr std::array<COpening, 9> kOpenings{{
    {"BEGINHMM", EModelContent::HtkText},
    {"VECSIZE", EModelContent::HtkText},
    {"STREAMINFO", EModelContent::HtkText},
    {"HMMSETID", EModelContent::HtkText},
    {"TRANSITIONMODEL", EModelContent::Kaldi},
    {"DIAGGMM", EModelContent::Kaldi},
    {"FULLGMM", EModelContent::Kaldi},
    {"NNET", EModelContent::Kaldi},
    {"NNET3", EModelContent::Kaldi},
}};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// HTK's binary form writes a keyword as ":" and a code byte that is never text.
bool IsBinaryCode(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b < 32 && c != '\n' && c != '\r' && c != '\t') || b >= 127;
}

// The model kind of "<WORD>" at the start of text, WORD one of the opening
// keywords in any case; None for anything else.
EModelContent OpeningKeyword(std::string_view text)
{
    if (text.size() < 3 || text[0] != '<')
        return EModelContent::None;
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos || close < 2)
        return EModelContent::None;
    std::string word(text.substr(1, close - 1));
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const COpening& opening : kOpenings)
        if (opening.keyword == word)
            return opening.content;
    return EModelContent::None;
}

// A macro at the start of a line: "~" and a lower-case kind letter, then
// anything but a letter or digit ("~h \"aa\"", "~o", "~o<VECSIZE>").
bool IsMacroLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i + 1 < line.size() && line[i] == '~' && IsLower(line[i + 1])
        && (i + 2 == line.size() || !IsAlnum(line[i + 2]));
}

bool HasMacroLine(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (IsMacroLine(text.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

bool IsSameFile(const fs::path& a, const std::string& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    const fs::path left = fs::weakly_canonical(a, ec);
    if (ec)
        return false;
    const fs::path right = fs::weakly_canonical(b, ec);
    return !ec && left == right;
}

bool HasSuffixZvl(const fs::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".zvl";
}

const char* ContentReason(EModelContent content)
{
    switch (content) {
    case EModelContent::HtkText: return "holds HMM definitions or macros";
    case EModelContent::HtkBinary: return "holds HMM definitions in HTK's binary form";
    case EModelContent::Kaldi: return "holds a Kaldi model";
    case EModelContent::None: break;
    }
    return nullptr;
}

const char* const kInUse = "is a model file Zorvel reads";
const char* const kNotADocument = "is not a Zorvel document";

// A workspace the viewer saved begins with the word that names its format.
bool IsWorkspaceHead(std::string_view head)
{
    constexpr std::string_view kMagic = "zorvel-workspace";
    return head.size() > kMagic.size() && head.substr(0, kMagic.size()) == kMagic
        && (head[kMagic.size()] == ' ' || head[kMagic.size()] == '\t');
}

// The reason why path (which exists) may not be replaced; nullptr when it may.
const char* Reason(const fs::path& path, EWriteKind kind, const std::vector<std::string>& openFiles)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status))
        return "is a folder";
    const bool inUse = std::any_of(openFiles.begin(), openFiles.end(),
                                   [&path](const std::string& open) { return IsSameFile(path, open); });
    if (!fs::is_regular_file(status)) {
        if (inUse)
            return kInUse;
        // A device or pipe (/dev/stdout) is written, never replaced.
        return kind == EWriteKind::Document ? kNotADocument : nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return inUse ? kInUse : "cannot be read to see whether it holds a model";
    std::string head(kLookedAt, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (const char* reason = ContentReason(ModelContentOf(head.data(), head.size())))
        return reason;
    if (inUse)
        return kInUse;
    if (kind == EWriteKind::Document && !(head.empty() && HasSuffixZvl(path)) && !IsWorkspaceHead(head))
        return kNotADocument;
    return nullptr;
}

}  // namespace

EModelContent ModelContentOf(const char* data, std::size_t size)
{
    const std::string_view text(data, size);
    if (text.size() >= 3 && text.compare(0, 3, std::string_view("\0B<", 3)) == 0)
        return EModelContent::Kaldi;
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    const std::string_view rest = text.substr(first);
    if (rest.size() >= 2 && rest[0] == ':' && IsBinaryCode(rest[1]))
        return EModelContent::HtkBinary;
    if (const EModelContent opening = OpeningKeyword(rest); opening != EModelContent::None)
        return opening;
    if (HasMacroLine(text))
        return EModelContent::HtkText;
    return EModelContent::None;
}

std::string WriteRefusal(const std::string& path, EWriteKind kind, const std::vector<std::string>& openFiles)
{
    std::error_code ec;
    const fs::path target(path);
    if (!fs::exists(fs::symlink_status(target, ec)))
        return {};
    if (!fs::exists(target, ec))
        return {};  // a dangling link: writing makes its target
    const char* reason = Reason(target, kind, openFiles);
    if (reason == nullptr)
        return {};
    return path + " " + reason + ": Zorvel does not replace it";
}
