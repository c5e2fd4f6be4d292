// The help viewer: how a page file becomes a window's title and text, the
// page a help request names, the shipped pages of the map program, and the
// viewer run as a program on the test's own X server (the window titled by
// the page, a missing page naming itself, the refusals of bad command lines
// and of a server started outside a map session, the window opened over the
// window whose Help was pressed).
#include "HelpPage.h"
#include "HelpServer.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"
#include "qztest.h"

#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qzhelp::HelpPage;
using qzhelp::pageName;
using qzhelp::readHelpPage;
using qzhelp::requestedPage;

TEST(HelpPages, TheFirstLineIsTheTitleAndAnythingUnreadableNamesThePageMissing) {
    const std::string dir = qztest::makeTempDir("pages");
    struct Case {
        const char* what;
        bool exists;
        std::string content;
        bool found;
        const char* title;
        const char* text;      // found pages only
    } cases[] = {
        {"plain page", true, "Help: Save Map As\n\nSaves a copy.\n", true, "Help: Save Map As", "Saves a copy.\n"},
        {"leading blank lines and blanks around the title", true, "\n  \n  Help: Legend \r\nline\n\nmore\n", true,
         "Help: Legend", "line\n\nmore\n"},
        {"title alone", true, "Only a title", true, "Only a title", ""},
        {"empty file", true, "", false, nullptr, nullptr},
        {"blank lines only", true, "\n \n\t\n", false, nullptr, nullptr},
        {"binary file", true, std::string("Title\n\x01\0\x02", 9), false, nullptr, nullptr},
        {"no file", false, "", false, nullptr, nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/page" + std::to_string(i++);
        if (c.exists) qztest::writeFile(path, c.content);
        const HelpPage page = readHelpPage(path);
        EXPECT_EQ(c.found, page.found);
        if (c.found) {
            EXPECT_EQ(c.title, page.title);
            EXPECT_EQ(c.text, page.text);
        } else {
            EXPECT_EQ("Help page missing: " + path, page.title);
            EXPECT_NE(std::string::npos, page.text.find(path)) << page.text;
        }
    }
    // A directory is no page either, and a page over the limit is refused.
    EXPECT_FALSE(readHelpPage(dir).found);
    // A topic that heads deeper topics is a directory whose INDEX is its page.
    const std::string topic = qztest::makeTempDir("topic");
    qztest::writeFile(topic + "/INDEX", "Help: Global Settings\n\nThe settings.\n");
    qztest::writeFile(topic + "/chglevel", "Help: Level\n\nThe level.\n");
    EXPECT_EQ("Help: Global Settings", readHelpPage(topic).title);
    EXPECT_EQ("Help: Level", readHelpPage(topic + "/chglevel").title);
    qztest::writeFile(dir + "/big", "Big\n" + std::string((1 << 20) + 1, 'x'));
    EXPECT_FALSE(readHelpPage(dir + "/big").found);
}

TEST(HelpPages, AMissingPageIsNamedBelowItsLanguageDirectory) {
    EXPECT_EQ("Dialogs/nothere.dbx", pageName("/usr/QZ/help/C/Dialogs/nothere.dbx"));
    EXPECT_EQ("Tasks/INDEX", pageName("/usr/QZ/help/de_DE/Tasks/INDEX"));
    EXPECT_EQ("/usr/QZ/help/C/", pageName("/usr/QZ/help/C/"));
    EXPECT_EQ("/elsewhere/page", pageName("/elsewhere/page"));
    EXPECT_EQ("Help page missing: Dialogs/nothere.dbx", readHelpPage("/usr/QZ/help/C/Dialogs/nothere.dbx").title);
}

TEST(HelpPages, ARequestNamesThePageBelowTheRequestersHelpPath) {
    EXPECT_EQ("/usr/QZ/help/C/Dialogs/savmap.dbx", requestedPage("/usr/QZ/help/C/", "Dialogs/savmap.dbx"));
    EXPECT_EQ("/usr/QZ/help/C/app/Tasks/INDEX", requestedPage("/usr/QZ/help/C/app", "Tasks/INDEX"));
    EXPECT_EQ("/abs/page", requestedPage("/usr/QZ/help/C/", "/abs/page"));
    EXPECT_EQ("Dialogs/x", requestedPage(nullptr, "Dialogs/x"));
    EXPECT_EQ("/usr/QZ/help/C/", requestedPage("/usr/QZ/help/C/", nullptr));
}

// Every shipped page is a page: a title that says whose help it is, and text.
TEST(HelpPages, EveryShippedPageHasATitleAndText) {
    std::vector<std::string> pages;
    for (const char* sub : {"Dialogs", "Tasks", "Functions", "Glossary"}) {
        const std::string dir = std::string(HELP_SOURCE_DIR) + "/C/" + sub;
        DIR* d = opendir(dir.c_str());
        ASSERT_NE(nullptr, d) << dir;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') pages.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    EXPECT_GE(pages.size(), 30u);
    for (const std::string& p : pages) {
        SCOPED_TRACE(p);
        const HelpPage page = readHelpPage(p);
        EXPECT_TRUE(page.found);
        EXPECT_EQ(0u, page.title.find("Help: ")) << page.title;
        EXPECT_FALSE(page.text.empty());
    }
}

struct Viewer : qzgui::ProgramTest {
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        ProgramTest::TearDown();
    }
    std::string titleOfViewer() {
        std::string out;
        if (xdotool({"search", "--sync", "--onlyvisible", "--class", "QZhelp"}, &out) != 0) return "";
        std::istringstream in(out);
        std::string id;
        in >> id;
        std::string title;
        EXPECT_EQ(0, xdotool({"getwindowname", id}, &title));
        while (!title.empty() && title.back() == '\n') title.pop_back();
        return title;
    }
    pid_t pid_ = -1;
};

TEST_F(Viewer, APageShowsInAWindowTitledByItAndAMissingOneNamesItself) {
    const std::string dir = qztest::makeTempDir("help");
    qztest::writeFile(dir + "/savmap.dbx", "Help: Save Map As\n\nSaves a copy of the map.\n");
    struct Case {
        const char* what;
        std::string page;
        std::string title;
    } cases[] = {
        {"page", dir + "/savmap.dbx", "Help: Save Map As"},
        {"missing", "/usr/QZ/help/C/Dialogs/nothere.dbx", "Help page missing: Dialogs/nothere.dbx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pid_ = qztest::startProgram({QZHELP_VIEWER, "-topic", c.page, "-QZWPIDNEXT", "4711"}, displayEnv());
        ASSERT_GT(pid_, 0);
        EXPECT_EQ(c.title, titleOfViewer());
        screenshot(std::string("qzhelp-") + c.what);
        qztest::stopProgram(pid_, 15, 3000);
        pid_ = -1;
    }
}

TEST_F(Viewer, BadCommandLinesAndAServerOutsideASessionAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {}, {"-topic"}, {"-topic", "a", "-topic", "b"}, {"-serve", "-topic", "a"}, {"-bogus"}, {"-serve", "-serve"}};
    for (const auto& args : bad) {
        std::vector<std::string> argv{QZHELP_VIEWER};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        qztest::RunResult r = qztest::runProgram(argv, "", displayEnv());
        EXPECT_EQ(1, r.exitCode());
        EXPECT_NE(std::string::npos, r.err.find("Usage: qzhelp -topic page")) << r.err;
    }
    qztest::RunResult r = qztest::runProgram({QZHELP_VIEWER, "-serve"}, "", {"-QZwSessionLoc", "-QZwSessionKey"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("cannot join the map program's session")) << r.err;
}

// The program whose Help was pressed names its window (QZwHelpOver): the
// viewer opens over it, a transient of it, wholly on a 1024x768 screen
// under the window manager, even where the map program's window that
// started the program stands elsewhere. A window no longer there, or a
// value that names none, leaves the viewer where an older caller's goes:
// over the map's window, else in the middle of the screen.
struct ViewerOver : Viewer {
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(1024, 768); }
    void SetUp() override {
        Viewer::SetUp();
        if (HasFatalFailure()) return;
        previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        page_ = qztest::makeTempDir("over") + "/edit.hlp";
        qztest::writeFile(page_, "Help: Ruleset Editor\n\nDraws a rule set.\n\nWhat to do next: press Close.\n");
    }
    void TearDown() override {
        if (asker_) XDestroyWindow(display(), asker_);
        standIn_.close(display());
        XSetErrorHandler(previous_);
        Viewer::TearDown();
    }
    XErrorHandler previous_ = nullptr;
    std::string page_;
    Window asker_ = 0;
    qzgui::MapStandIn standIn_;
};

TEST_F(ViewerOver, ThePageOpensOverTheWindowWhoseHelpWasPressed) {
    enum Named { kAsker, kGone, kGarbage, kNone };
    struct Case {
        const char* what;
        Named named;
        bool fromMap;
        int x, y, width, height;   // the asking window
        bool overAsker;            // else over the map, or (not from the map) mid-screen
    } cases[] = {
        {"asker mid-right", kAsker, true, 420, 260, 560, 420, true},
        // Centred on it the viewer would run off the right and bottom
        // edges: moved in, still over it.
        {"asker at bottom-right", kAsker, true, 640, 480, 360, 260, true},
        {"asker, not from the map", kAsker, false, 400, 300, 600, 440, true},
        {"asker gone", kGone, true, 420, 260, 560, 420, false},
        {"no window's id", kGarbage, true, 420, 260, 560, 420, false},
        {"no window named", kNone, false, 420, 260, 560, 420, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standIn_ = qzgui::openMapStandIn(display(), 0, 0, 560, 400);
        asker_ = qzgui::openStandIn(display(), "Ruleset Editor", c.x, c.y, c.width, c.height);
        std::vector<std::string> env = displayEnv();
        if (c.fromMap) env.push_back(standIn_.env());
        if (c.named == kAsker) env.push_back("QZwHelpOver=" + std::to_string(asker_));
        if (c.named == kGarbage) env.push_back("QZwHelpOver=" + std::to_string(asker_) + "x");
        if (c.named == kGone) {
            const Window gone = qzgui::openStandIn(display(), "Closed", 300, 300, 200, 200);
            XDestroyWindow(display(), gone);
            XSync(display(), False);
            env.push_back("QZwHelpOver=" + std::to_string(gone));
        }
        pid_ = qztest::startProgram({QZHELP_VIEWER, "-topic", page_, "-QZWPIDNEXT", "4711"}, env);
        ASSERT_GT(pid_, 0);
        const std::vector<std::string> faults =
            c.overAsker ? qzgui::placedOverFaults(display(), "Help: Ruleset Editor", "Ruleset Editor", true)
            : c.fromMap ? qzgui::placedOverFaults(display(), "Help: Ruleset Editor", "Network Map", false)
                        : qzgui::centredFaults(display(), "Help: Ruleset Editor");
        std::string slug = c.what;
        std::replace_if(slug.begin(), slug.end(), [](char ch) { return ch == ' ' || ch == ','; }, '-');
        screenshot("qzhelp-over-" + slug);
        EXPECT_EQ(faults, std::vector<std::string>{});
        qztest::stopProgram(pid_, 15, 3000);
        pid_ = -1;
        XDestroyWindow(display(), asker_);
        asker_ = 0;
        standIn_.close(display());
        qztest::eventually([&] { return qzgui::topLevelWindows(display()).empty(); }, 20000);
    }
}

}  // namespace
