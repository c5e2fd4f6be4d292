// The add-connection dialog's texts (set 5 of the program's catalogue, each
// with its built-in text) and its palette's geometry.
#pragma once

#include <X11/Intrinsic.h>

#include "../common/DialogWidgets.h"
#include "qzcat.h"

namespace addconn {

inline const char* text(int number, const char* builtIn) { return _qzwMsg(5, number, builtIn); }

inline const char* selectType() { return text(303, "Select a connection type."); }
inline const char* clickSource() { return text(306, "Click on a source symbol."); }
inline const char* clickDestination() { return text(314, "Click on a destination symbol."); }
inline const char* fillIn() { return text(179, "Fill in semantic information."); }
inline const char* symbolGone() { return text(321, "Symbol no longer exists."); }

// The palette's geometry: two anchors per row, 240 pixels apart.
constexpr int kAnchorX = 50;
constexpr int kLineLength = 240;
constexpr int kFirstRowY = 50;
constexpr int kRowStep = 40;
constexpr int kHeightPerType = 80;
constexpr int kPaletteWidth = 330;
constexpr int kPaletteHeight = 90;
// The scrolled window's frame around the palette.
constexpr int kScrollMargin = 6;
// Palette anchors are drawn placed and hidden.
constexpr int kAnchorState = 0x30000;

}  // namespace addconn
