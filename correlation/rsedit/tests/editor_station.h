// The editor as an operator runs it: the installed zrrsEdit on the test's
// own X server, the security service answering, the operator's hands and
// eyes (XTest input, the widget tree read over editres).
#pragma once

#include "qzguitest.h"
#include "qztest.h"
#include "require.h"

#include <X11/extensions/XTest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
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
    // Answers the modal box of that title with a key, as a hand does
    // (Return takes its default button, Escape its Cancel). A modal box
    // does not answer editres while it holds the input, so it is found by
    // its title.
    ::testing::AssertionResult answerBox(const std::string& title, const std::string& key) {
        std::string id;
        bool shown = qztest::eventually(
            [&] {
                qztest::RunResult r = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
                id = r.out.substr(0, r.out.find('\n'));
                return r.exitCode() == 0 && !id.empty();
            },
            20000);
        if (!shown) return ::testing::AssertionFailure() << "no box " << title;
        qztest::RunResult r = xdotool({"windowfocus", "--sync", id, "key", key});
        if (r.exitCode() != 0) return ::testing::AssertionFailure() << r.err;
        return ::testing::AssertionSuccess();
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

    // The screen the editor runs on; a test may ask for a smaller one.
    // Bare unless a test asks for the window manager (the placement and
    // session tests do): the older tests find the editor's boxes and give
    // them keys as a bare server lets them.
    qzgui::ScreenSetup screen_ = qzgui::ScreenSetup::bare();
    qzgui::Xvfb xvfb_;
    std::unique_ptr<qzwstation::OperatorInput> input_;
    pid_t pid_ = -1;
    pid_t peer_ = -1;
};

}  // namespace rseditstation
