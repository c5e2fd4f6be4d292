/*
 * Drives the registration service through a change of master and back, with the installed station
 * on one side and a second station, set up here, on the other. The slave first runs as its own
 * master, joins the station, takes the role when the station's regsvcd is killed, gains a
 * registration of its own, and hands the role back. Snapshots of both databases are compared after
 * each stage to show that no confirmed registration is lost. The stages build on one another: the
 * list taken before the kill is the baseline for the later comparisons, so their order matters.
 */
#include "day_registration.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fault_loop_storm.h"
#include "installed_station.h"
#include "master_client.h"
#include "ors_stations.h"
#include "qztest.h"
#include "require.h"

namespace operatorday {

namespace {

using installed::kRoot;
using installed::runningPid;
using installed::tool;
using orstest::OrsNode;

const std::string kSlave = "station2";
constexpr int kSlaveIndex = 22;
const std::string kQzors = "/usr/QZ/bin/qzors";
// The slave's waits as short as the registration tests make them; the
// station's own stay as installed.
const std::vector<std::string> kSlaveWaits = {
    "QZORS_RESYNC_SETTLE=1",  "QZORS_SLAVE_WAKE=1",    "QZORS_UPLOAD_RETRY=1", "QZORS_HANDOVER_WAIT=5",
    "QZORS_HANDOVER_RESEND=1", "QZORS_DOWNLOAD_IDLE=3", "QZORS_REQUEST_DEADLINE=20", "QZORS_LEVEL_WAIT=5"};
// How long a slave may take to follow the station, whose waits are the
// installed ones (a minute's settling before a repair).
constexpr int kFollowMs = 240000;

std::string stationName() {
    // The zeroed buffer and the size less one keep the name terminated even when it is cut. A
    // failure gives an empty string, which the test refuses before it uses the name.
    char name[256] = {0};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string stationLog() { return qztest::readFile(kRoot + "/log/regsvcd.log"); }

std::vector<std::string> stationLines() { return orstest::liveLinesOf(qztest::readFile(kRoot + "/conf/qzors")); }

std::vector<std::pair<std::string, std::string>> stationEntries() { return orstest::entriesOf(kRoot + "/conf/qzors"); }

// Both halves must match exactly: the pair \"slave\", \"station2\" is the slave's own entry, and
// the same instance under another host does not count.
bool holds(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& what,
           const std::string& host) {
    return std::find(entries.begin(), entries.end(), std::make_pair(what, host)) != entries.end();
}

// The registrations proper, master and slave entries aside, as
// "instance@host", sorted.
std::vector<std::string> registrationsOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> out;
    // An entry \"day=kept\" of host h becomes \"day=kept@h\", while \"slave\" of station2 is
    // dropped, since the master and slave entries change with the roles and would spoil a
    // comparison across the take-over.
    for (const auto& e : entries)
        if (e.first != "master" && e.first != "slave") out.push_back(e.first + "@" + e.second);
    // The lists are compared element by element, so sorting makes the result independent of the
    // order in the file. Duplicates stay and would show as a difference.
    std::sort(out.begin(), out.end());
    return out;
}

std::string listed(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += (s.empty() ? "" : ", ") + i;
    return s;
}

// A tool's output on one line of the transcript.
std::string oneLine(const std::string& out) {
    std::string s;
    // Lines of blanks alone are left out, and the others are joined with a bar: \"a\", \"\", \"b\"
    // gives \"a | b\".
    for (const std::string& l : faultloop::linesOf(out))
        if (l.find_first_not_of(" \t") != std::string::npos) s += (s.empty() ? "" : " | ") + l;
    return s;
}

// The last line of qzors -d that counts the entries.
std::string entriesCounted(const std::string& listing) {
    std::string last;
    // The 30 is the length of the text compared with and has to change with it; otherwise no line
    // would match and the result would be empty.
    for (const std::string& l : faultloop::linesOf(listing))
        if (l.compare(0, 30, "Total number of entries found:") == 0) last = l;
    return last;
}

// The slave's /usr/QZ/bin shows the station's installed programs, which
// find their libraries in /usr/QZ/lib beside them: the slave's own lib
// holds the build's, or copies of the installed ones the build lacks.
std::string librariesFor(const OrsNode& slave) {
    DIR* dir = opendir((kRoot + "/lib").c_str());
    if (dir == nullptr) return "the station's " + kRoot + "/lib cannot be read";
    std::string why;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string built = std::string(QZ_BUILD_DIR) + "/lib/" + name;
        const std::string there = slave.station().path("/usr/QZ/lib/" + name);
        // A file the build also has becomes a link to the build's; directories and whatever the
        // build lacks are copied from the station. Failures are gathered rather than returned at
        // the first, so the message names each library concerned, and an empty answer means all
        // are in place.
        if (access(built.c_str(), R_OK) == 0 && e->d_type != DT_DIR) {
            if (symlink(built.c_str(), there.c_str()) != 0) why += "no link for " + name + "; ";
        } else if (qztest::runProgram({"/bin/cp", "-a", kRoot + "/lib/" + name, there}).exitCode() != 0) {
            why += "no copy of " + name + "; ";
        }
    }
    closedir(dir);
    return why;
}

// An LRF on the node registering one object of its own, without a start.
std::string registrationFile(const OrsNode* on, const std::string& name, const std::string& instance) {
    // The path depends on the name alone, so a later call with the same arguments writes the same
    // file again, which is how the removals at the end get the file of the matching registration.
    // For DayKept and day=kept the file is /tmp/DayKept.lrf, its last line ending in
    // \":day=kept\". A null node means the station itself.
    const std::string path = "/tmp/" + name + ".lrf";
    const std::string text = name + ":/usr/QZ/bin/" + name + "\nQZs_NO_START\n1.3.6.1.4.1.59413.9.7:" + instance + "\n";
    if (on != nullptr)
        on->station().writeFile(path, text);
    else
        qztest::writeFile(path, text, 0644);
    return path;
}

// Streamed into assertions, this is evaluated only when one fails, so the logs are not read on the
// way through a passing run.
std::string allLogs(const OrsNode& slave) {
    return slave.logs() + "---- the station's regsvcd:\n" + stationLog() + "---- the station's pmd:\n" +
           qztest::readFile(kRoot + "/log/pmd.log") + "---- the station's database:\n" +
           qztest::readFile(kRoot + "/conf/qzors");
}

}  // namespace

// A failed ASSERT returns from this function at once, while a failed EXPECT lets the stage go on;
// the stages therefore assert what later ones need and expect the rest.
void registrationMasterTakenOver(Transcript& day, const Daemons& daemons) {
    day.step("the registration master killed, the slave taking over");
    SCOPED_TRACE("the registration slave");
    const std::string station = stationName();
    ASSERT_FALSE(station.empty());
    OrsNode slave(kSlaveIndex, kSlave);
    QZTEST_REQUIRE(slave.ok(), "a second station for the registration slave (namespaces, veth)", slave.error());
    // Its daemons end with the step, however it ends.
    struct Stop {
        OrsNode& node;
        // Declared after slave, the guard is destroyed before it, so the node it refers to still
        // exists when stop is called, also on the early return of a failed ASSERT.
        ~Stop() { node.stop(); }
    } stop{slave};
    const std::string libraries = librariesFor(slave);
    ASSERT_EQ("", libraries);
    // Each station knows the other by its name at its own end of the link,
    // the address the other's requests come from, and each postmaster
    // admits the other.
    slave.station().writeFile("/etc/hosts", slave.station().address() + " " + kSlave + "\n" +
                                                slave.station().localAddress() + " " + station +
                                                "\n127.0.0.1 localhost\n");
    slave.station().writeFile("/usr/QZ/conf/pmd.clients", slave.station().localAddress() + "\n", 0644);
    slave.station().writeFile("/usr/QZ/conf/qzsuf",
                              "0:pmd:/usr/QZ/bin/pmd:QZs_YES_START:::::::\n"
                              "0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:pmd::::::\n",
                              0644);
    // The existing content is kept and the slave's line added, so names the station resolved
    // before still resolve.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", qztest::readFile("/etc/hosts") + slave.station().address() + " " +
                                                      kSlave + "\n"));
    qztest::writeFile(kRoot + "/conf/pmd.clients", slave.station().address() + "\n", 0644);
    // The station's postmaster reads its stations as it starts; the
    // registration service ends with it and binds to the new one.
    const std::string registrar = "\"QZORS_M\" (QZCARPAANY, version 2) open";
    // The log may already hold this line from the running service, so the count is taken before
    // the kill and the wait is for a higher one: with 1 before, only the second line ends it.
    const size_t bound = faultloop::countOf(qztest::readFile(kRoot + "/log/pmd.log"), registrar);
    const pid_t pmd = daemons.killed("pmd");
    ASSERT_GT(pmd, 0);
    ASSERT_GT(daemons.runningAgain("pmd", pmd), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
    ASSERT_TRUE(qztest::eventually(
        [&] { return faultloop::countOf(qztest::readFile(kRoot + "/log/pmd.log"), registrar) > bound; }, 90000))
        << stationLog() << qztest::readFile(kRoot + "/log/qzspmd.log");
    day.saw("the station's pmd started again admitting " + kSlave + " (" + slave.station().address() +
            "), regsvcd bound to it as QZORS_M");
    ASSERT_EQ("", slave.start(kSlaveWaits));
    // The slave has to be seen as owner of its own file first, so that following the station
    // afterwards is a real change.
    ASSERT_TRUE(qztest::eventually([&] { return slave.owner() == kSlave; }, 60000)) << slave.logs();
    day.saw(kSlave + "'s own process manager runs its pmd and regsvcd, the master of a file of its own");

    SCOPED_TRACE("the join");
    day.fault("on " + kSlave + ": qzors -m " + station);
    const qztest::RunResult join = slave.tool("qzors", {"-m", station});
    ASSERT_EQ(0, join.exitCode()) << join.out << join.err << allLogs(slave);
    EXPECT_EQ(kQzors + ": trying to contact master node " + station + ".\n" + kQzors +
                  ": contact successful, proceeding to request the change.\n" + kQzors +
                  ": the change of master node has been requested.\n",
              join.out);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            // The join is complete only when the slave names the station as master, its log has
            // the message and the station's database has the slave's entry, all in the same poll.
            return slave.master() == station && slave.count("INFO 44:") > 0 &&
                   holds(stationEntries(), "slave", kSlave);
        },
        kFollowMs))
        << allLogs(slave);
    day.saw(kSlave + " follows " + station + "; its slave entry is in the station's database");
    ASSERT_TRUE(qztest::eventually([&] { return slave.liveLines() == stationLines(); }, kFollowMs))
        << allLogs(slave);
    // A registration the station confirms while the slave follows reaches
    // it by the master's event, before the master goes.
    const std::string kept = "day=kept";
    // No node is given, so the file is written on the station and the registration belongs to the
    // station's host name; the slave can get it only by following.
    const qztest::RunResult confirmed = tool("qzaddobj", {registrationFile(nullptr, "DayKept", kept)});
    ASSERT_EQ(0, confirmed.exitCode()) << confirmed.out << confirmed.err << allLogs(slave);
    ASSERT_TRUE(qztest::eventually(
        [&] { return holds(slave.entries(), kept, station) && slave.liveLines() == stationLines(); }, kFollowMs))
        << allLogs(slave);
    day.saw("qzaddobj on the station of " + kept + ": confirmed by the station, in " + kSlave + "'s copy");
    // Taken once the slave's copy equals the station's, so it includes the kept registration. The
    // comparisons after the kill, after the role is handed back and after the clean-up all start
    // from this list.
    const std::vector<std::string> before = registrationsOf(stationEntries());
    const qztest::RunResult hierarchy = slave.tool("qzors", {"-h"});
    EXPECT_EQ(0, hierarchy.exitCode()) << hierarchy.err;
    EXPECT_NE(std::string::npos, hierarchy.out.find("\tMaster ORS node is:\n" + station + "\n")) << hierarchy.out;
    const std::string counted = entriesCounted(slave.tool("qzors", {"-d"}).out);
    EXPECT_EQ(entriesCounted(tool("qzors", {"-d"}).out), counted);
    // Two listings without a count line would also compare equal, so the count must not be empty.
    EXPECT_FALSE(counted.empty());
    day.saw("the copies are equal, " + std::to_string(stationLines().size()) + " live lines; qzors -d on both: " +
            counted + "; the registrations: " + listed(before));
    day.saw("qzors -h on " + kSlave + ": " + oneLine(hierarchy.out));
    // The expectations above do not stop the test, but a take-over from copies already known to
    // differ would prove nothing. Any failure recorded earlier in the same test stops it here too.
    ASSERT_FALSE(::testing::Test::HasFailure());

    SCOPED_TRACE("the master killed");
    day.fault("the station's regsvcd (QZORS_M) killed with SIGKILL, kept down with qzstop QZORS_M");
    const pid_t master = daemons.killed("QZORS_M");
    ASSERT_GT(master, 0);
    // The process manager starts a killed daemon again, as it did with pmd, so the service must
    // also be stopped for the slave to find no master. The exit code is not looked at; the wait
    // for pid 0 decides.
    tool("qzstop", {"QZORS_M"});
    ASSERT_TRUE(qztest::eventually([] { return runningPid("QZORS_M") == 0; }, 30000)) << tool("qzstatus").out;
    day.saw("qzstatus: QZORS_M not running");
    // The operator makes the slave the master on the slave itself: no other
    // node is asked.
    const qztest::RunResult take = slave.tool("qzors", {"-m", kSlave});
    ASSERT_EQ(0, take.exitCode()) << take.out << take.err << allLogs(slave);
    // Compared whole, unlike a search: a line about contacting a master node, as printed at the
    // join, would make it fail.
    EXPECT_EQ(kQzors + ": the change of master node has been requested.\n", take.out);
    ASSERT_TRUE(qztest::eventually([&] { return slave.master() == kSlave && slave.owner() == kSlave; }, 120000))
        << allLogs(slave);
    const qztest::RunResult state = slave.tool("qzors", {"-s"});
    // Position 0 is required, so the output must begin with this text; finding it further on, or
    // not at all, fails.
    EXPECT_EQ(0u, state.out.find("\nThis is the master database node.\n")) << state.out;
    day.saw("qzors -m " + kSlave + " on " + kSlave + ": qzors -s there says \"This is the master database node.\"");
    const std::vector<std::string> taken = registrationsOf(slave.entries());
    // The station's registrations keep the station as their host although its service is down, so
    // the list has to be unchanged, not merely as long.
    EXPECT_EQ(before, taken) << allLogs(slave);
    day.saw(kSlave + " as master holds the " + std::to_string(taken.size()) + " registrations the station confirmed");

    SCOPED_TRACE("a registration on the new master");
    // With the slave's name in it this becomes \"day=station2\". It is made while the station's
    // service is down, so finding it in the station's database later shows that the slave's copy
    // was uploaded.
    const std::string made = "day=" + kSlave;
    const qztest::RunResult added = slave.tool("qzaddobj", {registrationFile(&slave, "DayTaken", made)});
    ASSERT_EQ(0, added.exitCode()) << added.out << added.err << allLogs(slave);
    EXPECT_NE(std::string::npos, added.out.find("Successful Completion\n")) << added.out;
    EXPECT_TRUE(holds(slave.entries(), made, kSlave)) << slave.database();
    day.saw("qzaddobj on " + kSlave + " of " + made + ": \"Successful Completion\", in the new master's database");
    // Were the old master running again by now, the registration above would no longer show that
    // the slave confirms on its own.
    EXPECT_EQ(0, runningPid("QZORS_M")) << "the station's regsvcd was to stay down";

    SCOPED_TRACE("the old master back");
    day.fault("the station's regsvcd started again with qzstart QZORS_M");
    // Counted before the start, since the log keeps the message of earlier starts; a pid alone
    // would not show that the service has got as far as this message.
    const size_t masterStarts = faultloop::countOf(stationLog(), "INFO 32:");
    ASSERT_EQ(0, tool("qzstart", {"QZORS_M"}).exitCode()) << tool("qzstatus").out;
    ASSERT_TRUE(qztest::eventually(
        [&] { return runningPid("QZORS_M") > 0 && faultloop::countOf(stationLog(), "INFO 32:") > masterStarts; },
        90000))
        << stationLog() << qztest::readFile(kRoot + "/log/qzspmd.log");
    day.saw("regsvcd running again, pid " + std::to_string(runningPid("QZORS_M")) +
            ", master of its own file as it was left");
    // The node that took the role while the master was down holds what was
    // confirmed meanwhile: its operator hands the role back, and its copy
    // goes to the station in its upload.
    const qztest::RunResult back = slave.tool("qzors", {"-m", station});
    ASSERT_EQ(0, back.exitCode()) << back.out << back.err << allLogs(slave);
    // The upload is done when its file is gone: the station held the
    // slave's own entry already, so it was not added again.
    const std::string upload = slave.databasePath() + ".ul";
    EXPECT_NE(std::string::npos, back.out.find(kQzors + ": the change of master node has been requested.\n"))
        << back.out;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            // Read once per poll, so both entries are looked for in the same state of the
            // database.
            const auto entries = stationEntries();
            return slave.master() == station && access(upload.c_str(), F_OK) != 0 &&
                   holds(entries, "slave", kSlave) && holds(entries, made, kSlave);
        },
        kFollowMs))
        << allLogs(slave);
    day.saw("qzors -m " + station + " on " + kSlave + ": " + kSlave + " follows the station again, whose database holds " +
            made);
    EXPECT_TRUE(qztest::eventually([&] { return slave.liveLines() == stationLines(); }, kFollowMs)) << allLogs(slave);
    std::vector<std::string> want = before;
    want.push_back(made + "@" + kSlave);
    // The new registration was appended at the end, while registrationsOf returns sorted lists, so
    // the expected list has to be sorted again before the comparison.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, registrationsOf(stationEntries())) << allLogs(slave);
    EXPECT_EQ(want, registrationsOf(slave.entries())) << allLogs(slave);
    day.saw("the copies are equal again; nothing confirmed is lost: the " + std::to_string(before.size()) +
            " registrations of before the kill and " + made);

    SCOPED_TRACE("the station's registrations after the day's take-over");
    day.fault("qzaddobj on the station, then qzdelobj of the registrations of the step");
    // A fresh registration on the station shows that events reach the slave again after the second
    // change of master, not just that the copies matched once.
    const std::string later = "day=back";
    const qztest::RunResult again = tool("qzaddobj", {registrationFile(nullptr, "DayBack", later)});
    ASSERT_EQ(0, again.exitCode()) << again.out << again.err << allLogs(slave);
    EXPECT_TRUE(qztest::eventually([&] { return holds(slave.entries(), later, station); }, kFollowMs))
        << allLogs(slave);
    day.saw("the station's " + later + " reaches " + kSlave);
    EXPECT_EQ(0, tool("qzdelobj", {registrationFile(nullptr, "DayBack", later)}).exitCode()) << allLogs(slave);
    // Removed on the slave, where it was made, although the station is master again; the wait
    // below sees whether the removal reaches both copies.
    EXPECT_EQ(0, slave.tool("qzdelobj", {registrationFile(&slave, "DayTaken", made)}).exitCode()) << allLogs(slave);
    EXPECT_EQ(0, tool("qzdelobj", {registrationFile(nullptr, "DayKept", kept)}).exitCode()) << allLogs(slave);
    std::vector<std::string> left = before;
    // The baseline holds the kept registration because it was taken after that one was confirmed,
    // so the search finds it. The other two were made later and are not in the baseline, so one
    // removal gives the list expected at the end.
    left.erase(std::find(left.begin(), left.end(), kept + "@" + station));
    EXPECT_TRUE(qztest::eventually(
        [&] { return registrationsOf(stationEntries()) == left && slave.liveLines() == stationLines(); },
        kFollowMs))
        << allLogs(slave);
    day.saw("all three removed on both stations; the copies equal");
}

}  // namespace operatorday
