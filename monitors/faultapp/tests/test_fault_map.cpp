// xrdfault as the map program starts it, on a station as the install steps
// leave it with alice logged on: the fixture application beside it builds a
// map of three submap levels below "Site" and sets the resources' statuses,
// starts xrdfault's command lines on Site, and reads back through the map
// API what xrdfault put on its submaps. Message boxes are the real qzxnote,
// read through the label probe.
#include "menus_stage.h"
#include "qzguitest_geometry.h"
#include "qzguitest_labels.h"
#include "station/status_area.h"

#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kCases = "Fault Cases";
// The fixture's objects are named "fault-" and their label.
const std::string kDefaultTitle = "fault-Site Failing Resources";

class FaultOnTheMap : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(permit({{"qzw_binary", "x"}, {"xrdfault", "x"}}));
        qztest::RunResult reg = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/78-xrdfault.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, reg.exitCode()) << reg.out << reg.err;
        qztest::writeFile(kRegDir + "fault_cases", qztest::readFile(std::string(FAULT_TEST_DIR) + "/fault_cases.reg"));
        started_.push_back("cases");
        // Each run records its output and status; qzxnote, started by
        // xrdfault, answers the label probe.
        std::string run = "#!/bin/sh\nname=$1\nshift\n";
        for (const std::string& e : qzgui::labelProbeEnv()) run += "export '" + e + "'\n";
        run += "/usr/QZ/bin/xrdfault \"$@\" >/tmp/mapapp/$name.out 2>&1\necho $? >/tmp/mapapp/$name.exit\n";
        qztest::writeFile("/tmp/mapapp/fault-run", run, 0755);
        setenv("PATH", (std::string(FAULT_FIXTURE_DIR) + ":" + getenv("PATH")).c_str(), 1);
    }

    void TearDown() override {
        if (HasFailure())
            for (const char* run : {"plain", "sevens", "hex", "router", "twofields", "none", "dynamic", "liverouters",
                                    "still", "leaf", "nobody"}) {
                const std::string out = qztest::readFile(std::string("/tmp/mapapp/") + run + ".out");
                if (!out.empty()) std::fprintf(stderr, "--- %s\n%s", run, out.c_str());
            }
        MenuStation::TearDown();
    }

    void permit(const std::vector<secpeer::DomainElement>& rights) {
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", rights));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
    }

    // The map open and the fixture built, with the resources' statuses.
    void openFixture(const std::vector<std::pair<std::string, int>>& statuses) {
        ASSERT_TRUE(startProgram());
        ASSERT_TRUE(cases_.waitFor("ready")) << cases_.dump();
        ASSERT_EQ("ok", cases_.step("build")) << cases_.dump();
        ASSERT_EQ("caps=isRouter;", cases_.step("caps router1"));
        for (const auto& s : statuses)
            ASSERT_EQ("0 err=0", cases_.step("status " + s.first + " " + std::to_string(s.second)));
        // Set is not yet shown: under load the map draws a status a while
        // after the request, and a run started before would find the
        // resources as they were. Ready once every symbol of each resource
        // on the fixture's submaps shows the status set.
        std::string now;
        ASSERT_TRUE(qztest::eventually([&] { return statusesShown(statuses, &now); }, 60000)) << now;
    }

    // Whether every symbol of each resource on the fixture's submaps shows
    // the status set; now gets what the submaps list.
    bool statusesShown(const std::vector<std::pair<std::string, int>>& statuses, std::string* now) {
        now->clear();
        std::map<std::string, int> wanted(statuses.begin(), statuses.end());
        std::map<std::string, bool> seen;
        for (const char* submap : {"Site", "Campus", "Building", "router2"}) {
            const std::string listed = cases_.step(std::string("list | ") + submap);
            *now += std::string(submap) + ": " + listed + "\n";
            if (listed.rfind("symbols=", 0) != 0) return false;
            std::istringstream symbols(listed.substr(8));
            // label/status/status source
            for (std::string symbol; std::getline(symbols, symbol, ',');) {
                const size_t slash = symbol.find('/');
                const auto it = wanted.find(symbol.substr(0, slash));
                if (it == wanted.end()) continue;
                if (atoi(symbol.c_str() + slash + 1) != it->second) return false;
                seen[it->first] = true;
            }
        }
        return seen.size() == wanted.size();
    }

    // Starts one of xrdfault's actions on Site.
    void start(const std::string& app, const std::string& action) {
        ASSERT_EQ("0 err=0", cases_.step("run " + app + " | " + action)) << cases_.dump();
    }

    // Whether the symbols of the submap of that name come to read so
    // (label, status, status source); else what it held last.
    ::testing::AssertionResult shows(const std::string& submap, const std::string& wanted, int timeoutMs = 60000) {
        std::string now;
        if (qztest::eventually([&] { return (now = cases_.step("list | " + submap)) == wanted; }, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << submap << " holds " << now << ", not " << wanted;
    }

    // The exit status a run recorded, "" while it runs.
    static std::string exitOf(const std::string& run, int timeoutMs = 60000) {
        std::string status;
        qztest::eventually(
            [&] { return !(status = qztest::readFile("/tmp/mapapp/" + run + ".exit")).empty(); }, timeoutMs);
        return status;
    }

    // The viewable top-level windows of that class; windows that go while
    // they are looked at are passed over.
    std::vector<Window> windowsOfClass(const std::string& name) {
        std::vector<Window> out;
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        for (Window w : topLevelWindows(input_)) {
            XWindowAttributes attrs{};
            XClassHint hint{};
            if (XGetWindowAttributes(input_, w, &attrs) != 0 && attrs.map_state == IsViewable &&
                XGetClassHint(input_, w, &hint) != 0) {
                if (hint.res_class != nullptr && name == hint.res_class) out.push_back(w);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        XSync(input_, False);
        XSetErrorHandler(previous);
        return out;
    }

    // The text of the qzxnote box on the screen, dismissed with its OK.
    std::string answerNote() {
        std::vector<qzgui::LabelBox> labels;
        Window box = 0;
        qztest::eventually(
            [&] {
                const std::vector<Window> notes = windowsOfClass("XRd");
                box = notes.empty() ? 0 : notes.back();
                return box != 0 && qzgui::labelsOf(input_, box, &labels, 5000) && !labels.empty();
            },
            60000);
        // The box's words are whole, and it stands on the operator's screen.
        for (const std::string& f : qzgui::labelFaults(labels)) ADD_FAILURE() << f;
        bool placed = false;
        for (const qzgui::TopLevel& w : qzgui::topLevelWindows(input_)) {
            if (w.client != box) continue;
            placed = true;
            noteTitle_ = w.title;
            EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.width <= 1024 && w.y + w.height <= 768)
                << w.title << " at " << w.x << "," << w.y << " " << w.width << "x" << w.height;
        }
        EXPECT_TRUE(placed) << "the box is no top-level window";
        std::string text;
        for (const qzgui::LabelBox& l : labels) {
            if (l.text != "OK") {
                text += l.text;
                continue;
            }
            // The operator presses OK.
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(input_, box, DefaultRootWindow(input_), l.drawn.x + l.drawn.width / 2,
                                  l.drawn.y + l.drawn.height / 2, &x, &y, &child);
            XRaiseWindow(input_, box);
            XSync(input_, False);
            hands_->click(Point{x, y});
        }
        return text;
    }

    MapApp cases_{"cases"};
    // The title of the box answerNote answered last.
    std::string noteTitle_;
};

// The fixture's statuses: hostA and router1 Critical, hostB Marginal (on two
// levels), hub1 User1, hostC Normal.
const std::vector<std::pair<std::string, int>> kFailing = {
    {"hostA", 4}, {"router1", 4}, {"hostB", 3}, {"hub1", 7}, {"hostC", 2}};

TEST_F(FaultOnTheMap, TheCriteriaPickTheResourcesAndEachRunEndsWithItsSubmap) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    struct Case {
        const char* run;
        std::string title;
        std::string symbols;   // the map's order: the walk's, depth first
    } cases[] = {
        // Default criteria, Marginal and Critical; hostB once, from the
        // deepest submap; Building's submap leads back to Campus and the
        // walk ends there.
        {"plain", kDefaultTitle, "symbols=hostB/3/1,hostA/4/1,router1/4/1"},
        // One -s replaces the defaults.
        {"sevens", "Sevens", "symbols=hub1/7/1"},
        {"hex", kDefaultTitle, "symbols=hostB/3/1"},
        {"router", "Routers", "symbols=router1/4/1"},
        // Either field suffices.
        {"twofields", "Fields", "symbols=router1/4/1,hub1/7/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        ASSERT_NO_FATAL_FAILURE(start(kCases, c.run));
        EXPECT_TRUE(shows(c.title, c.symbols)) << qztest::readFile("/tmp/mapapp/" + std::string(c.run) + ".out");
        if (std::string(c.run) == "plain") {
            qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xrdfault-default.png");
            // Its window's message lines say, as the map's first window
            // does, which map it shows and in which mode.
            statusarea::StatusArea lines(*hands_, c.title);
            for (const char* line : {"status1", "status2"}) {
                const std::vector<unsigned long> shown = lines.line(line);
                EXPECT_FALSE(shown.empty()) << line;
                EXPECT_FALSE(statusarea::StatusArea::blank(shown)) << line << " is empty";
            }
        }
        // Deleting the submap ends the run with status 0.
        EXPECT_EQ("0 err=0", cases_.step("delsubmap | " + c.title));
        EXPECT_EQ("0\n", exitOf(c.run));
        EXPECT_EQ("none", cases_.step("list | " + c.title));
    }
}

TEST_F(FaultOnTheMap, TheOperatorClosingTheSubmapEndsTheRunWithStatusTwo) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    ASSERT_NO_FATAL_FAILURE(start(kCases, "plain"));
    ASSERT_TRUE(shows(kDefaultTitle, "symbols=hostB/3/1,hostA/4/1,router1/4/1"));
    // The operator closes the submap's window with its popup menu, on the
    // drawing's background below the symbols.
    FoundWidget failing;
    ASSERT_TRUE(qztest::eventually([&] { return hands_->submapDrawing(kDefaultTitle, &failing); }, 60000))
        << describeShells(shells(), {});
    const Point background{failing.widget.x + 8, failing.widget.y + failing.widget.height - 8};
    ASSERT_TRUE(hands_->chooseObjectMenu(kDefaultTitle, background, "close")) << describeShells(shells(), {});
    // xrdfault takes its copies and the submap away and ends with 2.
    EXPECT_EQ("2\n", exitOf("plain")) << qztest::readFile("/tmp/mapapp/plain.out");
    EXPECT_EQ("none", cases_.step("list | " + kDefaultTitle));
}

TEST_F(FaultOnTheMap, RunsThatFindNothingOrNoSubmapEndWithTheirMessage) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    // The catalogue's words, in qzxnote's box.
    struct Case {
        const char* run;
        std::string note;
    } cases[] = {
        {"none", "No specified resources found."},
        {"leaf", "Already at the lowest level."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        ASSERT_NO_FATAL_FAILURE(start(kCases, c.run));
        EXPECT_EQ(c.note, answerNote());
        EXPECT_EQ("Error", noteTitle_);
        EXPECT_EQ("1\n", exitOf(c.run));
    }
    // A name that is no object's: the map library's text, and no submap
    // left behind by any of them.
    ASSERT_NO_FATAL_FAILURE(start(kCases, "nobody"));
    EXPECT_NE("", answerNote());
    EXPECT_EQ("1\n", exitOf("nobody"));
    EXPECT_EQ("none", cases_.step("list | Nines"));
}

TEST_F(FaultOnTheMap, TheUpdatedSubmapFollowsTheStatuses) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    ASSERT_NO_FATAL_FAILURE(start(kCases, "dynamic"));
    ASSERT_TRUE(shows("Live", "symbols=hostB/3/1,hostA/4/1,router1/4/1"));
    // hostA recovers and leaves; Critical again, a fresh copy comes back.
    ASSERT_EQ("0 err=0", cases_.step("status hostA 2"));
    EXPECT_TRUE(shows("Live", "symbols=hostB/3/1,router1/4/1"));
    ASSERT_EQ("0 err=0", cases_.step("status hostA 4"));
    EXPECT_TRUE(shows("Live", "symbols=hostB/3/1,router1/4/1,hostA/4/1"));
    // Two entries in one event: hostC, recorded without a symbol while it
    // was Normal, joins; router1 leaves.
    ASSERT_EQ("0 err=0", cases_.step("statuses hostC 3 router1 2"));
    EXPECT_TRUE(shows("Live", "symbols=hostB/3/1,hostA/4/1,hostC/3/1"));
    // An acknowledged copy keeps its status; the box names the resource.
    ASSERT_EQ("0 err=0", cases_.step("ackcopy hostB | Live"));
    ASSERT_EQ("0 err=0", cases_.step("status hostB 4"));
    EXPECT_EQ("You must unacknowledge the object hostB from the submap created by xrdfault.", answerNote());
    EXPECT_TRUE(shows("Live", "symbols=hostB/6/1,hostA/4/1,hostC/3/1"));
    // The map session's end closes the map: its submap goes, status 0.
    EXPECT_EQ(0, endProgram());
    EXPECT_EQ("0\n", exitOf("dynamic"));
}

TEST_F(FaultOnTheMap, AnUpdatedMatchByCompoundStatusShowsTheCompoundStatus) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    ASSERT_NO_FATAL_FAILURE(start(kCases, "liverouters"));
    ASSERT_TRUE(shows("Live Routers", "symbols=router1/4/1"));
    // router2 qualifies by its field; its own status stays Normal while its
    // submap turns Critical: the new copy shows the compound status.
    ASSERT_EQ("0 err=0", cases_.step("status hostD 4"));
    EXPECT_TRUE(shows("Live Routers", "symbols=router1/4/1,router2/4/1"));
}

// hostE's symbol shows a status of its own, set on the symbol as the
// topology map sets its vertices': no object or compound status event comes
// for it, and the updated submap follows the symbol.
TEST_F(FaultOnTheMap, TheUpdatedSubmapFollowsASymbolThatShowsAStatusOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    ASSERT_NO_FATAL_FAILURE(start(kCases, "dynamic"));
    ASSERT_TRUE(shows("Live", "symbols=hostB/3/1,hostA/4/1,router1/4/1"));
    const std::string others = "symbols=hostB/3/1,hostA/4/1,router1/4/1";
    struct Case {
        int status;
        std::string symbols;
    } cases[] = {
        {4, others + ",hostE/4/1"},   // Critical: it joins
        {3, others + ",hostE/3/1"},   // Marginal: its copy follows
        {2, others},                  // Normal: it leaves
        {3, others + ",hostE/3/1"},   // and comes back on a fresh copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_EQ("0 err=0", cases_.step("symstatus hostE " + std::to_string(c.status) + " | Site"));
        EXPECT_TRUE(shows("Live", c.symbols)) << qztest::readFile("/tmp/mapapp/dynamic.out");
    }
    // The resource's object status goes on speaking for it as before.
    ASSERT_EQ("0 err=0", cases_.step("status hostA 2"));
    EXPECT_TRUE(shows("Live", "symbols=hostB/3/1,router1/4/1,hostE/3/1"));
}

TEST_F(FaultOnTheMap, WithoutTheUpdateEveryChangeIsMirroredOntoTheCopies) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    ASSERT_NO_FATAL_FAILURE(start(kCases, "still"));
    ASSERT_TRUE(shows("Still", "symbols=hostB/3/1,hostA/4/1,router1/4/1"));
    // A recovered resource stays with its new status; a recorded one
    // without a symbol gets one at its next change, whatever the status.
    ASSERT_EQ("0 err=0", cases_.step("status hostA 2"));
    ASSERT_EQ("0 err=0", cases_.step("status hostC 7"));
    EXPECT_TRUE(shows("Still", "symbols=hostB/3/1,hostA/2/1,router1/4/1,hostC/7/1"));
    // A copy's symbol deleted comes back on a fresh copy while its status is
    // one of the criteria.
    ASSERT_EQ("0 err=0", cases_.step("delsymbol router1 | Still"));
    EXPECT_TRUE(shows("Still", "symbols=hostB/3/1,hostA/2/1,hostC/7/1,router1/4/1"));
}

TEST_F(FaultOnTheMap, AUserTheSecurityServiceRefusesGetsTheTwoLinesAndNoSubmap) {
    ASSERT_NO_FATAL_FAILURE(permit({{"qzw_binary", "x"}}));
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    ASSERT_NO_FATAL_FAILURE(start(kCases, "plain"));
    EXPECT_EQ("1\n", exitOf("plain"));
    const std::string out = qztest::readFile("/tmp/mapapp/plain.out");
    EXPECT_EQ(0u, out.find("zrs_isClientAuthorized(): permission denied for \"xrdfault\".\n")) << out;
    EXPECT_NE(std::string::npos, out.find(" authorized=0, status=")) << out;
    EXPECT_EQ("none", cases_.step("list | " + kDefaultTitle));
}

TEST_F(FaultOnTheMap, TheOperatorBuildsTheSubmapFromTheToolsMenuAndOpensACopysHierarchy) {
    ASSERT_NO_FATAL_FAILURE(openFixture(kFailing));
    // Site, the one symbol of the root submap, selected by a click.
    FoundWidget root;
    std::vector<Point> site;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (!hands_->submapDrawing(kHome, &root)) return false;
            for (const char* colour : {"red", "yellow", "green"})
                if (!(site = hands_->patches(root.widget, colour)).empty()) return true;
            return false;
        },
        60000))
        << describeShells(shells(), {});
    hands_->click(site.front());
    ASSERT_TRUE(hands_->clickSettled(root.shell.window));
    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Tools"), menuItemName("Failing Resources...")}))
        << describeShells(shells(), {});
    EXPECT_TRUE(shows(kDefaultTitle, "symbols=hostB/3/1,hostA/4/1,router1/4/1"));
    FoundWidget failing;
    std::vector<Point> marginal;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            return hands_->submapDrawing(kDefaultTitle, &failing) &&
                   (marginal = hands_->patches(failing.widget, "yellow")).size() == 1;
        },
        60000))
        << describeShells(shells(), {});
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xrdfault-from-menu.png");
    // Opening hostB's copy asks for its child submap: the chain it was found
    // through, from the resource up to the object in Site's submap, the
    // containers showing their submaps' compound status.
    XRaiseWindow(input_, failing.shell.window);
    XSync(input_, False);
    hands_->click(marginal.front(), 1, 2);
    std::string hierarchy;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            hierarchy = cases_.step("list | hostB Hierarchy");
            return std::regex_match(hierarchy, std::regex("symbols=hostB/3/1,Building/[0-9]/2,Campus/[0-9]/2"));
        },
        60000))
        << hierarchy;
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xrdfault-hierarchy.png");
}

}  // namespace
