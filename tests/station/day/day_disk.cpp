// Before the X headers, whose None the test framework also names.
#include <gtest/gtest.h>

#include "day_disk.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "day_agents.h"
#include "installed_station.h"
#include "lan_traps.h"
#include "qztest.h"
#include "station_topology.h"

namespace operatorday {

namespace {

using qzwstation::FoundWidget;
using qzwstation::OperatorInput;
using qzwstation::Point;
using qztest::TestNetwork;

const std::string kHome = "Root";
const std::string kLan = "LAN 1";
// The title xrdfault gives its submap: the selection name and this.
const std::string kFailingSuffix = " Failing Resources";

// The station's trap port held by the test while trapd is down, so that
// the test sees an agent's inform come and go unanswered, as it would on a
// station whose trapd is away; closed before trapd comes back.
class TrapPortWhileDown {
public:
    TrapPortWhileDown() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(162);
        at.sin_addr.s_addr = htonl(INADDR_ANY);
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
            error_ = std::string("the trap port: ") + strerror(errno);
            close();
        }
    }
    ~TrapPortWhileDown() { close(); }
    TrapPortWhileDown(const TrapPortWhileDown&) = delete;
    TrapPortWhileDown& operator=(const TrapPortWhileDown&) = delete;
    const std::string& error() const { return error_; }
    // Whether a datagram from that address came within the time.
    bool cameFrom(const std::string& address, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fd_ >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, int(left)) <= 0) continue;
            char buf[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            if (recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &size) >= 0 &&
                address == inet_ntoa(from.sin_addr))
                return true;
        }
        return false;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::string error_;
};

// The title of the failing-resources submap's window on the screen, empty
// while none shows.
std::string failingSubmap(OperatorInput& hands) {
    for (const qzwstation::RemoteShell& s : hands.shells())
        if (s.title.size() > kFailingSuffix.size() &&
            s.title.compare(s.title.size() - kFailingSuffix.size(), kFailingSuffix.size(), kFailingSuffix) == 0)
            return s.title;
    return "";
}

// xrdfault's message box (qzxnote, of class "XRd", its window untitled),
// raised; false while none shows. seen: the classes of the viewable
// top-level windows, for the failure's message.
int passOver(Display*, XErrorEvent*) { return 0; }

bool noteBox(OperatorInput& hands, Point* centre, std::string* seen = nullptr, Window* window = nullptr) {
    Display* dpy = hands.display();
    // A window that goes while it is looked at is passed over.
    XErrorHandler previous = XSetErrorHandler(passOver);
    bool found = false;
    for (Window w : qzwstation::topLevelWindows(dpy)) {
        XWindowAttributes attrs{};
        XClassHint hint{};
        if (XGetWindowAttributes(dpy, w, &attrs) == 0 || attrs.map_state != IsViewable ||
            XGetClassHint(dpy, w, &hint) == 0)
            continue;
        const std::string windowClass = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (seen != nullptr) *seen += windowClass + " ";
        if (windowClass != "XRd") continue;
        Window child = 0;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), attrs.width / 2, attrs.height / 3, &centre->x,
                              &centre->y, &child);
        XRaiseWindow(dpy, w);
        if (window != nullptr) *window = w;
        found = true;
        break;
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return found;
}

// Whether the keyboard's focus is in that window or below it.
bool focusIn(Display* dpy, Window window) {
    XErrorHandler previous = XSetErrorHandler(passOver);
    Window w = 0, root = 0, parent = 0, *children = nullptr;
    int revert = 0;
    unsigned n = 0;
    XGetInputFocus(dpy, &w, &revert);
    bool in = false;
    while (w != None && w != PointerRoot && !(in = w == window) && XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        if (children != nullptr) XFree(children);
        if (parent == root) break;
        w = parent;
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return in;
}

// The file written until its disk has no room left; empty when the disk
// was filled, else why not.
std::string fill(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return path + ": " + std::strerror(errno);
    const std::string block(64 * 1024, 'x');
    ssize_t n = 0;
    while ((n = write(fd, block.data(), block.size())) > 0) {
    }
    const int why = errno;
    close(fd);
    return n < 0 && why == ENOSPC ? "" : path + ": " + std::strerror(why);
}

}  // namespace

void diskFills(Transcript& day, const TestNetwork& net, faultloop::Storm& storm, OperatorInput& hands,
               const std::vector<const TestNetwork::Node*>& lan, size_t squares, KillDaemon killed, DaemonAgain runningAgain,
               const std::function<void(const std::string&)>& shot) {
    using installed::kRoot;
    using installed::runningPid;
    day.step("a disk fills on a monitored node");
    SCOPED_TRACE("the failing resources of the LAN");
    // The step starts from a LAN on which nothing fails: the link that went
    // down alone is up again, and every device's status back to Normal has
    // reached the map; xrdfault, asked while one still fails, shows its
    // submap in place of the box that says nothing fails.
    ASSERT_TRUE(qztest::eventually(
        [&] { return stationtopo::membersShowing(lan, stationtopo::kNormal) == int(lan.size()); }, 120000))
        << stationtopo::membersShowing(lan, stationtopo::kNormal) << " of " << lan.size() << " devices Normal";
    // The operator goes from the LAN's submap to the root submap (its
    // popup's Show Root, on the drawing's background), selects the LAN and
    // asks for its failing resources, kept up to date.
    FoundWidget lanDrawing;
    ASSERT_TRUE(qztest::eventually([&] { return hands.submapDrawing(kLan, &lanDrawing); }, 60000));
    const Point background{lanDrawing.widget.x + 8, lanDrawing.widget.y + lanDrawing.widget.height - 8};
    ASSERT_TRUE(hands.chooseObjectMenu(kLan, background, "root"));
    // The root submap also shows the open monitor's applications and the
    // outside agent's network: the LAN is found by its label.
    Point lanSymbol;
    ASSERT_TRUE(qztest::eventually(
        [&] { return (lanSymbol = stationtopo::symbolOn(hands, kHome, kLan, "green")).x >= 0; }, 60000))
        << stationtopo::patchesOn(hands, kHome, "green").size() << " green symbols on the root submap";
    qzwstation::RemoteShell root;
    ASSERT_TRUE(hands.mainWindow(kHome, &root));
    hands.pastDoubleClick();
    hands.click(lanSymbol);
    ASSERT_TRUE(hands.clickSettled(root.window));
    ASSERT_TRUE(hands.chooseMenu(kHome, {qzwstation::menuEntryName("Tools"),
                                         qzwstation::menuItemName("Failing Resources (Updated)...")}));
    // Nothing below the LAN fails yet: xrdfault says so in its box and waits
    // for the operator's OK before it follows the statuses.
    Point box;
    std::string seen;
    ASSERT_TRUE(qztest::eventually([&] { return seen.clear(), noteBox(hands, &box, &seen); }, 60000))
        << "viewable windows of the classes " << seen;
    day.saw("xrdfault -u on the LAN finds nothing failing yet and says so in its box; the operator presses Return");
    // A click into the box gives it the keyboard, once the toolkit has
    // taken it; Return then presses its OK.
    Window note = 0;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (!noteBox(hands, &box, nullptr, &note) || !hands.managerCaughtUp()) return false;
            hands.click(box);
            return qztest::eventually([&] { return focusIn(hands.display(), note); }, 5000);
        },
        60000))
        << "the box never had the keyboard";
    hands.key(XK_Return);
    ASSERT_TRUE(qztest::eventually([&] { return !noteBox(hands, &box); }, 30000)) << "the box stays";
    EXPECT_EQ("", failingSubmap(hands));
    // And opens the LAN again, to watch its devices.
    hands.pastDoubleClick();
    hands.click(lanSymbol, 1, 2);
    ASSERT_TRUE(qztest::eventually(
        [&] { return stationtopo::patchesOn(hands, kLan, "green").size() == squares; }, 90000));

    SCOPED_TRACE("trapd killed");
    day.fault("trapd killed with SIGKILL");
    const pid_t trapd = killed("trapd");
    ASSERT_GT(trapd, 0);
    ASSERT_GT(runningAgain("trapd", trapd), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
    day.saw("trapd running again, pid " + std::to_string(runningPid("trapd")));

    SCOPED_TRACE("the failing node, trapd down");
    day.fault("trapd stopped with qzstop trapd, and kept down");
    const qztest::RunResult stopped = installed::tool("qzstop", {"trapd"});
    ASSERT_EQ(0, stopped.exitCode()) << stopped.out << stopped.err;
    ASSERT_TRUE(qztest::eventually([&] { return runningPid("trapd") <= 0; }, 30000));
    TrapPortWhileDown port;
    ASSERT_EQ("", port.error());
    const TestNetwork::Node& full = *lan.at(6);
    ASSERT_EQ(kDiskHost, full.name);
    // The node's agent checks its disk every second and reports the node
    // failed once the disk is full, by an inform it sends again until the
    // station answers: the day only fills the disk.
    day.fault(full.name + "'s disk (" + std::to_string(kDiskKiB) + " KiB at " + net.disk(full) + ") fills");
    const std::string filled = fill(net.disk(full) + "/day.log");
    ASSERT_EQ("", filled);
    storm.sent(full);
    ASSERT_TRUE(port.cameFrom(full.address, 90000)) << "no inform from " << full.name << "'s agent";
    port.close();
    EXPECT_FALSE(storm.allLogged()) << "logged with trapd down";
    day.saw(full.name + "'s agent informs the station while trapd is down: unanswered, it sends it again");
    day.fault("trapd started again with qzstart trapd");
    const qztest::RunResult started = installed::tool("qzstart", {"trapd"});
    ASSERT_EQ(0, started.exitCode()) << started.out << started.err;
    EXPECT_TRUE(qztest::eventually([&] { return storm.allLogged(); }, 90000))
        << qztest::readFile(kRoot + "/log/trapd.log");
    day.saw("trapd running again, pid " + std::to_string(runningPid("trapd")) + "; the trap log holds " +
            full.name + "'s notification once, sent while trapd was down");
    ASSERT_TRUE(qztest::eventually([&] { return stationtopo::dadiState(full.name, 1); }, 90000))
        << qztest::readFile(kRoot + "/log/trapd.log") << qztest::readFile(kRoot + "/log/dadi.log");
    day.saw("dadi holds " + full.name + " disabled");
    EXPECT_TRUE(qztest::eventually([&] { return stationtopo::apiStatus("/LAN 1/" + full.name) == stationtopo::kCritical; },
                                   60000));
    day.saw("the map API: " + full.name + " Critical");
    // xrdfault puts the node's copy on its submap, which the map shows in
    // its window: one symbol, red, and nothing else drawn there.
    std::string failing;
    std::vector<Point> copies, others;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            if ((failing = failingSubmap(hands)).empty()) return false;
            copies = stationtopo::patchesOn(hands, failing, "red");
            others = stationtopo::patchesOn(hands, failing, "green");
            return copies.size() == 1 && others.empty();
        },
        60000))
        << "the failing submap \"" << failing << "\": " << copies.size() << " red, " << others.size() << " green";
    day.saw("the failing-resources submap \"" + failing + "\" comes up showing " + full.name + " red, alone");
    shot("failed-node");
    // The operator goes back to the LAN by the root submap, where the LAN's
    // symbol shows its devices' state.
    FoundWidget failingDrawing;
    ASSERT_TRUE(hands.submapDrawing(failing, &failingDrawing));
    const Point corner{failingDrawing.widget.x + 8, failingDrawing.widget.y + failingDrawing.widget.height - 8};
    ASSERT_TRUE(hands.chooseObjectMenu(failing, corner, "root"));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const char* colour : {"red", "yellow", "green"})
                if ((lanSymbol = stationtopo::symbolOn(hands, kHome, kLan, colour)).x >= 0) return true;
            return false;
        },
        60000))
        << "no symbol labelled " << kLan << " on the root submap";
    hands.pastDoubleClick();
    hands.click(lanSymbol, 1, 2);
    std::vector<Point> red;
    EXPECT_TRUE(
        qztest::eventually([&] { return (red = stationtopo::patchesOn(hands, kLan, "red")).size() == 1; }, 60000))
        << red.size() << " red symbols on the LAN 1 submap";
    EXPECT_EQ(int(lan.size()) - 1, stationtopo::membersShowing(lan, stationtopo::kNormal));
    day.saw("back on the LAN 1 submap: " + full.name + " red, the other " + std::to_string(lan.size() - 1) +
            " devices Normal");
    storm.everyTrapLogged("after the disk filled");
}

}  // namespace operatorday
