// The HMM definition file reader: CHMMModelSet::ReadDefinitions.
//
// Line driven. Each line is handled in the current context (top level, or the
// macro kinds o, h and s); a context handler either goes on with the next
// line or hands the same line, from the position, to the context it chose.
// In a model or shared state macro at most one keyword per line is looked
// at, the one at the line's start; a keyword whose vector or matrix rows
// follow keeps the following lines. The global options may stand anywhere
// on their lines, several to a line. Keywords are recognised in any case.
// Keywords act through one small handler each, found in a per-context table.
#include "model/HMMModel.h"
#include "model/HtkBinary.h"
#include "model/LineReader.h"
#include "model/Scanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kLineBufferSize = 5120;

// The line in hand before the first and after the last: empty, with the
// bytes the scanner may read after its NUL.
constexpr char kNoLine[kScanPadding + 1] = {};
static_assert(CLineReader::kReadAhead >= kScanPadding, "the scanner reads ahead of a line's NUL");

// Floats the reader may create beyond one per byte of the file: room for
// every vector a file of this size could give in full, with a margin.
constexpr std::uint64_t kFloatMargin = 4u * 1024u * 1024u;
// A state costs about this many floats' worth of memory when announced.
constexpr std::uint64_t kFloatsPerState = sizeof(CHMMState) / sizeof(float);

enum class Context { Top, Options, Model, Shared, Skip };
enum class StateKind { None, Model, Shared };

// A binary keyword met after a text start: ReadDefinitions then reads the
// file again through its translation (never a reason the caller sees).
const char* const kBinaryReason = "binary model file after a text start";
const char* const kNotModelReason = "not an HTK model file";

// A byte no text file holds: a control byte other than tab, line ends,
// vertical tab and form feed.
bool IsNonTextByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f';
}

bool HasNonTextByte(const char* line)
{
    for (; *line != '\0'; ++line) {
        if (IsNonTextByte(*line))
            return true;
    }
    return false;
}

// HTK's binary form writes each keyword as ":" and a code byte: a control
// byte or one above 127, never text.
bool IsBinaryCode(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b < 32 && c != '\n' && c != '\r' && c != '\t') || b >= 127;
}

// A macro line inside a model that refers to a macro defined elsewhere
// ("~t", "~v", "~u", "~m", "~w", ...): every kind but the model, options and
// shared state macros.
bool IsInModelReference(const char* line)
{
    const char kind = line[1];
    return kind >= 'a' && kind <= 'z' && kind != 'h' && kind != 'o' && kind != 's' && line[2] != '~';
}

// Parameter kinds the options may name (base, then qualifiers).
const char* const kParmKindBases[] = {"WAVEFORM", "LPC", "LPREFC", "LPCEPSTRA", "LPDELCEP", "IREFC",
                                      "MFCC", "FBANK", "MELSPEC", "USER", "DISCRETE", "PLP", "ANON"};

bool IsParmKind(const std::string& text)
{
    const std::size_t cut = text.find('_');
    const std::string base = text.substr(0, cut);
    if (std::none_of(std::begin(kParmKindBases), std::end(kParmKindBases),
                     [&base](const char* b) { return base == b; }))
        return false;
    for (std::size_t i = cut; i != std::string::npos && i < text.size(); i += 2) {
        if (text[i] != '_' || i + 1 >= text.size() || std::strchr("ENDACZK0VT", text[i + 1]) == nullptr)
            return false;
        if (i + 2 < text.size() && text[i + 2] != '_')
            return false;
    }
    return true;
}

std::string Num(long long n)
{
    return std::to_string(n);
}

// What a line holds from pos on, for a reason: its text in double quotes
// (the first 24 bytes of it), or "the end of the line". A keyword's closing
// '>' at pos is passed over first.
std::string Found(const char* line, int pos)
{
    if (line[pos] == '>')
        ++pos;
    while (line[pos] != '\0' && static_cast<unsigned char>(line[pos]) <= ' ')
        ++pos;
    int end = pos;
    while (line[end] != '\0' && line[end] != '\n' && line[end] != '\r')
        ++end;
    while (end > pos && static_cast<unsigned char>(line[end - 1]) <= ' ')
        --end;
    if (end == pos)
        return "the end of the line";
    constexpr int kShown = 24;
    if (end - pos > kShown)
        return '"' + std::string(line + pos, kShown) + "...\"";
    return '"' + std::string(line + pos, static_cast<std::size_t>(end - pos)) + '"';
}

class CDefinitionReader {
public:
    CDefinitionReader(CHMMModelSet& set, CLineReader& in)
        : m_set(set), m_in(in), m_fileSize(in.FileSize()),
          m_floatsLeft(in.FileSize() + kFloatMargin),
          m_vecSize(std::max<std::int32_t>(0, set.m_vecSize)) {}

    // Reads to the end of the file or the first error; returns the result code.
    EReadResult Run();
    // Why the reading stopped; empty after a clean end of file.
    const std::string& Reason() const { return m_reason; }
    // True when the file announced NUMSTATES below 2: the caller raises the
    // invalid-argument error once the file is closed.
    bool RaisesInvalidArgument() const { return m_raise; }
    // True when a MEAN or VARIANCE came before any vector size was known.
    bool MissedVecSize() const { return m_missedVecSize; }
    // True when the file holds a "~h" line.
    bool SawModelMacro() const { return m_sawModelMacro; }
    // Values read as nan or infinity, the line of the first and its model.
    int NonFinite() const { return m_nonFinite; }
    int NonFiniteLine() const { return m_nonFiniteLine; }
    const std::string& NonFiniteModel() const { return m_nonFiniteModel; }

private:
    using Handler = bool (CDefinitionReader::*)(); // false: the reading ends
    struct HandlerEntry {
        int id;
        Handler fn;
    };
    static const HandlerEntry kModelHandlers[];
    static const HandlerEntry kSharedHandlers[];

    bool HandleLine();
    bool OnTopLevel();
    bool OnOptionsLine();
    bool OnModelLine();
    bool OnSharedLine();
    bool OnSkippedLine();
    bool LeaveAtMacroStart();
    void EndModel();
    bool ReadOption();
    void ReadParmKind();
    void DefineSharedState();
    template <std::size_t N>
    bool Act(const HandlerEntry (&table)[N]);

    bool OnVecSize();
    bool OnBeginHmm();
    bool OnNumStates();
    bool OnState();
    bool OnNumMixes();
    bool OnModelMixture();
    bool OnSharedMixture();
    bool OnMean() { return OnVector(true); }
    bool OnVariance() { return OnVector(false); }
    bool OnGConst();
    bool OnTransP();
    bool OnEndHmm();

    bool AddMixture(CHMMState* state, const char* what);
    bool OnVector(bool mean);
    bool ReadNumbers(float* out, int count, const char* what, int keywordLine, const char* row);
    void CountNonFinite(const float* values, int count);
    bool NextLine();
    bool AtFileEnd();
    bool CheckLineBytes(bool lineHadNul);
    std::string MissingAtEnd();
    std::string Where() const;
    bool Damaged(std::string reason);
    bool ReadCount(std::int32_t* n, const char* what);
    bool NoModel(const char* what);
    bool NoComponent(const char* what);
    bool Fits(std::int64_t count, const char* what);
    bool Spend(std::uint64_t floats, const char* what);
    bool Fail(EReadResult code, std::string reason);

    CHMMModel* Model();
    CHMMState* State();
    CMix* Mix();

    CHMMModelSet& m_set;
    CLineReader& m_in;
    const std::uint64_t m_fileSize;
    std::uint64_t m_floatsLeft;

    const char* m_line = kNoLine;  // the line in hand, in the line reader's block
    int m_pos = 0;
    bool m_nextLine = true;
    Context m_context = Context::Top;
    bool m_macroLine = false;      // the line in hand is the one that opened the macro
    int m_pending = KW_NONE;
    bool m_keepPending = false;
    std::int32_t m_vecSize;        // from the set: a macros file read before may have set it
    std::int32_t m_pendingLength = 0;
    int m_pendingLine = 0;         // line of the MEAN or VARIANCE keyword pending
    std::int32_t m_declaredMixes = 0; // NUMMIXES of the current state; 0 when none was given
    bool m_mixHasMean = false;     // the current component's vectors were read
    bool m_mixHasVariance = false;
    bool m_sawMacro = false;       // a macro line ("~o", "~h", ...) came before
    char m_modelName[kMaxNameText + 1] = {};
    char m_stateName[kMaxNameText + 1] = {};

    // Current items by index, resolved on every use: a list that grows may move
    // its elements, so no pointer into it is kept across lines.
    int m_model = -1;
    std::int32_t m_stateIndex = -1;
    StateKind m_stateKind = StateKind::None;
    int m_stateRef = -1;
    int m_mix = -1;

    std::vector<float> m_meanScratch;
    std::vector<float> m_varianceScratch;
    std::vector<float> m_rowScratch;

    EReadResult m_result = kReadOk;
    std::string m_reason;
    bool m_raise = false;
    bool m_missedVecSize = false;
    bool m_sawModelMacro = false;
    int m_nonFinite = 0;
    int m_nonFiniteLine = 0;
    std::string m_nonFiniteModel;
};

const CDefinitionReader::HandlerEntry CDefinitionReader::kModelHandlers[] = {
    {KW_MEAN, &CDefinitionReader::OnMean},
    {KW_VARIANCE, &CDefinitionReader::OnVariance},
    {KW_MIXTURE, &CDefinitionReader::OnModelMixture},
    {KW_GCONST, &CDefinitionReader::OnGConst},
    {KW_STATE, &CDefinitionReader::OnState},
    {KW_NUMMIXES, &CDefinitionReader::OnNumMixes},
    {KW_TRANSP, &CDefinitionReader::OnTransP},
    {KW_BEGINHMM, &CDefinitionReader::OnBeginHmm},
    {KW_NUMSTATES, &CDefinitionReader::OnNumStates},
    {KW_ENDHMM, &CDefinitionReader::OnEndHmm},
};

const CDefinitionReader::HandlerEntry CDefinitionReader::kSharedHandlers[] = {
    {KW_MEAN, &CDefinitionReader::OnMean},
    {KW_VARIANCE, &CDefinitionReader::OnVariance},
    {KW_MIXTURE, &CDefinitionReader::OnSharedMixture},
    {KW_GCONST, &CDefinitionReader::OnGConst},
    {KW_NUMMIXES, &CDefinitionReader::OnNumMixes},
};

EReadResult CDefinitionReader::Run()
{
    try {
        for (;;) {
            if (m_nextLine) {
                if (!NextLine()) {
                    AtFileEnd();
                    return m_result;
                }
                m_pos = 0;
                if (!CheckLineBytes(m_in.LastHadNul()))
                    return m_result;
            }
            m_nextLine = true;
            if (!HandleLine())
                return m_result;
        }
    } catch (const std::bad_alloc&) {
        Fail(kReadError, "out of memory");
    } catch (const std::length_error&) {
        Fail(kReadError, "out of memory");
    } catch (const CInvalidArgException& e) {
        Fail(kReadError, e.what());
    }
    return m_result;
}

bool CDefinitionReader::HandleLine()
{
    switch (m_context) {
    case Context::Top: return OnTopLevel();
    case Context::Options: return OnOptionsLine();
    case Context::Model: return OnModelLine();
    case Context::Shared: return OnSharedLine();
    case Context::Skip: return OnSkippedLine();
    }
    return true;
}

bool CDefinitionReader::OnTopLevel()
{
    m_pending = KW_NONE;
    if (m_line[0] != '~')
        return true;
    m_sawMacro = true;
    const char kind = m_line[1];
    const bool known = kind == 'o' || kind == 'h' || kind == 's';
    if (!known || m_line[2] == '~') {
        // No handling for this macro: skip it up to the next "~" line.
        m_context = Context::Skip;
        return true;
    }
    m_context = kind == 'o' ? Context::Options : kind == 'h' ? Context::Model : Context::Shared;
    if (kind != 's')
        EndModel(); // every "~h" starts a new model, whatever happened before
    if (kind == 'h')
        m_sawModelMacro = true;
    m_pos = 2;
    m_nextLine = false;
    m_macroLine = true;
    return true;
}

bool CDefinitionReader::OnSkippedLine()
{
    if (m_line[0] == '~') {
        m_context = Context::Top;
        m_nextLine = false;
    }
    return true;
}

// The options are read from anywhere on their lines, the "~o" line included,
// up to the next macro; keywords the reader does not use are passed over.
bool CDefinitionReader::OnOptionsLine()
{
    m_macroLine = false;
    if (LeaveAtMacroStart())
        return true;
    while (m_line[m_pos] != '\0') {
        if (!ReadOption())
            return false;
    }
    return true;
}

// One option, or one word that is none, from the position on.
bool CDefinitionReader::ReadOption()
{
    while (m_line[m_pos] != '\0' && static_cast<unsigned char>(m_line[m_pos]) <= ' ')
        ++m_pos;
    if (m_line[m_pos] == '\0')
        return true;
    if (m_line[m_pos] != '<') {
        while (m_line[m_pos] != '\0' && m_line[m_pos] != '<' && static_cast<unsigned char>(m_line[m_pos]) > ' ')
            ++m_pos;
        return true;
    }
    const int id = ReadTagAnyCase(m_line, &m_pos);
    if (id == KW_NONE) {
        ReadParmKind();
        return true;
    }
    ++m_pos; // past the closing '>'
    if (id == KW_VECSIZE)
        return OnVecSize();
    if (id == KW_STREAMINFO) {
        std::int32_t streams = 0;
        if (!ReadInt(&streams, m_line, &m_pos))
            return true;
        std::int32_t width = 0;
        for (std::int32_t i = 0; i < streams && ReadInt(&width, m_line, &m_pos); ++i) {
        }
    }
    return true;
}

// A tag that is no keyword: the parameter kind when it names one. The
// position moves past the tag either way.
void CDefinitionReader::ReadParmKind()
{
    std::string text;
    int p = m_pos + 1;
    for (; m_line[p] != '\0' && m_line[p] != '>'; ++p) {
        const char c = m_line[p];
        if (static_cast<unsigned char>(c) > ' ' && text.size() < kMaxTagText)
            text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    m_pos = m_line[p] == '>' ? p + 1 : p;
    if (IsParmKind(text))
        m_set.m_parmKind = text;
}

bool CDefinitionReader::LeaveAtMacroStart()
{
    if (m_line[m_pos] != '~')
        return false;
    m_stateName[0] = '\0';
    m_context = Context::Top;
    m_nextLine = false;
    return true;
}

// No model is current any more, and no model name is pending.
void CDefinitionReader::EndModel()
{
    m_model = -1;
    m_stateKind = StateKind::None;
    m_stateIndex = -1;
    m_mix = -1;
    m_modelName[0] = '\0';
}

bool CDefinitionReader::OnModelLine()
{
    m_macroLine = false;
    if (m_line[m_pos] == '~' && m_model >= 0 && IsInModelReference(m_line + m_pos)) {
        // A reference to a macro of another kind (a shared transition
        // matrix, say): one line; the model goes on after it.
        m_pending = KW_NONE;
        return true;
    }
    if (LeaveAtMacroStart())
        return true;
    if (m_modelName[0] == '\0')
        ReadQuotedName(m_modelName, m_line, m_pos);
    if (m_pending == KW_NONE)
        m_pending = ReadTagAnyCase(m_line, &m_pos);
    return Act(kModelHandlers);
}

bool CDefinitionReader::OnSharedLine()
{
    m_macroLine = false;
    if (LeaveAtMacroStart())
        return true;
    if (m_stateName[0] == '\0') {
        ReadQuotedName(m_stateName, m_line, m_pos);
        if (m_stateIndex >= 0) {
            // Inside a model: a reference to a shared state.
            m_set.CopySharedState(Model(), m_stateIndex, m_stateName);
            m_stateName[0] = '\0';
            m_context = Context::Model;
            return true;
        }
        DefineSharedState();
        m_pending = ReadTagAnyCase(m_line, &m_pos);
    } else if (m_pending == KW_NONE) {
        m_pending = ReadTagAnyCase(m_line, &m_pos);
    }
    return Act(kSharedHandlers);
}

void CDefinitionReader::DefineSharedState()
{
    m_set.m_sharedStates.Add(CHMMState());
    m_set.m_sharedStateNames.Add(std::string(m_stateName));
    m_stateKind = StateKind::Shared;
    m_stateRef = m_set.m_sharedStates.GetSize() - 1;
    m_mix = -1;
    m_pendingLength = 0;
    m_declaredMixes = 0;
}

template <std::size_t N>
bool CDefinitionReader::Act(const HandlerEntry (&table)[N])
{
    if (m_pending == KW_NONE)
        return true;
    const auto entry = std::find_if(std::begin(table), std::end(table),
                                    [this](const HandlerEntry& e) { return e.id == m_pending; });
    if (entry == std::end(table))
        return true; // unhandled here: stays pending, the rest of the macro is skipped
    m_keepPending = false;
    const bool goOn = (this->*(entry->fn))();
    if (!m_keepPending)
        m_pending = KW_NONE;
    return goOn;
}

// ---- keyword handlers ------------------------------------------------------

bool CDefinitionReader::OnVecSize()
{
    std::int32_t n = 0;
    if (!ReadCount(&n, "VECSIZE"))
        return false;
    if (n < 0)
        return Fail(kReadError, "VECSIZE " + Num(n) + " is negative");
    if (n > kMaxVecSize)
        return Fail(kReadError, "VECSIZE " + Num(n) + " is more than the largest vector size read (" + Num(kMaxVecSize) + ")");
    m_vecSize = n;
    m_set.m_vecSize = n;
    return true;
}

bool CDefinitionReader::OnBeginHmm()
{
    m_model = m_set.AddModel();
    Model()->SetName(m_modelName);
    m_stateIndex = 0;
    m_stateKind = StateKind::None;
    m_mix = -1;
    m_pendingLength = 0;
    m_declaredMixes = 0;
    return true;
}

bool CDefinitionReader::OnNumStates()
{
    CHMMModel* model = Model();
    if (model == nullptr)
        return NoModel("NUMSTATES");
    std::int32_t n = 0;
    if (!ReadCount(&n, "NUMSTATES"))
        return false;
    if (n < 2) {
        m_raise = true;
        return Fail(kReadError, "NUMSTATES " + Num(n) + " is below 2");
    }
    if (!Fits(n, "NUMSTATES") || !Spend(static_cast<std::uint64_t>(n) * kFloatsPerState, "NUMSTATES"))
        return false;
    model->SetNumStates(n - 2);
    return true;
}

bool CDefinitionReader::OnState()
{
    CHMMModel* model = Model();
    if (model == nullptr)
        return NoModel("STATE");
    std::int32_t k = 0;
    if (!ReadCount(&k, "STATE"))
        return false;
    const std::int64_t index = std::max<std::int64_t>(std::int64_t{k} - 2, std::numeric_limits<std::int32_t>::min());
    m_stateIndex = static_cast<std::int32_t>(index);
    m_stateKind = model->GetState(m_stateIndex) != nullptr ? StateKind::Model : StateKind::None;
    m_stateRef = m_stateIndex;
    m_mix = -1;
    m_declaredMixes = 0;
    return true;
}

bool CDefinitionReader::OnNumMixes()
{
    std::int32_t n = 0;
    if (!ReadCount(&n, "NUMMIXES"))
        return false;
    m_declaredMixes = n;
    return true;
}

bool CDefinitionReader::OnModelMixture()
{
    CHMMModel* model = Model();
    if (model == nullptr)
        return NoModel("MIXTURE");
    std::int32_t number = 0;
    if (!ReadCount(&number, "MIXTURE"))
        return false;
    if (model->GetState(m_stateIndex) == nullptr) {
        const int states = model->m_states.GetSize();
        return Fail(kReadError, "MIXTURE in state " + Num(std::int64_t{m_stateIndex} + 2) + " outside the model's states: "
                                    + (states == 0 ? std::string("the model has no emitting states")
                                                   : "expected a state from 2 to " + Num(states + 1)));
    }
    m_stateKind = StateKind::Model;
    m_stateRef = m_stateIndex;
    return AddMixture(State(), "MIXTURE");
}

bool CDefinitionReader::OnSharedMixture()
{
    std::int32_t number = 0;
    if (!ReadCount(&number, "MIXTURE"))
        return false;
    CHMMState* state = State();
    if (state == nullptr)
        return Fail(kReadError, "MIXTURE with no current state");
    return AddMixture(state, "MIXTURE");
}

// Appends a component to state, makes it current and reads its weight.
bool CDefinitionReader::AddMixture(CHMMState* state, const char* what)
{
    if (!Spend(2 * static_cast<std::uint64_t>(m_vecSize), what))
        return false;
    m_mix = state->AddMix(m_vecSize);
    m_mixHasMean = false;
    m_mixHasVariance = false;
    float& weight = state->m_mixes[m_mix].m_weight;
    if (!ReadReal(&weight, m_line, &m_pos))
        return Fail(kReadBadWeight, "MIXTURE weight cannot be read: expected a number, found " + Found(m_line, m_pos));
    CountNonFinite(&weight, 1);
    return true;
}

bool CDefinitionReader::OnVector(bool mean)
{
    const char* what = mean ? "MEAN" : "VARIANCE";
    if (m_pendingLength == 0) {
        std::int32_t n = 0;
        if (!ReadCount(&n, what))
            return false;
        if (n != m_vecSize && m_vecSize == 0) {
            m_missedVecSize = true;
            return Fail(kReadBadLength, "no VECSIZE before the first model: the header may be in the macros file beside it");
        }
        if (n != m_vecSize)
            return Fail(kReadBadLength, std::string(what) + " length " + Num(n) + " differs from the vector size " + Num(m_vecSize));
        if (!Fits(n, what))
            return false;
        m_pendingLength = n;
        m_pendingLine = m_in.LineNumber();
        m_keepPending = true; // the vector comes on the next line
        return true;
    }
    CMix* mix = Mix();
    if (mix == nullptr) {
        CHMMState* state = State();
        if (!mean)
            return NoComponent("VARIANCE");
        if (state == nullptr)
            return Fail(kReadError, "MEAN with no current state: expected <STATE> before it");
        if (!Spend(2 * static_cast<std::uint64_t>(m_vecSize), what))
            return false;
        m_mix = state->AddMix(m_vecSize);
        m_mixHasMean = false;
        m_mixHasVariance = false;
        mix = state->GetMix(m_mix);
    }
    std::vector<float>& scratch = mean ? m_meanScratch : m_varianceScratch;
    const auto needed = static_cast<std::size_t>(std::max(m_pendingLength, m_vecSize));
    if (scratch.size() < needed)
        scratch.resize(needed);
    const std::int32_t length = m_pendingLength;
    m_pendingLength = 0;
    if (!ReadNumbers(scratch.data(), length, what, m_pendingLine, nullptr))
        return false;
    mix = Mix(); // the lists may have moved while the lines were read
    if (mean) {
        mix->SetMean(m_vecSize, scratch.data());
        m_mixHasMean = true;
    } else {
        mix->SetVariance(m_vecSize, scratch.data());
        m_mixHasVariance = true;
    }
    return true;
}

// Reads count numbers from the position on; a vector (row nullptr) that
// ends with its line goes on on the next lines while they start with a
// number, a matrix row is one line. Fewer numbers than count, or a word that
// is no number, is damage.
bool CDefinitionReader::ReadNumbers(float* out, int count, const char* what, int keywordLine, const char* row)
{
    int read = ReadRealVectorPadded(out, count, m_line, &m_pos);
    for (;;) {
        if (read > 0 && m_line[m_pos] == '\0' && m_in.LastWasCut()) {
            // The file ends right after the last number: its text may be cut.
            return Damaged("file ends inside " + Where() + ": " + what + " at line " + Num(keywordLine)
                           + (row != nullptr ? std::string(", ") + row + "," : std::string()) + " has "
                           + Num(read - 1) + " of " + Num(count) + " numbers and the next one cut off");
        }
        if (read >= count)
            break;
        int p = m_pos;
        while (m_line[p] != '\0' && static_cast<unsigned char>(m_line[p]) <= ' ')
            ++p;
        std::string where = std::string(what) + " at line " + Num(keywordLine);
        if (row != nullptr)
            where += std::string(", ") + row + ",";
        const std::string in = " in " + Where();
        if (m_line[p] != '\0') {
            return Damaged(where + in + " has a word that is not a number as number " + Num(read + 1) + " of "
                           + Num(count) + ": " + Found(m_line, p));
        }
        const std::string shortText = where + " has " + Num(read) + " of " + Num(count) + " numbers";
        if (row != nullptr) // a matrix row is one line
            return Damaged(where + in + " has " + Num(read) + " of " + Num(count) + " numbers");
        if (!NextLine())
            return Damaged("file ends inside " + Where() + ": " + shortText);
        m_pos = 0;
        if (!CheckLineBytes(m_in.LastHadNul()))
            return false;
        p = 0;
        while (m_line[p] != '\0' && static_cast<unsigned char>(m_line[p]) <= ' ')
            ++p;
        float probe = 0.0f;
        int q = p;
        if (m_line[p] == '\0' || ReadRealVectorPadded(&probe, 1, m_line, &q) == 0)
            return Damaged(where + in + " has " + Num(read) + " of " + Num(count) + " numbers (line "
                           + Num(m_in.LineNumber()) + " holds " + Found(m_line, p) + ")");
        read += ReadRealVectorPadded(out + read, count - read, m_line, &m_pos);
    }
    CountNonFinite(out, count);
    return true;
}

void CDefinitionReader::CountNonFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(values[i]))
            continue;
        if (m_nonFinite++ == 0) {
            m_nonFiniteLine = m_in.LineNumber();
            m_nonFiniteModel = Where();
        }
    }
}

// "model \"jh\"", "shared state \"s2\"", or "the global options".
std::string CDefinitionReader::Where() const
{
    if (m_context == Context::Shared && m_stateName[0] != '\0' && m_stateKind == StateKind::Shared)
        return "shared state \"" + std::string(m_stateName) + '"';
    if (m_model >= 0 && m_model < m_set.m_models.GetSize())
        return "model \"" + m_set.m_models[m_model].m_name + '"';
    if (m_modelName[0] != '\0')
        return "model \"" + std::string(m_modelName) + '"';
    return "the file";
}

// The reading stops at damage: the component it breaks in is dropped (so no
// value that was not in the file is kept) and its model is marked damaged.
bool CDefinitionReader::Damaged(std::string reason)
{
    CHMMState* state = State();
    if (state != nullptr && m_mix >= 0 && m_mix == state->m_mixes.GetSize() - 1 && (!m_mixHasMean || !m_mixHasVariance)) {
        state->m_mixes.SetSize(m_mix);
        m_mix = -1;
    }
    if (CHMMModel* model = Model())
        model->m_damaged = true;
    return Fail(kReadDamaged, std::move(reason));
}

// What a model or shared state cut at the end of the file lacks, first thing first.
std::string CDefinitionReader::MissingAtEnd()
{
    if (m_pendingLength > 0) {
        const char* what = m_pending == KW_MEAN ? "MEAN" : "VARIANCE";
        return std::string(what) + " at line " + Num(m_pendingLine) + " has 0 of " + Num(m_pendingLength) + " numbers";
    }
    const CHMMState* state = State();
    const std::string stateText = m_stateKind == StateKind::Shared ? std::string("the state")
                                                                  : "state " + Num(std::int64_t{m_stateRef} + 2);
    if (state != nullptr) {
        const CMix* mix = state->GetMix(m_mix);
        if (state->m_mixes.IsEmpty())
            return stateText + " has no components";
        if (mix != nullptr && (!m_mixHasMean || !m_mixHasVariance))
            return stateText + ": component " + Num(m_mix + 1) + " has no " + (m_mixHasMean ? "VARIANCE" : "MEAN");
        if (state->m_mixes.GetSize() < m_declaredMixes)
            return stateText + " has " + Num(state->m_mixes.GetSize()) + " of " + Num(m_declaredMixes) + " components";
    }
    const CHMMModel* model = Model();
    if (model == nullptr)
        return "";
    const int states = model->m_states.GetSize();
    const std::int64_t next = m_stateKind == StateKind::None && m_stateIndex == 0 ? 0 : std::int64_t{m_stateIndex} + 1;
    if (next < states) {
        return next + 1 == states ? "state " + Num(next + 2) + " of " + Num(states + 1) + " is missing"
                                  : "states " + Num(next + 2) + " to " + Num(states + 1) + " are missing";
    }
    if (model->m_transP.IsEmpty())
        return "no TRANSP";
    return "no <ENDHMM>";
}

// The next line into m_line, read in place; false (and an empty line) at
// the end of the file.
bool CDefinitionReader::NextLine()
{
    const char* line = m_in.NextInPlace(kLineBufferSize);
    m_line = line != nullptr ? line : kNoLine;
    return line != nullptr;
}

// At the end of the file: a model without its ENDHMM, or a shared state
// short of its components, was cut.
bool CDefinitionReader::AtFileEnd()
{
    if (m_context == Context::Model && Model() != nullptr)
        return Damaged("file ends inside " + Where() + ": " + MissingAtEnd());
    if (m_context == Context::Model && m_modelName[0] != '\0')
        return Damaged("file ends inside " + Where() + " before its <BEGINHMM>");
    if (m_context == Context::Shared && m_stateKind == StateKind::Shared && m_stateName[0] != '\0') {
        const std::string missing = MissingAtEnd();
        if (!missing.empty() && (m_pendingLength > 0 || missing.find("component") != std::string::npos))
            return Damaged("file ends inside " + Where() + ": " + missing);
    }
    return true;
}

// HTK's binary form: a keyword is ':' and a code byte, at the line's start
// or right after a macro header ("~o", or "~h" and its quoted name).
bool IsBinaryStart(const char* line)
{
    if (line[0] == ':' && IsBinaryCode(line[1]))
        return true;
    if (line[0] != '~' || line[1] == '\0')
        return false;
    const char* p = line + 2;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '"') {
        const char* close = std::strchr(p + 1, '"');
        if (close == nullptr)
            return false;
        p = close + 1;
    }
    return p[0] == ':' && IsBinaryCode(p[1]);
}

// A line with a NUL or a control byte: HTK's binary form when it starts
// with ':' and a keyword code (read again as binary), no model file at all
// when no macro came before, and damage inside a text model file.
bool CDefinitionReader::CheckLineBytes(bool lineHadNul)
{
    if (IsBinaryStart(m_line))
        return Fail(kReadError, kBinaryReason);
    if (!m_sawMacro) {
        if (lineHadNul || HasNonTextByte(m_line))
            return Fail(kReadError, kNotModelReason);
        return true;
    }
    if (!lineHadNul)
        return true;
    return Damaged("line " + Num(m_in.LineNumber()) + " holds bytes that no text file holds (a NUL byte) in " + Where());
}

bool CDefinitionReader::OnGConst()
{
    CMix* mix = Mix();
    if (mix == nullptr)
        return NoComponent("GCONST");
    if (!ReadReal(&mix->m_gconst, m_line, &m_pos))
        return Fail(kReadError, "GCONST value cannot be read: expected a number, found " + Found(m_line, m_pos));
    CountNonFinite(&mix->m_gconst, 1);
    return true;
}

bool CDefinitionReader::OnTransP()
{
    CHMMModel* model = Model();
    if (model == nullptr)
        return NoModel("TRANSP");
    std::int32_t n = 0;
    if (!ReadCount(&n, "TRANSP") || !Fits(n, "TRANSP"))
        return false;
    const auto cells = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    if (cells > m_fileSize)
        return Fail(kReadError, "TRANSP size " + Num(n) + " is more than a file of " + Num(static_cast<long long>(m_fileSize)) + " bytes can hold");
    if (!Spend(cells, "TRANSP"))
        return false;
    model->SetTransPSize(n);
    m_rowScratch.resize(static_cast<std::size_t>(n));
    const int keywordLine = m_in.LineNumber();
    for (int row = 0; row < n; ++row) {
        if (!NextLine()) {
            Model()->m_transP.RemoveAll();
            return Damaged("file ends inside " + Where() + ": TRANSP at line " + Num(keywordLine) + " has " + Num(row)
                           + " of " + Num(n) + " rows");
        }
        m_pos = 0;
        if (!CheckLineBytes(m_in.LastHadNul()))
            return false;
        const std::string rowText = "row " + Num(row + 1);
        if (!ReadNumbers(m_rowScratch.data(), n, "TRANSP", keywordLine, rowText.c_str())) {
            Model()->m_transP.RemoveAll();
            return false;
        }
        Model()->SetTransPRow(row, m_rowScratch.data());
    }
    return true;
}

bool CDefinitionReader::OnEndHmm()
{
    EndModel();
    m_context = Context::Top;
    return true;
}

// ---- helpers ---------------------------------------------------------------

bool CDefinitionReader::ReadCount(std::int32_t* n, const char* what)
{
    if (ReadInt(n, m_line, &m_pos))
        return true;
    return Fail(kReadError, std::string(what) + " value cannot be read: expected a whole number, found "
                                + Found(m_line, m_pos));
}

// A keyword that needs a model came with none current.
bool CDefinitionReader::NoModel(const char* what)
{
    return Fail(kReadNoModel, std::string(what) + " with no current model: expected <BEGINHMM> before it");
}

// A keyword that needs a component came with none current.
bool CDefinitionReader::NoComponent(const char* what)
{
    return Fail(kReadError, std::string(what) + " with no current component: expected <MIXTURE> or <MEAN> before it");
}

// A count the file announces must be one the file's own size could back.
bool CDefinitionReader::Fits(std::int64_t count, const char* what)
{
    if (count < 0)
        return Fail(kReadError, std::string(what) + " " + Num(count) + " is negative");
    if (static_cast<std::uint64_t>(count) > m_fileSize)
        return Fail(kReadError, std::string(what) + " " + Num(count) + " is more than a file of "
                        + Num(static_cast<long long>(m_fileSize)) + " bytes can hold");
    return true;
}

// Charges floats the reader is about to create against what the file can back.
bool CDefinitionReader::Spend(std::uint64_t floats, const char* what)
{
    if (floats <= m_floatsLeft) {
        m_floatsLeft -= floats;
        return true;
    }
    return Fail(kReadError, std::string(what) + " announces more values than a file of " + std::to_string(m_fileSize)
                        + " bytes can hold");
}

bool CDefinitionReader::Fail(EReadResult code, std::string reason)
{
    m_result = code;
    m_reason = std::move(reason);
    return false;
}

CHMMModel* CDefinitionReader::Model()
{
    return m_model >= 0 && m_model < m_set.m_models.GetSize() ? &m_set.m_models[m_model] : nullptr;
}

CHMMState* CDefinitionReader::State()
{
    if (m_stateKind == StateKind::Shared)
        return m_stateRef >= 0 && m_stateRef < m_set.m_sharedStates.GetSize() ? &m_set.m_sharedStates[m_stateRef] : nullptr;
    CHMMModel* model = m_stateKind == StateKind::Model ? Model() : nullptr;
    return model != nullptr ? model->GetState(m_stateRef) : nullptr;
}

CMix* CDefinitionReader::Mix()
{
    CHMMState* state = State();
    return state != nullptr ? state->GetMix(m_mix) : nullptr;
}

} // namespace

namespace {

// What a set held before a read, so that a read can be taken back.
struct CSetSizes {
    explicit CSetSizes(const CHMMModelSet& set)
        : models(set.m_models.GetSize()), states(set.m_sharedStates.GetSize()),
          names(set.m_sharedStateNames.GetSize()), vecSize(set.m_vecSize), parmKind(set.m_parmKind) {}
    void Restore(CHMMModelSet& set) const
    {
        set.m_models.SetSize(models);
        set.m_sharedStates.SetSize(states);
        set.m_sharedStateNames.SetSize(names);
        set.m_vecSize = vecSize;
        set.m_parmKind = parmKind;
    }
    int models, states, names;
    std::int32_t vecSize;
    std::string parmKind;
};

} // namespace

EReadResult CHMMModelSet::ReadDefinitions(const char* path, CReadReport* report)
{
    CReadReport local;
    CReadReport& r = report != nullptr ? *report : local;
    const CSetSizes before(*this);
    const EReadResult result = ReadDefinitionsAs(path, &r, StartsAsHtkBinary(path));
    if (result != kReadError || r.reason != kBinaryReason)
        return result;
    // HTK's binary form after a text start: the whole file again, as binary.
    before.Restore(*this);
    return ReadDefinitionsAs(path, &r, true);
}

EReadResult CHMMModelSet::ReadDefinitionsAs(const char* path, CReadReport* report, bool binaryForm)
{
    CReadReport local;
    CReadReport& r = report != nullptr ? *report : local;
    r = CReadReport{};
    bool raise = false;
    try {
        // The reader, its scratch vectors and the file end with this block.
        // A binary file is read whole and translated into its text form.
        std::unique_ptr<CHtkBinarySource> binary;
        if (binaryForm)
            binary = std::make_unique<CHtkBinarySource>(path);
        CLineReader in = binary ? CLineReader(*binary, binary->Size()) : CLineReader(path);
        if (!in.IsOpen() || (binary && !binary->Loaded())) {
            r.result = kReadError;
            r.reason = "cannot open file";
            return kReadError;
        }
        const int modelsBefore = m_models.GetSize();
        CDefinitionReader reader(*this, in);
        r.result = reader.Run();
        r.line = in.LineNumber();
        r.reason = reader.Reason();
        r.missedVecSize = reader.MissedVecSize();
        r.nonFinite = reader.NonFinite();
        r.nonFiniteLine = reader.NonFiniteLine();
        r.nonFiniteModel = reader.NonFiniteModel();
        // Growth left room in the lists; a large set is kept for long.
        m_models.FreeExtra();
        m_sharedStates.FreeExtra();
        m_sharedStateNames.FreeExtra();
        for (int m = modelsBefore; m < m_models.GetSize(); ++m)
            for (CHMMState& state : m_models[m].m_states)
                state.m_mixes.FreeExtra();
        for (CHMMState& state : m_sharedStates)
            state.m_mixes.FreeExtra();
        raise = reader.RaisesInvalidArgument();
        if (r.result == kReadOk && m_models.GetSize() == modelsBefore)
            r.reason = reader.SawModelMacro() ? "no model in the file: its ~h macros hold no <BEGINHMM>"
                                              : "no ~h model macro in the file";
        if (binary)
            binary->Finish(r, *this, modelsBefore);
    } catch (const std::bad_alloc&) {
        r.result = kReadError;
        r.reason = "out of memory";
    }
    if (raise) {
        r.exception = true;
        AfxThrowInvalidArgException("NUMSTATES below 2");
    }
    return r.result;
}
