// The one rule for every write of a file (Save, Save As, Export Page,
// printing to a PDF file, zorvel-cli page): a file that holds a model
// (HMM definitions or macros, HTK's binary form, a Kaldi model) or that the
// program has open as a model file is never replaced, whatever its name.
// What a file holds is decided by its bytes, not its name. No Qt: the viewer
// and zorvel-cli ask the same function.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What is about to be written.
enum class EWriteKind {
    Picture,   // a page as PNG, BMP or PDF: replaces any file but a model file
    Document,  // a Zorvel document: replaces only a workspace or an empty *.zvl file
};

// What the first bytes of a file say it holds.
enum class EModelContent {
    None,        // no model that the program knows
    HtkText,     // an HTK macro ("~o", "~h", "~s", ...) or keyword opens a line
    HtkBinary,   // HTK's binary form: ":" and a keyword code at the start
    Kaldi,       // a Kaldi model, text ("<TransitionModel>") or binary ("\0B<")
};

// The model kind the bytes data[0, size) start with. A macro is looked for
// at the start of every line before the first NUL byte (the reader stops
// there), so leading text does not hide one.
EModelContent ModelContentOf(const char* data, std::size_t size);

// Why path may not be written as kind: a message in one line that names the
// file as given ("hmmdefs holds HMM definitions or macros: Zorvel does not
// replace it"); empty when it may. A path that does not exist may always be
// written; a folder never. openFiles are the model files the program reads
// (the viewer's documents, zorvel-cli's FILE and -H files): none of them is
// replaced, whatever it holds. Only the first MiB of a file is looked at.
std::string WriteRefusal(const std::string& path, EWriteKind kind,
                         const std::vector<std::string>& openFiles = {});
