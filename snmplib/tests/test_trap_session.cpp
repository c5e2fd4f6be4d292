// Trap sessions: traps from Debian's snmptrap through our trapd to a trap
// session intact; the lost stream; and a stream that delivers records in
// pieces or corrupt, from a stand-in for the daemon.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdlib>

#include "qzsnmp_api.h"
#include "trapd_fixture.h"

namespace {

// Owns the PDUs that keep stores. The two vectors do not run in parallel, since a callback without
// a PDU adds only a reason. Its address is the session's callback data, so it must outlive the
// session.
struct Received {
    std::vector<int> reasons;
    std::vector<QZsnmpPdu*> pdus;
    ~Received() {
        for (QZsnmpPdu* p : pdus) QZsnmpFreePdu(p);
    }
};

// Takes over the PDU instead of freeing it, so that tests can look at it after the callback has
// returned.
void keep(int reason, QZsnmpSession*, QZsnmpPdu* pdu, void* data) {
    auto* r = static_cast<Received*>(data);
    r->reasons.push_back(reason);
    if (pdu) r->pdus.push_back(pdu);
}

// One round of the program's select loop.
void dispatchOnce(int waitMs) {
    fd_set fds;
    FD_ZERO(&fds);
    timeval tv;
    int n = QZsnmpGetRetryInfo(&fds, &tv);
    // The library's own timeout is replaced so that a round waits no longer than the test asks:
    // 1500 ms becomes 1 s and 500000 microseconds.
    tv.tv_sec = waitMs / 1000;
    tv.tv_usec = (waitMs % 1000) * 1000;
    if (select(n, &fds, nullptr, nullptr, &tv) > 0) QZsnmpRead(&fds);
}

// Here calls is the total since r was last cleared, not the number still to come: after one trap,
// waiting for 3 means two more. More may have arrived by the time it returns.
bool dispatchUntil(const Received& r, size_t calls, int timeoutMs = 20000) {
    return qztest::eventually(
        [&] {
            dispatchOnce(20);
            return r.reasons.size() >= calls;
        },
        timeoutMs);
}

std::vector<ObjectID> oidOf(const ObjectID* o, uint32_t n) { return std::vector<ObjectID>(o, o + n); }

TEST_F(TrapdTest, TrapFromSnmptrapReachesATrapSessionIntact) {
    startTrapd();
    Received got;
    QZsnmpSession* s = QZsnmpTrapOpen(keep, &got);
    ASSERT_NE(nullptr, s) << "error " << QZsnmpErrno;
    EXPECT_EQ(QZSNMP_SESS_TRAPS, s->session_flags);
    // trapd forwards to the sessions it has accepted: wait until it has ours.
    ASSERT_TRUE(qztest::waitForUnixAccepted(QZ_TRAPD_SOCKET, 20000));
    // After the address come the enterprise, agent, generic number, specific number and uptime,
    // then the bindings as triples of name, type letter and value.
    qztest::RunResult r = qztest::runProgram(
        {"/usr/bin/snmptrap", "-v1", "-c", "qz-traps", "127.0.0.1:" + std::to_string(udpPort_),
         ".1.3.6.1.4.1.99.77", "10.1.2.3", "6", "17", "12345",
         ".1.3.6.1.4.1.99.77.1", "i", "-42", ".1.3.6.1.4.1.99.77.2", "s", "hello trap",
         ".1.3.6.1.4.1.99.77.3", "a", "192.168.1.9", ".1.3.6.1.4.1.99.77.4", "o", ".1.3.6.1.2.1.1",
         ".1.3.6.1.4.1.99.77.5", "c", "4000000000", ".1.3.6.1.4.1.99.77.6", "u", "88",
         ".1.3.6.1.4.1.99.77.7", "t", "999", ".1.3.6.1.4.1.99.77.8", "x", "00FF10"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    ASSERT_TRUE(dispatchUntil(got, 1));
    ASSERT_EQ((std::vector<int>{QZSNMP_TRAP}), got.reasons);
    const QZsnmpPdu* t = got.pdus[0];
    EXPECT_EQ(QZSNMP_TRAP, t->command);
    EXPECT_EQ((std::vector<ObjectID>{1, 3, 6, 1, 4, 1, 99, 77}), oidOf(t->enterprise, t->enterprise_length));
    EXPECT_EQ(inet_addr("10.1.2.3"), t->agent_addr);
    EXPECT_EQ(inet_addr("10.1.2.3"), t->address.sin_addr.s_addr);  // a stream names no sender
    EXPECT_EQ(6, t->generic_type);
    EXPECT_EQ(17, t->specific_type);
    EXPECT_EQ(12345u, t->time);
    EXPECT_EQ("qz-traps", std::string(reinterpret_cast<char*>(t->community), t->community_length));
    std::vector<const QZsnmpVarBind*> v;
    for (const QZsnmpVarBind* b = t->variables; b; b = b->next_variable) v.push_back(b);
    ASSERT_EQ(8u, v.size());
    // The bindings were sent with last arcs 1 to 8, so this checks their order as well as their
    // names.
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ((std::vector<ObjectID>{1, 3, 6, 1, 4, 1, 99, 77, ObjectID(i + 1)}), oidOf(v[i]->oid, v[i]->oid_length));
    EXPECT_EQ(QZASN_INTEGER, v[0]->type);
    EXPECT_EQ(-42, *v[0]->val.integer);
    EXPECT_EQ(QZASN_OCTET_STR, v[1]->type);
    EXPECT_EQ("hello trap", std::string(reinterpret_cast<char*>(v[1]->val.string), v[1]->val_len));
    EXPECT_EQ(QZASN_IPADDRESS, v[2]->type);
    EXPECT_EQ(0, memcmp(v[2]->val.string, "\xC0\xA8\x01\x09", 4));
    EXPECT_EQ(QZASN_OBJECT_ID, v[3]->type);
    EXPECT_EQ((std::vector<ObjectID>{1, 3, 6, 1, 2, 1, 1}), oidOf(v[3]->val.objid, v[3]->val_len));
    EXPECT_EQ(QZASN_COUNTER, v[4]->type);
    // 4000000000 does not fit a signed 32-bit integer, so the comparison is made on the unsigned
    // value.
    EXPECT_EQ(4000000000u, static_cast<uint32_t>(*v[4]->val.integer));
    EXPECT_EQ(QZASN_GAUGE, v[5]->type);
    EXPECT_EQ(88, *v[5]->val.integer);
    EXPECT_EQ(QZASN_TIMETICKS, v[6]->type);
    EXPECT_EQ(999, *v[6]->val.integer);
    EXPECT_EQ(QZASN_OCTET_STR, v[7]->type);
    // The length is given because the first byte is zero, and a plain C string would end there.
    EXPECT_EQ(std::string("\x00\xFF\x10", 3), std::string(reinterpret_cast<char*>(v[7]->val.string), v[7]->val_len));

    // The daemon goes away: the session hears of it, on every read.
    ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
    pid_ = -1;
    // Three calls in all: the trap, then the loss reported twice.
    ASSERT_TRUE(dispatchUntil(got, 3));
    EXPECT_EQ(QZSNMP_REASON_LOST_TRAPD, got.reasons[1]);
    EXPECT_EQ(QZSNMP_REASON_LOST_TRAPD, got.reasons[2]);
    EXPECT_EQ(1u, got.pdus.size());  // the lost stream comes with no PDU
    EXPECT_EQ(0, QZsnmpClose(s));
}

// Stands in for trapd on its socket, so the test chooses how the stream is cut.
class FakeTrapd : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/sockets", 0755);
        // bind on a Unix socket fails if the path already exists, as it does when an earlier test
        // has left its socket file.
        unlink(QZ_TRAPD_SOCKET);
        listen_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        strcpy(sa.sun_path, QZ_TRAPD_SOCKET);
        ASSERT_EQ(0, bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        ASSERT_EQ(0, listen(listen_, 4));
        // Everything runs in one thread. The socket already listens, so the session's connect
        // completes in the backlog, and accept can pick it up afterwards.
        session_ = QZsnmpTrapOpen(keep, &got_);
        ASSERT_NE(nullptr, session_) << QZsnmpErrno;
        conn_ = accept(listen_, nullptr, nullptr);
        ASSERT_GE(conn_, 0);
    }
    void TearDown() override {
        if (session_) {
            EXPECT_EQ(0, QZsnmpClose(session_));
        }
        // conn_ is still -1 if SetUp stopped before accept.
        if (conn_ >= 0) close(conn_);
        close(listen_);
    }
    // A record of a trap whose specific number tells it apart.
    static std::string record(int specific, int32_t lenOverride = 0, uint32_t src = 0, int32_t pid = 0) {
        static const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 99, 88};
        static const ObjectID name[] = {1, 3, 6, 1, 4, 1, 99, 88, 1};
        // The value follows from the specific number, so a test can tell that a trap arrived with
        // its own binding: trap 3 carries 30.
        int32_t value = specific * 10;
        uint8_t msg[512];
        // Holds the buffer's size going in and the message's length coming out.
        int len = sizeof msg;
        EXPECT_GT(snmp_build_trap(msg, &len, ent, 8, inet_addr("10.9.8.7"), 6, specific, 4242, name, 9,
                                  QZASN_INTEGER, 1, &value),
                  0);
        trap_headerEMS h{};
        // Only the header's length is overridden; the message is still appended at its real size.
        // 0 stands for no override, so a header length of 0 cannot be asked for.
        h.len = lenOverride ? lenOverride : len;
        h.src = src;
        h.pid = pid;
        h.status = QZ_TRAPSTREAM_TRAP;
        h.target = QZ_TRAPSTREAM_NO_CATEGORY;
        return std::string(reinterpret_cast<char*>(&h), sizeof h) + std::string(reinterpret_cast<char*>(msg), size_t(len));
    }
    void write(const std::string& bytes) { ASSERT_EQ(ssize_t(bytes.size()), ::write(conn_, bytes.data(), bytes.size())); }
    // Ten rounds of up to 10 ms give a wrong delivery time to show itself before a test asserts
    // that nothing more came.
    void settle() {
        for (int i = 0; i < 10; ++i) dispatchOnce(10);
    }

    int listen_ = -1, conn_ = -1;
    Received got_;
    QZsnmpSession* session_ = nullptr;
};

TEST_F(FakeTrapd, RecordsArrivingInPiecesAreKeptUntilWhole) {
    std::string a = record(1), b = record(2), c = record(3);
    // Cut inside the header, inside the message, and between records.
    write(a.substr(0, 10));
    settle();
    // Bytes 10 to 29; the first write sent 0 to 9 and the next one goes on from 30.
    write(a.substr(10, 20));
    settle();
    EXPECT_TRUE(got_.reasons.empty());
    // One write finishes the first record, carries the second whole and starts the third, so two
    // traps must come out and five bytes must wait.
    write(a.substr(30) + b + c.substr(0, 5));
    ASSERT_TRUE(dispatchUntil(got_, 2, 5000));
    settle();
    // The third record is still incomplete, so a third call here would mean that it was delivered
    // too early.
    EXPECT_EQ(2u, got_.reasons.size());
    write(c.substr(5));
    ASSERT_TRUE(dispatchUntil(got_, 3, 5000));
    ASSERT_EQ((std::vector<int>{QZSNMP_TRAP, QZSNMP_TRAP, QZSNMP_TRAP}), got_.reasons);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i + 1, got_.pdus[size_t(i)]->specific_type);
        EXPECT_EQ((i + 1) * 10, *got_.pdus[size_t(i)]->variables->val.integer);
    }
}

// Each trap's sender is what the daemon's record says, whatever agent the
// trap names (10.9.8.7 in every one here).
TEST_F(FakeTrapd, TheSenderOfATrapIsTheDaemonsWordNotTheAgentItNames) {
    struct Case {
        const char* what;
        uint32_t src;
        int32_t pid;
        bool told;
        const char* sender;
    } cases[] = {
        {"a trap from the network", inet_addr("10.99.1.2"), 0, true, "10.99.1.2"},
        {"an event of a local process", 14, 4321, true, "127.0.0.1"},
        {"a record that names no sender", 0, 0, false, ""},
    };
    int specific = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(record(++specific, 0, c.src, c.pid));
        QZsnmpPdu* pdu = nullptr;
        // Reads with QZsnmpRecv instead of the select loop, so keep is not called and the PDU is
        // freed here. A null result just means another round until the time is up.
        ASSERT_TRUE(qztest::eventually([&] {
            pollfd p{session_->sock_fd, POLLIN, 0};
            if (poll(&p, 1, 20) == 1) pdu = QZsnmpRecv(session_);
            return pdu != nullptr;
        }, 5000));
        EXPECT_EQ(specific, pdu->specific_type);
        QZsnmpFreePdu(pdu);
        sockaddr_in from{};
        // Asked after the PDU is freed, so the answer has to come from the session. In the second
        // case the pid is set, and src 14 is not reported as an address: the sender is the
        // loopback address.
        ASSERT_EQ(c.told, QZsnmpTrapSender(session_, &from));
        if (c.told) {
            EXPECT_STREQ(c.sender, inet_ntoa(from.sin_addr));
        }
    }
}

TEST_F(FakeTrapd, ACorruptRecordLengthDropsTheStream) {
    // One length just above the maximum and one below zero, to try both ends of the range.
    for (int32_t bad : {QZ_TRAPSTREAM_MAX_MESSAGE + 1, -5}) {
        SCOPED_TRACE(bad);
        // An intact record goes first to show that the stream worked until the bad header.
        write(record(1));
        ASSERT_TRUE(dispatchUntil(got_, 1, 5000));
        // Whatever follows a header that cannot be right is not believed.
        write(record(2, bad) + record(3));
        ASSERT_TRUE(dispatchUntil(got_, 2, 5000));
        // Two records followed the first, yet the only further call is the loss: neither the one
        // with the bad length nor the intact one behind it is delivered.
        EXPECT_EQ((std::vector<int>{QZSNMP_TRAP, QZSNMP_REASON_LOST_TRAPD}), got_.reasons);
        EXPECT_EQ(1u, got_.pdus.size());
        // A new session starts a clean stream.
        EXPECT_EQ(0, QZsnmpClose(session_));
        close(conn_);
        for (QZsnmpPdu* p : got_.pdus) QZsnmpFreePdu(p);
        // The PDUs were just freed by hand, so the pointers must go, or the destructor of Received
        // would free them again.
        got_.pdus.clear();
        got_.reasons.clear();
        session_ = QZsnmpTrapOpen(keep, &got_);
        ASSERT_NE(nullptr, session_);
        // The listening socket stayed open, so the new session's connection already waits in its
        // backlog. The last pair of session and connection is left for TearDown to close.
        conn_ = accept(listen_, nullptr, nullptr);
    }
}

}  // namespace
