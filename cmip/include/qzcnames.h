// PSERVER names as flat text: AE titles, RDN sequences, RDNs, attribute
// values and object identifiers. Every routine is given the room it may fill
// and gives -134 when the text would not fit (or a value cannot be written);
// nothing is ever written past the room, and what was written before the
// failure stays.
#pragma once

#include <stddef.h>

#include "qzc_pserver.h"

#ifdef __cplusplus
extern "C" {
#endif

// The failure result of every name routine.
enum { QZC_NAME_FAILED = -134 };

// The text of an AE title into strbuf, which holds room octets, terminator
// included. 0 or -134; with room > 0 the buffer is terminated either way.
int title2str(const PSERVERAETitle* aetitle, char* strbuf, size_t room);

// These append at the cursor *strbuf, which may advance by at most *room
// octets; both are moved past what was written. No terminator is written.
// flags 1 writes a universal primitive element held in an ANY (the av form of
// an attribute value) as its contents only; other values change nothing.
int rdnseq2str(int flags, const PSERVERRDNSequence* seq, char** strbuf, size_t* room);
int rdn2str(int flags, const PSERVERRelativeDistinguishedName* rdn, char** strbuf, size_t* room);
int fullsmi2str(int flags, const PSERVERFullSmi* fullsmi, char** strbuf, size_t* room);
int cmotid2str(int flags, const PSERVERAttributeValue* att_value, char** strbuf, size_t* room);
int oid2str(int flags, const objid* obj_id, char** str_buf, size_t* room);

#ifdef __cplusplus
}
#endif
