// Reads a GIF picture into an X image for the default screen's depth and
// visual, allocating its colours in the colormap.
#pragma once

#include <X11/Xlib.h>

// A result code; on success *image holds the whole picture (its data owned
// by the image) and *pixels the *numPixels colours allocated for it.
int readGifFile(Display* display, const char* fileName, XImage** image, unsigned long** pixels, int* numPixels,
                Colormap colormap);
