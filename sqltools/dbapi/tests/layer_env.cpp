/*
 * Sets up and clears away one database handle and its store for each test case, and offers text
 * helpers for checking what the layer logged. SetUp builds the store for the engine under test and
 * resets the layer's globals; a test then calls open, which initialises and connects the handle,
 * and TearDown frees it through release. OtherConnection goes to the same store by its own
 * connection, so its work commits apart from the handle's.
 */
#include "layer_env.h"

#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "require.h"

namespace layertest {

void LayerTest::SetUp() {
    // Local time is UTC, so times and the date literals are the same everywhere.
    setenv("TZ", "UTC", 1);
    tzset();
    store_ = std::make_unique<convtest::SqlStore>(GetParam());
    if (!store_->setUp()) {
        { QZTEST_REQUIRE(store_->skip().empty(), "PostgreSQL", store_->skip()); }
        FAIL() << store_->error();
    }
    dir_ = qztest::makeTempDir("dbapi");
    // These are globals, not part of the handle: a value left by an earlier case would carry over,
    // and a set initflag makes zrInitDb refuse.
    initflag = 0;
    db_retry_cnt = 0;
    db_retry_max = 3;
}

void LayerTest::TearDown() { release(); }

zrDbSettings LayerTest::settings(int mask) const {
    zrDbSettings s;
    s.databaseKind = "QDL";
    s.instanceName = "topotest";
    s.logFile = logPath();
    s.traceFile = tracePath();
    s.traceMask = mask;
    return s;
}

void LayerTest::open(int mask, int commit) {
    zrDbSettings s = settings(mask);
    ASSERT_EQ(zrInitDb(&h_, &s, "layertest"), 0) << h_.errorText;
    if (commit == 0) {
        ASSERT_EQ(zrSetCommit(&h_, 0), 0);
    }
    ASSERT_EQ(zrOpenDb(&h_), 0) << h_.errorNumber << " " << h_.errorText << " " << h_.serverMessage << "\n" << log();
}

void LayerTest::release() {
    // Closing comes first because the connected flag lives in the state deleted below.
    if (h_.state && h_.state->connected) zrCloseDb(&h_);
    if (h_.state) {
        for (zrRowRecord* r : h_.state->rows) delete r;
        for (zrRestartPoint* p : h_.state->levels) delete p;
        delete h_.state;
        h_.state = nullptr;
    }
    if (h_.logFile) fclose(h_.logFile);
    if (h_.traceFile) fclose(h_.traceFile);
    // Cleared so that a second release, such as TearDown after a test's own call, does not close
    // the files twice.
    h_.logFile = h_.traceFile = nullptr;
}

std::string LayerTest::sql(const std::string& statements) const {
    qztest::RunResult r = store_->sql(statements);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    return r.out;
}

std::string masked(const std::string& text) {
    static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    static const std::regex exTime("Time Stamp: [0-9]+");
    static const std::regex line("Line [0-9]+ File");
    std::string out = std::regex_replace(text, stamp, "<time>");
    out = std::regex_replace(out, exTime, "Time Stamp: <n>");
    return std::regex_replace(out, line, "Line <n> File");
}

int countOf(const std::string& text, const std::string& needle) {
    int n = 0;
    std::istringstream in(text);
    // Counts lines, not occurrences: a line holding needle twice adds one.
    for (std::string l; std::getline(in, l);) n += l.find(needle) != std::string::npos;
    return n;
}

std::string engineTestName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::kSqlite ? "SQLite" : "PostgreSQL";
}

OtherConnection::OtherConnection() {
    instance = dir_lookup_instance("QDL", "topotest");
    connection = QDL_connect(instance);
}

OtherConnection::~OtherConnection() {
    try {
        // An exception leaving a destructor would end the whole test program, so a failed release
        // is dropped.
        QDL_release(instance, connection);
    } catch (const wqx::Exception&) {
    }
}

void OtherConnection::execute(const char* sql) { QDL_execute_sql(instance, connection, sql); }
void OtherConnection::commit() { QDL_commit(instance, connection); }

}  // namespace layertest
