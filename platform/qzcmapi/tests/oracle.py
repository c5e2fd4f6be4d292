#!/usr/bin/env python3
# Reads every DIR/NAME.ber with the pyasn1 type that DIR/NAME.type names (a
# Python expression over the helpers below), requires that it is read whole,
# prints "NAME<TAB>text of the value" per file, and writes pyasn1's own
# encoding of the value to DIR/NAME.re for our decoder to read back.
import os
import sys

from pyasn1.codec.ber import decoder, encoder
from pyasn1.type import char, namedtype, tag, univ, useful

U, A, C, P = tag.tagClassUniversal, tag.tagClassApplication, tag.tagClassContext, tag.tagClassPrivate


def fmt(t):
    return tag.tagFormatConstructed if t.tagSet.baseTag.tagFormat == tag.tagFormatConstructed or \
        isinstance(t, (univ.Sequence, univ.Set, univ.SequenceOf, univ.SetOf)) else tag.tagFormatSimple


def IMPL(cls, num, t):
    return t.subtype(implicitTag=tag.Tag(cls, fmt(t), num))


def EXPL(cls, num, t):
    return t.subtype(explicitTag=tag.Tag(cls, tag.tagFormatConstructed, num))


def _named(types):
    return namedtype.NamedTypes(*[namedtype.NamedType('c%d' % i, t) for i, t in enumerate(types)])


def SEQ(*types):
    return type('Seq', (univ.Sequence,), {'componentType': _named(types)})()


def SET(*types):
    return type('Set', (univ.Set,), {'componentType': _named(types)})()


class SysId(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('arbitrary', IMPL(C, 0, univ.OctetString())),
        namedtype.NamedType('proxy', IMPL(C, 1, univ.Integer())),
        namedtype.NamedType('inet', IMPL(C, 2, univ.OctetString())),
        namedtype.NamedType('domain', IMPL(C, 3, univ.OctetString())),
        namedtype.NamedType('mac802', IMPL(C, 4, univ.OctetString())),
        namedtype.NamedType('x121', IMPL(C, 5, univ.OctetString())),
        namedtype.NamedType('nsap', IMPL(C, 6, univ.OctetString())),
        namedtype.NamedType('netbios', IMPL(C, 7, univ.OctetString())),
        namedtype.NamedType('sna', IMPL(C, 8, univ.OctetString())),
        namedtype.NamedType('admin', IMPL(C, 9, univ.ObjectIdentifier())))


NAMES = {
    'INT': univ.Integer(), 'OCTS': univ.OctetString(), 'OID': univ.ObjectIdentifier(), 'NULL': univ.Null(),
    'BOOL': univ.Boolean(), 'BITS': univ.BitString(), 'REAL': univ.Real(), 'ENUM': univ.Enumerated(),
    'OBJDESC': useful.ObjectDescriptor(), 'NUMERIC': char.NumericString(), 'PRINTABLE': char.PrintableString(),
    'TELETEX': char.TeletexString(), 'VIDEOTEX': char.VideotexString(), 'IA5': char.IA5String(),
    'GRAPHIC': char.GraphicString(), 'VISIBLE': char.VisibleString(), 'GENERAL': char.GeneralString(),
    'UTF8': char.UTF8String(), 'UTC': useful.UTCTime(), 'GEN': useful.GeneralizedTime(),
    'CHARSTR': univ.OctetString().subtype(implicitTag=tag.Tag(U, tag.tagFormatSimple, 29)),
    'SYSID': EXPL(C, 2, SysId()),
    'IMPL': IMPL, 'EXPL': EXPL, 'SEQ': SEQ, 'SET': SET, 'U': U, 'A': A, 'C': C, 'P': P,
}


def show(v):
    if isinstance(v, univ.Choice):
        return show(v.getComponent())
    if isinstance(v, (univ.Sequence, univ.Set)):
        return '{' + ','.join(show(v[k]) for k in v) + '}'
    if isinstance(v, char.AbstractCharacterString):
        return "'" + str(v) + "'"
    if isinstance(v, univ.Boolean):
        return 'true' if v else 'false'
    if isinstance(v, (univ.Integer, univ.Enumerated)):
        return str(int(v))
    if isinstance(v, univ.Null):
        return 'null'
    if isinstance(v, univ.BitString):
        return '0x' + v.asOctets().hex()
    if isinstance(v, univ.OctetString):
        return '0x' + v.asOctets().hex()
    if isinstance(v, univ.ObjectIdentifier):
        return str(v)
    if isinstance(v, univ.Null):
        return 'null'
    if isinstance(v, univ.Real):
        return repr(float(v))
    return '?' + type(v).__name__


def main(directory):
    failed = 0
    for name in sorted(os.listdir(directory)):
        if not name.endswith('.ber'):
            continue
        base = os.path.join(directory, name[:-4])
        try:
            asn1_type = eval(open(base + '.type').read(), dict(NAMES))
            value, rest = decoder.decode(open(base + '.ber', 'rb').read(), asn1Spec=asn1_type)
            if rest:
                raise ValueError('%d octets left over' % len(rest))
            print('%s\t%s' % (name[:-4], show(value)))
            open(base + '.re', 'wb').write(encoder.encode(value))
        except Exception as e:  # report every file, then fail
            print('%s\tERROR %s: %s' % (name[:-4], type(e).__name__, e))
            failed += 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
