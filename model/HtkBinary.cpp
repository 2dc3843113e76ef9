// HTK's binary and mixed model files, translated into the text form.
//
// A recursive descent over HTK's grammar of macros, models, states, streams
// and components. Items are read one at a time: a binary keyword (':' and a
// code byte), a text keyword ("<MEAN>"), another tag (a parameter kind) or
// a macro ("~h" and its name). A keyword's numbers are binary when the
// keyword was, text otherwise; either way each number is written as text.
#include "model/HtkBinary.h"


#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// HTK's keyword codes.
enum : int {
    // The codes are positions: 0 to 31 index kModelKeywords, and 90 upward index kAdaptKeywords
    // after subtracting kFirstAdaptCode, so these constants and both tables must stay in the same
    // order. kMsdInfo lies outside both tables and exists only for the text keyword.
    kBeginHmm = 0, kUse = 1, kEndHmm = 2, kNumMixes = 3, kNumStates = 4, kStreamInfo = 5, kVecSize = 6,
    kNullD = 7, kGenD = 11, kDiagC = 12, kFullC = 13, kXformC = 14, kState = 15, kTMix = 16,
    kMixture = 17, kStream = 18, kSWeights = 19, kMean = 20, kVariance = 21, kInvCovar = 22, kXform = 23,
    kGConst = 24, kDuration = 25, kInvDiagC = 26, kTransP = 27, kDProb = 28, kLltC = 29, kLltCovar = 30,
    kProjSize = 31, kParentXform = 91, kInputXform = 109, kRClass = 110, kHmmSetId = 119,
    kMsdInfo = 1000, // text only: the multi-space streams of the options
};

// Position equals code; POISSOND, GAMMAD and RELD sit at codes 8 to 10, which Options reaches as
// kNullD + 1 to kNullD + 3.
const char* const kModelKeywords[] = {
    "BEGINHMM", "USE", "ENDHMM", "NUMMIXES", "NUMSTATES", "STREAMINFO", "VECSIZE", "NULLD", "POISSOND",
    "GAMMAD", "RELD", "GEND", "DIAGC", "FULLC", "XFORMC", "STATE", "TMIX", "MIXTURE", "STREAM", "SWEIGHTS",
    "MEAN", "VARIANCE", "INVCOVAR", "XFORM", "GCONST", "DURATION", "INVDIAGC", "TRANSP", "DPROB", "LLTC",
    "LLTCOVAR", "PROJSIZE"};
constexpr int kFirstAdaptCode = 90;
const char* const kAdaptKeywords[] = {
    "XFORMKIND", "PARENTXFORM", "NUMXFORMS", "XFORMSET", "LINXFORM", "OFFSET", "BIAS", "LOGDET",
    "BLOCKINFO", "BLOCK", "BASECLASS", "CLASS", "XFORMWGTSET", "CLASSXFORM", "MMFIDMASK", "PARAMETERS",
    "NUMCLASSES", "ADAPTKIND", "PREQUAL", "INPUTXFORM", "RCLASS", "REGTREE", "NODE", "TNODE"};

// The keyword of code; nullptr for a code that has none.
const char* KeywordName(int code)
{
    // Codes between or beyond the tables, other than HMMSETID and MSDINFO, have no text and give
    // nullptr, which Peek turns into an unknown-keyword error.
    constexpr int models = static_cast<int>(std::size(kModelKeywords));
    constexpr int adapt = static_cast<int>(std::size(kAdaptKeywords));
    if (code >= 0 && code < models)
        return kModelKeywords[code];
    if (code >= kFirstAdaptCode && code < kFirstAdaptCode + adapt)
        return kAdaptKeywords[code - kFirstAdaptCode];
    if (code == kHmmSetId)
        return "HMMSETID";
    if (code == kMsdInfo)
        return "MSDINFO";
    return nullptr;
}

// The code of a keyword's text in capitals; -1 for none.
int KeywordCode(std::string_view upper)
{
    // Scans every code up to HMMSETID through KeywordName, so the text and binary forms share one
    // table; MSDINFO is tested on its own because its code lies beyond the scan.
    for (int code = 0; code <= kHmmSetId; ++code) {
        const char* name = KeywordName(code);
        if (name != nullptr && upper == name)
            return code;
    }
    return upper == "MSDINFO" ? kMsdInfo : -1;
}

// Tests the six ASCII white-space bytes directly, so the result depends neither on the locale nor
// on the sign of char.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Example: code 22 gives "0x16"; the eight-byte buffer holds any code up to 0xff with room to
// spare.
std::string Hex(int code)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", code);
    return text;
}

// Where and why the translation stops.
struct CStopped {
    EReadResult result;
    std::int64_t offset;
    std::string reason;
};

enum class ItemKind { End, Keyword, Tag, Macro, Other };

// start and next bound the item's bytes, and Take moves the read position to next; for an Other
// item next equals start, so taking it consumes nothing.
struct Item {
    ItemKind kind = ItemKind::End;
    int code = -1;          // a keyword's code
    bool binary = false;    // a keyword given as ':' and its code
    std::size_t start = 0;  // its first byte
    std::size_t next = 0;   // the byte after it
    char letter = '\0';     // a macro's letter
};

} // namespace

class CHtkBinaryTranslator::CImpl {
public:
    // The translator only views data, so the caller's bytes must outlive it.
    explicit CImpl(std::string_view data) : m_data(data) {}

    bool Next(std::string& out);

    CHtkBinaryStop m_stop;
    // One entry per output line: the input byte offset of the item the line was written from.
    std::vector<std::int64_t> m_lineOffsets;

private:
    // Items.
    void SkipSpace();
    Item Peek();
    void Take(const Item& item);
    bool Is(const Item& item, int code) const { return item.kind == ItemKind::Keyword && item.code == code; }
    bool IsMacro(const Item& item, char letter) const { return item.kind == ItemKind::Macro && item.letter == letter; }
    std::string_view Name(const std::string& what);

    // The grammar.
    void Macro(const Item& item);
    void Options(bool top);
    void Hmm();
    void State(const Item& item);
    void StateBody();
    void StreamBody(std::int32_t stream);
    void StreamPdf();
    void MixPdf();
    bool Covariance(const Item& item);

    // Items written as text lines.
    const char* OpenLine(const Item& item);
    void NumberRow(std::int32_t count, const char* what);
    void Bare(const Item& item);
    std::int32_t Ints(const Item& item, int count);
    std::int32_t CountedInts(const Item& item);
    void StreamInfo(const Item& item);
    void NumMixes(const Item& item, int count);
    void Mixture(const Item& item);
    void GConst(const Item& item);
    void Vector(const Item& item);
    void Matrix(const Item& item);
    void RunLengths(const Item& item, std::int32_t total);
    void Ref(const Item& item);
    void Word(const Item& item);
    void ParentXform(const Item& item);

    // Numbers.
    std::int32_t Int(const char* what);
    void Real(const char* what);
    std::string_view Token(const char* what);
    std::int32_t Count(const char* what);
    void Room(std::int64_t values, int bytes, const char* what);
    void OrderCheck(std::int32_t value, const char* what) const;
    unsigned char Byte(const char* what);
    std::uint16_t Short(const char* what);
    std::uint32_t Word32(const char* what);

    // Lines.
    void BeginLine(std::size_t offset);
    void Append(std::string_view text) { m_out->append(text); }
    void AppendNumber(std::int64_t n);
    void AppendFloat(float f);
    void EndLine() { m_out->push_back('\n'); }

    // Stops.
    [[noreturn]] void Cut(const std::string& what) const;
    [[noreturn]] void Fail(EReadResult result, std::size_t offset, const std::string& reason) const;
    [[noreturn]] void NotHere(const Item& item, const char* expected) const;
    std::string ItemText(const Item& item) const;
    std::string Where() const;

    std::string_view m_data;
    std::size_t m_pos = 0;
    std::string* m_out = nullptr;
    // Peek sets both marks before each item, and Next cuts the output and m_lineOffsets back to
    // them when the translation stops, so a half-written item leaves no line behind.
    std::size_t m_markText = 0;   // the output up to the last complete item
    std::size_t m_markLines = 0;
    // Set by Take from the item's form; every number reader checks it to choose between binary and
    // text.
    bool m_binary = false;        // the keyword in hand was binary
    bool m_done = false;
    char m_macroLetter = '\0';
    std::string m_macroName;
    // Set by STREAMINFO and kept across macros; StateBody sizes m_mixes from it.
    std::int32_t m_streams = 1;
    // Reset by StateBody and StreamPdf to one entry of 1 per stream, so a state without NUMMIXES
    // expects one component per stream.
    std::vector<std::int32_t> m_mixes; // NUMMIXES of the state in hand, per stream
};

// ---- items -------------------------------------------------------------

void CHtkBinaryTranslator::CImpl::SkipSpace()
{
    // Skips white space only; Next handles comment lines.
    while (m_pos < m_data.size() && IsSpace(m_data[m_pos]))
        ++m_pos;
}

// The next item, not taken. Everything before it is complete: the output so
// far is kept when the translation stops later.
Item CHtkBinaryTranslator::CImpl::Peek()
{
    // The marks are taken after the white space and before the item.
    SkipSpace();
    m_markText = m_out->size();
    m_markLines = m_lineOffsets.size();
    Item item;
    item.start = m_pos;
    if (m_pos >= m_data.size())
        return item;
    const char c = m_data[m_pos];
    // A ':' with a code byte is a binary keyword; a lone ':' at the end means the file is cut, and
    // a code with no text fails.
    if (c == ':') {
        if (m_pos + 1 >= m_data.size())
            Cut("a keyword");
        item.code = static_cast<unsigned char>(m_data[m_pos + 1]);
        if (KeywordName(item.code) == nullptr)
            Fail(kReadError, m_pos, "unknown keyword code " + Hex(item.code) + " at byte " + std::to_string(m_pos) + " in " + Where());
        item.kind = ItemKind::Keyword;
        item.binary = true;
        item.next = m_pos + 2;
    } else if (c == '<') {
        // A '<' with no '>' in the last 64 bytes means the file is cut; further from the end, a
        // missing or distant '>', or a space, control byte or second '<' inside, means the '<'
        // opens no keyword.
        constexpr std::size_t kLongestTag = 64;
        const std::size_t close = m_data.find('>', m_pos);
        if (close == std::string_view::npos && m_data.size() - m_pos < kLongestTag)
            Cut("a keyword");
        const auto inside = m_data.substr(m_pos + 1, close == std::string_view::npos ? 0 : close - m_pos - 1);
        const bool word = std::none_of(inside.begin(), inside.end(),
                                       [](char t) { return static_cast<unsigned char>(t) <= ' ' || t == '<'; });
        if (close == std::string_view::npos || close - m_pos > kLongestTag || !word)
            Fail(kReadError, m_pos, "a '<' at byte " + std::to_string(m_pos) + " in " + Where() + " opens no keyword");
        // Upper-cases ASCII letters only, so <mean> and <MEAN> give one code; a bracketed word
        // with no code, such as a parameter kind, becomes a Tag.
        std::string upper(m_data.substr(m_pos + 1, close - m_pos - 1));
        for (char& u : upper)
            u = u >= 'a' && u <= 'z' ? static_cast<char>(u - 'a' + 'A') : u;
        item.code = KeywordCode(upper);
        item.kind = item.code >= 0 ? ItemKind::Keyword : ItemKind::Tag;
        item.next = close + 1;
    } else if (c == '~') {
        // A '~' as the last byte means the file is cut; any letter is accepted here and judged
        // later by Macro.
        if (m_pos + 1 >= m_data.size())
            Cut("a macro");
        item.kind = ItemKind::Macro;
        item.letter = m_data[m_pos + 1];
        item.next = m_pos + 2;
    } else {
        // Anything else is left untaken; callers either report it or, for '#', skip a comment
        // line.
        item.kind = ItemKind::Other;
        item.next = m_pos;
    }
    return item;
}

// Also records whether this item's numbers are binary.
void CHtkBinaryTranslator::CImpl::Take(const Item& item)
{
    m_pos = item.next;
    m_binary = item.binary;
}

// A macro's name after its letter, as it stands: in double quotes (with
// HTK's '\' escapes inside) or a word.
std::string_view CHtkBinaryTranslator::CImpl::Name(const std::string& what)
{
    // Only spaces and tabs may separate a letter from its name; a line break instead leaves the
    // name empty, which fails below.
    while (m_pos < m_data.size() && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t'))
        ++m_pos;
    if (m_pos >= m_data.size())
        Cut(what);
    const std::size_t start = m_pos;
    // A quoted name is returned with its quotes and escapes as they stand, so the text form
    // repeats it byte for byte.
    if (m_data[m_pos] == '"') {
        for (++m_pos; m_pos < m_data.size(); ++m_pos) {
            // The escaped byte is skipped so it cannot close the name, but it is still checked for
            // being a control byte.
            if (m_data[m_pos] == '\\' && m_pos + 1 < m_data.size())
                ++m_pos;  // the escaped byte, checked below
            else if (m_data[m_pos] == '"')
                return m_data.substr(start, ++m_pos - start);
            const char c = m_data[m_pos];
            if (static_cast<unsigned char>(c) < ' ')
                Fail(kReadError, m_pos, what + " at byte " + std::to_string(start) + " holds a control byte ("
                                            + Hex(static_cast<unsigned char>(c)) + " at byte " + std::to_string(m_pos)
                                            + "): HTK writes such bytes as \\ooo escapes");
        }
        // No closing quote before the end of the data means the file is cut.
        Cut(what);
    }
    // An unquoted name runs up to the first space or control byte.
    while (m_pos < m_data.size() && static_cast<unsigned char>(m_data[m_pos]) > ' ')
        ++m_pos;
    if (m_pos == start)
        Fail(kReadError, start, what + " expected at byte " + std::to_string(start));
    return m_data.substr(start, m_pos - start);
}

// ---- the grammar ---------------------------------------------------------

bool CHtkBinaryTranslator::CImpl::Next(std::string& out)
{
    // After the end or a stop, every later call returns false without touching out.
    if (m_done)
        return false;
    m_out = &out;
    try {
        // Each call translates one macro; comment lines before it are skipped, and anything other
        // than a macro stops the translation.
        for (;;) {
            const Item item = Peek();
            if (item.kind == ItemKind::End) {
                m_done = true;
                return false;
            }
            if (item.kind == ItemKind::Other && m_data[m_pos] == '#') {
                // A comment line before or between the macros.
                while (m_pos < m_data.size() && m_data[m_pos] != '\n')
                    ++m_pos;
                continue;
            }
            if (item.kind != ItemKind::Macro)
                NotHere(item, "a macro (~o, ~h, ~s, ...)");
            Macro(item);
            return true;
        }
    } catch (const CStopped& stop) {
        // The output is cut back to the last mark, and true is returned once more so the caller
        // still collects what was translated; m_done makes the next call return false.
        out.resize(m_markText);
        m_lineOffsets.resize(m_markLines);
        m_stop.result = stop.result;
        m_stop.offset = stop.offset;
        m_stop.reason = stop.reason;
        m_done = true;
    }
    return true;
}

void CHtkBinaryTranslator::CImpl::Macro(const Item& item)
{
    Take(item);
    m_macroLetter = item.letter;
    m_macroName.clear();
    // ~o has no name; its options run until the next item that is not an option.
    if (item.letter == 'o') {
        BeginLine(item.start);
        Append("~o");
        EndLine();
        Options(true);
        return;
    }
    // Adaptation macros stop the whole translation with an error; m_macroLetter is cleared first,
    // so Where names the file rather than the macro.
    if (std::strchr("abrfgjy", item.letter) != nullptr) {
        m_macroLetter = '\0';
        Fail(kReadError, item.start, std::string("adaptation macro ~") + item.letter + " at byte " + std::to_string(item.start)
                                         + " is not read (transforms and regression trees are no model data); nothing after it is read");
    }
    if (std::strchr("hsmuvicxtwdp", item.letter) == nullptr) {
        m_macroLetter = '\0';
        const auto letter = static_cast<unsigned char>(item.letter);
        Fail(kReadError, item.start, (letter > ' ' && letter < 127 ? "unknown macro ~" + std::string(1, item.letter)
                                                                    : "unknown macro ~ and byte " + Hex(letter))
                                         + " at byte " + std::to_string(item.start));
    }
    // The name is written as it was read, quotes included.
    m_macroName = std::string(Name(std::string("the name of macro ~") + item.letter));
    BeginLine(item.start);
    Append(std::string("~") + item.letter + " " + m_macroName);
    EndLine();
    // This Peek also moves the marks past the header line, so a stop inside the body keeps the "~x
    // name" line in the output.
    const Item body = Peek();
    switch (item.letter) {
    case 'h': Hmm(); return;
    case 's': StateBody(); return;
    case 'm': MixPdf(); return;
    case 'p': StreamPdf(); return;
    // Each single-item macro must hold exactly the item its letter names, and this is checked
    // before anything is written.
    case 'u': if (!Is(body, kMean)) NotHere(body, "<MEAN>"); Vector(body); return;
    case 'v': if (!Is(body, kVariance)) NotHere(body, "<VARIANCE>"); Vector(body); return;
    case 'w': if (!Is(body, kSWeights)) NotHere(body, "<SWEIGHTS>"); Vector(body); return;
    case 'd': if (!Is(body, kDuration)) NotHere(body, "<DURATION>"); Vector(body); return;
    case 'i': if (!Is(body, kInvCovar)) NotHere(body, "<INVCOVAR>"); Matrix(body); return;
    case 'c': if (!Is(body, kLltCovar)) NotHere(body, "<LLTCOVAR>"); Matrix(body); return;
    case 'x': if (!Is(body, kXform)) NotHere(body, "<XFORM>"); Matrix(body); return;
    case 't': if (!Is(body, kTransP)) NotHere(body, "<TRANSP>"); Matrix(body); return;
    default: return;
    }
}

// The global options (top) or a model's own, up to the first item that is none.
void CHtkBinaryTranslator::CImpl::Options(bool top)
{
    for (;;) {
        const Item item = Peek();
        // Unknown bracketed words, such as a parameter kind, are copied byte for byte as a line of
        // their own.
        if (item.kind == ItemKind::Tag) {
            Take(item);
            BeginLine(item.start);
            Append(m_data.substr(item.start, item.next - item.start));
            EndLine();
            continue;
        }
        // A macro, the end of the data or any other bytes end the options.
        if (item.kind != ItemKind::Keyword)
            break;
        switch (item.code) {
        case kStreamInfo: StreamInfo(item); continue;
        case kMsdInfo: CountedInts(item); continue;
        case kVecSize: case kProjSize: Ints(item, 1); continue;
        // kNullD + 1 to kNullD + 3 are POISSOND, GAMMAD and RELD; these duration and covariance
        // kinds carry no numbers and are written alone.
        case kNullD: case kNullD + 1: case kNullD + 2: case kNullD + 3: case kGenD:
        case kDiagC: case kFullC: case kXformC: case kInvDiagC: case kLltC: Bare(item); continue;
        case kHmmSetId: Word(item); continue;
        case kParentXform: ParentXform(item); continue;
        // NUMSTATES is an option only inside a model; at the top level it breaks out of the switch
        // and fails as not belonging there.
        case kNumStates:
            if (top)
                break;
            OrderCheck(Ints(item, 1), "NUMSTATES");
            continue;
        case kInputXform:
            Fail(kReadError, item.start, "INPUTXFORM at byte " + std::to_string(item.start) + " in " + Where()
                                             + " is not read (an input transform is no model data); nothing after it is read");
        default: break;
        }
        // Inside a model, the first keyword that is not an option is left for Hmm; at the top
        // level it is an error.
        if (!top)
            return;
        NotHere(item, "an option or a macro");
    }
}

// <BEGINHMM>, options, <NUMSTATES>, states, the transition matrix, a
// duration, <ENDHMM>.
void CHtkBinaryTranslator::CImpl::Hmm()
{
    const Item begin = Peek();
    if (!Is(begin, kBeginHmm))
        NotHere(begin, "<BEGINHMM>");
    Bare(begin);
    Options(false);
    // States, the transition matrix, a duration and references to ~t or ~d are accepted in any
    // order and number until ENDHMM; anything else stops the translation.
    for (;;) {
        const Item item = Peek();
        if (Is(item, kState))
            State(item);
        else if (Is(item, kTransP) || Is(item, kDuration))
            item.code == kTransP ? Matrix(item) : Vector(item);
        else if (IsMacro(item, 't') || IsMacro(item, 'd'))
            Ref(item);
        else if (Is(item, kEndHmm))
            return Bare(item);
        else
            NotHere(item, "<STATE>, <TRANSP> or <ENDHMM>");
    }
}

void CHtkBinaryTranslator::CImpl::State(const Item& item)
{
    // The state number is written with STATE, and a ~s reference then takes the place of the body.
    Ints(item, 1);
    const Item next = Peek();
    if (IsMacro(next, 's'))
        return Ref(next);
    StateBody();
}

// [<NUMMIXES>] [<SWEIGHTS> | ~w] streams [<DURATION> | ~d]
void CHtkBinaryTranslator::CImpl::StateBody()
{
    // At least one entry is kept, even when STREAMINFO gave zero streams.
    m_mixes.assign(static_cast<std::size_t>(std::max<std::int32_t>(1, m_streams)), 1);
    Item item = Peek();
    if (Is(item, kNumMixes)) {
        NumMixes(item, static_cast<int>(m_mixes.size()));
        item = Peek();
    }
    if (Is(item, kSWeights) || IsMacro(item, 'w')) {
        item.kind == ItemKind::Macro ? Ref(item) : Vector(item);
        item = Peek();
    }
    // Each explicit STREAM item passes its stream number to StreamBody; without them, the single
    // body counts as stream 1.
    if (Is(item, kStream)) {
        while (Is(item, kStream)) {
            StreamBody(Ints(item, 1));
            item = Peek();
        }
    } else {
        StreamBody(1);
        item = Peek();
    }
    if (Is(item, kDuration))
        Vector(item);
    else if (IsMacro(item, 'd'))
        Ref(item);
}

// A stream's pdf: tied weights, discrete probabilities, a ~p macro, or
// components (a lone one without <MIXTURE>).
void CHtkBinaryTranslator::CImpl::StreamBody(std::int32_t stream)
{
    // A stream number outside the counts from NUMMIXES falls back to 1 value for TMIX or DPROB.
    const bool known = stream >= 1 && static_cast<std::size_t>(stream) <= m_mixes.size();
    const std::int32_t mixes = known ? m_mixes[static_cast<std::size_t>(stream - 1)] : 1;
    Item item = Peek();
    if (Is(item, kTMix) || Is(item, kDProb))
        return RunLengths(item, mixes);
    if (IsMacro(item, 'p'))
        return Ref(item);
    // Components with MIXTURE may repeat; a lone component without MIXTURE is accepted only as the
    // first one and ends the stream.
    bool any = false;
    for (;; item = Peek()) {
        if (Is(item, kMixture)) {
            Mixture(item);
            MixPdf();
            any = true;
            continue;
        }
        if (!any && (IsMacro(item, 'm') || IsMacro(item, 'u') || Is(item, kMean) || Is(item, kRClass))) {
            MixPdf();
            return;
        }
        break;
    }
    if (!any)
        NotHere(item, "<MIXTURE> or <MEAN>");
}

// The body of a ~p macro: one stream's pdf, its own <NUMMIXES> first.
void CHtkBinaryTranslator::CImpl::StreamPdf()
{
    // A ~p macro stands outside any state, so it starts its own single count of 1 before an
    // optional NUMMIXES.
    m_mixes.assign(1, 1);
    const Item item = Peek();
    if (Is(item, kNumMixes))
        NumMixes(item, 1);
    StreamBody(1);
}

// ~m, or [<RCLASS>] mean covariance [<GCONST>].
void CHtkBinaryTranslator::CImpl::MixPdf()
{
    Item item = Peek();
    // Inside a ~m macro's own body, a ~m item is not taken as a reference, so it fails as a
    // missing <MEAN>.
    if (IsMacro(item, 'm') && m_macroLetter != 'm')
        return Ref(item);
    if (Is(item, kRClass)) {
        // A regression class of old files: no model data.
        Take(item);
        // The RCLASS number is read, as a 16-bit value or a text word, and is not written.
        if (m_binary)
            Short("RCLASS");
        else
            Token("RCLASS");
        item = Peek();
    }
    if (Is(item, kMean))
        Vector(item);
    else if (IsMacro(item, 'u'))
        Ref(item);
    else
        NotHere(item, "<MEAN>");
    item = Peek();
    if (!Covariance(item))
        NotHere(item, "<VARIANCE>");
    // GCONST is optional and is written only when present.
    item = Peek();
    if (Is(item, kGConst))
        GConst(item);
}

bool CHtkBinaryTranslator::CImpl::Covariance(const Item& item)
{
    // The covariance may be a VARIANCE vector, an INVCOVAR, LLTCOVAR or XFORM matrix, or a
    // reference to one of their macros; false lets the caller report the item.
    if (Is(item, kVariance)) {
        Vector(item);
    } else if (Is(item, kInvCovar) || Is(item, kLltCovar) || Is(item, kXform)) {
        Matrix(item);
    } else if (IsMacro(item, 'v') || IsMacro(item, 'i') || IsMacro(item, 'c') || IsMacro(item, 'x')) {
        Ref(item);
    } else {
        return false;
    }
    return true;
}

// ---- items written as text lines ------------------------------------------

// Takes the item and starts its line with its keyword in angle brackets;
// returns the keyword.
const char* CHtkBinaryTranslator::CImpl::OpenLine(const Item& item)
{
    // The keyword is written in angle brackets whatever its form, so the text reader always sees
    // one spelling.
    Take(item);
    const char* what = KeywordName(item.code);
    BeginLine(item.start);
    Append("<");
    Append(what);
    Append(">");
    return what;
}

// A line of count real numbers.
void CHtkBinaryTranslator::CImpl::NumberRow(std::int32_t count, const char* what)
{
    // In text form the white space is skipped first, so the line's recorded offset is that of its
    // first number; binary numbers follow the keyword without a gap.
    if (!m_binary)
        SkipSpace();
    BeginLine(m_pos);
    for (std::int32_t i = 0; i < count; ++i)
        Real(what);
    EndLine();
}

void CHtkBinaryTranslator::CImpl::Bare(const Item& item)
{
    OpenLine(item);
    EndLine();
}

// The keyword and count whole numbers on one line; returns the first.
std::int32_t CHtkBinaryTranslator::CImpl::Ints(const Item& item, int count)
{
    const char* what = OpenLine(item);
    std::int32_t first = 0;
    // Every number is read and written, but only the first is returned, which is what State and
    // Options need.
    for (int i = 0; i < count; ++i) {
        const std::int32_t n = Int(what);
        if (i == 0)
            first = n;
    }
    EndLine();
    return first;
}

// A count and as many whole numbers, on one line; returns the count.
std::int32_t CHtkBinaryTranslator::CImpl::CountedInts(const Item& item)
{
    const char* what = OpenLine(item);
    const std::int32_t n = Count(what);
    // Only STREAMINFO's count gets the byte-order check.
    if (item.code == kStreamInfo)
        OrderCheck(n, "STREAMINFO");
    // Each binary whole number takes 2 bytes, so a count larger than the rest of the file stops
    // the translation as a cut before any number is read.
    Room(n, 2, what);
    for (std::int32_t i = 0; i < n; ++i)
        Int(what);
    EndLine();
    return n;
}

void CHtkBinaryTranslator::CImpl::StreamInfo(const Item& item)
{
    m_streams = CountedInts(item);
}

// One count per stream, each the components of its stream.
void CHtkBinaryTranslator::CImpl::NumMixes(const Item& item, int count)
{
    Take(item);
    BeginLine(item.start);
    Append("<NUMMIXES>");
    // One count per stream, stored in m_mixes so that StreamBody knows the lengths of TMIX and
    // DPROB; the caller's stream count decides how many counts are read.
    for (int s = 0; s < count; ++s)
        m_mixes[static_cast<std::size_t>(s)] = Count("NUMMIXES");
    EndLine();
}

void CHtkBinaryTranslator::CImpl::Mixture(const Item& item)
{
    Take(item);
    BeginLine(item.start);
    Append("<MIXTURE>");
    // Reads the component index and its weight: one whole number and one real number.
    Int("MIXTURE");
    Real("MIXTURE");
    EndLine();
}

void CHtkBinaryTranslator::CImpl::GConst(const Item& item)
{
    Take(item);
    BeginLine(item.start);
    Append("<GCONST>");
    Real("GCONST");
    EndLine();
}

// <MEAN> n, then its n numbers on the next line.
void CHtkBinaryTranslator::CImpl::Vector(const Item& item)
{
    const char* what = OpenLine(item);
    // The length goes on the keyword's line and the values on one line after it; a length of 0
    // writes no value line.
    const std::int32_t n = Count(what);
    EndLine();
    // Each binary float takes 4 bytes.
    Room(n, 4, what);
    if (n > 0)
        NumberRow(n, what);
}

// <TRANSP> n (n rows of n), <XFORM> r c (r rows of c), <INVCOVAR> and
// <LLTCOVAR> n: the triangle, a row of n numbers, then of n - 1, ... (the
// binary form keeps the lower triangle column by column: the same numbers).
void CHtkBinaryTranslator::CImpl::Matrix(const Item& item)
{
    const char* what = OpenLine(item);
    const std::int32_t rows = Count(what);
    // Only XFORM gives a second count; the others are square.
    const std::int32_t cols = item.code == kXform ? Count(what) : rows;
    EndLine();
    const bool triangle = item.code == kInvCovar || item.code == kLltCovar;
    // Example: INVCOVAR 3 holds 3·4/2 = 6 values, written as rows of 3, 2 and 1.
    Room(triangle ? std::int64_t{rows} * (rows + 1) / 2 : std::int64_t{rows} * cols, 4, what);
    for (std::int32_t r = 0; r < rows; ++r)
        NumberRow(triangle ? rows - r : cols, what);
}

// <TMIX> name and the codebook's weights, or <DPROB> and the discrete
// probabilities: total values, a run of k equal ones written "v*k".
void CHtkBinaryTranslator::CImpl::RunLengths(const Item& item, std::int32_t total)
{
    Take(item);
    const bool tmix = item.code == kTMix;
    const char* what = KeywordName(item.code);
    BeginLine(item.start);
    Append(tmix ? "<TMIX> " : "<DPROB>");
    if (tmix)
        Append(Name("the TMIX codebook name"));
    // The total comes from NUMMIXES; each item adds its repeat count, and the sum must reach the
    // total exactly without passing it.
    std::int32_t got = 0;
    while (got < total) {
        const std::size_t at = m_pos;
        std::int32_t repeat = 1;
        // Text items are copied as they stand, and a "*k" suffix gives the repeat. Example:
        // "0.25*3" counts as 3 values.
        if (!m_binary) {
            const std::string_view token = Token(what);
            Append(" ");
            Append(token);
            const std::size_t star = token.find('*');
            if (star != std::string_view::npos) {
                const auto r = std::from_chars(token.data() + star + 1, token.data() + token.size(), repeat);
                if (r.ec != std::errc() || r.ptr != token.data() + token.size() || repeat < 1)
                    Fail(kReadError, at, std::string(what) + " at byte " + std::to_string(at) + " in " + Where()
                                             + " has a repeat count that cannot be read: \"" + std::string(token) + "\"");
            }
        } else if (tmix) {
            // In binary TMIX a negative weight marks a run: adding 2.0 restores the weight, and
            // the next byte gives the count, with 0 standing for 256. Example: -1.75 followed by
            // byte 3 is written as " 2.500000e-01*3".
            std::uint32_t bits = Word32(what);
            float w = 0.0f;
            std::memcpy(&w, &bits, sizeof w);
            const bool run = w < 0.0f;
            if (run) {
                w = static_cast<float>(static_cast<double>(w) + 2.0);
                repeat = Byte(what);
            }
            AppendFloat(w);
            if (run) {
                repeat = repeat == 0 ? 256 : repeat;
                Append("*");
                AppendNumber(repeat);
            }
        } else {
            // In binary DPROB the top bit of the 16-bit value marks a run; the low 15 bits are the
            // value and the next byte is the count, with 0 meaning 256. Example: 0x8005 followed
            // by byte 4 gives " 5*4".
            const std::uint16_t v = Short(what);
            Append(" ");
            AppendNumber(v & 0x7fff);
            if ((v & 0x8000) != 0) {
                repeat = Byte(what);
                repeat = repeat == 0 ? 256 : repeat;
                Append("*");
                AppendNumber(repeat);
            }
        }
        got += repeat;
        // A run that passes the total is reported as an error, not as a cut.
        if (got > total)
            Fail(kReadError, at, std::string(what) + " at byte " + std::to_string(at) + " in " + Where() + " gives "
                                     + std::to_string(got) + " values where <NUMMIXES> gives " + std::to_string(total));
    }
    EndLine();
}

// A reference to a macro: its letter and name as they stand.
void CHtkBinaryTranslator::CImpl::Ref(const Item& item)
{
    // Written as "~x name" on its own line; the referenced macro is not checked to exist.
    Take(item);
    const std::string_view name = Name(std::string("the name of macro ~") + item.letter);
    BeginLine(item.start);
    Append(std::string("~") + item.letter + " ");
    Append(name);
    EndLine();
}

// <HMMSETID> and its word.
void CHtkBinaryTranslator::CImpl::Word(const Item& item)
{
    Take(item);
    BeginLine(item.start);
    Append("<HMMSETID> ");
    Append(Name("HMMSETID"));
    EndLine();
}

// The parent transform of the options (adaptation data): passed over.
void CHtkBinaryTranslator::CImpl::ParentXform(const Item& item)
{
    // The ~a reference and its name are consumed, and nothing is written.
    Take(item);
    const Item macro = Peek();
    if (!IsMacro(macro, 'a'))
        NotHere(macro, "~a after PARENTXFORM");
    Take(macro);
    Name("the PARENTXFORM name");
}

// ---- numbers -------------------------------------------------------------

std::int32_t CHtkBinaryTranslator::CImpl::Int(const char* what)
{
    std::int32_t n = 0;
    if (m_binary) {
        // A binary whole number is a signed 16-bit value, so bytes 0xff 0xff read as -1.
        n = static_cast<std::int16_t>(Short(what));
    } else {
        const std::size_t at = m_pos;
        const std::string_view token = Token(what);
        // The whole token must be a decimal integer, so "12x" or "1.5" fails.
        const auto r = std::from_chars(token.data(), token.data() + token.size(), n);
        if (r.ec != std::errc() || r.ptr != token.data() + token.size())
            Fail(kReadError, at, std::string(what) + " value at byte " + std::to_string(at) + " in " + Where()
                                     + " cannot be read: expected a whole number, found \"" + std::string(token) + "\"");
    }
    Append(" ");
    AppendNumber(n);
    return n;
}

// A count: a whole number that is not negative.
std::int32_t CHtkBinaryTranslator::CImpl::Count(const char* what)
{
    const std::size_t at = m_pos;
    const std::int32_t n = Int(what);
    // A negative count fails at its own offset, before any room check multiplies it.
    if (n < 0)
        Fail(kReadError, at, std::string(what) + " " + std::to_string(n) + " at byte " + std::to_string(at) + " in " + Where()
                                 + " is negative");
    return n;
}

// A real number: a binary float written so that it reads back to the same
// bits, a text one as it stands.
void CHtkBinaryTranslator::CImpl::Real(const char* what)
{
    // A binary float is written through AppendFloat, so its text reads back to the same bits.
    if (m_binary) {
        const std::uint32_t bits = Word32(what);
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        AppendFloat(f);
        return;
    }
    const std::size_t at = m_pos;
    const std::string_view token = Token(what);
    // Only the first character is checked, and the rest of a text number is copied unchanged for
    // the text reader to judge; a word that cannot start a number marks the file as damaged.
    if (std::strchr("0123456789+-.nNiI", token[0]) == nullptr)
        Fail(kReadDamaged, at, std::string(what) + " at byte " + std::to_string(at) + " in " + Where()
                                   + " has a word that is not a number: \"" + std::string(token.substr(0, 24)) + "\"");
    Append(" ");
    Append(token);
}

// The next word of a text keyword's numbers.
std::string_view CHtkBinaryTranslator::CImpl::Token(const char* what)
{
    SkipSpace();
    if (m_pos >= m_data.size())
        Cut(what);
    const std::size_t start = m_pos;
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        // Also stops at '<', '~' and ':', so a keyword or macro right after the last number is not
        // swallowed.
        if (static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '~' || c == ':')
            break;
        ++m_pos;
    }
    // An empty token means a keyword or macro came where a number was due.
    if (m_pos == start)
        Fail(kReadDamaged, start, std::string(what) + " at byte " + std::to_string(start) + " in " + Where()
                                      + " has fewer numbers than it announces");
    return m_data.substr(start, m_pos - start);
}

// values binary numbers of bytes each must fit in what is left of the file.
void CHtkBinaryTranslator::CImpl::Room(std::int64_t values, int bytes, const char* what)
{
    // Text data is not checked here. Example: a binary MEAN of 1000 needs 4000 bytes, and fewer
    // left means the file is cut.
    if (m_binary && static_cast<std::uint64_t>(values) * static_cast<std::uint64_t>(bytes) > m_data.size() - m_pos)
        Cut(what);
}

// HTK writes big-endian; a count that only makes sense the other way round
// is a file written in the machine's own order, refused.
void CHtkBinaryTranslator::CImpl::OrderCheck(std::int32_t value, const char* what) const
{
    // Only binary values of 256 or more are suspect. Example: a count of 5 written in
    // little-endian order reads as 1280; swapped it gives 5, so the file is refused.
    if (!m_binary || value < 256)
        return;
    const auto v = static_cast<std::uint16_t>(value);
    const int swapped = ((v & 0xff) << 8) | (v >> 8);
    if (swapped > 0 && swapped < 256)
        Fail(kReadError, m_pos - 2, std::string(what) + " at byte " + std::to_string(m_pos - 2) + " reads " + std::to_string(value)
                                        + ", " + std::to_string(swapped)
                                        + " in little-endian byte order: the file was not written in HTK's big-endian order (NATURALWRITEORDER), and is not read");
}

unsigned char CHtkBinaryTranslator::CImpl::Byte(const char* what)
{
    if (m_pos + 1 > m_data.size())
        Cut(what);
    return static_cast<unsigned char>(m_data[m_pos++]);
}

std::uint16_t CHtkBinaryTranslator::CImpl::Short(const char* what)
{
    // Big-endian: bytes 0x01 0x02 give 258.
    if (m_pos + 2 > m_data.size())
        Cut(what);
    const auto* b = reinterpret_cast<const unsigned char*>(m_data.data() + m_pos);
    m_pos += 2;
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t CHtkBinaryTranslator::CImpl::Word32(const char* what)
{
    if (m_pos + 4 > m_data.size())
        Cut(what);
    const auto* b = reinterpret_cast<const unsigned char*>(m_data.data() + m_pos);
    m_pos += 4;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// ---- lines and stops -----------------------------------------------------

void CHtkBinaryTranslator::CImpl::BeginLine(std::size_t offset)
{
    // Each output line records the input offset it came from; Next trims these together with the
    // output on a stop.
    m_lineOffsets.push_back(static_cast<std::int64_t>(offset));
}

void CHtkBinaryTranslator::CImpl::AppendNumber(std::int64_t n)
{
    // 24 bytes hold any 64-bit integer with its sign.
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, n);
    m_out->append(text, static_cast<std::size_t>(r.ptr - text));
}

// A space and f as HTK's text writer prints it, printf's "%e" (seven
// significant digits) where those give f back, else the fewest digits that
// do (eight or nine): every float reads back to the same bits.
void CHtkBinaryTranslator::CImpl::AppendFloat(float f)
{
    char text[40];
    text[0] = ' ';
    // to_chars in scientific form without a precision gives the shortest text that reads back to
    // f.
    const auto r = std::to_chars(text + 1, text + sizeof text, f, std::chars_format::scientific);
    const std::string_view shortest(text, static_cast<std::size_t>(r.ptr - text));
    const std::size_t e = shortest.find('e');
    const std::size_t first = text[1] == '-' ? 2 : 1;  // the first digit
    // Digits: the first, and those after the point.
    const std::size_t digits = e == std::string_view::npos ? 0 : (e == first + 1 ? 1 : e - first - 1);
    // With more than seven digits the shortest text is kept as it is; nan and infinity have no 'e'
    // and are kept unchanged too.
    if (e == std::string_view::npos || digits > 7) {
        m_out->append(shortest);
        return;
    }
    m_out->append(text, first + 1);
    m_out->push_back('.');
    const std::size_t fraction = digits - 1;
    if (fraction > 0)
        m_out->append(text + first + 2, fraction);
    // Pads the fraction to six digits, which with the first digit gives the seven significant
    // digits of %e.
    m_out->append(6 - fraction, '0');
    m_out->append(shortest.substr(e));
}

void CHtkBinaryTranslator::CImpl::Cut(const std::string& what) const
{
    // A cut is always reported as damage at the end of the data, whatever byte was being read.
    const std::string where = Where();
    std::string reason = "binary model file cut at byte " + std::to_string(m_data.size()) + " inside " + what;
    if (where != "the file")
        reason += " of " + where;
    throw CStopped{kReadDamaged, static_cast<std::int64_t>(m_data.size()), reason};
}

void CHtkBinaryTranslator::CImpl::Fail(EReadResult result, std::size_t offset, const std::string& reason) const
{
    throw CStopped{result, static_cast<std::int64_t>(offset), reason};
}

void CHtkBinaryTranslator::CImpl::NotHere(const Item& item, const char* expected) const
{
    // Running out of data where an item was expected counts as a cut file, not as an error.
    if (item.kind == ItemKind::End)
        throw CStopped{kReadDamaged, static_cast<std::int64_t>(m_data.size()),
                       "binary model file cut at byte " + std::to_string(m_data.size()) + " inside " + Where()
                           + ": expected " + expected};
    Fail(kReadError, item.start, ItemText(item) + " at byte " + std::to_string(item.start) + " does not belong here in "
                                     + Where() + ": expected " + expected);
}

// An item as a reason names it.
std::string CHtkBinaryTranslator::CImpl::ItemText(const Item& item) const
{
    switch (item.kind) {
    case ItemKind::Keyword:
        if (item.binary)
            return std::string("keyword ") + KeywordName(item.code) + " (code " + Hex(item.code) + ")";
        return std::string("<") + KeywordName(item.code) + ">";
    case ItemKind::Tag: return "unknown keyword " + std::string(m_data.substr(item.start, item.next - item.start));
    case ItemKind::Macro: return std::string("macro ~") + item.letter;
    // An unexpected byte is named by its hex code.
    case ItemKind::Other: return "byte " + Hex(static_cast<unsigned char>(m_data[item.start]));
    case ItemKind::End: break;
    }
    return "the end of the file";
}

// "model \"aa\"", "shared state \"s2\"", "macro ~t \"T_a\"", "the global
// options" or "the file".
std::string CHtkBinaryTranslator::CImpl::Where() const
{
    // A quoted name already carries its quotes; an unquoted one gets them here.
    const std::string name = !m_macroName.empty() && m_macroName[0] == '"' ? m_macroName : '"' + m_macroName + '"';
    // Before a macro's name is read, and outside any named macro, the place reported is the whole
    // file.
    if (m_macroName.empty() && m_macroLetter != 'o')
        return "the file";
    switch (m_macroLetter) {
    case 'o': return "the global options";
    case 'h': return "model " + name;
    case 's': return "shared state " + name;
    default: return std::string("macro ~") + m_macroLetter + " " + name;
    }
}

// ---- the public face -----------------------------------------------------

CHtkBinaryTranslator::CHtkBinaryTranslator(std::string_view data) : m_impl(std::make_unique<CImpl>(data)) {}

CHtkBinaryTranslator::~CHtkBinaryTranslator() = default;

bool CHtkBinaryTranslator::Next(std::string& out)
{
    return m_impl->Next(out);
}

const CHtkBinaryStop& CHtkBinaryTranslator::Stop() const
{
    return m_impl->m_stop;
}

int CHtkBinaryTranslator::Lines() const
{
    return static_cast<int>(m_impl->m_lineOffsets.size());
}

std::int64_t CHtkBinaryTranslator::LineOffset(int line) const
{
    const auto& offsets = m_impl->m_lineOffsets;
    if (line >= 1 && static_cast<std::size_t>(line) <= offsets.size())
        return offsets[static_cast<std::size_t>(line - 1)];
    return offsets.empty() || line < 1 ? 0 : offsets.back();
}

CHtkTranslation TranslateHtkBinary(std::string_view data)
{
    CHtkTranslation t;
    CHtkBinaryTranslator translator(data);
    // Next returns true once more after a stop, so the loop collects every macro translated before
    // it.
    while (translator.Next(t.text)) {
    }
    t.stop = translator.Stop();
    // Line numbers start at 1, so lineOffsets[k] is the input offset of output line k + 1.
    for (int line = 1; line <= translator.Lines(); ++line)
        t.lineOffsets.push_back(translator.LineOffset(line));
    return t;
}
