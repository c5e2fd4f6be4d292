// The one rule by which every window the station opens finds its place on
// the screen, in frames as the window manager draws them: beside (or, for a
// box that fits in it, over) the window it belongs to, over no other
// window's title or menu bar, sharing no corner with another window, wholly
// on the screen. Geometry alone, no X call: WindowPlace.h reads the screen
// and moves the window.
#pragma once

#include <vector>

namespace qzplace {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const Area& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// A window on the screen as the rule sees it: its frame, and the band at
// its top the operator reaches for first (the title bar, and a main
// window's menu bar under it), counted from the frame's top.
struct Shown {
    Area frame;
    int head = 0;
};

// What the window is placed for.
enum class Beside {
    // Over its window, centred, below its head (the work area where it fits
    // there); the nearest place to that where that one covers another
    // window's head or shares a corner.
    overWhenItFits,
    // Beside its window always (a palette, a box that must leave the
    // window's drawing in sight).
    always,
};

struct PlaceRequest {
    Area screen;
    int width = 0, height = 0;        // the new window's frame
    const Shown* parent = nullptr;    // the window it belongs to; none: the screen's middle
    std::vector<Shown> others;        // every other window on the screen (the parent among them or not)
    Beside beside = Beside::overWhenItFits;
    const Area* keepFree = nullptr;   // a part of the screen to leave in sight where it can (a drawing)
    int gap = 10;                     // between the window and the one it stands beside
    int leastHeight = 0;              // made as short as this (it scrolls) rather than cover a head
};

// The frame's place (and its size, made smaller to fit the screen): of the
// places beside the parent and over its work area, and of a grid over the
// whole screen, the first that covers the least of the other windows'
// heads, then shares no corner, then leaves `keepFree` in sight, then
// stands as the request asks nearest its parent. Where every place covers a
// head, shares a corner or hides `keepFree`, a window that may be made
// shorter (leastHeight) takes the tallest height down to that one that
// has a place doing none of these.
Area placeByRule(const PlaceRequest& request);

}  // namespace qzplace
