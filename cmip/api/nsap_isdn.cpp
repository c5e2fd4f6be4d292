// ISDN (E.164) network addresses: "I" number ["+" subaddress] ["@" community].
// Buffer and record hold the number as an NSAP address with the authority
// and format identifier 44: octet 0x44, then the number padded on the left
// to 15 digits and the subaddress digits, two digits per octet.
#include <cstdio>
#include <cstring>

#include "nsap_text.h"
#include "qzcaddr.h"

namespace {

constexpr int kDefaultCommunity = 50;
constexpr size_t kTextLimit = 63;
constexpr size_t kNumberDigits = 15;
constexpr size_t kSubaddressDigits = 23;
constexpr int kMaxEncoding = 20;
constexpr int kMinEncoding = 9;
constexpr unsigned char kAfi = 0x44;

struct IsdnText {
    const char* number = nullptr;
    const char* subaddress = nullptr;
    int community = kDefaultCommunity;
};

bool splitText(char* work, IsdnText& t) {
    char* address = qzc::splitCommunity(work, &t.community);
    qzc::FieldSplit fields(address);
    t.number = fields.next("+");
    t.subaddress = fields.next("+");
    return t.number != nullptr;
}

// The encoding of number and subaddress into out (room for 20 octets): its
// length, or -1 for a number or subaddress that is too long or not decimal.
int str2E164(const char* number, const char* subaddress, unsigned char* out) {
    if (!number) return -1;
    size_t nlen = std::strlen(number);
    size_t slen = subaddress ? std::strlen(subaddress) : 0;
    if (nlen > kNumberDigits || slen > kSubaddressDigits) return -1;
    if (!qzc::allDecimalDigits(number) || !qzc::allDecimalDigits(subaddress)) return -1;
    unsigned char halves[kNumberDigits + kSubaddressDigits + 1];
    size_t n = 0;
    for (size_t i = nlen; i < kNumberDigits; ++i) halves[n++] = 0;
    for (size_t i = 0; i < nlen; ++i) halves[n++] = static_cast<unsigned char>(number[i] - '0');
    for (size_t i = 0; i < slen; ++i) halves[n++] = static_cast<unsigned char>(subaddress[i] - '0');
    if (n % 2) halves[n++] = 0xF;
    out[0] = kAfi;
    for (size_t i = 0; i < n; i += 2) out[1 + i / 2] = static_cast<unsigned char>(halves[i] << 4 | halves[i + 1]);
    return static_cast<int>(1 + n / 2);
}

// The number (leading zeros dropped) and subaddress of an encoding; both
// empty for an encoding that is too short or has another identifier.
// number holds 16 characters, subaddress 2 * 19 + 1 at the most.
void E1642str(const unsigned char* enc, int len, char* number, char* subaddress) {
    number[0] = subaddress[0] = '\0';
    if (len < kMinEncoding || enc[0] != kAfi) return;
    auto half = [enc](int i) { return i % 2 ? enc[1 + i / 2] & 0xF : enc[1 + i / 2] >> 4; };
    int halves = 2 * (len - 1);
    char* p = number;
    for (int i = 0; i < static_cast<int>(kNumberDigits); ++i) {
        int d = half(i);
        if (d > 9) break;
        if (d == 0 && p == number) continue;
        *p++ = static_cast<char>('0' + d);
    }
    *p = '\0';
    p = subaddress;
    for (int i = kNumberDigits; i < halves; ++i) {
        int d = half(i);
        if (d > 9) break;
        *p++ = static_cast<char>('0' + d);
    }
    *p = '\0';
}

struct Decoded {
    char number[kNumberDigits + 1];
    char subaddress[2 * kMaxEncoding];
};

bool isIsdn(const NSAPaddr* naddr) { return naddr && naddr->na_stack == NAS_ISDN; }

int writeText(const Decoded& d, int community, char* str, int maxlen) {
    char text[96];
    // A number of zeros only loses them all, and an empty number reads back
    // as no address ("I") or takes the subaddress for the number ("I+5"):
    // the zero is written.
    int n = std::snprintf(text, sizeof text, "I%s", d.number[0] ? d.number : "0");
    if (d.subaddress[0]) n += std::snprintf(text + n, sizeof text - n, "+%s", d.subaddress);
    if (community != kDefaultCommunity) std::snprintf(text + n, sizeof text - n, "@%d", community);
    return qzc::putText(text, str, maxlen);
}

// 2 the same number and subaddress; 1 the shorter number is the tail of the
// longer one but lengths or subaddresses differ; else 0.
int matchDecoded(const Decoded& a, const Decoded& b) {
    size_t la = std::strlen(a.number), lb = std::strlen(b.number);
    size_t n = la < lb ? la : lb;
    if (std::memcmp(a.number + la - n, b.number + lb - n, n) != 0) return 0;
    return la == lb && std::strcmp(a.subaddress, b.subaddress) == 0 ? 2 : 1;
}

}  // namespace

int isdn_string2nbuf(const char* str, unsigned char* nbuf) {
    char work[kTextLimit + 1];
    if (!nbuf || !qzc::textAfterLetter(str, 'I', work, kTextLimit)) return -1;
    std::memset(nbuf, 0, QZC_NBUF_SIZE);
    IsdnText t;
    if (!splitText(work, t)) return -1;
    int len = str2E164(t.number, t.subaddress, nbuf + 2);
    if (len <= 0) return -1;
    nbuf[0] = static_cast<unsigned char>(len);
    nbuf[1] = static_cast<unsigned char>(t.community);
    return 0;
}

int isdn_string2naddr(const char* str, NSAPaddr* naddr) {
    char work[kTextLimit + 1];
    if (!naddr || !qzc::textAfterLetter(str, 'I', work, kTextLimit)) return -1;
    std::memset(naddr, 0, sizeof *naddr);
    IsdnText t;
    if (!splitText(work, t)) return -1;
    naddr->na_stack = NAS_ISDN;
    int len = str2E164(t.number, t.subaddress, naddr->na_nsap.na_nsap_address);
    if (len <= 0) return -1;
    naddr->na_nsap.na_nsap_addrlen = static_cast<uint8_t>(len);
    naddr->na_community = t.community;
    return 0;
}

int isdn_nbuf2string(const unsigned char* nbuf, char* str, int maxlen) {
    if (!nbuf || !str || nbuf[0] > kMaxEncoding) return -1;
    Decoded d;
    E1642str(nbuf + 2, nbuf[0], d.number, d.subaddress);
    return writeText(d, nbuf[1], str, maxlen);
}

int isdn_naddr2string(const NSAPaddr* naddr, char* str, int maxlen) {
    if (!isIsdn(naddr) || !str || naddr->na_nsap.na_nsap_addrlen > kMaxEncoding) return -1;
    Decoded d;
    E1642str(naddr->na_nsap.na_nsap_address, naddr->na_nsap.na_nsap_addrlen, d.number, d.subaddress);
    return writeText(d, naddr->na_community, str, maxlen);
}

int isdn_naddr2nbuf(const NSAPaddr* naddr, unsigned char* nbuf) {
    if (!isIsdn(naddr) || !nbuf || naddr->na_nsap.na_nsap_addrlen > kMaxEncoding) return -1;
    std::memset(nbuf, 0, QZC_NBUF_SIZE);
    nbuf[0] = naddr->na_nsap.na_nsap_addrlen;
    nbuf[1] = static_cast<unsigned char>(naddr->na_community);
    std::memcpy(nbuf + 2, naddr->na_nsap.na_nsap_address, naddr->na_nsap.na_nsap_addrlen);
    return 0;
}

int isdn_nbuf2naddr(const unsigned char* nbuf, NSAPaddr* naddr) {
    if (!nbuf || !naddr || nbuf[0] > kMaxEncoding) return -1;
    std::memset(naddr, 0, sizeof *naddr);
    naddr->na_stack = NAS_ISDN;
    naddr->na_community = nbuf[1];
    naddr->na_nsap.na_nsap_addrlen = nbuf[0];
    std::memcpy(naddr->na_nsap.na_nsap_address, nbuf + 2, nbuf[0]);
    return 0;
}

int isdn_nbufmatch(const unsigned char* nbuf1, const unsigned char* nbuf2) {
    if (!nbuf1 || !nbuf2 || nbuf1[0] > kMaxEncoding || nbuf2[0] > kMaxEncoding || nbuf1[1] != nbuf2[1]) return 0;
    Decoded a, b;
    E1642str(nbuf1 + 2, nbuf1[0], a.number, a.subaddress);
    E1642str(nbuf2 + 2, nbuf2[0], b.number, b.subaddress);
    return matchDecoded(a, b);
}

int isdn_naddrmatch(const NSAPaddr* naddr1, const NSAPaddr* naddr2) {
    if (!isIsdn(naddr1) || !isIsdn(naddr2) || naddr1->na_community != naddr2->na_community) return 0;
    if (naddr1->na_nsap.na_nsap_addrlen > kMaxEncoding || naddr2->na_nsap.na_nsap_addrlen > kMaxEncoding) return 0;
    Decoded a, b;
    E1642str(naddr1->na_nsap.na_nsap_address, naddr1->na_nsap.na_nsap_addrlen, a.number, a.subaddress);
    E1642str(naddr2->na_nsap.na_nsap_address, naddr2->na_nsap.na_nsap_addrlen, b.number, b.subaddress);
    return matchDecoded(a, b);
}

int isdn_nbufclassify(const unsigned char* nbuf) { return nbuf ? nbuf[1] : -1; }
