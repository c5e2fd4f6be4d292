// The BER codec of OM objects: the encode buffer and its writers, the decode
// state and its readers, and the object, attribute and ANY walks driven by
// the class and attribute tables.
//
// Every length the encoder writes is definite. A length field is reserved
// after each identifier (one octet, or 0x82 and two octets) and filled once
// the contents are complete; contents that outgrow their field get the long
// form with as many octets as they need, the contents moving up to make room.
//
// The decoder walks the octets once with one cursor. It never reads past the
// buffer it was given, refuses nesting deeper than IMP_BER_MAX_DEPTH, and
// finds the end of each element of indefinite length once per decoding.
#pragma once

#include "xmp_tables.h"

extern "C" {

#define IMP_BER_MAX_DEPTH 64u
#define IMP_BER_RULES_LEN 2u

// ---- encoding ---------------------------------------------------------------------
typedef struct {
    OM_uint32 offset;  // where the contents begin
    OM_uint32 size;    // octets reserved for the length (1 or 3)
} IMP_LEN_FIELD;

typedef struct {
    OM_uint8* penc_start;
    OM_uint32 next;
    OM_uint32 cur_size;
    OM_uint32 max_size;  // 0: no limit
    OM_sint32 imbedded;
    OM_boolean pm_flag;
    // Length fields reserved and not yet filled, innermost last.
    IMP_LEN_FIELD* open;
    OM_uint32 open_count;
    OM_uint32 open_cap;
} IMP_ENCODE;

OM_return_code _mp_encode_buffer_init(IMP_ENCODE* pencode, OM_uint32 max_limit, OM_boolean encoding_for_pm);
void _mp_encode_buffer_free(IMP_ENCODE* pencode);
// Hands the encoding over as a library string (its octets and one zero octet
// after them) and leaves the buffer empty, sparing a copy of a large value.
OM_return_code _mp_encode_buffer_take(IMP_ENCODE* pencode, OM_string* pout);
OM_return_code _mp_ber_id_type_encode(IMP_ENCODE* pencode, OM_uint32 id, OM_uint32 type);
OM_return_code _mp_ber_id_encode(IMP_ENCODE* pencode, OM_uint32 id, OM_uint32 type);
OM_return_code _mp_ber_vid_encode(IMP_ENCODE* pencode, OM_uint32 id, OM_uint32 type, OM_sint32 length);
// Fills the field reserved before len_offset; a field filled already is left.
OM_return_code _mp_ber_length_encode(OM_uint32 length, IMP_ENCODE* pencode, OM_uint32 len_offset);
OM_return_code _mp_ber_boolean_encode(IMP_ENCODE* pencode, const OM_boolean* pvalue);
OM_return_code _mp_ber_sint32_encode(IMP_ENCODE* pencode, const OM_sint32* pvalue);
OM_return_code _mp_ber_uint32_encode(IMP_ENCODE* pencode, const OM_uint32* pvalue);
OM_return_code _mp_ber_unlimited_integer_encode(IMP_ENCODE* pencode, OM_string value);
OM_return_code _mp_ber_om_string_encode(IMP_ENCODE* pencode, OM_string value);
OM_return_code _mp_ber_oid_encode(IMP_ENCODE* pencode, OM_string value, OM_uint32 encode_length);
OM_return_code _mp_ber_real_encode(IMP_ENCODE* pencode, const double* pvalue);
OM_return_code _mp_ber_real_binary_encoding(IMP_ENCODE* pencode, const double* pvalue);
OM_return_code _mp_ber_real_decimal_encoding(IMP_ENCODE* pencode, const double* pvalue);
OM_return_code _mp_ber_obj_encode(IMP_OBJECT* pobj, IMP_ENCODE* pencode, OM_boolean fexplicit);
OM_return_code _mp_ber_attr_encode(const IMP_ATTRIBUTE* pattr, void* pattr_value, IMP_ENCODE* pencode);
OM_return_code _mp_ber_enc_attr_value(const IMP_ATTRIBUTE* pattr, void* pattr_value, IMP_ENCODE* pencode,
                                      OM_boolean fexplicit);
// Writes the postmaster's wrapper of an ANY value when its syntax asks for
// one; *pwrote tells whether it did.
OM_return_code _mp_QZc_any_tag(const OM_descriptor* pattr_value, OM_uint32 value_syntax, IMP_ENCODE* pencode,
                               OM_boolean* pwrote);
// The error element of a postmaster error message: the caller has written
// the outer [16] and fills its length. The error object's class (one of the
// CMIS package's error classes) picks the element; another class gives
// OM_NO_SUCH_CLASS and a service error's problem above 23
// OM_WRONG_VALUE_NUMBER, with nothing written.
OM_return_code _mp_ber_error_encode(IMP_OBJECT* pobj, IMP_ENCODE* pencode);

// ---- decoding ---------------------------------------------------------------------
struct IMP_DECODE_CTX_s;

typedef struct {
    const OM_uint8* pdec_next;
    const OM_uint8* pdec_start;
    const OM_uint8* pdec_end;
    const OM_uint8* pdec_id;
    const OM_uint8* pdec_data;
    OM_uint16 id_class;
    OM_uint16 id_format;
    OM_uint32 id_type;
    OM_uint32 id_len;
    OM_uint32 last_tag;
    OM_sint32 imbedded;
    OM_boolean pm_flag;
    // Shared by every copy of the state: the ends of indefinite elements
    // found so far and the depth of the object walk. Owned by the state
    // that _mp_decode_buffer_init made; released by _mp_decode_buffer_free.
    struct IMP_DECODE_CTX_s* ctx;
} IMP_DECODE;

OM_return_code _mp_decode_buffer_init(const OM_uint8* pdec, OM_uint32 length, IMP_DECODE* pdecode,
                                      OM_boolean encoded_by_pm);
void _mp_decode_buffer_free(IMP_DECODE* pdecode);
OM_return_code _mp_ber_id_decode(IMP_DECODE* pdecode);
OM_return_code _mp_ber_boolean_decode(IMP_DECODE* pdecode, OM_boolean* pvalue);
OM_return_code _mp_ber_sint32_decode(IMP_DECODE* pdecode, OM_sint32* pvalue);
OM_return_code _mp_ber_uint32_decode(IMP_DECODE* pdecode, OM_uint32* pvalue);
OM_return_code _mp_ber_unlimited_integer_decode(IMP_DECODE* pdecode, OM_string* pvalue);
OM_return_code _mp_ber_oid_decode(IMP_DECODE* pdecode, OM_string* pvalue);
OM_return_code _mp_ber_om_string_decode(IMP_DECODE* pdecode, OM_string* pvalue);
OM_return_code _mp_ber_encoding_decode(IMP_DECODE* pdecode, OM_string* pvalue);
OM_return_code _mp_ber_real_decode(IMP_DECODE* pdecode, double* pvalue);
OM_return_code _mp_ber_obj_decode(IMP_DECODE* pdecode, IMP_OBJECT* pobj, OM_boolean fexplicit);
OM_return_code _mp_ber_attr_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr);
OM_return_code _mp_ber_attr_value_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr,
                                         void* pattr_value, OM_boolean flist);
OM_return_code _mp_ber_any_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr,
                                  OM_descriptor* pattr_value, OM_boolean fmva);
OM_return_code _mp_ber_any_av_decode(IMP_OBJECT* pobj, IMP_DECODE* pdecode, const IMP_ATTRIBUTE* pattr,
                                     OM_descriptor* pattr_value, const IMP_ATTRIBUTE* any_attr);
// The error element [type], the state's current element, into a new error
// object of the class the caller chose from type.
OM_return_code _mp_ber_error_decode(IMP_DECODE* pdecode, IMP_OBJECT* pobj, OM_uint32 type);
void this_dummy_routine(void);

// ---- SNMPv1 PDUs -------------------------------------------------------------------
// The PDU of the request's SNMP message record (psaf_req's ppeimsg), with the
// request's transaction id as its request-id. A binding of no value kind,
// more than 64 bindings or an IpAddress of more than 4 octets is refused.
struct IMP_SAF_REQ_s;
struct P_OP_RSP;
OM_return_code _mp_ber_snmp_encode(IMP_ENCODE* pencode, struct IMP_SAF_REQ_s* psaf_req);
// The PDU whose identifier the caller has read, into the object *ppobj by
// its class's unpack method (which copies what it keeps: the decoded record
// is released on return). A response with an error status becomes an SNMP
// service error whose parameter is the response; *ppobj then names the
// error object, or nothing when it could not be made, and pctrl's
// error_supplied is set.
OM_return_code _mp_ber_snmp_decode(IMP_DECODE* pdecode, IMP_OBJECT** ppobj, struct P_OP_RSP* pctrl);

// ---- om_encode and om_decode --------------------------------------------------------
OM_return_code _mp_encode(OM_private_object original, OM_object_identifier rules, OM_private_object* encoding);
OM_return_code _mp_decode(OM_private_object encoding, OM_private_object* original);
OM_return_code _mp_internal_encode_ber(IMP_OBJECT* pobj, IMP_OBJECT* peobj);
OM_return_code _mp_internal_decode_ber(IMP_OBJECT* pobj, IMP_OBJECT** pporig);

}  // extern "C"
