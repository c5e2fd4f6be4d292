// The drag widget under XTest: the delayed single click, double clicks,
// button choices, drags dropped on the root, on a client window of this
// program and on another program's window, a refused grab, and a drag that
// sees no pointer event.
#include "XzrTestSupport.h"

#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A copy of the callback's data, kept so that it can be examined after the callback has returned.
// `widget` is the one found at the drop, `from` the one whose callback ran.
struct Seen {
    int reason;
    int x, y;
    Window window, subwindow;
    Widget widget;
    Widget from;
};

std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

void record(Widget w, XtPointer, XtPointer data) {
    auto* cb = static_cast<XzrDragDropCallbackStruct*>(data);
    seen().push_back({cb->reason, cb->x, cb->y, cb->window, cb->subwindow, cb->widget, w});
}

// The tests use these reasons: 0 and 1 for a release, 2 for a double click, 3 for the start of a
// drag, 4 for a drop, 5 and 6 for enter and leave, 7 for a refused grab and 8 for a selection.
int count(int reason) {
    int n = 0;
    for (const Seen& s : seen()) n += s.reason == reason;
    return n;
}

// Searches from the newest record back and gives null if there is none. The pointer leads into the
// vector, so it must be used before another callback is recorded or the list is cleared.
const Seen* last(int reason) {
    for (auto it = seen().rbegin(); it != seen().rend(); ++it)
        if (it->reason == reason) return &*it;
    return nullptr;
}

const char* const kCallbacks[] = {"selectCallback",      "buttonUpCallback", "buttonDownUpCallback",
                                  "doubleClickCallback", "dragCallback",     "dropCallback",
                                  "enterWindowCallback", "leaveWindowCallback"};

class XzrDrag : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        seen().clear();
        XtSetMultiClickTime(display(), 300);
    }

    Widget makeDrag(ArgList args = nullptr, Cardinal n = 0) {
        Widget w = XtCreateManagedWidget("drag", xzrDragWidgetClass, topLevel(), args, n);
        XtResizeWidget(w, 100, 80, 0);
        // The same recorder goes on every list, so a test can also check that a callback did not
        // run.
        for (const char* cb : kCallbacks) XtAddCallback(w, cb, record, nullptr);
        // Puts the shell away from the screen's corner, so that (5, 5) is a place outside it for
        // the enter test.
        XtVaSetValues(topLevel(), XtNx, 50, XtNy, 50, nullptr);
        XtRealizeWidget(topLevel());
        EXPECT_TRUE(waitViewable(w));
        return w;
    }

    // Presses `button` at (x, y) and moves a little so the drag starts; a
    // second client waits until the pointer is grabbed, then moves to
    // (toX, toY) and releases. Returns once the drop (or a refusal) came.
    bool dragTo(int x, int y, int toX, int toY, int button) {
        // Coordinates are relative to the root window, and -1 stands for the screen the pointer is
        // on.
        XTestFakeMotionEvent(display(), -1, x, y, 0);
        XTestFakeButtonEvent(display(), static_cast<unsigned>(button), True, 0);
        XTestFakeMotionEvent(display(), -1, x + 6, y + 6, 0);
        XFlush(display());
        std::string name = server().display();
        std::atomic<bool> done{false};
        // The hand has its own connection, so the two threads do not share a Display. It lets go
        // only once the widget's grab is in place; a release sent earlier would test another path,
        // which has its own test below.
        std::thread hand([&] {
            Display* d = XOpenDisplay(name.c_str());
            if (!d) return;
            Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
            // If no grab is seen within ten seconds the loop ends and the button is released all
            // the same, so the button is not left down.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // An unmapped window can never be grabbed; the answer only tells
            // whether another client holds the pointer.
            while (std::chrono::steady_clock::now() < until &&
                   XGrabPointer(d, probe, False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) !=
                       AlreadyGrabbed) {
            }
            // A stop halfway gives the drag a position to draw and erase before the final one.
            XTestFakeMotionEvent(d, -1, (x + toX) / 2, (y + toY) / 2, 0);
            XTestFakeMotionEvent(d, -1, toX, toY, 0);
            XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, 0);
            // Makes the server process the events before the connection is closed.
            XSync(d, False);
            XCloseDisplay(d);
            done = true;
        });
        // The loop wakes for events only, never for the hand's flag: it waits
        // for the drag's end, which the hand's release brings (up to ten
        // seconds on), and the join then waits for the hand itself.
        bool ok = pumpUntil([&] { return count(4) + count(7) > 0; }, 45000);
        // The thread refers to locals of this function, so it must have ended before the function
        // returns. `done` stays false if the second connection could not be opened, and the call
        // then reports failure.
        hand.join();
        ok = ok && done;
        pumpPending();
        return ok;
    }

    Window root() const { return DefaultRootWindow(display()); }
};

TEST_F(XzrDrag, ASingleClickSelectsAfterTheMultiClickTime) {
    Widget w = makeDrag();
    // One second instead of the usual 300 ms leaves clear room between the release and the
    // selection.
    XtSetMultiClickTime(display(), 1000);
    auto start = std::chrono::steady_clock::now();
    click(w, 1);
    EXPECT_EQ(0, count(8)) << "not before the multi-click time";
    EXPECT_EQ(1, count(0) + count(1)) << "the release is reported at once";
    ASSERT_TRUE(pumpUntil([] { return count(8) == 1; }, 3000));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The limit is 900 and not 1000 to allow some tolerance in the timing.
    EXPECT_GE(waited.count(), 900);
    EXPECT_EQ(0, count(2));
    EXPECT_EQ(w, last(8)->from);
}

TEST_F(XzrDrag, ADoubleClickSuppressesTheSelection) {
    Widget w = makeDrag();
    doubleClick(w, 1);
    EXPECT_EQ(1, count(2));
    // Waits 800 ms, well past the 300 ms multi-click time, so a selection that was merely late
    // would still be caught.
    EXPECT_FALSE(pumpUntil([] { return count(8) > 0; }, 800));
    // Slower than the multi-click time: two selections, no double click.
    seen().clear();
    click(w, 1);
    // The first selection must have come before the second press is sent, or the two clicks could
    // be taken as one double click.
    ASSERT_TRUE(pumpUntil([] { return count(8) == 1; }, 3000));
    // The server holds the second press back past the multi-click time.
    XTestFakeButtonEvent(display(), 1, True, 500);
    XTestFakeButtonEvent(display(), 1, False, 0);
    XFlush(display());
    ASSERT_TRUE(pumpUntil([] { return count(8) == 2; }, 3000));
    EXPECT_EQ(0, count(2));
}

TEST_F(XzrDrag, ButtonsOtherThanTheChosenOnesDoNothing) {
    Arg args[1];
    // The resource counts buttons from zero, so 1 chooses button 2.
    XtSetArg(args[0], const_cast<char*>("selectButton"), 1);
    Widget w = makeDrag(args, 1);
    click(w, 1);
    EXPECT_FALSE(pumpUntil([] { return count(0) + count(1) + count(8) > 0; }, 600));
    click(w, 2);
    EXPECT_TRUE(pumpUntil([] { return count(8) == 1; }, 3000));
    // Button 1 drags nothing while the drag button is button 2.
    seen().clear();
    int x, y;
    centreOf(w, &x, &y);
    // The drag button was left at its default of 1, which is button 2 by the same count.
    drag(x, y, x + 60, y + 60, 1);
    EXPECT_EQ(0, count(3));
    EXPECT_EQ(0, count(4));
}

TEST_F(XzrDrag, EnterAndLeaveFollowThePointer) {
    Widget w = makeDrag();
    // Starts from outside the widget, since an enter event needs the pointer to cross the border.
    moveTo(5, 5);
    moveTo(w);
    ASSERT_TRUE(pumpUntil([] { return count(5) == 1; }));
    Boolean in = False;
    XtVaGetValues(w, "spriteIn", &in, nullptr);
    EXPECT_TRUE(in);
    moveTo(900, 900);
    ASSERT_TRUE(pumpUntil([] { return count(6) == 1; }));
    XtVaGetValues(w, "spriteIn", &in, nullptr);
    EXPECT_FALSE(in);
}

TEST_F(XzrDrag, ADropOnTheRootReportsTheRoot) {
    Widget w = makeDrag();
    int x, y;
    centreOf(w, &x, &y);
    ASSERT_TRUE(dragTo(x, y, 1000, 900, 2));
    ASSERT_EQ(1, count(3));
    // The start is reported at the second motion, 6 pixels from the press, and not at the press
    // itself.
    EXPECT_EQ(x + 6, last(3)->x);
    ASSERT_EQ(1, count(4));
    const Seen* drop = last(4);
    // (1000, 900) is on bare root: the shell is near (50, 50) and 100 by 80 in size. Both window
    // fields then name the root, and there is no widget.
    EXPECT_EQ(root(), drop->window);
    EXPECT_EQ(root(), drop->subwindow);
    EXPECT_EQ(nullptr, drop->widget);
    EXPECT_EQ(1000, drop->x);
    EXPECT_EQ(900, drop->y);
    screenshot();
}

// A quick hand: the whole drag reaches the pressed window before the
// program has grabbed the pointer.
TEST_F(XzrDrag, AReleaseThatBeatsTheGrabDropsWhereItHappened) {
    Arg args[1];
    // The idle limit of 3000 ms is longer than the 2500 ms wait below. A drag that missed the
    // early release and ended by its limit would therefore fail the test.
    XtSetArg(args[0], const_cast<char*>("dragStartIdle"), 3000);
    Widget w = makeDrag(args, 1);
    Widget other = XtVaAppCreateShell("target", "Target", applicationShellWidgetClass, display(), XtNx, 600, XtNy,
                                      300, XtNwidth, 200, XtNheight, 150, nullptr);
    XtRealizeWidget(other);
    ASSERT_TRUE(waitViewable(other));
    int x, y;
    centreOf(w, &x, &y);
    XTestFakeMotionEvent(display(), -1, x, y, 0);
    XTestFakeButtonEvent(display(), 2, True, 0);
    XTestFakeMotionEvent(display(), -1, x + 6, y + 6, 0);
    XTestFakeMotionEvent(display(), -1, 700, 350, 0);
    XTestFakeButtonEvent(display(), 2, False, 0);
    // The loop has not run since the press, so the motions and the release are all made before the
    // program handles any of them.
    XSync(display(), False);
    ASSERT_TRUE(pumpUntil([] { return count(4) + count(7) > 0; }, 2500)) << "the drag waited out its idle limit";
    ASSERT_EQ(1, count(4));
    const Seen* drop = last(4);
    EXPECT_EQ(700, drop->x);
    EXPECT_EQ(350, drop->y);
    // The target covers x from 600 to 800 and y from 300 to 450, so (700, 350) is inside it.
    EXPECT_EQ(XtWindow(other), drop->subwindow);
    EXPECT_EQ(other, drop->widget);
    // Gives a release that was wrongly passed on as a click the chance to be recorded before the
    // count is checked.
    pumpPending();
    EXPECT_EQ(0, count(0)) << "the release was the drop's, not a click's";
}

TEST_F(XzrDrag, ADropOnThisProgramsClientWindowNamesItsWidget) {
    Widget w = makeDrag();
    Widget other = XtVaAppCreateShell("target", "Target", applicationShellWidgetClass, display(), XtNx, 600, XtNy,
                                      300, XtNwidth, 200, XtNheight, 150, nullptr);
    XtRealizeWidget(other);
    Atom wmState = XInternAtom(display(), "WM_STATE", False);
    // The test sets the property that a window manager would put on a client window: state 1 is
    // normal, and 0 means no icon window. Xlib takes data of format 32 as an array of long, even
    // where long has 64 bits.
    long state[2] = {1, 0};
    XChangeProperty(display(), XtWindow(other), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    XtMapWidget(other);
    ASSERT_TRUE(waitViewable(other));
    int x, y;
    centreOf(w, &x, &y);
    ASSERT_TRUE(dragTo(x, y, 700, 350, 2));
    const Seen* drop = last(4);
    ASSERT_NE(nullptr, drop);
    EXPECT_EQ(XtWindow(other), drop->window);
    EXPECT_EQ(XtWindow(other), drop->subwindow);
    EXPECT_EQ(other, drop->widget);
}

TEST_F(XzrDrag, ADropOnAnotherProgramsWindowFindsItsClientWindowAndNoWidget) {
    Widget w = makeDrag();
    // Another program: a frame as a window manager would make, holding the
    // client window that carries WM_STATE.
    Display* peer = XOpenDisplay(server().display().c_str());
    ASSERT_NE(nullptr, peer);
    // The frame covers x from 600 to 820 and y from 300 to 480, with the decoration in its top 20
    // rows. The drop at (650, 310) therefore hits the decoration, which has no WM_STATE, and the
    // client must be found through the frame.
    Window frame = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 600, 300, 220, 180, 0, 0, 0);
    Window deco = XCreateSimpleWindow(peer, frame, 0, 0, 220, 20, 0, 0, 0);
    Window client = XCreateSimpleWindow(peer, frame, 0, 20, 220, 160, 0, 0, 0);
    Atom wmState = XInternAtom(peer, "WM_STATE", False);
    long state[2] = {1, 0};
    XChangeProperty(peer, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
    XMapWindow(peer, deco);
    XMapWindow(peer, client);
    XMapWindow(peer, frame);
    XSync(peer, False);
    int x, y;
    centreOf(w, &x, &y);
    ASSERT_TRUE(dragTo(x, y, 650, 310, 2));  // over the decoration
    const Seen* drop = last(4);
    ASSERT_NE(nullptr, drop);
    // `window` is the client window found below the frame, while `subwindow` is the root's direct
    // child under the pointer. No widget is reported, as the window was made on another
    // connection.
    EXPECT_EQ(client, drop->window);
    EXPECT_EQ(frame, drop->subwindow);
    EXPECT_EQ(nullptr, drop->widget);
    XCloseDisplay(peer);
}

TEST_F(XzrDrag, ASymbolOutlineWithALabelIsErasedWhole) {
    Arg args[2];
    XtSetArg(args[0], const_cast<char*>("dragBoxWidth"), 60);
    XtSetArg(args[1], const_cast<char*>("dragBoxHeight"), 60);
    Widget w = makeDrag(args, 2);
    // Taken from malloc because the widget becomes the owner of the points and of the strdup'd
    // label. The bitmap stays with the test, which frees it after the drag.
    auto* points = static_cast<XPoint*>(malloc(3 * sizeof(XPoint)));
    points[0] = {-20, -20};
    points[1] = {20, -20};
    points[2] = {0, 20};
    Pixmap bitmap = XCreatePixmap(display(), root(), 16, 16, 1);
    GC gc = XCreateGC(display(), bitmap, 0, nullptr);
    XSetForeground(display(), gc, 1);
    XFillRectangle(display(), bitmap, gc, 0, 0, 16, 16);
    XFreeGC(display(), gc);
    XzrDragSetSymbol(w, bitmap, bitmap, 1, 1, 0, 3, 16, points, nullptr, strdup("hub"), 0, 24, -20, 24, 40, 12, 2, 3);
    // An image of the root holds the visible contents of the windows on it but not the pointer's
    // cursor. Two images can therefore be equal although the pointer has moved.
    auto grab = [&] {
        XImage* img = XGetImage(display(), root(), 0, 0, 1280, 1024, AllPlanes, ZPixmap);
        std::vector<char> bytes(img->data, img->data + img->bytes_per_line * img->height);
        XDestroyImage(img);
        return bytes;
    };
    int x, y;
    centreOf(w, &x, &y);
    XSync(display(), False);
    std::vector<char> before = grab();
    ASSERT_TRUE(dragTo(x, y, 900, 700, 2));
    EXPECT_EQ(1, count(4));
    XSync(display(), False);
    // Compared inside EXPECT_TRUE so that a failure prints the message and not millions of bytes.
    EXPECT_TRUE(before == grab()) << "the outline left marks on the screen";
    XFreePixmap(display(), bitmap);
}

TEST_F(XzrDrag, ALabelAloneIsErasedWholeOnTheFirstDrag) {
    Widget w = makeDrag();
    // A label colour whose lowest bit is clear: the frame is drawn in the
    // same colour each time, so the second drawing erases the first.
    XzrDragSetSymbol(w, 0, 0, 1, 1, 0, 0, 0, nullptr, nullptr, strdup("hub"), 0, 24, -20, 24, 40, 12, 2, 3);
    XImage* img = XGetImage(display(), root(), 0, 0, 1280, 1024, AllPlanes, ZPixmap);
    std::vector<char> before(img->data, img->data + img->bytes_per_line * img->height);
    XDestroyImage(img);
    int x, y;
    centreOf(w, &x, &y);
    // The whole screen is compared afterwards, so a frame left at the start, halfway or at the end
    // of the drag would show.
    ASSERT_TRUE(dragTo(x, y, 800, 600, 2));
    EXPECT_EQ(1, count(4));
    img = XGetImage(display(), root(), 0, 0, 1280, 1024, AllPlanes, ZPixmap);
    std::vector<char> after(img->data, img->data + img->bytes_per_line * img->height);
    XDestroyImage(img);
    EXPECT_TRUE(before == after) << "the label frame left marks on the screen";
}

TEST_F(XzrDrag, ARefusedGrabEndsTheDragWithReasonSeven) {
    xzrtest::FamilyWarnings warnings;
    // The window is not mapped, and the server refuses a grab confined to a window that is not
    // viewable. The grab thus fails in every run.
    Window unmapped = XCreateSimpleWindow(display(), root(), 0, 0, 10, 10, 0, 0, 0);
    Arg args[1];
    XtSetArg(args[0], const_cast<char*>("confinedWindow"), unmapped);
    Widget w = makeDrag(args, 1);
    int x, y;
    centreOf(w, &x, &y);
    // dragTo cannot be used here, since its second client would wait for a grab that does not
    // come.
    drag(x, y, x + 40, y + 40, 2);
    // The start is reported before the grab is tried, so reason 3 comes first, followed by 7 in
    // place of a drop.
    ASSERT_EQ(1, count(3));
    ASSERT_EQ(1, count(7));
    EXPECT_EQ(0, count(4));
    ASSERT_EQ(1u, warnings.texts().size());
    EXPECT_EQ("XzrWarning : Could not grab the mouse in widget drag", warnings.texts()[0]);
}

TEST_F(XzrDrag, ADragWithoutPointerEventsGivesUpAtItsIdleLimit) {
    Arg args[2];
    // Both idle limits are short, and after the first motion the pointer stays still with the
    // button down.
    XtSetArg(args[0], const_cast<char*>("dragStartIdle"), 300);
    XtSetArg(args[1], const_cast<char*>("dragIdle"), 300);
    Widget w = makeDrag(args, 2);
    int x, y;
    centreOf(w, &x, &y);
    XTestFakeMotionEvent(display(), -1, x, y, 0);
    XTestFakeButtonEvent(display(), 2, True, 0);
    XTestFakeMotionEvent(display(), -1, x + 6, y + 6, 0);
    XFlush(display());
    ASSERT_TRUE(pumpUntil([] { return count(3) == 1; }));
    pumpPending();
    // Giving up is silent: neither a drop nor a refused grab is reported.
    EXPECT_EQ(0, count(4));
    EXPECT_EQ(0, count(7));
    // The pointer is free again.
    Window probe = XCreateSimpleWindow(display(), root(), 0, 0, 1, 1, 0, 0, 0);
    Display* peer = XOpenDisplay(server().display().c_str());
    ASSERT_NE(nullptr, peer);
    // Asked from a second connection, because a client that holds the pointer itself is not
    // answered with AlreadyGrabbed. Button 2 is still down, so the drag must have let go without a
    // release.
    EXPECT_NE(AlreadyGrabbed, XGrabPointer(peer, DefaultRootWindow(peer), False, 0, GrabModeAsync, GrabModeAsync, 0,
                                           0, CurrentTime));
    XCloseDisplay(peer);
    XDestroyWindow(display(), probe);
    // The button is still down in the server and is released so that it does not carry over into
    // later tests.
    XTestFakeButtonEvent(display(), 2, False, 0);
    pumpPending();
}

TEST_F(XzrDrag, AWindowThatIsGoneOrTheRootHasNoClientWindow) {
    Window gone = XCreateSimpleWindow(display(), root(), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display(), gone);
    // The id of a destroyed window gives 0 and does not end the program with an X error.
    EXPECT_EQ(0u, xzrClientWindow(display(), gone));
    EXPECT_EQ(0u, xzrClientWindow(display(), root()));
    // Without any WM_STATE below it, a window is its own client window.
    Window plain = XCreateSimpleWindow(display(), root(), 0, 0, 10, 10, 0, 0, 0);
    EXPECT_EQ(plain, xzrClientWindow(display(), plain));
}

TEST_F(XzrDrag, CursorShapesOutsideTheFontBecomeTheFourWayArrow) {
    struct Case {
        // In the cursor font the shapes have even numbers and their masks the odd ones after them,
        // with 152 as the last shape. 53 is a mask and 153 is past the last shape; 0 is replaced
        // as well, although it is even.
        int given, want;
    } cases[] = {{53, 52}, {0, 52}, {153, 52}, {2, 2}, {152, 152}};
    for (const Case& c : cases) {
        Widget w = XtVaCreateWidget("d", xzrDragWidgetClass, topLevel(), "dragCursorShape", c.given, nullptr);
        int shape = 0;
        XtVaGetValues(w, "dragCursorShape", &shape, nullptr);
        EXPECT_EQ(c.want, shape) << c.given;
        // The same check applies to a later set-values call, not just at creation.
        XtVaSetValues(w, "dragCursorShape", 53, nullptr);
        XtVaGetValues(w, "dragCursorShape", &shape, nullptr);
        EXPECT_EQ(52, shape);
        XtDestroyWidget(w);
    }
    // Buttons run from 0 to 2, so all three values are out of range and fall back to their own
    // defaults: 1 for the drag button and 0 for the other two.
    Widget b = XtVaCreateWidget("b", xzrDragWidgetClass, topLevel(), "dragButton", 7, "selectButton", -1,
                                "doubleClickButton", 3, nullptr);
    int drag = 0, select = 9, dbl = 9;
    XtVaGetValues(b, "dragButton", &drag, "selectButton", &select, "doubleClickButton", &dbl, nullptr);
    EXPECT_EQ(1, drag);
    EXPECT_EQ(0, select);
    EXPECT_EQ(0, dbl);
}

TEST_F(XzrDrag, AnUnreadableCursorBitmapSwitchesTheIconOff) {
    Widget w = XtVaCreateWidget("d", xzrDragWidgetClass, topLevel(), "dragIcon", True, "fBitmapFile",
                                "/nonexistent/shape.xbm", "mBitmapFile", XZR_TEST_DATA "/mask.xbm", nullptr);
    // Starts as True so that the False below must have come from the widget. One unreadable file
    // is enough, as the mask file given here is the one that works in the second widget.
    Boolean icon = True;
    XtVaGetValues(w, "dragIcon", &icon, nullptr);
    EXPECT_FALSE(icon);
    Widget good = XtVaCreateWidget("g", xzrDragWidgetClass, topLevel(), "dragIcon", True, "fBitmapFile",
                                   XZR_TEST_DATA "/shape.xbm", "mBitmapFile", XZR_TEST_DATA "/mask.xbm", nullptr);
    XtVaGetValues(good, "dragIcon", &icon, nullptr);
    EXPECT_TRUE(icon);
    String name = nullptr;
    XtVaGetValues(good, "fBitmapFile", &name, nullptr);
    EXPECT_STREQ(XZR_TEST_DATA "/shape.xbm", name);
}

TEST_F(XzrDrag, DestroyingAWidgetRemovesItsPendingSelectTimer) {
    Widget w = makeDrag();
    XtSetMultiClickTime(display(), 1000);
    click(w, 1);
    // Confirms that the timer is still pending, without which the destruction below would test
    // nothing.
    ASSERT_EQ(0, count(8));
    XtDestroyWidget(w);
    // Waits 1500 ms, longer than the 1000 ms timer. A timer left behind would run for a widget
    // that no longer exists.
    EXPECT_FALSE(pumpUntil([] { return count(8) > 0; }, 1500));
}

TEST_F(XzrDrag, TheSymbolRecordIsShiftedToTheDragBoxAndOwned) {
    Widget w = XtVaCreateWidget("d", xzrDragWidgetClass, topLevel(), "dragBoxWidth", 51, "dragBoxHeight", 40,
                                nullptr);
    auto* points = static_cast<XPoint*>(malloc(3 * sizeof(XPoint)));
    points[0] = {-10, -10};
    points[1] = {10, -10};
    points[2] = {0, 10};
    char* label = strdup("router");
    XzrDragSetSymbol(w, 0, 0, 1, 2, 3, 3, 16, points, nullptr, label, 0, 20, -20, 14, 40, 12, 4, 5);
    // The points are shifted in place by half the drag box, 51 / 2 = 25 and 40 / 2 = 20: -10
    // becomes 15 in x and 10 in y. The test can read them here because the widget keeps this same
    // array.
    EXPECT_EQ(15, points[0].x);
    EXPECT_EQ(10, points[0].y);
    EXPECT_EQ(25, points[2].x);
    EXPECT_EQ(30, points[2].y);
    auto* d = &reinterpret_cast<XzrDragRec*>(w)->drag;
    EXPECT_TRUE(d->dragSymbol);
    ASSERT_NE(nullptr, d->symbol.label);
    EXPECT_STREQ("router", d->symbol.label);
    // A second record replaces the first; the widget frees both arrays.
    auto* arcs = static_cast<XArc*>(malloc(sizeof(XArc)));
    *arcs = {-8, -8, 16, 16, 0, 360 * 64};
    // Passes no points and no label, so the earlier ones must be dropped and not carried over.
    // Arcs move by the same offset: -8 + 25 = 17.
    XzrDragSetSymbol(w, 0, 0, 1, 2, 3, 1, 16, nullptr, arcs, nullptr, 0, 0, 0, 0, 0, 0, 4, 5);
    EXPECT_EQ(17, arcs->x);
    EXPECT_EQ(nullptr, d->symbol.label);
    XtDestroyWidget(w);
}

}  // namespace
