// The display shell's registries of application windows and processes, the
// embedding channel's notices, the control desk made on demand, and the exit
// timer (its exits run in child processes).
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>

#include <cstdint>
#include <cstdio>

#include "WindowWorld.h"
#include "qzguitest_fakes.h"
#include "widgets/Dialogs.h"

using drag_test::MainSet;
using drag_test::WindowWorld;

namespace {

// The tests also pass pointers to objects already deleted, so w is handed on as a bare address and
// must not be read here. The cast from void is direct, so the answer holds for objects whose
// ZrInterface part lies at their start address.
bool live(const void* w) { return ZrInterface::isLive(static_cast<const ZrInterface*>(w)); }

class Appl : public ::testing::Test {
protected:
    // ds and m1 are borrowed from world, which makes them. ExitTimer calls this too, so its tests
    // start with the same main window 0x201 named by the display shell.
    void SetUp() override {
        ds = world.shell();
        m1 = world.makeMainShell(0x201);
    }

    // An application shell as its constructor enters it.
    ApplShell* wrap(int pid, Window window, MainWindow* home = nullptr, bool embedded = false) {
        // The constructor itself enters the shell in ds->applEntries, so callers must not add it
        // again. home_ and embedded are then set by hand, which leaves the process registry and
        // the control desks untouched.
        auto* a = new ApplShell(ds, pid, window);
        a->home_ = home;
        a->embedded = embedded;
        return a;
    }

    WindowWorld world;
    DisplayShell* ds = nullptr;
    MainSet m1;
};

TEST_F(Appl, OneRecordPerProcessAndNoPlacementForAnUnknownOne) {
    MainSet m2 = world.makeMainSet(0x202);
    ds->registerProcess(40, m1.main, 0, 0);
    ds->registerProcess(41, m1.main, 5, 6);
    // Process 40 is registered a second time with another main window and placement. The record is
    // overwritten rather than doubled: the length stays 2, and the lookups below give m2.main and
    // 7, 8.
    ds->registerProcess(40, m2.main, 7, 8);
    EXPECT_EQ(2, ds->processes->length());
    EXPECT_EQ(m2.main, ds->processMainWindow(40));
    int x = -1, y = -1;
    ds->processPlacement(40, &x, &y);
    EXPECT_EQ(7, x);
    EXPECT_EQ(8, y);
    // x and y still hold 7 and 8 from the call before, so the zeros show that an unknown process
    // has its outputs written and not left as they were.
    ds->processPlacement(99, &x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(nullptr, ds->processMainWindow(99));
    ds->setProcessPlacement(41, 30, 31);
    // Setting a placement for the unknown process 99 must not create a record; the length of 2
    // checked below would become 3 if it did.
    ds->setProcessPlacement(99, 1, 1);
    ds->processPlacement(41, &x, &y);
    EXPECT_EQ(30, x);
    EXPECT_EQ(31, y);
    EXPECT_EQ(2, ds->processes->length());
    EXPECT_EQ(fwDone, ds->unregisterProcess(41));
    EXPECT_EQ(fwNotFound, ds->unregisterProcess(41));
    EXPECT_EQ(1, ds->processes->length());
}

TEST_F(Appl, ApplicationShellsAreEnteredOnceByWindow) {
    ApplShell* a = wrap(50, 0x501, m1.main);
    // The shell is already held under 0x501, so the offer under another window is refused and
    // changes nothing: 0x501 still finds it and 0x777 finds nothing.
    EXPECT_EQ(fwAlreadyHeld, ds->addApplEntry(a, 0x777));
    EXPECT_EQ(1, ds->applEntries->length());
    EXPECT_EQ(a, ds->findApplShell(0x501));
    EXPECT_EQ(nullptr, ds->findApplShell(0x777));
    EXPECT_EQ(m1.main, ds->applMainWindow(0x501));
    EXPECT_EQ(nullptr, ds->applMainWindow(0x502));
    EXPECT_EQ(fwDone, ds->removeApplEntry(a));
    EXPECT_EQ(fwNotFound, ds->removeApplEntry(a));
    // The entry was just removed, so it is put back to give the deletion below something to take
    // out.
    EXPECT_EQ(fwDone, ds->addApplEntry(a, 0x501));
    // Its deletion takes its entry.
    delete a;
    EXPECT_EQ(0, ds->applEntries->length());
}

TEST_F(Appl, AnnouncedWindowsFindTheirMainWindowAndDesk) {
    MainSet leaderHome = world.makeMainSet(0x202);
    MainSet processHome = world.makeMainSet(0x203);
    wrap(60, 0x601, leaderHome.main);
    ds->registerProcess(61, processHome.main, 0, 0);
    // The cases show the order of the search for a home. A wrapped leader wins over the process
    // (0x610 goes to leaderHome although process 61 belongs to processHome), then the process
    // record decides. Standalone beats both, and an unknown process gives no home.
    struct Case {
        const char* name;
        Window window, leader;
        int pid;
        bool standalone;
        MainWindow* home;
    } cases[] = {
        {"leader wrapped", 0x610, 0x601, 61, false, leaderHome.main},
        {"leader not wrapped", 0x611, 0x699, 61, false, processHome.main},
        {"no leader", 0x612, 0, 61, false, processHome.main},
        {"standalone", 0x613, 0x601, 61, true, nullptr},
        {"unknown process", 0x614, 0, 62, false, nullptr},
    };
    // The take-over has to succeed here, because an application shell whose build answers false is
    // dropped again.
    qzfake::onCall<bool, MainWindow*>("ApplShell::build", [](const void*, MainWindow*) { return true; });
    // The cases share one world and run in order, so the desks add up: the first makes the desk of
    // leaderHome, the second that of processHome, and the third finds the latter already there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, ds->applWindowCreated(c.window, c.leader, c.pid, c.standalone));
        ApplShell* a = ds->findApplShell(c.window);
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(c.home, a->home());
        EXPECT_EQ(c.pid, a->pid());
    }
    // One desk per main window that took a window; a standalone one takes none.
    EXPECT_NE(nullptr, leaderHome.main->findControlDesk());
    EXPECT_NE(nullptr, processHome.main->findControlDesk());
    // The display shell's own main window is no fallback: windows without a home do not give it a
    // desk.
    EXPECT_EQ(nullptr, m1.main->findControlDesk());
    EXPECT_EQ(2, WindowWorld::count("ControlDesk::ControlDesk"));
    EXPECT_EQ(2, WindowWorld::count("MainWindow::showControlDeskPane"));
    // Each new desk adopts the window it was made for; later ones find it there.
    EXPECT_EQ(2, WindowWorld::count("ControlDesk::adoptApplication"));
    // A second notice for a wrapped window is ignored.
    const int before = ds->applEntries->length();
    // This notice names no leader, unlike the first one for 0x610, yet it neither adds an entry
    // nor reports an error.
    EXPECT_EQ(0, ds->applWindowCreated(0x610, 0, 61, false));
    EXPECT_EQ(before, ds->applEntries->length());
}

TEST_F(Appl, AWindowGoneBeforeItsTakeOverLeavesNoApplicationShell) {
    ds->registerProcess(70, m1.main, 0, 0);
    qzfake::returns("ApplShell::build", false);
    // A failed take-over is not an error for the caller, so the result is still 0. By then the
    // shell has been made and the desk knows of it, hence the one removeApplication that undoes
    // this.
    EXPECT_EQ(0, ds->applWindowCreated(0x701, 0, 70, false));
    EXPECT_EQ(nullptr, ds->findApplShell(0x701));
    EXPECT_EQ(0, ds->applEntries->length());
    EXPECT_EQ(1, WindowWorld::count("ControlDesk::removeApplication"));
    // The desk made for it stays, as the main window's saved window.
    EXPECT_NE(nullptr, m1.main->findControlDesk());
    EXPECT_EQ(static_cast<ZrInterface*>(m1.main->findControlDesk()), ds->savedWindow());
}

TEST_F(Appl, TheDeskIsMadeOnceWithTheResourcesAndAHalfMadeOneIsDropped) {
    // The four flags are not all alike, so that a mixed-up option shows in the comparison below.
    world.resources().controlDeskHasScrolled = True;
    world.resources().controlDeskHasBox = True;
    world.resources().controlDeskHasBoxMenu = False;
    world.resources().controlDeskHasControl = True;
    char colour[] = "wheat";
    world.resources().controlDeskColor = colour;
    LinkedWindowOptions seen;
    Background background;
    ColourCode code;
    int h = 0, v = 0;
    qzfake::onCall<void, ZrInterface*, LinkedWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background,
                   ColourCode, int*>(
        "ControlDesk::ControlDesk", [&](const void* s, ZrInterface* parent, LinkedWindowOptions o, Cursor, const char*,
                                        int ha, int va, WindowGeometry, Background b, ColourCode c, int* status) {
            seen = o;
            background = b;
            code = c;
            h = ha;
            v = va;
            // This body stands in for the constructor's, so it has to set the kind and parent and
            // link the desk under its parent itself; the test later looks the desk up through
            // findControlDesk.
            auto* desk = static_cast<ControlDesk*>(const_cast<void*>(s));
            desk->kind_ = kindControlDesk;
            desk->parent_ = parent;
            static_cast<Relative*>(parent)->children()->insert(desk);
            // Status is written on failure alone, so the 0 expected for the first desk is what the
            // caller put there beforehand. Any parent other than the display shell's main window
            // gets 11.
            if (parent != static_cast<ZrInterface*>(ds->mainWindow())) *status = 11;
        });
    EXPECT_EQ(0, ds->createControlDesk(m1.main, nullptr));
    // The second call finds the desk of the first, and the call without a main window makes
    // nothing; both still report 0, so three calls give one constructor.
    EXPECT_EQ(0, ds->createControlDesk(m1.main, nullptr));
    EXPECT_EQ(0, ds->createControlDesk(nullptr, nullptr));
    EXPECT_EQ(1, WindowWorld::count("ControlDesk::ControlDesk"));
    // hasScrolled, hasBox, hasBoxMenu and hasControl repeat the resources set above. The test sets
    // no resource for the other three, which come out as scrolledShown true, option0 and
    // controlShown false.
    EXPECT_EQ((std::vector<bool>{false, true, true, true, false, true, false}),
              (std::vector<bool>{seen.option0, seen.hasScrolled, seen.scrolledShown, seen.hasBox, seen.hasBoxMenu,
                                 seen.hasControl, seen.controlShown}));
    EXPECT_EQ(1, h);
    EXPECT_EQ(3, v);
    EXPECT_STREQ("wheat", background.name);
    EXPECT_EQ(1, background.kind);
    EXPECT_EQ(0, code.code);
    EXPECT_EQ(static_cast<ZrInterface*>(m1.main->findControlDesk()), ds->savedWindow());

    MainSet m2 = world.makeMainSet(0x202);
    ApplShell* a = wrap(80, 0x801);
    // m2.main is not the display shell's main window, so the scripted constructor fails with 11.
    // The status is passed on, the desk is deleted before the application is adopted, and the
    // saved window remains the first desk.
    EXPECT_EQ(11, ds->createControlDesk(m2.main, a));
    EXPECT_EQ(0, WindowWorld::count("ControlDesk::adoptApplication"));
    EXPECT_EQ(1, WindowWorld::count("ControlDesk::~ControlDesk"));
    EXPECT_EQ(nullptr, m2.main->findControlDesk());
    EXPECT_EQ(static_cast<ZrInterface*>(m1.main->findControlDesk()), ds->savedWindow());
}

TEST_F(Appl, ChangeNoticesReachTheirApplicationShellOnly) {
    ApplShell* a = wrap(90, 0x901);
    // No shell holds 0x902, so the result says so and the shell for 0x901 is left alone.
    EXPECT_EQ(fwNotInList, ds->applWindowChanged(0x902));
    EXPECT_EQ(0, WindowWorld::count("ApplShell::applyChanges"));
    XzrMessage change;
    change.window = 0x901;
    // The message carries no display shell; the window id in it picks the application shell.
    changeApplShell(change);
    EXPECT_EQ(1, WindowWorld::countOn("ApplShell::applyChanges", a));
    qzfake::onCall<bool, MainWindow*>("ApplShell::build", [](const void*, MainWindow*) { return true; });
    XzrMessage creation;
    creation.window = 0x903;
    creation.pid = 91;
    // A standalone window needs no home, so no process has to be registered for 91.
    creation.standalone = 1;
    creationApplShell(creation);
    ASSERT_NE(nullptr, ds->findApplShell(0x903));
    EXPECT_EQ(91, ds->findApplShell(0x903)->pid());
}

TEST_F(Appl, ProcessesFollowTheirMainWindows) {
    MainSet m2 = world.makeMainSet(0x202);
    MainSet m3 = world.makeMainSet(0x203);
    // Process 100 has windows in two main windows and process 101 in one, which decides below who
    // finds a new home. Both are registered with m1.main.
    ApplShell* a1 = wrap(100, 0xa01, m1.main);
    ApplShell* a2 = wrap(100, 0xa02, m2.main);
    ApplShell* b1 = wrap(101, 0xb01, m1.main);
    ds->registerProcess(100, m1.main, 0, 0);
    ds->registerProcess(101, m1.main, 0, 0);

    // A new main window takes the old one's processes and windows.
    ds->replaceProcessMainWindow(m1.main, m3.main);
    EXPECT_EQ(m3.main, ds->processMainWindow(100));
    EXPECT_EQ(m3.main, ds->processMainWindow(101));
    EXPECT_EQ(m3.main, a1->home());
    EXPECT_EQ(m2.main, a2->home());
    EXPECT_EQ(m3.main, b1->home());

    // Without one, they go home to another main window of the same process.
    ds->replaceProcessMainWindow(m3.main, nullptr);
    EXPECT_EQ(m2.main, ds->processMainWindow(100));
    EXPECT_EQ(m2.main, a1->home());
    EXPECT_EQ(nullptr, ds->processMainWindow(101));
    EXPECT_EQ(nullptr, b1->home());

    ds->updateProcessMainWindow(b1, m1.main);
    EXPECT_EQ(m1.main, ds->processMainWindow(101));
    // The record goes back to m1.main so that the next call has something to change. Given no main
    // window, it takes the home of a window of the same process, which is m2.main.
    ds->registerProcess(100, m1.main, 0, 0);
    ds->updateProcessMainWindow(a1, nullptr);
    EXPECT_EQ(m2.main, ds->processMainWindow(100));
}

TEST_F(Appl, ReleasingLetsTheWindowsGoWithoutAskingTheApplications) {
    ApplShell* a = wrap(110, 0xc01, m1.main, true);
    ApplShell* b = wrap(111, 0xc02, nullptr);
    std::vector<Window> windowsAtClose;
    qzfake::onCall<void>("ApplShell::close", [&](const void* s) {
        // The window id is noted during the call, because afterwards it could not be told whether
        // it was cleared before or after the close.
        windowsAtClose.push_back(static_cast<const ApplShell*>(s)->window());
    });
    ds->releaseApplShells();
    // Both ids are already 0 when close runs, for the embedded shell with a home and for the other
    // one without.
    EXPECT_EQ((std::vector<Window>{0, 0}), windowsAtClose);
    EXPECT_EQ(1, WindowWorld::countOn("ApplShell::close", a));
    EXPECT_EQ(1, WindowWorld::countOn("ApplShell::close", b));
}

TEST_F(Appl, ADestroyedApplicationWindowTakesItsShellAlong) {
    ApplShell* a = wrap(120, 0xd01, m1.main, true);
    XEvent event{};
    event.type = ConfigureNotify;
    // The shell travels as the handler's client data. A ConfigureNotify is passed on to it and
    // leaves it alive; a DestroyNotify hides and deletes it.
    workNotifyCB(nullptr, a, &event, nullptr);
    EXPECT_EQ(1, WindowWorld::countOn("ApplShell::substructureNotify", a));
    EXPECT_TRUE(live(a));
    event.type = DestroyNotify;
    workNotifyCB(nullptr, a, &event, nullptr);
    EXPECT_FALSE(live(a));
    EXPECT_EQ(1, WindowWorld::count("ApplShell::hideUnmapped"));
    EXPECT_EQ(nullptr, ds->findApplShell(0xd01));
    // The pointer is stale by now, so the callback has to ask whether the shell is live before it
    // reads anything through it.
    workNotifyCB(nullptr, a, &event, nullptr);  // a late event for it
    EXPECT_EQ(1, WindowWorld::count("ApplShell::hideUnmapped"));
}

// The exit timer, in child processes: it ends the program.
class ExitTimer : public Appl {
protected:
    void SetUp() override {
        // The base goes first, since ds is set there and used below.
        Appl::SetUp();
        context = XtCreateApplicationContext();
        app_c = context;
        // The interval is shorter than the 12 ms time-out of the last test, so that the timer
        // comes round again before that one fires, and ten rounds still take little time.
        ds->exitCheckInterval = 5;
    }
    void TearDown() override {
        // The global is cleared before the context goes, so that it does not name a destroyed one.
        app_c = nullptr;
        XtDestroyApplicationContext(context);
    }

    [[noreturn]] void runTimer(int status) {
        // The parent process can't read the child's counters, so the child prints them to stderr
        // as it exits, where EXPECT_EXIT matches them. atexit takes a plain function, so the
        // lambda captures nothing and goes through the global pointer.
        std::atexit([] {
            if (_displayShellPtr != nullptr) std::fprintf(stderr, "re-armed %d times\n", _displayShellPtr->exitRetries);
        });
        // The first check is called directly, with the exit status packed into the client data
        // pointer as Xt would hand it over.
        DisplayShell::checkExit(reinterpret_cast<XtPointer>(static_cast<intptr_t>(status)), nullptr);
        // Just timers are served, so no display connection is needed. The loop has no way out of
        // its own: the child ends when checkExit calls exit.
        for (;;) XtAppProcessEvent(context, XtIMTimer);
    }

    XtAppContext context = nullptr;
};

TEST_F(ExitTimer, EndsAtOnceWithoutApplicationWindows) {
    EXPECT_EXIT(runTimer(3), ::testing::ExitedWithCode(3), "re-armed 0 times");
}

TEST_F(ExitTimer, TerminatesTheRemainingApplicationsOnTheEleventhCall) {
    wrap(130, 0xe01, m1.main, true);
    wrap(131, 0xe02, nullptr);
    // The script is set before EXPECT_EXIT so that the child has it too. It deletes nothing, so
    // the program has to end although both shells are still there.
    qzfake::onCall<void>("ApplShell::terminate", [](const void* s) {
        std::fprintf(stderr, "terminate %d after %d\n", static_cast<const ApplShell*>(s)->pid(),
                     _displayShellPtr->exitRetries);
    });
    // The direct call and the next nine each re-arm the timer, which brings exitRetries to 10; the
    // eleventh call finds 10, terminates the applications and exits with 4. The shell entered
    // last, 131, comes first.
    EXPECT_EXIT(runTimer(4), ::testing::ExitedWithCode(4),
                "terminate 131 after 10\nterminate 130 after 10\nre-armed 10 times");
}

TEST_F(ExitTimer, EndsAsSoonAsTheLastApplicationWindowIsGone) {
    ApplShell* a = wrap(140, 0xf01, m1.main, true);
    qzfake::onCall<void>("ApplShell::terminate", [](const void*) { std::fprintf(stderr, "terminate\n"); });
    // The application window goes while the timer waits.
    EXPECT_EXIT(
        {
            XtAppAddTimeOut(context, 12, [](XtPointer p, XtIntervalId*) { delete static_cast<ApplShell*>(p); }, a);
            runTimer(0);
        },
        ::testing::ExitedWithCode(0), "^re-armed [1-9] times");
}

}  // namespace
