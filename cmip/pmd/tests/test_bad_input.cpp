// Bad input closes the connection that sent it and no other: half a
// message, garbage, lengths no message has, requests out of turn; a silent
// stranger is closed, a registration that does not read is dropped, and the
// others go on meanwhile.
#include <algorithm>
#include <cstdlib>

#include "pmd_fixture.h"
#include "qztest.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;
using pmdwire::Octets;
using pmdwire::Op;
using pmdwire::ReadRsp;

class BadInput : public PmdTest {
protected:
    void SetUp() override {
        PmdTest::SetUp();
        // Deadlines short enough to see them pass, long enough for a loaded
        // machine to send a whole message well within them.
        start({}, {"QZD_MESSAGE_DEADLINE_MS=1500", "QZD_STRANGER_DEADLINE_MS=1500"});
        manager_ = reg("manager", &m_);
        agent_ = reg("agent", &a_);
        ASSERT_GT(m_, 0);
        ASSERT_GT(a_, 0);
    }
    bool othersGoOn() { return roundTrip(manager_, m_, agent_, a_, ++tid_); }

    Link manager_, agent_;
    int m_ = -1, a_ = -1, tid_ = 0;
};

Octets bytes(std::initializer_list<uint8_t> b) {
    return Octets(b);
}

TEST_F(BadInput, ClosesOnlyTheConnectionThatSentIt) {
    Octets open = pmdwire::openReq("x");
    Octets half(open.begin(), open.begin() + long(open.size() / 2));
    Op op;
    op.appId = 1;
    op.toAppId = a_;
    struct Case {
        const char* what;
        Octets sent;
        bool registered;   // sent after an open of its own
    };
    const std::vector<Case> cases = {
        {"half a message", half, false},
        {"half a message after an open", half, true},
        {"garbage", bytes({'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}), false},
        {"garbage after an open", bytes({0xFF, 0xFF, 0xFF, 0xFF}), true},
        {"a 5-octet length", bytes({0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x10}), true},
        {"a length of 2^31", bytes({0x30, 0x84, 0x80, 0x00, 0x00, 0x00}), true},
        {"a length over 16 MiB", bytes({0x30, 0x84, 0x01, 0x00, 0x00, 0x01}), true},
        {"an indefinite length", bytes({0x30, 0x80, 0x02, 0x01, 0x02, 0x00, 0x00}), false},
        {"a SEQUENCE that is no request", bytes({0x30, 0x03, 0x02, 0x01, 0x02}), true},
        {"an operation before an open", pmdwire::operationReq(op), false},
        {"an open response, which is pmd's to send", bytes({0x30, 0x0F, 0x02, 0x01, 0x02, 0xA0, 0x0A, 0xA1, 0x08,
                                                            0xA0, 0x06, 0x30, 0x04, 0x02, 0x01, 0x01, 0x02, 0x01,
                                                            0x00}),
         true},
    };
    for (const Case& c : cases) {
        Link bad = Link::unix(kSocket);
        ASSERT_TRUE(bad.ok()) << c.what;
        if (c.registered) {
            ASSERT_GT(bad.open("bad-peer"), 0) << c.what;
        }
        ASSERT_TRUE(bad.send(c.sent)) << c.what;
        // Whatever it waits for, the others are served meanwhile.
        EXPECT_TRUE(othersGoOn()) << c.what << "\n" << log();
        EXPECT_TRUE(bad.closedWithin(20000)) << c.what << "\n" << log();
        EXPECT_TRUE(othersGoOn()) << c.what << "\n" << log();
    }
    EXPECT_EQ(2, control(manager_, m_, 1)) << "a bad peer's registration was left behind";
}

// A member of group qz repeating what pmd refuses on one connection costs
// root's log the first refusal of each kind and a count, never a line each.
TEST_F(BadInput, AnOperatorsRefusedOpensCostTheLogAFewLinesNotOneEach) {
    OpenedAs op = openAsOperator("flooding-operator", false);
    ASSERT_GT(op.id, 0) << log();
    const size_t before = log().size();
    const int kRefused = 20000;
    for (int sent = 0; sent < kRefused;) {
        const int batch = std::min(500, kRefused - sent);
        for (int i = 0; i < batch; ++i)
            // A second open on its connection, and root's daemon's name.
            ASSERT_TRUE(op.link.send(pmdwire::openReq((sent + i) % 10 ? "once more" : "QZORS_M"))) << sent + i;
        for (int i = 0; i < batch; ++i) {
            pmdwire::OpenRsp rsp;
            ASSERT_TRUE(pmdwire::decode(op.link.receive(), &rsp)) << sent + i << "\n" << log().substr(0, 4096);
            ASSERT_EQ(-1, rsp.status);
        }
        sent += batch;
    }
    ASSERT_TRUE(othersGoOn());
    const std::string l = log();
    EXPECT_LT(l.size() - before, 2048u) << "the log grew by " << l.size() - before << " bytes";
    EXPECT_NE(std::string::npos, l.find("open of \"QZORS_M\" by account nobody (uid 65534) refused"));
    EXPECT_NE(std::string::npos, l.find("open of \"once more\" by account nobody (uid 65534) refused"));
    // The rest are counted at the end of the interval.
    EXPECT_TRUE(qztest::eventually(
        [&] { return log().find(" more in 10 s: opens refused (the name of a daemon of root's)") != std::string::npos; },
        60000))
        << log().substr(before);
    EXPECT_LT(log().size() - before, 4096u);
}

TEST_F(BadInput, SilentStrangerIsClosedSilentRegistrationIsNot) {
    Link stranger = Link::unix(kSocket);
    int quiet = -1;
    Link registered = reg("quiet-agent", &quiet);
    ASSERT_TRUE(stranger.ok());
    ASSERT_GT(quiet, 0);
    EXPECT_TRUE(othersGoOn());
    EXPECT_TRUE(stranger.closedWithin(20000)) << log();
    // Past the stranger deadline the quiet registration is still served.
    EXPECT_TRUE(roundTrip(manager_, m_, registered, quiet, 900));
}

TEST_F(BadInput, RegistrationThatDoesNotReadIsDroppedAndStallsNoOne) {
    int deaf = -1;
    Link deafAgent = reg("deaf-agent", &deaf);
    ASSERT_GT(deaf, 0);
    int flooder = -1;
    Link flood = reg("flooder", &flooder);
    Op big;
    big.appId = flooder;
    big.toAppId = deaf;
    big.contents.assign(64 * 1024, 0x5A);
    // Until pmd gives the deaf agent up (its queue past the cap), with the
    // other pair served between the sends.
    int sent = 0;
    bool dropped = false;
    for (; sent < 2048 && !dropped; ++sent) {
        big.tid = sent;
        ASSERT_TRUE(flood.send(pmdwire::operationReq(big))) << sent;
        if (sent % 64 == 0) {
            ASSERT_TRUE(othersGoOn()) << "after " << sent << " sends\n" << log();
        }
        // Asked on a link that gets nothing else, so the answer is the next
        // message there.
        dropped = control(manager_, m_, 1) == 3;
    }
    ASSERT_TRUE(dropped) << "the deaf agent was kept after " << sent << " messages of 64 KiB\n" << log();
    EXPECT_TRUE(othersGoOn());
    // Every request it held comes back to the flooder as not answered; the
    // last may have come after the agent had gone, and finds no one.
    int told = 0;
    ReadRsp r;
    while (told < sent && flood.read(&r, 20000)) {
        EXPECT_TRUE(r.error);
        if (told + 1 < sent || r.errorReason != -2) {
            EXPECT_EQ(-1, r.errorReason) << "reply " << told;
        }
        told++;
    }
    EXPECT_EQ(sent, told);
    EXPECT_EQ(0, control(manager_, m_, 2));
}

}  // namespace

namespace {

constexpr size_t kLargest = 16u << 20;   // the whole message, its header included

// An agent's response to the manager whose message takes exactly `total`
// octets (the response's contents filled to make it so).
Octets responseOfSize(int agent, int tid, size_t total) {
    Op rsp;
    rsp.appId = agent;
    rsp.tid = tid;
    rsp.mode = 3;
    // Length octets come and go as the contents grow: settle it by steps.
    rsp.contents.assign(total - 1024, 0xC3);
    for (int i = 0; i < 4; ++i) {
        const size_t around = pmdwire::operationReq(rsp).size() - rsp.contents.size();
        rsp.contents.assign(total - around, 0xC3);
    }
    // A value's last octet tells it was carried whole.
    rsp.contents.back() = 0x3C;
    return pmdwire::operationReq(rsp);
}

class Largest : public PmdTest {
protected:
    void SetUp() override {
        PmdTest::SetUp();
        start();
        manager_ = reg("big-manager", &m_);
        agent_ = reg("big-agent", &a_);
        ASSERT_GT(m_, 0);
        ASSERT_GT(a_, 0);
    }
    // A get from the manager answered by the agent with a message of
    // `total` octets: what the manager reads (empty when nothing comes).
    Octets answered(size_t total, bool* taken) {
        Op get;
        get.appId = m_;
        get.tid = ++tid_;
        get.toAppId = a_;
        ReadRsp ind;
        if (!manager_.send(pmdwire::operationReq(get)) || !agent_.read(&ind)) return {};
        // pmd may end the connection before the last octet is sent.
        *taken = agent_.send(responseOfSize(a_, ind.tid, total));
        return manager_.receive(120000);
    }

    Link manager_, agent_;
    int m_ = -1, a_ = -1, tid_ = 0;
};

TEST_F(Largest, A16MiBMessageIsTakenAndOneOctetMoreClosesOnlyItsConnection) {
    // The confirmation's envelope differs from the answer's by a few
    // octets: seen on one well below the limit.
    bool taken = false;
    Octets got = answered(kLargest - 4096, &taken);
    ReadRsp cnf;
    ASSERT_TRUE(!got.empty() && pmdwire::decode(got, &cnf)) << log();
    ASSERT_FALSE(cnf.error) << "an answer of 16 MiB less 4 KiB did not come through\n" << log();
    const long envelope = long(got.size()) - long(kLargest - 4096);
    ASSERT_LT(std::labs(envelope), 64);

    // The largest answer whose confirmation the manager's library reads
    // comes whole, and the agent's session goes on.
    got = answered(size_t(long(kLargest) - envelope), &taken);
    ASSERT_TRUE(!got.empty() && pmdwire::decode(got, &cnf)) << log();
    EXPECT_EQ(kLargest, got.size());
    EXPECT_EQ(tid_, cnf.tid);
    EXPECT_FALSE(cnf.error) << cnf.errorReason;
    ASSERT_FALSE(cnf.contents.empty());
    EXPECT_EQ(0xC3, cnf.contents.front());
    EXPECT_EQ(0x3C, cnf.contents.back());
    EXPECT_TRUE(roundTrip(manager_, m_, agent_, a_, 100)) << log();

    // An answer of 16 MiB itself is taken; when its confirmation would pass
    // the limit the manager hears at once that it will not come.
    got = answered(kLargest, &taken);
    EXPECT_TRUE(taken);
    ASSERT_TRUE(!got.empty() && pmdwire::decode(got, &cnf)) << log();
    EXPECT_EQ(tid_, cnf.tid);
    EXPECT_LE(got.size(), kLargest);
    if (envelope > 0) {
        EXPECT_TRUE(cnf.error);
        EXPECT_EQ(-1, cnf.errorReason);
    } else {
        EXPECT_FALSE(cnf.error);
    }
    EXPECT_TRUE(roundTrip(manager_, m_, agent_, a_, 101)) << log();

    // One octet more ends the agent's connection, and what it owed.
    got = answered(kLargest + 1, &taken);
    ASSERT_TRUE(!got.empty() && pmdwire::decode(got, &cnf)) << log();
    EXPECT_EQ(tid_, cnf.tid);
    EXPECT_TRUE(cnf.error);
    EXPECT_TRUE(agent_.closedWithin(20000)) << log();
    int other = -1;
    Link otherAgent = reg("other-agent", &other);
    EXPECT_TRUE(roundTrip(manager_, m_, otherAgent, other, 102)) << log();
}

}  // namespace
