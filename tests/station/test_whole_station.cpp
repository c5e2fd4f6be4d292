// The station as "make run" brings it up: the install and start steps run in
// this test's namespaces, every daemon the start-up file marks to start
// answers a client of its own kind over its real socket, and qzstop (then
// tracectl -sp) leaves nothing of the station running.
#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <poll.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "idlers.h"
#include "installed_station.h"
#include "orsfrw.h"
#include "pmd_wire.h"
#include "qztest.h"
#include "squatter.h"
#include "zrotsession.h"
#include "trap_datagram.h"
#include "trapd_fixture.h"  // the trap stream's reader
#include "zrsec.h"

namespace {

using installed::startUpWritesDone;
using installed::sysvIpc;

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

// Exactly n bytes from fd within the time, "" when they did not come.
std::string readBytes(int fd, size_t n, int timeoutMs) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) return "";
        char buf[4096];
        const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0) return "";
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

// A Java client's first exchange with JQZwServer on the port: the
// application name, then request 230 (the map's information). The map text,
// "" when a step failed.
std::string javaClientsMap(uint16_t port, const std::string& app) {
    const int fd = qztest::connectLoopback(port);
    if (fd < 0) return "";
    std::string request = app;
    request.push_back('\0');
    const std::string text = "0 230 ";
    const uint32_t len = htonl(static_cast<uint32_t>(text.size()));
    std::string frame(reinterpret_cast<const char*>(&len), 4);
    frame += text;
    std::string map;
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
        readBytes(fd, 10, 20000) == "         0" &&
        write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size()) &&
        readBytes(fd, 10, 20000) == "         0") {
        const int n = std::atoi(readBytes(fd, 10, 20000).c_str());
        if (n > 0) map = readBytes(fd, static_cast<size_t>(n), 20000);
    }
    close(fd);
    return map;
}

// JQZwServer's process, 0 unless there is exactly one.
pid_t jqzwServer() {
    std::vector<pid_t> all = qztest::processesRunning([](const std::string& p) { return p == kRoot + "/bin/JQZwServer"; });
    return all.size() == 1 ? all[0] : 0;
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
    for (const char* expected :
         {"trapd", "zrcold", "zrsecd", "actionsvr", "zrcorrd", "evconsd", "dadi", "zrotd", "xxmd", "pmd",
          "zrpagefront", "QZORS_M", "ems_sieve_agent", "extmond"})
        EXPECT_NE(std::find(daemons.begin(), daemons.end(), expected), daemons.end())
            << expected << " is not marked to start:\n" << qztest::readFile(kRoot + "/conf/qzsuf");
    {
        SCOPED_TRACE("a fresh station's SNMP configuration is there before the first import");
        const qztest::RunResult exported = tool("xrdsnmpconf", {"-e"});
        EXPECT_EQ(0, exported.exitCode()) << exported.err;
        EXPECT_NE(std::string::npos, exported.out.find("\n*.*.*.*:")) << exported.out;
        const qztest::RunResult resolved = tool("xrdsnmpconf", {"-p", "127.0.0.1"});
        EXPECT_EQ(0, resolved.exitCode()) << resolved.err;
    }

    // An operator of group qz may make names in the log directory: a link
    // put at the map program's log is neither followed nor kept.
    qztest::writeFile("/tmp/not-a-log", "keep\n");
    const group* qz = getgrnam("qz");
    ASSERT_NE(nullptr, qz);
    ASSERT_EQ(0, qztest::asMemberOf(qz->gr_gid, [] {
                  return symlink("/tmp/not-a-log", (kRoot + "/log/qzw_run.log").c_str());
              }));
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
        SCOPED_TRACE("zrpagefront keeps what it acknowledged across a SIGKILL and the manager's restart");
        // The station has no modem: the daemon puts the page back each time.
        std::string config = qztest::readFile(kRoot + "/conf/zrpager.config");
        const size_t device = config.find("Default Device: ");
        ASSERT_NE(std::string::npos, device) << config;
        config.replace(device, config.find('\n', device) - device, "Default Device: no-such-line");
        qztest::writeFile(kRoot + "/conf/zrpager.config", config);
        const qztest::RunResult sent = tool("pagesend", {"5551212", "42"});
        EXPECT_EQ(0, sent.exitCode()) << sent.out << sent.err;
        const qztest::RunResult refused = tool("pagesend", {"1@Nowhere", "x"});
        EXPECT_EQ(1, refused.exitCode()) << refused.out;
        ASSERT_TRUE(pids.count("zrpagefront"));
        const pid_t killed = pids["zrpagefront"];
        kill(killed, SIGKILL);
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const qztest::RunResult st = tool("qzstatus");
                const std::string mark = "zrpagefront: running, pid ";
                const size_t at = st.out.find(mark);
                if (at == std::string::npos) return false;
                pids["zrpagefront"] = static_cast<pid_t>(std::atoi(st.out.c_str() + at + mark.size()));
                return pids["zrpagefront"] != killed && alive(pids["zrpagefront"]);
            },
            60000))
            << tool("qzstatus").out;
        EXPECT_TRUE(qztest::eventually([] { return tool("pagestatus").out.find("Pages queued: 1") != std::string::npos; },
                                       60000))
            << tool("pagestatus").out << qztest::readFile(kRoot + "/log/zrpager.log");
    }
    {
        SCOPED_TRACE("nonipd starts on request after trapd and keeps what it took across a SIGKILL");
        EXPECT_EQ(std::find(daemons.begin(), daemons.end(), "nonipd"), daemons.end()) << "started only on request";
        const qztest::RunResult started = tool("qzstart", {"nonipd"});
        EXPECT_EQ(0, started.exitCode()) << started.out << started.err << qztest::readFile(kRoot + "/log/qzspmd.log");
        pid_t nonipd = 0;
        auto running = [&](pid_t other) {
            const std::string st = tool("qzstatus").out;
            const std::string mark = "nonipd: running, pid ";
            const size_t at = st.find(mark);
            if (at == std::string::npos) return false;
            nonipd = static_cast<pid_t>(std::atoi(st.c_str() + at + mark.size()));
            return nonipd != other && alive(nonipd);
        };
        ASSERT_TRUE(qztest::eventually([&] { return running(0); }, 60000)) << tool("qzstatus").out;
        const std::string log = kRoot + "/log/nonipd.log";
        ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(log).find("nonipd ready: 0 lines") != std::string::npos; },
                                       60000))
            << qztest::readFile(log);
        // A line appended and taken up while it runs is the table's.
        {
            std::string table = qztest::readFile(kRoot + "/conf/oid_to_command");
            qztest::writeFile(kRoot + "/conf/oid_to_command", table + "1.3.6.1.2.1.1.5.0 /bin/true\n", 0644);
        }
        kill(nonipd, SIGUSR1);
        ASSERT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(log).find("Line added to the table: /bin/true") != std::string::npos; }, 60000))
            << qztest::readFile(log);
        const pid_t killed = nonipd;
        kill(killed, SIGKILL);
        EXPECT_TRUE(qztest::eventually([&] { return running(killed); }, 60000)) << tool("qzstatus").out;
        EXPECT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(log).find("nonipd ready: 1 lines") != std::string::npos; }, 60000))
            << qztest::readFile(log);
        pids["nonipd"] = nonipd;
    }
    {
        SCOPED_TRACE("extmond comes back from a SIGKILL on its port, with the feeders' configurations as they were");
        // Started with the station, as qzstatus listed it above.
        ASSERT_TRUE(pids.count("extmond"));
        const std::string conf = kRoot + "/conf/extmon/wholelan";
        const std::string lines = "host  127.0.0.1\nport  9\ncommunity  marble\nupdateinterval  15\ntrace  n\n";
        qztest::writeFile(conf, lines, 0600);
        const pid_t killed = pids["extmond"];
        kill(killed, SIGKILL);
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const qztest::RunResult st = tool("qzstatus");
                const std::string mark = "extmond: running, pid ";
                const size_t at = st.out.find(mark);
                if (at == std::string::npos) return false;
                pids["extmond"] = static_cast<pid_t>(std::atoi(st.out.c_str() + at + mark.size()));
                return pids["extmond"] != killed && alive(pids["extmond"]);
            },
            60000))
            << tool("qzstatus").out;
        const servent* service = getservbyname("extmond", "tcp");
        ASSERT_NE(nullptr, service);
        EXPECT_TRUE(qztest::waitForTcpPort(ntohs(static_cast<uint16_t>(service->s_port)), 60000))
            << qztest::readFile(kRoot + "/log/extmond.log");
        EXPECT_EQ(lines, qztest::readFile(conf));
        unlink(conf.c_str());
    }
    {
        SCOPED_TRACE("qzevlogd logs lasttrap's event and still has it after a SIGKILL and its restart");
        ASSERT_TRUE(pids.count("ems_sieve_agent"));
        const qztest::RunResult sent = tool("lasttrap", {"-l", "7"});
        EXPECT_EQ(0, sent.exitCode()) << sent.err;
        const std::string dir = qztest::makeTempDir("whole-evlog");
        std::string report;
        // The report of the event log, in a fresh file each time.
        auto reported = [&] {
            unlink((dir + "/ascii.log").c_str());
            qztest::runProgram({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir, kRoot + "/bin/evlogreport"}, "",
                               {}, 60000);
            report = qztest::readFile(dir + "/ascii.log");
            return report.find("Event Type:             1.3.6.1.4.1.59413.2.2.6.6\nEvent Info:             0x020107\n") !=
                   std::string::npos;
        };
        EXPECT_TRUE(qztest::eventually(reported, 60000)) << report << qztest::readFile(kRoot + "/log/qzevlogd.log");
        const pid_t killed = pids["ems_sieve_agent"];
        kill(killed, SIGKILL);
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const qztest::RunResult st = tool("qzstatus");
                const std::string mark = "ems_sieve_agent: running, pid ";
                const size_t at = st.out.find(mark);
                if (at == std::string::npos) return false;
                pids["ems_sieve_agent"] = static_cast<pid_t>(std::atoi(st.out.c_str() + at + mark.size()));
                return pids["ems_sieve_agent"] != killed && alive(pids["ems_sieve_agent"]);
            },
            60000))
            << tool("qzstatus").out;
        EXPECT_TRUE(qztest::eventually(reported, 60000)) << report << qztest::readFile(kRoot + "/log/qzevlogd.log");
    }
    {
        SCOPED_TRACE("regsvcd comes back from a SIGKILL with every entry written while it ran");
        ASSERT_TRUE(pids.count("QZORS_M"));
        std::vector<std::string> made;
        {
            ORSfrw db((kRoot + "/conf/qzors").c_str());
            for (int i = 0; i < 50; i++) {
                QZsOrsEntry e;
                e.objectClass = "1.3.6.1.4.1.59413.99";
                e.objectInstance = "whole-station=" + std::to_string(i);
                e.operations = "YYYYYYYYYYY";
                e.agent = "WHOLE";
                e.targetHost = e.hostName = "whole.test";
                ASSERT_EQ(0, db.CreateEntry(e, nullptr));
                made.push_back(e.objectInstance);
            }
        }
        const pid_t killed = pids["QZORS_M"];
        kill(killed, SIGKILL);
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const qztest::RunResult st = tool("qzstatus");
                const std::string mark = "QZORS_M: running, pid ";
                const size_t at = st.out.find(mark);
                if (at == std::string::npos) return false;
                pids["QZORS_M"] = static_cast<pid_t>(std::atoi(st.out.c_str() + at + mark.size()));
                return pids["QZORS_M"] != killed && alive(pids["QZORS_M"]);
            },
            60000))
            << tool("qzstatus").out;
        // Started again, it is master over the same file again.
        EXPECT_TRUE(qztest::eventually(
            [] {
                const std::string log = qztest::readFile(kRoot + "/log/regsvcd.log");
                return log.find("INFO 32:") != log.rfind("INFO 32:");
            },
            60000))
            << qztest::readFile(kRoot + "/log/regsvcd.log");
        ORSf db((kRoot + "/conf/qzors").c_str());
        std::vector<std::string> live;
        QZsOrsEntry e;
        db.Top();
        while (db.Get(&e) == 0)
            if (e.agent == "WHOLE") live.push_back(e.objectInstance);
        EXPECT_EQ(made, live);
        std::string sum;
        EXPECT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
        EXPECT_EQ(sum, std::string(db.CsumFile().c_str()));
    }
    {
        SCOPED_TRACE("zrsecd answers the security level");
        EXPECT_EQ(ZRS_SEC_ON, zrs_isSecOn());
    }
    {
        SCOPED_TRACE("pmd registers two applications and routes a request between them");
        pmdwire::Link manager = pmdwire::Link::unix("/usr/QZ/sockets/QZcPMDSocket");
        pmdwire::Link agent = pmdwire::Link::unix("/usr/QZ/sockets/QZcPMDSocket");
        const int m = manager.open("whole-station-manager");
        const int a = agent.open("whole-station-agent");
        ASSERT_GT(m, 0) << qztest::readFile(kRoot + "/log/pmd.log");
        ASSERT_GT(a, 0);
        pmdwire::Op op;
        op.appId = m;
        op.tid = 7;
        op.toName = "whole-station-agent";
        ASSERT_TRUE(manager.send(pmdwire::operationReq(op)));
        pmdwire::ReadRsp ind;
        ASSERT_TRUE(agent.read(&ind)) << qztest::readFile(kRoot + "/log/pmd.log");
        EXPECT_EQ(m, ind.sourceAppId);
        pmdwire::Op rsp;
        rsp.appId = a;
        rsp.tid = ind.tid;
        rsp.mode = 3;
        ASSERT_TRUE(agent.send(pmdwire::operationReq(rsp)));
        pmdwire::ReadRsp cnf;
        ASSERT_TRUE(manager.read(&cnf));
        EXPECT_EQ(7, cnf.tid);
        EXPECT_FALSE(cnf.error);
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

    {
        SCOPED_TRACE("JQZwServer, started with the map program, serves a Java client and comes back after SIGKILL");
        qztest::writeFile(kRoot + "/registration/C/WholeStationJava.reg",
                          "Application \"WholeStationJava\"\n{\n    Version \"1.0\";\n}\n", 0644);
        const std::string log = kRoot + "/log/JQZwServer.log";
        const std::string bound = "Server successfully bound to port ";
        ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(log).find(bound) != std::string::npos; }, 60000))
            << qztest::readFile(log);
        const std::string said = qztest::readFile(log);
        const uint16_t port = static_cast<uint16_t>(std::atoi(said.c_str() + said.rfind(bound) + bound.size()));
        const pid_t server = jqzwServer();
        ASSERT_GT(server, 0);
        EXPECT_EQ(map, qztest::parentOf(server));
        EXPECT_EQ(0u, javaClientsMap(port, "WholeStationJava").find("default ")) << qztest::readFile(log);
        const size_t logged = qztest::readFile(log).size();
        ASSERT_EQ(0, kill(server, SIGKILL));
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const pid_t again = jqzwServer();
                return again > 0 && again != server && qztest::readFile(log).find(bound, logged) != std::string::npos;
            },
            90000))
            << qztest::readFile(log);
        const std::string now = qztest::readFile(log);
        const uint16_t newPort = static_cast<uint16_t>(std::atoi(now.c_str() + now.rfind(bound) + bound.size()));
        EXPECT_EQ(0u, javaClientsMap(newPort, "WholeStationJava").find("default ")) << now;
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

// The station's processes that run a program or a library of the tree that
// an installation has replaced since they started, "pid program" a line.
std::string runningReplaced() {
    std::string found;
    for (const std::string& p : stationProcesses()) {
        const pid_t pid = static_cast<pid_t>(std::atoi(p.c_str()));
        bool replaced = p.size() > 10 && p.compare(p.size() - 10, 10, " (deleted)") == 0;
        std::istringstream maps(qztest::readFile("/proc/" + std::to_string(pid) + "/maps"));
        for (std::string line; !replaced && std::getline(maps, line);)
            replaced = (line.find(" " + kRoot + "/bin/") != std::string::npos ||
                        line.find(" " + kRoot + "/lib/") != std::string::npos) &&
                       line.size() > 10 && line.compare(line.size() - 10, 10, " (deleted)") == 0;
        if (replaced) found += p + "\n";
    }
    return found;
}

// Every entry below the places the installation fills with the build's and
// its steps' files (the programs and libraries first), with its inode and
// modification time, "path inode time" a line: a file put anew at its name
// shows another inode. (Configuration, data and run-time files are not the
// build's.)
std::string installedEntries() {
    std::vector<std::string> argv = {"/usr/bin/find"};
    for (const char* d : {"bin", "lib", "registration", "help", "fields", "symbols", "bitmaps", "backgrounds", "man",
                          "nls", "lrf", "include", "doc", "examples", "mibs"})
        argv.push_back(kRoot + "/" + d);
    for (const char* a : {"-printf", "%p %i %T@\\n"}) argv.push_back(a);
    return sorted(qztest::runProgram(argv).out);
}

// The lines of after that are not in before, and those gone.
std::string changedLines(const std::string& before, const std::string& after) {
    std::istringstream b(before), a(after);
    std::vector<std::string> x, y, out;
    for (std::string l; std::getline(b, l);) x.push_back(l);
    for (std::string l; std::getline(a, l);) y.push_back(l);
    std::set_symmetric_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(out));
    return joined(out);
}

// An agent sending traps to the station's port, 100 a second, numbered
// (specific 700000, 700001, ...), while no more of them than the port's
// queue surely holds (kOutstanding) wait unlogged: for as long as no trapd
// reads the port, the traps sent meanwhile wait in its queue and the
// sender waits for them to be logged.
class TrapSender {
public:
    static constexpr int kFirst = 700000;
    static constexpr int kOutstanding = 50;

    TrapSender() : thread_([this] { run(); }) {}
    ~TrapSender() { stop(); }
    int stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return sent_;
    }
    int sent() const { return sent_; }
    // How many times the trap log has each trap sent, by number.
    static std::map<int, int> logged() {
        std::map<int, int> n;
        std::istringstream in(qztest::readFile(kRoot + "/log/trapd.log"));
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(" specific ");
            if (at == std::string::npos) continue;
            const int specific = std::atoi(line.c_str() + at + 10);
            if (specific >= kFirst) ++n[specific];
        }
        return n;
    }

private:
    void run() {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(162);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (!done_) {
            if (sent_ - int(logged().size()) < kOutstanding) {
                const std::string trap = v1TrapDatagram(99123, kFirst + sent_, "during the upgrade");
                if (sendto(fd, trap.data(), trap.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                    ssize_t(trap.size()))
                    ++sent_;
            }
            // The agent's pace, not a wait for the station.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        close(fd);
    }

    std::atomic<bool> done_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

// A daemon of the process manager that, as the security daemon does for a
// restricted application, leaves a child running as a member of qz (a
// sleep) that it never ends: it runs on after the daemon stops. Each start
// notes the child's pid in kRestrictedChildren.
const std::string kRestricted = "/tmp/restricted";
const std::string kRestrictedChildren = kRestricted + "/children";

std::string registerRestrictedDaemon() {
    const group* qz = getgrnam("qz");
    if (!qz) return "no group qz";
    if (mkdir(kRestricted.c_str(), 0755) != 0 && errno != EEXIST) return "cannot make " + kRestricted;
    const std::string script = kRestricted + "/restrictedd";
    qztest::writeFile(script,
                      "#!/bin/sh\n"
                      "/usr/bin/setpriv --reuid=65534 --regid=65534 --groups=" + std::to_string(qz->gr_gid) +
                          " /bin/sleep 100000 </dev/null >/dev/null 2>&1 &\n"
                          "echo $! >>" + kRestrictedChildren + "\n"
                          "exec " QZ_BUILD_DIR "/tests/pmcmds_pmtestd restrictedd " + kRestricted + "/record\n",
                      0755);
    const qztest::RunResult r =
        tool("qzsufreg", {"0:restrictedd:" + script + ":QZs_YES_START:::QZs_WELL_BEHAVED:::"});
    return r.exitCode() == 0 ? "" : r.out + r.err;
}

// The children the daemon left, as pids.
std::vector<pid_t> restrictedChildren() {
    std::vector<pid_t> pids;
    std::istringstream in(qztest::readFile(kRestrictedChildren));
    for (long pid; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

// make run of another build over a running station: the install replaces
// the programs and libraries that the station's processes run, and the start
// leaves no process of the old build running. The map program, the process
// manager with its daemons and the trace facility with its readers are
// restarted, each with a line; the tracing that was on is named as gone, and
// the new facility takes tracing and log records. A member's process that a
// daemon left running is named once and not waited for.
TEST(WholeStation, MakeRunOverARunningStationOfAnotherBuildLeavesNoProcessOfTheOld) {
    qztest::RunResult install = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    ASSERT_EQ("", registerRestrictedDaemon());
    // Another build: every program and library installed differs from the
    // build's (a byte more at its end, which changes nothing in how it
    // runs), as an earlier build's do, so the install puts the build's file
    // in its place.
    const std::string other =
        "find " + kRoot + "/bin " + kRoot + "/lib -type f | while read -r f; do"
        " [ \"$(head -c 4 \"$f\" | od -An -c | tr -d ' ')\" = '177ELF' ] || continue;"
        " cp -p \"$f\" \"$f.other\" && printf '\\n' >>\"$f.other\" && mv \"$f.other\" \"$f\" || exit 1; done";
    ASSERT_EQ(0, system(other.c_str())) << other;
    qztest::RunResult start = step("run-station.sh", {kRoot}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out;
    const pid_t map = pidAfter(start.out, "map program on :");
    ASSERT_GT(map, 0) << start.out;
    const std::vector<pid_t> managers =
        qztest::processesRunning([](const std::string& p) { return p == kRoot + "/bin/qzspmd"; });
    ASSERT_EQ(1u, managers.size()) << joined(stationProcesses());
    const pid_t manager = managers[0];
    ASSERT_EQ(1u, restrictedChildren().size()) << tool("qzstatus").out;
    const pid_t members = restrictedChildren()[0];
    ASSERT_TRUE(qztest::eventually([members] { return qztest::executableOf(members) == "/usr/bin/sleep"; }, 30000));
    const qztest::RunResult traced = tool("tracectl", {"-tn", "PROC", "-e", "QZW", "SNMP", "-f", "/tmp/uptrace"});
    ASSERT_EQ(0, traced.exitCode()) << traced.out << traced.err;
    ASSERT_EQ(0, tool("tracectl", {"-l", "W", "-e", "SNMP"}).exitCode());
    // The applications the map program starts once it is up are of the build too.
    ASSERT_TRUE(qztest::eventually(
        [] {
            const std::string l = joined(stationProcesses());
            return l.find(" /usr/QZ/bin/xxmap\n") != std::string::npos &&
                   l.find(" /usr/QZ/bin/topomap\n") != std::string::npos;
        },
        60000))
        << joined(stationProcesses());
    const std::vector<std::string> before = stationProcesses();

    install = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    const std::string replaced = runningReplaced();
    ASSERT_NE("", replaced) << "the install replaced nothing that runs:\n" << joined(stationProcesses());
    // The installed tracectl does not know the facility that runs: its
    // table is not of the mode this build makes.
    const int table = qztest::recordedIpcId("ntl.table");
    ASSERT_GE(table, 0);
    shmid_ds ds{};
    ASSERT_EQ(0, shmctl(table, IPC_STAT, &ds));
    ds.shm_perm.mode = 0600;
    ASSERT_EQ(0, shmctl(table, IPC_SET, &ds));
    ASSERT_NE(0, tool("tracectl", {"-ss"}).exitCode());

    // Traps keep coming throughout: each one is logged once, those sent
    // while no trapd ran by the next one.
    TrapSender agent;
    ASSERT_TRUE(qztest::eventually([] { return TrapSender::logged().count(TrapSender::kFirst) == 1; }, 60000))
        << "the running station logs no trap of the agent";
    const int sentBefore = agent.sent();
    start = step("run-station.sh", {kRoot}, 300000);
    EXPECT_EQ(0, start.exitCode()) << start.out << start.err;
    EXPECT_EQ("", runningReplaced()) << start.out << start.err;
    {
        SCOPED_TRACE("every trap sent during the upgrade is logged once");
        const int sent = agent.stop();
        EXPECT_GT(sent, sentBefore) << "no trap was sent during the upgrade";
        EXPECT_TRUE(qztest::eventually([sent] { return int(TrapSender::logged().size()) == sent; }, 60000))
            << qztest::readFile(kRoot + "/log/qzspmd.log");
        const std::map<int, int> logged = TrapSender::logged();
        std::string notOnce;
        for (int i = 0; i < sent; ++i) {
            const auto it = logged.find(TrapSender::kFirst + i);
            const int times = it == logged.end() ? 0 : it->second;
            if (times != 1) notOnce += " " + std::to_string(TrapSender::kFirst + i) + " (" + std::to_string(times) + ")";
        }
        EXPECT_EQ("", notOnce) << "traps not logged once (times logged), of " << sent << " sent";
    }
    for (const std::string& said :
         {"The map program (pid " + std::to_string(map) + ") ran the build installed before",
          "map program, pid " + std::to_string(map) + ", ended",
          "The process manager (pid " + std::to_string(manager) + ") and its daemons ran the build installed before",
          std::string("The trace facility ran the build installed before: it is removed and made anew"),
          std::string("Tracing that was on is off now, its file /tmp/uptrace"),
          std::string("\n    SNMP "), std::string("\n    QZW "),
          std::string("Log classes set before are the installed build's again"),
          std::string("\n    SNMP WARNING DISASTER\n"),
          std::string("\nEvery process of the station runs the installed build.\n"),
          "run-station: pid " + std::to_string(members) +
              " /usr/bin/sleep (uid 65534) runs below the process manager as another user: it is that user's, not"
              " waited for, and runs on\n"})
        EXPECT_NE(std::string::npos, start.out.find(said)) << said << "\n" << start.out << start.err;
    EXPECT_TRUE(alive(members)) << "the member's process below the manager did not run on";
    // All of it runs again: the map program, the manager and every daemon
    // marked to start, each a new process.
    const pid_t newMap = pidAfter(start.out, "map program on :");
    EXPECT_GT(newMap, 0) << start.out;
    EXPECT_NE(map, newMap);
    EXPECT_FALSE(alive(map));
    EXPECT_EQ(kRoot + "/bin/qzw_binary", executableOf(newMap));
    EXPECT_FALSE(alive(manager));
    for (const std::string& name : markedToStart()) {
        const pid_t pid = installed::runningPid(name);
        EXPECT_GT(pid, 0) << name << " does not run:\n" << tool("qzstatus").out;
        for (const std::string& p : before)
            EXPECT_NE(std::to_string(pid) + " ", p.substr(0, p.find(' ') + 1)) << name << " is the old process";
    }
    // The facility it did not know is gone, not left beside the new one.
    EXPECT_NE(0, shmctl(table, IPC_STAT, &ds));
    EXPECT_NE(table, qztest::recordedIpcId("ntl.table"));
    // The new facility reports itself whole and takes tracing again.
    const qztest::RunResult status = tool("tracectl", {"-ss"});
    EXPECT_EQ(0, status.exitCode()) << status.out << status.err;
    EXPECT_NE(std::string::npos, status.out.find("No Subsystems Active")) << status.out;
    const qztest::RunResult again = tool("tracectl", {"-tn", "PROC", "-e", "SNMP", "-f", "/tmp/upgrade-trace-2"});
    EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
    EXPECT_EQ(0, tool("tracectl", {"-ss"}).exitCode());

    // Once more, nothing changed: make run of the build that is installed
    // replaces no file and restarts nothing.
    const std::string entries = installedEntries();
    install = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, 180000);
    EXPECT_EQ(0, install.exitCode()) << install.out << install.err;
    EXPECT_EQ("", changedLines(entries, installedEntries())) << "put anew by the installation";
    const qztest::RunResult same = step("run-station.sh", {kRoot}, 180000);
    EXPECT_EQ(0, same.exitCode()) << same.out << same.err;
    EXPECT_EQ(std::string::npos, same.out.find("installed before")) << same.out;
    EXPECT_NE(std::string::npos, same.out.find("map program already runs on :")) << same.out;
    EXPECT_TRUE(alive(newMap));
    EXPECT_EQ(newMap, pidAfter(same.out, "map program already runs on :")) << same.out;

    installed::stopStation();
    EXPECT_TRUE(qztest::eventually([] { return stationProcesses().empty(); }, 30000))
        << "left running:\n" << joined(stationProcesses());
    for (pid_t pid : restrictedChildren()) kill(pid, SIGKILL);
}

// make uninstall on a running station: everything stops, the tree goes but
// for the databases and the configuration, what lies outside it stays, as
// the script says, and a program of another installation is neither waited
// for nor stopped; no SysV IPC of the station stays. PURGE=1 takes what was
// kept.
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
    // dadi's model, saved once the start-up's changes are in.
    ASSERT_TRUE(qztest::eventually([] { return startUpWritesDone(true); }, 120000))
        << "the station's start-up writes never ended";
    const std::string data = databaseFiles();
    ASSERT_NE(std::string::npos, data.find(kRoot + "/databases/default")) << data;
    // Another installation's program of the same name runs on.
    ASSERT_EQ(0, system("install -d /tmp/elsewhere/bin && cp /bin/sleep /tmp/elsewhere/bin/qzw_binary"));
    const pid_t elsewhere = qztest::startProgram({"/tmp/elsewhere/bin/qzw_binary", "600"});
    ASSERT_GT(elsewhere, 0);

    // A page that no modem takes (the station names no device) waits in
    // the paging queue's shared memory, which outlives the daemons' stop.
    const qztest::RunResult paged = tool("pagesend", {"5551212", "42"});
    ASSERT_EQ(0, paged.exitCode()) << paged.out << paged.err;
    ASSERT_NE(std::string::npos, sysvIpc().find("shm ")) << "no shared memory while a page waits";

    qztest::RunResult gone = step("uninstall-station.sh", {kRoot}, 120000);
    EXPECT_EQ(0, gone.exitCode()) << gone.out;
    // Nothing of the station stays in SysV IPC: the paging queue's key
    // came from a file that is gone, so no later station could find it.
    EXPECT_TRUE(qztest::eventually([] { return sysvIpc().empty(); }, 30000)) << "left:\n" << sysvIpc();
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
    // The map program's Xvfb and window manager went with it, and the
    // socket directory that Xvfb made in the test's fresh /tmp.
    EXPECT_TRUE(qztest::eventually([xvfb] { return !alive(xvfb); }, 30000));
    EXPECT_TRUE(qztest::eventually([wm] { return !alive(wm); }, 30000));
    struct stat x11 {};
    EXPECT_NE(0, lstat("/tmp/.X11-unix", &x11)) << "the station's Xvfb's socket directory is left";
    EXPECT_NE(std::string::npos, gone.out.find("Removed /tmp/.X11-unix, which the station's Xvfb made (now empty).\n"))
        << gone.out;
    EXPECT_TRUE(alive(elsewhere));
    // The test's /usr/QZ and /usr/QZ/bin are mount points: emptied, they
    // stay, with the kept data and the walker that the purge below runs
    // (wherever this test's build lies: the clone's build/ or elsewhere).
    qztest::RunResult left = qztest::runProgram(
        {"/usr/bin/find", kRoot, "-mindepth", "1", "-maxdepth", "1", "!", "-path", kRoot + "/bin"});
    EXPECT_EQ(kRoot + "/conf\n" + kRoot + "/databases\n" + kRoot + "/security\n" + kRoot + "/uninstall\n",
              sorted(left.out));
    EXPECT_EQ("mine\n", qztest::readFile(kRoot + "/databases/maps/kept.map"));
    // Every file that was there is kept; the stops may add their own (a
    // store's undo record written as the map program ends).
    {
        const std::string after = "\n" + databaseFiles();
        std::istringstream in(data);
        for (std::string file; std::getline(in, file);)
            EXPECT_NE(std::string::npos, after.find("\n" + file + "\n")) << file << " is not kept:\n" << after;
    }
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


// The mount namespace a process runs in, "" once it is gone.
std::string mountNamespaceOf(pid_t pid) {
    char link[64] = {0};
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/ns/mnt").c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, size_t(n)) : "";
}

// The station's processes (programs below /usr/QZ as they see it) of one
// mount namespace.
std::vector<pid_t> stationProcessesOf(const std::string& ns) {
    std::vector<pid_t> found;
    for (pid_t pid : qztest::processesRunning([](const std::string& p) { return p.compare(0, 8, "/usr/QZ/") == 0; }))
        if (mountNamespaceOf(pid) == ns) found.push_back(pid);
    return found;
}

std::string listed(const std::vector<pid_t>& pids) {
    std::string s;
    for (pid_t p : pids) s += std::to_string(p) + " " + executableOf(p) + "\n";
    return s;
}

// make uninstall beside a station of another mount namespace (its own
// /usr/QZ, IPC and network, in the same pid namespace, so that its programs
// show here under the same paths): every refusal leaves this station running
// as it was, and the uninstall removes this station alone, the other's
// daemons and map program running on.
TEST(WholeStation, UninstallBesideAnotherNamespacesStationTouchesOnlyItsOwn) {
    const std::string other =
        // The other station's /tmp is a fresh one; a checkout or build that
        // lives under /tmp is brought through to it at its own path.
        "set -e; exec >/tmp/other-station.out 2>&1; mount -t tmpfs -o mode=0755 other-qz /usr/QZ;"
        "mount --rbind /tmp /mnt; mount -t tmpfs -o mode=1777 other-tmp /tmp;"
        "for d in '" QZ_SOURCE_DIR "' '" QZ_BUILD_DIR "'; do case $d in /tmp/*) mkdir -p \"$d\";"
        " mount --bind \"/mnt/${d#/tmp/}\" \"$d\";; esac; done;"
        "mount -t tmpfs -o mode=1777 other-shm /dev/shm; PATH=$PATH:/usr/sbin:/sbin ip link set lo up;"
        "'" + kTools + "install-station.sh' '" QZ_BUILD_DIR "' /usr/QZ >/dev/null;"
        "'" + kTools + "run-station.sh' /usr/QZ; echo \"namespace $(readlink /proc/self/ns/mnt)\"";
    const qztest::RunResult started = qztest::runProgram(
        {"/usr/bin/unshare", "--mount", "--ipc", "--net", "--propagation", "private", "/bin/sh", "-c", other}, "", {},
        300000);
    // Its daemons keep the script's output open: it goes to a file, not a pipe.
    const std::string out = qztest::readFile("/tmp/other-station.out");
    ASSERT_EQ(0, started.exitCode()) << out;
    const size_t at = out.find("namespace ");
    ASSERT_NE(std::string::npos, at) << out;
    const std::string otherNs = out.substr(at + 10, out.find('\n', at) - at - 10);
    const std::string ownNs = mountNamespaceOf(getpid());
    ASSERT_NE(ownNs, otherNs);
    const pid_t otherMap = pidAfter(out, "map program on :");
    ASSERT_GT(otherMap, 0) << out;
    const std::vector<pid_t> others = stationProcessesOf(otherNs);
    ASSERT_GT(others.size(), 3u) << listed(others);

    qztest::RunResult install = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    qztest::RunResult start = step("run-station.sh", {kRoot}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out;
    const pid_t map = pidAfter(start.out, "map program on :");
    ASSERT_GT(map, 0) << start.out;
    // The map program starts the applications its registrations name for
    // its start (the help viewer, XX Map and the Topology Map) once it is
    // up: they belong to what runs before the refusals.
    std::vector<pid_t> ours;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            ours = stationProcessesOf(ownNs);
            const std::string l = listed(ours);
            return l.find(" /usr/QZ/bin/qzhelp\n") != std::string::npos &&
                   l.find(" /usr/QZ/bin/xxmap\n") != std::string::npos &&
                   l.find(" /usr/QZ/bin/topomap\n") != std::string::npos;
        },
        60000))
        << listed(ours);
    std::sort(ours.begin(), ours.end());

    // Each refusal comes before anything is stopped or removed. A program of
    // this station that the uninstall would not stop (one started by hand)
    // refuses it too, naming the program.
    ASSERT_EQ(0, system("cp /bin/sleep /usr/QZ/bin/handmade"));
    const pid_t handmade = qztest::startProgram({kRoot + "/bin/handmade", "600"});
    ASSERT_GT(handmade, 0);
    ASSERT_TRUE(qztest::eventually([handmade] { return executableOf(handmade) == "/usr/QZ/bin/handmade"; }, 10000));
    ASSERT_EQ(0, mkdir("/tmp/nostation", 0755));
    qztest::writeFile("/tmp/nostation/keep", "x");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } refusals[] = {
        {{"/tmp"}, 2, "uninstall: refusing to remove \"/tmp\": not an installation directory"},
        {{"/tmp/nostation"}, 2, "/tmp/nostation holds no station (no bin/qzstart or bin/tracectl); nothing removed"},
        {{kRoot}, 1,
         "uninstall: these programs of the station still run; stop them and try again:\n" + std::to_string(handmade) +
             " /usr/QZ/bin/handmade\n"},
    };
    for (const auto& r : refusals) {
        const qztest::RunResult refused = step("uninstall-station.sh", r.args, 120000);
        EXPECT_EQ(r.status, refused.exitCode()) << r.args[0] << ": " << refused.out << refused.err;
        EXPECT_NE(std::string::npos, (refused.out + refused.err).find(r.says))
            << r.args[0] << ": " << refused.out << refused.err;
        std::vector<pid_t> now = stationProcessesOf(ownNs);
        now.erase(std::remove(now.begin(), now.end(), handmade), now.end());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(listed(ours), listed(now)) << "after the refusal of " << r.args[0];
        EXPECT_TRUE(alive(map));
        struct stat st{};
        EXPECT_EQ(0, stat((kRoot + "/bin/qzstart").c_str(), &st)) << r.args[0];
    }
    EXPECT_EQ("x", qztest::readFile("/tmp/nostation/keep"));
    qztest::stopProgram(handmade);

    qztest::RunResult gone = step("uninstall-station.sh", {kRoot}, 120000);
    EXPECT_EQ(0, gone.exitCode()) << gone.out << gone.err;
    EXPECT_NE(std::string::npos, gone.out.find("The station is stopped and removed from /usr/QZ.\n")) << gone.out;
    EXPECT_TRUE(stationProcessesOf(ownNs).empty()) << "left running:\n" << listed(stationProcessesOf(ownNs));
    EXPECT_FALSE(alive(map));
    // The other station runs on, all of it.
    for (pid_t p : others) EXPECT_TRUE(alive(p)) << p << " " << executableOf(p);
    EXPECT_TRUE(alive(otherMap));
    for (pid_t p : stationProcessesOf(otherNs)) kill(p, SIGTERM);
}

// make uninstall PURGE=1 on a machine (a namespace of the test's own, with
// a /usr of its own whose QZ is a plain directory) where other namespaces
// hold mounts of their own on /usr/QZ: one mounts a tmpfs on that very
// directory, the other is a station isolated by qz-isolate, running. The
// uninstall empties the machine's /usr/QZ and leaves the directory, saying
// it is a mount point elsewhere; the first namespace keeps its files, and
// the isolated station its daemons, which answer, and its files.
TEST(WholeStation, PurgeBesideIsolatedStationsLeavesThemTheirs) {
    const qztest::RunResult machine = qztest::runProgram(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
         "exec \"$0\" \"$@\" >/tmp/purge-beside.out 2>&1",
         std::string(QZ_SOURCE_DIR) + "/tests/station/purge_beside_isolated.sh", kTools, QZ_BUILD_DIR},
        "", {}, 280000);
    // The stations it started keep its output open: it goes to a file.
    const std::string out = "\n" + qztest::readFile("/tmp/purge-beside.out");
    const auto value = [&](const std::string& word) {
        const size_t at = out.find("\n" + word + " ");
        return at == std::string::npos ? std::string() : out.substr(at + word.size() + 2, out.find('\n', at + 1) - at - word.size() - 2);
    };
    const pid_t mounted = std::atoi(value("mounted").c_str());
    const pid_t isolated = std::atoi(value("isolated").c_str());
    // Whatever the outcome, the namespaces end with the test: the isolated
    // station's first process takes its own along.
    struct Ending {
        pid_t mounted, isolated;
        ~Ending() {
            if (isolated > 0) kill(isolated, SIGKILL);
            if (mounted > 0) kill(mounted, SIGKILL);
        }
    } ending{mounted, isolated};
    ASSERT_EQ(0, machine.exitCode()) << out;
    ASSERT_GT(mounted, 0) << out;
    ASSERT_GT(isolated, 0) << out;

    EXPECT_EQ("0", value("uninstall")) << out;
    // The namespace that mounted on the directory holds it, and that one
    // alone: the isolated station's tree is not on it.
    EXPECT_NE(std::string::npos,
              out.find("said The station is stopped and everything in /usr/QZ removed; /usr/QZ itself stays, empty: "
                       "it is a mount point in the mount namespace of process " +
                       std::to_string(mounted) + ".\n"))
        << out;
    EXPECT_EQ("stays", value("prefix")) << out;
    EXPECT_NE(std::string::npos, out.find("\nprefix holds 0\n")) << out;

    const std::string proc = "/proc/" + std::to_string(mounted) + "/root/usr/QZ/kept";
    EXPECT_EQ("kept\n", qztest::readFile(proc)) << "the mount on the machine's /usr/QZ lost its files";
    const std::string inside = "/proc/" + std::to_string(isolated) + "/root/usr/QZ/";
    EXPECT_FALSE(qztest::readFile(inside + "conf/qzsuf").empty()) << "the isolated station's files are gone";
    const qztest::RunResult status = qztest::runProgram(
        {"/usr/bin/nsenter", "--target", std::to_string(isolated), "--mount", "--net", "--ipc", "--uts", "--pid",
         kRoot + "/bin/qzstatus"},
        "", {}, 60000);
    EXPECT_EQ(0, status.exitCode()) << status.out << status.err;
    EXPECT_NE(std::string::npos, status.out.find("trapd: running, pid ")) << status.out << status.err;
}

}  // namespace
