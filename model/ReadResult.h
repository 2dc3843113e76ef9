// The result codes of the definition reader (CHMMModelSet::ReadDefinitions)
// and what each one means. The values are fixed by the file reader's
// contract: the viewer shows them and zorvel-cli prints them, so a value
// never changes and -3 is never given.
#pragma once

// The largest vector size the reader takes: far above any feature vector,
// while a file that names more cannot make the reader take the machine's memory
// (every component's vectors are also charged against the size of the file
// that holds them).
constexpr int kMaxVecSize = 100000;

enum EReadResult : int {
    kReadOk = 0,          // the end of the file was reached without error
    kReadError = -1,      // the file cannot be opened or is no HTK model file at all; a binary
                          // keyword code that is unknown or has no place where it stands; a number a keyword needs (all but the MIXTURE
                          // weight) cannot be read; a keyword needs a state or component that
                          // is not there; a count larger than the file could hold (VECSIZE:
                          // larger than kMaxVecSize); out of memory; and the invalid-argument
                          // error (NUMSTATES below 2)
    kReadNoModel = -2,    // a keyword that needs a model (NUMSTATES, STATE, MIXTURE, TRANSP)
                          // came in a model macro with no current model
    kReadBadWeight = -4,  // the weight after MIXTURE cannot be read
    kReadBadLength = -5,  // the length after MEAN or VARIANCE differs from the vector size
    kReadDamaged = -6,    // the file is damaged: it ends inside a model (or inside a shared state
                          // or a transition matrix; a binary file cut anywhere inside a macro), a vector or matrix row has fewer numbers than
                          // its size, a word in one is not a number, or a line holds bytes no text
                          // file holds. The models read before stay; the one it breaks in is
                          // marked damaged and keeps only what was read completely
};

// The short meaning of code, e.g. "read to the end of the file"; "unknown
// result" for a value that is none of the codes.
const char* ReadResultMeaning(int code);
