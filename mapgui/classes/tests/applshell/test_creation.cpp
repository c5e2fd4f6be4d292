// An application window announced to the program: what is read of its
// properties and its first queued message, where it goes (its own shell, the
// desk of its process's or its leader's main window), the geometry it gets,
// and announcements that create nothing.
//
// The desk is a recording fake here: "ControlDesk::*" counts are what the
// shell asked of it, and stay true when the desk is real.
#include "ApplStage.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <Xm/Xm.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"

using applstage::ApplStage;

namespace {

// Leaves the announcement to the peer's own start in standalone(); tests that need a record or a
// queued message in place first start the peer with --no-announce and send "announce" themselves.
class CreationTest : public ApplStage {
protected:
    // A shown standalone peer with these extra options.
    ApplShell* standalone(std::vector<std::string> args, ApplPeer** peerOut = nullptr) {
        args.insert(args.begin(), "--standalone");
        ApplPeer* peer = startPeer(args);
        if (peerOut != nullptr) *peerOut = peer;
        return waitShell(peer);
    }
    // Returning a std::string makes EXPECT_EQ compare the characters; two char pointers would be
    // compared by address.
    static std::string text(const char* s) { return s != nullptr ? s : "<null>"; }
};

// The icon option lists picture, colour, label, label colour and type, separated by commas; an
// item left empty is expected as null, or as the coloured icon for the type.
struct IconCase {
    const char* what;
    std::vector<std::string> args;
    const char* picture;
    const char* colour;
    const char* label;
    const char* labelColour;
    int type;
};

// The type is one byte of the property's value: 258 is 256 + 2, so 2 is read. A type of 3 is kept
// as it is, and only a missing one becomes the coloured icon.
TEST_F(CreationTest, IconItemsTypeByteAndTitleAreReadFromTheWindow) {
    const std::vector<IconCase> cases = {
        {"all five", {"--icon", "pic.xpm,red,Label,blue,2"}, "pic.xpm", "red", "Label", "blue", 2},
        {"type only", {"--icon", ",,,,3"}, "<null>", "<null>", "<null>", "<null>", 3},
        {"no type property", {"--icon", "p.xbm,,L,,"}, "p.xbm", "<null>", "L", "<null>", applIconColour},
        {"type in the low byte only", {"--icon", ",,,,258"}, "<null>", "<null>", "<null>", "<null>", 2},
        {"no icon property", {"--no-icon-property"}, "<null>", "<null>", "<null>", "<null>", applIconColour},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        // Each row has a title of its own, so a shell that belongs to another row's window would
        // be noticed.
        args.insert(args.end(), {"--title", std::string("Title ") + c.what});
        ApplShell* appl = standalone(args);
        ASSERT_NE(nullptr, appl);
        EXPECT_EQ(c.picture, text(appl->icon.picture));
        EXPECT_EQ(c.colour, text(appl->icon.colour));
        EXPECT_EQ(c.label, text(appl->icon.label));
        EXPECT_EQ(c.labelColour, text(appl->icon.labelColour));
        EXPECT_EQ(c.type, appl->icon.type);
        EXPECT_EQ(std::string("Title ") + c.what, text(appl->title));
        EXPECT_EQ(std::string("Title ") + c.what, stringOf(appl->shell(), XtNtitle));
    }
}

// The map applications' own shell class: realized, it hands its window over
// by itself, with its title and its icon resources (the label defaulting to
// the title), as a window of its own when "outside" is set.
TEST_F(CreationTest, TheApplicationShellClassHandsItsWindowOverWithItsResources) {
    // Only rows with a type are listed. In the second the label is not given, so the title is
    // expected in its place, while the missing picture and colours stay null.
    const std::vector<IconCase> cases = {
        {"icon resources", {"--icon", "pic.xpm,red,Label,blue,2"}, "pic.xpm", "red", "Label", "blue", 2},
        {"label from the title", {"--icon", ",,,,3"}, "<null>", "<null>", "Title label from the title", "<null>", 3},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--shell-class", "--title", std::string("Title ") + c.what});
        // standalone() puts its option in front of these, which is what keeps the window out of a
        // desk.
        ApplShell* appl = standalone(args);
        ASSERT_NE(nullptr, appl);
        EXPECT_FALSE(appl->isEmbedded());
        EXPECT_EQ(c.picture, text(appl->icon.picture));
        EXPECT_EQ(c.colour, text(appl->icon.colour));
        EXPECT_EQ(c.label, text(appl->icon.label));
        EXPECT_EQ(c.labelColour, text(appl->icon.labelColour));
        EXPECT_EQ(c.type, appl->icon.type);
        EXPECT_EQ(std::string("Title ") + c.what, text(appl->title));
    }
}

// Position 0, 0 stands for no registered placement, in the input as well as in the expected
// record.
struct GeometryCase {
    const char* what;
    std::vector<std::string> resources;
    int placedX, placedY;  // registered before the announcement
    std::vector<std::string> geometries;  // the shell's "geometry" arguments, last one effective
    int registeredX, registeredY;
};

// A geometry put together by the shell has four digits per number, filled with zeros: 300, 200, 40
// and 30 give "0300x0200+0040+0030". The minus sign takes one of the four places, so -5 gives
// "+-005", and 123456 is written in full. A registered placement replaces the position only:
// 640x480+10+10 with 100, 50 keeps its size and becomes "0640x0480+0100+0050". Without a placement
// the application's own text is used unchanged.
TEST_F(CreationTest, AWindowWithoutHomeGetsItsGeometryAndItsPlacementIsRemembered) {
    const std::vector<GeometryCase> cases = {
        {"size and position from the message", {"0:width=300", "0:height=200", "0:x=40", "0:y=30"}, 0, 0,
         {"0300x0200+0040+0030"}, 40, 30},
        {"registered placement wins", {"0:width=300", "0:height=200", "0:x=40"}, 120, 60, {"0300x0200+0120+0060"},
         120, 60},
        {"own geometry and a placement", {"1:geometry=640x480+10+10"}, 100, 50, {"0640x0480+0100+0050"}, 100, 50},
        {"own geometry without placement", {"1:geometry=640x480+10+10"}, 0, 0, {"640x480+10+10"}, 0, 0},
        {"negative and wide values", {"0:x=-5", "0:y=123456", "0:width=31000"}, 0, 0, {"31000x0100+-005+123456"},
         -5, 123456},
        {"unparsable own geometry keeps the window's size", {"1:geometry=junk"}, 7, 8, {"0200x0100+0007+0008"}, 7,
         8},
        {"a geometry of size 0 is not taken", {"1:geometry=0x0+5+5", "0:x=9"}, 0, 0, {"0200x0100+0009+0000"}, 9, 0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--no-announce", "--size", "200x100"};
        for (const std::string& r : c.resources) args.insert(args.end(), {"--resource", r});
        ApplPeer* peer = startPeer(args);
        // Registered without a main window, so the record carries a placement but no home. It must
        // be there before the announcement, as the shell reads it while it is built.
        ds->registerProcess(peer->pid(), nullptr, c.placedX, c.placedY);
        peer->command("announce");
        ApplShell* appl = waitShell(peer);
        ASSERT_NE(nullptr, appl);
        // The effective geometry is what the shell holds.
        EXPECT_EQ(c.geometries.back(), stringOf(appl->shell(), XtNgeometry));
        // Both start at -1, a value no row expects, so a lookup that stored nothing would fail the
        // comparison. A position from the message is expected in the record afterwards, but one
        // from the application's own geometry is not: that row keeps 0, 0.
        int x = -1, y = -1;
        ds->processPlacement(peer->pid(), &x, &y);
        EXPECT_EQ(c.registeredX, x);
        EXPECT_EQ(c.registeredY, y);
        EXPECT_FALSE(appl->isEmbedded());
        EXPECT_EQ(nullptr, appl->home());
    }
}

// Shows the layout outside a desk: the application's window is reparented into the container, and
// the form hangs in the shell's own form instead of a work area.
TEST_F(CreationTest, StandaloneStandsInItsOwnShellWithoutADesk) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = standalone({"--title", "Alone"}, &peer);
    ASSERT_NE(nullptr, appl);
    // Registered for the main window, but standalone asks for no main window.
    ds->registerProcess(peer->pid(), ds->mainWindow(), 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return mapState(appl->shell()) == IsViewable; }));
    EXPECT_FALSE(appl->isEmbedded());
    EXPECT_EQ(nullptr, appl->home());
    // A desk is made on demand, so a standalone window must leave the main window without one; the
    // call log confirms that none was built and thrown away again.
    EXPECT_EQ(nullptr, deskOf(ds->mainWindow()));
    EXPECT_EQ(0, static_cast<int>(qzfake::callsTo("ControlDesk::ControlDesk").size()));
    EXPECT_EQ(XtWindow(appl->container), parentOf(peer->window()));
    EXPECT_EQ(XtParent(appl->form), appl->shellForm);
    // Outside a desk the caption is empty.
    EXPECT_EQ("", boxLabel(appl->box));
    EXPECT_TRUE(appl->isShown());
    // Events still waiting could change the widget tree, so they are handled before it is compared
    // with the stored one.
    pumpPending();
    EXPECT_TRUE(treeMatchesGolden(std::string(APPLSHELL_TEST_DIR) + "/golden/standalone_shell.txt", appl->shell()));
    screenshot();
}

// The main window has no desk at first, which is asserted before the announcement, so the desk
// found later must come from the creation of this shell.
TEST_F(CreationTest, ARegisteredProcessLandsInItsMainWindowsDeskMadeOnDemand) {
    ApplPeer* peer = startPeer({"--no-announce", "--title", "Embedded"});
    MainWindow* main = ds->mainWindow();
    ds->registerProcess(peer->pid(), main, 0, 0);
    ASSERT_EQ(nullptr, deskOf(main));
    peer->command("announce");
    ApplShell* appl = waitShell(peer);
    ASSERT_NE(nullptr, appl);
    ControlDesk* desk = deskOf(main);
    ASSERT_NE(nullptr, desk) << "the desk is made on demand\n" << qzfake::log();
    // Adoption and showing are two steps: the desk adopts the application once when the shell is
    // built, but adds it to its column only after the application's window maps, so the second
    // call has to be waited for.
    EXPECT_EQ(1, deskCalls("adoptApplication", desk, appl));
    EXPECT_TRUE(appl->isEmbedded());
    EXPECT_EQ(main, appl->home());
    EXPECT_EQ(main, appl->holder);
    EXPECT_EQ(desk->workArea(), XtParent(appl->form));
    EXPECT_TRUE(pumpUntil([&] { return deskCalls("addApplication", desk, appl) > 0; }))
        << "shown in the desk's column once the application maps";
    // The shell widget still exists for an embedded window but stays unseen; the form is what the
    // user sees, as a child of the desk's work area.
    EXPECT_NE(IsViewable, mapState(appl->shell()));
    EXPECT_EQ(IsViewable, mapState(appl->form));
    // Inside a desk the caption carries the title.
    EXPECT_EQ("Embedded", boxLabel(appl->box));
    EXPECT_EQ(XtWindow(appl->container), parentOf(peer->window()));
    screenshot();
}

// The leader has to be wrapped before the second window is announced, because the home is found
// through the leader's own application shell.
TEST_F(CreationTest, ALeaderBringsTheNewWindowIntoItsMainWindow) {
    ApplPeer* first = startPeer({"--no-announce", "--title", "Leader"});
    ds->registerProcess(first->pid(), ds->mainWindow(), 0, 0);
    first->command("announce");
    ApplShell* leader = waitShell(first);
    ASSERT_NE(nullptr, leader);
    ASSERT_TRUE(leader->isEmbedded());

    // A process without a record follows its leader's main window.
    ApplPeer* second =
        startPeer({"--leader", std::to_string(first->window()), "--pid", "424242", "--title", "Follower"});
    ApplShell* follower = waitShell(second);
    ASSERT_NE(nullptr, follower);
    EXPECT_EQ(ds->mainWindow(), follower->home());
    EXPECT_TRUE(follower->isEmbedded());
    EXPECT_EQ(deskOf(ds->mainWindow())->workArea(), XtParent(follower->form));
    // Still one desk after two windows: the follower joined the one made for its leader.
    EXPECT_EQ(1, static_cast<int>(qzfake::callsTo("ControlDesk::ControlDesk").size()));

    // A leader that is not wrapped falls back to the process's record: none.
    ApplPeer* third = startPeer({"--leader", "12345", "--pid", "434343"});
    ApplShell* loner = waitShell(third);
    ASSERT_NE(nullptr, loner);
    EXPECT_EQ(nullptr, loner->home());
    EXPECT_FALSE(loner->isEmbedded());
}

// Calls creationApplShell directly, so each announcement is handled at once and its effect can be
// compared with the state just before it.
TEST_F(CreationTest, ASecondAnnouncementOrAWindowGoneBeforeTheBuildCreatesNothing) {
    ApplPeer* peer = startPeer({"--standalone"});
    ApplShell* appl = waitShell(peer);
    ASSERT_NE(nullptr, appl);
    // Taken after the first shell is in place; an entry added by either announcement below would
    // change the length.
    const int entries = ds->applEntries->length();
    Widget shell = appl->shell();
    XzrMessage again;
    again.window = peer->window();
    again.pid = peer->pid();
    creationApplShell(again);
    pumpPending();
    EXPECT_EQ(appl, ds->findApplShell(peer->window()));
    EXPECT_EQ(shell, appl->shell());
    EXPECT_EQ(entries, ds->applEntries->length());

    ApplPeer* gone = startPeer({"--no-announce", "--no-map"});
    const Window window = gone->window();
    gone->command("destroy");
    // The window must be gone before it is announced, or the call would simply wrap it.
    ASSERT_TRUE(waitLine(gone, "destroyed"));
    XzrMessage late;
    late.window = window;
    late.pid = gone->pid();
    // The error count runs from the start of the stage, so only its growth says something about
    // this call.
    const int errors = xErrors();
    creationApplShell(late);
    pumpPending();
    EXPECT_EQ(nullptr, ds->findApplShell(window));
    EXPECT_EQ(entries, ds->applEntries->length());
    EXPECT_GT(xErrors(), errors) << "the window was read while gone";
}

// Each reading takes one message, the oldest first: the creation uses "First" and leaves "Second"
// for the next change. The title "Own" from the window gives way to the queued one.
TEST_F(CreationTest, TwoQueuedMessagesAreUsedAtCreationAndAtTheNextChange) {
    ApplPeer* peer = startPeer({"--standalone", "--no-announce", "--title", "Own"});
    peer->command("queue 1:title=First");
    peer->command("queue 1:title=Second");
    // Both messages must be in the queue before the announcement; otherwise the test would not
    // show that the creation stops after one.
    ASSERT_TRUE(pumpUntil([&] { return linesStarting(peer, "queued") == 2; }));
    peer->command("announce");
    ApplShell* appl = waitShell(peer);
    ASSERT_NE(nullptr, appl);
    EXPECT_EQ("First", stringOf(appl->shell(), XtNtitle));
    peer->command("change");
    EXPECT_TRUE(pumpUntil([&] { return stringOf(appl->shell(), XtNtitle) == "Second"; }));
    // Nothing more is queued: a further change leaves it.
    peer->command("change");
    pumpPending();
    EXPECT_EQ("Second", stringOf(appl->shell(), XtNtitle));
}

}  // namespace
