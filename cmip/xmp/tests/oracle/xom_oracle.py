"""pyasn1 as a second reader and writer of what om_encode writes.

usage: xom_oracle.py DIR

For every DIR/NAME.ber with its DIR/NAME.want (the values as a Python
literal, and the schema's name in DIR/NAME.type) this reads the octets with
pyasn1 and compares the values, then writes the same value again in other
BER forms for our reader to take back: NAME.pyasn1 (as pyasn1 writes it),
NAME.indef (indefinite lengths and strings cut into constructed segments),
NAME.long (every length in the
four-octet long form) and, where the value holds REALs, NAME.decimal (each
REAL in the NR3 decimal form). Exits non-zero naming every message refused.
"""
import decimal
import math
import os
import sys

from pyasn1.codec.ber import decoder, encoder
from pyasn1.type import char, namedtype, tag, univ, useful


def ctx(n, constructed=False):
    fmt = tag.tagFormatConstructed if constructed else tag.tagFormatSimple
    return tag.Tag(tag.tagClassContext, fmt, n)


def app(n, constructed=False):
    fmt = tag.tagFormatConstructed if constructed else tag.tagFormatSimple
    return tag.Tag(tag.tagClassApplication, fmt, n)


def implicit(t, n, cls=ctx):
    return t.subtype(implicitTag=cls(n))


def explicit(t, n, cls=ctx):
    return t.subtype(explicitTag=cls(n, True))


class Pair(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.OptionalNamedType('p_int', univ.Integer()),
        namedtype.OptionalNamedType('p_str', univ.OctetString()))


class Pairs(univ.SequenceOf):
    componentType = Pair()


class Ints(univ.SequenceOf):
    componentType = univ.Integer()


class TaggedPair(Pair):
    tagSet = Pair.tagSet.tagExplicitly(ctx(4, True))


class TaggedPairs(Pairs):
    tagSet = Pairs.tagSet.tagImplicitly(ctx(9, True))


class TaggedInts(Ints):
    tagSet = Ints.tagSet.tagImplicitly(ctx(3, True))


class Tagged(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.OptionalNamedType('g_imp', implicit(univ.Integer(), 1)),
        namedtype.OptionalNamedType('g_exp', explicit(univ.Integer(), 2)),
        namedtype.OptionalNamedType('g_high', explicit(univ.Boolean(), 31)),
        namedtype.OptionalNamedType('g_list', TaggedInts()),
        namedtype.OptionalNamedType('g_real', univ.Real()),
        namedtype.OptionalNamedType('g_oid', univ.ObjectIdentifier()),
        namedtype.OptionalNamedType('g_sub', TaggedPair()),
        namedtype.OptionalNamedType('g_ia5', implicit(char.IA5String(), 5, app)),
        namedtype.OptionalNamedType('g_any', explicit(univ.Integer(), 6)),
        namedtype.OptionalNamedType('g_uint', implicit(univ.Integer(), 7)),
        namedtype.OptionalNamedType('g_bits', implicit(univ.BitString(), 8)),
        namedtype.OptionalNamedType('g_subs', TaggedPairs()))


class ObjectSyntax(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('number', univ.Integer()),
        namedtype.NamedType('string', univ.OctetString()),
        namedtype.NamedType('oid', univ.ObjectIdentifier()),
        namedtype.NamedType('null', univ.Null()),
        namedtype.NamedType('address', implicit(univ.OctetString(), 0, app)),
        namedtype.NamedType('counter', implicit(univ.Integer(), 1, app)),
        namedtype.NamedType('gauge', implicit(univ.Integer(), 2, app)),
        namedtype.NamedType('ticks', implicit(univ.Integer(), 3, app)),
        namedtype.NamedType('arbitrary', explicit(univ.Integer(), 4, app)))


class CmotSystemId(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('arbitrary', implicit(univ.OctetString(), 0)),
        namedtype.NamedType('proxy', implicit(univ.Integer(), 1)),
        namedtype.NamedType('inet', implicit(univ.OctetString(), 2)),
        namedtype.NamedType('domain', implicit(univ.OctetString(), 3)),
        namedtype.NamedType('admin', implicit(univ.ObjectIdentifier(), 9)))


class WyckSmi(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('int64', explicit(univ.Integer(), 0)),
        namedtype.NamedType('int32', explicit(univ.Integer(), 2)),
        namedtype.NamedType('boolean', univ.Boolean()),
        namedtype.NamedType('utc', useful.UTCTime()),
        namedtype.NamedType('gtime', useful.GeneralizedTime()),
        namedtype.NamedType('bits', univ.BitString()))


class ResultStrings(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('source', univ.Enumerated()),
        namedtype.NamedType('string', char.PrintableString()))


class RemoteExecInfo(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('command', char.IA5String()),
        namedtype.NamedType('argument', char.IA5String()),
        namedtype.NamedType('environment', char.IA5String()),
        namedtype.NamedType('input', char.IA5String()),
        namedtype.NamedType('timeout', univ.Integer()))


# The COMMON package's classes. Where optional members of one type follow
# each other the schema names them all, as the cases give them all.
class Ava(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('type', univ.ObjectIdentifier()),
        namedtype.NamedType('value', univ.Any()))


class Rdn(univ.SetOf):
    componentType = Ava()


class Dn(univ.SequenceOf):
    componentType = Rdn()


class Form1(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('ap_title', Dn()),
        namedtype.OptionalNamedType('ae_qualifier', Rdn()),
        namedtype.NamedType('ap_invoc', univ.Integer()),
        namedtype.NamedType('ae_invoc', univ.Integer()))


class Form2(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('ap_title', univ.ObjectIdentifier()),
        namedtype.NamedType('ae_qualifier', univ.Integer()),
        namedtype.NamedType('ap_invoc', univ.Integer()),
        namedtype.NamedType('ae_invoc', univ.Integer()))


class Addresses(univ.SetOf):
    componentType = univ.OctetString()


class PresentationAddress(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('n_addresses', Addresses()),
        namedtype.NamedType('p_selector', univ.OctetString()),
        namedtype.NamedType('s_selector', univ.OctetString()),
        namedtype.NamedType('t_selector', univ.OctetString()))


class Extension(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('critical', univ.Boolean()),
        namedtype.NamedType('identifier', univ.Integer()),
        namedtype.NamedType('parameters', univ.Any()))


class EntityName(char.PrintableString):
    pass


class CommunityName(univ.OctetString):
    tagSet = univ.OctetString.tagSet.tagImplicitly(ctx(1))


class NetworkAddress(univ.OctetString):
    pass


class SnmpObjectName(univ.ObjectIdentifier):
    pass


SCHEMAS = {c.__name__: c for c in (Pair, Tagged, ObjectSyntax, CmotSystemId, WyckSmi, ResultStrings,
                                   RemoteExecInfo, Ava, Dn, Form1, Form2, PresentationAddress, Extension,
                                   EntityName, CommunityName, NetworkAddress, SnmpObjectName)}


def plain(v):
    """A pyasn1 value as Python values: dicts, lists, ints, floats, bytes, OID tuples."""
    if isinstance(v, univ.Choice):
        name = v.getName()
        return {name: plain(v.getComponent())}
    if isinstance(v, (univ.Sequence, univ.Set)):
        out = {}
        for i, nt in enumerate(v.componentType.namedTypes):
            c = v.getComponentByPosition(i, instantiate=False)
            if c is not univ.noValue and c.isValue:
                out[nt.name] = plain(c)
        return out
    if isinstance(v, (univ.SequenceOf, univ.SetOf)):
        return [plain(x) for x in v]
    if isinstance(v, univ.Boolean):
        return bool(v)
    if isinstance(v, univ.Null):
        return None
    if isinstance(v, univ.Real):
        return float(v)
    if isinstance(v, univ.Integer):
        return int(v)
    if isinstance(v, univ.ObjectIdentifier):
        return tuple(v)
    if isinstance(v, univ.BitString):
        return v.asOctets()
    if isinstance(v, univ.OctetString):
        return bytes(v)
    raise TypeError(type(v))


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return a == b and math.copysign(1, a) == math.copysign(1, b)
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def tlvs(data, pos, end):
    """The elements of data[pos:end] as (identifier octets, contents start, contents end, constructed)."""
    out = []
    while pos < end:
        start = pos
        first = data[pos]
        pos += 1
        if first & 0x1F == 0x1F:
            while data[pos] & 0x80:
                pos += 1
            pos += 1
        ident = data[start:pos]
        n = data[pos]
        pos += 1
        if n & 0x80:
            k = n & 0x7F
            n = int.from_bytes(data[pos:pos + k], 'big')
            pos += k
        out.append((ident, pos, pos + n, bool(first & 0x20)))
        pos += n
    return out


def rewrite(data, pos, end, element):
    """Every element of data[pos:end] again, each through element(ident, contents, constructed)."""
    out = b''
    for ident, s, e, constructed in tlvs(data, pos, end):
        inner = rewrite(data, s, e, element) if constructed else data[s:e]
        out += element(ident, inner, constructed)
    return out


# Universal string types whose value may be cut into OCTET STRING segments.
SEGMENTABLE = {0x04, 0x0C, 0x12, 0x13, 0x14, 0x15, 0x16, 0x18, 0x19, 0x1A, 0x1B}


def indefinite(ident, contents, constructed):
    if constructed:
        return ident + b'\x80' + contents + b'\x00\x00'
    if len(ident) == 1 and ident[0] in SEGMENTABLE and len(contents) > 2:
        parts = b''.join(b'\x04' + short_len(len(contents[i:i + 2])) + contents[i:i + 2]
                         for i in range(0, len(contents), 2))
        return bytes([ident[0] | 0x20]) + b'\x80' + parts + b'\x00\x00'
    return ident + short_len(len(contents)) + contents


def long_form(ident, contents, constructed):
    return ident + b'\x84' + len(contents).to_bytes(4, 'big') + contents


def short_len(n):
    if n < 128:
        return bytes([n])
    k = (n.bit_length() + 7) // 8
    return bytes([0x80 | k]) + n.to_bytes(k, 'big')


def decimal_reals(ident, contents, constructed):
    if ident == b'\x09' and contents and contents[0] & 0x80:
        value = decoder.decode(b'\x09' + short_len(len(contents)) + contents, asn1Spec=univ.Real())[0]
        d = decimal.Decimal(repr(float(value))).as_tuple()
        digits = ''.join(map(str, d.digits))
        text = ('-' if d.sign else '') + digits + '.E' + str(d.exponent)
        contents = b'\x03' + text.encode()
    return ident + short_len(len(contents)) + contents


def has_real(data):
    found = []

    def look(ident, contents, constructed):
        if ident == b'\x09' and contents and contents[0] & 0x80:
            found.append(1)
        return b''
    rewrite(data, 0, len(data), look)
    return bool(found)


def main(directory):
    failures = 0
    for name in sorted(os.listdir(directory)):
        if not name.endswith('.ber'):
            continue
        stem = os.path.join(directory, name[:-4])
        with open(stem + '.ber', 'rb') as f:
            ours = f.read()
        with open(stem + '.want') as f:
            want = eval(f.read(), {'__builtins__': {}}, {'float': float})
        with open(stem + '.type') as f:
            schema = SCHEMAS[f.read().strip()]
        try:
            value, rest = decoder.decode(ours, asn1Spec=schema())
        except Exception as e:  # pyasn1 refuses with many kinds of error
            print(f'{name}: pyasn1 refused it: {e}')
            failures += 1
            continue
        got = plain(value)
        if rest or not same(got, want):
            print(f'{name}: pyasn1 read {got!r}, rest {rest!r}; we wrote {want!r}')
            failures += 1
            continue
        with open(stem + '.indef', 'wb') as f:
            f.write(rewrite(ours, 0, len(ours), indefinite))
        # What pyasn1 itself writes, where it writes the same value (it
        # adds empty optional sequences of its own to some).
        theirs = encoder.encode(value)
        if same(plain(decoder.decode(theirs, asn1Spec=schema())[0]), want):
            with open(stem + '.pyasn1', 'wb') as f:
                f.write(theirs)
        with open(stem + '.long', 'wb') as f:
            f.write(rewrite(ours, 0, len(ours), long_form))
        if has_real(ours):
            with open(stem + '.decimal', 'wb') as f:
                f.write(rewrite(ours, 0, len(ours), decimal_reals))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
