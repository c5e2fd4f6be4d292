// dispzak and corrstatshow as the map program runs them: on the station as
// the install steps leave it, their registrations giving the Events menu its
// entries, the nodes made and highlighted on the real map by a small map
// application and selected through the Edit menu. dispzak asks the event
// console's dump command (the stand-in, answering from the trap log) for the
// events of the selected nodes' first interfaces (a vertex's address on its
// protocol, else a node's own address, when it has no interface list, a
// node with none left out), and shows them
// in the application monitor (the stand-in); corrstatshow shows the
// selected node's correlation state in the real xnote. dispzak ends with
// its window, its result removed, and the next query starts it again; the
// session's end ends it and its window.
#include "menus_stage.h"
#include "qzguitest_placed.h"

#include <X11/Xutil.h>

#include <dirent.h>

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kHostsLog = "/tmp/corrtools-hosts.log";

std::string logLine(long long when, const std::string& host, const std::string& text) {
    char line[512];
    std::snprintf(line, sizeof line, "%10lld %2d %-24.24s %s a %s", when, 1, "Tue Dec 29 10:00:00 2026",
                  host.c_str(), text.c_str());
    return line;
}

// The command lines of the processes running now, by pid.
std::vector<std::pair<pid_t, std::string>> processes() {
    std::vector<std::pair<pid_t, std::string>> out;
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
        if (pid <= 0) continue;
        const std::string all = qztest::commandLineOf(pid);
        if (!all.empty()) out.emplace_back(pid, all);
    }
    if (d) closedir(d);
    return out;
}

pid_t runningAs(const std::string& prefix) {
    for (const auto& p : processes())
        if (p.second.compare(0, prefix.size(), prefix) == 0) return p.first;
    return -1;
}

// Whether a result directory of dispzak's is left in the station's
// temporary directory.
bool resultLeft() {
    DIR* tmp = opendir("/usr/QZ/tmp");
    bool left = false;
    while (dirent* e = tmp ? readdir(tmp) : nullptr)
        left = left || std::string(e->d_name).compare(0, 8, "dispzak.") == 0;
    if (tmp) closedir(tmp);
    return left;
}

class ToolsOnTheMap : public MenuStation {
protected:
    // The map application's objects (see its head comment).
    virtual std::string objects() const = 0;
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        // The tools find the console's commands where the station keeps them.
        setenv("PATH", ("/usr/QZ/bin:" + std::string(getenv("PATH"))).c_str(), 1);
        for (const char* script : {"47-xxmap-fields.sh", "58-correlation-fields.sh", "59-filter-editor.sh"}) {
            qztest::RunResult r = qztest::runProgram(
                {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + script}, "", {"PREFIX=/usr/QZ"});
            ASSERT_EQ(0, r.exitCode()) << script << r.out << r.err;
        }
        for (const char* d : {"/usr/QZ/log", "/usr/QZ/tmp"}) mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/log/trapd.log", logLine(1, "10.1.2.3", "gw1 went down") + "\n" +
                                                       logLine(2, "10.9.9.9", "another node") + "\n" +
                                                       logLine(3, "10.1.2.4", "router2 came back") + "\n" +
                                                       logLine(4, "10.1.2.5", "sw3 port 2 down") + "\n" +
                                                       logLine(5, "10.1.2.6", "gw4 link down") + "\n" +
                                                       logLine(6, "192.168.0.7", "announced gw4") + "\n");
        qztest::writeFile(kRegDir + "corrtoolshosts",
                          "Application \"Tools Test Hosts\"\n{\n    Version \"1.0\";\n    Command -Initial \"" +
                              std::string(CORRTOOLS_MAP_HOSTS) + " " + kHostsLog + " " + objects() + "\";\n}\n");
        ASSERT_TRUE(startProgram());
        ASSERT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(kHostsLog).find("ready\n") != std::string::npos; }, 60000))
            << qztest::readFile(kHostsLog) << err();
        ASSERT_TRUE(chooseIn("Edit", "Select Highlighted")) << describeShells(shells(), {});
    }
    bool chooseIn(const std::string& entry, const std::string& item) {
        return hands_->chooseMenu(kHome, {menuEntryName(entry), menuItemName(item)});
    }
    // Events, Console Events... on the selection, and the text of the
    // window dispzak shows (its output widget in *output).
    ::testing::AssertionResult consoleEvents(FoundWidget* output, std::string* shown) {
        if (!chooseIn("Events", "Console Events...")) return ::testing::AssertionFailure() << describeShells(shells(), {});
        if (!hands_->find("showZakEvents", {}, "output", output, 60000))
            return ::testing::AssertionFailure() << qztest::readFile("/usr/QZ/log/dispzak.log") << err();
        if (!hands_->readText(*output, shown)) return ::testing::AssertionFailure() << "its text cannot be read";
        return ::testing::AssertionSuccess();
    }
};

class DispzakOnTheMap : public ToolsOnTheMap {
    std::string objects() const override {
        // sw3 has no interfaces, only an address of its own, as a device's
        // vertex that its topology trap made. gw4 is a vertex that another
        // host announced, carrying that host's address as its own beside
        // its address on its protocol, the agent of its own traps.
        return "+gw1/if=le0 =gw1:le0/ip=10.1.2.3 +router2/if=qe0 =router2:qe0/ip=10.1.2.4 +bare +sw3/ip=10.1.2.5 "
               "+gw4/ip=192.168.0.7/vertex=ethernet-csmacd:10.1.2.6";
    }
};

TEST_F(DispzakOnTheMap, TheSelectedNodesEventsShowAndItEndsWithItsWindowOrTheSession) {
    FoundWidget output;
    std::string shown;
    ASSERT_TRUE(consoleEvents(&output, &shown));
    EXPECT_NE(shown.find("gw1 went down"), std::string::npos) << shown;
    EXPECT_NE(shown.find("router2 came back"), std::string::npos) << shown;
    EXPECT_NE(shown.find("sw3 port 2 down"), std::string::npos) << shown;
    EXPECT_NE(shown.find("gw4 link down"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("another node"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("announced gw4"), std::string::npos) << shown;
    // dispzak's window opens over the map's window, not at the screen's corner.
    EXPECT_EQ(qzgui::placedOverFaults(input_, "showZakEvents", kHome, false, DisplayWidth(input_, DefaultScreen(input_)),
                                      DisplayHeight(input_, DefaultScreen(input_))),
              std::vector<std::string>{});
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/dispzak-from-map.png");
    // The node without interface list or address is left out of the query;
    // the one with an address of its own is asked for by it, the vertex by
    // its address on its protocol; no server, no -S.
    const std::string log = qztest::readFile("/usr/QZ/log/dispzak.log");
    EXPECT_NE(log.find("origin in ('10.1.2.3','10.1.2.4','10.1.2.5','10.1.2.6') -d"), std::string::npos) << log;
    EXPECT_EQ(log.find(" -S "), std::string::npos) << log;
    const pid_t first = runningAs("dispzak");
    ASSERT_GT(first, 0);
    // The window's OK ends dispzak too: nothing holds the object database
    // open for a window that is gone.
    ASSERT_TRUE(hands_->clickWidget("showZakEvents", {}, "OK"));
    EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(first); }, 30000))
        << "dispzak runs on without its window\n" << qztest::readFile("/usr/QZ/log/dispzak.log");
    EXPECT_FALSE(resultLeft());

    // The next query starts it again; the session's end ends it with its
    // window.
    ASSERT_TRUE(chooseIn("Events", "Console Events...")) << describeShells(shells(), {});
    ASSERT_TRUE(hands_->find("showZakEvents", {}, "output", &output, 60000))
        << qztest::readFile("/usr/QZ/log/dispzak.log") << err();
    const pid_t second = runningAs("dispzak");
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    endRun();
    EXPECT_TRUE(qztest::eventually([&] { return runningAs("dispzak") < 0; }, 20000));
    EXPECT_TRUE(qztest::eventually([&] { return windowsTitled("showZakEvents").empty(); }, 20000));
    EXPECT_FALSE(resultLeft());
}

class DispzakWithoutEvents : public ToolsOnTheMap {
    std::string objects() const override { return "+quiet/ip=10.7.7.7"; }
};

// A node the console holds no event of: the program's name and the
// catalogue's words in qzxnote's box (it has no other), over the map's
// window.
TEST_F(DispzakWithoutEvents, TheNoteSaysSoOverTheMapsWindow) {
    ASSERT_TRUE(chooseIn("Events", "Console Events...")) << describeShells(shells(), {});
    const std::string note = "/usr/QZ/bin/qzxnote ";
    ASSERT_TRUE(qztest::eventually([&] { return runningAs(note) > 0; }, 60000))
        << qztest::readFile("/usr/QZ/log/dispzak.log") << err();
    std::string line;
    for (const auto& p : processes())
        if (p.second.compare(0, note.size(), note) == 0) line = p.second;
    const std::string words = ": No events available for the selected resources";
    ASSERT_GT(line.size(), note.size() + words.size()) << line;
    EXPECT_EQ(words, line.substr(line.size() - words.size())) << line;
    EXPECT_EQ(std::string::npos, line.find("-Info")) << line;
    ASSERT_TRUE(qztest::eventually([&] { return !windowsTitled("Error").empty(); }, 30000));
    EXPECT_EQ(qzgui::placedOverFaults(input_, "Error", kHome, false, DisplayWidth(input_, DefaultScreen(input_)),
                                      DisplayHeight(input_, DefaultScreen(input_))),
              std::vector<std::string>{});
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/dispzak-no-events.png");
}

class DispzakOnTheFailingResources : public ToolsOnTheMap {
    // gw1 as the topology shows it, and the copy of it that the
    // failing-resources application puts on its submap, the one selected.
    std::string objects() const override { return "gw1/if=le0 =gw1:le0/ip=10.1.2.3 +~gw1"; }
};

// A symbol of the failing-resources submap stands for the failing node:
// Events, Console Events... with it selected shows that node's events, the
// same as on the node's own submap, not "No events available".
TEST_F(DispzakOnTheFailingResources, TheCopyOfANodeShowsTheNodesEvents) {
    ASSERT_TRUE(qztest::readFile(kHostsLog).find("copy gw1 ") != std::string::npos) << qztest::readFile(kHostsLog);
    FoundWidget output;
    std::string shown;
    ASSERT_TRUE(consoleEvents(&output, &shown));
    EXPECT_NE(shown.find("gw1 went down"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("another node"), std::string::npos) << shown;
    const std::string log = qztest::readFile("/usr/QZ/log/dispzak.log");
    EXPECT_NE(log.find("origin in ('10.1.2.3') -d"), std::string::npos) << log;
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/dispzak-failing-resources.png");
}

class DispzakOnACopyOfNoNode : public ToolsOnTheMap {
    // A copy whose label names an object that has no symbol of that label
    // and type on the map: gw1's interface, by its selection name, with an
    // address of its own.
    std::string objects() const override { return "=gw1:le0/ip=10.1.2.3 +~gw1:le0"; }
};

// Only a node with a symbol like the copy's is what the copy stands for:
// another object the label happens to name is not asked about, and the
// note says there are no events.
TEST_F(DispzakOnACopyOfNoNode, TheCopyStandsForNothing) {
    ASSERT_TRUE(qztest::readFile(kHostsLog).find("copy gw1:le0 ") != std::string::npos) << qztest::readFile(kHostsLog);
    ASSERT_TRUE(chooseIn("Events", "Console Events...")) << describeShells(shells(), {});
    const std::string note = "/usr/QZ/bin/qzxnote ";
    ASSERT_TRUE(qztest::eventually([&] { return runningAs(note) > 0; }, 60000))
        << qztest::readFile("/usr/QZ/log/dispzak.log") << err();
    const std::string log = qztest::readFile("/usr/QZ/log/dispzak.log");
    EXPECT_EQ(log.find("stands for"), std::string::npos) << log;
    EXPECT_EQ(log.find("origin in"), std::string::npos) << log;
    EXPECT_TRUE(windowsTitled("showZakEvents").empty());
}

class CorrstatshowOnTheMap : public ToolsOnTheMap {
    std::string objects() const override { return "+gw2/corr=Critical_since_10:00 router7/corr=Normal"; }
};

// The state in the beeping xnote on its sky-blue ground, which opens over
// the map's window like every box, not at the screen's corner.
TEST_F(CorrstatshowOnTheMap, TheSelectedNodesStateShowsInXnoteOverTheMapsWindow) {
    ASSERT_TRUE(chooseIn("Events", "Correlation Status...")) << describeShells(shells(), {});
    const std::string note = "/usr/QZ/bin/xnote -bg skyblue";
    ASSERT_TRUE(qztest::eventually([&] { return runningAs(note) > 0; }, 60000)) << err();
    std::string line;
    for (const auto& p : processes())
        if (p.second.compare(0, note.size(), note) == 0) line = p.second;
    EXPECT_EQ(line, note + " The current correlation status is: Critical_since_10:00");
    std::vector<Window> boxes;
    ASSERT_TRUE(qztest::eventually([&] { return !(boxes = windowsTitled("Error")).empty(); }, 30000));
    EXPECT_EQ(qzgui::placedOverFaults(input_, "Error", kHome, false, DisplayWidth(input_, DefaultScreen(input_)),
                                      DisplayHeight(input_, DefaultScreen(input_))),
              std::vector<std::string>{});
    // The box's ground, inside its shadow and clear of its sign and words.
    XColor ground{};
    ASSERT_TRUE(qztest::eventually(
        [&] {
            XImage* at = XGetImage(input_, boxes.back(), 4, 4, 1, 1, AllPlanes, ZPixmap);
            if (at == nullptr) return false;
            ground.pixel = XGetPixel(at, 0, 0);
            XDestroyImage(at);
            XQueryColor(input_, DefaultColormap(input_, DefaultScreen(input_)), &ground);
            return (ground.red >> 8) == 135 && (ground.green >> 8) == 206 && (ground.blue >> 8) == 235;
        },
        20000))
        << "the box's ground is " << (ground.red >> 8) << "," << (ground.green >> 8) << "," << (ground.blue >> 8)
        << ", not skyblue's 135,206,235";
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/corrstatshow-from-map.png");
}

}  // namespace
