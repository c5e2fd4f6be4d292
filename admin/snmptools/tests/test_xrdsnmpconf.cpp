// xrdsnmpconf: the SNMP configuration database's text form from the shell,
// and the commands using what it stored, against Debian's agent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzsnmp_errno.h"
#include "qzsnmp_errors.h"
#include "snmptools_fixture.h"

namespace {

using snmptoolstest::AgentTest;
using snmptoolstest::tool;

class XrdSnmpConf : public AgentTest {
protected:
    qztest::RunResult conf(const std::vector<std::string>& args, const std::string& input = "") {
        std::vector<std::string> argv{qztest::binPath("xrdsnmpconf")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, input, {}, 60000);
    }
    // A file of the text form in the test's own directory.
    std::string file(const std::string& text) {
        std::string path = qztest::makeTempDir("conf") + "/qzsnmp.conf";
        qztest::writeFile(path, text);
        return path;
    }
    std::string exported() {
        qztest::RunResult r = conf({"-e"});
        EXPECT_EQ(0, r.exitCode()) << r.err;
        return r.out;
    }
    // This agent's entry: its port, and the communities it was started with
    // unless others are given.
    std::string agentLine(const std::string& community = qzsnmptest::TestAgent::kReadCommunity,
                          const std::string& timeoutAndRetry = "20:1") {
        return "127.0.0.1:" + community + "::" + timeoutAndRetry + "::" + std::to_string(agent_.port()) + ":" +
               qzsnmptest::TestAgent::kWriteCommunity + ":::::::\n";
    }
    // A retry count for one range, a time-out for the other; fifteen fields each.
    const std::string wildcards_ =
        "10.1.*.*:wc:::5" + std::string(10, ':') + "\n10.2.3.1-9:wc2::7" + std::string(11, ':') + "\n";
    const std::string default_ = "*.*.*.*:dflt:*:20:3:300:161::604800:900:86400:800:1:1:1\n";
};

TEST_F(XrdSnmpConf, ExportImportExportKeepsTheBytesAndTheCommandsUseTheEntries) {
    qztest::RunResult r = conf({"-i", file(agentLine() + wildcards_ + default_)});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("", r.out + r.err);
    const std::string first = exported();
    EXPECT_EQ(0u, first.find("#\n#  Zorvane SNMP Configuration File \n")) << first;
    EXPECT_NE(std::string::npos, first.find("\n" + agentLine() + wildcards_ + default_)) << first;

    // Back in through standard input, out again into a file.
    r = conf({"-i"}, first);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::string again = qztest::makeTempDir("again") + "/out.conf";
    r = conf({"-e", again});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(first, qztest::readFile(again));

    // Neither -c nor -p: the node's entry gives the community, the set
    // community and the port.
    r = tool("agentset_unsecure", {"127.0.0.1", "sysLocation.0", "OctetString", "rack 7"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    r = tool("agentget_unsecure", {"127.0.0.1", "sysLocation.0"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("sysLocation.0 : OCTET STRING \"rack 7\"\n", r.out);
    r = tool("commlookup", {"127.0.0.1"});
    EXPECT_EQ("get community name = qzread\nset community name = qzwrite\n", r.out);

    // A changed entry holds for the next command: a community the agent
    // does not know, a tenth of a second and no retry.
    r = conf({"-i"}, agentLine("nobody", "1:0"));
    ASSERT_EQ(0, r.exitCode()) << r.err;
    r = tool("agentget_unsecure", {"127.0.0.1", "sysLocation.0"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("agentget_unsecure: No response arrived before timeout.\n", r.err);
}

TEST_F(XrdSnmpConf, SubsetsAndResolution) {
    ASSERT_EQ(0, conf({"-i", file(agentLine() + wildcards_ + default_)}).exitCode());
    qztest::RunResult r = conf({"-e", "-w"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(wildcards_, r.out);
    // Older programs' subset: the agent's own port is left out, with a warning.
    r = conf({"-e", "-3"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("127.0.0.1:"));
    EXPECT_NE(std::string::npos, r.out.find("#  WARNING: DO NOT IMPORT THIS FILE INTO SNMP CONFIGUATION DATABASE\n"));
    EXPECT_NE(std::string::npos, r.out.find("\n" + wildcards_ + default_));
    r = conf({"-e", "-v"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("remotePort     = " + std::to_string(agent_.port()) + "\n")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("#  Zorvane"));

    // A node in a wildcard range takes the range's entry, what it leaves
    // unset from the default.
    r = conf({"-p", "10.1.2.3", "127.0.0.1"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("10.1.2.3           10.1.2.3:wc:10.1.2.3:20:5:300:161::604800:900:86400:800:1:1:1\n"
              "127.0.0.1          127.0.0.1:qzread:127.0.0.1:20:1:300:" + std::to_string(agent_.port()) +
                  ":qzwrite:604800:900:86400:800:1:1:1\n",
              r.out);
    r = conf({"-p", "no-such-host.invalid", "10.1.2.3"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("xrdsnmpconf: no-such-host.invalid: ")) << r.err;
    EXPECT_EQ(0u, r.out.find("10.1.2.3 ")) << r.out;
}

// Nothing refused changes the database: not a bad line, not a file that
// cannot be read, not a command line the program does not know.
TEST_F(XrdSnmpConf, RefusedInputChangesNothing) {
    ASSERT_EQ(0, conf({"-i", file(agentLine() + wildcards_ + default_)}).exitCode());
    const std::string before = exported();
    const std::string badTimeout = "xrdsnmpconf: " + std::string(QZsnmpErrString(QZSNMPERR_BAD_TIMEOUT)) + ".\n";
    const std::string lines = "10.5.5.5:a\n10.5.5.6:b:*:00\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;  // "usage" for the usage text
    };
    const std::vector<Case> cases = {
        {{"-i", file(lines)}, "", 1, badTimeout},
        {{"-i"}, lines, 1, badTimeout},
        {{"-i", "-n", file("10.5.5.5:a\n")}, "", 0, ""},
        {{"-i", "/nonexistent/qzsnmp.conf"}, "", 1,
         "xrdsnmpconf: " + std::string(QZsnmpErrString(QZSNMPERR_CONF_NO_READ)) + ".\n"},
        {{}, "", 1, "usage"},
        {{"-x"}, "", 1, "usage"},
        {{"-i", "-x", file("10.5.5.5:a\n")}, "", 1, "usage"},
        {{"-e", "-i"}, "", 1, "usage"},
        {{"-e", "a", "b"}, "", 1, "usage"},
        {{"-e", "-n"}, "", 1, "usage"},
        {{"-i", "-3", file("10.5.5.5:a\n")}, "", 1, "usage"},
        {{"-i", "-v", file("10.5.5.5:a\n")}, "", 1, "usage"},
        {{"-p"}, "", 1, "usage"},
        {{"-p", "-w", "10.1.2.3"}, "", 1, "usage"},
    };
    for (const Case& c : cases) {
        std::string what = c.args.empty() ? "no arguments" : c.args[0] + " ... (" + std::to_string(c.args.size()) + ")";
        qztest::RunResult r = conf(c.args, c.input);
        EXPECT_EQ(c.status, r.exitCode()) << what;
        if (c.err == "usage") {
            EXPECT_EQ(0u, r.err.find("usage: xrdsnmpconf -e [-w] [-3] [-v] [file]\n")) << what << r.err;
            EXPECT_NE(std::string::npos, r.err.find("time-outs are in tenths of a second")) << what;
        } else {
            EXPECT_EQ(c.err, r.err) << what;
        }
        EXPECT_EQ("", r.out) << what;
        EXPECT_EQ(before, exported()) << what;
    }
}

}  // namespace
