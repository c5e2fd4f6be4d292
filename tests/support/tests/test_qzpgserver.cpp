// The PostgreSQL test server: it starts as an unprivileged user with its
// socket in its own directory, answers psql, and is gone after the object.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qzpgserver.h"
#include "require.h"

namespace {

TEST(PgServer, StartsAnswersAndStops) {
    // Declared outside the block so that the path is still at hand once the server object is
    // destroyed.
    std::string data;
    {
        qztest::PgServer pg;
        // Asked before ok(), which is also false when the programs are missing and so can't tell
        // that from a failed start.
        QZTEST_REQUIRE(pg.available(), "PostgreSQL", pg.error());
        ASSERT_TRUE(pg.ok()) << pg.error();
        data = pg.dataDirectory();

        struct stat st {};
        ASSERT_EQ(stat(data.c_str(), &st), 0);
        EXPECT_NE(st.st_uid, 0u) << "the server's files belong to an unprivileged user";
        EXPECT_EQ(access((pg.directory() + "/.s.PGSQL.5432").c_str(), F_OK), 0) << "socket in its own directory";

        qztest::RunResult r = pg.psql("CREATE TABLE t (id VARCHAR(4) COLLATE \"C\"); INSERT INTO t VALUES ('b'), ('B'), ('a');"
                                      "SELECT id FROM t ORDER BY id;");
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        // Collation "C" compares bytes: B is 0x42, a is 0x61, b is 0x62, so the capital comes
        // first. The exact match also requires psql to print no headers or command tags.
        EXPECT_EQ(r.out, "B\na\nb\n");
        r = pg.psql("SELECT current_user;");
        EXPECT_EQ(r.out, "qz\n");

        ASSERT_TRUE(pg.createDatabase("second"));
        EXPECT_EQ(pg.psql("SELECT current_database();", "second").out, "second\n");
        // Table t was created through the default database, so the same name must fail here.
        EXPECT_NE(pg.psql("SELECT * FROM t;", "second").exitCode(), 0) << "databases are separate";
    }
    EXPECT_NE(access(data.c_str(), F_OK), 0) << "files removed with the server";
}

TEST(PgServer, ListensOnTcpWhenAsked) {
    qztest::PgServer::Options o;
    o.tcpAddress = "127.0.0.1";
    o.port = qztest::freeLoopbackPort();
    qztest::PgServer pg(o);
    QZTEST_REQUIRE(pg.available(), "PostgreSQL", pg.error());
    ASSERT_TRUE(pg.ok()) << pg.error();
    // Runs psql directly, to connect by the TCP conninfo. -X skips the user's psqlrc, and -A -t
    // leave the bare value, so the output can be compared whole.
    qztest::RunResult r = qztest::runProgram(
        {pg.program("psql"), "-X", "-A", "-t", "-d", pg.tcpConninfo("127.0.0.1"), "-c", "SELECT 40 + 2;"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out, "42\n");
}

TEST(PgServer, MissingProgramsAreReportedNotFatal) {
    qztest::PgServer::Options o;
    // A directory that doesn't exist gives the same result whether or not PostgreSQL is installed.
    o.binDir = "/nonexistent/bin";
    qztest::PgServer pg(o);
    EXPECT_FALSE(pg.available());
    EXPECT_FALSE(pg.ok());
    EXPECT_NE(pg.error().find("not installed"), std::string::npos) << pg.error();
}

}  // namespace
