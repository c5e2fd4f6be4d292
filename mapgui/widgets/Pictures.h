// The picture cache: decoded pictures per file and colormap, with reference
// counted images and pixmaps of the sizes asked for. Results: 0 success, 7 no
// memory or no image, 16 not a readable picture, 19 no memory for a scaled
// image, 24 unreadable file or nothing cached to release.
#pragma once

#include <X11/Xlib.h>

#include "qzlist.h"

enum {
    pictureOk = 0,
    pictureNoMemory = 7,
    pictureBadFile = 16,
    pictureNoScaledMemory = 19,
    pictureUnreadable = 24,
};

// An image derived from a picture; the reference owns its copy.
struct ImageRef {
    XImage* image = nullptr;
    int refCount = 0;
};

// A pixmap of a picture; callers hold the cell's address as the handle.
struct PixmapRef {
    Pixmap* cell = nullptr;
    Screen* screen = nullptr;
    int width = 0;
    int height = 0;
    int depth = 0;
    int refCount = 0;
    XImage* image = nullptr;
    int ownsImage = 0;  // 1: a scaled copy made for this reference
};

// One file decoded for one colormap.
struct PictureEntry {
    char* path = nullptr;
    XImage* picture = nullptr;
    Display* display = nullptr;
    Colormap colormap = 0;
    unsigned long* pixels = nullptr;
    int numPixels = 0;
    _List* images = nullptr;   // of ImageRef
    _List* pixmaps = nullptr;  // of PixmapRef
    int imageCounter = 0;
};

class PictureManager {
public:
    PictureManager();
    ~PictureManager();
    PictureManager(const PictureManager&) = delete;
    PictureManager& operator=(const PictureManager&) = delete;

    int getPixmap(const char* file, int width, int height, int depth, Display* display, Pixmap** cell);
    int resizePixmap(const char* file, int width, int height, int depth, Display* display, Pixmap** cell);
    int releasePixmap(const char* file, Pixmap* cell, Display* display);
    int getImage(const char* file, int width, int height, int depth, Display* display, XImage** image);
    int releaseImage(const char* file, XImage* image, Display* display);
    int readBitmap(const char* file, Display* display, Pixmap** cell, unsigned int* width, unsigned int* height);
    void dropBitmap(Screen* screen, Pixmap* cell);

    _List entries;  // of PictureEntry
    _ListIter* iter = nullptr;
    PictureEntry* current = nullptr;
    ImageRef* currentImage = nullptr;
    PixmapRef* currentPixmap = nullptr;
    XImage* sourceImage = nullptr;

private:
    PictureEntry* findEntry(const char* file, Colormap colormap);
    int readPicture(const char* file, Display* display, Colormap colormap, PictureEntry** entry);
    int pixmapForEntry(PictureEntry* entry, int width, int height, int depth, PixmapRef** ref);
    int installPixmap(PictureEntry* entry, XImage* image, int owns, int width, int height, int depth,
                      PixmapRef** ref);
    void unrefPixmap(PictureEntry* entry, PixmapRef* ref);
    bool unrefImage(PictureEntry* entry, XImage* image);
    void dropEntryIfUnused(PictureEntry* entry);
};

// Built before the program starts, destroyed at its end.
extern PictureManager _pictureManager;

// The same operations on _pictureManager, callable from C.
extern "C" {
int pictureGetPixmap(const char* file, int width, int height, int depth, Display* display, Pixmap** cell);
int pictureResizePixmap(const char* file, int width, int height, int depth, Display* display, Pixmap** cell);
int pictureReleasePixmap(const char* file, Pixmap* cell, Display* display);
int pictureGetImage(const char* file, int width, int height, int depth, Display* display, XImage** image);
int pictureReleaseImage(const char* file, XImage* image, Display* display);
int pictureReadBitmap(const char* file, Display* display, Pixmap** cell, unsigned int* width, unsigned int* height);
void pictureFreeBitmap(Screen* screen, Pixmap* cell);
}
