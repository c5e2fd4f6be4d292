// The map program with a map application started beside it, not by it: the
// application finds the program's channel in the environment of a process
// the program started, hands its top-level window over, is shown in a shell
// of its own and is dragged with the middle button, as a person would, onto
// the main window, whose desk (made for it) then holds it. The program's
// widget tree is read back over the X server, the windows' places from the
// X tree.
#include "station/qzw_station.h"

#include "ApplPeer.h"

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <errno.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "station/widget_probe.h"

namespace {

using namespace qzwstation;

const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const std::string kTitle = "Test Application";
const std::string kProduct = "COPYRIGHT INFORMATION";
// The program stamps the time of a pause with date, through the shell: a
// stand-in of that name first on its path records the environment the
// program gave it.
const std::string kStandIn = "/tmp/started-by-qzw";
const std::string kRecorded = kStandIn + "/environment";

std::string goldenPath(const std::string& step) {
    return std::string(MAPGUI_TEST_DIR) + "/golden/appl_" + step + ".txt";
}

struct Point {
    int x = -1, y = -1;
};

Point centreOf(const RemoteWidget& w) { return {w.x + w.width / 2, w.y + w.height / 2}; }

bool isMainShell(const RemoteShell& s) { return findWidget(s, {}, "mainWindowPaned") != nullptr; }

// NAME=VALUE lines as env prints them.
std::map<std::string, std::string> environmentOf(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Windows of the program may go while they are looked at: such a look fails.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The child of the root window that holds w (w itself for a top-level one),
// or 0 when w is gone.
Window topLevelOf(Display* dpy, Window w) {
    const Window rootWindow = DefaultRootWindow(dpy);
    while (w != 0) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, w, &root, &parent, &children, &n) == 0) return 0;
        if (children != nullptr) XFree(children);
        if (parent == rootWindow) return w;
        w = parent;
    }
    return 0;
}

Window parentOf(Display* dpy, Window w) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n) == 0) return 0;
    if (children != nullptr) XFree(children);
    return parent;
}

bool viewable(Display* dpy, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) != 0 && a.map_state == IsViewable;
}

// Whether a viewable top-level window stacked above top covers the point:
// a release there would land on that window instead.
bool coveredAbove(Display* dpy, Window top, Point p) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) == 0) return true;
    bool above = false, covered = false;
    for (unsigned int i = 0; i < n && !covered; ++i) {
        if (children[i] == top) {
            above = true;
            continue;
        }
        XWindowAttributes a{};
        if (!above || XGetWindowAttributes(dpy, children[i], &a) == 0 || a.map_state != IsViewable) continue;
        const int b = 2 * a.border_width;
        covered = a.x <= p.x && p.x < a.x + a.width + b && a.y <= p.y && p.y < a.y + a.height + b;
    }
    if (children != nullptr) XFree(children);
    return covered;
}

// The viewable top-level windows, bottom first: title and place.
std::string stacking(Display* dpy) {
    std::ostringstream out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) == 0) return "";
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, children[i], &a) == 0 || a.map_state != IsViewable) continue;
        char* name = nullptr;
        out << children[i] << " \"" << (XFetchName(dpy, children[i], &name) != 0 && name ? name : "") << "\" at "
            << a.x << "," << a.y << " " << a.width << "x" << a.height << "\n";
        if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return out.str();
}

// The icons of the strips in the shell ("boxHouse" is a strip's icon row).
std::vector<const RemoteWidget*> stripIcons(const RemoteShell& shell) {
    std::vector<const RemoteWidget*> out;
    for (const RemoteWidget& house : shell.widgets)
        if (house.name == "boxHouse" && onScreen(house))
            for (const RemoteWidget* icon : childrenOf(shell, house))
                if (onScreen(*icon)) out.push_back(icon);
    return out;
}

// One row of the screen's pixels, clipped to the screen.
std::vector<unsigned long> screenRow(Display* dpy, int x0, int x1, int y) {
    std::vector<unsigned long> out;
    const int width = DisplayWidth(dpy, DefaultScreen(dpy));
    const int height = DisplayHeight(dpy, DefaultScreen(dpy));
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width - 1);
    if (y < 0 || y >= height || x1 < x0) return out;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x0, y, static_cast<unsigned>(x1 - x0 + 1), 1, AllPlanes,
                              ZPixmap);
    if (image == nullptr) return out;
    for (int x = 0; x <= x1 - x0; ++x) out.push_back(XGetPixel(image, x, 0));
    XDestroyImage(image);
    return out;
}

// What the screen shows of the program at one moment: its top-level
// windows (the product information window left out: it goes when its time
// is up) and the dump of their trees.
struct Scene {
    std::vector<RemoteShell> shells;
    std::string dump;
    const RemoteShell* shellTitled(const std::string& title) const {
        for (const RemoteShell& s : shells)
            if (s.title == title) return &s;
        return nullptr;
    }
    const RemoteShell* main() const {
        for (const RemoteShell& s : shells)
            if (isMainShell(s)) return &s;
        return nullptr;
    }
};

class ApplicationBeside : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, mkdir(kStandIn.c_str(), 0755)) << strerror(errno);
        qztest::writeFile(kStandIn + "/date",
                          "#!/bin/sh\nenv >" + kRecorded + ".part && mv " + kRecorded + ".part " + kRecorded + "\n",
                          0755);
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (kStandIn + ":" + savedPath_).c_str(), 1);
    }

    void TearDown() override {
        if (HasFailure() && peer_) {
            std::fprintf(stderr, "--- the application's log\n");
            for (const std::string& l : peer_->lines()) std::fprintf(stderr, "%s\n", l.c_str());
        }
        peer_.reset();
        if (input_ != nullptr) XCloseDisplay(input_);
        input_ = nullptr;
        probe_.reset();
        setenv("PATH", savedPath_.c_str(), 1);
        unsetenv("EuiConnectionLoc");
        unsetenv("EuiPid");
        Operator::TearDown();
    }

    ::testing::AssertionResult startProgram() {
        ::testing::AssertionResult started =
            startAndLogIn({}, "alice,ops", kPassword, {});
        if (!started) return started;
        if (!errEventually(kReport)) return ::testing::AssertionFailure() << "no report in\n" << err();
        probe_.reset(new WidgetProbe(xvfb_.display()));
        input_ = XOpenDisplay(xvfb_.display().c_str());
        if (!probe_->ok() || input_ == nullptr) return ::testing::AssertionFailure() << "no display";
        XSetErrorHandler(ignoreXError);
        return ::testing::AssertionSuccess();
    }

    // The environment of a process the program starts once its windows
    // exist: the hot-backup marker makes its next pause check stamp the
    // time; the marker's removal resumes it.
    std::map<std::string, std::string> environmentOfAStartedProcess() {
        qztest::writeFile(kPauseMarker, "");
        const bool recorded = qztest::eventually([] { return !qztest::readFile(kRecorded).empty(); }, 30000);
        unlink(kPauseMarker.c_str());
        EXPECT_TRUE(recorded) << "the program started no process\n" << err();
        EXPECT_TRUE(errEventually("qzw : About to resume.  \n")) << err();
        return environmentOf(qztest::readFile(kRecorded));
    }

    Scene scene() {
        Scene s;
        s.shells = probe_->viewableShells();
        s.shells.erase(std::remove_if(s.shells.begin(), s.shells.end(),
                                      [](const RemoteShell& r) { return r.title == kProduct; }),
                       s.shells.end());
        s.dump = describeShells(s.shells, {});
        return s;
    }

    // Waits until the scene satisfies the condition and two reads in a row
    // give the same dump; the last scene read is left in s.
    bool settle(Scene* s, const std::function<bool(const Scene&)>& wanted, int timeoutMs = 30000) {
        std::string previous;
        return qztest::eventually(
            [&] {
                *s = scene();
                if (!wanted(*s)) {
                    previous.clear();
                    return false;
                }
                const bool same = s->dump == previous;
                previous = s->dump;
                return same;
            },
            timeoutMs);
    }

    // The drag box's outline, drawn by xor-ing the lowest plane, shows on
    // the rows half its height above and below the point.
    struct Rows {
        std::vector<unsigned long> above, below;
    };
    static constexpr int kHalfOutline = 25;
    Rows rowsAround(Point p) {
        return {screenRow(input_, p.x - kHalfOutline, p.x + kHalfOutline, p.y - kHalfOutline),
                screenRow(input_, p.x - kHalfOutline, p.x + kHalfOutline, p.y + kHalfOutline)};
    }
    bool outlineShown(const Rows& before, Point p) {
        const Rows now = rowsAround(p);
        size_t all = 0, flipped = 0;
        auto compare = [&](const std::vector<unsigned long>& was, const std::vector<unsigned long>& is) {
            for (size_t i = 0; i < was.size() && i < is.size(); ++i, ++all)
                if ((was[i] ^ is[i]) == 1) ++flipped;
        };
        compare(before.above, now.above);
        compare(before.below, now.below);
        return all > 0 && flipped * 10 >= all * 8;
    }

    // A middle-button drag from the test's own connection: press, a first
    // motion that starts the box's drag, then, once its outline shows (the
    // drag holds the pointer now), past the point and back, and the release.
    bool dragWithMiddleButton(Point from, Point to) {
        const Point start{from.x + 4, from.y + 4};
        XTestFakeMotionEvent(input_, -1, from.x, from.y, 0);
        XSync(input_, False);
        const Rows before = rowsAround(start);
        XTestFakeButtonEvent(input_, 2, True, 0);
        XTestFakeMotionEvent(input_, -1, start.x, start.y, 0);
        XSync(input_, False);
        const bool dragging = qztest::eventually([&] { return outlineShown(before, start); }, 20000);
        XTestFakeMotionEvent(input_, -1, to.x + 1, to.y + 1, 0);
        XTestFakeMotionEvent(input_, -1, to.x, to.y, 0);
        XTestFakeButtonEvent(input_, 2, False, 0);
        XSync(input_, False);
        return dragging;
    }

    // The point of the main window's panes nearest their middle that no
    // other window covers (without a window manager the program's windows
    // all open at the top left, over each other).
    Point dropPointIn(const RemoteShell& main) {
        const RemoteWidget* panes = findWidget(main, {}, "mainWindowPaned");
        if (panes == nullptr) return {};
        Point best;
        long bestDistance = -1;
        for (int fy = 1; fy < 8; ++fy)
            for (int fx = 1; fx < 8; ++fx) {
                const Point p{panes->x + panes->width * fx / 8, panes->y + panes->height * fy / 8};
                const long d = (fx - 4) * (fx - 4) + (fy - 4) * (fy - 4);
                if ((bestDistance < 0 || d < bestDistance) &&
                    !coveredAbove(input_, topLevelOf(input_, main.window), p)) {
                    best = p;
                    bestDistance = d;
                }
            }
        return best;
    }

    std::unique_ptr<WidgetProbe> probe_;
    std::unique_ptr<ApplPeer> peer_;
    Display* input_ = nullptr;
    std::string savedPath_;
};

TEST_F(ApplicationBeside, ShownInItsOwnShellThenDraggedOntoTheMainWindowIntoANewDesk) {
    ASSERT_TRUE(startProgram());

    // The channel as the program publishes it to what it starts.
    std::map<std::string, std::string> started = environmentOfAStartedProcess();
    ASSERT_EQ(1u, started.count("EuiConnectionLoc")) << qztest::readFile(kRecorded);
    ASSERT_EQ(1u, started.count("EuiPid")) << qztest::readFile(kRecorded);
    EXPECT_EQ(std::to_string(program_->pid()), started["EuiPid"]) << "the queue's key is the program's process id";
    const Window channel = static_cast<Window>(strtoul(started["EuiConnectionLoc"].c_str(), nullptr, 10));
    ASSERT_NE(0u, channel);
    EXPECT_EQ(channel, topLevelOf(input_, channel)) << "a top-level window of the program";
    // Its queue, the user's alone.
    const int queue = msgget(static_cast<key_t>(program_->pid()), 0);
    ASSERT_GE(queue, 0) << "the program's queue: " << strerror(errno);
    struct msqid_ds queueState {};
    ASSERT_EQ(0, msgctl(queue, IPC_STAT, &queueState)) << strerror(errno);
    EXPECT_EQ(0600u, queueState.msg_perm.mode & 0777u);
    EXPECT_EQ(getuid(), queueState.msg_perm.uid);

    // The application, started by the test with what a started process finds.
    setenv("EuiConnectionLoc", started["EuiConnectionLoc"].c_str(), 1);
    setenv("EuiPid", started["EuiPid"].c_str(), 1);
    peer_.reset(new ApplPeer(xvfb_.display()));
    std::string why;
    ASSERT_TRUE(peer_->start({"--title", kTitle}, &why)) << why;
    ASSERT_TRUE(qztest::eventually([&] { return peer_->hasLine("reparented"); }, 30000)) << err();
    const Window window = peer_->window();
    ASSERT_NE(0u, window);

    // In a shell of its own, which carries its title: the caption box on
    // top, the window in the container under it.
    Scene own;
    ASSERT_TRUE(settle(&own, [&](const Scene& s) {
        const RemoteShell* shell = s.shellTitled(kTitle);
        return shell != nullptr && findWidget(*shell, {"applShellForm"}, "container") != nullptr &&
               viewable(input_, window);
    })) << own.dump;
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/appl-end-to-end-own-shell.png"));
    const RemoteShell* shell = own.shellTitled(kTitle);
    ASSERT_NE(nullptr, shell);
    ASSERT_NE(nullptr, own.main()) << own.dump;
    EXPECT_NE(own.main()->window, shell->window);
    // Under the window manager both sit in the shell's frame.
    EXPECT_EQ(topLevelOf(input_, shell->window), topLevelOf(input_, window));
    const RemoteWidget* container = findWidget(*shell, {"applShellForm"}, "container");
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(container->window, parentOf(input_, window));
    // The application was told of its place there (the window manager may
    // have framed it before the program took it over: an earlier notice).
    EXPECT_TRUE(peer_->hasLine("reparented parent=" + std::to_string(container->window)));
    const RemoteWidget* caption = findWidget(*shell, {"applShellForm"}, "box");
    ASSERT_NE(nullptr, caption) << own.dump;
    EXPECT_EQ(shell->widgets.front().y, caption->y) << "the caption box on top";
    EXPECT_LE(caption->y + caption->height, container->y);
    EXPECT_EQ(nullptr, findWidget(*own.main(), {}, "applShellForm")) << "no desk holds it yet: " << own.dump;
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("own_shell"), describeShells({*shell}, {})));

    // Dragged by its caption box onto the main window.
    const Window mainShell = own.main()->window;
    const Point drop = dropPointIn(*own.main());
    ASSERT_GE(drop.x, 0) << "the main window is covered:\n" << stacking(input_);
    ASSERT_TRUE(dragWithMiddleButton(centreOf(*caption), drop)) << "no drag started";

    Scene embedded;
    const bool reached = settle(&embedded, [&](const Scene& s) {
        const RemoteShell* main = s.main();
        if (main == nullptr || main->window != mainShell ||
            topLevelOf(input_, window) != topLevelOf(input_, mainShell))
            return false;
        for (const RemoteWidget* icon : stripIcons(*main))
            if (icon->name == kTitle) return true;
        return false;
    });
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/appl-end-to-end-embedded.png"));
    ASSERT_TRUE(reached) << embedded.dump;
    EXPECT_EQ(nullptr, embedded.shellTitled(kTitle)) << "its own shell is gone from the screen: " << embedded.dump;
    EXPECT_FALSE(viewable(input_, shell->window));
    const RemoteShell& main = *embedded.main();
    // The desk in the main window's second pane: the window in its work
    // area, the icon in its column.
    const std::vector<std::string> desk = {"panedWindow", "formCD", "reparenteableWidget"};
    std::vector<std::string> workArea = desk;
    workArea.insert(workArea.end(), {"applicationWidget", "ClipWindow", "applicationWidget", "applShellForm"});
    const RemoteWidget* moved = findWidget(main, workArea, "container");
    ASSERT_NE(nullptr, moved) << embedded.dump;
    EXPECT_EQ(moved->window, parentOf(input_, window)) << "the same container, now in the main window";
    EXPECT_TRUE(viewable(input_, window));
    std::vector<std::string> column = desk;
    column.insert(column.end(), {"boxScrolledW", "ClipWindow", "boxHouse"});
    EXPECT_NE(nullptr, findWidget(main, column, kTitle)) << embedded.dump;
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("embedded"), describeShells({main}, {})));
    EXPECT_FALSE(peer_->hasLine("delete-window"));
    // Neither the hand-over nor the drag made the program complain.
    const std::string resumed = "qzw : About to resume.  \n";
    EXPECT_EQ(resumed, err().substr(err().size() - std::min(err().size(), resumed.size()))) << err();

    // The program's connection breaks (as when its display goes): it ends
    // as the other runs do; the application, which it did not start, gets
    // no close request and no signal and runs on.
    const pid_t program = program_->pid();
    XKillClient(input_, mainShell);
    XSync(input_, False);
    const int status = program_->wait(30000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_LT(msgget(static_cast<key_t>(program), 0), 0) << "the queue went with the program";
    EXPECT_TRUE(peer_->running());
    EXPECT_FALSE(peer_->hasLine("sigterm"));
    EXPECT_FALSE(peer_->hasLine("delete-window"));
    peer_->stop();
    EXPECT_EQ(0, peer_->exitStatus());
}

}  // namespace
