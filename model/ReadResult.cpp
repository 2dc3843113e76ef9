/*
 * Maps each EReadResult code to its short text; any other value, -3 included, gets "unknown
 * result".
 */
#include "model/ReadResult.h"

const char* ReadResultMeaning(int code)
{
    switch (code) {
    case kReadOk: return "read to the end of the file";
    case kReadError: return "read error";
    case kReadNoModel: return "keyword with no current model";
    case kReadBadWeight: return "mixture weight cannot be read";
    case kReadBadLength: return "vector length differs from the vector size";
    case kReadDamaged: return "damaged file";
    default: return "unknown result";
    }
}
