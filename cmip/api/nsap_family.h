// The nine routines of one network-address kind, so that the presentation
// address routines choose a kind by its letter or stack number in one place.
#pragma once

#include "qzcaddr.h"

namespace qzc {

struct NsapFamily {
    char letter;
    int stack;
    int (*string2nbuf)(const char*, unsigned char*);
    int (*nbuf2string)(const unsigned char*, char*, int);
    int (*naddr2nbuf)(const NSAPaddr*, unsigned char*);
    int (*nbuf2naddr)(const unsigned char*, NSAPaddr*);
    int (*string2naddr)(const char*, NSAPaddr*);
    int (*naddr2string)(const NSAPaddr*, char*, int);
    int (*nbufmatch)(const unsigned char*, const unsigned char*);
    int (*naddrmatch)(const NSAPaddr*, const NSAPaddr*);
    int (*nbufclassify)(const unsigned char*);
};

#define QZC_NSAP_FAMILY(letter, stack, kind)                                                             \
    NsapFamily {                                                                                           \
        letter, stack, kind##_string2nbuf, kind##_nbuf2string, kind##_naddr2nbuf, kind##_nbuf2naddr,       \
            kind##_string2naddr, kind##_naddr2string, kind##_nbufmatch, kind##_naddrmatch, kind##_nbufclassify \
    }
inline const NsapFamily kNsapTcp = QZC_NSAP_FAMILY('T', NAS_TCP, tcp);
inline const NsapFamily kNsapX25 = QZC_NSAP_FAMILY('X', NAS_X25, x25);
inline const NsapFamily kNsapIsdn = QZC_NSAP_FAMILY('I', NAS_ISDN, isdn);
#undef QZC_NSAP_FAMILY
inline const NsapFamily* const kNsapFamilies[] = {&kNsapTcp, &kNsapX25, &kNsapIsdn};

// The family of a kind letter or a stack number; null for any other.
inline const NsapFamily* nsapByLetter(int letter) {
    for (const NsapFamily* f : kNsapFamilies)
        if (f->letter == letter) return f;
    return nullptr;
}
inline const NsapFamily* nsapByStack(int stack) {
    for (const NsapFamily* f : kNsapFamilies)
        if (f->stack == stack) return f;
    return nullptr;
}

}  // namespace qzc
