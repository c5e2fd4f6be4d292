// Presentation addresses between text, the packed O and P forms and PSAPaddr,
// and their comparison and classification. Both packed forms share one
// layout over four 16-octet parts: part 1 holds the presentation selector and
// the first five session selector octets, part 2 the rest of the session
// selector, the transport selector and the network kind letter, parts 3 and 4
// the 32-octet network buffer.
#include <cstring>

#include "nsap_family.h"
#include "paddr_sel.h"
#include "qzcaddr.h"
#include "qzstr.h"
#include "qzutil.h"

namespace {

constexpr int kPackedSelector = 9;
constexpr int kPartSize = 16;
constexpr size_t kTextMax = 2048;

enum Selector { kPsel, kSsel, kTsel };
constexpr Selector kSelectors[] = {kPsel, kSsel, kTsel};

// The four parts of a packed record of either form.
struct Packed {
    unsigned char* part[4];
};

Packed view(_Paddr_type* o) { return {{o->psuf, o->ssuf, o->tsuf, o->nsuf}}; }
Packed view(PSERVERPresentationAddress* p) { return {{p->psuf.value, p->ssuf.value, p->tsuf.value, p->nsuf.value}}; }
Packed view(const _Paddr_type* o) { return view(const_cast<_Paddr_type*>(o)); }
Packed view(const PSERVERPresentationAddress* p) { return view(const_cast<PSERVERPresentationAddress*>(p)); }

unsigned char& lengthOctet(const Packed& v, Selector s) {
    switch (s) {
    case kPsel: return v.part[0][0];
    case kSsel: return v.part[0][10];
    default: return v.part[1][4];
    }
}

unsigned char& kindOctet(const Packed& v) { return v.part[1][15]; }

// The octets of a selector, gathered from its places; false when its length
// octet claims more than its places hold (a record from elsewhere).
bool getSelector(const Packed& v, Selector s, char* out, int* len) {
    int n = lengthOctet(v, s);
    if (n > kPackedSelector) return false;
    *len = n;
    switch (s) {
    case kPsel: std::memcpy(out, v.part[0] + 1, n); break;
    case kSsel:
        std::memcpy(out, v.part[0] + 11, n < 5 ? n : 5);
        if (n > 5) std::memcpy(out + 5, v.part[1], n - 5);
        break;
    case kTsel: std::memcpy(out, v.part[1] + 5, n); break;
    }
    return true;
}

void putSelector(const Packed& v, Selector s, const char* octets, int n) {
    lengthOctet(v, s) = static_cast<unsigned char>(n);
    switch (s) {
    case kPsel: std::memcpy(v.part[0] + 1, octets, n); break;
    case kSsel:
        std::memcpy(v.part[0] + 11, octets, n < 5 ? n : 5);
        if (n > 5) std::memcpy(v.part[1], octets + 5, n - 5);
        break;
    case kTsel: std::memcpy(v.part[1] + 5, octets, n); break;
    }
}

void getNbuf(const Packed& v, unsigned char* nbuf) {
    std::memcpy(nbuf, v.part[2], kPartSize);
    std::memcpy(nbuf + kPartSize, v.part[3], kPartSize);
}

void putNbuf(const Packed& v, const unsigned char* nbuf) {
    std::memcpy(v.part[2], nbuf, kPartSize);
    std::memcpy(v.part[3], nbuf + kPartSize, kPartSize);
}

void setLengths(_Paddr_type* o) { o->psufl = o->ssufl = o->tsufl = o->nsufl = 16; }
void setLengths(PSERVERPresentationAddress* p) {
    p->m = 0;
    p->psuf.length = p->ssuf.length = p->tsuf.length = p->nsuf.length = 32;
}

using qzc::NsapFamily;
const NsapFamily* byLetter(int letter) { return qzc::nsapByLetter(letter); }
const NsapFamily* byStack(int stack) { return qzc::nsapByStack(stack); }

template <class Form>
int string2comp(const char* psel, const char* ssel, const char* tsel, const char* nsap, Form* paddr) {
    if (!paddr) return -4;
    Packed v = view(paddr);
    const char* texts[] = {psel, ssel, tsel};
    for (Selector s : kSelectors) {
        if (!texts[s]) continue;
        int len;
        const char* octets = qzc::sel2bin(texts[s], &len);
        if (len > kPackedSelector) return -1;
        if (!octets) return -4;
        putSelector(v, s, octets, len);
    }
    if (nsap) {
        kindOctet(v) = 0;
        unsigned char nbuf[QZC_NBUF_SIZE] = {};
        const NsapFamily* f = byLetter(nsap[0]);
        if (!f || nsap[0] == '\0') return -2;
        if (f->string2nbuf(nsap, nbuf) != 0) return -3;
        kindOctet(v) = static_cast<unsigned char>(f->letter);
        putNbuf(v, nbuf);
    }
    setLengths(paddr);
    return 0;
}

template <class Form>
int comp2string(const Form* paddr, char* psel, int psellen, char* ssel, int ssellen, char* tsel, int tsellen,
                char* nsap, int nsaplen) {
    if (!paddr) return -4;
    Packed v = view(paddr);
    char* outs[] = {psel, ssel, tsel};
    int rooms[] = {psellen, ssellen, tsellen};
    for (Selector s : kSelectors) {
        if (!outs[s]) continue;
        char octets[kPackedSelector];
        int len;
        if (!getSelector(v, s, octets, &len) || !qzc::bin2sel(octets, len, outs[s], rooms[s])) return -4;
    }
    if (nsap) {
        const NsapFamily* f = byLetter(kindOctet(v));
        if (!f) return -3;
        unsigned char nbuf[QZC_NBUF_SIZE];
        getNbuf(v, nbuf);
        if (f->nbuf2string(nbuf, nsap, nsaplen) != 0) return -2;
    }
    return 0;
}

struct PaddrSelector {
    const int32_t* len;
    const char* octets;
};

void paddrSelectors(const PSAPaddr* pa, PaddrSelector out[3]) {
    out[kPsel] = {&pa->pa_selectlen, pa->pa_un_selector};
    out[kSsel] = {&pa->pa_addr.sa_selectlen, pa->pa_addr.sa_un_selector};
    out[kTsel] = {&pa->pa_addr.sa_addr.ta_selectlen, pa->pa_addr.sa_addr.ta_un_selector};
}

void storePaddrSelector(PSAPaddr* pa, Selector s, const char* octets, int len) {
    int32_t* lens[] = {&pa->pa_selectlen, &pa->pa_addr.sa_selectlen, &pa->pa_addr.sa_addr.ta_selectlen};
    char* places[] = {pa->pa_un_selector, pa->pa_addr.sa_un_selector, pa->pa_addr.sa_addr.ta_un_selector};
    *lens[s] = len;
    std::memcpy(places[s], octets, len);
}

template <class Form>
int paddr2comp(const PSAPaddr* pa, Form* paddr) {
    if (!pa || !paddr) return -4;
    Packed v = view(paddr);
    PaddrSelector sels[3];
    paddrSelectors(pa, sels);
    for (Selector s : kSelectors) {
        int len = *sels[s].len;
        if (len < 0 || len > kPackedSelector) return -1;
        putSelector(v, s, sels[s].octets, len);
    }
    kindOctet(v) = 0;
    unsigned char nbuf[QZC_NBUF_SIZE] = {};
    const NSAPaddr& first = pa->pa_addr.sa_addr.ta_addrs[0];
    const NsapFamily* f = byStack(first.na_stack);
    if (!f) return -2;
    if (f->naddr2nbuf(&first, nbuf) != 0) return -3;
    kindOctet(v) = static_cast<unsigned char>(f->letter);
    putNbuf(v, nbuf);
    setLengths(paddr);
    return 0;
}

template <class Form>
int comp2paddr(const Form* paddr, PSAPaddr* pa) {
    if (!paddr || !pa) return -4;
    Packed v = view(paddr);
    for (Selector s : kSelectors) {
        char octets[kPackedSelector];
        int len;
        if (!getSelector(v, s, octets, &len)) return -1;
        storePaddrSelector(pa, s, octets, len);
    }
    const NsapFamily* f = byLetter(kindOctet(v));
    if (!f) return -3;
    unsigned char nbuf[QZC_NBUF_SIZE];
    getNbuf(v, nbuf);
    if (f->nbuf2naddr(nbuf, &pa->pa_addr.sa_addr.ta_addrs[0]) != 0) return -2;
    pa->pa_addr.sa_addr.ta_naddr = 1;
    return 0;
}

template <class A, class B>
int compMatch(const A* a, const B* b, int match_selectors, int match_nsap) {
    if (!a || !b) return 0;
    Packed va = view(a), vb = view(b);
    if (match_selectors) {
        for (Selector s : kSelectors) {
            char oa[kPackedSelector], ob[kPackedSelector];
            int la, lb;
            if (!getSelector(va, s, oa, &la) || !getSelector(vb, s, ob, &lb)) return 0;
            if (la != lb || std::memcmp(oa, ob, la) != 0) return 0;
        }
    }
    if (!match_nsap) return 2;
    if (kindOctet(va) != kindOctet(vb)) return 0;
    const NsapFamily* f = byLetter(kindOctet(va));
    if (!f) return 0;
    unsigned char na[QZC_NBUF_SIZE], nb[QZC_NBUF_SIZE];
    getNbuf(va, na);
    getNbuf(vb, nb);
    return f->nbufmatch(na, nb);
}

template <class Form>
int compClassify(const Form* paddr) {
    if (!paddr) return -1;
    Packed v = view(paddr);
    const NsapFamily* f = byLetter(kindOctet(v));
    if (!f) return -1;
    unsigned char nbuf[QZC_NBUF_SIZE];
    getNbuf(v, nbuf);
    return f->nbufclassify(nbuf);
}

}  // namespace

int string2compO(const char* psel, const char* ssel, const char* tsel, const char* nsap, _Paddr_type* paddr) {
    return string2comp(psel, ssel, tsel, nsap, paddr);
}
int string2compP(const char* psel, const char* ssel, const char* tsel, const char* nsap,
                 PSERVERPresentationAddress* paddr) {
    return string2comp(psel, ssel, tsel, nsap, paddr);
}
int compO2string(const _Paddr_type* paddr, char* psel, int psellen, char* ssel, int ssellen, char* tsel,
                 int tsellen, char* nsap, int nsaplen) {
    return comp2string(paddr, psel, psellen, ssel, ssellen, tsel, tsellen, nsap, nsaplen);
}
int compP2string(const PSERVERPresentationAddress* paddr, char* psel, int psellen, char* ssel, int ssellen,
                 char* tsel, int tsellen, char* nsap, int nsaplen) {
    return comp2string(paddr, psel, psellen, ssel, ssellen, tsel, tsellen, nsap, nsaplen);
}
int paddr2compO(const PSAPaddr* pa, _Paddr_type* paddr) { return paddr2comp(pa, paddr); }
int paddr2compP(const PSAPaddr* pa, PSERVERPresentationAddress* paddr) { return paddr2comp(pa, paddr); }
int compO2paddr(const _Paddr_type* paddr, PSAPaddr* pa) { return comp2paddr(paddr, pa); }
int compP2paddr(const PSERVERPresentationAddress* paddr, PSAPaddr* pa) { return comp2paddr(paddr, pa); }

int compOmatch(const _Paddr_type* a, const _Paddr_type* b, int match_selectors, int match_nsap) {
    return compMatch(a, b, match_selectors, match_nsap);
}
int compPmatch(const PSERVERPresentationAddress* a, const PSERVERPresentationAddress* b, int match_selectors,
               int match_nsap) {
    return compMatch(a, b, match_selectors, match_nsap);
}
int compOcompPmatch(const _Paddr_type* a, const PSERVERPresentationAddress* b, int match_selectors,
                    int match_nsap) {
    return compMatch(a, b, match_selectors, match_nsap);
}
int compOclassify(const _Paddr_type* paddr) { return compClassify(paddr); }
int compPclassify(const PSERVERPresentationAddress* paddr) { return compClassify(paddr); }

int compO2compP(const _Paddr_type* o, PSERVERPresentationAddress* p) {
    if (!o || !p) return -1;
    p->m = 0;
    p->psuf.length = static_cast<int16_t>(o->psufl);
    p->ssuf.length = static_cast<int16_t>(o->ssufl);
    p->tsuf.length = static_cast<int16_t>(o->tsufl);
    p->nsuf.length = static_cast<int16_t>(o->nsufl);
    Packed from = view(o), to = view(p);
    for (int i = 0; i < 4; ++i) std::memcpy(to.part[i], from.part[i], kPartSize);
    return 0;
}

int compP2compO(const PSERVERPresentationAddress* p, _Paddr_type* o) {
    if (!p || !o) return -1;
    o->psufl = p->psuf.length;
    o->ssufl = p->ssuf.length;
    o->tsufl = p->tsuf.length;
    o->nsufl = p->nsuf.length;
    Packed from = view(p), to = view(o);
    for (int i = 0; i < 4; ++i) std::memcpy(to.part[i], from.part[i], kPartSize);
    return 0;
}

int string2paddr(const char* str, PSAPaddr* pa) {
    if (!str || !pa || strlen_new(str) >= kTextMax) return -4;
    char work[kTextMax];
    strcpy_new(work, str);
    // Three commas end the selectors; the network field is the rest, commas
    // and all. A text with fewer is refused rather than read past its end.
    char* fields[4] = {work};
    for (int i = 1; i < 4; ++i) {
        char* comma = _QZstrchr(fields[i - 1], ',');
        if (!comma) return -4;
        *comma = '\0';
        fields[i] = comma + 1;
    }
    for (Selector s : kSelectors) {
        int len;
        const char* octets = qzc::sel2bin(fields[s], &len);
        if (len > qzc::kSelectorMax) return -1;
        if (!octets) return -4;
        storePaddrSelector(pa, s, octets, len);
    }
    pa->pa_addr.sa_addr.ta_naddr = 1;
    const NsapFamily* f = byLetter(fields[3][0]);
    if (!f || fields[3][0] == '\0') return -2;
    return f->string2naddr(fields[3], &pa->pa_addr.sa_addr.ta_addrs[0]) == 0 ? 0 : -3;
}

int paddr2string(const PSAPaddr* pa, char* str, int len) {
    if (!pa || !str || len <= 0) return -4;
    str[0] = '\0';
    PaddrSelector sels[3];
    paddrSelectors(pa, sels);
    int used = 0;
    for (Selector s : kSelectors) {
        int n = *sels[s].len;
        char scratch[256];
        if (n < 0 || n > qzc::kSelectorMax || !qzc::bin2sel(sels[s].octets, n, scratch, sizeof scratch)) return -1;
        int slen = static_cast<int>(std::strlen(scratch));
        // The selector and its comma must leave room for the terminator.
        if (slen + 1 >= len - used) return -1;
        std::memcpy(str + used, scratch, slen);
        used += slen;
        str[used++] = ',';
        str[used] = '\0';
    }
    const NSAPaddr& first = pa->pa_addr.sa_addr.ta_addrs[0];
    const NsapFamily* f = byStack(first.na_stack);
    if (!f) return -2;
    return f->naddr2string(&first, str + used, len - used) == 0 ? 0 : -3;
}

int paddrmatch(const PSAPaddr* a, const PSAPaddr* b, int match_selectors, int match_nsap) {
    if (!a || !b) return 0;
    if (match_selectors) {
        PaddrSelector sa[3], sb[3];
        paddrSelectors(a, sa);
        paddrSelectors(b, sb);
        for (Selector s : kSelectors) {
            int n = *sa[s].len;
            if (n != *sb[s].len || n < 0 || n > qzc::kSelectorMax) return 0;
            if (std::memcmp(sa[s].octets, sb[s].octets, n) != 0) return 0;
        }
    }
    if (!match_nsap) return 2;
    const NSAPaddr& first = a->pa_addr.sa_addr.ta_addrs[0];
    const NsapFamily* f = byStack(first.na_stack);
    return f ? f->naddrmatch(&first, &b->pa_addr.sa_addr.ta_addrs[0]) : 0;
}
