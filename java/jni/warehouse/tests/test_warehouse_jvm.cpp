// The data warehouse's natives in a real VM against a real zrcold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvm.h"
#include "objdb_setup.h"
#include "zrcollection.h"

namespace {

// Object a gets a host name and b gets none, yet both have isIP set, so one Kohort shows both
// forms of addNode: [a.example] and []. The database is filled and closed with QZwDone() before
// zrcold starts, and the collections are added through the daemon before the Java program asks for
// them.
TEST(WarehouseJvm, ResolvesAKohortIntoHostNames) {
    ASSERT_TRUE(qztest::openObjectDatabase()) << QZwErrorMsg(QZwError());
    QZwFieldId isIP = QZwDbCreateField("isIP", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
    QZwObjectId a = QZwDbCreateObjectBySelectionName("a");
    QZwObjectId b = QZwDbCreateObjectBySelectionName("b");
    ASSERT_EQ(0, QZwDbSetHostname(a, "a.example"));
    QZwDbSetFieldBooleanValue(a, isIP, 1);
    QZwDbSetFieldBooleanValue(b, isIP, 1);
    QZwDone();

    uint16_t port = qztest::serveZrcoldOnLoopback();
    ASSERT_NE(0, port);
    pid_t zrcold = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
    ASSERT_GT(zrcold, 0);
    ASSERT_TRUE(qztest::waitForTcpPort(port, 30000));
    ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
    ASSERT_EQ(0, zrCollectionAdd("ipnodes", "", "isIP = true", 0));
    // Both objects have isIP set to true, so this rule matches neither of them and gives the empty
    // Kohort.
    ASSERT_EQ(0, zrCollectionAdd("none", "", "isIP = false", 0));
    ASSERT_EQ(0, zrCollectionDone());

    // The first resolve comes before init and open, and the last one after done, so the closed
    // state is checked on both sides of a session.
    qztest::RunResult r = jnitest::runJava(
        "com.quarel.zorvane.mhx.MHXHelper", {},
        "resolve ipnodes\ninit\nopen\nresolveNull ipnodes\nresolve none\nresolve ipnodes\nresolve nosuch\ndone\n"
        "resolve ipnodes\ndbDone\n");
    qztest::stopProgram(zrcold);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::vector<std::string> out = jnitest::linesOf(r.out);
    std::vector<std::string> want = {
        "resolve -> 4",  // before the collection API is open
        "init -> 0",
        "open -> 0",
        "resolveNull -> 4",  // no list object: nothing asked
        "resolve -> 0",      // an empty Kohort: no callback, the API's current code
        "createList 2",
        "addNode [a.example]",
        "addNode []",
        "resolve -> 0",
    };
    // Four more lines are read by index below, so a shorter output must stop the test here.
    ASSERT_GE(out.size(), want.size() + 4) << r.out;
    EXPECT_EQ(want, std::vector<std::string>(out.begin(), out.begin() + want.size()));
    EXPECT_NE("resolve -> 0", out[want.size()]);  // an unknown Kohort gives the daemon's code
    EXPECT_EQ("done -> done", out[want.size() + 1]);
    EXPECT_EQ("resolve -> 4", out[want.size() + 2]);
    EXPECT_EQ("dbDone -> done", out[want.size() + 3]);
}

// A port is set up but no zrcold is started on it, so open has to fail by itself. The whole output
// is compared, which also rules out extra lines.
TEST(WarehouseJvm, OpenGivesTheCollectionApisCodeWithoutADaemon) {
    ASSERT_NE(0, qztest::serveZrcoldOnLoopback());
    qztest::RunResult r = jnitest::runJava("com.quarel.zorvane.mhx.MHXHelper", {}, "open\n");
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("open -> 3\n", r.out);
}

}  // namespace
