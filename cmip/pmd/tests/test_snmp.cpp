// SNMP through pmd: a PDU with an IP destination relayed by UDP to Debian's
// snmpd and its answer brought back under the sender's request-id; a silent
// port gives reason -1 after the time-out and its one retry; a scripted
// agent's answer is taken in BER's indefinite lengths and only in the
// request's version; net-snmp's tools on the raw ports reach the raw
// registrations.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pmd_fixture.h"
#include "qztest.h"
#include "require.h"
#include "snmpd_fixture.h"
#include "snmpwire.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;
using pmdwire::Octets;
using pmdwire::Op;
using pmdwire::ReadRsp;

// get-request, request-id 4242, sysDescr.0.
const Octets kGetSysDescr = {0xA0, 0x1A, 0x02, 0x02, 0x10, 0x92, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E,
                             0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};

// The PDU is the same in each request, so 4242 is the sender's request-id throughout and only the
// tid tells requests apart. The port comes in host order and is turned here. Version 0 is SNMPv1
// on the wire; a test that wants SNMPv2c overwrites it with 1.
Op snmpTo(int from, int tid, uint16_t port, const std::string& community) {
    Op o;
    o.appId = from;
    o.tid = tid;
    o.toIp = true;
    o.ip = inet_addr("127.0.0.1");
    o.port = htons(port);
    o.peitype = 2;
    o.snmp = true;
    o.snmpVersion = 0;
    o.community = community;
    o.contents = kGetSysDescr;
    return o;
}

// Reads the id by way of the function that replaces it: a copy with id 0 is made and thrown away,
// and the id it displaced is the result. A PDU that cannot be parsed gives -1.
int32_t requestIdOf(const Octets& pdu) {
    Octets ignored;
    int32_t id = -1;
    return pmd::snmpSetRequestId(pdu, 0, &ignored, &id) ? id : -1;
}

class Snmp : public PmdTest {};

TEST_F(Snmp, GetToAnAddressReachesSnmpdAndComesBackUnderTheSendersId) {
    qzsnmptest::TestAgent agent;
    std::string why;
    ASSERT_TRUE(agent.start(&why)) << why;
    start();
    int m = -1;
    Link lm = reg("snmp-manager", &m);
    // Two ids travel with the request: tid 61 between manager and pmd, and request-id 4242 inside
    // the PDU. Both have to come back unchanged, whatever id was used towards snmpd.
    ASSERT_TRUE(lm.send(pmdwire::operationReq(snmpTo(m, 61, agent.port(), qzsnmptest::TestAgent::kReadCommunity))));
    ReadRsp r;
    ASSERT_TRUE(lm.read(&r)) << log() << agent.log();
    EXPECT_FALSE(r.error) << r.errorReason;
    EXPECT_EQ(4, r.mode);
    EXPECT_EQ(61, r.tid);
    EXPECT_EQ(2, r.peitype);
    EXPECT_EQ(0x4000, r.sourceKind);
    EXPECT_EQ(inet_addr("127.0.0.1"), r.sourceIp);
    // Ports stay in network order in both directions, so the expected value is turned and not the
    // received one.
    EXPECT_EQ(htons(agent.port()), r.sourcePort);
    EXPECT_TRUE(r.snmp);
    EXPECT_EQ(qzsnmptest::TestAgent::kReadCommunity, r.community);
    ASSERT_FALSE(r.contents.empty());
    // 0xA2 is the tag of a get-response, where the request had 0xA0. The contents start at the PDU
    // itself; version and community arrive in fields of their own.
    EXPECT_EQ(0xA2, r.contents[0]);
    EXPECT_EQ(4242, requestIdOf(r.contents));
    // The agent's own description is in the answer.
    qztest::RunResult uname = qztest::runProgram({"/bin/uname", "-s"});
    // uname ends its output with a newline, which the description does not have at that place, so
    // it is cut off before the search.
    std::string sys = uname.out.substr(0, uname.out.find('\n'));
    EXPECT_NE(std::string::npos, std::string(r.contents.begin(), r.contents.end()).find(sys));
    // This control call gives the number of SNMP requests still waiting (the bounds test below
    // reads 1024 from it). Zero means the answered request is no longer held.
    EXPECT_EQ(0, control(lm, m, 3));
}

TEST_F(Snmp, SilentPortGivesReasonMinusOneAfterTheTimeOutAndOneRetry) {
    uint16_t port = 0;
    // The port is bound but never answers. Without a socket there, the kernel would return an ICMP
    // port unreachable, which is a different case from silence.
    int silent = qztest::bindLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(silent, 0);
    start({"-snmp-timeout", "500"});
    int m = -1;
    Link lm = reg("snmp-manager", &m);
    // Taken before the send, so that the measured span covers both waits in full: 2 x 500 ms gives
    // the lower bound of 1000 below. There is no upper bound, as a loaded machine may take longer.
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(lm.send(pmdwire::operationReq(snmpTo(m, 9, port, "public"))));
    std::vector<Octets> seen;
    for (int i = 0; i < 2; ++i) {
        pollfd p{silent, POLLIN, 0};
        ASSERT_EQ(1, poll(&p, 1, 20000)) << "try " << i << "\n" << log();
        uint8_t buf[2048];
        ssize_t n = recv(silent, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        seen.emplace_back(buf, buf + n);
    }
    // The retry keeps the request-id of the first try, so an answer to either one fits the waiting
    // request.
    EXPECT_EQ(seen[0], seen[1]) << "the retry is not the same message";
    int32_t version = -1;
    std::string community;
    Octets pdu;
    ASSERT_TRUE(pmd::snmpUnwrap(seen[0].data(), seen[0].size(), &version, &community, &pdu));
    EXPECT_EQ(0, version);
    EXPECT_EQ("public", community);
    // pmd puts an id of its own on the wire. Senders choose theirs independently, and here they
    // all use 4242, so the sender's id could not tell two waiting requests apart.
    EXPECT_NE(4242, requestIdOf(pdu)) << "the request-id went out as the sender gave it";
    ReadRsp r;
    ASSERT_TRUE(lm.read(&r)) << log();
    // Two waits of the time-out at the least: the try and the retry.
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_GE(waited.count(), 1000);
    EXPECT_EQ(9, r.tid);
    EXPECT_EQ(4, r.mode);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(0, r.errorSource);
    EXPECT_EQ(-1, r.errorReason);
    pollfd p{silent, POLLIN, 0};
    // No wait is needed: the error report has already been read, so another datagram sent before
    // it would be queued on this socket by now.
    EXPECT_EQ(0, poll(&p, 1, 0)) << "a third try";
    EXPECT_EQ(0, control(lm, m, 3));
    close(silent);
}

TEST_F(Snmp, OneSendersWaitingRequestsAreBounded) {
    uint16_t port = 0;
    int silent = qztest::bindLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(silent, 0);
    // Ten minutes, so that no request expires while the test counts them.
    start({"-snmp-timeout", "600000"});
    int m = -1, other = -1;
    Link lm = reg("greedy-manager", &m);
    Link lo = reg("other-manager", &other);
    // Tids 0 to 1023 fill the sender's share exactly. Nobody reads the silent socket, and
    // datagrams dropped there do not matter, because the count is of requests pmd holds.
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(lm.send(pmdwire::operationReq(snmpTo(m, i, port, "public"))));
    // Asked over the other manager's link, yet it counts the greedy one's requests: the number
    // covers all senders. It is polled because a successful send does not mean that pmd has
    // handled the operation yet.
    EXPECT_TRUE(qztest::eventually([&] { return control(lo, other, 3) == 1024; }, 20000)) << log();
    // One more waits on no agent: refused at once, under its own id.
    ASSERT_TRUE(lm.send(pmdwire::operationReq(snmpTo(m, 1500, port, "public"))));
    ReadRsp r;
    ASSERT_TRUE(lm.read(&r));
    // Tid 1500 lies outside 0 to 1023, so this report cannot be taken for one about an earlier
    // request.
    EXPECT_EQ(1500, r.tid);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(-8, r.errorReason);
    // Another sender is not held to the first one's share.
    ASSERT_TRUE(lo.send(pmdwire::operationReq(snmpTo(other, 7, port, "public"))));
    EXPECT_TRUE(qztest::eventually([&] { return control(lo, other, 3) == 1025; }, 20000));
    // Its requests go with the sender.
    lm = Link();
    // With the greedy manager's link replaced by an empty one, its 1024 requests are dropped: 1025
    // - 1024 leaves the other manager's one.
    EXPECT_TRUE(qztest::eventually([&] { return control(lo, other, 3) == 1; }, 20000));
    close(silent);
}

TEST_F(Snmp, AnswerFromAnotherPortIsNotTaken) {
    uint16_t port = 0, otherPort = 0;
    int asked = qztest::bindLoopback(SOCK_DGRAM, &port);
    int other = qztest::bindLoopback(SOCK_DGRAM, &otherPort);
    ASSERT_GE(asked, 0);
    ASSERT_GE(other, 0);
    // No retry, so the asked port gets a single datagram, and a time-out far longer than the quiet
    // check below, so that the request is still waiting when the right answer is sent.
    start({"-snmp-timeout", "20000", "-snmp-retries", "0"});
    int m = -1;
    Link lm = reg("snmp-manager", &m);
    ASSERT_TRUE(lm.send(pmdwire::operationReq(snmpTo(m, 3, port, "public"))));
    pollfd p{asked, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 20000));
    uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    // The sender's address is kept because both sockets must send to the very port pmd asked from.
    ssize_t n = recvfrom(asked, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    ASSERT_GT(n, 0);
    int32_t version = 0;
    std::string community;
    Octets pdu, answer, msg;
    ASSERT_TRUE(pmd::snmpUnwrap(buf, size_t(n), &version, &community, &pdu));
    // A get-request and a get-response have the same layout, so changing the tag is enough. The
    // request-id pmd chose stays in place; without it the answer would fit no request.
    pdu[0] = 0xA2;
    msg.clear();
    ASSERT_TRUE(pmd::snmpWrap(pdu, version, community, &msg));
    // The same answer from a port not asked, then from the one asked.
    ASSERT_EQ(ssize_t(msg.size()), sendto(other, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&from), fl));
    // Id, version and community are all right here and only the source port is wrong. The request
    // must also survive this message, since the next one has to complete it.
    EXPECT_TRUE(lm.quietFor(300));
    ASSERT_EQ(ssize_t(msg.size()), sendto(asked, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&from), fl));
    ReadRsp r;
    ASSERT_TRUE(lm.read(&r));
    EXPECT_FALSE(r.error);
    EXPECT_EQ(3, r.tid);
    EXPECT_EQ(4242, requestIdOf(r.contents));
    close(asked);
    close(other);
}

// An agent on a port of its own that answers as the case scripts it.
class ScriptedAgent {
public:
    // Binding can fail, which leaves the descriptor negative; a test checks ok() before it uses
    // the port.
    ScriptedAgent() { fd_ = qztest::bindLoopback(SOCK_DGRAM, &port_); }
    ~ScriptedAgent() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    uint16_t port() const { return port_; }
    // The next request: its version, community and PDU.
    bool take(int32_t* version, std::string* community, Octets* pdu) {
        // Gives false after 20 seconds of silence, on a failed or empty receive, and on a message
        // that does not unwrap.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20000) != 1) return false;
        uint8_t buf[65536];
        // recvfrom overwrites the length with that of the address it stored, so it is set afresh
        // for each call.
        fl_ = sizeof from_;
        ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from_), &fl_);
        return n > 0 && pmd::snmpUnwrap(buf, size_t(n), version, community, pdu);
    }
    // A message to whoever sent the last request.
    bool answer(const Octets& message) {
        // The address is the one take() stored, so a request must have been taken first. Several
        // answers may follow one request.
        return sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&from_), fl_) ==
               ssize_t(message.size());
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    sockaddr_in from_{};
    socklen_t fl_ = sizeof from_;
};

// The request's PDU turned into a get-response in the version given.
Octets responseTo(const Octets& request, int32_t version, const std::string& community) {
    // Needs a PDU that is not empty, as take() gives on success. Version and community are the
    // caller's choice, which lets a test answer in the wrong version; if wrapping fails the result
    // is empty.
    Octets pdu = request;
    pdu[0] = 0xA2;
    Octets msg;
    return pmd::snmpWrap(pdu, version, community, &msg) ? msg : Octets{};
}

TEST_F(Snmp, AnAnswerInIndefiniteLengthsIsTaken) {
    ScriptedAgent agent;
    ASSERT_TRUE(agent.ok());
    start({"-snmp-timeout", "20000", "-snmp-retries", "0"});
    int m = -1;
    Link lm = reg("snmp-manager", &m);
    ASSERT_TRUE(lm.send(pmdwire::operationReq(snmpTo(m, 5, agent.port(), "public"))));
    int32_t version = -1;
    std::string community;
    Octets pdu;
    ASSERT_TRUE(agent.take(&version, &community, &pdu)) << log();
    const Octets plain = responseTo(pdu, version, community);
    size_t at = 0;
    const Octets indefiniteAnswer = pmdwire::indefiniteForm(plain, &at);
    // Makes sure the message really was re-encoded; otherwise the test would pass on an ordinary
    // answer.
    ASSERT_NE(plain, indefiniteAnswer);
    ASSERT_TRUE(agent.answer(indefiniteAnswer));
    ReadRsp r;
    // Waits longer than pmd's 20 seconds, so an answer that was not taken shows up as an error
    // report with its reason and not as a failed read.
    ASSERT_TRUE(lm.read(&r, 40000)) << log();
    EXPECT_EQ(5, r.tid);
    ASSERT_FALSE(r.error) << "the answer was not taken: reason " << r.errorReason;
    ASSERT_FALSE(r.contents.empty());
    EXPECT_EQ(0xA2, r.contents[0]);
    EXPECT_EQ(4242, requestIdOf(r.contents));
    // Handed on in definite lengths, as the manager's library reads them.
    Octets expected = kGetSysDescr;
    // The agent echoed the request, so the expected PDU is the original one with only its tag
    // changed. Comparing all bytes checks the definite lengths and the restored request-id 4242
    // together.
    expected[0] = 0xA2;
    EXPECT_EQ(expected, r.contents);
}

TEST_F(Snmp, AnAnswerInAnotherVersionThanTheRequestsIsNotTaken) {
    struct Case {
        const char* what;
        // Versions as they stand in the message: 0 for SNMPv1, 1 for SNMPv2c.
        int32_t asked, other;
    };
    const Case cases[] = {{"SNMPv2c to an SNMPv1 request", 0, 1}, {"SNMPv1 to an SNMPv2c request", 1, 0}};
    ScriptedAgent agent;
    ASSERT_TRUE(agent.ok());
    start({"-snmp-timeout", "20000", "-snmp-retries", "0"});
    int m = -1;
    Link lm = reg("snmp-manager", &m);
    int tid = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own tid, 21 and then 22, so an answer left over from the first cannot
        // pass for the second's.
        Op get = snmpTo(m, ++tid, agent.port(), "public");
        get.snmpVersion = c.asked;
        ASSERT_TRUE(lm.send(pmdwire::operationReq(get)));
        int32_t version = -1;
        std::string community;
        Octets pdu;
        ASSERT_TRUE(agent.take(&version, &community, &pdu)) << log();
        EXPECT_EQ(c.asked, version);
        // The other version's answer first: not the answer, so the request
        // still waits for its own.
        ASSERT_TRUE(agent.answer(responseTo(pdu, c.other, community)));
        EXPECT_TRUE(lm.quietFor(500)) << "the answer of another version was taken";
        EXPECT_EQ(1, control(lm, m, 3));
        ASSERT_TRUE(agent.answer(responseTo(pdu, c.asked, community)));
        ReadRsp r;
        ASSERT_TRUE(lm.read(&r, 40000)) << log();
        EXPECT_EQ(tid, r.tid);
        EXPECT_FALSE(r.error) << r.errorReason;
        EXPECT_EQ(c.asked, r.snmpVersion);
        EXPECT_EQ(4242, requestIdOf(r.contents));
    }
}

// A response PDU naming sysDescr.0 with the text "raw agent".
Octets rawAnswer(int32_t requestId) {
    // The lengths are nested: 0x09 for the text, 0x15 for name and value, 0x17 for the list around
    // them, 0x22 for the whole PDU. Another text length changes all four. The id here is a
    // one-byte 0; one such as 4242 needs two bytes, so the outer length must grow from 34 to 35.
    const Octets tmpl = {0xA2, 0x22, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x17,
                         0x30, 0x15, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00,
                         0x04, 0x09, 'r', 'a', 'w', ' ', 'a', 'g', 'e', 'n', 't'};
    Octets out;
    int32_t ignored = 0;
    return pmd::snmpSetRequestId(tmpl, requestId, &out, &ignored) ? out : Octets{};
}

TEST_F(Snmp, SnmpgetOnTheRequestPortIsAnsweredByTheRawAgent) {
    start();
    int agent = -1;
    Link la = reg("raw-agent", &agent, "QZCRAWSNMPREQ");
    ASSERT_GT(agent, 0);
    qztest::RunResult got;
    // snmpget blocks until it is answered, so it runs beside this thread, which plays the agent.
    // Its result may be read only after the join.
    std::thread tool([&] {
        got = qztest::runProgram({"/usr/bin/snmpget", "-v1", "-c", "public", "-r", "0", "-t", "20", "-On",
                                  "127.0.0.1:" + std::to_string(kRawRequestPort), ".1.3.6.1.2.1.1.1.0"});
    });
    ReadRsp ind;
    // Kept in a variable and asserted after the join: a failing ASSERT returns from the test, and
    // destroying a thread that was not joined ends the whole process. For the same reason the
    // block below uses EXPECT only.
    bool read = la.read(&ind, 30000);
    if (read) {
        int32_t version = -1;
        std::string community;
        Octets pdu;
        EXPECT_EQ(2, ind.mode);
        EXPECT_EQ(0x4000, ind.sourceKind);
        EXPECT_EQ(inet_addr("127.0.0.1"), ind.sourceIp);
        EXPECT_NE(0, ind.sourcePort);
        EXPECT_EQ("public", ind.community);
        // The raw agent reads the message as it came.
        EXPECT_TRUE(pmd::snmpUnwrap(ind.contents.data(), ind.contents.size(), &version, &community, &pdu));
        Op rsp;
        rsp.appId = agent;
        rsp.tid = ind.tid;
        rsp.mode = 3;
        rsp.op = 12;
        rsp.peitype = 1;
        // The id is the one snmpget put into its request, as the tool ignores an answer with
        // another. The request came as a whole message, but the answer is handed over as a bare
        // PDU.
        rsp.contents = rawAnswer(requestIdOf(pdu));
        EXPECT_TRUE(la.send(pmdwire::operationReq(rsp)));
    }
    tool.join();
    ASSERT_TRUE(read) << log();
    EXPECT_EQ(0, got.exitCode()) << got.err;
    EXPECT_NE(std::string::npos, got.out.find("raw agent")) << got.out << got.err;
}

TEST_F(Snmp, SnmptrapReachesTrapRegistrationsAndXmpWithItsSource) {
    start();
    int raw = -1, xmp = -1, plain = -1;
    Link lr = reg("trap-listener", &raw, "QZCRAWAGENTTRAP");
    Link lx = reg("xmp-app", &xmp, "", 3);
    Link lp = reg("plain-manager", &plain);
    ASSERT_GT(plain, 0);
    // All three registrations stand before the trap is sent: a trap is a single datagram that
    // nobody repeats, so a later registration would miss it. Generic type 6 marks an
    // enterprise-specific trap, here number 17.
    qztest::RunResult sent = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public",
                                                 "127.0.0.1:" + std::to_string(kRawTrapPort), ".1.3.6.1.4.1.9999",
                                                 "127.0.0.1", "6", "17", ""});
    ASSERT_EQ(0, sent.exitCode()) << sent.err;
    ReadRsp r;
    ASSERT_TRUE(lr.read(&r)) << log();
    EXPECT_EQ(2, r.mode);
    EXPECT_EQ(0, r.op);
    EXPECT_EQ(inet_addr("127.0.0.1"), r.sourceIp);
    EXPECT_NE(0, r.sourcePort);
    ASSERT_FALSE(r.contents.empty());
    // 0x30 opens the SEQUENCE around the whole SNMP message, with version and community still
    // inside.
    EXPECT_EQ(0x30, r.contents[0]) << "the raw registration gets the message as it came";
    ReadRsp x;
    ASSERT_TRUE(lx.read(&x)) << log();
    EXPECT_EQ(2, x.mode);
    EXPECT_EQ(0, x.op);
    EXPECT_EQ(2, x.peitype);
    EXPECT_EQ("public", x.community);
    ASSERT_FALSE(x.contents.empty());
    // 0xA4 is the tag of the SNMPv1 trap PDU. The message around it is gone, which is why the
    // community comes in a field of its own.
    EXPECT_EQ(0xA4, x.contents[0]) << "XMP gets the trap PDU";
    // The same source port at both receivers shows that one datagram was handed to each of them.
    EXPECT_EQ(r.sourcePort, x.sourcePort);
    EXPECT_TRUE(lp.quietFor(200)) << "a version-2 CMIS registration got the trap";
}

}  // namespace
