#!/usr/bin/env python3
"""Makes the picture fixtures of the tests (run in this directory).

GIF pictures come from ImageMagick (real LZW compression) and are then edited
byte by byte into the damaged forms; icon-type files are written here.
"""
import os
import struct
import subprocess

CONVERT = "/usr/bin/convert"


def convert(args, out):
    subprocess.run([CONVERT] + args + [out], check=True)
    return open(out.split(":", 1)[-1], "rb").read()


def table_end(d):
    return 13 + (3 * 2 ** ((d[10] & 7) + 1) if d[10] & 0x80 else 0)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def gifs():
    src = ["-size", "61x43", "-seed", "7", "plasma:fractal", "-colors", "60"]
    g87 = convert(src, "GIF87:g87.gif")
    convert(src + ["-interlace", "GIF"], "GIF87:g87i.gif")
    ext = convert(src, "GIF:g89ext.gif")
    p = table_end(ext)
    assert ext[p] == 0x21
    # The same picture without its graphic control extension.
    length = 3 + ext[p + 2] + 1
    write("g89.gif", ext[:p] + ext[p + length:])
    big = convert(["-size", "160x120", "-seed", "3", "plasma:fractal", "-colors", "256"], "GIF87:g87big.gif")
    assert big
    aspect = bytearray(g87)
    aspect[12] = 49
    write("pixelratio.gif", bytes(aspect))
    # An image descriptor claiming 5000 x 5000 pixels.
    p = table_end(g87)
    over = bytearray(g87)
    over[p + 5:p + 9] = struct.pack("<HH", 5000, 5000)
    write("oversized.gif", bytes(over))
    write("truncated-table.gif", g87[:40])
    write("truncated-data.gif", g87[:len(g87) // 2])
    bad = bytearray(g87)
    bad[p + 10] = 12
    write("codesize.gif", bytes(bad))
    write("stack.gif", stack_overflow())
    # The same picture without its global colour table.
    plain = bytearray(g87[:13]) + g87[table_end(g87):]
    plain[10] &= 0x7F
    write("notable.gif", bytes(plain))


def pack_codes(codes):
    """(code, bits) pairs, least significant bit first, into sub-blocks."""
    acc = nbits = 0
    out = bytearray()
    for code, bits in codes:
        acc |= code << nbits
        nbits += bits
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks) + b"\0"


def stack_overflow():
    """Codes that make table entries 6 and 7 each other's prefix."""
    head = b"GIF87a" + struct.pack("<HHBBB", 4, 4, 0x81, 0, 0) + bytes(12)
    desc = b"," + struct.pack("<HHHHB", 0, 0, 4, 4, 0) + bytes([2])
    codes = [(4, 3), (7, 3), (6, 3), (6, 3), (6, 4), (5, 4)]
    return head + desc + pack_codes(codes) + b";"


SIG = bytes(c ^ 0xAA for c in b"Yod's magic cookie")


def bitmap(w, h, seed):
    row = (w + 7) // 8
    return bytes(((i * 37 + seed) & 0xFF) for i in range(row * h))


def combined(sizes, dims, cursor, count=None, hot=None, lengths=None, sig=SIG):
    n = len(sizes)
    hot = hot or [(-1, -1)] * n
    data = [(bitmap(w, h, 1 + i), bitmap(w, h, 101 + i)) for i, (w, h) in enumerate(dims)]
    lengths = lengths or [len(p) for p, _ in data]
    out = sig + struct.pack("<ii", n if count is None else count, cursor)
    out += bytes(sizes)
    out += b"".join(struct.pack("<i", w) for w, _ in dims)
    out += b"".join(struct.pack("<i", h) for _, h in dims)
    out += b"".join(struct.pack("<i", x) for x, _ in hot)
    out += b"".join(struct.pack("<i", y) for _, y in hot)
    out += b"".join(struct.pack("<i", L) for L in lengths)
    for p, m in data:
        out += p + m
    return out


def xbm(name, w, h, seed, hot=None):
    row = (w + 7) // 8
    bits = bitmap(w, h, seed)
    lines = ["#define %s_width %d" % (name, w), "#define %s_height %d" % (name, h)]
    if hot:
        lines += ["#define %s_x_hot %d" % (name, hot[0]), "#define %s_y_hot %d" % (name, hot[1])]
    lines.append("static unsigned char %s_bits[] = {" % name)
    lines.append(", ".join("0x%02x" % b for b in bits[: row * h]))
    lines.append("};")
    return "\n".join(lines) + "\n"


def icon_types():
    sizes, dims = [16, 24, 32], [(16, 16), (24, 24), (32, 24)]
    write("icon-good", combined(sizes, dims, 2))
    write("icon-cursor1", combined(sizes, dims, 1))
    write("icon-badsig", combined(sizes, dims, 0, sig=b"Not a magic cookie"))
    write("icon-count3", combined(sizes, dims, 0))
    good = combined(sizes, dims, 2)
    write("icon-truncated", good[: len(good) - 10])
    # A byte count too short for 32 x 24 (4 bytes a row, 96 needed).
    lengths = [32, 72, 40]
    write("icon-shortlength", combined(sizes, dims, 2, lengths=lengths)[: 26 + 21 * 3 + 2 * sum(lengths)])
    # Per-size files of the base "persize": 5, 16 and 32 pixels, hot spot
    # given for 16 only.
    for s, hot in ((5, None), (16, (3, 4)), (32, None)):
        with open("persize.%02d.p" % s, "w") as f:
            f.write(xbm("p%d" % s, s, s, s, hot))
        with open("persize.%02d.m" % s, "w") as f:
            f.write(xbm("m%d" % s, s, s, s + 50))
    # The count mismatch falls back to these files.
    for s in (16, 24, 32, 48):
        for role in "pm":
            with open("icon-count3.%02d.%s" % (s, role), "w") as f:
                f.write(xbm("c%d%s" % (s, role), s, s, s))


if __name__ == "__main__":
    gifs()
    icon_types()
