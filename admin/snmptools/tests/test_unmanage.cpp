// -u against Debian's agent: the manager's trap destination table is a
// `pass` program of the test agent (trapdest_pass.sh) that records every
// request the agent hands it, so the test sees what reached the table, not
// only what left the tool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "snmpd_fixture.h"
#include "snmptools_fixture.h"

namespace {

using snmptoolstest::lines;
using snmptoolstest::tool;

const std::string kDestination = ".1.3.6.1.4.1.2.6.4.5.1.1.1";

class UnmanagePass : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(snmptoolstest::loadMib(&why)) << why;
        dir_ = qztest::makeTempDir("trapdest");
        qztest::writeFile(dir_ + "/table", "10.1.2.3\n192.168.7.1\n");
        qztest::writeFile(dir_ + "/requests", "");
        // The unmanage community (the default) may write; the read
        // community may only read.
        agent_.addConfig("rwcommunity mokva 127.0.0.1");
        agent_.addConfig("pass .1.3.6.1.4.1.2.6.4.5.1 /bin/sh " SNMPTOOLS_TEST_DIR "/trapdest_pass.sh " + dir_);
        ASSERT_TRUE(agent_.start(&why)) << why;
    }
    void TearDown() override { agent_.stop(); }

    qztest::RunResult run(const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> a{"-p", std::to_string(agent_.port())};
        a.insert(a.end(), args.begin(), args.end());
        return tool(name, a);
    }
    // What the pass program was asked since the last call.
    std::vector<std::string> takeRequests() {
        std::vector<std::string> r = lines(qztest::readFile(dir_ + "/requests"));
        qztest::writeFile(dir_ + "/requests", "");
        return r;
    }
    std::string walkTable() {
        qztest::RunResult r = run("agentwalk_unsecure", {"-c", qzsnmptest::TestAgent::kReadCommunity, "127.0.0.1",
                                                         "trapDestinationTable"});
        EXPECT_EQ(0, r.exitCode()) << r.err;
        return r.out;
    }

    qzsnmptest::TestAgent agent_;
    std::string dir_;
};

TEST_F(UnmanagePass, TheManagerDropsTheDestinationAndRecordsOneSet) {
    EXPECT_EQ("trapDestination.10.1.2.3 : IpAddress 10.1.2.3\n"
              "trapDestination.192.168.7.1 : IpAddress 192.168.7.1\n",
              walkTable());
    EXPECT_EQ((std::vector<std::string>{"-n .1.3.6.1.4.1.2.6.4.5.1", "-n " + kDestination + ".10.1.2.3",
                                        "-n " + kDestination + ".192.168.7.1"}),
              takeRequests());

    // -c is ignored: the set goes with the unmanage community, which the
    // agent lets write; the read community would be refused.
    qztest::RunResult r = run("agentset_unsecure", {"-c", qzsnmptest::TestAgent::kReadCommunity, "-u", "10.1.2.3",
                                                    "127.0.0.1"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ("Deleting 10.1.2.3 from 127.0.0.1's trap destination table...\n"
              "trapDestination.10.1.2.3 : IpAddress 0.0.0.0\n",
              r.out);
    // The agent looks the instance up, then hands the program exactly one
    // set: our variable, as an IP address, of 0.0.0.0.
    EXPECT_EQ((std::vector<std::string>{"-g " + kDestination + ".10.1.2.3",
                                        "-s " + kDestination + ".10.1.2.3 ipaddress 0.0.0.0"}),
              takeRequests());
    EXPECT_EQ("192.168.7.1\n", qztest::readFile(dir_ + "/table"));
    EXPECT_EQ("trapDestination.192.168.7.1 : IpAddress 192.168.7.1\n", walkTable());
}

// A manager that does not list the station refuses the set; in version 1
// the agent says noSuchName for it, and the tool names the variable.
TEST_F(UnmanagePass, AnUnlistedDestinationIsRefusedWithStatusOne) {
    qztest::RunResult r = run("agentset_unsecure", {"-u", "10.7.7.7", "127.0.0.1"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Deleting 10.7.7.7 from 127.0.0.1's trap destination table...\n", r.out);
    EXPECT_EQ("agentset_unsecure: This variable does not exist: "
              ".iso.org.dod.internet.private.enterprises.wyck.nm.snmp.trap.trapDestinationTable."
              "trapDestinationEntry.trapDestination.10.7.7.7.\n",
              r.err);
    EXPECT_EQ((std::vector<std::string>{"-g " + kDestination + ".10.7.7.7",
                                        "-s " + kDestination + ".10.7.7.7 ipaddress 0.0.0.0"}),
              takeRequests());
    EXPECT_EQ("10.1.2.3\n192.168.7.1\n", qztest::readFile(dir_ + "/table"));
}

}  // namespace
