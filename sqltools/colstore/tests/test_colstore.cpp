// libcolstore as the collector uses it: loaded with dlopen and driven
// through its calls against the PostgreSQL driver (a server of the test's
// own, the table in schema zorvane) and the SQLite driver (the data source
// attaching the test's database as ZORVANE); rows read back with psql and
// sqlite3. Then the password's decoding and the trace channels.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>

#include "qzpgserver.h"
#include "qztest.h"
#include "require.h"
#include "small_disk.h"

namespace {

// The library's calls, looked up as the collector would.
struct ColStore {
    void* lib = nullptr;
    int (*setTrace)(const char*, int, int, const char*);
    int (*initialize)();
    int (*connect)(const char*, const char*, const char*);
    int (*insert)(const char*, const char*, const char*, double, long, long);
    int (*disconnect)();
    void (*decode)(const char*);
    char* password;
    FILE** tracelogfp;
    int* fileAndLine;
    int* startStop;

    template <class F>
    void find(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(lib, name));
        ASSERT_NE(f, nullptr) << name;
    }
    void load() {
        lib = dlopen(COLSTORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        find(setTrace, "RQ9set_trace_log_vars");
        find(initialize, "RQ9Initialize");
        find(connect, "RQ9Connect");
        find(insert, "RQ9ExecInsert");
        find(disconnect, "RQ9Disconnect");
        find(decode, "decodePassword");
        find(password, "rq9Password");
        find(tracelogfp, "tracelogfp");
        find(fileAndLine, "traceFileAndLine");
        find(startStop, "traceStartingAndStopping");
    }
};

ColStore& lib() {
    static ColStore s;
    if (!s.lib) s.load();
    return s;
}

enum class Driver { kPostgres, kSqlite };

void PrintTo(Driver d, std::ostream* os) { *os << (d == Driver::kPostgres ? "PostgreSQL" : "SQLite"); }

std::string driverName(const ::testing::TestParamInfo<Driver>& i) {
    return i.param == Driver::kPostgres ? "PostgreSQL" : "SQLite";
}

class ColStoreTest : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override {
        // Local time two hours east of UTC: the stored times are local ones.
        setenv("TZ", "XYZ-2", 1);
        tzset();
        dir_ = qztest::makeTempDir("colstore");
        std::string ini;
        if (GetParam() == Driver::kPostgres) {
            pg_.reset(new qztest::PgServer());
            QZTEST_REQUIRE(pg_->available(), "PostgreSQL", pg_->error());
            ASSERT_TRUE(pg_->ok()) << pg_->error();
            qztest::RunResult r = pg_->psql(
                "CREATE SCHEMA zorvane;"
                "CREATE TABLE zorvane.snmpcollection (host VARCHAR(64), var VARCHAR(64), inst VARCHAR(64), "
                "value REAL, t1 TIMESTAMP, t2 TIMESTAMP, UNIQUE (host, var, inst));");
            ASSERT_EQ(r.exitCode(), 0) << r.err;
            ini = "[ZORVANE]\nDriver=" + std::string(ODBC_DRIVER_DIR) + "/psqlodbcw.so\nServername=" +
                  pg_->directory() + "\nPort=" + std::to_string(pg_->port()) + "\nDatabase=" + pg_->database() +
                  "\nUsername=" + pg_->user() + "\n";
        } else {
            db_ = dir_ + "/zorvane.db";
            qztest::RunResult r = qztest::runProgram(
                {"/usr/bin/sqlite3", db_},
                "CREATE TABLE SNMPCOLLECTION (host VARCHAR(64), var VARCHAR(64), inst VARCHAR(64), value REAL, "
                "t1 TIMESTAMP, t2 TIMESTAMP, UNIQUE (host, var, inst));");
            ASSERT_EQ(r.exitCode(), 0) << r.err;
            setenv("COLSTORE_ZORVANE_DB", db_.c_str(), 1);
            ini = "[ZORVANE]\nDriver=" + std::string(ODBC_DRIVER_DIR) + "/libsqlite3odbc.so\nDatabase=" + dir_ +
                  "/main.db\nLoadExt=" + std::string(ATTACH_EXTENSION) + "\n";
        }
        // The driver stays mapped when the driver manager lets it go, so
        // that what it keeps at the end is told apart from the plug-in's.
        std::string driver = std::string(ODBC_DRIVER_DIR) + (pg_ ? "/psqlodbcw.so" : "/libsqlite3odbc.so");
        ASSERT_NE(dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE), nullptr) << dlerror();
        // The same for the driver manager's settings library, which keeps
        // what it read of odbc.ini for the process.
        ASSERT_NE(dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE), nullptr) << dlerror();
        qztest::writeFile(dir_ + "/odbc.ini", ini);
        qztest::writeFile(dir_ + "/odbcinst.ini", "");
        setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        trace_ = dir_ + "/snmpCol.trace";
    }

    std::string rows(const std::string& select) {
        qztest::RunResult r = pg_ ? pg_->psql(select) : qztest::runProgram({"/usr/bin/sqlite3", db_}, select);
        EXPECT_EQ(r.exitCode(), 0) << r.err;
        return r.out;
    }
    std::string user() const { return pg_ ? pg_->user() : ""; }

    std::unique_ptr<qztest::PgServer> pg_;
    std::string dir_, db_, trace_;
};

// 0.1 as single precision keeps 0.100000001; the times are local ones.
const char* kRows =
    "h1|ifInOctets|1|0.100000001|1970-01-01 02:00:00|1970-01-01 03:00:00\n"
    "h2|ifInOctets|2|2.500000000|1970-01-02 02:00:00|1970-01-02 02:01:00\n";

TEST_P(ColStoreTest, SamplesReachTheTableOnePerInsert) {
    ColStore& s = lib();
    ASSERT_EQ(s.setTrace("snmpCollect", 1, 0, trace_.c_str()), 0);
    ASSERT_EQ(s.initialize(), 0);
    // "secret" in base64; a password the server does not ask for.
    ASSERT_EQ(s.connect("ZORVANE", user().c_str(), "c2VjcmV0"), 0) << qztest::readFile(trace_);
    EXPECT_EQ(s.insert("h1", "ifInOctets", "1", 0.1, 0, 3600), 0) << qztest::readFile(trace_);
    EXPECT_EQ(s.insert("h1", "ifInOctets", "1", 5, 0, 0), -1) << "a duplicate is refused";
    EXPECT_EQ(s.insert("h2", "ifInOctets", "2", 2.5, 86400, 86460), 0) << "the connection stays usable";
    EXPECT_EQ(s.disconnect(), 0);
    EXPECT_EQ(s.disconnect(), 0) << "a second disconnection is harmless";

    std::string t = qztest::readFile(trace_);
    EXPECT_NE(t.find(pg_ ? " SQLSTATE  = 23505" : " SQLSTATE  = "), std::string::npos) << t;
    EXPECT_NE(t.find(" Native Error Code (sqlcode) = "), std::string::npos);
    EXPECT_NE(t.find("RQ9Disconnect: Invalid Handle"), std::string::npos);
    EXPECT_EQ(t.find("secret"), std::string::npos) << "the password reaches no trace line";
    EXPECT_EQ(t.find("c2VjcmV0"), std::string::npos);

    if (pg_) {
        EXPECT_EQ(rows("SELECT host, var, inst, round(value::float8::numeric, 9), to_char(t1, 'YYYY-MM-DD HH24:MI:SS'), "
                       "to_char(t2, 'YYYY-MM-DD HH24:MI:SS') FROM zorvane.snmpcollection ORDER BY host;"),
                  kRows);
    } else {
        EXPECT_EQ(rows("SELECT host, var, inst, printf('%.9f', value), substr(t1, 1, 19), substr(t2, 1, 19) "
                       "FROM SNMPCOLLECTION ORDER BY host;"),
                  kRows);
    }
}

TEST_P(ColStoreTest, ALongPasswordIsRefused) {
    ColStore& s = lib();
    ASSERT_EQ(s.setTrace("snmpCollect", 0, 0, trace_.c_str()), 0);
    ASSERT_EQ(s.initialize(), 0);
    // Twenty characters once decoded.
    EXPECT_NE(s.connect("ZORVANE", user().c_str(), "MDEyMzQ1Njc4OTAxMjM0NTY3ODk="), 0);
    std::string t = qztest::readFile(trace_);
    EXPECT_NE(t.find("decodes to more than 19 characters"), std::string::npos) << t;
    EXPECT_EQ(t.find("0123456789"), std::string::npos);
    EXPECT_EQ(s.insert("h", "v", "i", 1, 0, 0), -2) << "no connection";
    EXPECT_EQ(s.disconnect(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ColStoreTest, ::testing::Values(Driver::kPostgres, Driver::kSqlite), driverName);

TEST(ColStorePassword, Base64Decoding) {
    ColStore& s = lib();
    ASSERT_EQ(s.initialize(), 0);
    struct Case {
        const char* base64;
        const char* plain;
    } cases[] = {
        {"YWJjZGVm", "abcdef"},       // full groups: three characters each
        {"YWI=", "ab"},               // one pad character: two
        {"YQ==", "a"},                // two pad characters: one
        {"YWJj\\ZGVm", "abc"},        // a backslash ends it like a pad
        {"YWJjZA=ZGVm", "abcd"},      // nothing after the first pad
        {"", ""},
    };
    for (const Case& c : cases) {
        s.decode(c.base64);
        EXPECT_STREQ(s.password, c.plain) << c.base64;
    }
}

TEST(ColStoreTrace, ChannelOneSwitches) {
    ColStore& s = lib();
    std::string dir = qztest::makeTempDir("trace");
    std::string path = dir + "/t";
    // Tracing off: messages of doWarn still reach the file, one at a time.
    ASSERT_EQ(s.setTrace(nullptr, 0, 0, path.c_str()), 0);
    EXPECT_EQ(*s.tracelogfp, nullptr);
    ASSERT_EQ(s.initialize(), 0);
    std::string t = qztest::readFile(path);
    EXPECT_NE(t.find(": Entering rq9Initialize \n"), std::string::npos) << t;
    EXPECT_EQ(t.find("progname"), std::string::npos) << "the settings lines go only to an open channel";
    EXPECT_EQ(t.size() > 25 ? t[24] : '?', ' ') << "24 columns of time and a blank";

    // Tracing on with the start and stop lines and the source place.
    *s.startStop = 1;
    *s.fileAndLine = 1;
    ASSERT_EQ(s.setTrace("collector", 1, 1, path.c_str()), 0);
    EXPECT_NE(*s.tracelogfp, nullptr);
    ASSERT_EQ(s.initialize(), 0);
    ASSERT_EQ(s.setTrace("collector", 0, 0, path.c_str()), 0);
    *s.startStop = 0;
    *s.fileAndLine = 0;
    t = qztest::readFile(path);
    EXPECT_NE(t.find("Tracing Started\n"), std::string::npos) << t;
    EXPECT_NE(t.find(": progname = collector\n"), std::string::npos);
    EXPECT_NE(t.find(": RQ9 trace = ON\n"), std::string::npos);
    EXPECT_NE(t.find(": RQ9 verbose = ON\n"), std::string::npos);
    EXPECT_NE(t.find(": RQ9 traceFile = " + path + "\n"), std::string::npos);
    EXPECT_NE(t.find("rq9util.cpp:"), std::string::npos) << "the place in front of messages";

    // A file that cannot be opened: the line on standard error, channel closed.
    std::string bad = dir + "/missing/t";
    EXPECT_EQ(s.setTrace("collector", 1, 0, bad.c_str()), 0);
    EXPECT_EQ(*s.tracelogfp, nullptr);

    // "-" is standard output, which is never closed.
    fflush(stdout);
    std::string out = dir + "/stdout";
    int saved = dup(1);
    FILE* f = fopen(out.c_str(), "w");
    dup2(fileno(f), 1);
    EXPECT_EQ(s.setTrace("collector", 1, 0, "-"), 0);
    EXPECT_EQ(*s.tracelogfp, stdout);
    ASSERT_EQ(s.setTrace("collector", 0, 0, path.c_str()), 0);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    fclose(f);
    EXPECT_NE(qztest::readFile(out).find(": RQ9 trace = ON\n"), std::string::npos);
    EXPECT_NE(write(1, "", 0), -1) << "standard output stays open";
}

// The trace on a disk that fills: a line the disk takes only part of is cut
// off again, so the trace holds each line whole or not at all.
TEST(ColStoreTrace, ALineIsInTheTraceWholeOrNotAtAll) {
    ColStore& s = lib();
    for (const qztest::DiskState& c : qztest::kFullOrRoom) {
        SCOPED_TRACE(c.what);
        qztest::SmallDisk disk;
        ASSERT_TRUE(disk.mounted()) << disk.why();
        const std::string path = disk.path("snmpCol.trace");
        // Less left than the first line takes.
        const std::string before = qztest::endShortOfAPage(path, 10);
        if (c.full) {
            ASSERT_TRUE(disk.fill());
        }
        ASSERT_EQ(s.setTrace("collector", 1, 1, path.c_str()), 0);
        ASSERT_EQ(s.setTrace("collector", 0, 0, path.c_str()), 0);
        std::string fault;
        const std::string said = qztest::linesAdded(path, before, &fault);
        EXPECT_EQ("", fault);
        if (c.full) {
            EXPECT_EQ("", said);
        } else {
            EXPECT_NE(std::string::npos, said.find(": RQ9 trace = ON\n")) << said;
        }
    }
}

}  // namespace
