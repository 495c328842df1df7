"""The dictionary files beside the executable for the end-to-end tests: string tables,
the name list, and the lookup they give the text."""
import os
import struct

from fixtures_values import STRING_HASH_TYPES, _bytes, name_hash

STRING_TABLE_IDS = "zuz_stringtable_ids.cvs"
STRING_TABLE_EN = "zuz_stringtable_en.cvs"
HASH_TXT = "Hash.txt"

# Lookup kinds: an object's display name, a localised text, a referenced object's type.
KIND_OBJECT_NAME = 0
KIND_TEXT = 3
KIND_OBJECT_TYPE = 4

def string_table(entries):
    """A string table file: count, keys, offsets, then the strings, each zero-terminated."""
    n = len(entries)
    keys = b"".join(struct.pack("<I", k) for k, _ in entries)
    offsets, strings = [], b""
    base = 4 + 8 * n
    for _, text in entries:
        offsets.append(base + len(strings))
        strings += _bytes(text) + b"\x00"
    return struct.pack("<I", n) + keys + b"".join(struct.pack("<I", o) for o in offsets) + strings


# ---------------------------------------------------------------------------------------
# The dictionary and the expected text

class Names:
    """The three optional dictionary files, as their bytes (None: absent)."""

    def __init__(self, hash_txt=None, ids=None, en=None):
        self.hash_txt = hash_txt
        self.ids = ids
        self.en = en

    def install(self, folder):
        for name, data in ((HASH_TXT, self.hash_txt), (STRING_TABLE_IDS, self.ids), (STRING_TABLE_EN, self.en)):
            path = os.path.join(folder, name)
            if data is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)

    def names_map(self):
        names = {}
        if self.hash_txt is not None:
            text = self.hash_txt.split(b"\x00")[0]
            for line in text.replace(b"\r", b"\n").split(b"\n"):
                if line:
                    names[name_hash(line)] = line
        return names

    @staticmethod
    def table_map(data):
        """{key: text} of a string table file, or None when the file is not valid."""
        if data is None or len(data) < 4:
            return None
        n = struct.unpack_from("<I", data, 0)[0]
        if len(data) < 4 + 8 * n:
            return None
        table = {}
        for i in range(n):
            key = struct.unpack_from("<I", data, 4 + 4 * i)[0]
            offset = struct.unpack_from("<I", data, 4 + 4 * n + 4 * i)[0]
            table[key] = data[offset:].split(b"\x00")[0] if offset < len(data) else None
        return table

    def lookup_function(self, types_by_hash, objects_by_id):
        """The dictionary's lookup(hash, kind), or None when no file loaded."""
        names = self.names_map()
        ids = self.table_map(self.ids)
        en = self.table_map(self.en)
        if self.hash_txt is None and ids is None and en is None:
            return None
        ids, en = ids or {}, en or {}
        string_kinds = {name_hash(t) for t in STRING_HASH_TYPES}

        def hashes_back(name, h):
            # A name printed for a value is read back as its hash: one that is not the
            # value is no name, and the next source is asked.
            return name is not None and name_hash(name.split(b"\x00")[0]) == h

        def name_of(h):
            if h in types_by_hash and hashes_back(types_by_hash[h].name, h):
                return types_by_hash[h].name
            return names.get(h)

        def lookup(h, kind):
            if kind == KIND_OBJECT_TYPE:
                if h == 0:
                    return b"NULL"
                obj = objects_by_id.get(h)
                if obj is None or obj.type.name_hash not in types_by_hash:
                    return None
                return types_by_hash[obj.type.name_hash].name
            if kind == KIND_TEXT:
                return en.get(h)
            if kind in string_kinds and hashes_back(ids.get(h), h):
                return ids[h]
            return name_of(h)
        return lookup
