// Transaction ids across pmd: unique at the receiver, the sender's own
// restored, released at the last linked reply, at once for unconfirmed
// operations, and on close, the waiting side then told reason -1.
#include <set>

#include "pmd_fixture.h"
#include "qztest.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;
using pmdwire::Op;
using pmdwire::ReadRsp;

class Transactions : public PmdTest {};

Op getTo(int from, int to, int tid) {
    Op o;
    o.appId = from;
    o.tid = tid;
    o.toAppId = to;
    return o;
}

// Mode 3 marks a reply. The tid must be the one the agent read in its indication, not the
// manager's, because pmd finds the exchange by the agent's id. Link 0 is a single reply, 2 a
// linked reply with more to come, 1 the last one.
Op answer(int agent, int tid, int link = 0, int op = 1) {
    Op o;
    o.appId = agent;
    o.tid = tid;
    o.mode = 3;
    o.link = link;
    o.op = op;
    return o;
}

TEST_F(Transactions, TwoManagersUsingOneIdTowardsOneAgentEachGetTheirOwnAnswer) {
    start();
    int m1 = -1, m2 = -1, a = -1;
    Link l1 = reg("manager-1", &m1);
    Link l2 = reg("manager-2", &m2);
    Link la = reg("agent", &a);
    ASSERT_TRUE(l1.send(pmdwire::operationReq(getTo(m1, a, 7))));
    ASSERT_TRUE(l2.send(pmdwire::operationReq(getTo(m2, a, 7))));
    ReadRsp i1, i2;
    ASSERT_TRUE(la.read(&i1));
    ASSERT_TRUE(la.read(&i2));
    EXPECT_NE(i1.tid, i2.tid) << "one id at the agent for two exchanges";
    // Answered in the other order, each with contents of its own.
    for (const ReadRsp* i : {&i2, &i1}) {
        Op r = answer(a, i->tid);
        // The answer carries the low octet of the asking manager's id, so an answer led to the
        // wrong manager shows in its contents although both expect tid 7.
        r.contents = {0xA0, 0x01, uint8_t(i->sourceAppId)};
        ASSERT_TRUE(la.send(pmdwire::operationReq(r)));
    }
    for (auto [link, id] : {std::pair<Link*, int>{&l1, m1}, {&l2, m2}}) {
        ReadRsp c;
        ASSERT_TRUE(link->read(&c));
        EXPECT_EQ(7, c.tid);
        EXPECT_EQ((pmdwire::Octets{0xA0, 0x01, uint8_t(id)}), c.contents);
        EXPECT_TRUE(link->quietFor(100));
    }
    // Control request 2 yields the number of exchanges still open; both were released by their
    // single answers.
    EXPECT_EQ(0, control(l1, m1, 2));
}

TEST_F(Transactions, LinkedRepliesKeepTheExchangeUntilTheLast) {
    start();
    int m = -1, a = -1;
    Link lm = reg("manager", &m);
    Link la = reg("agent", &a);
    ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, 300))));
    ReadRsp ind;
    ASSERT_TRUE(la.read(&ind));
    struct Step {
        int link;          // what the agent sends
        int seen;          // what the manager reads
        int openAfter;     // exchanges left open
    };
    // Links 2, 2, 1 leave 1, 1, 0 exchanges open: only the last linked reply releases the agent's
    // id, and each one still reaches the manager under its own tid 300.
    for (Step s : {Step{2, 2, 1}, Step{2, 2, 1}, Step{1, 1, 0}}) {
        ASSERT_TRUE(la.send(pmdwire::operationReq(answer(a, ind.tid, s.link))));
        ReadRsp c;
        ASSERT_TRUE(lm.read(&c));
        EXPECT_EQ(300, c.tid);
        EXPECT_EQ(s.seen, c.link);
        EXPECT_EQ(s.openAfter, control(lm, m, 2));
    }
    // A reply after the last finds no exchange and reaches no one.
    ASSERT_TRUE(la.send(pmdwire::operationReq(answer(a, ind.tid, 1))));
    EXPECT_TRUE(lm.quietFor(300));
}

TEST_F(Transactions, UnconfirmedOperationHoldsNoId) {
    start();
    int m = -1, a = -1;
    Link lm = reg("manager", &m);
    Link la = reg("agent", &a);
    // More than the agent has ids: none of them stays in use.
    for (int i = 0; i < 2100; ++i) {
        // The manager's tids stay within 0 to 2047, so they start again at 0 when i is 2048. If
        // each set kept its id at the agent, that same round would find none left and fail.
        Op set = getTo(m, a, i % 2048);
        set.op = 2;
        set.conf = 2;
        ASSERT_TRUE(lm.send(pmdwire::operationReq(set)));
        ReadRsp ind;
        ASSERT_TRUE(la.read(&ind)) << "set " << i << "\n" << log();
        ASSERT_FALSE(ind.error);
        ASSERT_EQ(2, ind.conf);
    }
    EXPECT_EQ(0, control(lm, m, 2));
    // A confirmed exchange still gets through afterwards, so the agent's ids were not used up.
    EXPECT_TRUE(roundTrip(lm, m, la, a, 1));
}

TEST_F(Transactions, AReceiverRunsOutOfIdsThenTooManyRequests) {
    start();
    int m = -1, a = -1;
    Link lm = reg("manager", &m);
    Link la = reg("agent", &a);
    std::set<int> ids;
    for (int i = 0; i < 2048; ++i) {
        ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, i))));
        ReadRsp ind;
        ASSERT_TRUE(la.read(&ind)) << i;
        ids.insert(ind.tid);
    }
    // 2048 different ids with 0 the lowest and 2047 the highest means every id in the range was
    // given out exactly once.
    EXPECT_EQ(2048u, ids.size());
    EXPECT_EQ(0, *ids.begin());
    EXPECT_EQ(2047, *ids.rbegin());
    // The refusal comes from the agent's side, where all 2048 ids are held, and the report goes
    // back to the manager as reason -8.
    ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, 2047))));
    ReadRsp r;
    ASSERT_TRUE(lm.read(&r));
    EXPECT_TRUE(r.error);
    EXPECT_EQ(-8, r.errorReason);
    // One answered frees one id for the next request.
    ASSERT_TRUE(la.send(pmdwire::operationReq(answer(a, 1000))));
    // The agent's ids were handed out in the order of the requests, so its id 1000 belongs to the
    // manager's tid 1000.
    ASSERT_TRUE(lm.read(&r));
    EXPECT_EQ(1000, r.tid);
    EXPECT_FALSE(r.error);
    ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, 1000))));
    ReadRsp ind;
    ASSERT_TRUE(la.read(&ind));
    // 1000 is the only free id, so the search must come to it wherever the rotation stands.
    EXPECT_EQ(1000, ind.tid);
}

TEST_F(Transactions, ClosingSideReleasesAndTheWaitingSideGetsReasonMinusOne) {
    start();
    struct Case {
        const char* how;
        bool byClose;   // a close request; else the connection just ends
    };
    for (Case c : {Case{"close request", true}, Case{"connection ended", false}}) {
        int m = -1, a = -1;
        Link lm = reg("manager", &m);
        Link la = reg("agent", &a);
        ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, 40))));
        ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, 41))));
        ReadRsp ind;
        ASSERT_TRUE(la.read(&ind));
        // Both indications are read before the agent goes, so both exchanges are surely open at
        // the agent when its side closes.
        ASSERT_TRUE(la.read(&ind));
        if (c.byClose)
            ASSERT_TRUE(la.send(pmdwire::closeReq(a)));
        else
            la = Link();
        // A set, since the test does not depend on the order in which the two error reports
        // arrive.
        std::set<int> told;
        for (int i = 0; i < 2; ++i) {
            ReadRsp r;
            ASSERT_TRUE(lm.read(&r)) << c.how << "\n" << log();
            EXPECT_EQ(4, r.mode);
            EXPECT_TRUE(r.error) << c.how;
            EXPECT_EQ(-1, r.errorReason) << c.how;
            told.insert(r.tid);
        }
        EXPECT_EQ((std::set<int>{40, 41}), told) << c.how;
        EXPECT_EQ(0, control(lm, m, 2)) << c.how;
    }
    // A manager that goes leaves nothing open at the agent either.
    int m = -1, a = -1;
    Link la = reg("agent", &a);
    {
        // The inner scope ends the manager's connection without a close request while its get is
        // still unanswered.
        Link lm = reg("manager", &m);
        ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, 50))));
        ReadRsp ind;
        ASSERT_TRUE(la.read(&ind));
    }
    // Polled, because pmd notices the ended connection in its own time and the test reads no
    // message that would mark the moment.
    EXPECT_TRUE(qztest::eventually([&] { return control(la, a, 2) == 0; }, 20000));
}

TEST_F(Transactions, CancelGetReachesTheAgentHoldingTheGetUnderItsId) {
    start();
    int m = -1, a = -1, b = -1;
    Link lm = reg("manager", &m);
    Link la = reg("agent-a", &a);
    Link lb = reg("agent-b", &b);
    // The agents' ids apart, so a cancel under the manager's id would show.
    ASSERT_TRUE(roundTrip(lm, m, la, a, 1));
    // The round trip used up one id at agent-a, so the get with tid 21 is known there by a later
    // id, while agent-b gives its first id to tid 20.
    ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, b, 20))));
    ASSERT_TRUE(lm.send(pmdwire::operationReq(getTo(m, a, 21))));
    ReadRsp getAtB, getAtA;
    ASSERT_TRUE(lb.read(&getAtB));
    ASSERT_TRUE(la.read(&getAtA));
    Op cancel;
    cancel.appId = m;
    cancel.tid = 22;
    cancel.op = 13;
    cancel.cancelGetId = 21;
    cancel.contents = {0xBF, 0x20, 0x03, 0x02, 0x01, 0x15};
    ASSERT_TRUE(lm.send(pmdwire::operationReq(cancel)));
    ReadRsp c;
    ASSERT_TRUE(la.read(&c)) << log();
    EXPECT_EQ(13, c.op);
    // The manager names the get by its own tid 21; the agent must be told the id under which it
    // received that get, or it could not find it.
    EXPECT_EQ(getAtA.tid, c.cancelGetId);
    // The get is still open and holds its id, so the cancel has to travel under another.
    EXPECT_NE(c.tid, getAtA.tid);
    EXPECT_TRUE(lb.quietFor(200)) << "the agent that does not hold the get heard of its cancel";
    // A cancel of a get nobody holds.
    cancel.tid = 23;
    cancel.cancelGetId = 999;
    ASSERT_TRUE(lm.send(pmdwire::operationReq(cancel)));
    ASSERT_TRUE(lm.read(&c));
    // The error report answers the cancel, so it bears the cancel's tid 23 and not the 999 it
    // named.
    EXPECT_EQ(23, c.tid);
    EXPECT_TRUE(c.error);
    EXPECT_EQ(-2, c.errorReason);
}

}  // namespace
