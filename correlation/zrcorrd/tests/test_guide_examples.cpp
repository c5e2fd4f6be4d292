// The rule sets of the operator's guide, read out of doc/operator.md itself
// so that the guide and this test cannot drift apart: each is installed into
// zrcorrd as the guide says, driven by the traps it is about (net-snmp's
// snmptrap to trapd, the guide's own command where it gives one) and must do
// what the guide says it does. An example the guide gains without a case
// here fails, and so does a case whose example is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "live_chain.h"
#include "require.h"

namespace {

using livechain::Forward;

// The rule-set examples of the guide's correlation section, by name (the
// first word of the root's settings): its blocks of code that begin with
// the root node.
std::map<std::string, std::string> guideRuleSets(const std::string& section) {
    std::map<std::string, std::string> out;
    for (size_t at = section.find("\n```\n"); at != std::string::npos;) {
        const size_t from = at + 5;
        const size_t end = section.find("\n```\n", from);
        if (end == std::string::npos) break;
        const std::string block = section.substr(from, end + 1 - from);
        if (block.compare(0, 10, "R RuleSet ") == 0) {
            std::istringstream in(block.substr(block.find('\n') + 1));
            std::string name;
            in >> name;
            out[name] = block;
        }
        at = section.find("\n```\n", end + 5);
    }
    return out;
}

std::string correlationSection() {
    const std::string doc = qztest::readFile(OPERATOR_GUIDE);
    const size_t from = doc.find("\n## Correlating traps\n");
    if (from == std::string::npos) return "";
    return doc.substr(from, doc.find("\n## ", from + 1) - from);
}

// The command the guide gives in backquotes after `lead`, as the shell
// splits it (only double quotes occur).
std::vector<std::string> guideCommand(const std::string& section, const std::string& lead) {
    std::vector<std::string> words;
    const size_t at = section.find(lead);
    const size_t open = at == std::string::npos ? at : section.find('`', at);
    const size_t close = open == std::string::npos ? open : section.find('`', open + 1);
    if (close == std::string::npos) return words;
    const std::string text = section.substr(open + 1, close - open - 1);
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\n') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// logger's stand-in notes the words it was given, one a line: what the real
// one would log (it logs its arguments, or its standard input without them).
const char kLogger[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > /tmp/live/logger.tmp && mv /tmp/live/logger.tmp "
    "/tmp/live/logger\n";

class GuideExample : public livechain::LiveChain, public ::testing::WithParamInterface<std::string> {
public:
    void demo();
    void flaps();
    void statusdown();

protected:
    void prepare() override {
        QZTEST_REQUIRE(access("/usr/bin/snmptrap", X_OK) == 0, "net-snmp's snmptrap", "/usr/bin/snmptrap is missing");
        ASSERT_TRUE(qztest::overlayFile("/usr/bin/logger", kLogger)) << "logger cannot be stood in for";
        ASSERT_EQ(0, chmod("/usr/bin/logger", 0755));
    }
    std::map<std::string, std::string> ruleSets() override {
        const auto examples = guideRuleSets(correlationSection());
        auto it = examples.find(GetParam());
        if (it == examples.end()) return {};
        return {{GetParam() + ".rs", it->second}};
    }
    bool withActionsvr() override { return true; }

    // An SNMPv1 trap with an ifIndex binding.
    void trap(const std::string& enterprise, const std::string& agent, int generic, long specific = 0) {
        runSnmptrap({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port_), enterprise,
                     agent, std::to_string(generic), std::to_string(specific), "", "1.3.6.1.2.1.2.2.1.1.3", "i",
                     "3"});
    }
    // The next forward the client gets; kind 0 when none comes.
    Forward next(_MsgChannel& ch) {
        if (ch.waitForData(60000) <= 0) return Forward{};
        return nextForward(ch);
    }
    void registered(_MsgChannel& client) { ASSERT_EQ(111, registerClient(client, (GetParam() + ".rs").c_str())); }
};

struct Case {
    const char* name;
    void (GuideExample::*drive)();
};
const Case kCases[] = {
    {"demo", &GuideExample::demo},
    {"flaps", &GuideExample::flaps},
    {"statusdown", &GuideExample::statusdown},
};

// Enterprise 4242's traps are forwarded and logged with logger, everything
// else blocked; the guide's own snmptrap command tries it.
void GuideExample::demo() {
    _MsgChannel client;
    registered(client);
    trap("1.3.6.1.4.1.4243", "10.0.0.7", 6, 2);
    std::vector<std::string> tryIt = guideCommand(correlationSection(), "Try it with");
    ASSERT_FALSE(tryIt.empty());
    ASSERT_EQ("snmptrap", tryIt[0]);
    tryIt[0] = "/usr/bin/snmptrap";
    bool targeted = false;
    for (std::string& w : tryIt)
        if (w == "localhost") {
            w = "127.0.0.1:" + std::to_string(port_);
            targeted = true;
        }
    ASSERT_TRUE(targeted) << "the guide's command sends to localhost";
    runSnmptrap(tryIt);
    // The first forward is the guide's trap (specific 1): the other
    // enterprise's, sent before it, was blocked.
    Forward f = next(client);
    EXPECT_EQ(1, f.kind);
    EXPECT_EQ(6, f.generic);
    EXPECT_EQ(1, f.specific);
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/live/logger", F_OK) == 0; }, 30000));
    std::istringstream in(qztest::readFile("/tmp/live/logger"));
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);) words.push_back(w);
    ASSERT_GE(words.size(), 3u) << "logger was given no message";
    EXPECT_EQ("-t", words[0]);
    EXPECT_EQ("zrcorrd", words[1]);
}

// A standard linkDown goes on only when no linkUp of its agent follows
// within 2 seconds, and only once those have passed.
void GuideExample::flaps() {
    _MsgChannel client;
    registered(client);
    trap("1.3.6.1.4.1.9", "10.0.0.1", 2);
    trap("1.3.6.1.4.1.9", "10.0.0.1", 3);
    const auto sent = std::chrono::steady_clock::now();
    trap("1.3.6.1.4.1.9", "10.0.0.2", 2);
    Forward f = next(client);
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_EQ(1, f.kind);
    EXPECT_EQ(2, f.generic);
    EXPECT_EQ("10.0.0.2", f.agent);
    // Released at the heartbeat (once a second) that finds it 2 s old, by
    // times counted in whole seconds: never within the first second.
    EXPECT_GE(held.count(), 1000);
}

// Category, Severity and Source from the shipped trap formats: a linkDown
// is forwarded; a linkUp (severity 1), an authenticationFailure (Security),
// an egpNeighborLoss (Faults) and a node-down event from the network
// (Status, severity 3, but source d) are not.
void GuideExample::statusdown() {
    _MsgChannel client;
    registered(client);
    trap("1.3.6.1.4.1.9", "10.0.0.1", 3);
    trap("1.3.6.1.4.1.9", "10.0.0.2", 4);
    trap("1.3.6.1.4.1.9", "10.0.0.3", 5);
    trap(QZ_EVENT_ENTERPRISE_TEXT, "10.0.0.4", 6, 58916865);
    trap("1.3.6.1.4.1.9", "10.0.0.5", 2);
    // The first forward is the last trap's: none before it went on.
    Forward f = next(client);
    EXPECT_EQ(1, f.kind);
    EXPECT_EQ(2, f.generic);
    EXPECT_EQ("10.0.0.5", f.agent);
}

TEST(GuideExamples, EachExampleHasACaseAndEachCaseAnExample) {
    const std::string section = correlationSection();
    ASSERT_FALSE(section.empty()) << OPERATOR_GUIDE << " has no correlation section";
    std::set<std::string> inGuide, inCases;
    for (const auto& [name, text] : guideRuleSets(section)) inGuide.insert(name);
    for (const Case& c : kCases) inCases.insert(c.name);
    EXPECT_EQ(inCases, inGuide);
}

TEST_P(GuideExample, DoesWhatTheGuideSays) {
    ASSERT_FALSE(ruleSets().empty()) << "the guide has no example " << GetParam();
    for (const Case& c : kCases)
        if (GetParam() == c.name) (this->*c.drive)();
    EXPECT_EQ(std::string::npos, daemonLog().find("refused")) << daemonLog();
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const Case& c : kCases) names.push_back(c.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExample, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
