// The operator's guide's chapter on how a device gets onto the map, run as
// written: every shell block of the chapter, in order, on the station as
// "make run" brings it up, and its way by hand done with the operator's
// hands. After each block the map shows what the text says it shows: a
// router and two hosts with their pictures, the router red and green again
// by its state traps and then by the linkDown and linkUp a rule set turns
// into state traps; a topology written into the relational store and
// loaded with qztopoconv, whose ids name no object of this station and
// which the Topology Map draws on the objects of its records' names, a
// router and two hosts with their pictures and statuses; and a
// workstation added by hand. What the map shows is read
// through the map API; a screenshot of the operator's display per step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "installed_station.h"
#include "qzguitest.h"
#include "qztest.h"
#include "require.h"
#include "station/map_app.h"
#include "station_topology.h"

namespace {

using installed::kRoot;
using installed::kTools;
using stationtopo::apiStatus;
using stationtopo::kCritical;
using stationtopo::kNormal;

const std::string kChapter = "## How a device gets onto the map";

struct Block {
    std::string step;  // its first line, a comment naming the step
    std::string text;
};

// The chapter's shell blocks ("```sh" ... "```"), up to the next chapter.
std::vector<Block> guideBlocks(const std::string& guide) {
    std::vector<Block> blocks;
    size_t at = guide.find("\n" + kChapter + "\n");
    if (at == std::string::npos) return blocks;
    const size_t end = guide.find("\n## ", at + kChapter.size() + 1);
    const std::string chapter = guide.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (size_t open = chapter.find("\n```sh\n"); open != std::string::npos;
         open = chapter.find("\n```sh\n", open + 1)) {
        const size_t body = open + 7;
        const size_t close = chapter.find("\n```\n", body);
        if (close == std::string::npos) break;
        Block b;
        b.text = chapter.substr(body, close - body + 1);
        b.step = b.text.substr(0, b.text.find('\n'));
        blocks.push_back(b);
    }
    return blocks;
}

// The chapter's section of that heading ("### By hand"), up to the next
// heading.
std::string guideSection(const std::string& guide, const std::string& heading) {
    const size_t at = guide.find("\n" + heading + "\n");
    if (at == std::string::npos) return "";
    const size_t end = guide.find("\n#", at + heading.size() + 1);
    return guide.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Each symbol line of the root submap and below that the map API gives for
// the application named ("" for the operator's own symbols).
std::vector<std::string> shownBy(const std::string& app) {
    std::vector<std::string> out = mapapp::MapApp("probe", "/tmp/xxmap").step("shown " + app);
    if (!out.empty()) out.pop_back();
    return out;
}

// Each symbol line the map API gives for XX Map ("symbol PATH type=T
// status=S"), as the probe application lists them.
std::vector<std::string> shown() {
    std::vector<std::string> out = mapapp::MapApp("probe", "/tmp/xxmap").step("shown XX Map");
    if (!out.empty()) out.pop_back();
    return out;
}

bool showsAll(const std::vector<std::string>& wanted, std::string* last) {
    const std::vector<std::string> lines = shown();
    last->clear();
    for (const std::string& l : lines) *last += l + "\n";
    for (const std::string& w : wanted) {
        bool found = false;
        for (const std::string& l : lines) found = found || l.compare(0, w.size(), w) == 0;
        if (!found) return false;
    }
    return true;
}

// A picture leaves only the corners of the router's diamond in its status
// colour: small patches count too.
constexpr int kSmallPatch = 10;

class DeviceGuide : public ::testing::Test {
protected:
    void TearDown() override {
        hands_.reset();
        installed::stopStation();
    }
    // The station installed and started as "make run" does, the operator's
    // hands on its display.
    void startStation() {
        const qztest::RunResult install =
            qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
        ASSERT_EQ(0, install.exitCode()) << install.out;
        stationtopo::registerProbe();
        const qztest::RunResult start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
        ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
        display_ = installed::operatorDisplay(start.out);
        ASSERT_FALSE(display_.empty()) << start.out;
        hands_.reset(new qzwstation::OperatorInput(display_));
        ASSERT_TRUE(hands_->ok()) << display_;
    }
    void shot(int n, const std::string& step) {
        if (display_.empty()) return;
        std::string name;
        for (char c : step) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, qzgui::artifactDir() + "/DeviceGuide-" + std::to_string(n) +
                                                             name + ".png"));
    }
    std::string display_;
    std::unique_ptr<qzwstation::OperatorInput> hands_;
};

TEST_F(DeviceGuide, TheChaptersCommandsPutARouterAndTwoHostsOnTheMapAndColourTheRouter) {
    const std::vector<Block> blocks = guideBlocks(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/doc/operator.md"));
    ASSERT_FALSE(blocks.empty()) << "no shell block in the chapter \"" << kChapter << "\"";
    // The chapter writes the relational store with SQLite's own client.
    QZTEST_REQUIRE(access("/usr/bin/sqlite3", X_OK) == 0, "sqlite3", "SQLite's command-line client is not installed");

    const std::string gw = "symbol /LAN 1/gw1 type=Connector:Router status=";
    const std::string host1 = "symbol /LAN 1/host1 type=Computer:Workstation status=";
    const std::string host2 = "symbol /LAN 1/host2 type=Computer:Workstation status=";
    const auto gwIs = [&](int status) {
        return [&, status] {
            std::string last;
            EXPECT_TRUE(qztest::eventually([&] { return showsAll({gw + std::to_string(status)}, &last); }, 60000))
                << last << qztest::readFile(kRoot + "/log/dadi.log");
            EXPECT_EQ(status, apiStatus("/LAN 1/gw1"));
            // On the screen: red shows on the LAN's submap while gw1 is
            // critical, and only then.
            if (hands_ == nullptr) return;
            size_t red = 0;
            EXPECT_TRUE(qztest::eventually(
                [&] {
                    red = stationtopo::patchesOn(*hands_, "LAN 1", "red", kSmallPatch).size();
                    return (red > 0) == (status == kCritical);
                },
                30000))
                << red << " red patches on the LAN 1 submap";
        };
    };
    // What the map shows after each step of the chapter, by the step's
    // comment; a step the table does not know fails, so that the test
    // follows the guide.
    const std::map<std::string, std::function<void()>> after = {
        {"# the LAN: a root graph \"LAN 1\", laid out as a star",
         [] { EXPECT_TRUE(qztest::eventually([] { return apiStatus("/LAN 1") >= 0; }, 60000)); }},
        {"# a router and two hosts, each a vertex and a member of the LAN",
         [&] {
             std::string last;
             EXPECT_TRUE(
                 qztest::eventually([&] { return showsAll({gw + "2", host1 + "2", host2 + "2"}, &last); }, 60000))
                 << last;
             // The operator opens the LAN: its three members on the screen.
             qzwstation::Point lan;
             ASSERT_TRUE(qztest::eventually(
                 [&] { return (lan = stationtopo::symbolOn(*hands_, "Root", "LAN 1", "green")).x >= 0; }, 60000))
                 << stationtopo::patchesOn(*hands_, "Root", "green").size() << " green symbols on the root submap";
             hands_->click(lan, 1, 2);
             // The hosts' squares, and the router's diamond round its picture.
             std::vector<qzwstation::Point> members;
             EXPECT_TRUE(qztest::eventually(
                 [&] {
                     members = stationtopo::patchesOn(*hands_, "LAN 1", "green", kSmallPatch);
                     return members.size() >= 3;
                 },
                 60000))
                 << members.size() << " green patches on the LAN 1 submap";
         }},
        {"# gw1 fails", gwIs(kCritical)},
        {"# gw1 is up again", gwIs(kNormal)},
        {"# a router and two hosts in the relational store",
         [] {
             const qztest::RunResult rows = qztest::runProgram(
                 {"/usr/bin/sqlite3", kRoot + "/databases/topology.db", "SELECT label, ip_status FROM nodeclass ORDER BY label"},
                 "", {}, 60000);
             EXPECT_EQ("gw2|4\nhost3|2\nhost4|2\n", rows.out) << rows.err;
         }},
        {"# loaded into the topology store",
         [&] {
             // qztopmd serves the loaded records, whose ids name no object
             // of this station: the Topology Map draws each on the object
             // of its name, with the type of its system object id (the
             // network by its address) and the status the record holds.
             const std::vector<std::string> wanted = {
                 "symbol /gw2 type=Connector:Router status=" + std::to_string(kCritical),
                 "symbol /host3 type=Computer:Workstation status=" + std::to_string(kNormal),
                 "symbol /host4 type=Computer:Workstation status=" + std::to_string(kNormal),
                 "symbol /lab type=Network:IP Network status=" + std::to_string(kNormal),
             };
             std::vector<std::string> lines;
             const auto showsLoaded = [&] {
                 lines = shownBy("Topology Map");
                 for (const std::string& w : wanted)
                     if (std::none_of(lines.begin(), lines.end(),
                                      [&](const std::string& l) { return l.compare(0, w.size(), w) == 0; }))
                         return false;
                 return true;
             };
             EXPECT_TRUE(qztest::eventually(showsLoaded, 60000))
                 << ::testing::PrintToString(lines) << qztest::readFile(kRoot + "/log/qzw_run.log")
                 << qztest::readFile(kRoot + "/log/qztopmd.log");
             // Every symbol was made: the map program's log has no refusal.
             const std::string refused = "topomap: not every symbol of the topology was created";
             EXPECT_EQ(std::string::npos, qztest::readFile(kRoot + "/log/qzw_run.log").find(refused))
                 << qztest::readFile(kRoot + "/log/qzw_run.log");
             // The object database holds the objects, by the names the
             // guide gives, as qzobjprint lists them.
             const qztest::RunResult printed = installed::tool("qzobjprint", {});
             EXPECT_EQ(0, printed.exitCode()) << printed.err;
             const auto holds = [&](const std::string& field, const std::string& value) {
                 std::istringstream all(printed.out);
                 for (std::string l; std::getline(all, l);)
                     if (l.find("\t" + field + " ") != std::string::npos &&
                         l.find("\t\"" + value + "\"") != std::string::npos)
                         return true;
                 return false;
             };
             for (const char* host : {"gw2", "host3", "host4"})
                 EXPECT_TRUE(holds("IP Hostname", host)) << host << "\n" << printed.out;
             EXPECT_TRUE(holds("IP Network Name", "lab")) << printed.out;
         }},
        {"# a rule set that colours a device by its linkDown and linkUp traps",
         [] {
             EXPECT_TRUE(qztest::eventually(
                 [] { return qztest::readFile(kRoot + "/log/zrcorrd.log").find("rule set linkstate.rs running") !=
                             std::string::npos; },
                 30000))
                 << qztest::readFile(kRoot + "/log/zrcorrd.log");
         }},
        {"# gw1's link goes down", gwIs(kCritical)},
        {"# gw1's link is up again", gwIs(kNormal)},
    };

    startStation();
    ASSERT_FALSE(HasFatalFailure());
    // As the chapter says: dadi takes topology traps once it has subscribed.
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kRoot + "/log/dadi.log").find("topology traps from trapd: subscribed") !=
                    std::string::npos; },
        60000))
        << qztest::readFile(kRoot + "/log/dadi.log");

    int n = 0;
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.step);
        auto check = after.find(b.step);
        ASSERT_NE(after.end(), check) << "a step of the chapter this test does not know:\n" << b.text;
        const qztest::RunResult r = qztest::runProgram({"/bin/sh", "-e", "-c", b.text}, "", {}, 60000);
        ASSERT_EQ(0, r.exitCode()) << b.text << r.out << r.err;
        check->second();
        shot(++n, b.step);
        if (HasFailure()) break;
    }
    if (HasFailure()) return;
    EXPECT_EQ(after.size(), blocks.size()) << "every step of the table is in the chapter";
}

// The operator's hand, as the chapter's "By hand" tells it: Edit, Add
// Object..., a type of the palette dragged onto the home submap, the label
// and the selection name typed into the box that opens, OK. The object is
// in the object database under its selection name and its symbol on the
// map with the type's picture, in the colour the guide gives it.
TEST_F(DeviceGuide, ByHandTheOperatorPutsAWorkstationOnTheMap) {
    std::string byHand =
        guideSection(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/doc/operator.md"), "### By hand");
    std::replace(byHand.begin(), byHand.end(), '\n', ' ');
    ASSERT_FALSE(byHand.empty()) << "no section \"### By hand\" in the chapter \"" << kChapter << "\"";
    // What the hands do below, as the section names it.
    for (const char* said : {"Edit, Add Object", "Add Object : Palette", "Computer", "Workstation",
                             "Ctrl and button 2", "\"Add Object\"", "Label", "Selection Name", "OK", "isNode TRUE", "Unknown"})
        EXPECT_NE(std::string::npos, byHand.find(said)) << "the section does not say \"" << said << "\":\n" << byHand;

    startStation();
    ASSERT_FALSE(HasFatalFailure());
    qzwstation::OperatorInput& h = *hands_;
    const std::string home = "Root";
    const std::string name = "desk1";
    using qzwstation::menuEntryName;
    using qzwstation::menuItemName;
    ASSERT_TRUE(h.chooseMenu(home, {menuEntryName("Edit"), menuItemName("Add Object...")}));
    qzwstation::FoundWidget palette;
    ASSERT_TRUE(h.find("Add Object : Palette", {}, "subClasses", &palette, 30000));
    ASSERT_TRUE(h.moveAside("Add Object : Palette"));
    // The palette's classes in the order of /usr/QZ/symbols/C: the cards,
    // then the computers; each class's types lead with its generic one,
    // then the workstation.
    const int computerClass = 1, workstationType = 1;
    ASSERT_TRUE(qztest::eventually([&] { return h.pickPaletteClass(computerClass); }, 20000));
    qzwstation::FoundWidget drawing;
    ASSERT_TRUE(h.submapDrawing(home, &drawing));
    ASSERT_TRUE(h.dragPaletteType(workstationType, home, {drawing.widget.width / 3, drawing.widget.height / 3}));
    // Its fields scroll where the box is shorter than they are.
    qzwstation::FoundWidget field;
    ASSERT_TRUE(h.reveal("Add Object", "label", &field));
    ASSERT_TRUE(h.typeInto(field, name));
    ASSERT_TRUE(h.reveal("Add Object", "selection_name", &field));
    ASSERT_TRUE(h.typeInto(field, name));
    shot(1, "add-object");
    ASSERT_TRUE(h.clickWidget("Add Object", {}, "ok"));
    ASSERT_TRUE(h.clickWidget("Add Object : Palette", {}, "ok"));

    // The object database: the object under its selection name.
    qztest::RunResult printed;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            printed = installed::tool("qzobjprint", {"-s", name});
            return printed.exitCode() == 0 && printed.out.find(name) != std::string::npos;
        },
        30000))
        << printed.out << printed.err;
    // Its fields: the selection name typed, and the node the computer
    // class makes it.
    const auto fieldShows = [&](const std::string& field, const std::string& value) {
        std::istringstream lines(printed.out);
        for (std::string l; std::getline(lines, l);)
            if (l.find("\t" + field + " ") != std::string::npos && l.find("\t" + value) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_NE(std::string::npos, printed.out.find("OBJECT: ")) << printed.out;
    EXPECT_TRUE(fieldShows("Selection Name", "\"" + name + "\"")) << printed.out;
    EXPECT_TRUE(fieldShows("isNode", "TRUE")) << printed.out;
    // The map: its symbol with the workstation's type, Unknown (1), the
    // status of an object no manager looks after.
    std::vector<std::string> lines;
    const std::string symbol = "symbol /" + name + " type=Computer:Workstation status=1";
    EXPECT_TRUE(qztest::eventually(
        [&] {
            lines = shownBy("");
            for (const std::string& l : lines)
                if (l.compare(0, symbol.size(), symbol) == 0) return true;
            return false;
        },
        30000))
        << ::testing::PrintToString(lines);
    shot(2, "added");
}

}  // namespace
