// The map drawing widget's class record, resources, slot tables and the public
// calls that add, change and remove symbols.
#include <X11/StringDefs.h>

#include <cstdlib>
#include <cstring>

#include "mapwidget/MapWidgetP.h"

// Describes the map widget to Xt through a resource list and a class record, and keeps its icons,
// connections and backbones in tables of pointers. Callers know a symbol by a handle, a kind bit
// plus the slot number plus one, which the lookups turn back into a record or null. Shapes, icon
// types and connection types sit in class-wide tables that all map widgets share, so they are
// registered before a symbol names them. Changing a visible symbol runs in a fixed order: erase
// with the old state, change the record, draw with the new one. While drawing is suspended, the
// adding and changing calls touch the records alone. Removal takes connections first, because they
// point at the icons and backbones they join.
int qzwErrorTreat = 0;

namespace {

// Offsets count from the start of the whole instance record, Core part included, because Xt stores
// each resource value relative to the widget pointer.
#define OFF(field) XtOffsetOf(QzmapRec, map.field)

// An XtRImmediate default is the value itself, while an XtRString default goes through Xt's
// converter for the field's type. That is how colours and font sets are given by name, and why
// zoomFactor is the text "0.0": a float cannot be passed as a pointer-sized immediate. The size in
// an entry must match its field in QzmapPart, since Xt copies that many bytes. Entries for status
// colours fill indices 1 to 9; index 0 has no resource, so the two status colour lookups send code
// 0 elsewhere.
XtResource resources[] = {
    {const_cast<char*>("mapType"), const_cast<char*>("MapType"), XtRInt, sizeof(int), OFF(mapType), XtRImmediate,
     (XtPointer)0},
    {const_cast<char*>("clickDelay"), const_cast<char*>("ClickDelay"), XtRInt, sizeof(int), OFF(clickDelay),
     XtRImmediate, (XtPointer)275},
    {const_cast<char*>("userShadows"), const_cast<char*>("UserShadows"), XtRBoolean, sizeof(Boolean),
     OFF(userShadows), XtRImmediate, (XtPointer)True},
    {const_cast<char*>("holdingFactor"), const_cast<char*>("HoldingFactor"), XtRInt, sizeof(int), OFF(holdingFactor),
     XtRImmediate, (XtPointer)0},
    {const_cast<char*>("mapRadius"), const_cast<char*>("MapRadius"), XtRInt, sizeof(int), OFF(mapRadius),
     XtRImmediate, (XtPointer)20},
    {const_cast<char*>("minLabelRadius"), const_cast<char*>("MinLabelRadius"), XtRInt, sizeof(int),
     OFF(minLabelRadius), XtRImmediate, (XtPointer)7},
    {const_cast<char*>("zoomFactor"), const_cast<char*>("ZoomFactor"), XtRFloat, sizeof(float), OFF(zoomFactor),
     XtRString, (XtPointer) "0.0"},
    {const_cast<char*>("zoomX"), const_cast<char*>("ZoomX"), XtRInt, sizeof(int), OFF(zoomX), XtRImmediate,
     (XtPointer)0},
    {const_cast<char*>("zoomY"), const_cast<char*>("ZoomY"), XtRInt, sizeof(int), OFF(zoomY), XtRImmediate,
     (XtPointer)0},
    {const_cast<char*>("mapBackground"), const_cast<char*>("MapBackground"), XtRPixel, sizeof(Pixel),
     OFF(mapBackground), XtRString, (XtPointer) "LightGrey"},
    {const_cast<char*>("mapWidth"), const_cast<char*>("MapWidth"), XtRDimension, sizeof(Dimension), OFF(mapWidth),
     XtRString, (XtPointer) "600"},
    {const_cast<char*>("mapHeight"), const_cast<char*>("MapHeight"), XtRDimension, sizeof(Dimension),
     OFF(mapHeight), XtRString, (XtPointer) "500"},
    {const_cast<char*>("borderColor"), const_cast<char*>("BorderColor"), XtRPixel, sizeof(Pixel), OFF(borderColor),
     XtRString, (XtPointer) "black"},
    {const_cast<char*>("symbolInteriorColor"), const_cast<char*>("SymbolInteriorColor"), XtRPixel, sizeof(Pixel),
     OFF(symbolInteriorColor), XtRString, (XtPointer) "white"},
    {const_cast<char*>("symbolEdgeColor"), const_cast<char*>("SymbolEdgeColor"), XtRPixel, sizeof(Pixel),
     OFF(symbolEdgeColor), XtRString, (XtPointer) "black"},
    {const_cast<char*>("labelColor"), const_cast<char*>("LabelColor"), XtRPixel, sizeof(Pixel), OFF(labelColor),
     XtRString, (XtPointer) "black"},
    {const_cast<char*>("labelBackground"), const_cast<char*>("LabelBackground"), XtRPixel, sizeof(Pixel),
     OFF(labelBackground), XtRString, (XtPointer) "white"},
    {const_cast<char*>("lineColor"), const_cast<char*>("LineColor"), XtRPixel, sizeof(Pixel), OFF(lineColor),
     XtRString, (XtPointer) "black"},
#define STATUS_LINE(n, N, i, def)                                                                             \
    {const_cast<char*>(n), const_cast<char*>(N), XtRPixel, sizeof(Pixel), OFF(statusLineColor[i]), XtRString, \
     (XtPointer)def}
    STATUS_LINE("unknownStatusLineColor", "UnknownStatusLineColor", 1, "black"),
    STATUS_LINE("upStatusLineColor", "UpStatusLineColor", 2, "black"),
    STATUS_LINE("marginalStatusLineColor", "MarginalStatusLineColor", 3, "yellow"),
    STATUS_LINE("downStatusLineColor", "DownStatusLineColor", 4, "red"),
    STATUS_LINE("unmanagedStatusLineColor", "UnmanagedStatusLineColor", 5, "black"),
    STATUS_LINE("acknowledgedStatusLineColor", "AcknowledgedStatusLineColor", 6, "black"),
    STATUS_LINE("user1StatusLineColor", "User1StatusLineColor", 7, "black"),
    STATUS_LINE("user2StatusLineColor", "User2StatusLineColor", 8, "black"),
    STATUS_LINE("unreachableStatusLineColor", "UnreachableStatusLineColor", 9, "black"),
    {const_cast<char*>("lineHighlightColor"), const_cast<char*>("LineHighlightColor"), XtRPixel, sizeof(Pixel),
     OFF(lineHighlightColor), XtRString, (XtPointer) "white"},
#define STATUS_FILL(n, N, i, def)                                                                         \
    {const_cast<char*>(n), const_cast<char*>(N), XtRPixel, sizeof(Pixel), OFF(statusColor[i]), XtRString, \
     (XtPointer)def}
    STATUS_FILL("unknownStatusColor", "UnknownStatusColor", 1, "SkyBlue"),
    STATUS_FILL("upStatusColor", "UpStatusColor", 2, "green"),
    STATUS_FILL("marginalStatusColor", "MarginalStatusColor", 3, "yellow"),
    STATUS_FILL("downStatusColor", "DownStatusColor", 4, "red"),
    STATUS_FILL("unmanagedStatusColor", "UnmanagedStatusColor", 5, "wheat"),
    STATUS_FILL("acknowledgedStatusColor", "AcknowledgedStatusColor", 6, "Green"),
    STATUS_FILL("user1StatusColor", "User1StatusColor", 7, "#ffdc6969b4b4"),
    STATUS_FILL("user2StatusColor", "User2StatusColor", 8, "#94940000d3d3"),
    STATUS_FILL("unreachableStatusColor", "UnreachableStatusColor", 9, "white"),
    {const_cast<char*>("selectColor"), const_cast<char*>("SelectColor"), XtRPixel, sizeof(Pixel), OFF(selectColor),
     XtRString, (XtPointer) "grey"},
    {const_cast<char*>("mapTitle"), const_cast<char*>("MapTitle"), XtRString, sizeof(String), OFF(mapTitle),
     XtRImmediate, (XtPointer) nullptr},
    {const_cast<char*>("holdingAreaTitle"), const_cast<char*>("HoldingAreaTitle"), XtRString, sizeof(String),
     OFF(holdingAreaTitle), XtRImmediate, (XtPointer) nullptr},
    {const_cast<char*>("backgroundGraphics"), const_cast<char*>("BackgroundGraphics"), XtRPointer,
     sizeof(XtPointer), OFF(backgroundGraphics), XtRImmediate, (XtPointer) nullptr},
    {const_cast<char*>("resizeCallback"), const_cast<char*>("ResizeCallback"), XtRCallback, sizeof(XtPointer),
     OFF(resizeCallback), XtRCallback, (XtPointer) nullptr},
    {const_cast<char*>("singleSelectionCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(singleSelectionCallback), XtRCallback, (XtPointer) nullptr},
    {const_cast<char*>("multipleSelectionCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(multipleSelectionCallback), XtRCallback, (XtPointer) nullptr},
    {const_cast<char*>("popupCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(popupCallback), XtRCallback, (XtPointer) nullptr},
    {const_cast<char*>("dragCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(dragCallback), XtRCallback, (XtPointer) nullptr},
    {const_cast<char*>("storageData"), const_cast<char*>("StorageData"), XtRPointer, sizeof(XtPointer),
     OFF(storageData), XtRImmediate, (XtPointer) nullptr},
    {const_cast<char*>("size30Font"), const_cast<char*>("Size30Font"), XtRFontSet, sizeof(XFontSet),
     OFF(size30Font), XtRString, (XtPointer) "fixed"},
    {const_cast<char*>("size20Font"), const_cast<char*>("Size20Font"), XtRFontSet, sizeof(XFontSet),
     OFF(size20Font), XtRString, (XtPointer) "fixed"},
    {const_cast<char*>("size10Font"), const_cast<char*>("Size10Font"), XtRFontSet, sizeof(XFontSet),
     OFF(size10Font), XtRString, (XtPointer) "fixed"},
    {const_cast<char*>("smallFont"), const_cast<char*>("SmallFont"), XtRFontSet, sizeof(XFontSet), OFF(smallFont),
     XtRString, (XtPointer) "fixed"},
    {const_cast<char*>("fromMainWin"), const_cast<char*>("FromMainWin"), XtRBoolean, sizeof(Boolean),
     OFF(fromMainWin), XtRImmediate, (XtPointer)False},
    {const_cast<char*>("titleColor"), const_cast<char*>("TitleColor"), XtRPixel, sizeof(Pixel), OFF(titleColor),
     XtRString, (XtPointer) "black"},
};
// Stops the build when an entry is added or lost, so that the list, the fields of QzmapPart and
// this number are changed together.
static_assert(sizeof(resources) / sizeof(resources[0]) == 53, "the widget has 53 resources");

// Makes room for one more pointer, growing by step entries when the table is full. A table starts
// as null with capacity 0, which realloc treats as a first allocation; with a step of 10 the
// capacity runs 0, 10, 20.
template <class T>
bool growTable(T*** table, int* count, int* capacity, int step) {
    if (*count < *capacity) return true;
    // The result goes to a separate pointer because a failed realloc leaves the old block valid:
    // the table, its count and its capacity then stay as they were.
    T** grown = static_cast<T**>(realloc(*table, sizeof(T*) * (*capacity + step)));
    if (!grown) return false;
    // realloc leaves the added entries unset, and the code that walks the tables takes null to
    // mean an empty slot.
    for (int i = *capacity; i < *capacity + step; ++i) grown[i] = nullptr;
    *table = grown;
    *capacity += step;
    return true;
}

}  // namespace

// Xt reads this record by position, so the order of the values must follow CoreClassPart and then
// QzmapClassPart. The action count is written out because mwActions is declared here without a
// length; it has to agree with the table's real size. The class part starts with empty tables, and
// mwFreeSlot reads growStep from it for class and widget tables alike.
QzmapClassRecord QzmapClassRec = {
    {
        /* superclass */ &widgetClassRec,
        /* class_name */ const_cast<char*>("Map"),
        /* widget_size */ sizeof(QzmapRec),
        /* class_initialize */ mwClassInitialize,
        /* class_part_initialize */ mwClassPartInitialize,
        /* class_inited */ False,
        /* initialize */ mwInitialize,
        /* initialize_hook */ nullptr,
        /* realize */ mwRealize,
        /* actions */ mwActions,
        /* num_actions */ 12,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMultiple,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ mwDestroy,
        /* resize */ mwResize,
        /* expose */ mwExpose,
        /* set_values */ mwSetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ const_cast<char*>(mwTranslations),
        /* query_geometry */ nullptr,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* growStep */ 10,
        /* shapes */ 0, 0, nullptr,
        /* iconTypes */ 0, 0, nullptr,
        /* connTypes */ 0, 0, nullptr,
        /* iconOffset */ 10,
        /* stipple */ 0,
    },
};

// The cast works because core_class is the first member of the record, where Xt expects the Core
// class fields.
WidgetClass QzmapWidgetClass = reinterpret_cast<WidgetClass>(&QzmapClassRec);

// mapOf is a bare cast, so this test has to come before it for a widget handed in from outside.
// The null check comes first because XtIsSubclass reads the widget.
Boolean isMapWidget(Widget w) { return w && XtIsSubclass(w, QzmapWidgetClass); }

// ---- slot tables -------------------------------------------------------------

int mwFreeSlot(void*** table, int* count, int* capacity, int* holes) {
    // Holes are reused before the table grows, so the slot of a removed symbol, and with it the
    // handle, goes to a later symbol of the same kind. A caller must therefore drop a handle once
    // its symbol is removed.
    if (holes && *holes > 0) {
        // The scan starts at 0 to find the lowest hole. If the counter promised a hole and none
        // turns up, it is reset to 0 and the slot is taken from the end instead.
        for (int i = 0; i < *count; ++i)
            if (!(*table)[i]) {
                // The hole counts as filled from here on, although the entry is still null: the
                // caller has to store its record there before asking for another slot.
                --*holes;
                return i;
            }
        *holes = 0;
    }
    // Handles keep the slot in 16 bits: a table never holds more.
    if (*count >= static_cast<int>(mwMaxSlots)) return -1;
    // For a full table of 10 entries this makes the capacity 20, and slot 10 is handed out below
    // while count becomes 11. When memory runs out, count is unchanged and no slot is lost.
    if (!growTable(table, count, capacity, QzmapClassRec.map_class.growStep)) return -1;
    return (*count)++;
}

namespace {

// Turns a handle into a table index, or -1 when the kind does not match or the number is out of
// range. With the icon bit and a count of 5, 0x40000003 gives 3 and so slot 2, while 0x40000006 is
// refused. An in-range slot can still be empty, so callers of the lookups must expect null.
int slotOf(int handle, unsigned kindBit, int count) {
    unsigned h = static_cast<unsigned>(handle);
    // The top four bits must equal the kind bit exactly. This also refuses -1, the failure value
    // of the adding calls, since all four of its top bits are set.
    if ((h & 0xf0000000u) != kindBit) return -1;
    int low = static_cast<int>(h & mwSlotMask);
    // Numbers start at 1, so a bare kind bit with no slot number is not a handle.
    if (low < 1 || low > count) return -1;
    return low - 1;
}

}  // namespace

// Null covers a handle of another kind, a number past the table and a slot whose icon was removed.
// Callers use this to try one kind after another.
IconC* mwIconFor(MapW mw, int handle) {
    int s = slotOf(handle, mwIconBit, mw->map.iconCount);
    return s < 0 ? nullptr : mw->map.icons[s];
}

// The same lookup for connections; an icon handle passed here gives null rather than the
// connection in the same slot.
ConnC* mwConnFor(MapW mw, int handle) {
    int s = slotOf(handle, mwConnBit, mw->map.connCount);
    return s < 0 ? nullptr : mw->map.connections[s];
}

// The same lookup for backbones, again null for an emptied slot.
Backbone* mwBackboneFor(MapW mw, int handle) {
    int s = slotOf(handle, mwBackboneBit, mw->map.backboneCount);
    return s < 0 ? nullptr : mw->map.backbones[s];
}

// Code 0 shares the fill of code 1, and so do codes beyond the range: -3 and 12 both end at index
// 1. The index therefore stays within 1 to 9.
Pixel mwStatusColor(MapW mw, int status) {
    if (status == 0) return mw->map.statusColor[1];
    if (status < 1 || status > 9) status = 1;
    return mw->map.statusColor[status];
}

Pixel mwStatusLineColor(MapW mw, int status) {
    // Code 0 differs from the fill colours here: a line takes the colour of code 2, whereas an
    // icon with status 0 is filled with that of code 1. Other codes out of range go to 1 in both.
    if (status == 0) return mw->map.statusLineColor[2];
    if (status < 1 || status > 9) status = 1;
    return mw->map.statusLineColor[status];
}

// Pixel values are compared, not colour names, so the result depends on the default screen's own
// black and white pixels.
Pixel mwVisibleFill(Display* dpy, Pixel p) {
    int s = DefaultScreen(dpy);
    return p == BlackPixel(dpy, s) ? WhitePixel(dpy, s) : p;
}

// ---- class tables --------------------------------------------------------------

int mwRegisterShape(const char* name, const QzmapShapeDesc* shape) {
    QzmapClassPart& c = QzmapClassRec.map_class;
    if (!shape) return -1;
    // Class tables pass no hole counter, as their entries stay once registered. Shape numbers
    // therefore remain valid and count up from 0 in the order of registration.
    int slot = mwFreeSlot(reinterpret_cast<void***>(&c.shapes), &c.shapeCount, &c.shapeCapacity);
    if (slot < 0) return -1;
    c.shapes[slot] = new IconShape(name, shape);
    return slot;
}

int QzmapRegisterShape(const char* name, const QzmapShapeDesc* shape) {
    // The class's own "square" is shape 0, whoever registers first.
    XtInitializeWidgetClass(QzmapWidgetClass);
    // The number returned is the slot itself, starting at 0, unlike icon and connection types,
    // which start at 1.
    return mwRegisterShape(name, shape);
}

// Returns the slot plus one, because type 0 in QzmapAddIcon means an icon without a picture. The
// first type registered is thus 1.
int QzmapRegisterIconType(Display* display, const char* typeName, const QzmapIconTypeDesc* desc) {
    QzmapClassPart& c = QzmapClassRec.map_class;
    if (!display || !desc) return -1;
    IconType* t = mwLoadIconType(display, typeName, desc);
    if (!t) return -1;
    // A type without a cursor is refused here, before a slot is taken. Until the type is stored in
    // the table this function owns it, so both failure paths below delete it.
    if (!mwIconTypeCursor(t)) {
        mwDeleteIconType(t);
        return -1;
    }
    int slot = mwFreeSlot(reinterpret_cast<void***>(&c.iconTypes), &c.iconTypeCount, &c.iconTypeCapacity);
    if (slot < 0) {
        mwDeleteIconType(t);
        return -1;
    }
    c.iconTypes[slot] = t;
    return slot + 1;
}

// The name is not used: a connection type is known by its number alone, starting at 1, and 0 names
// none. That matches the range connTypeFor accepts.
int QzmapRegisterConnType(const char*, int lineStyle, int lineWidth, int dashOffset, int dashCount,
                          const char* dashList) {
    QzmapClassPart& c = QzmapClassRec.map_class;
    int slot = mwFreeSlot(reinterpret_cast<void***>(&c.connTypes), &c.connTypeCount, &c.connTypeCapacity);
    if (slot < 0) return -1;
    c.connTypes[slot] = new ConnType(lineStyle, lineWidth, dashOffset, dashCount, dashList);
    return slot + 1;
}

namespace {

// Shape indices -1..-4 name the built-in shapes; others the class table.
// Indices outside both are refused (null).
IconShape* shapeFor(MapW mw, int shape) {
    // Built-in shapes belong to the widget rather than the class. The index is mirrored, so -1
    // reads entry 0 and -4 reads entry 3.
    if (shape >= qzmapBuiltinShapeFirst && shape <= qzmapBuiltinShapeLast) return mw->map.builtinShapes[-shape - 1];
    const QzmapClassPart& c = QzmapClassRec.map_class;
    if (shape < 0 || shape >= c.shapeCount) return nullptr;
    return c.shapes[shape];
}

// Icon type 0 is none; n is class type n - 1. ok is false for indices out of range.
IconType* iconTypeFor(int type, bool* ok) {
    const QzmapClassPart& c = QzmapClassRec.map_class;
    *ok = true;
    // A null result has two meanings, no picture wanted or a bad number, and ok tells them apart.
    // Callers must look at ok before they treat null as an icon without a type.
    if (type == 0) return nullptr;
    if (type < 0 || type > c.iconTypeCount) {
        *ok = false;
        return nullptr;
    }
    return c.iconTypes[type - 1];
}

// Unlike icon types, 0 is refused: a connection must have a type, so null here always means an
// error.
ConnType* connTypeFor(int type) {
    const QzmapClassPart& c = QzmapClassRec.map_class;
    if (type < 1 || type > c.connTypeCount) return nullptr;
    return c.connTypes[type - 1];
}

bool drawing(MapW mw) { return !mw->map.drawingSuspended; }

// Changes an icon or connection: erase, change, draw; what the erasing
// cleared is repainted as one exposure as the change ends. A change that
// keeps the icon's outline and label where they were (its status, its
// shadow) is drawn by that repaint alone.
template <class F, class G>
int changeSymbol(Widget w, int handle, F onIcon, G onConn, bool sameArea = false) {
    MapW mw = mapOf(w);
    // The scope is declared before the changes so that it ends on return, after the record holds
    // its new values. Its repaint then shows the new state.
    DamageScope repaint(w);
    if (IconC* ic = mwIconFor(mw, handle)) {
        // Erasing comes before the change, since a new label or flag can alter the area the icon
        // covers and the old area would no longer be known.
        if (drawing(mw)) ic->erase(w);
        onIcon(ic);
        // With sameArea the icon lies inside the area just erased, so the repaint at the end of
        // the scope paints it; drawing it here as well would paint it twice.
        if (drawing(mw) && !sameArea) ic->draw(w, False, nullptr);
        return 0;
    }
    // Connections ignore sameArea and are drawn here in each case.
    if (ConnC* cc = mwConnFor(mw, handle)) {
        if (drawing(mw)) cc->erase(w);
        onConn(cc);
        if (drawing(mw)) cc->draw(w, False);
        return 0;
    }
    return static_cast<int>(qzmapBadIcon);
}

// Whether a change of the icon in the given slot that keeps its outline,
// label and shadow where they are may be drawn over the icon as it stands:
// only when nothing a full redraw paints after it (the icons of later slots,
// the holding area's line) reaches into what it paints, so that drawing it
// again leaves the window as that redraw would.
bool repaintsInPlace(Widget w, MapW mw, int slot) {
    // The slot must hold an icon; QzmapSetStatus makes sure of that through mwIconFor.
    IconC* ic = mw->map.icons[slot];
    // Each of these states rules out a simple overpaint: nothing may be drawn, there is no window
    // yet, the icon is in motion, the holding area may cross it, the background awaits a redraw,
    // or an enclosing DamageScope is already collecting areas to repaint.
    if (!drawing(mw) || !XtIsRealized(w) || ic->moving || mw->map.holdingFactor || mw->map.backgroundDirty ||
        mw->map.damage)
        return false;
    XRectangle mine;
    // Without a record of what the last draw painted there is nothing to compare with, so the
    // caller takes the erasing path.
    if (!ic->reach(&mine)) return false;
    // Later slots are painted later, so they lie on top. Icons in earlier slots need no test, as
    // this icon covers them in a full redraw too.
    for (int i = slot + 1; i < mw->map.iconCount; ++i) {
        IconC* later = mw->map.icons[i];
        if (!later) continue;
        XRectangle b;
        if (!later->reach(&b)) {
            // Never drawn: a full redraw would paint it somewhere not known yet.
            if (later->flags & iconHidden) continue;
            return false;
        }
        if (later->moving) return false;
        // The boxes overlap when each starts before the other ends, on both axes. Boxes that
        // merely touch do not count: with x 10 and width 20 this icon ends before 30, so a later
        // icon starting at x 30 leaves it free.
        if (b.x < mine.x + mine.width && mine.x < b.x + b.width && b.y < mine.y + mine.height &&
            mine.y < b.y + b.height)
            return false;
    }
    return true;
}

}  // namespace

// ---- symbols -------------------------------------------------------------------

int QzmapAddIcon(Widget w, int shape, int type, int x, int y, Boolean shadow, int flags, int status,
                 const char* label, XtPointer userData) {
    if (!isMapWidget(w)) return -1;
    MapW mw = mapOf(w);
    IconShape* s = shapeFor(mw, shape);
    bool typeOk = false;
    IconType* t = iconTypeFor(type, &typeOk);
    // Both choices are checked before a slot is taken, so a refused icon leaves no counted but
    // empty entry behind.
    if (!s || !typeOk) return -1;
    int slot = mwFreeSlot(reinterpret_cast<void***>(&mw->map.icons), &mw->map.iconCount, &mw->map.iconCapacity,
                          &mw->map.iconHoles);
    if (slot < 0) return -1;
    IconC* ic = new IconC(s, t, x, y, shadow, flags, status, label, userData);
    mw->map.icons[slot] = ic;
    // The index is made with the first icon, so a map without icons has none and code that uses it
    // must allow for null.
    if (mw->map.iconIndex == nullptr) mw->map.iconIndex = new IconIndex;
    ic->indexAs(mw->map.iconIndex, slot);
    if (drawing(mw)) ic->draw(w, False, nullptr);
    // The slot is stored plus one: the first icon gets 0x40000001. The result is positive, so it
    // cannot be confused with -1.
    return static_cast<int>(mwIconBit) + slot + 1;
}

int QzmapAddConnection(Widget w, int type, int fromHandle, int toHandle, Boolean shadow, int flags, int status,
                       const char* label, XtPointer userData) {
    if (!isMapWidget(w)) return -1;
    MapW mw = mapOf(w);
    IconC* from = mwIconFor(mw, fromHandle);
    // The first end must be an icon; only the second may be a backbone.
    if (!from) return static_cast<int>(qzmapBadIcon);
    IconC* to = mwIconFor(mw, toHandle);
    Backbone* bb = nullptr;
    if (!to) {
        // The error depends on the kind of handle: one that is neither a live icon nor of the
        // backbone kind gives qzmapBadIcon, while a backbone handle with no record behind it gives
        // qzmapBadBackbone.
        if ((static_cast<unsigned>(toHandle) & 0xf0000000u) != mwBackboneBit) return static_cast<int>(qzmapBadIcon);
        // A connection keeps a pointer to its backbone: it must exist.
        bb = mwBackboneFor(mw, toHandle);
        if (!bb) return static_cast<int>(qzmapBadBackbone);
    }
    ConnType* ct = connTypeFor(type);
    if (!ct) return static_cast<int>(qzmapBadConnection);
    int slot = mwFreeSlot(reinterpret_cast<void***>(&mw->map.connections), &mw->map.connCount, &mw->map.connCapacity,
                          &mw->map.connHoles);
    if (slot < 0) return -1;
    ConnC* cc = new ConnC(ct, from, to, bb, shadow, flags, status, label, userData);
    mw->map.connections[slot] = cc;
    if (drawing(mw)) cc->draw(w, False);
    return static_cast<int>(mwConnBit) + slot + 1;
}

int QzmapMoveIcon(Widget w, int handle, int x, int y) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadIcon);
    MapW mw = mapOf(w);
    IconC* ic = mwIconFor(mw, handle);
    if (!ic) return static_cast<int>(qzmapBadIcon);
    _ListIter it(&ic->connections);
    if (drawing(mw)) {
        // The icon and its connections are erased while the old place is still known: setPosition
        // empties bounds and painted, which describe what was drawn there.
        ic->erase(w);
        while (void* c = it++) static_cast<ConnC*>(c)->erase(w);
    }
    ic->setPosition(x, y);
    if (drawing(mw)) {
        // The first iterator has run to the end of the list, so a second one walks it again. The
        // icon is drawn after its lines, which puts it on top of their ends.
        _ListIter again(&ic->connections);
        while (void* c = again++) static_cast<ConnC*>(c)->draw(w, False);
        ic->draw(w, False, nullptr);
    }
    return 0;
}

// Replaces the whole flag word, not just the selection bit. A caller that wants to keep flags such
// as iconHidden has to pass them along.
int QzmapSetSelected(Widget w, int handle, int flags) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadIcon);
    return changeSymbol(
        w, handle, [&](IconC* ic) { ic->setFlags(flags); }, [&](ConnC* cc) { cc->setFlags(flags); });
}

int QzmapSetStatus(Widget w, int handle, int status) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadIcon);
    MapW mw = mapOf(w);
    // A status changes the fill alone: an icon that nothing drawn after it
    // overlaps is painted again where it stands, without clearing.
    if (IconC* ic = mwIconFor(mw, handle)) {
        // Safe to index with, because mwIconFor has just accepted this handle: 0x40000003 gives
        // slot 2.
        int slot = static_cast<int>(static_cast<unsigned>(handle) & mwSlotMask) - 1;
        if (repaintsInPlace(w, mw, slot)) {
            ic->setStatus(status);
            ic->draw(w, False, nullptr);
            return 0;
        }
    }
    return changeSymbol(
        w, handle, [&](IconC* ic) { ic->setStatus(status); }, [&](ConnC* cc) { cc->setStatus(status); }, true);
}

int QzmapSetShadow(Widget w, int handle, Boolean shadow) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadIcon);
    return changeSymbol(
        w, handle, [&](IconC* ic) { ic->setShadow(shadow); }, [&](ConnC* cc) { cc->setShadow(shadow); });
}

int QzmapSetLabel(Widget w, int handle, const char* label) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadIcon);
    return changeSymbol(
        w, handle, [&](IconC* ic) { ic->setLabel(label); }, [&](ConnC* cc) { cc->setLabel(label); });
}

int QzmapSetSymbolType(Widget w, int handle, int shape, int type) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadIcon);
    MapW mw = mapOf(w);
    if (IconC* ic = mwIconFor(mw, handle)) {
        IconShape* s = shapeFor(mw, shape);
        bool typeOk = false;
        IconType* t = iconTypeFor(type, &typeOk);
        // Nothing has been erased yet at this point, so a bad shape or type leaves both the record
        // and the window as they were.
        if (!s || !typeOk) return -1;
        if (drawing(mw)) ic->erase(w);
        ic->setShapeAndType(s, t);
        if (drawing(mw)) ic->draw(w, False, nullptr);
        return 0;
    }
    if (ConnC* cc = mwConnFor(mw, handle)) {
        // For a connection the type number is looked up among the connection types and shape is
        // ignored.
        ConnType* ct = connTypeFor(type);
        if (!ct) return static_cast<int>(qzmapBadConnection);
        if (drawing(mw)) cc->erase(w);
        cc->setType(ct);
        if (drawing(mw)) cc->draw(w, False);
        return 0;
    }
    return static_cast<int>(qzmapBadIcon);
}

void mwDeleteConn(MapW mw, int slot) {
    // The handle is rebuilt from the slot, 4 becoming 0x20000005, and its waiting click is dropped
    // while the record still exists.
    mwForgetPendingClick(mw, static_cast<int>(mwConnBit) | (slot + 1));
    delete mw->map.connections[slot];
    mw->map.connections[slot] = nullptr;
    // Keeps the counter in step with the emptied slot; mwFreeSlot searches for holes only while it
    // is above 0.
    ++mw->map.connHoles;
}

int QzmapRemove(Widget w, int handle) {
    if (!isMapWidget(w)) return 0;
    MapW mw = mapOf(w);
    unsigned h = static_cast<unsigned>(handle);
    // This is meaningful only once one of the lookups below has accepted the handle. For an
    // unknown handle it goes unused and the call still returns 0.
    int slot = static_cast<int>(h & mwSlotMask) - 1;
    mwForgetPendingClick(mw, handle);
    if (IconC* ic = mwIconFor(mw, handle)) {
        // A connection keeps pointers to both end icons: take the icon's
        // connections away with it.
        for (int i = 0; i < mw->map.connCount; ++i) {
            // Deleting only empties the slot and leaves connCount alone, so the walk can go on
            // without skipping an entry.
            ConnC* cc = mw->map.connections[i];
            if (cc && (cc->from == ic || cc->to == ic)) {
                cc->erase(w);
                mwDeleteConn(mw, i);
            }
        }
        ic->erase(w);
        // By now no entry in the connection table points at the icon, so none is left with a
        // dangling end.
        delete ic;
        mw->map.icons[slot] = nullptr;
        ++mw->map.iconHoles;
    } else if (ConnC* cc = mwConnFor(mw, handle)) {
        cc->erase(w);
        mwDeleteConn(mw, slot);
    } else if (Backbone* b = mwBackboneFor(mw, handle)) {
        // Connections that end on the backbone go with it.
        for (int i = 0; i < mw->map.connCount; ++i) {
            ConnC* c = mw->map.connections[i];
            if (c && c->toBackbone == b) {
                c->erase(w);
                mwDeleteConn(mw, i);
            }
        }
        // Backbones are deleted without being erased; the connections that ended here were erased
        // above.
        delete b;
        mw->map.backbones[slot] = nullptr;
        ++mw->map.backboneHoles;
    }
    return 0;
}

void QzmapRemoveAll(Widget w) {
    if (!isMapWidget(w)) return;
    MapW mw = mapOf(w);
    // The -1 drops a waiting click whatever symbol it was meant for, since none of them survives
    // this call.
    mwForgetPendingClick(mw, -1);
    // Connections go first because they hold pointers to the backbones and icons deleted below.
    // The tables keep their counts and memory; their slots become holes that new symbols fill
    // again from slot 0.
    for (int i = 0; i < mw->map.connCount; ++i)
        if (mw->map.connections[i]) {
            mw->map.connections[i]->erase(w);
            mwDeleteConn(mw, i);
        }
    for (int i = 0; i < mw->map.backboneCount; ++i) {
        if (!mw->map.backbones[i]) continue;
        delete mw->map.backbones[i];
        mw->map.backbones[i] = nullptr;
        ++mw->map.backboneHoles;
    }
    for (int i = 0; i < mw->map.iconCount; ++i)
        if (mw->map.icons[i]) {
            mw->map.icons[i]->erase(w);
            delete mw->map.icons[i];
            mw->map.icons[i] = nullptr;
            ++mw->map.iconHoles;
        }
    Pixmap old = w->core.background_pixmap;
    if (old != XtUnspecifiedPixmap && old != None) {
        // The widget is told to let go of the pixmap before it is freed, so that its Core record
        // does not keep the id of a freed pixmap.
        XtVaSetValues(w, XtNbackgroundPixmap, XtUnspecifiedPixmap, nullptr);
        XFreePixmap(XtDisplay(w), old);
    }
}

XtPointer QzmapGetUserData(Widget w, int handle) {
    if (!isMapWidget(w)) return nullptr;
    MapW mw = mapOf(w);
    if (IconC* ic = mwIconFor(mw, handle)) return ic->userData;
    if (ConnC* cc = mwConnFor(mw, handle)) return cc->userData;
    // Null is also what a symbol added with null user data gives, so this answer alone does not
    // prove that the handle is stale.
    return nullptr;
}

Cursor QzmapGetIconCursor(Widget w, int handle) {
    if (!isMapWidget(w)) return 0;
    IconC* ic = mwIconFor(mapOf(w), handle);
    return ic ? ic->dragCursor : 0;
}

namespace {

// The outline relative to the icon centre, from the toolkit allocator.
int outlineForDrag(const IconShape* shape, int radius, XPoint** points, XArc** arcs) {
    *points = nullptr;
    *arcs = nullptr;
    // Kind 0 is an arc list and other kinds are polygons, so one of the two outputs is set and the
    // other stays null. The offset of -radius moves the outline's box from the origin to lie
    // around the centre.
    if (shape->kind == 0) {
        XArc* a = shape->scaledArcs(radius, -radius, -radius);
        // The scaled array comes from new[] and must be released with delete[], so it is copied
        // into XtCalloc memory, which the receiver can release with XtFree. An empty outline still
        // asks for room for one entry.
        XArc* out = reinterpret_cast<XArc*>(XtCalloc(shape->count ? shape->count : 1, sizeof(XArc)));
        if (!out) {
            delete[] a;
            return -1;
        }
        memcpy(out, a, sizeof(XArc) * shape->count);
        delete[] a;
        *arcs = out;
    } else {
        XPoint* p = shape->scaledPoints(radius, -radius, -radius);
        XPoint* out = reinterpret_cast<XPoint*>(XtCalloc(shape->count ? shape->count : 1, sizeof(XPoint)));
        if (!out) {
            delete[] p;
            return -1;
        }
        memcpy(out, p, sizeof(XPoint) * shape->count);
        delete[] p;
        *points = out;
    }
    return 0;
}

}  // namespace

int QzmapGetDragImage(Widget w, int handle, QzmapDragImage* image) {
    if (!isMapWidget(w)) return static_cast<int>(qzmapBadIcon);
    MapW mw = mapOf(w);
    IconC* ic = mwIconFor(mw, handle);
    if (!ic) return static_cast<int>(qzmapBadIcon);
    // A drag image needs a picture, so an icon added with type 0 has none and gives -1.
    if (!image || !ic->type || !ic->shape) return -1;
    // The image is made at the map's current radius, which also sets the label's place below the
    // icon and the font chosen for it.
    int r = mw->map.mapRadius;
    Pixmap pic = 0, mask = 0;
    int size = 0;
    if (mwIconTypePicture(ic->type, r, &pic, &mask, &size) != 0) return -1;
    image->bitmap = pic;
    image->mask = mask;
    image->interior = mw->map.symbolInteriorColor;
    image->edge = mw->map.symbolEdgeColor;
    if (ic->status >= 0 && ic->status <= 9) image->status = mwVisibleFill(XtDisplay(w), mwStatusColor(mw, ic->status));
    image->count = ic->shape->count;
    image->size = size;
    if (outlineForDrag(ic->shape, r, &image->points, &image->arcs) != 0) return -1;
    const char* text = ic->label ? ic->label : "";
    // This copy comes from strdup and is released with free, unlike the outline. An icon without a
    // label gets an empty string, not null.
    image->label = strdup(text);
    if (!image->label) return -1;
    // An empty label leaves the label position and box as the caller set them.
    if (*text) {
        XFontSet fs = QzmapFontForLabel(w, r, text);
        mw->map.currentFontSet = fs;
        LabelMetrics m = mwLabelMetrics(fs, text);
        // Positions are relative to the icon's centre. With radius 20 and a label 51 wide, 14 high
        // and an inkBottom of 3, the text starts at -25 with its baseline at 34, and the box
        // starts at (-27, 22) and measures 54 by 15.
        image->labelX = -(m.width / 2);
        image->labelY = r + m.height;
        image->labelBoxX = image->labelX - 2;
        image->labelBoxY = image->labelY + m.inkBottom - m.height - 1;
        image->labelBoxWidth = m.width + 3;
        image->labelBoxHeight = m.height + 1;
    }
    image->labelColor = mw->map.labelColor;
    image->labelBackground = mw->map.labelBackground;
    return 0;
}

Boolean QzmapIsMoving(Widget w) { return isMapWidget(w) ? mapOf(w)->map.moving : False; }

void QzmapSuspendDrawing(Widget w, Boolean suspend) {
    // Only the flag changes: clearing it does not draw what was added or changed in the meantime.
    if (isMapWidget(w)) mapOf(w)->map.drawingSuspended = suspend;
}

int QzmapSetMapSize(Widget w, Dimension width, Dimension height) {
    if (!isMapWidget(w)) return 0;
    MapW mw = mapOf(w);
    Dimension gw = 0, gh = 0;
    // The parent decides on the size. A compromise, XtGeometryAlmost, counts as a refusal here,
    // and then none of the map's own sizes change.
    if (XtMakeResizeRequest(w, width, height, &gw, &gh) != XtGeometryYes) return 0;
    // While the map is both scrolled and zoomed, these sizes are left alone although the resize
    // was granted, and the call still returns 1.
    if (!(mw->map.scrolling && mw->map.zoomFactor != 0.0f)) {
        mw->map.mapWidth = mw->map.unzoomedWidth = mw->map.mapAreaWidth = width;
        mw->map.mapHeight = mw->map.unzoomedHeight = mw->map.mapAreaHeight = height;
    }
    return 1;
}

XRectangle QzmapGetTitleExtents(Widget w) {
    if (!isMapWidget(w)) return XRectangle{0, 0, 0, 0};
    return mapOf(w)->map.titleExtents;
}

XFontSet QzmapFontForLabel(Widget w, int radius, const char* label) {
    MapW mw = mapOf(w);
    XFontSet byClass[5] = {nullptr, mw->map.smallFont, mw->map.size10Font, mw->map.size20Font, mw->map.size30Font};
    // The radius sets the largest font to try: up to 4 the small one, up to 9 size10Font, up to 14
    // size20Font and above that size30Font.
    int cls = radius <= 4 ? 1 : radius <= 9 ? 2 : radius <= 14 ? 3 : 4;
    const char* text = label ? label : "";
    int len = static_cast<int>(strlen(text));
    for (; cls > 1; --cls) {
        if (!byClass[cls]) continue;
        // A label must stay narrower than twice the icon's diameter. At radius 20 the limit is 80
        // pixels: a label 95 wide in size30Font and 70 in size20Font gets size20Font. Missing
        // fonts are passed over.
        if (XmbTextEscapement(byClass[cls], text, len) < 4 * radius) return byClass[cls];
    }
    // The small font is the last resort and is returned without a width test, so a long label can
    // still be wider than the limit.
    return byClass[1];
}
