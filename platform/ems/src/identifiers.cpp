// The identifiers of the event sieve, of its attributes and of a system
// object's naming attribute, as arcs. The sieve's class and attributes are
// the station's own, under its enterprise; the naming attribute is the CMOT
// system id, so the defined-by lookup of a name's value finds its syntax.
#include "qzems.h"

extern "C" {

const uint32_t EVENT_SIEVE_OBJECT_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 20};
const uint32_t SIEVE_CONSTRUCT_ATTRIBUTE_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 4};
const uint32_t DESTINATION_ADDRESS_ATTRIBUTE_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 3};
const uint32_t CMOT_SYSTEM_ID_ATTRIBUTE_ID[8] = {1, 3, 6, 1, 2, 1, 9, 3};

}  // extern "C"
