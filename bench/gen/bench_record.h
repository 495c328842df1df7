// The benchmark record: one logical record, written as an object of an object file and as
// a message of an equivalent protobuf schema, so that both tools convert the same data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bit_sink.h"
#include "rng.h"
#include "type_model.h"

struct CBenchRecord {
    uint32_t objectId = 0;
    int32_t id = 0;
    float pos[3] = {};
    float rot[4] = {};
    float scale = 0.0f;
    char name[25] = {};
    uint32_t nameLength = 0;
    uint32_t tags[4] = {};
    uint32_t tagCount = 0;
    uint32_t flags = 0;  // cSpeakerMask, 8 bits
    uint32_t ref = 0;    // an object ID, 0 for none
    int32_t innerA = 0;
    float innerB = 0.0f;
    int32_t values[6] = {};
    uint32_t valueCount = 0;
};

// How the records' object IDs are chosen.
enum class EBenchIds {
    kScrambled,   // a bijective scramble of the index
    kSequential,  // 1, 2, 3, ...
    // j * 131069 for j = 1, 2, ...: a table of 65,535 entries with 131,069 buckets that
    // bucketed the plain key would put all of them in one chain
    kColliding,
};

// The object ID of the index-th record (from 0), never 0 (distinct for fewer than 2^32
// records: each scheme is a bijection of index + 1).
uint32_t BenchObjectId(uint64_t index, EBenchIds ids = EBenchIds::kScrambled);
// Fills record number index with values that survive the text form exactly: floats are
// eighths with at most six significant digits, names 8 to 24 printable characters.
// References name earlier records by the same ID scheme.
void MakeBenchRecord(CRng& rng, uint64_t index, CBenchRecord& record, EBenchIds ids = EBenchIds::kScrambled);

// The composite types of the record, in the order an object file's table lists them:
// cBenchRecord, then cBenchInner.
const std::vector<CTypeModel>& BenchRecordTypes();
// One object: type hash, object ID, then the fields, every encoding raw.
void WriteBenchObject(CBitSink& sink, const CBenchRecord& record);
// The object's text form as gentext writes it when no name dictionary is present.
void AppendBenchText(std::string& out, const CBenchRecord& record);
// One entry of the repeated records field of RecordFile: tag, length, Record message.
void AppendBenchMessage(std::vector<uint8_t>& out, const CBenchRecord& record);
// The schema those messages follow (package vlmbench, top message RecordFile).
extern const char kBenchProto[];
