// Picking the variance floor macros out of a definition file.
#include "model/VarFloor.h"

#include "model/HMMModel.h"
#include "model/HtkBinary.h"
#include "model/LineReader.h"
#include "model/Scanner.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

// Long enough for any line HTK writes: a number is never cut in two.
constexpr int kFloorLineSize = 1 << 16;
// The most values a floor vector may announce (as many as a vector size may be).
constexpr std::int32_t kMaxFloorValues = 1 << 20;

// The stream number of a ~v macro called "varFloorN" on line; 0 when the
// line defines another macro.
int FloorStream(const char* line)
{
    if (line[0] != '~' || (line[1] != 'v' && line[1] != 'V') || line[2] == '~')
        return 0;
    char name[kMaxNameText + 1];
    if (ReadQuotedName(name, line, 2) == 0 || std::strncmp(name, "varFloor", 8) != 0)
        return 0;
    std::int32_t stream = 0;
    int pos = 0;
    const char* digits = name + 8;
    if (*digits < '1' || *digits > '9')
        return 0;
    return ReadInt(&stream, digits, &pos) && digits[pos] == '\0' && stream > 0 ? stream : 0;
}

} // namespace

int ReadVarFloors(const char* path, CHMMModelSet& set)
{
    // A file in HTK's binary form is scanned in its text form.
    std::unique_ptr<CHtkBinarySource> binary;
    if (StartsAsHtkBinary(path))
        binary = std::make_unique<CHtkBinarySource>(path);
    CLineReader in = binary ? CLineReader(*binary, binary->Size()) : CLineReader(path);
    if (!in.IsOpen() || (binary && !binary->Loaded()))
        return -1;
    std::map<int, std::vector<float>> floors;
    int stream = 0;                 // the floor macro being read; 0 outside one
    std::int32_t wanted = -1;       // values its <VARIANCE> announced; -1 before it
    std::vector<float> values;
    // Outside a floor macro only lines that start with '~' matter: the
    // others are passed over in bulk.
    for (;;) {
        if (stream == 0 && !in.SkipToPieceStartingWith('~', kFloorLineSize))
            break;
        const char* line = in.NextInPlace(kFloorLineSize);
        if (line == nullptr)
            break;
        if (line[0] == '~') {
            if (line[1] == 'h' || line[1] == 'H')
                break;  // the models: HTK's tools write the floor before them
            stream = FloorStream(line);
            wanted = -1;
            values.clear();
            continue;
        }
        if (stream == 0)
            continue;
        int pos = 0;
        if (wanted < 0) {
            while (line[pos] != '\0' && static_cast<unsigned char>(line[pos]) <= ' ')
                ++pos;
            if (ReadTagAnyCase(line, &pos) != KW_VARIANCE)
                continue;
            ++pos;
            if (!ReadInt(&wanted, line, &pos) || wanted < 1 || wanted > kMaxFloorValues) {
                stream = 0;
                continue;
            }
        }
        float v = 0.0f;
        while (static_cast<std::int32_t>(values.size()) < wanted && ReadReal(&v, line, &pos))
            values.push_back(v);
        if (static_cast<std::int32_t>(values.size()) == wanted) {
            floors[stream] = values;
            stream = 0;
        }
    }
    if (floors.empty())
        return 0;
    set.m_varFloor.RemoveAll();
    for (const auto& [n, floor] : floors)
        for (const float f : floor)
            set.m_varFloor.Add(f);
    return static_cast<int>(floors.size());
}

bool AtVarianceFloor(float variance, float floor)
{
    if (!(floor > 0.0f) || !std::isfinite(floor))
        return false;
    return variance >= std::nextafter(floor, 0.0f)
        && variance <= std::nextafter(floor, std::numeric_limits<float>::infinity());
}
