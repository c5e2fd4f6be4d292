// Before the X headers, whose None the test framework also names.
#include <gtest/gtest.h>

#include "day_mail.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/mount.h>

#include "AdminScreen.h"
#include "installed_station.h"
#include "qztest.h"
#include "station_topology.h"

namespace operatorday {

namespace {

using qzwstation::OperatorInput;
using qzwstation::RemoteShell;

const std::string kLan = "LAN 1";
const std::string kSubmaps = "Submaps in Map";
const std::string kFolders = "Mail: /var/mail/";

// A window that goes while it is looked at is passed over.
int passOver(Display*, XErrorEvent*) { return 0; }

// A window of the mail tool's main window's title under w (w itself
// included): the operator's, which the map program holds in its own window.
bool mailWindowUnder(Display* d, Window w, Window* out, std::string* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
        const std::string n = name;
        XFree(name);
        if (n.compare(0, kFolders.size(), kFolders) == 0) {
            *out = w;
            *title = n;
            return true;
        }
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = mailWindowUnder(d, children[i], out, title);
    if (children != nullptr) XFree(children);
    return found;
}

// The mail tool's main window on the screen, on its own or inside the map
// program's; false while none shows.
bool mailWindow(Display* d, Window* out, std::string* title) {
    XErrorHandler previous = XSetErrorHandler(passOver);
    bool found = false;
    for (Window top : qzwstation::topLevelWindows(d)) {
        XWindowAttributes attrs{};
        if (XGetWindowAttributes(d, top, &attrs) == 0 || attrs.map_state != IsViewable) continue;
        if ((found = mailWindowUnder(d, top, out, title))) break;
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
}

}  // namespace

void failingSubmapMailed(Transcript& day, faultloop::Storm& storm, OperatorInput& hands,
                         const std::string& failingSubmap, const Daemons& daemons) {
    using installed::kRoot;
    using installed::runningPid;
    day.step("the failing resources again, and the mail tool");
    SCOPED_TRACE("the failing submap again");
    Display* d = hands.display();
    // The operators' folders of the day alone.
    ASSERT_EQ(0, mount("tmpfs", "/var/mail", "tmpfs", 0, "mode=1777")) << "cannot mount /var/mail";

    day.fault("the operator shows the failing-resources submap again from View, Submap List");
    ASSERT_TRUE(hands.chooseMenu(kLan, {qzwstation::menuEntryName("View"), qzwstation::menuItemName("Submap List...")}));
    ASSERT_TRUE(zrsadmin_test::shown(hands, kSubmaps));
    ASSERT_TRUE(hands.typeInto(kSubmaps, {}, "f_string", failingSubmap));
    hands.key(XK_Return);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (!hands.clickWidget(kSubmaps, {}, "show")) return false;
            return qztest::eventually(
                [&] {
                    RemoteShell shown;
                    return hands.mainWindow(failingSubmap, &shown) &&
                           stationtopo::patchesOn(hands, failingSubmap, "red").size() == 1;
                },
                5000);
        },
        60000))
        << "the failing submap \"" << failingSubmap << "\" never showed again";
    ASSERT_TRUE(hands.clickWidget(kSubmaps, {}, "ok"));
    ASSERT_TRUE(zrsadmin_test::gone(hands, kSubmaps));
    day.saw("Open Submap: \"" + failingSubmap + "\" shows again, its one symbol red");

    SCOPED_TRACE("zrsecd killed");
    day.fault("zrsecd killed with SIGKILL; the operator starts Tools, Mail...");
    const pid_t zrsecd = daemons.killed("zrsecd");
    ASSERT_GT(zrsecd, 0);
    ASSERT_GT(daemons.runningAgain("zrsecd", zrsecd), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
    day.saw("zrsecd running again, pid " + std::to_string(runningPid("zrsecd")));
    // The tool asks the security daemon started again whether the operator
    // may run it: refused, it would show no window.
    ASSERT_TRUE(
        hands.chooseMenu(failingSubmap, {qzwstation::menuEntryName("Tools"), qzwstation::menuItemName("Mail...")}));
    std::string mailMain;
    Window mail = 0;
    ASSERT_TRUE(qztest::eventually([&] { return mailWindow(d, &mail, &mailMain); }, 60000)) << "no mail tool came";
    // The station's session has no USER: the folder is still the operator's.
    EXPECT_NE(kFolders, mailMain) << "the mail tool names no folder";
    day.saw("the mail tool shows the operator's folder \"" + mailMain + "\" in the map's window");
    storm.everyTrapLogged("after the mail tool");
}

}  // namespace operatorday
