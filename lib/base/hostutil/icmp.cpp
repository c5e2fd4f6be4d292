// ICMP echo and address-mask probes on a raw socket (RFC 792, RFC 950), with
// the Internet checksum (RFC 1071).
#include "qzicmp.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstring>

#include "qzbytes.h"

long clockticks = 0;

namespace {

constexpr int kIcmpHeaderLen = 8;
constexpr int kMinIpHeaderLen = 20;
constexpr unsigned char kEchoReply = 0;
constexpr unsigned char kEchoRequest = 8;
constexpr unsigned char kMaskRequest = 17;
constexpr unsigned char kMaskReply = 18;

// Each message kind keeps its own packet for the process, re-filled on every
// send; bytes a send does not fill stay zero.
unsigned char g_echoPacket[ICMP_PROBE_LEN];
unsigned char g_maskPacket[ICMP_PROBE_LEN];

void fillRequest(unsigned char* pkt, unsigned char type, int seqnum, int ident, uint32_t word) {
    std::memset(pkt, 0, ICMP_PROBE_LEN);
    pkt[0] = type;
    pkt[1] = 0;
    QZputHost16(pkt + 4, static_cast<uint16_t>(ident));
    QZputHost16(pkt + 6, static_cast<uint16_t>(seqnum));
    QZputHost32(pkt + 8, word);
    QZputHost16(pkt + 2, in_cksum(pkt, ICMP_PROBE_LEN));
}

int sendPacket(int sd, struct in_addr node, const unsigned char* pkt) {
    struct sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr = node;
    return static_cast<int>(sendto(sd, pkt, ICMP_PROBE_LEN, 0,
                                   reinterpret_cast<const struct sockaddr*>(&to), sizeof to));
}

long tickRate() {
    if (clockticks <= 0) clockticks = sysconf(_SC_CLK_TCK);
    return clockticks;
}

}  // namespace

int init_icmp() {
    // Close-on-exec: commands this program runs must not inherit a raw socket.
    int sd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (sd < 0) return sd;
    int size = 65536;
    if (setsockopt(sd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) < 0 ||
        setsockopt(sd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) < 0) {
        close(sd);
        return -1;
    }
    int flags = fcntl(sd, F_GETFL);
    if (flags < 0) {
        close(sd);
        return flags;
    }
    int rc = fcntl(sd, F_SETFL, flags | O_NONBLOCK);
    if (rc < 0) {
        close(sd);
        return rc;
    }
    clockticks = sysconf(_SC_CLK_TCK);
    return sd;
}

void icmp_build_echo_request(unsigned char* pkt, int seqnum, int ident) {
    struct tms t;
    fillRequest(pkt, kEchoRequest, seqnum, ident, static_cast<uint32_t>(times(&t)));
}

void icmp_build_mask_request(unsigned char* pkt, int seqnum, int ident) {
    fillRequest(pkt, kMaskRequest, seqnum, ident, 0);
}

int send_ping(int sd, struct in_addr node, int seqnum, int ident) {
    icmp_build_echo_request(g_echoPacket, seqnum, ident);
    return sendPacket(sd, node, g_echoPacket);
}

int send_mask_request(int sd, struct in_addr node, int seqnum, int ident) {
    icmp_build_mask_request(g_maskPacket, seqnum, ident);
    return sendPacket(sd, node, g_maskPacket);
}

const unsigned char* find_icmp_hdr(const unsigned char* inbuf, int length) {
    if (!inbuf || length < kMinIpHeaderLen) return nullptr;
    int hlen = (inbuf[0] & 0x0f) * 4;
    if (hlen < kMinIpHeaderLen || length < hlen + kIcmpHeaderLen) return nullptr;
    return inbuf + hlen;
}

int recv_icmp_msg(int sd, struct in_addr* node, clock_t* recvtime, unsigned char* inbuf,
                  int* inlen) {
    if (!inbuf) return -1;
    struct sockaddr_in from;
    socklen_t fromlen = sizeof from;
    std::memset(&from, 0, sizeof from);
    ssize_t n = recvfrom(sd, inbuf, ICMP_RECV_BUFSIZE, 0,
                         reinterpret_cast<struct sockaddr*>(&from), &fromlen);
    if (n < kIcmpHeaderLen) return -1;
    struct tms t;
    if (recvtime) *recvtime = times(&t);
    if (node) *node = from.sin_addr;
    if (inlen) *inlen = static_cast<int>(n);
    const unsigned char* icmp = find_icmp_hdr(inbuf, static_cast<int>(n));
    if (!icmp) return -1;
    return icmp[0];
}

int recv_echo_reply(clock_t* triptime, int* seqnum, int* ident, const unsigned char* inbuf,
                    int inlen) {
    const unsigned char* icmp = find_icmp_hdr(inbuf, inlen);
    if (!icmp || icmp[0] != kEchoReply) return -1;
    // The send time lies in the echoed data, behind the 8-byte header.
    if (inlen - (icmp - inbuf) < kIcmpHeaderLen + 4) return -1;
    if (seqnum) *seqnum = QZgetHost16(icmp + 6);
    if (ident) *ident = QZgetHost16(icmp + 4);
    if (triptime) {
        uint32_t sent = QZgetHost32(icmp + 8);
        clock_t received = *triptime;
        long rate = tickRate();
        if (received == static_cast<clock_t>(-1) || sent == 0xFFFFFFFFu || rate <= 0) {
            *triptime = 0;
        } else {
            // Tick counters are compared in 32 bits as they travel; the
            // product is widened so that long round trips do not wrap.
            uint32_t ticks = static_cast<uint32_t>(received) - sent;
            *triptime = static_cast<clock_t>(
                static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 1000u /
                                      static_cast<uint64_t>(rate)));
        }
    }
    return 0;
}

int recv_mask_reply(struct in_addr* mask, int* seqnum, int* ident, const unsigned char* inbuf,
                    int inlen) {
    const unsigned char* icmp = find_icmp_hdr(inbuf, inlen);
    if (!icmp || icmp[0] != kMaskReply) return -1;
    if (inlen - (icmp - inbuf) < kIcmpHeaderLen + 4) return -1;
    if (seqnum) *seqnum = QZgetHost16(icmp + 6);
    if (ident) *ident = QZgetHost16(icmp + 4);
    if (mask) std::memcpy(&mask->s_addr, icmp + 8, 4);
    return 0;
}

int recv_echo_error(int* seqnum, int* recvIdent, int* recvType, int* recvCode,
                    const unsigned char* inbuf, struct in_addr* ipaddr, int id,
                    unsigned short* sport, unsigned short* dport, int inlen) {
    if (!inbuf) return -1;
    const unsigned char* icmp = find_icmp_hdr(inbuf, inlen);
    if (!icmp) return -2;
    if (recvCode) *recvCode = icmp[1];

    // The error quotes the offending datagram's IP header and at least the
    // first 8 bytes behind it.
    const unsigned char* quoted = icmp + kIcmpHeaderLen;
    int quotedLen = inlen - static_cast<int>(quoted - inbuf);
    const unsigned char* inner = find_icmp_hdr(quoted, quotedLen);
    if (!inner) return -3;

    int type = inner[0];
    int ident = QZgetHost16(inner + 4);
    int seq = QZgetHost16(inner + 6);
    if (recvType) *recvType = type;
    // Identifiers travel in 16 bits, so a caller's identifier such as a
    // process id is compared by its low 16 bits.
    if (ident != (id & 0xFFFF)) {
        if (sport) *sport = ntohs(QZgetHost16(inner));
        if (dport) *dport = ntohs(QZgetHost16(inner + 2));
        ident = -1;
        seq = -1;
    }
    if (recvIdent) *recvIdent = ident;
    if (seqnum) *seqnum = seq;
    if (ipaddr) std::memcpy(&ipaddr->s_addr, quoted + 16, 4);
    return 0;
}

uint16_t in_cksum(const void* ptr, int num) {
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    uint32_t sum = 0;
    if (!p || num <= 0) return 0xFFFF;
    // Bounded so that the 32-bit sum cannot overflow before folding.
    while (num > 1) {
        sum += QZgetHost16(p);
        p += 2;
        num -= 2;
        if (sum & 0x80000000u) sum = (sum & 0xFFFF) + (sum >> 16);
    }
    if (num == 1) {
        unsigned char last[2] = {*p, 0};
        sum += QZgetHost16(last);
    }
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}
