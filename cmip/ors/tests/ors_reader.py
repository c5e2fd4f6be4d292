#!/usr/bin/env python3
"""An independent reader of the registration database: prints the header's
checksum, the one recomputed from the live lines, and the live count."""
import sys


def line_sum(line: bytes) -> int:
    h = 2166136261
    for b in line:
        h ^= b
        h = (h * 16777619) & 0xFFFFFFFF
    v = (h ^ (h >> 16)) & 0xFFFF
    return v or 1


def main() -> int:
    data = open(sys.argv[1], "rb").read()
    lines = data.split(b"\n")
    header = lines[0]
    if len(header) != 280 or header[4:5] != b":" or header[279:280] != b":":
        print("bad header")
        return 1
    total, live = 0, 0
    for raw in lines[1:-1]:
        parts = raw.split(b":")
        if len(parts) != 12 or parts[0] not in (b"0", b"1") or parts[-1] != b"":
            continue
        if parts[0] == b"0":
            total = (total + line_sum(raw + b"\n")) & 0xFFFF
            live += 1
    print(header[0:4].decode(), "%04x" % total, live)
    return 0


if __name__ == "__main__":
    sys.exit(main())
