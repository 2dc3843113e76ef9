// The in-memory model set: components, states, models and the whole set as
// read from one HMM definition file. Plain classes; every list is a checked
// CArray, so an index outside a list raises CInvalidArgException, while
// GetState and GetMix answer nullptr instead.
#pragma once

#include "model/ReadResult.h"
#include "platform/core/Array.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CMacroStore;

// One vector of a component (its mean or its variance): checked access to
// floats that the component owns, with the element interface of CArray. The
// size changes only through the component (SetMean, SetVariance), as both
// vectors of a component live in one block.
class CMixVector {
public:
    CMixVector() = default;
    CMixVector(const CMixVector&) = delete;
    CMixVector& operator=(const CMixVector&) = delete;

    int GetSize() const noexcept { return m_size; }
    int GetCount() const noexcept { return m_size; }
    bool IsEmpty() const noexcept { return m_size == 0; }

    // Checked element access: an index outside [0, size) throws.
    float& operator[](int i) { return m_data[Check(i)]; }
    const float& operator[](int i) const { return m_data[Check(i)]; }
    float& ElementAt(int i) { return m_data[Check(i)]; }
    const float& GetAt(int i) const { return m_data[Check(i)]; }
    void SetAt(int i, float v) { m_data[Check(i)] = v; }

    float* GetData() noexcept { return m_data; }
    const float* GetData() const noexcept { return m_data; }
    float* begin() noexcept { return m_data; }
    float* end() noexcept { return m_data + m_size; }
    const float* begin() const noexcept { return m_data; }
    const float* end() const noexcept { return m_data + m_size; }

    // A copy of the values as an array of their own.
    operator CArray<float>() const;

private:
    friend class CMix;

    std::size_t Check(int i) const
    {
        if (i < 0 || i >= m_size)
            AfxThrowInvalidArgException("array index outside the array");
        return static_cast<std::size_t>(i);
    }

    float* m_data = nullptr;
    int m_size = 0;
};

// One Gaussian mixture component with diagonal covariance. The mean and the
// variance share one heap block (the mean first, the variance after it), so a
// component costs one allocation; a copied component owns a block of its own.
// A plain value: nothing derives from it, so it carries no virtual table.
class CMix {
public:
    CMix() = default;
    CMix(const CMix& other);
    CMix(CMix&& other) noexcept;
    CMix& operator=(const CMix& other);
    CMix& operator=(CMix&& other) noexcept;
    ~CMix();

    // Resizes the mean to size (new elements 0.0); copies size values when given.
    void SetMean(int size, const float* values);
    // The same for the variance.
    void SetVariance(int size, const float* values);
    // Both at once, in one allocation: resizes the mean and the variance to
    // size and copies size values from each one given.
    void SetVectors(int size, const float* mean, const float* variance);

    // Each number follows a vector so that it takes the room the vector
    // leaves after its size (a component is then 32 bytes).
    [[no_unique_address]] CMixVector m_mean;
    float m_weight = 1.0f;
    [[no_unique_address]] CMixVector m_variance; // variances, not inverse variances
    float m_gconst = 0.0f;     // kept as read; nothing derives or checks it

private:
    // Gives the vectors the sizes given: one new block, the values kept up to
    // the smaller size and 0.0 beyond it. Sizes as they are: nothing happens.
    void Reshape(int meanSize, int varianceSize);
    void Swap(CMix& other) noexcept;
};

// The components of a state, a checked array with the interface of CArray.
// Copies share one storage; any non-const access first makes the storage
// this array's own when it is shared, so every copy behaves as a copy of its
// own (a later change to one never reaches the others). States that refer to
// one shared state thus cost no copy of its components.
class CMixArray {
public:
    int GetSize() const noexcept { return m_mixes ? m_mixes->GetSize() : 0; }
    int GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return GetSize() == 0; }

    const CMix& operator[](int i) const { return Read()[i]; }
    CMix& operator[](int i) { return Write()[i]; }
    const CMix& GetAt(int i) const { return Read()[i]; }
    CMix& ElementAt(int i) { return Write()[i]; }

    int Add(const CMix& mix) { return Write().Add(mix); }
    int Add(CMix&& mix) { return Write().Add(std::move(mix)); }
    void SetSize(int n) { Write().SetSize(n); }
    void RemoveAll() noexcept { m_mixes.reset(); }

    const CMix* GetData() const noexcept { return m_mixes ? m_mixes->GetData() : nullptr; }
    CMix* GetData() { return Write().GetData(); }
    const CMix* begin() const noexcept { return GetData(); }
    const CMix* end() const noexcept { return GetData() + GetSize(); }
    CMix* begin() { return GetData(); }
    CMix* end() { return GetData() + GetSize(); }

    // Gives back the memory held beyond the components, for every array
    // that shares the storage (the components themselves do not change).
    void FreeExtra()
    {
        if (m_mixes)
            m_mixes->FreeExtra();
    }
    // Shares the storage of other (no copy of the components).
    void ShareFrom(const CMixArray& other) { m_mixes = other.m_mixes; }
    // The storage, to tell shared storage apart; nullptr when empty and never written.
    const void* StorageId() const noexcept { return m_mixes.get(); }

private:
    const CArray<CMix>& Read() const;
    CArray<CMix>& Write();

    std::shared_ptr<CArray<CMix>> m_mixes;
};

// One stream of a state of a multi-stream set: its components are the
// state's m_mixes[m_firstMix, m_firstMix + m_mixCount), whose vectors hold
// the stream's dimensions of the set's vector from m_firstDim on (m_width of
// them), or none at all for the zero-dimensional space of a multi-space
// stream.
struct CStreamPart {
    std::int32_t m_stream = 1;       // stream number as in the file, from 1
    std::int32_t m_firstDim = 0;
    std::int32_t m_width = 0;
    std::int32_t m_firstMix = 0;
    std::int32_t m_mixCount = 0;
    float m_weight = 1.0f;           // the stream weight (SWEIGHTS); 1 when none is given
    bool m_msd = false;              // a multi-space stream (MSDINFO)
};

// The components that speak about one dimension: m_mixes[m_begin, m_end),
// the dimension at m_index of their vectors. A component whose vectors are
// not longer than m_index (a multi-space stream's zero-dimensional space)
// holds nothing there.
struct CDimMixes {
    int m_begin = 0;
    int m_end = 0;
    int m_index = 0;
};

// One emitting state: its components in file order.
class CHMMState {
public:
    CHMMState() = default;
    CHMMState(const CHMMState&) = default;
    CHMMState(CHMMState&&) noexcept = default;
    CHMMState& operator=(const CHMMState&) = default;
    CHMMState& operator=(CHMMState&&) noexcept = default;
    virtual ~CHMMState() = default;

    // The component at index, or nullptr outside [0, count).
    CMix* GetMix(int index);
    const CMix* GetMix(int index) const;
    // Appends a component with mean and variance of size (0.0-filled, then
    // copied where given); returns its index.
    int AddMix(int size, const float* mean = nullptr, const float* variance = nullptr);
    // The components of dim's stream and where dim lies in their vectors:
    // every component at dim for a state of one stream; none (an empty
    // range) for a dim outside every stream.
    CDimMixes MixesAt(int dim) const;
    // Index of dim in component k's vectors when k holds a value for dim,
    // else -1.
    int MixIndexAt(int k, int dim) const;
    // The stream part holding component k, or nullptr for a state of one stream.
    const CStreamPart* StreamOfMix(int k) const;

    CMixArray m_mixes;
    // One entry per stream in a multi-stream set, in stream order; empty
    // for a set of one stream (every component then holds the whole vector).
    CArray<CStreamPart> m_streams;
    // Its components came with full covariance matrices (INVCOVAR,
    // LLTCOVAR); their variances are the matrices' diagonals, the marginal
    // variances.
    bool m_fullCovariance = false;
    // In a Kaldi model, the pdf whose mixture the state shows and the HMM
    // state of the phone's topology it stands under (from 0); -1 elsewhere.
    std::int32_t m_pdf = -1;
    std::int32_t m_hmmState = -1;
};

// One model (a phone): emitting states, transition matrix and name.
class CHMMModel {
public:
    CHMMModel() = default;
    CHMMModel(const CHMMModel&) = default;
    CHMMModel(CHMMModel&&) noexcept = default;
    CHMMModel& operator=(const CHMMModel&) = default;
    CHMMModel& operator=(CHMMModel&&) noexcept = default;
    virtual ~CHMMModel() = default;

    // Resizes the states to n (n < 0 throws CInvalidArgException); returns n.
    int SetNumStates(int n);
    // The state at index, or nullptr outside [0, count).
    CHMMState* GetState(int index);
    const CHMMState* GetState(int index) const;
    // Makes the matrix n rows of n values (new values 0.0).
    void SetTransPSize(int n);
    // Copies the row's length of values into row; nullptr does nothing;
    // a row outside [0, n) throws.
    void SetTransPRow(int row, const float* values);
    // Sets the name; nullptr gives an empty name.
    void SetName(const char* name);

    CArray<CHMMState> m_states;        // file state k is element k-2
    CArray<CArray<float>> m_transP;    // n x n, n counting entry and exit states
    std::string m_name;
    // The file ends or breaks inside this model: it holds only what was read
    // completely (a cut component is dropped, a cut matrix left empty), so
    // states may have fewer components than the file declares, or none.
    bool m_damaged = false;
    std::int32_t m_phoneId = -1;       // a Kaldi model's phone id; -1 elsewhere
};

// Where and why the last read stopped.
struct CReadReport {
    EReadResult result = kReadOk; // kReadError when exception is set
    bool exception = false;       // the reader raised the invalid-argument error (NUMSTATES below 2)
    int line = 0;           // 1-based file line at which reading stopped (the last line on success); 0 before any line
    std::string reason;     // short text, empty on success, e.g. "MEAN length 13 differs from the vector size 39";
                            // after result 0 it says why no model was read, when none was
    bool missedVecSize = false; // a MEAN or VARIANCE came before any VECSIZE (the header may be in a macros file)
    int nonFinite = 0;      // values read as nan or infinity ("nan", "inf", or beyond the float range)
    int nonFiniteLine = 0;  // file line of the first of them; 0 for none
    std::string nonFiniteModel; // the model (or shared state) that holds the first of them
    std::int64_t offset = -1;   // byte offset at which a binary model file (HTK or Kaldi) stopped, its size after a
                                // clean end (line is 0 then); -1 for text
    std::int64_t nonFiniteOffset = -1; // in a binary HTK file, the byte of the first value that is not finite
                                       // (nonFiniteLine is 0 then); -1 for text
};

// "12 values are not finite: first at line 40, model \"sil\"", or empty when
// every value read is finite.
std::string NonFiniteText(const CReadReport& report);

// The whole definition file.
class CHMMModelSet {
public:
    CHMMModelSet() = default;
    CHMMModelSet(const CHMMModelSet&) = delete;
    CHMMModelSet& operator=(const CHMMModelSet&) = delete;
    virtual ~CHMMModelSet() = default;

    // Appends a default model; returns its index.
    int AddModel();
    // Copies the components of the first shared state called name into state
    // stateIndex of model. False when no such shared state or state exists.
    // A state without components takes the shared state's storage (a copy
    // in effect: see CMixArray).
    bool CopySharedState(CHMMModel* model, int stateIndex, const char* name);
    // The same for the shared state at index source (from FindSharedState);
    // false when there is none at source.
    bool CopySharedState(CHMMModel* model, int stateIndex, int source);
    // Index of the first shared state called name, or -1. Constant time: an
    // index follows the names appended to m_sharedStateNames; it is rebuilt
    // when the names became fewer, or when a lookup meets a name that was
    // changed in place.
    int FindSharedState(std::string_view name) const;
    // Empties the set: models, shared states, vector size, parameter kind and floor.
    void RemoveAll();
    // Exchanges everything two sets hold.
    void Swap(CHMMModelSet& other) noexcept;
    // Reads a definition file into the set (adding to what it holds, and
    // starting from the vector size it holds, so that a macros file read
    // before gives the header) and returns its result code. A file in HTK's
    // binary or mixed form is read as its text form (see HtkBinary.h), its
    // stop given as a byte offset. Fills report (when given) with
    // the stop line and reason. NUMSTATES below 2 raises CInvalidArgException
    // after the file is closed; the report is filled before that. A count the
    // file announces (VECSIZE, NUMSTATES, TRANSP size, vector length) that its
    // size could not back, and an allocation failure, end the reading with
    // kReadError.
    EReadResult ReadDefinitions(const char* path, CReadReport* report = nullptr);

    std::int32_t m_vecSize = 0;
    std::string m_parmKind;            // parameter kind the options name, in capitals ("MFCC_0_D_A"); empty for none
    std::string m_format;              // "kaldi-text" or "kaldi-binary" for a Kaldi model; empty for HTK
    CArray<CHMMModel> m_models;
    CArray<CHMMState> m_sharedStates;
    CStringArray m_sharedStateNames;
    // The variance floor (the ~v "varFloorN" vectors, streams in order; see
    // ReadVarFloors); empty when no file read gave one.
    CArray<float> m_varFloor;
    // STREAMINFO's widths and MSDINFO's flags, one per stream; empty when
    // the options name no streams (one stream of the whole vector).
    CArray<std::int32_t> m_streamWidths;
    CArray<std::int32_t> m_streamMsd;
    // The macros the files read so far define (~u ~v ~i ~c ~m ~p ~t ~w ~d), so
    // that a definition file can use those of a macros file read before.
    std::shared_ptr<CMacroStore> m_macros;

private:
    // ReadDefinitions with the form chosen: the text reader on the file, or
    // on the file's binary form translated into text.
    EReadResult ReadDefinitionsAs(const char* path, CReadReport* report, bool binaryForm);

    bool HasEvenVectors(int source) const;
    void IndexSharedStates(bool rebuild) const;
    void IndexSharedState(int index) const;

    // The index of the shared states' names: an open-addressed table of the
    // names' hashes and their positions, so that a lookup in a large tied
    // set touches one slot and one name, not a chain of nodes.
    struct NameSlot {
        std::uint64_t hash = 0;
        std::int32_t index = -1;       // -1: an empty slot
    };
    mutable std::vector<NameSlot> m_sharedSlots; // a power of two, at most half full; empty before any lookup
    mutable int m_indexedNames = 0;    // names of m_sharedStateNames the index holds
    // By shared state, the component storage last found with every
    // variance as long as its mean (shared, so that it stays as it was).
    mutable std::vector<CMixArray> m_evenStorage;
};
