// The context handlers driven through the library's handler table by a
// forked daemon with users already logged on (the log-on handlers are not
// part of this table yet), and the library's client calls on the other end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qztest.h"
#include "secclient.h"
#include "sechandlers.h"
#include "secpeer.h"
#include "zrsdaemon.h"

namespace {

const char* kStateLog = "/tmp/handlers.log";

// Sessions on this station, as the daemon verifies a local peer: root's
// account (the test's) and the station's name.
ZRSLogInfo session(const char* login) {
    return secpeer::loginRecord(login, "", "root", zrsd_stationName().c_str());
}

// The daemon's side: alice and bob are logged on from this station; serves
// `connections` clients and logs the table after every request.
pid_t startHandlers(int connections) {
    secpeer::HandlerDaemon d;
    d.sessions = {session("alice"), session("bob")};
    d.connections = connections;
    d.served = [](int fd, int type) {
        ZRSConnectxn* e = zrs_findConnectxn(fd);
        char line[1024];
        snprintf(line, sizeof line, "%d entry=%d peer=%s user=%s name=%s pid=%d qzw=%d", type, e ? 1 : 0,
                 e ? e->getPeerName() : "-", e && e->getUserProfile() ? e->getUserProfile()->retrieveUserid() : "-",
                 e ? e->getProcessName() : "-", e ? e->getProcId() : 0, e ? e->getisQZwProc() : 0);
        secpeer::appendLine(kStateLog, line);
    };
    return secpeer::startHandlerDaemon(d);
}

std::string connectText(const char* login, const char* name, const char* qzw) {
    return std::string(login) + '\0' + "root" + '\0' + "station1" + '\0' + name + '\0' + qzw + '\0';
}

class Handlers : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installAliceAndDaemon();
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf"), 0);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n");
    }
};

TEST_F(Handlers, ProcessConnectBindsOnlyTheContextsOwnUser) {
    pid_t daemon = startHandlers(1);
    ASSERT_GT(daemon, 0);
    const std::string pidFile = "/tmp/client.pid";
    int rc = secpeer::inClient([&] {
        static ZRSLogInfo record = session("alice");
        sec_loginfo = &record;
        qztest::writeFile(pidFile, std::to_string(getpid()));
        if (zrs_isSecOn() != ZRS_SEC_ON) return 1;
        // The library's own announcement binds the channel to alice.
        if (zrs_initSecContext() != 0) return 2;
        // bob is logged on too, but alice's context cannot claim his session.
        if (secpeer::exchange(ZRS_MSG_SEC_PROCESS_CONNECT, connectText("bob", "spy", "0")) != std::string("36", 3))
            return 3;
        if (secpeer::exchange(ZRS_MSG_SEC_PROCESS_CONNECT, connectText("alice", "mapapp", "1")) !=
            std::string("0", 2))
            return 4;
        // Ending the context takes the entry away.
        if (zrs_deleteSecContext() != 0) return 5;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(secpeer::reap(daemon), 0);
    const std::string pid = qztest::readFile(pidFile);
    const std::vector<std::string> log = secpeer::fileLines(kStateLog);
    ASSERT_EQ(log.size(), 7u) << qztest::readFile(kStateLog);
    EXPECT_EQ(log[0], "2301 entry=0 peer=- user=- name=- pid=0 qzw=0");
    // One token per request: the entry comes with the exchange's last, and
    // knows whom the context authenticated.
    EXPECT_EQ(log[1], "2307 entry=0 peer=- user=- name=- pid=0 qzw=0");
    EXPECT_EQ(log[2], "2307 entry=1 peer=alice user=- name= pid=0 qzw=0");
    // The process id is the peer's own, as the socket reports it.
    EXPECT_EQ(log[3].rfind("2320 entry=1 peer=alice user=alice name=", 0), 0u) << log[3];
    EXPECT_NE(log[3].find(" pid=" + pid + " qzw=0"), std::string::npos) << log[3];
    EXPECT_EQ(log[4], log[3]);   // the refused claim changed nothing
    EXPECT_EQ(log[5], "2320 entry=1 peer=alice user=alice name=mapapp pid=" + pid + " qzw=1");
    EXPECT_EQ(log[6], "2310 entry=0 peer=- user=- name=- pid=0 qzw=0");
}

// The administrator's lock, unlock and reload, as plain requests from root on
// the local socket without a session, while security is on and alice and bob
// are logged on: none of them is taken (test_zrsd_query.cpp has the rule).
TEST_F(Handlers, LockUnlockReload) {
    pid_t daemon = startHandlers(1);
    ASSERT_GT(daemon, 0);
    {
        _MsgChannel ch;
        ASSERT_TRUE(ch.call(ZRS_SEC_SOCKET));
        const struct Case {
            const char* what;
            int code;   // -1: no code at all
            bool withRecord;
            int status;
        } cases[] = {
            {"lock while two users are on", ZRS_REFRESH_LOCK, true, 36},
            {"lock without the requester's record", ZRS_REFRESH_LOCK, false, 36},
            {"reload while on and not locked", ZRS_REFRESH_RELOAD, false, 36},
            {"unlock", ZRS_REFRESH_UNLOCK, false, 36},
            {"unknown code", 99, false, 36},
            {"no code", -1, false, 36},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            _APiMsg m(ZRS_MSG_SEC_REFRESH_CONTEXT);
            if (c.code >= 0) m.setParameter(c.code);
            if (c.withRecord) {
                m.setParameter("alice");
                m.setParameter("root");
                m.setParameter(zrsd_stationName().c_str());
            }
            ASSERT_GE(m.send(&ch), 0);
            _APiMsg r;
            ASSERT_GT(ch.waitForData(10000), 0);
            ASSERT_GE(r.receive(&ch), 0);
            int status = -1;
            EXPECT_EQ(r.id(), ZRS_MSG_SEC_REFRESH_CONTEXT);
            EXPECT_EQ(r.getFirstParameter(status), 0);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(r.parmCount(), 1);
        }
    }
    EXPECT_EQ(secpeer::reap(daemon), 0);
}

}  // namespace
