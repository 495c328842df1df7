// The direct text path of genbin: a top-level object read from its text straight into an
// object file writer's bits, with a plan per composite type built once, no value nodes
// and no second tokenisation of the values. It takes only the common, plain form of the
// text; anything else is handed back untouched to the text parser, which reads the
// object from its start, so every byte, message and line number stays the parser's.
#pragma once

#include <cstdint>
#include <memory>

#include "base/array.h"
#include "base/byte_buffer.h"
#include "base/hash_map.h"
#include "base/string_buffer.h"
#include "data/object_writer.h"
#include "format/type_database.h"
#include "text/text_parser.h"
#include "types/builtin_type.h"

struct CDirectTypePlan;
struct CDirectFieldPlan;

class CDirectObjectParser {
public:
    CDirectObjectParser(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap);
    CDirectObjectParser(const CDirectObjectParser&) = delete;
    CDirectObjectParser& operator=(const CDirectObjectParser&) = delete;
    ~CDirectObjectParser();

    // Reads the object at *position (blanks and comments first, then its type name, ID
    // and fields up to its closing "}") and adds it to image, as image.Add would add the
    // node tree the parser makes of it. True when it did: *position is then just after
    // the "}", *lines holds the line feeds passed, and id and typeHash are the object's.
    // False when the object (or the end of the text) is the parser's to read: nothing
    // has changed, the image included. The text ends at textEnd, where a zero byte
    // stands, or at an earlier zero byte.
    bool Next(const char** position, const char* textEnd, uint64_t* lines, CObjectFileWriter& image, uint32_t* id,
              uint32_t* typeHash);

    // The same for the object the parser would read next, while it is still reading;
    // the parser is moved past the object when this took it.
    bool Next(CObjectParser& parser, CObjectFileWriter& image, uint32_t* id, uint32_t* typeHash);

private:
    struct CScan;
    // The plan of a composite type, made at its first use; null when the database does
    // not have the type.
    const CDirectTypePlan* PlanFor(uint32_t typeHash);
    bool ReadFields(CScan& scan, const CDirectTypePlan& plan, CBitWriter& writer, uint32_t depth);
    bool ReadArray(CScan& scan, const CDirectFieldPlan& field, CBitWriter& writer, uint32_t depth);
    // A quoted value of a built-in type, written.
    bool ReadBuiltinValue(CScan& scan, const CDirectFieldPlan& field, CBitWriter& writer);
    // The buffer that holds the elements of an array at this level of array nesting,
    // until their count is known.
    CByteBuffer* ElementBuffer(uint32_t level);

    const CTypeDatabase& typeDatabase_;
    const CBuiltinTypeMap& builtinTypeMap_;
    THashMap<CDirectTypePlan*> plans_;
    TArray<std::unique_ptr<CByteBuffer>> elementBuffers_;
    // A text value with its escapes resolved.
    TStringBufferA<256> resolved_;
};
