// The logs every user of the station appends to, each in the log directory
// as the station installs it (sticky, root's, group qz may make names): the
// SQL tools' dblog and dbtrace, the topology store's own writes to them,
// dispzak's log and the security library's debug log. Root runs first, then
// two operators (members of qz), then root again, on a log the first run
// makes and on one the installation made: every run goes through, its line
// is in the one file, and nothing is moved aside as planted.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "sql_log.h"
#include "sqltools_fixture.h"
#include "zrsaudit.h"

namespace {

using sqltest::trapLogLine;

constexpr gid_t kQz = 4242;
const char kLogDir[] = "/usr/QZ/log";
const char* const kLogs[] = {"/usr/QZ/log/dblog", "/usr/QZ/log/dbtrace", "/usr/QZ/log/dispzak.log", ZRS_SEC_DEBUG_LOG};

// A run as uid (0: root; else an operator of group qz only): its exit
// status, what it said on standard error.
struct Outcome {
    int status;
    std::string err;
};

std::vector<std::string> asUser(uid_t uid, std::vector<std::string> argv) {
    if (uid == 0) return argv;
    const std::string id = std::to_string(uid);
    std::vector<std::string> full = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                                     "--groups=" + std::to_string(kQz)};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

Outcome program(uid_t uid, const std::vector<std::string>& argv) {
    qztest::RunResult r = qztest::runProgram(asUser(uid, argv), "", {"TZ=UTC"}, 120000);
    return {r.exitCode(), r.err};
}

// f in a process of the user's: its status, 10 when the identity could not
// be taken.
Outcome inProcessOf(uid_t uid, const std::function<int()>& f) {
    const int status = qztest::inChild([&] {
        const gid_t groups[] = {kQz};
        if (uid != 0 && (setgroups(1, groups) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
            return 10;
        return f();
    });
    return {status, ""};
}

// The topology store's own writers.
Outcome store(uid_t uid, bool trace, const std::string& text) {
    return inProcessOf(uid, [&] {
        if (initDbConfig() != 0) return 11;
        if (!(trace ? fptrace : fplog)) return 12;
        if (trace)
            writeDbTrace(__LINE__, "sql/test", text.c_str());
        else
            writeDbLog(__LINE__, "sql/test", text.c_str());
        closeDbLogs();
        return 0;
    });
}

// The security library's debug log, as its code writes it.
Outcome securityDebug(uid_t uid, const std::string& text) {
    return inProcessOf(uid, [&] {
        secLog << text.c_str() << "\n";
        return secLog.errVal;
    });
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Names in the log directory that say something was moved aside there.
std::vector<std::string> movedAside() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kLogDir)) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find(".planted-by-") != std::string::npos) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

class SharedLogs : public sqltest::StoreTest {
protected:
    void SetUp() override {
        sqltest::StoreTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(qztest::overlayGroup("qz", kQz));
        // The log directory and the store as installed for the group.
        ASSERT_EQ(0, chown(kLogDir, 0, kQz));
        ASSERT_EQ(0, chmod(kLogDir, 01775));
        for (const char* f : kLogs) unlink(f);
        ASSERT_EQ(0, chown("/usr/QZ/databases", 0, kQz));
        ASSERT_EQ(0, chmod("/usr/QZ/databases", 01770));
        ASSERT_EQ(0, chown(store_->file().c_str(), 0, kQz));
        ASSERT_EQ(0, chmod(store_->file().c_str(), 0660));
        ASSERT_EQ(0, chmod("/usr/QZ/conf/qdl.conf", 0644));
    }
};

// Each log: the run of one user that writes a line of its own to it, and
// the line. The SQL tool loads one trap of a host named after the run, so
// that its row shows the run went through as well as its log lines.
TEST_P(SharedLogs, RootThenTwoOperatorsThenRootAppendToTheOneFile) {
    struct Log {
        const char* what;
        std::string path;
        std::function<Outcome(uid_t uid, int run)> write;
        // The line of that run (empty: counted by mark instead).
        std::function<std::string(uid_t uid, int run)> line;
        std::string mark;  // a line every run writes once, when runs share it
    };
    auto load = [&](uid_t uid, int run, const std::vector<std::string>& more) {
        const std::string trapLog = "/tmp/traps-" + std::to_string(run);
        qztest::writeFile(trapLog, trapLogLine(1767225600 + run, 1, "run" + std::to_string(run), "N", "up") + "\n");
        std::vector<std::string> argv = {qztest::binPath("sqltrapload"), "-I", trapLog};
        argv.insert(argv.end(), more.begin(), more.end());
        return program(uid, argv);
    };
    auto storeLine = [](uid_t uid, int run) { return "a line of run " + std::to_string(run) + " by uid " + std::to_string(uid); };
    const Log logs[] = {
        {"the SQL tools' dblog", "/usr/QZ/log/dblog",
         [&](uid_t uid, int run) { return load(uid, run, {}); }, nullptr,
         "SQLTRAPLOAD */\nTotal number of records inserted into database = 1."},
        {"the SQL tools' dbtrace", "/usr/QZ/log/dbtrace",
         [&](uid_t uid, int run) { return load(uid, run, {"-m", "16"}); }, nullptr,
         "Executing sqltrapload utility."},
        {"the topology store's dblog", "/usr/QZ/log/dblog",
         [&](uid_t uid, int run) { return store(uid, false, storeLine(uid, run)); }, storeLine, ""},
        {"the topology store's dbtrace", "/usr/QZ/log/dbtrace",
         [&](uid_t uid, int run) { return store(uid, true, storeLine(uid, run)); }, storeLine, ""},
        {"dispzak's log", "/usr/QZ/log/dispzak.log",
         [](uid_t uid, int) { return program(uid, {qztest::binPath("dispzak")}); }, nullptr, "QZwInit failed: "},
        {"the security library's debug log", ZRS_SEC_DEBUG_LOG,
         [&](uid_t uid, int run) { return securityDebug(uid, storeLine(uid, run)); }, storeLine, ""},
    };
    const uid_t runners[] = {0, 1001, 1002, 0};
    int run = 0;
    for (int pass = 0; pass < 2 * int(sizeof logs / sizeof logs[0]); ++pass) {
        const bool installed = pass >= int(sizeof logs / sizeof logs[0]);
        const Log& log = logs[pass % (sizeof logs / sizeof logs[0])];
        SCOPED_TRACE(std::string(log.what) + (installed ? ", made by the installation" : ", made by the first run"));
        // The store's trace is on with a positive mask in dbconf.dat.
        qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\ntopotest\n\n\n1\n", 0644);
        for (const char* f : kLogs) unlink(f);
        ino_t first = 0;
        if (installed) {
            const qztest::RunResult step = qztest::runProgram(
                {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/81-shared-logs.sh"}, "", {"PREFIX=/usr/QZ"});
            ASSERT_EQ(0, step.exitCode()) << step.out << step.err;
            struct stat st {};
            ASSERT_EQ(0, lstat(log.path.c_str(), &st)) << step.err;
            EXPECT_EQ(0u, st.st_uid);
            EXPECT_EQ(kQz, st.st_gid);
            EXPECT_EQ(0660u, st.st_mode & 07777);
            first = st.st_ino;
        }
        size_t turn = 0;
        for (uid_t uid : runners) {
            ++turn;
            ++run;
            SCOPED_TRACE("uid " + std::to_string(uid) + ", turn " + std::to_string(turn));
            const Outcome r = log.write(uid, run);
            if (log.path != "/usr/QZ/log/dispzak.log") {
                EXPECT_EQ(0, r.status) << r.err;
            } else {
                EXPECT_EQ(1, r.status) << r.err;  // no map to join: the start-up failure is logged
            }
            EXPECT_EQ(std::string::npos, r.err.find("Could not open")) << r.err;
            const std::string text = qztest::readFile(log.path);
            if (log.line)
                EXPECT_EQ(1u, count(text, log.line(uid, run))) << text;
            else
                EXPECT_EQ(turn, count(text, log.mark)) << text;
            struct stat st {};
            ASSERT_EQ(0, lstat(log.path.c_str(), &st));
            if (turn == 1 && !installed) first = st.st_ino;
            EXPECT_EQ(first, st.st_ino) << "the log was replaced";
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(kQz, st.st_gid);
            EXPECT_EQ(0660u, st.st_mode & 07777);
            EXPECT_EQ(std::vector<std::string>{}, movedAside());
        }
        // Every run of the store's rows is in the file, not just the last.
        if (log.line) {
            for (int r = run - 3, t = 0; r <= run; ++r, ++t)
                EXPECT_EQ(1u, count(qztest::readFile(log.path), log.line(runners[t], r)));
        }
    }
    // Each of the SQL tools' runs loaded its trap.
    std::string hosts;
    for (int r : {1, 2, 3, 4, 5, 6, 7, 8, 25, 26, 27, 28, 29, 30, 31, 32}) hosts += "run" + std::to_string(r) + "\n";
    EXPECT_EQ(hosts, sql("SELECT ip_hostname FROM trapdlog ORDER BY epochtime;").out);
}

// A tool pointed at other files (-l, -t, or lines 5 and 6 of dbconf.dat)
// appends to each as it is: a root:adm 0640 log and a root:root 0600 file
// stay so when root runs it, and a member's own 0600 log stays the
// member's; the group's form is only for the station's own logs.
TEST_P(SharedLogs, AToolPointedAtOtherFilesKeepsTheirOwnersAndModes) {
    ASSERT_EQ(0, mkdir("/tmp/rootlogs", 0755));
    ASSERT_EQ(0, chmod("/tmp", 01777));
    struct Row {
        const char* what;
        uid_t runner;
        bool byConf;  // named in dbconf.dat, else by -l and -t
        std::string log, trace;
        uid_t owner;
        gid_t group;
        mode_t logMode, traceMode;
    } rows[] = {
        {"root with -l and -t", 0, false, "/tmp/rootlogs/adm.log", "/tmp/rootlogs/secret", 0, 4, 0640, 0600},
        {"root with dbconf.dat's lines", 0, true, "/tmp/rootlogs/conf.log", "/tmp/rootlogs/conf.trace", 0, 4, 0640,
         0600},
        {"a member with -l and -t", 1001, false, "/tmp/my.log", "/tmp/my.trace", 1001, 1001, 0600, 0600},
    };
    int run = 100;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto& [path, mode] : {std::pair{r.log, r.logMode}, std::pair{r.trace, r.traceMode}}) {
            qztest::writeFile(path, "before\n", mode);
            ASSERT_EQ(0, chown(path.c_str(), r.owner, r.group));
            ASSERT_EQ(0, chmod(path.c_str(), mode));
        }
        qztest::writeFile("/usr/QZ/conf/dbconf.dat",
                          "QDL\n\n\ntopotest\n" + (r.byConf ? r.log + "\n" + r.trace : std::string("\n")) + "\n16\n",
                          0644);
        const std::string trapLog = "/tmp/traps-" + std::to_string(++run);
        qztest::writeFile(trapLog, trapLogLine(1767225600 + run, 1, "run" + std::to_string(run), "N", "up") + "\n",
                          0644);
        std::vector<std::string> argv = {qztest::binPath("sqltrapload"), "-I", trapLog};
        if (!r.byConf) argv.insert(argv.end(), {"-l", r.log, "-t", r.trace, "-m", "16"});
        const Outcome o = program(r.runner, argv);
        EXPECT_EQ(0, o.status) << o.err;
        for (const auto& [path, mode] : {std::pair{r.log, r.logMode}, std::pair{r.trace, r.traceMode}}) {
            SCOPED_TRACE(path);
            const std::string text = qztest::readFile(path);
            EXPECT_EQ(0u, text.rfind("before\n", 0)) << text;
            EXPECT_GT(text.size(), std::string("before\n").size()) << "nothing appended";
            struct stat st {};
            ASSERT_EQ(0, lstat(path.c_str(), &st));
            EXPECT_EQ(r.owner, st.st_uid);
            EXPECT_EQ(r.group, st.st_gid);
            EXPECT_EQ(mode, st.st_mode & 07777);
        }
    }
    // What root traced stays root's alone.
    const Outcome peek = program(1001, {"/bin/cat", "/tmp/rootlogs/secret"});
    EXPECT_NE(0, peek.status);
}

// Root's tools pointed at a member's file, in /tmp and in a directory of
// root's own: root never writes into another user's file, so each tool moves
// it aside, whole and still the member's, makes its own log at the name, and
// says on its standard error which file it moved, where, and why.
TEST_P(SharedLogs, ARootToolPointedAtAMembersFileMovesItAsideAndSaysWhy) {
    ASSERT_EQ(0, mkdir("/tmp/rootdir", 0755));
    ASSERT_EQ(0, chmod("/tmp", 01777));
    const uid_t member = 1001;
    // Each way into the logs: the tool's run, its standard error.
    struct Tool {
        const char* what;
        std::function<std::string(const std::string& log, const std::string& trace)> run;
    } tools[] = {
        {"sqltrapload",
         [](const std::string& log, const std::string& trace) {
             const std::string traps = "/tmp/traps-moved";
             qztest::writeFile(traps, trapLogLine(1767225600, 1, "moved", "N", "up") + "\n", 0644);
             return program(0, {qztest::binPath("sqltrapload"), "-I", traps, "-l", log, "-t", trace, "-m", "16"}).err;
         }},
        {"sqltopocount",
         [](const std::string& log, const std::string& trace) {
             return program(0, {qztest::binPath("sqltopocount"), "-l", log, "-t", trace, "-m", "16"}).err;
         }},
        {"zrColTable",
         [](const std::string& log, const std::string& trace) {
             return program(0, {qztest::binPath("zrColTable"), "-C", "-l", log, "-t", trace, "-m", "16"}).err;
         }},
        {"the topology store, by dbconf.dat's lines",
         [](const std::string& log, const std::string& trace) {
             qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\ntopotest\n" + log + "\n" + trace + "\n16\n", 0644);
             const std::string err = "/tmp/store-stderr";
             unlink(err.c_str());
             const Outcome o = inProcessOf(0, [&] {
                 if (freopen(err.c_str(), "w", stderr) == nullptr) return 13;
                 if (initDbConfig() != 0) return 11;
                 writeDbLog(__LINE__, "sql/test", "moved");
                 closeDbLogs();
                 // The child ends by _exit: what it said must be out first.
                 fflush(stderr);
                 return 0;
             });
             qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\ntopotest\n\n\n16\n", 0644);
             return std::to_string(o.status) + " " + qztest::readFile(err);
         }},
    };
    for (const Tool& t : tools) {
        for (const std::string dir : {"/tmp", "/tmp/rootdir"}) {
            SCOPED_TRACE(std::string(t.what) + " in " + dir);
            const std::string log = dir + "/member.log", trace = dir + "/member.trace";
            for (const std::string& path : {log, trace}) {
                qztest::runProgram({"/bin/sh", "-c", "rm -f " + path + "*"});
                qztest::writeFile(path, "the member's\n", 0644);
                ASSERT_EQ(0, chown(path.c_str(), member, member));
            }
            const std::string err = t.run(log, trace);
            for (const std::string& path : {log, trace}) {
                SCOPED_TRACE(path);
                const std::string name = path.substr(path.rfind('/') + 1);
                const std::string aside = path + ".planted-by-" + std::to_string(member);
                EXPECT_NE(std::string::npos, err.find(path + ": a file of uid 1001 was there: moved aside as " + name +
                                                      ".planted-by-1001, since a tool appends only to a file of its "
                                                      "runner's own"))
                    << err;
                EXPECT_NE(std::string::npos, err.find("the log goes on in a new file at " + path + "\n")) << err;
                EXPECT_EQ("the member's\n", qztest::readFile(aside));
                struct stat st {};
                ASSERT_EQ(0, lstat(aside.c_str(), &st));
                EXPECT_EQ(member, st.st_uid);
                ASSERT_EQ(0, lstat(path.c_str(), &st));
                EXPECT_EQ(0u, st.st_uid);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SharedLogs, ::testing::Values(sqltest::Engine::kSqlite), sqltest::engineCaseName);

}  // namespace
