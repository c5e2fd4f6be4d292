#!/usr/bin/env python3
"""Writes a header's recording fake without the functions whose qualified
names match a pattern: for a header whose out-of-line code is split between
groups, a test links the real code of its own group and this fake for the
rest.

usage: partial_fake.py GENERATED_FAKE_CPP OUT_CPP NAME_REGEX
"""
import re
import sys


def main():
    src, out, pattern = sys.argv[1:4]
    drop = re.compile(pattern)
    lines = open(src).read().split("\n")
    kept = []
    i = 0
    while i < len(lines):
        line = lines[i]
        # A definition starts at column 0 with "{" at its end and ends at a
        # lone "}"; its recorded name is the first quoted text in its body.
        if line.endswith("{") and not line.startswith(" "):
            j = i
            while lines[j] != "}":
                j += 1
            body = "\n".join(lines[i:j + 1])
            m = re.search(r'"([^"]+)"', body)
            if m is None or not drop.fullmatch(m.group(1)):
                kept.extend(lines[i:j + 1])
            i = j + 1
            continue
        kept.append(line)
        i += 1
    text = "\n".join(kept)
    try:
        if open(out).read() == text:
            return
    except OSError:
        pass
    with open(out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
