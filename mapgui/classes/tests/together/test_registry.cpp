// The display shell's registries of application windows and started
// processes, its desks made on demand and its exit timer, on the real
// application shells and desks with the test application as the peer: what
// the registries say is checked against what the real desks show (their
// column and park, their work area) and what the peers log.
#include "ApplStage.h"
#include "Ending.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <Xm/Xm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/Shell.h"

using applstage::ApplStage;
using applstage::Bystander;
using applstage::endQuietly;
using applstage::waitTenExitCalls;

namespace {

class Registry : public ApplStage {
protected:
    // A peer that announces its window only once its process is registered
    // for registeredFor (none: no record); its application shell once the
    // window is shown where it went.
    ApplShell* announced(const std::vector<std::string>& args, MainWindow* registeredFor, ApplPeer** peerOut) {
        std::vector<std::string> all = {"--no-announce"};
        all.insert(all.end(), args.begin(), args.end());
        ApplPeer* peer = startPeer(all);
        if (peerOut != nullptr) *peerOut = peer;
        if (registeredFor != nullptr) ds->registerProcess(peer->pid(), registeredFor, 0, 0);
        peer->command("announce");
        ApplShell* appl = waitShell(peer);
        if (appl != nullptr) pumpUntil([&] { return shown(appl); });
        pumpPending();
        return appl;
    }
    bool shown(ApplShell* appl) const {
        return mapState(appl->isEmbedded() ? appl->form : appl->shell()) == IsViewable;
    }

    static int columnCount(ControlDesk* desk) {
        return desk != nullptr && desk->applCache() != nullptr ? desk->applCache()->count() : -1;
    }
    static bool inColumn(ControlDesk* desk, ApplShell* appl) {
        return desk != nullptr && desk->applCache() != nullptr && desk->applCache()->contains(appl);
    }
    static bool inPark(ControlDesk* desk, ApplShell* appl) {
        return desk != nullptr && desk->applPark() != nullptr && desk->applPark()->contains(appl);
    }
    static int entries(DisplayShell* shell) {
        return shell->applEntries != nullptr ? shell->applEntries->length() : 0;
    }

    // A point well inside a widget, in root coordinates: where a drop on it lands.
    WindowPosition middleOf(Widget w) const {
        Window child = 0;
        int x = 0, y = 0;
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
        XSync(programDisplay, False);
        XTranslateCoordinates(programDisplay, XtWindow(w), DefaultRootWindow(programDisplay), width / 2, height / 2,
                              &x, &y, &child);
        return WindowPosition{x, y, 0};
    }
    // What the display shell does with a window released over a main window.
    int dropOnto(MainWindow* target, ZrInterface* window) {
        WindowPosition where = middleOf(target->widget());
        const int answer = ds->dropWindow(&where, XtWindow(topOf(target->widget())), window);
        pumpPending();
        return answer;
    }

    // A message from the program's own connection that the peer logs: once
    // it is logged, everything the program sent the peer before has arrived.
    bool peerCaughtUp(ApplPeer* peer, int mark) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = peer->window();
        e.xclient.message_type = XA_INTEGER;
        e.xclient.format = 8;
        e.xclient.data.b[0] = static_cast<char>(mark);
        XSendEvent(programDisplay, peer->window(), False, 0, &e);
        XFlush(programDisplay);
        return waitLine(peer, "visibility " + std::to_string(mark));
    }

    // Runs one exit-timer call in a death-test child; the child reports how
    // often the timer was re-armed before the exit.
    [[noreturn]] static void lastExitCall(int status) {
        endQuietly();
        std::atexit([] {
            if (_displayShellPtr != nullptr)
                std::fprintf(stderr, "re-armed %d times\n", _displayShellPtr->exitRetries);
        });
        DisplayShell::checkExit(reinterpret_cast<XtPointer>(static_cast<intptr_t>(status)), nullptr);
        std::fprintf(stderr, "the timer went on\n");
        std::_Exit(99);
    }
};

TEST_F(Registry, ARegisteredProcessLandsInItsMainWindowsDeskMadeOnDemand) {
    MainWindow* main = ds->mainWindow();
    ASSERT_EQ(nullptr, deskOf(main));
    ApplPeer* peer = nullptr;
    ApplShell* appl = announced({"--title", "Embedded"}, main, &peer);
    ASSERT_NE(nullptr, appl);
    ControlDesk* desk = deskOf(main);
    ASSERT_NE(nullptr, desk) << "the desk is made on demand";
    EXPECT_EQ(static_cast<ZrInterface*>(desk), ds->savedWindow()) << "the main window's desk is the saved window";
    EXPECT_TRUE(appl->isEmbedded());
    EXPECT_EQ(main, appl->home());
    EXPECT_EQ(desk->workArea(), XtParent(appl->form));
    EXPECT_EQ(XtWindow(appl->container), parentOf(peer->window()));
    EXPECT_EQ(IsViewable, mapState(appl->form));
    EXPECT_NE(IsViewable, mapState(appl->shell()));
    EXPECT_EQ(1, columnCount(desk));
    EXPECT_EQ(appl, desk->currentApplication());
    EXPECT_EQ("Embedded", boxLabel(appl->box));
    ASSERT_NE(nullptr, appl->iconWidget);
    EXPECT_EQ("Embedded", boxLabel(appl->iconWidget)) << "the column's icon carries the title as its label";

    // A second window of the same process joins that desk: no second desk,
    // one more icon, and it is the one shown now.
    ApplPeer* second = nullptr;
    ApplShell* other = announced({"--pid", std::to_string(peer->pid()), "--title", "Second"}, nullptr, &second);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(desk, deskOf(main));
    EXPECT_EQ(main, other->home());
    EXPECT_EQ(desk->workArea(), XtParent(other->form));
    EXPECT_EQ(2, columnCount(desk));
    EXPECT_TRUE(inColumn(desk, appl));
    EXPECT_EQ(other, desk->currentApplication());
    EXPECT_EQ(IsViewable, mapState(other->form));
    EXPECT_NE(IsViewable, mapState(appl->form)) << "one application at a time is shown in the work area";
    screenshot();
}

enum class Home { none, main, leaders };
enum class Leader { none, wrapped, unwrapped };

struct WhereCase {
    const char* what;
    bool standalone;
    Leader leader;
    bool registered;  // the process has a record for the program's main window
    Home home;
};

TEST_F(Registry, AnAnnouncedWindowGoesToItsLeadersOrItsProcesssMainWindowOrItsOwnShell) {
    MainWindow* main = ds->mainWindow();
    MainWindow* leadersHome = secondMainWindow();
    ASSERT_NE(nullptr, leadersHome);
    ApplPeer* leaderPeer = nullptr;
    ApplShell* leader = announced({"--title", "Leader"}, leadersHome, &leaderPeer);
    ASSERT_NE(nullptr, leader);
    ASSERT_TRUE(leader->isEmbedded());
    ASSERT_NE(nullptr, deskOf(leadersHome));

    // Those without a main window first: the program's main window has no
    // desk yet, so any desk there would be theirs.
    const std::vector<WhereCase> cases = {
        {"standalone, though registered", true, Leader::wrapped, true, Home::none},
        {"no record, no leader", false, Leader::none, false, Home::none},
        {"the leader's main window wins over the record", false, Leader::wrapped, true, Home::leaders},
        {"a leader that is not wrapped falls back to the record", false, Leader::unwrapped, true, Home::main},
    };
    for (const WhereCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--title", c.what};
        if (c.standalone) args.push_back("--standalone");
        if (c.leader == Leader::wrapped) args.insert(args.end(), {"--leader", std::to_string(leaderPeer->window())});
        if (c.leader == Leader::unwrapped) args.insert(args.end(), {"--leader", "12345"});
        const int leadersColumn = columnCount(deskOf(leadersHome));
        ApplShell* appl = announced(args, c.registered ? main : nullptr, nullptr);
        ASSERT_NE(nullptr, appl);
        MainWindow* expected = c.home == Home::main ? main : c.home == Home::leaders ? leadersHome : nullptr;
        EXPECT_EQ(expected, appl->home());
        EXPECT_EQ(expected != nullptr, appl->isEmbedded());
        EXPECT_TRUE(shown(appl));
        if (expected != nullptr) {
            ControlDesk* desk = deskOf(expected);
            ASSERT_NE(nullptr, desk);
            EXPECT_EQ(desk->workArea(), XtParent(appl->form));
            EXPECT_TRUE(inColumn(desk, appl));
            EXPECT_EQ(appl, desk->currentApplication());
            EXPECT_NE(IsViewable, mapState(appl->shell()));
            EXPECT_EQ(c.what, boxLabel(appl->box));
        } else {
            EXPECT_EQ(nullptr, deskOf(main)) << "a window without a main window makes no desk";
            EXPECT_EQ(leadersColumn, columnCount(deskOf(leadersHome)));
            EXPECT_EQ(appl->shellForm, XtParent(appl->form));
            EXPECT_EQ(IsViewable, mapState(appl->shell()));
            EXPECT_EQ("", boxLabel(appl->box));
        }
    }
    screenshot();
}

TEST_F(Registry, AWindowGoneBeforeTheBuildAndASecondNoticeCreateNothing) {
    MainWindow* main = ds->mainWindow();
    ApplPeer* gone = startPeer({"--no-announce", "--no-map", "--title", "Gone"});
    const Window goneWindow = gone->window();
    ds->registerProcess(gone->pid(), main, 0, 0);
    gone->command("destroy");
    ASSERT_TRUE(waitLine(gone, "destroyed"));
    gone->command("announce");
    // The desk is made before the window is read: it is the sign that the
    // notice has been handled.
    ASSERT_TRUE(pumpUntil([&] { return deskOf(main) != nullptr; }));
    pumpPending();
    ControlDesk* desk = deskOf(main);
    EXPECT_EQ(nullptr, ds->findApplShell(goneWindow));
    EXPECT_EQ(0, entries(ds));
    EXPECT_EQ(0, columnCount(desk)) << "the desk adopted the window and gave it up again";
    EXPECT_EQ(nullptr, desk->currentApplication());
    EXPECT_EQ(static_cast<ZrInterface*>(desk), ds->savedWindow()) << "the desk made for it stays";

    // The next application of the program finds that desk.
    ApplPeer* peer = nullptr;
    ApplShell* appl = announced({"--title", "Kept"}, main, &peer);
    ASSERT_NE(nullptr, appl);
    EXPECT_EQ(desk, deskOf(main));
    EXPECT_EQ(1, columnCount(desk));
    EXPECT_EQ(appl, desk->currentApplication());
    Widget form = appl->form;
    Widget icon = appl->iconWidget;

    // A second notice for the window, then a change queued behind it: once
    // the change has arrived, so has the notice.
    peer->command("queue 1:title=Again");
    ASSERT_TRUE(waitLine(peer, "queued"));
    peer->command("announce");
    peer->command("change");
    ASSERT_TRUE(pumpUntil([&] { return boxLabel(appl->box) == "Again"; }));
    pumpPending();
    EXPECT_EQ(appl, ds->findApplShell(peer->window()));
    EXPECT_EQ(1, entries(ds));
    EXPECT_EQ(1, columnCount(desk));
    EXPECT_EQ(form, appl->form);
    EXPECT_EQ(icon, appl->iconWidget);
    EXPECT_EQ(desk->workArea(), XtParent(appl->form));
    EXPECT_EQ(XtWindow(appl->container), parentOf(peer->window()));
}

TEST_F(Registry, ChangeNoticesReachTheirOwnApplicationShellOnly) {
    MainWindow* main = ds->mainWindow();
    ApplPeer* alpha = nullptr;
    ApplShell* a = announced({"--title", "Alpha"}, main, &alpha);
    ASSERT_NE(nullptr, a);
    // Both under one process id: a notice applied to the wrong window would
    // take the other's message and show on it.
    ApplPeer* beta = nullptr;
    ApplShell* b = announced({"--pid", std::to_string(alpha->pid()), "--title", "Beta"}, nullptr, &beta);
    ASSERT_NE(nullptr, b);
    ControlDesk* desk = deskOf(main);
    ASSERT_EQ(2, columnCount(desk));
    ASSERT_NE(nullptr, a->iconWidget);
    ASSERT_NE(nullptr, b->iconWidget);

    alpha->command("queue 1:iconLabel=Renamed 1:title=Retitled");
    ASSERT_TRUE(waitLine(alpha, "queued"));
    // A notice for a window that no application shell holds leaves the
    // message where it is.
    EXPECT_EQ(fwNotInList, ds->applWindowChanged(0x7654321));
    changeNotify(0x7654321, alpha->pid());
    pumpPending();
    EXPECT_EQ("Alpha", boxLabel(a->iconWidget));
    EXPECT_EQ("Beta", boxLabel(b->iconWidget));

    alpha->command("change");
    ASSERT_TRUE(pumpUntil([&] { return boxLabel(a->iconWidget) == "Renamed"; }));
    pumpPending();
    EXPECT_EQ("Retitled", stringOf(a->shell(), XtNtitle));
    EXPECT_EQ("Retitled", boxLabel(a->box)) << "an embedded window's caption follows its title";
    EXPECT_EQ("Beta", boxLabel(b->iconWidget));
    EXPECT_EQ("Beta", boxLabel(b->box));
    EXPECT_EQ("Beta", stringOf(b->shell(), XtNtitle));
    EXPECT_STREQ("Beta", b->icon.label);
    EXPECT_EQ(2, columnCount(desk));
}

TEST_F(Registry, ProcessesFollowTheirMainWindows) {
    MainWindow* main = ds->mainWindow();
    ApplPeer* first = nullptr;
    ApplShell* a = announced({"--title", "First"}, main, &first);
    ASSERT_NE(nullptr, a);
    const int pid = first->pid();
    ControlDesk* mainDesk = deskOf(main);

    // The process is sent to another main window; its next window lands
    // there and is moved into a shell of its own.
    MainWindow* other = secondMainWindow();
    ASSERT_NE(nullptr, other);
    ds->registerProcess(pid, other, 0, 0);
    ApplPeer* second = nullptr;
    ApplShell* b = announced({"--pid", std::to_string(pid), "--title", "Second"}, nullptr, &second);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(other, b->home());
    WindowPosition where{400, 300, 0};
    EXPECT_EQ(0, b->detach(&where));
    ASSERT_TRUE(pumpUntil([&] { return mapState(b->shell()) == IsViewable; }));
    EXPECT_EQ(other, b->home());
    EXPECT_TRUE(inPark(deskOf(other), b));

    // That main window goes: the process and the window it held go home to
    // the main window of the process's other window.
    {
        SCOPED_TRACE("a main window goes");
        ASSERT_EQ(0, ds->deleteFrameworkWindow(other->parent()));
        pumpPending();
        EXPECT_EQ(main, ds->processMainWindow(pid));
        ASSERT_TRUE(ZrInterface::isLive(b));
        EXPECT_EQ(main, b->home());
        EXPECT_FALSE(b->isEmbedded());
        EXPECT_EQ(nullptr, b->iconWidget) << "its park icon went with the desk";
        EXPECT_EQ(IsViewable, mapState(b->shell()));
        EXPECT_EQ(main, a->home());
        EXPECT_TRUE(inColumn(mainDesk, a));
        // A later icon change has no icon to draw on.
        second->command("queue 1:iconLabel=Later");
        ASSERT_TRUE(waitLine(second, "queued"));
        second->command("change");
        ASSERT_TRUE(pumpUntil([&] { return b->icon.label != nullptr && std::string(b->icon.label) == "Later"; }));
    }

    // The window is dropped on a third main window: it is embedded in a new
    // desk there and its process follows.
    MainWindow* third = secondMainWindow();
    ASSERT_NE(nullptr, third);
    {
        SCOPED_TRACE("the window is dropped on another main window");
        EXPECT_EQ(0, dropOnto(third, a));
        ControlDesk* desk = deskOf(third);
        ASSERT_NE(nullptr, desk);
        EXPECT_EQ(third, ds->processMainWindow(pid));
        EXPECT_EQ(third, a->home());
        EXPECT_TRUE(a->isEmbedded());
        EXPECT_EQ(desk->workArea(), XtParent(a->form));
        EXPECT_TRUE(inColumn(desk, a));
        EXPECT_FALSE(inColumn(mainDesk, a));
        EXPECT_EQ(0, columnCount(mainDesk));
        EXPECT_TRUE(pumpUntil([&] { return mapState(a->form) == IsViewable; }));
    }

    // The desk itself is dropped on a fourth main window: what belonged to
    // the third goes along.
    MainWindow* fourth = secondMainWindow();
    ASSERT_NE(nullptr, fourth);
    {
        SCOPED_TRACE("the desk is dropped on another main window");
        ControlDesk* desk = deskOf(third);
        EXPECT_EQ(0, dropOnto(fourth, desk));
        EXPECT_EQ(desk, deskOf(fourth));
        EXPECT_EQ(nullptr, deskOf(third));
        EXPECT_EQ(fourth, ds->processMainWindow(pid));
        EXPECT_EQ(fourth, a->home());
        EXPECT_TRUE(inColumn(desk, a));
        EXPECT_EQ(desk->workArea(), XtParent(a->form));
        EXPECT_EQ(main, b->home()) << "a window of the process elsewhere stays where it belongs";
    }
    screenshot();
}

struct DestroyCase {
    const char* what;
    bool firstGoes;     // else the second, the one shown
    bool secondParked;  // the second stands in a shell of its own
    int columnLeft;
};

TEST_F(Registry, ADestroyedApplicationWindowTakesItsShellAndItsIconAlong) {
    const std::vector<DestroyCase> cases = {
        {"the one shown in the column", false, false, 1},
        {"one behind it in the column", true, false, 1},
        {"one parked in a shell of its own", false, true, 1},
    };
    MainWindow* main = ds->mainWindow();
    for (const DestroyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ApplPeer* firstPeer = nullptr;
        ApplShell* first = announced({"--title", "First"}, main, &firstPeer);
        ASSERT_NE(nullptr, first);
        ApplPeer* secondPeer = nullptr;
        ApplShell* second = announced({"--title", "Second"}, main, &secondPeer);
        ASSERT_NE(nullptr, second);
        ControlDesk* desk = deskOf(main);
        if (c.secondParked) {
            WindowPosition where{350, 250, 0};
            ASSERT_EQ(0, second->detach(&where));
            ASSERT_TRUE(pumpUntil([&] { return mapState(second->shell()) == IsViewable; }));
            ASSERT_TRUE(inPark(desk, second));
        }
        ApplPeer* goingPeer = c.firstGoes ? firstPeer : secondPeer;
        ApplShell* stays = c.firstGoes ? second : first;
        const Window going = goingPeer->window();
        const int before = entries(ds);
        goingPeer->command("destroy");
        ASSERT_TRUE(pumpUntil([&] { return ds->findApplShell(going) == nullptr; }));
        pumpPending();
        EXPECT_EQ(before - 1, entries(ds));
        EXPECT_EQ(c.columnLeft, columnCount(desk));
        EXPECT_FALSE(desk->applPark()->hasIcons());
        EXPECT_TRUE(inColumn(desk, stays));
        EXPECT_EQ(stays, desk->currentApplication());
        EXPECT_TRUE(pumpUntil([&] { return mapState(stays->form) == IsViewable; }))
            << "the one left is shown";

        for (ApplPeer* p : {firstPeer, secondPeer}) p->stop();
        ASSERT_TRUE(pumpUntil([&] { return entries(ds) == 0; }));
        pumpPending();
        EXPECT_EQ(0, columnCount(desk));
    }
}

TEST_F(Registry, ClosingADeskAsksItsEmbeddedApplicationsAndLetsTheOthersStand) {
    MainWindow* main = ds->mainWindow();
    ApplPeer* keeperPeer = nullptr;
    ApplShell* keeper = announced({"--keep-on-delete", "--title", "Keeper"}, main, &keeperPeer);
    ASSERT_NE(nullptr, keeper);
    ApplPeer* selfPeer = nullptr;
    ApplShell* self = announced({"--keep-on-delete", "--resource", "0:deleteResponse=2", "--title", "Self"}, main,
                                &selfPeer);
    ASSERT_NE(nullptr, self);
    ApplPeer* parkedPeer = nullptr;
    ApplShell* parked = announced({"--title", "Parked"}, main, &parkedPeer);
    ASSERT_NE(nullptr, parked);
    WindowPosition where{350, 250, 0};
    ASSERT_EQ(0, parked->detach(&where));
    ASSERT_TRUE(pumpUntil([&] { return mapState(parked->shell()) == IsViewable; }));
    MainWindow* other = secondMainWindow();
    ASSERT_NE(nullptr, other);
    ApplPeer* elsewherePeer = nullptr;
    ApplShell* elsewhere = announced({"--title", "Elsewhere"}, other, &elsewherePeer);
    ASSERT_NE(nullptr, elsewhere);
    ControlDesk* desk = deskOf(main);
    ASSERT_EQ(2, columnCount(desk));

    ds->destroyControlDesk(desk);
    pumpPending();
    EXPECT_EQ(nullptr, deskOf(main));
    struct Left {
        const char* what;
        ApplPeer* peer;
        ApplShell* appl;
        bool asked;          // got WM_DELETE_WINDOW
        bool ownShellShown;  // stands in its own shell now
        MainWindow* home;
    };
    const std::vector<Left> left = {
        {"embedded, keeps its window", keeperPeer, keeper, true, false, nullptr},
        {"embedded, closes its window itself", selfPeer, self, true, true, nullptr},
        {"parked in its own shell", parkedPeer, parked, false, true, nullptr},
        {"in another main window's desk", elsewherePeer, elsewhere, false, false, other},
    };
    int mark = 70;
    for (const Left& l : left) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(peerCaughtUp(l.peer, ++mark)) << "its window lives on";
        EXPECT_EQ(l.asked ? 1 : 0, linesStarting(l.peer, "delete-window"));
        EXPECT_EQ(0, linesStarting(l.peer, "window-destroyed"));
        ASSERT_TRUE(ZrInterface::isLive(l.appl));
        EXPECT_EQ(l.appl, ds->findApplShell(l.peer->window()));
        EXPECT_EQ(XtWindow(l.appl->container), parentOf(l.peer->window()));
        EXPECT_EQ(l.home, l.appl->home());
        EXPECT_EQ(l.home != nullptr, l.appl->isEmbedded());
        if (l.home != nullptr) {
            EXPECT_TRUE(inColumn(deskOf(l.home), l.appl));
            continue;
        }
        EXPECT_EQ(l.appl->shellForm, XtParent(l.appl->form));
        EXPECT_EQ(nullptr, l.appl->iconWidget);
        EXPECT_EQ(l.ownShellShown, l.appl->isShown());
        EXPECT_EQ(l.ownShellShown, mapState(l.appl->shell()) == IsViewable);
    }
    EXPECT_EQ(nullptr, ds->processMainWindow(keeperPeer->pid()));
    screenshot();
}

TEST_F(Registry, ReleasingLetsTheWindowsGoWithoutAskingTheApplications) {
    MainWindow* main = ds->mainWindow();
    ApplPeer* inDesk = nullptr;
    ApplShell* embedded = announced({"--title", "In the desk"}, main, &inDesk);
    ASSERT_NE(nullptr, embedded);
    ApplPeer* parked = nullptr;
    ApplShell* detached = announced({"--title", "Parked"}, main, &parked);
    ASSERT_NE(nullptr, detached);
    WindowPosition where{350, 250, 0};
    ASSERT_EQ(0, detached->detach(&where));
    ApplPeer* alone = nullptr;
    ApplShell* own = announced({"--standalone", "--title", "Alone"}, nullptr, &alone);
    ASSERT_NE(nullptr, own);
    ControlDesk* desk = deskOf(main);

    const std::vector<ApplPeer*> peers = {inDesk, parked, alone};
    // Taking a mapped window over unmaps it once on the way; each peer has
    // logged what the take-over did to it before its lines are counted.
    int mark = 50;
    std::vector<int> unmaps;
    for (ApplPeer* peer : peers) {
        ASSERT_TRUE(peerCaughtUp(peer, ++mark));
        unmaps.push_back(linesStarting(peer, "unmapped"));
    }
    const int errors = xErrors();
    ds->releaseApplShells();
    pumpPending();
    mark = 60;
    for (size_t i = 0; i < peers.size(); ++i) {
        ApplPeer* peer = peers[i];
        SCOPED_TRACE(peer->line("ready"));
        ASSERT_TRUE(peerCaughtUp(peer, ++mark));
        EXPECT_EQ(0, linesStarting(peer, "delete-window")) << "the application was not asked";
        EXPECT_EQ(unmaps[i], linesStarting(peer, "unmapped")) << "its window was left as it was";
        EXPECT_TRUE(peer->running());
        EXPECT_NE(-1, mapState(peer->window())) << "its window lives on";
        ApplShell* appl = ds->findApplShell(peer->window());
        ASSERT_NE(nullptr, appl) << "held until the window goes";
        EXPECT_EQ(Window(0), appl->window());
        EXPECT_FALSE(appl->isShown());
        EXPECT_FALSE(appl->isEmbedded());
        EXPECT_EQ(nullptr, appl->home());
        EXPECT_NE(IsViewable, mapState(appl->shell()));
        EXPECT_EQ(appl->shellForm, XtParent(appl->form));
    }
    EXPECT_EQ(0, columnCount(desk));
    EXPECT_FALSE(desk->applPark()->hasIcons());
    EXPECT_EQ(3, entries(ds));

    // As the applications end, their windows go and take their shells along.
    for (ApplPeer* peer : peers) {
        const Window window = peer->window();
        peer->command("destroy");
        EXPECT_TRUE(pumpUntil([&] { return ds->findApplShell(window) == nullptr; }));
    }
    EXPECT_EQ(0, entries(ds));
    EXPECT_EQ(errors, xErrors()) << "nothing of the windows was touched once they were let go";
}

TEST_F(Registry, TheExitWaitsForTheWindowsAndThenEndsOnlyWhatTheProgramStarted) {
    MainWindow* main = ds->mainWindow();
    ASSERT_EQ(0, entries(ds));
    EXPECT_EXIT(lastExitCall(3), ::testing::ExitedWithCode(3), "re-armed 0 times");

    // A window released at the exit whose application then ends: the next
    // call finds no window left and ends at once.
    ApplPeer* ending = nullptr;
    ASSERT_NE(nullptr, announced({"--title", "Ending"}, main, &ending));
    ds->releaseApplShells();
    const Window endingWindow = ending->window();
    ending->command("destroy");
    ASSERT_TRUE(pumpUntil([&] { return ds->findApplShell(endingWindow) == nullptr; }));
    EXPECT_EXIT(lastExitCall(4), ::testing::ExitedWithCode(4), "re-armed 0 times");

    // Windows that stay: one of a process the program started, one announced
    // under a process id the program never started (it follows the first
    // into the desk as its leader).
    Bystander bystander;
    ASSERT_GT(bystander.pid(), 0);
    ApplPeer* keeper = nullptr;
    ASSERT_NE(nullptr, announced({"--keep-on-delete", "--title", "Keeper"}, main, &keeper));
    ASSERT_EQ(static_cast<int>(keeper->processId()), keeper->pid());
    ApplPeer* stranger = nullptr;
    ApplShell* foreign = announced({"--pid", std::to_string(bystander.pid()), "--leader",
                                    std::to_string(keeper->window()), "--title", "Stranger"},
                                   nullptr, &stranger);
    ASSERT_NE(nullptr, foreign);
    ASSERT_TRUE(foreign->isEmbedded());
    ds->releaseApplShells();
    pumpPending();

    waitTenExitCalls(ds, 5);
    EXPECT_EQ(10, ds->exitRetries);
    EXPECT_TRUE(keeper->running());
    EXPECT_EQ(0, linesStarting(keeper, "sigterm")) << "ten calls wait";
    EXPECT_EXIT(lastExitCall(5), ::testing::ExitedWithCode(5), "re-armed 10 times");
    EXPECT_TRUE(waitLine(keeper, "sigterm")) << "the eleventh call ends what the program started";
    EXPECT_TRUE(pumpUntil([&] { return !keeper->running(); }));
    EXPECT_EQ(0, keeper->exitStatus());
    EXPECT_FALSE(pumpUntil([&] { return !bystander.alive() || stranger->hasLine("sigterm"); }, 500))
        << "a window announced with a foreign process id gets none";
    EXPECT_TRUE(bystander.alive());
    EXPECT_TRUE(stranger->running());
    EXPECT_EQ(0, linesStarting(keeper, "delete-window"));
    EXPECT_EQ(0, linesStarting(stranger, "delete-window"));
}

}  // namespace
