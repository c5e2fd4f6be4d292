// Sessions against a scripted peer on loopback: who may answer a request,
// what a silent agent gets (retransmissions with back-off, then the time-out
// callback), empty datagrams, request ids, and walks over agents that do not
// move forward.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qzsnmp_api.h"
#include "qztest.h"

namespace {

struct Udp {
    Udp() { fd = qztest::bindLoopback(SOCK_DGRAM, &port); }
    ~Udp() { close(fd); }
    // The next request, decoded; false after waitMs.
    bool receive(QZsnmpPdu* pdu, sockaddr_in* from, int waitMs = 5000) {
        *pdu = QZsnmpPdu{};
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        uint8_t buf[4096];
        socklen_t len = sizeof *from;
        ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(from), &len);
        return n > 0 && snmp_parse(nullptr, pdu, buf, int(n)) == 0;
    }
    void sendRaw(const sockaddr_in& to, const void* data, size_t n) {
        sendto(fd, data, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    int fd;
    uint16_t port;
};

// A response to request carrying one binding per (name, text) pair.
std::vector<uint8_t> response(const QZsnmpPdu& request, const std::vector<std::pair<std::vector<ObjectID>, std::string>>& vbs,
                              int32_t errorStatus = 0, int32_t errorIndex = 0) {
    QZsnmpPdu* rsp = QZsnmpCreatePdu(QZSNMP_GET_REQ);
    rsp->command = QZSNMP_GET_RSP;
    rsp->request_id = request.request_id;
    rsp->error_status = errorStatus;
    rsp->error_index = errorIndex;
    for (const auto& vb : vbs) {
        QZsnmpVal v;
        v.string = reinterpret_cast<uint8_t*>(const_cast<char*>(vb.second.data()));
        QZsnmpAddTypedVarBind(rsp, vb.first.data(), int(vb.first.size()), QZASN_OCTET_STR, &v, int(vb.second.size()));
    }
    static const char community[] = "public";
    rsp->community = static_cast<uint8_t*>(malloc(6));
    memcpy(rsp->community, community, 6);
    rsp->community_length = 6;
    std::vector<uint8_t> out(4096);
    int len = int(out.size());
    EXPECT_EQ(0, snmp_build(nullptr, rsp, out.data(), &len));
    out.resize(size_t(len));
    QZsnmpFreePdu(rsp);
    return out;
}

std::string firstValue(const QZsnmpPdu* pdu) {
    if (!pdu || !pdu->variables || pdu->variables->type != QZASN_OCTET_STR) return "";
    return std::string(reinterpret_cast<char*>(pdu->variables->val.string), pdu->variables->val_len);
}

// Answers every request it gets with script(request, from, agent socket)
// until stopped.
class Responder {
public:
    using Script = std::function<void(const QZsnmpPdu&, const sockaddr_in&, Udp&)>;
    explicit Responder(Script script) : script_(std::move(script)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                QZsnmpPdu req{};
                sockaddr_in from{};
                if (agent.receive(&req, &from, 50)) script_(req, from, agent);
                freeParts(&req);
            }
        });
    }
    ~Responder() {
        stop_ = true;
        thread_.join();
    }
    static void freeParts(QZsnmpPdu* pdu) {
        QZsnmpPdu* heap = static_cast<QZsnmpPdu*>(malloc(sizeof *pdu));
        *heap = *pdu;
        QZsnmpFreePdu(heap);
        *pdu = QZsnmpPdu{};
    }
    Udp agent;

private:
    Script script_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

QZsnmpSession* openTo(uint16_t port, int retries, int interval, QZsnmpCallback cb = nullptr, void* data = nullptr) {
    return QZsnmpOpen("public", "127.0.0.1", retries, interval, -1, port, cb, data);
}

QZsnmpPdu* getRequest() {
    static const ObjectID sysName[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    QZsnmpPdu* pdu = QZsnmpCreatePdu(QZSNMP_GET_REQ);
    QZsnmpAddNullVarBind(pdu, sysName, 9);
    return pdu;
}

TEST(SessionPeer, OnlyTheAgentsOwnAddressAndPortIsBelievedAndEmptyDatagramsAreDropped) {
    Udp impostor;
    Responder r([&](const QZsnmpPdu& req, const sockaddr_in& from, Udp& agent) {
        // Same address, other port, right request id: forged.
        std::vector<uint8_t> forged = response(req, {{{1, 3, 6, 1, 2, 1, 1, 5, 0}, "forged"}});
        impostor.sendRaw(from, forged.data(), forged.size());
        // An empty datagram from the agent's port stays at the head of the
        // socket unless the session reads it.
        agent.sendRaw(from, "", 0);
        std::vector<uint8_t> genuine = response(req, {{{1, 3, 6, 1, 2, 1, 1, 5, 0}, "genuine"}});
        agent.sendRaw(from, genuine.data(), genuine.size());
    });
    QZsnmpSession* s = openTo(r.agent.port, 0, 30);
    ASSERT_NE(nullptr, s) << QZsnmpErrno;
    QZsnmpPdu* rsp = QZsnmpBlockingSend(s, getRequest());
    ASSERT_NE(nullptr, rsp) << "error " << QZsnmpErrno;
    EXPECT_EQ("genuine", firstValue(rsp));
    EXPECT_EQ(r.agent.port, ntohs(rsp->address.sin_port));
    QZsnmpFreePdu(rsp);
    // Nothing is left waiting on the session's socket to spin a select loop.
    pollfd p{s->sock_fd, POLLIN, 0};
    EXPECT_EQ(0, poll(&p, 1, 100));
    EXPECT_EQ(0, QZsnmpClose(s));
}

TEST(SessionPeer, RequestIdsCannotBeForetold) {
    Udp silent;
    QZsnmpSession* s = openTo(silent.port, 0, 600, [](int, QZsnmpSession*, QZsnmpPdu* p, void*) { QZsnmpFreePdu(p); });
    ASSERT_NE(nullptr, s);
    std::vector<long long> ids;
    for (int i = 0; i < 64; ++i) ids.push_back(QZsnmpSend(s, getRequest()));
    std::set<long long> distinct(ids.begin(), ids.end());
    EXPECT_EQ(ids.size(), distinct.size());
    // A counter (from whatever seed) is given away by its constant step.
    std::set<long long> steps;
    for (size_t i = 1; i < ids.size(); ++i) steps.insert(ids[i] - ids[i - 1]);
    EXPECT_GT(steps.size(), ids.size() / 2);
    for (long long id : ids) EXPECT_GT(id, 1);
    EXPECT_EQ(0, QZsnmpClose(s));
}

struct Calls {
    std::vector<int> reasons;
    std::vector<bool> nullPdu;
};

void record(int reason, QZsnmpSession*, QZsnmpPdu* pdu, void* data) {
    auto* c = static_cast<Calls*>(data);
    c->reasons.push_back(reason);
    c->nullPdu.push_back(pdu == nullptr);
    QZsnmpFreePdu(pdu);
}

// Every datagram waiting on the silent agent's socket: the request ids.
std::vector<int> drain(Udp& u) {
    std::vector<int> ids;
    QZsnmpPdu pdu;
    sockaddr_in from{};
    while (u.receive(&pdu, &from, 0)) {
        ids.push_back(pdu.request_id);
        Responder::freeParts(&pdu);
    }
    return ids;
}

// The back-off schedule, driven by the clock of the requests themselves
// (each step makes the request due at once), so the test asserts the order
// and the count of transmissions, not the speed of the machine.
TEST(SessionTimeout, SilentAgentGetsBackedOffRetransmissionsThenTheTimeOutCallback) {
    struct Case {
        int interval, retries;
        std::vector<unsigned long> intervals;  // after each retransmission
        std::vector<unsigned long> ceilings;
    } cases[] = {
        {20, 3, {40, 80, 160}, {0, 80, 80}},
        {20, 5, {40, 80, 160, 240, 320}, {0, 80, 80, 80, 80}},
        {7, 4, {14, 28, 56, 112}, {0, 0, 56, 56}},
        {10, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + " retries " + std::to_string(c.retries));
        Udp silent;
        Calls calls;
        QZsnmpSession* s = openTo(silent.port, c.retries, c.interval, record, &calls);
        ASSERT_NE(nullptr, s);
        QZsnmpInternalSession* isp = QZsnmpFindInternal(s);
        int id = QZsnmpSend(s, getRequest());
        ASSERT_GT(id, 0);
        ASSERT_NE(nullptr, isp->requests);
        EXPECT_EQ((std::vector<int>{id}), drain(silent));
        for (size_t step = 0; step < c.intervals.size(); ++step) {
            QZsnmpRequestList* req = isp->requests;
            ASSERT_NE(nullptr, req);
            req->expire = timeval{0, 0};
            QZsnmpDoRetry();
            EXPECT_TRUE(calls.reasons.empty());
            EXPECT_EQ((std::vector<int>{id}), drain(silent)) << "retransmission " << step + 1;
            EXPECT_EQ(int(step) + 2, req->retries);
            EXPECT_EQ(c.intervals[step], req->interval);
            EXPECT_EQ(c.ceilings[step], req->ceiling);
            long long waited = (req->expire.tv_sec - req->time.tv_sec) * 1000000LL + (req->expire.tv_usec - req->time.tv_usec);
            EXPECT_EQ(static_cast<long long>(c.intervals[step]) * 100000LL, waited);
        }
        isp->requests->expire = timeval{0, 0};
        QZsnmpDoRetry();
        EXPECT_TRUE(drain(silent).empty()) << "sent once more than retries + 1";
        EXPECT_EQ((std::vector<int>{QZSNMP_REASON_TIMEOUT}), calls.reasons);
        EXPECT_EQ((std::vector<bool>{true}), calls.nullPdu);
        EXPECT_EQ(id, QZsnmpNoRspID);
        EXPECT_EQ(nullptr, isp->requests);
        EXPECT_EQ(0, QZsnmpClose(s));
    }
}

// The same through a real select loop on a dead port: retries + 1 sends of
// one request, then the time-out reason, once.
TEST(SessionTimeout, DeadPortThroughTheSelectLoop) {
    Udp silent;
    Calls calls;
    QZsnmpSession* s = openTo(silent.port, 2, 1, record, &calls);
    ASSERT_NE(nullptr, s);
    int id = QZsnmpSend(s, getRequest());
    ASSERT_GT(id, 0);
    for (int spins = 0; calls.reasons.empty() && spins < 1000; ++spins) {
        fd_set fds;
        FD_ZERO(&fds);
        timeval tv;
        int n = QZsnmpGetRetryInfo(&fds, &tv);
        int r = select(n, &fds, nullptr, nullptr, &tv);
        if (r > 0) QZsnmpRead(&fds);
        if (r == 0) QZsnmpDoRetry();
    }
    EXPECT_EQ((std::vector<int>{QZSNMP_REASON_TIMEOUT}), calls.reasons);
    EXPECT_EQ((std::vector<int>{id, id, id}), drain(silent));
    EXPECT_EQ(0, QZsnmpClose(s));
}

// A blocking send waits on its own socket when its session is the only one,
// and on every session otherwise; either way a silent agent gets the
// request retries + 1 times and the call ends with the time-out, also when
// the program made the socket non-blocking (the wait must not spin nor end
// early then).
TEST(SessionTimeout, BlockingSendTimesOutAloneBesideOthersAndOnANonBlockingSocket) {
    enum Kind { Alone, BesideAnother, NonBlocking };
    for (Kind kind : {Alone, BesideAnother, NonBlocking}) {
        SCOPED_TRACE(kind == Alone ? "alone" : kind == BesideAnother ? "beside another session" : "non-blocking");
        Udp silent, other;
        QZsnmpSession* s = openTo(silent.port, 1, 1);
        ASSERT_NE(nullptr, s);
        QZsnmpSession* second = kind == BesideAnother ? openTo(other.port, 0, 10) : nullptr;
        if (kind == NonBlocking) fcntl(s->sock_fd, F_SETFL, fcntl(s->sock_fd, F_GETFL) | O_NONBLOCK);
        EXPECT_EQ(nullptr, QZsnmpBlockingSend(s, getRequest()));
        EXPECT_EQ(QZSNMPERR_TIMEOUT, QZsnmpErrno);
        std::vector<int> ids = drain(silent);
        ASSERT_EQ(2u, ids.size()) << "one transmission and one retry";
        EXPECT_EQ(ids[0], ids[1]);
        if (second) {
            EXPECT_EQ(0, QZsnmpClose(second));
        }
        EXPECT_EQ(0, QZsnmpClose(s));
    }
}

int countRow(QZsnmpVarBind*, int, void* arg) {
    ++*static_cast<int*>(arg);
    return 0;
}

TEST(SessionWalk, EndsWhenTheAgentRepeatsOrGoesBackwards) {
    // Two good rows, then an answer that does not move past the name asked.
    struct Case {
        const char* what;
        std::function<ObjectID(ObjectID asked)> third;
    } cases[] = {
        {"repeats", [](ObjectID asked) { return asked; }},
        {"goes backwards", [](ObjectID asked) { return asked - 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> served{0};
        Responder r([&](const QZsnmpPdu& req, const sockaddr_in& from, Udp& agent) {
            std::vector<ObjectID> asked(req.variables->oid, req.variables->oid + req.variables->oid_length);
            std::vector<ObjectID> next = asked;
            int n = ++served;
            if (asked.size() == 10) {  // the column itself: first row
                next.push_back(1);
            } else if (n <= 2) {
                next.back() += 1;
            } else {
                next.back() = c.third(asked.back());
            }
            std::vector<uint8_t> out = response(req, {{next, "row"}});
            agent.sendRaw(from, out.data(), out.size());
        });
        QZsnmpSession* s = openTo(r.agent.port, 1, 10);
        ASSERT_NE(nullptr, s);
        static const ObjectID base[] = {1, 3, 6, 1, 4, 1, 99, 50, 1};
        static const ObjectID column[] = {2};
        int rows = 0;
        EXPECT_EQ(2, QZsnmpGetTable(s, base, 9, column, 1, countRow, &rows));
        EXPECT_EQ(2, rows);
        EXPECT_EQ(3, served.load());
        EXPECT_EQ(0, QZsnmpClose(s));
    }
}

TEST(SessionApi, PduConstructionLimits) {
    std::vector<ObjectID> oid(513, 1);
    QZsnmpPdu* pdu = QZsnmpCreatePdu(QZSNMP_GET_REQ);
    EXPECT_EQ(nullptr, QZsnmpAddNullVarBind(pdu, oid.data(), 513));
    EXPECT_EQ(QZSNMPERR_BAD_OID_LEN, QZsnmpErrno);
    EXPECT_NE(nullptr, QZsnmpAddNullVarBind(pdu, oid.data(), 512));
    QZsnmpVal v;
    v.string = nullptr;
    QZsnmpVarBind* empty = QZsnmpAddTypedVarBind(pdu, oid.data(), 3, QZASN_OCTET_STR, &v, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->val.string);
    EXPECT_EQ(nullptr, QZsnmpAddTypedVarBind(pdu, oid.data(), 3, 0x46, &v, 0));
    EXPECT_EQ(QZSNMPERR_BAD_VAL_TYPE, QZsnmpErrno);
    QZsnmpPdu* copy = QZsnmpCopyPdu(pdu);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(512u, copy->variables->oid_length);
    EXPECT_NE(pdu->variables->oid, copy->variables->oid);
    QZsnmpFreePdu(copy);
    QZsnmpFreePdu(pdu);
    EXPECT_EQ(nullptr, QZsnmpCreatePdu(QZSNMP_GET_RSP));
    EXPECT_EQ(QZSNMPERR_BAD_PDU_TYPE, QZsnmpErrno);
    EXPECT_EQ(-1, QZsnmpClose(reinterpret_cast<QZsnmpSession*>(&oid)));
    EXPECT_EQ(QZSNMPERR_BAD_SESSION, QZsnmpErrno);
}

}  // namespace
