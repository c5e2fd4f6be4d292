// Helpers of the picture tests: fixture paths and colormap bookkeeping on
// the test's own X server.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace picturetest {

inline std::string dataFile(const std::string& name) { return std::string(MAPGUI_PICTURE_DATA) + "/" + name; }

// How many more cells the colormap could give out (read-write), found by
// taking them one at a time and giving them back.
inline int freeCells(Display* dpy, Colormap cmap) {
    std::vector<unsigned long> taken;
    unsigned long pixel;
    while (XAllocColorCells(dpy, cmap, False, nullptr, 0, &pixel, 1)) taken.push_back(pixel);
    if (!taken.empty()) XFreeColors(dpy, cmap, taken.data(), static_cast<int>(taken.size()), 0);
    return static_cast<int>(taken.size());
}

// Fills every free cell with a shareable colour of a 6 x 6 x 7 grid;
// answers how many cells were taken.
inline int fillColormap(Display* dpy, Colormap cmap) {
    int taken = 0;
    for (int i = 0; i < 252; ++i) {
        XColor c;
        c.red = static_cast<unsigned short>((i % 6) * 51 << 8);
        c.green = static_cast<unsigned short>(((i / 6) % 6) * 51 << 8);
        c.blue = static_cast<unsigned short>((i / 36) * 42 << 8);
        c.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(dpy, cmap, &c)) ++taken;
    }
    // Whatever is left goes to read-write cells of no use to anyone.
    unsigned long pixel;
    while (XAllocColorCells(dpy, cmap, False, nullptr, 0, &pixel, 1)) {
        XColor c;
        c.pixel = pixel;
        c.red = c.green = c.blue = 0x8000;
        c.flags = DoRed | DoGreen | DoBlue;
        XStoreColor(dpy, cmap, &c);
        ++taken;
    }
    return taken;
}

}  // namespace picturetest
