// The GUI harness itself: private servers of the asked-for shape, input that
// reaches real Motif widgets and other processes, tree dumps against golden
// files, and screenshots of passing and failing tests.
#include "qzguitest.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"

namespace {

// An empty file does not count, so a shot that was opened but never written fails.
bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Compares the eight signature bytes that start a PNG file; a shorter text compares unequal. The
// rest of the picture is not looked at.
bool isPng(const std::string& path) {
    return qztest::readFile(path).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// Both servers are up at once when the names are compared, so the second must have passed over the
// number the first one holds.
TEST(Xvfb, ServersStartedTogetherGetDifferentDisplaysBothReachable) {
    qzgui::Xvfb a, b;
    ASSERT_TRUE(a.start()) << a.error();
    ASSERT_TRUE(b.start()) << b.error();
    EXPECT_NE(a.display(), b.display());
    for (qzgui::Xvfb* x : {&a, &b}) {
        Display* d = XOpenDisplay(x->display().c_str());
        ASSERT_NE(nullptr, d) << x->display();
        XCloseDisplay(d);
    }
}

TEST(Xvfb, ScreenHasTheAskedSizeDepthAndVisual) {
    struct Case {
        qzgui::ScreenSetup setup;
        int width, height, depth, visualClass;
        bool managed;   // a program's screen comes with the window manager unless asked bare
    } cases[] = {
        {qzgui::ScreenSetup::standard(), 1280, 1024, 24, TrueColor, true},
        {qzgui::ScreenSetup::sized(640, 480), 640, 480, 24, TrueColor, true},
        {qzgui::ScreenSetup::bare(640, 480), 640, 480, 24, TrueColor, false},
        {qzgui::ScreenSetup::eightBit(), 1280, 1024, 8, PseudoColor, false},
    };
    // Each row gets a server of its own, which goes with x at the end of the round.
    for (const Case& c : cases) {
        qzgui::Xvfb x;
        ASSERT_TRUE(x.start(c.setup)) << x.error();
        Display* d = XOpenDisplay(x.display().c_str());
        ASSERT_NE(nullptr, d);
        int s = DefaultScreen(d);
        EXPECT_EQ(c.width, DisplayWidth(d, s));
        EXPECT_EQ(c.height, DisplayHeight(d, s));
        EXPECT_EQ(c.depth, DefaultDepth(d, s));
        Visual* v = DefaultVisual(d, s);
        XVisualInfo tmpl;
        // With VisualIDMask the id is the one field of the template that is read, so the others
        // can stay unset.
        tmpl.visualid = XVisualIDFromVisual(v);
        int n = 0;
        XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &tmpl, &n);
        // A visual id names one visual, and info is used below only after this has held.
        ASSERT_EQ(1, n);
        EXPECT_EQ(c.visualClass, info->c_class) << c.width << "x" << c.height << "x" << c.depth;
        XFree(info);
        XCloseDisplay(d);
        EXPECT_EQ(c.managed, qzgui::WindowManager::manages(x.display())) << c.width << "x" << c.height;
    }
}

TEST(Xvfb, TheBaseFixedFontsAreOnTheFontPath) {
    qzgui::Xvfb x;
    ASSERT_TRUE(x.start()) << x.error();
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(nullptr, d);
    // XLoadQueryFont gives null for a name the server cannot find, which is what a missing font
    // directory would look like.
    XFontStruct* f = XLoadQueryFont(d, "fixed");
    EXPECT_NE(nullptr, f);
    if (f) XFreeFont(d, f);
    XCloseDisplay(d);
}

// The station's window manager on a harness server: it takes the screen,
// and a window mapped afterwards comes up in a frame of its own.
TEST(WindowManager, TakesTheScreenAndFramesANewWindow) {
    // A bare server, so that the manager found afterwards is the one started here; the check
    // before the start proves the screen was free.
    qzgui::Xvfb x;
    ASSERT_TRUE(x.start(qzgui::ScreenSetup::bare())) << x.error();
    EXPECT_FALSE(qzgui::WindowManager::manages(x.display()));
    qzgui::WindowManager wm;
    ASSERT_TRUE(wm.start(x.display(), std::string(QZ_SOURCE_DIR) + "/tools/openbox/rc.xml")) << wm.error();
    EXPECT_TRUE(qzgui::WindowManager::manages(x.display()));
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(nullptr, d);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(d, w, "framed");
    XMapWindow(d, w);
    // The server has handled the map request when this returns, so the wait below is for the
    // window manager alone.
    XSync(d, False);
    // A new window is a child of the root. The manager frames it by moving it into a window of its
    // own, so a parent other than the root is the sign. A failed query counts as not yet framed.
    EXPECT_TRUE(qztest::eventually(
        [&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) return false;
            if (children != nullptr) XFree(children);
            return parent != root;
        },
        20000))
        << "the window was not framed";
    XCloseDisplay(d);
    wm.stop();
    EXPECT_EQ(-1, wm.pid());
}

// A harness server asked for the operator's screen comes managed, gone with
// it, and a test's own start of the window manager there takes the one
// running.
TEST(WindowManager, ComesWithAServerThatAsksForIt) {
    qzgui::Xvfb x;
    ASSERT_TRUE(x.start(qzgui::ScreenSetup::managed(1024, 768))) << x.error();
    EXPECT_TRUE(qzgui::WindowManager::manages(x.display()));
    qzgui::WindowManager wm;
    ASSERT_TRUE(wm.start(x.display(), qzgui::WindowManager::stationConfig())) << wm.error();
    // The start succeeded but made no process: the manager that came with the server was already
    // there, and wm has none of its own to stop.
    EXPECT_EQ(-1, wm.pid());
    x.stop();
    // The display is gone by now, and asking about it must answer no rather than fail the test.
    EXPECT_FALSE(qzgui::WindowManager::manages(x.display()));
}

// Every file under a directory, by path from it.
std::vector<std::string> filesUnder(const std::string& dir) {
    std::vector<std::string> out;
    // A directory that cannot be opened gives an empty list, the same as an empty one.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            // lstat rather than stat, so a symbolic link is listed as a file and not followed,
            // which also rules out loops. An entry gone since readdir is skipped.
            if (lstat((dir + "/" + name).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                for (const std::string& f : filesUnder(dir + "/" + name)) out.push_back(name + "/" + f);
            else
                out.push_back(name);
        }
        closedir(d);
    }
    return out;
}

// The window manager a test starts, with the server or by itself, keeps
// its log and records in the test's own directories: the caller's home
// (its cache, settings and data directories there) is left as it was.
TEST(WindowManager, WritesNothingInTheCallersHome) {
    // An empty directory stands in for the caller's home, so whatever is found in it later was
    // written during the test.
    const std::string home = qztest::makeTempDir("qzgui-home");
    const char* const names[] = {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    std::vector<std::pair<std::string, const char*>> kept;
    for (const char* name : names) {
        // The text is copied because the pointer from getenv may not outlive the changes below.
        // The pointer itself is kept only to tell a variable that was unset from one set to
        // nothing.
        kept.emplace_back(getenv(name) ? getenv(name) : "", getenv(name));
        // With the XDG variables unset, programs that follow them fall back to directories under
        // HOME, where a stray write would be seen.
        unsetenv(name);
    }
    setenv("HOME", home.c_str(), 1);
    // Two ways to get a manager: with the server, where the start below takes the running one, and
    // on a bare server, where that start makes the process.
    for (const bool withServer : {true, false}) {
        qzgui::Xvfb x;
        ASSERT_TRUE(x.start(withServer ? qzgui::ScreenSetup::managed(1024, 768) : qzgui::ScreenSetup::bare()))
            << x.error();
        qzgui::WindowManager wm;
        ASSERT_TRUE(wm.start(x.display(), qzgui::WindowManager::stationConfig())) << wm.error();
        Display* d = XOpenDisplay(x.display().c_str());
        ASSERT_NE(nullptr, d);
        // Gives the manager a window to handle, so that more than its start-up is covered.
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
        XMapWindow(d, w);
        XSync(d, False);
        XCloseDisplay(d);
        // Manager and server are both stopped before the home is searched, so files written on the
        // way out count too.
        wm.stop();
        x.stop();
        std::string written;
        for (const std::string& f : filesUnder(home)) written += " " + f;
        EXPECT_EQ("", written) << (withServer ? "with the server" : "started by the test");
    }
    // Puts the environment back for the tests that follow in this process; kept was filled in the
    // order of names, so one index serves both.
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].second)
            setenv(names[i], kept[i].first.c_str(), 1);
        else
            unsetenv(names[i]);
}

class SmallScreen : public qzgui::GuiTest {
protected:
    // The fixture starts its server from what this returns, so overriding it is how a test picks
    // its screen.
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::bare(640, 480); }
};

TEST_F(SmallScreen, TheFixtureRunsOnTheScreenTheTestAsks) {
    EXPECT_EQ(640, DisplayWidth(display(), DefaultScreen(display())));
    EXPECT_EQ(480, DisplayHeight(display(), DefaultScreen(display())));
}

class EightBitScreen : public qzgui::GuiTest {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::eightBit(); }
};

// With 8 planes and a colour map, widget colours are allocated cells rather than pixel values
// worked out from RGB; a button that becomes viewable shows that Motif manages there.
TEST_F(EightBitScreen, MotifWidgetsRunOnAnEightBitPseudoColorScreen) {
    EXPECT_EQ(8, DefaultDepth(display(), DefaultScreen(display())));
    Widget b = XmCreatePushButton(topLevel(), const_cast<char*>("eight"), nullptr, 0);
    XtManageChild(b);
    ASSERT_TRUE(waitViewable(b));
}

// Takes the base fixture's own screen. The suite's name is part of the default screenshot name,
// which a test below spells out.
class Harness : public qzgui::GuiTest {};

// The client data is the address of a counter in the test, so one callback serves several buttons.
void countActivation(Widget, XtPointer data, XtPointer) { ++*static_cast<int*>(data); }

TEST_F(Harness, AClickOnAPushButtonRunsItsCallback) {
    Widget form = XmCreateForm(topLevel(), const_cast<char*>("form"), nullptr, 0);
    Widget other = XmCreatePushButton(form, const_cast<char*>("other"), nullptr, 0);
    Widget b = XmCreatePushButton(form, const_cast<char*>("press"), nullptr, 0);
    // Puts the two buttons one above the other, so a click aimed at the wrong place could land on
    // the other one and be counted there.
    XtVaSetValues(b, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, other, nullptr);
    int pressed = 0, otherPressed = 0;
    XtAddCallback(b, XmNactivateCallback, countActivation, &pressed);
    XtAddCallback(other, XmNactivateCallback, countActivation, &otherPressed);
    XtManageChild(other);
    XtManageChild(b);
    XtManageChild(form);
    ASSERT_TRUE(waitViewable(b));
    click(b);
    // The click comes back as X events, and the callback runs only while this process handles
    // them, so the count cannot be checked straight after click.
    EXPECT_TRUE(pumpUntil([&] { return pressed == 1; }));
    EXPECT_EQ(0, otherPressed);
}

TEST_F(Harness, TypedTextReachesTheFocusedTextFieldShiftedCharactersIncluded) {
    Widget t = XmCreateTextField(topLevel(), const_cast<char*>("entry"), nullptr, 0);
    XtManageChild(t);
    ASSERT_TRUE(waitViewable(t));
    // The field must have the keyboard focus before anything is typed, and a click gives it.
    click(t);
    // Capitals, the exclamation mark, the underscore and the colon need Shift on a US keyboard, so
    // a lost modifier shows up as a different character.
    const std::string text = "Hello, World! a_b:C";
    type(text);
    std::string got;
    // Keys arrive one event at a time, so the field is read again until it holds the whole text.
    // XmTextFieldGetString returns a copy that the caller frees, and got keeps the last state for
    // the failure message.
    EXPECT_TRUE(pumpUntil([&] {
        char* s = XmTextFieldGetString(t);
        got = s ? s : "";
        XtFree(s);
        return got == text;
    })) << got;
}

// The coordinates are relative to the widget; -1 means that no such event has come yet.
struct Pointer {
    int pressX = -1, pressY = -1, releaseX = -1, releaseY = -1, motions = 0, clicks = 0;
};

void trackPointer(Widget, XtPointer data, XEvent* e, Boolean*) {
    auto* p = static_cast<Pointer*>(data);
    if (e->type == ButtonPress) {
        p->pressX = e->xbutton.x, p->pressY = e->xbutton.y;
        ++p->clicks;
    } else if (e->type == ButtonRelease) {
        p->releaseX = e->xbutton.x, p->releaseY = e->xbutton.y;
    } else if (e->type == MotionNotify) {
        ++p->motions;
    }
}

TEST_F(Harness, DragsAndDoubleClicksArriveAsAHandWouldMakeThem) {
    // A plain Core widget has no actions of its own for the pointer, so the handler sees what the
    // server sends.
    Widget area = XtVaCreateManagedWidget("area", widgetClass, topLevel(), XtNwidth, 300, XtNheight, 200, nullptr);
    Pointer p;
    // Button1MotionMask selects motion only while the first button is held, so moving to the start
    // of the drag adds nothing to motions.
    XtAddEventHandler(area, ButtonPressMask | ButtonReleaseMask | Button1MotionMask, False, trackPointer, &p);
    ASSERT_TRUE(waitViewable(area));
    Position ox = 0, oy = 0;
    // drag takes root coordinates while the events carry the widget's own, so the origin is added
    // here and the checks below use the bare offsets.
    XtTranslateCoords(area, 0, 0, &ox, &oy);
    drag(ox + 10, oy + 20, ox + 250, oy + 150);
    // The release ends the drag, so once it is seen the press and the motions before it have been
    // counted.
    EXPECT_TRUE(pumpUntil([&] { return p.releaseX >= 0; }));
    EXPECT_EQ(10, p.pressX);
    EXPECT_EQ(20, p.pressY);
    EXPECT_EQ(250, p.releaseX);
    EXPECT_EQ(150, p.releaseY);
    EXPECT_GE(p.motions, 2);   // intermediate steps cross drag thresholds
    // The drag's own press has already been counted, so the count starts again for the double
    // click.
    p.clicks = 0;
    doubleClick(area);
    EXPECT_TRUE(pumpUntil([&] { return p.clicks == 2; }));
    EXPECT_EQ(150, p.pressX);   // the centre of the 300x200 area
    EXPECT_EQ(100, p.pressY);
}

TEST_F(Harness, PumpUntilGivesUpAtItsDeadline) {
    // The condition can never hold, so returning at all is the deadline's doing, and the result
    // must be false.
    EXPECT_FALSE(pumpUntil([] { return false; }, 50));
}

TEST_F(Harness, XdotoolDrivesAWindowOfAnotherProcess) {
    std::string dir = qztest::makeTempDir("qzgui");
    std::string out = dir + "/peer.out";
    pid_t peer = qztest::startProgram({QZGUI_PEER_PATH, out}, displayEnv());
    ASSERT_GT(peer, 0);
    std::string id;
    // With --sync the search waits until a matching window exists, so the peer needs no start-up
    // delay here; --onlyvisible leaves out windows that are not mapped.
    ASSERT_EQ(0, xdotool({"search", "--sync", "--onlyvisible", "--name", "qzguitest-peer"}, &id));
    // The search prints one id to a line; the first is taken and its line end dropped.
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());
    // The peer's shell is 200x100 and its button fills it, so 100,50 is the middle of the button.
    ASSERT_EQ(0, xdotool({"mousemove", "--sync", "--window", id, "100", "50", "click", "1"}));
    // The peer writes its file and then exits, so its end is awaited before the file is read. A
    // result of -1 means it is still running, and it is stopped before the assertion ends the
    // test.
    int status = qztest::waitExit(peer, 20000);
    if (status == -1) qztest::stopProgram(peer);
    ASSERT_EQ(0, status);
    EXPECT_EQ("pressed\n", qztest::readFile(out));
}

// A program run as nobody, with the test's display and this authority file.
qztest::RunResult asNobody(std::vector<std::string> argv, const std::string& display, const std::string& authority) {
    // Put in front of the command, so user, group and supplementary groups are given up before the
    // program starts. Changing user this way needs privileges the test itself must have.
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return qztest::runProgram(argv, "", {"DISPLAY=" + display, "XAUTHORITY=" + authority});
}

// Stores the pointer's place in root coordinates through x and y, and returns the child of the
// root under it, or 0 when there is none.
Window pointerAt(Display* d, int* x, int* y) {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, &mask);
    return child;
}

TEST_F(Harness, AnotherLocalUserNeitherOpensTheDisplayNorSendsItInput) {
    const std::string& authority = qzgui::Xvfb::authorityFile();
    struct stat st{};
    ASSERT_EQ(0, lstat(authority.c_str(), &st));
    // The mask takes in the set-id and sticky bits, so the mode must be 0600 exactly. As lstat is
    // used, a symbolic link in the file's place would fail here.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ(getuid(), st.st_uid);
    const std::string dpyinfo = qzgui::findProgram("xdpyinfo");
    // A known starting place, away from the 10,10 the other user tries to move to, so a move that
    // got through would be seen.
    moveTo(300, 200);

    // Without the cookie, whether the test's file is named or not.
    for (const std::string& file : {authority, std::string("/nonexistent")}) {
        SCOPED_TRACE(file);
        EXPECT_NE(0, asNobody({dpyinfo, "-display", server().display()}, server().display(), file).exitCode());
        EXPECT_NE(0, asNobody({qzgui::findProgram("xdotool"), "mousemove", "10", "10"}, server().display(), file)
                         .exitCode());
    }
    // A refused program could still have had an effect, so the pointer is asked for directly: it
    // must be where the test left it.
    int x = 0, y = 0;
    pointerAt(display(), &x, &y);
    EXPECT_EQ(300, x);
    EXPECT_EQ(200, y);

    // The cookie is what keeps them out: with a copy of it, the same user is let in.
    const std::string copy = qztest::makeTempDir("cookie") + "/copy";
    // Opens the directory for searching by others, and the copy is made readable to them, so that
    // holding the cookie is what this run tests and not access to the file.
    chmod(copy.substr(0, copy.rfind('/')).c_str(), 0755);
    qztest::writeFile(copy, qztest::readFile(authority), 0644);
    EXPECT_EQ(0, asNobody({dpyinfo, "-display", server().display()}, server().display(), copy).exitCode());

    // The test's user, with the environment the harness set, is.
    qztest::RunResult own = qztest::runProgram({dpyinfo, "-display", server().display()});
    EXPECT_EQ(0, own.exitCode()) << own.err;
    // The same kind of move, now by the test's own user, must work; otherwise the refusals above
    // could come from an xdotool that never moves anything.
    EXPECT_EQ(0, xdotool({"mousemove", "--sync", "40", "30"}));
    pointerAt(display(), &x, &y);
    EXPECT_EQ(40, x);
    EXPECT_EQ(30, y);
}

TEST_F(Harness, TheTreeDumpShowsEveryKindOfValueAndMatchesItsGolden) {
    Widget form = XmCreateForm(topLevel(), const_cast<char*>("form"), nullptr, 0);
    XtVaSetValues(form, XmNwidth, 300, XmNheight, 400, nullptr);
    Widget label = XmCreateLabel(form, const_cast<char*>("title"), nullptr, 0);
    // The quotes inside the text show how the dump writes a value that contains them.
    XmString s = XmStringCreateLocalized(const_cast<char*>("Node \"a\""));
    XtVaSetValues(label, XmNlabelString, s, XmNtopAttachment, XmATTACH_FORM, nullptr);
    // The label keeps its own copy of the string, so this one can go at once.
    XmStringFree(s);
    Widget text = XmCreateTextField(form, const_cast<char*>("name"), nullptr, 0);
    XmTextFieldSetString(text, const_cast<char*>("router1"));
    XtVaSetValues(text, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, nullptr);
    Widget toggle = XmCreateToggleButton(form, const_cast<char*>("shown"), nullptr, 0);
    // The last argument keeps the value-changed callbacks from running, here and in the list
    // selection below.
    XmToggleButtonSetState(toggle, True, False);
    XtVaSetValues(toggle, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, text, nullptr);
    Widget list = XmCreateList(form, const_cast<char*>("maps"), nullptr, 0);
    for (const char* item : {"default", "backup", "test"}) {
        XmString i = XmStringCreateLocalized(const_cast<char*>(item));
        // Position 0 adds at the end, so the list keeps the order written here.
        XmListAddItem(list, i, 0);
        XmStringFree(i);
    }
    // List positions count from 1, so 2 selects "backup".
    XmListSelectPos(list, 2, False);
    XtVaSetValues(list, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, toggle, XmNvisibleItemCount, 3, nullptr);
    Widget scale = XmCreateScale(form, const_cast<char*>("zoom"), nullptr, 0);
    XtVaSetValues(scale, XmNorientation, XmHORIZONTAL, XmNvalue, 40, XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, list, nullptr);
    // Made insensitive and left out of the managing loop below, so the dump has a widget in both
    // of these states.
    Widget hidden = XmCreatePushButton(form, const_cast<char*>("hidden"), nullptr, 0);
    XtSetSensitive(hidden, False);
    for (Widget w : {label, text, toggle, list, scale}) XtManageChild(w);
    // The form is managed after its children, so it lays them out once, with all attachments
    // known.
    XtManageChild(form);
    ASSERT_TRUE(waitViewable(form));
    EXPECT_TRUE(treeMatchesGolden(std::string(QZGUI_TEST_DIR) + "/golden/tree_dump.txt"));
}

TEST(Golden, AMismatchNamesTheFileAndShowsBothTexts) {
    std::string dir = qztest::makeTempDir("golden");
    qztest::writeFile(dir + "/g.txt", "one\n");
    EXPECT_TRUE(qzgui::matchesGolden(dir + "/g.txt", "one\n"));
    ::testing::AssertionResult r = qzgui::matchesGolden(dir + "/g.txt", "two\n");
    // Ends the test if the texts were taken as equal, since the message read below belongs to a
    // failure.
    ASSERT_FALSE(r);
    EXPECT_NE(std::string::npos, std::string(r.message()).find(dir + "/g.txt"));
    EXPECT_NE(std::string::npos, std::string(r.message()).find("two"));
    // A golden file that does not exist is a mismatch; it must not count as a match.
    EXPECT_FALSE(qzgui::matchesGolden(dir + "/missing.txt", "x"));
}

TEST_F(Harness, AScreenshotOnRequestIsAPngInTheArtifactDirectory) {
    Widget l = XmCreateLabel(topLevel(), const_cast<char*>("shot"), nullptr, 0);
    XtManageChild(l);
    ASSERT_TRUE(waitViewable(l));
    std::string path = screenshot();
    ASSERT_FALSE(path.empty());
    // With no name given, the shot is called after suite and test, so renaming either one changes
    // the path expected here.
    EXPECT_EQ(qzgui::artifactDir() + "/Harness.AScreenshotOnRequestIsAPngInTheArtifactDirectory.png", path);
    EXPECT_TRUE(isFile(path));
    EXPECT_TRUE(isPng(path));
}

// Tests running side by side take shots of the same name into the one
// artefact directory: neither may lose its shot to the other's files.
TEST_F(Harness, ShotsOfOneNameTakenSideBySideAreEachWhole) {
    Widget l = XmCreateLabel(topLevel(), const_cast<char*>("shot"), nullptr, 0);
    XtManageChild(l);
    ASSERT_TRUE(waitViewable(l));
    const std::string dir = qztest::makeTempDir("shots");
    const std::string path = dir + "/same.png";
    std::vector<std::thread> takers;
    std::atomic<int> taken{0};
    // Four threads take three shots each, all to one path, so 12 successes are expected. The
    // counter is atomic because the threads raise it together.
    for (int i = 0; i < 4; ++i)
        takers.emplace_back([&] {
            for (int round = 0; round < 3; ++round)
                if (qzgui::screenshotDisplay(server().display(), path)) ++taken;
        });
    // The count and the directory are looked at only after the last shot has ended.
    for (std::thread& t : takers) t.join();
    EXPECT_EQ(12, taken.load());
    // Whichever shot was put in place last, the file must begin as a PNG.
    EXPECT_TRUE(isPng(path));
    // Gathers the names of whatever else is in the directory, so a working file that a taker
    // failed to remove is named in the message.
    std::string left;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 && strcmp(e->d_name, "same.png") != 0)
                left += std::string(" ") + e->d_name;
        closedir(d);
    }
    EXPECT_EQ("", left) << "files left beside the shot";
}

TEST(FailedGuiTest, LeavesItsScreenshotInTheArtifactDirectory) {
    std::string dir = qztest::makeTempDir("artifacts");
    // The failing test runs as a program of its own, so its failure is a result to examine here
    // and not one of this program's. The variable sends its shot to a fresh directory, where no
    // earlier picture can be mistaken for it.
    qztest::RunResult r = qztest::runProgram({QZGUI_FAILING_PATH}, "", {"QZGUI_ARTIFACT_DIR=" + dir}, 60000);
    EXPECT_EQ(1, r.exitCode()) << r.out << r.err;
    // Exit status 1 could also come from a failure before the label was shown; this text proves
    // that the intended failure was reached.
    EXPECT_NE(std::string::npos, r.out.find("failing on purpose"));
    std::string png = dir + "/Failing.LeavesAScreenshot-failed.png";
    EXPECT_TRUE(isFile(png));
    EXPECT_TRUE(isPng(png));
}

}  // namespace
