// Opening and closing, commits at the outermost transaction level, the
// caller's own commits, the level stack's limit, and the restart of an
// operation that meets a serialization failure.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "layer_env.h"

namespace {

using layertest::countOf;
using layertest::LayerTest;
using layertest::OtherConnection;

class Transactions : public LayerTest {
protected:
    zrTrapRow row(int epoch, const char* host) {
        zrTrapRow r;
        r.epochtime = epoch;
        r.trapCategory = 1;
        r.hostName = host;
        r.trapSource = "N";
        r.description = "text";
        return r;
    }

    long rows() { return std::stol("0" + sql("SELECT count(*) FROM trapdlog;")); }
};

TEST_P(Transactions, BeforeInitOpenTwiceAndCloseUnopened) {
    zrTrapFilter f;
    EXPECT_EQ(zrPrepareSelectTrapDb(&h_, &f), -1);
    EXPECT_EQ(h_.errorNumber, 15);
    EXPECT_EQ(zrOpenDb(&h_), -1);
    EXPECT_EQ(h_.errorNumber, 15);

    zrDbSettings s = settings();
    ASSERT_EQ(zrInitDb(&h_, &s, "layertest"), 0);
    EXPECT_EQ(zrCloseDb(&h_), 1);
    EXPECT_EQ(h_.errorNumber, 16);
    EXPECT_NE(log().find("\nError no 16: Msg Database has not been opened."), std::string::npos);
    EXPECT_EQ(h_.logFile, nullptr);
    EXPECT_EQ(h_.traceFile, nullptr);

    release();
    h_ = zrDbHandle();
    initflag = 0;
    open();
    EXPECT_EQ(h_.databaseKind, sqlite() ? "SQLite" : "PostgreSQL");
    EXPECT_EQ(zrOpenDb(&h_), -1);
    EXPECT_EQ(h_.errorNumber, 26);
    EXPECT_EQ(zrIsDbOpen(&h_), 1) << "the first connection stays";
    zrTrapRow r = row(5, "still");
    EXPECT_EQ(zrInsertTrapDb(&h_, &r), 0) << h_.serverMessage;
    EXPECT_EQ(rows(), 1);
    for (int mask : {0, 8, -1}) {
        EXPECT_EQ(zrRQ9BindDb(&h_, mask), -1);
        EXPECT_EQ(h_.errorNumber, 27) << mask;
    }
    EXPECT_EQ(zrRQ9BindDb(&h_, 3), -1);
    EXPECT_EQ(h_.errorNumber, 76);
}

// In the automatic mode each operation commits at the outermost level only:
// a selection by parent that looks its parent up first commits once.
TEST_P(Transactions, AutomaticModeCommitsAtTheOutermostLevel) {
    sql("INSERT INTO networkclass (objid, ip_network_name) VALUES ('n1', 'net one');");
    open(ZR_TRACE_MISC);
    auto commits = [&] { return countOf(trace(), "QDL_commit"); };
    int before = commits();
    zrNetFilter parent;
    parent.ip_network_name = "net one";
    EXPECT_EQ(zrPreSelNetSegDb(&h_, &parent), 0) << h_.errorText << h_.serverMessage;
    EXPECT_EQ(commits(), before + 1) << "the lookup at level 1 left the commit to the selection";
    EXPECT_EQ(h_.state->levelIndex, -1);
    zrCancelSelect(&h_);

    before = commits();
    EXPECT_EQ(zrCommitDb(&h_), 0);
    EXPECT_EQ(commits(), before + 1) << "with no level open the commit goes out";

    zrTrapRow r = row(1, "auto");
    EXPECT_EQ(zrInsertTrapDb(&h_, &r), 0);
    EXPECT_EQ(rows(), 1) << "committed at once";
    EXPECT_EQ(h_.state->levelIndex, -1);
}

// In the caller's mode nothing is committed but by zrCommitDb; a rollback
// and the close drop what was not.
TEST_P(Transactions, CallerCommitsAndCloseRollsBack) {
    open(ZR_TRACE_ALL, 0);
    for (int i = 0; i < 3; ++i) {
        zrTrapRow r = row(i, "mine");
        ASSERT_EQ(zrInsertTrapDb(&h_, &r), 0) << h_.serverMessage;
    }
    EXPECT_EQ(rows(), 0) << "nothing before the commit";
    EXPECT_EQ(zrRollbackDb(&h_), 0);
    EXPECT_EQ(zrCommitDb(&h_), 0);
    EXPECT_EQ(rows(), 0) << "rolled back";
    for (int i = 0; i < 3; ++i) {
        zrTrapRow r = row(i, "mine");
        ASSERT_EQ(zrInsertTrapDb(&h_, &r), 0);
    }
    EXPECT_EQ(zrCommitDb(&h_), 0);
    EXPECT_EQ(rows(), 3);
    for (int i = 0; i < 2; ++i) {
        zrTrapRow r = row(i, "lost");
        ASSERT_EQ(zrInsertTrapDb(&h_, &r), 0);
    }
    EXPECT_EQ(zrCloseDb(&h_), 0);
    EXPECT_EQ(rows(), 3) << "the close rolled the last two back";
    EXPECT_EQ(zrIsDbOpen(&h_), 0);
}

// In the caller's mode a row the store refuses fails its insert, a later
// insert or the commit (inserts may go ahead of their results), and every
// row since the last commit is gone; a load stops at its first failure and
// the next load works.
TEST_P(Transactions, RefusedRowFailsTheLoadWhole) {
    sql(sqlite() ? "CREATE TRIGGER refuse_trap BEFORE INSERT ON trapdlog WHEN NEW.ip_hostname = 'refused' "
                   "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
                 : "CREATE FUNCTION refuse_trap() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; "
                   "END $$ LANGUAGE plpgsql;\n"
                   "CREATE TRIGGER refuse_trap BEFORE INSERT ON trapdlog FOR EACH ROW WHEN "
                   "(NEW.ip_hostname = 'refused') EXECUTE FUNCTION refuse_trap();");
    open(ZR_TRACE_ALL, 0);
    int failed = 0;
    for (int i = 0; i < 600 && !failed; ++i) {
        zrTrapRow r = row(i, i == 300 ? "refused" : "loaded");
        failed += zrInsertTrapDb(&h_, &r) != 0;
    }
    if (!failed) failed += zrCommitDb(&h_) != 0;
    EXPECT_GE(failed, 1) << "the refusal was lost";
    EXPECT_EQ(h_.errorNumber, 51);
    EXPECT_NE(log().find("refused by the test"), std::string::npos);
    zrRollbackDb(&h_);
    EXPECT_EQ(rows(), 0) << "nothing of the failed load stays";
    for (int i = 0; i < 600; ++i) {
        zrTrapRow r = row(i, "again");
        ASSERT_EQ(zrInsertTrapDb(&h_, &r), 0) << h_.serverMessage;
    }
    ASSERT_EQ(zrCommitDb(&h_), 0) << h_.serverMessage;
    EXPECT_EQ(rows(), 600);
}

// 64 levels may be open; opening one more logs error 7 and ends the
// process at once.
TEST_P(Transactions, LevelSixtyFourEndsTheProcess) {
    open();
    std::string marker = dir_ + "/levels";
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < ZR_LEVELS_MAX; ++i) zrNewSelectCtx(&h_, __LINE__, "test");
        qztest::writeFile(marker, std::to_string(h_.state->levelIndex));
        zrNewSelectCtx(&h_, __LINE__, "test");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "status " << status;
    EXPECT_EQ(qztest::readFile(marker), "63") << "64 levels were open";
    EXPECT_NE(log().find("\nError no 7: Msg Stack overflow, too many levels in transaction."), std::string::npos);
}

// The restart rule itself: a serialization failure at an inner level goes
// to the operation around it, which runs again at the outermost level; in
// the caller's mode nothing runs again.
TEST_P(Transactions, RestartsHappenAtTheOutermostLevelOnly) {
    open();
    struct Case {
        const char* name;
        int commit;   // the commit mode
        int levels;   // levels open around the operation
        int failures; // attempts that meet a serialization failure
        int rc, runs;
        bool pendingAfter;
    } const cases[] = {
        {"outermost, one failure", 1, 0, 1, 0, 2, false},
        {"outermost, more failures than restarts", 1, 0, 9, 1, 4, false},
        {"inner level", 1, 1, 1, 1, 1, true},
        {"caller's mode", 0, 0, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h_.state->commitMode = c.commit;
        h_.state->restartPending = false;
        db_retry_cnt = 0;
        for (int i = 0; i < c.levels; ++i) zrNewSelectCtx(&h_, __LINE__, "test");
        int runs = 0;
        int rc = zrRestartable(&h_, "probe", [&] {
            ++runs;
            if (runs > c.failures) return 0;
            h_.state->restartPending = true;  // as a reported serialization failure leaves it
            return 1;
        });
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(h_.state->restartPending, c.pendingAfter);
        if (c.failures > db_retry_max && c.levels == 0 && c.commit == 1) {
            EXPECT_EQ(h_.errorNumber, 56);
        }
        for (int i = 0; i < c.levels; ++i) zrFreeSelectCtx(&h_);
        EXPECT_EQ(h_.state->levelIndex, -1);
    }
}

// Another program holds the write lock (SQLite) or the rows (PostgreSQL):
// the operation fails as a serialization failure, is rolled back and run
// again once the other has committed; with no restart left it fails with
// error 56.
TEST_P(Transactions, SerializationFailureRestartsTheOperation) {
    open();
    for (int i = 1; i <= 3; ++i) {
        zrTrapRow r = row(i, "racing");
        ASSERT_EQ(zrInsertTrapDb(&h_, &r), 0);
    }
    const std::string failure = sqlite() ? "retcode: 5\n" : "retcode: " + std::to_string(QDL_sqlstate_code("40001"));
    // The other side commits once our first attempt failed (SQLite: its
    // busy time-out ran out) or waits on its rows (PostgreSQL).
    auto conflictSeen = [&] {
        if (sqlite()) return log().find(failure) != std::string::npos;
        qztest::RunResult r =
            store_->server()->psql("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock';");
        return r.out == "1\n";
    };
    auto race = [&](int (*operation)(zrDbHandle*, zrDbHandle*), bool release) {
        OtherConnection other;
        other.execute(sqlite() ? "DELETE FROM trapdlog WHERE epochtime = 99" : "DELETE FROM trapdlog");
        std::atomic<bool> committed{false};
        std::thread releaser([&] {
            bool seen = qztest::eventually(conflictSeen, 60000);
            if (release || !sqlite()) {
                if (!seen) ADD_FAILURE() << "no conflict was seen";
                other.commit();
                committed = true;
            }
        });
        int rc = operation(&h_, nullptr);
        if (!release && sqlite()) {
            releaser.join();
            other.commit();
        } else {
            releaser.join();
        }
        return rc;
    };
    auto insert = [](zrDbHandle* h, zrDbHandle*) {
        zrTrapRow r;
        r.epochtime = 50;
        r.hostName = "after";
        return zrInsertTrapDb(h, &r);
    };
    auto remove = [](zrDbHandle* h, zrDbHandle*) {
        zrTrapFilter f;
        f.hostName = "racing";
        return zrDeleteTrapDb(h, &f);
    };
    int (*operation)(zrDbHandle*, zrDbHandle*) = sqlite() ? +insert : +remove;
    const char* name = sqlite() ? "zrInsertTrapDbSQL" : "zrDeleteTrapDbSQL";

    EXPECT_EQ(race(operation, true), 0) << h_.errorNumber << " " << h_.serverMessage;
    EXPECT_NE(log().find(failure), std::string::npos) << "no serialization failure was met";
    EXPECT_EQ(countOf(trace(), std::string("Restarting ") + name + ": attempt 2"), 1) << layertest::masked(trace());
    EXPECT_EQ(h_.status, 0);
    EXPECT_EQ(db_retry_cnt, 0) << "the commit starts the count again";
    EXPECT_EQ(h_.state->levelIndex, -1);
    EXPECT_EQ(rows(), sqlite() ? 4 : 0);

    // No restart left.
    for (int i = 1; i <= 3; ++i) {
        zrTrapRow r = row(i, "racing");
        ASSERT_EQ(zrInsertTrapDb(&h_, &r), 0);
    }
    db_retry_max = sqlite() ? 1 : 0;
    size_t mark = log().size();
    EXPECT_EQ(race(operation, false), -1);
    EXPECT_EQ(h_.errorNumber, 56);
    EXPECT_EQ(h_.errorText, "SQL error: maximum number of force abort retries exceeded.");
    EXPECT_EQ(countOf(log().substr(mark), failure.substr(0, failure.size() - (sqlite() ? 1 : 0))),
              db_retry_max + 1);
    EXPECT_EQ(h_.state->levelIndex, -1);
}

LAYER_INSTANTIATE(Transactions);

}  // namespace
