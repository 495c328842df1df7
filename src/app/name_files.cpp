// Finding and reading the dictionary files; the dictionary itself knows no files.
#include "app/name_files.h"

#include "app/file_io.h"

namespace {

bool LoadStringTable(StringTable& table, const char* exeFolder, const char* name)
{
    TStringBufferA<261> path;
    JoinPath(exeFolder, name, path);
    if (!LoadFile(path.Data(), table.Bytes())) {
        table.Clear();
        return false;
    }
    return table.Index();
}

}  // namespace

void LoadNameDictionary(NameDictionary& dictionary, const char* exeFolder)
{
    TStringBufferA<261> path;
    JoinPath(exeFolder, "Hash.txt", path);
    CStringBufferA text;
    if (LoadTextFile(path.Data(), text)) {
        dictionary.SetNames(text.Data());
    }
    // Both tables are loaded whatever became of the others.
    LoadStringTable(dictionary.Ids(), exeFolder, "zuz_stringtable_ids.cvs");
    LoadStringTable(dictionary.En(), exeFolder, "zuz_stringtable_en.cvs");
}
