// libems, the event-services library: event filters written as text (the
// grammar is in this library's README.md) parsed into the CMIS interface's
// filter records, and those records converted into the sieve-construct
// attribute that carries a filter in an event sieve; with the identifiers
// of the event sieve, its filter attribute and a system's naming attribute;
// and the destination-address attribute of a sieve. The conversions write a
// trace record each (subsystem 78).
//
// Every record the calls make is the caller's: a parsed filter until it is
// given to QZeFreeFilter, a converted attribute inside the buffer the caller
// passed. No call keeps state between calls.
#ifndef QZEMS_H
#define QZEMS_H

#include <stdint.h>

#include "qzcerrors.h"
#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- identifiers (arcs) -----------------------------------------------------------
// The event sieve's managed object class, 1.3.6.1.4.1.59413.2.2.2.20.
extern const uint32_t EVENT_SIEVE_OBJECT_ID[11];
// The sieve's filter attribute, 1.3.6.1.4.1.59413.2.2.3.4.
extern const uint32_t SIEVE_CONSTRUCT_ATTRIBUTE_ID[11];
// The sieve's destination-address attribute, 1.3.6.1.4.1.59413.2.2.3.3.
extern const uint32_t DESTINATION_ADDRESS_ATTRIBUTE_ID[11];
// The naming attribute of a system object, the CMOT system id {1 3 6 1 2 1 9 3}.
extern const uint32_t CMOT_SYSTEM_ID_ATTRIBUTE_ID[8];

// ---- results ----------------------------------------------------------------------
enum {
    QZE_ROOM = -5,              // the conversions: the buffer's room is too small
    QZE_NULL_ARGUMENT = -4001,  // a null text, filter or out pointer
    QZE_SYNTAX = -4002,         // the text is no filter of the grammar
    QZE_TOO_MANY = -4003,       // more members, substrings or nesting than the records hold
    QZE_NO_MEMORY = -4004,      // memory for the parsed filter is short
    QZE_BAD_FILTER = -4005,     // QZeCnvFilter, QZeCnvFilterAttr: a record outside its forms
    QZE_ADDRESS_FORM = -173,    // QZeCnvAddr: an address form that has no attribute value
    QZE_BAD_ADDRESS = -222      // QZeCnvAddrAttr: a value that is no destination address
};

// Where and why a text was refused.
typedef struct {
    int32_t position;  // offset of the octet at which the text went wrong
    char text[120];    // what was expected there, zero-terminated
} QZeFilterError;

// Filters nest at most this deep (and, or, not inside one another).
#define QZE_FILTER_MAX_DEPTH 12

// Parses text into a filter; *filter receives it (0) or null. err, when not
// null, receives the place and reason of a refusal.
int QZeDefineFilter(const char* text, QZcFilter** filter, QZeFilterError* err);

// Releases a filter that QZeDefineFilter made; null is ignored.
void QZeFreeFilter(QZcFilter* filter);

// Converts filter into the sieve-construct attribute inside buffer (room
// octets, 8-aligned pieces): the filter's value first, the attribute next,
// then the parts of the value. The octets of buffer used, QZE_ROOM when room
// is too small (the caller retries with more), or another negative code.
// *attribute is cleared first and set only on success; the attribute's id
// points at SIEVE_CONSTRUCT_ATTRIBUTE_ID.
int QZeCnvFilter(const QZcFilter* filter, void* buffer, int room, QZcAttribute** attribute);

// The sieve-construct attribute's value (as built above or decoded from
// octets) back into a filter at the start of buffer, its parts behind it: 0,
// QZE_ROOM, or another negative code; *filter is set only on success.
int QZeCnvFilterAttr(const QZcAttribute* attribute, void* buffer, int room, QZcFilter** filter);

// An address of form 1 (node name), 2 (network address) or 4 (local address)
// as the destination-address attribute inside buffer: the name when there
// is one, the two components, the identifier's arcs and the attribute,
// each at a multiple of 8. The octets used, QZE_ROOM, or QZE_ADDRESS_FORM.
int QZeCnvAddr(const QZcAddress* address, void* buffer, int room, QZcAttribute** attribute);

// The destination-address attribute back into an address at the start of
// buffer (a node name right behind it): 0, QZE_ROOM or QZE_BAD_ADDRESS.
int QZeCnvAddrAttr(const QZcAttribute* attribute, void* buffer, int room, QZcAddress** address);

#ifdef __cplusplus
}
#endif

#endif
