// Trap texts through the real chain to an action's variables: net-snmp's
// snmptrap sends to trapd, zrcorrd runs the rule set, actionsvr runs the
// action, which writes each variable to a file of its own; the files are
// compared byte for byte with what the trap held. A line too long for any
// form is refused with the rule set and node named in zrcorrd.log; the SNMP
// set node's community reaches agentset's environment, not its command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "actionsvr_log.h"
#include "live_chain.h"
#include "qztest.h"

namespace {

// Each variable into /tmp/live/kept.<ZRS>/<name>, the directory put in place
// whole; the specific number comes before every text, so no text can move it.
const char kKeep[] =
    "#!/bin/sh\n"
    "d=/tmp/live/kept.$ZRS\n"
    "mkdir $d.tmp || exit 1\n"
    "for v in ZRC ZRATTR_1 ZRATTR_2 ZRATTR_3 ZRATTR_4; do eval \"printf '%s' \\\"\\${$v}\\\"\" > $d.tmp/$v; done\n"
    "mv $d.tmp $d\n";

// Stands in for agentset: what its command line and environment held.
const char kSet[] =
    "#!/bin/sh\n"
    "cat /proc/$$/cmdline > /tmp/live/set.tmp\n"
    "printf '%s' \"$QZSNMP_COMMUNITY\" > /tmp/live/set.community\n"
    "mv /tmp/live/set.tmp /tmp/live/set.cmdline\n";

const char kCommunity[] = "s3cret write";

const char kRuleSet[] =
    "R RuleSet E F\n"
    "exact 0\n"
    "E Enterprise A\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "A Action\n"
    "qzkeep keep\n"
    "F Enterprise M\n"
    "\"\" 1.3.6.1.4.1.4243 \"\"\n"
    "M SetMIBDnode\n"
    "sysContact.0 OctetString 1 0 \"\" \"\" \"\" 2 0 \"s3cret write\" \"\"\n";

class ExactFields : public livechain::LiveChain {
protected:
    void prepare() override {
        qztest::writeFile("/usr/QZ/bin/qzkeep", kKeep, 0755);
        // The staged agentset is a link to its build: replaced, not written through.
        unlink("/usr/QZ/bin/agentset");
        qztest::writeFile("/usr/QZ/bin/agentset", kSet, 0755);
    }
    std::map<std::string, std::string> ruleSets() override { return {{"exact.rs", kRuleSet}}; }
    bool withActionsvr() override { return true; }
    // The engine reads a text's bytes one by one under this LANG (under a
    // multibyte one, as the locale's characters): the same on every machine.
    std::vector<std::string> env() override { return {"LANG=C"}; }

    // A v1 trap with the bindings, each a type letter of snmptrap's and a value.
    void send(int enterprise, int specific, const std::string& community,
              const std::vector<std::pair<std::string, std::string>>& bindings) {
        std::vector<std::string> args{"/usr/bin/snmptrap", "-v1", "-c", community,
                                      "127.0.0.1:" + std::to_string(port_), "1.3.6.1.4.1." + std::to_string(enterprise),
                                      "10.1.2.3", "6", std::to_string(specific), "12345"};
        int n = 0;
        for (const auto& [type, value] : bindings)
            args.insert(args.end(), {"1.3.6.1.4.1.4242.1." + std::to_string(++n), type, value});
        auto r = qztest::runProgram(args, "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    static bool kept(int specific) { return access(("/tmp/live/kept." + std::to_string(specific)).c_str(), F_OK) == 0; }
    static std::string variable(int specific, const char* name) {
        return qztest::readFile("/tmp/live/kept." + std::to_string(specific) + "/" + name);
    }
};

// Empty when equal, else where the texts part: a long text is not printed whole.
std::string difference(const std::string& want, const std::string& got) {
    if (want == got) return "";
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    return std::to_string(want.size()) + " bytes wanted, " + std::to_string(got.size()) + " got, first apart at " +
           std::to_string(at) + ": \"" + got.substr(at > 20 ? at - 20 : 0, 60) + "\"";
}

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += char(b);
    return s;
}

TEST_F(ExactFields, TrapTextsReachTheVariablesUnchanged) {
    struct Case {
        const char* what;
        std::string community;
        std::string type, value;  // as snmptrap takes it
        std::string text;         // what the variable must hold
    };
    // The 8-bit bytes the engine keeps as they are in a text (its rules see
    // the same); a string with a NUL is shown by the engine as "0x" and its
    // bytes in hexadecimal, and that text is what the action gets.
    const std::string eightBit = bytes({0x80, 0x9f, 0xa5, 'A', 0x85});
    const Case cases[] = {
        {"the separator", "pub~lic", "s", "pub~lic", "pub~lic"},
        {"separators only", "~", "s", "~~~", "~~~"},
        {"tabs", "public", "s", "a\tb\t\tc\t", "a\tb\t\tc\t"},
        {"line ends", "public", "s", "one\r\ntwo\nthree\r", "one\r\ntwo\nthree\r"},
        {"quotes and a shell's specials", "it's \"q\"", "s", "\"d\" 'single' `b` $(x) ${y} \\ end",
         "\"d\" 'single' `b` $(x) ${y} \\ end"},
        {"the escapes as text", "%7E%25", "s", "%7E %25 %00 % %%", "%7E %25 %00 % %%"},
        {"8-bit bytes", "c\xa0", "x", "80 9F A5 41 85", eightBit},
        {"a NUL", "public", "x", "41 00 7E 42", "0x41007e42"},
        {"an empty text", "", "s", "", ""},
    };
    int specific = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++specific;
        send(4242, specific, c.community, {{"s", "before"}, {c.type, c.value}, {"s", "after"}, {c.type, c.value}});
        ASSERT_TRUE(qztest::eventually([&] { return kept(specific); }, 30000))
            << daemonLog() << qztest::readFile(actionsvrlog::kPath);
        EXPECT_EQ(c.community, variable(specific, "ZRC"));
        EXPECT_EQ("before", variable(specific, "ZRATTR_1"));
        EXPECT_EQ(c.text, variable(specific, "ZRATTR_2"));
        EXPECT_EQ("after", variable(specific, "ZRATTR_3"));
        EXPECT_EQ(c.text, variable(specific, "ZRATTR_4"));
    }
}

// 10 KiB of every kind of text reaches the action whole; a line past the
// longest the action server takes (here a trap of 30,000 "~", each written
// as three bytes in the line) is refused with its rule set and node in
// zrcorrd.log, and the next trap's action runs.
TEST_F(ExactFields, LongTextsReachTheActionOrAreRefusedAndSaidSo) {
    std::string big;
    const std::string piece = "~%7E\t\r\n\"'$ " + bytes({0x80, 0xa5}) + "text ";
    while (big.size() < 10240) big += piece;
    big.resize(10240);
    send(4242, 201, "public", {{"s", big}, {"s", "after"}});
    ASSERT_TRUE(qztest::eventually([] { return kept(201); }, 30000)) << daemonLog();
    EXPECT_EQ("", difference(big, variable(201, "ZRATTR_1")));
    EXPECT_EQ("after", variable(201, "ZRATTR_2"));

    send(4242, 202, "public", {{"s", std::string(30000, '~')}});
    const std::string refusal = "rule set exact.rs, node Action \"keep\": its action line of ";
    ASSERT_TRUE(qztest::eventually([&] { return daemonLog().find(refusal) != std::string::npos; }, 30000))
        << daemonLog();
    EXPECT_NE(std::string::npos, daemonLog().find(" bytes is longer than 65536: not sent to actionsvr")) << daemonLog();
    send(4242, 203, "public", {{"s", "next"}});
    ASSERT_TRUE(qztest::eventually([] { return kept(203); }, 30000)) << daemonLog();
    EXPECT_EQ("next", variable(203, "ZRATTR_1"));
    EXPECT_FALSE(kept(202));
}

TEST_F(ExactFields, TheSetCommunityIsNoWordOfTheCommandLine) {
    send(4243, 1, "public", {{"s", "127.0.0.1"}, {"s", "ops"}});
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/set.cmdline", F_OK) == 0; }, 30000))
        << daemonLog() << qztest::readFile(actionsvrlog::kPath);
    std::string cmdline = qztest::readFile("/tmp/live/set.cmdline");
    for (char& ch : cmdline)
        if (ch == '\0') ch = ' ';
    // The node as the station names it, then the variable, type and value.
    EXPECT_NE(std::string::npos, cmdline.find("/usr/QZ/bin/agentset ")) << cmdline;
    EXPECT_NE(std::string::npos, cmdline.find(" sysContact.0 OctetString ops ")) << cmdline;
    EXPECT_EQ(std::string::npos, cmdline.find("s3cret")) << cmdline;
    EXPECT_EQ(kCommunity, qztest::readFile("/tmp/live/set.community"));
    EXPECT_EQ(std::string::npos, qztest::readFile(actionsvrlog::kPath).find("s3cret"));
}

}  // namespace
