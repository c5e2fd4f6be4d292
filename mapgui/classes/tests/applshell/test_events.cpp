// What the application does to its window and the program's answers: unmap
// and map (out of the column and back), resize requests (refused while
// embedded, granted in its own shell), the visibility notice, the close
// request, and the window destroyed.
//
// Desk calls are read from the desk fake's call log.
#include "ApplStage.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"

using applstage::ApplStage;

namespace {

// Drives a peer program by text commands and checks what the program's application shell makes of
// each event, both in its own state and in the lines the peer logs. The tests start from shown(),
// which brings a window up either in the main window's desk or in its own shell. From there a
// command, a sent event or a direct call triggers the change. The tests pump until the change
// shows and then drain what is still queued, so that exact counts and map states are read only
// after things have settled.
class EventTest : public ApplStage {
protected:
    // A shown peer: embedded in the main window's desk or in its own shell.
    ApplShell* shown(bool embedded, std::vector<std::string> args, ApplPeer** peerOut) {
        // The peer holds its announcement back until told, so that the embedded case can register
        // the process with the main window first. An announcement that came before the record
        // would find no main window to be placed in.
        args.push_back("--no-announce");
        if (!embedded) args.push_back("--standalone");
        ApplPeer* peer = startPeer(args);
        *peerOut = peer;
        if (embedded) ds->registerProcess(peer->pid(), ds->mainWindow(), 0, 0);
        peer->command("announce");
        ApplShell* appl = waitShell(peer);
        if (appl == nullptr) return nullptr;
        // Which widget becomes viewable depends on the place: embedded, the form sits in the desk
        // while the shell stays unmapped; otherwise the shell itself is mapped.
        pumpUntil([&] { return mapState(embedded ? appl->form : appl->shell()) == IsViewable; });
        pumpPending();
        return appl;
    }
    // The last synthetic configure line the peer logged: w and h, false when none.
    static bool syntheticSize(ApplPeer* peer, int* w, int* h) {
        // Scans the whole log without stopping, so a later match overwrites an earlier one and the
        // last one counts. Lines with synthetic=0 are passed over. For example "configure x=0 y=0
        // w=250 h=150 synthetic=1" yields 250 and 150; without a match w and h stay untouched.
        bool found = false;
        for (const std::string& line : peer->lines()) {
            int x = 0, y = 0, sw = 0, sh = 0, synthetic = 0;
            if (sscanf(line.c_str(), "configure x=%d y=%d w=%d h=%d synthetic=%d", &x, &y, &sw, &sh, &synthetic) ==
                    5 &&
                synthetic == 1) {
                *w = sw, *h = sh, found = true;
            }
        }
        return found;
    }
    // Reads the peer's window over the program's own connection; the sync first makes the server
    // work off what the program has already requested there.
    XWindowAttributes attributesOf(Window w) {
        XWindowAttributes a{};
        XSync(programDisplay, False);
        XGetWindowAttributes(programDisplay, w, &a);
        return a;
    }
};

TEST_F(EventTest, UnmapAndMapTakeTheWindowOutAndBack) {
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "embedded" : "own shell");
        ApplPeer* peer = nullptr;
        ApplShell* appl = shown(embedded, {}, &peer);
        ASSERT_NE(nullptr, appl);
        ControlDesk* desk = deskOf(ds->mainWindow());
        // Taken as a baseline because showing may ask the desk more than once; after the map the
        // count only has to exceed it.
        const int added = deskCalls("addApplication", desk, appl);
        if (embedded) {
            EXPECT_GE(added, 1) << "in the column once shown";
        }
        ASSERT_TRUE(appl->isShown());

        peer->command("unmap");
        ASSERT_TRUE(pumpUntil([&] { return !appl->isShown(); }));
        pumpPending();
        // Both places are checked: a window taken out of the column must not turn up in its own
        // shell instead.
        EXPECT_NE(IsViewable, mapState(appl->form));
        EXPECT_NE(IsViewable, mapState(appl->shell()));
        if (embedded) {
            EXPECT_EQ(1, deskCalls("removeApplication", desk, appl)) << "out of the column";
        }

        peer->command("map");
        ASSERT_TRUE(pumpUntil([&] { return appl->isShown(); }));
        pumpPending();
        EXPECT_EQ(IsViewable, mapState(embedded ? appl->form : appl->shell()));
        if (embedded) {
            EXPECT_GT(deskCalls("addApplication", desk, appl), added) << "back in the column";
            // The shell staying unmapped shows that the window went back into the desk, not merely
            // back on the screen.
            EXPECT_NE(IsViewable, mapState(appl->shell()));
            EXPECT_EQ(desk->workArea(), XtParent(appl->form));
        }
        // The first pass's window has to be gone before the next peer starts, so that the passes
        // do not share a live application shell.
        peer->stop();
        pumpUntil([&] { return ds->findApplShell(peer->window()) == nullptr; });
    }
}

TEST_F(EventTest, AResizeRequestIsRefusedWhileEmbeddedAndGrantedInItsOwnShell) {
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "embedded" : "own shell");
        ApplPeer* peer = nullptr;
        ApplShell* appl = shown(embedded, {"--size", "200x120"}, &peer);
        ASSERT_NE(nullptr, appl);
        // Read before the command, since the refused case is judged against this size.
        const XWindowAttributes before = attributesOf(peer->window());
        peer->command("resize 250 150");
        int w = 0, h = 0;
        // A refused request changes no size that could be waited for, so the wait rests on the
        // synthetic notice, which is expected for both answers.
        ASSERT_TRUE(pumpUntil([&] { return syntheticSize(peer, &w, &h); })) << "told its geometry";
        pumpPending();
        const XWindowAttributes after = attributesOf(peer->window());
        if (embedded) {
            // It keeps the size the desk's form gives it.
            EXPECT_EQ(before.width, w);
            EXPECT_EQ(before.height, h);
            EXPECT_EQ(before.width, after.width);
            EXPECT_EQ(before.height, after.height);
            // Guards the comparisons above: had the form happened to be 250 wide already, equal
            // sizes would not prove a refusal.
            EXPECT_NE(250, after.width);
        } else {
            EXPECT_EQ(250, w);
            EXPECT_EQ(150, h);
            EXPECT_EQ(250, after.width);
            EXPECT_EQ(150, after.height);
        }
    }
}

TEST_F(EventTest, AnUnobscuredShellSendsTheVisibilityNotice) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = shown(false, {}, &peer);
    ASSERT_NE(nullptr, appl);
    // Waiting for the first notice here keeps it out of the baseline taken next.
    EXPECT_TRUE(waitLine(peer, "visibility 50"));
    // Covered and uncovered again: one more notice.
    const int before = linesStarting(peer, "visibility 50");
    Widget top = appl->shell();
    // Large and raised, so that it lies over the shell; destroying it uncovers the shell again.
    // The events are pumped in between so that the covered state is handled before the uncovering.
    Window cover = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 2000, 2000, 0, 0, 0);
    XMapRaised(display(), cover);
    XSync(display(), False);
    pumpPending();
    XDestroyWindow(display(), cover);
    XSync(display(), False);
    EXPECT_TRUE(pumpUntil([&] { return linesStarting(peer, "visibility 50") > before; }));
    // A hidden window hears nothing.
    peer->command("unmap");
    ASSERT_TRUE(pumpUntil([&] { return !appl->isShown(); }));
    // Counts by the shorter prefix, so a notice with any other number would be noticed too.
    const int hiddenCount = linesStarting(peer, "visibility");
    // An unmapped window gets no such event from the server, so one is made up and handed straight
    // to the handler, with the application shell as its client data.
    XEvent fake{};
    fake.xvisibility.type = VisibilityNotify;
    fake.xvisibility.display = programDisplay;
    fake.xvisibility.window = XtWindow(top);
    fake.xvisibility.state = VisibilityUnobscured;
    visibilityHandler(top, appl, &fake, nullptr);
    pumpPending();
    EXPECT_EQ(hiddenCount, linesStarting(peer, "visibility"));
}

// One row of the close test. The expected outcome follows from deleteResponse2 alone; the other
// two flags choose the place and the way the request comes in.
struct CloseCase {
    const char* what;
    bool embedded;
    bool deleteResponse2;
    bool byWindowManager;  // the delete request on its own shell, else ApplShell::close
};

TEST_F(EventTest, CloseSendsTheDeleteRequestAndHidesUnlessTheApplicationClosesItself) {
    const std::vector<CloseCase> cases = {
        {"own shell, by the window manager", false, false, true},
        {"own shell, application closes itself", false, true, true},
        {"embedded, by the program", true, false, false},
        {"embedded, application closes itself", true, true, false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The peer's window outlives the request, so what is seen afterwards is the shell's own
        // doing and not the result of a destroyed window.
        std::vector<std::string> args = {"--keep-on-delete"};
        if (c.deleteResponse2) args.insert(args.end(), {"--resource", "0:deleteResponse=2"});
        ApplPeer* peer = nullptr;
        ApplShell* appl = shown(c.embedded, args, &peer);
        ASSERT_NE(nullptr, appl);
        if (c.byWindowManager) {
            // Built as a window manager would send it: format 32, the protocol atom first, then
            // the time. With an empty event mask the server delivers it to the client that created
            // the window, here the program itself.
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = XtWindow(appl->shell());
            e.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(XInternAtom(display(), "WM_DELETE_WINDOW", False));
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(display(), XtWindow(appl->shell()), False, NoEventMask, &e);
            XFlush(display());
        } else {
            appl->close();
        }
        ASSERT_TRUE(waitLine(peer, "delete-window"));
        pumpPending();
        // Checked after the queue is drained, so a second request for the same close would be
        // counted.
        EXPECT_EQ(1, linesStarting(peer, "delete-window"));
        if (c.deleteResponse2) {
            EXPECT_TRUE(appl->isShown());
            EXPECT_EQ(c.embedded, appl->isEmbedded());
            EXPECT_EQ(IsViewable, mapState(c.embedded ? appl->form : appl->shell()));
        } else {
            // Hiding by close goes further than an unmap: the window loses its home as well as its
            // holder, and its form returns to its own shell's form.
            EXPECT_FALSE(appl->isShown());
            EXPECT_FALSE(appl->isEmbedded());
            EXPECT_EQ(nullptr, appl->home());
            EXPECT_EQ(nullptr, appl->holder);
            EXPECT_EQ(appl->shellForm, XtParent(appl->form));
            EXPECT_NE(IsViewable, mapState(appl->shell()));
            // In the embedded row shown() registered the process with the main window, so null
            // means that closing cleared that link.
            EXPECT_EQ(nullptr, ds->processMainWindow(peer->pid())) << "the process has no main window left";
            if (c.embedded) {
                EXPECT_GE(deskCalls("removeApplication", deskOf(ds->mainWindow()), appl), 1);
            }
        }
    }
}

TEST_F(EventTest, TheWindowDestroyedTakesItsApplicationShellAlong) {
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded ? "embedded" : "own shell");
        ApplPeer* peer = nullptr;
        ApplShell* appl = shown(embedded, {}, &peer);
        ASSERT_NE(nullptr, appl);
        // Both counts are taken while the shell still exists; the checks below expect exactly one
        // entry fewer and, when embedded, one removal more.
        const int entries = ds->applEntries->length();
        const int removed = deskCalls("removeApplication", deskOf(ds->mainWindow()), appl);
        peer->command("destroy");
        ASSERT_TRUE(pumpUntil([&] { return ds->findApplShell(peer->window()) == nullptr; }));
        EXPECT_EQ(entries - 1, ds->applEntries->length());
        // From here on the pointer is only asked about; no method may be called through it, as the
        // object is expected to be gone.
        EXPECT_FALSE(ZrInterface::isLive(appl));
        if (embedded) {
            EXPECT_EQ(removed + 1, deskCalls("removeApplication", deskOf(ds->mainWindow()), appl));
        }
    }
}

}  // namespace
