// Before the X headers, whose None the test framework also names.
#include <gtest/gtest.h>

#include "day_mail.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "AdminScreen.h"
#include "installed_station.h"
#include "mail_drop.h"
#include "qztest.h"
#include "require.h"
#include "station/screen_state.h"
#include "station_topology.h"

namespace operatorday {

namespace {

using qzwstation::FoundWidget;
using qzwstation::OperatorInput;
using qzwstation::Point;
using qzwstation::RemoteShell;

const std::string kLan = "LAN 1";
const std::string kSubmaps = "Submaps in Map";
const std::string kFolders = "Mail: /var/mail/";
const std::string kCompose = "Mail Tool - Compose";
const std::string kView = "Mail Tool - View";
// The other operator, a user of the machine.
const std::string kOther = "oper2";
const std::string kDrop = "/var/mail/" + kOther;
// What the view window shows of a picture: the part of its label inside
// the scrolled window's clip, in root coordinates.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};
Area visiblePart(const RemoteShell& shell, const qzwstation::RemoteWidget& label) {
    Area out{label.x, label.y, label.width, label.height};
    for (const qzwstation::RemoteWidget& w : shell.widgets) {
        if (w.name != "ClipWindow" || label.path.size() <= w.path.size() ||
            !std::equal(w.path.begin(), w.path.end(), label.path.begin()))
            continue;
        const int right = std::min(out.x + out.width, w.x + w.width), bottom = std::min(out.y + out.height, w.y + w.height);
        out.x = std::max(out.x, w.x);
        out.y = std::max(out.y, w.y);
        out.width = std::max(0, right - out.x);
        out.height = std::max(0, bottom - out.y);
    }
    return out;
}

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

// The window of the root's that holds w (its frame under a window manager).
Window topLevelOf(Display* d, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

// The titles of the shells on the screen, to tell what shows instead.
std::string titlesShown(OperatorInput& hands) {
    std::string out;
    for (const RemoteShell& s : hands.shells()) out += "\"" + s.title + "\" ";
    return out + "\n" + qzwstation::describeShells(hands.shells(), {});
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The image a text message of the drop announces: its trailer's packet
// count and identifier; false while none has come.
bool announced(const std::string& drop, int* packets, std::string* id) {
    const std::string marker = "--- End of Text ---\n";
    const size_t at = drop.find(marker);
    if (at == std::string::npos) return false;
    const size_t line = at + marker.size(), end = drop.find('\n', line);
    if (end == std::string::npos) return false;
    const std::string trailer = drop.substr(line, end - line);
    const size_t blank = trailer.find(' ');
    if (blank == std::string::npos) return false;
    *packets = std::atoi(trailer.c_str());
    *id = trailer.substr(blank + 1);
    return *packets > 0 && !id->empty();
}

}  // namespace

void failingSubmapMailed(Transcript& day, faultloop::Storm& storm, OperatorInput& hands,
                         const std::string& failingSubmap, const Daemons& daemons) {
    using installed::kRoot;
    using installed::runningPid;
    day.step("the failing resources again, and the mail tool");
    SCOPED_TRACE("the failing submap again");
    Display* d = hands.display();
    // The operators' folders of the day alone, the machine's own mail
    // command and transport delivering into them.
    QZTEST_REQUIRE(qztest::mailCommandInstalled(), "the mail command Mail and a mail transport",
                   "the operator mails a picture through them");
    ASSERT_EQ("", qztest::privateMailDrop({kOther}));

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
    // A note in the operator's folder from the shift before (the transport
    // delivers nothing to root itself, as Debian's keeps it).
    qztest::writeFile("/var/mail/root",
                      "From " + kOther + " Fri Jan  1 03:00:00 2027\nFrom: " + kOther + "\nTo: root\n"
                      "Subject: Shift notes\nDate: Fri, 01 Jan 2027 03:00:00 +0000\n\nhost06's disk runs full.\n\n",
                      0600);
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
    // The tool is in the Control Desk of the window it was chosen from, the
    // failing submap's, not in another one brought up over it.
    RemoteShell chosenFrom;
    ASSERT_TRUE(hands.mainWindow(failingSubmap, &chosenFrom)) << titlesShown(hands);
    EXPECT_EQ(topLevelOf(d, chosenFrom.window), topLevelOf(d, mail)) << titlesShown(hands);
    storm.everyTrapLogged("after the mail tool");

    SCOPED_TRACE("the picture composed");
    day.step("the failing submap's picture mailed to " + kOther);
    day.fault("Compose, New...: a message to " + kOther + ", the failing submap's window captured");
    // The tool's window is in the map's: its widgets are read there.
    hands.readHeld(mailMain);
    ASSERT_TRUE(hands.chooseMenu(mailMain, {qzwstation::menuEntryName("Compose"), qzwstation::menuItemName("New...")}))
        << titlesShown(hands);
    ASSERT_TRUE(zrsadmin_test::shown(hands, kCompose));
    ASSERT_TRUE(hands.typeInto(kCompose, {}, "destination", kOther));
    ASSERT_TRUE(hands.typeInto(kCompose, {}, "subject", failingSubmap));
    ASSERT_TRUE(hands.typeInto(kCompose, {}, "composeText", "The failing node of the LAN, red."));
    // The compose window off the submap, its failing node in sight.
    ASSERT_TRUE(hands.moveAside(kCompose));
    std::vector<Point> red;
    RemoteShell map;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            return hands.mainWindow(failingSubmap, &map) &&
                   (red = stationtopo::patchesOn(hands, failingSubmap, "red")).size() == 1 && hands.onTopAt(map, red[0]);
        },
        30000))
        << red.size() << " red symbols on " << failingSubmap << "; " << titlesShown(hands);
    const std::vector<unsigned long> hand = qzwstation::fontCursorShape(d, XC_hand2);
    ASSERT_TRUE(zrsadmin_test::choose(hands, kCompose, "menuBar_Capture_p", "menuBar_Capture_b", "menuBar_Capture_i"));
    // The capture reads the pointer itself: its hand says it waits. Button
    // 1 on the submap's window takes the whole window.
    ASSERT_TRUE(qztest::eventually([&] { return qzwstation::heldWithShape(d, hand); }, 30000)) << "no capture began";
    hands.click(red[0], 1);
    ASSERT_TRUE(qztest::eventually([&] { return !qzwstation::pointerGrabbedElsewhere(d); }, 30000));
    FoundWidget attached;
    ASSERT_TRUE(hands.find(kCompose, {}, "composeImage", &attached, 30000)) << titlesShown(hands);
    FoundWidget drawing;
    ASSERT_TRUE(hands.submapDrawing(failingSubmap, &drawing));
    EXPECT_GT(attached.widget.width, drawing.widget.width) << "not the submap's whole window";
    EXPECT_GT(attached.widget.height, drawing.widget.height) << "not the submap's whole window";
    day.saw("the compose window holds the captured picture of the failing submap's window, " +
            std::to_string(attached.widget.width) + " x " + std::to_string(attached.widget.height));

    SCOPED_TRACE("sent");
    day.fault("Deliver, Send");
    ASSERT_TRUE(zrsadmin_test::choose(hands, kCompose, "menuBar_Deliver_p", "menuBar_Deliver_b", "menuBar_Send_i"));
    ASSERT_TRUE(zrsadmin_test::gone(hands, kCompose));
    int packets = 0;
    std::string id, drop;
    ASSERT_TRUE(qztest::eventually([&] { return announced(drop = qztest::readFile(kDrop), &packets, &id); }, 60000))
        << drop;
    day.saw(kDrop + " holds the text message, its trailer announcing " + std::to_string(packets) + " packets of " + id);
    ASSERT_TRUE(qztest::eventually(
        [&] { return countOf(drop = qztest::readFile(kDrop), "\nSubject: ZRI ") >= size_t(packets); }, 90000))
        << countOf(drop, "\nSubject: ZRI ") << " of " << packets << " packets\n"
        << drop;
    EXPECT_EQ(size_t(packets), countOf(drop, "\nSubject: ZRI ")) << drop;
    for (int k = 1; k <= packets; ++k)
        EXPECT_EQ(1u, countOf(drop, "\nSubject: ZRI " + std::to_string(k) + " of " + std::to_string(packets) + ", " +
                                        id + "\n"))
            << k;
    day.saw(kDrop + " holds all " + std::to_string(packets) + " packets, \"ZRI 1 of " + std::to_string(packets) +
            ", " + id + "\" to \"ZRI " + std::to_string(packets) + " of " + std::to_string(packets) + ", " + id + "\"");

    SCOPED_TRACE("opened by the other operator");
    day.step(kOther + " opens the mail");
    day.fault(kOther + " starts opmail on the station's screen");
    const std::string otherMain = kFolders + kOther;
    hands.readHeld(otherMain);
    const pid_t other =
        qztest::startProgram({kRoot + "/bin/opmail"}, {"USER=" + kOther, std::string("DISPLAY=") + DisplayString(d)});
    ASSERT_GT(other, 0);
    RemoteShell otherShell;
    const bool opened = qztest::eventually([&] { return hands.mainWindow(otherMain, &otherShell); }, 60000);
    if (!opened) qztest::stopProgram(other);
    ASSERT_TRUE(opened) << titlesShown(hands);
    day.saw(kOther + "'s opmail shows \"" + otherMain + "\"");
    FoundWidget list;
    ASSERT_TRUE(hands.find(otherMain, {}, "messageList", &list));
    // A click of its own on the first line, the text message.
    hands.pastDoubleClick();
    hands.click({list.widget.x + 40, list.widget.y + 8});
    ASSERT_TRUE(hands.clickSettled(list.shell.window));
    ASSERT_TRUE(hands.chooseMenu(otherMain, {qzwstation::menuEntryName("View"), qzwstation::menuItemName("View")}));
    FoundWidget shown;
    ASSERT_TRUE(hands.find(kView, {}, "viewImage", &shown, 60000)) << titlesShown(hands);
    EXPECT_EQ(attached.widget.width, shown.widget.width);
    EXPECT_EQ(attached.widget.height, shown.widget.height);
    ASSERT_TRUE(hands.caughtUp());
    // The failing node's red in the part of the picture the window shows.
    const Area seen = visiblePart(shown.shell, shown.widget);
    size_t redShown = 0;
    for (unsigned long rgb : qzwstation::screenPixels(d, seen.x, seen.y, seen.width, seen.height))
        redShown += rgb == 0xff0000 ? 1 : 0;
    EXPECT_GT(redShown, 100u) << seen.width << " x " << seen.height << " shown";
    day.saw("the view window shows the picture, " + std::to_string(shown.widget.width) + " x " +
            std::to_string(shown.widget.height) + ", the failing node's red in it (" + std::to_string(redShown) +
            " pixels)");
    const std::string text = zrsadmin_test::textOf(hands, kView, {}, "viewText");
    EXPECT_NE(std::string::npos, text.find("\nSubject: " + failingSubmap)) << text;
    // The view closed, it covers the window's menu bar no more.
    ASSERT_TRUE(hands.clickWidget(kView, {}, "pushButton"));
    ASSERT_TRUE(zrsadmin_test::gone(hands, kView));
    ASSERT_TRUE(hands.chooseMenu(otherMain, {qzwstation::menuEntryName("File"), qzwstation::menuItemName("Exit")}));
    const int status = qztest::waitExit(other, 30000);
    if (status == -1) qztest::stopProgram(other);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    day.saw(kOther + "'s opmail ends at File, Exit");
    storm.everyTrapLogged("after the mail");
}

}  // namespace operatorday
