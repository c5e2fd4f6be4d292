// Attribute values into and out of the postmaster's presentation (PEI)
// records: typed forms for the LQN CMOT system identifier and object
// syntax, an encoded ANY for every other value.
#pragma once

#include <qzc_pei.h>

#include "xmp_ber.h"

// Choice tags of PEIAttributeValue.
enum {
    IMP_AV_SNUMBER = 2,
    IMP_AV_SSTRING = 4,
    IMP_AV_SEMPTY = 5,
    IMP_AV_OBJECT = 6,
    IMP_AV_INTERNET = 0x2000,
    IMP_AV_COUNTER = 0x2001,
    IMP_AV_GAUGE = 0x2002,
    IMP_AV_TICKS = 0x2003,
    IMP_AV_ARBITRARY = 0x2004,
    IMP_AV_AV = 0x4000,
    IMP_AV_WYCKSMI = 0x4001,
    IMP_AV_CMOTSYSID = 0x4002
};

namespace mpapi {
// Fills pav from the value; an encoded ANY is copied into the memory chain
// *ppmem (released with it). Typed records refer to the object's octets.
OM_return_code attributeValuePack(void** ppmem, const OM_descriptor* pdesc, PEIAttributeValue* pav);
// The value as an encoded ANY, whatever its class.
OM_return_code anyValuePack(void** ppmem, const OM_descriptor* pdesc, any_type* pav);
}  // namespace mpapi

extern "C" {
OM_return_code _mp_attr_value_any_pack(const OM_descriptor* pdesc, IMP_ENCODE* pencode, PEIAttributeValue* pav);
OM_return_code _mp_attr_value_pack_choice(IMP_OBJECT* pobj, IMP_ENCODE* pencode, PEIAttributeValue* pav);
OM_return_code _mp_attr_value_pack_sequence(IMP_OBJECT* pobj, IMP_ENCODE* pencode, PEIAttributeValue* pav);
// A simple value as a typed record: booleans, integers, enumerations and
// reals in the wycksmi choice, strings as av_sstring over a copy in the
// memory chain *ppmem (released with it). type is not used.
OM_return_code _mp_attribute_value_mem_pack(const OM_descriptor* pdesc, OM_sint32 type, PEIAttributeValue* pav,
                                            void** ppmem);
MP_status _mp_attribute_value_unpack(const PEIAttributeValue* pav, OM_sint32* ptype, OM_descriptor* pdesc);
MP_status _mp_any_value_unpack(const any_type* pav, OM_descriptor* pdesc);
}  // extern "C"
