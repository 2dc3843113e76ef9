// What kind of model file a file is, told by its first bytes alone: the one
// place that decides it, for the reader's dispatch, the viewer's
// open-by-content and anything that must know whether a file holds a model.
// No Qt.
#pragma once

#include <cstddef>
#include <string_view>

enum class ModelFileKind {
    unknown,      // none of the kinds below (it may still be read as HTK text)
    htkText,      // an HTK definition file (MMF) in text form
    htkBinary,    // an HTK definition file saved in binary form (-B)
    kaldiText,    // a Kaldi GMM model (TransitionModel + AmDiagGmm), text
    kaldiBinary,  // the same in Kaldi's binary form ("\0B" first)
};

// How many bytes of a file's start SniffModelFile looks at; a caller reading
// a file passes at most this many.
constexpr std::size_t kModelSniffBytes = 4096;

// The kind of the file that starts with head (its first bytes, at most
// kModelSniffBytes of them; fewer for a shorter file):
// - kaldiBinary: "\0B<TransitionModel>";
// - kaldiText: "<TransitionModel>" after optional white space;
// - htkText / htkBinary: after blank lines and comment lines (starting
//   with '#'), a macro header: "~o" (then white space, '<' or ':'), or
//   "~h", "~s", "~t", "~v", "~u", "~m" followed by white space. Binary when
//   the start holds a control byte other than white space (HTK's binary
//   keywords are ':' and a code byte, its numbers raw).
// Anything else is unknown.
ModelFileKind SniffModelFile(std::string_view head);

// The same for the file at path (its first kModelSniffBytes bytes); unknown
// when it cannot be read.
ModelFileKind SniffModelFileAt(const char* path);

// A short name of kind for messages and tools: "HTK text", "HTK binary",
// "Kaldi text", "Kaldi binary", "unknown".
const char* ModelFileKindName(ModelFileKind kind);
