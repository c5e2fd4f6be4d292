// regsvcd as a process over fixture databases: its options, the mode the
// database's owner and entries decide, read-only mode's complaints about
// entries naming this node and its return when the file becomes this node's,
// and a torn database mended at the start of master mode.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "pmd_fixture.h"
#include "psmessages.h"
#include "qztest.h"

namespace {

const char* kLog = "/usr/QZ/log/regsvcd.log";

std::string header(const std::string& owner) {
    return "0000:00000000:00000000:" + owner + std::string(256 - owner.size(), ' ') + ":\n";
}

QZsOrsEntry masterLike(const std::string& node) {
    QZsOrsEntry e;
    e.objectClass = ORS_MASTER_CLASS;
    e.objectInstance = "*";
    e.operations = "YYYYYYYYNNY";
    e.stack = "QZs_ACMOT";
    e.qos = "QZs_CMOT_TCP";
    e.agent = "QZORS_M";
    e.targetHost = node;
    e.hostName = node;
    return e;
}

// An entry line; a master class with instance "*" is a master entry as
// master mode writes it.
std::string entryLine(const std::string& oc, const std::string& host, const std::string& instance = "x=1") {
    QZsOrsEntry e = masterLike(host);
    if (oc != ORS_MASTER_CLASS || instance != "*") {
        e.objectClass = oc;
        e.objectInstance = instance;
        e.operations = "YYYYYYYYYYY";
    }
    std::string out;
    int err;
    ORSfrw::FormatLine('0', "5e000001", e, &out, &err);
    return out;
}

// A database whose header agrees with its lines.
std::string database(const std::string& owner, const std::vector<std::string>& lines) {
    char tmpl[] = "/tmp/orsfixXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string p = dir + "/qzors";
    {
        ORSfrw db(p.c_str());
        if (!owner.empty()) db.SetOwner(owner);
        for (const std::string& l : lines) db.AddLine(l, false);
    }
    return qztest::readFile(p);
}

class Regsvcd : public testing::Test {
protected:
    // Master mode binds to the postmaster: one runs for every test.
    void SetUp() override {
        unlink(kLog);
        unlink("/usr/QZ/conf/qzors");
        unsetenv("PSOCKPATH");
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd 17695/tcp\n"));
        pmdtest::startPmd({"-raw-request-port", "17196", "-raw-trap-port", "17197"}, {}, &pmd_);
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_);
        if (pmd_ > 0) qztest::stopProgram(pmd_);
    }
    pid_t pmd_ = -1;
    void start(const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {qztest::binPath("regsvcd")};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = qztest::startProgram(argv);
        ASSERT_GT(pid_, 0);
    }
    bool logShows(const std::string& text, int ms = 20000) {
        return qztest::eventually([&] { return qztest::readFile(kLog).find(text) != std::string::npos; }, ms);
    }
    // This node's name as the daemon takes it: the owner it writes into a
    // new database.
    std::string nodeName() {
        start();
        EXPECT_TRUE(logShows("INFO 32: REGSVCD entering master mode."));
        qztest::stopProgram(pid_);
        pid_ = -1;
        ORSf db("/usr/QZ/conf/qzors");
        std::string owner;
        EXPECT_EQ(0, db.GetGlobalInfo(nullptr, nullptr, nullptr, &owner));
        EXPECT_FALSE(owner.empty());
        unlink("/usr/QZ/conf/qzors");
        unlink(kLog);
        return owner;
    }
    pid_t pid_ = -1;
};

TEST_F(Regsvcd, BadCommandLinesEndWithStatus99InTheLogAlone) {
    const std::vector<std::vector<std::string>> cases = {{"-x"}, {"-e"}, {"-G", "5", "left-over"}, {"--long"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        unlink(kLog);
        std::vector<std::string> argv = {qztest::binPath("regsvcd")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(99, r.exitCode());
        // Nothing on the terminal: the log has it, and the process manager
        // the failure (RegsvcdManaged).
        EXPECT_EQ("", r.out + r.err);
        const std::string log = qztest::readFile(kLog);
        EXPECT_NE(std::string::npos, log.find("DISASTER 6: Unrecognized command line arguments.")) << log;
        EXPECT_NE(std::string::npos, log.find("regsvcd failed to initialize")) << log;
        EXPECT_EQ(std::string::npos, log.find("usage")) << log;
        EXPECT_NE(0, access("/usr/QZ/pids/QZORS_M.pid", F_OK)) << "a running master keeps its pid file";
        EXPECT_NE(0, access("/usr/QZ/conf/qzors", F_OK)) << "nothing is touched before the options are good";
    }
}

TEST_F(Regsvcd, AWrongWaitInTheEnvironmentIsRefusedAtStart) {
    // Taken silently for the default, a mistyped wait would leave a test or
    // an administrator waiting 30 minutes for what they meant as seconds.
    const struct {
        const char* setting;
        const char* said;
    } cases[] = {
        {"QZORS_SLAVE_WAKE=10s", "regsvcd: QZORS_SLAVE_WAKE must be 1 to 86399, not \"10s\""},
        {"QZORS_REQUEST_DEADLINE=0", "regsvcd: QZORS_REQUEST_DEADLINE must be 1 to 86399, not \"0\""},
        {"QZORS_DOWNLOAD_MAX=", "regsvcd: QZORS_DOWNLOAD_MAX must be 1 to 1099511627776, not \"\""},
        {"QZORS_RESYNC_SETTLE=3601", "regsvcd: QZORS_RESYNC_SETTLE must be 1 to 3600, not \"3601\""},
    };
    for (const auto& c : cases) {
        unlink(kLog);
        qztest::RunResult r = qztest::runProgram({qztest::binPath("regsvcd")}, "", {c.setting});
        EXPECT_EQ(99, r.exitCode()) << c.setting;
        const std::string log = qztest::readFile(kLog);
        EXPECT_NE(std::string::npos, log.find(c.said)) << log;
        EXPECT_NE(std::string::npos, log.find("regsvcd failed to initialize")) << log;
        EXPECT_NE(0, access("/usr/QZ/conf/qzors", F_OK)) << "nothing is touched before the settings are good";
    }
}

TEST_F(Regsvcd, NotSuperuserEndsWithStatus99BeforeItsOptionsAreRead) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-x"}, {"-G", "5", "left-over"}}) {
        std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         qztest::binPath("regsvcd")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(99, r.exitCode()) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("REGSVCD may only be executed by superuser.")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("regsvcd failed: not superuser")) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("DISASTER 6")) << r.err;
    }
}

TEST_F(Regsvcd, DatabaseDecidesTheMode) {
    const std::string me = nodeName();
    struct Case {
        const char* what;
        std::string file;  // empty: no file
        const char* message;
        std::vector<const char*> alsoShown;
    } cases[] = {
        {"no database", "", "INFO 32: REGSVCD entering master mode.", {}},
        {"unowned, empty", header(""), "INFO 32: REGSVCD entering master mode.", {}},
        {"own master entry", database(me, {entryLine(ORS_MASTER_CLASS, me, "*")}), "INFO 32:", {}},
        {"another node is master", database(me, {entryLine(ORS_MASTER_CLASS, "other.example")}),
         "INFO 33: REGSVCD entering slave mode.", {}},
        {"own slave entry, no master", database("", {entryLine(ORS_SLAVE_CLASS, me)}), "INFO 33:", {}},
        {"first master entry decides",
         database(me, {entryLine(ORS_MASTER_CLASS, me, "*"), entryLine(ORS_MASTER_CLASS, "other.example", "x=2")}),
         "INFO 32:", {}},
        {"owned by another node", database("other.example", {}), "INFO 34: REGSVCD entering read-only mode.", {}},
        {"owned by another, naming this node master", database("other.example", {entryLine(ORS_MASTER_CLASS, me, "*")}),
         "INFO 34:", {"ERROR 11:"}},
        {"owned by another, naming this node slave", database("other.example", {entryLine(ORS_SLAVE_CLASS, me)}),
         "INFO 34:", {"ERROR 12:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kLog);
        unlink("/usr/QZ/conf/qzors");
        if (!c.file.empty()) qztest::writeFile("/usr/QZ/conf/qzors", c.file, 0640);
        start();
        EXPECT_TRUE(logShows(c.message));
        for (const char* m : c.alsoShown) EXPECT_TRUE(logShows(m));
        // A message names its source file alone, not the tree it was built in.
        const std::string log = qztest::readFile(kLog);
        EXPECT_EQ(std::string::npos, log.find("file : line = /")) << log;
        EXPECT_NE(std::string::npos, log.find("file : line = modes.cpp : ")) << log;
        qztest::stopProgram(pid_);
        pid_ = -1;
        struct stat st {};
        ASSERT_EQ(0, stat("/usr/QZ/conf/qzors", &st));
        if (c.file.empty()) {
            EXPECT_EQ(0640u, st.st_mode & 0777);
        }
    }
}

// The postmaster lost under a running master: the daemon waits for the one
// that replaces it and binds to it, rather than ending with a failure of
// its own for a restart of another (the process manager's count of its
// failures would leave it stopped after a few).
TEST_F(Regsvcd, ThePostmasterLostIsWaitedForAndBoundAgain) {
    const std::string me = nodeName();
    const struct {
        const char* mode;
        std::string file;  // empty: none
        const char* entered;
    } cases[] = {
        {"masterMain", "", "INFO 32: REGSVCD entering master mode."},
        {"slaveMain", database(me, {entryLine(ORS_MASTER_CLASS, "other.example")}), "INFO 33: REGSVCD entering slave mode."},
    };
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    };
    const std::string opened = "\"QZORS_M\" (QZCARPAANY, version 2) open";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        unlink(kLog);
        unlink("/usr/QZ/conf/qzors");
        if (!c.file.empty()) qztest::writeFile("/usr/QZ/conf/qzors", c.file, 0640);
        const size_t opens = count(pmdtest::pmdLog(), opened);
        start();
        ASSERT_TRUE(logShows(c.entered));
        ASSERT_TRUE(qztest::eventually([&] { return count(pmdtest::pmdLog(), opened) > opens; }, 20000))
            << pmdtest::pmdLog();
        for (size_t round = 1; round <= 2; round++) {
            SCOPED_TRACE(round);
            kill(pmd_, SIGKILL);
            qztest::waitExit(pmd_, 20000);
            pmd_ = -1;
            ASSERT_TRUE(qztest::eventually(
                [&] { return count(qztest::readFile(kLog), std::string(c.mode) + ": the postmaster is gone") == round; },
                30000))
                << qztest::readFile(kLog);
            EXPECT_TRUE(qztest::processAlive(pid_)) << qztest::readFile(kLog);
            pmdtest::startPmd({"-raw-request-port", "17196", "-raw-trap-port", "17197"}, {}, &pmd_);
            ASSERT_TRUE(qztest::eventually(
                [&] {
                    return count(qztest::readFile(kLog), std::string(c.mode) + ": bound to the postmaster again") ==
                           round;
                },
                60000))
                << pmdtest::pmdLog() << qztest::readFile(kLog);
            EXPECT_TRUE(qztest::processAlive(pid_));
            EXPECT_EQ(std::string::npos, qztest::readFile(kLog).find("DISASTER 3")) << qztest::readFile(kLog);
        }
        EXPECT_NE(std::string::npos, pmdtest::pmdLog().find(opened)) << pmdtest::pmdLog();
        qztest::stopProgram(pid_);
        pid_ = -1;
    }
}

TEST_F(Regsvcd, ReadOnlyModeReturnsWhenTheFileBecomesThisNodes) {
    const std::string me = nodeName();
    qztest::writeFile("/usr/QZ/conf/qzors", database("other.example", {}), 0640);
    start();
    ASSERT_TRUE(logShows("INFO 34:"));
    // The other node lets go of the file and it is given to this one.
    {
        ORSfrw db("/usr/QZ/conf/qzors");
        ASSERT_EQ(0, db.SetOwner(me));
    }
    EXPECT_TRUE(logShows("INFO 29: REGSVCD leaving read-only mode."));
    EXPECT_TRUE(logShows("INFO 32:"));
}

TEST_F(Regsvcd, TornDatabaseIsMendedAtMasterStart) {
    const std::string me = nodeName();
    std::string whole = database(me, {entryLine(ORS_MASTER_CLASS, me, "*")});
    std::string torn = whole + entryLine("1.2.3", me, "y=1") + entryLine("1.2.3", me, "z=1").substr(0, 30);
    qztest::writeFile("/usr/QZ/conf/qzors", torn, 0640);
    start();
    ASSERT_TRUE(logShows("WARNING 10: Corrupt ORS database detected in masterMain."));
    EXPECT_TRUE(logShows("INFO 32:"));
    qztest::stopProgram(pid_);
    pid_ = -1;
    ORSf db("/usr/QZ/conf/qzors");
    std::string sum;
    ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
    EXPECT_EQ(sum, std::string(db.CsumFile().c_str()));
    EXPECT_EQ(whole.size() + entryLine("1.2.3", me, "y=1").size(), qztest::readFile("/usr/QZ/conf/qzors").size())
        << "the whole line stays, the torn one goes";
}

// A line longer than any entry (a hand edit) is passed over as any other
// line that is no entry: the daemon starts over it and serves.
TEST_F(Regsvcd, ALineLongerThanAnyEntryDoesNotStopTheStart) {
    const std::string me = nodeName();
    std::string longLine = entryLine("1.2.3", me, "long=1");
    longLine.insert(longLine.size() - 1, std::string(4000, 'x'));
    const std::string kept = entryLine("1.2.3", me, "kept=1");
    qztest::writeFile("/usr/QZ/conf/qzors", database(me, {entryLine(ORS_MASTER_CLASS, me, "*"), kept}) + longLine, 0640);
    start();
    ASSERT_TRUE(logShows("INFO 32:")) << qztest::readFile(kLog);
    // Started and serving: its start's work done over the file.
    EXPECT_TRUE(qztest::eventually(
        [] {
            ORSf db("/usr/QZ/conf/qzors");
            std::string sum;
            return db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) == 0 && sum == db.CsumFile().str();
        },
        20000));
    EXPECT_TRUE(qztest::processAlive(pid_)) << qztest::readFile(kLog);
    EXPECT_EQ(std::string::npos, qztest::readFile(kLog).find("DISASTER")) << qztest::readFile(kLog);
    QZsOrsFile f;
    ASSERT_EQ(0, QZsOrsRead("/usr/QZ/conf/qzors", &f));
    bool found = false;
    for (const QZsOrsEntry& e : f.entries) found = found || (e.live && e.objectInstance == "kept=1");
    EXPECT_TRUE(found);
}

TEST_F(Regsvcd, MasterStartLeavesOneOwnMasterEntry) {
    const std::string me = nodeName();
    auto liveOf = [](const std::string& oc) {
        std::vector<std::string> hosts;
        ORSf db("/usr/QZ/conf/qzors");
        QZsOrsEntry e;
        db.Top();
        while (db.Get(&e) == 0)
            if (e.objectClass == oc) hosts.push_back(e.hostName);
        return hosts;
    };
    QZsOrsEntry wrong = masterLike(me);
    wrong.agent = "SOMEONE";
    std::string wrongLine;
    int err;
    ORSfrw::FormatLine('0', "5e000001", wrong, &wrongLine, &err);
    struct Case {
        const char* what;
        std::string file;
        int status;  // -1: keeps running as master
        std::vector<std::string> masters;
        std::vector<std::string> slaves;
    } cases[] = {
        {"empty: its master entry is added", "", -1, {me}, {}},
        {"a second master entry is deleted",
         database(me, {entryLine(ORS_MASTER_CLASS, me, "*"), entryLine(ORS_MASTER_CLASS, "other.example", "*")}), -1,
         {me}, {}},
        {"its own slave entry is deleted",
         database(me, {entryLine(ORS_MASTER_CLASS, me, "*"), entryLine(ORS_SLAVE_CLASS, me), entryLine(ORS_SLAVE_CLASS, "s2")}),
         -1, {me}, {"s2"}},
        {"its master entry with another agent", database(me, {wrongLine}), 1, {me}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kLog);
        unlink("/usr/QZ/conf/qzors");
        if (!c.file.empty()) qztest::writeFile("/usr/QZ/conf/qzors", c.file, 0640);
        start();
        if (c.status >= 0) {
            int st = qztest::waitExit(pid_, 20000);
            pid_ = -1;
            ASSERT_TRUE(WIFEXITED(st));
            EXPECT_EQ(c.status, WEXITSTATUS(st));
            EXPECT_NE(std::string::npos, qztest::readFile(kLog).find("ERROR 10: Corrupt ORS database detected in init_verify."));
            continue;
        }
        ASSERT_TRUE(logShows("INFO 32:"));
        // "INFO 32" is said before the verification: where the master
        // entries are right from the start, only the slaves' show it done.
        EXPECT_TRUE(qztest::eventually(
            [&] { return liveOf(ORS_MASTER_CLASS) == c.masters && liveOf(ORS_SLAVE_CLASS) == c.slaves; }, 20000))
            << testing::PrintToString(liveOf(ORS_MASTER_CLASS)) << " " << testing::PrintToString(liveOf(ORS_SLAVE_CLASS));
        qztest::stopProgram(pid_);
        pid_ = -1;
        ORSf db("/usr/QZ/conf/qzors");
        std::string sum;
        ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
        EXPECT_EQ(sum, std::string(db.CsumFile().c_str()));
    }
}

// Killed at each write and sync of its start (the new file's header, the
// claim of the owner, the master entry and its header change), the daemon
// starts again into master mode over a database that is whole.
TEST_F(Regsvcd, KilledAtEveryWriteOfItsStartComesBackWhole) {
    const std::string strace = "/usr/bin/strace";
    ASSERT_EQ(0, access(strace.c_str(), X_OK)) << qztest::needMessage("strace", "tools/setup-deps.sh installs it");
    for (const char* call : {"fsync", "pwrite64", "ftruncate"}) {
        for (int n = 1;; n++) {
            SCOPED_TRACE(std::string(call) + " number " + std::to_string(n));
            ASSERT_LT(n, 20) << "the injection never stops being reached";
            unlink(kLog);
            unlink("/usr/QZ/conf/qzors");
            std::string inject = std::string("--inject=") + call + ":signal=KILL:when=" + std::to_string(n);
            pid_t traced = qztest::startProgram({strace, "-f", "-qq", "-o", "/dev/null", inject, qztest::binPath("regsvcd")});
            ASSERT_GT(traced, 0);
            auto daemons = [] {
                return qztest::processesRunning([](const std::string& p) { return p == qztest::binPath("regsvcd"); });
            };
            // Either the injection ends it, or its start finishes: the
            // master entry and both header fields that go with it written.
            int st = -1;
            auto startDone = [] {
                QZsOrsFile f;
                if (QZsOrsRead("/usr/QZ/conf/qzors", &f) != 0 || !f.headerValid) return false;
                bool master = false;
                for (const QZsOrsEntry& e : f.entries) {
                    if (!e.live) continue;
                    master = master || (e.objectClass == ORS_MASTER_CLASS && e.time == f.modTime);
                }
                ORSf db("/usr/QZ/conf/qzors");
                std::string text;
                db.GetGlobalInfo(&text, nullptr, nullptr, nullptr);
                return master && text == std::string(db.CsumFile().c_str());
            };
            ASSERT_TRUE(qztest::eventually([&] { return (st = qztest::waitExit(traced, 0)) != -1 || startDone(); }, 30000));
            bool reached = st != -1;
            if (!reached) {
                // Not killed: it runs as master, the start is over. It ends
                // as it would under the process manager.
                ASSERT_TRUE(logShows("INFO 32:"));
                for (pid_t d : daemons()) kill(d, SIGTERM);
            }
            // The traced daemon is gone (a tracee outliving its tracer would
            // still hold the database's locks).
            EXPECT_TRUE(qztest::eventually([&] { return daemons().empty(); }, 20000)) << daemons().size();
            for (pid_t left : daemons()) kill(left, SIGKILL);
            if (!reached) qztest::stopProgram(traced);
            unlink("/usr/QZ/pids/QZORS_M.pid");
            unlink(kLog);
            start();
            ASSERT_TRUE(logShows("INFO 32:"));
            qztest::stopProgram(pid_);
            pid_ = -1;
            QZsOrsFile f;
            ASSERT_EQ(0, QZsOrsRead("/usr/QZ/conf/qzors", &f));
            EXPECT_TRUE(f.headerValid);
            EXPECT_EQ(0, f.skipped);
            int masters = 0;
            for (const QZsOrsEntry& e : f.entries) masters += e.live && e.objectClass == ORS_MASTER_CLASS;
            EXPECT_EQ(1, masters) << "status " << st << "\n" << qztest::readFile(kLog) << qztest::readFile("/usr/QZ/conf/qzors");
            ORSf db("/usr/QZ/conf/qzors");
            std::string sum;
            ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
            EXPECT_EQ(sum, std::string(db.CsumFile().c_str()));
            if (!reached) break;
        }
    }
}

TEST_F(Regsvcd, SecondDaemonOnOneDatabaseIsRefused) {
    start();
    ASSERT_TRUE(logShows("INFO 32:"));
    // The pid file refuses a second daemon before the database does.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("regsvcd")});
    EXPECT_NE(0, r.exitCode());
    EXPECT_TRUE(qztest::processAlive(pid_));
}

// A postmaster that refuses every open as one that does not accept yet: it
// answers each connection's open with a refusal and counts them, ending
// after `refusals` (0: never) and writing the count to its pipe.
pid_t refusingPostmaster(int refusals, int* countFd) {
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid != 0) {
        close(p[1]);
        *countFd = p[0];
        return pid;
    }
    close(p[0]);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, pmdtest::kSocket, sizeof a.sun_path - 1);
    unlink(pmdtest::kSocket);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) _exit(1);
    pmd::Octets refusal;
    if (!pmd::encodeOpenRsp(-1, -1, &refusal)) _exit(2);
    int count = 0;
    while (refusals == 0 || count < refusals) {
        pollfd w{fd, POLLIN, 0};
        if (poll(&w, 1, 120000) != 1) break;
        int c = accept(fd, nullptr, nullptr);
        if (c < 0) continue;
        char buf[4096];
        pollfd r{c, POLLIN, 0};
        if (poll(&r, 1, 10000) == 1 && read(c, buf, sizeof buf) > 0) {
            (void)!write(c, refusal.data(), refusal.size());
            count++;
            (void)!write(p[1], "x", 1);
        }
        close(c);
    }
    close(fd);
    unlink(pmdtest::kSocket);
    _exit(0);
}

int drained(int fd) {
    int n = 0;
    char c;
    while (read(fd, &c, 1) == 1) n++;
    return n;
}

// The bind is tried seven times while the postmaster refuses it as not yet
// accepting, with waits of 0.5 to 16 seconds between; no postmaster at all
// ends the start at once.
TEST_F(Regsvcd, TheBindIsTriedSevenTimesAgainstARefusingPostmaster) {
    qztest::stopProgram(pmd_);
    pmd_ = -1;
    struct Case {
        const char* what;
        int refusals;     // 0: refuses for ever; -1: no postmaster at all
        int attempts;     // refusals it meets
        int status;       // -1: serves
    } cases[] = {
        {"no postmaster at all", -1, 0, 1},
        {"a postmaster that accepts after three refusals", 3, 3, -1},
        {"a postmaster that keeps refusing", 0, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kLog);
        unlink("/usr/QZ/conf/qzors");
        unlink(pmdtest::kSocket);
        int countFd = -1;
        pid_t fake = c.refusals >= 0 ? refusingPostmaster(c.refusals, &countFd) : -1;
        if (c.refusals >= 0) {
            ASSERT_GT(fake, 0);
            ASSERT_TRUE(qztest::waitForUnixSocket(pmdtest::kSocket, 20000));
        }
        start();
        if (c.status >= 0) {
            int st = qztest::waitExit(pid_, 120000);
            pid_ = -1;
            ASSERT_TRUE(WIFEXITED(st));
            EXPECT_EQ(c.status, WEXITSTATUS(st));
            EXPECT_NE(std::string::npos,
                      qztest::readFile(kLog).find("DISASTER 3: masterMain can not talk to postmaster; terminating."));
        } else {
            // The fake ends after its refusals; the real one takes over.
            ASSERT_EQ(fake, waitpid(fake, nullptr, 0));
            fake = -1;
            pmdtest::startPmd({"-raw-request-port", "17196", "-raw-trap-port", "17197"}, {}, &pmd_);
            EXPECT_TRUE(qztest::eventually(
                [] { return pmdtest::pmdLog().find("\"QZORS_M\" (QZCARPAANY, version 2) open") != std::string::npos; },
                60000))
                << pmdtest::pmdLog();
            EXPECT_TRUE(qztest::processAlive(pid_));
        }
        if (fake > 0) {
            kill(fake, SIGKILL);
            waitpid(fake, nullptr, 0);
        }
        if (countFd >= 0) {
            EXPECT_EQ(c.attempts, drained(countFd));
            close(countFd);
        }
        if (pid_ > 0) qztest::stopProgram(pid_);
        pid_ = -1;
        if (pmd_ > 0) qztest::stopProgram(pmd_);
        pmd_ = -1;
    }
}

}  // namespace
