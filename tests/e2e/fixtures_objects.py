"""Object files and type libraries for the end-to-end tests: fields, composite types,
objects, the type table, whole files, and the types as gentext sees a file's table."""
from fixtures_values import BUILTIN_TYPES, BitWriter, SUPPLEMENTARY, UNBOUNDED, _bytes, encode_value, name_hash

HEADER = b"\x00\x00\x00\x00v002"
LIBRARY_MAGIC = b"BILT"


# ---------------------------------------------------------------------------------------
# Types, fields, objects and the type table

class Field:
    def __init__(self, name, type, count=0, encoding=0, int_range=None, float_range=None,
                 name_hash=None, type_hash=None):
        self.name = _bytes(name)
        self.type = type
        self.count = count
        self.encoding = encoding
        self.int_range = int_range or (0, 0, 0)
        self.float_range = float_range or (0.0, 0.0, 0.0)
        self.name_hash = name_hash if name_hash is not None else globals()["name_hash"](self.name)
        self._type_hash = type_hash

    @property
    def type_name(self):
        return self.type if isinstance(self.type, str) else None

    @property
    def type_hash(self):
        if self._type_hash is not None:
            return self._type_hash
        return name_hash(self.type) if isinstance(self.type, str) else self.type.name_hash

    @property
    def is_builtin(self):
        return isinstance(self.type, str) and self.type in BUILTIN_TYPES and self._type_hash is None

    @property
    def unsigned(self):
        """Set by a table reader for encoding 1 with a minimum of 0 or more."""
        if self.encoding != 1 or self.int_range[0] < 0:
            return False
        mx = self.int_range[1]
        return {"cByte": mx >= 127, "cShort": mx > 32767, "cInt": mx > 0x7FFFFFFF}.get(self.type_name, False)


class CompositeType:
    def __init__(self, name, fields=(), signature=0, name_hash=None):
        self.name = _bytes(name)
        self.fields = list(fields)
        self.signature = signature
        self.name_hash = name_hash if name_hash is not None else globals()["name_hash"](self.name)

    def add(self, field):
        self.fields.append(field)
        return self


class Obj:
    def __init__(self, type, object_id, values=None):
        self.type = type
        self.object_id = object_id
        self.values = values or {}


def write_field_entry(w, field):
    w.string(field.name)
    w.u32(field.name_hash)
    w.u32(field.type_hash)
    if field.count == UNBOUNDED:
        w.bits(1, 1)
    else:
        w.bits(0, 1)
        w.varuint(field.count)
    w.varuint(field.encoding)
    if field.encoding == 1:
        w.u32(field.int_range[0] & 0xFFFFFFFF)
        w.varuint(field.int_range[1])
        w.varuint(field.int_range[2])
    elif field.encoding == 2:
        for x in field.float_range:
            w.f32(x)


def write_type_entry(w, type):
    w.string(type.name)
    w.u32(type.name_hash)
    w.u32(type.signature)
    w.u32(len(type.fields))
    for field in type.fields:
        write_field_entry(w, field)


def type_table(types):
    w = BitWriter()
    w.u32(len(types))
    for type in types:
        write_type_entry(w, type)
    return w.data()


def _write_value(w, field, value):
    if field.is_builtin:
        encode_value(w, field, value)
    else:
        _write_fields(w, field.type, value)


def _write_fields(w, type, values):
    values = _keyed(values)
    for field in type.fields:
        value = _field_value(values, field)
        if field.count == 0:
            _write_value(w, field, value)
        else:
            w.varuint(len(value))
            for element in value:
                _write_value(w, field, element)


def _field_value(values, field):
    """A field's value from a dict keyed by str or bytes names."""
    if field.name in values:
        return values[field.name]
    raise KeyError("no value for field %r" % field.name)


def write_object(w, obj):
    w.u32(obj.type.name_hash)
    w.u32(obj.object_id)
    _write_fields(w, obj.type, obj.values)


def object_data(objects):
    w = BitWriter()
    for obj in objects:
        write_object(w, obj)
    return w.data()


def object_file(types, objects):
    return HEADER + type_table(types) + object_data(objects)


def type_library(types):
    return LIBRARY_MAGIC + type_table(types)


def types_from_layouts(layouts):
    """Composite types from (name, [(field name, type name, maximum count)]) with raw
    encodings: a field's type is a type of the layouts, else a built-in type, else a type
    known only by the hash of its name."""
    types = {name: CompositeType(name) for name, _ in layouts}
    for name, fields in layouts:
        for field_name, type_name, count in fields:
            if type_name in types:
                types[name].add(Field(field_name, types[type_name], count))
            elif type_name in BUILTIN_TYPES:
                types[name].add(Field(field_name, type_name, count))
            else:
                types[name].add(Field(field_name, "cInt", count, type_hash=name_hash(type_name)))
    return [types[name] for name, _ in layouts]


def _keyed(values):
    """values with every key as bytes."""
    return {(_bytes(k)): v for k, v in values.items()}

def database(types):
    """The tool's database for an object file with these types: the first definition of
    a hash wins, then the supplementary types where absent."""
    db = {}
    for type in types:
        db.setdefault(type.name_hash, type)
    for name, signature, field_names in SUPPLEMENTARY:
        h = name_hash(name)
        if h not in db:
            db[h] = CompositeType(name, [Field(f, "cPointer") for f in field_names], signature)
    return db
