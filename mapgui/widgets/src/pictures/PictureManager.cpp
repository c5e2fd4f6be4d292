// The picture cache: each file decoded once per colormap, with reference
// counted images and Motif pixmaps of the sizes asked for; the last release
// of a file frees its images, pixmaps and colours.
#include "widgets/Pictures.h"

#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "widgets/GifReader.h"
#include "widgets/src/pictures/PictureScale.h"

// Hands out pixmaps and images of GIF files through one global manager, which the C functions at
// the end call. An entry, keyed by path and colormap, holds the decoded picture and two lists of
// counted references, one of images and one of Motif pixmaps. A request finds or reads the entry,
// then shares a reference of the same size or scales a new copy. A pixmap may borrow its image
// from the entry or from an image reference, so pixmaps have to go before what they borrow.
// Releases find their reference by pointer and drop the entry once both lists are empty. Bitmaps
// stay outside the entries.
PictureManager _pictureManager;

namespace {

const int kHeaderBytes = 28;

// The two byte orders put the '*' in different places: third byte after "II", fourth after "MM".
bool isTiff(const unsigned char* b) {
    return (b[0] == 'I' && b[1] == 'I' && b[2] == '*') || (b[0] == 'M' && b[1] == 'M' && b[3] == '*');
}

// The iterator's index operator yields an untyped pointer, so T must be the type that was inserted
// into the list.
template <class T>
T* nth(_List* list, int i) {
    _ListIter it(list);
    return static_cast<T*>(it[i]);
}

// XDestroyImage is a macro that calls through the image's own function table, so a null image must
// not reach it.
void destroyImage(XImage* image) {
    if (image) XDestroyImage(image);
}

}  // namespace

PictureManager::PictureManager() = default;

// Reference counts are ignored here, unlike in unrefPixmap: whatever is still listed is freed. The
// displays of the remaining entries must still be open, since pixmaps and colours are given back
// through them.
PictureManager::~PictureManager() {
    // Everything still referenced at the end goes with the manager.
    while (!entries.isEmpty()) {
        _ListIter it(entries);
        auto* e = static_cast<PictureEntry*>(it++);
        Screen* screen = DefaultScreenOfDisplay(e->display);
        // Pixmaps go first because their images may belong to the image list or be the entry's
        // picture. Images the pixmap does not own are left for the steps below, so each is
        // destroyed once.
        while (!e->pixmaps->isEmpty()) {
            auto* r = nth<PixmapRef>(e->pixmaps, 0);
            XmDestroyPixmap(screen, *r->cell);
            XmUninstallImage(r->image);
            if (r->ownsImage) destroyImage(r->image);
            e->pixmaps->remove(r);
            delete r->cell;
            delete r;
        }
        while (!e->images->isEmpty()) {
            auto* r = nth<ImageRef>(e->images, 0);
            destroyImage(r->image);
            e->images->remove(r);
            delete r;
        }
        entries.remove(e);
        destroyImage(e->picture);
        if (e->numPixels > 0) XFreeColors(e->display, e->colormap, e->pixels, e->numPixels, 0);
        free(e->pixels);
        free(e->path);
        delete e->images;
        delete e->pixmaps;
        delete e;
    }
}

// The same path under another colormap is a different entry, because the decoded pixel values
// belong to the colormap they were allocated in.
PictureEntry* PictureManager::findEntry(const char* file, Colormap colormap) {
    _ListIter it(entries);
    while (auto* e = static_cast<PictureEntry*>(it++)) {
        if (e->colormap == colormap && strcmp(e->path, file) == 0) return e;
    }
    return nullptr;
}

int PictureManager::readPicture(const char* file, Display* display, Colormap colormap, PictureEntry** result) {
    *result = nullptr;
    FILE* f = fopen(file, "rb");
    if (!f) return pictureUnreadable;
    unsigned char head[kHeaderBytes];
    size_t n = fread(head, 1, sizeof head, f);
    // A file shorter than the header buffer counts as unreadable, even if it begins with "GIF".
    if (fclose(f) != 0 || n != sizeof head) return pictureUnreadable;

    XImage* image = nullptr;
    unsigned long* pixels = nullptr;
    int numPixels = 0;
    // The bytes read here only choose the reader; readGifFile is given the path, not this buffer.
    if (memcmp(head, "GIF", 3) == 0) {
        int rc = readGifFile(display, file, &image, &pixels, &numPixels, colormap);
        if (rc != 0) return rc;
    } else {
        // TIFF and files beginning with a newline have no reader: like any
        // other form they are refused, and no entry without a picture exists.
        (void)isTiff(head);
        return pictureBadFile;
    }
    auto* e = new (std::nothrow) PictureEntry;
    char* path = strdup(file);
    _List* images = new (std::nothrow) _List;
    _List* pixmaps = new (std::nothrow) _List;
    // The insert comes last in the chain, so it runs only when all four allocations succeeded. On
    // failure the entry is therefore not in the list, and the image and colours from the reader
    // have to be given back here.
    if (!e || !path || !images || !pixmaps || entries.insert(e) != 0) {
        delete e;
        free(path);
        delete images;
        delete pixmaps;
        destroyImage(image);
        if (numPixels > 0) XFreeColors(display, colormap, pixels, numPixels, 0);
        free(pixels);
        return pictureNoMemory;
    }
    e->path = path;
    e->picture = image;
    e->display = display;
    e->colormap = colormap;
    e->pixels = pixels;
    e->numPixels = numPixels;
    e->images = images;
    e->pixmaps = pixmaps;
    // installPixmap raises this counter before each try, so the first name tried for a path ends
    // in 1.
    e->imageCounter = 0;
    *result = e;
    return pictureOk;
}

// Does nothing while an image or pixmap reference is left. Otherwise e is deleted, so callers must
// not touch it after this call. It also clears current, which would otherwise point at freed
// memory.
void PictureManager::dropEntryIfUnused(PictureEntry* e) {
    if (!e->images->isEmpty() || !e->pixmaps->isEmpty()) return;
    entries.remove(e);
    if (current == e) current = nullptr;
    free(e->path);
    destroyImage(e->picture);
    if (e->numPixels > 0) XFreeColors(e->display, e->colormap, e->pixels, e->numPixels, 0);
    free(e->pixels);
    delete e->images;
    delete e->pixmaps;
    delete e;
}

// Installs image under a fresh name and records a pixmap reference with a count of 1 for the
// caller. With owns nonzero the reference destroys the image at its last release. On failure the
// image is untouched and stays the caller's to destroy, whatever owns says.
int PictureManager::installPixmap(PictureEntry* e, XImage* image, int owns, int width, int height, int depth,
                                  PixmapRef** result) {
    Screen* screen = DefaultScreenOfDisplay(e->display);
    auto* r = new (std::nothrow) PixmapRef;
    // The Pixmap lives in a cell of its own because the cell's address is the client's handle:
    // resizePixmap and releasePixmap compare cell pointers, not pixmap ids.
    Pixmap* cell = new (std::nothrow) Pixmap(0);
    std::string name;
    // Listing the reference before installing means a failed insert leaves nothing in Motif's
    // cache to undo.
    if (!r || !cell || e->pixmaps->insert(r) != 0) {
        delete r;
        delete cell;
        return pictureNoMemory;
    }
    // Every installation needs a name of its own in Motif's image cache.
    // "path" + counter can meet another's ("a1" 1 and "a" 11, or the same
    // file for another colormap): the counter moves on past a taken name.
    bool installed = false;
    for (int tries = 0; !installed && tries < 1000; ++tries) {
        ++e->imageCounter;
        name = std::string(e->path) + std::to_string(e->imageCounter);
        installed = XmInstallImage(image, const_cast<char*>(name.c_str()));
    }
    // After 1000 refused names the attempt is given up and the listed reference taken out again.
    if (!installed) {
        e->pixmaps->remove(r);
        delete r;
        delete cell;
        return pictureNoMemory;
    }
    *cell = XmGetPixmap(screen, const_cast<char*>(name.c_str()), BlackPixelOfScreen(screen), WhitePixelOfScreen(screen));
    r->cell = cell;
    r->screen = screen;
    r->width = width;
    r->height = height;
    r->depth = depth;
    r->refCount = 1;
    r->image = image;
    r->ownsImage = owns;
    *result = r;
    return pictureOk;
}

// Looks for the cheapest source in order: a pixmap of this size, then an image of this size, then
// a new scaled copy. The depth is recorded but takes no part in the match.
int PictureManager::pixmapForEntry(PictureEntry* e, int width, int height, int depth, PixmapRef** result) {
    _ListIter it(e->pixmaps);
    while (auto* r = static_cast<PixmapRef*>(it++)) {
        if (r->width == width && r->height == height) {
            ++r->refCount;
            *result = r;
            return pictureOk;
        }
    }
    _ListIter ii(e->images);
    while (auto* ir = static_cast<ImageRef*>(ii++)) {
        // Images are stored with limited sides while pixmap references keep the size asked for. A
        // request for 4000 x 100 is therefore compared here as 3000 x 100.
        if (ir->image->width == limitPictureSide(width) && ir->image->height == limitPictureSide(height)) {
            // The pixmap's image belongs to the image reference, which must
            // outlive it: the pixmap holds one reference of its own.
            int rc = installPixmap(e, ir->image, 0, width, height, depth, result);
            if (rc == pictureOk) ++ir->refCount;
            return rc;
        }
    }
    XImage* copy = nullptr;
    int rc = copyImageAtSize(e->picture, width, height, e->display, &copy);
    if (rc != pictureOk) return rc;
    rc = installPixmap(e, copy, 1, width, height, depth, result);
    // The copy passes to the pixmap reference only on success; until then it belongs to this
    // method.
    if (rc != pictureOk) destroyImage(copy);
    return rc;
}

// On success the caller holds one reference and must give the cell back through releasePixmap. On
// failure the cell pointer is null and an entry read for this call is dropped again.
int PictureManager::getPixmap(const char* file, int width, int height, int depth, Display* display, Pixmap** cell) {
    *cell = nullptr;
    if (!file) return pictureUnreadable;
    Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    PixmapRef* r = nullptr;
    PictureEntry* e = findEntry(file, colormap);
    int rc;
    if (e) {
        rc = pixmapForEntry(e, width, height, depth, &r);
    } else {
        rc = readPicture(file, display, colormap, &e);
        if (rc != pictureOk) return rc;
        // A freshly read picture already of the right size is installed without a copy. It is
        // marked as not owned, and unrefPixmap recognises it by comparing with e->picture.
        if (width == e->picture->width && height == e->picture->height) {
            rc = installPixmap(e, e->picture, 0, width, height, depth, &r);
        } else {
            XImage* copy = nullptr;
            rc = copyImageAtSize(e->picture, width, height, display, &copy);
            if (rc == pictureOk) {
                rc = installPixmap(e, copy, 1, width, height, depth, &r);
                if (rc != pictureOk) destroyImage(copy);
            }
        }
        // Only a newly read entry can be left without references here, so the drop sits in this
        // branch.
        if (rc != pictureOk) dropEntryIfUnused(e);
    }
    if (rc != pictureOk) return rc;
    current = e;
    currentPixmap = r;
    *cell = r->cell;
    return pictureOk;
}

// Drops one reference of r; at the last, the pixmap, its installation and
// what it holds go.
void PictureManager::unrefPixmap(PictureEntry* e, PixmapRef* r) {
    if (--r->refCount > 0) return;
    // Motif keeps using the installed image rather than a copy, so the order is pixmap, then
    // installation, then image.
    XmDestroyPixmap(r->screen, *r->cell);
    XmUninstallImage(r->image);
    // The image has one of three owners: this reference, an image reference whose count was raised
    // for the pixmap, or the entry, which keeps its picture until it is dropped.
    if (r->ownsImage) {
        destroyImage(r->image);
    } else if (r->image != e->picture) {
        unrefImage(e, r->image);
    }
    e->pixmaps->remove(r);
    // currentPixmap must not outlive the reference it points at.
    if (currentPixmap == r) currentPixmap = nullptr;
    delete r->cell;
    delete r;
}

// Drops one reference, whether a client or a pixmap held it. For example, an image fetched once
// and then used for a pixmap has a count of 2; the client's release leaves 1, and the pixmap's
// last release destroys it. The result is false when the image is not in this entry.
bool PictureManager::unrefImage(PictureEntry* e, XImage* image) {
    _ListIter it(e->images);
    while (auto* r = static_cast<ImageRef*>(it++)) {
        if (r->image != image) continue;
        if (--r->refCount <= 0) {
            destroyImage(r->image);
            e->images->remove(r);
            if (currentImage == r) currentImage = nullptr;
            delete r;
        }
        // Returning at once matters, since the list may have just changed under the iterator.
        return true;
    }
    return false;
}

// Exchanges the client's cell for one of another size. The file must already have an entry;
// nothing is read from disk here.
int PictureManager::resizePixmap(const char* file, int width, int height, int depth, Display* display,
                                 Pixmap** cell) {
    if (!file || !cell) return pictureUnreadable;
    PictureEntry* e = findEntry(file, DefaultColormap(display, DefaultScreen(display)));
    if (!e) return pictureUnreadable;
    PixmapRef* fresh = nullptr;
    // The new reference is taken before the old one is dropped. When the size is unchanged, the
    // count goes from 1 to 2 and back to 1, and the pixmap survives. The new reference also keeps
    // the entry in use, so no drop check follows.
    int rc = pixmapForEntry(e, width, height, depth, &fresh);
    if (rc != pictureOk) return rc;
    Pixmap* old = *cell;
    *cell = fresh->cell;
    _ListIter it(e->pixmaps);
    while (auto* r = static_cast<PixmapRef*>(it++)) {
        if (r->cell == old) {
            unrefPixmap(e, r);
            return pictureOk;
        }
    }
    return pictureUnreadable;
}

// The entry is looked up under the display's default colormap, as getPixmap did, so file and
// display must be those of the request.
int PictureManager::releasePixmap(const char* file, Pixmap* cell, Display* display) {
    if (!file) return pictureUnreadable;
    PictureEntry* e = findEntry(file, DefaultColormap(display, DefaultScreen(display)));
    if (!e) return pictureUnreadable;
    _ListIter it(e->pixmaps);
    while (auto* r = static_cast<PixmapRef*>(it++)) {
        if (r->cell == cell) {
            unrefPixmap(e, r);
            dropEntryIfUnused(e);
            return pictureOk;
        }
    }
    return pictureUnreadable;
}

// The image stays the property of its reference: callers return it through releaseImage and must
// not destroy it. The depth argument is ignored, because copies take the depth of the decoded
// picture.
int PictureManager::getImage(const char* file, int width, int height, int /*depth*/, Display* display,
                             XImage** image) {
    *image = nullptr;
    if (!file) return pictureUnreadable;
    Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    PictureEntry* e = findEntry(file, colormap);
    if (e) {
        _ListIter it(e->images);
        while (auto* r = static_cast<ImageRef*>(it++)) {
            if (r->image->width == limitPictureSide(width) && r->image->height == limitPictureSide(height)) {
                ++r->refCount;
                currentImage = r;
                *image = r->image;
                return pictureOk;
            }
        }
    } else {
        int rc = readPicture(file, display, colormap, &e);
        if (rc != pictureOk) return rc;
    }
    XImage* copy = nullptr;
    int rc = copyImageAtSize(e->picture, width, height, display, &copy);
    auto* r = rc == pictureOk ? new (std::nothrow) ImageRef : nullptr;
    // r is null both when scaling failed and when its own allocation failed; testing rc first
    // tells them apart, so a scaling error keeps its own code.
    if (rc == pictureOk && (!r || e->images->insert(r) != 0)) {
        delete r;
        destroyImage(copy);
        rc = pictureNoMemory;
    }
    if (rc != pictureOk) {
        // Frees an entry read just for this request; one that still has references is left alone.
        dropEntryIfUnused(e);
        return rc;
    }
    r->image = copy;
    r->refCount = 1;
    current = e;
    currentImage = r;
    *image = copy;
    return pictureOk;
}

int PictureManager::releaseImage(const char* file, XImage* image, Display* display) {
    if (!file) return pictureUnreadable;
    PictureEntry* e = findEntry(file, DefaultColormap(display, DefaultScreen(display)));
    if (!e || !unrefImage(e, image)) return pictureUnreadable;
    dropEntryIfUnused(e);
    return pictureOk;
}

// Returns Xlib's Bitmap codes, not the picture codes. Each call makes a separate pixmap that no
// entry tracks, so it has to be freed through dropBitmap.
int PictureManager::readBitmap(const char* file, Display* display, Pixmap** cell, unsigned int* width,
                               unsigned int* height) {
    *cell = nullptr;
    auto* c = new (std::nothrow) Pixmap(0);
    if (!c) return BitmapNoMemory;
    int hotX, hotY;
    unsigned char* data = nullptr;
    int rc = XReadBitmapFileData(file, width, height, &data, &hotX, &hotY);
    // Sides beyond the protocol's 16 bits would end the program with an X
    // error instead of failing this read.
    if (rc == BitmapSuccess && (*width == 0 || *height == 0 || *width > 32767 || *height > 32767))
        rc = BitmapFileInvalid;
    if (rc == BitmapSuccess) {
        *c = XCreateBitmapFromData(display, DefaultRootWindow(display), reinterpret_cast<char*>(data), *width,
                                   *height);
        if (!*c) rc = BitmapNoMemory;
    }
    // The data is freed after success and after a rejected size alike, since the server has its
    // own copy by then.
    if (data) XFree(data);
    if (rc != BitmapSuccess) {
        delete c;
        return rc;
    }
    *cell = c;
    return rc;
}

// Takes only cells from readBitmap; those from getPixmap belong to their references.
void PictureManager::dropBitmap(Screen* screen, Pixmap* cell) {
    if (!cell) return;
    if (*cell) XFreePixmap(DisplayOfScreen(screen), *cell);
    delete cell;
}

extern "C" {
// These C entry points forward to the one global manager, so all their callers share the same
// entries and counts.
int pictureGetPixmap(const char* file, int width, int height, int depth, Display* display, Pixmap** cell) {
    return _pictureManager.getPixmap(file, width, height, depth, display, cell);
}
int pictureResizePixmap(const char* file, int width, int height, int depth, Display* display, Pixmap** cell) {
    return _pictureManager.resizePixmap(file, width, height, depth, display, cell);
}
int pictureReleasePixmap(const char* file, Pixmap* cell, Display* display) {
    return _pictureManager.releasePixmap(file, cell, display);
}
int pictureGetImage(const char* file, int width, int height, int depth, Display* display, XImage** image) {
    return _pictureManager.getImage(file, width, height, depth, display, image);
}
int pictureReleaseImage(const char* file, XImage* image, Display* display) {
    return _pictureManager.releaseImage(file, image, display);
}
int pictureReadBitmap(const char* file, Display* display, Pixmap** cell, unsigned int* width, unsigned int* height) {
    return _pictureManager.readBitmap(file, display, cell, width, height);
}
void pictureFreeBitmap(Screen* screen, Pixmap* cell) { _pictureManager.dropBitmap(screen, cell); }
}
