#!/usr/bin/env python3
"""Draws the shipped symbol pictures: one X bitmap pair per symbol type and
size (<base>.<size>.p, the picture, and <base>.<size>.m, its mask: the
picture grown by a pixel so that it stands out on any status colour), and
the control desk tool's picture. Each picture is a simple figure of its own,
drawn on a square of unit coordinates and scaled to each size.

    draw-symbols.py [BITMAP_DIR]    (default: ../bitmaps/C beside this script)
"""
import math
import os
import sys

SIZES = (20, 32)


class Canvas:
    def __init__(self, size):
        self.n = size
        self.px = [[0] * size for _ in range(size)]
        # Strokes a pixel wide at 20, two at 32 and above.
        self.w = 1 if size < 28 else 2

    def s(self, v):
        return v * (self.n - 1)

    def dot(self, x, y):
        x, y = int(round(x)), int(round(y))
        for dy in range(self.w):
            for dx in range(self.w):
                xx, yy = x + dx - self.w // 2, y + dy - self.w // 2
                if 0 <= xx < self.n and 0 <= yy < self.n:
                    self.px[yy][xx] = 1

    def fill(self, x0, y0, x1, y1):
        for y in range(int(round(self.s(y0))), int(round(self.s(y1))) + 1):
            for x in range(int(round(self.s(x0))), int(round(self.s(x1))) + 1):
                if 0 <= x < self.n and 0 <= y < self.n:
                    self.px[y][x] = 1

    def line(self, x0, y0, x1, y1):
        x0, y0, x1, y1 = self.s(x0), self.s(y0), self.s(x1), self.s(y1)
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(steps + 1):
            t = i / steps
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)

    def poly(self, pts, closed=True):
        for a, b in zip(pts, pts[1:] + (pts[:1] if closed else [])):
            self.line(a[0], a[1], b[0], b[1])

    def rect(self, x0, y0, x1, y1):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])

    def circle(self, cx, cy, r, a0=0, a1=360):
        steps = max(16, int(self.n * r * 8))
        pts = []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
        self.poly(pts, closed=False)

    def disc(self, cx, cy, r):
        for y in range(self.n):
            for x in range(self.n):
                if (x - self.s(cx)) ** 2 + (y - self.s(cy)) ** 2 <= self.s(r) ** 2:
                    self.px[y][x] = 1

    def arrow(self, x0, y0, x1, y1, head=0.14):
        self.line(x0, y0, x1, y1)
        a = math.atan2(y1 - y0, x1 - x0)
        for d in (0.5, -0.5):
            self.line(x1, y1, x1 - head * math.cos(a + d), y1 - head * math.sin(a + d))

    def mask(self):
        m = [[0] * self.n for _ in range(self.n)]
        for y in range(self.n):
            for x in range(self.n):
                if self.px[y][x]:
                    for dy in (-1, 0, 1):
                        for dx in (-1, 0, 1):
                            if 0 <= x + dx < self.n and 0 <= y + dy < self.n:
                                m[y + dy][x + dx] = 1
        return m


# ---- the figures ------------------------------------------------------------------

def workstation(c):      # a monitor on a foot
    c.rect(0.15, 0.15, 0.85, 0.65)
    c.rect(0.25, 0.25, 0.75, 0.55)
    c.line(0.5, 0.65, 0.5, 0.78)
    c.line(0.3, 0.8, 0.7, 0.8)

def server(c):           # a tower with drive slots and a light
    c.rect(0.3, 0.08, 0.7, 0.92)
    for y in (0.22, 0.34, 0.46):
        c.line(0.38, y, 0.62, y)
    c.disc(0.5, 0.75, 0.05)

def pc(c):               # a monitor over a keyboard
    c.rect(0.2, 0.1, 0.8, 0.55)
    c.line(0.5, 0.55, 0.5, 0.65)
    c.poly([(0.1, 0.72), (0.9, 0.72), (0.95, 0.9), (0.05, 0.9)])
    c.line(0.2, 0.81, 0.8, 0.81)

def printer(c):          # paper going into a printer
    c.rect(0.3, 0.08, 0.7, 0.4)
    c.rect(0.1, 0.4, 0.9, 0.72)
    c.rect(0.25, 0.72, 0.75, 0.92)
    c.disc(0.78, 0.5, 0.04)

def router(c):           # a circle with four arrows out of it
    c.circle(0.5, 0.5, 0.2)
    c.arrow(0.5, 0.3, 0.5, 0.04)
    c.arrow(0.5, 0.7, 0.5, 0.96)
    c.arrow(0.3, 0.5, 0.04, 0.5)
    c.arrow(0.7, 0.5, 0.96, 0.5)

def gateway(c):          # an arrow through a ring
    c.circle(0.5, 0.5, 0.36)
    c.arrow(0.1, 0.5, 0.9, 0.5, 0.18)

def bridge(c):           # a span on two piers
    c.line(0.05, 0.45, 0.95, 0.45)
    c.circle(0.5, 0.8, 0.35, 20, 160)
    c.line(0.25, 0.45, 0.25, 0.85)
    c.line(0.75, 0.45, 0.75, 0.85)
    c.line(0.05, 0.85, 0.95, 0.85)

def repeater(c):         # two opposed arrows across a bar
    c.line(0.5, 0.15, 0.5, 0.85)
    c.arrow(0.1, 0.35, 0.9, 0.35)
    c.arrow(0.9, 0.65, 0.1, 0.65)

def multiport(c):        # a hub: a box with a row of ports and lines out
    c.rect(0.1, 0.3, 0.9, 0.6)
    for x in (0.22, 0.41, 0.59, 0.78):
        c.fill(x - 0.04, 0.4, x + 0.04, 0.5)
        c.line(x, 0.6, x, 0.88)

def bus(c):              # a bus with drops
    c.line(0.05, 0.5, 0.95, 0.5)
    for x in (0.2, 0.5, 0.8):
        c.line(x, 0.5, x, 0.2 if x != 0.5 else 0.8)
        c.fill(x - 0.05, (0.15 if x != 0.5 else 0.78), x + 0.05, (0.22 if x != 0.5 else 0.85))

def star(c):             # spokes around a centre
    c.disc(0.5, 0.5, 0.09)
    for k in range(6):
        a = math.radians(90 + 60 * k)
        c.line(0.5, 0.5, 0.5 + 0.4 * math.cos(a), 0.5 - 0.4 * math.sin(a))

def tokenring(c):        # a ring with stations on it
    c.circle(0.5, 0.5, 0.32)
    for k in range(4):
        a = math.radians(45 + 90 * k)
        c.disc(0.5 + 0.32 * math.cos(a), 0.5 - 0.32 * math.sin(a), 0.07)

def fddiring(c):         # two rings, one inside the other
    c.circle(0.5, 0.5, 0.38)
    c.circle(0.5, 0.5, 0.22)

def serial(c):           # a zigzag line between two ends
    c.disc(0.1, 0.5, 0.07)
    c.disc(0.9, 0.5, 0.07)
    c.poly([(0.1, 0.5), (0.3, 0.25), (0.5, 0.75), (0.7, 0.25), (0.9, 0.5)], closed=False)

def cloud(c):
    c.circle(0.3, 0.58, 0.18, 90, 270)
    c.circle(0.45, 0.4, 0.2, 10, 170)
    c.circle(0.7, 0.5, 0.18, -90, 80)
    c.line(0.3, 0.76, 0.7, 0.68)

def ipnetwork(c):        # a cloud with "IP"
    cloud(c)
    c.line(0.38, 0.48, 0.38, 0.66)
    c.poly([(0.5, 0.66), (0.5, 0.48), (0.62, 0.48), (0.62, 0.56), (0.5, 0.56)], closed=False)

def internet(c):         # a globe
    c.circle(0.5, 0.5, 0.4)
    c.line(0.1, 0.5, 0.9, 0.5)
    c.line(0.5, 0.1, 0.5, 0.9)
    c.circle(0.5, 0.5, 0.4, 60, 120)
    c.circle(0.5, 0.5, 0.4, 240, 300)
    c.poly([(0.32, 0.15), (0.22, 0.5), (0.32, 0.85)], closed=False)
    c.poly([(0.68, 0.15), (0.78, 0.5), (0.68, 0.85)], closed=False)

def ipcard(c):           # a card with contacts
    c.rect(0.1, 0.25, 0.9, 0.65)
    c.fill(0.25, 0.35, 0.45, 0.5)
    for x in (0.2, 0.35, 0.5, 0.65, 0.8):
        c.line(x, 0.65, x, 0.8)

def userexception(c):    # an exclamation mark
    c.fill(0.44, 0.1, 0.56, 0.62)
    c.fill(0.44, 0.76, 0.56, 0.88)

def controldesk(c):      # a desk with a screen on it
    c.rect(0.25, 0.1, 0.75, 0.45)
    c.line(0.05, 0.55, 0.95, 0.55)
    c.line(0.12, 0.55, 0.12, 0.92)
    c.line(0.88, 0.55, 0.88, 0.92)
    c.rect(0.55, 0.6, 0.85, 0.8)


FIGURES = {
    "workstation": workstation, "server": server, "pc": pc, "printer": printer,
    "router": router, "gateway": gateway, "bridge": bridge, "repeater": repeater, "multiport": multiport,
    "bus": bus, "star": star, "tokenring": tokenring, "fddiring": fddiring, "serial": serial,
    "ipnetwork": ipnetwork, "internet": internet, "ipcard": ipcard, "userexception": userexception,
}


def xbm(name, rows):
    n = len(rows)
    data = []
    for row in rows:
        for b in range(0, n, 8):
            v = 0
            for i in range(8):
                if b + i < n and row[b + i]:
                    v |= 1 << i
            data.append("0x%02x" % v)
    ident = name.replace(".", "_")
    out = ["#define %s_width %d" % (ident, n), "#define %s_height %d" % (ident, n),
           "static unsigned char %s_bits[] = {" % ident]
    for i in range(0, len(data), 12):
        out.append("   " + ", ".join(data[i:i + 12]) + ("," if i + 12 < len(data) else "};"))
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "bitmaps", "C")
    for base, draw in FIGURES.items():
        for size in SIZES:
            c = Canvas(size)
            draw(c)
            for ext, rows in (("p", c.px), ("m", c.mask())):
                name = "%s.%d.%s" % (base, size, ext)
                with open(os.path.join(out, name), "w") as f:
                    f.write(xbm(name, rows))
    # The control desk tool: one picture at the tool's size and its drag icon.
    c = Canvas(32)
    controldesk(c)
    with open(os.path.join(out, "controldesk.xbm"), "w") as f:
        f.write(xbm("controldesk", c.px))
    for ext, rows in (("p", c.px), ("m", c.mask())):
        with open(os.path.join(out, "controldesk.%s" % ext), "w") as f:
            f.write(xbm("controldesk_" + ext, rows))


if __name__ == "__main__":
    main()
