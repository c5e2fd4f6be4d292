// The stage of the menu end-to-end tests: the operator's station with the
// shipped registration, small map applications (qzw_test_mapapp) started
// from fixture registrations beside the shipped ones, and an operator's
// hand on the X server (XTest) that opens the program's menus and chooses
// their items the way a person would. The program's windows are read back
// over the X server; its whole widget tree on request (SIGUSR2).
#pragma once

#include "station/qzw_station.h"

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "station/widget_probe.h"

namespace menustage {

using namespace qzwstation;

const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const std::string kAppDir = "/tmp/mapapp";
const std::string kRegDir = "/usr/QZ/registration/C/";
const std::string kProduct = "COPYRIGHT INFORMATION";
// The editres handler of the X libraries never frees the request it fetched
// (a few bytes a read of the probe); only that leak is passed over.
const std::string kLeakSuppressions = "/tmp/qzw-probe-leaks.supp";
// The product information window goes at once, so that it covers nothing.
const std::string kResources = "/tmp/qzw-resources";

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// One test application as the test sees it: its report and its command pipe.
class MapApp {
public:
    explicit MapApp(const std::string& name) : name_(name) {}

    std::vector<std::string> lines() const { return linesOf(qztest::readFile(kAppDir + "/" + name_ + ".log")); }

    std::vector<std::string> matching(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : lines())
            if (startsWith(l, prefix)) out.push_back(l);
        return out;
    }

    bool has(const std::string& prefix) const { return !matching(prefix).empty(); }

    bool waitFor(const std::string& prefix, int timeoutMs = 60000) const {
        return qztest::eventually([&] { return has(prefix); }, timeoutMs);
    }

    // Hands one step to the application without waiting for it (a step that
    // blocks, such as a blocking lock).
    bool send(const std::string& line) const {
        const int fd = open((kAppDir + "/" + name_ + ".cmd").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const std::string text = line + "\n";
        const bool sent = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        return sent;
    }

    // The "done" line of the step sent after `before` lines of the report,
    // empty when it did not come in time.
    std::string doneAfter(size_t before, const std::string& step, int timeoutMs = 30000) const {
        const std::string done = "done " + step.substr(0, step.find(' ')) + " ";
        std::string out;
        qztest::eventually(
            [&] {
                const std::vector<std::string> all = lines();
                for (size_t i = before; i < all.size(); ++i)
                    if (startsWith(all[i], done)) {
                        out = all[i].substr(done.size());
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return out;
    }

    // Runs one step; what its "done" line says after the step's name.
    std::string step(const std::string& line, int timeoutMs = 30000) const {
        const size_t before = lines().size();
        if (!send(line)) return "";
        return doneAfter(before, line, timeoutMs);
    }

    std::string dump() const { return qztest::readFile(kAppDir + "/" + name_ + ".log"); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

struct Point {
    int x = -1, y = -1;
};

inline Point centreOf(const RemoteWidget& w) { return {w.x + w.width / 2, w.y + w.height / 2}; }

inline bool isButtonClass(const std::string& c) {
    return c == "XmPushButton" || c == "XmPushButtonGadget" || c == "XmCascadeButton" ||
           c == "XmCascadeButtonGadget" || c == "XmToggleButton" || c == "XmToggleButtonGadget";
}

// The tools the palette shows, in its order (the separators between the
// framework's own tools and the applications' left out).
inline std::vector<std::string> paletteTools(const std::vector<RemoteShell>& shells) {
    std::vector<std::string> out;
    for (const RemoteShell& s : shells)
        for (const RemoteWidget& house : s.widgets)
            if (house.name == "toolsHouse" && onScreen(house))
                for (const RemoteWidget* tool : childrenOf(s, house))
                    if (onScreen(*tool) && tool->widgetClass == "Box") out.push_back(tool->name);
    return out;
}

class MenuStation : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, access((kRegDir + "mapprogram").c_str(), R_OK));
        ASSERT_EQ(0, mkdir(kAppDir.c_str(), 0755)) << strerror(errno);
        qztest::writeFile(kLeakSuppressions, "leak:XGetWindowProperty\n");
        qztest::writeFile(kResources, "*productInfoCloseTime: 1\n");
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZW_TEST_MAPAPP_DIR) + ":" + savedPath_).c_str(), 1);
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& name : started_)
                std::fprintf(stderr, "--- application %s\n%s", name.c_str(), MapApp(name).dump().c_str());
            if (probe_) std::fprintf(stderr, "--- screen\n%s", describeShells(shells(), {}).c_str());
            qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + qzgui::currentTestFileName() +
                                                          "-failed.png");
        }
        if (input_ != nullptr) XCloseDisplay(input_);
        input_ = nullptr;
        probe_.reset();
        setenv("PATH", savedPath_.c_str(), 1);
        Operator::TearDown();
    }

    // The registration fixtures of the applications the program is to start.
    void registerApps(const std::vector<std::string>& files, const std::vector<std::string>& names) {
        for (const std::string& f : files)
            qztest::writeFile(kRegDir + f, qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/mapapp/" + f));
        started_.insert(started_.end(), names.begin(), names.end());
    }

    ::testing::AssertionResult startProgram() {
        ::testing::AssertionResult started =
            startAndLogIn({}, "alice,ops", kPassword,
                          {"LSAN_OPTIONS=suppressions=" + kLeakSuppressions, "XENVIRONMENT=" + kResources,
                           // The shield lists the widgets when asked (SIGUSR2).
                           "QZwWidgetShieldDebug=1"});
        if (!started) return started;
        if (!errEventually(kReport)) return ::testing::AssertionFailure() << "no report in\n" << err();
        probe_.reset(new WidgetProbe(xvfb_.display()));
        input_ = XOpenDisplay(xvfb_.display().c_str());
        if (!probe_->ok() || input_ == nullptr) return ::testing::AssertionFailure() << "no display";
        // The operator's pointer rests where no window of the program is.
        XTestFakeMotionEvent(input_, DefaultScreen(input_), 1270, 1018, 0);
        XFlush(input_);
        // The product information window goes after its second: the tree
        // dumps are taken without it.
        const bool gone = qztest::eventually(
            [&] {
                const std::vector<RemoteShell> all = probe_->viewableShells();
                return std::none_of(all.begin(), all.end(), [](const RemoteShell& s) { return s.title == kProduct; });
            },
            30000);
        if (!gone) return ::testing::AssertionFailure() << "the product information window stays";
        usleep(500000);
        return ::testing::AssertionSuccess();
    }

    // Ends the program with SIGUSR1 (a normal end); its wait status.
    int endProgram() {
        kill(program_->pid(), SIGUSR1);
        return program_->wait(90000);
    }

    std::vector<RemoteShell> shells() {
        if (!probe_) probe_.reset(new WidgetProbe(xvfb_.display()));
        std::vector<RemoteShell> all = probe_->viewableShells();
        all.erase(std::remove_if(all.begin(), all.end(), [](const RemoteShell& s) { return s.title == kProduct; }),
                  all.end());
        return all;
    }

    // The main window of the submap of that title, read now.
    bool mainWindow(const std::string& title, RemoteShell* out) {
        for (const RemoteShell& s : shells())
            if (s.title == title && findWidget(s, {}, "mainWindowPaned") != nullptr) {
                *out = s;
                return true;
            }
        return false;
    }

    // The cascade buttons of the window's menu bar on the screen, left to
    // right as the toolkit holds them.
    static std::vector<RemoteWidget> menuBarEntries(const RemoteShell& main) {
        std::vector<RemoteWidget> out;
        const RemoteWidget* bar = findWidget(main, {}, "menuBar");
        if (bar == nullptr) return out;
        for (const RemoteWidget* w : childrenOf(main, *bar))
            if (onScreen(*w) && (w->widgetClass == "XmCascadeButton" || w->widgetClass == "XmCascadeButtonGadget"))
                out.push_back(*w);
        return out;
    }

    // The buttons of the menu panes that are posted now, each pane's from
    // the top; the deepest pane last.
    static std::vector<std::vector<RemoteWidget>> postedPanes(const RemoteShell& main) {
        std::vector<std::vector<RemoteWidget>> out;
        for (const RemoteWidget& shell : main.widgets) {
            if (shell.widgetClass != "XmMenuShell" || !onScreen(shell) || !shell.mapped) continue;
            for (const RemoteWidget* pane : childrenOf(main, shell)) {
                if (!onScreen(*pane)) continue;
                std::vector<RemoteWidget> buttons;
                for (const RemoteWidget* b : childrenOf(main, *pane))
                    if (onScreen(*b) && isButtonClass(b->widgetClass) && b->width > 0) buttons.push_back(*b);
                std::sort(buttons.begin(), buttons.end(),
                          [](const RemoteWidget& a, const RemoteWidget& b) { return a.y < b.y; });
                if (!buttons.empty()) out.push_back(buttons);
            }
        }
        return out;
    }

    // A click of the button (the popup menus of symbols take the third).
    void click(Point at, unsigned button = 1) {
        XTestFakeMotionEvent(input_, DefaultScreen(input_), at.x, at.y, 0);
        XTestFakeButtonEvent(input_, button, True, 0);
        XTestFakeButtonEvent(input_, button, False, 0);
        XFlush(input_);
    }

    // Posts the menu-bar entry at that place of the bar (0 the leftmost) of
    // the submap's window; the buttons of the pane it opened, from the top,
    // or none when no pane opened.
    std::vector<RemoteWidget> openMenu(const std::string& title, size_t entry) {
        RemoteShell main;
        std::vector<RemoteWidget> entries;
        if (!qztest::eventually(
                [&] { return mainWindow(title, &main) && (entries = menuBarEntries(main)).size() > entry; }, 30000))
            return {};
        return post(main, entries[entry]);
    }

    // The same for the entry whose cascade button has that name.
    std::vector<RemoteWidget> openMenu(const std::string& title, const std::string& button) {
        RemoteShell main;
        std::vector<RemoteWidget> entries;
        const auto named = [&](const RemoteWidget& w) { return w.name == button; };
        if (!qztest::eventually(
                [&] {
                    if (!mainWindow(title, &main)) return false;
                    entries = menuBarEntries(main);
                    return std::any_of(entries.begin(), entries.end(), named);
                },
                30000))
            return {};
        return post(main, *std::find_if(entries.begin(), entries.end(), named));
    }

    std::vector<RemoteWidget> post(const RemoteShell& main, const RemoteWidget& entry) {
        const std::string title = main.title;
        XRaiseWindow(input_, main.window);
        click(centreOf(entry));
        return settledPane(title, [](const std::vector<RemoteWidget>&) { return true; });
    }

    // A posted pane that the test accepts, once two reads in a row find it
    // in the same place (a pane may still move just after it was mapped);
    // none when there is none in time.
    std::vector<RemoteWidget> settledPane(const std::string& title,
                                          const std::function<bool(const std::vector<RemoteWidget>&)>& wanted) {
        std::vector<RemoteWidget> pane, before;
        const bool settled = qztest::eventually(
            [&] {
                RemoteShell main;
                if (!mainWindow(title, &main)) return false;
                pane.clear();
                for (const std::vector<RemoteWidget>& p : postedPanes(main))
                    if (wanted(p)) pane = p;
                const bool same = !pane.empty() && before.size() == pane.size() &&
                                  std::equal(pane.begin(), pane.end(), before.begin(),
                                             [](const RemoteWidget& a, const RemoteWidget& b) {
                                                 return a.x == b.x && a.y == b.y && a.width == b.width;
                                             });
                before = pane;
                return same;
            },
            20000);
        return settled ? pane : std::vector<RemoteWidget>{};
    }

    // Chooses one button of a posted pane; the pane goes down.
    void choose(const RemoteWidget& button) { click(centreOf(button)); }

    // The program's message box of that kind on the screen ("ERROR",
    // "WARNING": the end of its title), 0 when none shows.
    Window messageBox(const std::string& kind) {
        const std::string end = " " + kind;
        for (const RemoteShell& s : shells())
            if (s.title.size() > end.size() && s.title.compare(s.title.size() - end.size(), end.size(), end) == 0)
                return s.window;
        return 0;
    }

    // Answers the message box of that kind when one shows within a few
    // seconds (the boxes may be stand-ins that show nothing).
    void dismissAnyBox(const std::string& kind) {
        Window box = 0;
        if (qztest::eventually([&] { return (box = messageBox(kind)) != 0; }, 3000)) {
            EXPECT_TRUE(answerBox(box, kind)) << describeShells(shells(), {});
        }
    }

    // The operator answers a message box with the Return key (its default
    // button, OK), the pointer resting on it; true once it is gone.
    bool answerBox(Window box, const std::string& kind) {
        XWindowAttributes attrs{};
        if (box == 0 || XGetWindowAttributes(input_, box, &attrs) == 0) return false;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(input_, box, DefaultRootWindow(input_), attrs.width / 2, attrs.height / 2, &x, &y,
                              &child);
        XTestFakeMotionEvent(input_, DefaultScreen(input_), x, y, 0);
        const KeyCode enter = XKeysymToKeycode(input_, XK_Return);
        XTestFakeKeyEvent(input_, enter, True, 0);
        XTestFakeKeyEvent(input_, enter, False, 0);
        XFlush(input_);
        return qztest::eventually([&] { return messageBox(kind) == 0; }, 20000);
    }

    // Brings every posted menu down (a click where no window is).
    void closeMenus() {
        click({1270, 1018});
        usleep(200000);
    }

    std::unique_ptr<WidgetProbe> probe_;
    Display* input_ = nullptr;
    std::vector<std::string> started_;
    std::string savedPath_;
};

}  // namespace menustage
