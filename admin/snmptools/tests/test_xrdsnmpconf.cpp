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
    const std::string badTimeout =
        "xrdsnmpconf: line 2: \"10.5.5.6:b:*:00\": " + std::string(QZsnmpErrString(QZSNMPERR_BAD_TIMEOUT)) + ".\n";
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

// Line by line, as an operator types them: a line is an entry for the node
// its first field names, the fields it leaves off at the end unset (the
// form the station's own writer reads back, exported as all fifteen), so a
// short line or one of words such as "garbage:line" is stored as the entry
// it spells; a word alone, without a colon, and a field the entry cannot
// hold are refused, the line named by its number and text, and nothing of
// the input is stored.
TEST_F(XrdSnmpConf, EachLineIsStoredAsItsFieldsSayOrRefusedByItsNumber) {
    ASSERT_EQ(0, conf({"-i", file(agentLine() + wildcards_ + default_)}).exitCode());
    const auto refusal = [](int line, const std::string& text, int code) {
        return "xrdsnmpconf: line " + std::to_string(line) + ": \"" + text + "\": " + QZsnmpErrString(code) + ".\n";
    };
    struct Case {
        const char* what;
        std::string input;
        std::string stored;  // the line the export then holds; empty: refused
        std::string err;
    };
    const std::vector<Case> cases = {
        {"every field", "10.6.6.1:pub::50:2::1161:priv:::::::\n", "10.6.6.1:pub::50:2::1161:priv:::::::", ""},
        {"a short line", "10.6.6.2:pub\n", "10.6.6.2:pub:::::::::::::", ""},
        {"a name and a colon", "10.6.6.3:\n", "10.6.6.3::::::::::::::", ""},
        {"words", "garbage:line\n", "garbage:line:::::::::::::", ""},
        {"every field empty", "10.6.6.4::::::::::::::\n", "10.6.6.4::::::::::::::", ""},
        {"a comment after the entry", "10.6.6.5:pub::20   # the lab\n", "10.6.6.5:pub::20" + std::string(11, ':'), ""},
        {"letters for a time-out", "10.6.6.6:pub::abc\n", "", refusal(1, "10.6.6.6:pub::abc", QZSNMPERR_BAD_TIMEOUT)},
        {"a port beyond 65535", "10.6.6.7:pub:::::70000\n", "",
         refusal(1, "10.6.6.7:pub:::::70000", QZSNMPERR_BAD_REMOTE_PORT)},
        {"no name", ":pub\n", "", refusal(1, ":pub", QZSNMPERR_BAD_TARGET)},
        {"a word without a colon", "10.6.6.9:a\nrouter7\n", "",
         "xrdsnmpconf: line 2: \"router7\": no colon: an entry is the node's name and then its fields, each after a "
         "colon.\n"},
        {"two digits for a one-digit field", "10.6.6.8:pub:" + std::string(10, ':') + "12\n", "",
         refusal(1, "10.6.6.8:pub:" + std::string(10, ':') + "12", QZSNMPERR_BAD_DISCOVERY_POLL)},
        {"a bad line after good ones", "10.6.6.9:a\n# the spare\n\n10.6.6.10:b:*:00\n", "",
         refusal(4, "10.6.6.10:b:*:00", QZSNMPERR_BAD_TIMEOUT)},
    };
    for (const Case& c : cases) {
        const std::string before = exported();
        // From standard input and from a file alike.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromFile ? " (file)" : " (standard input)"));
            qztest::RunResult r = fromFile ? conf({"-i", file(c.input)}) : conf({"-i"}, c.input);
            EXPECT_EQ(c.stored.empty() ? 1 : 0, r.exitCode()) << r.err;
            EXPECT_EQ(c.err, r.err);
            const std::string after = exported();
            if (c.stored.empty()) {
                EXPECT_EQ(before, after);
                continue;
            }
            EXPECT_NE(std::string::npos, after.find("\n" + c.stored + "\n")) << after;
            // What the station wrote reads back as it was.
            qztest::RunResult again = conf({"-i"}, after);
            EXPECT_EQ(0, again.exitCode()) << again.err;
            EXPECT_EQ(after, exported());
        }
    }
}

}  // namespace
