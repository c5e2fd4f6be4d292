// qztopoconv on the management server converting into PostgreSQL on a
// second station, over TCP: the server's instance names the other station's
// address, the tables are made there, and the topology goes over and back.
#include "conv_fixture.h"
#include "conv_store.h"
#include "qzpgserver.h"
#include "qztest.h"
#include "station.h"
#include "topo_handle.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include "require.h"

namespace {

// Reads what the station's side reports: one line.
std::string readLine(int fd) {
    // One byte is read at a time, so nothing after the newline is consumed. End of file also ends
    // the loop, so a child that dies before reporting yields an empty or partial line, which the
    // test then rejects as not "ready".
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

TEST(ConversionToAnotherStation, RunsOverTcpIntoPostgresqlThere) {
    QZTEST_REQUIRE(access(qztest::binPath("qztoposchema").c_str(), X_OK) == 0, "the relational store",
                   "qztoposchema is not built");
    std::string why;
    ASSERT_TRUE(qztest::privateNetwork(&why)) << why;
    qztest::Station station(1, "dbhost");
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());

    // The database station: its own server on its own address, reachable
    // from the management server's link.
    int report[2], hold[2];
    // The child sends its one-line state through report. Nothing is ever written to hold; closing
    // its write end is what tells the child to leave.
    ASSERT_EQ(0, pipe(report));
    ASSERT_EQ(0, pipe(hold));
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        // With its own copy of this write end open, the child would never see end of file on
        // hold[0] and would wait for ever.
        close(hold[1]);
        auto say = [&](const std::string& line) {
            std::string text = line + "\n";
            if (write(report[1], text.data(), text.size()) < 0) _exit(3);
        };
        if (!station.join()) {
            say("fail: cannot join the station");
            _exit(2);
        }
        qztest::PgServer::Options options;
        options.tcpAddress = station.address();
        qztest::PgServer pg(options);
        // Missing binaries are a reason to skip and so exit 0, while a server that did not come up
        // is a failure.
        if (!pg.available()) {
            say("skip: " + pg.error());
            _exit(0);
        }
        if (!pg.ok()) {
            say("fail: " + pg.error());
            _exit(1);
        }
        // The /32 admits the single address localAddress() gives. PostgreSQL reads this file at
        // start or reload, so the line needs the reload that follows.
        std::ofstream(pg.dataDirectory() + "/pg_hba.conf", std::ios::app)
            << "host all all " << station.localAddress() << "/32 trust\n";
        qztest::RunResult reload = pg.psql("SELECT pg_reload_conf();", "postgres");
        say(reload.exitCode() == 0 ? "ready" : "fail: reload: " + reload.err);
        char c;
        while (read(hold[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    // Once this copy is closed the child holds the last write end, so its death ends readLine
    // instead of blocking it.
    close(report[1]);
    close(hold[0]);
    std::string state = readLine(report[0]);
    auto finish = [&] {
        close(hold[1]);
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    };
    if (state.rfind("skip: ", 0) == 0) {
        finish();
        // The prefix "skip: " is six characters long, so substr(6) leaves just the server's error
        // text.
        QZTEST_REQUIRE(false, "PostgreSQL on the database station", state.substr(6));
    }
    // The streamed operand is evaluated only on failure, so finish() releases and reaps the child
    // here just when the test is about to return.
    ASSERT_EQ(state, "ready") << (finish(), state);

    const std::string conninfo = "host=" + station.address() + " port=5432 user=qz dbname=qz";
    convtest::writeConfiguration("postgresql:" + conninfo);
    qztest::RunResult schema = qztest::runProgram({qztest::binPath("qztoposchema"), "topotest"});
    EXPECT_EQ(schema.exitCode(), 0) << schema.err;

    TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "source", nullptr);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(convtest::storeFixture(th), "");
    std::string want = convtest::fieldDump(th, true);
    closeTopologyHandle(th);

    qztest::RunResult r = convtest::qztopoconv({"-R"}, "source");
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    // The rows as PostgreSQL's own client sees them over the same link.
    qztest::RunResult there =
        qztest::runProgram({"/usr/bin/psql", "-X", "-A", "-t", "-d", conninfo, "-c", "SELECT count(*) FROM nodeclass"});
    EXPECT_EQ(there.out, std::to_string(convtest::kNodes) + "\n") << there.err;

    r = convtest::qztopoconv({"-F"}, "copy");
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    th = openTopologyDatabase(TOPO_DB_NDBM, "copy", nullptr);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(convtest::fieldDump(th, true), want);
    closeTopologyHandle(th);

    // A raw wait status of 0 means the child exited by itself with code 0, not by a signal.
    EXPECT_EQ(finish(), 0);
}

}  // namespace
