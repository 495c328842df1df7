// How the synthetic game folder is drawn: a pool of composite types in three levels of
// nesting, a second definition for some of them, and files that each use a few types.
#include "game_folder.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <vector>

#include "bit_sink.h"
#include "random_value.h"
#include "rng.h"
#include "type_model.h"

namespace {

constexpr uint32_t kPoolSize = 800;
// Types below these indices may nest types of the lower levels; the rest are leaves.
constexpr uint32_t kLevelTwoEnd = kPoolSize * 3 / 10;
// With 800 types, indices 0 to 239 are level two, 240 to 479 are level one, and 480 to 799 are
// leaves.
constexpr uint32_t kLevelOneEnd = kPoolSize * 6 / 10;

const char* const kPrefixes[] = {"Audio", "Anim",    "Beacon",    "Camera", "Cine",    "Combat",  "Door",
                                 "Fx",    "Gun",     "Inventory", "Light",  "Loot",    "Mission", "Nav",
                                 "Npc",   "Physics", "Player",    "Prop",   "Ragdoll", "Spawn",   "Trigger",
                                 "Ui",    "Vehicle", "Weather",   "Zombie", "Zone"};
const char* const kNouns[] = {"Blend",  "Bone",   "Cue",    "Damage", "Event",   "Group", "Layer",
                              "Marker", "Motion", "Path",   "Point",  "Profile", "Rule",  "Slot",
                              "Sound",  "State",  "Target", "Timer",  "Volume",  "Wave"};
const char* const kSuffixes[] = {"Component", "Settings", "Data", "Entry", "Params",
                                 "Record",    "Desc",     "Info", "Def",   "Controller"};
const char* const kFieldWords[] = {
    "Enabled",  "Radius",   "Position", "Rotation", "Scale", "Name",     "Target",    "Owner",  "Parent",  "Speed",
    "Delay",    "Duration", "Count",    "Flags",    "Mask",  "Color",    "Intensity", "Range",  "Weight",  "Priority",
    "Health",   "Damage",   "Offset",   "Bounds",   "Model", "Material", "Sound",     "Effect", "Trigger", "Event",
    "Children", "Points",   "Links",    "Layer",    "Group", "Faction",  "Handle",    "Seed",   "Chance",  "Limit",
    "MinValue", "MaxValue", "Angle",    "Velocity", "Mass",  "Friction", "Text",      "Label",  "Icon",    "Slot"};

template <size_t N>
const char* Pick(CRng& rng, const char* const (&words)[N])
{
    return words[rng.Below(static_cast<uint32_t>(N))];
}

uint32_t LevelOf(uint32_t index)
{
    return index < kLevelTwoEnd ? 2 : (index < kLevelOneEnd ? 1 : 0);
}

// A type of a lower level than index, for a nested field.
uint32_t PickNested(CRng& rng, uint32_t index)
{
    // For example, a level-two type at index 10 draws from 240 to 799, and a level-one type at 300
    // draws only from 480 to 799. A nested type therefore always lies at a higher index, so no
    // type can contain itself.
    const uint32_t low = LevelOf(index) == 2 ? kLevelTwoEnd : kLevelOneEnd;
    return low + rng.Below(kPoolSize - low);
}

struct CPool {
    std::vector<CTypeModel> primary;
    std::vector<CTypeModel> variant;                 // empty name: no second definition
    std::unordered_map<uint32_t, uint32_t> indexOf;  // name hash to pool index
};

// The field starts as cInt and ChooseBuiltinField decides its builtin type. Then 8 rolls in 100
// make it unbounded, 4 in 100 give it a bound of 4 to 15, and the rest leave maxCount at 0, a
// single value.
CFieldModel RandomBuiltinField(CRng& rng, const std::string& name)
{
    CFieldModel field = MakeField(name, "cInt");
    ChooseBuiltinField(rng, field);
    const uint32_t roll = rng.Below(100);
    if (roll < 8) {
        field.maxCount = kUnboundedCount;
    } else if (roll < 12) {
        field.maxCount = 4 + rng.Below(12);
    }
    return field;
}

CPool MakePool(CRng& rng)
{
    CPool pool;
    // Names first, so that a field can name a type of a lower level drawn later.
    std::set<std::string> names;
    // Duplicate name combinations are redrawn until there are 800 distinct names. The 5200
    // possible combinations leave plenty of room.
    while (pool.primary.size() < kPoolSize) {
        std::string name = std::string("c") + Pick(rng, kPrefixes) + Pick(rng, kNouns) + Pick(rng, kSuffixes);
        if (names.insert(name).second) {
            pool.indexOf[NameHash(name)] = static_cast<uint32_t>(pool.primary.size());
            pool.primary.push_back(MakeType(name, rng.Next32()));
        }
    }
    for (uint32_t index = 0; index < kPoolSize; ++index) {
        CTypeModel& type = pool.primary[index];
        // Two to eleven fields; non-leaf types are allowed one to three nested fields.
        const uint32_t fieldCount = 2 + rng.Below(10);
        uint32_t nested = LevelOf(index) == 0 ? 0 : 1 + rng.Below(3);
        std::set<std::string> fieldNames;
        for (uint32_t f = 0; f < fieldCount; ++f) {
            std::string fieldName = Pick(rng, kFieldWords);
            // A repeated word gets the loop index appended until it is unique. For example, a
            // second Radius drawn at f = 4 becomes Radius4.
            while (!fieldNames.insert(fieldName).second) {
                fieldName += std::to_string(f);
            }
            // Each field has a 40 percent chance of nesting while the quota lasts, so a type can
            // end up with fewer nested fields than it was allowed, or none at all.
            if (nested > 0 && rng.Percent(40)) {
                --nested;
                const uint32_t maxCount = rng.Percent(40) ? kUnboundedCount : 0;
                type.fields.push_back(MakeField(fieldName, pool.primary[PickNested(rng, index)].name, maxCount));
            } else {
                type.fields.push_back(RandomBuiltinField(rng, fieldName));
            }
        }
    }
    // A quarter of the types get a second, different definition under the same name.
    pool.variant.resize(kPoolSize);
    for (uint32_t i = 0; i < kPoolSize; ++i) {
        if (!rng.Percent(25)) {
            continue;
        }
        CTypeModel other = pool.primary[i];
        // The value XORed in is between 0x10000 and 0x1FFFE and never zero, so the variant's
        // signature always differs from the primary's.
        other.signature ^= 0x00010000u + rng.Below(0xFFFF);
        // A variant either loses its last field (only when it has more than two) or gains an extra
        // builtin field, so its field list always differs from the primary's.
        if (other.fields.size() > 2 && rng.Percent(30)) {
            other.fields.pop_back();
        } else {
            other.fields.push_back(RandomBuiltinField(rng, "Extra" + std::to_string(other.fields.size())));
        }
        pool.variant[i] = other;
    }
    return pool;
}

// Gives a file its view of the pool: the variant when the file uses variants and one exists,
// otherwise the primary. CollectTypes and WriteCompositeValue both go through Get, so a file's
// type table and its values agree.
struct CFileTypes {
    const CPool* pool;
    bool useVariants;
    const CTypeModel& Get(uint32_t index) const
    {
        const CTypeModel& variant = pool->variant[index];
        return (useVariants && !variant.name.empty()) ? variant : pool->primary[index];
    }
};

uint32_t PoolIndexOf(const CPool& pool, uint32_t typeHash)
{
    const auto found = pool.indexOf.find(typeHash);
    // An unknown hash maps to index 0.
    return found != pool.indexOf.end() ? found->second : 0;
}

// Pre-order walk in field order, each type once: the order a writer lists them in.
void CollectTypes(const CFileTypes& types, uint32_t index, std::vector<uint32_t>& order, std::vector<bool>& seen)
{
    // seen is shared across every root of a file, so a type reached from several objects enters
    // the table once.
    if (seen[index]) {
        return;
    }
    seen[index] = true;
    order.push_back(index);
    for (const CFieldModel& field : types.Get(index).fields) {
        if (!IsKnownBuiltin(field.typeHash)) {
            CollectTypes(types, PoolIndexOf(*types.pool, field.typeHash), order, seen);
        }
    }
}

void WriteCompositeValue(CBitSink& sink, const CFileTypes& types, uint32_t index, CRng& rng)
{
    for (const CFieldModel& field : types.Get(index).fields) {
        const bool builtin = IsKnownBuiltin(field.typeHash);
        uint32_t count = 1;
        // A nonzero maxCount marks a list, which is written as a varuint count and then the
        // elements. The count is capped at 8 for builtins and 3 for composites. For example, a
        // builtin with maxCount 4 draws 0 to 4, and an unbounded composite draws 0 to 3.
        if (field.maxCount != 0) {
            const uint32_t most = builtin ? 8 : 3;
            count = rng.Below((field.maxCount < most ? field.maxCount : most) + 1);
            sink.WriteVarUInt(count);
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (builtin) {
                WriteRandomBuiltin(sink, field, rng);
            } else {
                WriteCompositeValue(sink, types, PoolIndexOf(*types.pool, field.typeHash), rng);
            }
        }
    }
}

// The file is closed even after a short write, and the result is true only when the write and the
// close both succeed.
bool SaveBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// 70 rolls in 100 give 3 to 42 objects, 25 give 40 to 300, and the last 5 give 300 to 1500.
uint32_t ObjectCountFor(CRng& rng)
{
    const uint32_t roll = rng.Below(100);
    if (roll < 70) {
        return 3 + rng.Below(38);
    }
    if (roll < 95) {
        return 40 + rng.Below(261);
    }
    return 300 + rng.Below(1201);
}

}  // namespace

// Pool, folders and file contents are drawn from one generator in a fixed order, so the same seed
// reproduces the same folder. The stats are reset before counting.
bool WriteGameFolder(const CGameFolderOptions& options, CGameFolderStats& stats)
{
    namespace fs = std::filesystem;
    CRng rng(options.seed);
    const CPool pool = MakePool(rng);
    stats = CGameFolderStats();
    stats.poolTypes = kPoolSize;
    for (const CTypeModel& variant : pool.variant) {
        stats.redefinedTypes += variant.name.empty() ? 0 : 1;
    }

    std::error_code error;
    const fs::path root(options.root);
    uint32_t objectCounter = 0;
    for (uint32_t f = 0; f < options.files; ++f) {
        // Most files lie in the base game's area folders; one in seven in a download
        // pack, where the redefined types are the ones used.
        const bool pack = rng.Below(7) == 0;
        fs::path folder = root;
        if (pack) {
            folder /= "dlc";
            folder /= "pack_" + std::to_string(rng.Below(3));
        } else {
            folder /= "data";
            folder /= "area_" + std::to_string(rng.Below(12));
        }
        folder /= "zone_" + std::to_string(rng.Below(8));
        // Any directory error ends the whole run with false.
        fs::create_directories(folder, error);
        if (error) {
            return false;
        }
        const fs::path path = folder / ("obj_" + std::to_string(f) + ".bin");

        CBitSink sink;
        // One file in a hundred gets a foreign eight-character header followed by random bytes. It
        // is still counted in binFiles and binBytes.
        if (rng.Below(100) == 0) {
            // A packed resource that merely shares the extension.
            for (char c : std::string("BNDL0001")) {
                sink.WriteBits(static_cast<uint8_t>(c), 8);
            }
            for (uint32_t i = 0, n = 1000 + rng.Below(20000); i < n; ++i) {
                sink.WriteBits(rng.Next32(), 8);
            }
        } else {
            // Pack files always use variants, and about one in twenty base files does too.
            CFileTypes types{&pool, pack || rng.Below(20) == 0};
            // Popular types come first in the pool: roots are drawn with a skew.
            std::vector<uint32_t> roots;
            for (uint32_t i = 0, n = 1 + rng.Below(5); i < n; ++i) {
                // u lies in [0, 1), and squaring it skews the draw toward 0, so roots cluster at
                // low indices. For example, u = 0.5 gives index 120 of 480.
                const double u = static_cast<double>(rng.Next32()) / 4294967296.0;
                roots.push_back(static_cast<uint32_t>(u * u * kLevelOneEnd));
            }
            std::vector<uint32_t> objects;
            for (uint32_t i = 0, n = ObjectCountFor(rng); i < n; ++i) {
                objects.push_back(roots[rng.Below(static_cast<uint32_t>(roots.size()))]);
            }
            std::vector<uint32_t> order;
            // Collecting over every object, in object order, fixes the table order before any
            // value is written.
            std::vector<bool> seen(kPoolSize, false);
            for (uint32_t index : objects) {
                CollectTypes(types, index, order, seen);
            }
            std::vector<const CTypeModel*> table;
            for (uint32_t index : order) {
                table.push_back(&types.Get(index));
            }
            WriteObjectFileHeader(sink);
            WriteTypeTable(sink, table);
            for (uint32_t index : objects) {
                sink.WriteBits(types.Get(index).nameHash, 32);
                // The counter runs across all files, and multiplying by an odd constant gives each
                // object in the folder its own ID.
                sink.WriteBits(++objectCounter * 0x9E3779B1u, 32);
                WriteCompositeValue(sink, types, index, rng);
            }
        }
        // With no file given, Finish only pads to a byte boundary, and SaveBytes then writes the
        // bytes from memory.
        sink.Finish();
        if (!SaveBytes(path, sink.Bytes())) {
            return false;
        }
        ++stats.binFiles;
        stats.binBytes += sink.Bytes().size();
    }

    // A few files that are not object files at all.
    const std::vector<uint8_t> readme = {'S', 'y', 'n', 't', 'h', 'e', 't', 'i', 'c', '\n'};
    for (const char* name : {"readme.txt", "data/strings.cvs", "dlc/manifest.xml"}) {
        fs::create_directories((root / name).parent_path(), error);
        if (error || !SaveBytes(root / name, readme)) {
            return false;
        }
        ++stats.otherFiles;
    }
    return true;
}
