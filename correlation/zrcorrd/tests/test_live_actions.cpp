// The acting nodes with the real daemons: net-snmp's snmptrap sends a trap to
// trapd, zrcorrd runs the rule set on it, and actionsvr runs the real
// agentset (the security service at level OFF), which changes the test
// agent's sysContact as snmpget then reads it; stand-ins for StateShift and
// pageAction record their words and the event's variables; a user exit
// that zrcorrd does not wait for is reaped by it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "secdaemon.h"
#include "snmpd_fixture.h"

namespace {

const char kSocket[] = "/usr/QZ/sockets/zrcorrd.socket";

// Its words and the event's variables, each between < >, into /tmp/live/<name>.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=/tmp/live/$(basename \"$0\")\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRE ZRG ZRS ZRA ZRC ZRATTR_1 ZRATTR_2; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; done\n"
    "} > $out.tmp && mv $out.tmp $out\n";

// Set, state, page and a user exit on every trap of the enterprise; the
// binding 1 names the node, binding 2 is the contact to set.
const char kRuleSet[] =
    "R RuleSet E\n"
    "live 0\n"
    "E Enterprise M S P U\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "M SetMIBDnode\n"
    "sysContact.0 OctetString 1 0 \"\" \"\" \"\" 2 0 qzwrite \"\"\n"
    "S SetState\n"
    "\"Set Corr State\" \"\" 0 down 1 \"\"\n"
    "P Page\n"
    "\"/usr/QZ/bin/pageAction ops %\"disk full%\"\" pager\n"
    "U UserExit\n"
    "\"echo $ZRATTR_2 > /tmp/live/exit.tmp; mv /tmp/live/exit.tmp /tmp/live/exit\" 0 0 0 \"\"\n";

class LiveActions : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/conf/rulesets",
                              "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", "/tmp/live"})
            mkdir(d, 0755);
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.1.2.3 edge3.example.net\n"));
        // The security service answers OFF: root's agentset may set.
        uint16_t secPort = 0;
        ASSERT_TRUE(secpeer::prepareDaemon(&secPort));
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_));

        // agentset reads MIB names through the compiled MIB.
        qztest::RunResult mib =
            qztest::runProgram({qztest::binPath("mibload"), MIB_MODULE_DIR, "/usr/share/snmp/mibs"});
        ASSERT_EQ(mib.exitCode(), 0) << mib.err;
        std::string why;
        ASSERT_TRUE(agent_.start(&why)) << why;
        const std::string port = std::to_string(agent_.port());
        const std::string conf = "127.0.0.1:qzread::20:1::" + port + ":qzwrite:::::::\n" +
                                 "localhost:qzread::20:1::" + port + ":qzwrite:::::::\n";
        qztest::RunResult r = qztest::runProgram({qztest::binPath("xrdsnmpconf"), "-i"}, conf);
        ASSERT_EQ(0, r.exitCode()) << r.err;

        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
        qztest::writeFile("/usr/QZ/bin/StateShift", kRecorder, 0755);
        qztest::writeFile("/usr/QZ/bin/pageAction", kRecorder, 0755);
        qztest::writeFile("/usr/QZ/conf/rulesets/live.rs", kRuleSet, 0644);
        port_ = qztest::freeLoopbackPort();
        trapd_ = qztest::startProgram(
            {qztest::binPath("trapd"), "-p", std::to_string(port_), "-b", "127.0.0.1", "-t", "0"});
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
        actionsvr_ = qztest::startProgram({qztest::binPath("actionsvr")});
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/actionsvr.socket", 20000));
        zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")});
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000));
        ASSERT_TRUE(qztest::eventually(
            [] {
                return qztest::readFile("/usr/QZ/log/zrcorrd.log").find("reading traps from trapd") !=
                       std::string::npos;
            },
            20000));
    }
    void TearDown() override {
        for (pid_t p : {zrcorrd_, actionsvr_, trapd_})
            if (p > 0) {
                EXPECT_TRUE(WIFEXITED(qztest::stopProgram(p)));
            }
        agent_.stop();
        secpeer::stopZrsecd(zrsecd_);
    }
    void snmptrap(const std::string& node, const std::string& contact) {
        auto r = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port_),
                                     "1.3.6.1.4.1.4242", "10.1.2.3", "6", "17", "12345", "1.3.6.1.2.1.1.5.0", "s",
                                     node, "1.3.6.1.2.1.1.4.0", "s", contact},
                                    "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    std::string contact() {
        qztest::RunResult r = agent_.tool("snmpget", {"-v1", "-c", qzsnmptest::TestAgent::kReadCommunity, "-Oqv",
                                                      agent_.peer(), "1.3.6.1.2.1.1.4.0"});
        return r.out;
    }
    // zrcorrd's children that have ended and wait for it.
    int zombiesOfZrcorrd() {
        int n = 0;
        const std::string children =
            qztest::readFile("/proc/" + std::to_string(zrcorrd_) + "/task/" + std::to_string(zrcorrd_) + "/children");
        size_t at = 0;
        while (at < children.size()) {
            size_t end = children.find(' ', at);
            const std::string pid = children.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!pid.empty()) {
                const std::string stat = qztest::readFile("/proc/" + pid + "/stat");
                const size_t close = stat.rfind(')');
                if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') ++n;
            }
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return n;
    }

    qzsnmptest::TestAgent agent_;
    uint16_t port_ = 0;
    pid_t zrsecd_ = -1, trapd_ = -1, actionsvr_ = -1, zrcorrd_ = -1;
};

TEST_F(LiveActions, SetStatePageAndUserExitFromOneTrap) {
    ASSERT_NE(contact(), "\"noc on call\"\n");
    snmptrap("127.0.0.1", "noc on call");
    // agentset through actionsvr: the agent answers snmpget with the new value.
    EXPECT_TRUE(qztest::eventually([this] { return contact() == "\"noc on call\"\n"; }, 30000))
        << contact() << qztest::readFile("/usr/QZ/log/actionsvr.log");

    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/StateShift", F_OK) == 0; }, 20000));
    EXPECT_EQ(qztest::readFile("/tmp/live/StateShift"),
              "<localhost>\n<down>\nZRE=<1.3.6.1.4.1.4242>\nZRG=<6>\nZRS=<17>\nZRA=<10.1.2.3>\nZRC=<public>\n"
              "ZRATTR_1=<127.0.0.1>\nZRATTR_2=<noc on call>\n");
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/pageAction", F_OK) == 0; }, 20000));
    EXPECT_EQ(0u, qztest::readFile("/tmp/live/pageAction").find("<ops>\n<disk full>\nZRE=<1.3.6.1.4.1.4242>\n"))
        << qztest::readFile("/tmp/live/pageAction");

    // The user exit ran without a wait; zrcorrd collects it.
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/exit", F_OK) == 0; }, 20000));
    EXPECT_EQ(qztest::readFile("/tmp/live/exit"), "noc on call\n");
    EXPECT_TRUE(qztest::eventually([this] { return zombiesOfZrcorrd() == 0; }, 10000));
}

}  // namespace
