// The editor as an operator runs it: the installed zrrsEdit on the test's
// own X server, the security service answering, the operator's hands and
// eyes (XTest input, the widget tree read over editres).
#pragma once

#include "qzguitest.h"
#include "qztest.h"
#include "require.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "security_peer.h"
#include "station/operator_input.h"


namespace rseditstation {

inline const char* const kRulesets = "/usr/QZ/conf/rulesets";
inline const char* const kLog = "/usr/QZ/log/zrrsEdit.alog";

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/rulesets /usr/QZ/log /usr/QZ/sockets"));
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ASSERT_TRUE(xvfb_.start(screen_)) << xvfb_.error();
        input_.reset(new qzwstation::OperatorInput(xvfb_.display()));
        ASSERT_TRUE(input_->ok());
        // Motif's drag and drop holds the X server while a template is
        // dragged; the hand's input must reach it all the same, as a
        // person's does.
        XTestGrabControl(input_->display(), True);
    }

    void TearDown() override {
        if (HasFailure()) {
            qzgui::screenshotDisplay(xvfb_.display(),
                                     qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-failed.png");
            std::fprintf(stderr, "--- log\n%s--- stderr\n%s", qztest::readFile(kLog).c_str(),
                         qztest::readFile(errFile()).c_str());
        }
        stop();
        input_.reset();
        xvfb_.stop();
        if (peer_ > 0) qztest::stopProgram(peer_, 9, 0);
    }

    static std::string errFile() { return "/tmp/zrrsEdit.err"; }

    // Security off: the service answers the level and grants everything.
    void securityOff() {
        if (peer_ > 0) qztest::stopProgram(peer_, 9, 0);
        peer_ = startSecurityOff();
        ASSERT_GT(peer_, 0);
    }

    std::vector<std::string> env() const {
        return {"DISPLAY=" + xvfb_.display(), "XAUTHORITY=" + qzgui::Xvfb::authorityFile(),
                "NLSPATH=/nonexistent/%N"};
    }

    // Runs the installed program with the arguments, its standard error
    // kept in errFile().
    void start(const std::vector<std::string>& args, std::vector<std::string> extraEnv = {}) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + errFile(), "/usr/QZ/bin/zrrsEdit"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> e = env();
        e.insert(e.end(), extraEnv.begin(), extraEnv.end());
        pid_ = qztest::startProgram(argv, e);
        ASSERT_GT(pid_, 0);
    }

    // The exit code once the program ended, -1 while it runs.
    int ended(int timeoutMs = 30000) {
        if (pid_ <= 0) return -2;
        int status = qztest::waitExit(pid_, timeoutMs);
        if (status == -1) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void stop() {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        pid_ = -1;
    }

    qzwstation::OperatorInput& op() { return *input_; }

    // Runs xdotool on the test's display.
    qztest::RunResult xdotool(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + xvfb_.display(),
                                         "XAUTHORITY=" + qzgui::Xvfb::authorityFile(), "xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv);
    }
    // The window the window manager has given the focus to (its client's),
    // 0 when none.
    Window activeWindow() {
        Display* d = op().display();
        const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        Window w = 0;
        if (XGetWindowProperty(d, DefaultRootWindow(d), active, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                               &data) == Success &&
            data != nullptr && n == 1 && format == 32)
            w = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr) XFree(data);
        return w;
    }
    // Gives the window the keyboard as an operator does: the window manager
    // gives a new window the focus; where it did not (another window took
    // it meanwhile), a click on the window's title bar does. True once the
    // window manager says the window has it. A bare server has no one to
    // give it: the window takes it itself.
    ::testing::AssertionResult focusAsOperator(Window client) {
        Display* d = op().display();
        if (!qzgui::WindowManager::manages(xvfb_.display())) {
            XSetInputFocus(d, client, RevertToParent, CurrentTime);
            XSync(d, False);
            return ::testing::AssertionSuccess();
        }
        if (qztest::eventually([&] { return activeWindow() == client; }, 2000)) return ::testing::AssertionSuccess();
        XWindowAttributes a{};
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(d, client, &a) ||
            !XTranslateCoordinates(d, client, DefaultRootWindow(d), a.width / 2, 0, &x, &y, &child))
            return ::testing::AssertionFailure() << "window " << client << " gone";
        // The title bar, just above the client in its frame.
        op().click({x, y - 8});
        if (!qztest::eventually([&] { return activeWindow() == client; }, 20000))
            return ::testing::AssertionFailure() << "window " << client << " never had the focus (the window manager "
                                                 << "gave it to " << activeWindow() << ")";
        return ::testing::AssertionSuccess();
    }
    // A key (by its keysym's name: "Return", "Escape") typed into the window
    // (a client window's id) once it has the focus.
    ::testing::AssertionResult keyInto(Window client, const std::string& key) {
        const KeySym sym = XStringToKeysym(key.c_str());
        if (sym == NoSymbol) return ::testing::AssertionFailure() << "no key " << key;
        ::testing::AssertionResult focused = focusAsOperator(client);
        if (!focused) return focused;
        op().key(sym);
        XSync(op().display(), False);
        return ::testing::AssertionSuccess();
    }
    // The client window of the shown top-level window whose title or class
    // matches (xdotool's search: "--name" or "--class"), 0 while none shows.
    // Of a program's several windows that match, the one the operator sees:
    // the largest on the screen (a box's own shell, not the program's main
    // shell that never shows more than a speck).
    Window shownWindow(const std::string& how, const std::string& pattern) {
        qztest::RunResult r = xdotool({"search", "--onlyvisible", how, pattern});
        if (r.exitCode() != 0) return 0;
        Display* d = op().display();
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Window best = 0;
        long bestArea = 0;
        std::istringstream ids(r.out);
        for (unsigned long id = 0; ids >> id;) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, static_cast<Window>(id), &a) && a.map_state == IsViewable &&
                long(a.width) * a.height > bestArea) {
                best = static_cast<Window>(id);
                bestArea = long(a.width) * a.height;
            }
        }
        XSync(d, False);
        XSetErrorHandler(previous);
        return best;
    }
    // Answers the modal box of that title with a key, as a hand does
    // (Return takes its default button, Escape its Cancel). A modal box
    // does not answer editres while it holds the input, so it is found by
    // its title.
    ::testing::AssertionResult answerBox(const std::string& title, const std::string& key) {
        Window box = 0;
        if (!qztest::eventually([&] { return (box = shownWindow("--name", "^" + title + "$")) != 0; }, 20000))
            return ::testing::AssertionFailure() << "no box " << title;
        return keyInto(box, key);
    }
    // The editor has taken in every input given so far: it answers the
    // widget probe only after the events before its question.
    void takenIn() {
        XSync(op().display(), False);
        op().shells();
    }

    // The posted menus: the viewable windows that no window manager would
    // handle (editres does not reach a posted popup, the hand finds it by
    // its place).
    std::vector<Window> postedMenus() {
        Display* d = op().display();
        std::vector<Window> out;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                a.width > 20 && a.height > 20)
                out.push_back(children[i]);
        }
        if (children) XFree(children);
        return out;
    }
    // Chooses through the menu bar of the window of that title: the
    // entry, then the item of its pane (the pane is not raised over).
    ::testing::AssertionResult choose(const std::string& title, const std::string& entry, const std::string& item) {
        qzwstation::FoundWidget w;
        if (!op().find(title, {"menu"}, entry, &w)) return ::testing::AssertionFailure() << "no menu " << entry;
        op().click(qzwstation::centreOf(w.widget));
        if (!op().find(title, {}, item, &w)) return ::testing::AssertionFailure() << "no item " << item;
        op().click(qzwstation::centreOf(w.widget));
        return ::testing::AssertionSuccess();
    }

    // The screen the editor runs on, managed by the window manager make
    // run starts, as the operator sees it; a test may ask for a smaller one.
    qzgui::ScreenSetup screen_ = qzgui::ScreenSetup::standard();
    qzgui::Xvfb xvfb_;
    std::unique_ptr<qzwstation::OperatorInput> input_;
    pid_t pid_ = -1;
    pid_t peer_ = -1;
};

}  // namespace rseditstation
