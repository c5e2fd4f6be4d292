#!/usr/bin/env python3
"""Draws the editor's node pictures and mode cursors as XPM data.

Writes src/NodePictures.cpp. Run again after changing a picture here:
    python3 pictures/make_pictures.py > src/NodePictures.cpp
"""
import math

# A 3x5 capital font: enough for the captions.
FONT = {
    'A': ["010", "101", "111", "101", "101"], 'B': ["110", "101", "110", "101", "110"],
    'C': ["011", "100", "100", "100", "011"], 'D': ["110", "101", "101", "101", "110"],
    'E': ["111", "100", "110", "100", "111"], 'F': ["111", "100", "110", "100", "100"],
    'G': ["011", "100", "101", "101", "011"], 'H': ["101", "101", "111", "101", "101"],
    'I': ["111", "010", "010", "010", "111"], 'J': ["001", "001", "001", "101", "010"],
    'K': ["101", "110", "100", "110", "101"], 'L': ["100", "100", "100", "100", "111"],
    'M': ["101", "111", "111", "101", "101"], 'N': ["110", "101", "101", "101", "101"],
    'O': ["010", "101", "101", "101", "010"], 'P': ["110", "101", "110", "100", "100"],
    'Q': ["010", "101", "101", "110", "011"], 'R': ["110", "101", "110", "101", "101"],
    'S': ["011", "100", "010", "001", "110"], 'T': ["111", "010", "010", "010", "010"],
    'U': ["101", "101", "101", "101", "111"], 'V': ["101", "101", "101", "101", "010"],
    'W': ["101", "101", "111", "111", "101"], 'X': ["101", "101", "010", "101", "101"],
    'Y': ["101", "101", "010", "010", "010"], 'Z': ["111", "001", "010", "100", "111"],
    ' ': ["000"] * 5,
}

SYMS = " .XoO+@#$%&*=-;:>,<1234"


class Picture:
    def __init__(self, w, h, colours):
        self.w, self.h = w, h
        self.colours = colours  # list of XPM colour entries
        self.px = [[0] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=True):
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                if fill or y in (int(y0), int(y1)) or x in (int(x0), int(x1)):
                    self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c, fill=True, dash=None):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if fill and d <= 1.0:
                    if dash is None or (x // 4 + y // 2) % 2 == 0:
                        self.set(x, y, c)
                    else:
                        self.set(x, y, dash)
                elif not fill and 0.82 <= d <= 1.0:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.set(x + dx - width // 2, y + dy - width // 2, c)

    def arrow(self, x0, y0, x1, y1, c, width=3):
        self.line(x0, y0, x1, y1, c, width)
        ang = math.atan2(y1 - y0, x1 - x0)
        for s in (-1, 1):
            a = ang + math.pi + s * 0.5
            self.line(x1, y1, x1 + 9 * math.cos(a), y1 + 9 * math.sin(a), c, width)

    def text(self, x, y, s, c):
        for ch in s.upper():
            g = FONT.get(ch, FONT[' '])
            for r, row in enumerate(g):
                for k, bit in enumerate(row):
                    if bit == '1':
                        self.set(x + k, y + r, c)
            x += 4

    def caption(self, words, c):
        # Up to two centred lines in the upper part.
        lines, cur = [], ""
        for w in words.split():
            if len(cur) + len(w) + (1 if cur else 0) <= 24:
                cur = (cur + " " + w).strip()
            else:
                lines.append(cur)
                cur = w
        lines.append(cur)
        for i, l in enumerate(lines[:2]):
            self.text((self.w - 4 * len(l)) // 2, 4 + 7 * i, l, c)

    def xpm(self, name):
        out = ["static const char* %s[] = {" % name,
               '    "%d %d %d 1",' % (self.w, self.h, len(self.colours))]
        for i, colour in enumerate(self.colours):
            out.append('    "%s %s",' % (SYMS[i], colour))
        for row in self.px:
            out.append('    "%s",' % "".join(SYMS[c] for c in row))
        out.append("};")
        return "\n".join(out)


def palette(n, extra):
    base = ["s background c #bebebe", "c #000000"]
    return (base + extra)[:n] + ["c #%02x%02x%02x" % (40 * i % 256, 90, 200 - 10 * i) for i in range(n - len(base + extra))]


def windows(p, x, y, c1, c2):
    for i in range(3):
        p.rect(x + 6 * i, y - 6 * i, x + 28 + 6 * i, y + 20 - 6 * i, c1)
        p.rect(x + 6 * i, y - 6 * i, x + 28 + 6 * i, y + 20 - 6 * i, c2, fill=False)


def draw(kind):
    P = lambda n, extra: Picture(100, 100, palette(n, extra))
    if kind == 0:
        p = P(5, ["c #4682b4", "c #ffffff", "c #1e3c64"])
        p.caption("Event Stream", 1)
        p.ellipse(50, 60, 38, 22, 2, dash=3)
        p.ellipse(50, 60, 38, 22, 4, fill=False)
    elif kind == 1:
        p = P(6, ["c #d3d3d3", "c #a9a9a9", "c #808080", "c #505050"])
        p.caption("Event Attributes", 1)
        for i in range(5):
            for j in range(3):
                cx, cy = 18 + 16 * i + 4 * j, 44 + 14 * j
                p.ellipse(cx, cy, 5, 5, 2 + (i + j) % 4)
                p.rect(cx - 5, cy + 5, cx + 5, cy + 10, 2 + (i + j + 1) % 4)
    elif kind in (2, 9):
        p = P(4, ["c #708090", "c #2f4f4f"])
        p.caption("Pass on Match" if kind == 2 else "Reset on Match", 1)
        p.line(10, 35, 50, 60, 2, 7)
        p.line(10, 85, 50, 60, 2, 7)
        p.line(50, 60, 92, 60, 2, 7)
        p.ellipse(50, 60, 8, 8, 3)
    elif kind in (3, 10):
        p = P(5, ["c #cc0000", "c #ff6666", "c #660000"])
        p.caption("Compare MIB Variable" if kind == 3 else "Set MIB Variable", 1)
        for k in range(3):
            a = k * 2 * math.pi / 3 - math.pi / 2
            p.ellipse(50 + 14 * math.cos(a), 60 + 14 * math.sin(a), 12, 12, 2)
            p.ellipse(50 + 14 * math.cos(a), 60 + 14 * math.sin(a), 12, 12, 4, fill=False)
        p.ellipse(50, 60, 6, 6, 3)
    elif kind in (4, 18):
        p = P(5, ["c #ffffff", "c #4169e1", "c #228b22"])
        p.caption("Forward" if kind == 4 else "Resolve", 1)
        windows(p, 50, 60, 2, 3)
        if kind == 4:
            p.arrow(8, 70, 46, 70, 4)
        else:
            p.arrow(46, 86, 10, 86, 4)
    elif kind in (5, 12, 19):
        p = P(5, ["c #daa520", "c #8b4513", "c #fff8dc"])
        p.caption({5: "Query Database Field", 12: "Set Database Field", 19: "Query Kohort"}[kind], 1)
        p.rect(32, 38, 68, 84, 2)
        p.rect(32, 38, 68, 84, 3, fill=False)
        p.rect(40, 46, 60, 56, 4)
        p.rect(40, 64, 60, 74, 4)
    elif kind in (6, 13):
        blues = ["c #%02x%02x%02x" % (0, 40 + 9 * i, 120 + 6 * i) for i in range(19)]
        p = Picture(100, 100, ["s background c #bebebe", "c #000000"] + blues)
        p.caption("Query Global Variable" if kind == 6 else "Set Global Variable", 1)
        for y in range(30, 91):
            for x in range(20, 81):
                d = math.hypot(x - 50, y - 60)
                if d <= 29:
                    p.set(x, y, 2 + min(18, int(d * 19 / 30)))
        p.ellipse(50, 60, 29, 10, 1, fill=False)
        p.ellipse(50, 60, 10, 29, 1, fill=False)
    elif kind in (7, 14):
        p = P(5, ["c #ffd700", "c #ff8c00", "c #8b0000"])
        p.caption("Action" if kind == 7 else "Inline Action", 1)
        pts = [(15, 40), (55, 52), (35, 64), (75, 78)]
        for a, b in zip(pts, pts[1:]):
            p.line(a[0], a[1], b[0], b[1], 2, 6)
        p.arrow(35, 64, 85, 82, 3, 4)
        p.line(15, 40, 55, 52, 4, 2)
    elif kind == 8:
        p = P(9, ["c #deb887", "c #8b7355", "c #c0c0c0", "c #696969", "c #ffd700", "c #eedd82", "c #b8860b"])
        p.caption("Trap Settings", 1)
        p.rect(15, 60, 85, 85, 2)
        p.rect(15, 60, 85, 85, 3, fill=False)
        p.line(20, 62, 80, 62, 4, 3)
        p.line(50, 62, 50, 40, 5, 3)
        for y in range(70, 82):
            for x in range(58, 78):
                if x - 58 < (y - 70) * 2:
                    p.set(x, y, 6 if (x + y) % 5 else 8)
        p.ellipse(64, 78, 2, 2, 7)
    elif kind == 11:
        p = P(5, ["c #ffffff", "c #4169e1", "c #ff0000"])
        p.caption("Block event display", 1)
        windows(p, 34, 62, 2, 3)
        p.ellipse(50, 62, 30, 30, 4, fill=False)
        p.line(29, 41, 71, 83, 4, 4)
    elif kind == 15:
        p = P(9, ["c #b22222", "c #dc143c", "c #a9a9a9", "c #696969", "c #4682b4", "c #87ceeb", "c #000080"])
        p.caption("Thresholds", 1)
        p.rect(5, 72, 95, 86, 6)
        p.rect(5, 72, 95, 86, 8, fill=False)
        p.rect(46, 52, 54, 72, 4)
        p.ellipse(50, 45, 22, 10, 2, fill=False)
        p.ellipse(50, 45, 18, 7, 3, fill=False)
        p.line(28, 45, 72, 45, 5, 2)
        p.line(50, 35, 50, 55, 5, 2)
        p.rect(10, 76, 90, 82, 7)
    elif kind == 16:
        p = P(8, ["c #32cd32", "c #ffff00", "c #ff4500", "c #ffffff", "c #006400", "c #8b0000"])
        p.caption("Set State", 1)
        for i, c in enumerate((2, 3, 4)):
            cx = 22 + 28 * i
            p.ellipse(cx, 60, 11, 11, c)
            p.ellipse(cx, 60, 11, 11, 1, fill=False)
            p.text(cx - 1, 58, "OIZ"[i], 1)
        p.arrow(22, 80, 78, 80, 6, 2)
        p.line(78, 72, 78, 80, 7, 2)
        p.line(22, 72, 22, 80, 7, 2)
    elif kind == 17:
        p = P(6, ["c #add8e6", "c #00008b", "c #ff0000", "c #ffffff"])
        p.caption("Check Route", 1)
        p.rect(8, 50, 30, 70, 2)
        p.rect(8, 50, 30, 70, 3, fill=False)
        p.rect(70, 50, 92, 70, 2)
        p.rect(70, 50, 92, 70, 3, fill=False)
        p.line(30, 60, 70, 60, 3, 2)
        p.ellipse(50, 42, 8, 8, 5)
        p.text(49, 40, "Q", 4)
    elif kind == 20:
        p = P(7, ["c #c0c0c0", "c #808080", "c #404040", "c #ffffff", "c #ff0000"])
        p.caption("Override", 1)
        p.ellipse(50, 62, 26, 26, 2)
        p.ellipse(50, 62, 26, 26, 4, fill=False)
        p.ellipse(50, 62, 16, 16, 3)
        p.ellipse(44, 56, 4, 4, 5)
        p.line(50, 62, 66, 46, 6, 3)
    elif kind == 21:
        p = P(5, ["c #a0522d", "c #ff0000", "c #87ceeb"])
        p.caption("Pager", 1)
        p.line(50, 38, 32, 92, 2, 3)
        p.line(50, 38, 68, 92, 2, 3)
        p.line(38, 75, 62, 75, 2, 2)
        p.ellipse(50, 36, 4, 4, 3)
        for r in (10, 16):
            for a in range(-60, 61, 4):
                t = math.radians(a)
                p.set(50 + r * math.sin(t) + 8, 36 - r * math.cos(t) + 8, 4)
    else:
        cols = ["c #%02x%02x%02x" % (255 - 12 * i, 60 + 8 * i, 40) for i in range(14)]
        p = Picture(100, 100, ["s background c #bebebe", "c #000000"] + cols)
        p.rect(8, 70, 60, 74, 1)
        p.rect(56, 74, 60, 96, 1)
        for i in range(12):
            p.rect(62 + i, 40 + 3 * i, 70 + i, 44 + 3 * i, 2 + i)
        p.ellipse(64, 80, 4, 4, 15)
        p.ellipse(76, 86, 4, 4, 15)
        for i, ch in enumerate("ERROR"):
            p.text(88, 10 + 7 * i, ch, 1)
    return p


def cursor(w, h, shape):
    p = Picture(w, h, ["c #000000", "c #ffffff"])
    # The mask picture's shape mask is the cursor's mask: "None" is outside.
    m = Picture(w, h, ["c None", "c #ffffff"])
    for pic, grow in ((p, 0), (m, 1)):
        shape(pic, grow)
    return p, m


def knife(p, g):
    p.rect(16 - g, 2 - g, 22 + g, 26 + g, 1)          # handle
    p.line(19, 26, 19, 40 + g, 1, 7 + 2 * g)         # blade
    p.line(19, 40, 19, 38 + g, 1, 3 + 2 * g)


def hammer(p, g):
    p.rect(4 - g, 6 - g, 20 + g, 20 + g, 1)          # head
    p.rect(20, 11 - g, 66 + g, 15 + g, 1)            # shaft


def connect(left):
    def draw_it(p, g):
        p.rect(2 - g, 4 - g, 22 + g, 24 + g, 1, fill=left or g > 0)
        p.rect(2, 4, 22, 24, 1, fill=False)
        p.rect(48 - g, 4 - g, 68 + g, 24 + g, 1, fill=(not left) or g > 0)
        p.rect(48, 4, 68, 24, 1, fill=False)
        p.arrow(22, 14, 47, 14, 1, 1 + 2 * g)
        cx = 10 if left else 64
        p.line(cx - 8, 54, cx + 8, 54, 1, 1 + 2 * g)
        p.line(cx, 46, cx, 62, 1, 1 + 2 * g)
    return draw_it


def main():
    print("// Generated by pictures/make_pictures.py: the node pictures of the kinds")
    print("// and the cursors of the editing modes, as XPM data.")
    print('#include "NodePictures.h"')
    print()
    print("namespace {")
    print()
    for k in list(range(22)) + [-1]:
        name = "kind%d" % k if k >= 0 else "unknown"
        print(draw(k).xpm(name))
        print()
    for name, (w, h, shape) in {
        "delLine": (72, 64, knife), "delNode": (72, 24, hammer),
        "pickFrom": (72, 64, connect(True)), "pickTo": (72, 64, connect(False)),
    }.items():
        shp, msk = cursor(w, h, shape)
        print(shp.xpm(name + "Shape"))
        print(msk.xpm(name + "Mask"))
        print()
    print("const char* const* const kPictures[] = {")
    print("    " + ", ".join("kind%d" % k for k in range(22)) + ",")
    print("};")
    print()
    print("}  // namespace")
    print()
    print("const char* const* nodePictureData(int kind) {")
    print("    return kind >= 0 && kind <= 21 ? kPictures[kind] : unknown;")
    print("}")
    print()
    print("const char* const* cursorShapeData(int mode) {")
    print("    switch (mode) {")
    for i, n in enumerate(["delLine", "delNode", "pickFrom", "pickTo"], 1):
        print("    case %d: return %sShape;" % (i, n))
    print("    default: return nullptr;")
    print("    }")
    print("}")
    print()
    print("const char* const* cursorMaskData(int mode) {")
    print("    switch (mode) {")
    for i, n in enumerate(["delLine", "delNode", "pickFrom", "pickTo"], 1):
        print("    case %d: return %sMask;" % (i, n))
    print("    default: return nullptr;")
    print("    }")
    print("}")


if __name__ == "__main__":
    main()
