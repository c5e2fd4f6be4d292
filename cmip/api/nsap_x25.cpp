// X.25 (X.121) network addresses: "X" dte ["+PID+" hex] ["+FAC+" hex]
// ["@" community]. The packed buffer holds the DTE digits two per octet, the
// protocol identifier and the facilities (call user data) octets; the record
// keeps the DTE as text.
#include <cstdio>
#include <cstring>

#include "nsap_text.h"
#include "qzcaddr.h"

namespace {

// Assumed when a text has no "@", and left out again by appendCommunity, so both directions agree.
constexpr int kDefaultCommunity = 1;
constexpr size_t kTextLimit = 255;
// Sixteen digits at two per octet fill the eight octets 4 to 11 of the packed buffer. The record
// keeps one character per digit and takes up to 36.
constexpr size_t kBufferDte = 16;
constexpr size_t kRecordDte = 36;
constexpr int kPidOctets = 4;
constexpr int kFacOctets = 16;

// The texts point into the caller's work buffer. A null pid or fac means that the part is absent.
struct X25Text {
    const char* dte = nullptr;
    const char* pid = nullptr;
    const char* fac = nullptr;
    int community = kDefaultCommunity;
};

// A PID or FAC value: hexadecimal digits, two per octet, at most max octets.
bool valueFits(const char* value, int max) {
    // An absent value fits. An odd number of digits such as "ABC" is refused here, so the
    // half-filled octet that impl can produce arises only for a DTE.
    if (!value) return true;
    size_t n = std::strlen(value);
    return qzc::allHexDigits(value) && n % 2 == 0 && n / 2 <= static_cast<size_t>(max);
}

// The community is cut off first, so "1234+PID+01000000+FAC+AB@5" leaves the fields 1234, PID,
// 01000000, FAC and AB. An empty address arrives as null, which FieldSplit answers with null, and
// the missing DTE then fails. dteLimit is 16 for the buffer and 36 for the record.
bool splitText(char* work, X25Text& t, size_t dteLimit) {
    char* address = qzc::splitCommunity(work, &t.community);
    qzc::FieldSplit fields(address);
    t.dte = fields.next("+");
    if (!t.dte || std::strlen(t.dte) > dteLimit || !qzc::allHexDigits(t.dte)) return false;
    // The two keywords may come in either order. A keyword without a value leaves its part absent,
    // and any other keyword fails the whole text.
    for (int pair = 0; pair < 2; ++pair) {
        const char* keyword = fields.next("+");
        if (!keyword) break;
        const char* value = fields.next("+");
        if (std::strcmp(keyword, "PID") == 0)
            t.pid = value;
        else if (std::strcmp(keyword, "FAC") == 0)
            t.fac = value;
        else
            return false;
    }
    return valueFits(t.pid, kPidOctets) && valueFits(t.fac, kFacOctets);
}

// Hexadecimal text to octets, two digits per octet; an odd last digit goes
// into the high half of one more octet. The number of octets, or -1.
int impl(const char* text, unsigned char* out) {
    if (!text) return 0;
    if (!qzc::allHexDigits(text)) return -1;
    size_t n = std::strlen(text);
    size_t i = 0;
    // The test i + 1 < n, unlike i < n - 1, also holds for an empty text, where n - 1 would wrap.
    // "123" gives the octets 0x12 and 0x30 and returns 2.
    for (; i + 1 < n; i += 2) out[i / 2] = static_cast<unsigned char>(qzc::hexValue(text[i]) * 16 + qzc::hexValue(text[i + 1]));
    if (i < n) out[i / 2] = static_cast<unsigned char>(qzc::hexValue(text[i]) * 16);
    return static_cast<int>((n + 1) / 2);
}

// Two upper-case hexadecimal digits per octet, terminated.
void Expl(const unsigned char* octets, int n, char* out) {
    // Each call writes two digits and a terminator, which the next octet overwrites, so out needs
    // 2 * n + 1 characters. The line after the loop terminates the text when n is 0.
    for (int i = 0; i < n; ++i) std::snprintf(out + 2 * i, 3, "%02X", octets[i]);
    out[2 * n] = '\0';
}

// Counts of a buffer from elsewhere must lie within their fields.
bool bufferCountsFit(const unsigned char* nbuf) {
    // Octet 0 counts digits, while octets 1 and 2 count whole octets.
    return nbuf[0] <= kBufferDte && nbuf[1] <= kPidOctets && nbuf[2] <= kFacOctets;
}

// dteLimit is the record's own 36 digits, or 16 when the DTE has to go into a packed buffer.
bool recordCountsFit(const NSAPaddr* naddr, size_t dteLimit) {
    return naddr->na_x25.na_x25_dtelen <= dteLimit && naddr->na_x25.na_x25_pidlen <= kPidOctets &&
           naddr->na_x25.na_x25_cudflen <= kFacOctets;
}

bool isX25(const NSAPaddr* naddr) { return naddr && naddr->na_stack == NAS_X25; }

// The DTE digits of a buffer as text (at most 16 and the terminator).
void bufferDte(const unsigned char* nbuf, char* out) {
    // All eight octets are expanded and the text is then cut to the digit count, which removes the
    // filler of an odd count: count 3 with octets 12 30 gives "123". out needs 17 characters
    // whatever the count, and the count must have been checked.
    Expl(nbuf + 4, 8, out);
    out[nbuf[0]] = '\0';
}

void appendValue(char* text, size_t size, const char* keyword, const unsigned char* octets, int n) {
    // An empty value drops its keyword too, so the text reads back with that part absent.
    if (n == 0) return;
    // Sized for the longer of the two values, 16 octets; callers check the counts before they come
    // here.
    char hex[2 * kFacOctets + 1];
    Expl(octets, n, hex);
    size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, "+%s+%s", keyword, hex);
}

void appendCommunity(char* text, size_t size, int community) {
    if (community == kDefaultCommunity) return;
    size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, "@%d", community);
}

// 2 when the shorter DTE is the tail of the longer one and nothing else
// differs, 1 when it is the tail but lengths or PIDs differ, else 0.
int matchDtes(const char* dte1, size_t len1, const char* dte2, size_t len2, bool pidsEqual) {
    // The DTEs are compared from their ends: for "5551234" and "1234", n is 4 and the comparison
    // starts at offsets 3 and 0, which gives 1. An empty DTE is the tail of any other.
    size_t n = len1 < len2 ? len1 : len2;
    if (std::memcmp(dte1 + len1 - n, dte2 + len2 - n, n) != 0) return 0;
    return len1 == len2 && pidsEqual ? 2 : 1;
}

}  // namespace

// Layout: octets 0 to 2 hold the counts of DTE digits, PID octets and FAC octets, 3 the community,
// 4 to 11 the DTE, 12 to 15 the PID and 16 to 31 the facilities. splitText has checked the lengths
// before impl writes, so no part runs into the next.
int x25_string2nbuf(const char* str, unsigned char* nbuf) {
    char work[kTextLimit + 1];
    if (!nbuf || !qzc::textAfterLetter(str, 'X', work, kTextLimit)) return -1;
    std::memset(nbuf, 0, QZC_NBUF_SIZE);
    X25Text t;
    if (!splitText(work, t, kBufferDte)) return -1;
    // The digits are counted, not the octets, because "123" and "1230" pack to the same octets.
    nbuf[0] = static_cast<unsigned char>(std::strlen(t.dte));
    nbuf[3] = static_cast<unsigned char>(t.community);
    int pid = impl(t.pid, nbuf + 12);
    int fac = impl(t.fac, nbuf + 16);
    if (impl(t.dte, nbuf + 4) < 0 || pid < 0 || fac < 0) return -1;
    nbuf[1] = static_cast<unsigned char>(pid);
    nbuf[2] = static_cast<unsigned char>(fac);
    return 0;
}

int x25_string2naddr(const char* str, NSAPaddr* naddr) {
    char work[kTextLimit + 1];
    if (!naddr || !qzc::textAfterLetter(str, 'X', work, kTextLimit)) return -1;
    std::memset(naddr, 0, sizeof *naddr);
    X25Text t;
    if (!splitText(work, t, kRecordDte)) return -1;
    auto& x = naddr->na_x25;
    naddr->na_stack = NAS_X25;
    naddr->na_community = t.community;
    x.na_x25_dtelen = static_cast<uint8_t>(std::strlen(t.dte));
    // Copied without a terminator; na_x25_dtelen says where the DTE ends, and readers must use it.
    std::memcpy(x.na_x25_dte, t.dte, x.na_x25_dtelen);
    int pid = impl(t.pid, x.na_x25_pid);
    int fac = impl(t.fac, x.na_x25_cudf);
    if (pid < 0 || fac < 0) return -1;
    x.na_x25_pidlen = static_cast<uint8_t>(pid);
    x.na_x25_cudflen = static_cast<uint8_t>(fac);
    return 0;
}

int x25_nbuf2string(const unsigned char* nbuf, char* str, int maxlen) {
    if (!nbuf || !str || !bufferCountsFit(nbuf)) return -1;
    // The longest text is 1 + 16 + 13 + 37 + 4 = 71 characters, so nothing is cut before putText
    // checks the caller's size.
    char text[128] = "X";
    bufferDte(nbuf, text + 1);
    appendValue(text, sizeof text, "PID", nbuf + 12, nbuf[1]);
    appendValue(text, sizeof text, "FAC", nbuf + 16, nbuf[2]);
    appendCommunity(text, sizeof text, nbuf[3]);
    return qzc::putText(text, str, maxlen);
}

int x25_naddr2string(const NSAPaddr* naddr, char* str, int maxlen) {
    // The counts are checked before they serve as copy lengths; the record may not come from
    // x25_string2naddr.
    if (!isX25(naddr) || !str || !recordCountsFit(naddr, kRecordDte)) return -1;
    const auto& x = naddr->na_x25;
    char text[160] = "X";
    std::memcpy(text + 1, x.na_x25_dte, x.na_x25_dtelen);
    text[1 + x.na_x25_dtelen] = '\0';
    appendValue(text, sizeof text, "PID", x.na_x25_pid, x.na_x25_pidlen);
    appendValue(text, sizeof text, "FAC", x.na_x25_cudf, x.na_x25_cudflen);
    appendCommunity(text, sizeof text, naddr->na_community);
    return qzc::putText(text, str, maxlen);
}

int x25_naddr2nbuf(const NSAPaddr* naddr, unsigned char* nbuf) {
    // A record whose DTE has more than 16 digits is valid but has no packed form, so it gives -1.
    if (!isX25(naddr) || !nbuf || !recordCountsFit(naddr, kBufferDte)) return -1;
    const auto& x = naddr->na_x25;
    std::memset(nbuf, 0, QZC_NBUF_SIZE);
    nbuf[0] = x.na_x25_dtelen;
    nbuf[1] = x.na_x25_pidlen;
    nbuf[2] = x.na_x25_cudflen;
    nbuf[3] = static_cast<unsigned char>(naddr->na_community);
    // impl needs a terminated text, which the DTE field need not be, hence the local copy. It also
    // refuses characters that are not hexadecimal, after the counts have already been written to
    // nbuf.
    char dte[kBufferDte + 1];
    std::memcpy(dte, x.na_x25_dte, x.na_x25_dtelen);
    dte[x.na_x25_dtelen] = '\0';
    if (impl(dte, nbuf + 4) < 0) return -1;
    std::memcpy(nbuf + 12, x.na_x25_pid, x.na_x25_pidlen);
    std::memcpy(nbuf + 16, x.na_x25_cudf, x.na_x25_cudflen);
    return 0;
}

int x25_nbuf2naddr(const unsigned char* nbuf, NSAPaddr* naddr) {
    if (!nbuf || !naddr || !bufferCountsFit(nbuf)) return -1;
    std::memset(naddr, 0, sizeof *naddr);
    auto& x = naddr->na_x25;
    naddr->na_stack = NAS_X25;
    naddr->na_community = nbuf[3];
    x.na_x25_dtelen = nbuf[0];
    x.na_x25_pidlen = nbuf[1];
    x.na_x25_cudflen = nbuf[2];
    // Expands all 16 digits and then terminates at the count, so characters behind the terminator
    // may be filler rather than part of the DTE.
    bufferDte(nbuf, x.na_x25_dte);
    std::memcpy(x.na_x25_pid, nbuf + 12, x.na_x25_pidlen);
    std::memcpy(x.na_x25_cudf, nbuf + 16, x.na_x25_cudflen);
    return 0;
}

int x25_nbufmatch(const unsigned char* nbuf1, const unsigned char* nbuf2) {
    // Different communities, like counts that do not fit, mean no match at all rather than a
    // weaker one.
    if (!nbuf1 || !nbuf2 || !bufferCountsFit(nbuf1) || !bufferCountsFit(nbuf2) || nbuf1[3] != nbuf2[3]) return 0;
    char dte1[kBufferDte + 1], dte2[kBufferDte + 1];
    bufferDte(nbuf1, dte1);
    bufferDte(nbuf2, dte2);
    // The facilities are not compared.
    bool pidsEqual = nbuf1[1] == nbuf2[1] && std::memcmp(nbuf1 + 12, nbuf2 + 12, nbuf1[1]) == 0;
    return matchDtes(dte1, nbuf1[0], dte2, nbuf2[0], pidsEqual);
}

int x25_naddrmatch(const NSAPaddr* naddr1, const NSAPaddr* naddr2) {
    if (!isX25(naddr1) || !isX25(naddr2) || naddr1->na_community != naddr2->na_community) return 0;
    if (!recordCountsFit(naddr1, kRecordDte) || !recordCountsFit(naddr2, kRecordDte)) return 0;
    const auto& a = naddr1->na_x25;
    const auto& b = naddr2->na_x25;
    // The lengths are compared first, so memcmp runs only over a length valid for both PIDs.
    bool pidsEqual = a.na_x25_pidlen == b.na_x25_pidlen && std::memcmp(a.na_x25_pid, b.na_x25_pid, a.na_x25_pidlen) == 0;
    // The DTEs go in with their lengths because the fields need not be terminated. As with
    // buffers, differing facilities do not change the result.
    return matchDtes(a.na_x25_dte, a.na_x25_dtelen, b.na_x25_dte, b.na_x25_dtelen, pidsEqual);
}

// The class is the community, octet 3 in this layout; -1 stands for a null buffer.
int x25_nbufclassify(const unsigned char* nbuf) { return nbuf ? nbuf[3] : -1; }
