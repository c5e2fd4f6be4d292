// Conversions for applications: identifiers to and from dotted text, arrays
// of arcs and appended arcs; labels of the package tables; attribute type
// and syntax queries; multiple-precision integers to and from octet strings.
// Every block, text or array these calls return belongs to the caller, who
// releases it with at_free. An identifier made by at_str_to_oid,
// at_array_to_oid or at_label_to_oid carries one zero octet after its length.
#pragma once

#include <stdint.h>

#include "xom.h"

#ifdef __cplusplus
extern "C" {
#endif

// A multiple-precision integer: len digits of 16 bits, most significant first.
typedef struct mint {
    OM_sint32 len;
    short* val;
} mint;

OM_return_code at_oid_to_str(OM_object_identifier obj_id, char** obj_id_str);
OM_return_code at_str_to_oid(const char* obj_id_str, OM_object_identifier* new_obj_id);
OM_return_code at_oid_to_array(OM_object_identifier obj_id, OM_uint32* num_elements, OM_uint32** obj_id_array);
OM_return_code at_array_to_oid(OM_uint32 num_elements, const OM_uint32* obj_id_array,
                               OM_object_identifier* new_obj_id);
OM_return_code at_append_to_oid(OM_object_identifier old_obj_id, OM_uint32 num_elements,
                                const OM_uint32* obj_id_array, OM_object_identifier* new_obj_id);
OM_return_code _at_array_to_ber(OM_uint32 num_elements, const OM_uint32* obj_id_array, OM_string* ber_str);
OM_boolean at_oid_match(const OM_object_identifier* poid1, const OM_object_identifier* poid2);
OM_return_code at_free(void* pmem);

OM_return_code at_mint_encode(const mint* source_mint, OM_string* integer_encoding);
OM_return_code at_decode_as_mint(OM_string integer_encoding, mint** mint_return);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The package tables the registry queries hand out, for the package modules.
#include "xmp_tables.h"

extern "C" {
#endif

struct IMP_PACKAGE_CLASS_ENTRY;
struct IMP_PACKAGE_ENTRY;

// ---- registry queries (each searches the packages of the workspace given) ----------
OM_return_code at_get_syntax(OM_workspace workspace, const OM_object_identifier* poid, OM_syntax* psyntax,
                             OM_object_identifier* pobj_oid);
OM_return_code at_label_to_oid(OM_workspace pws, const char* ppkg_name, const char* plabel_name,
                               OM_uint32 label_type, OM_object_identifier* poid);
OM_return_code at_oid_to_label(OM_workspace pws, const OM_object_identifier* poid, char** pppkg_name,
                               char** pplabel_name, OM_uint32* plabel_type);
const struct IMP_PACKAGE_CLASS_ENTRY* at_get_om_class_desc(OM_workspace ws, const OM_object_identifier* poi);
const struct IMP_PACKAGE_ENTRY* at_get_pkg_desc(OM_workspace pws, const OM_object_identifier* poi);
OM_return_code at_type_to_label(OM_workspace ws, const OM_object_identifier* poi, OM_type type, char** pplabel);
OM_return_code at_label_to_type(OM_workspace ws, const OM_object_identifier* poi, const char* plabel,
                                OM_type* ptype);

// Non-zero: any thread may receive confirmations; zero: only the requesting
// thread. Overrides CONFIRM_RESPONSE_THREAD for the whole process.
void at_receive_any_thread(OM_boolean flag);

#ifdef __cplusplus
}  // extern "C"
#endif
