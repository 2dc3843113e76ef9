// How model files start, with the kind SniffModelFile gives each and the MIME
// type the installed file type data gives it: one table for the model
// layer's test and for the desktop's view of the same files.
#pragma once

#include "model/ModelFileKind.h"

#include <string_view>

struct FirstLinesCase {
    const char* name;      // the case, and the file name the install test writes
    std::string_view head;  // the file's first bytes (the whole file)
    ModelFileKind kind;
    const char* mimeType;
};

using namespace std::string_view_literals;

inline constexpr const char* kHtkText = "text/x-htk-hmm-definition";
inline constexpr const char* kHtkBinary = "application/x-htk-hmm-binary";
inline constexpr const char* kKaldiText = "text/x-kaldi-gmm-model";
inline constexpr const char* kKaldiBinary = "application/x-kaldi-gmm-model";

inline constexpr FirstLinesCase kFirstLines[] = {
    // An HTK text set, whatever macro comes first.
    {"options", "~o\n<VECSIZE> 39<NULLD><MFCC_D_A_0><DIAGC>\n"sv, ModelFileKind::htkText, kHtkText},
    {"options-inline", "~o <VecSize> 25 <MFCC_0_D_N_Z>\n"sv, ModelFileKind::htkText, kHtkText},
    {"model", "~h \"aa\"\n<BEGINHMM>\n<NUMSTATES> 3\n"sv, ModelFileKind::htkText, kHtkText},
    {"shared-state", "~s \"st_aa_2\"\n<NUMMIXES> 2\n"sv, ModelFileKind::htkText, kHtkText},
    {"transitions", "~t \"T_aa\"\n<TRANSP> 3\n"sv, ModelFileKind::htkText, kHtkText},
    {"variance", "~v \"varFloor1\"\n<VARIANCE> 2\n 1.0e-02 1.0e-02\n"sv, ModelFileKind::htkText, kHtkText},
    {"mean", "~u \"mu_1\"\n<MEAN> 2\n 0.0 0.0\n"sv, ModelFileKind::htkText, kHtkText},
    {"mixture", "~m \"mix_1\"\n<MEAN> 2\n 0.0 0.0\n"sv, ModelFileKind::htkText, kHtkText},
    {"blank-lines", "\n\n~s \"st_aa_2\"\n<NUMMIXES> 1\n"sv, ModelFileKind::htkText, kHtkText},
    {"comments", "# monophones, pass 3\n# HERest -S train.scp\n~h \"aa\"\n<BEGINHMM>\n"sv, ModelFileKind::htkText,
     kHtkText},
    {"crlf-options", "\r\n~o\r\n<VECSIZE> 2\r\n"sv, ModelFileKind::htkText, kHtkText},
    {"comment-then-options", "# global options\n~o <VECSIZE> 39\n"sv, ModelFileKind::htkText, kHtkText},
    // HTK's binary form: the options then a binary keyword, or a header, its
    // quoted name and a binary keyword.
    {"binary-options", "~o\n:\x05\x00\x01\x00\x27:\x06\x00\x27:\x07<MFCC_D_A_0><DIAGC>~h \"a\":\x00:\x04\x00\x05"sv,
     ModelFileKind::htkBinary, kHtkBinary},
    {"binary-model", "~h \"sp\":\x00:\x04\x00\x03:\x0f\x00\x02~s \"silst\""sv, ModelFileKind::htkBinary, kHtkBinary},
    {"binary-transitions", "~t \"T_b\":\x1b\x00\x03\x00\x00\x00\x00\x3f\x80\x00\x00"sv, ModelFileKind::htkBinary,
     kHtkBinary},
    // Kaldi GMM models, text and binary.
    {"kaldi-text", "<TransitionModel> \n<Topology> \n<TopologyEntry> \n"sv, ModelFileKind::kaldiText, kKaldiText},
    {"kaldi-binary", "\0B<TransitionModel> <Topology> \x04\x32\x01\x00\x00"sv, ModelFileKind::kaldiBinary,
     kKaldiBinary},
    // Neither.
    {"other-text", "~hello\n"sv, ModelFileKind::unknown, "text/plain"},
    {"text-then-model", "hello\n~h \"aa\"\n"sv, ModelFileKind::unknown, "text/plain"},
    {"comment-only", "# notes\nnothing here\n"sv, ModelFileKind::unknown, "text/plain"},
    {"other-binary", "\0Bxyz\x01\x02"sv, ModelFileKind::unknown, "application/octet-stream"},
};
