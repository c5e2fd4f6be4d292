// setevgroup against a real zrcold over a fixture object database. The event
// console's two commands are stand-ins on the search path that record each
// call, one line per call: the command and its arguments separated by "|".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace {

const char kHosts[] =
    "127.0.0.1 localhost\n"
    "10.1.0.1 alpha\n"
    "10.2.0.1 multi\n"
    "10.2.0.2 multi\n";

const char kRecorder[] =
    "#!/bin/sh\n"
    "{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf '|%s' \"$a\"; done; printf '\\n'; }"
    " >> /tmp/fw/log\n"
    "echo \"noise from $(basename \"$0\")\" >&2\n";

class Setevgroup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", kHosts));
        uint16_t port = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port);
        ASSERT_EQ(0, mkdir("/tmp/fw", 0755));
        qztest::writeFile("/tmp/fw/fwmkgroup", kRecorder, 0755);
        qztest::writeFile("/tmp/fw/fwaddfilter", kRecorder, 0755);

        ASSERT_TRUE(qztest::openObjectDatabase());
        QZwFieldId host = QZwDbCreateField("IP Hostname", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ASSERT_TRUE(host && router);
        // In object-id order: a host with one address, a host with two (twice,
        // on two objects), a router without a host name, and a host name
        // that does not resolve.
        const struct {
            const char* name;
            const char* host;
        } objects[] = {{"alpha", "alpha"}, {"multi-1", "multi"}, {"nohost", nullptr},
                       {"ghost", "ghost.invalid"}, {"multi-2", "multi"}};
        for (const auto& o : objects) {
            QZwObjectId id = QZwDbCreateObjectBySelectionName(o.name);
            ASSERT_NE(0u, id);
            ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, router, 1));
            if (o.host) {
                ASSERT_EQ(0, QZwDbSetFieldStringValue(id, host, o.host));
            }
        }
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port, 20000));
        ASSERT_GE(zrCollectionOpen(), 0);
        ASSERT_EQ(0, zrCollectionAdd("routers", "", "isRouter = true", 0));
        ASSERT_EQ(0, zrCollectionAdd("empty", "", "isRouter = false", 0));
        ASSERT_EQ(0, zrCollectionDone());
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_);
        QZwDone();
    }
    pid_t pid_ = -1;
};

TEST_F(Setevgroup, TheGroupGetsOneFilterPerMemberAddress) {
    const std::string usage =
        "Usage: /usr/QZ/bin/setevgroup -c collectionName [-n eventgroupName -s server]\n"
        "    Default eventgroupName is the collectionName\n"
        "    Default is the local event server\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string log;
        std::string err;
    } cases[] = {
        {{"-c", "routers"},
         0,
         "fwmkgroup|routers\n"
         "fwaddfilter|-o|10.1.0.1$|routers\n"
         "fwaddfilter|-o|10.2.0.1$|routers\n"
         "fwaddfilter|-o|10.2.0.1$|routers\n",
         "noise from fwaddfilter\nnoise from fwaddfilter\nnoise from fwaddfilter\n"},
        // names with blanks and shell characters arrive as single arguments
        {{"-c", "routers", "-n", "core; rm -rf / $HOME", "-s", "event server 1"},
         0,
         "fwmkgroup|-S|event server 1|core; rm -rf / $HOME\n"
         "fwaddfilter|-S|event server 1|-o|10.1.0.1$|core; rm -rf / $HOME\n"
         "fwaddfilter|-S|event server 1|-o|10.2.0.1$|core; rm -rf / $HOME\n"
         "fwaddfilter|-S|event server 1|-o|10.2.0.1$|core; rm -rf / $HOME\n",
         "noise from fwaddfilter\nnoise from fwaddfilter\nnoise from fwaddfilter\n"},
        // the group is made even when there is nothing to filter
        {{"-c", "empty", "-n", "g"}, 0, "fwmkgroup|g\n", ""},
        {{"-c", "nosuch"}, 1, "", "collection nosuch not found\ncan not create event group\n"},
        {{"-n", "g"}, 1, "", usage},
        {{"-c"}, 1, "", usage},
        {{"-?"}, 1, "", usage},
        {{"-c", "routers", "extra", "-x"}, 1, "", usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        qztest::writeFile("/tmp/fw/log", "");
        std::vector<std::string> argv{qztest::binPath("setevgroup")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = qztest::runProgram(argv, "", {"PATH=/tmp/fw:/usr/bin:/bin"});
        EXPECT_EQ(c.status, r.exitCode());
        EXPECT_EQ(c.log, qztest::readFile("/tmp/fw/log"));
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
    }
}

// A daemon that cannot be reached leaves the collection without members.
TEST_F(Setevgroup, WithoutTheDaemonNothingRuns) {
    qztest::stopProgram(pid_);
    pid_ = -1;
    qztest::writeFile("/tmp/fw/log", "");
    auto r = qztest::runProgram({qztest::binPath("setevgroup"), "-c", "routers"}, "", {"PATH=/tmp/fw:/usr/bin:/bin"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("collection routers not found\ncan not create event group\n", r.err);
    EXPECT_EQ("", qztest::readFile("/tmp/fw/log"));
}

// Without the event console's commands the tool names the missing ones and
// fails before it does anything.
TEST_F(Setevgroup, MissingConsoleCommandsAreNamed) {
    const struct {
        std::vector<const char*> present;
        std::string missing;
    } cases[] = {
        {{}, "fwmkgroup and fwaddfilter are"},
        {{"fwmkgroup"}, "fwaddfilter is"},
        {{"fwaddfilter"}, "fwmkgroup is"},
    };
    ASSERT_EQ(0, mkdir("/tmp/part", 0755));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        unlink("/tmp/part/fwmkgroup");
        unlink("/tmp/part/fwaddfilter");
        for (const char* cmd : c.present) qztest::writeFile(std::string("/tmp/part/") + cmd, kRecorder, 0755);
        qztest::writeFile("/tmp/fw/log", "");
        auto r = qztest::runProgram({qztest::binPath("setevgroup"), "-c", "routers"}, "", {"PATH=/tmp/part:/usr/bin:/bin"});
        EXPECT_EQ(2, r.exitCode());
        EXPECT_EQ("/usr/QZ/bin/setevgroup: the event console's " + c.missing +
                      " not found on the search path (PATH); install the event console or add its command directory "
                      "to PATH\n",
                  r.err);
        EXPECT_EQ("", qztest::readFile("/tmp/fw/log"));
    }
}

}  // namespace
