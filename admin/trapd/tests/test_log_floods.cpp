// What a sender on the network can make trapd write to its own log: a flood
// of informs it cannot answer, and of messages of an SNMP version it does not
// read, cost the log the first line of their kind with the sender and one
// count, never a line a datagram (nor a line of the SNMP library's own).
#include <netinet/ip.h>
#include <netinet/udp.h>

#include <chrono>

#include "trapd_fixture.h"

namespace {

const char kErr[] = "/tmp/trapd.err";

std::string tlv(char tag, const std::string& content) {
    std::string out(1, tag);
    size_t n = content.size();
    if (n < 0x80) {
        out += char(n);
    } else {
        out += '\x82';
        out += char(n >> 8);
        out += char(n & 0xff);
    }
    return out + content;
}

// An SNMPv2c InformRequest: sysUpTime.0 and snmpTrapOID.0, as every sender
// of one writes them.
std::string inform(int requestId) {
    const std::string upTime = tlv(0x30, tlv(0x06, std::string("\x2b\x06\x01\x02\x01\x01\x03\x00", 8)) + tlv(0x43, "\x05"));
    const std::string trapOid = tlv(0x30, tlv(0x06, std::string("\x2b\x06\x01\x06\x03\x01\x01\x04\x01\x00", 10)) +
                                              tlv(0x06, "\x2b\x06\x01\x04\x01\x63\x4d\x01"));
    const std::string id = std::string(1, char((requestId >> 8) & 0x7f)) + char(requestId & 0xff);
    const std::string pdu = tlv(0x02, id) + tlv(0x02, std::string(1, '\0')) + tlv(0x02, std::string(1, '\0')) +
                            tlv(0x30, upTime + trapOid);
    return tlv(0x30, tlv(0x02, "\x01") + tlv(0x04, "public") + tlv('\xa6', pdu));
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

size_t lineCount(const std::string& text) { return count(text, "\n"); }

class TrapdLogFloods : public TrapdTest {
protected:
    // The datagram sent from 127.0.0.1 port 0, which no answer can reach
    // (a raw socket writes the UDP header itself).
    void sendFromPortZero(const std::string& payload) {
        if (raw_ < 0) {
            raw_ = socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
            ASSERT_GE(raw_, 0) << "a raw socket: " << strerror(errno);
        }
        udphdr h{};
        h.source = 0;
        h.dest = htons(udpPort_);
        h.len = htons(uint16_t(sizeof h + payload.size()));
        h.check = 0;  // none: allowed over IPv4
        std::string packet(reinterpret_cast<const char*>(&h), sizeof h);
        packet += payload;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(ssize_t(packet.size()),
                  sendto(raw_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
    }
    void TearDown() override {
        if (raw_ >= 0) close(raw_);
        TrapdTest::TearDown();
    }
    int raw_ = -1;
};

TEST_F(TrapdLogFloods, InformsThatCannotBeAnsweredCostTheLogACount) {
    startTrapd(kErr);
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    const size_t mark = qztest::readFile(kErr).size();
    const int kInforms = 6000, kBatch = 50;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kInforms; i += kBatch) {
        for (int j = i; j < i + kBatch; ++j) ASSERT_NO_FATAL_FAILURE(sendFromPortZero(inform(j)));
        // Paced by the stream, a batch at a time, so that trapd's socket
        // buffer never drops one: each reaches the log and wants its answer.
        for (int j = 0; j < kBatch; ++j) {
            StreamRecord rec;
            ASSERT_TRUE(reader.next(&rec)) << i + j << "\n" << qztest::readFile(kErr).substr(0, 4000);
        }
    }
    // The intervals the flood took part of (two more for the ones it began
    // and ended in): each costs the log a line and a count at most.
    const long intervals =
        long(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count() / 10 + 2);
    // Every one is told of, in the first lines of their intervals and the
    // counts after them.
    auto told = [&] {
        const std::string log = qztest::readFile(kErr).substr(mark);
        long n = long(count(log, "cannot answer an inform from 127.0.0.1:0 ("));
        for (size_t p = log.find("left "); p != std::string::npos; p = log.find("left ", p + 1))
            if (log.compare(log.find(' ', p + 5), 32, " more informs unanswered in 10 s") == 0)
                n += atol(log.c_str() + p + 5);
        return n;
    };
    ASSERT_TRUE(qztest::eventually([&] { return told() == kInforms; }, 60000))
        << told() << "\n" << qztest::readFile(kErr).substr(0, 4000);
    const std::string log = qztest::readFile(kErr).substr(mark);
    EXPECT_EQ(1u, count(log, "cannot answer an inform from 127.0.0.1:0 (1 unanswered so far): ")) << log.substr(0, 4000);
    EXPECT_LE(long(lineCount(log)), 2 * intervals + 1) << log.substr(0, 4000);
    // The informs themselves are traps like any other: in the trap log.
    EXPECT_EQ(size_t(kInforms), logLines().size());
    EXPECT_TRUE(trapdAlive());
}

// A message of SNMPv3, as net-snmp's snmptrap sends one.
std::string snmpV3Trap() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof me;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len) != 0)
        return "";
    qztest::RunResult r = qztest::runProgram(
        {"/usr/bin/snmptrap", "-v", "3", "-u", "flooder", "-l", "noAuthNoPriv", "-e", "0x8000000001020304",
         "127.0.0.1:" + std::to_string(ntohs(me.sin_port)), "7", "1.3.6.1.4.1.99.77.1"},
        "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
    std::string bytes;
    pollfd p{fd, POLLIN, 0};
    char buf[4096];
    ssize_t n;
    if (r.exitCode() == 0 && poll(&p, 1, 20000) == 1 && (n = recv(fd, buf, sizeof buf, 0)) > 0) bytes.assign(buf, size_t(n));
    close(fd);
    return bytes;
}

TEST_F(TrapdLogFloods, MessagesOfAnotherSnmpVersionCostTheLogACount) {
    const std::string v3 = snmpV3Trap();
    ASSERT_FALSE(v3.empty()) << "snmptrap -v 3 sent nothing";
    startTrapd(kErr);
    const size_t mark = qztest::readFile(kErr).size();
    uint16_t from = qztest::freeLoopbackPort();
    for (int i = 0; i < 50; ++i) sendDatagram(v3, from);
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kErr).find(" more unreadable in 10 s") != std::string::npos; }, 60000))
        << qztest::readFile(kErr).substr(0, 4000);
    const std::string log = qztest::readFile(kErr).substr(mark);
    EXPECT_EQ(0u, count(log, "Wrong version")) << log.substr(0, 4000);
    EXPECT_NE(std::string::npos, log.find("dropped a datagram from 127.0.0.1:" + std::to_string(from) +
                                          " (1 unreadable so far): an SNMP version other than SNMPv1 and SNMPv2c\n"))
        << log.substr(0, 4000);
    EXPECT_NE(std::string::npos,
              log.find("dropped 49 more unreadable in 10 s: an SNMP version other than SNMPv1 and SNMPv2c"))
        << log.substr(0, 4000);
    EXPECT_LE(lineCount(log), 3u) << log.substr(0, 4000);
    EXPECT_TRUE(trapdAlive());
}

// A flood from one sender hides no other: the count of a kind names the
// senders it counted, with their numbers.
TEST_F(TrapdLogFloods, ACountNamesEverySenderItCounted) {
    startTrapd(kErr);
    const size_t mark = qztest::readFile(kErr).size();
    const std::string junk = "not a message of any SNMP version";
    sendDatagram(junk);
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(kErr).find("dropped a datagram from 127.0.0.1:", mark) != std::string::npos; },
        20000))
        << qztest::readFile(kErr);
    for (int i = 0; i < 49; ++i) sendDatagram(junk);
    // The last from another host of the loopback net.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in me{}, to{};
    me.sin_family = to.sin_family = AF_INET;
    me.sin_addr.s_addr = htonl(0x7f000002);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(udpPort_);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me)) << strerror(errno);
    ASSERT_EQ(ssize_t(junk.size()), sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
    close(fd);
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(kErr).find(" more unreadable in 10 s", mark) != std::string::npos; }, 60000))
        << qztest::readFile(kErr).substr(mark, 4000);
    const std::string log = qztest::readFile(kErr).substr(mark);
    const size_t at = log.find("dropped 50 more unreadable in 10 s: ");
    ASSERT_NE(std::string::npos, at) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(std::string::npos, line.find("(51 unreadable so far); from 127.0.0.1 (49) and 127.0.0.2 (1)")) << line;
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
