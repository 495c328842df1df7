"""The text VLMBinTool writes, for the end-to-end tests: the escaping forms, each built-in
value's text and the whole text gentext writes for an object file."""
import math

from fixtures_values import FLAG_TABLES, FLOAT_COUNTS, HASH_TYPES, _bytes, _signed, _width_of, name_hash, read_back
from fixtures_names import KIND_OBJECT_NAME, KIND_OBJECT_TYPE, KIND_TEXT
from fixtures_objects import _field_value, _keyed, database

# ---------------------------------------------------------------------------------------
# Text escaping

def _decode_utf8(b, i):
    """One code point at b[i] as the tool decodes it: (code point, length); -1 for an
    invalid sequence, 0 at the end and for the lead bytes 0xFC to 0xFF."""
    b0 = b[i] if i < len(b) else 0
    if b0 < 0x80:
        return b0, 1
    if b0 < 0xC0:
        return -1, 1
    if b0 >= 0xFC:
        return 0, 1
    if b0 < 0xE0:
        n, value = 1, b0 - 0xC0
    elif b0 < 0xF0:
        n, value = 2, b0 - 0xE0
    elif b0 < 0xF8:
        n, value = 3, b0 - 0xF0
    else:
        n, value = 4, 0
    length = 1
    for k in range(1, n + 1):
        c = b[i + k] if i + k < len(b) else 0
        if c & 0xC0 != 0x80:
            return -1, length
        length += 1
        value = value << 6 | (c & 0x3F)
    if n == 1 and value <= 0x7F or n == 2 and (value <= 0x7FF or 0xD800 <= value <= 0xDFFF) \
            or n == 3 and value <= 0xFFFF or n == 4:
        return -1, length
    return value, length


def _escape(b, special, controls):
    """Walks b code point by code point; special maps a code point to its escape,
    controls says whether other code points below 32 become \\uXXXX. A byte that is not
    part of a valid sequence (or that the decoder reads as an end) becomes \\xHH."""
    b = _bytes(b)
    out = bytearray()
    i = 0
    while i < len(b):
        c, n = _decode_utf8(b, i)
        if 0 < c <= 0x10FFFF:
            if c in special:
                out += special[c]
            elif controls and c < 32:
                out += b"\\u%04X" % c
            else:
                out += b[i:i + n]
            i += n
        else:
            if b[i] == 0:
                break
            out += b"\\x%02X" % b[i]
            i += 1
    return bytes(out)


_IDENT = {8: b"\\b", 10: b"\\n", 12: b"\\f", 13: b"\\r", 34: b'\\"', 39: b"\\'", 92: b"\\\\"}
_STRING = {8: b"\\b", 10: b"\\n", 12: b"\\f", 13: b"\\r", 34: b'\\"', 92: b"\\\\"}
_COMMENT = {10: b"\\n", 13: b"\\r"}


def extended_identifier(name):
    return b"'" + _escape(name, _IDENT, True) + b"'"


def _is_plain_identifier(name):
    """Whether the lexer reads name back as this same identifier."""
    if not name or name in (b"true", b"false"):
        return False
    first, rest = name[:1], name[1:]
    letters = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"
    return first in letters and all(c in letters + b"0123456789@" for c in rest)


def name_text(name):
    """A type or field name as the text writes it: plain identifiers as they are, every
    other name as an extended identifier (a zero byte as \\x00)."""
    name = _bytes(name)
    if _is_plain_identifier(name):
        return name
    parts = name.split(b"\x00")
    return b"'" + b"\\x00".join(_escape(part, _IDENT, True) for part in parts) + b"'"


def escape_string(text):
    return _escape(text, _STRING, True)


def comment_text(text):
    return _escape(text, _COMMENT, False)


def format_g(x):
    """printf's "%G" of a float widened to double."""
    if math.isnan(x):
        return "-NAN" if math.copysign(1.0, x) < 0 else "NAN"
    return "%G" % x


# ---------------------------------------------------------------------------------------
# Value texts

def value_text(field, value, lookup):
    """(text between the quotation marks, comment or None) for a built-in value as the
    tool holds it (after read_back). lookup(hash, kind) is the dictionary's answer or
    None; None stands for no dictionary installed."""
    t = field.type_name
    if t == "cGameObjectHnd":
        a, b = value
        return (b"%d %d" % (_signed(a, 32), _signed(b, 32)), b"A = %X B = %X " % (a, b))
    if t in FLAG_TABLES:
        printed, names = 0, []
        for name, bits in FLAG_TABLES[t][1]:
            if value & bits == bits and printed & bits != bits:
                names.append(name.encode())
                printed |= bits
        return b",".join(names), None
    if t == "cBool":
        return (b"true" if value else b"false"), None
    if t in ("cByte", "cShort"):
        width = _width_of(t)
        return (b"%d" % (value if field.unsigned else _signed(value, width))), None
    if t == "cInt":
        return b"%d" % _signed(value, 32), None
    if t in FLOAT_COUNTS:
        values = (value,) if FLOAT_COUNTS[t] == 1 else value
        return ",".join(format_g(x) for x in values).encode(), None
    if t in HASH_TYPES:
        name = lookup(value, name_hash(t)) if lookup else None
        text = escape_string(extended_identifier(name)) if name is not None else b"%d" % value
        comment = lookup(value, KIND_TEXT) if lookup else None
        return text, comment
    if t == "cPointer":
        name = lookup(value, name_hash(t)) if lookup else None
        text = b"@" + escape_string(extended_identifier(name)) if name is not None else b"@%d" % value
        comment = lookup(value, KIND_OBJECT_TYPE) if lookup else None
        return text, comment if comment is not None else b"External object"
    if t == "cString":
        return escape_string(value), None
    raise ValueError("not a built-in type: %r" % t)


def _indent(depth):
    return b"\t" * depth


def _leaf_line(field, value, lookup):
    text, comment = value_text(field, read_back(field, value), lookup)
    line = b'"' + text + b'"'
    if comment:
        line += b" //" + comment_text(comment)
    return line + b"\r\n"


def _text_fields(out, type, values, lookup, depth):
    for field in type.fields:
        value = _field_value(_keyed(values), field)
        out += _indent(depth) + name_text(field.name) + b" = "
        if field.count == 0:
            if field.is_builtin:
                out += _leaf_line(field, value, lookup)
            else:
                out += b"{\r\n"
                _text_fields(out, field.type, value, lookup, depth + 1)
                out += _indent(depth) + b"}\r\n"
        else:
            out += b"[\r\n"
            for element in value:
                if field.is_builtin:
                    out += _indent(depth + 1) + _leaf_line(field, element, lookup)
                else:
                    out += _indent(depth) + b"{\r\n"
                    _text_fields(out, field.type, element, lookup, depth + 1)
                    out += _indent(depth) + b"}\r\n"
            out += _indent(depth) + b"]\r\n"


def gentext(types, objects, names=None):
    """The text gentext writes for object_file(types, objects) with these dictionary
    files beside the executable. Objects must be of types in the table."""
    db = database(types)
    by_id = {}
    for obj in objects:
        by_id[obj.object_id] = obj
    lookup = names.lookup_function(db, by_id) if names is not None else None
    out = bytearray()
    for obj in objects:
        type = db[obj.type.name_hash]
        name = lookup(obj.object_id, KIND_OBJECT_NAME) if lookup else None
        if name is not None:
            out += name_text(type.name) + b" /* %d */ " % obj.object_id + extended_identifier(name) + b" {\r\n"
        else:
            out += name_text(type.name) + b" %d {\r\n" % obj.object_id
        _text_fields(out, type, obj.values, lookup, 1)
        out += b"}\r\n"
    return bytes(out)
