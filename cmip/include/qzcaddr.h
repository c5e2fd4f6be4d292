// Presentation and network addresses between their text forms, the packed
// forms (the O form _Paddr_type kept in callers' records, the P form that
// travels to the postmaster) and the OSI layer's PSAPaddr and NSAPaddr records.
//
// Text of a presentation address: "psel,ssel,tsel,network". A selector is
// "0x" and hexadecimal digits, a double quote and its octets, or plain text.
// Network texts begin with their kind letter:
//   T host+port[@community]                   (TCP/IP, default community 3)
//   X dte[+PID+hex][+FAC+hex][@community]     (X.25, default community 1)
//   I number[+subaddress][@community]         (ISDN, default community 50)
//
// Packed records and network buffers that come from elsewhere are checked
// before they are read: a selector length or a count beyond its field is
// refused with the routine's own failure result.
#pragma once

#include <stdint.h>

#include "qzc_pserver.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- records ------------------------------------------------------------------------

// Stack numbers of NSAPaddr.na_stack.
enum { NAS_TCP = 1 };
enum { NAS_X25 = 2 };
enum { NAS_ISDN = 4 };

// Size of a packed network buffer.
enum { QZC_NBUF_SIZE = 32 };

typedef struct NSAPaddr {
    int32_t na_stack;
    int32_t na_community;
    union {
        struct {
            char na_tcp_domain[64];
            uint16_t na_tcp_port;
            uint16_t na_tcp_tset;
        } na_tcp;
        struct {
            char na_x25_dte[37];
            uint8_t na_x25_dtelen;
            uint8_t na_x25_pid[4];
            uint8_t na_x25_pidlen;
            uint8_t na_x25_cudf[16];
            uint8_t na_x25_cudflen;
            uint8_t na_x25_fac[6];
            uint8_t na_x25_faclen;
        } na_x25;
        struct {
            uint8_t na_nsap_address[64];
            uint8_t na_nsap_addrlen;
            uint8_t na_nsap_addr_class;
        } na_nsap;
    };
} NSAPaddr;

typedef struct TSAPaddr {
    NSAPaddr ta_addrs[16];
    int32_t ta_naddr;
    int32_t ta_selectlen;
    char ta_un_selector[64];
} TSAPaddr;

typedef struct SSAPaddr {
    TSAPaddr sa_addr;
    int32_t sa_selectlen;
    char sa_un_selector[64];
} SSAPaddr;

typedef struct PSAPaddr {
    SSAPaddr pa_addr;
    int32_t pa_selectlen;
    char pa_un_selector[64];
} PSAPaddr;

// The O form of a packed presentation address.
typedef struct _Paddr_type {
    int32_t psufl, ssufl, tsufl, nsufl;
    unsigned char psuf[16], ssuf[16], tsuf[16], nsuf[16];
} _Paddr_type;

// ---- presentation addresses -------------------------------------------------------------

int string2compO(const char* psel, const char* ssel, const char* tsel, const char* nsap, _Paddr_type* paddr);
int string2compP(const char* psel, const char* ssel, const char* tsel, const char* nsap,
                 PSERVERPresentationAddress* paddr);
int compO2string(const _Paddr_type* paddr, char* psel, int psellen, char* ssel, int ssellen, char* tsel,
                 int tsellen, char* nsap, int nsaplen);
int compP2string(const PSERVERPresentationAddress* paddr, char* psel, int psellen, char* ssel, int ssellen,
                 char* tsel, int tsellen, char* nsap, int nsaplen);
int paddr2compO(const PSAPaddr* pa, _Paddr_type* paddr);
int paddr2compP(const PSAPaddr* pa, PSERVERPresentationAddress* paddr);
int compO2paddr(const _Paddr_type* paddr, PSAPaddr* pa);
int compP2paddr(const PSERVERPresentationAddress* paddr, PSAPaddr* pa);
int string2paddr(const char* str, PSAPaddr* pa);
int paddr2string(const PSAPaddr* pa, char* str, int len);
int compO2compP(const _Paddr_type* o, PSERVERPresentationAddress* p);
int compP2compO(const PSERVERPresentationAddress* p, _Paddr_type* o);
// 2 the same, 1 network addresses partly the same, 0 different.
int compOmatch(const _Paddr_type* a, const _Paddr_type* b, int match_selectors, int match_nsap);
int compPmatch(const PSERVERPresentationAddress* a, const PSERVERPresentationAddress* b, int match_selectors,
               int match_nsap);
int compOcompPmatch(const _Paddr_type* a, const PSERVERPresentationAddress* b, int match_selectors,
                    int match_nsap);
int paddrmatch(const PSAPaddr* a, const PSAPaddr* b, int match_selectors, int match_nsap);
// The network address's community, or -1.
int compOclassify(const _Paddr_type* paddr);
int compPclassify(const PSERVERPresentationAddress* paddr);
// 2 one of the local postmaster's addresses, 1 its network address with other
// selectors, 0 not the postmaster's, -1 unknown (always, without an OSI
// directory).
int islocalpaddr(const char* str);

// ---- network addresses: nine routines per kind -----------------------------------------------
// Readers and writers give 0 or -1; a writer needs a capacity above the
// text's length plus 1. Matching gives 2, 1 or 0; classify the community or -1.

#define QZC_NSAP_FAMILY(kind)                                                   \
    int kind##_string2nbuf(const char* str, unsigned char* nbuf);               \
    int kind##_nbuf2string(const unsigned char* nbuf, char* str, int maxlen);   \
    int kind##_naddr2nbuf(const NSAPaddr* naddr, unsigned char* nbuf);          \
    int kind##_nbuf2naddr(const unsigned char* nbuf, NSAPaddr* naddr);          \
    int kind##_string2naddr(const char* str, NSAPaddr* naddr);                  \
    int kind##_naddr2string(const NSAPaddr* naddr, char* str, int maxlen);      \
    int kind##_nbufmatch(const unsigned char* nbuf1, const unsigned char* nbuf2); \
    int kind##_naddrmatch(const NSAPaddr* naddr1, const NSAPaddr* naddr2);      \
    int kind##_nbufclassify(const unsigned char* nbuf);

QZC_NSAP_FAMILY(tcp)
QZC_NSAP_FAMILY(x25)
QZC_NSAP_FAMILY(isdn)
#undef QZC_NSAP_FAMILY

#ifdef __cplusplus
}
#endif
