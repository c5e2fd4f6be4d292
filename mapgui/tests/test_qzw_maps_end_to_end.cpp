// The map program opening, copying and removing real maps: the object
// database, the map database, qzspmd, zrsecd, an X server and the whole
// program are real. The home submap shows in the main window, whose shell
// carries its name.
#include "station/qzw_station.h"

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "station/widget_probe.h"
#include "qzlookup.h"

#include <unistd.h>

#include <algorithm>

namespace {

using namespace qzwstation;

const std::string kHomeTitle = "Root";
const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";

std::string mapDirectory(const std::string& map) { return std::string(_QZmapdbDirName()) + "/" + map; }

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A window of the program may go between listing and reading it: such a
// window is only skipped.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// What a window manager sends when the operator closes the top-level window
// of that name; false when there is none.
bool closeWindowNamed(const std::string& display, const std::string& wanted) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    bool sent = false;
    // The clients, inside their frames under the window manager.
    for (const Window w : qzwstation::topLevelWindows(dpy)) {
        char* name = nullptr;
        if (sent || XFetchName(dpy, w, &name) == 0 || name == nullptr) continue;
        if (wanted == name) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
            ev.xclient.data.l[1] = CurrentTime;
            sent = XSendEvent(dpy, w, False, NoEventMask, &ev) != 0;
        }
        XFree(name);
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return sent;
}

class Maps : public Operator {
protected:
    // The home submap's window, on the screen under the submap's title line:
    // the new map's root, laid out automatically.
    bool homeWindowShown() {
        return qztest::eventually(
            [&] {
                const std::vector<std::string> names = viewableTitles(xvfb_.display());
                return std::find(names.begin(), names.end(), kHomeTitle) != names.end();
            },
            20000);
    }

    // Starts the program with the arguments and waits for the start-up's
    // report and, with a copy or removal, for the message that ends it.
    ::testing::AssertionResult startUp(const std::vector<std::string>& args, const std::string& finished,
                                       const std::vector<std::string>& env = {}) {
        ::testing::AssertionResult started = startAndLogIn(args, "alice,ops", kPassword, env);
        if (!started) return started;
        if (!errEventually(finished)) return ::testing::AssertionFailure() << "no \"" << finished << "\" in\n" << err();
        if (!qztest::eventually([&] { return tracedBy(program_->pid()).size() >= 16; }, 20000))
            return ::testing::AssertionFailure() << "the start-up did not finish";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Maps, AFirstStartCreatesTheDefaultMapAndShowsItsHomeSubmapASecondReopensIt) {
    ASSERT_TRUE(registryEntries().empty());
    ASSERT_FALSE(isDirectory(mapDirectory("default")));

    ASSERT_TRUE(startUp({}, kReport, {"QZwWidgetShieldDebug=1"}));
    EXPECT_EQ(std::vector<std::string>{"default " + hostName()}, registryEntries());
    ASSERT_TRUE(isDirectory(mapDirectory("default")));
    struct stat made {};
    ASSERT_EQ(0, stat(mapDirectory("default").c_str(), &made));
    // The new map's home is its root submap, whose window is on the screen.
    EXPECT_TRUE(homeWindowShown()) << ::testing::PrintToString(viewableTitles(xvfb_.display()));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/qzw-maps-after-start-up.png"));
    ASSERT_TRUE(takeWidgetTree()) << err();
    const int status = endByClosingTheDisplay();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string tree = widgetTreeDump();
    ASSERT_FALSE(tree.empty()) << err();
    qztest::writeFile(qzgui::artifactDir() + "/qzw-maps-widget-tree-after-start-up.txt", tree);
    // The submap's drawing hangs in its view node's container.
    EXPECT_TRUE(contains(tree, "'ViewNode'")) << tree;
    EXPECT_TRUE(contains(tree, "'map'")) << tree;
    EXPECT_TRUE(qzgui::matchesGolden(std::string(MAPGUI_TEST_DIR) + "/golden/start_up_tree.txt", tree))
        << "a first start shows what the operator's start-up shows";

    // The program showed the product information at the user's first
    // start and marked it: it does not come at the next. Here it is the
    // sign that the program handled its first request, so the test takes
    // the mark away again.
    const std::string mark = std::string(QZdefmapDirName()) + "/productinfo." + std::to_string(getuid());
    ASSERT_EQ(0, access(mark.c_str(), F_OK)) << mark;
    ASSERT_EQ(0, unlink(mark.c_str()));
    ASSERT_TRUE(xvfb_.start()) << xvfb_.error();
    ASSERT_TRUE(startUp({}, kReport));
    EXPECT_EQ("qzw: pause interval reset to 1000\n" + kReport, err());
    EXPECT_EQ(std::vector<std::string>{"default " + hostName()}, registryEntries());
    struct stat reopened {};
    ASSERT_EQ(0, stat(mapDirectory("default").c_str(), &reopened));
    EXPECT_EQ(made.st_ino, reopened.st_ino) << "the map was made again";
    EXPECT_TRUE(homeWindowShown()) << ::testing::PrintToString(viewableTitles(xvfb_.display()));

    // Closed by the window manager while it is the only main window: no
    // other window can take its submap over, so it stays and the exit is
    // only asked for; the program runs on.
    // The product information window closed after it shows that the program
    // has handled the first request.
    const std::string product = "COPYRIGHT INFORMATION";
    auto productShown = [&] {
        const std::vector<std::string> names = viewableTitles(xvfb_.display());
        return std::find(names.begin(), names.end(), product) != names.end();
    };
    ASSERT_TRUE(qztest::eventually(productShown, 20000))
        << ::testing::PrintToString(viewableTitles(xvfb_.display()));
    ASSERT_TRUE(closeWindowNamed(xvfb_.display(), kHomeTitle));
    ASSERT_TRUE(closeWindowNamed(xvfb_.display(), product));
    EXPECT_TRUE(qztest::eventually([&] { return !productShown(); }, 20000));
    EXPECT_TRUE(homeWindowShown()) << ::testing::PrintToString(viewableTitles(xvfb_.display()));
    EXPECT_TRUE(alive(program_->pid()));
}

// Copies of the current map and their removal, with the map registry kept
// for this host; a copy's name that cannot be a map directory is refused.
TEST_F(Maps, CopyMapCopiesTheCurrentMapAndRemoveMapDeletesMapAndEntries) {
    const std::string host = hostName();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string finished;
        std::vector<std::string> registered;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"two copies", {"-copymap", "a b"}, "qzw: Copy map(s) operation is complete.\n",
         {"default " + host, "a " + host, "b " + host}, {"default", "a", "b"}, {}},
        {"one removed", {"-rmmap", "a"}, "qzw: Delete map(s) operation is complete.\n",
         {"default " + host, "b " + host}, {"default", "b"}, {"a"}},
        {"a name with a slash", {"-copymap", "sub/c"}, "qzw: Copy map(s) operation is complete.\n",
         {"default " + host, "b " + host}, {"default", "b"}, {"sub", "sub/c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startUp(c.args, c.finished));
        EXPECT_TRUE(contains(err(), kReport)) << err();
        EXPECT_EQ(c.registered, registryEntries());
        for (const std::string& m : c.present) EXPECT_TRUE(isDirectory(mapDirectory(m))) << m;
        for (const std::string& m : c.absent) EXPECT_FALSE(isDirectory(mapDirectory(m))) << m;
        EXPECT_TRUE(alive(program_->pid()));
        endRun();
    }
}

}  // namespace
