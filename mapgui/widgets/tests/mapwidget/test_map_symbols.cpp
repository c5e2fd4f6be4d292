// The map widget's symbols: handles and slot reuse, error values, the class
// tables, and what each kind of symbol paints, checked pixel by pixel.
#include "MapFixture.h"

#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace maptest;

namespace {

// Checks the map widget's symbols on two levels. The Symbols tests call the add, set and remove
// functions and compare the handles, error values and stored records, which they reach through
// mapOf(), mwIconFor(), mwConnFor() and mwBackboneFor(). The Paint tests change a symbol on a
// realized map and compare single pixels with the expected colours. A handle is a kind bit plus a
// slot number counted from 1, so I + 1 is the first icon and C + 1 the first connection. Shapes,
// connection types and icon types are registered with the widget class and not with one map, so
// tests must not assume those tables start empty.
const int I = static_cast<int>(mwIconBit), C = static_cast<int>(mwConnBit), B = static_cast<int>(mwBackboneBit);
// The three values are cast to int because the functions return int. They answer a handle, or a
// connection type, that does not fit the call; other refusals, such as an unknown shape, a full
// table or the wrong kind of backbone, answer -1.
const int badIcon = static_cast<int>(qzmapBadIcon), badConn = static_cast<int>(qzmapBadConnection),
          badBackbone = static_cast<int>(qzmapBadBackbone);

// Shape -1 gives the square outline and type 0 no picture, so the pixel at the centre shows the
// status colour. The default flag kConnectable matters: without it on both icons, a line between
// them is not drawn.
int addIcon(Widget m, int x, int y, int flags = kConnectable, int status = 2, const char* label = nullptr,
            XtPointer data = nullptr, Boolean shadow = False) {
    return QzmapAddIcon(m, -1, 0, x, y, shadow, flags, status, label, data);
}

using Symbols = MapTest;

void noCallback(Widget, XtPointer, XtPointer) {}

// Xt keeps a widget class's resource names and classes as permanent quarks,
// pointing at the class's own strings, and libX11's look-up of a name
// compares that name's whole length against a stored one of the same hash:
// "multipleSelectionCallback" was once compared, 25 bytes, against the
// 24-byte literal "singleSelectionCallback" (an overflow the sanitizer saw
// when the submap window added its callbacks). Every stored name must be
// readable as far as any resource name of the class is long, and every
// callback the submap window adds by name must be found.
TEST_F(Symbols, CallbacksAreAddedByNameAndTheStoredNamesReadWhole) {
    Widget m = makeMap();
    for (const char* name :
         {"resizeCallback", "singleSelectionCallback", "multipleSelectionCallback", "dragCallback", "popupCallback"}) {
        // A copy of its own, as a caller's name is: never the stored string.
        char asked[64];
        std::snprintf(asked, sizeof asked, "%s", name);
        XtAddCallback(m, asked, noCallback, nullptr);
        EXPECT_EQ(XtCallbackHasSome, XtHasCallbacks(m, asked)) << name;
        // Xt removes a callback by matching both procedure and client data, so the pair has to be
        // the one that was added.
        XtRemoveCallback(m, asked, noCallback, nullptr);
    }
    XtResourceList list = nullptr;
    Cardinal count = 0;
    // The list is a copy that the caller must release with XtFree. The class has to be initialized
    // first, as makeMap() has done, or the superclass resources would be absent from it.
    XtGetResourceList(QzmapWidgetClass, &list, &count);
    // The map widget's own 53 after those of its superclass.
    ASSERT_GE(count, 53u);
    // The longest name has to be known before the second loop starts, since each stored name is
    // checked against it.
    size_t longest = 0;
    for (Cardinal i = 0; i < count; ++i)
        longest = std::max({longest, std::strlen(list[i].resource_name), std::strlen(list[i].resource_class)});
    for (Cardinal i = 0; i < count; ++i) {
        for (const char* stored : {list[i].resource_name, list[i].resource_class}) {
            ASSERT_NE(nullptr, stored);
#if defined(__SANITIZE_ADDRESS__)
            // What a look-up of the longest name would read from this one.
            EXPECT_EQ(nullptr, __asan_region_is_poisoned(const_cast<char*>(stored), longest + 1)) << stored;
#endif
        }
    }
    XtFree(reinterpret_cast<char*>(list));
}

TEST_F(Symbols, HandlesStartAtSlotOneAndReuseTheLowestFreeSlot) {
    Widget m = makeMap();
    // The initializers run from left to right, so a, b and c take slots 1, 2 and 3 in that order.
    int a = addIcon(m, 50, 50), b = addIcon(m, 150, 50), c = addIcon(m, 250, 50);
    EXPECT_EQ(I + 1, a);
    EXPECT_EQ(I + 2, b);
    EXPECT_EQ(I + 3, c);
    EXPECT_EQ(C + 1, QzmapAddConnection(m, plainLine(), a, b, False, 0, 2, nullptr, nullptr));
    EXPECT_EQ(B + 1, QzmapAddRingBackbone(m, 300, 300, 50, nullptr));

    EXPECT_EQ(0, QzmapRemove(m, b));
    // Slot 2 is the lowest free one, so it is filled before a fourth slot is opened. A handle kept
    // after its symbol is removed can therefore come to mean a new symbol.
    EXPECT_EQ(I + 2, addIcon(m, 150, 80));
    QzmapRemoveAll(m);
    EXPECT_EQ(3, mapOf(m)->map.iconCount);  // the counts stay; the slots are reused
    EXPECT_EQ(I + 1, addIcon(m, 10, 10));
    EXPECT_EQ(B + 1, QzmapAddRingBackbone(m, 300, 300, 50, nullptr));
    EXPECT_EQ(0, QzmapRemove(m, B + 1));
    EXPECT_EQ(B + 1, QzmapAddRingBackbone(m, 300, 300, 60, nullptr));
}

TEST_F(Symbols, InvalidHandlesAnswerErrorValuesAndChangeNothing) {
    Widget m = makeMap();
    // Only the address of token is used: user data is handed back as the same pointer.
    int token = 7;
    int a = addIcon(m, 50, 50, kConnectable, 2, "a", &token), b = addIcon(m, 150, 50);
    int c1 = QzmapAddConnection(m, plainLine(), a, b, False, 0, 2, nullptr, &token);
    QzmapAddConnection(m, plainLine(), b, a, False, 0, 2, nullptr, nullptr);
    int gone = addIcon(m, 250, 50);
    QzmapRemove(m, gone);

    EXPECT_EQ(&token, QzmapGetUserData(m, a));
    EXPECT_EQ(&token, QzmapGetUserData(m, c1));
    // In order: no handle, a negative one, a slot never filled, a removed icon, a backbone in an
    // empty table, a slot number too large for 16 bits, and slot 0, which is never given out.
    for (int h : {0, -1, C + 5, gone, B + 1, I + 0x10000, I})
        EXPECT_EQ(nullptr, QzmapGetUserData(m, h)) << std::hex << h;

    // The calls run one after another while the array is being filled, before the first
    // comparison. All of them have therefore been refused by the time the connection count is
    // checked below.
    struct Case {
        const char* what;
        int got, want;
    } cases[] = {
        {"type 0", QzmapAddConnection(m, 0, a, b, False, 0, 2, nullptr, nullptr), badConn},
        {"type past the table", QzmapAddConnection(m, 9999, a, b, False, 0, 2, nullptr, nullptr), badConn},
        {"from not an icon", QzmapAddConnection(m, plainLine(), c1, b, False, 0, 2, nullptr, nullptr), badIcon},
        {"to neither", QzmapAddConnection(m, plainLine(), a, C + 1, False, 0, 2, nullptr, nullptr), badIcon},
        {"to a missing backbone", QzmapAddConnection(m, plainLine(), a, B + 1, False, 0, 2, nullptr, nullptr),
         badBackbone},
        {"move a connection", QzmapMoveIcon(m, c1, 1, 1), badIcon},
        {"status of removed", QzmapSetStatus(m, gone, 3), badIcon},
        {"select backbone handle", QzmapSetSelected(m, B + 1, 1), badIcon},
        {"label of 0", QzmapSetLabel(m, 0, "x"), badIcon},
        {"shadow of -1", QzmapSetShadow(m, -1, True), badIcon},
        {"connection bad type", QzmapSetSymbolType(m, c1, -1, 0), badConn},
        {"icon unknown shape", QzmapSetSymbolType(m, a, 4711, 0), -1},
        {"icon unknown type", QzmapSetSymbolType(m, a, -1, 4711), -1},
        {"add with unknown shape", QzmapAddIcon(m, 4711, 0, 1, 1, False, 0, 0, nullptr, nullptr), -1},
        {"add with shape -5", QzmapAddIcon(m, -5, 0, 1, 1, False, 0, 0, nullptr, nullptr), -1},
        {"ring on an icon", QzmapSetRingBackbone(m, a, 1, 1, 1), badBackbone},
        {"bus on a connection", QzmapSetBusBackbone(m, c1, 1, 1, 1, 1.0f, 1, 0), badBackbone},
        {"remove nonsense", QzmapRemove(m, 12345), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, c.got) << c.what;
    EXPECT_EQ(0, QzmapGetIconCursor(m, a));  // no icon type
    EXPECT_EQ(0, QzmapGetIconCursor(m, c1));
    QzmapDragImage img;
    EXPECT_EQ(badIcon, QzmapGetDragImage(m, c1, &img));
    EXPECT_EQ(-1, QzmapGetDragImage(m, a, &img));  // no icon type
    // The two connections made at the start are still the only ones: a refused add takes no slot.
    EXPECT_EQ(2, mapOf(m)->map.connCount);
}

TEST_F(Symbols, ConnectionsEndOnBackbonesAndGoWithTheirIcons) {
    Widget m = makeMap();
    int a = addIcon(m, 200, 100), b = addIcon(m, 300, 100);
    int ring = QzmapAddRingBackbone(m, 100, 100, 50, nullptr);
    int toRing = QzmapAddConnection(m, plainLine(), a, ring, False, 0, 2, nullptr, nullptr);
    ASSERT_EQ(C + 1, toRing);
    ConnC* cc = mwConnFor(mapOf(m), toRing);
    // The ring's centre is (100, 100) with radius 50 and the icon lies straight to its right, so
    // the line ends at 100 + 50 = 150 on the circle, not at the centre.
    EXPECT_EQ(150, cc->x2);
    EXPECT_EQ(100, cc->y2);
    int ab = QzmapAddConnection(m, plainLine(), a, b, False, 0, 2, nullptr, nullptr);
    // Each icon lists the connections that end on it: here the one to the ring and the one to b.
    EXPECT_EQ(2, mwIconFor(mapOf(m), a)->connections.length());
    // An icon leaves with its connections: none keeps a pointer to it.
    EXPECT_EQ(0, QzmapRemove(m, a));
    EXPECT_EQ(nullptr, QzmapGetUserData(m, toRing));
    EXPECT_EQ(nullptr, mwConnFor(mapOf(m), ab));
    // Removing a also took the shared connection out of the list of b, which would otherwise keep
    // a pointer to a deleted record.
    EXPECT_EQ(0, mwIconFor(mapOf(m), b)->connections.length());
    // A backbone takes the connections that end on it.
    int c = addIcon(m, 200, 300);
    int toRing2 = QzmapAddConnection(m, plainLine(), c, ring, False, 0, 2, nullptr, nullptr);
    QzmapRemove(m, ring);
    EXPECT_EQ(nullptr, mwConnFor(mapOf(m), toRing2));
    EXPECT_EQ(0, mwIconFor(mapOf(m), c)->connections.length());
}

TEST_F(Symbols, BackboneEndsFaceTheIcon) {
    Backbone bus;
    bus.kind = 1;
    // Two points for each of three horizontal runs, at heights 50, 150 and 250, joined into one
    // serpentine.
    XPoint pts[6] = {{0, 50}, {300, 50}, {300, 150}, {0, 150}, {0, 250}, {300, 250}};
    bus.points = new XPoint[6];
    memcpy(bus.points, pts, sizeof pts);
    bus.segmentCount = 3;
    // The run chosen is the last one at or above the icon, not the nearest: 149 gives 50 although
    // 150 is one pixel away, while 150 gives 150. An icon above all runs, as at 20, takes the
    // first. The x of the end is the icon's own, 77.
    struct {
        int iy, want;
    } rows[] = {{200, 150}, {20, 50}, {300, 250}, {150, 150}, {149, 50}};
    for (auto r : rows) {
        int x2 = 0, y2 = 0;
        ConnC::backboneEnd(&bus, 77, r.iy, &x2, &y2);
        EXPECT_EQ(77, x2);
        EXPECT_EQ(r.want, y2) << r.iy;
    }
    Backbone ring;
    ring.x = ring.y = 100;
    ring.radius = 50;
    int x2, y2;
    // On a ring the end is where the line from the centre to the icon cuts the circle: to the
    // right at (150, 100), straight up at (100, 50).
    ConnC::backboneEnd(&ring, 200, 100, &x2, &y2);
    EXPECT_EQ(150, x2);
    EXPECT_EQ(100, y2);
    ConnC::backboneEnd(&ring, 100, 0, &x2, &y2);
    EXPECT_EQ(100, x2);
    EXPECT_EQ(50, y2);
}

TEST_F(Symbols, BusSerpentineAndBackboneSetters) {
    Widget m = makeMap();
    int bus = QzmapAddBusBackbone(m, 10, 50, 200, 40.5f, 3, 0, nullptr);
    Backbone* b = mwBackboneFor(mapOf(m), bus);
    ASSERT_NE(nullptr, b);
    // Each height is counted from the start and then cut to a whole number: 50 + 40.5 gives 90,
    // and 50 + 2 x 40.5 gives 131. Adding 40.5 to the already cut 90 would give 130 instead.
    int want[6][2] = {{10, 50}, {210, 50}, {210, 90}, {10, 90}, {10, 131}, {210, 131}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(want[i][0], b->points[i].x) << i;
        EXPECT_EQ(want[i][1], b->points[i].y) << i;
    }
    // A bus handle is a valid backbone but of the wrong kind, so the answer is -1 and the bus
    // keeps its position. A handle that is no backbone at all answers badBackbone, as below.
    EXPECT_EQ(-1, QzmapSetRingBackbone(m, bus, 1, 2, 3));
    EXPECT_EQ(10, b->x);
    EXPECT_EQ(badBackbone, QzmapSetRingBackbone(m, I + 1, 1, 2, 3));
    // Zero segments is accepted and leaves the bus without a point array, so code that reads
    // points must look at segmentCount first.
    EXPECT_EQ(0, QzmapSetBusBackbone(m, bus, 0, 0, 10, 1.0f, 0, 0));
    EXPECT_EQ(0, b->segmentCount);
    EXPECT_EQ(nullptr, b->points);
    int ring = QzmapAddRingBackbone(m, 1, 1, 1, nullptr);
    EXPECT_EQ(-1, QzmapSetBusBackbone(m, ring, 0, 0, 10, 1.0f, 2, 0));
    EXPECT_EQ(0, QzmapSetRingBackbone(m, ring, 5, 6, 7));
    EXPECT_EQ(7, mwBackboneFor(mapOf(m), ring)->radius);
}

TEST_F(Symbols, ClassTablesGrowByTenAndRefuseNothingValid) {
    QzmapClassPart& cls = QzmapClassRec.map_class;
    // The returned type number counts from 1, so its record is at connTypes[first - 1].
    int first = QzmapRegisterConnType("x", LineOnOffDash, 2, 0, 2, "\4\4");
    while (cls.connTypeCount < 10) QzmapRegisterConnType("x", LineSolid, 0, 0, 0, nullptr);
    // Ten entries just fill the first block; the eleventh registration makes the table grow to 20.
    EXPECT_EQ(10, cls.connTypeCapacity);
    EXPECT_EQ(11, QzmapRegisterConnType("x", LineSolid, 0, 0, 0, nullptr));
    EXPECT_EQ(20, cls.connTypeCapacity);
    ConnType* dashed = cls.connTypes[first - 1];
    EXPECT_EQ(2, dashed->dashCount);
    ASSERT_NE(nullptr, dashed->dashList);
    EXPECT_EQ(4, dashed->dashList[1]);
    // The dash list is kept only with a dashed style.
    EXPECT_EQ(nullptr, cls.connTypes[QzmapRegisterConnType("x", LineSolid, 1, 0, 2, "\4\4") - 1]->dashList);
    // The descriptor holds the extent, 2, and the number of points, 3; the coordinates run from -2
    // to 2 with y pointing up.
    QzmapShapeDesc open{1, 2, 3, nullptr};
    short tri[] = {0, 2, 2, -2, -2, -2};
    open.data = tri;
    int idx = QzmapRegisterShape("tri", &open);
    ASSERT_GT(idx, 0);  // "square" is shape 0
    IconShape* s = cls.shapes[idx];
    ASSERT_EQ(4, s->count);  // closed
    // Registration moves the points into a box from 0 to 4, turns y over and repeats the first
    // point at the end. (0, 2) becomes (0 + 2, 2 - 2) = (2, 0), and (2, -2) becomes (4, 4).
    short want[] = {2, 0, 4, 4, 0, 4, 2, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(want[i], s->data[i]) << i;
    EXPECT_STREQ("square", cls.shapes[0]->name);
}

TEST_F(Symbols, ATableRefusesItsSlotPastTheHandleRange) {
    Widget m = XtCreateWidget("map", QzmapWidgetClass, topLevel(), nullptr, 0);
    // Drawing is suspended, as the loop below would otherwise paint for every one of its 65535
    // icons.
    QzmapSuspendDrawing(m, True);
    int last = 0;
    for (int i = 0; i < 65535; ++i) last = addIcon(m, i % 600, i % 500);
    EXPECT_EQ(I + 65535, last);
    // The slot number has 16 bits in the handle. A slot of 65536 would spill into the bits above,
    // so the add is refused and the count stays where it was.
    EXPECT_EQ(-1, addIcon(m, 1, 1));
    EXPECT_EQ(65535, mapOf(m)->map.iconCount);
    QzmapRemove(m, I + 7);
    // A full table still takes a new icon once a slot is free: reuse is tried before growth.
    EXPECT_EQ(I + 7, addIcon(m, 1, 1));
    XtDestroyWidget(m);
}

TEST_F(Symbols, FontForLabelTriesSmallerClassesUntilTheLabelFits) {
    Widget m = XtVaCreateWidget("map", QzmapWidgetClass, topLevel(), XtVaTypedArg, "size30Font", XtRString, "10x20",
                                6, XtVaTypedArg, "size20Font", XtRString, "7x13", 5, XtVaTypedArg, "size10Font",
                                XtRString, "6x10", 5, XtVaTypedArg, "smallFont", XtRString, "5x7", 4, nullptr);
    MapW mw = mapOf(m);
    const char* label = "0123456789";  // 100 pixels in 10x20, 70 in 7x13
    EXPECT_EQ(100, XmbTextEscapement(mw->map.size30Font, label, 10));
    // The label may be about four times the given size wide. For 20 that is 80, so the 100 pixels
    // of 10x20 are too many and the 70 of 7x13 fit; for 26 the limit is 104 and the large font
    // stays.
    EXPECT_EQ(mw->map.size20Font, QzmapFontForLabel(m, 20, label));
    EXPECT_EQ(mw->map.size30Font, QzmapFontForLabel(m, 26, label));  // 100 < 104
    EXPECT_EQ(mw->map.smallFont, QzmapFontForLabel(m, 4, label));
    // The limit here is 48 pixels, while 29 characters in 5x7 need 145. When nothing fits, the
    // smallest font is the answer, never null.
    EXPECT_EQ(mw->map.smallFont, QzmapFontForLabel(m, 12, "a much longer label than fits"));
    // Two characters of 10x20 take 20 pixels and would fit the limit of 36, yet size10Font is
    // chosen: the size also decides which font is tried first.
    EXPECT_EQ(mw->map.size10Font, QzmapFontForLabel(m, 9, "ab"));
    XtDestroyWidget(m);
}

TEST_F(Symbols, AFontThatNamesNoFontFallsBackToFixed) {
    Widget m = XtVaCreateWidget("map", QzmapWidgetClass, topLevel(), XtVaTypedArg, "size30Font", XtRString,
                                "-no-such-font-*", 16, nullptr);
    XFontSet fs = mapOf(m)->map.size30Font;
    ASSERT_NE(nullptr, fs);
    XFontStruct** fonts;
    char** names;
    // The set must hold at least one real font, or measuring and drawing text with it would give
    // nothing.
    ASSERT_GT(XFontsOfFontSet(fs, &fonts, &names), 0);
    XFontSetExtents* e = XExtentsOfFontSet(fs);
    EXPECT_EQ(6, e->max_logical_extent.width);  // "fixed" is 6x13
    XtDestroyWidget(m);
}

// ---- painting --------------------------------------------------------------------

using Paint = MapTest;

TEST_F(Paint, StatusColoursFillTheOutlineAndBlackBecomesWhite) {
    Widget m = XtVaCreateManagedWidget("map", QzmapWidgetClass, topLevel(), "mapWidth", 600, "mapHeight", 300,
                                       "userShadows", False, XtVaTypedArg, "user1StatusColor", XtRString, "black",
                                       6, nullptr);
    realize(m);
    // The index is the status. The null stands for status 7, whose colour is set to black above
    // and is expected to show as white.
    const char* names[] = {"SkyBlue", "SkyBlue", "green", "yellow", "red", "wheat", "Green", nullptr, "#94940000d3d3",
                           "white"};
    // Centres 55 apart leave 15 pixels between outlines that are 40 wide, so no icon covers the
    // next.
    for (int s = 0; s <= 9; ++s) addIcon(m, 30 + 55 * s, 100, kConnectable, s);
    addIcon(m, 30, 200, kConnectable, 42);  // outside 0..9: drawn as unknown
    shot("status");
    for (int s = 0; s <= 9; ++s) {
        Pixel want = names[s] ? colour(names[s]) : white();
        EXPECT_EQ(want, pixelAt(m, 30 + 55 * s, 100)) << "status " << s;
    }
    EXPECT_EQ(colour("SkyBlue"), pixelAt(m, 30, 200));
    // The square outline of radius 20 is edged in black at the radius.
    EXPECT_EQ(black(), pixelAt(m, 30 + 55 * 2 + 20, 100));
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 30 + 55 * 2 + 22, 100));
}

// A status change repaints what its erasing cleared at once, as a full
// redraw would: the line under the icon and the icon drawn over it come
// back with it, before any event from the server is handled.
TEST_F(Paint, AStatusChangeRepaintsItsAreaAtOnceInTheOrderOfAFullRedraw) {
    Widget m = makeMap();
    // The first icon spans x 180 to 220 and the second 210 to 250, so they share a strip; the
    // third is far below, to give a line that leaves the first icon downwards.
    int a = addIcon(m, 200, 200), over = addIcon(m, 230, 200), below = addIcon(m, 200, 350);
    ASSERT_GT(QzmapAddConnection(m, plainLine(), a, below, False, 0, 2, nullptr, nullptr), 0);
    (void)over;
    settle();
    // Reads the pixel without calling settle(), so no Expose event has been dispatched in between.
    // XGetImage waits for the server's reply, by which time the drawing requests sent before it
    // have been carried out.
    auto unsettled = [&](int x, int y) {
        XImage* img = XGetImage(display(), mapOf(m)->map.drawWindow, x, y, 1, 1, AllPlanes, ZPixmap);
        Pixel p = img ? XGetPixel(img, 0, 0) : ~0UL;
        if (img) XDestroyImage(img);
        return p;
    };
    // One that nothing overlaps, a line from an earlier icon ending on it.
    int alone = addIcon(m, 450, 200), earlier = mwIconFor(mapOf(m), I + 1) ? I + 1 : 0;
    ASSERT_GT(QzmapAddConnection(m, plainLine(), earlier, alone, False, 0, 2, nullptr, nullptr), 0);
    settle();
    ASSERT_EQ(0, QzmapSetStatus(m, a, 4));
    ASSERT_EQ(0, QzmapSetStatus(m, alone, 3));
    // The points are chosen so that each shows one layer. x = 190 belongs to the changed icon
    // alone, 215 to both icons with the later on top, and y = 232 lies below the edge at 220,
    // where only the line can be. The points for the lone icon avoid y = 200, where its line runs.
    struct Case {
        const char* what;
        int x, y;
        Pixel want;
    } cases[] = {
        {"the changed icon's new fill", 190, 200, colour("red")},
        {"the later icon over it", 215, 200, colour("green")},
        {"the later icon's edge", 210, 200, black()},
        {"the line below it", 200, 232, black()},
        {"the background beside the line", 205, 232, colour("LightGrey")},
        {"the lone icon's new fill", 455, 205, colour("yellow")},
        {"the lone icon's edge", 470, 210, black()},
        {"the line reaching the lone icon", 425, 200, black()},
        {"the background beside the lone icon", 475, 210, colour("LightGrey")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, unsettled(c.x, c.y)) << c.what;
    shot("status-repaint");
}

TEST_F(Paint, SelectionSquareIsSixtyFourAtRadiusTwenty) {
    Widget m = makeMap();
    addIcon(m, 200, 200, kConnectable | iconSelected, 2);
    shot("selected");
    Pixel grey = colour("grey"), bg = colour("LightGrey");
    // The square covers 64 pixels, from 32 left of the centre to 31 right of it, so the far sides
    // are not symmetrical: +32 is already background.
    EXPECT_EQ(grey, pixelAt(m, 200 - 32, 200));
    EXPECT_EQ(bg, pixelAt(m, 200 - 33, 200));
    EXPECT_EQ(grey, pixelAt(m, 200 + 31, 200));
    EXPECT_EQ(bg, pixelAt(m, 200 + 32, 200));
    EXPECT_EQ(grey, pixelAt(m, 200, 200 - 32));
    EXPECT_EQ(bg, pixelAt(m, 200, 200 - 33));
    EXPECT_EQ(colour("green"), pixelAt(m, 200, 200));
    // Deselecting erases the square through the expose.
    QzmapSetSelected(m, I + 1, kConnectable);
    EXPECT_EQ(bg, pixelAt(m, 200 - 30, 200));
    EXPECT_EQ(colour("green"), pixelAt(m, 200, 200));
}

TEST_F(Paint, ShadowIsTheStippleOffsetByTen) {
    Widget m = XtVaCreateManagedWidget("map", QzmapWidgetClass, topLevel(), "mapWidth", 400, "mapHeight", 300,
                                       nullptr);
    realize(m);
    addIcon(m, 100, 100, kConnectable, 2, nullptr, nullptr, True);
    shot("shadow");
    Pixel bg = colour("LightGrey");
    // Right of the outline (x 80..120) and inside the shadow (x 90..130): a checkerboard.
    int blacks = 0, bgs = 0;
    for (int x = 123; x <= 128; ++x)
        for (int y = 112; y <= 113; ++y) {
            Pixel p = pixelAt(m, x, y);
            blacks += p == black();
            bgs += p == bg;
        }
    EXPECT_EQ(6, blacks);
    EXPECT_EQ(6, bgs);
    EXPECT_NE(pixelAt(m, 125, 112), pixelAt(m, 126, 112));
    EXPECT_NE(pixelAt(m, 125, 112), pixelAt(m, 125, 113));
    EXPECT_EQ(bg, pixelAt(m, 132, 112));
    // With userShadows off the same icon casts none.
    XtVaSetValues(m, "userShadows", False, nullptr);
    QzmapSetStatus(m, I + 1, 2);
    EXPECT_EQ(bg, pixelAt(m, 125, 112));
    EXPECT_EQ(bg, pixelAt(m, 126, 112));
}

TEST_F(Paint, LabelBoxSitsUnderTheIconWithInverseColoursWhenHighlighted) {
    Widget m = makeMap();
    int h = addIcon(m, 200, 100, kConnectable, 2, "AB");
    MapW mw = mapOf(m);
    // The font is asked for in the way the widget chooses it, so the expected box follows
    // whichever font is in use.
    XFontSet fs = QzmapFontForLabel(m, 20, "AB");
    LabelMetrics lm = mwLabelMetrics(fs, "AB");
    // The text is centred on the icon's x, and its baseline lies one text height below the
    // outline's lower edge, which is at 100 + 20.
    int textX = 200 - lm.width / 2, baseline = 100 + 20 + lm.height;
    int boxX = textX - 2, boxY = baseline - lm.height + lm.inkBottom - 1;
    shot("label");
    EXPECT_EQ(black(), pixelAt(m, boxX, boxY + 2));             // the outline, in the edge colour
    EXPECT_EQ(white(), pixelAt(m, boxX + 1, boxY + 1));         // labelBackground inside
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, boxX - 1, boxY + 2));
    // More than a few black pixels prove that text was drawn; an exact count would tie the test to
    // the font's glyphs.
    int inkBlack = 0;
    for (int x = textX; x < textX + lm.width; ++x)
        for (int y = baseline - lm.height + 2; y < baseline; ++y) inkBlack += pixelAt(m, x, y) == black();
    EXPECT_GT(inkBlack, 5);
    QzmapSetSelected(m, h, kConnectable | iconHighlighted);
    shot("label-highlighted");
    // The same point was white before: highlighting fills the box with the text colour.
    EXPECT_EQ(black(), pixelAt(m, boxX + 1, boxY + 1));  // labelColor box
    // Bounds reach down over the label.
    IconC* ic = mwIconFor(mw, h);
    // The bounds must take in the label, since an erase that stopped at the outline would leave
    // the label behind.
    EXPECT_GE(ic->bounds.y + ic->bounds.height, 100 + 20 + lm.height + 1 + 4);
}

TEST_F(Paint, LabelsFollowTheRadiusAndTheFlags) {
    Arg a[1];
    XtSetArg(a[0], const_cast<char*>("mapRadius"), 6);
    Widget m = makeMap(600, 500, a, 1);
    Pixel bg = colour("LightGrey");
    int plain = addIcon(m, 100, 100, kConnectable, 2, "Q");
    int sel = addIcon(m, 300, 100, kConnectable | iconSelected, 2, "Q");
    MapW mw = mapOf(m);
    EXPECT_EQ(bg, pixelAt(m, 100, 100 + 6 + 5));   // radius 6 < minLabelRadius 7: no label
    // A selected icon shows its label even when the radius is under the minimum.
    EXPECT_EQ(white(), pixelAt(m, 300 - 4, 100 + 6 + 3));  // the selected one shows it
    (void)plain;
    (void)sel;
    // The flags are set directly on the record, so the checks below test the choice of text
    // without any drawing.
    IconC* ic = mwIconFor(mw, plain);
    ic->flags = kConnectable | iconDecorated;
    EXPECT_STREQ("**Q**", ic->shownText());
    // Hiding wins over decorating: the result is an empty string, not a null pointer.
    ic->flags |= iconLabelHidden;
    EXPECT_STREQ("", ic->shownText());
    ic->flags = kConnectable | iconDecorated;
    // Called for its effect and not its result: it brings the stored decorated text in line with
    // the flags, and setLabel() then builds the new label in the same form.
    ic->shownText();
    ic->setLabel("Rr");
    EXPECT_STREQ("**Rr**", ic->decoratedLabel);
    ic->flags = kConnectable;
    ic->shownText();
    ic->setLabel("S");
    EXPECT_STREQ("S", ic->decoratedLabel);
}

TEST_F(Paint, ConnectionBandLineAndLabel) {
    Widget m = makeMap();
    int a = addIcon(m, 100, 300), b = addIcon(m, 300, 300);
    int c = QzmapAddConnection(m, plainLine(), a, b, False, iconSelected, 4, nullptr, nullptr);
    shot("connection");
    EXPECT_EQ(colour("red"), pixelAt(m, 200, 300));
    EXPECT_EQ(colour("grey"), pixelAt(m, 200, 303));
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 200, 306));
    ConnC* cc = mwConnFor(mapOf(m), c);
    // The band lies 5 pixels to either side of the line and repeats its first point to close the
    // polygon. That is why 303 is grey and 306 is background, and why a hit counts at 304 but not
    // at 306.
    int want[5][2] = {{100, 305}, {100, 295}, {300, 295}, {300, 305}, {100, 305}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i][0], cc->band[i].x);
        EXPECT_EQ(want[i][1], cc->band[i].y);
    }
    EXPECT_TRUE(cc->hitPoint(200, 304));
    EXPECT_FALSE(cc->hitPoint(200, 306));
    // Icons lie over the line ends.
    EXPECT_EQ(colour("green"), pixelAt(m, 110, 300));
    // The new flags replace iconSelected, so the grey band goes at the same time as the line
    // changes colour.
    QzmapSetSelected(m, c, iconHighlighted);
    EXPECT_EQ(white(), pixelAt(m, 200, 300));  // lineHighlightColor
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 200, 303));
    QzmapSetSelected(m, c, 0);
    QzmapSetStatus(m, c, 0);
    EXPECT_EQ(black(), pixelAt(m, 200, 300));  // status 0 takes upStatusLineColor
    QzmapSetLabel(m, c, "L");
    shot("connection-label");
    // The label box centred on the midpoint, below the line.
    XFontSet fs = QzmapFontForLabel(m, 20, "L");
    LabelMetrics lm = mwLabelMetrics(fs, "L");
    // The box around the label is 3 pixels wider and 1 higher than the text. It is centred on the
    // line's middle, x = 200, and starts below y = 300.
    int W = lm.width + 3, Bh = lm.height + 1;
    int textX = 200 - W / 2, baseline = 300 + Bh + 1;
    EXPECT_EQ(black(), pixelAt(m, textX - 2, baseline - lm.height + lm.inkBottom + 1));
    EXPECT_EQ(white(), pixelAt(m, textX - 1, baseline - lm.height + lm.inkBottom));
    // A bad type leaves the connection as it was, still drawn.
    EXPECT_EQ(badConn, QzmapSetSymbolType(m, c, 0, 0));
    EXPECT_EQ(black(), pixelAt(m, 150, 300));
}

TEST_F(Paint, BandsOfDiagonalAndPointConnections) {
    Widget m = makeMap();
    int a = addIcon(m, 100, 100), b = addIcon(m, 110, 110), d = addIcon(m, 100, 100);
    int c = QzmapAddConnection(m, plainLine(), a, b, False, 0, 2, nullptr, nullptr);
    ConnC* cc = mwConnFor(mapOf(m), c);
    // On a diagonal the offset is 5 along each axis, not 5 measured across the line: (100, 100)
    // gives (95, 105) and (105, 95), and the other end follows in the same way.
    int want[5][2] = {{95, 105}, {105, 95}, {115, 105}, {105, 115}, {95, 105}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i][0], cc->band[i].x);
        EXPECT_EQ(want[i][1], cc->band[i].y);
    }
    // Both icons share one position, so the line has no direction. The band is then built as for a
    // horizontal line, 5 above and 5 below, with x unchanged.
    int p = QzmapAddConnection(m, plainLine(), a, d, False, 0, 2, nullptr, nullptr);
    ConnC* pc = mwConnFor(mapOf(m), p);
    EXPECT_EQ(105, pc->band[0].y);
    EXPECT_EQ(95, pc->band[1].y);
    EXPECT_EQ(100, pc->band[0].x);
}

TEST_F(Paint, AConnectionWaitsForItsIconsToAllowIt) {
    Widget m = makeMap();
    // The first icon gets no flags, so the connection is created and has a handle but is neither
    // drawn nor hit.
    int a = addIcon(m, 100, 200, 0), b = addIcon(m, 300, 200);
    int c = QzmapAddConnection(m, plainLine(), a, b, False, 0, 4, nullptr, nullptr);
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 200, 200));
    EXPECT_FALSE(mwConnFor(mapOf(m), c)->hitPoint(200, 200));
    QzmapSetSelected(m, a, kConnectable);
    // The status stays 4; once both icons allow the line, setting it again brings the line onto
    // the screen.
    QzmapSetStatus(m, c, 4);
    EXPECT_EQ(colour("red"), pixelAt(m, 200, 200));
}

TEST_F(Paint, RingSerpentineAndHoldingArea) {
    Arg a[1];
    XtSetArg(a[0], const_cast<char*>("holdingFactor"), 2);
    Widget m = makeMap(600, 500, a, 1);
    addIcon(m, 560, 30);  // a map with symbols draws its holding line
    QzmapAddRingBackbone(m, 400, 200, 50, nullptr);
    QzmapAddBusBackbone(m, 10, 50, 200, 40.5f, 3, 0, nullptr);
    shot("backbones");
    Pixel bg = colour("LightGrey");
    EXPECT_EQ(black(), pixelAt(m, 450, 200));
    EXPECT_EQ(black(), pixelAt(m, 400, 150));
    // The ring is an outline, so its centre stays background.
    EXPECT_EQ(bg, pixelAt(m, 400, 200));
    struct {
        // The points on the bus take its three runs at 50, 90 and 131 and both joining pieces, on
        // the right at x = 210 and on the left at x = 10. The points off it lie between two runs
        // and beyond the end of the last.
        int x, y;
    } onBus[] = {{110, 50}, {210, 70}, {110, 90}, {10, 110}, {110, 131}}, offBus[] = {{110, 70}, {220, 131}};
    for (auto p : onBus) EXPECT_EQ(black(), pixelAt(m, p.x, p.y)) << p.x << "," << p.y;
    for (auto p : offBus) EXPECT_EQ(bg, pixelAt(m, p.x, p.y)) << p.x << "," << p.y;
    // Holding area: 2 x 20 + 1 = 41 pixels; its line at mapHeight - 41 + 1.
    EXPECT_EQ(41, mapOf(m)->map.holdingAreaHeight);
    // The line is at row 460 and one pixel thick, so rows 459 and 461 are background.
    EXPECT_EQ(black(), pixelAt(m, 300, 500 - 41 + 1));
    EXPECT_EQ(bg, pixelAt(m, 300, 500 - 41));
    EXPECT_EQ(bg, pixelAt(m, 300, 500 - 41 + 2));
}

TEST_F(Paint, AnEmptyMapDrawsOnlyItsTitle) {
    Widget m = XtVaCreateManagedWidget("map", QzmapWidgetClass, topLevel(), "mapWidth", 300, "mapHeight", 200,
                                       "mapTitle", "Backbone", nullptr);
    realize(m);
    shot("title");
    XRectangle t = QzmapGetTitleExtents(m);
    EXPECT_GT(t.width, 0);
    int ink = 0;
    // The scan covers the area in which the title is expected; as above, the number of black
    // pixels only has to show that something was written.
    for (int x = 5; x < 5 + t.width; ++x)
        for (int y = 0; y < t.height + 2; ++y) ink += pixelAt(m, x, y) == black();
    EXPECT_GT(ink, 10);
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 150, 150));
}

TEST_F(Paint, BackgroundPictureScaledToTheMapAreaOverAPlainHoldingArea) {
    Widget m = makeMap(200, 100);
    // A 100 x 50 picture: left half red, right half blue.
    Visual* vis = DefaultVisual(display(), DefaultScreen(display()));
    int depth = DefaultDepth(display(), DefaultScreen(display()));
    XImage* img = XCreateImage(display(), vis, depth, ZPixmap, 0, nullptr, 100, 50, 32, 0);
    // The buffer is allocated after the image, because XCreateImage works out bytes_per_line. It
    // must come from the malloc family, as XDestroyImage frees it together with the image.
    img->data = static_cast<char*>(calloc(img->bytes_per_line * 50, 1));
    Pixel red = colour("red"), blue = colour("blue");
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) XPutPixel(img, x, y, x < 50 ? red : blue);
    XtVaSetValues(m, "backgroundGraphics", img, "holdingFactor", 1, nullptr);
    shot("background");
    // Map area 100 - 21 = 79 rows of picture, the rest map background.
    EXPECT_EQ(red, pixelAt(m, 10, 10));
    // The picture is stretched from 100 x 50 to 200 x 79, so its colour border moves from x = 50
    // to x = 100: column 99 is the last red one and 100 the first blue. Row 78 is the last row of
    // the picture.
    EXPECT_EQ(red, pixelAt(m, 99, 70));
    EXPECT_EQ(blue, pixelAt(m, 100, 10));
    EXPECT_EQ(blue, pixelAt(m, 199, 78));
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 50, 90));
    EXPECT_EQ(black(), pixelAt(m, 50, 80));  // the holding line
    // A failure of some other request in the program does not stop drawing.
    qzwErrorTreat = 1;
    addIcon(m, 150, 40);
    // A width and height of 0 mean the whole window, and the last argument asks for an Expose
    // event, so the map is repainted completely.
    XClearArea(display(), XtWindow(m), 0, 0, 0, 0, True);
    EXPECT_EQ(colour("green"), pixelAt(m, 150, 40));
    EXPECT_EQ(1, qzwErrorTreat);
    qzwErrorTreat = 0;
    // The picture is taken away from the widget before it is destroyed, so that no later repaint
    // can read freed memory.
    XtVaSetValues(m, "backgroundGraphics", nullptr, nullptr);
    QzmapRemoveAll(m);
    XClearArea(display(), XtWindow(m), 0, 0, 0, 0, True);
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 10, 10));
    XDestroyImage(img);
}

TEST_F(Paint, RemovingAndMovingRepaintWhatLayBelow) {
    Widget m = makeMap();
    int a = addIcon(m, 100, 100), b = addIcon(m, 300, 100);
    int c = QzmapAddConnection(m, plainLine(), a, b, False, 0, 4, nullptr, nullptr);
    // This icon spans y 90 to 130 and so lies across the old line at y = 100. Erasing that line
    // cuts into the icon, which then has to be painted again.
    int under = addIcon(m, 200, 110, kConnectable, 4);
    EXPECT_EQ(0, QzmapMoveIcon(m, b, 300, 300));
    shot("moved");
    // After the move the line runs from (100, 100) to (300, 300) and passes through (200, 200).
    EXPECT_EQ(colour("red"), pixelAt(m, 200, 200));  // the line follows
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 300, 100));
    EXPECT_EQ(colour("red"), pixelAt(m, 200, 110));  // the icon the old line crossed
    QzmapRemove(m, c);
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 200, 200));
    QzmapRemove(m, under);
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 200, 110));
}

TEST_F(Paint, HitTestsOfIcons) {
    Widget m = makeMap();
    // A shape made of arcs: extent 10 and one full circle, with angles in 64ths of a degree as X
    // counts them. At radius 20 the scale is 2, so the circle's rectangle from 5 to 15 reaches 10
    // pixels from the centre; 9 hits and 11 misses.
    QzmapShapeDesc arcs{0, 10, 1, nullptr};
    short arc[] = {5, 5, 10, 10, 0, 360 * 64};
    arcs.data = arc;
    int shape = QzmapRegisterShape("dot", &arcs);
    int framed = QzmapAddIcon(m, -1, 0, 100, 100, False, kConnectable | iconFramed, 2, nullptr, nullptr);
    int plain = QzmapAddIcon(m, -1, 0, 300, 100, False, kConnectable, 2, nullptr, nullptr);
    int dot = QzmapAddIcon(m, shape, 0, 300, 300, False, kConnectable, 2, nullptr, nullptr);
    int hidden = QzmapAddIcon(m, -1, 0, 100, 300, False, iconHidden, 2, nullptr, nullptr);
    MapW mw = mapOf(m);
    IconC *f = mwIconFor(mw, framed), *p = mwIconFor(mw, plain), *d = mwIconFor(mw, dot), *h = mwIconFor(mw, hidden);
    shot("hits");
    // iconFramed makes the whole bounds sensitive. The plain icon at the same offset is tested
    // against its outline, which ends at 20.
    EXPECT_TRUE(f->hitPoint(100 + 25, 100 + 25));  // inside the bounds, outside the outline
    EXPECT_FALSE(p->hitPoint(300 + 25, 100 + 25));
    EXPECT_TRUE(p->hitPoint(300 + 19, 100 - 19));
    // The bounds' right and bottom edges count as inside.
    EXPECT_TRUE(f->hitPoint(f->bounds.x + f->bounds.width, f->bounds.y + f->bounds.height));
    EXPECT_FALSE(f->hitPoint(f->bounds.x + f->bounds.width + 1, f->bounds.y));
    // An arc outline hits within its enclosing rectangle (the middle half).
    EXPECT_TRUE(d->hitPoint(300 - 9, 300 - 9));
    EXPECT_FALSE(d->hitPoint(300 - 11, 300));
    EXPECT_FALSE(h->hitPoint(100, 300));
    Region everything = XCreateRegion();
    XRectangle all = {0, 0, 600, 500};
    XUnionRectWithRegion(&all, everything, everything);
    // Unlike the hit by a point above, the test against a region also answers for a hidden icon.
    EXPECT_EQ(RectangleIn, h->hitRegion(everything));
    XDestroyRegion(everything);
    // After a move the bounds are empty until the next draw.
    QzmapSuspendDrawing(m, True);
    QzmapMoveIcon(m, plain, 400, 400);
    EXPECT_EQ(0, p->bounds.width);
    // The hit still works with empty bounds, because a plain icon is tested by its outline at the
    // new position.
    EXPECT_TRUE(p->hitPoint(400, 400));
}

TEST_F(Paint, MetaConnOutlineFillsOnlyItsFirstTwelvePoints) {
    Widget m = makeMap();
    QzmapAddIcon(m, -3, 0, 200, 200, False, kConnectable, 4, nullptr, nullptr);
    QzmapAddIcon(m, -4, 0, 350, 200, False, kConnectable, 4, nullptr, nullptr);
    shot("metaconn");
    // Radius 20 over extent 5: scale 4. Point (0, 0) of the shape is the centre.
    EXPECT_EQ(black(), pixelAt(m, 200, 200));   // a dot
    // y points up in the shape, so -1 lies 4 pixels below the centre.
    EXPECT_EQ(black(), pixelAt(m, 200, 204));   // dot (0, -1)
    // 16 pixels to the left are 4 units, the middle of the box from -6 to -2.
    EXPECT_EQ(colour("red"), pixelAt(m, 200 - 16, 200));  // inside the left box (-6..-2)
    EXPECT_EQ(colour("red"), pixelAt(m, 350 - 16, 200));
    EXPECT_EQ(colour("LightGrey"), pixelAt(m, 350, 200 - 10));  // the "Conn" gap between its boxes
}

TEST_F(Paint, DragImageOfAnIconWithAType) {
    // Per-size files: sizes 16 and 32 under a base path.
    std::string base = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/mwicon";
    for (int s : {16, 32}) {
        char path[256];
        // Rows are padded to whole bytes: 2 x 16 = 32 bytes for size 16 and 4 x 32 = 128 for size
        // 32. Every bit is set, so the picture is a solid square.
        std::string bits(static_cast<size_t>(((s + 7) / 8) * s), '\xff');
        for (const char* role : {"p", "m"}) {
            // The size is written with two digits between base and role, as in "mwicon.16.p".
            snprintf(path, sizeof path, "%s.%02d.%s", base.c_str(), s, role);
            ASSERT_EQ(BitmapSuccess, XWriteBitmapFile(display(), path,
                                                      XCreateBitmapFromData(display(), DefaultRootWindow(display()),
                                                                            bits.data(), s, s),
                                                      s, s, -1, -1));
        }
    }
    unsigned char sizes[] = {16, 32};
    QzmapIconTypeDesc desc;
    desc.fileBase = const_cast<char*>(base.c_str());
    desc.numSizes = 2;
    desc.sizes = sizes;
    desc.cursorSize = 1;
    int type = QzmapRegisterIconType(display(), "Server", &desc);
    ASSERT_GT(type, 0);
    Widget m = makeMap();
    int h = QzmapAddIcon(m, -1, type, 200, 200, False, kConnectable, 4, "web", nullptr);
    shot("icon-type");
    EXPECT_NE(0u, QzmapGetIconCursor(m, h));
    // The 32 picture fills a 32 x 32 square in the edge colour over the red outline.
    EXPECT_EQ(black(), pixelAt(m, 200 - 15, 200 - 15));
    // 18 pixels from the centre is outside the picture, which reaches 16, but still inside the
    // outline, which reaches 20.
    EXPECT_EQ(colour("red"), pixelAt(m, 200 - 18, 200 - 18));
    QzmapDragImage img;
    // Filled with a value that is no answer, so the check below shows that the call writes the
    // field. What it writes is the status colour's pixel value, not the status number.
    img.status = 4711;
    ASSERT_EQ(0, QzmapGetDragImage(m, h, &img));
    EXPECT_EQ(32, img.size);
    EXPECT_EQ(colour("red"), img.status);
    // Four corners and the first one again; the coordinates are relative to the icon's centre.
    EXPECT_EQ(5, img.count);
    ASSERT_NE(nullptr, img.points);
    EXPECT_EQ(nullptr, img.arcs);
    EXPECT_EQ(-20, img.points[0].x);
    EXPECT_EQ(20, img.points[0].y);  // (-1, -1) flipped into the box
    EXPECT_STREQ("web", img.label);
    EXPECT_EQ(img.labelX - 2, img.labelBoxX);
    EXPECT_EQ(white(), img.labelBackground);
    // The caller owns the points and the label, and they come from different allocators: XtFree
    // for the points, free for the label.
    XtFree(reinterpret_cast<char*>(img.points));
    free(img.label);
    // The answer depends on the radius as well as the type: at 9 there is no drag image, although
    // the icon still has its type.
    XtVaSetValues(m, "mapRadius", 9, nullptr);
    EXPECT_EQ(-1, QzmapGetDragImage(m, h, &img));
    QzmapRemoveAll(m);
}

}  // namespace

namespace {

// A global, because an X error handler gets no client data.
int pixmapErrors = 0;
// The handler runs while Xlib is reading from the server and must not send requests of its own, so
// it just counts and sets the flag. The value it returns is ignored.
int flagPixmapFailures(Display*, XErrorEvent* e) {
    // As the program's handler does for a failed allocation.
    if (e->request_code == X_CreatePixmap) {
        ++pixmapErrors;
        qzwErrorTreat = 1;
    }
    return 0;
}

TEST_F(Paint, AFailedBackgroundPixmapShowsTheDialogAndTheMapStillDraws) {
    Widget m = makeMap(200, 100);
    addIcon(m, 100, 50);
    // A picture of a depth the server has no pixmaps for: the pixmap request fails.
    Visual* vis = DefaultVisual(display(), DefaultScreen(display()));
    // XCreateImage works in the client alone and accepts depth 7; the refusal comes later, when
    // the server is asked for a pixmap of that depth.
    XImage* img = XCreateImage(display(), vis, 7, ZPixmap, 0, nullptr, 200, 100, 8, 0);
    ASSERT_NE(nullptr, img);
    img->data = static_cast<char*>(calloc(img->bytes_per_line * 100, 1));
    XErrorHandler old = XSetErrorHandler(flagPixmapFailures);
    XtVaSetValues(m, "backgroundGraphics", img, nullptr);
    settle();
    // Errors arrive some time after their request. The sync brings them all in while this handler
    // is installed; without it a late one would reach the old handler.
    XSync(display(), False);
    XSetErrorHandler(old);
    EXPECT_EQ(1, pixmapErrors);
    EXPECT_EQ(0, qzwErrorTreat);  // cleared after the request
    ASSERT_EQ(1u, qzfake::callsTo("wsXmCreateErrorDialog").size());
    EXPECT_EQ("\"BadAlloc_Error_Dialog\"", qzfake::callsTo("wsXmCreateErrorDialog")[0].args[4]);
    // The star finds the dialog at any depth below the top level, so the test does not depend on
    // the shell in between.
    Widget dialog = XtNameToWidget(topLevel(), "*BadAlloc_Error_Dialog");
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(XtIsManaged(dialog));
    // A message box without a button answers null for it, so OK is the one way out that remains.
    EXPECT_EQ(nullptr, XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    EXPECT_EQ(nullptr, XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    shot("badalloc");
    // No pixmap is left set on the window after the failure, so the map goes on with its plain
    // background.
    EXPECT_EQ(XtUnspecifiedPixmap, m->core.background_pixmap);
    // OK destroys the dialog through the shield.
    callCallbacks(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON), XmNactivateCallback);
    // Xt destroys a widget in two phases, and the second may wait until the current dispatch is
    // over, so events are handled before the dialog is looked up again.
    settle();
    EXPECT_EQ(nullptr, XtNameToWidget(topLevel(), "*BadAlloc_Error_Dialog"));
    XClearArea(display(), XtWindow(m), 0, 0, 0, 0, True);
    EXPECT_EQ(colour("green"), pixelAt(m, 100, 50));
    XtVaSetValues(m, "backgroundGraphics", nullptr, nullptr);
    XDestroyImage(img);
}

}  // namespace
