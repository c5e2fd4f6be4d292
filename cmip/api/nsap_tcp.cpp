// TCP/IP network addresses: "T" host "+" port ["@" community]. The packed
// buffer holds the four numbers of a dotted IPv4 address, the port (high
// octet first) and the community; the record keeps the host as written.
#include <cstdio>
#include <cstring>

#include "nsap_text.h"
#include "qzcaddr.h"

namespace {

// The community assumed when a text has none. The two writers leave out "@3" for the same reason,
// so a shortened text reads back as the same address.
constexpr int kDefaultCommunity = 3;
constexpr size_t kTextLimit = 63;

// The pointers lead into the caller's work buffer and are valid only as long as it is.
struct TcpText {
    char* host = nullptr;
    char* port = nullptr;
    char* community = nullptr;
};

bool splitText(char* work, TcpText& t) {
    qzc::FieldSplit split(work);
    t.host = split.next("+");
    t.port = split.next("@");
    t.community = split.next("");
    return t.host && t.port;
}

// Only a missing community gets the default; one that is present but has no leading digits counts
// as 0.
int communityOf(const TcpText& t) {
    return t.community ? qzc::leadingNumber(t.community) : kDefaultCommunity;
}

// The first four '.'-separated fields of host as octets; false when there are
// fewer than four (a host name such as "localhost").
bool dottedOctets(const char* host, unsigned char* out) {
    // FieldSplit writes terminators into its text, so it works on a copy and the host in the
    // caller's record stays whole.
    char work[64];
    std::snprintf(work, sizeof work, "%s", host);
    qzc::FieldSplit split(work);
    for (int i = 0; i < 4; ++i) {
        const char* field = split.next(".");
        if (!field) return false;
        out[i] = static_cast<unsigned char>(qzc::leadingNumber(field));
    }
    return true;
}

// Port 5000 is 0x1388: octet 4 gets 0x13 and octet 5 gets 0x88. portOf reverses this: 19 * 256 +
// 136 = 5000.
void putPort(unsigned char* nbuf, int port) {
    nbuf[4] = static_cast<unsigned char>((port >> 8) & 0xFF);
    nbuf[5] = static_cast<unsigned char>(port & 0xFF);
}

int portOf(const unsigned char* nbuf) { return nbuf[4] * 256 + nbuf[5]; }

bool isTcp(const NSAPaddr* naddr) { return naddr && naddr->na_stack == NAS_TCP; }

}  // namespace

// The four address octets are parsed straight into the cleared buffer, so after a failure it may
// be partly filled and must not be used. A host name fails here, though tcp_string2naddr accepts
// it.
int tcp_string2nbuf(const char* str, unsigned char* nbuf) {
    char work[kTextLimit + 1];
    if (!nbuf || !qzc::textAfterLetter(str, 'T', work, kTextLimit)) return -1;
    std::memset(nbuf, 0, QZC_NBUF_SIZE);
    TcpText t;
    if (!splitText(work, t) || !dottedOctets(t.host, nbuf)) return -1;
    putPort(nbuf, qzc::leadingNumber(t.port));
    nbuf[6] = static_cast<unsigned char>(communityOf(t));
    return 0;
}

int tcp_string2naddr(const char* str, NSAPaddr* naddr) {
    char work[kTextLimit + 1];
    if (!naddr || !qzc::textAfterLetter(str, 'T', work, kTextLimit)) return -1;
    std::memset(naddr, 0, sizeof *naddr);
    TcpText t;
    if (!splitText(work, t)) return -1;
    naddr->na_stack = NAS_TCP;
    naddr->na_community = communityOf(t);
    // snprintf cuts a host that is too long for the field and still terminates it, which the
    // boundedLength checks in the other routines rely on.
    std::snprintf(naddr->na_tcp.na_tcp_domain, sizeof naddr->na_tcp.na_tcp_domain, "%s", t.host);
    naddr->na_tcp.na_tcp_port = static_cast<uint16_t>(qzc::leadingNumber(t.port));
    naddr->na_tcp.na_tcp_tset = 1;
    return 0;
}

int tcp_nbuf2string(const unsigned char* nbuf, char* str, int maxlen) {
    if (!nbuf || !str) return -1;
    char text[64];
    if (nbuf[6] == kDefaultCommunity)
        std::snprintf(text, sizeof text, "T%d.%d.%d.%d+%d", nbuf[0], nbuf[1], nbuf[2], nbuf[3], portOf(nbuf));
    else
        std::snprintf(text, sizeof text, "T%d.%d.%d.%d+%d@%d", nbuf[0], nbuf[1], nbuf[2], nbuf[3], portOf(nbuf),
                      nbuf[6]);
    return qzc::putText(text, str, maxlen);
}

int tcp_naddr2string(const NSAPaddr* naddr, char* str, int maxlen) {
    if (!isTcp(naddr) || !str) return -1;
    // The field must have its terminator before "%s" reads it; otherwise the read would run on
    // into the rest of the record.
    if (qzc::boundedLength(naddr->na_tcp.na_tcp_domain, sizeof naddr->na_tcp.na_tcp_domain) < 0) return -1;
    char text[128];
    if (naddr->na_community == kDefaultCommunity)
        std::snprintf(text, sizeof text, "T%s+%d", naddr->na_tcp.na_tcp_domain, naddr->na_tcp.na_tcp_port);
    else
        std::snprintf(text, sizeof text, "T%s+%d@%d", naddr->na_tcp.na_tcp_domain, naddr->na_tcp.na_tcp_port,
                      naddr->na_community);
    return qzc::putText(text, str, maxlen);
}

int tcp_naddr2nbuf(const NSAPaddr* naddr, unsigned char* nbuf) {
    if (!isTcp(naddr) || !nbuf) return -1;
    if (qzc::boundedLength(naddr->na_tcp.na_tcp_domain, sizeof naddr->na_tcp.na_tcp_domain) < 0) return -1;
    std::memset(nbuf, 0, QZC_NBUF_SIZE);
    // A record that holds a host name has no packed form: the result is -1, with the buffer
    // already cleared.
    if (!dottedOctets(naddr->na_tcp.na_tcp_domain, nbuf)) return -1;
    putPort(nbuf, naddr->na_tcp.na_tcp_port);
    nbuf[6] = static_cast<unsigned char>(naddr->na_community);
    return 0;
}

int tcp_nbuf2naddr(const unsigned char* nbuf, NSAPaddr* naddr) {
    if (!nbuf || !naddr) return -1;
    std::memset(naddr, 0, sizeof *naddr);
    naddr->na_stack = NAS_TCP;
    naddr->na_community = nbuf[6];
    std::snprintf(naddr->na_tcp.na_tcp_domain, sizeof naddr->na_tcp.na_tcp_domain, "%d.%d.%d.%d", nbuf[0],
                  nbuf[1], nbuf[2], nbuf[3]);
    naddr->na_tcp.na_tcp_port = static_cast<uint16_t>(portOf(nbuf));
    naddr->na_tcp.na_tcp_tset = 1;
    return 0;
}

// 2 means the same address and port, 1 the same address with another port, 0 another address or
// community.
int tcp_nbufmatch(const unsigned char* nbuf1, const unsigned char* nbuf2) {
    if (!nbuf1 || !nbuf2 || nbuf1[6] != nbuf2[6]) return 0;
    if (std::memcmp(nbuf1, nbuf2, 4) != 0) return 0;
    return nbuf1[4] == nbuf2[4] && nbuf1[5] == nbuf2[5] ? 2 : 1;
}

int tcp_naddrmatch(const NSAPaddr* naddr1, const NSAPaddr* naddr2) {
    if (!isTcp(naddr1) || !isTcp(naddr2) || naddr1->na_community != naddr2->na_community) return 0;
    // A host name and the dotted address of the same host differ here.
    if (std::strncmp(naddr1->na_tcp.na_tcp_domain, naddr2->na_tcp.na_tcp_domain,
                     sizeof naddr1->na_tcp.na_tcp_domain) != 0)
        return 0;
    return naddr1->na_tcp.na_tcp_port == naddr2->na_tcp.na_tcp_port ? 2 : 1;
}

// The class of a buffer is its community octet; -1 stands for a null buffer.
int tcp_nbufclassify(const unsigned char* nbuf) { return nbuf ? nbuf[6] : -1; }
