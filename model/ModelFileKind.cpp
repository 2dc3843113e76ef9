/*
 * Tells a model file's kind from its first bytes, with no state kept between calls. SniffModelFile
 * cuts the head to kModelSniffBytes and tests in a fixed order: the Kaldi binary mark "\0B", then
 * the Kaldi token after white space, then an HTK macro header after blank and '#' lines. Only a
 * head that passed as HTK is then split into binary or text by its control bytes. SniffModelFileAt
 * feeds it a file's first bytes, and ModelFileKindName names the result.
 */
#include "model/ModelFileKind.h"

#include <cstdio>
#include <memory>

namespace {

constexpr std::string_view kKaldiToken = "<TransitionModel>";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The macro letters an HTK set may begin with.
bool IsLeadingMacro(char c)
{
    switch (c) {
    case 'o': case 'h': case 's': case 't': case 'v': case 'u': case 'm': return true;
    default: return false;
    }
}

// A byte no text file holds: a control byte other than white space.
bool HasControlByte(std::string_view head)
{
    for (const char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 && !IsBlank(c))
            return true;
    }
    return false;
}

// Where the first line that is neither blank nor a comment starts (after
// its leading white space); head.size() when there is none.
std::size_t FirstContent(std::string_view head)
{
    std::size_t pos = 0;
    while (pos < head.size()) {
        while (pos < head.size() && IsBlank(head[pos]))
            ++pos;
        // A line whose first non-blank byte is '#' is a comment, so the scan moves past its '\n';
        // any other byte, or the end, is where content starts.
        if (pos >= head.size() || head[pos] != '#')
            return pos;
        const std::size_t end = head.find('\n', pos);
        if (end == std::string_view::npos)
            return head.size();
        pos = end + 1;
    }
    return pos;
}

bool IsHtkHeader(std::string_view rest)
{
    if (rest.size() < 2 || rest[0] != '~' || !IsLeadingMacro(rest[1]))
        return false;
    // A head that ends right after "~o" still counts, while "~h" with nothing after is no header.
    if (rest.size() == 2)
        return rest[1] == 'o';
    const char next = rest[2];
    // "~o<STREAMINFO>" passes this way, but "~h<" does not.
    return IsBlank(next) || (rest[1] == 'o' && (next == '<' || next == ':'));
}

}  // namespace

ModelFileKind SniffModelFile(std::string_view head)
{
    if (head.size() > kModelSniffBytes)
        head = head.substr(0, kModelSniffBytes);
    // A "\0B" start without the token is unknown at once, without the HTK tests.
    if (head.size() >= 2 && head[0] == '\0' && head[1] == 'B')
        return head.substr(2).starts_with(kKaldiToken) ? ModelFileKind::kaldiBinary : ModelFileKind::unknown;
    std::size_t lead = 0;
    while (lead < head.size() && IsBlank(head[lead]))
        ++lead;
    if (head.substr(lead).starts_with(kKaldiToken))
        return ModelFileKind::kaldiText;
    if (!IsHtkHeader(head.substr(FirstContent(head))))
        return ModelFileKind::unknown;
    // The whole head is searched, comment lines included.
    return HasControlByte(head) ? ModelFileKind::htkBinary : ModelFileKind::htkText;
}

ModelFileKind SniffModelFileAt(const char* path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return ModelFileKind::unknown;
    char buffer[kModelSniffBytes];
    // A short file gives fewer bytes and only those are sniffed; an empty head comes out unknown.
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    return SniffModelFile(std::string_view(buffer, got));
}

const char* ModelFileKindName(ModelFileKind kind)
{
    switch (kind) {
    case ModelFileKind::htkText: return "HTK text";
    case ModelFileKind::htkBinary: return "HTK binary";
    case ModelFileKind::kaldiText: return "Kaldi text";
    case ModelFileKind::kaldiBinary: return "Kaldi binary";
    // This case, and any value outside the enum, falls through to "unknown".
    case ModelFileKind::unknown: break;
    }
    return "unknown";
}
