// The drag widget: press, click, double click and drag of a symbol outline
// across the screen, reported through callbacks with one call-data record.
#pragma once

#include <X11/Intrinsic.h>

extern WidgetClass xzrDragWidgetClass;

// Call data of every callback; only the fields named for a reason are set.
struct XzrDragDropCallbackStruct {
    int reason = 0;
    XEvent* event = nullptr;
    int x = 0;  // root coordinates
    int y = 0;
    Window window = 0;     // drop target
    Window subwindow = 0;  // the root's child under the pointer at the release
    Widget widget = nullptr;  // the program's widget of `window`, or null
};

// Sets the outline drawn while dragging, from the map drawing widget's
// drag-image entries; the widget keeps the arrays and a copy of the label.
void XzrDragSetSymbol(Widget widget, Pixmap bitmap, Pixmap mask, Pixel interior, Pixel edge, Pixel status,
                      int count, int size, XPoint* points, XArc* arcs, const char* label, int labelX, int labelY,
                      int labelBoxX, int labelBoxY, int labelBoxWidth, int labelBoxHeight, Pixel labelColor,
                      Pixel labelBackground);
