// sqltrapload under signals and beside other runs, on each engine: an
// interrupt in the middle of a 100,000-line load commits nothing and
// removes the run's copy; two loads at once both land whole; a query during
// a load sees only what was committed. A delete or a selection that waits
// for a lock ends on an interrupt with its clean-up alone.
//
// A load is held in the middle of its transaction without any sleep: every
// line of its log has a description over 250 characters, so it writes a
// warning to standard error per line, and the test does not read that pipe
// until it is full. The loader then waits in that write, inside its insert
// loop, until the test reads again.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sqltools_fixture.h"

namespace {

using sqltest::runTool;
using sqltest::trapLogLine;

struct Loader {
    pid_t pid = -1;
    int out = -1, err = -1;
};

// A tool of the test's, its standard output and error on pipes of the test.
Loader startTool(const std::string& tool, const std::vector<std::string>& args) {
    int o[2], e[2];
    if (pipe2(o, O_CLOEXEC) != 0 || pipe2(e, O_CLOEXEC) != 0) return {};
    Loader l;
    l.pid = fork();
    if (l.pid == 0) {
        dup2(o[1], 1);
        dup2(e[1], 2);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        setenv("TZ", "UTC", 1);
        std::string path = qztest::binPath(tool);
        std::vector<char*> argv = {&path[0]};
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(o[1]);
    close(e[1]);
    l.out = o[0];
    l.err = e[0];
    return l;
}

// sqltrapload -I log.
Loader startLoader(const std::string& log) { return startTool("sqltrapload", {"-I", log}); }

// Reads both pipes to their ends and reaps the loader: its wait status.
int finish(Loader& l, std::string* out, std::string* err) {
    pollfd fds[2] = {{l.out, POLLIN, 0}, {l.err, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, 120000) <= 0) break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            ssize_t n = read(p.fd, buf, sizeof buf);
            if (n > 0) {
                (p.fd == l.out ? out : err)->append(buf, size_t(n));
            } else {
                close(p.fd);
                p.fd = -1;
                --open;
            }
        }
    }
    int status = qztest::waitExit(l.pid, 60000);
    if (status == -1) status = qztest::stopProgram(l.pid, SIGKILL);
    return status;
}

// True once the loader's standard error pipe is full: it waits in its
// insert loop.
bool heldInLoop(const Loader& l) {
    return qztest::eventually(
        [&] {
            int queued = 0;
            return ioctl(l.err, FIONREAD, &queued) == 0 && queued >= 60000;
        },
        60000);
}

std::vector<std::string> loaderCopies() {
    std::vector<std::string> names;
    if (DIR* d = opendir("/tmp")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("sqltrapload.", 0) == 0) names.push_back(std::string("/tmp/") + e->d_name);
        closedir(d);
    }
    return names;
}

// `count` lines from `first` on; long ones make the loader warn per line.
void writeLog(const std::string& path, long first, int count, bool longDescriptions) {
    std::string text;
    text.reserve(size_t(count) * (longDescriptions ? 310 : 70));
    const std::string longText(251, 'w');
    for (int i = 0; i < count; ++i)
        text += trapLogLine(first + i, i % 9, "host" + std::to_string(i % 17), "N",
                            longDescriptions ? longText : "trap " + std::to_string(i)) +
                "\n";
    qztest::writeFile(path, text);
}

// True once the process sleeps in a system call of the sleep family: a load
// that SQLite keeps waiting for another's write lock sleeps between its
// tries, and sleeps nowhere else.
bool sleeping(pid_t pid) {
    return qztest::eventually(
        [&] {
            std::string call = qztest::readFile("/proc/" + std::to_string(pid) + "/syscall");
            long nr = atol(call.c_str());
            return !call.empty() && (nr == 35 || nr == 230);  // nanosleep, clock_nanosleep
        },
        60000);
}

// A PostgreSQL session of the test's own holding a table (trapdlog unless
// named) locked, until release().
class TableLock {
public:
    explicit TableLock(const qztest::PgServer& pg, const std::string& table = "trapdlog") {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            std::string psql = pg.program("psql"), conninfo = pg.conninfo();
            execl(psql.c_str(), psql.c_str(), "-X", "-A", "-t", "-q", "-d", conninfo.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        const std::string take =
            "BEGIN;\nLOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE;\nSELECT 'lo' || 'cked';\n";
        if (write(in_, take.data(), take.size()) != ssize_t(take.size())) return;
        std::string said;
        char buf[256];
        ssize_t n;
        while (said.find("locked") == std::string::npos && (n = read(out_, buf, sizeof buf)) > 0) said.append(buf, size_t(n));
        locked_ = said.find("locked") != std::string::npos;
    }
    ~TableLock() { release(); }
    bool locked() const { return locked_; }
    void release() {
        if (in_ >= 0) {
            const char end[] = "ROLLBACK;\n";
            ssize_t ignored = write(in_, end, sizeof end - 1);
            (void)ignored;
            close(in_);
            in_ = -1;
        }
        if (out_ >= 0) close(out_), out_ = -1;
        if (pid_ > 0) qztest::waitExit(pid_, 60000), pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool locked_ = false;
};

class LoadSignals : public sqltest::StoreTest {
protected:
    // trapdlog's write lock held by another: a session of the test's own on
    // PostgreSQL, on SQLite a load of /tmp/holder.log held in its
    // transaction.
    void holdTheWriteLock() {
        if (GetParam() == sqltest::Engine::kPostgres) {
            lock_.reset(new TableLock(*store_->server()));
            ASSERT_TRUE(lock_->locked());
        } else {
            holder_ = startLoader("/tmp/holder.log");
            ASSERT_GT(holder_.pid, 0);
            ASSERT_TRUE(heldInLoop(holder_)) << "the load holds the write lock in its transaction";
        }
    }
    // Returns once the process waits for that lock.
    void waitsForTheLock(pid_t pid) {
        if (lock_) {
            ASSERT_TRUE(qztest::eventually(
                [&] { return sql("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock';").out == "1\n"; },
                60000));
        } else {
            ASSERT_TRUE(sleeping(pid));
        }
    }
    // The lock's holder goes on; on SQLite its load commits whole.
    void letTheLockGo() {
        if (lock_) {
            lock_->release();
            return;
        }
        std::string out, err;
        int h = finish(holder_, &out, &err);
        EXPECT_TRUE(WIFEXITED(h) && WEXITSTATUS(h) == 0) << h;
    }

    std::unique_ptr<TableLock> lock_;  // on PostgreSQL
    Loader holder_;                    // on SQLite
};

TEST_P(LoadSignals, AnInterruptDuringALoadCommitsNothingAndRemovesTheRunsCopy) {
    writeLog("/tmp/big.log", 1767225600, 100000, true);
    const struct {
        int signal;
        const char* name;
    } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGQUIT, "SIGQUIT"}};
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        Loader l = startLoader("/tmp/big.log");
        ASSERT_GT(l.pid, 0);
        ASSERT_TRUE(heldInLoop(l));

        // The copy is the run's own: one file, readable by its owner alone.
        std::vector<std::string> copies = loaderCopies();
        ASSERT_EQ(copies.size(), 1u);
        struct stat st {};
        ASSERT_EQ(0, lstat(copies[0].c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        ASSERT_EQ(0, kill(l.pid, s.signal));
        std::string out, err;
        int status = finish(l, &out, &err);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(err.find(std::string("\n\nReceived signal ") + s.name +
                           ": doing cleanup\nRemoving temporary files, if existing\n"),
                  std::string::npos)
            << err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
        EXPECT_EQ(trapCount(), 0);
        EXPECT_TRUE(loaderCopies().empty());
    }
    EXPECT_NE(sqltest::maskTimes(qztest::readFile("/usr/QZ/log/dblog"))
                  .find("\n/* TIME   SQLTRAPLOAD */\nDisconnecting from database server"),
              std::string::npos);
}

TEST_P(LoadSignals, AQueryDuringALoadSeesOnlyCommittedRows) {
    qztest::writeFile("/tmp/first.log", trapLogLine(1700000000, 1, "before", "N", "committed") + "\n");
    ASSERT_EQ(runTool("sqltrapload", {"-I", "/tmp/first.log"}).exitCode(), 0);

    writeLog("/tmp/held.log", 1767225600, 2000, true);
    Loader l = startLoader("/tmp/held.log");
    ASSERT_GT(l.pid, 0);
    ASSERT_TRUE(heldInLoop(l));
    qztest::RunResult during = runTool("sqltrapquery", {"-v"});
    EXPECT_EQ(during.exitCode(), 0) << during.err;
    EXPECT_NE(during.out.find("Total number of records fetched from the database = 1.\n"), std::string::npos)
        << during.out;

    std::string out, err;
    int status = finish(l, &out, &err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
    EXPECT_EQ(trapCount(), 2001);
}

TEST_P(LoadSignals, TwoLoadsAtOnceBothLandWhole) {
    writeLog("/tmp/a.log", 1767225600, 10000, false);
    writeLog("/tmp/b.log", 1777225600, 10000, false);
    Loader a = startLoader("/tmp/a.log"), b = startLoader("/tmp/b.log");
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    std::string aOut, aErr, bOut, bErr;
    int aStatus = 0;
    std::thread other([&] { aStatus = finish(a, &aOut, &aErr); });
    int bStatus = finish(b, &bOut, &bErr);
    other.join();
    EXPECT_TRUE(WIFEXITED(aStatus) && WEXITSTATUS(aStatus) == 0) << aStatus << aErr;
    EXPECT_TRUE(WIFEXITED(bStatus) && WEXITSTATUS(bStatus) == 0) << bStatus << bErr;
    EXPECT_EQ(atol(sql("SELECT count(*) FROM trapdlog WHERE epochtime < 1777225600;").out.c_str()), 10000);
    EXPECT_EQ(atol(sql("SELECT count(*) FROM trapdlog WHERE epochtime >= 1777225600;").out.c_str()), 10000);
    EXPECT_TRUE(loaderCopies().empty());
}

// A load waiting for another's lock ends on an interrupt as it does between
// its lines, instead of waiting the lock out: its statement is cancelled.
TEST_P(LoadSignals, AnInterruptEndsALoadThatWaitsForALock) {
    writeLog("/tmp/holder.log", 1767225600, 2000, true);
    writeLog("/tmp/waiter.log", 1777225600, 10, false);
    ASSERT_NO_FATAL_FAILURE(holdTheWriteLock());
    Loader waiter = startLoader("/tmp/waiter.log");
    ASSERT_GT(waiter.pid, 0);
    ASSERT_NO_FATAL_FAILURE(waitsForTheLock(waiter.pid));
    ASSERT_EQ(0, kill(waiter.pid, SIGINT));
    std::string out, err;
    int status = finish(waiter, &out, &err);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("\n\nReceived signal SIGINT: doing cleanup\n"), std::string::npos) << err;

    // The lock's holder goes on and commits whole.
    letTheLockGo();
    EXPECT_EQ(trapCount(), lock_ ? 0 : 2000);
    EXPECT_TRUE(loaderCopies().empty());
}

// A delete waiting for another's lock is cancelled by the interrupt: that
// is no fault of the server's, and nothing but the clean-up is said of it.
TEST_P(LoadSignals, AnInterruptedDeleteThatWaitsForALockSaysOnlyItsCleanUp) {
    qztest::writeFile("/tmp/first.log", trapLogLine(1700000000, 1, "before", "N", "committed") + "\n");
    ASSERT_EQ(runTool("sqltrapload", {"-I", "/tmp/first.log"}).exitCode(), 0);
    writeLog("/tmp/holder.log", 1767225600, 2000, true);
    ASSERT_NO_FATAL_FAILURE(holdTheWriteLock());
    Loader deleter = startTool("sqltrapdelete", {"-H", "before"});
    ASSERT_GT(deleter.pid, 0);
    ASSERT_NO_FATAL_FAILURE(waitsForTheLock(deleter.pid));
    ASSERT_EQ(0, kill(deleter.pid, SIGINT));
    std::string out, err;
    int status = finish(deleter, &out, &err);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "\n\nReceived signal SIGINT: doing cleanup\n");

    letTheLockGo();
    // The row the delete was after is still there.
    EXPECT_EQ(atol(sql("SELECT count(*) FROM trapdlog WHERE ip_hostname = 'before';").out.c_str()), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, LoadSignals,
                         ::testing::Values(sqltest::Engine::kSqlite, sqltest::Engine::kPostgres),
                         sqltest::engineCaseName);

// sqlsegquery's selection waiting for a lock on PostgreSQL (SQLite's
// readers never wait for a writer): the interrupt cancels it, and the
// clean-up is all that is said of it.
class QuerySignals : public sqltest::StoreTest {};

TEST_P(QuerySignals, AnInterruptedSelectionThatWaitsForALockSaysOnlyItsCleanUp) {
    TableLock lock(*store_->server(), "segmentclass");
    ASSERT_TRUE(lock.locked());
    Loader query = startTool("sqlsegquery", {"-v"});
    ASSERT_GT(query.pid, 0);
    ASSERT_TRUE(qztest::eventually(
        [&] { return sql("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock';").out == "1\n"; },
        60000));
    ASSERT_EQ(0, kill(query.pid, SIGINT));
    std::string out, err;
    int status = finish(query, &out, &err);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err.find("\n\nReceived signal SIGINT: doing cleanup\n"), 0u) << err;
    EXPECT_EQ(std::string::npos, err.find("Database Server")) << err;
}

INSTANTIATE_TEST_SUITE_P(Engines, QuerySignals, ::testing::Values(sqltest::Engine::kPostgres),
                         sqltest::engineCaseName);

}  // namespace
