// zrcorrd's rule sets while their files change under it, and across a
// restart, driven by real traps (net-snmp's snmptrap -v 1 to trapd): a delay
// holds a "link down" (specific 2) for its window unless the "link up"
// (specific 3) of its agent comes, and a pass rule forwards specific 9 at
// once, to show the rule set still runs.
//
// A SIGHUP or a touch leaves the held down where it is, a changed text
// takes it over, a bad edit is refused with its file and line while the old
// version keeps forwarding, and a SIGTERM and a new start keep the held down
// and the correlation ids. Traps trapd gives again from its backlog after
// zrcorrd was away are judged by the times trapd received them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "live_chain.h"
#include "planted.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindow = 4;  // seconds the delay holds a down

std::string ruleSet(const std::string& extra = "") {
    return "R RuleSet D U P" + extra + "\nreload 0\n"
           "D SpecificID H\n2 \"\"\n"
           "U SpecificID H.2\n3 \"\"\n"
           "P SpecificID F\n9 \"\"\n"
           "H AttrDelay F\n\"\" 0 \"\" " + std::to_string(kWindow) + " hold 0 0 0 \"Origin Origin 0~\"\n"
           "F ForwardCorr\nf\n";
}

const char kPath[] = "/usr/QZ/conf/rulesets/reload.rs";

class Reload : public livechain::LiveChain {
protected:
    std::map<std::string, std::string> ruleSets() override { return {{"reload.rs", ruleSet()}}; }
    void registered() { ASSERT_EQ(111, registerClient(*client_, "reload.rs")); }
    // A down held now; the time it went.
    Clock::time_point holdDown(const std::string& agent) {
        const Clock::time_point sent = Clock::now();
        snmptrap("down " + agent, agent, 2);
        // Held: the delay's forward comes only at the end of the window, so
        // the pass rule's answer to a later trap is the next result.
        snmptrap("pass", "10.9.9.9", 9);
        EXPECT_EQ("pass", nextForward(*client_).text);
        return sent;
    }
    // The down comes out at the end of its window (never before: the
    // window is counted in whole seconds of the trap's time).
    void expectReleased(const std::string& agent, Clock::time_point sent) {
        const Forward f = nextForward(*client_);
        EXPECT_EQ("down " + agent, f.text);
        EXPECT_EQ(2, f.specific);
        EXPECT_GE(Clock::now() - sent, std::chrono::seconds(kWindow - 1));
    }
    // The forwards of the agent's down in the results file.
    static long downsOf(const std::string& agent) {
        std::string dotted;
        for (char c : agent) dotted += c == '.' ? std::string("\\.") : std::string(1, c);
        const std::regex down("reload.rs forward [^\n]* specific=2 agent=" + dotted + "\n");
        const std::string all = qztest::readFile("/usr/QZ/log/zrcorrd.results");
        return std::distance(std::sregex_iterator(all.begin(), all.end(), down), std::sregex_iterator());
    }
    // The agent's down, forwarded once: not again by a heartbeat past its
    // window, nor before the next trap.
    void expectForwardedOnce(const std::string& agent, Clock::time_point sent) {
        ASSERT_TRUE(qztest::eventually([&] { return downsOf(agent) > 0; }, 20000))
            << daemonLog() << qztest::readFile("/usr/QZ/log/zrcorrd.results");
        ASSERT_TRUE(qztest::eventually([&] { return Clock::now() - sent > std::chrono::seconds(kWindow + 2); }, 30000));
        client_ = std::make_unique<_MsgChannel>();
        ASSERT_TRUE(qztest::eventually([&] { return registerClient(*client_, "reload.rs") == 111; }, 20000));
        snmptrap("after", "10.9.9.9", 9);
        EXPECT_EQ("after", nextForward(*client_).text);
        EXPECT_EQ(1, downsOf(agent)) << qztest::readFile("/usr/QZ/log/zrcorrd.results");
    }
    bool logHas(const std::string& what) { return daemonLog().find(what) != std::string::npos; }
    void waitForLog(const std::string& what) {
        ASSERT_TRUE(qztest::eventually([&] { return logHas(what); }, 30000)) << what << "\n" << daemonLog();
    }
    size_t count(const std::string& what) {
        const std::string log = daemonLog();
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }
    // The correlation ids of the forwards in the results file, by text.
    std::vector<unsigned long> resultCids() {
        std::vector<unsigned long> cids;
        const std::string all = qztest::readFile("/usr/QZ/log/zrcorrd.results");
        static const std::regex re("reload.rs forward cid=([0-9]+)");
        for (auto it = std::sregex_iterator(all.begin(), all.end(), re); it != std::sregex_iterator(); ++it)
            cids.push_back(std::stoul((*it)[1]));
        return cids;
    }
    using Forward = livechain::Forward;
    std::unique_ptr<_MsgChannel> client_ = std::make_unique<_MsgChannel>();
};

// Root moves the results file aside and sends SIGHUP, as the guide says, and
// a member of the log directory's group has put something by its name
// meanwhile: zrcorrd takes its name back (the member's thing moved aside,
// said once in its log) and every later result is written to its own file.
TEST_F(Reload, WhatAMemberPutsByTheResultsNameOnSighupIsMovedAsideAndResultsGoOn) {
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    registered();
    const std::string results = "/usr/QZ/log/zrcorrd.results";
    int n = 0;
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        const std::string mark = "mark" + std::to_string(n++);
        ASSERT_EQ(0, rename(results.c_str(), (results + ".moved").c_str()));
        qztest::runProgram({"/bin/rm", "-rf", qztest::movedAside(results)});
        ASSERT_EQ(0, qztest::plantAsMember(c, results));
        const size_t saidBefore = count("was there: moved aside as");
        ASSERT_EQ(0, kill(zrcorrd_, SIGHUP));
        ASSERT_TRUE(qztest::eventually([&] { return count("SIGHUP: the rule sets are read again") == size_t(n); },
                                       30000));
        snmptrap(mark, "10.9.9.9", 9);
        EXPECT_EQ(mark, nextForward(*client_).text);
        EXPECT_TRUE(qztest::eventually(
            [&] {
                return qztest::typeAt(results) == S_IFREG && qztest::readRegular(results).find("reload.rs forward") !=
                                                                  std::string::npos;
            },
            20000))
            << daemonLog();
        EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(results)));
        if (c.type == S_IFREG) {
            EXPECT_EQ(qztest::plantedText(), qztest::readFile(qztest::movedAside(results))) << "the member's file written";
        }
        EXPECT_TRUE(qztest::linkTargetsUntouched());
        EXPECT_EQ(saidBefore + 1, count("was there: moved aside as")) << daemonLog();
    }
}

TEST_F(Reload, SighupAndTouchKeepTheHeldDown) {
    registered();
    const Clock::time_point sent = holdDown("10.0.0.1");
    // The same content read again: by time stamp (a touch, seen by the
    // heartbeat's look at the directory) and by SIGHUP, which reads all.
    ASSERT_EQ(0, utime(kPath, nullptr));
    ASSERT_EQ(0, kill(zrcorrd_, SIGHUP));
    waitForLog("SIGHUP: the rule sets are read again");
    expectReleased("10.0.0.1", sent);
    EXPECT_EQ(1u, count("rule set reload.rs running"));
    EXPECT_FALSE(logHas("stopped")) << daemonLog();

    // A changed text whose delay keeps its kind and label takes the held
    // down over; the new node (a block) changes nothing it holds.
    const Clock::time_point again = holdDown("10.0.0.2");
    qztest::writeFile(kPath, ruleSet(" B") + "B BlockCorr\nb\n", 0644);
    waitForLog("rule set reload.rs: 1 held events handed to its new version, 0 dropped");
    waitForLog("rule set reload.rs running in its new version");
    expectReleased("10.0.0.2", again);
    // The up still resets a down held by the new version.
    snmptrap("down 10.0.0.3", "10.0.0.3", 2);
    snmptrap("up 10.0.0.3", "10.0.0.3", 3);
    snmptrap("pass", "10.9.9.9", 9);
    EXPECT_EQ("pass", nextForward(*client_).text);
}

TEST_F(Reload, BadEditsAreRefusedWithFileAndLineAndTheOldVersionRuns) {
    registered();
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    };
    const std::string good = ruleSet();
    std::string unknown = good;
    unknown.replace(unknown.find("F ForwardCorr"), 13, "F ForwardCor");
    std::string missing = good;
    missing.replace(missing.find("P SpecificID F"), 14, "P SpecificID G");
    const Case cases[] = {
        {"unknown kind", unknown, std::string(kPath) + " line 11: unknown kind name 'ForwardCor'"},
        {"link to a missing tag", missing, std::string(kPath) + " line 7: the link 'G' names no record"},
        {"cut final record", good.substr(0, good.size() - 2),
         std::string(kPath) + " line 11: the last record is cut short: its data line is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A down held by the running version while the bad text comes.
        const Clock::time_point sent = holdDown("10.0.1.1");
        qztest::writeFile(kPath, c.text, 0644);
        waitForLog("rule set reload.rs refused: " + c.logged + "; the running version stays");
        snmptrap("still", "10.9.9.9", 9);
        EXPECT_EQ("still", nextForward(*client_).text);
        expectReleased("10.0.1.1", sent);
    }
    EXPECT_FALSE(logHas("stopped")) << daemonLog();
    // The mended text runs in its turn.
    qztest::writeFile(kPath, ruleSet(" B") + "B BlockCorr\nb\n", 0644);
    waitForLog("rule set reload.rs running in its new version");
}

TEST_F(Reload, ARestartInsideTheWindowKeepsTheHeldDownAndTheIds) {
    registered();
    const Clock::time_point sent = holdDown("10.0.2.1");
    ASSERT_TRUE(qztest::eventually([&] { return resultCids().size() == 1; }, 20000));
    ASSERT_TRUE(WIFEXITED(qztest::stopProgram(zrcorrd_)));
    zrcorrd_ = -1;
    EXPECT_TRUE(logHas("1 held events kept for the next run in /usr/QZ/spool/zrcorrd/held")) << daemonLog();
    struct stat st {};
    ASSERT_EQ(0, stat("/usr/QZ/spool/zrcorrd/held", &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
    ASSERT_TRUE(qztest::eventually([&] { return count("reading traps from trapd") == 2; }, 20000)) << daemonLog();
    EXPECT_TRUE(logHas("held events of the last run read back: 1 kept, 0 without their rule set or node dropped"))
        << daemonLog();
    client_ = std::make_unique<_MsgChannel>();
    ASSERT_TRUE(qztest::eventually([&] { return registerClient(*client_, "reload.rs") == 111; }, 20000));
    expectReleased("10.0.2.1", sent);
    snmptrap("after", "10.9.9.9", 9);
    EXPECT_EQ("after", nextForward(*client_).text);
    // The results: the pass of the first run, the released down with the
    // id it had before the pass, and the next trap's id after every id of
    // the first run.
    ASSERT_TRUE(qztest::eventually([&] { return resultCids().size() == 3; }, 20000));
    const std::vector<unsigned long> cids = resultCids();
    EXPECT_LT(cids[1], cids[0]);
    EXPECT_GT(cids[2], cids[0]);
}

// Killed (kill -9) inside the window, once it was done with the down, and
// started again as the process manager would: the down is held again from
// what the daemon kept as it changed, and forwarded once, at the end of its
// window.
TEST_F(Reload, AKillInsideTheWindowKeepsTheHeldDown) {
    registered();
    snmptrap("before", "10.9.9.9", 9);
    ASSERT_EQ("before", nextForward(*client_).text);
    // The place zrcorrd stands in trapd's stream, which it writes once it
    // is done with the traps before it.
    const char kPlace[] = "/usr/QZ/spool/trapseq/zrcorrd";
    auto place = [&] { return std::strtoull(qztest::readFile(kPlace).c_str(), nullptr, 10); };
    ASSERT_TRUE(qztest::eventually([&] { return place() > 0; }, 20000));
    const unsigned long long before = place();
    const Clock::time_point sent = holdDown("10.0.4.1");
    ASSERT_TRUE(qztest::eventually([&] { return place() >= before + 2; }, 20000)) << place();
    ASSERT_EQ(0, kill(zrcorrd_, SIGKILL));
    qztest::waitExit(zrcorrd_, 20000);
    zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
    ASSERT_TRUE(qztest::eventually([&] { return count("reading traps from trapd") == 2; }, 20000)) << daemonLog();
    EXPECT_TRUE(logHas("held events of the last run read back: 1 kept, 0 without their rule set or node dropped"))
        << daemonLog();
    ASSERT_TRUE(qztest::eventually([&] { return downsOf("10.0.4.1") > 0; }, 20000))
        << daemonLog() << qztest::readFile("/usr/QZ/log/zrcorrd.results");
    EXPECT_GE(Clock::now() - sent, std::chrono::seconds(kWindow - 1));
    // Nor is it held twice: a heartbeat past the window, and the next trap.
    expectForwardedOnce("10.0.4.1", sent);
}

// Ended after the held state was written but before its place in trapd's
// stream was (as a kill between the two leaves them: the held file names
// the place as it stood, which is where the place still is), the two files
// written within one tick of the file clock: the traps the held state
// already holds are not taken again, so the down comes out once.
TEST_F(Reload, AHeldStateAheadOfThePlaceInTheStreamIsNotHeldTwice) {
    registered();
    snmptrap("before", "10.9.9.9", 9);
    ASSERT_EQ("before", nextForward(*client_).text);
    const char kPlace[] = "/usr/QZ/spool/trapseq/zrcorrd";
    const char kHeld[] = "/usr/QZ/spool/zrcorrd/held";
    auto place = [&] { return std::strtoull(qztest::readFile(kPlace).c_str(), nullptr, 10); };
    ASSERT_TRUE(qztest::eventually([&] { return place() > 0; }, 20000));
    const unsigned long long before = place();
    const Clock::time_point sent = holdDown("10.0.5.1");
    ASSERT_TRUE(qztest::eventually([&] { return place() >= before + 2; }, 20000)) << place();
    ASSERT_TRUE(WIFEXITED(qztest::stopProgram(zrcorrd_)));
    // The held file names the trap after the down; the place goes back to
    // before the down, where the held file says it stood.
    std::string held = qztest::readFile(kHeld);
    const size_t eol = held.find('\n');
    ASSERT_EQ(0u, held.rfind("#after trap ", 0)) << held;
    const unsigned long long after = std::strtoull(held.c_str() + std::strlen("#after trap "), nullptr, 10);
    ASSERT_GT(after, before) << held;
    held.replace(0, eol, "#after trap " + std::to_string(after) + " place " + std::to_string(before));
    qztest::writeFile(kHeld, held, 0600);
    qztest::writeFile(kPlace, std::to_string(before) + "\n", 0600);
    // One time for both, as two writes within a tick of the clock get.
    const struct timeval tie[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(0, utimes(kHeld, tie));
    ASSERT_EQ(0, utimes(kPlace, tie));
    zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
    ASSERT_TRUE(qztest::eventually([&] { return count("reading traps from trapd") == 2; }, 20000)) << daemonLog();
    expectForwardedOnce("10.0.5.1", sent);
}

// zrcorrd away while a down and its late up come (and a down with its up
// inside the window): at its new start it takes them from trapd's backlog
// all at once, yet by the times trapd received them. The late up comes
// after the first down's window ended: that down is forwarded, before the
// traps behind it; the other down was reset in its window. Timed by the
// moment of reading, both ups would reset their downs.
TEST_F(Reload, TrapsTakenAgainAfterARestartAreJudgedByTheirOwnTimes) {
    registered();
    snmptrap("before", "10.9.9.9", 9);
    ASSERT_EQ("before", nextForward(*client_).text);
    ASSERT_TRUE(WIFEXITED(qztest::stopProgram(zrcorrd_)));
    zrcorrd_ = -1;
    const time_t downAt = time(nullptr);
    snmptrap("down 10.0.3.1", "10.0.3.1", 2);
    snmptrap("down 10.0.3.2", "10.0.3.2", 2);
    snmptrap("up 10.0.3.2", "10.0.3.2", 3);
    // The first down's window passes (trapd's clock is the system's).
    ASSERT_TRUE(qztest::eventually([&] { return time(nullptr) > downAt + kWindow + 1; }, 30000));
    snmptrap("up 10.0.3.1", "10.0.3.1", 3);
    snmptrap("behind", "10.9.9.9", 9);

    zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
    ASSERT_TRUE(qztest::eventually([&] { return count("reading traps from trapd") == 2; }, 20000)) << daemonLog();
    // The results file: every forward with its trap's numbers and agent.
    static const std::regex re("reload.rs forward cid=[0-9]+ .* specific=([0-9]+) agent=([0-9.]+)");
    auto forwards = [] {
        std::vector<std::string> found;
        const std::string all = qztest::readFile("/usr/QZ/log/zrcorrd.results");
        for (auto it = std::sregex_iterator(all.begin(), all.end(), re); it != std::sregex_iterator(); ++it)
            found.push_back((*it)[1].str() + " " + (*it)[2].str());
        return found;
    };
    ASSERT_TRUE(qztest::eventually([&] { return forwards().size() >= 3; }, 20000))
        << daemonLog() << qztest::readFile("/usr/QZ/log/zrcorrd.results") << engineLog();
    // No later heartbeat releases the reset down either.
    client_ = std::make_unique<_MsgChannel>();
    ASSERT_TRUE(qztest::eventually([&] { return registerClient(*client_, "reload.rs") == 111; }, 20000));
    ASSERT_TRUE(qztest::eventually([&] { return time(nullptr) > downAt + 2 * kWindow + 3; }, 30000));
    snmptrap("last", "10.9.9.9", 9);
    EXPECT_EQ("last", nextForward(*client_).text);
    EXPECT_EQ((std::vector<std::string>{"9 10.9.9.9", "2 10.0.3.1", "9 10.9.9.9", "9 10.9.9.9"}), forwards());
}

}  // namespace

namespace {

// A station with more rule sets than the log writer's burst of a kind: the
// line of each rule set's start and stop is written, each time, for the
// operator who looks for the one of a rule set by its name.
class ManyRuleSets : public livechain::LiveChain {
protected:
    static constexpr int kRuleSets = 46;
    static std::string nameOf(int i) { return "set" + std::to_string(i) + ".rs"; }
    std::map<std::string, std::string> ruleSets() override {
        std::map<std::string, std::string> all;
        for (int i = 0; i < kRuleSets; ++i) all[nameOf(i)] = ruleSet();
        return all;
    }
    size_t count(const std::string& what) {
        const std::string log = daemonLog();
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(ManyRuleSets, EveryRuleSetsRunningAndStoppedLineIsWritten) {
    ASSERT_TRUE(qztest::eventually([&] { return count(" running\n") >= size_t(kRuleSets); }, 30000)) << daemonLog();
    for (int i = 0; i < kRuleSets; ++i) EXPECT_EQ(1u, count("rule set " + nameOf(i) + " running\n")) << nameOf(i);
    for (int i = 0; i < kRuleSets; ++i) ASSERT_EQ(0, unlink(("/usr/QZ/conf/rulesets/" + nameOf(i)).c_str()));
    ASSERT_EQ(0, kill(zrcorrd_, SIGHUP));
    ASSERT_TRUE(qztest::eventually([&] { return count(" stopped (removed)\n") >= size_t(kRuleSets); }, 30000))
        << daemonLog();
    for (int i = 0; i < kRuleSets; ++i)
        EXPECT_EQ(1u, count("rule set " + nameOf(i) + " stopped (removed)\n")) << nameOf(i);
    EXPECT_EQ(std::string::npos, daemonLog().find(" more lines like")) << daemonLog();
}

}  // namespace
