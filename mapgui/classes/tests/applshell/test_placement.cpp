// Moves between a desk and the window's own shell: detach to a point on the
// desktop, attach by a drop on another main window, moves to the window that
// already holds it or to none, the form sized to the desk's clip window, and
// main windows without a desk.
//
// The desk is the recording fake with real widgets: the desk calls checked
// here ("ControlDesk::*" in the call log) are the shell's own requests; with
// the real desk the same calls happen and the column and park follow them.
#include "ApplStage.h"

#include <X11/Shell.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"

using applstage::ApplStage;

namespace {

// Moves a shown window between a desk and its own shell and checks where its form ends up. The
// form is the part that travels: its parent is the desk's work area while embedded and the shell's
// own form otherwise. Two links are followed beside it, the holder, which is set only while a main
// window embeds it, and the home, which can outlast that. Counts from the desk call log show which
// requests were made, and an unchanged log shows that none were.
class PlacementTest : public ApplStage {
protected:
    ApplShell* embeddedIn(MainWindow* main, ApplPeer** peerOut, const char* title = "Placed") {
        ApplPeer* peer = startPeer({"--no-announce", "--title", title});
        *peerOut = peer;
        // Has to come before the announcement: the process record names the main window in whose
        // desk the window is to appear.
        ds->registerProcess(peer->pid(), main, 0, 0);
        peer->command("announce");
        ApplShell* appl = waitShell(peer);
        if (appl != nullptr) pumpUntil([&] { return mapState(appl->form) == IsViewable; });
        pumpPending();
        return appl;
    }
    // No process record is made here, so the window starts without a main window and stays in its
    // own shell.
    ApplShell* ownShell(ApplPeer** peerOut) {
        ApplPeer* peer = startPeer({"--standalone", "--title", "Alone"});
        *peerOut = peer;
        ApplShell* appl = waitShell(peer);
        if (appl != nullptr) pumpUntil([&] { return mapState(appl->shell()) == IsViewable; });
        pumpPending();
        return appl;
    }
    // Translates the widget's origin to the root window, because a shell's position within a
    // window manager's frame would not give its place on the desktop.
    void rootPosition(Widget w, int* x, int* y) {
        Window child = 0;
        XSync(programDisplay, False);
        XTranslateCoordinates(programDisplay, XtWindow(w), DefaultRootWindow(programDisplay), 0, 0, x, y, &child);
    }
};

TEST_F(PlacementTest, DetachTakesAnEmbeddedWindowIntoItsOwnShellAtThePoint) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = embeddedIn(ds->mainWindow(), &peer);
    ASSERT_NE(nullptr, appl);
    ASSERT_TRUE(appl->isEmbedded());
    ControlDesk* desk = deskOf(ds->mainWindow());
    WindowPosition where{300, 200, 0};
    EXPECT_EQ(0, appl->detach(&where));
    pumpUntil([&] { return mapState(appl->shell()) == IsViewable; });
    pumpPending();
    EXPECT_FALSE(appl->isEmbedded());
    // Detaching clears the holder but keeps the home, unlike a close, which clears both.
    EXPECT_EQ(nullptr, appl->holder);
    EXPECT_EQ(ds->mainWindow(), appl->home()) << "it still belongs to its main window";
    EXPECT_EQ(appl->shellForm, XtParent(appl->form));
    EXPECT_EQ(1, deskCalls("removeApplication", desk, appl));
    EXPECT_EQ(1, deskCalls("parkApplication", desk, appl)) << "its icon goes to the park";
    EXPECT_EQ(IsViewable, mapState(appl->shell()));
    int x = 0, y = 0;
    rootPosition(appl->shell(), &x, &y);
    EXPECT_EQ(300, x);
    EXPECT_EQ(200, y);
    // In its own shell the box shows a single blank; the title appears there once the window is
    // embedded.
    EXPECT_EQ(" ", boxLabel(appl->box));
    // The peer's window stays a child of the same container, which is carried along with the form.
    EXPECT_EQ(XtWindow(appl->container), parentOf(peer->window()));
    screenshot();

    // Not embedded any more: a second detach does nothing.
    const size_t calls = qzfake::calls().size();
    WindowPosition elsewhere{10, 10, 0};
    EXPECT_EQ(0, appl->detach(&elsewhere));
    pumpPending();
    EXPECT_EQ(calls, qzfake::calls().size());
    rootPosition(appl->shell(), &x, &y);
    EXPECT_EQ(300, x);
}

TEST_F(PlacementTest, ADropOnAnotherMainWindowEmbedsItThereInANewDesk) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = embeddedIn(ds->mainWindow(), &peer, "Traveller");
    ASSERT_NE(nullptr, appl);
    MainWindow* other = secondMainWindow();
    ASSERT_NE(nullptr, other);
    // Precondition of the test: without a desk beforehand, the one found after the drop must come
    // from the drop.
    ASSERT_EQ(nullptr, deskOf(other));
    // The removal is expected on the old desk, so it is looked up before the window moves.
    ControlDesk* first = deskOf(ds->mainWindow());
    WindowPosition where{50, 50, 0};
    EXPECT_EQ(0, other->acceptDrop(&where, 0, appl));
    pumpPending();
    ControlDesk* second = deskOf(other);
    ASSERT_NE(nullptr, second) << "the drop made the main window a desk";
    EXPECT_TRUE(appl->isEmbedded());
    EXPECT_EQ(other, appl->holder);
    EXPECT_EQ(other, appl->home());
    EXPECT_EQ(second->workArea(), XtParent(appl->form));
    EXPECT_EQ(1, deskCalls("removeApplication", first, appl));
    EXPECT_EQ(1, deskCalls("addApplication", second, appl));
    EXPECT_EQ(1, deskCalls("selectApplication", second, appl));
    EXPECT_EQ(other, ds->processMainWindow(peer->pid())) << "the process follows its window";
    // The shell being watched has to change with the desk, to the one above the new work area.
    EXPECT_EQ(topOf(second->workArea()), appl->watchedShell);
    EXPECT_EQ("Traveller", boxLabel(appl->box));
}

TEST_F(PlacementTest, AttachFromItsOwnShellPutsItIntoTheDeskWithItsTitle) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = ownShell(&peer);
    ASSERT_NE(nullptr, appl);
    // The desk is made before the attach, so this covers only the move into an existing one; the
    // drop test covers a desk made on the way.
    ControlDesk* desk = makeDesk(ds->mainWindow());
    ASSERT_NE(nullptr, desk);
    EXPECT_EQ(0, appl->attach(ds->mainWindow(), WindowGeometry{100, 100, 100}));
    pumpPending();
    EXPECT_TRUE(appl->isEmbedded());
    EXPECT_EQ(desk->workArea(), XtParent(appl->form));
    // Once the form has left, the empty shell must not stay on the screen.
    EXPECT_NE(IsViewable, mapState(appl->shell()));
    EXPECT_EQ(1, deskCalls("addApplication", desk, appl));
    EXPECT_EQ("Alone", boxLabel(appl->box));
}

TEST_F(PlacementTest, AMoveToItsHolderOnlyActivatesAndSelectsIt) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = embeddedIn(ds->mainWindow(), &peer);
    ASSERT_NE(nullptr, appl);
    ControlDesk* desk = deskOf(ds->mainWindow());
    Widget parent = XtParent(appl->form);
    // Showing the window has already added it, so only a rise above this count would mean it was
    // added again.
    const int added = deskCalls("addApplication", desk, appl);
    appl->moveTo(ds->mainWindow());
    // These counts have no baseline: exactly one call in total also means that showing the window
    // had not activated or selected it.
    EXPECT_EQ(1, deskCalls("activateApplication", desk, appl));
    EXPECT_EQ(1, deskCalls("selectApplication", desk, appl));
    EXPECT_EQ(added, deskCalls("addApplication", desk, appl));
    EXPECT_EQ(0, deskCalls("removeApplication", desk, appl));
    EXPECT_EQ(parent, XtParent(appl->form));
    EXPECT_EQ(ds->mainWindow(), appl->home());
}

TEST_F(PlacementTest, AMoveToNoneOnlyRaisesItsOwnShell) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = ownShell(&peer);
    ASSERT_NE(nullptr, appl);
    // Set to iconic first, so that the move has something to undo; the check below expects the
    // flag cleared.
    XtVaSetValues(appl->shell(), XtNiconic, True, nullptr);
    const size_t calls = qzfake::calls().size();
    appl->moveTo(nullptr);
    pumpPending();
    EXPECT_FALSE(byteOf(appl->shell(), XtNiconic));
    EXPECT_EQ(calls, qzfake::calls().size()) << "no desk is asked";
    EXPECT_FALSE(appl->isEmbedded());
    EXPECT_EQ(IsViewable, mapState(appl->shell()));
}

TEST_F(PlacementTest, TheFormFillsTheDesksClipWindowButNeverLessThanTheMinimum) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = embeddedIn(ds->mainWindow(), &peer);
    ASSERT_NE(nullptr, appl);
    ControlDesk* desk = deskOf(ds->mainWindow());
    const EuiResources* res = ds->resources;
    ASSERT_NE(nullptr, res);
    // Two different values, so that mixing them up would show: the width must lose 2 and the
    // height 3.
    desk->vsbHighlight = 2;
    desk->hsbHighlight = 3;
    // Loose on the right and at the bottom, the scrolled window takes the
    // size it is given.
    XtVaSetValues(desk->scrolledWindow(), XmNrightAttachment, XmATTACH_NONE, XmNbottomAttachment, XmATTACH_NONE,
                  nullptr);
    // One width for each side of the minimum. The two checks on the clip width below make sure
    // that each pass really reaches its own case, whatever the resources say.
    for (int scrolledWidth : {400, 600}) {
        SCOPED_TRACE(scrolledWidth);
        XtVaSetValues(desk->scrolledWindow(), XmNwidth, scrolledWidth, XmNheight, 300, nullptr);
        pumpPending();
        appl->fitToDesk();
        pumpPending();
        Widget clip = nullptr;
        XtVaGetValues(desk->scrolledWindow(), XmNclipWindow, &clip, nullptr);
        ASSERT_NE(nullptr, clip);
        const int clipWidth = shortOf(clip, XtNwidth), clipHeight = shortOf(clip, XtNheight);
        if (scrolledWidth == 400) {
            EXPECT_LE(clipWidth, static_cast<int>(res->controlDeskApplMinWidth));
        }
        if (scrolledWidth == 600) {
            EXPECT_GT(clipWidth, static_cast<int>(res->controlDeskApplMinWidth));
        }
        // The expected size comes from the clip window, not from the 400 or 600 given to the
        // scrolled window. With a minimum width of 450, for example, a clip width of 590 gives
        // 588, while one of 390 gives 450.
        const int width = clipWidth > res->controlDeskApplMinWidth ? clipWidth - 2 : res->controlDeskApplMinWidth;
        // The height given is 300 in both passes, so which side of the minimum it falls on is left
        // to the resources; either is accepted.
        const int height =
            clipHeight > res->controlDeskApplMinHeight ? clipHeight - 3 : res->controlDeskApplMinHeight;
        EXPECT_EQ(width, shortOf(appl->form, XtNwidth));
        EXPECT_EQ(height, shortOf(appl->form, XtNheight));
        EXPECT_EQ(IsViewable, mapState(desk->scrolledWindow())) << "shown again after the fit";
    }
    // A lower bound over the whole test, without a baseline, so calls made while the window was
    // first shown count as well.
    EXPECT_GE(deskCalls("fitWorkArea", desk, nullptr), 4);
}

TEST_F(PlacementTest, AMainWindowWithoutDeskIsNoPlaceToEmbedIn) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = ownShell(&peer);
    ASSERT_NE(nullptr, appl);
    MainWindow* other = secondMainWindow();
    ASSERT_NE(nullptr, other);
    // Compared again after the move: unlike a drop, moveTo must not create a desk.
    const int desksBefore = static_cast<int>(qzfake::callsTo("ControlDesk::ControlDesk").size());
    appl->moveTo(other);
    pumpPending();
    // The home changes although nothing could be embedded, so a home alone does not mean that the
    // window sits in a desk.
    EXPECT_EQ(other, appl->home());
    EXPECT_FALSE(appl->isEmbedded());
    EXPECT_EQ(appl->shellForm, XtParent(appl->form));
    EXPECT_EQ(IsViewable, mapState(appl->shell())) << "it stays shown where it is";
    EXPECT_EQ(desksBefore, static_cast<int>(qzfake::callsTo("ControlDesk::ControlDesk").size()));

    // Hidden and shown again, it finds no desk to go to either.
    peer->command("unmap");
    // Showing it again decides its place anew, now with a home that has no desk, and must fall
    // back to its own shell.
    ASSERT_TRUE(pumpUntil([&] { return !appl->isShown(); }));
    peer->command("map");
    ASSERT_TRUE(pumpUntil([&] { return appl->isShown(); }));
    pumpPending();
    EXPECT_EQ(IsViewable, mapState(appl->shell()));
    EXPECT_EQ(appl->shellForm, XtParent(appl->form));
}

}  // namespace
