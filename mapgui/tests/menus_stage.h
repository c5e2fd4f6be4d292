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

#include "station/map_app.h"
#include "station/operator_input.h"
#include "station/widget_probe.h"

namespace menustage {

using namespace qzwstation;

const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const std::string kAppDir = "/tmp/mapapp";
const std::string kRegDir = "/usr/QZ/registration/C/";
const std::string kProduct = "COPYRIGHT INFORMATION";
// The product information window goes at once, so that it covers nothing.
const std::string kResources = "/tmp/qzw-resources";

using mapapp::linesOf;
using mapapp::startsWith;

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
        qztest::writeFile(kResources, "*productInfoCloseTime: 1\n");
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZW_TEST_MAPAPP_DIR) + ":" + savedPath_).c_str(), 1);
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& name : started_)
                std::fprintf(stderr, "--- application %s\n%s", name.c_str(), MapApp(name).dump().c_str());
            if (hands_) std::fprintf(stderr, "--- screen\n%s", describeShells(shells(), {}).c_str());
            qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + qzgui::currentTestFileName() +
                                                          "-failed.png");
        }
        input_ = nullptr;
        hands_.reset();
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
                          {"XENVIRONMENT=" + kResources,
                           // The shield lists the widgets when asked (SIGUSR2).
                           "QZwWidgetShieldDebug=1"});
        if (!started) return started;
        if (!errEventually(kReport)) return ::testing::AssertionFailure() << "no report in\n" << err();
        hands_.reset(new OperatorInput(xvfb_.display()));
        hands_->ignoreShell(kProduct);
        input_ = hands_->display();
        if (!hands_->ok()) return ::testing::AssertionFailure() << "no display";
        hands_->rest();
        // The product information window goes after its second: the tree
        // dumps are taken without it.
        const bool gone = qztest::eventually(
            [&] {
                const std::vector<RemoteShell> all = hands_->probe().viewableShells();
                return std::none_of(all.begin(), all.end(), [](const RemoteShell& s) { return s.title == kProduct; });
            },
            30000);
        if (!gone) return ::testing::AssertionFailure() << "the product information window stays";
        // Its windows settled: two reads in a row find them alike.
        std::string before;
        const bool settled = qztest::eventually(
            [&] {
                const std::string now = describeShells(shells(), {});
                const bool same = !now.empty() && now == before;
                before = now;
                return same;
            },
            30000);
        if (!settled) return ::testing::AssertionFailure() << "the windows never settled\n" << before;
        return ::testing::AssertionSuccess();
    }

    // Ends the program with SIGUSR1 (a normal end); its wait status.
    int endProgram() {
        kill(program_->pid(), SIGUSR1);
        return program_->wait(90000);
    }

    std::vector<RemoteShell> shells() {
        if (!hands_) hands_.reset(new OperatorInput(xvfb_.display()));
        return hands_->shells();
    }

    // Returns once the program has handled the input given so far: it
    // answers the probe's read of its windows from its event loop, after
    // the events queued before the read.
    void inputTaken() { shells(); }

    // The operator's hands (operator_input.h) under the names these tests
    // have always used.
    bool mainWindow(const std::string& title, RemoteShell* out) { return hands_->mainWindow(title, out); }
    static std::vector<RemoteWidget> menuBarEntries(const RemoteShell& main) {
        return OperatorInput::menuBarEntries(main);
    }
    static std::vector<std::vector<RemoteWidget>> postedPanes(const RemoteShell& main) {
        return OperatorInput::postedPanes(main);
    }
    void click(Point at, unsigned button = 1) { hands_->click(at, button); }
    std::vector<RemoteWidget> openMenu(const std::string& title, size_t entry) {
        return hands_->openMenu(title, entry);
    }
    std::vector<RemoteWidget> openMenu(const std::string& title, const std::string& button) {
        return hands_->openMenu(title, button);
    }
    std::vector<RemoteWidget> post(const RemoteShell& main, const RemoteWidget& entry) {
        return hands_->post(main, entry);
    }
    std::vector<RemoteWidget> settledPane(const std::string& title,
                                          const std::function<bool(const std::vector<RemoteWidget>&)>& wanted) {
        return hands_->settledPane(title, wanted);
    }
    void choose(const RemoteWidget& button) { hands_->choose(button); }
    Window messageBox(const std::string& kind) { return hands_->messageBox(kind); }

    // Answers the message box of that kind when one shows within a few
    // seconds (the boxes may be stand-ins that show nothing).
    void dismissAnyBox(const std::string& kind) {
        Window box = 0;
        if (qztest::eventually([&] { return (box = messageBox(kind)) != 0; }, 3000)) {
            EXPECT_TRUE(answerBox(box, kind)) << describeShells(shells(), {});
        }
    }

    bool answerBox(Window box, const std::string& kind) { return hands_->answerBox(box, kind); }

    static int ignoreXError(Display*, XErrorEvent*) { return 0; }
    // The viewable top-level windows of that title, bottom first; windows
    // that go while they are looked at are passed over.
    std::vector<Window> windowsTitled(const std::string& title) {
        std::vector<Window> out;
        Display* d = input_;
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        for (Window w : topLevelWindows(d)) {
            XWindowAttributes attrs{};
            char* name = nullptr;
            if (XGetWindowAttributes(d, w, &attrs) != 0 && attrs.map_state == IsViewable &&
                XFetchName(d, w, &name) != 0 && name != nullptr && title == name)
                out.push_back(w);
            if (name) XFree(name);
        }
        XSync(d, False);
        XSetErrorHandler(previous);
        return out;
    }
    void closeMenus() { hands_->closeMenus(); }

    // The widget of that name in the window of that title, brought whole
    // into sight by its scroll bar where the window scrolls it.
    ::testing::AssertionResult reveal(const std::string& title, const std::string& name, FoundWidget* out) {
        if (hands_->reveal(title, name, out)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << " in \"" << title << "\" is never seen whole\n"
                                             << describeShells(shells(), {});
    }

    std::unique_ptr<OperatorInput> hands_;
    // The hands' connection, for what a test does on the display itself.
    Display* input_ = nullptr;
    std::vector<std::string> started_;
    std::string savedPath_;
};

}  // namespace menustage
