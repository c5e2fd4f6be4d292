// The whole chain with the real daemons: net-snmp's snmptrap sends v1 traps
// to trapd, zrcorrd runs the rule set on them, a registered client gets the
// forward whose PDU is the trap sent, and actionsvr runs the rule set's
// action with the trap's texts arriving literally. trapd restarted, zrcorrd
// reads again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "live_chain.h"

namespace {

const char kRecorder[] =
    "#!/bin/sh\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRE ZRG ZRS ZRATTR_1; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; done\n"
    "} > /tmp/live/out.tmp && mv /tmp/live/out.tmp /tmp/live/out\n";
const char kRuleSet[] =
    "R RuleSet E\n"
    "live 0\n"
    "E Enterprise F A\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n"
    "A Action\n"
    "\"qzrecord %\"two words%\"\" act\n";

class LiveTraps : public livechain::LiveChain {
protected:
    void prepare() override { qztest::writeFile("/usr/QZ/bin/qzrecord", kRecorder, 0755); }
    std::map<std::string, std::string> ruleSets() override { return {{"live.rs", kRuleSet}}; }
    bool withActionsvr() override { return true; }
    std::string forwardedText(_MsgChannel& ch) {
        livechain::Forward f = nextForward(ch);
        if (f.kind == 0) return "(none)";
        if (f.kind != 1) return "(undecoded)";
        EXPECT_EQ(17, f.specific);
        EXPECT_EQ(12345u, f.time);
        EXPECT_EQ("10.1.2.3", f.agent);
        return f.text;
    }
};

TEST_F(LiveTraps, ForwardAndActionFromSnmptrap) {
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client, "live.rs"));
    const std::string hostile = "$(touch /tmp/pwned) `touch /tmp/pwned`; a | b \"q\" 'r' \n end";
    snmptrap(hostile);
    EXPECT_EQ(hostile, forwardedText(client));
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/out", F_OK) == 0; }, 20000));
    const std::string out = qztest::readFile("/tmp/live/out");
    EXPECT_EQ(0u, out.find("<two words>\nZRE=<1.3.6.1.4.1.4242>\nZRG=<6>\nZRS=<17>\n")) << out;
    EXPECT_NE(std::string::npos, out.find(hostile)) << out;
    EXPECT_NE(0, access("/tmp/pwned", F_OK));

    // trapd restarted: zrcorrd reads again.
    EXPECT_TRUE(WIFEXITED(qztest::stopProgram(trapd_)));
    startTrapd();
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/zrcorrd.log").find("trapd cannot be reached") != std::string::npos &&
                    qztest::readFile("/usr/QZ/log/zrcorrd.log").rfind("reading traps from trapd") >
                        qztest::readFile("/usr/QZ/log/zrcorrd.log").find("trapd cannot be reached"); },
        20000));
    snmptrap("again");
    EXPECT_EQ("again", forwardedText(client));
}

}  // namespace
