// The Trapd classes' sending and the service monitor's receiving channel
// against a real trapd: numbers on the wire, refusals, and a trapd that goes
// away and comes back while the receiver waits.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "event_sender.h"
#include "qztest.h"
#include "trap_dispatch.h"
#include "trapd_process.h"
#include "trapd_receiver.h"

namespace {

using servmon::SenderFamily;

struct Received {
    int specific = 0;
    std::vector<std::string> texts;
};

class TrapdChannels : public ::testing::Test {
protected:
    void SetUp() override { startTrapd(); }
    void TearDown() override {
        for (event_infoEMS* e : {&receiver_, &sender_})
            if (e->sd > 0) close_event(e);
    }
    void startTrapd() { trapd_.start(); }
    void stopTrapd() { trapd_.stop(); }
    static Received receive(event_infoEMS& channel) {
        snmp_trap_infoEMS trap{};
        trap.clen = QZE_MAX_COMMUNITY;
        trap.elen = QZE_MAX_OID;
        trap.maxvars = QZE_MAX_VARS;
        std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
        Received r;
        if (recv_event(&channel, &trap, vars.data()) <= 0) return r;
        r.specific = trap.specific;
        for (int i = 1; i < trap.vars; ++i) r.texts.push_back(servmon::variableText(trap, vars.data(), i));
        return r;
    }

    TrapdProcess trapd_;
    event_infoEMS receiver_{};
    event_infoEMS sender_{};
};

TEST_F(TrapdChannels, EveryNameReachesAReceiverWithItsNumberAndTexts) {
    ASSERT_GT(open_event(&receiver_, servmon::kReceiveKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    ASSERT_GT(open_event(&sender_, servmon::kSendKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    struct Case {
        SenderFamily family;
        const char* name;
        int number;  // 0: refused, nothing sent
    } cases[] = {
        {SenderFamily::Sniffer, "SADD_EV", 58982417},        {SenderFamily::Sniffer, "SUP_EV", 58916975},
        {SenderFamily::Sniffer, "ATADD_EV", 0},              {SenderFamily::ServiceMonitor, "ATADD_EV", 58982422},
        {SenderFamily::ServiceMonitor, "ATDEL_EV", 58982423}, {SenderFamily::ServiceMonitor, "SUACK_EV", 58916979},
        {SenderFamily::ServiceMonitor, "NO_EV", 0},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int r = servmon::sendConsoleEvent(sender_, c.family, c.name, "node1", "a description", "1 2 3");
        std::string err = testing::internal::GetCapturedStderr();
        if (c.number == 0) {
            EXPECT_EQ(0, r) << c.name;
            EXPECT_EQ("Invalid parameter in request to send an event; not sending event to trapd.\n", err);
            continue;
        }
        EXPECT_EQ(0, r) << c.name;
        Received got = receive(receiver_);
        EXPECT_EQ(c.number, got.specific) << c.name;
        EXPECT_EQ((std::vector<std::string>{"node1", "a description", "1 2 3", "qzentrix"}), got.texts) << c.name;
    }
}

TEST_F(TrapdChannels, AMissingTextIsRefusedBeforeAnythingIsSent) {
    ASSERT_GT(open_event(&sender_, servmon::kSendKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    for (int missing = 0; missing < 3; ++missing) {
        const char* texts[3] = {"node1", "descr", "data"};
        texts[missing] = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, servmon::sendConsoleEvent(sender_, SenderFamily::ServiceMonitor, "SUP_EV", texts[0], texts[1],
                                               texts[2]));
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Invalid parameter"));
    }
}

TEST_F(TrapdChannels, UnreadBytesOnTheChannelRefuseASend) {
    // A channel that also receives: the event another program sends waits on it unread.
    ASSERT_GT(open_event(&sender_, 0, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    event_infoEMS other{};
    ASSERT_GT(open_event(&other, servmon::kSendKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    ASSERT_EQ(0, send_event(&other, 58916975, "n", "d", "x", "qzentrix"));
    close_event(&other);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            int waiting = 0;
            return ioctl(sender_.sd, FIONREAD, &waiting) == 0 && waiting > 0;
        },
        30000));
    EXPECT_EQ(-1, servmon::sendConsoleEvent(sender_, SenderFamily::Sniffer, "SUP_EV", "n", "d", "x"));
}

TEST_F(TrapdChannels, AReceiverFindsARestartedTrapdAgainOneAttemptPerWait) {
    servmon::Receiver r;
    ASSERT_TRUE(servmon::openTrapChannel(r));
    stopTrapd();
    // trapd's end closed: the wait sees the channel readable and the receive finds it gone.
    servmon::WaitOutcome w = servmon::waitReadable(r, 30);
    ASSERT_EQ(1, w.result);
    ASSERT_TRUE(w.trapReadable);
    ASSERT_EQ(0, receive(r.info).specific);

    testing::internal::CaptureStderr();
    servmon::trapChannelLost(r);
    servmon::retryTrapChannel(r);
    EXPECT_EQ(
        "The servmon daemon lost its connection to trapd; attempting to reconnect.\n"
        "The servmon daemon could not reconnect to trapd daemon; unable to receive traps.\n",
        testing::internal::GetCapturedStderr());
    EXPECT_EQ(-1, r.trapdFd);
    // Nothing left to watch: the wait just ends with its time.
    EXPECT_EQ(0, servmon::waitReadable(r, 1).result);

    startTrapd();
    testing::internal::CaptureStderr();
    servmon::retryTrapChannel(r);
    EXPECT_EQ("The servmon daemon just reconnected to trapd.\n", testing::internal::GetCapturedStderr());
    ASSERT_GT(r.trapdFd, 0);

    ASSERT_GT(open_event(&sender_, servmon::kSendKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    ASSERT_EQ(0, send_event(&sender_, 58916864, "node1", "d", "a 42", "qzentrix"));
    w = servmon::waitReadable(r, 30);
    ASSERT_EQ(1, w.result);
    EXPECT_TRUE(w.trapReadable);
    EXPECT_EQ(58916864, receive(r.info).specific);
    close_event(&r.info);
}

}  // namespace
