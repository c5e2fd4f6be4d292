// The message programs run as programs on the test's own X server: the boxes
// as they appear (title and size read back from the server, a screenshot
// kept), the ways they end, xnote's bells counted as XKB bell events, and the
// refusals of bad command lines.
#include "qzguitest.h"
#include "qztest.h"

#include <X11/XKBlib.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "Usage: qzxnote  [-Title title string ]\n"
    "\t-Title              xnote dialog title string.\n"
    "                                             Must be a single string.\n";

struct Programs : qzgui::ProgramTest {
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        ProgramTest::TearDown();
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = displayEnv();
        e.push_back("NLSPATH=/nonexistent/%N");
        return e;
    }
    void start(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), qztest::binPath(program));
        pid_ = qztest::startProgram(args, env());
        ASSERT_GT(pid_, 0);
    }
    // The program's visible top window, found by its class. The window of a
    // program of the case before may still be going (the server closes a
    // connection after the process has ended): the search is asked again
    // until one window alone stands, and xdotool fails on a window that goes
    // while it looks.
    std::string window(const std::string& cls) {
        std::string out;
        std::vector<std::string> ids;
        qztest::eventually(
            [&] {
                out.clear();
                ids.clear();
                if (xdotool({"search", "--onlyvisible", "--class", cls}, &out) != 0) return false;
                std::istringstream in(out);
                for (std::string id; in >> id;) ids.push_back(id);
                return ids.size() == 1;
            },
            30000);
        // The box alone: a toplevel left mapped beside it takes the keys
        // given to the class's first window.
        EXPECT_EQ(1u, ids.size()) << "windows of class " << cls << ": " << out;
        return ids.empty() ? std::string() : ids.front();
    }
    std::string title(const std::string& id) {
        std::string out;
        EXPECT_EQ(0, xdotool({"getwindowname", id}, &out));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    int width(const std::string& id) {
        std::string out;
        EXPECT_EQ(0, xdotool({"getwindowgeometry", "--shell", id}, &out));
        auto at = out.find("WIDTH=");
        return at == std::string::npos ? -1 : std::stoi(out.substr(at + 6));
    }
    void press(const std::string& id, const std::string& key) {
        ASSERT_EQ(0, xdotool({"windowfocus", "--sync", id}));
        ASSERT_EQ(0, xdotool({"key", key}));
    }
    // The exit code once the program ended, -1 when it is still running.
    int ended(int timeoutMs = 20000) {
        int status = qztest::waitExit(pid_, timeoutMs);
        if (status == -1) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = -1;
};

TEST_F(Programs, QzxnoteShowsItsBoxAndEndsOnOkOrAKey) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string title;     // as the window manager shows it: a word, never the widget's name
        int width;             // 0 when the box sizes itself
        std::string key;
    } cases[] = {
        {"title_and_words", {"-Title", "T", "disk", "full"}, "T", 0, "Return"},
        {"title_wider_than_message", {"-Title", "Nineteen characters", "ok"}, "Nineteen characters", 190, "a"},
        {"lone_blank", {}, "Error", 0, "Return"},
        {"title_only", {"-Title", "Only a title"}, "Only a title", 120, "Return"},
        // The one box it has: "-Info" is no option, and the box is the error box.
        {"no_information_box", {"-Info", "No", "events", "available"}, "Error", 0, "Return"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("qzxnote", c.args);
        std::string id = window("XRd");
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(c.title, title(id));
        if (c.width) {
            EXPECT_EQ(c.width, width(id));
        }
        EXPECT_FALSE(screenshot(std::string("qzxnote-") + c.what).empty());
        press(id, c.key);
        EXPECT_EQ(0, ended());
    }
}

TEST_F(Programs, QzxnoteRefusesBadArgumentsWithItsUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"-Title"},
        {"-?"},
        {"words", "-?"},
        {"-Title", "-?", "words"},   // the title's own text is examined too
        {"-Title", "T", "-Title"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {qztest::binPath("qzxnote")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv, "", env());
        EXPECT_EQ(1, r.exitCode()) << args.back();
        EXPECT_EQ(kUsage, r.err) << args.back();
    }
}

TEST_F(Programs, AMessageOverTheBufferIsCutAndShown) {
    // A three-byte character straddles the buffer's end.
    std::string word(64 * 1024 - 2, 'w');
    word += "\xE2\x82\xAC tail";
    start("qzxnote", {"-Title", "Long", word, "more"});
    std::string id = window("XRd");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ("Long", title(id));
    EXPECT_FALSE(screenshot("qzxnote-long").empty());
    press(id, "Return");
    EXPECT_EQ(0, ended());
}

// Bells that reach this display, counted from XKB's bell notifications.
struct Bells : Programs {
    void SetUp() override {
        Programs::SetUp();
        int opcode, error, major = XkbMajorVersion, minor = XkbMinorVersion;
        ASSERT_TRUE(XkbQueryExtension(display(), &opcode, &xkbEvent_, &error, &major, &minor));
        ASSERT_TRUE(XkbSelectEvents(display(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask));
        XSync(display(), False);
    }
    // Reads bell notifications until count arrived or timeoutMs passed. The
    // events are read here, not through the toolkit, which would take them.
    int waitBells(int count, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bells_ < count) {
            while (bells_ < count && XPending(display())) {
                XEvent e;
                XNextEvent(display(), &e);
                if (e.type == xkbEvent_ && reinterpret_cast<XkbEvent*>(&e)->any.xkb_type == XkbBellNotify)
                    ++bells_;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (bells_ >= count || left.count() <= 0) break;
            pollfd fd{ConnectionNumber(display()), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
        return bells_;
    }
    int xkbEvent_ = 0;
    int bells_ = 0;
};

TEST_F(Bells, XnoteRingsTheCountGivenAndShowsTheWords) {
    start("xnote", {"-xrm", "*beepInterval: 100", "-b", "3", "disk", "full"});
    std::string id = window("XRd");
    ASSERT_FALSE(id.empty());
    // Titled as the operator reads it, not by the box's widget ("Error_popup").
    EXPECT_EQ("Error", title(id));
    EXPECT_EQ(3, waitBells(3, 20000));
    // Well past a fourth interval no further bell has come.
    EXPECT_EQ(3, waitBells(4, 1500));
    EXPECT_FALSE(screenshot("xnote-three").empty());
    press(id, "Return");
    EXPECT_EQ(0, ended());
}

TEST_F(Bells, CancelSilencesAnEndlessXnoteAndOkStillEndsIt) {
    start("xnote", {"-xrm", "*beepInterval: 100", "keeps", "ringing"});
    std::string id = window("XRd");
    ASSERT_FALSE(id.empty());
    EXPECT_GE(waitBells(4, 20000), 4);
    press(id, "Escape");
    // Bells already on their way may still arrive; then none.
    waitBells(1000, 1000);
    int afterCancel = bells_;
    EXPECT_EQ(afterCancel, waitBells(afterCancel + 1, 1500));
    EXPECT_EQ(-1, ended(0)) << "Cancel must leave the box up";
    press(id, "Return");
    EXPECT_EQ(0, ended());
}

TEST_F(Programs, ShowAboutShowsTheProductWindowAndOkEndsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string title;
    } cases[] = {
        {"catalogue_title", {}, "PRODUCT CONFIGURATION"},
        {"own_title", {"About the station"}, "About the station"},
        {"toolkit_option", {"-xrm", "*foo: bar"}, "PRODUCT CONFIGURATION"},   // an option stays the toolkit's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("ShowAbout", c.args);
        std::string id = window("ShowAbout");
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(c.title, title(id));
        EXPECT_FALSE(screenshot(std::string("ShowAbout-") + c.what).empty());
        press(id, "Return");
        EXPECT_EQ(0, ended());
    }
}

}  // namespace
