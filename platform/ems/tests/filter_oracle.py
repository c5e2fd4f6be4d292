"""pyasn1 as the reader of the filter values QZeCnvFilter and QZcEncode write.

usage: filter_oracle.py DIR

Reads every DIR/NAME.ber as the CMIS filter of ITU-T X.711 and writes
DIR/NAME.text: the filter pyasn1 found, in the filter grammar of libems,
with each attribute value shown as <its BER octets in hexadecimal>. Exits
non-zero naming every value pyasn1 refused or did not read whole.
"""
import glob
import os
import sys

from pyasn1.codec.ber import decoder
from pyasn1.type import namedtype, tag, univ


def ctx(n, constructed=False):
    fmt = tag.tagFormatConstructed if constructed else tag.tagFormatSimple
    return tag.Tag(tag.tagClassContext, fmt, n)


class AttributeId(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('global', univ.ObjectIdentifier().subtype(implicitTag=ctx(0))),
        namedtype.NamedType('local', univ.Integer().subtype(implicitTag=ctx(1))))


class Attribute(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('id', AttributeId()),
        namedtype.NamedType('value', univ.Any()))


class Substring(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('initial', Attribute().subtype(implicitTag=ctx(0, True))),
        namedtype.NamedType('any', Attribute().subtype(implicitTag=ctx(1, True))),
        namedtype.NamedType('final', Attribute().subtype(implicitTag=ctx(2, True))))


class Substrings(univ.SequenceOf):
    componentType = Substring()


def attr(name, n):
    return namedtype.NamedType(name, Attribute().subtype(implicitTag=ctx(n, True)))


class FilterItem(univ.Choice):
    componentType = namedtype.NamedTypes(
        attr('equality', 0),
        namedtype.NamedType('substrings', Substrings().subtype(implicitTag=ctx(1, True))),
        attr('greaterOrEqual', 2), attr('lessOrEqual', 3),
        namedtype.NamedType('present', AttributeId().subtype(explicitTag=ctx(4, True))),
        attr('subsetOf', 5), attr('supersetOf', 6), attr('nonNullSetIntersection', 7))


def cmis_filter(depth):
    """The CMISFilter type, its members nested at most depth deep (pyasn1 takes no recursive types)."""
    alternatives = [namedtype.NamedType('item', FilterItem().subtype(explicitTag=ctx(8, True)))]
    if depth > 0:
        inner = cmis_filter(depth - 1)

        class FilterSet(univ.SetOf):
            componentType = inner

        alternatives += [
            namedtype.NamedType('and', FilterSet().subtype(implicitTag=ctx(9, True))),
            namedtype.NamedType('or', FilterSet().subtype(implicitTag=ctx(10, True))),
            namedtype.NamedType('not', inner.subtype(explicitTag=ctx(11, True)))]

    class CMISFilter(univ.Choice):
        componentType = namedtype.NamedTypes(*alternatives)

    return CMISFilter()


def ident(a):
    if a.getName() == 'global':
        return '.'.join(str(x) for x in a.getComponent())
    return str(int(a.getComponent()))


def text(f):
    kind = f.getName()
    v = f.getComponent()
    if kind in ('and', 'or'):
        return '(' + ('&' if kind == 'and' else '|') + ''.join(text(m) for m in v) + ')'
    if kind == 'not':
        return '(!' + text(v) + ')'
    item = v.getName()
    v = v.getComponent()
    if item == 'present':
        return '(' + ident(v) + '=*)'
    if item == 'substrings':
        out, last = '', None
        for s in v:
            which = s.getName()
            a = s.getComponent()
            if which != 'initial' or last is not None:
                out += '*'
            out += '<' + bytes(a['value']).hex() + '>'
            last = which
        if last != 'final':
            out += '*'
        return '(' + ident(v[0].getComponent()['id']) + '=' + out + ')'
    op = {'equality': '=', 'greaterOrEqual': '>=', 'lessOrEqual': '<=', 'subsetOf': ':subset=',
          'supersetOf': ':superset=', 'nonNullSetIntersection': ':intersects='}[item]
    return '(' + ident(v['id']) + op + '<' + bytes(v['value']).hex() + '>)'


def main(directory):
    failures = 0
    for path in sorted(glob.glob(os.path.join(directory, '*.ber'))):
        name, stem = os.path.basename(path), path[:-4]
        with open(path, 'rb') as f:
            ours = f.read()
        try:
            value, rest = decoder.decode(ours, asn1Spec=cmis_filter(13))
        except Exception as e:  # pyasn1 refuses with many kinds of error
            print(f'{name}: pyasn1 refused it: {e}')
            failures += 1
            continue
        if rest:
            print(f'{name}: {len(rest)} octets left after the filter')
            failures += 1
            continue
        with open(stem + '.text', 'w') as f:
            f.write(text(value))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
