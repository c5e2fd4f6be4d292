// The whole chain with the real daemons: net-snmp's snmptrap sends v1 traps
// to trapd, zrcorrd runs the rule set on them, a registered client gets the
// forward whose PDU is the trap sent, and actionsvr runs the rule set's
// action with the trap's texts arriving literally. trapd restarted, zrcorrd
// reads again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eventpducodec.h"
#include "esemessage.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"

namespace {

const char kSocket[] = "/usr/QZ/sockets/zrcorrd.socket";
// Prints each argument and then four environment variables, one bracketed line apiece. The eval
// turns the name ZRE into a quoted "${ZRE}", so the value is expanded once and any shell text
// within it is printed, not run. The output is written to out.tmp and renamed, because the test
// waits for out to exist and would otherwise read a half-written file.
const char kRecorder[] =
    "#!/bin/sh\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRE ZRG ZRS ZRATTR_1; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; done\n"
    "} > /tmp/live/out.tmp && mv /tmp/live/out.tmp /tmp/live/out\n";
// One enterprise, the one snmptrap() below sends, leads to both a forward and an action. The %"
// pair has to reach qzrecord as quoting: the test expects the single argument <two words>, not two
// arguments.
const char kRuleSet[] =
    "R RuleSet E\n"
    "live 0\n"
    "E Enterprise F A\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n"
    "A Action\n"
    "\"qzrecord %\"two words%\"\" act\n";

class LiveTraps : public ::testing::Test {
protected:
    // Each daemon's socket is awaited before the next daemon starts. A fatal failure here skips
    // the test body, but TearDown still runs, which is why the pids start at -1.
    void SetUp() override {
        for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/conf/rulesets",
                              "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", "/tmp/live"})
            mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
        qztest::writeFile("/usr/QZ/bin/qzrecord", kRecorder, 0755);
        qztest::writeFile("/usr/QZ/conf/rulesets/live.rs", kRuleSet, 0644);
        // Kept in a member because trapd is started a second time on the same port.
        port_ = qztest::freeLoopbackPort();
        startTrapd();
        actionsvr_ = qztest::startProgram({qztest::binPath("actionsvr")});
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/actionsvr.socket", 20000));
        zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")});
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000));
        // An open client socket does not show that the trap stream is connected, so the log line
        // is awaited before any trap is sent.
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile("/usr/QZ/log/zrcorrd.log").find("reading traps from trapd") != std::string::npos; },
            20000));
    }
    // Stops the readers before trapd, the reverse of the start order. WIFEXITED makes a daemon
    // that was ended by a signal, rather than by its own exit, fail the test.
    void TearDown() override {
        for (pid_t p : {zrcorrd_, actionsvr_, trapd_})
            if (p > 0) {
                EXPECT_TRUE(WIFEXITED(qztest::stopProgram(p)));
            }
    }
    void startTrapd() {
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(port_), "-b", "127.0.0.1", "-t", "0"});
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    }
    // The v1 arguments after the address are enterprise, agent address, generic type 6, specific
    // type 17 and uptime 12345, then one string variable. forwardedText() and the action's output
    // are checked against these same numbers, so change them together. The emptied MIB settings
    // keep the tool from needing installed MIB files.
    void snmptrap(const std::string& text) {
        auto r = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port_),
                                     "1.3.6.1.4.1.4242", "10.1.2.3", "6", "17", "12345", "1.3.6.1.2.1.1.5.0", "s", text},
                                    "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    // Returns the first integer of the daemon's answer, or -1 when connecting, sending or
    // receiving fails. The parameters are positional, so their order is part of the message.
    int registerClient(_MsgChannel& ch) {
        if (!ch.call(kSocket)) return -1;
        _ESEMsg m(5002);
        int hundred = 100, pid = getpid(), arg = 0;
        char name[] = "live.rs";
        char* p = name;
        m.setIntParameter(&hundred, 0);
        m.setStringParameter(&p, 0);
        m.setIntParameter(&pid, 0);
        m.setIntParameter(&arg, 0);
        if (m.send(&ch) != 0) return -1;
        _ESEMsg r;
        int code = -1;
        if (r.receive(&ch) == 0) r.getFirstIntParameter(&code);
        return code;
    }
    // The forward's trap text, or "(none)".
    std::string forwardedText(_MsgChannel& ch) {
        _ESEMsg fwd;
        if (fwd.receive(&ch) != 0) return "(none)";
        int kind = 0;
        unsigned long cid = 0;
        EseBlock b{0, nullptr};
        // The parameters are taken in the order they were sent; skipping one would shift those
        // after it.
        fwd.getNextIntParameter(&kind);
        fwd.getNextULongParameter(&cid);
        fwd.getNextBlockParameter(&b);
        // Zeroed, so that variables is null unless the decoder sets it.
        auto* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        std::string text = "(undecoded)";
        if (kind == 1 && decodeEventPdu(pdu, reinterpret_cast<uint8_t*>(b.bytes), b.length) == 0) {
            EXPECT_EQ(17, pdu->specific_type);
            EXPECT_EQ(12345u, pdu->time);
            EXPECT_EQ(0, std::memcmp(&pdu->agent_addr, "\x0a\x01\x02\x03", 4));
            if (pdu->variables) text.assign(reinterpret_cast<char*>(pdu->variables->val.string), pdu->variables->val_len);
        }
        QZsnmpFreePdu(pdu);
        return text;
    }
    uint16_t port_ = 0;
    pid_t trapd_ = -1, actionsvr_ = -1, zrcorrd_ = -1;
};

TEST_F(LiveTraps, ForwardAndActionFromSnmptrap) {
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client));
    // Substitutions, separators, both kinds of quote and a line break: if a shell interpreted the
    // text on its way to the action, it would change or /tmp/pwned would appear.
    const std::string hostile = "$(touch /tmp/pwned) `touch /tmp/pwned`; a | b \"q\" 'r' \n end";
    snmptrap(hostile);
    EXPECT_EQ(hostile, forwardedText(client));
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/out", F_OK) == 0; }, 20000));
    const std::string out = qztest::readFile("/tmp/live/out");
    // Position 0 ties the argument to the first line, with the variables straight after it in the
    // recorder's order.
    EXPECT_EQ(0u, out.find("<two words>\nZRE=<1.3.6.1.4.1.4242>\nZRG=<6>\nZRS=<17>\n")) << out;
    EXPECT_NE(std::string::npos, out.find(hostile)) << out;
    EXPECT_NE(0, access("/tmp/pwned", F_OK));

    // trapd restarted: zrcorrd reads again.
    EXPECT_TRUE(WIFEXITED(qztest::stopProgram(trapd_)));
    startTrapd();
    // The log already holds a "reading traps" line from the first start, so finding one proves
    // nothing. The last such line has to stand after the first report of the loss: with the loss
    // at offset 300, one at 100 does not count and one at 500 does.
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/zrcorrd.log").find("trapd cannot be reached") != std::string::npos &&
                    qztest::readFile("/usr/QZ/log/zrcorrd.log").rfind("reading traps from trapd") >
                        qztest::readFile("/usr/QZ/log/zrcorrd.log").find("trapd cannot be reached"); },
        20000));
    // The client has not registered again, so this forward also shows that its registration
    // outlived trapd's restart.
    snmptrap("again");
    EXPECT_EQ("again", forwardedText(client));
}

}  // namespace
