// Scaling a decoded picture to the sizes the cache hands out.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// Sides of the images the cache makes are at most this many pixels.
enum { pictureMaxSide = 3000 };

inline int limitPictureSide(int v) { return v > pictureMaxSide ? int(pictureMaxSide) : v; }

// Maps each of target positions to a source position (0-based).
void scaleIndexTable(int source, int target, int* table);

// A new Z-format image of the source's depth at width x height (each limited
// to pictureMaxSide) sampled from source; pictureOk, or 19 when memory runs
// short, 7 when no image can be made.
int copyImageAtSize(XImage* source, int width, int height, Display* display, XImage** result);
