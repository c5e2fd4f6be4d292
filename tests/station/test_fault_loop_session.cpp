// The fault loop as one session, in the order an operator lives it, on the
// station installed and started as "make run" does among the test network's
// agents, by XTest alone on the operator's display:
//  1. the bootstrap administrator makes the operator's account and group in
//     the security administration and leaves; the operator logs on through
//     zrsecd;
//  2. router1 and its hosts describe their LAN with topology traps; dadi
//     holds it and XX Map draws it on the operator's map;
//  3. the operator opens the empty rule set in the ruleset editor from the
//     map's menu and builds it whole: the link-down and link-up traps, their
//     down-up pair within a minute with its second input drawn from the
//     link-up, a threshold of link-downs per router with the action under
//     it, the forward under the pair; saved where zrcorrd runs it;
//  4. router1's links go down and up many times: its symbol turns red and
//     green by pixels and by the map API, zrcorrd forwards each pair and
//     nothing else, the action runs once per crossing with the trap's fields
//     and no shell; dadi and zrcorrd killed mid-storm lose nothing;
//  5. the operator's new filter is switched on in the alert daemon, and the
//     collection made in the collection editor holds the objects of its
//     subnet;
//  6. the station stopped and started again keeps all of it.
// A screenshot of the operator's display per step.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "actiondnode.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "fault_loop_storm.h"
#include "graph_view.h"
#include "installed_station.h"
#include "joindnodes.h"
#include "lan_traps.h"
#include "operator_desk.h"
#include "qzguitest.h"
#include "qztest.h"
#include "require.h"
#include "rulesetdnode.h"
#include "threshdnode.h"
#include "trapdnodes.h"
#include "station_topology.h"
#include "test_network.h"

namespace {

using namespace installed;
using namespace faultloop;
using namespace lantraps;
using namespace stationtopo;
using qzwstation::FoundWidget;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;
using qzwstation::Point;
using qztest::TestNetwork;

const std::string kRuleSet = kRoot + "/conf/rulesets/Default.rs";
const char kRuleSetName[] = "Default.rs";

// The kinds under each node of the rule set file, depth first:
// "Kind(child kinds...)".
std::string shape(Dnode* node, std::set<Dnode*>& seen) {
    std::string out = node->typeName().c_str();
    if (!seen.insert(node).second) return out;
    std::string kids;
    for (DnodeIterator it = node->children(); it(); ++it) kids += (kids.empty() ? "" : " ") + shape(it(), seen);
    return kids.empty() ? out : out + "(" + kids + ")";
}

// The action's line in the rule set file; empty for none.
std::string actionLine(Dnode* node) {
    if (ActionDnode* a = node->asActionDnode()) return a->actionText().c_str();
    for (DnodeIterator it = node->children(); it(); ++it) {
        const std::string found = actionLine(it());
        if (!found.empty()) return found;
    }
    return "";
}

// The first threshold's settings in the rule set file: "at COUNT in
// PERIOD unit UNIT by ATTRIBUTES"; empty for none.
std::string thresholdOf(Dnode* node) {
    if (EventThreshDnode* t = node->asEventThreshDnode()) {
        std::string by;
        for (int i = 0; i < t->getAttributeCount(); ++i) by += (by.empty() ? "" : ",") + std::string(t->attributeName(i));
        return std::string(t->getThreshType() == 1 ? "at " : "not at ") + std::to_string(t->getThreshCount()) +
               " in " + std::to_string(t->getTimePeriod()) + " unit " + std::to_string(t->getTimeUnit()) + " by " + by;
    }
    for (DnodeIterator it = node->children(); it(); ++it) {
        const std::string found = thresholdOf(it());
        if (!found.empty()) return found;
    }
    return "";
}

// The trap identities under the root, in the file's order, each
// "ENTERPRISE generic GENERICS specific SPECIFICS" (all for every trap of
// the enterprise), a line each.
std::string trapsOf(Dnode* root) {
    std::string out;
    for (DnodeIterator it = root->children(); it(); ++it)
        if (TrapIDDnode* t = it()->asTrapIDDnode())
            out += std::string(t->getEnterpriseID()) +
                   (t->getAllTraps() ? std::string(" all")
                                     : std::string(" generic ") + t->getGenericList() + "specific " +
                                           t->getSpecificList()) +
                   (t->getCompareMode() == TrapIDDnode::EQUAL ? "" : " not") + "\n";
    return out;
}

// The first pair's window and what it joins on: "WINDOW: A1=A2 ...";
// empty for none.
std::string pairOf(Dnode* node) {
    if (AttrJoinDnode* j = node->asAttrJoinDnode()) {
        std::string out = std::to_string(j->getTime()) + ":";
        for (int i = 0; i < j->pairCount(); ++i)
            out += std::string(" ") + j->pair(i)->attr1Spec.c_str() + (j->pair(i)->cmp == 0 ? "=" : "?") +
                   j->pair(i)->attr2Spec.c_str();
        return out;
    }
    for (DnodeIterator it = node->children(); it(); ++it) {
        const std::string found = pairOf(it());
        if (!found.empty()) return found;
    }
    return "";
}

// The object ids of the nodes' objects, by their selection names, one a
// line.
std::string objectIdsOf(const std::vector<const TestNetwork::Node*>& nodes) {
    std::string ids;
    for (const TestNetwork::Node* n : nodes) ids += tool("zrUtil", {"n", n->name, "%OBJECT ID%\n"}).out;
    return ids;
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines = linesOf(text);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

class FaultLoopSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(prepareRecorder()); }
    void TearDown() override {
        if (HasFailure()) desk_.shot("seen");
        desk_.letGo();
        stopStation();
    }
    OperatorDesk desk_{"FaultLoopSession"};
};

TEST_F(FaultLoopSession, TheOperatorsDayFromLogOnToRestart) {
    TestNetwork net;
    QZTEST_REQUIRE(net.ok(), "the test network (root, unshare, iproute2, snmpd)", net.error());
    ASSERT_TRUE(nameNodes(net));
    Storm storm(net);
    const TestNetwork::Node& router1 = net.routers()[0];
    const std::vector<const TestNetwork::Node*> lanHosts = net.hostsOf(1);
    std::vector<const TestNetwork::Node*> lan{&router1};
    lan.insert(lan.end(), lanHosts.begin(), lanHosts.end());

    ASSERT_NO_FATAL_FAILURE(desk_.install());
    listAgents(net);
    registerProbe();
    // What the operator starts from: a rule set of its root alone.
    const std::string action = kRecorder + " storm \"" + kHostile + "\"";
    {
        CorrelationDef def;
        def.addDnode(new RuleSet("faultloop"));
        std::ostringstream empty;
        ASSERT_EQ(0, def.store(empty));
        qztest::writeFile(kRuleSet, empty.str(), 0644);
    }
    ASSERT_NO_FATAL_FAILURE(desk_.start());
    qzwstation::OperatorInput& hands = desk_.hands();
    desk_.shot("started");

    {
        SCOPED_TRACE("1. the administrator makes the operator, who logs on");
        ASSERT_NO_FATAL_FAILURE(desk_.makeOperator());
        ASSERT_NO_FATAL_FAILURE(desk_.operatorLogsOn());
    }

    {
        SCOPED_TRACE("2. the LAN's topology reaches dadi and the operator's map");
        // dadi subscribes at trapd once both run: the graph's trap is sent
        // again until dadi holds it.
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const bool sent = sendLan(net, router1).exitCode() == 0;
                if (sent) storm.sent(router1);
                return sent && lanRowsOf(graphTableId) == 1;
            },
            60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        int index = 0;
        for (const TestNetwork::Node* n : lan) {
            EXPECT_TRUE(sendVertexAndMember(net, *n, ++index)) << n->name;
            storm.sent(*n, 2);
        }
        EXPECT_TRUE(qztest::eventually(
            [&] { return lanRowsOf(vertexTableId) == int(lan.size()) && lanRowsOf(membersTableId) == int(lan.size()); },
            60000))
            << lanRowsOf(vertexTableId) << " vertices, " << lanRowsOf(membersTableId) << " members";
        for (const TestNetwork::Node* n : lan)
            EXPECT_TRUE(qztest::eventually([&] { return mirrored(n->name); }, 30000)) << n->name;
        Point lanSymbol;
        ASSERT_TRUE(qztest::eventually([&] { return (lanSymbol = symbolOn(hands, kHome, "LAN 1", "green")).x >= 0; },
                                       60000))
            << patchesOn(hands, kHome, "green").size() << " green symbols on the root submap, "
            << patchesOn(hands, kHome, "SkyBlue").size() << " unknown";
        desk_.shot("lan-on-the-root-submap");
        hands.click(lanSymbol, 1, 2);
        // The map program's window shows the LAN's submap now.
        desk_.showing("LAN 1");
        std::vector<Point> members;
        EXPECT_TRUE(qztest::eventually(
            [&] { return (members = patchesOn(hands, "LAN 1", "green")).size() == lan.size(); }, 60000))
            << members.size() << " green symbols on the LAN 1 submap";
        EXPECT_EQ(kNormal, apiStatus("/LAN 1"));
        EXPECT_EQ(int(lan.size()), membersShowing(lan, kNormal));
        desk_.shot("lan-opened");
    }

    {
        SCOPED_TRACE("3. the operator builds the rule set in the ruleset editor");
        const size_t running = inZrcorrdLog("rule set Default.rs running");
        ASSERT_TRUE(hands.chooseMenu(desk_.mapWindow(), {menuEntryName("Tools"), menuItemName("Ruleset Editor...")}));
        FoundWidget graph;
        ASSERT_TRUE(hands.find(kRuleSet, {}, "graph", &graph, 60000)) << qztest::readFile(kMapLog);
        desk_.shot("ruleset-editor");
        rseditstation::GraphView editor(hands, kRuleSet);
        const std::vector<std::string> loaded = editor.nodeNames();
        ASSERT_EQ(1u, loaded.size());
        const std::string root = loaded[0];
        // Under the root the link-downs and the link-ups: the standard
        // traps' enterprise heads the station's list, its traps listed in
        // their numbers' order (link-down the third, link-up the fourth).
        std::string down, up;
        ASSERT_TRUE(editor.newUnder(root, "Trap Settings", "Trap Settings", &down));
        ASSERT_TRUE(editor.pickTrap(1, 3));
        desk_.shot("link-down");
        ASSERT_TRUE(editor.press("Trap Settings"));
        ASSERT_TRUE(editor.newUnder(root, "Trap Settings", "Trap Settings", &up));
        ASSERT_TRUE(editor.pickTrap(1, 4));
        ASSERT_TRUE(editor.press("Trap Settings"));
        // Under the link-down, into the first input, the pair of one
        // agent's down and up within a minute; its second input drawn from
        // the link-up.
        std::string pair;
        ASSERT_TRUE(editor.newUnder(down, "Pass on Match", "Pass on Match", &pair));
        ASSERT_TRUE(hands.typeInto("Pass on Match", {}, "event1attr_text", "Origin"));
        ASSERT_TRUE(hands.typeInto("Pass on Match", {}, "event2attr_text", "Origin"));
        FoundWidget add;
        ASSERT_TRUE(hands.find("Pass on Match", {}, "addPB", &add));
        hands.click(qzwstation::centreOf(add.widget));
        ASSERT_TRUE(hands.caughtUp(add.shell.window)) << "Pass on Match does not answer after its Add";
        ASSERT_TRUE(hands.typeInto("Pass on Match", {}, "hours_text", "0"));
        ASSERT_TRUE(hands.typeInto("Pass on Match", {}, "minutes_text", "1"));
        desk_.shot("pair");
        ASSERT_TRUE(editor.press("Pass on Match"));
        ASSERT_TRUE(editor.connect(up, pair, 2));
        desk_.shot("pair-drawn");
        // Under the link-down a threshold of five in ten minutes by origin
        // (the router), "at" the count: a window the session does not
        // outlast, so what crosses it is what the station held, never when
        // the test happened to send.
        std::string threshold;
        ASSERT_TRUE(editor.newUnder(down, "Thresholds", "Thresholds", &threshold));
        // The type's radio buttons are gadgets: "At" is the middle of the
        // three in their row.
        FoundWidget types, byAttribute;
        ASSERT_TRUE(hands.find("Thresholds", {}, "type_box", &types));
        hands.click(qzwstation::centreOf(types.widget));
        ASSERT_TRUE(hands.typeInto("Thresholds", {}, "count_text", "5"));
        ASSERT_TRUE(hands.typeInto("Thresholds", {}, "timep_text", "10"));
        ASSERT_TRUE(hands.find("Thresholds", {}, "attr_thres_tog", &byAttribute));
        hands.click({byAttribute.widget.x + 10, byAttribute.widget.y + byAttribute.widget.height / 2});
        // The attribute's field takes keys once the toggle has been taken.
        ASSERT_TRUE(hands.caughtUp(byAttribute.shell.window)) << "Thresholds does not answer after its toggle";
        ASSERT_TRUE(hands.typeInto("Thresholds", {}, "attrText", "Origin"));
        desk_.shot("threshold");
        ASSERT_TRUE(editor.press("Thresholds"));
        // Under the threshold the action running the recorder.
        std::string run;
        ASSERT_TRUE(editor.newUnder(threshold, "Action", "Action", &run));
        ASSERT_TRUE(hands.typeInto("Action", {}, "action_text", action));
        ASSERT_TRUE(editor.press("Action"));
        // Under the pair a forward.
        std::string forward;
        ASSERT_TRUE(editor.newUnder(pair, "Forward", "Forward", &forward));
        ASSERT_TRUE(editor.press("Forward"));
        desk_.shot("rule-set-built");
        ASSERT_TRUE(editor.choose("File", "Save"));
        // The file holds what the operator built, and zrcorrd runs it.
        std::string built, line, kept, traps, joined;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                CorrelationDef def;
                if (def.load(kRuleSet.c_str()) != 0 || def.getRuleSet() == nullptr) return false;
                std::set<Dnode*> seen;
                built = shape(def.getRuleSet(), seen);
                line = actionLine(def.getRuleSet());
                kept = thresholdOf(def.getRuleSet());
                traps = trapsOf(def.getRuleSet());
                joined = pairOf(def.getRuleSet());
                return built.find("Action") != std::string::npos && built.find("ForwardCorr") != std::string::npos;
            },
            20000));
        // The link-up feeds the pair's second input.
        EXPECT_EQ("RuleSet(TrapID(AttrJoin(ForwardCorr) EventThresh(Action)) TrapID(Dnode))", built);
        EXPECT_EQ("1.3.6.1.6.3.1.1.5 generic 2 specific 0 \n1.3.6.1.6.3.1.1.5 generic 3 specific 0 \n", traps);
        EXPECT_EQ("60: Origin=Origin", joined);
        EXPECT_EQ(action, line);
        EXPECT_EQ("at 5 in 10 unit 1 by Origin", kept);
        ASSERT_TRUE(qztest::eventually([&] { return inZrcorrdLog("rule set Default.rs running") > running; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.log");
        ASSERT_TRUE(editor.choose("File", "Exit"));
        ASSERT_TRUE(desk_.gone(kRuleSet));
    }

    // router1's state follows its links: a state trap after each of them.
    // Every fourth flap is watched on the map, red while down, green again.
    int watched = 0;
    const auto withState = [&](bool watch) {
        return [&, watch](const TestNetwork::Node&, bool up) {
            EXPECT_EQ(0, sendState(net, router1, up).exitCode());
            storm.sent(router1);
            if (!watch || storm.flapsDone() % 4 != 1) return;
            if (!up) {
                std::vector<Point> red;
                EXPECT_TRUE(qztest::eventually([&] { return (red = patchesOn(hands, "LAN 1", "red")).size() == 1; },
                                               30000))
                    << "flap " << storm.flapsDone();
                if (red.size() == 1) {
                    EXPECT_TRUE(squareOf(hands.display(), red[0], 4, "red"));
                }
                EXPECT_EQ(kCritical, apiStatus("/LAN 1/router1")) << "flap " << storm.flapsDone();
                if (watched++ == 0) desk_.shot("router1-down");
            } else {
                EXPECT_TRUE(qztest::eventually([&] { return patchesOn(hands, "LAN 1", "red").empty(); }, 30000))
                    << "flap " << storm.flapsDone();
            }
        };
    };
    const auto allGreen = [&] {
        return qztest::eventually(
            [&] { return patchesOn(hands, "LAN 1", "green").size() == lan.size() && membersShowing(lan, kNormal) ==
                                                                                        int(lan.size()); },
            60000);
    };

    {
        SCOPED_TRACE("4. the storm");
        storm.hostsSpeak("first storm");
        storm.flaps(12, withState(true));
        storm.everyTrapLogged("after the first storm");
        EXPECT_GE(watched, 3);
        EXPECT_TRUE(allGreen());
        // Each down-up pair forwarded once; nothing else.
        EXPECT_TRUE(qztest::eventually([&] { return forwards(kRuleSetName, router1.address) == 12; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        EXPECT_EQ(12, allForwards()) << qztest::readFile(kRoot + "/log/zrcorrd.results");
        // One run for the crossing at the fifth link-down, with its fields.
        ASSERT_TRUE(qztest::eventually([] { return runs().size() >= 1; }, 30000))
            << qztest::readFile(kRoot + "/log/actionsvr.log");
        const std::vector<std::string> got = runs();
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(runOf(router1, lanHosts[4]->linkIndex), got[0]);
        EXPECT_NE(0, access(kPwned.c_str(), F_OK));
        desk_.shot("first-storm");
    }

    {
        SCOPED_TRACE("4. dadi killed in the middle of the storm");
        const pid_t dadi = runningPid("dadi");
        const pid_t xxmd = runningPid("xxmd");
        ASSERT_GT(dadi, 0);
        // router2's links this time: four link-downs of its own stay under
        // the threshold, whenever its window began.
        const TestNetwork::Node& router2 = net.routers()[1];
        std::thread flapping([&] { storm.flaps(4, {}, 2); });
        const std::vector<std::string> confirmed = streamThroughKill(dadi, 40, 20);
        flapping.join();
        EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(dadi); }, 20000));
        EXPECT_GE(confirmed.size(), 1u);
        storm.everyTrapLogged("while dadi is gone");
        const qztest::RunResult again = tool("qzstart", {"dadi"});
        EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
        ASSERT_TRUE(qztest::eventually([] { return lanRowsOf(graphTableId) == 1; }, 60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        EXPECT_EQ(std::vector<std::string>{}, lostOf(confirmed));
        EXPECT_TRUE(qztest::eventually([&] { return lanRowsOf(membersTableId) == int(lan.size()); }, 30000));
        // xxmd, which depends on dadi, was started again with it.
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const pid_t now = runningPid("xxmd");
                return now > 0 && now != xxmd && qztest::readFile(kRoot + "/log/xxmd.log").find("xxmd[" +
                       std::to_string(now) + "]: caught up with dadi") != std::string::npos;
            },
            60000))
            << qztest::readFile(kRoot + "/log/xxmd.log") << qztest::readFile(kRoot + "/log/qzspmd.log");
        // The LAN as it was, and its state trap now reaches dadi and the map.
        EXPECT_EQ(0, sendState(net, router1, true).exitCode());
        storm.sent(router1);
        EXPECT_TRUE(qztest::eventually([&] { return dadiState(router1.name, 2); }, 30000));
        EXPECT_TRUE(allGreen());
        EXPECT_TRUE(qztest::eventually([&] { return forwards(kRuleSetName, router2.address) == 4; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        EXPECT_EQ(1u, runs().size());
        desk_.shot("dadi-started-again");
    }

    {
        SCOPED_TRACE("4. zrcorrd killed in the middle of the storm");
        const int forwarded = forwards(kRuleSetName, router1.address);
        storm.flaps(3, withState(false));
        ASSERT_TRUE(
            qztest::eventually([&] { return forwards(kRuleSetName, router1.address) == forwarded + 3; }, 30000));
        const int before = forwarded + 3;
        const pid_t zrcorrd = runningPid("zrcorrd");
        ASSERT_GT(zrcorrd, 0);
        ASSERT_EQ(0, kill(zrcorrd, SIGKILL));
        ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(zrcorrd); }, 20000));
        // The watch may start it again before the command below does: either counts.
        const std::function<bool()> startedAgain = zrcorrdStartedAgain(kRuleSetName);
        storm.hostsSpeak("while zrcorrd is gone");
        storm.flaps(3, withState(false));
        storm.everyTrapLogged("while zrcorrd is gone");
        const qztest::RunResult again = tool("qzstart", {"zrcorrd"});
        EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
        ASSERT_TRUE(qztest::eventually(startedAgain, 30000)) << qztest::readFile(kRoot + "/log/zrcorrd.log");
        // The traps logged while it was gone reach the new zrcorrd from
        // trapd's stream: their three pairs are forwarded, whenever it
        // started, and only then is the next storm counted.
        EXPECT_TRUE(qztest::eventually([&] { return forwards(kRuleSetName, router1.address) == before + 3; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        // The new zrcorrd goes on in the window the killed one held (its
        // held state outlives the kill): the count is past five already, so
        // more link-downs do not cross the threshold again, and their pairs
        // are forwarded.
        const int after = forwards(kRuleSetName, router1.address);
        storm.flaps(6, withState(false));
        storm.everyTrapLogged("after zrcorrd started again");
        EXPECT_TRUE(qztest::eventually([&] { return forwards(kRuleSetName, router1.address) == after + 6; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        EXPECT_EQ(1u, runs().size()) << qztest::readFile(kRoot + "/log/actionsvr.log");
        EXPECT_TRUE(allGreen());
        desk_.shot("zrcorrd-started-again");
    }

    {
        SCOPED_TRACE("5. the operator's filter, switched on in the alert daemon");
        ASSERT_NO_FATAL_FAILURE(desk_.addFilter("router1_only", router1.name));
        const pid_t tralertd = qztest::startProgram({kRoot + "/bin/tralertd"});
        ASSERT_GT(tralertd, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kRoot + "/sockets/tralertd.socket", 30000));
        // The daemon's answers: switched on, then already on; a rule the
        // operator did not make is unknown to it.
        const auto filterswitch = [](const std::string& rule, const std::string& action) {
            return tool("filterswitch", {"-f", "filter.samples", "-r", rule, "-a", action}).exitCode();
        };
        EXPECT_EQ(0, filterswitch("router1_only", "1"));
        EXPECT_EQ(14, filterswitch("router1_only", "1"));
        EXPECT_EQ(13, filterswitch("router2_only", "1"));
        EXPECT_EQ(0, filterswitch("router1_only", "0"));
        EXPECT_EQ(0, filterswitch("router1_only", "1"));
        kill(tralertd, SIGTERM);
        qztest::waitExit(tralertd, 30000);
    }

    {
        SCOPED_TRACE("5. the operator's collection, with the objects of its subnet");
        // The map's objects, made by xxmd from the LAN's vertices, get the
        // nodes' addresses from zrdbimport. Their name fields are no plain
        // name fields, which the tool wants for a key: each object is named
        // by a collection of its own instead, which the tool's rows may key.
        std::string rows = "Kohort,IP Address\n";
        for (const TestNetwork::Node* n : lan) {
            ASSERT_EQ(0, tool("zrUtil", {"a", "node_" + n->name, "", "in '\"" + n->name + "\"'"}).exitCode());
            rows += "node_" + n->name + "," + n->address + "\n";
        }
        qztest::writeFile(kWork + "/addresses.csv", rows, 0644);
        const qztest::RunResult imported = tool("zrdbimport", {"-f", kWork + "/addresses.csv"});
        ASSERT_EQ(0, imported.exitCode()) << imported.out << imported.err;
        EXPECT_EQ("", imported.err);
        for (const TestNetwork::Node* n : lan) EXPECT_EQ(0, tool("zrUtil", {"D", "node_" + n->name}).exitCode());
        ASSERT_NO_FATAL_FAILURE(desk_.addCollection("lan1_hosts", "10.77.1.0"));
        const qztest::RunResult members = tool("zrUtil", {"l", "lan1_hosts", "%OBJECT ID%\n"});
        EXPECT_EQ(0, members.exitCode()) << members.err;
        // router1 sits on the station's subnet, its hosts on LAN 1's.
        EXPECT_EQ(sortedLines(objectIdsOf(lanHosts)), sortedLines(members.out))
            << members.out << members.err << tool("zrUtil", {"l", "lan1_hosts"}).out
            << tool("zrUtil", {"e", "IN_SUBNET 10.77.1.0"}).out << tool("zrUtil", {"n", "host01"}).out
            << tool("zrUtil", {"g", "lan1_hosts"}).out << imported.out << imported.err;
        desk_.shot("collection");
    }

    {
        SCOPED_TRACE("6. the station stopped and started again");
        const std::string log = qztest::readFile(kRoot + "/log/trapd.log");
        const std::string results = qztest::readFile(kRoot + "/log/zrcorrd.results");
        const std::map<std::string, std::string> accounts = accountFiles();
        const std::string audit = qztest::readFile(kAudit);
        const std::string ruleSet = qztest::readFile(kRuleSet);
        const std::string filters = qztest::readFile(kFilters);
        const std::string collection = tool("zrUtil", {"g", "lan1_hosts"}).out;
        const std::string members = tool("zrUtil", {"l", "lan1_hosts", "%OBJECT ID%\n"}).out;
        EXPECT_EQ(std::vector<std::string>{}, unrecordedChanges()) << audit;
        const int vertices = lanRowsOf(vertexTableId);
        desk_.letGo();
        const qztest::RunResult stop = tool("qzstop");
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        ASSERT_TRUE(qztest::eventually(
            [] {
                return runningPid("trapd") == 0 && runningPid("zrcorrd") == 0 && runningPid("dadi") == 0 &&
                       runningPid("zrsecd") == 0;
            },
            30000));
        for (pid_t p : mapPrograms()) kill(p, SIGTERM);
        ASSERT_TRUE(qztest::eventually([] { return mapPrograms().empty(); }, 60000));
        ASSERT_NO_FATAL_FAILURE(desk_.start());
        EXPECT_EQ(ruleSet, qztest::readFile(kRuleSet));
        EXPECT_EQ(filters, qztest::readFile(kFilters));
        EXPECT_EQ(0u, qztest::readFile(kRoot + "/log/trapd.log").find(log));
        EXPECT_EQ(0u, qztest::readFile(kRoot + "/log/zrcorrd.results").find(results));
        EXPECT_EQ(accounts, accountFiles());
        // The trail goes on in the same file, none of it moved aside.
        EXPECT_EQ(0u, qztest::readFile(kAudit).find(audit))
            << qztest::runProgram({"/bin/ls", "-l", kRoot + "/security/audit"}).out;
        ASSERT_TRUE(qztest::eventually([] { return runningPid("zrcold") != 0; }, 30000));
        EXPECT_EQ(collection, tool("zrUtil", {"g", "lan1_hosts"}).out);
        EXPECT_EQ(members, tool("zrUtil", {"l", "lan1_hosts", "%OBJECT ID%\n"}).out);
        EXPECT_TRUE(qztest::eventually([&] { return lanRowsOf(vertexTableId) == vertices; }, 60000));
        EXPECT_EQ(int(lan.size()), lanRowsOf(membersTableId));
        // The operator logs on again and finds the LAN on the map.
        ASSERT_TRUE(qztest::eventually([] { return runningPid("zrsecd") != 0; }, 30000));
        for (pid_t p : mapPrograms()) kill(p, SIGTERM);
        ASSERT_TRUE(qztest::eventually([] { return mapPrograms().empty(); }, 60000));
        ASSERT_NO_FATAL_FAILURE(desk_.operatorLogsOn());
        qzwstation::OperatorInput& again = desk_.hands();
        EXPECT_TRUE(qztest::eventually([&] { return symbolOn(again, kHome, "LAN 1", "green").x >= 0; }, 60000))
            << patchesOn(again, kHome, "green").size() << " green symbols on the root submap";
        // The restarted station runs the rule set on a new storm.
        const int before = forwards(kRuleSetName, router1.address);
        storm.flaps(2);
        storm.everyTrapLogged("after the restart");
        EXPECT_TRUE(qztest::eventually([&] { return forwards(kRuleSetName, router1.address) == before + 2; }, 30000));
        desk_.shot("restarted");
    }
    // Long after, the action has run once, for the one crossing of the window.
    EXPECT_EQ(1u, runs().size()) << qztest::readFile(kRoot + "/log/actionsvr.log");
}

}  // namespace
