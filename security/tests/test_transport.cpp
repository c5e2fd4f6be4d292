// The channel to the security daemon, driven against the scripted peer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secpeer.h"
#include "zrgss/zelta_session.h"
#include "zrstransport.h"

namespace {

using namespace secpeer;

const int kShowProfile = 2315;

class Transport : public PeerTest {
protected:
    void SetUp() override {
        installAliceAndDaemon();
        static ZRSLogInfo record;
        record = loginRecord("alice", "", "root", "station1");
        sec_loginfo = &record;
    }
};

// ---- security level ---------------------------------------------------------------------------------

TEST(SecurityLevel, OffIsBelievedOnlyFromRootBehindRootsDirectory) {
    struct Case {
        const char* what;
        int answered;
        uid_t peerUid;
        mode_t dirMode;
        int expected;
    } cases[] = {
        {"on from root", ZRS_SEC_ON, 0, 0755, ZRS_SEC_ON},
        {"off from root", ZRS_SEC_OFF, 0, 0755, ZRS_SEC_OFF},
        {"off from another user", ZRS_SEC_OFF, 65534, 0755, ZRS_SEC_ON},
        {"off behind a writable directory", ZRS_SEC_OFF, 0, 0777, ZRS_SEC_ON},
        {"off behind a group-writable directory", ZRS_SEC_OFF, 0, 0775, ZRS_SEC_ON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod("/usr/QZ/sockets", c.dirMode), 0);
        pid_t peer = startLevelPeer(c.answered, c.peerUid);
        ASSERT_GT(peer, 0);
        // The first answer is kept; a refused "off" leaves no connection, so a
        // request fails (5) instead of reaching an unchecked peer.
        int first = 0, again = 0, send = 0;
        int packed = inClient([] {
            int level = zrs_isSecOn();
            int kept = zrs_isSecOn() == level ? 1 : 0;
            int sent = zrs_secSendMsg("x", 1, kShowProfile, 1);
            return (level == ZRS_SEC_ON ? 1 : level == ZRS_SEC_OFF ? 2 : 3) | kept << 2 | (sent == 5) << 3;
        });
        first = packed & 3;
        again = (packed >> 2) & 1;
        send = (packed >> 3) & 1;
        EXPECT_EQ(first, c.expected == ZRS_SEC_ON ? 1 : 2);
        EXPECT_EQ(again, 1);
        // Believed "on" keeps the connection (a send without a context then
        // fails in the engine, not with 5); every other outcome has none.
        EXPECT_EQ(send, c.answered == ZRS_SEC_ON ? 0 : 1);
        EXPECT_EQ(reap(peer), 0);
    }
    chmod("/usr/QZ/sockets", 0755);
}

TEST(SecurityLevel, NoDaemonGives4AndNoRequestGetsThrough) {
    EXPECT_EQ(zrs_isSecOn(), 4);
    EXPECT_EQ(zrs_secSendMsg("x", 1, kShowProfile, 1), 5);
    int length = 0;
    char buf[8];
    EXPECT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 5);
}

// ---- context and sealed messages ------------------------------------------------------------------

TEST_F(Transport, ContextThenSealedRequestAndAnswer) {
    Script s;
    s.replySize = 40;
    startPeer(s);
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    const std::string request("alice\0Users\0", 12);
    ASSERT_EQ(zrs_secSendMsg(request.data(), static_cast<int>(request.size()), kShowProfile, 1), 0);
    char buf[64];
    int length = 0;
    ASSERT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), "abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
    ASSERT_EQ(zrs_secSendMsg("signed", 6, kShowProfile, 0), 0);
    ASSERT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 0);

    stopPeer();
    const std::vector<std::string> log = peerLog();
    ASSERT_EQ(log.size(), 4u) << qztest::readFile(kPeerLog);
    EXPECT_EQ(log[0], "context");
    // The announcement: login, client id, host, command, map flag; signed only.
    EXPECT_EQ(log[1].rfind("2320 conf=0 alice|root|station1|", 0), 0u) << log[1];
    EXPECT_EQ(log[1].substr(log[1].size() - 3), "|0|");
    // A request that asks for encryption is encrypted, not only signed.
    EXPECT_EQ(log[2], "2315 conf=1 alice|Users|");
    EXPECT_EQ(log[3], "2315 conf=0 signed");
}

TEST_F(Transport, AnswerMustFitTheBuffer) {
    Script s;
    s.replySize = 100;
    startPeer(s);
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    struct Case {
        int capacity;
        int status;
    } cases[] = {{101, 0}, {100, 0}, {99, 33}, {0, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        ASSERT_EQ(zrs_secSendMsg("q", 1, kShowProfile, 1), 0);
        std::vector<char> buf(static_cast<size_t>(c.capacity) + 1, '#');
        int length = -1;
        EXPECT_EQ(zrs_secRecvMsg(buf.data(), c.capacity, length, kShowProfile), c.status);
        EXPECT_EQ(length, c.status == 0 ? 100 : -1);
        // Nothing is written past the capacity.
        EXPECT_EQ(buf[static_cast<size_t>(c.capacity)], '#');
    }
}

TEST_F(Transport, UnansweredRequestTimesOutAndDropsTheConnection) {
    Script s;
    s.replySize = -1;
    startPeer(s);
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    zrs_setReplyTimeout(1);
    ASSERT_EQ(zrs_secSendMsg("q", 1, kShowProfile, 1), 0);
    char buf[16];
    int length = 0;
    EXPECT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 75);
    EXPECT_EQ(_sec, nullptr);
    EXPECT_EQ(zrs_secSendMsg("q", 1, kShowProfile, 1), 5);
    // The level stays what the daemon said; it is not asked again.
    EXPECT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
}

// The session key's end passes while the program runs: the next request
// makes a new context, once; a peer that will not make one gives 27.
TEST_F(Transport, ExpiredContextIsMadeAgainOncePerRequest) {
    struct Case {
        int maxContexts;
        int sendStatus;
        int contextsLogged;
    } cases[] = {{0, 0, 2}, {1, 27, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxContexts);
        unlink(kPeerLog);
        Script s;
        s.replySize = 5;
        s.maxContexts = c.maxContexts;
        startPeer(s);
        const int status = inClient([] {
            if (zrs_isSecOn() != ZRS_SEC_ON || zrs_initSecContext() != 0) return 100;
            client_context_handle->skey_expir_time = 1;
            const int sent = zrs_secSendMsg("q", 1, kShowProfile, 1);
            if (sent != 0) return sent;
            char buf[16];
            int length = 0;
            return zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile) == 0 && length == 5 ? 0 : 101;
        });
        EXPECT_EQ(status, c.sendStatus);
        EXPECT_EQ(reap(peer_), 0);
        peer_ = -1;
        int contexts = 0;
        for (const std::string& line : peerLog()) contexts += line == "context";
        EXPECT_EQ(contexts, c.contextsLogged) << qztest::readFile(kPeerLog);
    }
}

TEST_F(Transport, ContextWithoutLoginRecordIsNotAnnounced) {
    Script s;
    startPeer(s);
    sec_loginfo = nullptr;
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    // The context is made, but the failed announcement is reported.
    EXPECT_EQ(zrs_initSecContext(), 36);
}

}  // namespace
