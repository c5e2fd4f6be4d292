// Sessions in the X toolkit's loop. Input and timer registration need an
// application context but no display, so this runs the real toolkit loop
// without an X server.
// The test framework first: the toolkit's headers define macros (None,
// Bool) that would rename parts of it.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "qzsnmp_api.h"
#include "qztest.h"

namespace {

struct Silent {
    Silent() { fd = qztest::bindLoopback(SOCK_DGRAM, &port); }
    ~Silent() { close(fd); }
    int count() {
        int n = 0;
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && recv(fd, buf, sizeof buf, 0) >= 0) ++n;
        return n;
    }
    int fd;
    uint16_t port;
};

std::vector<int> gReasons;
void note(int reason, QZsnmpSession*, QZsnmpPdu* pdu, void*) {
    gReasons.push_back(reason);
    QZsnmpFreePdu(pdu);
}

QZsnmpPdu* getRequest() {
    static const ObjectID sysName[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    QZsnmpPdu* pdu = QZsnmpCreatePdu(QZSNMP_GET_REQ);
    QZsnmpAddNullVarBind(pdu, sysName, 9);
    return pdu;
}

class XtSession : public ::testing::Test {
protected:
    void SetUp() override {
        XtToolkitInitialize();
        app_ = XtCreateApplicationContext();
        gReasons.clear();
    }
    void TearDown() override { XtDestroyApplicationContext(app_); }
    XtAppContext app_ = nullptr;
};

TEST_F(XtSession, UnansweredRequestIsSentRetriesTimesThenTimesOut) {
    Silent agent;
    QZsnmpSession* s = QZsnmpXOpen(app_, "public", "127.0.0.1", 3, 1, -1, agent.port, note, nullptr);
    ASSERT_NE(nullptr, s) << QZsnmpErrno;
    int id = QZsnmpXSend(s, getRequest());
    ASSERT_GT(id, 0);
    while (gReasons.empty()) XtAppProcessEvent(app_, XtIMTimer | XtIMAlternateInput);
    EXPECT_EQ((std::vector<int>{QZSNMP_REASON_TIMEOUT}), gReasons);
    EXPECT_EQ(3, agent.count());
    EXPECT_EQ(id, QZsnmpNoRspID);
    QZsnmpInternalSession* isp = QZsnmpFindInternal(s);
    EXPECT_EQ(nullptr, isp->xinfo);
    EXPECT_EQ(nullptr, isp->requests);
    EXPECT_EQ(0, QZsnmpXClose(s));
}

TEST_F(XtSession, TrapsLeaveNoTimerRecordsBehind) {
    Silent sink;
    QZsnmpSession* s = QZsnmpXOpen(app_, "public", "127.0.0.1", 1, 1, -1, sink.port, note, nullptr);
    ASSERT_NE(nullptr, s);
    for (int i = 0; i < 50; ++i) {
        QZsnmpPdu* trap = QZsnmpCreatePdu(QZSNMP_TRAP);
        trap->generic_type = QZSNMP_TRAP_COLDSTART;
        trap->specific_type = 0;
        ASSERT_EQ(1, QZsnmpXSend(s, trap));
    }
    EXPECT_EQ(50, sink.count());
    EXPECT_EQ(nullptr, QZsnmpFindInternal(s)->xinfo);
    EXPECT_EQ(0, QZsnmpXClose(s));
}

TEST_F(XtSession, RefusedCalls) {
    EXPECT_EQ(nullptr, QZsnmpXOpen(app_, "public", "127.0.0.1", 1, 1, -1, 161, nullptr, nullptr));
    EXPECT_EQ(QZSNMPERR_NULL_CALLBACK, QZsnmpErrno);
    EXPECT_EQ(nullptr, Sessions);  // refused before any session was made
    EXPECT_EQ(nullptr, QZsnmpXTrapOpen(nullptr, note, nullptr));
    EXPECT_EQ(QZSNMPERR_NULL_CONTEXT, QZsnmpErrno);
    QZsnmpSession* plain = QZsnmpOpen("public", "127.0.0.1", 1, 1, -1, 161, note, nullptr);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(-1, QZsnmpXClose(plain));
    EXPECT_EQ(QZSNMPERR_BAD_SESSION, QZsnmpErrno);
    QZsnmpPdu* req = getRequest();
    EXPECT_EQ(-1, QZsnmpXSend(plain, req));
    QZsnmpFreePdu(req);  // refused, so still ours
    EXPECT_EQ(0, QZsnmpClose(plain));  // still open after the refused X close
}

}  // namespace
