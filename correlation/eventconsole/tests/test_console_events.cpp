// The event console's side of correlation with the real daemons: snmptrap
// sends v1 traps to trapd, zrcorrd runs the rule set on them, evconsd (a
// client of zrcorrd that resumes after the last result it kept) keeps each forward,
// override and resolve beside the trap log, and the dump command that
// dispzak runs (with dispzak's own arguments) shows a node's raw trap and
// what the rule set decided on it, also when the console never saw the
// event forwarded (the resolve and the override bring their trap). The
// console's file and zrcorrd's results file are kept in generations at
// their size and opened again on SIGHUP.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "common/zak_query.h"
#include "live_chain.h"

namespace {

const char kConsoleEvents[] = "/usr/QZ/log/evconsd.events";
const char kAsked[] = "asked zrcorrd for the results of every rule set";

// Traps of enterprise 4242 are forwarded, those of 4243 forwarded and
// resolved, those of 4244 overridden alone.
const char kRuleSet[] =
    "R RuleSet E G K\n"
    "console 0\n"
    "E Enterprise F\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n"
    "G Enterprise H V\n"
    "\"\" 1.3.6.1.4.1.4243 \"\"\n"
    "H ForwardCorr\n"
    "h\n"
    "V ResolvedCorr\n"
    "v\n"
    "K Enterprise O\n"
    "\"\" 1.3.6.1.4.1.4244 \"\"\n"
    "O OverrideCorr\n"
    "3 6 o\n";

// The value after "key=" in the first line holding what.
std::string valueIn(const std::string& text, const std::string& what, const std::string& key) {
    const size_t line = text.find(what);
    if (line == std::string::npos) return "";
    const size_t at = text.find(" " + key + "=", line);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return text.substr(from, text.find_first_of(" \n", from) - from);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A result as a registered client reads it.
struct Result {
    int kind = 0;
    unsigned long cid = 0, causing = 0, caused = 0;
    int count = 0;
};

// The next result; kind 0 when none comes within 20 s.
Result nextResult(_MsgChannel& client) {
    Result r;
    _ESEMsg m;
    if (client.waitForData(20000) <= 0 || m.receive(&client) != 0) return r;
    r.count = m.parameterCount();
    int severity = 0, status = 0;
    EseBlock trap{0, nullptr};
    m.getNextIntParameter(&r.kind);
    m.getNextULongParameter(&r.cid);
    m.getNextBlockParameter(&trap);
    m.getNextIntParameter(&severity);
    m.getNextIntParameter(&status);
    m.getNextULongParameter(&r.causing);
    m.getNextULongParameter(&r.caused);
    return r;
}

class ConsoleEvents : public livechain::LiveChain {
protected:
    void SetUp() override {
        LiveChain::SetUp();
        if (HasFatalFailure()) return;
        if (consoleAtStart()) startConsole();
    }
    virtual bool consoleAtStart() { return true; }
    void TearDown() override {
        if (console_ > 0) {
            const int status = qztest::stopProgram(console_);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        // A sanitizer's report goes to the daemon's log (its standard error).
        const std::string log = qztest::readFile("/usr/QZ/log/evconsd.log");
        EXPECT_EQ(std::string::npos, log.find("Sanitizer")) << log;
        EXPECT_EQ(std::string::npos, log.find("runtime error")) << log;
        LiveChain::TearDown();
    }
    std::map<std::string, std::string> ruleSets() override { return {{"console.rs", kRuleSet}}; }
    std::vector<std::string> env() override { return zrcorrdEnv(); }
    virtual std::vector<std::string> zrcorrdEnv() { return {}; }
    virtual std::vector<std::string> consoleEnv() { return {}; }

    void startConsole() {
        const size_t before = count(qztest::readFile("/usr/QZ/log/evconsd.log"), kAsked);
        console_ = qztest::startProgram({qztest::binPath("evconsd")}, consoleEnv());
        ASSERT_GT(console_, 0);
        ASSERT_TRUE(qztest::eventually(
            [&] { return count(qztest::readFile("/usr/QZ/log/evconsd.log"), kAsked) > before; }, 20000))
            << qztest::readFile("/usr/QZ/log/evconsd.log");
    }
    void trap(const std::string& enterprise, const std::string& agent, const std::string& text, int specific = 17) {
        auto r = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port_),
                                     enterprise, agent, "6", std::to_string(specific), "12345", "1.3.6.1.2.1.1.5.0",
                                     "s", text},
                                    "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    // Until the console has its first line: zrcorrd may take the console's
    // registration after a trap that was under way.
    void warmUp() {
        int sent = 0;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                if (qztest::readFile(kConsoleEvents).find("correlated forward") != std::string::npos) return true;
                trap("1.3.6.1.4.1.4242", "10.9.9.9", "warm-up " + std::to_string(++sent));
                return false;
            },
            30000))
            << qztest::readFile("/usr/QZ/log/evconsd.log") << daemonLog();
    }
    // What the dump command gives for the addresses, run as dispzak runs it.
    std::string dump(const std::vector<std::string>& addresses, int events = 10) {
        const std::string out = dir_ + "/out.zak";
        unlink(out.c_str());
        std::vector<std::string> argv = zakDumpCommand("", out, events, addresses);
        argv[0] = qztest::binPath("fwevdump");
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        return access(out.c_str(), F_OK) == 0 ? qztest::readFile(out) : "(no file)";
    }

    pid_t console_ = -1;
    std::string dir_ = qztest::makeTempDir("console");
};

TEST_F(ConsoleEvents, ANodesRawTrapAndEveryResultOfTheRuleSetShowInTheDumpWithinASecond) {
    warmUp();
    if (HasFatalFailure()) return;
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client, "console.rs"));
    trap("1.3.6.1.4.1.4242", "10.1.2.3", "gw1 link down");
    // The forward as a client of zrcorrd gets it: the console, another
    // client, gets it at the same moment; from here to the dump's answer is
    // what the operator waits for.
    livechain::Forward f = nextForward(client);
    ASSERT_EQ(1, f.kind);
    const auto forwarded = std::chrono::steady_clock::now();
    std::string shown;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            shown = dump({"10.1.2.3"});
            return shown.find("correlated forward") != std::string::npos;
        },
        20000))
        << shown;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - forwarded).count();
    EXPECT_LT(waited, 1000) << "the forward reached the dump after " << waited << " ms";

    trap("1.3.6.1.4.1.4243", "10.1.2.4", "router2 came back");
    trap("1.3.6.1.4.1.4244", "10.1.2.5", "an override alone");
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(kConsoleEvents).find("correlated override") != std::string::npos; }, 20000))
        << qztest::readFile(kConsoleEvents);

    // Each node's raw trap from trapd's log and each result of the rule set
    // on it, the newest first; the other node's never.
    const struct {
        std::string address;
        std::vector<std::string> lines;  // in the order shown
        std::string never;
    } nodes[] = {
        {"10.1.2.3", {"correlated forward ruleset=console.rs cid=", "enterprise 1.3.6.1.4.1.4242 generic 6"}, ".4243"},
        {"10.1.2.4",
         {"correlated resolve ruleset=console.rs cid=", "correlated forward ruleset=console.rs cid=",
          "enterprise 1.3.6.1.4.1.4243 generic 6"},
         ".4242"},
        // Overridden and never forwarded: the override's own trap names it.
        {"10.1.2.5", {"correlated override ruleset=console.rs cid=", "enterprise 1.3.6.1.4.1.4244 generic 6"}, ".4243"},
    };
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.address);
        shown = dump({n.address});
        size_t at = 0;
        for (const std::string& line : n.lines) {
            at = shown.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << " in\n" << shown;
        }
        EXPECT_EQ(shown.find(n.never), std::string::npos) << shown;
        EXPECT_EQ(count(shown, " origin=" + n.address + " "), n.lines.size() - 1) << shown;
        EXPECT_EQ(count(shown, "\n"), n.lines.size()) << shown;
    }
    // A forward and its resolve carry their trap and the forward's id; a
    // lone trap is related to none.
    shown = dump({"10.1.2.4"});
    for (const char* kind : {"correlated forward", "correlated resolve"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(valueIn(shown, kind, "enterprise"), "1.3.6.1.4.1.4243") << shown;
        EXPECT_EQ(valueIn(shown, kind, "specific"), "17") << shown;
        EXPECT_EQ(valueIn(shown, kind, "causing"), "") << shown;
        EXPECT_EQ(valueIn(shown, kind, "caused"), "") << shown;
    }
    EXPECT_FALSE(valueIn(shown, "correlated forward", "cid").empty()) << shown;
    EXPECT_EQ(valueIn(shown, "correlated resolve", "cid"), valueIn(shown, "correlated forward", "cid")) << shown;
    // An override of an event the console never saw forwarded: its
    // numbers, and the node and origin of its own trap.
    const std::string kept = qztest::readFile(kConsoleEvents);
    EXPECT_EQ(valueIn(kept, "correlated override", "severity"), "3") << kept;
    EXPECT_EQ(valueIn(kept, "correlated override", "status"), "6") << kept;
    EXPECT_EQ(valueIn(kept, "correlated override", "origin"), "10.1.2.5") << kept;
    // Both nodes at once, counted to two: the two newest of all.
    shown = dump({"10.1.2.3", "10.1.2.4"}, 2);
    EXPECT_EQ(count(shown, "\n"), 2u) << shown;
    EXPECT_NE(shown.find("resolve"), std::string::npos) << shown;
}

// The console follows the rule sets and zrcorrd: a rule set put in place
// later is kept too, and after zrcorrd was stopped and started again the
// console asks again and keeps what it is told.
TEST_F(ConsoleEvents, ARuleSetAddedLaterAndARestartedZrcorrdAreFollowed) {
    warmUp();
    if (HasFatalFailure()) return;
    qztest::writeFile("/usr/QZ/conf/rulesets/.later.tmp",
                      "R RuleSet E\nlater 0\nE Enterprise F\n\"\" 1.3.6.1.4.1.4245 \"\"\nF ForwardCorr\nf\n", 0644);
    ASSERT_EQ(0, rename("/usr/QZ/conf/rulesets/.later.tmp", "/usr/QZ/conf/rulesets/later.rs"));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (qztest::readFile(kConsoleEvents).find("ruleset=later.rs") != std::string::npos) return true;
            trap("1.3.6.1.4.1.4245", "10.1.2.6", "later");
            return false;
        },
        30000))
        << qztest::readFile("/usr/QZ/log/evconsd.log") << daemonLog();

    EXPECT_TRUE(WIFEXITED(qztest::stopProgram(zrcorrd_)));
    zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
    ASSERT_TRUE(qztest::waitForUnixSocket(livechain::kSocket, 20000));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::string log = qztest::readFile("/usr/QZ/log/evconsd.log");
            return log.find("zrcorrd closed the session") != std::string::npos && count(log, kAsked) >= 2;
        },
        20000))
        << qztest::readFile("/usr/QZ/log/evconsd.log");
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (dump({"10.1.2.7"}).find("correlated forward ruleset=console.rs") != std::string::npos) return true;
            trap("1.3.6.1.4.1.4242", "10.1.2.7", "after the restart");
            return false;
        },
        30000))
        << qztest::readFile("/usr/QZ/log/evconsd.log") << daemonLog();
}

// A link down forwarded, its link up (of the same agent, through an agent
// join) resolving it; warm-up traps forwarded alone.
const char kPairs[] =
    "R RuleSet W D U\n"
    "pairs 0\n"
    "W SpecificID F\n"
    "17 \"\"\n"
    "F ForwardCorr\n"
    "f\n"
    "D SpecificID G J.2\n"
    "2 \"\"\n"
    "G ForwardCorr\n"
    "g\n"
    "U SpecificID J\n"
    "3 \"\"\n"
    "J AgentJoin V\n"
    "600 downup\n"
    "V ResolvedCorr\n"
    "v\n";

// The console comes after the down was forwarded: it learns of the event
// first by its resolve.
class LateConsole : public ConsoleEvents {
protected:
    bool consoleAtStart() override { return false; }
    std::map<std::string, std::string> ruleSets() override { return {{"pairs.rs", kPairs}}; }
};

TEST_F(LateConsole, AResolveOfAForwardTheConsoleNeverSawIsKeptWithItsNodeAndOrigin) {
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client, "pairs.rs"));
    trap("1.3.6.1.4.1.4242", "10.1.3.1", "gw3 link down", 2);
    const Result down = nextResult(client);
    ASSERT_EQ(1, down.kind);
    ASSERT_NE(0u, down.cid);
    EXPECT_EQ(0u, down.causing);
    EXPECT_EQ(0u, down.caused);

    startConsole();
    if (HasFatalFailure()) return;
    warmUp();
    if (HasFatalFailure()) return;
    trap("1.3.6.1.4.1.4242", "10.1.3.1", "gw3 link up", 3);
    // The client's results up to the resolve: the warm-up's forwards first.
    Result resolve;
    while (resolve.kind != 2) {
        resolve = nextResult(client);
        ASSERT_NE(0, resolve.kind) << "no resolve came" << daemonLog();
    }
    EXPECT_EQ(down.cid, resolve.cid);
    EXPECT_EQ(7, resolve.count);
    EXPECT_EQ(0u, resolve.causing);
    EXPECT_GT(resolve.caused, down.cid);  // the up, which came after

    std::string kept;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            kept = qztest::readFile(kConsoleEvents);
            return kept.find("correlated resolve") != std::string::npos;
        },
        20000))
        << kept << qztest::readFile("/usr/QZ/log/evconsd.log");
    EXPECT_EQ(valueIn(kept, "correlated resolve", "cid"), std::to_string(down.cid)) << kept;
    EXPECT_EQ(valueIn(kept, "correlated resolve", "origin"), "10.1.3.1") << kept;
    EXPECT_EQ(valueIn(kept, "correlated resolve", "caused"), std::to_string(resolve.caused)) << kept;
    EXPECT_EQ(valueIn(kept, "correlated resolve", "specific"), "2") << kept;  // the down's trap

    // The node's dump: the resolve, named by the node, beside the node's two
    // raw traps, newest first; no forward, which the console never saw.
    const std::string shown = dump({"10.1.3.1"});
    const size_t resolveAt =
        shown.find(" 10.1.3.1 C correlated resolve ruleset=pairs.rs cid=" + std::to_string(down.cid) + " ");
    ASSERT_NE(resolveAt, std::string::npos) << shown;
    EXPECT_NE(shown.find("specific 3", resolveAt), std::string::npos) << shown;
    EXPECT_NE(shown.find("specific 2", resolveAt), std::string::npos) << shown;
    EXPECT_EQ(shown.find("correlated forward"), std::string::npos) << shown;
    EXPECT_EQ(count(shown, "\n"), 3u) << shown;
}

// The log directory as installed: the station's group may make files in it.
// A member plants a line of its own by the name of a kept generation, with
// a result number far ahead of zrcorrd's, while the console is away and its
// file was moved aside: root's dump never shows the line, and the console,
// started again, asks for the results after the last one it kept itself.
TEST_F(ConsoleEvents, ALineAMemberPlantedAsAGenerationIsNeitherDumpedNorTakenAsTheResumePoint) {
    warmUp();
    if (HasFatalFailure()) return;
    const unsigned kGroup = 4242;
    ASSERT_EQ(0, chown("/usr/QZ/log", 0, kGroup));
    ASSERT_EQ(0, chmod("/usr/QZ/log", 01775));
    const int status = qztest::stopProgram(console_);
    console_ = -1;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string kept = qztest::readFile(kConsoleEvents);
    const std::string last = valueIn(kept.substr(kept.rfind('\n', kept.size() - 2) + 1), "correlated", "result");
    ASSERT_FALSE(last.empty()) << kept;
    ASSERT_EQ(0, rename(kConsoleEvents, (std::string(kConsoleEvents) + ".aside").c_str()));

    // The console's own line, of another node and with another number.
    std::string forged = kept.substr(0, kept.find('\n') + 1);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"10.9.9.9", "10.6.6.6"},
                                   {"result=" + valueIn(forged, "correlated", "result"), "result=987654"}})
        for (size_t at; (at = forged.find(from)) != std::string::npos;) forged.replace(at, from.size(), to);
    ASSERT_NE(forged.find("result=987654"), std::string::npos) << forged;
    const std::string planted = std::string(kConsoleEvents) + ".9";
    ASSERT_EQ(0, qztest::asMemberOf(kGroup, [&] {
        FILE* out = fopen(planted.c_str(), "w");
        const bool ok = out && fputs(forged.c_str(), out) >= 0;
        return out && fclose(out) == 0 && ok && chmod(planted.c_str(), 0644) == 0 ? 0 : 1;
    }));

    EXPECT_EQ(dump({"10.6.6.6"}), "(no file)");
    startConsole();
    if (HasFatalFailure()) return;
    const std::string log = qztest::readFile("/usr/QZ/log/evconsd.log");
    EXPECT_EQ(log.find("after result 987654"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(kAsked) + " after result " + last + "\n"), std::string::npos) << log;
}

// Small files, so that a few results switch them.
class KeptEventFiles : public ConsoleEvents {
protected:
    std::vector<std::string> zrcorrdEnv() override { return {"ZRCORRD_RESULTS_BYTES=600", "ZRCORRD_RESULTS_KEPT=2"}; }
    std::vector<std::string> consoleEnv() override { return {"EVCONSD_EVENTS_BYTES=600", "EVCONSD_EVENTS_KEPT=2"}; }
};

TEST_F(KeptEventFiles, FilesSwitchAtTheirSizeKeepTheirGenerationsAndAreOpenedAgainOnSighup) {
    warmUp();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 12; ++i) trap("1.3.6.1.4.1.4243", "10.1.2.4", "flap " + std::to_string(i));
    const struct {
        const char* path;
        std::string marker;  // of the rule set's last results
    } files[] = {{kConsoleEvents, "correlated resolve"}, {"/usr/QZ/log/zrcorrd.results", " resolved cid="}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        const std::string base = f.path;
        // Generation 2 exists once the file switched twice; 3 never.
        ASSERT_TRUE(qztest::eventually([&] { return access((base + ".2").c_str(), F_OK) == 0; }, 20000));
        // The file itself may be new and empty for a moment as it switches.
        for (const std::string& g : {base + ".1", base + ".2"}) {
            struct stat st {};
            ASSERT_EQ(0, stat(g.c_str(), &st)) << g;
            EXPECT_LE(st.st_size, 600) << g;
            const std::string text = qztest::readFile(g);
            EXPECT_NE(text.find(" cid="), std::string::npos) << g;
            EXPECT_TRUE(!text.empty() && text.back() == '\n') << g;
        }
        // The newest results went to the file itself.
        EXPECT_TRUE(qztest::eventually([&] { return qztest::readFile(base).find(f.marker) != std::string::npos; },
                                       20000));
        EXPECT_NE(0, access((base + ".3").c_str(), F_OK));
    }
    // The dump reads the generations too: the newest ten of the node, all
    // of them correlated events or its raw traps.
    const std::string shown = dump({"10.1.2.4"});
    EXPECT_EQ(count(shown, "\n"), 10u) << shown;

    // Moved aside and SIGHUP: each daemon writes a new file by the name.
    // A daemon switching files at that moment leaves none by the name for an
    // instant: the move is tried again.
    for (const auto& f : files)
        ASSERT_TRUE(qztest::eventually([&] { return rename(f.path, (std::string(f.path) + ".aside").c_str()) == 0; },
                                       20000))
            << f.path;
    ASSERT_EQ(0, kill(console_, SIGHUP));
    ASSERT_EQ(0, kill(zrcorrd_, SIGHUP));
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/evconsd.log").find("SIGHUP") != std::string::npos &&
                    qztest::readFile("/usr/QZ/log/zrcorrd.log").find("SIGHUP") != std::string::npos; },
        20000));
    trap("1.3.6.1.4.1.4243", "10.1.2.4", "after the move");
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        EXPECT_TRUE(qztest::eventually([&] { return qztest::readFile(f.path).find(f.marker) != std::string::npos; },
                                       20000));
    }
}

}  // namespace
