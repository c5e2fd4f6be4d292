// The station as "make run" brings it up: the install and start steps run in
// this test's namespaces, every daemon the start-up file marks to start
// answers a client of its own kind over its real socket, and qzstop (then
// tracectl -sp) leaves nothing of the station running.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "idlers.h"
#include "qztest.h"
#include "zrotsession.h"
#include "trapd_fixture.h"  // the trap stream's reader
#include "zrsec.h"

namespace {

const std::string kRoot = "/usr/QZ";
const std::string kTools = std::string(QZ_SOURCE_DIR) + "/tools/";

// A step of "make run" (a script of tools/).
qztest::RunResult step(const std::string& script, const std::vector<std::string>& args, int timeoutMs) {
    return qztest::runScript(kTools + script, args, {}, timeoutMs);
}

qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {kRoot + "/bin/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {}, 60000);
}

// The daemons a plain qzstart starts, as the start-up file names them: live
// lines (state 0) flagged QZs_YES_START, a later line for a name replacing an
// earlier one.
std::vector<std::string> markedToStart() {
    std::istringstream in(qztest::readFile(kRoot + "/conf/qzsuf"));
    std::map<std::string, bool> start;
    std::vector<std::string> order;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, ':')) f.push_back(field);
        if (f.size() < 4 || f[1].empty()) continue;
        if (!start.count(f[1])) order.push_back(f[1]);
        start[f[1]] = f[0] == "0" && f[3] == "QZs_YES_START";
    }
    std::vector<std::string> names;
    for (const std::string& n : order)
        if (start[n]) names.push_back(n);
    return names;
}

using qztest::executableOf;

bool alive(pid_t pid) { return qztest::processAlive(pid); }

// Processes of this namespace running a program of the station, as "pid program".
std::vector<std::string> stationProcesses() {
    std::vector<std::string> found;
    for (pid_t pid : qztest::processesRunning([](const std::string& p) { return p.compare(0, 8, "/usr/QZ/") == 0; }))
        found.push_back(std::to_string(pid) + " " + executableOf(pid));
    return found;
}

// The pid that the start's output names after the text, 0 for none.
pid_t pidAfter(const std::string& out, const std::string& text) {
    const size_t at = out.find(text);
    if (at == std::string::npos) return 0;
    const size_t pid = out.find(", pid ", at);
    return pid == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + pid + 6));
}

// The display that the start's output names after the text ("Xvfb :3, pid
// 12" gives ":3"), "" for none.
std::string displayAfter(const std::string& out, const std::string& text) {
    const size_t at = out.find(text);
    if (at == std::string::npos) return "";
    const size_t from = at + text.size();
    const size_t comma = out.find(',', from);
    return comma == std::string::npos ? "" : out.substr(from, comma - from);
}

// A program run as nobody against the display, with this authority file.
qztest::RunResult nobodyOn(const std::string& display, const std::string& authority, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return qztest::runProgram(argv, "", {"DISPLAY=" + display, "XAUTHORITY=" + authority});
}

// The lines of a text in order.
std::string sorted(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Every file below the databases directory, in order (SQLite's journals
// beside a store come and go as the daemons close it).
std::string databaseFiles() {
    return sorted(qztest::runProgram({"/usr/bin/find", kRoot + "/databases", "-type", "f", "!", "-name", "*-wal",
                                      "!", "-name", "*-shm"})
                      .out);
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

TEST(WholeStation, InstalledStartedAnsweringAndStoppedClean) {
    qztest::RunResult install = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    const std::vector<std::string> daemons = markedToStart();
    for (const char* expected : {"trapd", "zrcold", "zrsecd", "actionsvr", "zrcorrd", "dadi", "zrotd", "xxmd"})
        EXPECT_NE(std::find(daemons.begin(), daemons.end(), expected), daemons.end())
            << expected << " is not marked to start:\n" << qztest::readFile(kRoot + "/conf/qzsuf");

    // An operator of group qz may make names in the log directory: a link
    // put at the map program's log is neither followed nor kept.
    qztest::writeFile("/tmp/not-a-log", "keep\n");
    ASSERT_EQ(0, symlink("/tmp/not-a-log", (kRoot + "/log/qzw_run.log").c_str()));
    qztest::RunResult start = step("run-station.sh", {kRoot}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    EXPECT_EQ("keep\n", qztest::readFile("/tmp/not-a-log"));
    struct stat log {};
    EXPECT_EQ(0, lstat((kRoot + "/log/qzw_run.log").c_str(), &log));
    EXPECT_TRUE(S_ISREG(log.st_mode));
    // Last came the map program, on an Xvfb of its own (no display is set
    // here), logged on as the bootstrap administrator and showing its map.
    const pid_t xvfb = pidAfter(start.out, "Xvfb :");
    const pid_t map = pidAfter(start.out, "map program on :");
    EXPECT_GT(xvfb, 0) << start.out;
    ASSERT_GT(map, 0) << start.out;
    EXPECT_EQ(kRoot + "/bin/qzw_binary", executableOf(map));
    EXPECT_NE(std::string::npos, qztest::readFile(kRoot + "/log/qzw_run.log")
                                     .find("Initialization complete, opened map 'default' as Read-Write.\n"))
        << qztest::readFile(kRoot + "/log/qzw_run.log");
    {
        SCOPED_TRACE("the map program's display is the operator's");
        const std::string display = displayAfter(start.out, "Xvfb ");
        const std::string authority = kRoot + "/pids/qzw_run.xauth";
        ASSERT_EQ(':', display.empty() ? ' ' : display[0]) << start.out;
        // Another local user, with the operator's file named or none, can
        // neither open it nor send it input.
        for (const std::string& file : {authority, std::string("/nonexistent")}) {
            SCOPED_TRACE(file);
            EXPECT_NE(0, nobodyOn(display, file, {"/usr/bin/xdpyinfo"}).exitCode());
            EXPECT_NE(0, nobodyOn(display, file, {"/usr/bin/xdotool", "key", "ctrl+c"}).exitCode());
        }
        // The operator's own clients, with the file that the start names.
        EXPECT_NE(std::string::npos, start.out.find("display authority: " + authority)) << start.out;
        struct stat st {};
        EXPECT_EQ(0, lstat(authority.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(getuid(), st.st_uid);
        const qztest::RunResult own =
            qztest::runProgram({"/usr/bin/xdpyinfo", "-display", display}, "", {"XAUTHORITY=" + authority});
        EXPECT_EQ(0, own.exitCode()) << own.err;
        // It is the cookie that keeps them out: the server itself is in reach.
        const std::string copy = "/tmp/qzw_run.xauth.copy";
        qztest::writeFile(copy, qztest::readFile(authority), 0644);
        EXPECT_EQ(0, nobodyOn(display, copy, {"/usr/bin/xdpyinfo"}).exitCode());
        unlink(copy.c_str());
        // And no TCP port of X's is open.
        const int tcp = qztest::connectLoopback(static_cast<uint16_t>(6000 + std::atoi(display.c_str() + 1)));
        EXPECT_LT(tcp, 0);
        if (tcp >= 0) close(tcp);
        EXPECT_TRUE(alive(map));
    }

    // qzstatus lists every marked daemon running, under a process that lives.
    std::map<std::string, pid_t> pids;
    const qztest::RunResult status = tool("qzstatus");
    EXPECT_EQ(0, status.exitCode()) << status.err;
    for (const std::string& name : daemons) {
        const std::string mark = name + ": running, pid ";
        const size_t at = status.out.find(mark);
        if (at == std::string::npos) {
            ADD_FAILURE() << name << " is not running:\n" << status.out << qztest::readFile(kRoot + "/log/qzspmd.log");
            continue;
        }
        pids[name] = static_cast<pid_t>(std::atoi(status.out.c_str() + at + mark.size()));
        EXPECT_TRUE(alive(pids[name])) << name << " " << pids[name];
    }

    {
        SCOPED_TRACE("zrsecd answers the security level");
        EXPECT_EQ(ZRS_SEC_ON, zrs_isSecOn());
    }
    {
        SCOPED_TRACE("zrcold keeps a collection and lists it");
        const qztest::RunResult add = tool("zrUtil", {"a", "wholestation", "the routers", "isRouter = true"});
        EXPECT_EQ(0, add.exitCode()) << add.out << add.err;
        EXPECT_EQ("", add.out);
        const qztest::RunResult list = tool("zrUtil", {"L"});
        EXPECT_EQ(0, list.exitCode()) << list.err;
        EXPECT_NE(list.out.find("wholestation\n"), std::string::npos) << list.out << list.err;
    }
    {
        SCOPED_TRACE("trapd takes a stream reader and passes it a trap from snmptrap");
        StreamReader stream;
        ASSERT_TRUE(stream.connected());
        // trapd passes traps to the readers it has accepted: wait for ours.
        ASSERT_TRUE(qztest::waitForUnixAccepted(QZ_TRAPD_SOCKET, 20000));
        const qztest::RunResult sent = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "qz-whole-station",
                                                           "127.0.0.1:162", ".1.3.6.1.4.1.99.88", "127.0.0.1",
                                                           "6", "5", "0", ".1.3.6.1.4.1.99.88.1", "s", "arrived"});
        ASSERT_EQ(0, sent.exitCode()) << sent.err;
        StreamRecord trap;
        ASSERT_TRUE(stream.next(&trap, 20000)) << "no trap on the stream";
        EXPECT_EQ(QZ_TRAPSTREAM_TRAP, trap.header.status);
        EXPECT_NE(trap.message.find("qz-whole-station"), std::string::npos);
        EXPECT_NE(trap.message.find("arrived"), std::string::npos);

        SCOPED_TRACE("zrotd turns a vertex made in dadi into a trap on the same stream");
        TopoMgrSessionAppl session(noDataStorageAppl, nullptr, -1, nullptr);
        ASSERT_EQ(0, GtmGetError());
        Entry vertex;
        vertex.setTableId(vertexTableId);
        vertex.setNameBinding(_VERTEX_NAME_BINDING);
        vertex.setNotifId(gtmCreate);
        vertex.setValidAttributes(0x3);
        vertex.getRow().vertexEntry.vertexProtocol = 6;
        vertex.getRow().vertexEntry.vertexName = new OctetString("whole-station-vertex");
        ASSERT_EQ(0, session.send7603Trap(vertex));
        bool seen = false;
        for (StreamRecord next; !seen && stream.next(&next, 20000);)
            seen = next.message.find("whole-station-vertex") != std::string::npos;
        EXPECT_TRUE(seen) << qztest::readFile(kRoot + "/log/zrotd.log");
    }

    const qztest::RunResult stop = tool("qzstop");
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    for (const auto& [name, pid] : pids)
        EXPECT_TRUE(qztest::eventually([pid = pid] { return !alive(pid); }, 30000)) << name << " still runs";
    const qztest::RunResult trace = tool("tracectl", {"-sp"});
    EXPECT_EQ(0, trace.exitCode()) << trace.out << trace.err;
    // The map program is the operator's to end; here a signal does.
    EXPECT_EQ(0, kill(map, SIGTERM));
    EXPECT_TRUE(qztest::eventually([] { return stationProcesses().empty(); }, 30000))
        << "left running:\n" << joined(stationProcesses());
    if (xvfb > 0) kill(xvfb, SIGTERM);
}

// make uninstall on a running station: everything stops, the tree goes but
// for the databases and the configuration, what lies outside it stays, as
// the script says, and a program of another installation is neither waited
// for nor stopped. PURGE=1 takes what was kept.
TEST(WholeStation, UninstallStopsTheStationAndRemovesItsTree) {
    qztest::RunResult install = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    qztest::RunResult start = step("run-station.sh", {kRoot}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out;
    ASSERT_FALSE(stationProcesses().empty());
    const pid_t xvfb = pidAfter(start.out, "Xvfb :");
    ASSERT_GT(xvfb, 0) << start.out;
    const pid_t wm = pidAfter(start.out, "window manager on :");
    ASSERT_GT(wm, 0) << start.out;
    const std::string services = qztest::readFile("/etc/services");
    // The data an operator made: the object database as installed, a map's
    // file beside it.
    qztest::writeFile(kRoot + "/databases/maps/kept.map", "mine\n", 0660);
    const std::string data = databaseFiles();
    ASSERT_NE(std::string::npos, data.find(kRoot + "/databases/default")) << data;
    // Another installation's program of the same name runs on.
    ASSERT_EQ(0, system("install -d /tmp/elsewhere/bin && cp /bin/sleep /tmp/elsewhere/bin/qzw_binary"));
    const pid_t elsewhere = qztest::startProgram({"/tmp/elsewhere/bin/qzw_binary", "600"});
    ASSERT_GT(elsewhere, 0);

    qztest::RunResult gone = step("uninstall-station.sh", {kRoot}, 120000);
    EXPECT_EQ(0, gone.exitCode()) << gone.out;
    EXPECT_NE(std::string::npos,
              gone.out.find("Removing the station in /usr/QZ: programs, libraries, logs and the station's run-time "
                            "files.\n"))
        << gone.out;
    EXPECT_NE(std::string::npos, gone.out.find("The station is stopped and removed from /usr/QZ.\n")) << gone.out;
    EXPECT_NE(std::string::npos,
              gone.out.find("Kept (remove them too with: make uninstall PURGE=1):\n"
                            "  /usr/QZ/databases: the maps and the objects\n"
                            "  /usr/QZ/conf: the station's configuration\n"
                            "  /usr/QZ/security: the accounts, secrets and security settings\n"))
        << gone.out;
    EXPECT_NE(std::string::npos, gone.out.find("Left in place: the station's entries in /etc/services, the group qz"))
        << gone.out;
    EXPECT_TRUE(stationProcesses().empty()) << "left running:\n" << joined(stationProcesses());
    // The map program's Xvfb and window manager went with it.
    EXPECT_TRUE(qztest::eventually([xvfb] { return !alive(xvfb); }, 30000));
    EXPECT_TRUE(qztest::eventually([wm] { return !alive(wm); }, 30000));
    EXPECT_TRUE(alive(elsewhere));
    // The test's /usr/QZ and /usr/QZ/bin are mount points: emptied, they
    // stay, with the kept data.
    qztest::RunResult left = qztest::runProgram(
        {"/usr/bin/find", kRoot, "-mindepth", "1", "-maxdepth", "1", "!", "-path", kRoot + "/bin"});
    EXPECT_EQ(kRoot + "/conf\n" + kRoot + "/databases\n" + kRoot + "/security\n", sorted(left.out));
    EXPECT_EQ("mine\n", qztest::readFile(kRoot + "/databases/maps/kept.map"));
    EXPECT_EQ(data, databaseFiles());
    EXPECT_FALSE(qztest::readFile(kRoot + "/conf/qzsuf").empty());
    qztest::RunResult inBin = qztest::runProgram({"/usr/bin/find", kRoot + "/bin", "-mindepth", "1"});
    EXPECT_EQ("", inBin.out);
    EXPECT_EQ(services, qztest::readFile("/etc/services"));
    EXPECT_NE(std::string::npos, services.find("zrcold")) << services;

    // Again: only the kept data is there, and it stays.
    qztest::RunResult kept = step("uninstall-station.sh", {kRoot}, 60000);
    EXPECT_EQ(0, kept.exitCode()) << kept.out;
    EXPECT_NE(std::string::npos, kept.out.find("no station is installed in /usr/QZ; only its kept data is there"))
        << kept.out;
    EXPECT_EQ("mine\n", qztest::readFile(kRoot + "/databases/maps/kept.map"));
    // PURGE=1 removes it.
    qztest::RunResult purged = qztest::runScript(kTools + "uninstall-station.sh", {kRoot}, {"PURGE=1"}, 60000);
    EXPECT_EQ(0, purged.exitCode()) << purged.out;
    EXPECT_NE(std::string::npos, purged.out.find("Removing /usr/QZ/databases: the maps and the objects\n"))
        << purged.out;
    left = qztest::runProgram({"/usr/bin/find", kRoot, "-mindepth", "1", "!", "-path", kRoot + "/bin"});
    EXPECT_EQ("", left.out);
    qztest::stopProgram(elsewhere);

    // Once more: nothing to do.
    qztest::RunResult again = step("uninstall-station.sh", {kRoot}, 60000);
    EXPECT_EQ(0, again.exitCode()) << again.out;
    EXPECT_EQ("uninstall: nothing is installed in /usr/QZ\n", again.out);
    // A directory that is not a station is never emptied.
    qztest::RunResult top = step("uninstall-station.sh", {"/tmp"}, 60000);
    EXPECT_EQ(2, top.exitCode()) << top.out;
    EXPECT_NE(std::string::npos, top.out.find("refusing to remove \"/tmp\"")) << top.out;
    ASSERT_EQ(0, mkdir("/tmp/other", 0755));
    qztest::writeFile("/tmp/other/keep", "x");
    qztest::RunResult other = step("uninstall-station.sh", {"/tmp/other"}, 60000);
    EXPECT_EQ(2, other.exitCode()) << other.out;
    EXPECT_NE(std::string::npos, other.out.find("holds no station")) << other.out;
    EXPECT_EQ("x", qztest::readFile("/tmp/other/keep"));
}

}  // namespace
