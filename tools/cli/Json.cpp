#include "Json.h"

#include <charconv>
#include <cmath>

namespace {

// Buffer size in bytes (64 KiB) at which Raw hands the buffer to the stream; the buffer can grow
// past it by the single piece that was just appended.
constexpr std::size_t kFlushAt = 1 << 16;

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (b0 < 0x80)
        return 1;
    // Lead bytes 0xC0 and 0xC1 fall through to the else branch, because they could only begin
    // overlong two-byte forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Three- and four-byte forms whose code point would fit in a shorter form are rejected; for
    // example, E0 80 80 decodes to 0, which is below 0x800.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF)
        return 0;
    return len;
}

void AppendEscapedByte(std::string& out, unsigned char b)
{
    static const char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

} // namespace

void AppendJsonFloat(std::string& out, float value)
{
    if (std::isnan(value)) {
        out += "\"nan\"";
    } else if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
    } else {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
    }
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t len = Utf8Length(text, i);
        if (len == 0 || b < 0x20) {
            AppendEscapedByte(out, b); // invalid byte: its Latin-1 character
            ++i;
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    out += '"';
}

CJsonWriter::CJsonWriter(std::FILE* out) : m_out(out) {}

CJsonWriter::~CJsonWriter()
{
    if (!m_buffer.empty())
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
    std::fflush(m_out);
}

void CJsonWriter::Raw(std::string_view text)
{
    m_buffer.append(text);
    if (m_buffer.size() >= kFlushAt) {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
        m_buffer.clear();
    }
}

void CJsonWriter::BeforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // m_first.back() turns false once the current container holds an element, so every element
    // except the first gets a leading comma; with no open container, no comma is written.
    if (!m_first.empty()) {
        if (!m_first.back())
            m_buffer += ',';
        m_first.back() = false;
    }
}

void CJsonWriter::BeginObject()
{
    BeforeValue();
    Raw("{");
    m_first.push_back(true);
}

void CJsonWriter::EndObject()
{
    m_first.pop_back();
    Raw("}");
}

void CJsonWriter::BeginArray()
{
    BeforeValue();
    Raw("[");
    m_first.push_back(true);
}

void CJsonWriter::EndArray()
{
    m_first.pop_back();
    Raw("]");
}

void CJsonWriter::Key(std::string_view key)
{
    BeforeValue();
    AppendJsonString(m_buffer, key);
    Raw(":");
    m_afterKey = true;
}

void CJsonWriter::Int(std::int64_t value)
{
    BeforeValue();
    Raw(std::to_string(value));
}

void CJsonWriter::Float(float value)
{
    BeforeValue();
    AppendJsonFloat(m_buffer, value);
    // AppendJsonFloat has already written into m_buffer; the empty Raw call only runs the flush
    // check.
    Raw("");
}

void CJsonWriter::Double(double value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        Raw(std::isnan(value) ? "\"nan\"" : value > 0 ? "\"inf\"" : "\"-inf\"");
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    Raw(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

void CJsonWriter::Bool(bool value)
{
    BeforeValue();
    Raw(value ? "true" : "false");
}

void CJsonWriter::Null()
{
    BeforeValue();
    Raw("null");
}

void CJsonWriter::String(std::string_view text)
{
    BeforeValue();
    AppendJsonString(m_buffer, text);
    Raw("");
}

void CJsonWriter::FloatArray(const float* values, int count)
{
    BeginArray();
    for (int i = 0; i < count; ++i)
        Float(values[i]);
    EndArray();
}

void CJsonWriter::Flush()
{
    m_buffer += '\n';
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
    m_buffer.clear();
    std::fflush(m_out);
}
