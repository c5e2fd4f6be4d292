// One operator's day on the station as "make run" installs it, among a
// network of fifty agents in namespaces of their own (router1's LAN speaking
// the topology manager's traps, router2's plain), a paging carrier on the
// far end of a pseudo-terminal line and a PostgreSQL server. The day in the
// order it is lived, each step's effect as the operator or a peer sees it,
// with its time from the fault, in one transcript:
//   the LAN's topology sent as the discovery program outside the station
//   would send it (the test stands in for that program);
//   xxmd killed, the LAN's last device still reaches the map; the operator
//   opens the LAN; router2's LAN reaches the map too, and each of the fifty
//   devices is drawn by the picture its sysObjectID gives;
//   zrcorrd killed, then router1's link flaps, its agent sending its own
//   linkDown and linkUp: correlation holds each down
//   until its up cancels it, and of a lone down that stays the console shows
//   the one event and the carrier the page; zrpagefront killed before it;
//   pmd killed, then a CMIP agent on a node of its own reports an event
//   through its pmd: evlogreport's report shows it, qzevlogd killed after;
//   an outside agent on a node of the network of its own, its network
//   loaded by an open-monitor feeder set up as the administrator would: the map shows its devices, the feeder killed;
//   trapd killed, then stopped and kept down while a node's own disk fills
//   for real: its agent, which checks it, reports the node failed by an
//   inform that goes unanswered and is sent again until trapd, started
//   again, logs it once, and the map shows the node red;
//   the failing resources shown again from the submap list; zrsecd killed,
//   then the mail tool, started from the map, shows the operator's folder;
//   the operator mails the failing submap's picture to oper2: the text and
//   its packets reach oper2's folder, and oper2's opmail shows the picture;
//   a Java client on a client station of the network (listed in
//   JQZwServer's station file before the map started it) follows the map,
//   its events coming back across the network, the watched node's own agent
//   reporting it failed and up again, JQZwServer killed under it;
//   a client from a node not listed is refused;
//   nonipd killed, a node stored in the topology meanwhile: nonipd, started
//   again, runs the administrator's command for it;
//   the trap log and the topology in PostgreSQL: every trap of the day a row
//   of its own, and the whole topology as the station holds it.
// Every trap sent is in the trap log at each stage's end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "day_agents.h"
#include "day_cmip.h"
#include "day_disk.h"
#include "day_feeder.h"
#include "day_java.h"
#include "day_mail.h"
#include "day_node.h"
#include "day_on_call.h"
#include "day_registration.h"
#include "day_transcript.h"
#include "fault_loop_storm.h"
#include "installed_station.h"
#include "lan_traps.h"
#include "line_fixture.h"
#include "qzguitest.h"
#include "qzpgserver.h"
#include "qztest.h"
#include "require.h"
#include "station_topology.h"
#include "test_network.h"

namespace {

using namespace lantraps;
using namespace stationtopo;
using installed::kRoot;
using installed::kTools;
using installed::runningPid;
using installed::tool;
using operatorday::Transcript;
using qzwstation::OperatorInput;
using qzwstation::Point;

// Two routers and 48 hosts: fifty agents.
constexpr int kHosts = 48;
// How long correlation holds a link-down for its link-up.
constexpr int kHold = 15;
using operatorday::kOnCall;
using operatorday::kPagerId;
const char kPageText[] = "router link down";
// The enterprise of the passes that show the console listens.
const std::string kPass = "1.3.6.1.4.1.99.77";

// A link-down (generic 2) is held for the window unless a link-up of its
// agent comes; one that stays is forwarded and pages the operator on call.
// Enterprise-specific 9 is forwarded at once.
std::string dayRuleSet() {
    return "R RuleSet D U P\nday 0\n"
           "D GenericID H\n2 \"\"\n"
           "U GenericID H.2\n3 \"\"\n"
           "P SpecificID F\n9 \"\"\n"
           "H AttrDelay F G\n\"\" 0 \"\" " +
           std::to_string(kHold) +
           " hold 0 0 0 \"Origin Origin 0~\"\n"
           "F ForwardCorr\nf\n"
           "G Page\n\"/usr/QZ/bin/pageAction " +
           kOnCall + " %\"" + kPageText + "%\"\" pager\n";
}

std::string consoleEvents() { return qztest::readFile(kRoot + "/log/evconsd.events"); }

// The console's correlated events of the day's rule set from the agent, of
// that generic trap.
size_t consoleShows(const std::string& agent, int generic) {
    size_t n = 0;
    for (const std::string& line : faultloop::linesOf(consoleEvents()))
        if (line.find(" ruleset=day.rs ") != std::string::npos &&
            line.find(" origin=" + agent + " ") != std::string::npos &&
            line.find(" generic=" + std::to_string(generic) + " ") != std::string::npos)
            ++n;
    return n;
}

// A line of the trap log as the trap table is to hold it: its first two
// words (time and category), the host (the first word at column 39 or
// after), the source and the rest, apart by the unit separator.
std::string trapRow(const std::string& line) {
    std::istringstream words(line);
    long when = 0, category = 0;
    words >> when >> category;
    size_t at = 39;
    const auto word = [&] {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) return std::string();
        const size_t end = std::min(line.find(' ', at), line.size());
        const std::string w = line.substr(at, end - at);
        at = end;
        return w;
    };
    const std::string host = word(), source = word();
    const std::string rest = at + 1 < line.size() ? line.substr(at + 1) : "";
    const char us = 31;
    return std::to_string(when) + us + std::to_string(category) + us + host + us + source + us + rest;
}

class OperatorDay : public pagertest::LineFixture<::testing::Test> {
protected:
    void SetUp() override {
        pagertest::LineFixture<::testing::Test>::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(faultloop::prepareRecorder());
        day_.reset(new Transcript(qzgui::artifactDir() + "/OperatorDay-transcript.txt"));
    }
    void TearDown() override {
        if (day_) std::cout << day_->text();
        if (HasFailure()) {
            shot("failed");
            // The logs' ends, to tell where the day stopped.
            const qztest::RunResult logs = qztest::runProgram(
                {"/bin/sh", "-c", "for f in " + kRoot + "/log/*.log; do echo \"--- $f\"; tail -n 15 \"$f\"; done; ps -eo pid,args"});
            std::cout << logs.out;
        }
        installed::stopStation();
        pagertest::LineFixture<::testing::Test>::TearDown();
    }
    void shot(const std::string& step) {
        if (display_.empty()) return;
        const std::string file = qzgui::artifactDir() + "/OperatorDay-" + std::to_string(++shots_) + "-" + step + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
    }
    // The daemon killed with SIGKILL and gone; its pid, 0 when it ran not.
    static pid_t killed(const std::string& daemon) {
        const pid_t pid = runningPid(daemon);
        if (pid <= 0 || kill(pid, SIGKILL) != 0) return 0;
        return qztest::eventually([&] { return !qztest::processAlive(pid); }, 20000) ? pid : 0;
    }
    // The daemon running again after its kill, by the process manager's own
    // watch alone: the manager logs its end, its restart and the pid it
    // started, and that pid is the one qzstatus reports. Its new pid, 0 when
    // the manager did not bring it back.
    static pid_t runningAgain(const std::string& daemon, pid_t before) {
        const std::string ended = ": " + daemon + ": pid " + std::to_string(before) + " ended, killed by signal 9";
        const std::string restarted = ": " + daemon + ": restart ";
        const std::string started = ": " + daemon + ": started ";
        pid_t now = 0;
        const bool back = qztest::eventually(
            [&] {
                const std::string log = qztest::readFile(kRoot + "/log/qzspmd.log");
                size_t at = log.find(ended);
                if (at == std::string::npos || (at = log.find(restarted, at)) == std::string::npos ||
                    (at = log.find(started, at)) == std::string::npos)
                    return false;
                const size_t pid = log.find(" as pid ", at);
                if (pid == std::string::npos || pid > log.find('\n', at + 1)) return false;
                now = runningPid(daemon);
                return now > 0 && now != before && now == pid_t(std::atoi(log.c_str() + pid + 8));
            },
            120000);
        return back ? now : 0;
    }
    // The pass trap from router2, sent again until the console shows it:
    // the console's session for the rule set is in place.
    bool consoleListens(const TestNetwork& net) {
        const TestNetwork::Node& from = net.routers()[1];
        return qztest::eventually(
            [&] {
                const size_t before = consoleShows(from.address, 6);
                if (net.trap(from, kPass, 6, 9, {kPass + ".1", "s", "pass"}).exitCode() != 0) return false;
                storm_->sent(from);
                return qztest::eventually([&] { return consoleShows(from.address, 6) > before; }, 3000);
            },
            90000);
    }
    // The host's link at its router set down or up; the router's agent sees
    // it and sends its trap itself, which the trap log holds before this
    // returns true.
    bool linkGoes(const TestNetwork& net, const TestNetwork::Node& host, bool up) {
        if (net.setLink(host, up).exitCode() != 0) return false;
        storm_->sent(net.routers()[size_t(host.router - 1)]);
        return qztest::eventually([&] { return storm_->allLogged(); }, 60000);
    }
    // The page's block at the carrier, as the carrier logs it.
    bool paged() const { return transcript().find(std::string("block ") + kPagerId + " " + kPageText) != std::string::npos; }

    std::unique_ptr<Transcript> day_;
    std::unique_ptr<faultloop::Storm> storm_;
    std::string display_;
    int shots_ = 0;
};

TEST_F(OperatorDay, FromTheFaultToTheOperatorWithNothingAcknowledgedLost) {
    Transcript& day = *day_;
    day.step("the network");
    TestNetwork net(kHosts, operatorday::dayAgent);
    QZTEST_REQUIRE(net.ok(), "the test network (root, unshare, iproute2, snmpd)", net.error());
    ASSERT_EQ(50u, net.nodes().size());
    ASSERT_TRUE(faultloop::nameNodes(net));
    storm_.reset(new faultloop::Storm(net));
    // The disk host's agent informs the station of its cold start, sent
    // again until trapd answers: it is in the trap log once.
    storm_->sent(*net.find(operatorday::kDiskHost));
    // Every agent answers for itself, through its router: its sysName and
    // its system object id, which its topology traps give as its icon.
    std::map<std::string, std::string> objectIds;
    for (const TestNetwork::Node* n : net.nodes()) {
        const qztest::RunResult r =
            qztest::runProgram({"/usr/bin/snmpget", "-v2c", "-c", n->community, "-Oqvn", "-r", "3", n->address,
                                "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.2.0"},
                               "", net.netSnmpEnv(), 30000);
        const std::vector<std::string> values = faultloop::linesOf(r.out);
        if (r.exitCode() == 0 && values.size() >= 2 && values[0].find(n->name) != std::string::npos)
            objectIds[n->name] = values[1].substr(values[1].find_first_not_of('.'));
    }
    EXPECT_EQ(50u, objectIds.size());
    day.saw(std::to_string(objectIds.size()) + " agents answer snmpget with their sysName and sysObjectID");
    // A client station on router2's LAN: no agent, no station daemon; the
    // Java step runs its client there.
    const TestNetwork::Node* clientStation = net.addStation("client1", 2);
    ASSERT_NE(nullptr, clientStation) << net.error();
    day.saw("the client station " + clientStation->name + " at " + clientStation->address + ", behind " +
            net.routers()[1].name);
    // The outside agent's node, on router2's LAN too.
    const TestNetwork::Node* outsideAgent = net.addStation("outside1", 2);
    ASSERT_NE(nullptr, outsideAgent) << net.error();
    day.saw("the outside agent's node " + outsideAgent->name + " at " + outsideAgent->address);
    qztest::PgServer pg;
    QZTEST_REQUIRE(pg.available(), "PostgreSQL", pg.error());
    ASSERT_TRUE(pg.ok()) << pg.error();
    day.saw("PostgreSQL answers on " + pg.directory());
    startPeer("{}");
    day.saw("the paging carrier waits on the far end of /dev/" + device_);

    day.step("the station from make run's installation");
    const qztest::RunResult install = qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out << install.err;
    // The picture each device's sysObjectID has in the installed
    // oid_to_sym, which the map is to draw it by.
    std::map<std::string, std::string> pictures;
    const std::string oidToSym = qztest::readFile(kRoot + "/conf/C/oid_to_sym");
    for (const TestNetwork::Node* n : net.nodes()) {
        const std::string mark = "\n" + objectIds[n->name] + ":";
        const size_t at = oidToSym.find(mark);
        ASSERT_NE(std::string::npos, at) << objectIds[n->name] << " of " << n->name << " is not in oid_to_sym";
        pictures[n->name] = oidToSym.substr(at + mark.size(), oidToSym.find('\n', at + 1) - at - mark.size());
    }
    EXPECT_EQ("Connector:Router", pictures[net.routers()[0].name]);
    EXPECT_EQ("Connector:Router", pictures[net.routers()[1].name]);
    // A workstation's picture shows its status by a square of its colour; a
    // connector's (a router's, a hub's) by marks too small to count.
    const auto squares = [&](const std::vector<const TestNetwork::Node*>& devices) {
        size_t n = 0;
        for (const TestNetwork::Node* d : devices) n += pictures[d->name] == "Computer:Workstation" ? 1 : 0;
        return n;
    };
    // The line to the carrier, and its pauses scaled down as the pager's own
    // line tests do: the carrier answers at once.
    std::string config = qztest::readFile(kRoot + "/conf/zrpager.config");
    const size_t device = config.find("Default Device: ");
    ASSERT_NE(std::string::npos, device) << config;
    config.replace(device, config.find('\n', device) - device, "Default Device: " + device_);
    qztest::writeFile(kRoot + "/conf/zrpager.config", config, 0644);
    setenv("ZRPAGER_TIME_SCALE", "5", 1);
    ASSERT_TRUE(operatorday::saveOnCall());
    listAgents(net);
    registerProbe();
    qztest::writeFile(kRoot + "/conf/rulesets/day.rs", dayRuleSet(), 0644);
    operatorday::listClientStation(*clientStation);
    const qztest::RunResult start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    display_ = installed::operatorDisplay(start.out);
    ASSERT_FALSE(display_.empty()) << start.out;
    OperatorInput hands(display_);
    ASSERT_TRUE(hands.ok()) << display_;
    for (const char* daemon : {"trapd", "dadi", "xxmd", "zrcorrd", "evconsd", "zrpagefront"})
        EXPECT_GT(runningPid(daemon), 0) << daemon << "\n" << tool("qzstatus").out;
    day.saw("qzstatus: trapd, dadi, xxmd, zrcorrd, evconsd and zrpagefront running; the map on " + display_);
    shot("started");

    const TestNetwork::Node& router1 = net.routers()[0];
    const std::vector<const TestNetwork::Node*> lanHosts = net.hostsOf(1);
    std::vector<const TestNetwork::Node*> lan{&router1};
    lan.insert(lan.end(), lanHosts.begin(), lanHosts.end());
    {
        day.step("the operator opens the map");
        SCOPED_TRACE("the LAN on the map");
        // The LAN's topology comes from the discovery program outside the
        // station, which the test stands in for: its traps are sent with
        // snmptrap from each device's own namespace and address.
        day.fault("the test, standing in for the discovery program outside the station, sends router1's LAN's "
                  "graph and each of its devices' vertex with snmptrap from the device's address (the last held "
                  "back)");
        // dadi subscribes at trapd once both run: the graph's trap is sent
        // again until dadi holds it.
        ASSERT_TRUE(qztest::eventually(
            [&] {
                if (sendLan(net, router1).exitCode() != 0) return false;
                storm_->sent(router1);
                return lanRowsOf(graphTableId) == 1;
            },
            60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        for (size_t i = 0; i + 1 < lan.size(); ++i) {
            EXPECT_TRUE(sendVertexAndMember(net, *lan[i], int(i) + 1, objectIds[lan[i]->name])) << lan[i]->name;
            storm_->sent(*lan[i], 2);
        }
        Point lanSymbol;
        ASSERT_TRUE(qztest::eventually([&] { return (lanSymbol = symbolOn(hands, "Root", "LAN 1", "green")).x >= 0; },
                                       90000))
            << patchesOn(hands, "Root", "green").size() << " green symbols on the root submap";
        day.saw("the root submap shows the LAN's symbol green");
        SCOPED_TRACE("xxmd killed");
        day.fault("xxmd killed with SIGKILL; the test, for the discovery program, sends the LAN's last device's "
                  "vertex");
        const pid_t xxmd = killed("xxmd");
        ASSERT_GT(xxmd, 0);
        const TestNetwork::Node& last = *lan.back();
        EXPECT_TRUE(sendVertexAndMember(net, last, int(lan.size()), objectIds[last.name]));
        storm_->sent(last, 2);
        EXPECT_TRUE(qztest::eventually([&] { return lanRowsOf(vertexTableId) == int(lan.size()); }, 60000))
            << lanRowsOf(vertexTableId) << " vertices in dadi";
        day.saw("dadi holds all " + std::to_string(lan.size()) + " vertices");
        EXPECT_GT(runningAgain("xxmd", xxmd), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
        day.saw("xxmd running again, pid " + std::to_string(runningPid("xxmd")));
        EXPECT_TRUE(qztest::eventually([&] { return mirrored(last.name); }, 60000)) << last.name;
        // XX Map lost its manager with xxmd and was started again: it draws
        // the LAN anew.
        ASSERT_TRUE(qztest::eventually([&] { return (lanSymbol = symbolOn(hands, "Root", "LAN 1", "green")).x >= 0; },
                                       90000))
            << patchesOn(hands, "Root", "green").size() << " green symbols on the root submap";
        day.saw("the root submap shows the LAN's symbol green again");
        hands.pastDoubleClick();
        hands.click(lanSymbol, 1, 2);
        std::vector<Point> members;
        EXPECT_TRUE(qztest::eventually(
            [&] { return (members = patchesOn(hands, "LAN 1", "green")).size() == squares(lan); }, 90000))
            << members.size() << " green squares on the LAN 1 submap";
        EXPECT_EQ(int(lan.size()), membersShowing(lan, kNormal));
        day.saw("double-click: the LAN 1 submap shows its " + std::to_string(members.size()) +
                " workstations green; the map API: all " + std::to_string(lan.size()) + " devices Normal, " +
                lan.back()->name + " among them");
        shot("lan-opened");

        // Router2's LAN reaches the map the same way: all fifty devices are
        // on it, each under its LAN.
        SCOPED_TRACE("router2's LAN");
        const TestNetwork::Node& router2 = net.routers()[1];
        std::vector<const TestNetwork::Node*> lan2{&router2};
        for (const TestNetwork::Node* h : net.hostsOf(2)) lan2.push_back(h);
        day.fault("the test, for the discovery program, sends router2's LAN's graph and each of its devices' "
                  "vertex with snmptrap");
        ASSERT_EQ(0, sendLan(net, router2, "lan2", "LAN 2").exitCode());
        storm_->sent(router2);
        ASSERT_TRUE(qztest::eventually([&] { return lanRowsOf(graphTableId) == 2; }, 60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        for (size_t i = 0; i < lan2.size(); ++i) {
            EXPECT_TRUE(sendVertexAndMember(net, *lan2[i], int(i) + 1, objectIds[lan2[i]->name], "lan2"))
                << lan2[i]->name;
            storm_->sent(*lan2[i], 2);
        }
        // Each device drawn by the picture its system object id has in the
        // installed oid_to_sym: the routers as routers, the hosts as
        // workstations or hubs by their ids.
        std::map<std::string, std::string> wanted, drawn;
        for (const auto* l : {&lan, &lan2})
            for (const TestNetwork::Node* n : *l)
                wanted["/LAN " + std::to_string(l == &lan ? 1 : 2) + "/" + n->name] = pictures[n->name];
        ASSERT_EQ(50u, wanted.size());
        EXPECT_TRUE(qztest::eventually(
            [&] {
                for (auto& w : wanted) drawn[w.first] = apiType(w.first);
                return drawn == wanted;
            },
            90000))
            << ::testing::PrintToString(drawn);
        std::map<std::string, int> kinds;
        for (const auto& d : drawn) ++kinds[d.second];
        std::string counted;
        for (const auto& p : kinds) counted += (counted.empty() ? "" : ", ") + std::to_string(p.second) + " " + p.first;
        day.saw("the map API: all " + std::to_string(drawn.size()) + " devices drawn by their sysObjectID's picture: " +
                counted + " (" + router1.name + " and " + router2.name + " as Connector:Router)");

        storm_->everyTrapLogged("after the map's stage");
    }

    {
        day.step("a router's link flaps, then goes down alone");
        SCOPED_TRACE("zrcorrd killed");
        const std::function<bool()> startedAgain = faultloop::zrcorrdStartedAgain("day.rs");
        day.fault("zrcorrd killed with SIGKILL");
        const pid_t zrcorrd = killed("zrcorrd");
        ASSERT_GT(zrcorrd, 0);
        ASSERT_GT(runningAgain("zrcorrd", zrcorrd), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
        ASSERT_TRUE(qztest::eventually(startedAgain, 60000)) << qztest::readFile(kRoot + "/log/zrcorrd.log");
        ASSERT_TRUE(consoleListens(net)) << consoleEvents();
        day.saw("zrcorrd runs day.rs again; a pass from router2 reaches the event console");

        SCOPED_TRACE("the flaps");
        day.fault("router1's links to three hosts go down and up again, one after the other");
        for (int flap = 0; flap < 3; ++flap) {
            const TestNetwork::Node& host = *lanHosts[size_t(flap)];
            ASSERT_TRUE(linkGoes(net, host, false)) << host.name << "\n" << qztest::readFile(kRoot + "/log/trapd.log");
            ASSERT_TRUE(linkGoes(net, host, true)) << host.name << "\n" << qztest::readFile(kRoot + "/log/trapd.log");
        }
        SCOPED_TRACE("zrpagefront killed");
        const pid_t front = killed("zrpagefront");
        ASSERT_GT(front, 0);
        ASSERT_GT(runningAgain("zrpagefront", front), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
        ASSERT_TRUE(qztest::waitForTcpPort(8850, 60000)) << qztest::readFile(kRoot + "/log/zrpagefront.log");
        day.saw("zrpagefront killed with SIGKILL and running again");

        SCOPED_TRACE("the lone down");
        const TestNetwork::Node& host = *lanHosts[3];
        day.fault("router1's link to " + host.name + " goes down and stays down");
        ASSERT_TRUE(linkGoes(net, host, false)) << qztest::readFile(kRoot + "/log/trapd.log");
        EXPECT_TRUE(qztest::eventually([&] { return consoleShows(router1.address, 2) == 1; }, (kHold + 60) * 1000))
            << consoleEvents();
        day.saw("the event console shows router1's link-down, forwarded by day.rs");
        EXPECT_TRUE(qztest::eventually([&] { return paged(); }, 120000))
            << transcript() << qztest::readFile(kRoot + "/log/zrpager.log")
            << qztest::readFile(kRoot + "/log/zrpagefront.log") << qztest::readFile(kRoot + "/log/actionsvr.log");
        day.saw(std::string("the carrier takes the page: \"") + kPagerId + " " + kPageText + "\"");
        // The flaps' pairs were suppressed whole: the one down alone.
        EXPECT_EQ(1u, consoleShows(router1.address, 2)) << consoleEvents();
        EXPECT_EQ(0u, consoleShows(router1.address, 3)) << consoleEvents();
        EXPECT_EQ(1u, faultloop::countOf(transcript(), "block ")) << transcript();
        day.saw("the console shows no event of the three flaps; the carrier took one page");
        ASSERT_TRUE(linkGoes(net, host, true)) << qztest::readFile(kRoot + "/log/trapd.log");
        storm_->everyTrapLogged("after the flaps");
        shot("lone-down");
    }

    operatorday::cmipEventReport(day, {&OperatorDay::killed, &OperatorDay::runningAgain});
    if (HasFatalFailure()) return;
    operatorday::feederLoadsTheOutsideAgent(day, {&OperatorDay::killed, &OperatorDay::runningAgain}, net,
                                            *outsideAgent);
    if (HasFatalFailure()) return;
    operatorday::registrationMasterTakenOver(day, {&OperatorDay::killed, &OperatorDay::runningAgain});
    if (HasFatalFailure()) return;

    operatorday::diskFills(day, net, *storm_, hands, lan, squares(lan), killed, runningAgain, [&](const std::string& s) { shot(s); });
    if (HasFatalFailure()) return;
    operatorday::failingSubmapMailed(day, *storm_, hands, "LAN 1 Failing Resources",
                                     {&OperatorDay::killed, &OperatorDay::runningAgain});
    if (HasFatalFailure()) return;
    operatorday::javaClientFollowsTheMap(day, net, *storm_, lan, *clientStation);
    if (HasFatalFailure()) return;

    const TestNetwork::Node& newcomer = *net.hostsOf(2).back();
    {
        day.step("a node is added");
        SCOPED_TRACE("nonipd");
        // The administrator's command for nodes whose agent answers for
        // sysObjectID, and the newcomer's community in the SNMP
        // configuration.
        qztest::writeFile(kRoot + "/conf/oid_to_command",
                          "# <object identifier> [<host> :] <command> [| <stop command>]\n"
                          "1.3.6.1.2.1.1.2.0 " + faultloop::kRecorder + " added\n",
                          0644);
        const qztest::RunResult conf = tool("xrdsnmpconf", {"-i"}, newcomer.name + ":" + newcomer.community + "\n");
        ASSERT_EQ(0, conf.exitCode()) << conf.out << conf.err;
        ASSERT_EQ(0, tool("qzstart", {"nonipd"}).exitCode());
        ASSERT_TRUE(qztest::eventually([] { return runningPid("nonipd") > 0; }, 30000)) << tool("qzstatus").out;
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile(kRoot + "/log/nonipd.log").find("nonipd ready: 1 lines") != std::string::npos; },
            30000))
            << qztest::readFile(kRoot + "/log/nonipd.log");
        day.fault("nonipd killed with SIGKILL; " + newcomer.name + " stored in the topology through qztopmd");
        const pid_t nonipd = killed("nonipd");
        ASSERT_GT(nonipd, 0);
        const std::string added = operatorday::addNode(newcomer.name, newcomer.address);
        ASSERT_EQ("", added) << qztest::readFile(kRoot + "/log/qztopmd.log");
        day.saw("qztopmd stored " + newcomer.name);
        ASSERT_GT(runningAgain("nonipd", nonipd), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
        const std::string run = "<added>\n<" + newcomer.address + ">\n";
        EXPECT_TRUE(qztest::eventually(
            [&] {
                for (const std::string& r : faultloop::runs())
                    if (r.compare(0, run.size(), run) == 0) return true;
                return false;
            },
            90000))
            << qztest::readFile(kRoot + "/log/nonipd.log");
        day.saw("nonipd, started again, ran the command for " + newcomer.name + " (" + newcomer.address + ")");
        EXPECT_EQ(1u, faultloop::runs().size());
    }

    {
        day.step("the trap log and the topology to PostgreSQL");
        SCOPED_TRACE("PostgreSQL");
        day.fault("the administrator points the station's relational instance at PostgreSQL");
        std::string qdl = qztest::readFile(kRoot + "/conf/qdl.conf");
        const std::string instance = faultloop::linesOf(qztest::readFile(kRoot + "/conf/dbconf.dat")).at(3);
        std::string moved;
        for (const std::string& line : faultloop::linesOf(qdl))
            moved += (line.compare(0, instance.size() + 1, instance + " ") == 0 ? instance + " postgresql:" + pg.conninfo()
                                                                               : line) +
                     "\n";
        qztest::writeFile(kRoot + "/conf/qdl.conf", moved, 0640);
        const qztest::RunResult schema = tool("qztoposchema");
        ASSERT_EQ(0, schema.exitCode()) << schema.out << schema.err;
        const qztest::RunResult load = tool("sqltrapload");
        ASSERT_EQ(0, load.exitCode()) << load.out << load.err;
        // Every trap of the day, line by line: its time, category, host,
        // source and description as the log holds them, against the rows.
        std::vector<std::string> logged, stored;
        for (const std::string& line : faultloop::linesOf(qztest::readFile(kRoot + "/log/trapd.log")))
            if (!line.empty()) logged.push_back(trapRow(line));
        const qztest::RunResult rows =
            pg.psql("SELECT epochtime || chr(31) || trap_category || chr(31) || ip_hostname || chr(31) || "
                    "coalesce(trap_source, '') || chr(31) || coalesce(description, '') FROM trapdlog;");
        ASSERT_EQ(0, rows.exitCode()) << rows.err;
        for (const std::string& row : faultloop::linesOf(rows.out))
            if (!row.empty()) stored.push_back(row);
        std::sort(logged.begin(), logged.end());
        std::sort(stored.begin(), stored.end());
        EXPECT_FALSE(logged.empty());
        EXPECT_EQ(logged, stored);
        day.saw("PostgreSQL's trapdlog holds " + std::to_string(stored.size()) + " rows, the trap log " +
                std::to_string(logged.size()) + " lines: each row the line's time, category, host, source and text");

        SCOPED_TRACE("the topology");
        const std::string station = operatorday::topologyCounts();
        EXPECT_EQ("gateways 0, networks 1, segments 1, nodes 1, interfaces 1", station);
        // The conversion wants the topology daemon stopped.
        day.fault("qztopmd stopped, its topology converted into PostgreSQL with qztopoconv -R");
        ASSERT_EQ(0, tool("qzstop", {"qztopmd"}).exitCode());
        ASSERT_TRUE(qztest::eventually([] { return runningPid("qztopmd") == 0; }, 30000));
        const qztest::RunResult conv = tool("qztopoconv", {"-R"});
        EXPECT_EQ(0, conv.exitCode()) << conv.out << conv.err;
        const qztest::RunResult count = tool("sqltopocount");
        EXPECT_EQ(0, count.exitCode()) << count.out << count.err;
        // sqltopocount's "Gateway Count      : 0" lines, as the station's.
        std::string counted;
        for (const std::string& line : faultloop::linesOf(count.out)) {
            const size_t colon = line.find(" Count");
            if (colon == std::string::npos || line.find(':') == std::string::npos) continue;
            std::string kind = line.substr(0, colon);
            for (char& c : kind) c = char(std::tolower(static_cast<unsigned char>(c)));
            counted += (counted.empty() ? "" : ", ") + kind + "s " +
                       line.substr(line.find_first_not_of(' ', line.find(':') + 1));
        }
        EXPECT_EQ(station, counted) << count.out;
        day.saw("sqltopocount counts " + counted + "; the station " + station);
        const qztest::RunResult named = pg.psql("SELECT count(*) FROM nodeclass;");
        EXPECT_EQ("1\n", named.out) << named.err;
        day.saw("PostgreSQL's nodeclass holds " + named.out.substr(0, named.out.find('\n')) + " row");
        // The whole topology, object by object, as the station's store and
        // PostgreSQL's each list it.
        const std::string kept = operatorday::topologyPrinted(false);
        const std::string converted = operatorday::topologyPrinted(true);
        EXPECT_NE(std::string::npos, kept.find(newcomer.name)) << kept;
        EXPECT_EQ(kept, converted) << qztest::readFile(kRoot + "/log/dblog");
        day.saw("the topology listed from PostgreSQL equals the station's own, " +
                std::to_string(faultloop::linesOf(kept).size()) + " lines of every network, segment, node and interface");
        ASSERT_EQ(0, tool("qzstart", {"qztopmd"}).exitCode());
    }
}

}  // namespace
