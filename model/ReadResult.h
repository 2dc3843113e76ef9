// The result codes of the definition reader (CHMMModelSet::ReadDefinitions)
// and what each one means. The values are fixed by the file reader's
// contract: the viewer shows them and zorvel-cli prints them, so a value
// never changes and -3 is never given.
#pragma once

enum EReadResult : int {
    kReadOk = 0,          // the end of the file was reached without error
    kReadError = -1,      // the file cannot be opened or is binary; a number a keyword needs
                          // (all but the MIXTURE weight) cannot be read; a keyword needs a state
                          // or component that is not there; the file ends inside a transition
                          // matrix; a count larger than the file could hold; out of memory;
                          // and the invalid-argument error (NUMSTATES below 2)
    kReadNoModel = -2,    // a keyword that needs a model (NUMSTATES, STATE, MIXTURE, TRANSP)
                          // came in a model macro with no current model
    kReadBadWeight = -4,  // the weight after MIXTURE cannot be read
    kReadBadLength = -5,  // the length after MEAN or VARIANCE differs from the vector size
};

// The short meaning of code, e.g. "read to the end of the file"; "unknown
// result" for a value that is none of the codes.
const char* ReadResultMeaning(int code);
