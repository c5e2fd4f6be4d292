// Security administration as the bootstrap administrator meets it on the
// station make run starts: chosen from the map program's Administer menu,
// a user added in a new group, the group's registration changed to grant
// it the map program, the security level put in test mode and on again; every
// window it opens checked for its place on the 1024x768 screen and every
// Help button pressed, its page shown and closed. What was done is read
// back from zrsecd: the user's profile as the daemon shows it, the level
// the daemon reports, and the new user's log-on from an account of its
// own, authorized for what the group was granted and nothing else.
#include "station/make_run_desk.h"

#include <X11/keysym.h>

#include "AdminScreen.h"

namespace {

using qzwstation::FoundWidget;

const std::string kAdmin = "QZ Security Administration";
const std::string kAddUser = "Add User";
const std::string kPasswordDialog = "Set Password...";
const std::string kRegistration = "Add/Change Group Security Registration";
const std::string kSettings = "Global Settings";
const std::string kLevel = "Security Level: Change";
const std::string kSecConf = makerun::kRoot + "/security/conf/sec.conf";
const std::string kDomains = makerun::kRoot + "/security/C/Domains/";
const std::string kUser = "oper1";
const std::string kGroup = "ops";
const std::string kUserPassword = "0per4t0r";
// The new user's own account, from which the log-on is made (a login
// name of at most 8 characters, as the security service takes them).
const int kAccount = 4343;

class SecuritySession : public qzwstation::MakeRunDesk {
protected:
    SecuritySession() : MakeRunDesk("security-session") {}

    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/passwd", qztest::readFile("/etc/passwd") +
                                                           "oper1ac:x:4343:4343::/tmp:/bin/sh\n"));
        MakeRunDesk::SetUp();
    }

    bool answerTop(const std::string& title, KeySym key) { return zrsadmin_test::answerTop(op(), title, key); }
    std::string textOf(const std::string& shell, const std::vector<std::string>& under, const std::string& name) {
        return zrsadmin_test::textOf(op(), shell, under, name);
    }
    std::string messages() { return textOf(kSettings, {"messagesSW"}, "messages"); }
    bool told(const std::string& line) {
        return qztest::eventually([&] { return messages().find(line) != std::string::npos; }, 20000);
    }
    // Opened from the Options menu; the level the daemon reports for this
    // program's user shown first ("" : not looked at).
    void openSettings(const std::string& level) {
        ASSERT_TRUE(zrsadmin_test::choose(op(), kAdmin, "optionsmenu", "Options", "GlobalSettings"));
        ASSERT_TRUE(windowShows(kSettings));
        if (!level.empty()) {
            EXPECT_TRUE(told("MESSAGE:\nSecurity Server Level is " + level + "\n")) << messages();
        }
    }
    // Closed with its Cancel, or with the close button of its frame's
    // title bar; either way the menu opens it again.
    void closeSettings(bool fromFrame = false) {
        if (fromFrame) {
            std::vector<qzgui::TopLevel> frames;
            for (const qzgui::TopLevel& t : qzgui::topLevelWindows(dpy()))
                if (t.title == kSettings) frames.push_back(t);
            ASSERT_EQ(1u, frames.size());
            op().click({frames[0].x + frames[0].width - 12, frames[0].y + 10});
        } else {
            ASSERT_TRUE(op().clickWidget(kSettings, {}, "Cancel"));
        }
        ASSERT_TRUE(windowGoes(kSettings));
    }
    // A program of the station run from the new user's account.
    int asTheUser(const std::vector<std::string>& args, const std::string& input = "") {
        const std::string id = std::to_string(kAccount);
        std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                         makerun::kRoot + "/bin/" + args[0]};
        argv.insert(argv.end(), args.begin() + 1, args.end());
        last_ = qztest::runProgram(argv, input, {"HOME=/tmp"}, 60000);
        return last_.exitCode();
    }
    qztest::RunResult last_;
};

TEST_F(SecuritySession, AUserIsAddedAGroupChangedAndTheLevelChangedFromTheMapsMenuWithEveryHelpPage) {
    qzwstation::OperatorInput& h = op();
    ASSERT_TRUE(chooseOnMap({"Administer", "Security..."}));
    ASSERT_TRUE(windowShows(kAdmin)) << runLog();
    FoundWidget users;
    ASSERT_TRUE(h.find(kAdmin, {}, "SLBusers", &users));
    EXPECT_TRUE(placed("administration", {kAdmin}));
    ASSERT_TRUE(helpShown(kAdmin, {}, "Help", "Help: Security Administration"));

    // A user in a new group, with a password typed twice.
    ASSERT_TRUE(h.clickWidget(kAdmin, {}, "addUserButton"));
    ASSERT_TRUE(windowShows(kAddUser));
    EXPECT_TRUE(placed("add-user", {kAdmin, kAddUser}));
    ASSERT_TRUE(helpShown(kAddUser, {}, "Help", "Help: Add User"));
    ASSERT_TRUE(h.typeInto(kAddUser, {}, "user", kUser));
    ASSERT_TRUE(h.typeInto(kAddUser, {}, "group", kGroup));
    ASSERT_TRUE(h.typeInto(kAddUser, {}, "client", "*"));
    ASSERT_TRUE(h.typeInto(kAddUser, {}, "manager", "*"));
    ASSERT_TRUE(h.clickWidget(kAddUser, {}, "passwordButton"));
    ASSERT_TRUE(windowShows(kPasswordDialog));
    EXPECT_TRUE(placed("password", {kAdmin, kAddUser, kPasswordDialog}));
    ASSERT_TRUE(h.typeInto(kPasswordDialog, {}, "hiddenText1", kUserPassword));
    ASSERT_TRUE(h.typeInto(kPasswordDialog, {}, "hiddenText2", kUserPassword));
    h.key(XK_Return);
    ASSERT_TRUE(windowGoes(kPasswordDialog));
    keep("user-filled");
    ASSERT_TRUE(h.clickWidget(kAddUser, {}, "Ok"));
    ASSERT_TRUE(windowGoes(kAddUser));

    // The daemon's view of the user: the profile with the group, the
    // passkey masked.
    ASSERT_TRUE(h.find(kAdmin, {}, "SLBusers", &users));
    h.click({users.widget.x + 20, users.widget.y + 10});   // oper1 sorts before secadmin
    ASSERT_TRUE(h.clickWidget(kAdmin, {}, "viewUserButton"));
    ASSERT_TRUE(windowShows(kUser));
    EXPECT_TRUE(placed("view-user", {kAdmin, kUser}));
    FoundWidget viewed;
    ASSERT_TRUE(h.find(kUser, {}, "viewText", &viewed));
    std::string profile;
    ASSERT_TRUE(qztest::eventually([&] { return h.readText(viewed, &profile) && !profile.empty(); }, 10000));
    EXPECT_NE(std::string::npos, profile.find("GROUP_LIST = " + kGroup + "\n")) << profile;
    EXPECT_NE(std::string::npos, profile.find("\nPASSKEY =xxxxxxxx\n")) << profile;
    // Its one button, at the foot's middle (the keyboard is the text's).
    const std::vector<Window> view = zrsadmin_test::windowsTitled(dpy(), kUser);
    ASSERT_EQ(1u, view.size());
    XWindowAttributes attrs{};
    XGetWindowAttributes(dpy(), view[0], &attrs);
    int okX = 0, okY = 0;
    Window child = 0;
    XTranslateCoordinates(dpy(), view[0], DefaultRootWindow(dpy()), attrs.width / 2, attrs.height - 22, &okX, &okY,
                          &child);
    h.click({okX, okY});
    ASSERT_TRUE(windowGoes(kUser));

    // The group changed: its copy of the station programs' registration
    // grants it the map program.
    ASSERT_TRUE(h.clickWidget(kAdmin, {}, "addChangeButton"));
    ASSERT_TRUE(windowShows(kRegistration));
    EXPECT_TRUE(placed("registration", {kAdmin, kRegistration}));
    ASSERT_TRUE(helpShown(kRegistration, {}, "Help", "Help: Add/Change Group Security Registration"));
    ASSERT_TRUE(h.typeInto(kRegistration, {"groups"}, "text", kGroup));
    ASSERT_TRUE(h.typeInto(kRegistration, {"applics"}, "text", "zrsec_admin"));
    ASSERT_TRUE(h.clickWidget(kRegistration, {}, "Ok"));
    std::vector<FoundWidget> rows;
    ASSERT_TRUE(qztest::eventually(
        [&] { return (rows = h.findAll(kRegistration, {"elementMainForm"}, "Display")).size() > 8; }, 20000));
    keep("registration-rows");
    // Its second stage, the group's elements, has a page of its own.
    ASSERT_TRUE(helpShown(kRegistration, {}, "Help", "Help: Element Permissions"));
    // The rows in the registration's order: the map program's is the ninth.
    const std::string element = "Element Permissions";
    h.clickWidget(rows[8]);
    ASSERT_TRUE(windowShows(element));
    EXPECT_TRUE(placed("element", {kAdmin, kRegistration, element}));
    ASSERT_TRUE(h.clickWidget(element, {}, "tog1"));   // x, after r
    ASSERT_TRUE(h.clickWidget(element, {}, "Ok"));
    ASSERT_TRUE(windowGoes(element));
    ASSERT_TRUE(h.clickWidget(kRegistration, {}, "Ok"));
    ASSERT_TRUE(windowGoes(kRegistration));
    const std::string domain = qztest::readFile(kDomains + kGroup + "/zrsec_admin");
    EXPECT_NE(std::string::npos, domain.find("\"qzw_binary\" x FALSE")) << domain;
    EXPECT_EQ(std::string::npos, domain.find("\"zrsec_admin\" x")) << domain;

    // The level changed to test mode for root alone: the daemon's lock
    // taken by the level dialog, the file written, the daemon refreshed.
    ASSERT_NO_FATAL_FAILURE(openSettings("ON"));
    EXPECT_TRUE(placed("global-settings", {kAdmin, kSettings}));
    ASSERT_TRUE(helpShown(kSettings, {}, "Help", "Help: Global Settings"));
    ASSERT_TRUE(h.clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(windowShows(kLevel)) << messages();
    EXPECT_TRUE(placed("level", {kAdmin, kSettings, kLevel}));
    ASSERT_TRUE(helpShown(kLevel, {}, "Help", "Help: Security Level: Change"));
    ASSERT_TRUE(h.clickWidget(kLevel, {"selLevelRowColumn"}, "tb2"));
    ASSERT_TRUE(h.typeInto(kLevel, {"testmachineIdAux"}, "text", "root"));
    keep("level-test-mode");
    ASSERT_TRUE(h.clickWidget(kLevel, {}, "Apply"));
    ASSERT_TRUE(windowGoes(kLevel));
    EXPECT_TRUE(told("MESSAGE: File sec.conf was successfully saved.\nMESSAGE: Server Refreshed\n")) << messages();
    const std::string testMode = qztest::readFile(kSecConf);
    EXPECT_NE(std::string::npos, testMode.find("SECURITY_LEVEL_FLAG = TESTMODE\n")) << testMode;
    EXPECT_NE(std::string::npos, testMode.find("TEST_MODE_ID = root\n")) << testMode;
    ASSERT_NO_FATAL_FAILURE(closeSettings(true));

    // And on for everybody again, the restart warning acknowledged; the
    // daemon tells Global Settings opened afresh that security is on.
    ASSERT_NO_FATAL_FAILURE(openSettings(""));
    ASSERT_TRUE(h.clickWidget(kSettings, {}, "changeButton"));
    ASSERT_TRUE(windowShows(kLevel)) << messages();
    ASSERT_TRUE(h.clickWidget(kLevel, {"selLevelRowColumn"}, "tb0"));
    ASSERT_TRUE(h.clickWidget(kLevel, {}, "Apply"));
    ASSERT_TRUE(windowShows("Warning!"));
    EXPECT_TRUE(placed("restart-warning", {kAdmin, kSettings, kLevel, "Warning!"}));
    ASSERT_TRUE(answerTop("Warning!", XK_Return));
    ASSERT_TRUE(windowGoes(kLevel));
    EXPECT_NE(std::string::npos, qztest::readFile(kSecConf).find("SECURITY_LEVEL_FLAG = ON\n"))
        << qztest::readFile(kSecConf);
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    ASSERT_NO_FATAL_FAILURE(openSettings("ON"));
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    // The new user logs on from an account of its own, the level's lock
    // long released: authorized for the map program its group was
    // granted, refused the security administration, which it was not.
    EXPECT_EQ(0, asTheUser({"zrauth", "-login", "-u", kUser + "," + kGroup, "-f", "0"}, kUserPassword + "\n"))
        << last_.out << last_.err;
    EXPECT_EQ(0, asTheUser({"perm_check", "qzw_binary", "-perm", "x"})) << last_.out << last_.err;
    EXPECT_EQ(4, asTheUser({"perm_check", "zrsec_admin", "-perm", "x"})) << last_.out << last_.err;
    keep("logged-on");

    // File, Exit: the program tells it ends, and goes.
    ASSERT_TRUE(zrsadmin_test::choose(h, kAdmin, "filemenu", "File", "Exit"));
    ASSERT_TRUE(windowShows("Information"));
    EXPECT_TRUE(placed("exit", {kAdmin, "Information"}));
    ASSERT_TRUE(answerTop("Information", XK_Return));
    ASSERT_TRUE(windowGoes(kAdmin));
    keep("closed");
    EXPECT_TRUE(runLogClean());
}

}  // namespace
