// The map drawing widget's private records: the class and instance parts, the
// icon, connection, backbone and outline records, and the thin drawing layer
// every symbol draws through.
#pragma once

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Xm.h>

#include <unordered_map>
#include <vector>

#include "qzlist.h"
#include "widgets/Qzmap.h"

class IconShape;
class IconC;
class ConnC;
class ConnType;
struct Backbone;
class IconType;
class IconIndex;

// Flags of an icon.
enum : int {
    iconSelected = 0x1,
    iconHighlighted = 0x2,
    iconConnectable = 0x10000,
    iconHidden = 0x20000,
    iconLabelHidden = 0x40000,
    iconFramed = 0x80000,
    iconDecorated = 0x100000,
};

// Handle kind bits and the slot mask.
enum : unsigned int {
    mwIconBit = 0x40000000,
    mwConnBit = 0x20000000,
    mwBackboneBit = 0x10000000,
    mwSlotMask = 0xffff,
    mwMaxSlots = 65535,
};

struct QzmapClassPart {
    int growStep;
    int shapeCount, shapeCapacity;
    IconShape** shapes;
    int iconTypeCount, iconTypeCapacity;
    IconType** iconTypes;
    int connTypeCount, connTypeCapacity;
    ConnType** connTypes;
    int iconOffset;
    Pixmap stipple;
};

struct QzmapClassRecord {
    CoreClassPart core_class;
    QzmapClassPart map_class;
};

extern QzmapClassRecord QzmapClassRec;

struct QzmapPart {
    // Resources, in the resource list's order.
    int mapType;
    int clickDelay;
    Boolean userShadows;
    int holdingFactor;
    int mapRadius;
    int minLabelRadius;
    float zoomFactor;
    int zoomX, zoomY;
    Pixel mapBackground;
    Dimension mapWidth, mapHeight;
    Pixel borderColor;
    Pixel symbolInteriorColor, symbolEdgeColor;
    Pixel labelColor, labelBackground;
    Pixel lineColor;
    Pixel statusLineColor[10];  // unknown .. unreachable: codes 1..9 at [code]; [0] unused
    Pixel lineHighlightColor;
    Pixel statusColor[10];      // the same for the icon fill colours
    Pixel selectColor;
    String mapTitle;
    String holdingAreaTitle;
    XImage* backgroundGraphics;
    XtCallbackList resizeCallback;
    XtCallbackList singleSelectionCallback;
    XtCallbackList multipleSelectionCallback;
    XtCallbackList popupCallback;
    XtCallbackList dragCallback;
    XtPointer storageData;
    XFontSet size30Font, size20Font, size10Font, smallFont;
    Boolean fromMainWin;
    Pixel titleColor;

    // State.
    Boolean drawingSuspended;
    Boolean scrolling;
    Boolean drawingConnections;
    Boolean backgroundDirty;
    Boolean pumpingEvents;
    Boolean moving;
    Window drawWindow;
    Dimension unzoomedHeight, unzoomedWidth;
    Dimension mapAreaHeight, mapAreaWidth;
    short holdingAreaHeight;
    int windowX, windowY;
    int clickCount;
    XtIntervalId clickTimer;
    struct PendingClick* pendingClick;
    GC normalGC, rubberBandGC, stippleGC;
    GC frameTopGC, frameBottomGC;  // fetched from Xt's cache at the first framed draw
    IconC** icons;
    int iconCount, iconCapacity;
    IconIndex* iconIndex;  // where the icons lie, for the rubber band; made with the first icon
    ConnC** connections;
    int connCount, connCapacity;
    Backbone** backbones;
    int backboneCount, backboneCapacity;
    int iconHoles, connHoles, backboneHoles;
    int armedHandle;
    XFontSet currentFontSet;
    IconShape* builtinShapes[4];
    XRectangle titleExtents;
    Boolean* moveEnded;  // set while a move pumps events; destroy marks it
    // While a change is drawn: what its erasing cleared, repainted at its end
    // (null: cleared areas come back as the server's exposures).
    Region damage;
};

struct QzmapRec {
    CorePart core;
    QzmapPart map;
};

using MapW = QzmapRec*;
inline MapW mapOf(Widget w) { return reinterpret_cast<MapW>(w); }
Boolean isMapWidget(Widget w);

// ---- drawing layer: every drawing goes into drawWindow ----------------------
void mwClearArea(Widget w, int x, int y, unsigned width, unsigned height, Bool exposures);
void mwClearAll(Widget w);
void mwDrawLine(Widget w, GC gc, int x1, int y1, int x2, int y2);
void mwDrawLines(Widget w, GC gc, XPoint* points, int count);
void mwDrawRectangle(Widget w, GC gc, int x, int y, unsigned width, unsigned height);
void mwDrawArcs(Widget w, GC gc, XArc* arcs, int count);
void mwFillPolygon(Widget w, GC gc, XPoint* points, int count);
void mwFillArcs(Widget w, GC gc, XArc* arcs, int count);
void mwFillRectangle(Widget w, GC gc, int x, int y, unsigned width, unsigned height);
void mwDrawArc(Widget w, GC gc, int x, int y, unsigned width, unsigned height, int a1, int a2);
void mwDrawString(Widget w, GC gc, int x, int y, const char* text);
void mwDrawPoint(Widget w, GC gc, int x, int y);
void mwSetTSOrigin(Widget w, GC gc, int x, int y);

// A change of symbols drawn as one exposure: the areas its erasing clears
// are collected instead of asking the server for exposures, and repainted
// together, at once, when the outermost scope ends.
class DamageScope {
public:
    explicit DamageScope(Widget w);
    ~DamageScope();
    DamageScope(const DamageScope&) = delete;
    DamageScope& operator=(const DamageScope&) = delete;

private:
    Widget w_;
    bool outermost_ = false;
};

// Fill colour of an icon status and line colour of a connection status; codes
// outside 0..9 take those of 1 (unknown).
Pixel mwStatusColor(MapW mw, int status);
Pixel mwStatusLineColor(MapW mw, int status);
// The black pixel of the default screen becomes its white pixel.
Pixel mwVisibleFill(Display* dpy, Pixel p);

// Label metrics of a font set.
struct LabelMetrics {
    int width = 0;       // escapement
    int height = 0;      // maximum logical height
    int inkBottom = 0;   // maximum ink y + ink height
};
LabelMetrics mwLabelMetrics(XFontSet fs, const char* text);

// ---- outlines ---------------------------------------------------------------
class IconShape {
public:
    IconShape(const char* name, const QzmapShapeDesc* desc);
    ~IconShape();
    IconShape(const IconShape&) = delete;
    IconShape& operator=(const IconShape&) = delete;

    // The outline scaled to radius and offset by (dx, dy); the caller frees
    // the array with delete[]. Points for polygons, arcs for arc lists.
    XPoint* scaledPoints(int radius, int dx, int dy) const;
    XArc* scaledArcs(int radius, int dx, int dy) const;
    // The region of the outline scaled to radius with its box at (x - r, y - r).
    Region region(int x, int y, int radius) const;
    // That region's box. Outlines are only moved by whole pixels, so one
    // region per radius tells the box at every position: a band over many
    // icons makes no region of each.
    XRectangle regionBox(int x, int y, int radius) const;

    char* name = nullptr;
    int kind = 0;
    short* data = nullptr;
    int extent = 1;
    int count = 0;

private:
    mutable XRectangle box_ = {0, 0, 0, 0};  // regionBox at (radius, radius)
    mutable int boxRadius_ = -1;
};
// XRectInRegion's answer for a region that is the one rectangle band (not
// empty), told by arithmetic; -1 for an empty box, which the region decides.
int mwRectInBand(const XRectangle& band, const XRectangle& box);

// One coordinate scaled as every outline is: truncated toward zero after a
// nudge of 0.001 away from it.
int mwScale(int v, float scale);

// ---- icon types (pictures of the pictures group) ----------------------------
IconType* mwLoadIconType(Display* dpy, const char* name, const QzmapIconTypeDesc* desc);
void mwDeleteIconType(IconType* t);
Cursor mwIconTypeCursor(const IconType* t);
int mwIconTypePicture(const IconType* t, int radius, Pixmap* picture, Pixmap* mask, int* size);
void mwDrawIconTypePicture(const IconType* t, Widget w, GC gc, int x, int y, int radius, Pixel maskColor,
                           Pixel pictureColor, Boolean moving, int rootX, int rootY);
XImage* mwScaleImage(Display* dpy, XImage* image, int width, int height, int scaledRows, Pixel fill);

// ---- icons ------------------------------------------------------------------
class ConnectList : public _List {
public:
    void add(ConnC* c) {
        if (!isIn(c)) insert(c);
    }
    void drop(ConnC* c) {
        if (isIn(c)) remove(c);
    }
};

class IconC {
public:
    IconC(IconShape* shape, IconType* type, int x, int y, Boolean shadow, int flags, int status, const char* label,
          XtPointer userData);
    ~IconC();
    IconC(const IconC&) = delete;
    IconC& operator=(const IconC&) = delete;

    void setPosition(int nx, int ny) {
        x = nx;
        y = ny;
        bounds.width = bounds.height = 0;
        painted.width = painted.height = 0;
        touched();
    }
    void setRootPosition(int nx, int ny) {
        rootX = nx;
        rootY = ny;
    }
    void setFlags(int f) {
        flags = f;
        touched();
    }
    void setStatus(int s) { status = s; }
    void setShadow(int s) { shadow = s; }
    void setShapeAndType(IconShape* s, IconType* t) {
        shape = s;
        type = t;
        touched();
    }
    void setDrawnRadius(int r) {
        if (r == drawnRadius) return;
        drawnRadius = r;
        touched();
    }
    // Enters the icon into the widget's index under its slot, which then
    // follows every change of what the icon's hit test reads.
    void indexAs(IconIndex* index, int slot);
    // Tells the index that what the hit test reads may have changed.
    void touched();
    void setLabel(const char* text);
    void draw(Widget w, Boolean force, Region region);
    void drawShadow(Widget w);
    // A box holding everything the last draw painted of the icon (its
    // outline, selection square, label, frame, picture and shadow); false
    // when it has not been drawn where it is.
    bool reach(XRectangle* box) const;
    void erase(Widget w);
    bool hitPoint(int px, int py) const;
    // band: the region is that one rectangle, not empty (a rubber band).
    int hitRegion(Region region, const XRectangle* band = nullptr) const;
    void addConnection(ConnC* c) { connections.add(c); }
    void removeConnection(ConnC* c) { connections.drop(c); }
    // The text shown: empty when label-hidden, decorated or plain otherwise.
    const char* shownText();

    static int offset;

    int x = 0, y = 0;
    int rootX = 0, rootY = 0;
    int shadow = 0;
    int flags = 0;
    int status = 0;
    int drawnRadius = 0;
    unsigned char moving = 0;
    char* label = nullptr;
    char* decoratedLabel = nullptr;
    IconShape* shape = nullptr;
    IconType* type = nullptr;
    Cursor dragCursor = 0;
    ConnectList connections;
    XRectangle bounds = {0, 0, 0, 0};
    XRectangle painted = {0, 0, 0, 0};  // what the last draw painted; empty: not drawn here
    XtPointer userData = nullptr;

private:
    bool outlineHit(int px, int py) const;
    IconIndex* index_ = nullptr;
    int indexSlot_ = -1;
};

// The icons of a map widget by where their hit boxes lie, on a uniform grid:
// a rubber band asks only the cells it reaches, and answers from the copies
// kept here (the boxes, the frame flag and the user data) without reading
// each icon's record. Every change of what IconC::hitRegion reads reaches
// the index through IconC::touched.
class IconIndex {
public:
    void put(int slot, const IconC* ic);
    void drop(int slot);
    // The slots, ascending, of the icons whose IconC::hitRegion with the
    // region and the band (the region's one rectangle, not empty) answers
    // RectangleIn, with their user data.
    void inside(const XRectangle& band, Region region, IconC* const* icons, int iconCount, std::vector<int>* slots,
                std::vector<XtPointer>* userDatas) const;

private:
    static constexpr int kCell = 64;
    struct Entry {
        XRectangle bounds = {0, 0, 0, 0}, outline = {0, 0, 0, 0};
        XtPointer userData = nullptr;
        bool live = false, framed = false;
        bool exact = false;  // the copies cannot tell: the icon's own test decides
        unsigned long long cell = 0;
        unsigned at = 0;  // in its cell's list
    };
    static unsigned long long cellKey(int cx, int cy) {
        return static_cast<unsigned long long>(static_cast<unsigned>(cx)) << 32 | static_cast<unsigned>(cy);
    }
    // Where the icons go whose own test decides, asked by every band: no
    // grid cell has this key, as X coordinates stay far from 2^31 cells.
    static constexpr unsigned long long kExactCell = 0x8000000080000000ull;
    void unlink(Entry& e);
    // IconC::hitRegion of the icon in the slot, from the copies when they tell.
    int answer(int slot, const XRectangle& band, Region region, IconC* const* icons) const;
    std::vector<Entry> entries_;
    std::unordered_map<unsigned long long, std::vector<int>> cells_;
    // The widest and tallest hit box ever indexed: an icon inside a band
    // starts at most this far before it.
    int widest_ = 0, tallest_ = 0;
};

// ---- connections ------------------------------------------------------------
class ConnType {
public:
    ConnType(int lineStyle, int lineWidth, int dashOffset, int dashCount, const char* dashList);
    ~ConnType();
    ConnType(const ConnType&) = delete;
    ConnType& operator=(const ConnType&) = delete;
    void drawLine(Widget w, GC gc, int x1, int y1, int x2, int y2) const;

    int lineWidth = 0;
    int lineStyle = LineSolid;
    int dashOffset = 0;
    int dashCount = 0;
    char* dashList = nullptr;
};

class ConnC {
public:
    ConnC(ConnType* type, IconC* from, IconC* to, Backbone* toBackbone, Boolean shadow, int flags, int status,
          const char* label, XtPointer userData);
    ~ConnC();
    ConnC(const ConnC&) = delete;
    ConnC& operator=(const ConnC&) = delete;

    void setType(ConnType* t) { type = t; }
    void setShadow(int s) { shadow = s; }
    void setFlags(int f) { flags = f; }
    void setStatus(int s) { status = s; }
    void setLabel(const char* text);
    void draw(Widget w, Boolean force);
    void erase(Widget w);
    bool hitPoint(int px, int py) const;
    // The second end on a backbone for a first end at (ix, iy).
    static void backboneEnd(const Backbone* b, int ix, int iy, int* x2, int* y2);

    ConnType* type = nullptr;
    int shadow = 0;
    int flags = 0;
    int status = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    unsigned char erased = 0;
    unsigned char moving = 0;
    char* label = nullptr;
    XPoint* band = nullptr;
    IconC* from = nullptr;
    IconC* to = nullptr;
    Backbone* toBackbone = nullptr;
    XtPointer userData = nullptr;
    Region region = nullptr;

private:
    // The label box for the stored ends at the widget's radius; false without label.
    bool labelBox(Widget w, XFontSet* fs, int* textX, int* baseline, XRectangle* box);
};

// ---- backbones --------------------------------------------------------------
struct Backbone {
    int kind = 0;  // 0 ring, 1 bus
    int x = 0, y = 0;
    int radius = 0;
    int segmentCount = 0;
    XPoint* points = nullptr;
    XtPointer userData = nullptr;

    ~Backbone() { delete[] points; }
    // Builds the serpentine of a bus.
    void setBus(int x0, int y0, int segmentWidth, float rowStep, int segments);
    void draw(Widget w) const;
};

// ---- widget internals shared between the files -----------------------------
// The occupied record for a handle of one kind, or null.
IconC* mwIconFor(MapW mw, int handle);
ConnC* mwConnFor(MapW mw, int handle);
Backbone* mwBackboneFor(MapW mw, int handle);
// The lowest free slot of a table, growing it when full; -1 at the limit.
// holes counts the empty slots below count (null for tables that never
// lose entries), so a full table is not searched.
int mwFreeSlot(void*** table, int* count, int* capacity, int* holes = nullptr);

// Registers a class shape (the class need not be initialized yet).
int mwRegisterShape(const char* name, const QzmapShapeDesc* shape);

// Hit test in widget coordinates: the handle hit and its user data.
int mwHitTest(MapW mw, int x, int y, XtPointer* userData);

// Deletes a connection record and empties its slot (no erasing).
void mwDeleteConn(MapW mw, int slot);
// A click still waiting for its time-out on that handle (any handle for -1)
// is dropped: its handlers would be handed the user data of a symbol that
// has gone.
void mwForgetPendingClick(MapW mw, int handle);

// Class methods of the lifecycle file.
void mwClassInitialize();
// Moves the class's resource names and classes into one block with room
// after them, before Xt makes them permanent quarks (ResourceNames.cpp).
void mwKeepResourceNames(XtResourceList resources, Cardinal count);
void mwClassPartInitialize(WidgetClass wc);
void mwInitialize(Widget request, Widget neww, ArgList args, Cardinal* num);
void mwRealize(Widget w, XtValueMask* mask, XSetWindowAttributes* attrs);
void mwDestroy(Widget w);
void mwResize(Widget w);
void mwExpose(Widget w, XEvent* event, Region region);
Boolean mwSetValues(Widget current, Widget request, Widget neww, ArgList args, Cardinal* num);
// The internal resize, with or without the resize callback.
void mwResizeStep(Widget w, Boolean withCallback);

// Scrolling.
void mwCreateScrollBars(Widget w);
int mwUpdateScrollBars(Widget w);
void mwHorizontalScrollCB(Widget bar, XtPointer client, XtPointer call);
void mwVerticalScrollCB(Widget bar, XtPointer client, XtPointer call);
// The owner's corner widget, or null; the submap window supplies it.
Widget mwOwnerCorner(Widget w);

// Input.
extern XtActionsRec mwActions[];
extern Cardinal mwActionCount;
extern const char mwTranslations[];
void mwCancelClickTimer(MapW mw);
extern "C" void _mwArmTimeout(XtPointer client, XtIntervalId* id);

// Process-wide rubber-band and group-move state.
extern int _mw_start_x, _mw_start_y, _mw_last_x, _mw_last_y;
extern unsigned short _mw_dx, _mw_dy;
extern unsigned char _mw_tracking;
extern int* selected_symbols;
extern int num_selected;
extern int flag_new;
