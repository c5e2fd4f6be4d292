// The station as "make run" brings it up, among the test network's agents:
// router1's links go down and up many times while every host sends a trap
// of its own; trapd logs every trap, and the rule set an operator saved
// (a threshold of link-downs per router acting through actionsvr, a
// down-up pair within a window forwarded) keeps the pairs and suppresses
// the rest. zrcorrd killed mid-storm loses nothing of the trap log and,
// started again, runs the rule set; a stop and a new start of the station
// keep the rule set, the logs, the results, the collections, the accounts
// and the audit trail. A screenshot of the operator's display per step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fault_loop_rules.h"
#include "qzguitest.h"
#include "qztest.h"
#include "require.h"
#include "test_network.h"

namespace {

using qztest::TestNetwork;

const std::string kRoot = "/usr/QZ";
const std::string kTools = std::string(QZ_SOURCE_DIR) + "/tools/";
const std::string kWork = "/tmp/faultloop";
const std::string kRuns = kWork + "/runs";
const std::string kRuleSet = kRoot + "/conf/rulesets/faultloop.rs";
const std::string kAudit = kRoot + "/security/audit/security_audit_log";

// The action's program: its words and the trap's fields, each between < >,
// one file a run. A shell would have run the $( ) it is given.
const char kRecorder[] =
    "#!/bin/sh\n"
    "tmp=/tmp/faultloop/runs/.run.$$\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRE ZRG ZRS ZRA ZRC ZRATTR_1 ZRATTR_2 ZRATTR_3; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; "
    "done\n"
    "} >\"$tmp\" && mv \"$tmp\" /tmp/faultloop/runs/run.$$\n";
const char kHostile[] = "$(touch /tmp/faultloop/pwned); `touch /tmp/faultloop/pwned`";

qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {kRoot + "/bin/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {}, 60000);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The trap log's lines by their host column (names from /etc/hosts).
std::map<std::string, int> logByHost() {
    std::map<std::string, int> n;
    for (const std::string& line : linesOf(qztest::readFile(kRoot + "/log/trapd.log"))) {
        if (line.size() <= 39) continue;
        ++n[line.substr(39, line.find(' ', 39) - 39)];
    }
    return n;
}

// zrcorrd's forwards of the rule set for the agent: one a down-up pair.
int forwards(const std::string& agent) {
    int n = 0;
    const std::string end = " agent=" + agent;
    for (const std::string& line : linesOf(qztest::readFile(kRoot + "/log/zrcorrd.results")))
        if (line.find(" faultloop.rs forward ") != std::string::npos &&
            line.find(" enterprise=1.3.6.1.6.3.1.1.5 ") != std::string::npos && line.size() > end.size() &&
            line.compare(line.size() - end.size(), end.size(), end) == 0)
            ++n;
    return n;
}
size_t inZrcorrdLog(const std::string& what) { return countOf(qztest::readFile("/usr/QZ/log/zrcorrd.log"), what); }

int allForwards() { return int(countOf(qztest::readFile(kRoot + "/log/zrcorrd.results"), " forward ")); }

// The action's runs recorded so far.
std::vector<std::string> runs() {
    std::vector<std::string> found;
    const qztest::RunResult ls = qztest::runProgram({"/usr/bin/find", kRuns, "-name", "run.*", "-type", "f"});
    for (const std::string& f : linesOf(ls.out)) found.push_back(qztest::readFile(f));
    return found;
}

// The accounts, groups and their applications, file by file.
std::map<std::string, std::string> accountFiles() {
    std::map<std::string, std::string> files;
    const qztest::RunResult found = qztest::runProgram({"/usr/bin/find", kRoot + "/security/C", "-type", "f"});
    for (const std::string& f : linesOf(found.out)) files[f] = qztest::readFile(f);
    return files;
}

pid_t runningPid(const std::string& name) {
    const qztest::RunResult status = tool("qzstatus");
    const std::string mark = name + ": running, pid ";
    const size_t at = status.out.find(mark);
    return at == std::string::npos ? 0 : pid_t(std::atoi(status.out.c_str() + at + mark.size()));
}

class FaultLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, system(("rm -rf " + kWork + " && mkdir -p " + kRuns).c_str()));
        qztest::writeFile(kWork + "/record", kRecorder, 0755);
    }

    // A screenshot of the operator's display, kept as an artefact.
    void shot(const std::string& step) {
        if (display_.empty()) return;
        const std::string file = qzgui::artifactDir() + "/FaultLoop-" + std::to_string(++shots_) + "-" + step + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
    }

    // n flaps of router1's links, a host's link each in turn; what was sent.
    int storm(const TestNetwork& net, int n) {
        const std::vector<const TestNetwork::Node*> links = net.hostsOf(1);
        for (int i = 0; i < n; ++i) {
            const TestNetwork::Node& host = *links[size_t(flaps_ % int(links.size()))];
            ++flaps_;
            for (bool upNow : {false, true}) {
                const qztest::RunResult r = net.flap(host, upNow);
                EXPECT_EQ(0, r.exitCode()) << host.name << ": " << r.err;
            }
        }
        return 2 * n;
    }

    // A trap of its own from every host at once.
    void hostsSpeak(const TestNetwork& net, const std::string& what) {
        std::vector<pid_t> senders;
        for (const TestNetwork::Node& h : net.hosts())
            senders.push_back(net.start(h,
                                        {"/usr/bin/snmptrap", "-v1", "-c", h.community, "--clientaddr=" + h.address,
                                         std::string(TestNetwork::kStationAddress) + ":162", "1.3.6.1.4.1.99.70",
                                         h.address, "6", "1", "", "1.3.6.1.4.1.99.70.1", "s", what + " " + h.name},
                                        net.netSnmpEnv()));
        for (pid_t p : senders) EXPECT_EQ(0, qztest::waitExit(p, 30000)) << p;
        ++spoken_;
    }

    // Every trap sent so far is in the trap log: router1's flaps, one line
    // of each host per round.
    void everyTrapLogged(const TestNetwork& net, const char* when) {
        SCOPED_TRACE(when);
        const bool whole = qztest::eventually(
            [&] {
                std::map<std::string, int> n = logByHost();
                if (n["router1"] != 2 * flaps_) return false;
                for (const TestNetwork::Node& h : net.hosts())
                    if (n[h.name] != spoken_) return false;
                return true;
            },
            30000);
        EXPECT_TRUE(whole) << qztest::readFile(kRoot + "/log/trapd.log");
    }

    std::string display_;
    int shots_ = 0, flaps_ = 0, spoken_ = 0;
};

TEST_F(FaultLoop, TheStormIsLoggedWholeCorrelatedActedOnAndOutlivesAKillAndARestart) {
    TestNetwork net;
    QZTEST_REQUIRE(net.ok(), "the test network (root, unshare, iproute2, snmpd)", net.error());
    // The operator's hosts file names the network's nodes.
    std::string hosts = "127.0.0.1 localhost\n";
    for (const TestNetwork::Node* n : net.nodes()) hosts += n->address + " " + n->name + "\n";
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", hosts));

    const qztest::RunResult install = qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    qztest::RunResult start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    {
        const size_t at = start.out.find("Xvfb :");
        ASSERT_NE(std::string::npos, at) << start.out;
        display_ = start.out.substr(at + 5, start.out.find(',', at) - at - 5);
        setenv("XAUTHORITY", (kRoot + "/pids/qzw_run.xauth").c_str(), 1);
    }
    shot("started");

    // A collection the restart must keep, beside the installation's
    // accounts and the audit trail of the map program's log-on.
    ASSERT_EQ(0, tool("zrUtil", {"a", "faultloop", "the routers", "isRouter = true"}).exitCode());

    // Saved where zrcorrd runs it, as the editor saves it.
    const std::string ruleSet = faultloop::ruleSetText(kWork + "/record storm \"" + kHostile + "\"");
    ASSERT_FALSE(ruleSet.empty());
    qztest::writeFile(kRuleSet, ruleSet, 0644);
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kRoot + "/log/zrcorrd.log").find("rule set faultloop.rs running") != std::string::npos; },
        30000))
        << qztest::readFile(kRoot + "/log/zrcorrd.log");
    shot("rule-set-saved");

    const std::string router1 = net.routers()[0].address;
    {
        SCOPED_TRACE("the first storm");
        hostsSpeak(net, "first storm");
        storm(net, 12);
        everyTrapLogged(net, "after the first storm");
        // Each down-up pair forwarded once; nothing else.
        EXPECT_TRUE(qztest::eventually([&] { return forwards(router1) == 12; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        EXPECT_EQ(12, allForwards()) << qztest::readFile(kRoot + "/log/zrcorrd.results");
        // One run for the crossing at the fifth link-down, with that
        // trap's fields, its words whole.
        ASSERT_TRUE(qztest::eventually([] { return runs().size() >= 1; }, 30000))
            << qztest::readFile(kRoot + "/log/actionsvr.log");
        const int fifth = net.hostsOf(1)[4]->linkIndex;
        const std::vector<std::string> got = runs();
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(std::string("<storm>\n<") + kHostile + ">\nZRE=<1.3.6.1.6.3.1.1.5>\nZRG=<2>\nZRS=<0>\nZRA=<" +
                      router1 + ">\nZRC=<qz-router1>\nZRATTR_1=<" + std::to_string(fifth) + ">\nZRATTR_2=<2>\n" +
                      "ZRATTR_3=<2>\n",
                  got[0]);
        EXPECT_NE(0, access((kWork + "/pwned").c_str(), F_OK));
        shot("first-storm");
    }

    {
        SCOPED_TRACE("zrcorrd killed in the middle of a storm");
        storm(net, 3);
        ASSERT_TRUE(qztest::eventually([&] { return forwards(router1) == 15; }, 30000));
        const pid_t zrcorrd = runningPid("zrcorrd");
        ASSERT_GT(zrcorrd, 0);
        ASSERT_EQ(0, kill(zrcorrd, SIGKILL));
        ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(zrcorrd); }, 20000));
        hostsSpeak(net, "while zrcorrd is gone");
        storm(net, 3);
        everyTrapLogged(net, "while zrcorrd is gone");
        const size_t reading = inZrcorrdLog("reading traps from trapd");
        const size_t running = inZrcorrdLog("rule set faultloop.rs running");
        const qztest::RunResult again = tool("qzstart", {"zrcorrd"});
        EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                return inZrcorrdLog("reading traps from trapd") > reading &&
                       inZrcorrdLog("rule set faultloop.rs running") > running;
            },
            30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.log");
        // The new zrcorrd starts a window of its own: five link-downs cross
        // the threshold once more, and its pairs are forwarded.
        const int before = forwards(router1);
        storm(net, 6);
        everyTrapLogged(net, "after zrcorrd started again");
        EXPECT_TRUE(qztest::eventually([&] { return forwards(router1) == before + 6; }, 30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.results");
        EXPECT_TRUE(qztest::eventually([] { return runs().size() == 2; }, 30000))
            << qztest::readFile(kRoot + "/log/actionsvr.log");
        shot("zrcorrd-started-again");
    }

    {
        SCOPED_TRACE("the station stopped and started again");
        const std::string log = qztest::readFile(kRoot + "/log/trapd.log");
        const std::string results = qztest::readFile(kRoot + "/log/zrcorrd.results");
        const std::map<std::string, std::string> accounts = accountFiles();
        const std::string audit = qztest::readFile(kAudit);
        EXPECT_FALSE(audit.empty());
        const size_t reading = inZrcorrdLog("reading traps from trapd");
        const size_t running = inZrcorrdLog("rule set faultloop.rs running");
        const qztest::RunResult stop = tool("qzstop");
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        ASSERT_TRUE(qztest::eventually([] { return runningPid("trapd") == 0 && runningPid("zrcorrd") == 0; }, 30000));
        start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
        EXPECT_EQ(0, start.exitCode()) << start.out;
        EXPECT_EQ(ruleSet, qztest::readFile(kRuleSet));
        EXPECT_EQ(0u, qztest::readFile(kRoot + "/log/trapd.log").find(log));
        EXPECT_EQ(0u, qztest::readFile(kRoot + "/log/zrcorrd.results").find(results));
        EXPECT_EQ(accounts, accountFiles());
        EXPECT_FALSE(accounts.empty());
        EXPECT_EQ(0u, qztest::readFile(kAudit).find(audit));
        const qztest::RunResult list = tool("zrUtil", {"L"});
        EXPECT_NE(std::string::npos, list.out.find("faultloop\n")) << list.out << list.err;
        // The restarted station runs the rule set on a new storm.
        ASSERT_TRUE(qztest::eventually(
            [&] {
                return inZrcorrdLog("reading traps from trapd") > reading &&
                       inZrcorrdLog("rule set faultloop.rs running") > running;
            },
            30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.log");
        const int before = forwards(router1);
        storm(net, 2);
        everyTrapLogged(net, "after the restart");
        EXPECT_TRUE(qztest::eventually([&] { return forwards(router1) == before + 2; }, 30000));
        shot("restarted");
    }
    // Long after both crossings, the action has run once for each.
    EXPECT_EQ(2u, runs().size()) << qztest::readFile(kRoot + "/log/actionsvr.log");

    tool("qzstop");
    tool("tracectl", {"-sp"});
    for (pid_t pid : qztest::processesRunning([](const std::string& p) { return p.compare(0, 8, "/usr/QZ/") == 0; }))
        kill(pid, SIGTERM);
}

}  // namespace
