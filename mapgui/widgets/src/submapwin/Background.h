// Private to the submap window: background pictures as the window holds
// them, and the arithmetic of a Shift rubber-band zoom.
#pragma once

#include <X11/Intrinsic.h>

// A background file the window has asked for, with the picture it was
// loaded as (null when loading failed). A picture from the picture cache is
// released there; one read through Motif's pixmap cache is the window's own.
struct BackgroundEntry {
    char* name = nullptr;    // owned
    XImage* image = nullptr;
    bool cached = false;     // from the picture cache (GIF)
};

// Reads the file as an X bitmap or XPM through Motif, else as GIF through the
// picture cache; null when neither works. *cached tells where it came from.
XImage* GetMyGraphics(Display* display, const char* file, Pixel foreground, Pixel background, bool* cached);
// Gives the picture back where it came from; nothing for a null picture.
void releaseBackground(Display* display, const BackgroundEntry* entry);

// The largest zoomed map the X protocol can address.
constexpr int kMaxZoomedMapSide = 32767;
// Lowers a positive zoom so that width x zoom and height x zoom stay within
// kMaxZoomedMapSide; 0 and negative zooms are returned unchanged.
float capZoomToMapSize(float zoom, int width, int height);

// The zoom a rubber band asks for on a map widget of width x height at the
// present zoom (0: not zoomed), before the memory question: relative to the
// present zoom, limited by QZwMaxZoom (maxZoomText, may be null; never below
// 10) and by the largest map. An empty band gives 0 at origin 0, 0.
float zoomForBand(int width, int height, float present, int bandX, int bandY, int bandWidth, int bandHeight,
                  const char* maxZoomText, int* zoomX, int* zoomY);
