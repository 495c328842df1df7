// The direct text path of gentext: the object data read bit by bit straight into the
// text, with no value nodes. Each composite type gets a plan the first time a value of it
// is read: its fields' built-in types resolved, their names pre-rendered, and a writer
// chosen for each fixed-width kind. It reads what object loading reads and prints what
// the text writer prints, byte for byte; anything it is not sure of, and every invalid
// object, makes it give up, and the caller then converts the file the reference way
// (loading value nodes and printing them), which decides every message.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "base/hash_map.h"
#include "base/string_buffer.h"
#include "format/bit_stream.h"
#include "format/type_database.h"
#include "types/builtin_type.h"

class CDirectTextWriter {
public:
    // Why a pass gave up.
    enum class Failure {
        kNone,
        // The data is not what object loading accepts, or the text is not what the text
        // writer prints (a value it refuses, a text past the limit).
        kInvalid,
        // The data may be valid, but its text is printed the reference way only (a type
        // with two fields of one name hash, whose printed values the writer finds by
        // name).
        kUnsupported,
        // A part of the data (printed on a thread of its own) did not end where the next
        // part began: the data must be printed as one.
        kMisplaced,
    };

    // Receives the text in pieces, in order.
    using TextSink = void (*)(void* context, const char* text, uint64_t length);

    // Resolves object and field types in the database as it stands now (a file's own
    // table), even when types are added to it afterwards for the names' sake; the
    // database and the map must outlive the writer.
    CDirectTextWriter(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes);
    // A writer of the same types as another (and the same choice about names), with plans
    // of its own, for a thread of its own.
    explicit CDirectTextWriter(const CDirectTextWriter& sameTypes, bool);
    ~CDirectTextWriter();
    CDirectTextWriter(const CDirectTextWriter&) = delete;
    CDirectTextWriter& operator=(const CDirectTextWriter&) = delete;

    // Reads every object of the data without printing, with object loading's checks and
    // node budget, and appends each one's ID (high 32 bits) and type hash (low 32 bits)
    // to found. False when an object is invalid.
    bool GatherObjects(const uint8_t* data, uint64_t size, TArray<uint64_t>& found);
    // Prints every object of the data, as the text writer prints the loaded objects, and
    // hands the text to the sink in pieces of about pieceSize bytes. False, with part of
    // the text perhaps handed over, when an object is invalid, cannot be printed, or the
    // text would pass maxLength bytes.
    bool WriteText(const uint8_t* data, uint64_t size, uint64_t maxLength, uint64_t pieceSize, TextSink sink,
                   void* context);
    // WriteText with up to jobs threads, which print the data in parts of about
    // bytesPerPart bytes: the parts start where a scan finds objects that read well one
    // after another, and each part must end exactly where the next begins. The threads
    // take the parts in order, a few ahead of the one the sink waits for, and the parts'
    // texts are handed to the sink in order from this thread. True when the text is
    // complete. False when it is not: *startAgain then tells whether that was for the
    // split alone (the text handed over must be dropped and the data printed by WriteText
    // afresh) or the data, as WriteText would have found.
    bool WriteTextInParts(const uint8_t* data, uint64_t size, uint64_t maxLength, uint64_t pieceSize, TextSink sink,
                          void* context, unsigned jobs, uint64_t bytesPerPart, bool* startAgain);
    Failure LastFailure() const { return failure_; }

    struct CPlan;
    struct CFieldStep;
    struct CValueStep;
    // A flag name of a flag type's value: its bits, and its text in flagChars_.
    struct CFlagText {
        uint32_t bits;
        uint32_t length;
        uint64_t offset;
    };

private:
    // The objects from bit start (an object's start) while they start before bit end, with
    // at most maxObjects of them and a node budget; a part that must end at end fails
    // (kMisplaced) when its last object ends elsewhere.
    template <bool kText>
    bool Objects(const uint8_t* data, uint64_t size, uint64_t start, uint64_t end, uint64_t maxObjects,
                 uint64_t nodeBudget, TArray<uint64_t>* found);
    // Prints the objects of one part; the text stays in out_ when sink is null.
    bool WriteRange(const uint8_t* data, uint64_t size, uint64_t start, uint64_t end, uint64_t maxLength,
                    uint64_t pieceSize, TextSink sink, void* context);
    // The first bit from from to before to where a few objects read well, or UINT64_MAX.
    uint64_t FindObjectStart(const uint8_t* data, uint64_t size, uint64_t from, uint64_t to);
    template <bool kText>
    bool Fields(CPlan& plan, uint32_t depth);
    template <bool kText>
    bool Array(const CFieldStep& step, uint32_t depth);
    template <bool kText>
    bool Value(const CValueStep& value, const CFieldDesc& field, uint32_t nameHash);
    template <bool kText>
    bool CompositeValue(CPlan* plan, uint32_t depth);
    bool GenericValue(const CValueStep& value, const CFieldDesc& field, uint32_t nameHash, bool text);

    // The plan of a type by hash (null for none), and a plan made ready for use.
    CPlan* PlanFor(uint32_t typeHash);
    CPlan* Built(CPlan* plan);
    bool BuildPlan(CPlan& plan);
    // False when there is no memory for the value's texts.
    bool ResolveValue(const CFieldDesc& field, CValueStep& value);
    bool TakeNode();
    bool Fail(Failure failure);
    // The cursor where the text goes on, with room for n more bytes (and a few dozen
    // more, which short copies may write over before the cursor moves past them); null
    // when the text cannot grow.
    char* Room(uint64_t n);
    bool Grow(uint64_t n);
    // out_'s length set to the cursor's place; the cursor set to out_'s end.
    void Sync();
    void Reload();
    uint64_t Length() const { return static_cast<uint64_t>(cursor_ - out_.Data()); }
    // A line of depth tabs and the closing bracket; false (failed) when it cannot be held.
    bool CloseLine(uint32_t depth, char bracket);
    // A string value or a flag value (its text, the closing quotation mark and the line
    // break); false (failed) when it cannot be read or its text cannot be held.
    template <bool kText>
    bool StringValue();
    template <bool kText>
    bool FlagsValue(const CValueStep& value);
    // Hands the text so far to the sink and empties it.
    void Flush();
    // Whether the text has passed maxLength_ bytes. (Where the text could not be held, the
    // pass stops at once.)
    bool TooLong() const { return cursor_ > textEnd_; }

    const CTypeDatabase& database_;
    const CBuiltinTypeMap& builtinTypes_;
    // Every composite type of the database at construction, by name hash.
    THashMap<CPlan*> plans_;
    // Whether a name dictionary answered lookups when the writer was made: without one,
    // hashes and object references print as plain numbers.
    bool namesInstalled_;
    // The float text mode of the thread that runs the pass, read once at its start.
    bool losslessFloats_ = false;
    CBitReader* reader_ = nullptr;
    uint64_t nodesLeft_ = 0;
    // The node budget of the last pass, and what it left.
    uint64_t nodeBudget_ = 0;
    CStringBufferA out_;
    // Where the text goes on in out_'s storage, and how far it may go before it grows.
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    // Where the text would pass maxLength_, or the end of out_'s storage if that comes first.
    const char* textEnd_ = nullptr;
    uint64_t taken_ = 0;
    uint64_t maxLength_ = UINT64_MAX;
    uint64_t pieceSize_ = UINT64_MAX;
    TextSink sink_ = nullptr;
    void* sinkContext_ = nullptr;
    // The flag names of the plans' flag values, in order, and their texts one after
    // another (with kShortCopy zero bytes after the last).
    TArray<CFlagText> flagTexts_;
    CStringBufferA flagChars_;
    CStringBufferA valueText_;
    CStringBufferA comment_;
    TStringBufferA<128> string_;
    Failure failure_ = Failure::kNone;
    // Some type's plan could not be made: every pass gives up.
    bool outOfMemory_ = false;
};
