"""Random object files: random composite types (nesting, arrays, every built-in type and
encoding with random ranges, names that are no identifiers), random objects with repeated
IDs and values at the edges (negative encoding-3 bytes and shorts, infinities and NaNs in
raw floats), and random dictionaries (ids tables whose keys are mostly not the hashes of
their texts). gentext must write exactly the text vlmfixtures expects, and gentext
--lossless then genbin must give back the file bit for bit with nothing on standard
error, also after the text was edited as a person might (fields reordered, white space
and comments between the tokens)."""
import os
import random
import re

import vlmfixtures as fx
from e2e_support import expect, expect_run, read, write

SEEDS = (11, 12, 13, 14)
# Values at the edges: negative encoding-3 bytes and shorts, raw infinities and NaNs.
EDGE_VALUES = True

# A few names of every kind the text may print: plain, with quoting characters, controls,
# non-ASCII, bytes that are not UTF-8.
ODD_NAMES = [b"Crate", b"it's \"odd\"", b"tab\there", b"line\nbreak\r", b"caf\xc3\xa9", b"\xf0\x9f\x98\x80 smile",
             b"bad \xff\xc3 bytes", b"back\\slash", b"@at", b"\x7f", b"\xf4\x90\x80\x80 big", b"\xed\xa0\x80"]

# Type and field names the lexer would not read as themselves unquoted, besides the above.
ODD_IDENTIFIERS = [b"true", b"false", b"1st", b"a-b.c", b"caf\xe9", b"x'y\\", b"say \"hi\"", b"new\nline"]


def identifier(rng, prefix):
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@"
    return prefix + "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 8)))


def int_range(rng, type_name):
    """A range within the type's signed or unsigned values (a wider one is valid too, but
    its decoded values need not encode to the same bits again)."""
    width = {"cByte": 8, "cShort": 16, "cInt": 32}[type_name]
    lo, hi = (0, (1 << width) - 1) if rng.random() < 0.5 else (-(1 << (width - 1)), (1 << (width - 1)) - 1)
    hi = min(hi, (1 << 31) - 1)
    mn = rng.randint(lo, hi)
    mx = rng.randint(max(mn, 0), hi) if rng.random() < 0.8 else max(mn, 0)
    step = rng.choice((1, 1, 2, 3, rng.randint(1, 1000)))
    return (mn, mx, step)


def float_range(rng):
    mn = fx.f32(rng.choice((0.0, -1.0, rng.uniform(-1000.0, 1000.0))))
    mx = fx.f32(mn + rng.choice((1.0, 10.0, rng.uniform(0.0, 5000.0))))
    step = fx.f32(rng.choice((0.5, 0.25, 0.01, (mx - mn) / 255.0 or 1.0, rng.uniform(0.001, 10.0))))
    return (mn, mx, step)


def builtin_field(rng, name):
    t = rng.choice(fx.BUILTIN_TYPES)
    enc = rng.choice(fx.ENCODINGS[t] if fx.ENCODINGS[t] != fx.ANY_ENCODING else (0, 1, 2, 3, 7, 9))
    ranges = {}
    if enc == 1 and t in ("cByte", "cShort", "cInt"):
        ranges["int_range"] = int_range(rng, t)
    if enc == 2 and t in ("cFloat", "cAngle"):
        ranges["float_range"] = float_range(rng)
    if enc == 1 and "int_range" not in ranges:
        ranges["int_range"] = (rng.randint(-5, 5), rng.randint(5, 99), rng.randint(1, 9))
    if enc == 2 and "float_range" not in ranges:
        ranges["float_range"] = float_range(rng)
    count = rng.choice((0, 0, 0, fx.UNBOUNDED, rng.randint(1, 5)))
    return fx.Field(name, t, count, enc, **ranges)


def make_types(rng):
    """Types that only refer to types made after them, and one that holds arrays of
    itself; composite fields among the built-in ones. Some type and field names are odd
    ones, which the text quotes."""
    count = rng.randint(2, 6)
    odd_types = rng.sample(ODD_NAMES + ODD_IDENTIFIERS, count)
    types = [fx.CompositeType(odd_types[k] if rng.random() < 0.3 else identifier(rng, "c%d" % k),
                              signature=rng.getrandbits(32)) for k in range(count)]
    for k, type in enumerate(types):
        names = {fx.name_hash("kids")}
        for _ in range(rng.randint(0, 8)):
            name = identifier(rng, "f")
            if rng.random() < 0.2:
                name = rng.choice(ODD_NAMES + ODD_IDENTIFIERS + [b""])
            if fx.name_hash(name) in names:
                continue
            names.add(fx.name_hash(name))
            if k + 1 < count and rng.random() < 0.3:
                type.add(fx.Field(name, rng.choice(types[k + 1:]), rng.choice((0, fx.UNBOUNDED, 3))))
            else:
                type.add(builtin_field(rng, name))
    types[-1].add(fx.Field("kids", types[-1], fx.UNBOUNDED))
    return types


def make_values(type, rng, depth=0):
    values = {}
    for field in type.fields:
        def one():
            if field.is_builtin:
                return fx.random_value(field.type_name, field, rng, odd=EDGE_VALUES)
            return make_values(field.type, rng, depth + 1)
        if field.count == 0:
            values[field.name] = one()
        else:
            limit = 3 if field.count == fx.UNBOUNDED else min(field.count, 3)
            if depth >= 2 and not field.is_builtin:
                limit = 0
            values[field.name] = [one() for _ in range(rng.randint(0, limit))]
    return values


def make_objects(rng, types, ids):
    objects = []
    for _ in range(rng.randint(0, 6)):
        type = rng.choice(types)
        objects.append(fx.Obj(type, rng.choice(ids), make_values(type, rng)))
    return objects


def reached_types(objects):
    """The table genbin writes: the types the objects reach, depth first, each before
    the types of its fields, in the order first met."""
    order, seen = [], set()

    def walk(type):
        if type.name_hash in seen:
            return
        seen.add(type.name_hash)
        order.append(type)
        for field in type.fields:
            if not isinstance(field.type, str):
                walk(field.type)
    for obj in objects:
        walk(obj.type)
    return order


def make_names(rng, types, ids):
    """Dictionary files that name some object IDs, types and hash values; each may be
    absent."""
    hash_txt = None
    if rng.random() < 0.7:
        lines = rng.sample(ODD_NAMES, rng.randint(0, len(ODD_NAMES))) + [t.name for t in rng.sample(types, 1)]
        breaks = (b"\r\n", b"\n", b"\r", b"\n\n")
        hash_txt = b"".join(line + rng.choice(breaks) for line in lines)
    tables = []
    for _ in range(2):
        if rng.random() < 0.4:
            tables.append(None)
            continue
        # Texts for keys that are mostly not their hashes, and a few that are.
        keys = rng.sample(ids, rng.randint(0, len(ids)))
        entries = [(k, rng.choice(ODD_NAMES + [b""])) for k in keys]
        entries += [(fx.name_hash(n), n) for n in rng.sample(ODD_NAMES, rng.randint(0, 4))]
        tables.append(fx.string_table(rng.sample(entries, len(entries))))
    return fx.Names(hash_txt, tables[0], tables[1])


def wrote(name):
    return b"Successfully wrote \"%s\".\r\n" % name.encode()


def check_seed(tool, seed):
    rng = random.Random(seed)
    types = make_types(rng)
    # Object IDs and hash values drawn from one pool, so that references, names and
    # repeated IDs meet; some of them are names of the dictionary.
    ids = [0, 1, 0xFFFFFFFF, rng.getrandbits(32), types[0].name_hash] + [fx.name_hash(n) for n in ODD_NAMES[:6]]
    objects = make_objects(rng, types, ids)
    for obj in objects:
        for field in obj.type.fields:
            if field.type_name in fx.HASH_TYPES + ("cPointer",) and rng.random() < 0.7:
                pick = rng.choice(ids)
                obj.values[field.name] = pick if field.count == 0 else [pick] * len(obj.values[field.name])
    names = make_names(rng, types, ids)
    names.install(tool.folder)

    # gentext on the file as the generator lays it out: every type in the table, in the
    # generator's order.
    table = types[:]
    rng.shuffle(table)
    # A later definition of a type's hash is ignored: the first one wins.
    if rng.random() < 0.5:
        k = rng.randrange(len(table))
        decoy = fx.CompositeType(table[k].name, [fx.Field("decoy", "cInt")], signature=1)
        table.insert(rng.randint(k + 1, len(table)), decoy)
    write(tool.path("all.bin"), fx.object_file(table, objects))
    expect_run(tool, ["gentext", "all.bin"], 0, wrote("all.txt"))
    expected = fx.gentext(table, objects, names)
    got = read(tool.path("all.txt"))
    expect(got == expected, "seed %d: gentext differs at byte %d" % (seed, first_difference(got, expected)))

    # The round trip through the lossless text gives the file genbin writes back, with
    # every dictionary beside the tool.
    image = fx.object_file(reached_types(objects), objects)
    write(tool.path("in.bin"), image)
    write(tool.side("VLM.tl"), fx.type_library(table))
    expect_run(tool, ["gentext", "--lossless", "in.bin"], 0, wrote("in.txt"))
    expect_run(tool, ["genbin", "in.txt", "out.bin"], 0, wrote("out.bin"))
    expect(read(tool.path("out.bin")) == image, "seed %d: gentext --lossless then genbin changed the file" % seed)
    # The same text edited by hand gives the same file. An ID written with a minus sign
    # is stored without it, and genbin says so.
    negated = []
    write(tool.path("edited.txt"), edited_text(read(tool.path("in.txt")), rng, negated))
    code, out, err = tool.run("genbin", "edited.txt")
    expect((code, out) == (0, wrote("edited.bin")), "seed %d: genbin of the edited text: %r %r" % (seed, code, out))
    warned = re.findall(rb"^\(\d+\) warning: Object ID -(\d+) is stored as (\d+) \(the sign is ignored\)\.\n",
                        err, re.MULTILINE)
    expect(b"".join(re.findall(rb"^.*\n", err, re.MULTILINE)) == err and len(err.splitlines()) == len(warned),
           "seed %d: unexpected warnings %r" % (seed, err))
    expect(sorted(int(a) for a, b in warned if a == b) == sorted(negated),
           "seed %d: warnings %r for the IDs %r" % (seed, err, negated))
    expect(read(tool.path("edited.bin")) == image, "seed %d: genbin of the edited text" % seed)
    os.remove(tool.side("VLM.tl"))


def read_fields(lines, i, depth):
    """The fields of one block of the tool's text from line i at the given depth, up to
    its closing line: (name, value) with value a leaf line's rest (the quoted value and
    any comment), a list of fields for a composite, or ("[", elements) for an array whose
    elements are leaf texts or lists of fields. Returns the fields and the next line."""
    fields = []
    tabs = b"\t" * depth
    while lines[i].startswith(tabs) and not lines[i][depth:].startswith((b"}", b"]")):
        name, rest = split_name(lines[i][depth:])
        expect(rest.startswith(b" = "), "a field line: %r" % lines[i])
        rest = rest[3:]
        i += 1
        if rest == b"{":
            value, i = read_fields(lines, i, depth + 1)
            i += 1
        elif rest == b"[":
            elements = []
            while lines[i] != tabs + b"]":
                if lines[i] == tabs + b"{":
                    element, i = read_fields(lines, i + 1, depth + 1)
                    elements.append(element)
                else:
                    elements.append(lines[i][depth + 1:])
                i += 1
            value, i = ("[", elements), i + 1
        else:
            value = rest
        fields.append((name, value))
    return fields, i


def split_name(line):
    """A type or field name at the start of a line of the tool's text, plain or quoted,
    and the rest of the line."""
    if not line.startswith(b"'"):
        end = line.index(b" ")
        return line[:end], line[end:]
    i = 1
    while line[i:i + 1] != b"'":
        i += 2 if line[i:i + 1] == b"\\" else 1
    return line[:i + 1], line[i + 1:]


def edited_text(text, rng, negated):
    """The same objects as a person might write them: fields in another order, white
    space and comments of every kind between the tokens, object IDs with a sign. The IDs
    given a minus sign (other than 0) are appended to negated."""
    def gap():
        return rng.choice((b" ", b"\n", b"\t", b"\r\n  ", b" /* note\n*/ ", b" // note\n", b"/**/"))

    def leaf(rest):
        # A value keeps its comment, which must end its line.
        return rest + (b"\n" if b"//" in rest else b"")

    def fields_text(fields):
        out = b""
        for name, value in rng.sample(fields, len(fields)):
            out += gap() + name + gap() + b"=" + gap()
            if isinstance(value, bytes):
                out += leaf(value)
            elif isinstance(value, list):
                out += b"{" + fields_text(value) + gap() + b"}"
            else:
                out += b"["
                for element in value[1]:
                    out += gap() + (leaf(element) if isinstance(element, bytes) else
                                    b"{" + fields_text(element) + gap() + b"}")
                out += gap() + b"]"
        return out

    lines = text.split(b"\r\n")
    out, i = b"", 0
    while lines[i]:
        header = lines[i][:-2]
        type_name, object_id = split_name(header)
        object_id = object_id[1:]
        if object_id.isdigit():
            sign = rng.choice((b"", b"+", b"-"))
            if sign == b"-" and int(object_id) != 0:
                negated.append(int(object_id))
            object_id = sign + object_id
        out += gap() + type_name + gap() + object_id + gap() + b"{"
        fields, i = read_fields(lines, i + 1, 1)
        out += fields_text(fields) + gap() + b"}"
        i += 1
    return out + gap()


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def test_random_files(tool):
    seeds = SEEDS
    if os.environ.get("VLM_RANDOM_SEEDS"):
        first, count = (int(x) for x in os.environ["VLM_RANDOM_SEEDS"].split(","))
        seeds = range(first, first + count)
    for seed in seeds:
        with tool.row(seed=seed):
            check_seed(tool, seed)
