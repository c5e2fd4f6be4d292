// The client routines against the running pmd: a session opened and
// closed, one message read whole, an event indication decoded into a buffer
// that grows from 2048 bytes, responses and error replies that reach the
// manager, and the end of the connection when pmd goes away.
#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

#include "qzeclient.h"
#include "svc_fixture.h"

namespace {

using svctest::Received;
using svctest::Vector;

// Holds one open session with pmd for each test: the bind, the receive handle and a mask with that
// handle in it. The handle serves both as the descriptor to wait on and as the source to read
// from.
class Client : public svctest::WithPmd {
protected:
    void SetUp() override {
        // Set before the base class starts, so that the processes launched from there inherit it.
        setenv("NLSPATH", "/nonexistent/%N", 1);
        svctest::WithPmd::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function; without this check the
        // session would be opened with no pmd behind it.
        if (HasFatalFailure()) return;
        // The run mode and the stack are globals that outlast a test. Mode 0 keeps the error
        // reporter from printing.
        ems_state = 0;
        magnet_stack = nullptr;
        ASSERT_EQ(ems_open_connection("client", "", &bind_, &rcv_), 0) << log();
        ems_fd_bit(EMS_FD_SET, &mask_, rcv_);
    }
    void TearDown() override {
        ems_fd_free(&mask_);
        svctest::WithPmd::TearDown();
    }
    // Waits for the next message and reads it.
    int next(QZcPDUCntl* c, unsigned char** msg, int* size) {
        int ready = -1;
        // A time-out also returns 0 but leaves the descriptor at -1, so both have to be checked.
        // The -1 returned here means that no message was read; any other value comes from
        // ems_read_message.
        if (ems_wait_input(&mask_, &ready, 30) != 0 || ready != rcv_) return -1;
        return ems_read_message(rcv_, c, msg, size);
    }
    int32_t bind_ = -1;
    QZcRcvHandle rcv_ = -1;
    ems_fdmask mask_{};
};

QZcOIdType kClass[] = {1, 2, 124, 360501, 3, 13};

TEST_F(Client, AnEventDecodedIntoAGrowingBufferAndAnswered) {
    // A manager that sends one confirmed event report with 6000 octets of
    // information to the client, then takes the response.
    svctest::Agent m = svctest::spawn("event-sender", [&](int32_t b, QZcRcvHandle sd) {
        QZcObjectClass oc{};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {6, kClass};
        QZcObjectInstance oi{};
        oi.t = QZC_OI_DN;
        QZcObject o{&oc, &oi};
        QZcEventType et{};
        et.t = QZC_LOCAL_FORM;
        et.u.localForm = 5;
        std::vector<unsigned char> bytes(6004, 'x');
        // Tag 04, then 82 for a length in two bytes, then 0x1770 = 6000. These 4 bytes and the
        // contents make the 6004 of the buffer.
        bytes[0] = 0x04, bytes[1] = 0x82, bytes[2] = 0x17, bytes[3] = 0x70;  // OCTET STRING of 6000
        QZcEventInfo info{1, static_cast<int32_t>(bytes.size()), bytes.data()};
        QZcAddress to = svctest::localTo(bind_);
        QZcGenTime t{};
        ems_current_time(&t);
        // The manager is a process of its own and can't report through the test's assertions, so
        // each step that fails ends it with a different status, read at the end of the test.
        if (ems_send_event_req(b, &o, &et, &t, &info, 1, &to) < 0) return 1;
        Received r = svctest::receive(sd);
        if (r.rc <= 0 || r.cntl.u.msg.fu_type != QZC_FU_EVENT || r.cntl.u.msg.primitive != QZC_PRIM_CONFIRMATION) return 2;
        std::vector<unsigned char> d(1 << 16);
        QZcObject* back = nullptr;
        QZcEventType* type = nullptr;
        QZcGenTime* when = nullptr;
        QZcEventResultInfo* reply = nullptr;
        QZcErrors* error = nullptr;
        unsigned char* buf = nullptr;
        int reason = 0;
        int rc = ems_decode_event_cnf(r.msg.data(), &r.cntl, &buf, &back, &type, &when, &reply, &error, &reason);
        // The local type 5 has to come back from the client, along with the time it took from
        // ems_current_time and without an error.
        bool good = rc == 0 && back && type && type->u.localForm == 5 && when && when->utc == 1 && !error;
        ems_free(&buf);
        return good ? 0 : 3;
    });
    ASSERT_GT(m.bind, 0) << log();
    QZcPDUCntl c{};
    unsigned char* msg = nullptr;
    int size = 0;
    ASSERT_EQ(next(&c, &msg, &size), 0);
    EXPECT_EQ(c.u.msg.fu_type, QZC_FU_EVENT);
    // More than the contents alone, so the message was read whole and not in part.
    EXPECT_GT(size, 6000);
    unsigned char* decode = nullptr;
    QZcObject* o = nullptr;
    QZcEventType* type = nullptr;
    QZcGenTime* when = nullptr;
    QZcEventInfo* info = nullptr;
    int mode = -1, reason = 0;
    // The buffer starts as null and is allocated by the routine. The results point into it and are
    // valid only until it is freed.
    ASSERT_EQ(ems_decode_event_ind(msg, &c, &decode, &o, &type, &when, &info, &mode, &reason), 0);
    EXPECT_EQ(mode, 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->len, 6004);
    // 2048 and 4096 were too small: the records lie in the 8192-byte buffer.
    auto* p = reinterpret_cast<unsigned char*>(info->ptr);
    EXPECT_TRUE(p >= decode && p + info->len <= decode + 8192);
    EXPECT_GT(malloc_usable_size(decode), 4096u);
    QZcGenTime now{};
    ems_current_time(&now);
    // Uses the object and the type that lie in the decode buffer, so it has to come before that
    // buffer is freed.
    ems_send_event_rsp(bind_, c.u.msg.req_id, 0, 0, o, type, &now, nullptr, nullptr);
    ems_free(&decode);
    ems_free(&msg);
    // ems_free also sets the caller's pointer to null.
    EXPECT_EQ(decode, nullptr);
    EXPECT_EQ(m.status(), 0) << log();
}

TEST_F(Client, ErrorRepliesFromReasons) {
    // The manager gets, deletes and creates; the client answers each with
    // an error built from a reason.
    svctest::Agent m = svctest::spawn("error-asker", [&](int32_t b, QZcRcvHandle sd) {
        QZcObjectClass oc{};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {6, kClass};
        QZcObjectInstance oi{};
        oi.t = QZC_OI_DN;
        QZcObject o{&oc, &oi};
        QZcAddress to = svctest::localTo(bind_);
        Vector v;
        v.add(22, &to);
        QZcRcvHandle h;
        int32_t st;
        // Both requests go out before a reply is read. The client answers in the order it reads
        // them, so the first reply is expected to be that of the get.
        if (QZcGetReq(b, &o, v.vv(), &h, &st) < 0) return 1;
        if (QZcDeleteReq(b, &o, v.vv(), &h, &st) < 0) return 2;
        // Error 10, the processing failure, is what reason 3 turns into; reason 1 keeps its own
        // number.
        const int want[] = {10, 1};
        for (int i = 0; i < 2; i++) {
            Received r = svctest::receive(sd);
            if (r.rc <= 0) return 3;
            std::vector<unsigned char> d(1 << 16);
            Vector cnf;
            cnf.add(8, nullptr).add(26, nullptr).add(7, nullptr).add(25, nullptr);
            int rc = r.cntl.u.msg.fu_type == QZC_FU_GET ? QZcGetCnf(r.msg.data(), &r.cntl, d.data(), 1 << 16, cnf.vv())
                                                        : QZcDeleteCnf(r.msg.data(), &r.cntl, d.data(), 1 << 16, cnf.vv());
            auto* e = cnf.at<QZcErrors>(8);
            // The status names the reply that was wrong: 10 for the get, 11 for the delete.
            if (rc < 0 || !e || e->t != want[i]) return 10 + i;
        }
        return 0;
    });
    ASSERT_GT(m.bind, 0) << log();
    for (int i = 0; i < 2; i++) {
        QZcPDUCntl c{};
        unsigned char* msg = nullptr;
        int size = 0;
        ASSERT_EQ(next(&c, &msg, &size), 0);
        if (c.u.msg.fu_type == QZC_FU_GET) {
            // A reason of no error number of its own is a processing failure.
            ems_send_error_rsp(bind_, c.u.msg.req_id, 0, 3);
        } else {
            // Error 1 carries the object instance, so the indication must be decoded first. The
            // get above needs only its request id.
            unsigned char* decode = nullptr;
            QZcObject* o = nullptr;
            QZcScope* scope = nullptr;
            int32_t* sync = nullptr;
            QZcFilter* filter = nullptr;
            QZcExternal* access = nullptr;
            int reason = 0;
            ASSERT_EQ(ems_decode_delete_ind(msg, &c, &decode, &o, &scope, &sync, &filter, &access, &reason), 0);
            // The object lies in the decode buffer, which is therefore freed only after the reply.
            ems_send_delete_rsp(bind_, c.u.msg.req_id, 1, 1, o);
            ems_free(&decode);
        }
        ems_free(&msg);
    }
    EXPECT_EQ(m.status(), 0) << log();
    // A reply kind that has no response sends nothing.
    EXPECT_EQ(ems_send_reply(bind_, 1, 7, nullptr), 0);
}

TEST_F(Client, TheEndOfTheConnectionIsReported) {
    // In mode 50 the reporter prints, which is what the captured output is checked for.
    ems_state = 50;
    qztest::stopProgram(pid_);
    // The process has ended, so the fixture must not keep its number for the clean-up.
    pid_ = -1;
    QZcPDUCntl c{};
    unsigned char* msg = nullptr;
    int size = 0;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    int rc = next(&c, &msg, &size);
    std::string out = testing::internal::GetCapturedStdout();
    // Put back before the checks, so that the later calls report quietly again.
    ems_state = 0;
    EXPECT_EQ(rc, QZE_MSG_TERMINATED) << out;
    // Nothing was allocated for the lost message, so there is nothing to free.
    EXPECT_EQ(msg, nullptr);
    EXPECT_NE(out.find("Cannot read Communications Services message.  (QZe 203)"), std::string::npos) << out;
    EXPECT_NE(out.find("A connection with the QZc API has been terminated.  (QZe 213)"), std::string::npos) << out;
    // With pmd gone, closing the session reports its own message number instead of 0.
    EXPECT_EQ(ems_close_connection(bind_), QZE_MSG_CLOSE);
}

}  // namespace
