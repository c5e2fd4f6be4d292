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

#include "AdminScreen.h"
#include "mail_drop.h"
#include "require.h"
#include "secprofiles.h"
#include "station/screen_state.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace {

using namespace menustage;
using qzwstation::FoundWidget;

const std::string kHome = "Root";
const std::string kMail = "Mail: /var/mail/alice";
const std::string kCompose = "Mail Tool - Compose";

class MailToolStation : public MenuStation {
protected:
    explicit MailToolStation(std::vector<secpeer::DomainElement> grants = {{"qzw_binary", "x"}, {"opmail", "x"}},
                             bool folder = true)
        : grants_(std::move(grants)), folder_(folder) {}

    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", grants_));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
        // alice's folder, in this test's own mail drop, which bob's mail
        // reaches through the machine's mail command.
        QZTEST_REQUIRE(qztest::mailCommandInstalled(), "the mail command Mail and a mail transport",
                       "the tool sends through them");
        ASSERT_EQ("", qztest::privateMailDrop({"bob"}));
        setenv("USER", "alice", 1);
        if (folder_)
            qztest::writeFile("/var/mail/alice",
                          "From bob Thu Dec 31 11:00:00 2026\nFrom: bob\nTo: alice\nSubject: Link down\n"
                          "Date: Thu, 31 Dec 2026 11:00:44 +0000\n\nThe link to site B went down.\n\n",
                          0600);
        else
            // A folder the tool cannot read (one not delivered yet is an
            // empty list, no box).
            ASSERT_EQ(0, mkdir("/var/mail/alice", 0700)) << strerror(errno);
        qztest::RunResult reg = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/61-opmail.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, reg.exitCode()) << reg.out << reg.err;
        ASSERT_EQ(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/opmail/opmail.reg"),
                  qztest::readFile(kRegDir + "opmail"));
        beforeStart();
        ASSERT_TRUE(startProgram());
    }

    // What a fixture registers with the map program before it starts.
    virtual void beforeStart() {}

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

    // The part of the widget the windows above it show on the screen.
    qzwstation::RemoteWidget shownPart(qzwstation::RemoteWidget w) {
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        const Window root = DefaultRootWindow(input_);
        for (Window up = w.window > 2 ? w.window : 0; up != 0 && up != root;) {
            Window r = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            XWindowAttributes a{};
            int x = 0, y = 0;
            Window child = 0;
            if (XQueryTree(input_, up, &r, &parent, &children, &n) == 0) break;
            if (children != nullptr) XFree(children);
            if (XGetWindowAttributes(input_, up, &a) != 0 && XTranslateCoordinates(input_, up, root, 0, 0, &x, &y, &child)) {
                const int right = std::min(w.x + w.width, x + a.width), bottom = std::min(w.y + w.height, y + a.height);
                w.x = std::max(w.x, x);
                w.y = std::max(w.y, y);
                w.width = std::max(0, right - w.x);
                w.height = std::max(0, bottom - w.y);
            }
            up = parent;
        }
        XSync(input_, False);
        XSetErrorHandler(previous);
        return w;
    }

    // From the map's menu the tool held in its window, its compose window
    // open with those fields typed, moved aside, and its capture started
    // from there: the pointer is the tool's, the map's drawing under it.
    void startCapture(const std::vector<std::pair<std::string, std::string>>& fields, FoundWidget* drawing) {
        ASSERT_TRUE(hands_->chooseMenu(kHome, kPath)) << describeShells(shells(), {});
        ASSERT_TRUE(qztest::eventually([&] { return holderOf(kMail) == kHome; }, 60000)) << err();
        hands_->readHeld(kMail);
        RemoteShell mail;
        ASSERT_TRUE(qztest::eventually([&] { return hands_->mainWindow(kMail, &mail); }, 20000))
            << describeShells(shells(), {});
        ASSERT_TRUE(hands_->chooseMenu(kMail, {menuEntryName("Compose"), menuItemName("New...")}))
            << describeShells(hands_->shells(), {});
        ASSERT_TRUE(qztest::eventually([&] { return !windowsTitled(kCompose).empty(); }, 20000));
        for (const auto& field : fields) ASSERT_TRUE(hands_->typeInto(kCompose, {}, field.first, field.second));
        ASSERT_TRUE(hands_->moveAside(kCompose));
        ASSERT_TRUE(hands_->submapDrawing(kHome, drawing));
        // The held tool's list where the desk has laid it out: the same
        // place twice running.
        FoundWidget again;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                return hands_->find(kMail, {}, "messageList", &list_) &&
                       hands_->find(kMail, {}, "messageList", &again) && list_.widget.x == again.widget.x &&
                       list_.widget.y == again.widget.y && list_.widget.width == again.widget.width &&
                       list_.widget.height == again.widget.height;
            },
            20000))
            << describeShells(shells(), {});
        const std::vector<unsigned long> hand = qzwstation::fontCursorShape(input_, XC_hand2);
        ASSERT_TRUE(
            zrsadmin_test::choose(*hands_, kCompose, "menuBar_Capture_p", "menuBar_Capture_b", "menuBar_Capture_i"));
        ASSERT_TRUE(qztest::eventually([&] { return qzwstation::heldWithShape(input_, hand); }, 30000));
    }

    // Chooses Send in the compose window (its menu bar is the dialog's own,
    // under the window's): the text and the picture's packets, as many as
    // the text's trailer announces, reach bob's folder.
    void sendAndExpect(const std::string& subject, const std::string& text) {
        ASSERT_TRUE(
            zrsadmin_test::choose(*hands_, kCompose, "menuBar_Deliver_p", "menuBar_Deliver_b", "menuBar_Send_i"));
        ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kCompose).empty(); }, 20000));
        std::string folder;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                folder = qztest::readFile("/var/mail/bob");
                return folder.find(text) != std::string::npos;
            },
            30000))
            << folder;
        EXPECT_NE(std::string::npos, folder.find("\nSubject: " + subject + "\n")) << folder;
        const size_t trailer = folder.find("--- End of Text ---\n");
        ASSERT_NE(std::string::npos, trailer) << folder;
        const int packets = std::atoi(folder.c_str() + trailer + 20);
        ASSERT_GT(packets, 0) << folder;
        const std::string last =
            "\nSubject: ZRI " + std::to_string(packets) + " of " + std::to_string(packets) + ", ";
        EXPECT_TRUE(qztest::eventually(
            [&] { return qztest::readFile("/var/mail/bob").find(last) != std::string::npos; }, 60000))
            << qztest::readFile("/var/mail/bob");
    }

    const std::vector<std::string> kPath = {menuEntryName("Tools"), menuItemName("Mail...")};
    std::vector<secpeer::DomainElement> grants_;
    bool folder_;
    Window held_ = 0;   // the window holderOf found last
    FoundWidget list_;  // the held tool's message list, as startCapture found it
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

// The map's window as the window manager frames it; false when none is
// shown under that title.
bool frameOf(Display* dpy, const std::string& title, qzgui::TopLevel* out) {
    for (const qzgui::TopLevel& t : qzgui::topLevelWindows(dpy))
        if (t.title == title) {
            *out = t;
            return true;
        }
    return false;
}

std::string geometryText(const qzgui::TopLevel& t) {
    return std::to_string(t.width) + "x" + std::to_string(t.height) + "+" + std::to_string(t.x) + "+" +
           std::to_string(t.y);
}

// Held, the tool takes the map's window as it stands on the 1024 x 768
// screen: the window keeps its place and width and stays wholly on the
// screen, as does the tool's compose window over it. When the tool ends through
// its Exit the window is the map's alone again, the same size, its desk
// no longer kept for the tool.
class MailToolOnSmallScreen : public MailToolStation {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(1024, 768); }
};

// The faults of the screen's windows that name one of those titles.
std::vector<std::string> faultsOf(Display* dpy, const std::vector<std::string>& titles) {
    std::vector<std::string> out;
    for (const std::string& fault : qzgui::placementFaults(qzgui::topLevelWindows(dpy)))
        for (const std::string& title : titles)
            if (fault.find("\"" + title + "\"") != std::string::npos) {
                out.push_back(fault);
                break;
            }
    return out;
}

TEST_F(MailToolOnSmallScreen, HeldItFitsTheMapsWindowAndLeavesItAsItWasAtItsEnd) {
    qzgui::TopLevel before;
    ASSERT_TRUE(frameOf(input_, kHome, &before));
    ASSERT_LE(before.y + before.height, 768) << geometryText(before);
    ASSERT_TRUE(hands_->chooseMenu(kHome, kPath)) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return holderOf(kMail) == kHome; }, 60000)) << err();
    hands_->readHeld(kMail);
    RemoteShell mail;
    ASSERT_TRUE(qztest::eventually([&] { return hands_->mainWindow(kMail, &mail); }, 20000))
        << describeShells(shells(), {});
    ASSERT_TRUE(hands_->managerCaughtUp());
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/opmail-held-1024x768.png");
    qzgui::TopLevel held;
    ASSERT_TRUE(frameOf(input_, kHome, &held));
    EXPECT_EQ(before.x, held.x);
    EXPECT_EQ(before.y, held.y);
    EXPECT_EQ(before.width, held.width);
    EXPECT_EQ(std::vector<std::string>{}, faultsOf(input_, {kHome}));

    // Its compose window, over the map's window, on the screen.
    ASSERT_TRUE(hands_->chooseMenu(kMail, {menuEntryName("Compose"), menuItemName("New...")}))
        << describeShells(hands_->shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return !windowsTitled(kCompose).empty(); }, 20000));
    ASSERT_TRUE(hands_->managerCaughtUp());
    EXPECT_EQ(std::vector<std::string>{}, faultsOf(input_, {kHome, kCompose}));
    // Over the map's window, below its head, and clear of the title bars of
    // the windows beside it.
    EXPECT_EQ(std::vector<std::string>{}, qzgui::titleBarsCoveredBy(input_, kCompose));
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/opmail-compose-1024x768.png");
    ASSERT_TRUE(hands_->moveAside(kCompose));
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/opmail-held-windows-1024x768.png");

    // File > Exit: the tool is gone and the map's window is as it was.
    ASSERT_TRUE(hands_->chooseMenu(kMail, {menuEntryName("File"), menuItemName("Exit")}))
        << describeShells(hands_->shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return holderOf(kMail).empty(); }, 20000));
    ASSERT_TRUE(hands_->managerCaughtUp());
    qzgui::TopLevel after;
    EXPECT_TRUE(qztest::eventually(
        [&] { return frameOf(input_, kHome, &after) && geometryText(after) == geometryText(before); }, 20000))
        << geometryText(after) << " after, " << geometryText(before) << " before";
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/opmail-ended-1024x768.png");
}

// A window manager slower than the station's: it maps what asks to be
// mapped and configures what asks to be configured, but answers the mail
// tool's window's requests only once the window has left the root (a
// manager busy elsewhere answers them late), so that a size asked for the
// window while it stood on the root comes when the desk holds it.
// Before any other call of Xlib in the process: the manager's thread has
// a connection of its own beside the test's.
const Status kThreadedXlib = XInitThreads();

class LateManager {
public:
    LateManager() = default;
    LateManager(const LateManager&) = delete;
    LateManager& operator=(const LateManager&) = delete;
    ~LateManager() { stop(); }
    // Before the screen goes.
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (dpy_) XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    bool start(const std::string& display) {
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_) return false;
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(dpy_, False);
        thread_ = std::thread([this] { run(); });
        return true;
    }
    // How many held requests it has answered.
    int answeredLate() const { return late_; }

private:
    bool isTool(Window w) {
        XClassHint hint{};
        if (!XGetClassHint(dpy_, w, &hint)) return false;
        const bool tool = hint.res_class && std::string(hint.res_class) == "Opmail";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return tool;
    }
    void answer(const XConfigureRequestEvent& r) {
        XWindowChanges c{};
        c.x = r.x;
        c.y = r.y;
        c.width = r.width;
        c.height = r.height;
        c.border_width = r.border_width;
        XConfigureWindow(dpy_, r.window, r.value_mask & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth), &c);
    }
    void run() {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        std::vector<XConfigureRequestEvent> held;
        while (!stop_) {
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            if (!XPending(dpy_) && poll(&p, 1, 100) <= 0) continue;
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == MapRequest) {
                XMapWindow(dpy_, e.xmaprequest.window);
            } else if (e.type == ConfigureRequest) {
                if (isTool(e.xconfigurerequest.window))
                    held.push_back(e.xconfigurerequest);
                else
                    answer(e.xconfigurerequest);
            } else if (e.type == ReparentNotify && e.xreparent.parent != DefaultRootWindow(dpy_)) {
                for (auto r = held.begin(); r != held.end();)
                    if (r->window == e.xreparent.window) {
                        answer(*r);
                        ++late_;
                        r = held.erase(r);
                    } else {
                        ++r;
                    }
            }
            XFlush(dpy_);
        }
    }
    Display* dpy_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> late_{0};
};

class MailToolUnderALateManager : public MailToolStation {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::bare(); }
    void beforeStart() override { ASSERT_TRUE(kThreadedXlib && manager_.start(xvfb_.display())); }
    void TearDown() override {
        manager_.stop();
        MailToolStation::TearDown();
    }
    LateManager manager_;
};

// Held, the tool's window fills its place in the desk, however late the
// screen's window manager answers what was asked of the window before
// the desk took it: never the size it came with, wider than the desk.
TEST_F(MailToolUnderALateManager, HeldItFillsItsPlaceInTheDesk) {
    ASSERT_TRUE(hands_->chooseMenu(kHome, kPath)) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return holderOf(kMail) == kHome; }, 60000)) << err();
    ASSERT_TRUE(qztest::eventually([&] { return manager_.answeredLate() > 0; }, 20000));
    XWindowAttributes tool{}, place{};
    const auto fits = [&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(input_, held_, &root, &parent, &children, &n)) return false;
        if (children) XFree(children);
        return XGetWindowAttributes(input_, held_, &tool) && XGetWindowAttributes(input_, parent, &place) &&
               tool.width == place.width && tool.height == place.height;
    };
    EXPECT_TRUE(qztest::eventually(fits, 20000))
        << "the tool " << tool.width << "x" << tool.height << " in its place of " << place.width << "x"
        << place.height;
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/opmail-held-late-manager.png");
}

// Held in the map's control desk, the tool's own menus open under the
// operator's click and its compose window, a dialog of its own on the
// screen, captures the map's window (a click of button 1 on it) and sends
// it: the text and the picture's packets reach bob's folder.
// While the operator picks, the compose window is off the screen (the map's
// window, which holds the tool, is not iconified for it) and the held
// tool is drawn where the compose window stood over it: its list shows
// alice's message, not a blank.
TEST_F(MailToolStation, HeldInTheMapsWindowItsMenusOpenAndItSends) {
    FoundWidget drawing;
    ASSERT_NO_FATAL_FAILURE(startCapture({{"destination", "bob"}, {"subject", "From the map"},
                                          {"composeText", "The map holds me."}},
                                         &drawing));
    EXPECT_TRUE(windowsTitled(kCompose).empty()) << "the compose window stays on the screen while the operator picks";
    EXPECT_EQ(kHome, holderOf(kMail));
    // The list's top edge shows its shadow all along the part the desk
    // shows of it, not the bare background the server fills an uncovered
    // window with: a sixteenth of it at a time.
    qzwstation::RemoteWidget list = shownPart(list_.widget);
    list.width = std::min(list.width, DisplayWidth(input_, DefaultScreen(input_)) - list.x);
    ASSERT_GT(list.width, 64) << list.x << "," << list.y;
    ASSERT_GT(list.height, 8) << list.x << "," << list.y;
    const int band = 8, pieces = 16;
    std::string blank;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            XImage* shown = XGetImage(input_, DefaultRootWindow(input_), list.x, list.y, unsigned(list.width),
                                      unsigned(band), AllPlanes, ZPixmap);
            if (shown == nullptr) return false;
            blank.clear();
            for (int piece = 0; piece < pieces; ++piece) {
                std::set<unsigned long> seen;
                for (int x = piece * list.width / pieces; x < (piece + 1) * list.width / pieces; ++x)
                    for (int y = 0; y < band; ++y) seen.insert(XGetPixel(shown, x, y));
                if (seen.size() < 2) blank += " " + std::to_string(piece + 1);
            }
            XDestroyImage(shown);
            return blank.empty();
        },
        10000))
        << "the held tool's message list is blank while the operator picks, in the sixteenths of its top edge:"
        << blank;
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/opmail-held-picking.png");
    hands_->click({drawing.widget.x + 20, drawing.widget.y + 20}, 1);
    ASSERT_TRUE(qztest::eventually([&] { return !qzwstation::pointerGrabbedElsewhere(input_); }, 30000));
    FoundWidget attached;
    ASSERT_TRUE(hands_->find(kCompose, {}, "composeImage", &attached, 30000)) << describeShells(hands_->shells(), {});
    EXPECT_GT(attached.widget.width, drawing.widget.width) << "not the map's whole window";
    ASSERT_NO_FATAL_FAILURE(sendAndExpect("From the map", "The map holds me."));
    // The map still shows its submap, the tool beside it.
    RemoteShell map;
    EXPECT_TRUE(hands_->mainWindow(kHome, &map));
    EXPECT_EQ(kHome, holderOf(kMail));
}

// The same held tool captures an area of the map's drawing: button 2
// draws the band from one corner to the other, button 1 takes it. The
// tool answers the operator afterwards: the picture is the area's, its
// window's menus open, its fields take keys, and the mail goes.
TEST_F(MailToolStation, HeldInTheMapsWindowItCapturesAnAreaAndStillAnswers) {
    FoundWidget drawing;
    ASSERT_NO_FATAL_FAILURE(startCapture({{"destination", "bob"}}, &drawing));
    const qzwstation::Point from{drawing.widget.x + 20, drawing.widget.y + 20};
    const qzwstation::Point to{from.x + drawing.widget.width / 3, from.y + drawing.widget.height / 3};
    hands_->drag(from, to, 2, {});
    // The band drawn, button 1 takes it.
    hands_->click(to, 1);
    ASSERT_TRUE(qztest::eventually([&] { return !qzwstation::pointerGrabbedElsewhere(input_); }, 30000));
    FoundWidget attached;
    ASSERT_TRUE(hands_->find(kCompose, {}, "composeImage", &attached, 30000)) << describeShells(hands_->shells(), {});
    EXPECT_LT(attached.widget.width, drawing.widget.width) << "the whole window, not the area";
    // The held window's own menu opens under the operator's click.
    EXPECT_FALSE(hands_->openMenu(kMail, menuEntryName("View")).empty()) << describeShells(hands_->shells(), {});
    hands_->closeMenus();
    ASSERT_TRUE(hands_->typeInto(kCompose, {}, "subject", "An area of the map"));
    ASSERT_TRUE(hands_->typeInto(kCompose, {}, "composeText", "The map's corner."));
    ASSERT_NO_FATAL_FAILURE(sendAndExpect("An area of the map", "The map's corner."));
    EXPECT_EQ(kHome, holderOf(kMail));
}

// alice's folder cannot be read (a directory stands in its place): the tool
// says so in its box, which stays over the map's window that holds the tool,
// also when the operator's click raises that window; the box answered, the
// tool's menus open.
class MailToolWithoutFolder : public MailToolStation {
protected:
    MailToolWithoutFolder() : MailToolStation({{"qzw_binary", "x"}, {"opmail", "x"}}, false) {}
};

TEST_F(MailToolWithoutFolder, ItsBoxStaysOverTheMapsWindowAndItsAnswerFreesTheTool) {
    ASSERT_TRUE(hands_->chooseMenu(kHome, kPath)) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return holderOf(kMail) == kHome; }, 60000)) << err();
    const std::string box = "Error";
    ASSERT_TRUE(qztest::eventually([&] { return !windowsTitled(box).empty(); }, 60000)) << describeShells(shells(), {});
    // The operator's click on the map's own drawing raises the map's window.
    FoundWidget drawing;
    ASSERT_TRUE(hands_->submapDrawing(kHome, &drawing));
    hands_->pastDoubleClick();
    hands_->click({drawing.widget.x + 8, drawing.widget.y + 8});
    ASSERT_TRUE(hands_->clickSettled(drawing.shell.window));
    ASSERT_TRUE(hands_->managerCaughtUp());
    RemoteShell shown;
    shown.window = windowsTitled(box).at(0);
    XWindowAttributes a{};
    ASSERT_NE(0, XGetWindowAttributes(input_, shown.window, &a));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(input_, shown.window, DefaultRootWindow(input_), a.width / 2, a.height / 2, &x, &y, &child);
    EXPECT_TRUE(hands_->onTopAt(shown, {x, y})) << "the box is under another window";
    // The operator's click on the box, then Return for its OK.
    hands_->click({x, y});
    ASSERT_TRUE(hands_->caughtUp(shown.window));
    hands_->key(XK_Return);
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(box).empty(); }, 20000));
    hands_->readHeld(kMail);
    ASSERT_TRUE(hands_->chooseMenu(kMail, {menuEntryName("Compose"), menuItemName("New...")}))
        << describeShells(hands_->shells(), {});
    EXPECT_TRUE(qztest::eventually([&] { return !windowsTitled(kCompose).empty(); }, 20000));
}

// A map tool made of opmail's map calls alone, started with the map
// program, beside the application that places icons on the home submap:
// the operator's menu choices on the map run the calls.
class MailCallsOnTheMap : public MailToolStation {
protected:
    void beforeStart() override {
        qztest::writeFile(kRegDir + "opmail_map_calls",
                          "Application \"Mail Calls\"\n{\n    Version \"1.0\";\n"
                          "    Command -Initial -Shared \"" OPMAIL_MAP_CALLS " session " + kReport + "\";\n"
                          "    MenuBar <50> \"Calls\" _C\n    {\n"
                          "        <40> \"Highlight\"      f.action \"CallsHighlight\";\n"
                          "        <35> \"Highlight None\" f.action \"CallsHighlightNone\";\n"
                          "        <30> \"Names\"          f.action \"CallsNames\";\n"
                          "        <20> \"Fields\"         f.action \"CallsFields\";\n"
                          "        <10> \"End\"            f.action \"CallsEnd\";\n    }\n"
                          "    Action \"CallsHighlight\" { CallbackArgs \"e2e-alpha nobody e2e-beta\"; }\n"
                          "    Action \"CallsHighlightNone\" { CallbackArgs \"nobody nowhere\"; }\n"
                          "    Action \"CallsNames\" { }\n"
                          "    Action \"CallsFields\" { CallbackArgs \"isNode noSuchField isRouter\"; }\n"
                          "    Action \"CallsEnd\" { }\n}\n");
        registerApps({"e2e_builder.reg"}, {"builder"});
    }
    // The report's lines that begin with that word, once there are `count`.
    std::vector<std::string> told(const std::string& word, size_t count = 1) {
        std::vector<std::string> out;
        qztest::eventually(
            [&] {
                out.clear();
                for (const std::string& l : linesOf(qztest::readFile(kReport)))
                    if (startsWith(l, word + " ")) out.push_back(l);
                return out.size() >= count;
            },
            30000);
        return out;
    }
    bool calls(const std::string& item) {
        return hands_->chooseMenu(kHome, {menuEntryName("Calls"), menuItemName(item)});
    }
    const std::string kReport = "/tmp/map-calls.log";
};

// The operator has the tool highlight two icons by name (a name of no
// object passed over), selects what is highlighted and has the tool name
// the selection; names that are no object's highlight nothing; the tool
// reads field names into their bindings and back; its End box ends it.
TEST_F(MailCallsOnTheMap, TheOperatorsChoicesHighlightNameAndEndThroughTheMap) {
    MapApp builder("builder");
    ASSERT_TRUE(builder.waitFor("ready")) << err();
    ASSERT_NE("", builder.step("create")) << builder.dump();
    ASSERT_EQ(std::vector<std::string>{"connected 0"}, told("connected")) << err();

    ASSERT_TRUE(calls("Highlight None")) << describeShells(shells(), {});
    EXPECT_EQ(std::vector<std::string>{"highlight -1"}, told("highlight")) << qztest::readFile(kReport);
    ASSERT_TRUE(calls("Highlight"));
    EXPECT_EQ((std::vector<std::string>{"highlight -1", "highlight 0"}), told("highlight", 2));
    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Select Highlighted")}));
    ASSERT_TRUE(calls("Names"));
    std::vector<std::string> names = told("names");
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(names[0] == "names 0 2 e2e-alpha,e2e-beta" || names[0] == "names 0 2 e2e-beta,e2e-alpha") << names[0];
    const std::vector<std::string> walk = told("walk");
    ASSERT_EQ(1u, walk.size());
    EXPECT_TRUE(walk[0] == "walk e2e-alpha,e2e-beta" || walk[0] == "walk e2e-beta,e2e-alpha") << walk[0];

    ASSERT_TRUE(calls("Fields"));
    const std::vector<std::string> fields = told("fields");
    ASSERT_EQ(1u, fields.size());
    EXPECT_NE(std::string::npos, fields[0].find(",0,")) << fields[0];
    EXPECT_EQ("isNode||isRouter", fields[0].substr(fields[0].rfind(' ') + 1)) << fields[0];
    EXPECT_EQ(std::string::npos, fields[0].find("fields 0,")) << fields[0];

    ASSERT_TRUE(calls("End"));
    ASSERT_TRUE(qztest::eventually([&] { return !windowsTitled("Error Exit").empty(); }, 30000));
    EXPECT_EQ(std::vector<std::string>{}, told("exit", 0));
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, "Error Exit", XK_Return));
    EXPECT_EQ(std::vector<std::string>{"exit procedure 1"}, told("exit"));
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
