// Drops of framework windows, the box callbacks, the client window under a
// point and the outline drag, the last two on a private X server with
// XTest input from a second connection.
#include "qzguitest.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "WindowWorld.h"
#include "classes/NavTreeMgr.h"
#include "classes/WindowDrag.h"
#include "qzguitest_fakes.h"
#include "widgets/XzrDrag.h"
// Last: the input extension's headers name a constant Relative.
#include <X11/extensions/XTest.h>
#undef Relative

using drag_test::MainSet;
using drag_test::WindowWorld;

namespace {

// Stands for the desktop in the drops that need no X server. The OnScreen tests store the server's
// real root in ds->rootWindow instead.
constexpr Window kRoot = 0x100;

// Two shells of the program, reachable as windows 0x201 and 0x202, with the desk of the first as
// the saved window. Detaching a desk is faked, so a test chooses through detachAnswer whether it
// succeeds (0) or is refused (any other answer).
class Drops : public ::testing::Test {
protected:
    void SetUp() override {
        ds = world.shell();
        m1 = world.makeMainShell(0x201, true);
        m2 = world.makeMainSet(0x202, true);
        ds->savedWindow_ = m1.desk;
        qzfake::onCall<int, WindowPosition*>("ControlDesk::detach", [this](const void*, WindowPosition* where) {
            // The flag is copied during the call, so flags shows what detach was given, whatever
            // happens to the position record afterwards.
            flags.push_back(where->flag);
            return detachAnswer;
        });
    }

    WindowWorld world;
    DisplayShell* ds = nullptr;
    MainSet m1, m2;
    std::vector<int> flags;
    int detachAnswer = 0;
};

TEST_F(Drops, OnTheDesktopOrAForeignWindowTheWindowStandsAlone) {
    struct Case {
        const char* name;
        Window target;
        int answer;
        bool savedAfter;
    } cases[] = {
        {"desktop", kRoot, 0, false},
        {"another program's window", 0x999, 0, false},
        {"desktop, detach refused", kRoot, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags.clear();
        // Set anew for each row, because a successful detach clears it: after the first row it is
        // null, and the refused row could not show that it is kept.
        ds->savedWindow_ = m1.desk;
        detachAnswer = c.answer;
        // The record goes in with flag 1, yet detach has to see 0, so the expected {0} also proves
        // that dropWindow resets the flag before it passes the record on.
        WindowPosition where{10, 20, 1};
        EXPECT_EQ(c.answer, ds->dropWindow(&where, c.target, m1.desk));
        EXPECT_EQ(std::vector<int>{0}, flags);
        EXPECT_EQ(c.savedAfter ? static_cast<ZrInterface*>(m1.desk) : nullptr, ds->savedWindow());
    }
    EXPECT_EQ(0, WindowWorld::count("Shell::acceptDrop"));
}

TEST_F(Drops, OnAShellOfTheProgramThatShellTakesIt) {
    // The desk of the main shell goes into the other shell: no longer saved.
    WindowPosition where{30, 40, 0};
    // The three drops build on each other. The saved window goes from m1.desk to null, then to
    // m2.desk, and the refused third drop has to leave it at m2.desk, so their order matters.
    EXPECT_EQ(0, ds->dropWindow(&where, 0x202, m1.desk));
    EXPECT_EQ(1, WindowWorld::countOn("Shell::acceptDrop", m2.shell));
    EXPECT_EQ(std::vector<std::string>{"true"}, WindowWorld::argsOf("Shell::setVisible"));
    EXPECT_EQ(nullptr, ds->savedWindow());
    // The other desk dropped on the main shell becomes the saved window.
    EXPECT_EQ(0, ds->dropWindow(&where, 0x201, m2.desk));
    EXPECT_EQ(static_cast<ZrInterface*>(m2.desk), ds->savedWindow());
    // A refused drop changes nothing but still shows the shell.
    qzfake::returns("Shell::acceptDrop", 10);
    EXPECT_EQ(10, ds->dropWindow(&where, 0x202, m2.desk));
    EXPECT_EQ(static_cast<ZrInterface*>(m2.desk), ds->savedWindow());
    // One call for each of the three drops, the refused one included. The empty flags below show
    // that no desk was detached on the way.
    EXPECT_EQ(3, WindowWorld::count("Shell::setVisible"));
    EXPECT_TRUE(flags.empty());
}

TEST_F(Drops, OnItsOwnShellNothingHappens) {
    int status = 0;
    auto* tree =
        new NavTreeMgr(nullptr, 0, nullptr, 0, 0, WindowGeometry{}, Background{}, ColourCode{}, false, &status);
    tree->kind_ = kindNavTreeMgr;
    // The tree is tied to the shell from both sides, by its parent and by the shell's list of
    // children, so that a drop on 0x202 is a drop on the shell it already sits in.
    tree->parent_ = m2.shell;
    m2.shell->children()->insert(tree);
    WindowPosition where{1, 2, 0};
    EXPECT_EQ(0, ds->dropWindow(&where, 0x202, tree));
    EXPECT_EQ(0, WindowWorld::count("Shell::acceptDrop"));
    EXPECT_EQ(0, WindowWorld::count("NavTreeMgr::detach"));
    EXPECT_EQ(0, WindowWorld::count("Shell::setVisible"));
}

TEST_F(Drops, TheBoxCallbacksPassDragsAndDropsOnOnly) {
    ClientType client{nullptr, m1.desk, ds};
    XzrDragDropCallbackStruct cb;
    // Both callbacks get all four reasons, so each one also sees the reason meant for the other.
    // Of the eight calls just two may have an effect: one drag and one drop.
    for (int reason : {0, 3, 4, 7}) {
        cb.reason = reason;
        cb.x = 100 + reason;
        cb.y = 200;
        cb.window = kRoot;
        dragCallback(nullptr, &client, &cb);
        dropCallback(nullptr, &client, &cb);
    }
    // A drag start goes to the window, a drop to the display shell.
    EXPECT_EQ(1, WindowWorld::countOn("ControlDesk::drag", m1.desk));
    EXPECT_EQ(std::vector<int>{0}, flags);
    // The drop of m1.desk on the desktop went the whole way through dropWindow: detach answered 0,
    // and the desk is no longer the saved window.
    EXPECT_EQ(nullptr, ds->savedWindow());
    // Without a display shell in the record the global one is used.
    ClientType bare{nullptr, m2.desk, nullptr};
    cb.reason = 4;
    dropCallback(nullptr, &bare, &cb);
    EXPECT_EQ((std::vector<int>{0, 0}), flags);
}

// ---- on the X server ----------------------------------------------------------

class OnScreen : public qzgui::GuiTest {
protected:
    void SetUp() override {
        // The base class comes first, since display() is used right after it. TearDown runs the
        // other way round and ends with the base class.
        qzgui::GuiTest::SetUp();
        world = new WindowWorld();
        ds = world->shell();
        _currentDisplay = display();
        ds->rootWindow = DefaultRootWindow(display());
        wmState = XInternAtom(display(), "WM_STATE", False);
    }
    void TearDown() override {
        // Newest first: a child is made after its parent, so it goes before it. Destroying a
        // parent takes its subwindows along, and a later XDestroyWindow on such a child would
        // raise BadWindow.
        for (auto it = made.rbegin(); it != made.rend(); ++it) XDestroyWindow(display(), *it);
        XSync(display(), False);
        delete world;
        _currentDisplay = nullptr;
        qzgui::GuiTest::TearDown();
    }

    // Makes and maps a window and notes it in made for TearDown. With withState it writes WM_STATE
    // itself, the property a window manager puts on a client's window, so no window manager has to
    // run.
    Window window(Window parent, int x, int y, int w, int h, bool withState) {
        XSetWindowAttributes a;
        // Keeps a window manager from moving or reparenting the window, so the tree and the
        // coordinates stay exactly as the test laid them out.
        a.override_redirect = True;
        a.background_pixel = WhitePixel(display(), DefaultScreen(display()));
        Window win = XCreateWindow(display(), parent, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        if (withState) {
            // Xlib takes data of format 32 as an array of long, even where a long has 64 bits. The
            // two items are the state and the icon window, here none.
            long state[2] = {NormalState, None};
            XChangeProperty(display(), win, wmState, wmState, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(state), 2);
        }
        XMapWindow(display(), win);
        made.push_back(win);
        return win;
    }

    Window root() { return DefaultRootWindow(display()); }

    WindowWorld* world = nullptr;
    DisplayShell* ds = nullptr;
    Atom wmState = 0;
    std::vector<Window> made;
};

TEST_F(OnScreen, TheClientWindowCarriesWmState) {
    Window own = window(root(), 10, 10, 50, 50, true);
    Window frame = window(root(), 100, 10, 50, 50, false);
    Window client = window(frame, 0, 0, 40, 40, true);
    Window bare = window(root(), 200, 10, 50, 50, false);
    Window inner = window(bare, 0, 0, 10, 10, false);
    // A direct child with the property comes before a deeper one.
    Window levels = window(root(), 300, 10, 50, 50, false);
    // The first child lacks the property but has a child of its own that carries it. A search that
    // went down before it looked at the siblings would find that one instead of second.
    Window first = window(levels, 0, 0, 20, 20, false);
    window(first, 0, 0, 5, 5, true);
    Window second = window(levels, 20, 0, 20, 20, true);
    XSync(display(), False);

    EXPECT_EQ(own, clientWindow(display(), own));
    EXPECT_EQ(client, clientWindow(display(), frame));
    EXPECT_EQ(bare, clientWindow(display(), bare));
    EXPECT_EQ(second, clientWindow(display(), levels));
    // The two lookups differ when nothing carries the property: findWindowWithProperty answers 0,
    // while clientWindow above falls back to the window it was asked about.
    EXPECT_EQ(0u, findWindowWithProperty(display(), bare, wmState));
    EXPECT_EQ(0u, findWindowWithProperty(display(), inner, wmState));

    EXPECT_EQ(client, clientWindowOfChild(frame, display()));
    EXPECT_EQ(0u, clientWindowOfChild(root(), display()));
    Window gone = XCreateSimpleWindow(display(), root(), 0, 0, 5, 5, 0, 0, 0);
    // The destroy request goes ahead of the lookup on the same connection, so the server no longer
    // knows the id when it is asked. The lookup has to survive the X errors and answer 0.
    XDestroyWindow(display(), gone);
    EXPECT_EQ(0u, clientWindowOfChild(gone, display()));
}

// The root window's pixels of a rectangle, to see what an XOR drawing left.
std::vector<unsigned long> pixels(Display* d, Drawable drawable, int x, int y, int w, int h) {
    // XGetImage waits for the server's reply, so every drawing request sent earlier on this
    // connection is already done and no XSync is needed before it.
    XImage* image =
        XGetImage(d, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<unsigned long> out;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return out;
}

TEST_F(OnScreen, AnOutlineDrawnTwiceIsGone) {
    Display* d = display();
    const unsigned depth = static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d)));
    Pixmap canvas = XCreatePixmap(d, root(), 100, 100, depth);
    GC clear = XCreateGC(d, canvas, 0, nullptr);
    // A new pixmap has undefined contents. Filled with 0, it gives the untouched corners a known
    // value to be compared with.
    XSetForeground(d, clear, 0);
    XFillRectangle(d, canvas, clear, 0, 0, 100, 100);
    static const unsigned char stipple[] = {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa};
    XGCValues v;
    // With XOR, plane mask 1 and foreground 1, a drawing flips just the lowest bit of a pixel: 0
    // becomes 1, and the same drawing again brings back 0.
    v.function = GXxor;
    v.plane_mask = 1;
    v.foreground = 1;
    GC xorGC = XCreateGC(d, canvas, GCFunction | GCPlaneMask | GCForeground, &v);

    XPoint triangle[] = {{-10, 8}, {0, -10}, {10, 8}};
    // Arc angles count in 64ths of a degree, so 360 * 64 is the full circle.
    XArc circle[] = {{-9, -9, 18, 18, 0, 360 * 64}};
    char label[] = "router";
    struct Case {
        const char* name;
        XPoint* points;
        XArc* arcs;
        int size;
        Pixel labelColor, labelBackground;
    } cases[] = {
        {"polygon", triangle, nullptr, 16, 1, 0},
        {"arcs", nullptr, circle, 16, 1, 0},
        {"label only", nullptr, nullptr, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzmapDragImage outline;
        outline.bitmap = XCreateBitmapFromData(d, root(), reinterpret_cast<const char*>(stipple), 8, 8);
        outline.mask = XCreateBitmapFromData(d, root(), reinterpret_cast<const char*>(stipple), 8, 8);
        outline.interior = 1;
        outline.edge = 1;
        // Three corners for the triangle and one arc for the circle. The label row also has count
        // 1 although both pointers are null, so the count alone does not promise a shape to draw.
        outline.count = c.points != nullptr ? 3 : 1;
        outline.size = c.size;
        outline.points = c.points;
        outline.arcs = c.arcs;
        outline.label = label;
        // The label's box is centred below the shape: it runs from -15 to 15 across and from 12 to
        // 22 down, while the triangle ends at 8 and the circle at 9.
        outline.labelBoxX = -15;
        outline.labelBoxY = 12;
        outline.labelBoxWidth = 30;
        outline.labelBoxHeight = 10;
        outline.labelColor = c.labelColor;
        outline.labelBackground = c.labelBackground;
        const std::vector<unsigned long> before = pixels(d, canvas, 0, 0, 100, 100);
        drawSymbolOutline(&outline, d, canvas, xorGC, 25, 25, 50, 50);
        const std::vector<unsigned long> once = pixels(d, canvas, 0, 0, 100, 100);
        // Without this check a function that draws nothing would pass the comparison after the
        // second drawing as well.
        EXPECT_NE(before, once);
        // Only the box around the centre (50, 50) is touched.
        EXPECT_EQ(0ul, once[0]);
        // The pixels lie row by row, so (x, y) is at y * 100 + x; this is the bottom right corner.
        EXPECT_EQ(0ul, once[99 * 100 + 99]);
        drawSymbolOutline(&outline, d, canvas, xorGC, 25, 25, 50, 50);
        EXPECT_EQ(before, pixels(d, canvas, 0, 0, 100, 100));
        XFreePixmap(d, outline.bitmap);
        XFreePixmap(d, outline.mask);
    }
    XFreeGC(d, xorGC);
    XFreeGC(d, clear);
    XFreePixmap(d, canvas);
}

// XTest input from a connection of its own, sent once the drag holds the
// pointer: the drag's loop runs in the test's thread.
class Hand {
public:
    struct Step {
        int button;  // 0: motion
        bool press;
        int x, y;
    };
    // The name and the steps are captured by value, because the thread may still run when the
    // constructor's arguments are gone.
    Hand(const std::string& displayName, std::vector<Step> steps)
        : thread_([displayName, steps, this] { run(displayName, steps); }) {}
    // Waits until the last step is sent. The tests put the Hand in a block of its own for this:
    // after the block no input of the hand's is still to come. A std::thread destroyed without a
    // join would end the program.
    ~Hand() { thread_.join(); }

private:
    void run(const std::string& displayName, const std::vector<Step>& steps) {
        Display* d = XOpenDisplay(displayName.c_str());
        if (d == nullptr) return;
        Window root = DefaultRootWindow(d);
        // Tries to take the pointer until the server answers that another client has it, which is
        // the sign that the drag runs. After 500 tries with pauses of 10 ms, a little over 5
        // seconds, the steps are sent anyway.
        for (int i = 0; i < 500; ++i) {
            int rc = XGrabPointer(d, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
            if (rc == AlreadyGrabbed) break;
            // Given back at once, since the drag's own grab fails as long as another client holds
            // the pointer.
            if (rc == GrabSuccess) XUngrabPointer(d, CurrentTime);
            XSync(d, False);
            usleep(10000);
        }
        // The coordinates count for motions only. A button acts where the pointer stands, so {2,
        // false, 0, 0} after a motion to (420, 370) drops at (420, 370).
        for (const Step& s : steps) {
            if (s.button == 0)
                XTestFakeMotionEvent(d, -1, s.x, s.y, 0);
            else
                XTestFakeButtonEvent(d, static_cast<unsigned>(s.button), s.press ? True : False, 0);
            XSync(d, False);
            usleep(20000);
        }
        XCloseDisplay(d);
    }

    std::thread thread_;
};

class OutlineDrag : public OnScreen {
protected:
    // Leaves button 2 down. The test has to let it go again, through a step of the hand or with
    // release2.
    void press2At(int x, int y) {
        XTestFakeMotionEvent(display(), -1, x, y, 0);
        XTestFakeButtonEvent(display(), 2, True, 0);
        XSync(display(), False);
    }
    void release2() {
        XTestFakeButtonEvent(display(), 2, False, 0);
        XSync(display(), False);
    }
    // Whether another client could take the pointer now.
    bool pointerFree() {
        // Asked from a second connection, because a client that holds the pointer may grab it
        // again with success: on the test's own connection a grab left behind would not show.
        Display* d = XOpenDisplay(server().display().c_str());
        int rc = XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None,
                              CurrentTime);
        if (rc == GrabSuccess) XUngrabPointer(d, CurrentTime);
        XCloseDisplay(d);
        return rc == GrabSuccess;
    }
};

TEST_F(OutlineDrag, OnlyTheReleaseOfButtonTwoDropsAndTheClientWindowIsFound) {
    Window frame = window(root(), 380, 330, 100, 100, false);
    // On the screen it covers 385 to 474 across and 335 to 424 down, so the drop at (420, 370)
    // lies inside it.
    Window client = window(frame, 5, 5, 90, 90, true);
    XSync(display(), False);
    press2At(200, 200);
    XPoint drop{0, 0};
    Window target = 0;
    int answer = -1;
    {
        Hand hand(server().display(), {{0, false, 250, 220},
                                        {1, true, 0, 0},
                                        {1, false, 0, 0},
                                        {0, false, 300, 260},
                                        {3, true, 0, 0},
                                        {3, false, 0, 0},
                                        {0, false, 420, 370},
                                        {2, false, 0, 0}});
        answer = ds->dragOutline(XPoint{200, 200}, &drop, &target, true, QzmapDragImage{});
    }
    EXPECT_EQ(0, answer);
    EXPECT_EQ(420, drop.x);
    EXPECT_EQ(370, drop.y);
    EXPECT_EQ(client, target);
    EXPECT_TRUE(pointerFree());
    // The outline is gone from the screen: every drawing was undone.
    screenshot();

    // The client window under the drop belongs to another program: for a
    // dragged framework window that is the desktop.
    MainSet set = world->makeMainSet(0x301, true);
    qzfake::returns("ControlDesk::detach", 0);
    WindowPosition where{drop.x, drop.y, 1};
    EXPECT_EQ(0, ds->dropWindow(&where, target, set.desk));
    EXPECT_EQ(1, WindowWorld::countOn("ControlDesk::detach", set.desk));
    EXPECT_EQ(0, WindowWorld::count("Shell::acceptDrop"));
}

TEST_F(OutlineDrag, ADropOnTheDesktopAnswersTheRootAndTheOutlineStaysTheCallers) {
    // The caller frees the record's parts with the allocators that made
    // them, whatever the rectangle flag: the drag frees nothing.
    for (bool rectangle : {false, true}) {
        SCOPED_TRACE(rectangle);
        press2At(100, 100);
        QzmapDragImage outline;
        outline.count = 4;
        outline.points = reinterpret_cast<XPoint*>(XtCalloc(4, sizeof(XPoint)));
        const XPoint square[] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
        std::memcpy(outline.points, square, sizeof square);
        outline.arcs = reinterpret_cast<XArc*>(XtCalloc(1, sizeof(XArc)));
        outline.label = strdup("hub");
        XPoint drop{0, 0};
        Window target = 0;
        int answer = -1;
        {
            Hand hand(server().display(), {{0, false, 150, 160}, {2, false, 0, 0}});
            answer = ds->dragOutline(XPoint{100, 100}, &drop, &target, rectangle, outline);
        }
        EXPECT_EQ(0, answer);
        EXPECT_EQ(150, drop.x);
        EXPECT_EQ(160, drop.y);
        // The test makes no window, so there is nothing at (150, 160) but the root. The drag names
        // the root itself here, where clientWindowOfChild answers 0 for it.
        EXPECT_EQ(root(), target);
        EXPECT_EQ(0, std::memcmp(square, outline.points, sizeof square));
        XtFree(reinterpret_cast<char*>(outline.points));
        XtFree(reinterpret_cast<char*>(outline.arcs));
        std::free(outline.label);
    }
}

// The window manager's close of the main shell before any submap was shown:
// the protocol message reaches the display shell through the shell's
// WM_DELETE_WINDOW callback.
TEST_F(OnScreen, AWindowManagerCloseOfTheEmptyMainShellAsksForTheExit) {
    MainSet set = world->makeMainShell(0x401);
    Widget top = topLevel();
    // Motif's default response to this message destroys the shell once the callbacks have run.
    // Here the callback alone decides what happens.
    XtVaSetValues(top, XmNdeleteResponse, XmDO_NOTHING, XtNwidth, 100, XtNheight, 100, nullptr);
    Atom deleteAtom = XmInternAtom(display(), const_cast<char*>("WM_DELETE_WINDOW"), False);
    ClientType client{nullptr, set.shell, ds};
    XmAddWMProtocolCallback(top, deleteAtom, closeCallbackFunction, &client);
    ASSERT_TRUE(waitViewable(top));

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = XtWindow(top);
    message.xclient.message_type = XmInternAtom(display(), const_cast<char*>("WM_PROTOCOLS"), False);
    // The usual form of a protocol message: 32 bit items, the protocol's atom first, then a time.
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(deleteAtom);
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is this one, and the Xt loop below picks it up.
    XSendEvent(display(), XtWindow(top), False, NoEventMask, &message);
    XFlush(display());
    EXPECT_TRUE(pumpUntil([this] { return ds->exitRequested; }, 5000));
    EXPECT_TRUE(ZrInterface::isLive(set.shell));
    EXPECT_EQ(0, WindowWorld::count("Shell::releaseTools"));
    // The callback holds the address of client, a local variable, so it has to go before the test
    // returns.
    XmRemoveWMProtocolCallback(top, deleteAtom, closeCallbackFunction, &client);
}

TEST_F(OutlineDrag, AnIdlePointerCancelsTheDrag) {
    // Both limits are cut short to keep the test quick: the first row sends nothing at all, the
    // second falls silent after one motion.
    ds->outlineStartIdle = 200;
    ds->outlineIdle = 200;
    struct Case {
        const char* name;
        std::vector<Hand::Step> steps;
    } cases[] = {{"before any event", {}}, {"after a motion", {{0, false, 120, 130}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press2At(100, 100);
        // Values that no drag would store: a cancelled drag must leave both the point and the
        // window as the caller set them.
        XPoint drop{-1, -1};
        Window target = 7;
        int answer = -1;
        {
            Hand hand(server().display(), c.steps);
            answer = ds->dragOutline(XPoint{100, 100}, &drop, &target, true, QzmapDragImage{});
        }
        EXPECT_EQ(2, answer);
        EXPECT_EQ(-1, drop.x);
        EXPECT_EQ(7u, target);
        EXPECT_TRUE(pointerFree());
        // No step of the hand released the button, and the next row's press needs it up.
        release2();
    }
}

// A quick hand lets the button go before the drag takes the pointer: the
// release went elsewhere, so the drag must not wait for it and drops where
// the pointer is, on whatever lies there.
TEST_F(OutlineDrag, AButtonAlreadyUpDropsWhereThePointerIs) {
    Window frame = window(root(), 380, 330, 100, 100, false);
    Window client = window(frame, 5, 5, 90, 90, true);
    XSync(display(), False);
    ds->outlineStartIdle = 60000;  // a drag that waited would fail the test's own time limit
    press2At(200, 200);
    // The pointer moves away from the (200, 200) given as the start, so a drop at (420, 370)
    // proves that the drag asked where the pointer is. Motion and release are both over before the
    // drag begins, so no Hand is needed.
    XTestFakeMotionEvent(display(), -1, 420, 370, 0);
    release2();
    XPoint drop{0, 0};
    Window target = 0;
    EXPECT_EQ(0, ds->dragOutline(XPoint{200, 200}, &drop, &target, true, QzmapDragImage{}));
    EXPECT_EQ(420, drop.x);
    EXPECT_EQ(370, drop.y);
    EXPECT_EQ(client, target);
    EXPECT_TRUE(pointerFree());
}

TEST_F(OutlineDrag, AGrabThatFailsAnswersTwo) {
    Display* other = XOpenDisplay(server().display().c_str());
    // The other connection keeps the pointer during the call, so the server refuses it to the
    // drag.
    ASSERT_EQ(GrabSuccess, XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync, GrabModeAsync, None,
                                        None, CurrentTime));
    XSync(other, False);
    XPoint drop{0, 0};
    Window target = 0;
    EXPECT_EQ(2, ds->dragOutline(XPoint{10, 10}, &drop, &target, true, QzmapDragImage{}));
    // Closing the connection also ends its grab, which leaves the pointer free for the next test.
    XCloseDisplay(other);
}

}  // namespace
