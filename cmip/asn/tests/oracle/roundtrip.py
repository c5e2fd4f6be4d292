#!/usr/bin/env python3
# Reads every DIR/NAME.ber with the pyasn1 description of its module (NAME
# begins with PEIMSG or PSERVERMSG), requires that it is read whole, and
# writes the value again, with definite lengths to NAME.def and indefinite
# lengths to NAME.indef, for our reader to take back.
import os
import sys

from pyasn1.codec.ber import decoder, encoder

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import modules  # noqa: E402


def main(directory):
    failed = 0
    for name in sorted(os.listdir(directory)):
        if not name.endswith('.ber'):
            continue
        path = os.path.join(directory, name)
        message_type = modules.MESSAGES[name.split('-')[0]]
        data = open(path, 'rb').read()
        try:
            value, rest = decoder.decode(data, asn1Spec=message_type)
            if rest:
                raise ValueError('%d octets left over' % len(rest))
            base = path[:-4]
            # An absent SEQUENCE whose components are all optional would be
            # written as an empty one without omitEmptyOptionals.
            open(base + '.def', 'wb').write(encoder.encode(value, omitEmptyOptionals=True))
            indef = encoder.encode(value, defMode=False, omitEmptyOptionals=True)
            # pyasn1 ends an explicit tag around an INTEGER of a CHOICE with one
            # end-of-contents too many; such output it cannot read itself, and
            # our reader must refuse it too.
            try:
                decoder.decode(indef, asn1Spec=message_type)
                open(base + '.indef', 'wb').write(indef)
            except Exception:
                open(base + '.indef-bad', 'wb').write(indef)
                print('%s: pyasn1 cannot read its own indefinite form; kept as .indef-bad' % name)
        except Exception as e:  # report every message, then fail
            print('%s: %s: %s' % (name, type(e).__name__, e))
            failed += 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
