#!/usr/bin/env python3
"""A short model of the filter-file format, run beside the layer.

usage: filterfile_model.py PROBE DIR SEED COUNT

Random puts, replaces, gets, deletes and lists go to the layer (through the
probe) and to the model; the answers and the file's bytes must agree after
every step. Exits 0 when they did, 1 with the first difference."""
import os
import random
import subprocess
import sys

NAME, DESC, CONT = b"RuleName=", b"RuleDescription=", b"RuleContent="


def hx(b):
    if b is None:
        return "-"
    return b.hex() if b else "="


def find_rule(text, name, start=0):
    return text.find(NAME + name + (b"\n" if name else b""), start)


def rule_end(text, start):
    n = text.find(NAME, start + 1)
    return len(text) if n < 0 else n


def description(text, start, end):
    d = text.find(DESC, start, end)
    if d < 0:
        return None
    d += len(DESC)
    lf = text.find(b"\n", d, end)
    return text[d:end if lf < 0 else lf]


def content(text, start, end):
    c = text.find(CONT, start, end)
    if c < 0:
        return b""
    c += len(CONT)
    stop = text.find(DESC, c, end)
    if stop < 0:
        stop = end
    if stop > c:
        stop -= 1
    return text[c:stop]


def writable(name, desc, cont):
    if not name or len(name) > 127 or any(ch in b" \t\n\r\v\f" for ch in name):
        return False
    if any(k in name for k in (NAME, DESC, CONT)):
        return False
    if desc is not None and (b"\n" in desc or any(k in desc for k in (NAME, DESC, CONT))):
        return False
    return not any(k in cont for k in (NAME, DESC))


def rule_text(name, desc, cont):
    s = NAME + name + b"\n"
    if desc is not None:
        s += DESC + desc + b"\n"
    return s + CONT + cont + b"\n"


def put(text, name, desc, cont, replace):
    if len(name) + len(desc or b"") + len(cont) + 37 > 122880:
        return 24, text
    if not writable(name, desc, cont):
        return 26, text
    at = find_rule(text, name)
    if at < 0:
        return 0, text + rule_text(name, desc, cont)
    if not replace:
        return 6, text
    nxt = text.find(NAME, at + 1)
    return 0, text[:at] + rule_text(name, desc, cont) + (text[nxt:] if nxt >= 0 else b"")


def get(text, name):
    at = find_rule(text, name)
    if at < 0:
        return (4,)
    end = rule_end(text, at)
    c = content(text, at, end)
    return (0, len(c) + 1, c, description(text, at, end))


def delete(text, name):
    at = find_rule(text, name)
    if at < 0:
        return 4, text
    nxt = text.find(NAME, at + 1)
    return 0, text[:at] + (text[nxt:] if nxt >= 0 else b"")


def word(text, start):
    s = start + len(NAME)
    e = s
    while e < len(text) and text[e:e + 1] not in (b" ", b"\t", b"\n"):
        e += 1
    return text[s:e]


def listing(text):
    if text is None:
        return (1,)
    if not text:
        return (7,)
    starts = []
    at = text.find(NAME)
    while at >= 0:
        starts.append(at)
        at = text.find(NAME, at + 1)
    if not starts:
        return (8,)
    out = []
    for i, s in enumerate(starts):
        w = word(text, s)
        if find_rule(text, w, s + 1) >= 0:
            continue
        end = starts[i + 1] if i + 1 < len(starts) else len(text)
        out.append((w, description(text, s, end)))
    return (0, out) if out else (8,)


def main():
    probe, directory, seed, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(seed)
    path = os.path.join(directory, "model.filters")
    p = subprocess.Popen([probe], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def ask(line):
        p.stdin.write((line + "\n").encode())
        p.stdin.flush()
        return p.stdout.readline().decode().split()

    names = [b"ab", b"abc", b"a", b"x-1", b"Rule", b"b.c", b"has space", b"RuleName=x", b""]
    descs = [None, b"", b"one line", b"d", b"two\nlines", b"see RuleContent=x"]
    conts = [b"", b"PRESENT=SNMP_TRAP", b"(IP_ADDR = a ||\n IP_ADDR = b)", b"x\n\ny", b"has RuleName=z",
             b"RuleContent=inner", b"has RuleDescription=d", b"RuleNam"]
    text = None
    if rng.random() < 0.5:
        text = b"# preamble of the file\nRuleNam no rule\n"
        with open(path, "wb") as f:
            f.write(text)
    for step in range(count):
        op = rng.choice(["put", "put", "replace", "get", "delete", "list", "raw"])
        name = rng.choice(names)
        hp = hx(path.encode())
        if op in ("put", "replace"):
            desc, cont = rng.choice(descs), rng.choice(conts)
            got = ask("put %s %s %s %s %s" % (hp, hx(name), hx(desc), hx(cont), hx(b"1" if op == "replace" else b"0")))
            st, new = put(text or b"", name, desc, cont, op == "replace")
            if st == 0 or (text is None and st not in (24, 26)):
                text = new if st == 0 else (text or b"")
            want = [str(st)]
        elif op == "get":
            got = ask("get %s %s %s" % (hp, hx(name), hx(b"0")))
            if text is None:
                want = ["1", "0", "-", "-"]
            else:
                r = get(text, name)
                want = [str(r[0]), "0", "-", "-"] if r[0] else [str(r[0]), str(r[1]), hx(r[2]), hx(r[3])]
        elif op == "delete":
            got = ask("delete %s %s" % (hp, hx(name)))
            if text is None:
                want = ["1"]
            else:
                st, text = delete(text, name)
                want = [str(st)]
        elif op == "list":
            got = ask("list %s" % hp)
            r = listing(text)
            want = [str(r[0])] + ([x for n, d in r[1] for x in (hx(n), hx(d))] if r[0] == 0 else [])
        else:
            # A rule written by hand: its description after its content.
            extra = NAME + name + b"\n" + CONT + rng.choice(conts) + b"\n" + DESC + b"late\n"
            text = (text or b"") + extra
            with open(path, "wb") as f:
                f.write(text)
            continue
        if got != want:
            print("step %d %s %r: layer %r, model %r" % (step, op, name, got, want))
            return 1
        on_disk = open(path, "rb").read() if os.path.exists(path) else None
        if on_disk != text:
            print("step %d %s %r: file %r, model %r" % (step, op, name, on_disk, text))
            return 1
        if os.path.exists(path + ".tmp"):
            print("step %d: temporary file left" % step)
            return 1
    p.stdin.close()
    p.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
