// A small streaming JSON writer for zorvel-cli's machine-readable output.
//
// Compact output (no whitespace). Floats are written in the shortest form that
// reads back to the same 32-bit value; non-finite floats become the strings
// "inf", "-inf" and "nan". Strings are escaped so that the output is always
// valid JSON: every byte that is not part of valid UTF-8 is written as \u00XX,
// i.e. read as the Latin-1 character of that byte (so the byte can be
// recovered); control characters are escaped too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class CJsonWriter {
public:
    // Writes to out (not owned), buffered.
    explicit CJsonWriter(std::FILE* out);
    CJsonWriter(const CJsonWriter&) = delete;
    CJsonWriter& operator=(const CJsonWriter&) = delete;
    // Flushes what is buffered.
    ~CJsonWriter();

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value inside an object.
    void Key(std::string_view key);
    void Int(std::int64_t value);
    void Float(float value);
    void Double(double value);
    void Bool(bool value);
    void Null();
    void String(std::string_view text);
    // An array of count floats.
    void FloatArray(const float* values, int count);
    // A newline, then everything buffered goes to the stream.
    void Flush();

private:
    void BeforeValue();
    void Raw(std::string_view text);

    std::FILE* m_out;
    std::string m_buffer;
    std::vector<bool> m_first; // per open container: no element written yet
    bool m_afterKey = false;
};

// Appends the shortest round-trip form of value, or "inf"/"-inf"/"nan" quoted.
void AppendJsonFloat(std::string& out, float value);
// Appends text as a quoted JSON string, escaping as the writer does.
void AppendJsonString(std::string& out, std::string_view text);
