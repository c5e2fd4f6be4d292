// The installed station under the process manager's watch while traps
// stream in: each daemon killed in turn in the middle of a stream of
// informs is back within its delay, qzstatus shows its restart, and every
// inform trapd answered is in the trap log, in the correlation results of
// a rule set that forwards every trap, in dadi's model and in xxmd's mirror
// of it in the object database. A daemon that refuses to start is tried
// five times, then left stopped and reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corrdef.h"
#include "corrdnode.h"
#include "fault_loop_storm.h"
#include "installed_station.h"
#include "lan_traps.h"
#include "qztest.h"
#include "qzwdb.h"
#include "require.h"
#include "rulesetdnode.h"
#include "trapdnodes.h"
#include "zrotsession.h"

namespace {

using faultloop::linesOf;
using installed::kRoot;
using installed::runningPid;
using installed::tool;

const std::string kCommunity = "stream";
const std::string kRuleSetName = "stream.rs";
const char kDadiSocket[] = "/usr/QZ/sockets/gtm.socket";
const std::string kMirrorMissing = "/tmp/watchstream.missing";

const std::vector<std::string> kKilled = {"trapd",  "dadi",    "xxmd",     "zrcorrd",
                                          "zrcold", "zrsecd", "qztopmd", "actionsvr"};

std::string statusOf(const std::string& name) {
    const std::string out = "\n" + tool("qzstatus", {name}).out;
    const size_t at = out.find("\n" + name + ": ");
    return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

std::string managerLog() { return qztest::readFile(kRoot + "/log/qzspmd.log"); }

bool backAnew(const std::string& name, pid_t before) {
    const pid_t now = runningPid(name);
    return now > 0 && now != before && qztest::processAlive(now);
}

// One trap of the stream: an inform creating an ethernet vertex named for
// it, whose agent address (snmpTrapAddress.0) is its own too, so that the
// trap log's host column and the results' agent name it alone. Sent from
// the loopback address, which dadi's agents file lists.
struct StreamTrap {
    std::string name;   // the vertex: "<daemon>-<n>"
    std::string agent;  // 10.<round>.<n / 256>.<n % 256>
};

StreamTrap streamTrap(int round, const std::string& daemon, int n) {
    return {daemon + "-" + std::to_string(n),
            "10." + std::to_string(round) + "." + std::to_string(n / 256) + "." + std::to_string(n % 256)};
}

// The inform's sender, started: retried each second for up to 40 s, so that
// an inform sent while trapd is away is answered once it is back; it ends
// well only with trapd's answer.
pid_t startInform(const StreamTrap& t) {
    using lantraps::column;
    return qztest::startProgram(
        {"/usr/bin/snmpinform", "-v2c", "-c", kCommunity, "-t", "1", "-r", "40", "127.0.0.1:162", "",
         lantraps::kTopology + ".0." + std::to_string(lantraps::VERTEX_CREATE), "1.3.6.1.6.3.18.1.3.0", "a", t.agent,
         column("1.1", 2), "i", std::to_string(lantraps::kEthernet), column("1.1", 3), "s", t.name, column("1.1", 4),
         "s", t.name, column("1.1", 10), "i", "2", column("1.1", 11), "i", "2", column("1.1", 12), "i", "0",
         column("1.1", 13), "i", "0"},
        {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/watchstream"});
}

// A stream of informs, sent many at once; the ones trapd answered.
class InformStream {
public:
    InformStream(int round, const std::string& daemon) : round_(round), daemon_(daemon) {}
    // Sends the next n at once, without waiting for their answers.
    void launch(int n) {
        for (int i = 0; i < n; ++i, ++next_) {
            const StreamTrap t = streamTrap(round_, daemon_, next_);
            inFlight_.emplace_back(startInform(t), t);
        }
    }
    // Waits for every sender in flight.
    void land() {
        for (const auto& [pid, t] : inFlight_) {
            if (qztest::waitExit(pid, 90000) == 0) answered_.push_back(t);
            else ++unanswered_;
        }
        inFlight_.clear();
    }
    // How many of those in flight are in the trap log.
    int inFlightLogged() const {
        std::map<std::string, int> logged = faultloop::logByHost();
        int n = 0;
        for (const auto& f : inFlight_) n += logged[f.second.agent] > 0;
        return n;
    }
    const std::vector<StreamTrap>& answered() const { return answered_; }
    int unanswered() const { return unanswered_; }

private:
    const int round_;
    const std::string daemon_;
    int next_ = 0;
    std::vector<std::pair<pid_t, StreamTrap>> inFlight_;
    std::vector<StreamTrap> answered_;
    int unanswered_ = 0;
};

// The ethernet vertices dadi holds, by name, asked on a session of its own;
// empty when dadi does not answer.
std::set<std::string> dadiVertices() {
    std::set<std::string> names;
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    if (GtmGetError() != 0) return names;
    TopoTables t(&s);
    Entry q;
    q.setTableId(vertexTableId);
    q.setNotifId(gtmGet);
    q.setValidAttributes(0);
    EntryLst result;
    if (t.queryEntry(q, result, gtmQueryTable) == 0) {
        result.reset();
        for (Entry* e = result(); e != nullptr; e = ++result) {
            const OctetString* n = e->getRow().vertexEntry.vertexName;
            if (n != nullptr && n->getStrPtr() != nullptr) names.insert(std::string(n->getStrPtr(), n->getLen()));
        }
    }
    result.freeUp();
    return names;
}

// Of the names, those xxmd has not mirrored into the object database, read
// in a process of its own; every name when the database cannot be read.
std::vector<std::string> notMirrored(const std::vector<std::string>& names) {
    const int rc = qztest::inChild([&] {
        if (QZwDbInit() < 0) return 2;
        const QZwFieldId f = QZwDbFieldNameToFieldId("ethernet-csmacd Address");
        if (f == 0) return 2;
        std::string missing;
        for (const std::string& n : names)
            if (QZwDbNameToObjectId(f, n.c_str()) == 0) missing += n + "\n";
        qztest::writeFile(kMirrorMissing, missing, 0600);
        return 0;
    });
    return rc == 0 ? linesOf(qztest::readFile(kMirrorMissing)) : names;
}

// The rule set's forwards in zrcorrd.results, by the agent each names.
std::map<std::string, int> forwardsByAgent() {
    std::map<std::string, int> n;
    for (const std::string& line : linesOf(qztest::readFile(kRoot + "/log/zrcorrd.results"))) {
        const size_t agent = line.rfind(" agent=");
        if (line.find(" " + kRuleSetName + " forward ") != std::string::npos && agent != std::string::npos)
            ++n[line.substr(agent + 7)];
    }
    return n;
}

class StationWatchStream : public ::testing::Test {
protected:
    void SetUp() override {
        const qztest::RunResult install = qztest::runScript(installed::kTools + "install-station.sh",
                                                            {QZ_BUILD_DIR, kRoot}, {}, 180000);
        ASSERT_EQ(0, install.exitCode()) << install.out;
        ASSERT_EQ(0, system("rm -rf /tmp/watchstream && mkdir -p /tmp/watchstream"));
        // The loopback address sends the stream's topology traps.
        qztest::writeFile(kRoot + "/conf/dadi.agents", "127.0.0.1 " + kCommunity + "\n", 0644);
        const std::string ruleSet = faultloop::forwardEveryEnterpriseTrap("stream");
        ASSERT_FALSE(ruleSet.empty());
        qztest::writeFile(kRoot + "/conf/rulesets/" + kRuleSetName, ruleSet, 0644);
        ASSERT_EQ(0, tool("tracectl", {"-st"}).exitCode());
        const qztest::RunResult start = tool("qzstart");
        ASSERT_EQ(0, start.exitCode()) << start.out << start.err << managerLog();
        for (const std::string& name : kKilled) ASSERT_GT(runningPid(name), 0) << name << "\n" << managerLog();
        ASSERT_TRUE(qztest::eventually(
            [] {
                return qztest::readFile(kRoot + "/log/zrcorrd.log").find("rule set " + kRuleSetName + " running") !=
                       std::string::npos;
            },
            30000))
            << qztest::readFile(kRoot + "/log/zrcorrd.log");
    }
    void TearDown() override { installed::stopStation(); }

    // Every trap of the list is in the trap log, the correlation results,
    // dadi's model and xxmd's mirror, at least once each (a sender whose
    // answer was lost sends again; dadi takes a vertex it holds as the same).
    void everyTrapArrived(const std::vector<StreamTrap>& answered) {
        std::map<std::string, int> logged, results;
        std::set<std::string> inDadi;
        std::vector<std::string> names, lost;
        for (const StreamTrap& t : answered) names.push_back(t.name);
        auto missing = [&] {
            lost.clear();
            logged = faultloop::logByHost();
            results = forwardsByAgent();
            inDadi = dadiVertices();
            for (const StreamTrap& t : answered) {
                if (logged[t.agent] == 0) lost.push_back(t.name + " (" + t.agent + "): not in trapd.log");
                if (results[t.agent] == 0) lost.push_back(t.name + " (" + t.agent + "): not in zrcorrd.results");
                if (inDadi.count(t.name) == 0) lost.push_back(t.name + ": not in dadi");
            }
            if (lost.empty())
                for (const std::string& n : notMirrored(names)) lost.push_back(n + ": not mirrored by xxmd");
            return lost;
        };
        const bool whole = qztest::eventually([&] { return missing().empty(); }, 60000);
        std::string said;
        for (const std::string& l : lost) said += l + "\n";
        EXPECT_TRUE(whole) << answered.size() << " answered, lost:\n"
                           << said << "--- zrcorrd.log\n"
                           << qztest::readFile(kRoot + "/log/zrcorrd.log") << "--- dadi.log\n"
                           << qztest::readFile(kRoot + "/log/dadi.log") << "--- xxmd.log\n"
                           << qztest::readFile(kRoot + "/log/xxmd.log");
    }
};

TEST_F(StationWatchStream, EveryAnsweredInformOutlivesAKillOfEachDaemonInTurn) {
    // The stream's way through the station, before anything is killed:
    // sent again until dadi has subscribed at trapd and holds it.
    const StreamTrap first = streamTrap(1, "first", 0);
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::waitExit(startInform(first), 90000) == 0 && dadiVertices().count(first.name) == 1; },
        60000))
        << qztest::readFile(kRoot + "/log/dadi.log");
    everyTrapArrived({first});

    constexpr int kWave = 10;
    int round = 1;
    for (const std::string& name : kKilled) {
        SCOPED_TRACE(name);
        InformStream stream(++round, name);
        const pid_t before = runningPid(name);
        ASSERT_GT(before, 0) << statusOf(name);
        const size_t logBefore = managerLog().size();
        stream.launch(kWave);
        stream.land();
        // Killed in the middle of a wave of informs, some of it through
        // trapd and on its way to the readers, and another wave sent while
        // it is away.
        stream.launch(kWave);
        ASSERT_TRUE(qztest::eventually([&] { return stream.inFlightLogged() >= kWave / 2; }, 30000));
        ASSERT_EQ(0, kill(before, SIGKILL));
        stream.launch(kWave);
        // Back after the delay the manager logged for it, and its start-up
        // within the bound the manager gives a daemon to report its start.
        std::string delay;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const std::string log = managerLog().substr(logBefore);
                const std::string mark = name + ": killed by signal 9; restart in ";
                const size_t at = log.find(mark);
                if (at == std::string::npos) return false;
                delay = log.substr(at + mark.size(), log.find(' ', at + mark.size()) - at - mark.size());
                return true;
            },
            30000))
            << managerLog();
        ASSERT_TRUE(qztest::eventually([&] { return backAnew(name, before); }, (std::atoi(delay.c_str()) + 30) * 1000))
            << statusOf(name) << "\n" << managerLog();
        EXPECT_NE(std::string::npos, statusOf(name).find("last cause: killed by signal 9")) << statusOf(name);
        stream.launch(kWave);
        stream.land();
        EXPECT_EQ(0, stream.unanswered()) << "informs trapd never answered";
        ASSERT_GE(stream.answered().size(), size_t(kWave)) << stream.unanswered() << " unanswered";
        everyTrapArrived(stream.answered());
    }
}

TEST_F(StationWatchStream, ADaemonThatRefusesToStartIsTriedFiveTimesThenLeftStoppedAndReported) {
    // zrsecd refuses a key seed that others may read: security is on and
    // its credentials would be no secret.
    const std::string seed = kRoot + "/security/conf/zrsecd.seed";
    const pid_t zrsecd = runningPid("zrsecd");
    ASSERT_GT(zrsecd, 0);
    ASSERT_EQ(0, chmod(seed.c_str(), 0644));
    ASSERT_EQ(0, kill(zrsecd, SIGKILL));
    ASSERT_TRUE(qztest::eventually(
        [] {
            return managerLog().find("zrsecd: exited with status 1; it failed 5 times in 10 minutes and is left "
                                     "stopped") != std::string::npos;
        },
        90000))
        << managerLog();
    // The kill, then four starts that failed, at 1, 2, 4 and 8 s.
    const std::string log = managerLog();
    EXPECT_NE(std::string::npos, log.find("zrsecd: killed by signal 9; restart in 1 s")) << log;
    for (const char* wait : {"zrsecd: exited with status 1; restart in 2 s", "zrsecd: exited with status 1; restart in 4 s",
                             "zrsecd: exited with status 1; restart in 8 s"})
        EXPECT_NE(std::string::npos, log.find(wait)) << wait << "\n" << log;
    EXPECT_EQ("zrsecd: not running (exit status 1), 4 restarts, last cause: exited with status 1, left stopped after 5 "
              "failures in 10 minutes",
              statusOf("zrsecd"));
    EXPECT_EQ(0, runningPid("zrsecd"));
    // Four restarts, each refused at its start-up, and no fifth.
    EXPECT_EQ(4u, faultloop::countOf(log, "zrsecd: restart ")) << log;
    EXPECT_EQ(4u, faultloop::countOf(log, "zrsecd: security is on but the daemon's credentials are not usable")) << log;

    // The administrator's mend and start bring it back.
    ASSERT_EQ(0, chmod(seed.c_str(), 0600));
    const qztest::RunResult start = tool("qzstart", {"zrsecd"});
    EXPECT_EQ(0, start.exitCode()) << start.out << start.err;
    EXPECT_EQ(0u, statusOf("zrsecd").find("zrsecd: running, pid ")) << statusOf("zrsecd");
    // The operator's start is no restart of the watch.
    EXPECT_EQ(4u, faultloop::countOf(managerLog(), "zrsecd: restart ")) << managerLog();
}

}  // namespace
