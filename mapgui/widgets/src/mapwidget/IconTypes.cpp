// The map widget's use of icon types: loading through the pictures group's
// IconType, its cursor and pictures, and the background image scaling.
#include "mapwidget/MapWidgetP.h"
#include "pictures/IconType.h"

IconType* mwLoadIconType(Display* dpy, const char* name, const QzmapIconTypeDesc* desc) {
    return new IconType(dpy, name, desc);
}

void mwDeleteIconType(IconType* t) { delete t; }

Cursor mwIconTypeCursor(const IconType* t) { return t ? t->dragCursor : 0; }

int mwIconTypePicture(const IconType* t, int radius, Pixmap* picture, Pixmap* mask, int* size) {
    return t ? t->pictureForRadius(radius, picture, mask, size) : -1;
}

void mwDrawIconTypePicture(const IconType* t, Widget w, GC gc, int x, int y, int radius, Pixel maskColor,
                           Pixel pictureColor, Boolean moving, int rootX, int rootY) {
    if (t) t->drawPicture(w, gc, x, y, radius, maskColor, pictureColor, moving, rootX, rootY);
}

XImage* mwScaleImage(Display* dpy, XImage* image, int width, int height, int scaledRows, Pixel fill) {
    return scaleImage(dpy, image, width, height, scaledRows, fill);
}
