// Scanners that pick numbers, keywords and names out of one NUL-terminated
// line of an HMM definition file. Byte by byte, no locale; a "space" is any
// byte from 1 to 32. None reads past the terminating NUL; none allocates.
#pragma once

#include <cstdint>

// Result of ReadTag when no keyword was read; also the id of the closing
// (empty) table entry.
constexpr int KW_NONE = 123;

// Keyword ids the reader acts on.
enum : int {
    KW_BEGINHMM = 0, KW_ENDHMM = 2, KW_NUMMIXES = 3, KW_NUMSTATES = 4,
    KW_STREAMINFO = 5, KW_VECSIZE = 6, KW_STATE = 15, KW_MIXTURE = 17,
    KW_MEAN = 20, KW_VARIANCE = 21, KW_GCONST = 24, KW_TRANSP = 27,
};

struct KeywordEntry {
    const char* text;
    int id;
};

// 58 keywords and the closing entry ("", 123), in table order.
constexpr int kKeywordTableSize = 59;
extern const KeywordEntry g_keywordTable[kKeywordTableSize];

// Longest keyword text and name kept, in bytes (without the NUL).
constexpr int kMaxTagText = 31;
constexpr int kMaxNameText = 31;

// Whole number from *pos on; true and *pos moved when one was read.
bool ReadInt(std::int32_t* out, const char* line, int* pos);
// Real number in the reader's own syntax, as the float nearest to its digits
// (round to nearest, ties to even; beyond the float range, infinity or 0);
// "nan", "inf" and "infinity" with or without a sign, in any case, read as
// those values. True and *pos moved when read.
bool ReadReal(float* out, const char* line, int* pos);
// Reads up to count reals, one after the other, each starting (after spaces)
// with a digit, a sign, a point or comma, or a nan or infinity word; stops at
// the end of the line or at a word that starts otherwise, with *pos before the
// spaces ahead of it. Returns how many were read (0 for count <= 0).
int ReadRealVector(float* out, int count, const char* line, int* pos);
// Bytes after a line's NUL that ReadRealVectorPadded may read.
constexpr int kScanPadding = 16;
// ReadRealVector, the same numbers and position, on a line whose buffer holds
// kScanPadding more bytes after its NUL (of any value): faster.
int ReadRealVectorPadded(float* out, int count, const char* line, int* pos);
// ReadRealVectorPadded on a line whose first NUL is line[length] (at or
// after *pos): faster still, as no byte is tested for the line's end.
int ReadRealVectorPadded(float* out, int count, const char* line, int length, int* pos);
// ReadRealVectorPadded without vector instructions, as it reads on a
// processor that lacks them: the same numbers and position.
int ReadRealVectorPaddedPortable(float* out, int count, const char* line, int* pos);
// Keyword in angle brackets; its id with *pos on the closing '>', or KW_NONE
// with *pos unchanged.
int ReadTag(const char* line, int* pos);
// ReadTag with the keyword's letters in any case, as HTK accepts them
// ("<Mean>", "<BeginHMM>"); a keyword in capitals reads as with ReadTag.
int ReadTagAnyCase(const char* line, int* pos);
// Name in double quotes from pos on, spaces dropped, cut at kMaxNameText bytes;
// out must hold kMaxNameText + 1 bytes. Returns the bytes copied; 0 and out
// untouched when the line has no double quote. A name without its closing
// quote ends at the end of the line.
int ReadQuotedName(char* out, const char* line, int pos);
