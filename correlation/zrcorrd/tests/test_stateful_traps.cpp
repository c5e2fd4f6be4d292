// zrcorrd keeping state between real traps (net-snmp's snmptrap -v 1 to
// trapd): a threshold at 3 in 60 s by Origin, an agent join of a down and
// an up trap, a delay released by the daemon's own heartbeat unless the up
// trap comes, a global counter, and a join half at its limit dropping its
// oldest. Each waits for the result a registered client receives; SIGALRM
// is taken as the daemon's loop event.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <string>

#include "live_chain.h"

namespace {

using livechain::Forward;

// Specific 2 is "link down", 3 "link up".
const char kThreshold[] =
    "R RuleSet E\nthresh 0\n"
    "E Enterprise T\n\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "T EventThresh F\n1 3 60 0 ~ Origin ~ \"at 3 in 60 s by Origin\"\n"
    "F ForwardCorr\nf\n";
const char kJoin[] =
    "R RuleSet D U\njoin 0\n"
    "D SpecificID J\n2 \"\"\n"
    "U SpecificID J.2\n3 \"\"\n"
    "J AgentJoin F\n60 downup\n"
    "F ForwardCorr\nf\n";
const char kDelay[] =
    "R RuleSet D U\ndelay 0\n"
    "D SpecificID H\n2 \"\"\n"
    "U SpecificID H.2\n3 \"\"\n"
    "H AttrDelay F\n\"\" 0 \"\" 2 hold 0 0 0 \"Origin Origin 0~\"\n"
    "F ForwardCorr\nf\n";
const char kCounter[] =
    "R RuleSet E\ncount 0\n"
    "E Enterprise S\n\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "S SetGlobal G\nhits \"\" \"\" 0 0 0 1 0 count 0\n"
    "G GVCompare F\nhits 3 \"\" 0 0 0 \"\" third 0\n"
    "F ForwardCorr\nf\n";

class Stateful : public livechain::LiveChain {
protected:
    std::map<std::string, std::string> ruleSets() override { return {{name(), text()}}; }
    virtual std::string name() = 0;
    virtual std::string text() = 0;
    void registered(_MsgChannel& client) { ASSERT_EQ(111, registerClient(client, name().c_str())); }
};

class Threshold : public Stateful {
    std::string name() override { return "thresh.rs"; }
    std::string text() override { return kThreshold; }
};

TEST_F(Threshold, TheThirdTrapOfAnAgentIsForwarded) {
    _MsgChannel client;
    registered(client);
    snmptrap("a1", "10.0.0.1");
    snmptrap("b1", "10.0.0.2");
    snmptrap("a2", "10.0.0.1");
    snmptrap("b2", "10.0.0.2");
    snmptrap("a3", "10.0.0.1");
    snmptrap("a4", "10.0.0.1");
    snmptrap("b3", "10.0.0.2");
    // Only the third of each agent: a3, then b3.
    Forward f = nextForward(client);
    EXPECT_EQ(1, f.kind);
    EXPECT_EQ("a3", f.text);
    EXPECT_EQ("10.0.0.1", f.agent);
    EXPECT_EQ("b3", nextForward(client).text);
}

class Join : public Stateful {
    std::string name() override { return "join.rs"; }
    std::string text() override { return kJoin; }
};

TEST_F(Join, DownThenUpOfOneAgentForwardThePair) {
    _MsgChannel client;
    registered(client);
    snmptrap("down x", "10.0.0.1", 2);
    snmptrap("down y", "10.0.0.2", 2);
    snmptrap("up y", "10.0.0.2", 3);
    // The pair's event leads with the up trap (the second input's).
    Forward f = nextForward(client);
    EXPECT_EQ("up y", f.text);
    EXPECT_EQ(3, f.specific);
    EXPECT_EQ("10.0.0.2", f.agent);
    snmptrap("up x", "10.0.0.1", 3);
    EXPECT_EQ("up x", nextForward(client).text);
}

class Delay : public Stateful {
    std::string name() override { return "delay.rs"; }
    std::string text() override { return kDelay; }
};

TEST_F(Delay, HeldDownIsReleasedByTheHeartbeatUnlessUpComes) {
    _MsgChannel client;
    registered(client);
    snmptrap("down a", "10.0.0.1", 2);
    snmptrap("up a", "10.0.0.1", 3);  // within 2 s: a is reset
    snmptrap("down b", "10.0.0.2", 2);
    // Only b's down comes out, once the daemon's heartbeat finds it 2 s old.
    Forward f = nextForward(client);
    EXPECT_EQ("down b", f.text);
    EXPECT_EQ("10.0.0.2", f.agent);
    EXPECT_EQ(2, f.specific);

    // SIGALRM is the daemon's loop event (the alarm manager's): it neither
    // ends the daemon nor disturbs it.
    ASSERT_EQ(0, kill(zrcorrd_, SIGALRM));
    snmptrap("down c", "10.0.0.3", 2);
    EXPECT_EQ("down c", nextForward(client).text);
}

class Counter : public Stateful {
    std::string name() override { return "count.rs"; }
    std::string text() override { return kCounter; }
};

TEST_F(Counter, TheThirdTrapMeetsTheCount) {
    _MsgChannel client;
    registered(client);
    for (const char* t : {"one", "two", "three", "four"}) snmptrap(t);
    EXPECT_EQ("three", nextForward(client).text);
}

class JoinAtItsLimit : public Stateful {
    std::string name() override { return "join.rs"; }
    std::string text() override { return kJoin; }
    std::vector<std::string> env() override { return {"ZRCORRD_JOIN_LIMIT=2"}; }
};

TEST_F(JoinAtItsLimit, TheOldestGoesAndTheLogCountsIt) {
    _MsgChannel client;
    registered(client);
    snmptrap("down a", "10.0.0.1", 2);
    snmptrap("down b", "10.0.0.2", 2);
    snmptrap("down c", "10.0.0.3", 2);  // a goes
    snmptrap("up a", "10.0.0.1", 3);    // nothing to join
    snmptrap("up c", "10.0.0.3", 3);
    EXPECT_EQ("up c", nextForward(client).text);
    EXPECT_NE(std::string::npos, engineLog().find("holds its limit of 2 saved events: its oldest was dropped (1 dropped so far)"))
        << engineLog();
}

}  // namespace
