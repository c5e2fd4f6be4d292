// opmail as the map program starts it: on the station as the install steps
// leave it, with alice logged on, whose group may run the map program and
// the mail tool, and the tool's shipped registration. The operator chooses
// "Mail..." from the map's menu bar; the tool hands its window to the map,
// which shows it in the control desk of its window, lists alice's folder
// there and ends with the map session.
#include "menus_stage.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"

#include <sys/mount.h>

#include "secprofiles.h"

namespace {

using namespace menustage;
using qzwstation::FoundWidget;

const std::string kHome = "Root";
const std::string kMail = "Mail: /var/mail/alice";

class MailToolStation : public MenuStation {
protected:
    explicit MailToolStation(std::vector<secpeer::DomainElement> grants = {{"qzw_binary", "x"}, {"opmail", "x"}})
        : grants_(std::move(grants)) {}

    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", grants_));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
        // alice's folder, in this test's own /var/mail.
        ASSERT_EQ(0, mount("tmpfs", "/var/mail", "tmpfs", 0, "mode=1777"));
        setenv("USER", "alice", 1);
        qztest::writeFile("/var/mail/alice",
                          "From bob Thu Dec 31 11:00:00 2026\nFrom: bob\nTo: alice\nSubject: Link down\n"
                          "Date: Thu, 31 Dec 2026 11:00:44 +0000\n\nThe link to site B went down.\n\n",
                          0600);
        qztest::RunResult reg = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/61-opmail.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, reg.exitCode()) << reg.out << reg.err;
        ASSERT_EQ(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/opmail/opmail.reg"),
                  qztest::readFile(kRegDir + "opmail"));
        ASSERT_TRUE(startProgram());
    }

    // The title of the top-level window that holds a window of that title
    // (itself when it is one), "" when none does.
    std::string holderOf(const std::string& title) {
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        std::string found;
        for (Window top : qzwstation::topLevelWindows(input_)) {
            XWindowAttributes attrs{};
            if (XGetWindowAttributes(input_, top, &attrs) == 0 || attrs.map_state != IsViewable) continue;
            if (holds(top, title)) {
                char* name = nullptr;
                if (XFetchName(input_, top, &name) != 0 && name != nullptr) found = name;
                if (name != nullptr) XFree(name);
                break;
            }
        }
        XSync(input_, False);
        XSetErrorHandler(previous);
        return found;
    }
    bool holds(Window w, const std::string& title) {
        char* name = nullptr;
        const bool same = XFetchName(input_, w, &name) != 0 && name != nullptr && title == name;
        if (name != nullptr) XFree(name);
        if (same) {
            held_ = w;
            return true;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(input_, w, &root, &parent, &children, &n) == 0) return false;
        bool inside = false;
        for (unsigned i = 0; i < n && !inside; ++i) inside = holds(children[i], title);
        if (children != nullptr) XFree(children);
        return inside;
    }

    const std::vector<std::string> kPath = {menuEntryName("Tools"), menuItemName("Mail...")};
    std::vector<secpeer::DomainElement> grants_;
    Window held_ = 0;   // the window holderOf found last
};

TEST_F(MailToolStation, TheMenuStartsItInTheMapsWindowAndTheMapsEndEndsIt) {
    ASSERT_TRUE(hands_->chooseMenu(kHome, kPath)) << describeShells(shells(), {});
    // Its window is the map's now: inside the map's window, no window of
    // its own on the screen.
    ASSERT_TRUE(qztest::eventually([&] { return holderOf(kMail) == kHome; }, 60000)) << err();
    EXPECT_TRUE(windowsTitled(kMail).empty());
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/opmail-from-map.png");

    // The folder's message shown, as the operator double-clicks its line.
    // The probe reads top-level shells only: the line is found from the
    // window's own corner, where the list's first line stands in it.
    int x = 0, y = 0;
    Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(input_, held_, DefaultRootWindow(input_), 50, 74, &x, &y, &child));
    hands_->click({x, y}, 1, 2);
    FoundWidget text;
    ASSERT_TRUE(hands_->find("Mail Tool - View", {}, "viewText", &text));
    std::string shown;
    ASSERT_TRUE(qztest::eventually(
        [&] { return hands_->readText(text, &shown) && shown.find("site B") != std::string::npos; }, 20000))
        << shown;

    // The map session's end takes the tool with it.
    endRun();
    EXPECT_TRUE(qztest::eventually([&] { return holderOf(kMail).empty(); }, 20000));
}

// The group's domain grants the map program and not the mail tool.
class MailToolNotGranted : public MailToolStation {
protected:
    MailToolNotGranted() : MailToolStation({{"qzw_binary", "x"}}) {}
};

TEST_F(MailToolNotGranted, TheMenuChoiceGetsTheTwoLinesAndNoWindow) {
    ASSERT_TRUE(hands_->chooseMenu(kHome, kPath)) << describeShells(shells(), {});
    const std::string first = "zrs_isClientAuthorized(): permission denied for \"opmail\".\n";
    ASSERT_TRUE(qztest::eventually([&] { return err().find(first) != std::string::npos; }, 60000)) << err();
    const std::string seen = err();
    const std::string rest = seen.substr(seen.find(first) + first.size());
    EXPECT_NE(std::string::npos, rest.substr(0, rest.find('\n')).find(" authorized=0, status=0.")) << rest;
    EXPECT_TRUE(windowsTitled(kMail).empty());
}

}  // namespace
