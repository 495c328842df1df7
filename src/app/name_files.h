// The name dictionary's three optional files beside the executable.
#pragma once

#include "names/name_dictionary.h"

// Loads "Hash.txt" (through the wide interface), "zuz_stringtable_ids.cvs" and
// "zuz_stringtable_en.cvs" from the folder into the dictionary, which has names when at
// least one of them loaded. A missing or malformed file leaves its part empty.
void LoadNameDictionary(NameDictionary& dictionary, const char* exeFolder);
