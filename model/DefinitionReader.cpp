// The HMM definition file reader: CHMMModelSet::ReadDefinitions.
//
// Line driven. Each line is handled in the current context (top level, the
// macro kinds o, h and s, the other macros a model may use, or a macro
// passed over); a context handler either goes on with the next line or hands
// the same line, from the position, to the context it chose. In a model or
// macro at most one keyword per line is looked at, the one at the line's
// start; a keyword whose vector or matrix rows follow keeps the following
// lines. A "~k" line inside a model is a reference to a macro defined
// before, whose values take its place; inside a shared state or a component
// or stream pdf macro it is one where the body still lacks what such a
// macro gives. The global options may stand anywhere on their lines, several
// to a line. Keywords are recognised in any case. Keywords act through one
// small handler each, found in a per-context table.
#include "model/HMMModel.h"
#include "model/HtkBinary.h"
#include "model/LineReader.h"
#include "model/Macros.h"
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
// Floats the references to macros may copy per byte of the file: a tied set
// refers to the same macros many times over (an HTS voice's states to their
// stream pdfs, tied-mixture states to a whole codebook), yet a file cannot
// make the reader copy without end.
constexpr std::uint64_t kCopyFloatsPerByte = 64;

enum class Context { Top, Options, Model, Shared, Macro, Skip };
// Holder: the state a macro's body (~m, ~p, ~u, ...) is read into.
enum class StateKind { None, Model, Shared, Holder };

// Keywords beyond the ones the scanner names.
enum : int {
    KW_TMIX = 16, KW_STREAM = 18, KW_SWEIGHTS = 19, KW_INVCOVAR = 22, KW_DURATION = 25,
    KW_DPROB = 28, KW_LLTCOVAR = 30,
};

// Macro kinds whose definitions the reader keeps: vectors (~c: a
// covariance as LLTCOVAR), components, stream pdfs, matrices, stream
// weights, durations.
bool IsKeptMacroKind(char kind)
{
    return kind != '\0' && std::strchr("uvicmptwd", kind) != nullptr;
}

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

CMacroStore& Macros(CHMMModelSet& set)
{
    if (!set.m_macros)
        set.m_macros = std::make_shared<CMacroStore>();
    return *set.m_macros;
}

// The name after a macro's "~k": in double quotes (spaces kept, no limit),
// or the word up to the next space.
std::string MacroName(const char* line, int pos)
{
    while (line[pos] != '\0' && static_cast<unsigned char>(line[pos]) <= ' ')
        ++pos;
    std::string name;
    if (line[pos] == '"') {
        for (++pos; line[pos] != '\0' && line[pos] != '"' && line[pos] != '\n' && line[pos] != '\r'; ++pos)
            name += line[pos];
        return name;
    }
    for (; static_cast<unsigned char>(line[pos]) > ' '; ++pos)
        name += line[pos];
    return name;
}

// Position after the name that MacroName reads from pos.
int AfterMacroName(const char* line, int pos)
{
    while (line[pos] != '\0' && static_cast<unsigned char>(line[pos]) <= ' ')
        ++pos;
    if (line[pos] == '"') {
        for (++pos; line[pos] != '\0' && line[pos] != '"'; ++pos) {
        }
        return line[pos] == '"' ? pos + 1 : pos;
    }
    while (static_cast<unsigned char>(line[pos]) > ' ')
        ++pos;
    return pos;
}

class CDefinitionReader {
public:
    CDefinitionReader(CHMMModelSet& set, CLineReader& in)
        : m_set(set), m_in(in), m_fileSize(in.FileSize()),
          m_floatsLeft(in.FileSize() + kFloatMargin),
          m_copiesLeft(in.FileSize() * kCopyFloatsPerByte + kFloatMargin),
          m_vecSize(std::max<std::int32_t>(0, set.m_vecSize)), m_macros(Macros(set)) {}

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
    static const HandlerEntry kMacroHandlers[];

    bool HandleLine();
    bool OnTopLevel();
    bool OnOptionsLine();
    bool OnModelLine();
    bool OnSharedLine();
    bool OnSkippedLine();
    bool OnMacroLine();
    void BeginMacro(char kind);
    bool FinishMacro();
    bool ReferenceExpected(char kind);
    bool OnReference();
    bool UseVectorMacro(char kind, const std::string& name);
    bool UseMixMacro(const std::string& name);
    bool UsePdfMacro(const std::string& name);
    bool Undefined(char kind, const std::string& name);
    CMix* CurrentOrNewMix(int width, const char* what);
    bool NoteMixAdded();
    bool CheckLength(std::int32_t n, const char* what);
    std::int32_t ExpectedWidth() const;
    bool MultiStream() const { return m_set.m_streamWidths.GetSize() > 1; }
    bool ReadStreamInfo(bool msd);
    bool LeaveAtMacroStart();
    void EndModel();
    bool ReadOption();
    bool ReadParmKind();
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
    bool OnStream();
    bool OnSWeights();
    bool OnDuration();
    bool OnInvCovar() { return OnCovariance(false); }
    bool OnLltCovar() { return OnCovariance(true); }
    bool OnCovariance(bool cholesky);
    bool OnTMix();
    bool ReadTiedWeights(const std::string& base, std::uint64_t* index);
    bool OnDProb();

    bool AddMixture(CHMMState* state, const char* what);
    bool ReadCountedNumbers(const char* what, std::vector<float>* out);
    bool OnVector(bool mean);
    bool SetEmptyVector(bool mean);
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
    // The same for the values a reference copies out of a macro: a budget
    // of its own, as a short reference line stands for a whole macro.
    bool SpendCopy(std::uint64_t floats, const char* what);
    bool Fail(EReadResult code, std::string reason);

    CHMMModel* Model();
    CHMMState* State();
    CMix* Mix();

    CHMMModelSet& m_set;
    CLineReader& m_in;
    const std::uint64_t m_fileSize;
    std::uint64_t m_floatsLeft;
    std::uint64_t m_copiesLeft;   // floats references to macros may still copy

    const char* m_line = kNoLine;  // the line in hand, in the line reader's block
    int m_lineLength = 0;          // where its first NUL stands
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
    std::int32_t m_stream = 0;     // the current state's stream (STREAM), from 1; 0 before any
    bool m_streamFresh = false;    // a STREAM came and no component after it yet
    std::vector<float> m_streamWeights; // the current state's SWEIGHTS
    char m_macroKind = '\0';       // the macro whose body is read (Context::Macro)
    std::string m_macroName;
    CHMMModel m_holder;            // what the macro's body gave so far
    CMacroStore& m_macros;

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
    {KW_STREAM, &CDefinitionReader::OnStream},
    {KW_SWEIGHTS, &CDefinitionReader::OnSWeights},
    {KW_INVCOVAR, &CDefinitionReader::OnInvCovar},
    {KW_LLTCOVAR, &CDefinitionReader::OnLltCovar},
    {KW_DURATION, &CDefinitionReader::OnDuration},
    {KW_TMIX, &CDefinitionReader::OnTMix},
    {KW_DPROB, &CDefinitionReader::OnDProb},
};

const CDefinitionReader::HandlerEntry CDefinitionReader::kSharedHandlers[] = {
    {KW_MEAN, &CDefinitionReader::OnMean},
    {KW_VARIANCE, &CDefinitionReader::OnVariance},
    {KW_MIXTURE, &CDefinitionReader::OnSharedMixture},
    {KW_GCONST, &CDefinitionReader::OnGConst},
    {KW_NUMMIXES, &CDefinitionReader::OnNumMixes},
    {KW_STREAM, &CDefinitionReader::OnStream},
    {KW_SWEIGHTS, &CDefinitionReader::OnSWeights},
    {KW_INVCOVAR, &CDefinitionReader::OnInvCovar},
    {KW_LLTCOVAR, &CDefinitionReader::OnLltCovar},
    {KW_DURATION, &CDefinitionReader::OnDuration},
    {KW_TMIX, &CDefinitionReader::OnTMix},
    {KW_DPROB, &CDefinitionReader::OnDProb},
};

// The bodies of ~u ~v ~i ~m ~p ~t ~w ~d: read into the holder state.
const CDefinitionReader::HandlerEntry CDefinitionReader::kMacroHandlers[] = {
    {KW_MEAN, &CDefinitionReader::OnMean},
    {KW_VARIANCE, &CDefinitionReader::OnVariance},
    {KW_MIXTURE, &CDefinitionReader::OnSharedMixture},
    {KW_GCONST, &CDefinitionReader::OnGConst},
    {KW_NUMMIXES, &CDefinitionReader::OnNumMixes},
    {KW_STREAM, &CDefinitionReader::OnStream},
    {KW_SWEIGHTS, &CDefinitionReader::OnSWeights},
    {KW_INVCOVAR, &CDefinitionReader::OnInvCovar},
    {KW_LLTCOVAR, &CDefinitionReader::OnLltCovar},
    {KW_DURATION, &CDefinitionReader::OnDuration},
    {KW_TRANSP, &CDefinitionReader::OnTransP},
    {KW_TMIX, &CDefinitionReader::OnTMix},
    {KW_DPROB, &CDefinitionReader::OnDProb},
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
    case Context::Macro: return OnMacroLine();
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
    if (IsKeptMacroKind(kind) && m_line[2] != '~') {
        EndModel();
        BeginMacro(kind);
        return true;
    }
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
    if (id == KW_NONE)
        return ReadParmKind();
    ++m_pos; // past the closing '>'
    if (id == KW_VECSIZE)
        return OnVecSize();
    if (id == KW_STREAMINFO)
        return ReadStreamInfo(false);
    return true;
}

// STREAMINFO's count and widths, or MSDINFO's count and flags (HTS's
// multi-space streams), from the position on.
bool CDefinitionReader::ReadStreamInfo(bool msd)
{
    const char* what = msd ? "MSDINFO" : "STREAMINFO";
    std::int32_t streams = 0;
    if (!ReadCount(&streams, what))
        return false;
    if (streams < 1 || streams > kMaxVecSize)
        return Fail(kReadError, std::string(what) + " " + Num(streams) + " is not a number of streams");
    CArray<std::int32_t> values;
    values.SetSize(streams);
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < streams; ++i) {
        if (!ReadCount(&values[i], what))
            return false;
        if (values[i] < 0 || values[i] > kMaxVecSize)
            return Fail(kReadError, std::string(what) + " value " + Num(values[i]) + " of stream " + Num(i + 1) + " is out of range");
        total += values[i];
    }
    if (msd) {
        m_set.m_streamMsd = values;
        return true;
    }
    if (total > kMaxVecSize)
        return Fail(kReadError, "STREAMINFO widths add up to " + Num(total) + ", more than the largest vector size read (" + Num(kMaxVecSize) + ")");
    m_set.m_streamWidths = values;
    return true;
}

// A tag that is no keyword: the parameter kind when it names one, or HTS's
// MSDINFO. The position moves past the tag either way.
bool CDefinitionReader::ReadParmKind()
{
    std::string text;
    int p = m_pos + 1;
    for (; m_line[p] != '\0' && m_line[p] != '>'; ++p) {
        const char c = m_line[p];
        if (static_cast<unsigned char>(c) > ' ' && text.size() < kMaxTagText)
            text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    m_pos = m_line[p] == '>' ? p + 1 : p;
    if (text == "MSDINFO")
        return ReadStreamInfo(true);
    if (IsParmKind(text))
        m_set.m_parmKind = text;
    return true;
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
        // matrix, a mean vector, a component ...): one line; the model goes
        // on after it.
        return OnReference();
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
    if (m_line[m_pos] == '~' && m_stateKind == StateKind::Shared && m_line[m_pos + 1] != '~'
        && ReferenceExpected(m_line[m_pos + 1]))
        return OnReference();
    if (LeaveAtMacroStart())
        return true;
    if (m_stateName[0] == '\0') {
        ReadQuotedName(m_stateName, m_line, m_pos);
        if (m_stateIndex >= 0) {
            // Inside a model: a reference to a shared state.
            const int source = m_set.FindSharedState(m_stateName);
            if (source < 0)
                return Undefined('s', MacroName(m_line, m_pos));
            m_set.CopySharedState(Model(), m_stateIndex, source);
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
    m_stream = 0;
    m_streamFresh = false;
    m_streamWeights.clear();
}

// A macro whose definition is kept: its name, then its body (from the rest
// of the line on) goes into the holder.
void CDefinitionReader::BeginMacro(char kind)
{
    m_context = Context::Macro;
    m_macroKind = kind;
    m_macroName = MacroName(m_line, 2);
    m_holder = CHMMModel();
    m_holder.SetNumStates(1);
    m_stateKind = StateKind::Holder;
    m_stateRef = 0;
    m_stateIndex = -1;
    m_mix = -1;
    m_mixHasMean = false;
    m_mixHasVariance = false;
    m_pendingLength = 0;
    m_declaredMixes = 0;
    m_stream = 0;
    m_streamFresh = false;
    m_streamWeights.clear();
    m_pending = KW_NONE;
    m_pos = AfterMacroName(m_line, 2);
    m_nextLine = false;
    m_macroLine = true;
}

bool CDefinitionReader::OnMacroLine()
{
    m_macroLine = false;
    if (m_line[m_pos] == '~') {
        // A component or stream pdf may refer to other macros; anything
        // else that starts with "~" is the next macro.
        if (m_line[m_pos + 1] != '~' && (m_macroKind == 'm' || m_macroKind == 'p')
            && ReferenceExpected(m_line[m_pos + 1]))
            return OnReference();
        if (!FinishMacro())
            return false;
        return LeaveAtMacroStart();
    }
    if (m_pending == KW_NONE)
        m_pending = ReadTagAnyCase(m_line, &m_pos);
    return Act(kMacroHandlers);
}

// Keeps the macro whose body was read; false when the body lacks what its
// kind needs.
bool CDefinitionReader::FinishMacro()
{
    const char kind = m_macroKind;
    if (kind == '\0')
        return true;
    const std::string what = std::string("macro ~") + kind + " \"" + m_macroName + '"';
    const CHMMState& state = m_holder.m_states[0];
    const CMix* mix = state.m_mixes.IsEmpty() ? nullptr : &state.m_mixes[0];
    const bool hasMean = mix != nullptr && m_mixHasMean;
    const bool hasVariance = mix != nullptr && m_mixHasVariance;
    m_macroKind = '\0';
    m_stateKind = StateKind::None;
    m_mix = -1;
    switch (kind) {
    case 'u':
        if (!hasMean)
            return Fail(kReadError, what + " holds no MEAN");
        m_macros.SetVector('u', m_macroName, std::vector<float>(mix->m_mean.begin(), mix->m_mean.end()));
        break;
    case 'v':
    case 'i':
    case 'c':
        if (!hasVariance)
            return Fail(kReadError, what + (kind == 'v' ? " holds no VARIANCE" : kind == 'i' ? " holds no INVCOVAR" : " holds no LLTCOVAR"));
        m_macros.SetVector(kind, m_macroName, std::vector<float>(mix->m_variance.begin(), mix->m_variance.end()));
        break;
    case 'm':
        if (!hasMean || !hasVariance)
            return Fail(kReadError, what + (hasMean ? " holds no VARIANCE" : " holds no MEAN"));
        m_macros.SetMix(m_macroName, *mix, state.m_fullCovariance);
        break;
    case 'p': {
        if (state.m_mixes.IsEmpty() || !hasMean || !hasVariance)
            return Fail(kReadError, what + " holds no complete component");
        CStreamPdf pdf;
        pdf.m_mixes = state.m_mixes;
        pdf.m_fullCovariance = state.m_fullCovariance;
        m_macros.SetPdf(m_macroName, std::move(pdf));
        break;
    }
    case 't':
        if (m_holder.m_transP.IsEmpty())
            return Fail(kReadError, what + " holds no TRANSP");
        m_macros.SetMatrix(m_macroName, m_holder.m_transP);
        break;
    case 'w':
        if (m_streamWeights.empty())
            return Fail(kReadError, what + " holds no SWEIGHTS");
        m_macros.SetVector('w', m_macroName, m_streamWeights);
        break;
    default: // 'd': a duration is not drawn; it is kept so that references resolve
        m_macros.SetVector(kind, m_macroName, {});
        break;
    }
    m_holder = CHMMModel();
    return true;
}

// Whether a "~k" line inside a shared state's or a macro's body refers to a
// macro (rather than starting the next one): it does where the body still
// lacks what such a macro gives.
bool CDefinitionReader::ReferenceExpected(char kind)
{
    const CHMMState* state = State();
    if (state == nullptr)
        return false;
    const bool fresh = state->m_mixes.IsEmpty();
    const bool hasMix = Mix() != nullptr;
    switch (kind) {
    case 'u': return fresh || m_streamFresh || (hasMix && !m_mixHasMean);
    case 'v':
    case 'i':
    case 'c': return hasMix && m_mixHasMean && !m_mixHasVariance;
    case 'm': return fresh || m_streamFresh || (hasMix && !m_mixHasMean && !m_mixHasVariance);
    case 'p': return fresh || m_streamFresh;
    case 'w': return fresh && m_stateKind == StateKind::Shared && m_streamWeights.empty();
    case 'd': return !fresh && hasMix && m_mixHasMean && m_mixHasVariance && m_stateKind == StateKind::Shared;
    default: return false;
    }
}

// A "~k" reference at the position: the macro it names takes its place.
bool CDefinitionReader::OnReference()
{
    const char kind = m_line[m_pos + 1];
    const std::string name = MacroName(m_line, m_pos + 2);
    m_pending = KW_NONE;
    switch (kind) {
    case 'u':
    case 'v':
    case 'i':
    case 'c':
    case 'w':
    case 'd':
        return UseVectorMacro(kind, name);
    case 'm':
        return UseMixMacro(name);
    case 'p':
        return UsePdfMacro(name);
    case 't': {
        const CArray<CArray<float>>* matrix = m_macros.FindMatrix(name);
        if (matrix == nullptr)
            return Undefined('t', name);
        if (m_context == Context::Model && Model() != nullptr) {
            std::uint64_t cells = 0;
            for (const CArray<float>& row : *matrix)
                cells += static_cast<std::uint64_t>(row.GetSize());
            if (!SpendCopy(cells, "~t"))
                return false;
            Model()->m_transP = *matrix;
        }
        return true;
    }
    default:
        return true; // kinds that are not drawn (~x, ~c, ~r ...): passed over
    }
}

bool CDefinitionReader::Undefined(char kind, const std::string& name)
{
    return Fail(kReadError, std::string("macro ~") + kind + " \"" + name + "\" is not defined");
}

bool CDefinitionReader::UseVectorMacro(char kind, const std::string& name)
{
    const std::vector<float>* values = m_macros.FindVector(kind, name);
    if (values == nullptr)
        return Undefined(kind, name);
    const auto n = static_cast<std::int32_t>(values->size());
    if (kind == 'w') {
        m_streamWeights = *values;
        if (CHMMState* state = State())
            for (CStreamPart& part : state->m_streams)
                if (part.m_stream - 1 < static_cast<int>(m_streamWeights.size()))
                    part.m_weight = m_streamWeights[static_cast<std::size_t>(part.m_stream - 1)];
        return true;
    }
    if (kind == 'd')
        return true;
    if (kind == 'u') {
        if (!CheckLength(n, "MEAN"))
            return false;
        CMix* mix = CurrentOrNewMix(n, "~u");
        if (mix == nullptr)
            return false;
        if (!SpendCopy(static_cast<std::uint64_t>(n), "~u"))
            return false;
        Mix()->SetMean(n, values->data());
        m_mixHasMean = true;
        return true;
    }
    const char* what = kind == 'v' ? "VARIANCE" : kind == 'i' ? "INVCOVAR" : "LLTCOVAR";
    const char macroKind[] = {'~', kind, '\0'};
    if (Mix() == nullptr)
        return NoComponent(what);
    if (!CheckLength(n, what) || !SpendCopy(static_cast<std::uint64_t>(n), macroKind))
        return false;
    Mix()->SetVariance(n, values->data());
    m_mixHasVariance = true;
    if (kind != 'v')
        State()->m_fullCovariance = true;
    return true;
}

// The current component when it has no mean yet, else a new one of width
// (its weight 1) appended to the current state; nullptr after a failure.
CMix* CDefinitionReader::CurrentOrNewMix(int width, const char* what)
{
    CMix* mix = Mix();
    if (mix != nullptr && !m_mixHasMean)
        return mix;
    CHMMState* state = State();
    if (state == nullptr) {
        Fail(kReadError, std::string(what) + " with no current state: expected <STATE> before it");
        return nullptr;
    }
    if (!Spend(2 * static_cast<std::uint64_t>(std::max(width, 0)), what))
        return nullptr;
    m_mix = state->AddMix(width);
    m_mixHasMean = false;
    m_mixHasVariance = false;
    if (!NoteMixAdded())
        return nullptr;
    return Mix();
}

bool CDefinitionReader::UseMixMacro(const std::string& name)
{
    bool full = false;
    const CMix* macro = m_macros.FindMix(name, &full);
    if (macro == nullptr)
        return Undefined('m', name);
    if (!CheckLength(macro->m_mean.GetSize(), "MEAN"))
        return false;
    CHMMState* state = State();
    if (state == nullptr)
        return Fail(kReadError, "~m with no current state: expected <STATE> before it");
    const std::uint64_t floats = static_cast<std::uint64_t>(macro->m_mean.GetSize()) + static_cast<std::uint64_t>(macro->m_variance.GetSize());
    CMix* current = Mix();
    if (current != nullptr && !m_mixHasMean && !m_mixHasVariance) {
        // After "<MIXTURE> k w": the component takes the macro's vectors and keeps its weight.
        const float weight = current->m_weight;
        *current = *macro;
        current->m_weight = weight;
    } else {
        if (!SpendCopy(floats, "~m"))
            return false;
        m_mix = state->m_mixes.Add(*macro);
        if (!NoteMixAdded())
            return false;
    }
    m_mixHasMean = true;
    m_mixHasVariance = true;
    State()->m_fullCovariance = State()->m_fullCovariance || full;
    return true;
}

bool CDefinitionReader::UsePdfMacro(const std::string& name)
{
    const CStreamPdf* pdf = m_macros.FindPdf(name);
    if (pdf == nullptr)
        return Undefined('p', name);
    if (State() == nullptr)
        return Fail(kReadError, "~p with no current state: expected <STATE> before it");
    for (const CMix& mix : pdf->m_mixes) {
        if (!CheckLength(mix.m_mean.GetSize(), "MEAN"))
            return false;
        if (!SpendCopy(static_cast<std::uint64_t>(mix.m_mean.GetSize()) + static_cast<std::uint64_t>(mix.m_variance.GetSize()), "~p"))
            return false;
        m_mix = State()->m_mixes.Add(mix);
        if (!NoteMixAdded())
            return false;
    }
    m_mixHasMean = true;
    m_mixHasVariance = true;
    State()->m_fullCovariance = State()->m_fullCovariance || pdf->m_fullCovariance;
    return true;
}

// The vector length a component of the current stream has: its stream's
// width in a multi-stream set, else the vector size.
std::int32_t CDefinitionReader::ExpectedWidth() const
{
    if (!MultiStream() || m_stateKind == StateKind::Holder)
        return m_vecSize;
    const int s = std::clamp(m_stream, 1, m_set.m_streamWidths.GetSize());
    return m_set.m_streamWidths[s - 1];
}

// A MEAN, VARIANCE or INVCOVAR of length n where the reader stands: the
// vector size, or in a multi-stream set the width of the current stream (0
// too for a multi-space stream's zero-dimensional space). A macro's body
// may hold any stream's width (any length before a vector size is known);
// the reference checks it where it is used.
bool CDefinitionReader::CheckLength(std::int32_t n, const char* what)
{
    if (!MultiStream() && m_stateKind == StateKind::Holder && m_vecSize == 0) {
        // A macro before any VECSIZE (a variance floor file of its own, say):
        // its length is checked where it is used.
    } else if (!MultiStream()) {
        if (n != m_vecSize && m_vecSize == 0) {
            m_missedVecSize = true;
            return Fail(kReadBadLength, "no VECSIZE before the first model: the header may be in the macros file beside it");
        }
        if (n != m_vecSize)
            return Fail(kReadBadLength, std::string(what) + " length " + Num(n) + " differs from the vector size " + Num(m_vecSize));
    } else {
        const CArray<std::int32_t>& widths = m_set.m_streamWidths;
        const CArray<std::int32_t>& msd = m_set.m_streamMsd;
        std::int64_t total = 0;
        for (const std::int32_t w : widths)
            total += w;
        if (total != m_vecSize)
            return Fail(kReadBadLength, "STREAMINFO widths add up to " + Num(total) + ", not the vector size " + Num(m_vecSize));
        bool fits = false;
        if (m_stateKind == StateKind::Holder) {
            fits = n == m_vecSize;
            for (int s = 0; s < widths.GetSize(); ++s)
                fits = fits || n == widths[s] || (n == 0 && s < msd.GetSize() && msd[s] != 0);
            if (!fits)
                return Fail(kReadBadLength, std::string(what) + " length " + Num(n) + " fits no stream of the set");
        } else {
            const int s = std::clamp(m_stream, 1, widths.GetSize());
            fits = n == widths[s - 1] || (n == 0 && s - 1 < msd.GetSize() && msd[s - 1] != 0);
            if (!fits)
                return Fail(kReadBadLength, std::string(what) + " length " + Num(n) + " differs from the width " + Num(widths[s - 1])
                                                + " of stream " + Num(s));
        }
    }
    const CMix* mix = Mix();
    if (std::strcmp(what, "MEAN") != 0 && mix != nullptr && m_mixHasMean && mix->m_mean.GetSize() != n)
        return Fail(kReadBadLength, std::string(what) + " length " + Num(n) + " differs from its MEAN's length " + Num(mix->m_mean.GetSize()));
    return Fits(n, what);
}

// After a component was appended to the current state: in a multi-stream
// set it joins the current stream's part of the state.
bool CDefinitionReader::NoteMixAdded()
{
    m_streamFresh = false;
    CHMMState* state = State();
    if (!MultiStream() || m_stateKind == StateKind::Holder || state == nullptr)
        return true;
    const int s = std::clamp(m_stream, 1, m_set.m_streamWidths.GetSize());
    const int count = state->m_mixes.GetSize();
    if (state->m_streams.IsEmpty() || state->m_streams[state->m_streams.GetSize() - 1].m_stream != s) {
        if (!state->m_streams.IsEmpty() && state->m_streams[state->m_streams.GetSize() - 1].m_stream > s)
            return Fail(kReadError, "STREAM " + Num(s) + " in " + Where() + " comes after stream "
                                        + Num(state->m_streams[state->m_streams.GetSize() - 1].m_stream));
        CStreamPart part;
        part.m_stream = s;
        for (int i = 0; i < s - 1; ++i)
            part.m_firstDim += m_set.m_streamWidths[i];
        part.m_width = m_set.m_streamWidths[s - 1];
        part.m_firstMix = count - 1;
        part.m_msd = s - 1 < m_set.m_streamMsd.GetSize() && m_set.m_streamMsd[s - 1] != 0;
        if (s - 1 < static_cast<int>(m_streamWeights.size()))
            part.m_weight = m_streamWeights[static_cast<std::size_t>(s - 1)];
        state->m_streams.Add(part);
    }
    CStreamPart& last = state->m_streams[state->m_streams.GetSize() - 1];
    last.m_mixCount = count - last.m_firstMix;
    return true;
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
    m_stream = 0;
    m_streamFresh = false;
    m_streamWeights.clear();
    return true;
}

// One count per stream; the state's components are their sum.
bool CDefinitionReader::OnNumMixes()
{
    std::int32_t n = 0;
    if (!ReadCount(&n, "NUMMIXES"))
        return false;
    std::int64_t total = n;
    for (int s = 1; s < m_set.m_streamWidths.GetSize() && ReadInt(&n, m_line, &m_pos); ++s)
        total += n;
    m_declaredMixes = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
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
    const std::int32_t width = ExpectedWidth();
    if (!Spend(2 * static_cast<std::uint64_t>(width), what))
        return false;
    m_mix = state->AddMix(width);
    m_mixHasMean = false;
    m_mixHasVariance = false;
    if (!NoteMixAdded())
        return false;
    state = State();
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
        if (!CheckLength(n, what))
            return false;
        if (n == 0)
            return SetEmptyVector(mean);
        m_pendingLength = n;
        m_pendingLine = m_in.LineNumber();
        m_keepPending = true; // the vector comes on the next line
        return true;
    }
    CMix* mix = Mix();
    if (mix == nullptr) {
        CHMMState* state = State();
        if (!mean && m_stateKind != StateKind::Holder)
            return NoComponent("VARIANCE");
        if (state == nullptr)
            return Fail(kReadError, "MEAN with no current state: expected <STATE> before it");
        if (!Spend(2 * static_cast<std::uint64_t>(m_pendingLength), what))
            return false;
        m_mix = state->AddMix(m_pendingLength);
        m_mixHasMean = false;
        m_mixHasVariance = false;
        if (!NoteMixAdded())
            return false;
        mix = Mix();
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
        mix->SetMean(length, scratch.data());
        m_mixHasMean = true;
    } else {
        mix->SetVariance(length, scratch.data());
        m_mixHasVariance = true;
    }
    return true;
}

// A MEAN or VARIANCE of length 0: a multi-space stream's zero-dimensional
// space (or a ~u or ~v macro of one).
bool CDefinitionReader::SetEmptyVector(bool mean)
{
    CMix* mix = Mix();
    if (mix == nullptr || (mean && m_mixHasMean)) {
        if (!mean && m_stateKind != StateKind::Holder && mix == nullptr)
            return NoComponent("VARIANCE");
        mix = CurrentOrNewMix(0, mean ? "MEAN" : "VARIANCE");
        if (mix == nullptr)
            return false;
    }
    if (mean) {
        mix->SetMean(0, nullptr);
        m_mixHasMean = true;
    } else {
        mix->SetVariance(0, nullptr);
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
    int read = ReadRealVectorPadded(out, count, m_line, m_lineLength, &m_pos);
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
        if (m_line[p] == '\0' || ReadRealVectorPadded(&probe, 1, m_line, m_lineLength, &q) == 0)
            return Damaged(where + in + " has " + Num(read) + " of " + Num(count) + " numbers (line "
                           + Num(m_in.LineNumber()) + " holds " + Found(m_line, p) + ")");
        read += ReadRealVectorPadded(out + read, count - read, m_line, m_lineLength, &m_pos);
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
    if (m_context == Context::Macro && m_macroKind != '\0')
        return std::string("macro ~") + m_macroKind + " \"" + m_macroName + '"';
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
        if (!state->m_streams.IsEmpty()) {
            CStreamPart& last = state->m_streams[state->m_streams.GetSize() - 1];
            last.m_mixCount = std::max(0, m_mix - last.m_firstMix);
        }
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
    if (line == nullptr)
        m_lineLength = 0;
    else if (m_in.LastHadNul())
        m_lineLength = static_cast<int>(std::strlen(line));
    else
        m_lineLength = static_cast<int>(m_in.LastLength());
    return line != nullptr;
}

// At the end of the file: a model without its ENDHMM, or a shared state
// short of its components, was cut.
bool CDefinitionReader::AtFileEnd()
{
    if (m_context == Context::Macro) {
        if (m_pendingLength > 0)
            return Damaged("file ends inside " + Where() + ": " + MissingAtEnd());
        return FinishMacro();
    }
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

bool CDefinitionReader::OnStream()
{
    CHMMState* state = State();
    if (state == nullptr)
        return Fail(kReadError, "STREAM with no current state: expected <STATE> before it");
    std::int32_t n = 0;
    if (!ReadCount(&n, "STREAM"))
        return false;
    const int streams = std::max(1, m_set.m_streamWidths.GetSize());
    if (n < 1 || n > streams)
        return Fail(kReadError, "STREAM " + Num(n) + " in " + Where() + " outside the set's streams: expected 1 to " + Num(streams));
    m_stream = n;
    m_mix = -1;
    m_streamFresh = true;
    if (!MultiStream() || m_stateKind == StateKind::Holder)
        return true;
    CArray<CStreamPart>& parts = state->m_streams;
    if (!parts.IsEmpty() && parts[parts.GetSize() - 1].m_stream == n && parts[parts.GetSize() - 1].m_mixCount == 0)
        return true; // the stream named again (by its pdf's body) before its components
    if (!parts.IsEmpty() && parts[parts.GetSize() - 1].m_stream >= n)
        return Fail(kReadError, "STREAM " + Num(n) + " in " + Where() + " comes after stream " + Num(parts[parts.GetSize() - 1].m_stream));
    CStreamPart part;
    part.m_stream = n;
    for (int i = 0; i < n - 1; ++i)
        part.m_firstDim += m_set.m_streamWidths[i];
    part.m_width = m_set.m_streamWidths[n - 1];
    part.m_firstMix = state->m_mixes.GetSize();
    part.m_msd = n - 1 < m_set.m_streamMsd.GetSize() && m_set.m_streamMsd[n - 1] != 0;
    if (n - 1 < static_cast<int>(m_streamWeights.size()))
        part.m_weight = m_streamWeights[static_cast<std::size_t>(n - 1)];
    parts.Add(part);
    return true;
}

// A count and that many numbers after it, on its line and the lines after.
bool CDefinitionReader::ReadCountedNumbers(const char* what, std::vector<float>* out)
{
    std::int32_t n = 0;
    if (!ReadCount(&n, what) || !Fits(n, what))
        return false;
    out->assign(static_cast<std::size_t>(n), 0.0f);
    return n == 0 || ReadNumbers(out->data(), n, what, m_in.LineNumber(), nullptr);
}

bool CDefinitionReader::OnSWeights()
{
    std::vector<float> weights;
    if (!ReadCountedNumbers("SWEIGHTS", &weights))
        return false;
    m_streamWeights = std::move(weights);
    if (CHMMState* state = State())
        for (CStreamPart& part : state->m_streams)
            if (part.m_stream - 1 < static_cast<int>(m_streamWeights.size()))
                part.m_weight = m_streamWeights[static_cast<std::size_t>(part.m_stream - 1)];
    return true;
}

// A state's or model's duration parameters: read over, not drawn.
bool CDefinitionReader::OnDuration()
{
    std::vector<float> values;
    return ReadCountedNumbers("DURATION", &values);
}

// A full covariance, as its inverse (INVCOVAR: the upper triangle row by
// row) or the inverse's Cholesky factor (LLTCOVAR): the component keeps the
// covariance's diagonal, the marginal variances.
bool CDefinitionReader::OnCovariance(bool cholesky)
{
    const char* what = cholesky ? "LLTCOVAR" : "INVCOVAR";
    std::int32_t n = 0;
    if (!ReadCount(&n, what) || !CheckLength(n, what))
        return false;
    const std::uint64_t cells = static_cast<std::uint64_t>(n) * (static_cast<std::uint64_t>(n) + 1) / 2;
    if (!Fits(static_cast<std::int64_t>(cells), what))
        return false;
    if (Mix() == nullptr) {
        if (m_stateKind != StateKind::Holder)
            return NoComponent(what);
        if (CurrentOrNewMix(n, what) == nullptr)
            return false;
        m_mixHasMean = false;
    }
    const int keywordLine = m_in.LineNumber();
    std::vector<float> triangle(static_cast<std::size_t>(cells));
    if (cells > 0 && !ReadNumbers(triangle.data(), static_cast<int>(cells), what, keywordLine, nullptr))
        return false;
    std::vector<float> variances(static_cast<std::size_t>(n));
    const bool ok = cholesky ? MarginalVariancesFromCholesky(triangle.data(), n, variances.data())
                             : MarginalVariancesFromInverse(triangle.data(), n, variances.data());
    if (!ok)
        return Damaged(std::string(what) + " at line " + Num(keywordLine) + " in " + Where()
                       + (cholesky ? " has a singular factor" : " is singular or not positive definite"));
    Mix()->SetVariance(n, variances.data());
    m_mixHasVariance = true;
    State()->m_fullCovariance = true;
    return true;
}

// "<TMIX> base w1 w2*3 ...": the state's components are the codebook's
// ~m macros base1, base2 ... with these weights (HTK's run-length "w*n"
// repeats a weight n times); components of weight 0 are left out.
bool CDefinitionReader::OnTMix()
{
    CHMMState* state = State();
    if (state == nullptr)
        return Fail(kReadError, "TMIX with no current state: expected <STATE> before it");
    if (m_line[m_pos] == '>')
        ++m_pos; // past the keyword's closing '>'
    const std::string base = MacroName(m_line, m_pos);
    if (base.empty())
        return Fail(kReadError, "TMIX in " + Where() + " names no codebook: expected its base name");
    m_pos = AfterMacroName(m_line, m_pos);
    std::uint64_t index = 0;
    for (;;) {
        if (!ReadTiedWeights(base, &index))
            return false;
        // The weights may go on over the lines after, each starting with a number.
        if (!NextLine())
            return true;  // the end of the file: the model's end is missing, AtFileEnd says so
        m_pos = 0;
        if (!CheckLineBytes(m_in.LastHadNul()))
            return false;
        int p = 0;
        while (m_line[p] != '\0' && static_cast<unsigned char>(m_line[p]) <= ' ')
            ++p;
        float probe = 0.0f;
        int q = p;
        if (m_line[p] == '\0' || ReadRealVector(&probe, 1, m_line, &q) == 0) {
            m_nextLine = false;  // a line of its own: handled in the model as it stands
            return true;
        }
    }
}

// The TMIX weights on the line from the position on, base's components of
// nonzero weight appended to the state; *index counts the weights so far.
bool CDefinitionReader::ReadTiedWeights(const std::string& base, std::uint64_t* index)
{
    float weight = 0.0f;
    while (ReadRealVector(&weight, 1, m_line, &m_pos) == 1) {
        std::int32_t repeat = 1;
        if (m_line[m_pos] == '*') {
            ++m_pos;
            if (!ReadInt(&repeat, m_line, &m_pos) || repeat < 1)
                return Fail(kReadError, "TMIX weight's repeat count in " + Where() + " cannot be read: found " + Found(m_line, m_pos));
        }
        if (!(weight >= 0.0f) || !std::isfinite(weight))
            return Fail(kReadBadWeight, "TMIX weight " + std::to_string(weight) + " in " + Where() + " is not a weight");
        if (weight == 0.0f) {
            *index += static_cast<std::uint64_t>(repeat);
            continue;
        }
        for (std::int32_t r = 0; r < repeat; ++r) {
            const std::string name = base + std::to_string(++*index);
            if (m_macros.FindMix(name) == nullptr)
                return Undefined('m', name);
            m_mixHasMean = true; // the component before is complete: a new one follows
            if (!UseMixMacro(name))
                return false;
            Mix()->m_weight = weight;
        }
    }
    return true;
}

bool CDefinitionReader::OnDProb()
{
    return Fail(kReadError, "DPROB at line " + Num(m_in.LineNumber()) + " in " + Where()
                                + ": discrete densities are not drawn, only Gaussian mixtures are");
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

bool CDefinitionReader::SpendCopy(std::uint64_t floats, const char* what)
{
    if (floats <= m_copiesLeft) {
        m_copiesLeft -= floats;
        return true;
    }
    return Fail(kReadError, std::string("references to ") + what + " macros copy more values than a file of "
                                + std::to_string(m_fileSize) + " bytes can stand for");
}

bool CDefinitionReader::Fail(EReadResult code, std::string reason)
{
    m_result = code;
    m_reason = std::move(reason);
    return false;
}

CHMMModel* CDefinitionReader::Model()
{
    if (m_context == Context::Macro)
        return &m_holder;
    return m_model >= 0 && m_model < m_set.m_models.GetSize() ? &m_set.m_models[m_model] : nullptr;
}

CHMMState* CDefinitionReader::State()
{
    if (m_stateKind == StateKind::Holder)
        return m_holder.GetState(0);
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
          names(set.m_sharedStateNames.GetSize()), vecSize(set.m_vecSize), parmKind(set.m_parmKind),
          streamWidths(set.m_streamWidths), streamMsd(set.m_streamMsd) {}
    // Macros the text start defined stay: the binary reading defines them
    // again, each to the same value.
    void Restore(CHMMModelSet& set) const
    {
        set.m_models.SetSize(models);
        set.m_sharedStates.SetSize(states);
        set.m_sharedStateNames.SetSize(names);
        set.m_vecSize = vecSize;
        set.m_parmKind = parmKind;
        set.m_streamWidths = streamWidths;
        set.m_streamMsd = streamMsd;
    }
    int models, states, names;
    std::int32_t vecSize;
    std::string parmKind;
    CArray<std::int32_t> streamWidths;
    CArray<std::int32_t> streamMsd;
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
        // The stop that raises stays the reading's stop, in a binary file too.
        r.exception = raise;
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
