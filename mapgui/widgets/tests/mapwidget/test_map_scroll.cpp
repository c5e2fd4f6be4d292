// Zoom and scrolling of the map widget in its scrolled window, the corner
// window, the sizes through creation, resize and set values, and the two
// map-widget creators.
#include "MapFixture.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>

#include "widgets/MainWin.h"

using namespace maptest;

namespace {

// Exercises a map widget inside a Motif scrolled window and compares bar places, map sizes and
// window positions with worked numbers. In the Scroll tests build() or the creators make the
// widgets, and the helpers work on the pointers build() leaves in the fixture, so they need it
// called first. Tests with exact bar numbers go through standardGeometry(), zoom() and pinParent()
// before mwUpdateScrollBars(), then read the result with state() or from the X server. The Sizes
// tests use the plain fixture and look at how creation, resizing and set values change the map's
// own sizes.
struct Scroll : MapTest {
    Widget map = nullptr, sw = nullptr, corner = nullptr;
    Main_win* owner = nullptr;

    // The map in its scrolled window as the submap window makes it, with an
    // owner whose corner sits unmapped beside it.
    void build(bool withOwner = true) {
        Widget form = XtVaCreateManagedWidget("view", xmFormWidgetClass, topLevel(), "width", 700, "height", 600,
                                              nullptr);
        map = CreateScrolledMapWidget(form, "net", 0, 600, 500);
        // A failed ASSERT returns from this function alone, and works only in a function returning
        // void, so build() must keep that return type.
        ASSERT_NE(nullptr, map);
        sw = XtParent(map);
        // With mappedWhenManaged off, the corner gets a window when realized but stays unmapped,
        // so cornerMapped() turns true only through an explicit mapping.
        corner = XtVaCreateManagedWidget("corner", xmDrawingAreaWidgetClass, form, "width", 15, "height", 15,
                                         "mappedWhenManaged", False, "rightAttachment", XmATTACH_FORM,
                                         "bottomAttachment", XmATTACH_FORM, nullptr);
        if (withOwner) {
            owner = new Main_win("net", 0, 0, 600, 500, nullptr);
            owner->corner = corner;
            // The owner is handed over after its corner is filled in, so the map never sees it
            // without one.
            XtVaSetValues(map, "storageData", owner, "fromMainWin", True, nullptr);
        }
        realize(map);
    }

    void TearDown() override {
        // Deleting a null pointer does nothing, so tests that skip build() or the owner need no
        // check here.
        delete owner;
        MapTest::TearDown();
    }

    Widget bar(const char* name) { return XtNameToWidget(sw, name); }

    struct BarState {
        Position x, y;
        Dimension width, height;
        int min, max, slider, value, page;
        bool managed;
    };
    // XtVaGetValues writes each value in the size of its resource, so the field types must stay as
    // they are: Position and Dimension are 16 bits wide, the scroll bar numbers are int.
    BarState state(Widget b) {
        BarState s{};
        XtVaGetValues(b, XmNx, &s.x, XmNy, &s.y, XmNwidth, &s.width, XmNheight, &s.height, XmNminimum, &s.min,
                      XmNmaximum, &s.max, XmNsliderSize, &s.slider, XmNvalue, &s.value, XmNpageIncrement, &s.page,
                      nullptr);
        s.managed = XtIsManaged(b);
        return s;
    }

    // Asks the server rather than Xt. The corner must be realized, or XtWindow gives no window to
    // ask about. A mapped corner under an unmapped ancestor is IsUnviewable and still counts as
    // mapped.
    bool cornerMapped() {
        XWindowAttributes a;
        XGetWindowAttributes(display(), XtWindow(corner), &a);
        return a.map_state != IsUnmapped;
    }

    // Puts the parts where the numbers below need them: a 620 x 520 scrolled
    // window, bars 17 pixels thick, the map's widget 600 x 500.
    void standardGeometry() {
        // 620 less a 17 pixel bar leaves 603, and 520 less 17 leaves 503: room for the 600 x 500
        // map with 3 pixels to spare each way.
        XtConfigureWidget(sw, sw->core.x, sw->core.y, 620, 520, 0);
        XtVaSetValues(bar("vbar"), XmNwidth, 17, nullptr);
        XtVaSetValues(bar("hbar"), XmNheight, 17, nullptr);
        XtConfigureWidget(map, 0, 0, 600, 500, 0);
        settle();
    }

    // The scrolled window shrinks itself around its children; the numbers
    // below are for a parent of 620 x 520 around a 600 x 500 map widget.
    void pinParent() {
        XtConfigureWidget(map, 0, 0, 600, 500, 0);
        // Written straight into the widget record, so no geometry request or resize procedure
        // runs. Call it right before mwUpdateScrollBars(), since a later layout may change the
        // size again.
        sw->core.width = 620;
        sw->core.height = 520;
    }

    void zoom(const char* factor, int width, int height, int zx = 0, int zy = 0) {
        // The factor travels as a string through Xt's converter, and its size counts the closing
        // null. Factor, sizes and offsets go in one call, so the widget gets them in a single set
        // values step. The sizes are the unzoomed ones: 600 at "2.0" becomes 1200.
        XtVaSetValues(map, XtVaTypedArg, "zoomFactor", XtRString, factor, strlen(factor) + 1, "mapWidth", width,
                      "mapHeight", height, "zoomX", zx, "zoomY", zy, nullptr);
        settle();
    }
};

TEST_F(Scroll, CreatorsNameTheScrolledWindowAfterTheMap) {
    build();
    EXPECT_STREQ("net", XtName(map));
    EXPECT_STREQ("netSW", XtName(sw));
    EXPECT_EQ(xmScrolledWindowWidgetClass, XtClass(sw));
    EXPECT_TRUE(XtIsManaged(sw));
    EXPECT_TRUE(XtIsManaged(map));
    // These three resources are one byte each, so the variables must be unsigned char. The local
    // named display hides the fixture's display() for the rest of this test.
    unsigned char policy = 0, visual = 0, display = 0;
    XtVaGetValues(sw, XmNscrollingPolicy, &policy, XmNvisualPolicy, &visual, XmNscrollBarDisplayPolicy, &display,
                  nullptr);
    EXPECT_EQ(XmAPPLICATION_DEFINED, policy);
    EXPECT_EQ(XmVARIABLE, visual);
    EXPECT_EQ(XmSTATIC, display);
    EXPECT_TRUE(mapOf(map)->map.scrolling);
    ASSERT_NE(nullptr, bar("hbar"));
    ASSERT_NE(nullptr, bar("vbar"));
    EXPECT_EQ(0, widgetArgCnt);
    EXPECT_EQ(2u, qzfake::callsTo("wsXmCreateScrollBar").size());
    // The recorded arguments are text, so a string argument is compared with its quotes.
    EXPECT_EQ("\"./nl_mwScrolling\"", qzfake::callsTo("wsXmCreateScrollBar")[0].args[0]);
}

TEST_F(Scroll, CreateMapWidgetTakesThePendingArgumentsAndNeverOverrunsThem) {
    // widgetArgs and widgetArgCnt are shared globals: the caller queues resources there, and the
    // creator adds its own, uses them all and sets the count back to 0.
    XtSetArg(widgetArgs[0], const_cast<char*>("mapRadius"), 12);
    widgetArgCnt = 1;
    // A null name becomes "map", and a width of 0 leaves the width to the resource default.
    Widget m = CreateMapWidget(topLevel(), nullptr, 3, 0, 240);
    EXPECT_STREQ("map", XtName(m));
    EXPECT_TRUE(XtIsManaged(m));
    EXPECT_EQ(0, widgetArgCnt);
    MapW mw = mapOf(m);
    EXPECT_EQ(12, mw->map.mapRadius);
    EXPECT_EQ(3, mw->map.holdingFactor);
    EXPECT_EQ(240, mw->map.mapHeight);
    EXPECT_EQ(600, mw->map.mapWidth);  // the resource default when no width is given
    // A full pending list: the creator's own arguments are left out, nothing is written past it.
    for (int i = 0; i < 20; ++i) XtSetArg(widgetArgs[i], const_cast<char*>("minLabelRadius"), 9);
    widgetArgCnt = 20;
    Widget full = CreateMapWidget(topLevel(), "full", 2, 50, 50);
    EXPECT_EQ(0, widgetArgCnt);
    EXPECT_EQ(9, mapOf(full)->map.minLabelRadius);
    // A name longer than the name buffer: the scrolled window's name is cut.
    std::string longName(120, 'n');
    Widget cut = CreateScrolledMapWidget(topLevel(), longName.c_str(), 0, 100, 100);
    // A short name gives "net" and "netSW", two characters apart; at the limit both come out at
    // 95.
    EXPECT_EQ(95u, strlen(XtName(cut)));
    EXPECT_EQ(95u, strlen(XtName(XtParent(cut))));
}

TEST_F(Scroll, ZoomTwoGivesTheBarsTheirPlacesAndMapsTheCorner) {
    build();
    standardGeometry();
    zoom("2.0", 600, 500);
    MapW mw = mapOf(map);
    EXPECT_EQ(1200, mw->map.mapWidth);
    EXPECT_EQ(1000, mw->map.mapHeight);
    EXPECT_EQ(600, mw->map.unzoomedWidth);
    pinParent();
    // The result tells which bars are needed: 0 for none, 1 for the vertical one alone, 3 for
    // both.
    EXPECT_EQ(3, mwUpdateScrollBars(map));
    settle();
    BarState v = state(bar("vbar")), h = state(bar("hbar"));
    shot("zoom2");
    EXPECT_TRUE(v.managed);
    // The vertical bar starts at 620 - 17 = 603 and ends above the horizontal one, at 520 - 17 =
    // 503. Its range is the zoomed height of 1000 and its slider the visible 500.
    EXPECT_EQ(603, v.x);
    EXPECT_EQ(503, v.height);
    EXPECT_EQ(1000, v.max);
    EXPECT_EQ(500, v.slider);
    EXPECT_EQ(500, v.page);
    EXPECT_TRUE(h.managed);
    EXPECT_EQ(503, h.y);
    EXPECT_EQ(603, h.width);
    EXPECT_EQ(1200, h.max);
    EXPECT_EQ(600, h.slider);
    EXPECT_TRUE(cornerMapped());
    // The window is as large as the map.
    XWindowAttributes a;
    XGetWindowAttributes(display(), XtWindow(map), &a);
    EXPECT_EQ(1200, a.width);
    EXPECT_EQ(1000, a.height);
    // Both bars still shown: the corner stays mapped.
    EXPECT_EQ(3, mwUpdateScrollBars(map));
    settle();
    EXPECT_TRUE(cornerMapped());
}

TEST_F(Scroll, BarValuesAreClampedAndScrollingMovesTheWindow) {
    build();
    standardGeometry();
    zoom("2.0", 600, 500);
    MapW mw = mapOf(map);
    pinParent();
    // The largest value a bar can take is its maximum less its slider, 1000 - 500 = 500, so 800 is
    // cut to 500.
    mw->map.zoomY = 800;
    mwUpdateScrollBars(map);
    EXPECT_EQ(500, state(bar("vbar")).value);
    XmScrollBarCallbackStruct cb{};
    cb.reason = XmCR_VALUE_CHANGED;
    cb.value = 120;
    // Calls the callbacks directly, without a pointer event; the new position comes from the
    // struct, not from the bar.
    XtCallCallbacks(bar("hbar"), XmNvalueChangedCallback, &cb);
    XWindowAttributes a;
    XGetWindowAttributes(display(), XtWindow(map), &a);
    EXPECT_EQ(-120, a.x);
    EXPECT_EQ(-mw->map.zoomY, a.y);
    EXPECT_EQ(120, mw->map.zoomX);
    EXPECT_EQ(120, mw->map.windowX);
    // The same value again moves nothing.
    XMoveWindow(display(), XtWindow(map), 0, 0);
    XtCallCallbacks(bar("hbar"), XmNvalueChangedCallback, &cb);
    XGetWindowAttributes(display(), XtWindow(map), &a);
    EXPECT_EQ(0, a.x);
    cb.value = 30;
    XtCallCallbacks(bar("vbar"), XmNvalueChangedCallback, &cb);
    XGetWindowAttributes(display(), XtWindow(map), &a);
    // The move carries both offsets, so scrolling vertically also puts x back to -120.
    EXPECT_EQ(-120, a.x);
    EXPECT_EQ(-30, a.y);
}

TEST_F(Scroll, WithoutZoomNoBarIsShownAndTheMapFollowsTheWidget) {
    build();
    standardGeometry();
    zoom("2.0", 600, 500, 10, 10);
    zoom("0.0", 600, 500);
    MapW mw = mapOf(map);
    mw->map.mapWidth = 2000;  // larger than the widget, but not zoomed
    EXPECT_EQ(0, mwUpdateScrollBars(map));
    EXPECT_FALSE(XtIsManaged(bar("vbar")));
    EXPECT_FALSE(XtIsManaged(bar("hbar")));
    EXPECT_EQ(0, mw->map.zoomX);
    EXPECT_EQ(0, mw->map.zoomY);
    EXPECT_FALSE(cornerMapped());
    // While the map is not zoomed, a resize of the widget sets the map size too.
    XtConfigureWidget(map, 0, 0, 480, 400, 0);
    EXPECT_EQ(480, mw->map.mapWidth);
    EXPECT_EQ(400, mw->map.mapHeight);
}

TEST_F(Scroll, OnlyOneBarNeededLeavesTheCornerUnmapped) {
    build();
    standardGeometry();
    zoom("1.5", 400, 600);  // 600 wide fits, 900 high does not
    pinParent();
    EXPECT_EQ(1, mwUpdateScrollBars(map));
    settle();
    EXPECT_FALSE(cornerMapped());
    // With no horizontal bar below it, the vertical bar takes the full 520 instead of 503.
    EXPECT_EQ(520, state(bar("vbar")).height);
    EXPECT_FALSE(XtIsManaged(bar("hbar")));
}

TEST_F(Scroll, AMapOutsideAScrolledWindowNeverScrolls) {
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, topLevel(), nullptr);
    Widget m = XtVaCreateManagedWidget("map", QzmapWidgetClass, form, "mapWidth", 300, "mapHeight", 200, nullptr);
    realize(m);
    EXPECT_FALSE(mapOf(m)->map.scrolling);
    EXPECT_EQ(0, mwUpdateScrollBars(m));
    XtVaSetValues(m, XtVaTypedArg, "zoomFactor", XtRString, "2.0", 4, nullptr);
    // The map's parent is a form, so scrolling is off and the factor does not multiply the size:
    // 300 stays 300 and no bar is created.
    EXPECT_EQ(300, mapOf(m)->map.mapWidth);
    EXPECT_TRUE(qzfake::callsTo("wsXmCreateScrollBar").empty());
}

using Sizes = MapTest;

TEST_F(Sizes, AMapWithoutSizesIsAHundredSquare) {
    Widget m = XtVaCreateWidget("map", QzmapWidgetClass, topLevel(), "mapWidth", 0, "mapHeight", 0, nullptr);
    EXPECT_EQ(100, m->core.width);
    EXPECT_EQ(100, m->core.height);
    MapW mw = mapOf(m);
    EXPECT_EQ(100, mw->map.mapWidth);
    // The default radius of 20 is what most pixel positions in these tests are counted from.
    EXPECT_EQ(20, mw->map.mapRadius);
    EXPECT_EQ(275, mw->map.clickDelay);
    EXPECT_EQ(1, mw->map.holdingAreaHeight);  // at creation the 1 is always added
    XtDestroyWidget(m);
}

TEST_F(Sizes, TheResizeHandlerMayChangeTheRadius) {
    // With XmRESIZE_NONE the board keeps its own size, whatever size its child takes.
    Widget board = XtVaCreateManagedWidget("board", xmBulletinBoardWidgetClass, topLevel(), "resizePolicy",
                                           XmRESIZE_NONE, "width", 700, "height", 600, nullptr);
    Widget m = XtVaCreateManagedWidget("map", QzmapWidgetClass, board, "mapWidth", 300, "mapHeight", 200, nullptr);
    realize(m);
    struct Seen {
        int calls = 0, width = 0, height = 0, radius = 0;
    } seen;
    XtAddCallback(
        m, "resizeCallback",
        [](Widget, XtPointer p, XtPointer call) {
            auto* cb = static_cast<QzmapResizeCallbackStruct*>(call);
            auto* s = static_cast<Seen*>(p);
            ++s->calls;
            s->width = cb->width;
            s->height = cb->height;
            s->radius = cb->radius;
            EXPECT_EQ(XmCR_RESIZE, cb->reason);
            EXPECT_EQ(nullptr, cb->event);
            // The struct works both ways: the handler sees the old radius, 20, and the widget
            // takes over the 12 it leaves there.
            cb->radius = 12;
        },
        &seen);
    XtConfigureWidget(m, 0, 0, 350, 250, 0);
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(350, seen.width);
    EXPECT_EQ(250, seen.height);
    EXPECT_EQ(20, seen.radius);
    EXPECT_EQ(12, mapOf(m)->map.mapRadius);
    EXPECT_EQ(350, mapOf(m)->map.mapWidth);
    // A granted size request sets the map to it.
    EXPECT_EQ(1, QzmapSetMapSize(m, 320, 180));
    EXPECT_EQ(320, mapOf(m)->map.mapWidth);
    EXPECT_EQ(180, mapOf(m)->map.unzoomedHeight);
}

TEST_F(Sizes, ATitleChangeIsMeasuredAndARadiusChangeRedraws) {
    Widget m = makeMap(300, 200);
    EXPECT_EQ(0, QzmapGetTitleExtents(m).width);
    XtVaSetValues(m, "mapTitle", "Site A", nullptr);
    XRectangle t = QzmapGetTitleExtents(m);
    EXPECT_EQ(6 * 6, t.width);  // "fixed" is 6 pixels a character
    QzmapAddIcon(m, -1, 0, 150, 100, False, kConnectable, 2, nullptr, nullptr);
    XtVaSetValues(m, "mapRadius", 40, nullptr);
    // x = 185 lies inside an outline of radius 40, which reaches 190, but outside one of radius
    // 20, which ends at 170.
    EXPECT_EQ(colour("green"), pixelAt(m, 150 + 35, 100));
    shot("radius40");
}

}  // namespace
