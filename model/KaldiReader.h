// Kaldi GMM acoustic models (final.mdl, 1.mdl ...): a TransitionModel (the
// HMM topology, the (phone, HMM state, pdf) table, the transition log
// probabilities) followed by an AmDiagGmm (one diagonal GMM per pdf), in
// Kaldi's text or binary form. The reader fills the same CHMMModelSet as the
// HTK reader: one model per phone, one state per (HMM state, pdf) of the
// phone, every pdf also a shared state "pdf N" whose components the states
// share. No Qt here.
#pragma once

#include "model/HMMModel.h"
#include "model/ReadResult.h"

#include <cstddef>
#include <string>
#include <vector>

// Whether the file's first bytes are those of a Kaldi object: Kaldi's binary
// mark (NUL, 'B'), or, after white space, a token Kaldi writes first
// (<TransitionModel>, and the model kinds the reader names when it refuses
// them: <Nnet3>, <Nnet>, <FullGMM>, <DiagGMM>, <SGMM>). False for a file that
// cannot be opened.
bool IsKaldiModelFile(const char* path);
// The same for bytes in memory.
bool IsKaldiModelData(const char* data, std::size_t size);

// A phones.txt: the symbol of every phone id ("" where the file has none).
struct CPhoneTable {
    std::vector<std::string> names;
    // The symbol of id, or "phone 12" when the table has none for it.
    std::string NameOf(int id) const;
};

// Reads a phones.txt ("symbol id" per line). False, with why, for a file that
// cannot be opened or a line that is not a symbol and an id.
bool ReadPhoneTable(const char* path, CPhoneTable* table, std::string* why);

// Where the phones.txt of a model lies as Kaldi recipes lay them out: beside
// the model, in ../lang/, or in data/lang/ of the model's folder or of a
// folder above it (exp/mono/final.mdl finds data/lang/phones.txt). Empty when
// there is none.
std::string FindPhonesFile(const std::string& modelPath);

// The phones.txt a program names for every Kaldi model it reads (the
// viewer's --phones); ReadKaldiModel takes it when given none. Empty: none.
void SetDefaultPhonesFile(std::string path);
const std::string& DefaultPhonesFile();

// Reads a Kaldi GMM model file into set, adding its models to what the set
// holds (the set's vector size, when it has one, must be the model's
// dimension). Phone names come from phonesPath when given, else from the
// default phones file, else from the phones.txt FindPhonesFile finds. Nothing is added unless the whole file
// reads. The report gives the reason of a stop, with the line (text) or the
// byte offset (binary, line 0) where it stopped. Other kinds of Kaldi model
// (nnet3, chain, nnet2, SGMM, full-covariance GMMs) are refused with
// kReadError and a reason that names the kind.
EReadResult ReadKaldiModel(const char* path, CHMMModelSet& set, CReadReport* report,
                           const std::string& phonesPath = std::string());
// The same for the bytes of a model in memory, with the phone names given.
EReadResult ReadKaldiModelData(const char* data, std::size_t size, CHMMModelSet& set,
                               CReadReport* report, const CPhoneTable* phones);
