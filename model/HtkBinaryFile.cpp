// HTK's binary and mixed model files as line sources of the text reader:
// the file read whole, told apart from a text file, translated a macro at a
// time, and the reader's report turned into one of the file.
#include "model/HMMModel.h"
#include "model/HtkBinary.h"
#include "model/ModelFileKind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

bool StartsAsHtkBinary(const char* path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return false;
    char head[kModelSniffBytes];
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    const std::string_view text(head, got);
    if (SniffModelFile(text) != ModelFileKind::htkBinary)
        return false;
    for (std::size_t at = text.find(':'); at != std::string_view::npos && at + 1 < got; at = text.find(':', at + 1)) {
        const auto code = static_cast<unsigned char>(text[at + 1]);
        if (code < 32 && code != '\t' && code != '\n' && code != '\r')
            return true;
    }
    return false;
}

namespace {

// reason with each "line N" of the translation named by its byte of the file.
std::string LinesToBytes(const std::string& reason, const CHtkBinaryTranslator& translator)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = reason.find("line ", pos);
        const bool word = at != std::string::npos && (at == 0 || reason[at - 1] == ' ' || reason[at - 1] == '(');
        std::size_t end = at + 5;
        while (word && end < reason.size() && reason[end] >= '0' && reason[end] <= '9')
            ++end;
        if (at == std::string::npos) {
            out.append(reason, pos, std::string::npos);
            return out;
        }
        out.append(reason, pos, at - pos);
        if (!word || end == at + 5) {
            out.append("line ");
        } else {
            const int line = std::stoi(reason.substr(at + 5, end - at - 5));
            out.append("byte " + std::to_string(translator.LineOffset(line)));
        }
        pos = word && end > at + 5 ? end : at + 5;
    }
}

} // namespace

CHtkBinarySource::CHtkBinarySource(const char* path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return;
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        m_data.append(block, got);
    m_loaded = std::ferror(file.get()) == 0;
    m_translator = std::make_unique<CHtkBinaryTranslator>(m_data);
}

CHtkBinarySource::~CHtkBinarySource() = default;

std::size_t CHtkBinarySource::Read(char* buffer, std::size_t size)
{
    std::size_t copied = 0;
    while (copied < size && m_translator) {
        if (m_chunkPos == m_chunk.size()) {
            m_chunk.clear();
            m_chunkPos = 0;
            const int linesBefore = m_translator->Lines();
            if (!m_translator->Next(m_chunk))
                break;
            m_lastMacroLine = linesBefore + 1;
            continue;
        }
        const std::size_t n = std::min(size - copied, m_chunk.size() - m_chunkPos);
        std::memcpy(buffer + copied, m_chunk.data() + m_chunkPos, n);
        m_chunkPos += n;
        copied += n;
    }
    return copied;
}

void CHtkBinarySource::Finish(CReadReport& report, CHMMModelSet& set, int modelsBefore) const
{
    if (!m_translator)
        return;
    const CHtkBinaryStop& stop = m_translator->Stop();
    // The reader met the end of the text where the translation stopped: the
    // stop is the reason, not the end.
    // A reader that stopped inside the macro the translation stopped in (a
    // cut ~t that holds no TRANSP yet, a cut model whose reference has no
    // macro yet) stopped because of the cut too.
    const bool atStop = report.result == kReadOk || report.reason.rfind("file ends inside", 0) == 0
                        || (stop.result == kReadDamaged && report.line >= m_lastMacroLine);
    if (stop.result != kReadOk && atStop && !report.exception) {
        const int last = set.m_models.GetSize() - 1;
        if (stop.result != kReadDamaged && report.result == kReadDamaged && last >= modelsBefore)
            set.m_models[last].m_damaged = false;
        report.result = stop.result;
        report.reason = stop.reason;
        report.offset = stop.offset;
    } else {
        report.offset = report.result == kReadOk ? static_cast<std::int64_t>(m_data.size())
                                                 : m_translator->LineOffset(report.line);
        report.reason = LinesToBytes(report.reason, *m_translator);
    }
    report.line = 0;
    if (report.nonFinite > 0) {
        report.nonFiniteOffset = m_translator->LineOffset(report.nonFiniteLine);
        report.nonFiniteLine = 0;
    }
}
