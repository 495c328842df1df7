// genbin's conversion loop: a text's objects read one top-level object at a time (the
// direct path first, the text parser for what it gives back) and added to an object file
// writer as they come, on one thread or on several.
//
// On several threads the text is cut into parts after a "}" that starts a line, and each
// part is read by the direct path alone on a thread of its own, into a writer of its own.
// The parts are joined in order on the calling thread, and only where the reading so far
// ends exactly where a part starts: that proves the part starts at an object, whatever
// comments or quoted text the cut fell into. Every object the direct path gives back, and
// the rest of its part, is read here in order, as on one thread; so is a part whose start
// is never met. The text parser thus only ever runs on the calling thread, and the bytes,
// messages (with their lines) and warnings are those of one thread.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "base/string_buffer.h"
#include "data/object_writer.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "text/direct_parser.h"
#include "text/text_parser.h"
#include "types/builtin_type.h"

class CTextToObjects {
public:
    // Unless Run is told a part size, a text is cut into about kPartsPerThread parts for
    // each thread, each of kMinPartSize to kMaxPartSize bytes: few enough that the
    // threads seldom wait for this one to join a part, small enough to share the work.
    static constexpr uint64_t kPartsPerThread = 4;
    static constexpr uint64_t kMinPartSize = uint64_t{1} << 20;
    static constexpr uint64_t kMaxPartSize = uint64_t{16} << 20;

    // Reads text in place (it must stay unchanged while this lives) into image. Without
    // direct, every object goes through the text parser.
    CTextToObjects(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap, const CStringBufferA& text,
                   CObjectFileWriter& image, bool direct);
    CTextToObjects(const CTextToObjects&) = delete;
    CTextToObjects& operator=(const CTextToObjects&) = delete;

    // Called on the calling thread after each object read: how far the text is read, and
    // the warnings gathered so far (the callee may take them).
    using Progress = void (*)(void* context, const char* readUpTo, CStringBufferA& warnings);
    void SetProgress(Progress progress, void* context)
    {
        progress_ = progress;
        progressContext_ = context;
    }

    // Reads every object of the text: kEnd at its end, kError at the first parse error
    // (ParseMessage holds the message log). jobs threads read parts of about partSize
    // bytes (0: as above); one thread, or a text of fewer than two parts, is read here
    // alone. Once an
    // object fails to be serialized the rest is only parsed (a parse error further on is
    // still reported), as SerializeMessage tells.
    EParseStep Run(unsigned jobs, uint64_t partSize = 0);

    // Whether every object was serialized.
    bool Serialized() const { return serialized_; }
    // The ID and type of each object read, in order, as (ID << 32 | type hash).
    const TArray<uint64_t>& Found() const { return found_; }
    const CStringBufferA& ParseMessage() const { return parseMessage_; }
    // "(line) Error: Failed to serialize object ..." for the object that failed.
    const CStringBufferA& SerializeMessage() const { return serializeMessage_; }
    // The warnings not yet taken by the progress callback.
    CStringBufferA& Warnings() { return warnings_; }
    // How many top-level objects the direct path took, on any thread, and how many
    // parts read on other threads were joined.
    uint64_t DirectObjects() const { return directObjects_; }
    uint64_t JoinedParts() const { return joinedParts_; }

private:
    struct CPart;
    class CParts;

    // One top-level object (and the inline objects it defines), as one thread reads it.
    EParseStep Step();
    void Report();
    // Adds a part read on another thread; false when the image failed.
    bool Join(const CPart& part);

    const CTypeDatabase& typeDatabase_;
    const CBuiltinTypeMap& builtinTypeMap_;
    CObjectFileWriter& image_;
    CObjectParser parser_;
    CDirectObjectParser direct_;
    const bool tryDirect_;
    CObjectList objects_;
    TArray<uint64_t> found_;
    CStringBufferA parseMessage_;
    CStringBufferA serializeMessage_;
    CStringBufferA warnings_;
    bool serialized_ = true;
    uint64_t directObjects_ = 0;
    uint64_t joinedParts_ = 0;
    Progress progress_ = nullptr;
    void* progressContext_ = nullptr;
};
