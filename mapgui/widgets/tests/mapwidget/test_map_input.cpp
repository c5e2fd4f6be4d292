// Pointer input on the map widget through XTest: clicks and their counting,
// the rubber band, popups, moving selected icons, palette drops, and moves
// that lose their grab or their widget.
#include "MapFixture.h"

#include <Xm/BulletinB.h>
#include <X11/keysym.h>

#include <functional>

using namespace maptest;

namespace {

const int I = static_cast<int>(mwIconBit), B = static_cast<int>(mwBackboneBit);

struct Input : MapTest {
    Widget map = nullptr;
    Recorder rec;
    int tokens[4] = {};

    void SetUp() override {
        MapTest::SetUp();
        Arg a[1];
        XtSetArg(a[0], const_cast<char*>("clickDelay"), 300);
        map = makeMap(600, 500, a, 1);
        rec.attach(map);
    }

    int icon(int x, int y, int flags = kConnectable, int k = 0) {
        return QzmapAddIcon(map, -1, 0, x, y, False, flags, 2, nullptr, &tokens[k]);
    }

    // Press, move by (dx, dy) in one step, release: queued together.
    void pressMoveRelease(int x, int y, int dx, int dy) {
        motion(map, x, y);
        button(1, true);
        motion(map, x + dx, y + dy);
        button(1, false);
        flush();
    }

    bool waitSelects(size_t n) {
        return pumpUntil([&] { return rec.selects.size() >= n; }, 5000);
    }
};

TEST_F(Input, SmallMotionIsAClickAndLargeMotionABand) {
    icon(100, 100);
    pressMoveRelease(100, 100, 3, 3);
    ASSERT_TRUE(waitSelects(1));
    EXPECT_EQ(XmCR_SINGLE_SELECT, rec.selects[0].reason);
    EXPECT_EQ(1, rec.selects[0].clickCount);
    EXPECT_EQ(I + 1, rec.selects[0].handle);
    EXPECT_EQ(&tokens[0], rec.selects[0].userData);

    icon(300, 300, kConnectable, 1);
    icon(360, 300, kConnectable, 2);
    icon(500, 300, kConnectable, 3);
    // Band from (250, 250) over both the 2nd and 3rd icons (bounds included).
    motion(map, 250, 250);
    button(1, true);
    motion(map, 255, 250);
    motion(map, 420, 380);
    button(1, false);
    flush();
    ASSERT_TRUE(waitSelects(2));
    const Recorder::Select& s = rec.selects[1];
    EXPECT_EQ(XmCR_MULTIPLE_SELECT, s.reason);
    EXPECT_EQ(0, s.handle);
    EXPECT_EQ(250, s.x);
    EXPECT_EQ(250, s.y);
    EXPECT_EQ(170, s.width);
    EXPECT_EQ(130, s.height);
    EXPECT_EQ((std::vector<int>{2, 3}), s.slots);
    EXPECT_EQ((std::vector<XtPointer>{&tokens[1], &tokens[2]}), s.userDatas);
    // A band never turns into a click as well.
    pressMoveRelease(10, 10, 1, 0);
    ASSERT_TRUE(waitSelects(3));
    EXPECT_EQ(XmCR_SINGLE_SELECT, rec.selects[2].reason);
    EXPECT_EQ(-1, rec.selects[2].handle);
    EXPECT_EQ(3u, rec.selects.size());
}

// Each motion step of a band draws it over again and goes on at once: no
// step waits for the server. A step that waited would leave no request of
// its own unanswered, as a round trip answers every request before it.
TEST_F(Input, ABandStepWaitsForNoReplyFromTheServer) {
    icon(100, 100);
    pumpPending();
    Display* dpy = XtDisplay(map);
    XEvent press{}, step{}, release{};
    press.xbutton = {ButtonPress, 0, True, dpy, XtWindow(map), 0, 0, 0, 50, 50, 0, 0, 0, Button1, True};
    XtCallActionProc(map, const_cast<char*>("Arm"), &press, nullptr, 0);
    for (int k = 1; k <= 3; ++k) {
        XSync(dpy, False);
        step.xmotion = {MotionNotify, 0, True, dpy, XtWindow(map), 0, 0, 0, 50 + 40 * k, 50 + 40 * k, 0, 0,
                        Button1Mask, NotifyNormal, True};
        unsigned long before = NextRequest(dpy);
        XtCallActionProc(map, const_cast<char*>("RubberBand"), &step, nullptr, 0);
        EXPECT_GT(NextRequest(dpy), before) << "step " << k << " drew nothing";
        EXPECT_LT(LastKnownRequestProcessed(dpy), NextRequest(dpy) - 1) << "step " << k << " waited for the server";
    }
    release.xbutton = {ButtonRelease, 0, True, dpy, XtWindow(map), 0, 0, 0, 170, 170, 0, 0, Button1Mask, Button1,
                       True};
    XtCallActionProc(map, const_cast<char*>("Disarm"), &release, nullptr, 0);
    ASSERT_EQ(1u, rec.selects.size());
    EXPECT_EQ(XmCR_MULTIPLE_SELECT, rec.selects[0].reason);
    EXPECT_EQ((std::vector<int>{1}), rec.selects[0].slots);
}

// The band answers from the widget's index of where the icons lie: whatever
// was added, moved, relabelled, reshaped, framed, removed or left undrawn,
// and whatever the radius, it selects what testing every icon would select,
// in slot order, with the icons' user data.
TEST_F(Input, ABandSelectsWhatTestingEveryIconSelects) {
    static int data[64];
    std::vector<int> handles;
    auto add = [&](int x, int y, int flags, const char* label) {
        int k = static_cast<int>(handles.size());
        handles.push_back(QzmapAddIcon(map, k % 3 == 0 ? -1 : 0, 0, x, y, False, flags, 2, label, &data[k]));
    };
    for (int k = 0; k < 24; ++k)
        add(30 + (k % 6) * 90, 30 + (k / 6) * 110, k % 5 == 0 ? kConnectable | iconFramed : kConnectable,
            k % 4 == 0 ? "a label wider than the icon" : nullptr);
    settle();
    QzmapMoveIcon(map, handles[2], 505, 420);
    QzmapMoveIcon(map, handles[7], 12, 12);
    QzmapRemove(map, handles[9]);
    QzmapSetLabel(map, handles[13], "another label, wider still than the first");
    QzmapSetSymbolType(map, handles[14], -2, 0);
    QzmapSetSelected(map, handles[15], kConnectable | iconFramed);
    settle();
    // Added while the drawing is suspended: never drawn, no radius yet.
    QzmapSuspendDrawing(map, True);
    add(300, 470, kConnectable, nullptr);
    add(590, 10, kConnectable, "undrawn");
    // Moved and framed with nothing drawn again.
    QzmapMoveIcon(map, handles[3], 400, 200);
    QzmapSetSelected(map, handles[4], kConnectable | iconFramed);

    struct Band {
        int x0, y0, x1, y1;
    };
    const Band bands[] = {{0, 0, 599, 499}, {20, 20, 130, 150}, {250, 250, 420, 380}, {100, 10, 599, 60},
                          {1, 1, 40, 40},   {480, 380, 599, 499}, {200, 120, 230, 150}};
    auto check = [&](const char* when) {
        for (const Band& b : bands) {
            MapW mw = mapOf(map);
            XRectangle rect = {static_cast<short>(b.x0), static_cast<short>(b.y0),
                               static_cast<unsigned short>(b.x1 - b.x0), static_cast<unsigned short>(b.y1 - b.y0)};
            Region rg = XCreateRegion();
            XUnionRectWithRegion(&rect, rg, rg);
            std::vector<int> slots;
            std::vector<XtPointer> datas;
            for (int i = 0; i < mw->map.iconCount; ++i)
                if (mw->map.icons[i] && mw->map.icons[i]->hitRegion(rg, &rect) == RectangleIn) {
                    slots.push_back(i + 1);
                    datas.push_back(mw->map.icons[i]->userData);
                }
            XDestroyRegion(rg);
            XEvent press{}, step{}, release{};
            press.xbutton.type = ButtonPress, press.xbutton.x = b.x0, press.xbutton.y = b.y0;
            step.xmotion.type = MotionNotify, step.xmotion.x = b.x1, step.xmotion.y = b.y1;
            release.xbutton.type = ButtonRelease, release.xbutton.x = b.x1, release.xbutton.y = b.y1;
            size_t before = rec.selects.size();
            XtCallActionProc(map, const_cast<char*>("Arm"), &press, nullptr, 0);
            XtCallActionProc(map, const_cast<char*>("RubberBand"), &step, nullptr, 0);
            XtCallActionProc(map, const_cast<char*>("Disarm"), &release, nullptr, 0);
            ASSERT_EQ(before + 1, rec.selects.size()) << when;
            const Recorder::Select& got = rec.selects.back();
            EXPECT_EQ(XmCR_MULTIPLE_SELECT, got.reason) << when;
            EXPECT_EQ(slots, got.slots) << when << ", band " << b.x0 << "," << b.y0 << " to " << b.x1 << "," << b.y1;
            EXPECT_EQ(datas, got.userDatas) << when << ", band " << b.x0 << "," << b.y0;
        }
    };
    check("with two icons not drawn");
    QzmapSuspendDrawing(map, False);
    settle();
    check("all drawn");
    XtVaSetValues(map, "mapRadius", 14, nullptr);
    settle();
    check("after the radius grew");
    QzmapMoveIcon(map, handles[0], 560, 300);
    QzmapRemove(map, handles[1]);
    add(64, 64, kConnectable, nullptr);  // into the slot that was freed
    settle();
    check("after a move, a removal and an icon in a freed slot");
}

TEST_F(Input, DoubleClickWithinTheDelayCountsTwoAndOutsideItTwoSingles) {
    icon(100, 100);
    motion(map, 100, 100);
    for (int i = 0; i < 2; ++i) button(1, true), button(1, false);
    flush();
    ASSERT_TRUE(waitSelects(1));
    EXPECT_EQ(2, rec.selects[0].clickCount);
    EXPECT_EQ(I + 1, rec.selects[0].handle);
    // Nothing more comes for that double click: the next report is the next click.
    pressMoveRelease(100, 100, 0, 0);
    ASSERT_TRUE(waitSelects(2));
    EXPECT_EQ(1, rec.selects[1].clickCount);
    // Clicks further apart than clickDelay (the first already reported) are two singles.
    pressMoveRelease(100, 100, 0, 0);
    ASSERT_TRUE(waitSelects(3));
    EXPECT_EQ(1, rec.selects[2].clickCount);
}

TEST_F(Input, ShiftClickIsAnEmptyMultipleSelection) {
    icon(100, 100);
    key(XK_Shift_L, true);
    pressMoveRelease(100, 100, 0, 0);
    key(XK_Shift_L, false);
    flush();
    ASSERT_TRUE(waitSelects(1));
    const Recorder::Select& s = rec.selects[0];
    EXPECT_EQ(XmCR_MULTIPLE_SELECT, s.reason);
    EXPECT_EQ(0, s.count);
    EXPECT_TRUE(s.slotsNull);
    EXPECT_EQ(0, s.width);
    EXPECT_EQ(0, mapOf(map)->map.clickCount);
}

TEST_F(Input, AClickOnEmptyMapNamesTheBackboneWhenThereIsOne) {
    pressMoveRelease(200, 200, 0, 0);
    ASSERT_TRUE(waitSelects(1));
    EXPECT_EQ(-1, rec.selects[0].handle);
    EXPECT_EQ(nullptr, rec.selects[0].userData);
    QzmapAddBusBackbone(map, 10, 10, 100, 50.0f, 2, 0, nullptr);
    pressMoveRelease(400, 400, 0, 0);
    ASSERT_TRUE(waitSelects(2));
    EXPECT_EQ(B + 1, rec.selects[1].handle);
}

TEST_F(Input, ABandDropsAClickStillWaitingForItsTimeOut) {
    icon(100, 100);
    pressMoveRelease(100, 100, 0, 0);                // a click, timer pending
    pressMoveRelease(300, 300, 40, 40);              // a band within clickDelay
    ASSERT_TRUE(waitSelects(1));
    EXPECT_EQ(XmCR_MULTIPLE_SELECT, rec.selects[0].reason);
    pressMoveRelease(100, 100, 0, 0);
    ASSERT_TRUE(waitSelects(2));
    EXPECT_EQ(XmCR_SINGLE_SELECT, rec.selects[1].reason);
    EXPECT_EQ(1, rec.selects[1].clickCount);  // never a report with count 0
    EXPECT_EQ(2u, rec.selects.size());
}

// A click still waiting for its time-out when its icon (or its connection,
// or everything) goes is never reported: its handlers would get the user
// data of a symbol that is no more. A click on another icon stays.
TEST_F(Input, RemovingWhatAClickWaitsOnDropsTheClick) {
    const int first = icon(100, 100, kConnectable, 0);
    const int second = icon(300, 100, kConnectable, 1);
    struct Case {
        const char* what;
        std::function<void()> remove;
        bool reported;
    } cases[] = {
        {"its icon", [&] { QzmapRemove(map, first); }, false},
        {"another icon", [&] { QzmapRemove(map, second); }, true},
        {"everything", [&] { QzmapRemoveAll(map); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!mwIconFor(mapOf(map), first)) icon(100, 100, kConnectable, 0);
        rec.selects.clear();
        pressMoveRelease(100, 100, 0, 0);
        pumpPending();
        ASSERT_NE(0u, mapOf(map)->map.clickTimer);
        c.remove();
        if (c.reported) {
            ASSERT_TRUE(waitSelects(1));
            EXPECT_EQ(&tokens[0], rec.selects[0].userData);
            continue;
        }
        // The next report is a click of its own on empty map, not a second
        // click of the dropped one.
        EXPECT_EQ(0, mapOf(map)->map.clickCount);
        pressMoveRelease(500, 400, 0, 0);
        ASSERT_TRUE(waitSelects(1));
        EXPECT_EQ(-1, rec.selects[0].handle);
        EXPECT_EQ(1, rec.selects[0].clickCount);
        EXPECT_EQ(1u, rec.selects.size());
    }
}

TEST_F(Input, DestroyingTheWidgetDropsItsPendingClick) {
    icon(100, 100);
    pressMoveRelease(100, 100, 0, 0);
    pumpPending();
    EXPECT_NE(0u, mapOf(map)->map.clickTimer);
    XtDestroyWidget(map);
    map = nullptr;
    pumpPending();
    // A second map's click comes after the first one's delay would have run out.
    Arg a[1];
    XtSetArg(a[0], const_cast<char*>("clickDelay"), 400);
    Widget other = makeMap(300, 300, a, 1);
    Recorder r2;
    r2.attach(other);
    motion(other, 150, 150);
    button(1, true);
    button(1, false);
    flush();
    ASSERT_TRUE(pumpUntil([&] { return !r2.selects.empty(); }, 5000));
    EXPECT_TRUE(rec.selects.empty());
}

TEST_F(Input, PopupReportsTheRootPosition) {
    icon(100, 100);
    motion(map, 100, 100);
    button(3, true);
    button(3, false);
    flush();
    ASSERT_TRUE(pumpUntil([&] { return !rec.popups.empty(); }));
    int rx, ry;
    rootOf(map, 100, 100, &rx, &ry);
    EXPECT_EQ(XmCR_ACTIVATE, rec.popups[0].reason);
    EXPECT_EQ(I + 1, rec.popups[0].handle);
    EXPECT_EQ(rx, rec.popups[0].x);
    EXPECT_EQ(ry, rec.popups[0].y);
    EXPECT_EQ(&tokens[0], rec.popups[0].data);
}

TEST_F(Input, CtrlButtonTwoMovesEverySelectedIconByTheSameOffset) {
    const int sel = kConnectable | iconSelected;
    int a = icon(100, 100, sel, 0), b = icon(200, 100, sel, 1), c = icon(100, 250, sel, 2), d = icon(400, 400);
    QzmapAddConnection(map, plainLine(), a, d, False, 0, 2, nullptr, nullptr);
    motion(map, 100, 100);
    key(XK_Control_L, true);
    button(2, true);
    for (int i = 1; i <= 5; ++i) motion(map, 100 + 10 * i, 100 + 6 * i);
    button(2, false);
    key(XK_Control_L, false);
    flush();
    ASSERT_TRUE(pumpUntil([&] { return !rec.drags.empty(); }));
    settle();
    shot("moved");
    ASSERT_EQ(1u, rec.drags.size());
    EXPECT_EQ(XmCR_VALUE_CHANGED, rec.drags[0].reason);
    EXPECT_EQ(a, rec.drags[0].handle);
    EXPECT_EQ(150, rec.drags[0].x);
    EXPECT_EQ(130, rec.drags[0].y);
    EXPECT_EQ(&tokens[0], rec.drags[0].data);
    MapW mw = mapOf(map);
    struct {
        int h, x, y;
    } want[] = {{a, 150, 130}, {b, 250, 130}, {c, 150, 280}, {d, 400, 400}};
    for (auto w : want) {
        IconC* ic = mwIconFor(mw, w.h);
        EXPECT_EQ(w.x, ic->x);
        EXPECT_EQ(w.y, ic->y);
        EXPECT_EQ(0, ic->moving);
    }
    EXPECT_FALSE(QzmapIsMoving(map));
    EXPECT_EQ(0, mw->map.armedHandle);
    // Drawn normally where they ended, the old places repainted.
    EXPECT_EQ(colour("green"), pixelAt(map, 250, 130));
    EXPECT_EQ(colour("LightGrey"), pixelAt(map, 200, 100));
    EXPECT_EQ(nullptr, selected_symbols);
}

TEST_F(Input, ButtonTwoDragOfAnIconAsksForDragAndDrop) {
    icon(100, 100);
    motion(map, 100, 100);
    button(2, true);
    motion(map, 110, 110);
    button(2, false);
    flush();
    ASSERT_TRUE(pumpUntil([&] { return !rec.drags.empty(); }));
    EXPECT_EQ(XmCR_DRAG, rec.drags[0].reason);
    EXPECT_EQ(I + 1, rec.drags[0].handle);
    int rx, ry;
    rootOf(map, 110, 110, &rx, &ry);
    EXPECT_EQ(rx, rec.drags[0].x);
    EXPECT_EQ(&tokens[0], rec.drags[0].data);
    EXPECT_FALSE(QzmapIsMoving(map));
}

TEST_F(Input, PaletteDropOnAnotherMapReportsThatWidget) {
    XtDestroyWidget(map);
    Widget board = XtVaCreateManagedWidget("board", xmBulletinBoardWidgetClass, topLevel(), "marginWidth", 0,
                                           "marginHeight", 0, nullptr);
    Widget palette = XtVaCreateManagedWidget("palette", QzmapWidgetClass, board, "mapWidth", 200, "mapHeight", 100,
                                             "mapType", 2, nullptr);
    Widget target = XtVaCreateManagedWidget("target", QzmapWidgetClass, board, "mapWidth", 300, "mapHeight", 200,
                                            "y", 150, nullptr);
    realize(palette);
    Recorder r;
    r.attach(palette);
    int tok = 0;
    QzmapAddIcon(palette, -1, 0, 50, 50, False, kConnectable, 2, nullptr, &tok);
    motion(palette, 50, 50);
    key(XK_Control_L, true);
    button(2, true);
    motion(target, 40, 60);
    button(2, false);
    key(XK_Control_L, false);
    flush();
    ASSERT_TRUE(pumpUntil([&] { return r.drags.size() >= 2; }));
    EXPECT_EQ(XmCR_DRAG, r.drags[0].reason);
    EXPECT_EQ(I + 1, r.drags[0].handle);
    EXPECT_EQ(0, r.drags[0].x);
    EXPECT_EQ(0, r.drags[0].y);
    EXPECT_EQ(&tok, r.drags[0].data);
    EXPECT_EQ(XmCR_INPUT, r.drags[1].reason);
    EXPECT_EQ(-1, r.drags[1].handle);
    EXPECT_EQ(40, r.drags[1].x);
    EXPECT_EQ(60, r.drags[1].y);
    EXPECT_EQ(target, r.drags[1].data);
    EXPECT_EQ(50, mwIconFor(mapOf(palette), I + 1)->x);  // nothing moved
}

// Runs once in the middle of a move, from a button press the move loop
// dispatches: lets the test act while MoveStart's loop is running.
struct DuringMove {
    std::function<void()> act;
    static void handler(Widget, XtPointer self, XEvent* e, Boolean*) {
        auto* d = static_cast<DuringMove*>(self);
        if (e->type == ButtonPress && e->xbutton.button == 3 && d->act) {
            auto f = d->act;
            d->act = nullptr;
            f();
        }
    }
};

TEST_F(Input, AMoveWhoseGrabIsLostEndsWhereTheIconsWere) {
    int a = icon(100, 100);
    DuringMove dm;
    XtInsertEventHandler(map, ButtonPressMask, False, DuringMove::handler, &dm, XtListTail);
    dm.act = [&] {
        // The grab goes (as when Popup releases it): the release now
        // happens where the map never sees it.
        XUngrabPointer(display(), CurrentTime);
        XTestFakeMotionEvent(display(), DefaultScreen(display()), 1200, 1000, 0);
        button(2, false);
        key(XK_Control_L, false);
        flush();
    };
    motion(map, 100, 100);
    key(XK_Control_L, true);
    button(2, true);
    motion(map, 130, 140);
    button(3, true);
    button(3, false);
    flush();
    ASSERT_TRUE(pumpUntil([&] { return !rec.drags.empty(); }));
    EXPECT_EQ(XmCR_VALUE_CHANGED, rec.drags[0].reason);
    EXPECT_EQ(a, rec.drags[0].handle);
    EXPECT_FALSE(QzmapIsMoving(map));
    IconC* ic = mwIconFor(mapOf(map), a);
    EXPECT_EQ(0, ic->moving);
    EXPECT_EQ(ic->x, rec.drags[0].x);
    EXPECT_TRUE(rec.popups.empty());  // the button 3 press only released the grab
    if (ic->x >= 0 && ic->x < 600 && ic->y >= 0 && ic->y < 500) {
        EXPECT_EQ(colour("green"), pixelAt(map, ic->x, ic->y));
    }
}

TEST_F(Input, DestroyingTheWidgetDuringAMoveEndsIt) {
    icon(100, 100);
    DuringMove dm;
    XtInsertEventHandler(map, ButtonPressMask, False, DuringMove::handler, &dm, XtListTail);
    Widget doomed = map;
    dm.act = [&] {
        XtDestroyWidget(doomed);
        button(2, false);
        key(XK_Control_L, false);
        flush();
    };
    bool destroyed = false;
    XtAddCallback(
        map, XtNdestroyCallback, [](Widget, XtPointer p, XtPointer) { *static_cast<bool*>(p) = true; }, &destroyed);
    motion(map, 100, 100);
    key(XK_Control_L, true);
    button(2, true);
    motion(map, 120, 120);
    button(3, true);
    button(3, false);
    flush();
    ASSERT_TRUE(pumpUntil([&] { return destroyed; }));
    map = nullptr;
    pumpPending();
    EXPECT_TRUE(rec.drags.empty());
    EXPECT_EQ(nullptr, selected_symbols);
}

}  // namespace
