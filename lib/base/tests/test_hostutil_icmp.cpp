// ICMP toolkit: the checksum, the requests as built, parsing of crafted
// replies and errors (only the bytes received), and a live echo on 127.0.0.1.
#include "qzicmp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>
#include "require.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// An IPv4 header of hlen bytes (options zero) for a datagram to dst.
Bytes ipHeader(int hlen, const char* src, const char* dst, unsigned char proto) {
    Bytes h(static_cast<size_t>(hlen), 0);
    h[0] = static_cast<unsigned char>(0x40 | (hlen / 4));
    h[8] = 64;
    h[9] = proto;
    in_addr a;
    inet_pton(AF_INET, src, &a);
    std::memcpy(&h[12], &a, 4);
    inet_pton(AF_INET, dst, &a);
    std::memcpy(&h[16], &a, 4);
    return h;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An ICMP message of the given length with type, code, identifier and sequence.
Bytes icmp(unsigned char type, unsigned char code, uint16_t ident, uint16_t seq, size_t len = 64) {
    Bytes m(len, 0);
    m[0] = type;
    m[1] = code;
    if (len >= 8) {
        put16(m, 4, ident);
        put16(m, 6, seq);
    }
    return m;
}

// A heap copy of exactly the first n bytes, so that reading past them is
// caught by the address sanitizer.
std::unique_ptr<unsigned char[]> exact(const Bytes& b, size_t n) {
    std::unique_ptr<unsigned char[]> p(new unsigned char[n ? n : 1]);
    std::memcpy(p.get(), b.data(), n);
    return p;
}

TEST(HostutilIcmpChecksum, InternetChecksum) {
    // RFC 1071's example: the words 0001 f203 f4f5 f6f7 sum to ddf2, so the
    // checksum is 220d, in the same memory order as the data.
    const unsigned char rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    uint16_t ck = in_cksum(rfc, sizeof rfc);
    unsigned char stored[2];
    std::memcpy(stored, &ck, 2);
    EXPECT_EQ(stored[0], 0x22);
    EXPECT_EQ(stored[1], 0x0d);

    const unsigned char odd[] = {1, 2, 3};
    const unsigned char even[] = {1, 2, 3, 0};
    EXPECT_EQ(in_cksum(odd, 3), in_cksum(even, 4));

    // Data with its checksum stored in it sums to all ones.
    Bytes big(1001, 0xff);  // many carries, odd length
    big[0] = big[1] = 0;
    uint16_t c = in_cksum(big.data(), 1001);
    std::memcpy(&big[0], &c, 2);
    EXPECT_EQ(in_cksum(big.data(), 1001), 0);
}

TEST(HostutilIcmpBuild, EchoRequest) {
    unsigned char pkt[ICMP_PROBE_LEN];
    std::memset(pkt, 0xAA, sizeof pkt);
    struct tms t;
    uint32_t before = static_cast<uint32_t>(times(&t));
    icmp_build_echo_request(pkt, 7, 0x1234);
    uint32_t after = static_cast<uint32_t>(times(&t));

    EXPECT_EQ(pkt[0], 8);
    EXPECT_EQ(pkt[1], 0);
    uint16_t ident, seq;
    std::memcpy(&ident, pkt + 4, 2);
    std::memcpy(&seq, pkt + 6, 2);
    EXPECT_EQ(ident, 0x1234);  // host byte order: 34 12 on a little-endian host
    EXPECT_EQ(seq, 7);
    uint32_t sent;
    std::memcpy(&sent, pkt + 8, 4);
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, after);
    for (int i = 12; i < ICMP_PROBE_LEN; ++i) {
        ASSERT_EQ(pkt[i], 0) << i;
    }
    EXPECT_EQ(in_cksum(pkt, ICMP_PROBE_LEN), 0);  // the 64 bytes sum to 0xFFFF
}

TEST(HostutilIcmpBuild, MaskRequest) {
    unsigned char pkt[ICMP_PROBE_LEN];
    std::memset(pkt, 0xAA, sizeof pkt);
    icmp_build_mask_request(pkt, 0x10203, 0x7ffff);  // only 16 bits of each travel
    EXPECT_EQ(pkt[0], 17);
    EXPECT_EQ(pkt[1], 0);
    uint16_t ident, seq;
    std::memcpy(&ident, pkt + 4, 2);
    std::memcpy(&seq, pkt + 6, 2);
    EXPECT_EQ(ident, 0xffff);
    EXPECT_EQ(seq, 0x0203);
    for (int i = 8; i < ICMP_PROBE_LEN; ++i) {
        ASSERT_EQ(pkt[i], 0) << i;
    }
    EXPECT_EQ(in_cksum(pkt, ICMP_PROBE_LEN), 0);
}

// recv_icmp_msg reads from any datagram socket, so crafted datagrams can be
// fed to it through a socket pair.
class HostutilIcmpReceive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, fds_), 0);
    }
    void TearDown() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    int feed(const Bytes& d) {
        EXPECT_EQ(send(fds_[1], d.data(), d.size(), 0), static_cast<ssize_t>(d.size()));
        in_addr from{};
        clock_t when = -1;
        len_ = -1;
        int type = recv_icmp_msg(fds_[0], &from, &when, buf_, &len_);
        if (type >= 0) {
            EXPECT_NE(when, static_cast<clock_t>(-1));
        }
        return type;
    }
    int fds_[2] = {-1, -1};
    unsigned char buf_[ICMP_RECV_BUFSIZE];
    int len_ = -1;
};

TEST_F(HostutilIcmpReceive, NeedsTheIpHeaderAndEightIcmpBytes) {
    Bytes ip20 = ipHeader(20, "127.0.0.1", "127.0.0.1", 1);
    Bytes ip24 = ipHeader(24, "127.0.0.1", "127.0.0.1", 1);
    Bytes reply = icmp(0, 0, 1, 2);
    EXPECT_EQ(feed(ip20 + Bytes(reply.begin(), reply.begin() + 7)), -1);  // 27 bytes
    EXPECT_EQ(feed(ip20 + Bytes(reply.begin(), reply.begin() + 8)), 0);   // 28 bytes
    EXPECT_EQ(len_, 28);
    EXPECT_EQ(feed(ip24 + Bytes(reply.begin(), reply.begin() + 7)), -1);  // options count
    EXPECT_EQ(feed(ip24 + icmp(11, 0, 1, 2)), 11);
    EXPECT_EQ(len_, 24 + 64);

    Bytes badHeader = ip20 + reply;
    badHeader[0] = 0x44;  // a header length below 20 bytes
    EXPECT_EQ(feed(badHeader), -1);
    EXPECT_EQ(feed(Bytes(7, 0x45)), -1);

    in_addr from{};
    EXPECT_EQ(recv_icmp_msg(fds_[0], &from, nullptr, buf_, nullptr), -1);  // nothing waiting
    EXPECT_EQ(recv_icmp_msg(fds_[0], &from, nullptr, nullptr, nullptr), -1);
}

Bytes echoReply(uint16_t ident, uint16_t seq, uint32_t sent) {
    Bytes m = icmp(0, 0, ident, seq);
    put32(m, 8, sent);
    return ipHeader(20, "127.0.0.1", "127.0.0.1", 1) + m;
}

class HostutilIcmpParse : public ::testing::Test {
protected:
    void SetUp() override { savedTicks_ = clockticks; }
    void TearDown() override { clockticks = savedTicks_; }
    long savedTicks_ = 0;
};

TEST_F(HostutilIcmpParse, EchoReplyRoundTrip) {
    clockticks = 100;
    struct Case {
        const char* name;
        uint32_t sent;
        clock_t received;
        clock_t trip;
    };
    const Case cases[] = {
        {"30 ticks at 100 per second", 1000, 1030, 300},
        {"counter wrapped in 32 bits", 0xFFFFFFF0u, static_cast<clock_t>(0x100000010LL), 320},
        {"long trip does not wrap", 0, 50000000, 500000000},
        {"reception clock failed", 1000, static_cast<clock_t>(-1), 0},
        {"send clock failed", 0xFFFFFFFFu, 1030, 0},
    };
    for (const Case& c : cases) {
        Bytes d = echoReply(0xBEEF, 42, c.sent);
        auto in = exact(d, d.size());
        clock_t trip = c.received;
        int seq = -5, ident = -5;
        ASSERT_EQ(recv_echo_reply(&trip, &seq, &ident, in.get(), static_cast<int>(d.size())), 0)
            << c.name;
        EXPECT_EQ(trip, c.trip) << c.name;
        EXPECT_EQ(seq, 42) << c.name;
        EXPECT_EQ(ident, 0xBEEF) << c.name;
    }
}

TEST_F(HostutilIcmpParse, EchoReplyBeforeInitUsesTheSystemsTickRate) {
    clockticks = 0;
    long rate = sysconf(_SC_CLK_TCK);
    Bytes d = echoReply(1, 1, 0);
    clock_t trip = static_cast<clock_t>(rate * 2);
    int seq, ident;
    ASSERT_EQ(recv_echo_reply(&trip, &seq, &ident, d.data(), static_cast<int>(d.size())), 0);
    EXPECT_EQ(trip, 2000);
}

TEST_F(HostutilIcmpParse, OnlyTheBytesReceivedAreRead) {
    clockticks = 100;
    Bytes d = echoReply(7, 8, 1000);
    // A reply without its send time, and one cut inside the ICMP header. The
    // buffer beyond the received length holds a stale, valid reply.
    for (size_t n : {size_t(20), size_t(27), size_t(28), size_t(31)}) {
        auto in = exact(d, n);
        clock_t trip = 1030;
        int seq = -5, ident = -5;
        EXPECT_EQ(recv_echo_reply(&trip, &seq, &ident, in.get(), static_cast<int>(n)), -1) << n;
        EXPECT_EQ(seq, -5) << n;
        EXPECT_EQ(trip, 1030) << n;
        in_addr mask{};
        EXPECT_EQ(recv_mask_reply(&mask, &seq, &ident, in.get(), static_cast<int>(n)), -1) << n;
    }
    auto in = exact(d, 32);
    clock_t trip = 1030;
    int seq, ident;
    EXPECT_EQ(recv_echo_reply(&trip, &seq, &ident, in.get(), 32), 0);
    EXPECT_EQ(trip, 300);
}

TEST_F(HostutilIcmpParse, MaskReply) {
    Bytes m = icmp(18, 0, 0x55AA, 3, 12);
    in_addr netmask;
    inet_pton(AF_INET, "255.255.240.0", &netmask);
    std::memcpy(&m[8], &netmask, 4);
    Bytes d = ipHeader(20, "127.0.0.1", "127.0.0.1", 1) + m;
    auto in = exact(d, d.size());
    in_addr mask{};
    int seq = 0, ident = 0;
    ASSERT_EQ(recv_mask_reply(&mask, &seq, &ident, in.get(), static_cast<int>(d.size())), 0);
    EXPECT_EQ(mask.s_addr, netmask.s_addr);
    EXPECT_EQ(seq, 3);
    EXPECT_EQ(ident, 0x55AA);

    Bytes echo = echoReply(1, 1, 0);  // the wrong kind of reply for each parser
    EXPECT_EQ(recv_mask_reply(&mask, &seq, &ident, echo.data(), static_cast<int>(echo.size())), -1);
    clock_t trip = 0;
    EXPECT_EQ(recv_echo_reply(&trip, &seq, &ident, in.get(), static_cast<int>(d.size())), -1);
}

// An ICMP error from router 10.0.0.1 quoting the first bytes of the datagram
// that caused it.
Bytes icmpError(unsigned char type, unsigned char code, const Bytes& quoted) {
    return ipHeader(20, "10.0.0.1", "127.0.0.1", 1) + icmp(type, code, 0, 0, 8) + quoted;
}

Bytes udpHead(uint16_t sport, uint16_t dport) {
    Bytes u(8, 0);
    put16(u, 0, htons(sport));
    put16(u, 2, htons(dport));
    put16(u, 4, htons(8));
    return u;
}

TEST(HostutilIcmpError, QuotedEchoRequestsAndUdpDatagrams) {
    struct Case {
        const char* name;
        Bytes datagram;
        int id;
        int recvIdent, seq, type, code;
        unsigned short sport, dport;
        const char* dst;
    };
    Bytes echoReq = icmp(8, 0, 0x4321, 9, 8);
    const Case cases[] = {
        {"port unreachable quoting UDP",
         icmpError(3, 3, ipHeader(20, "127.0.0.1", "192.0.2.7", 17) + udpHead(40000, 161)),
         0x4321, -1, -1, udpHead(40000, 161)[0], 3, 40000, 161, "192.0.2.7"},
        {"time exceeded quoting our echo request",
         icmpError(11, 0, ipHeader(20, "127.0.0.1", "192.0.2.8", 1) + echoReq), 0x4321,
         0x4321, 9, 8, 0, 0, 0, "192.0.2.8"},
        {"identifier wider than 16 bits matches by its low bits",
         icmpError(3, 1, ipHeader(20, "127.0.0.1", "192.0.2.9", 1) + echoReq), 0x14321,
         0x4321, 9, 8, 1, 0, 0, "192.0.2.9"},
        {"quoted header with options",
         icmpError(3, 0, ipHeader(28, "127.0.0.1", "192.0.2.10", 1) + echoReq), 0x4321,
         0x4321, 9, 8, 0, 0, 0, "192.0.2.10"},
        {"someone else's echo request",
         icmpError(3, 1, ipHeader(20, "127.0.0.1", "192.0.2.11", 1) + icmp(8, 0, 0x1111, 9, 8)),
         0x4321, -1, -1, 8, 1, 0x0800, 0, "192.0.2.11"},
    };
    for (const Case& c : cases) {
        auto in = exact(c.datagram, c.datagram.size());
        int seq = -9, ident = -9, type = -9, code = -9;
        unsigned short sport = 0, dport = 0;
        in_addr addr{};
        ASSERT_EQ(recv_echo_error(&seq, &ident, &type, &code, in.get(), &addr, c.id, &sport,
                                  &dport, static_cast<int>(c.datagram.size())),
                  0)
            << c.name;
        EXPECT_EQ(ident, c.recvIdent) << c.name;
        EXPECT_EQ(seq, c.seq) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(sport, c.sport) << c.name;
        EXPECT_EQ(dport, c.dport) << c.name;
        char text[INET_ADDRSTRLEN];
        EXPECT_STREQ(inet_ntop(AF_INET, &addr, text, sizeof text), c.dst) << c.name;
    }
}

TEST(HostutilIcmpError, TruncatedErrorsAreRefusedWithoutOverread) {
    Bytes full = icmpError(3, 3, ipHeader(24, "127.0.0.1", "192.0.2.7", 17) + udpHead(1, 2));
    struct Case {
        size_t len;
        int result;
    };
    const Case cases[] = {
        {0, -2},  {19, -2}, {27, -2},  // no ICMP error header
        {28, -3}, {47, -3},            // quoted IP header missing or cut
        {51, -3}, {59, -3},            // its 24-byte header present, fewer than 8 bytes behind
        {60, 0},
    };
    for (const Case& c : cases) {
        auto in = exact(full, c.len);
        int seq = -9, ident = -9, type = -9, code = -9;
        unsigned short sport = 0, dport = 0;
        in_addr addr{};
        EXPECT_EQ(recv_echo_error(&seq, &ident, &type, &code, in.get(), &addr, 1, &sport, &dport,
                                  static_cast<int>(c.len)),
                  c.result)
            << c.len;
        if (c.result != 0) {
            EXPECT_EQ(seq, -9) << c.len;
            EXPECT_EQ(addr.s_addr, 0u) << c.len;
            EXPECT_EQ(sport, 0) << c.len;
        }
    }
    int seq, ident, type, code;
    unsigned short sport, dport;
    in_addr addr;
    EXPECT_EQ(recv_echo_error(&seq, &ident, &type, &code, nullptr, &addr, 1, &sport, &dport, 60),
              -1);
}

// The raw socket on the loopback interface.
class HostutilIcmpLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        errno = 0;
        sd_ = init_icmp();
        QZTEST_REQUIRE(sd_ >= 0 || (errno != EPERM && errno != EACCES), "the privilege to open raw sockets",
                       std::string("the raw ICMP socket was refused: ") + std::strerror(errno));
        ASSERT_GE(sd_, 0) << std::strerror(errno);
        inet_pton(AF_INET, "127.0.0.1", &loopback_);
        ident_ = getpid() & 0xFFFF;
    }
    void TearDown() override {
        if (sd_ >= 0) close(sd_);
    }

    // Receives until want() accepts a message or a generous limit passes.
    template <class Want>
    bool receiveUntil(Want want) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{sd_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            in_addr from{};
            clock_t when = 0;
            int len = 0;
            int type = recv_icmp_msg(sd_, &from, &when, buf_, &len);
            if (type >= 0 && want(type, from, when, len)) return true;
        }
        return false;
    }

    int sd_ = -1;
    in_addr loopback_{};
    int ident_ = 0;
    unsigned char buf_[ICMP_RECV_BUFSIZE];
};

TEST_F(HostutilIcmpLoopback, EchoReplyWithCorrectChecksum) {
    EXPECT_GT(clockticks, 0);
    int flags = fcntl(sd_, F_GETFL);
    EXPECT_TRUE(flags & O_NONBLOCK);
    EXPECT_TRUE(fcntl(sd_, F_GETFD) & FD_CLOEXEC);

    const int seq = 4242 & 0xFFFF;
    ASSERT_EQ(send_ping(sd_, loopback_, seq, ident_), ICMP_PROBE_LEN) << std::strerror(errno);
    bool got = receiveUntil([&](int type, in_addr from, clock_t when, int len) {
        if (type != 0) return false;
        clock_t trip = when;
        int rseq = -1, rident = -1;
        if (recv_echo_reply(&trip, &rseq, &rident, buf_, len) != 0) return false;
        if (rident != ident_ || rseq != seq) return false;  // someone else's ping
        EXPECT_EQ(from.s_addr, loopback_.s_addr);
        int hlen = (buf_[0] & 0x0f) * 4;
        EXPECT_EQ(len - hlen, ICMP_PROBE_LEN);
        EXPECT_EQ(in_cksum(buf_ + hlen, len - hlen), 0) << "reply checksum";
        EXPECT_GE(static_cast<long>(trip), 0);
        return true;
    });
    EXPECT_TRUE(got) << "no echo reply from 127.0.0.1";
}

TEST_F(HostutilIcmpLoopback, MaskRequestGoesOutAsBuilt) {
    // Linux does not answer address-mask requests, but the raw socket also
    // sees the request itself arrive on the loopback interface.
    const int seq = 77;
    ASSERT_EQ(send_mask_request(sd_, loopback_, seq, ident_), ICMP_PROBE_LEN);
    bool seen = receiveUntil([&](int type, in_addr, clock_t, int len) {
        if (type != 17) return false;
        const unsigned char* m = find_icmp_hdr(buf_, len);
        uint16_t id, sq;
        std::memcpy(&id, m + 4, 2);
        std::memcpy(&sq, m + 6, 2);
        if (id != ident_ || sq != seq) return false;
        EXPECT_EQ(len - (m - buf_), ICMP_PROBE_LEN);
        EXPECT_EQ(in_cksum(m, ICMP_PROBE_LEN), 0);
        return true;
    });
    EXPECT_TRUE(seen) << "the address-mask request was not seen on the loopback interface";
}

}  // namespace
