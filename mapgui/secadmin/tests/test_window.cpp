// The real zrsec_admin on the test's own X server beside a real zrsecd (root
// on the local socket while security is off, whom the daemon serves): its
// main window comes up under its title with the daemon's users, a screenshot
// of it is kept, and SIGTERM ends it cleanly. Driven through XTest: the view
// of a user, and the deletion of a copy the group does not hold, said so
// and leaving the profiles as they were.
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "AdminFixtures.h"
#include "AdminScreen.h"
#include "leak_checker.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "secdaemon.h"
#include "secprofiles.h"
#include "station/operator_input.h"

namespace {


bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

struct Window : qzgui::ProgramTest {
    // The program's visible window of that name, "" when none comes.
    std::string windowNamed(const std::string& name) {
        std::string out;
        if (xdotool({"search", "--sync", "--onlyvisible", "--name", name}, &out) != 0) return "";
        std::istringstream in(out);
        std::string id;
        in >> id;
        return id;
    }
    // Where the window is on the screen, inside the frame the window
    // manager gave it: read from the server.
    void originOf(const std::string& id, int* x, int* y) {
        ::Window child = 0;
        ASSERT_TRUE(XTranslateCoordinates(display(), std::stoul(id), DefaultRootWindow(display()), 0, 0, x, y, &child));
    }
    // The places below are taken from the top left corner of the window
    // they are in: the window manager decides where each one is.
    void clickAt(int x, int y) {
        ASSERT_EQ(0, xdotool({"mousemove", std::to_string(originX_ + x), std::to_string(originY_ + y), "click", "1"}));
        qzwstation::waitClickPassedOn(display());
    }
    void clickIn(const std::string& id, const int* at) {
        int x = 0, y = 0;
        originOf(id, &x, &y);
        ASSERT_EQ(0, xdotool({"mousemove", std::to_string(x + at[0]), std::to_string(y + at[1]), "click", "1"}));
        qzwstation::waitClickPassedOn(display());
    }
    // Where the form of that title stands against the main window's menu
    // bar: a fault line when its frame reaches over the bar's bottom.
    std::string overTheMenuBar(qzwstation::OperatorInput& op, const std::string& form) {
        qzwstation::FoundWidget bar;
        if (!op.find("QZ Security Administration", {}, "MainMenuBar", &bar)) return "no menu bar found";
        for (const qzgui::TopLevel& t : qzgui::topLevelWindows(display()))
            if (t.title == form) {
                const int below = bar.widget.y + bar.widget.height;
                if (t.y >= below) return "";
                return "\"" + form + "\" at y " + std::to_string(t.y) + " reaches over the menu bar, whose bottom is at y " +
                       std::to_string(below);
            }
        return "\"" + form + "\" not shown";
    }
    int originX_ = 0, originY_ = 0;
    void start() {
        std::vector<std::string> env = displayEnv();
        env.push_back("NLSPATH=/nonexistent/%N");
        pid_ = qztest::startProgram({"/usr/QZ/bin/zrsec_admin"}, env);
        ASSERT_GT(pid_, 0);
        const std::string main = windowNamed("QZ Security Administration");
        ASSERT_FALSE(main.empty());
        originOf(main, &originX_, &originY_);
    }
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
        zrsadmin_test::prepareSecurityOff();
        ASSERT_TRUE(secpeer::startZrsecd(&daemon_));
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        secpeer::stopZrsecd(daemon_);
        ProgramTest::TearDown();
    }
    pid_t pid_ = -1;
    pid_t daemon_ = -1;
};

TEST_F(Window, TheMainWindowComesUpAndEndsOnSigterm) {
    std::vector<std::string> env = displayEnv();
    env.push_back("NLSPATH=/nonexistent/%N");
    pid_ = qztest::startProgram({"/usr/QZ/bin/zrsec_admin"}, env);
    ASSERT_GT(pid_, 0);
    std::string out;
    ASSERT_EQ(0, xdotool({"search", "--sync", "--onlyvisible", "--class", "Zrsec_admin"}, &out));
    std::istringstream in(out);
    std::string id;
    in >> id;
    std::string title;
    ASSERT_EQ(0, xdotool({"getwindowname", id}, &title));
    EXPECT_EQ(title, "QZ Security Administration\n");
    EXPECT_FALSE(screenshot("zrsec_admin-main").empty());
    const int status = qztest::stopProgram(pid_, 15, 10000);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

#ifdef QZTEST_LEAK_CHECKER
// Every read of a window's widget tree is an editres request that the
// program fetches through a selection; the leak check at its exit finds none
// of them left behind.
TEST_F(Window, ReadingItsWidgetTreesLeavesNothingBehindAtItsExit) {
    const std::string errors = "/tmp/zrsec_admin.errors";
    std::vector<std::string> env = displayEnv();
    env.push_back("NLSPATH=/nonexistent/%N");
    pid_ = qztest::startProgram({"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", "/usr/QZ/bin/zrsec_admin", errors}, env);
    ASSERT_GT(pid_, 0);
    qzwstation::OperatorInput hands(server().display());
    ASSERT_TRUE(hands.ok());
    qzwstation::FoundWidget users;
    ASSERT_TRUE(hands.find("QZ Security Administration", {}, "SLBusers", &users));
    for (int read = 0; read < 10; ++read) ASSERT_FALSE(hands.shells().empty()) << read;
    const int status = qztest::stopProgram(pid_, 15, 30000);
    pid_ = -1;
    const std::string report = qztest::readFile(errors);
    EXPECT_EQ(std::string::npos, report.find("LeakSanitizer")) << report;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << report;
}
#endif

}  // namespace

namespace {

// Where the main window's parts are at its default size, from its top left
// corner.
const int kFirstUser[] = {31, 72}, kUserView[] = {551, 159};
const int kFirstGroup[] = {25, 298}, kGroupDelete[] = {536, 357};
// In the user's view.
const int kViewOk[] = {238, 364};

TEST_F(Window, ViewAUserAndADeleteOfACopyTheGroupHasNot) {
    zrsadmin_test::writeRegistration("tools", {"edit"});
    start();
    clickAt(kFirstUser[0], kFirstUser[1]);
    clickAt(kUserView[0], kUserView[1]);
    const std::string view = windowNamed("^alice$");
    ASSERT_FALSE(view.empty());
    EXPECT_FALSE(screenshot("zrsec_admin-view-user").empty());
    clickIn(view, kViewOk);
    ASSERT_TRUE(qztest::eventually([&] {
        std::string out;
        return xdotool({"search", "--onlyvisible", "--name", "^alice$"}, &out) != 0;
    }, 10000));

    // ops holds no copy of the registration file tools: the program says
    // so in place of a confirmation, and deletes nothing.
    const std::string before = qztest::readFile("/usr/QZ/security/C/Groups/ops");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    qzwstation::FoundWidget files;
    ASSERT_TRUE(op.find("QZ Security Administration", {}, "DomainSelList", &files));
    clickAt(kFirstGroup[0], kFirstGroup[1]);
    op.click({files.widget.x + 20, files.widget.y + 10});
    clickAt(kGroupDelete[0], kGroupDelete[1]);
    const std::string missing = windowNamed("^Error$");
    ASSERT_FALSE(missing.empty());
    EXPECT_FALSE(screenshot("zrsec_admin-delete-missing").empty());
    EXPECT_EQ(0u, zrsadmin_test::countShown(op, "Delete Confirmation"));
    // Answered as the operator does: the box holds the keyboard, then Return.
    ASSERT_TRUE(zrsadmin_test::answerTop(op, "Error", XK_Return));
    EXPECT_EQ(qztest::readFile("/usr/QZ/security/C/Groups/ops"), before);
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
    // With security off the daemon keeps no audit trail; the records of
    // changes are the daemon's own tests'.
}

}  // namespace

namespace {

const int kAddUser[] = {540, 75};
// In the add dialog.
const int kUserField[] = {509, 32}, kGroupField[] = {509, 76}, kSetPassword[] = {391, 225}, kUserOk[] = {203, 594};
// In the password dialog over it.
const int kFirstPassword[] = {277, 42}, kSecondPassword[] = {277, 69};

TEST_F(Window, AddAUserWithAPasswordTypedTwice) {
    start();
    clickAt(kAddUser[0], kAddUser[1]);
    const std::string add = windowNamed("^Add User$");
    ASSERT_FALSE(add.empty());
    clickIn(add, kUserField);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "carol"}));
    clickIn(add, kGroupField);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "tools"}));
    EXPECT_FALSE(screenshot("zrsec_admin-add-user").empty());

    // A confirmation that does not match changes nothing.
    clickIn(add, kSetPassword);
    const std::string password = windowNamed("^Set Password...$");
    ASSERT_FALSE(password.empty());
    clickIn(password, kFirstPassword);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "abcdefgh"}));
    clickIn(password, kSecondPassword);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "abcdefgx"}));
    EXPECT_FALSE(screenshot("zrsec_admin-password").empty());
    ASSERT_EQ(0, xdotool({"key", "Return"}));
    const std::string mismatch = windowNamed("^Error$");
    ASSERT_FALSE(mismatch.empty());
    EXPECT_FALSE(screenshot("zrsec_admin-password-mismatch").empty());
    ASSERT_EQ(0, xdotool({"windowfocus", "--sync", mismatch}));
    ASSERT_EQ(0, xdotool({"key", "Return"}));
    EXPECT_FALSE(exists("/usr/QZ/security/C/Users/carol"));

    // Typed twice alike: the dialog closes and the user is saved.
    const std::string pw = windowNamed("^Set Password...$");
    ASSERT_FALSE(pw.empty());
    ASSERT_TRUE(qztest::eventually([&] {
        std::string out;
        return xdotool({"search", "--onlyvisible", "--name", "^Error$"}, &out) != 0;
    }, 10000));
    // The keyboard went to the refusal's box; it comes back to the dialog.
    ASSERT_EQ(0, xdotool({"windowfocus", "--sync", pw}));
    clickIn(pw, kFirstPassword);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "abcdefgh"}));
    clickIn(pw, kSecondPassword);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "abcdefgh"}));
    EXPECT_FALSE(screenshot("zrsec_admin-password-again").empty());
    ASSERT_EQ(0, xdotool({"key", "Return"}));
    ASSERT_TRUE(qztest::eventually([&] {
        std::string out;
        return xdotool({"search", "--onlyvisible", "--name", "^Set Password...$"}, &out) != 0;
    }, 10000));
    clickIn(add, kUserOk);
    ASSERT_TRUE(qztest::eventually([] { return exists("/usr/QZ/security/C/Users/carol"); }, 10000));
    const std::string carol = qztest::readFile("/usr/QZ/security/C/Users/carol");
    EXPECT_NE(carol.find("GROUP_LIST = tools\n"), std::string::npos) << carol;
    EXPECT_NE(carol.find("PASSKEY =" + secpeer::passkeyOf("abcdefgh") + "\n"), std::string::npos);
    EXPECT_NE(carol.find("LOGIN_DAYS_OF_WEEK = SUN,MON,TUE,WED,THU,FRI,SAT\n"), std::string::npos) << carol;
    EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/tools"));
    EXPECT_FALSE(screenshot("zrsec_admin-user-added").empty());
}

// The user form is larger than the main window: it stands below the main
// window's menu bar, where the screen has room, rather than centred over
// the window and over its menu bar.
TEST_F(Window, TheUserFormStandsBelowTheMainWindowsMenuBar) {
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    start();
    clickAt(kAddUser[0], kAddUser[1]);
    ASSERT_FALSE(windowNamed("^Add User$").empty());
    ASSERT_TRUE(op.managerCaughtUp());
    EXPECT_EQ("", overTheMenuBar(op, "Add User"));
    EXPECT_EQ(std::vector<std::string>{}, qzgui::titleBarsCoveredBy(display(), "Add User"));
}

}  // namespace

namespace {

// A blank is part of the password, never its end: "ab cd" is refused whole
// rather than saved as "ab".
TEST_F(Window, APasswordWithABlankIsRefused) {
    start();
    clickAt(kAddUser[0], kAddUser[1]);
    const std::string add = windowNamed("^Add User$");
    ASSERT_FALSE(add.empty());
    clickIn(add, kSetPassword);
    const std::string password = windowNamed("^Set Password...$");
    ASSERT_FALSE(password.empty());
    clickIn(password, kFirstPassword);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "ab cdefg"}));
    clickIn(password, kSecondPassword);
    ASSERT_EQ(0, xdotool({"type", "--delay", "30", "ab cdefg"}));
    ASSERT_EQ(0, xdotool({"key", "Return"}));
    EXPECT_FALSE(windowNamed("^Error$").empty());
    EXPECT_FALSE(screenshot("zrsec_admin-password-blank").empty());
}

}  // namespace

namespace {

const int kUserDelete[] = {551, 131};

// Deleting the group's last user deletes the group and asks whether its
// profiles go; Yes removes its domains.
TEST_F(Window, DeletingAGroupsLastUserAsksAboutItsProfiles) {
    start();
    clickAt(kFirstUser[0], kFirstUser[1]);
    clickAt(kUserDelete[0], kUserDelete[1]);
    const std::string confirm = windowNamed("^Delete Confirmation$");
    ASSERT_FALSE(confirm.empty());
    // Answered as the operator does: the box holds the keyboard, then Return.
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    const ::Window box = zrsadmin_test::pressOnTop(op, "Delete Confirmation", XK_Return);
    ASSERT_NE(0u, box);
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Users/alice"); }, 10000));
    // The question about ops, whose domain app is still there, over the
    // delete box, which stays under it until its answer closes both.
    ASSERT_NE(0u, zrsadmin_test::nextOf(op, "Delete Confirmation", box));
    EXPECT_TRUE(zrsadmin_test::showsWindow(op, "Delete Confirmation", box)) << "the delete box left the screen";
    EXPECT_EQ(2u, zrsadmin_test::countShown(op, "Delete Confirmation"));
    // The group went with its last user; its profiles are asked about.
    EXPECT_FALSE(exists("/usr/QZ/security/C/Groups/ops"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
    EXPECT_FALSE(screenshot("zrsec_admin-last-user").empty());
    ASSERT_TRUE(zrsadmin_test::answerTop(op, "Delete Confirmation", XK_Return));
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Domains/ops"); }, 10000));
    EXPECT_FALSE(exists("/usr/QZ/security/C/Groups/ops"));
}

}  // namespace

namespace {

// Two users share ops, which holds the domain app. The first deletion
// leaves the group as it is; the second takes its last user and the group
// with it, and the question about its profiles comes in place of the delete
// confirmation, which goes with the question's answer. Yes deletes its
// domains, No keeps them for a group of that name to come.
struct LastUserAnswer {
    const char* name;
    KeySym key;
    bool profilesGo;
};

class LastUserOfGroup : public Window, public ::testing::WithParamInterface<LastUserAnswer> {};

TEST_P(LastUserOfGroup, TheQuestionComesOverTheDeleteBoxAndClosesIt) {
    ASSERT_TRUE(secpeer::writeUserWithPasskey("bob", std::string("BOBKEY00"), {"ops"}));
    start();
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    // alice first: ops keeps bob, and nothing is asked.
    clickAt(kFirstUser[0], kFirstUser[1]);
    clickAt(kUserDelete[0], kUserDelete[1]);
    ASSERT_TRUE(zrsadmin_test::answerTop(op, "Delete Confirmation", XK_Return));
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Users/alice"); }, 10000));
    ASSERT_TRUE(zrsadmin_test::gone(op, "Delete Confirmation"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Groups/ops"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
    // bob, now the first of the list, is ops's last user.
    clickAt(kFirstUser[0], kFirstUser[1]);
    clickAt(kUserDelete[0], kUserDelete[1]);
    const ::Window box = zrsadmin_test::pressOnTop(op, "Delete Confirmation", XK_Return);
    ASSERT_NE(0u, box);
    ASSERT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Users/bob"); }, 10000));
    ASSERT_NE(0u, zrsadmin_test::nextOf(op, "Delete Confirmation", box));
    EXPECT_TRUE(zrsadmin_test::showsWindow(op, "Delete Confirmation", box)) << "the delete box left the screen";
    EXPECT_FALSE(exists("/usr/QZ/security/C/Groups/ops"));
    EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
    ASSERT_TRUE(zrsadmin_test::answerTop(op, "Delete Confirmation", GetParam().key));
    EXPECT_TRUE(zrsadmin_test::gone(op, "Delete Confirmation"));
    if (GetParam().profilesGo) {
        EXPECT_TRUE(qztest::eventually([] { return !exists("/usr/QZ/security/C/Domains/ops"); }, 10000));
    } else {
        EXPECT_TRUE(exists("/usr/QZ/security/C/Domains/ops/app"));
    }
    EXPECT_FALSE(exists("/usr/QZ/security/C/Groups/ops"));
}

INSTANTIATE_TEST_SUITE_P(Answers, LastUserOfGroup,
                         ::testing::Values(LastUserAnswer{"Yes", XK_Return, true}, LastUserAnswer{"No", XK_Escape, false}),
                         [](const ::testing::TestParamInfo<LastUserAnswer>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// On the 1024 x 768 screen beside the map program's windows as they stand
// there when it starts the program from its menu (stand-ins at their
// places: the map's window at the corner, Tools and Navigation Tree one over
// the other to its right), the program's forms come up over its window and
// cover no title bar of another window where the screen has room: the user
// form, wider than the map's column and taller than the screen leaves under
// the tree's title bar, covers that one alone, as the guide says.
class SmallScreen : public Window {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(1024, 768); }
};

TEST_F(SmallScreen, ItsFormsCoverNoTitleBarBesideTheMap) {
    Display* d = display();
    const ::Window standIns[] = {qzgui::openStandIn(d, "Root", 0, 0, 700, 720),
                                 qzgui::openStandIn(d, "Tools", 718, 30, 140, 300),
                                 qzgui::openStandIn(d, "Navigation Tree", 718, 390, 300, 340)};
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(op.managerCaughtUp());
    start();
    ASSERT_TRUE(op.managerCaughtUp());
    EXPECT_EQ(std::vector<std::string>{}, qzgui::titleBarsCoveredBy(d, "QZ Security Administration"));
    clickAt(kAddUser[0], kAddUser[1]);
    ASSERT_FALSE(windowNamed("^Add User$").empty());
    ASSERT_TRUE(op.managerCaughtUp());
    for (const std::string& covered : qzgui::titleBarsCoveredBy(d, "Add User"))
        EXPECT_NE(std::string::npos, covered.find("of \"Navigation Tree\"")) << covered;
    EXPECT_FALSE(screenshot("zrsec_admin-add-user-1024x768").empty());
    for (::Window w : standIns) XDestroyWindow(d, w);
    XFlush(d);
}

}  // namespace
