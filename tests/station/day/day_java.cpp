/*
 * Runs a Java client as a separate process against JQZwServer and judges each step by what reaches
 * the client's output file, the server's log, the trap log, dadi and the map API. The output and
 * the log are polled as growing files: a line count or byte offset taken before an action
 * separates its effects from older text. One client process lives through the comparison, the
 * device's failure, the server's kill and the recovery, so these steps depend on their order and
 * on the state the previous one left. listClientStation has to come first, because the stage stops
 * if the station's entry is not in the file.
 */
#include "day_java.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "day_agents.h"
#include "installed_station.h"
#include "qztest.h"
#include "station_topology.h"

namespace operatorday {

namespace {

using installed::kRoot;
using faultloop::countOf;
using faultloop::linesOf;
using qztest::TestNetwork;

// Used both as the main class on the java command line and as the application name handed to the
// client, which has to match the registration file written in the stage.
const std::string kApp = "DayJavaClient";
const std::string kLog = kRoot + "/log/JQZwServer.log";
// The stations JQZwServer takes clients from, as the administrator lists them.
const std::string kStations = kRoot + "/conf/JQZwServer.clients";
// The port number follows this text directly, so the stage reads it with atoi from the end of the
// match.
const std::string kBound = "Server successfully bound to port ";
const std::string kGiven = " is given its events";
// The outside agent's network, as the feeder loaded it.
const std::string kOutside = "Outside net";
// These names and kOutside repeat the literals in day_feeder.cpp; a change in one place alone
// makes the symbol comparison fail.
const std::vector<std::string> kOutsideDevices = {"ext1", "ext2", "ext3"};

// JQZwServer's process, 0 unless there is exactly one.
pid_t jqzwServer() {
    const std::vector<pid_t> all =
        qztest::processesRunning([](const std::string& p) { return p == kRoot + "/bin/JQZwServer"; });
    // Two matching processes count as none, so a caller that polls goes on waiting until a single
    // server is left.
    return all.size() == 1 ? all[0] : 0;
}

// The line the client printed that begins so, after `after` lines; "" when none.
std::string saidFrom(const std::string& out, const std::string& prefix, size_t after = 0) {
    const std::vector<std::string> lines = linesOf(qztest::readFile(out));
    // A count from linesSaid serves directly as `after`: with 12 lines already printed, the search
    // starts at lines[12], the thirteenth.
    for (size_t i = after; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return lines[i];
    return "";
}

size_t linesSaid(const std::string& out) { return linesOf(qztest::readFile(out)).size(); }

// The server's log line, past `from` bytes, that holds both texts; "" when none.
std::string loggedLine(const std::string& what, const std::string& andWhat, size_t from = 0) {
    const std::string log = qztest::readFile(kLog);
    // The min keeps substr from throwing when the log is shorter than `from`. An empty `andWhat`
    // is found in any line, which is how callers search for one text only.
    for (const std::string& l : linesOf(log.substr(std::min(from, log.size()))))
        if (l.find(what) != std::string::npos && l.find(andWhat) != std::string::npos) return l;
    return "";
}

// The log line's text after the daemon's time and name ("refused ...").
std::string toldIn(const std::string& line, const std::string& from) {
    const size_t at = line.find(from);
    return at == std::string::npos ? line : line.substr(at);
}

// "symbol PATH type=T status=S" lines (the client's and the map API's, as
// XX Map's probe lists them): "type=T status=S" by the path.
std::map<std::string, std::string> symbolsListed(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> out;
    for (const std::string& l : lines) {
        // The last " type=" is taken, so a path holding that text itself still splits correctly.
        // "symbol /LAN 1/a type=T status=S" gives the key "/LAN 1/a", cut after the 7 characters
        // of "symbol ", and the value "type=T status=S". A path listed twice keeps its last value.
        const size_t type = l.rfind(" type=");
        if (l.compare(0, 7, "symbol ") == 0 && type != std::string::npos)
            out[l.substr(7, type - 7)] = l.substr(type + 1);
    }
    return out;
}

}  // namespace

void listClientStation(const TestNetwork::Node& clientStation) {
    // The stage looks for this entry with a newline on both sides, so the heading line before it,
    // the single blanks and the closing newline all matter.
    qztest::writeFile(kStations,
                      "# the stations whose Java clients JQZwServer serves: address [read-only|read-write]\n" +
                          clientStation.address + " read-write\n",
                      0644);
}

// Needs at least eight nodes in `lan`, since at(6) and at(7) throw otherwise, and at least one
// host behind router2. It returns void because a failing gtest ASSERT leaves the function with a
// plain return.
void javaClientFollowsTheMap(Transcript& day, const TestNetwork& net, faultloop::Storm& storm,
                             const std::vector<const TestNetwork::Node*>& lan, const TestNetwork::Node& clientStation) {
    day.step("a Java client on a client station");
    SCOPED_TRACE("the Java client");
    ASSERT_NE(std::string(), std::string(DAY_JAVA))
        << "the day's Java client needs a JDK 17 (tools/setup-deps.sh installs openjdk-17-jdk-headless)";
    // The map program started JQZwServer with the map.
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kLog).find(kBound) != std::string::npos; }, 60000))
        << qztest::readFile(kLog);
    const std::string said = qztest::readFile(kLog);
    // rfind picks the newest bound line, the one that counts if the log holds several starts. The
    // wait above guarantees a match; without one the offset would be meaningless.
    const std::string port = std::to_string(std::atoi(said.c_str() + said.rfind(kBound) + kBound.size()));
    const pid_t server = jqzwServer();
    ASSERT_GT(server, 0) << said;
    // The listed station takes the server off loopback alone.
    EXPECT_EQ(std::set<std::string>{"00000000"}, qztest::listeningAddresses(uint16_t(std::atoi(port.c_str()))))
        << "JQZwServer's listening addresses\n" << said;
    ASSERT_NE(std::string::npos, qztest::readFile(kStations).find("\n" + clientStation.address + " read-write\n"));
    day.saw("JQZwServer listens on every address, port " + port + ": " + kStations + " lists the client station " +
            clientStation.name + " at " + clientStation.address + " read-write");
    // The developer's registration of the client's application.
    qztest::writeFile(kRoot + "/registration/C/" + kApp + ".reg",
                      "Application \"" + kApp + "\"\n{\n    Version \"1.0\";\n}\n", 0644);

    const TestNetwork::Node& watched = *lan.at(7);
    const std::string path = "/LAN 1/" + watched.name;
    const std::string note = "watched from the Java client";
    const std::string station = TestNetwork::kStationAddress;

    SCOPED_TRACE("a client from a node not listed");
    // One of router2's agents, whose node is no station of the file.
    const TestNetwork::Node& stranger = *net.hostsOf(2).front();
    day.fault("the Java client started on " + stranger.name + " (" + stranger.address + "), not listed, against " +
              station + " port " + port);
    const size_t before = qztest::readFile(kLog).size();
    const qztest::RunResult refused = net.run(
        stranger, {DAY_JAVA, "-cp", DAY_JAVA_CLASSPATH, kApp, station, port, kApp, path, note}, "", {"HOME=/tmp"},
        120000);
    EXPECT_EQ(1, refused.exitCode()) << refused.out << refused.err;
    EXPECT_EQ(0u, refused.out.find("failed ")) << refused.out << refused.err;
    const std::string notListed = ": not a station of " + kStations;
    std::string refusal;
    // The matching line is stored from inside the poll, so the text that ended the wait is the one
    // quoted in the transcript.
    EXPECT_TRUE(qztest::eventually(
        [&] { return !(refusal = loggedLine("refused " + stranger.address + " port ", notListed, before)).empty(); },
        30000))
        << qztest::readFile(kLog);
    // Checked only after the refusal has been waited for, since a missing line proves little while
    // the log may still lag. The blank after the address keeps a longer address that begins the
    // same from matching.
    EXPECT_EQ("", loggedLine("admitted " + stranger.address + " ", "", before));
    const std::vector<std::string> told = linesOf(refused.out);
    day.saw("JQZwServer.log: \"" + toldIn(refusal, "refused ") + "\"; the client ended with \"" +
            (told.empty() ? "" : told[0]) + "\"");

    SCOPED_TRACE("the client station's client");
    const std::string out = qztest::makeTempDir("day-java") + "/client.out";
    day.fault("the Java client " + kApp + " started on the client station " + clientStation.name + " (" +
              clientStation.address + ") against JQZwServer at " + station + " port " + port);
    const size_t givenBefore = countOf(qztest::readFile(kLog), kGiven);
    const size_t admittedFrom = qztest::readFile(kLog).size();
    // With sh -c, the first argument after the script becomes $0, here the output file, and the
    // rest become "$@", the java command. exec puts Java in the shell's own process, so no shell
    // stays between the client and whoever stops it.
    const pid_t jvm = net.start(clientStation,
                                {"/bin/sh", "-c", "exec \"$@\" > \"$0\" 2>&1", out, DAY_JAVA, "-cp",
                                 DAY_JAVA_CLASSPATH, kApp, station, port, kApp, path, note},
                                {"HOME=/tmp"});
    ASSERT_GT(jvm, 0);
    // The destructor stops the client on every way out of the stage, including the early return of
    // a failed ASSERT.
    struct Stop {
        pid_t pid;
        ~Stop() { qztest::stopProgram(pid); }
    } stop{jvm};
    // Called only in failure messages, so it shows both files as they stand when the check fails.
    auto client = [&] {
        return "\n--- the Java client\n" + qztest::readFile(out) + "\n--- JQZwServer.log\n" + qztest::readFile(kLog);
    };
    // Subscribed once the server has its back-connection and the map its
    // registrations.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            // The count must rise above the earlier one; the mere presence of such a line could
            // come from a previous client.
            return saidFrom(out, "subscribed") != "" && countOf(qztest::readFile(kLog), kGiven) > givenBefore;
        },
        120000))
        << client();
    const std::string admission = loggedLine("admitted " + clientStation.address + " port ", "", admittedFrom);
    EXPECT_NE("", admission) << qztest::readFile(kLog);
    day.saw("JQZwServer.log: \"" + toldIn(admission, "admitted ") + "\"; its events connected back to " +
            clientStation.address);
    const std::vector<std::string> listing = linesOf(qztest::readFile(out));
    const std::map<std::string, std::string> listed = symbolsListed(listing);
    day.saw("the client lists " + std::to_string(listed.size()) + " symbols; " + saidFrom(out, "noted") +
            "; subscribed to status events");

    SCOPED_TRACE("the client's symbols against the map");
    // The LAN's devices and the outside network's, each where the map shows
    // it, by the picture and the status XX Map gave it.
    std::vector<std::string> wanted = {"/LAN 1", "/" + kOutside};
    for (const TestNetwork::Node* n : lan) wanted.push_back("/LAN 1/" + n->name);
    for (const std::string& d : kOutsideDevices) wanted.push_back("/" + kOutside + "/" + d);
    // Not const, because shown[w] below inserts an empty string for a path the map does not list.
    // That then differs from the client's value and is reported as a mismatch instead of throwing.
    std::map<std::string, std::string> shown = symbolsListed(stationtopo::shownByXxMap());
    size_t agree = 0;
    for (const std::string& w : wanted) {
        ASSERT_TRUE(listed.count(w)) << w << " is not in the client's listing" << client();
        EXPECT_EQ(shown[w], listed.at(w)) << w << ": XX Map's, the client's";
        agree += shown[w] == listed.at(w) ? 1 : 0;
    }
    const std::string full = "/LAN 1/" + lan.at(6)->name;
    // The loop above proves only that client and map agree; this pins the status itself to
    // Critical for a host that must have failed before the client made its listing.
    EXPECT_EQ("type=" + stationtopo::apiType(full) + " status=" + std::to_string(stationtopo::kCritical),
              listed.at(full));
    day.saw("the client's symbols: \"LAN 1\" and its " + std::to_string(lan.size()) + " devices, \"" + kOutside +
            "\" and its " + std::to_string(kOutsideDevices.size()) + "; " + std::to_string(agree) + " of these " +
            std::to_string(wanted.size()) + " with XX Map's picture and status; " + lan.at(6)->name + " " +
            listed.at(full));

    SCOPED_TRACE("the watched device fails");
    // The index chosen for `watched` and kStateHost have to name the same host, so changing one
    // means changing the other.
    ASSERT_EQ(kStateHost, watched.name);
    day.fault(watched.name + "'s state set failed; its agent, which reads it every second, reports it");
    size_t mark = linesSaid(out);
    // The node's state changed where its agent reads it: the agent sends
    // the state trap by itself, once, and the client tells the change. The
    // transcript says when each station on the way had it: the trap log,
    // dadi, the map (as the map API tells) and the client.
    auto reported = [&](bool up, const std::string& change) {
        // Only a failed state change or the client's missing line makes this false; a station on
        // the way that times out just leaves its line out of the transcript. With up false, dadi
        // is awaited at 1 and the map at Critical; with up true, at 2 and Normal. The four waits
        // run one after another, up to 90 seconds each, so a failing call can take six minutes.
        if (setNodeState(net, watched, up) != "") return false;
        storm.sent(watched);
        const std::string state = up ? "enabled" : "disabled";
        const int status = up ? stationtopo::kNormal : stationtopo::kCritical;
        if (qztest::eventually([&] { return storm.allLogged(); }, 90000))
            day.saw("the trap log holds " + watched.name + "'s vertex-state trap");
        if (qztest::eventually([&] { return stationtopo::dadiState(watched.name, up ? 2 : 1); }, 90000))
            day.saw("dadi holds " + watched.name + " " + state);
        if (qztest::eventually([&] { return stationtopo::apiStatus(path) == status; }, 90000))
            day.saw("the map API: " + watched.name + " " + (up ? "Normal" : "Critical"));
        return qztest::eventually([&] { return saidFrom(out, change, mark) != ""; }, 90000);
    };
    // The order is old status, then new status, so the line proves the transition and not just the
    // final state.
    const std::string failed =
        "change " + path + " " + std::to_string(stationtopo::kNormal) + " " + std::to_string(stationtopo::kCritical);
    ASSERT_TRUE(reported(false, failed)) << client();
    day.saw("the client sees \"" + failed + "\"");

    SCOPED_TRACE("JQZwServer killed");
    day.fault("JQZwServer killed with SIGKILL");
    const size_t logged = qztest::readFile(kLog).size();
    mark = linesSaid(out);
    // Read while the server still runs, because its parent can't be looked up once the process is
    // gone.
    const pid_t map = qztest::parentOf(server);
    ASSERT_EQ(0, kill(server, SIGKILL));
    pid_t again = 0;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            again = jqzwServer();
            // A new pid shows only that a process exists; the bound line past `logged` shows that
            // it has its port. Asking for a pid other than the old one keeps the killed server
            // from being taken for its successor.
            return again > 0 && again != server && qztest::readFile(kLog).find(kBound, logged) != std::string::npos;
        },
        90000))
        << client();
    EXPECT_EQ(map, qztest::parentOf(again)) << "JQZwServer's starter";
    const std::string now = qztest::readFile(kLog);
    EXPECT_EQ(port, std::to_string(std::atoi(now.c_str() + now.rfind(kBound) + kBound.size())))
        << "the server came back on another port: its clients know the service's";
    day.saw("the map program started JQZwServer again, pid " + std::to_string(again) + ", on port " + port);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            // The test does not restart the client, so a second "subscribed" past the mark has to
            // come from the same process reconnecting, and the log must show the new server giving
            // it events.
            return saidFrom(out, "subscribed", mark) != "" &&
                   qztest::readFile(kLog).find(kGiven, logged) != std::string::npos;
        },
        120000))
        << client();
    EXPECT_NE("", saidFrom(out, "gone", mark)) << client();
    EXPECT_NE("", loggedLine("admitted " + clientStation.address + " port ", "", logged)) << "the restarted server's";
    // What the server acknowledged before its kill is there after it.
    const std::string readBack = saidFrom(out, "note ", mark);
    // The prefix "note " ends in a blank, which keeps the client's "noted" line from being taken
    // for the note read back.
    EXPECT_EQ("note " + note, readBack) << client();
    day.saw("the client came back by itself and subscribed again; it reads its note back: \"" +
            readBack.substr(std::min(readBack.size(), size_t(5))) + "\"");

    SCOPED_TRACE("the watched device comes back");
    day.fault(watched.name + "'s state set up again; its agent reports it");
    mark = linesSaid(out);
    const std::string back =
        "change " + path + " " + std::to_string(stationtopo::kCritical) + " " + std::to_string(stationtopo::kNormal);
    ASSERT_TRUE(reported(true, back)) << client();
    day.saw("the client sees \"" + back + "\"");
    EXPECT_EQ(stationtopo::kNormal, stationtopo::apiStatus(path));
    // Searched from the first line, so a failure the client printed at any point of the stage
    // counts, even if it recovered afterwards.
    EXPECT_EQ("", saidFrom(out, "failed")) << client();
    storm.everyTrapLogged("after the Java client's stage");
}

}  // namespace operatorday
