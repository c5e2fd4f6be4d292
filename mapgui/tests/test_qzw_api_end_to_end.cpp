// The map program's application server end to end: the real program under
// the test's X server with the shipped registration, symbol and bitmap files,
// and small map applications (qzw_test_mapapp, libqzw alone) that it starts
// from their registration files. Each application runs the steps the test
// writes to its command pipe and reports what it sees, in order, to a file
// the test reads; the program's windows are read back over the X server.
#include "station/qzw_station.h"

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "station/map_app.h"
#include "station/widget_probe.h"

namespace {

using namespace qzwstation;

const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const std::string kAppDir = "/tmp/mapapp";
const std::string kProduct = "COPYRIGHT INFORMATION";
// The product information window goes at once rather than after its
// twenty seconds, so that the screenshots show the map.
const std::string kResources = "/tmp/qzw-resources";

using mapapp::MapApp;
using mapapp::startsWith;

// The value of "key=" in a report line, up to the next blank.
std::string field(const std::string& line, const std::string& key) {
    const std::string mark = " " + key + "=";
    const size_t at = line.find(mark);
    if (at == std::string::npos) return "";
    const size_t from = at + mark.size();
    return line.substr(from, line.find(' ', from) - from);
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string part; std::getline(in, part, by);) out.push_back(part);
    return out;
}

// The event kind of a report line, 0 for other lines.
int eventKind(const std::string& line) { return startsWith(line, "event ") ? atoi(line.c_str() + 6) : 0; }

class ApiStation : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        // The station's install step has put the shipped files in place.
        ASSERT_EQ(0, access("/usr/QZ/registration/C/mapprogram", R_OK));
        ASSERT_EQ(0, mkdir(kAppDir.c_str(), 0755)) << strerror(errno);
        qztest::writeFile(kResources, "*productInfoCloseTime: 1\n");
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZW_TEST_MAPAPP_DIR) + ":" + savedPath_).c_str(), 1);
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& name : started_)
                std::fprintf(stderr, "--- application %s\n%s", name.c_str(), MapApp(name).dump().c_str());
        }
        probe_.reset();
        setenv("PATH", savedPath_.c_str(), 1);
        Operator::TearDown();
    }

    // The registration fixtures of the applications the program is to start.
    void registerApps(const std::vector<std::string>& files, const std::vector<std::string>& names) {
        for (const std::string& f : files)
            qztest::writeFile("/usr/QZ/registration/C/" + f,
                              qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/mapapp/" + f));
        started_.insert(started_.end(), names.begin(), names.end());
    }

    ::testing::AssertionResult startProgram() {
        ::testing::AssertionResult started =
            startAndLogIn({}, "alice,ops", kPassword,
                          {"XENVIRONMENT=" + kResources});
        if (!started) return started;
        if (!errEventually(kReport)) return ::testing::AssertionFailure() << "no report in\n" << err();
        return ::testing::AssertionSuccess();
    }

    // Ends the program with SIGUSR1 (a normal end); its wait status.
    int endProgram() {
        kill(program_->pid(), SIGUSR1);
        return program_->wait(90000);
    }

    std::vector<RemoteShell> shells() {
        if (!probe_) probe_.reset(new WidgetProbe(xvfb_.display()));
        std::vector<RemoteShell> all = probe_->viewableShells();
        all.erase(std::remove_if(all.begin(), all.end(), [](const RemoteShell& s) { return s.title == kProduct; }),
                  all.end());
        return all;
    }

    std::unique_ptr<WidgetProbe> probe_;
    std::vector<std::string> started_;
    std::string savedPath_;
};

// The entries of a report's list ("objects=2/1/1,3/1/1"), each split at "/".
// A list runs to the next " key=" or the line's end (labels may hold blanks).
std::vector<std::vector<std::string>> entries(const std::string& line, const std::string& key) {
    std::vector<std::vector<std::string>> out;
    const std::string mark = " " + key + "=";
    const size_t at = line.find(mark);
    if (at == std::string::npos) return out;
    const size_t from = at + mark.size();
    size_t end = from;
    for (; end < line.size(); ++end) {
        if (line[end] != ' ') continue;
        size_t k = end + 1;
        while (k < line.size() && islower(static_cast<unsigned char>(line[k]))) ++k;
        if (k > end + 1 && k < line.size() && line[k] == '=') break;
    }
    for (const std::string& e : split(line.substr(from, end - from), ',')) out.push_back(split(e, '/'));
    return out;
}

std::vector<int> kindsOf(const std::vector<std::string>& lines) {
    std::vector<int> out;
    for (const std::string& l : lines)
        if (int k = eventKind(l)) out.push_back(k);
    return out;
}

std::string eventOf(const std::vector<std::string>& lines, int kind) {
    for (const std::string& l : lines)
        if (eventKind(l) == kind) return l;
    return "";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// What the registry's messages look like: the parser's blocks with file and
// line, and the loader's reports of applications it could not take.
const char* const kRegistryMarks[] = {"File: ",     "Line: ",    "Error: ",   "Warning: ", "====",
                                      "undefined", "Cannot find application", "syntax error"};

TEST_F(ApiStation, WithTheShippedFilesAloneTheProgramWritesNoRegistrationMessage) {
    ASSERT_TRUE(startProgram());
    // The pause interval the station sets, then the usual report: nothing
    // else, on the standard error or the terminal.
    EXPECT_EQ("qzw: pause interval reset to 1000\n" + kReport, err());
    const std::string log = qztest::readFile(kLogFile);
    for (const char* mark : kRegistryMarks) {
        EXPECT_FALSE(contains(err(), mark)) << mark;
        EXPECT_FALSE(contains(program_->transcript(), mark)) << mark << "\n" << program_->transcript();
        EXPECT_FALSE(contains(log, mark)) << mark << "\n" << log;
    }
    const int status = endProgram();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// The same start with one file of a mistake beside the shipped ones: the
// registry does read the directories, and says so with file and line.
TEST_F(ApiStation, AFileWithAMistakeBesideTheShippedOnesIsReportedWithItsFileAndLine) {
    struct Case {
        const char* fixture;
        const char* installedAs;
        const char* message;
    } cases[] = {
        {"e2e_broken.reg", "/usr/QZ/registration/C/e2e_broken.reg",
         "File: /usr/QZ/registration/C/e2e_broken.reg\nLine: 6\nError: syntax error\n"},
        {"e2e_broken.sym", "/usr/QZ/symbols/C/e2e_broken",
         "File: /usr/QZ/symbols/C/e2e_broken\nLine: 4\nError: syntax error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        qztest::writeFile(c.installedAs, qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/mapapp/" + c.fixture));
        ASSERT_TRUE(startProgram());
        EXPECT_TRUE(contains(err(), c.message)) << err();
        EXPECT_TRUE(contains(err(), kReport)) << err();
        const int status = endProgram();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(0, WEXITSTATUS(status));
        unlink(c.installedAs);
    }
    // Nothing of the application with the mistake was started.
    EXPECT_TRUE(qztest::readFile(kAppDir + "/broken.log").empty());
}

// The program's main windows on the screen that show the submap of that
// title (each main window is titled with its submap's name).
const RemoteShell* mainTitled(const std::vector<RemoteShell>& shells, const std::string& title) {
    for (const RemoteShell& s : shells)
        if (s.title == title && findWidget(s, {}, "mainWindowPaned") != nullptr) return &s;
    return nullptr;
}

// The icons of a main window's strips ("boxHouse" is a strip's icon row).
std::vector<std::string> stripIcons(const RemoteShell& shell) {
    std::vector<std::string> out;
    for (const RemoteWidget& house : shell.widgets)
        if (house.name == "boxHouse" && onScreen(house))
            for (const RemoteWidget* icon : childrenOf(shell, house))
                if (onScreen(*icon)) out.push_back(icon->name);
    return out;
}

// Without a window manager the program's windows all open at the top left,
// over each other: the one to be looked at is put on top (the program
// redraws it when the expose reaches it).
void raiseWindow(const std::string& display, Window w) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return;
    XRaiseWindow(dpy, w);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// The symbols a submap's drawing shows in a status colour: patches of at
// least 100 joined pixels of that colour.
int patchesOf(const std::string& display, const RemoteWidget& map, const char* colour) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return -1;
    int patches = 0;
    XColor exact{}, shown{};
    XImage* image = nullptr;
    if (XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), colour, &shown, &exact) != 0)
        image = XGetImage(dpy, map.window, 0, 0, static_cast<unsigned>(map.width), static_cast<unsigned>(map.height),
                          AllPlanes, ZPixmap);
    if (image == nullptr) {
        XCloseDisplay(dpy);
        return -1;
    }
    std::vector<char> seen(static_cast<size_t>(map.width * map.height), 0);
    auto at = [&](int x, int y) -> char& { return seen[static_cast<size_t>(y * map.width + x)]; };
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            if (at(x, y) || XGetPixel(image, x, y) != shown.pixel) continue;
            int pixels = 0;
            std::vector<std::pair<int, int>> todo{{x, y}};
            at(x, y) = 1;
            while (!todo.empty()) {
                const std::pair<int, int> p = todo.back();
                todo.pop_back();
                ++pixels;
                const std::pair<int, int> next[] = {
                    {p.first + 1, p.second}, {p.first - 1, p.second}, {p.first, p.second + 1}, {p.first, p.second - 1}};
                for (const auto& n : next) {
                    if (n.first < 0 || n.second < 0 || n.first >= map.width || n.second >= map.height) continue;
                    if (at(n.first, n.second) || XGetPixel(image, n.first, n.second) != shown.pixel) continue;
                    at(n.first, n.second) = 1;
                    todo.push_back(n);
                }
            }
            if (pixels >= 100) ++patches;
        }
    XDestroyImage(image);
    XCloseDisplay(dpy);
    return patches;
}

const RemoteWidget* mapOf(const RemoteShell& main) { return findWidget(main, {"ViewNode", "frame", "mapSW"}, "map"); }

pid_t parentOf(pid_t pid) {
    const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos ? -1 : atoi(stat.c_str() + paren + 4);
}

TEST_F(ApiStation, AnApplicationStartedFromItsRegistrationBuildsOnTheMapAndHearsEachChangeInOrder) {
    registerApps({"e2e_builder.reg"}, {"builder"});
    ASSERT_TRUE(startProgram());
    MapApp builder("builder");
    ASSERT_TRUE(builder.waitFor("ready")) << err();
    // Started by the program itself (its shell execs the command), joined
    // and registered before it took any step.
    const std::vector<std::string> init = builder.matching("init ");
    ASSERT_EQ(1u, init.size());
    EXPECT_EQ("0", field(init[0], "rc")) << init[0];
    EXPECT_EQ(program_->pid(), parentOf(atoi(field(init[0], "pid").c_str())));
    EXPECT_TRUE(builder.has("map name=default root=1"));
    EXPECT_TRUE(builder.has("done listen ok"));

    // One create request: icons by object id and by name binding, a
    // connection by the places of its ends in the request, an icon on the
    // child submap of the first object (made by the request).
    const std::vector<std::string> batch = builder.step("create");
    ASSERT_FALSE(batch.empty()) << builder.dump();
    const std::string& created = batch.front();
    ASSERT_TRUE(startsWith(created, "create rc=0 err=0 ")) << created;
    const auto ids = entries(created, "ids");
    const auto objects = entries(created, "objects");
    ASSERT_EQ(4u, ids.size()) << created;
    ASSERT_EQ(4u, objects.size()) << created;
    for (const auto& id : ids) {
        EXPECT_NE("0", id[0]) << created;
        EXPECT_EQ("0", id[1]) << created;
    }
    // The batch's events as the map gives them: objects, submaps, symbols,
    // the capabilities the new symbols gave their objects, then the status
    // changes they caused.
    EXPECT_EQ((std::vector<int>{18, 19, 17, 28, 27, 25}), kindsOf(batch)) << joined(batch);
    const auto newObjects = entries(eventOf(batch, 18), "objects");
    ASSERT_EQ(4u, newObjects.size()) << joined(batch);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(objects[i][0], newObjects[i][0]) << joined(batch);
    const auto submaps = entries(eventOf(batch, 19), "submaps");
    ASSERT_EQ(1u, submaps.size()) << joined(batch);
    EXPECT_EQ(objects[0][0], submaps[0][1]) << "the first object's child submap";
    EXPECT_EQ("e2e-alpha", submaps[0][2]) << "named after its object";
    const auto symbols = entries(eventOf(batch, 17), "symbols");
    ASSERT_EQ(4u, symbols.size()) << joined(batch);
    struct Made {
        const char* label;
        const char* variety;
        bool onChildSubmap;
    } made[] = {{"alpha", "1", false}, {"beta", "1", false}, {"link", "2", false}, {"gamma", "1", true}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(made[i].label);
        EXPECT_EQ(ids[i][0], symbols[i][0]);
        EXPECT_EQ(objects[i][0], symbols[i][1]);
        EXPECT_EQ(made[i].onChildSubmap ? submaps[0][0] : "1", symbols[i][2]);
        EXPECT_EQ(made[i].label, symbols[i][3]);
        EXPECT_EQ(made[i].variety, symbols[i][5]);
    }
    // Only the two created with the type's capabilities, with them.
    const auto capabilities = entries(eventOf(batch, 28), "objects");
    ASSERT_EQ(2u, capabilities.size()) << joined(batch);
    EXPECT_EQ(objects[0][0], capabilities[0][0]);
    EXPECT_TRUE(capabilities[0].size() > 3 && contains(capabilities[0][3], "isBusSegment")) << joined(batch);
    EXPECT_EQ(objects[1][0], capabilities[1][0]);
    EXPECT_TRUE(capabilities[1].size() > 3 && contains(capabilities[1][3], "isNode")) << joined(batch);
    // The normal icon on the child submap makes its parent's compound status
    // normal, and so the status of the parent's compound-source icon.
    const auto compound = entries(eventOf(batch, 27), "objects");
    ASSERT_EQ(1u, compound.size()) << joined(batch);
    EXPECT_EQ(objects[0][0], compound[0][0]);
    EXPECT_EQ("2", compound[0][2]);
    const auto followed = entries(eventOf(batch, 25), "symbols");
    ASSERT_EQ(1u, followed.size()) << joined(batch);
    EXPECT_EQ(ids[0][0], followed[0][0]);
    EXPECT_EQ("2", followed[0][4]);

    // Labels, and statuses each with the events it brings.
    for (const char* step : {"label 0 Alpha Router", "label 1 Beta Host"}) {
        const std::vector<std::string> got = builder.step(step);
        ASSERT_FALSE(got.empty()) << step;
        EXPECT_EQ("done label rc=0 err=0", got.back());
        EXPECT_TRUE(kindsOf(got).empty()) << joined(got);
    }
    struct StatusCase {
        const char* step;
        std::vector<int> kinds;
        std::vector<std::string> expected;   // "kind what" for each listed entry: symbol or object index, value
    } statusCases[] = {
        // A symbol-source icon on the root submap: only its own status.
        {"status 1 4", {25}, {"25 1 4"}},
        // The object of a symbol-source icon: the object alone.
        {"objstatus 1 3", {26}, {"26 1 3"}},
        // An icon of the child submap turns critical: the parent's compound
        // status follows, and with it the parent's compound-source icon.
        {"status 3 4", {27, 25}, {"27 0 4", "25 3 4", "25 0 4"}},
    };
    for (const StatusCase& c : statusCases) {
        SCOPED_TRACE(c.step);
        const std::vector<std::string> got = builder.step(c.step);
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(contains(got.back(), "rc=0 err=0")) << got.back();
        EXPECT_EQ(c.kinds, kindsOf(got)) << joined(got);
        std::vector<std::string> seen;
        for (const std::string& l : got) {
            const int kind = eventKind(l);
            if (kind == 25)
                for (const auto& e : entries(l, "symbols"))
                    for (size_t i = 0; i < 4; ++i)
                        if (e[0] == ids[i][0]) seen.push_back("25 " + std::to_string(i) + " " + e[4]);
            if (kind == 26 || kind == 27)
                for (const auto& e : entries(l, "objects"))
                    for (size_t i = 0; i < 4; ++i)
                        if (e[0] == objects[i][0])
                            seen.push_back(std::to_string(kind) + " " + std::to_string(i) + " " +
                                           (kind == 26 ? e[1] : e[2]));
        }
        EXPECT_EQ(c.expected, seen) << joined(got);
    }
    // The map holds what was set.
    struct Held {
        const char* step;
        const char* label;
        const char* status;
    } held[] = {{"symbol 0", "Alpha Router", "4"}, {"symbol 1", "Beta Host", "4"}, {"symbol 3", "gamma", "4"}};
    for (const Held& h : held) {
        const std::vector<std::string> got = builder.step(h.step);
        ASSERT_FALSE(got.empty()) << h.step;
        const auto symbol = entries(got.back(), "symbol");
        ASSERT_EQ(1u, symbol.size()) << got.back();
        EXPECT_EQ(h.label, symbol[0][3]) << got.back();
        EXPECT_EQ(h.status, symbol[0][4]) << got.back();
    }

    // On the screen: the root submap's window alone; the new child submap
    // has no window yet, so neither a strip nor the navigation tree shows it.
    std::vector<RemoteShell> now;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            if (!probe_) probe_.reset(new WidgetProbe(xvfb_.display()));
            const std::vector<RemoteShell> all = probe_->viewableShells();
            const bool productShown = std::any_of(all.begin(), all.end(),
                                                  [](const RemoteShell& s) { return s.title == kProduct; });
            return !productShown && mainTitled(now = shells(), "Root") != nullptr;
        },
        30000))
        << describeShells(now, {});
    const RemoteShell* rootShell = mainTitled(now, "Root");
    ASSERT_NE(nullptr, rootShell);
    const RemoteWidget* rootMap = mapOf(*rootShell);
    ASSERT_NE(nullptr, rootMap) << describeShells(now, {});
    raiseWindow(xvfb_.display(), rootShell->window);
    // Both icons of the root submap are drawn critical now, none normal.
    EXPECT_TRUE(qztest::eventually([&] { return patchesOf(xvfb_.display(), *rootMap, "red") == 2; }, 30000));
    EXPECT_EQ(0, patchesOf(xvfb_.display(), *rootMap, "green"));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/api-end-to-end-labels.png"));
    EXPECT_EQ(nullptr, mainTitled(now, "e2e-alpha")) << describeShells(now, {});
    if (const RemoteShell* root = mainTitled(now, "Root")) {
        EXPECT_TRUE(stripIcons(*root).empty()) << describeShells(now, {});
    }

    // Highlighting the object of the icon on the child submap, which no
    // window shows, brings that submap into view: a main window of its own,
    // the root in its ancestors' strip, the child in the root's strip.
    std::vector<std::string> got = builder.step("shown 3");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("done shown submap=" + submaps[0][0] + " displayed=0", got.back());
    got = builder.step("highlight 3");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("done highlight rc=0 err=0", got.back());
    got = builder.step("shown 3");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("done shown submap=" + submaps[0][0] + " displayed=1", got.back());
    const bool inView = qztest::eventually(
        [&] {
            now = shells();
            const RemoteShell* child = mainTitled(now, "e2e-alpha");
            const RemoteShell* root = mainTitled(now, "Root");
            return child != nullptr && root != nullptr && stripIcons(*child) == std::vector<std::string>{"Root"} &&
                   stripIcons(*root) == std::vector<std::string>{"e2e-alpha"};
        },
        30000);
    ASSERT_TRUE(inView) << describeShells(now, {});
    const RemoteShell* childShell = mainTitled(now, "e2e-alpha");
    const RemoteWidget* childMap = mapOf(*childShell);
    ASSERT_NE(nullptr, childMap) << describeShells(now, {});
    raiseWindow(xvfb_.display(), childShell->window);
    EXPECT_TRUE(qztest::eventually([&] { return patchesOf(xvfb_.display(), *childMap, "red") == 1; }, 30000))
        << "the critical icon on the child submap";
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/api-end-to-end-highlight.png"));

    // A normal end tells the application, whose session then ends.
    const int status = endProgram();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
    ASSERT_TRUE(builder.waitFor("session over"));
    const std::vector<std::string> last = builder.lines();
    EXPECT_EQ("event 1 normal=1", last[last.size() - 2]);
}

TEST_F(ApiStation, AMapCloseAcknowledgedWithTwoTimesTakesTheEarlierOne) {
    registerApps({"e2e_closer_a.reg", "e2e_closer_b.reg"}, {"closer-a", "closer-b"});
    ASSERT_TRUE(startProgram());
    MapApp a("closer-a"), b("closer-b");
    ASSERT_TRUE(a.waitFor("ready")) << err();
    ASSERT_TRUE(b.waitFor("ready")) << err();
    std::vector<std::string> got = a.step("mapinfo");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("0", field(got.back(), "lastclosed")) << "a new map was never closed: " << got.back();

    // A normal end (SIGUSR1) closes the map: both applications are asked.
    // The first answers 200 at once; the program still waits for the
    // second, a busy one whose answer of 100 comes seconds later (well after
    // the program's half-second clean-up of its children has run again) and
    // finds the map still closing.
    kill(program_->pid(), SIGUSR1);
    for (const MapApp* app : {&a, &b}) {
        SCOPED_TRACE(app->name());
        ASSERT_TRUE(app->waitFor("event 4 ")) << app->dump() << err();
        const std::vector<std::string> close = app->matching("event 4 ");
        ASSERT_EQ(1u, close.size()) << app->dump();
        EXPECT_EQ("default", field(close[0], "map"));
        EXPECT_NE("0", field(close[0], "time"));
    }
    ASSERT_TRUE(a.waitFor("ackclose ")) << a.dump();
    EXPECT_EQ((std::vector<std::string>{"ackclose time=200 rc=0 err=0"}), a.matching("ackclose "));
    ASSERT_EQ(-1, program_->wait(2000)) << "the program ended before the second application answered its close";
    got = b.step("ack 100");
    ASSERT_FALSE(got.empty()) << b.dump();
    EXPECT_EQ("done ack rc=0 err=0", got.back());
    const int status = program_->wait(90000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
    for (const MapApp* app : {&a, &b}) {
        SCOPED_TRACE(app->name());
        ASSERT_TRUE(app->waitFor("session over"));
        // The close came before the end of the session.
        const std::vector<std::string> all = app->lines();
        const auto closeAt = std::find_if(all.begin(), all.end(), [](const std::string& l) { return eventKind(l) == 4; });
        const auto endAt = std::find(all.begin(), all.end(), "event 1 normal=1");
        EXPECT_LT(closeAt, endAt) << app->dump();
    }

    // The map keeps the earlier of the two times as its close time: the
    // next run reports it.
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(qztest::eventually([&] { return a.matching("ready").size() == 2; }, 60000)) << a.dump();
    got = a.step("mapinfo");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("100", field(got.back(), "lastclosed")) << got.back();
}

TEST_F(ApiStation, EachInstanceHearsEachEventAndAlertsHelpAndActionsReachOnlyTheirTakers) {
    registerApps({"e2e_builder.reg", "e2e_twin.reg", "e2e_shared.reg", "e2e_late.reg"},
                 {"builder", "twin-1", "twin-2", "shared", "late"});
    ASSERT_TRUE(startProgram());
    MapApp builder("builder"), first("twin-1"), second("twin-2"), shared("shared"), late("late");
    for (const MapApp* app : {&builder, &first, &shared}) ASSERT_TRUE(app->waitFor("ready")) << app->name();
    // The twin's action starts its second process.
    std::vector<std::string> got = builder.step("do E2E_Twin Second");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("done do rc=0 err=0", got.back());
    ASSERT_TRUE(second.waitFor("ready")) << err();

    // One create request: the application that runs twice hears it twice,
    // once in each of its processes.
    got = builder.step("create");
    ASSERT_FALSE(got.empty());
    ASSERT_TRUE(startsWith(got.front(), "create rc=0")) << got.front();
    for (const MapApp* twin : {&first, &second})
        ASSERT_TRUE(qztest::eventually([&] { return twin->has("event 17 "); }, 30000)) << twin->name();

    // Alerts, help requests and an action on the running shared command.
    got = builder.step("alert 77 hello all");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("done alert rc=0 err=0", got.back());
    got = builder.step("showhelp 2 topic-x");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("done showhelp rc=0 err=0", got.back());
    got = builder.step("do E2E_Shared Poke");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("done do rc=0 err=0", got.back());
    ASSERT_TRUE(shared.waitFor("action ")) << shared.dump();

    // An action on a shared command that is not running starts it; the
    // action waits for the new process to connect and then reaches it, and
    // the next one reaches the same process.
    for (int i = 0; i < 2; ++i) {
        got = builder.step("do E2E_Late Wake");
        ASSERT_FALSE(got.empty());
        EXPECT_EQ("done do rc=0 err=0", got.back());
        ASSERT_TRUE(qztest::eventually([&] { return late.matching("action ").size() == static_cast<size_t>(i + 1); },
                                       30000))
            << late.dump() << err();
    }
    EXPECT_EQ((std::vector<std::string>(2, "action Wake item=(null) selected=0 argc=2 -y woken")),
              late.matching("action "));
    EXPECT_EQ(1u, late.matching("init ").size()) << late.dump();

    // Every process is asked once more to report, so that whatever the
    // program sent before has reached its report.
    for (MapApp* app : {&builder, &first, &second, &shared, &late})
        ASSERT_FALSE(app->step("mapinfo").empty()) << app->name();
    struct Reached {
        const char* what;
        const char* line;
        std::vector<const MapApp*> takers;
    } reached[] = {
        {"the create batch's symbols", "event 17 ", {&builder, &first, &second}},
        {"the alert", "alert 77 from=E2E Builder text=hello all", {&first}},
        {"the help request", "help 2 from=E2E Builder topic=topic-x", {&shared}},
        {"the action", "action Poke item=(null) selected=0 argc=2 -x poked", {&shared}},
    };
    for (const Reached& r : reached) {
        SCOPED_TRACE(r.what);
        for (const MapApp* app : {&builder, &first, &second, &shared, &late}) {
            const bool taker = std::find(r.takers.begin(), r.takers.end(), app) != r.takers.end();
            std::vector<std::string> seen;
            for (const std::string& l : app->lines())
                if (startsWith(l, r.line) || (startsWith(r.line, "event ") && eventKind(l) == eventKind(r.line)))
                    seen.push_back(l);
            EXPECT_EQ(taker ? 1u : 0u, seen.size()) << app->name() << "\n" << app->dump();
        }
    }
    // The shared command took the action in its running process: no second
    // one was started.
    EXPECT_EQ(1u, shared.matching("init ").size()) << shared.dump();
    EXPECT_EQ(1u, first.matching("init ").size());
    EXPECT_EQ(1u, second.matching("init ").size());

    // A normal end reaches every process that asked for it, the one the
    // action started too, and ends every session.
    const int status = endProgram();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
    struct End {
        const MapApp* app;
        size_t told;
    } ends[] = {{&builder, 1}, {&first, 1}, {&second, 1}, {&shared, 0}, {&late, 0}};
    for (const End& e : ends) {
        SCOPED_TRACE(e.app->name());
        ASSERT_TRUE(e.app->waitFor("session over")) << e.app->dump();
        EXPECT_EQ(e.told, e.app->matching("event 1 normal=1").size()) << e.app->dump();
    }
}

}  // namespace
