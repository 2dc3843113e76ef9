// HTK model files in binary or mixed text and binary form (saved with -B),
// translated into HTK's text form in memory, so that the one text reader
// reads them: each keyword on a line of its own as HTK's text writer lays it
// out, each binary float written so that it reads back to the same bits,
// text parts of the file copied as they stand. Every line of the translation
// remembers the byte of the file it comes from. No Qt.
//
// The binary form: a keyword is ':' and a code byte (HTK's keyword table),
// its numbers follow as big-endian 16-bit integers and 32-bit IEEE floats;
// macro headers and references ("~h \"aa\""), the parameter kind and
// text keywords ("<DIAGC>") stay text. The whole model grammar is read
// (options, models, states, streams, mixtures, TMIX and DPROB run lengths,
// INVCOVAR / LLTCOVAR triangles, XFORM, DURATION); RCLASS is passed over.
// Adaptation macros (~a ~b ~r ~f ~g ~j ~y) stop the translation with a
// reason: their bodies are not read.
#pragma once

#include "model/LineReader.h"
#include "model/ReadResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CHMMModelSet;
struct CReadReport;

// Where and why a translation stopped early.
struct CHtkBinaryStop {
    EReadResult result = kReadOk;  // kReadDamaged for a cut file, kReadError otherwise; kReadOk: no stop
    std::int64_t offset = -1;      // byte of the file at which it stopped
    std::string reason;            // e.g. "binary model file cut at byte 1234 inside MEAN of model \"aa\""
};

// Translates data one top-level macro at a time.
class CHtkBinaryTranslator {
public:
    // data must outlive the translator.
    explicit CHtkBinaryTranslator(std::string_view data);
    ~CHtkBinaryTranslator();
    CHtkBinaryTranslator(const CHtkBinaryTranslator&) = delete;
    CHtkBinaryTranslator& operator=(const CHtkBinaryTranslator&) = delete;

    // Appends the text of the next macro to out. At a stop, appends the
    // complete lines read before it and records the stop; false once nothing
    // is left to append.
    bool Next(std::string& out);
    // Why the translation stopped early; result kReadOk while it has not.
    const CHtkBinaryStop& Stop() const;
    // Lines of text given so far.
    int Lines() const;
    // The byte of the file that line (1-based) of the text comes from; the
    // last line's for a line past the last, 0 before the first.
    std::int64_t LineOffset(int line) const;

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

// True when the file at path starts as an HTK model file with a keyword in
// binary form (':' and a control byte) among its first bytes: one that
// reads through the translation. A text file with a stray control byte is
// not one.
bool StartsAsHtkBinary(const char* path);

// The whole translation at once (tests and tools): the text and how it stopped.
struct CHtkTranslation {
    std::string text;
    CHtkBinaryStop stop;
    std::vector<std::int64_t> lineOffsets;  // per line of text, its byte in the file
};
CHtkTranslation TranslateHtkBinary(std::string_view data);

// A model file read whole and handed to a line reader as its text form.
class CHtkBinarySource : public CLineSource {
public:
    // Reads the file at path; Loaded() tells whether that worked.
    explicit CHtkBinarySource(const char* path);
    ~CHtkBinarySource() override;

    bool Loaded() const { return m_loaded; }
    // Size of the file in bytes.
    std::uint64_t Size() const { return m_data.size(); }
    std::size_t Read(char* buffer, std::size_t size) override;
    // Turns a report the text reader made of the translation into one of
    // the file: lines become byte offsets (in the reason too), and a stop of
    // the translation that the reader reached replaces the reader's result.
    // A stop that is no damage (an unknown keyword code, say) leaves the
    // model it stopped in unmarked, as the text reader's errors do; the
    // models of set from modelsBefore on are the ones this read gave.
    void Finish(CReadReport& report, CHMMModelSet& set, int modelsBefore) const;

private:
    std::string m_data;
    bool m_loaded = false;
    std::unique_ptr<CHtkBinaryTranslator> m_translator;
    std::string m_chunk;
    std::size_t m_chunkPos = 0;
    int m_lastMacroLine = 1;  // the first line of the last macro translated
};
