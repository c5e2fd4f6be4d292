// The map drawing widget: icons, connections and backbones in slot tables
// addressed by handles, shapes, icon types and line styles registered per
// class, selection, drag and popup callbacks, and the calls that change
// what it draws.
#pragma once

#include <Xm/Xm.h>

extern WidgetClass QzmapWidgetClass;

// Handle kinds and the error results of the calls.
enum : unsigned int {
    qzmapBadIcon = 0x80000001,
    qzmapBadConnection = 0x80000002,
    qzmapBadBackbone = 0x80000003,
};
// Built-in shapes of every widget.
enum { qzmapBuiltinShapeFirst = -4, qzmapBuiltinShapeLast = -1 };

// A shape: kind 0 arcs (x, y, width, height, start, extent each), 1 a
// polygon of x, y points; extent is the coordinate of the icon radius.
struct QzmapShapeDesc {
    int kind = 0;
    int extent = 0;
    int count = 0;
    short* data = nullptr;
};

// An icon type's pictures: one bitmap (and mask) per size.
struct QzmapIconTypeDesc {
    char* fileBase = nullptr;
    int numSizes = 0;
    unsigned char* sizes = nullptr;  // pixels
    int cursorSize = 0;              // index of the size that makes the drag cursor
};

// The icon as the drag loop draws it.
struct QzmapDragImage {
    Pixmap bitmap = 0;
    Pixmap mask = 0;
    Pixel interior = 0;
    Pixel edge = 0;
    Pixel status = 0;
    int count = 0;  // points or arcs of the outline
    int size = 0;   // the chosen bitmap size in pixels
    XPoint* points = nullptr;
    XArc* arcs = nullptr;
    char* label = nullptr;
    int labelX = 0;
    int labelY = 0;
    int labelBoxX = 0;
    int labelBoxY = 0;
    int labelBoxWidth = 0;
    int labelBoxHeight = 0;
    Pixel labelColor = 0;
    Pixel labelBackground = 0;
};

// Call data of the selection callbacks.
struct QzmapSelectCallbackStruct {
    int reason = 0;  // XmCR_SINGLE_SELECT or XmCR_MULTIPLE_SELECT
    XEvent* event = nullptr;
    int clickCount = 0;
    int handle = 0;
    XtPointer userData = nullptr;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int count = 0;
    int* slots = nullptr;              // the handler takes both arrays over
    XtPointer* userDatas = nullptr;
};

// Call data of the drag and popup callbacks.
struct QzmapPointerCallbackStruct {
    int reason = 0;
    XEvent* event = nullptr;
    int handle = 0;  // -1 for a drop
    short x = 0;
    short y = 0;
    XtPointer data = nullptr;
};

// Call data of the resize callback; the handler may change radius.
struct QzmapResizeCallbackStruct {
    int reason = 0;  // XmCR_RESIZE
    XEvent* event = nullptr;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int radius = 0;
};

// Set by the program's X error handler for a failed allocation; the widget
// reads and clears it while it makes its background pixmap.
extern int qzwErrorTreat;

// Class tables (no widget argument).
int QzmapRegisterShape(const char* name, const QzmapShapeDesc* shape);
// Index + 1, or -1 when no drag cursor could be made.
int QzmapRegisterIconType(Display* display, const char* typeName, const QzmapIconTypeDesc* desc);
int QzmapRegisterConnType(const char* typeName, int lineStyle, int lineWidth, int dashOffset, int dashCount,
                          const char* dashList);

// Symbols.
int QzmapAddIcon(Widget w, int shape, int type, int x, int y, Boolean shadow, int flags, int status,
                 const char* label, XtPointer userData);
int QzmapAddConnection(Widget w, int type, int fromHandle, int toHandle, Boolean shadow, int flags, int status,
                       const char* label, XtPointer userData);
int QzmapMoveIcon(Widget w, int handle, int x, int y);
int QzmapSetSelected(Widget w, int handle, int flags);
int QzmapSetStatus(Widget w, int handle, int status);
int QzmapSetShadow(Widget w, int handle, Boolean shadow);
int QzmapSetLabel(Widget w, int handle, const char* label);
int QzmapSetSymbolType(Widget w, int handle, int shape, int type);
int QzmapRemove(Widget w, int handle);
void QzmapRemoveAll(Widget w);
int QzmapAddRingBackbone(Widget w, int x, int y, int radius, XtPointer userData);
int QzmapAddBusBackbone(Widget w, int x, int y, int segmentWidth, float rowStep, int segmentCount, int unused,
                        XtPointer userData);
int QzmapSetRingBackbone(Widget w, int handle, int x, int y, int radius);
int QzmapSetBusBackbone(Widget w, int handle, int x, int y, int segmentWidth, float rowStep, int segmentCount,
                        int unused);
XtPointer QzmapGetUserData(Widget w, int handle);
Cursor QzmapGetIconCursor(Widget w, int handle);
int QzmapGetDragImage(Widget w, int handle, QzmapDragImage* image);
Boolean QzmapIsMoving(Widget w);
void QzmapSuspendDrawing(Widget w, Boolean suspend);
// 1 when the parent granted the size.
int QzmapSetMapSize(Widget w, Dimension width, Dimension height);
XRectangle QzmapGetTitleExtents(Widget w);
XFontSet QzmapFontForLabel(Widget w, int radius, const char* label);

// The widget, managed, named "map" by default.
Widget CreateMapWidget(Widget parent, const char* name, int holdingFactor, int width, int height);
// Inside its own scrolled window; answers the map widget.
Widget CreateScrolledMapWidget(Widget parent, const char* name, int holdingFactor, int width, int height);
