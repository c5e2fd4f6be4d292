// The small printers of trace records and dumps: single values and the
// symbolic names of the OM and XMP codes. Printers that take a column begin
// each of their lines with that many blanks; the others continue the line
// their caller began, and end it. A null address gives one line,
// "<prefix>ERROR a NULL pointer was passed".
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "xom.h"

// The longest line prefix a printer writes: deeper columns are clamped.
#define MP_DEBUG_PREFIX_MAX 199

#ifdef __cplusplus
#include <cstring>

namespace mpapi {
// A line prefix of `column` blanks, clamped to MP_DEBUG_PREFIX_MAX.
class TracePrefix {
public:
    explicit TracePrefix(OM_uint32 column) {
        OM_uint32 n = column > MP_DEBUG_PREFIX_MAX ? MP_DEBUG_PREFIX_MAX : column;
        std::memset(text_, ' ', n);
        text_[n] = '\0';
    }
    const char* c_str() const { return text_; }

private:
    char text_[MP_DEBUG_PREFIX_MAX + 1];
};
}  // namespace mpapi

extern "C" {
#endif


void _mp_debug_int_dump(FILE* debug_stream, OM_uint32 value, OM_uint32 format);
void _mp_debug_boolean_dump(FILE* debug_stream, OM_uint32 value);
void _mp_debug_real_dump(FILE* debug_stream, const double* pvalue);
void _mp_debug_unlimited_int_dump(FILE* debug_stream, const OM_string* pvalue);
void _mp_debug_string_dump(FILE* debug_stream, const char* str, OM_uint32 depth, OM_uint32 column);
void _mp_debug_om_string_dump(FILE* debug_stream, const OM_string* str, OM_uint32 depth, OM_uint32 column);
void _mp_debug_addr_dump(FILE* debug_stream, const void* buf, OM_uint32 depth, OM_uint32 column);
void _mp_debug_dec_array_dump(FILE* debug_stream, const OM_uint32* intarray, OM_uint32 depth, OM_uint32 column);
void _mp_debug_oid_dump(FILE* debug_stream, const OM_object_identifier* poi, OM_uint32 depth, OM_uint32 formatted,
                        OM_uint32 column);
void _mp_debug_print_oid(FILE* debug_stream, const OM_string* pobj_id, OM_uint32 column);
const unsigned char* _mp_debug_oid_decode(const unsigned char* ptr, OM_uint32* pvalue);
void _mp_debug_typelist_dump(FILE* debug_stream, const OM_type* ptypes, OM_uint32 depth, OM_uint32 column);

void _mp_debug_om_error_dump(FILE* debug_stream, OM_uint32 error_num);
void _mp_debug_print_syntax(FILE* debug_stream, OM_uint32 syntax, OM_uint32 column);
void _mp_debug_print_syntax_flags(FILE* debug_stream, OM_uint32 syntax, OM_uint32 column);
void _mp_debug_print_type(FILE* debug_stream, OM_uint32 type, OM_uint32 column);
void _mp_debug_modification_dump(FILE* debug_stream, OM_uint32 mod, OM_uint32 column);
void _mp_debug_role_dump(FILE* debug_stream, OM_uint32 role, OM_uint32 column);
void _mp_debug_exclusions_dump(FILE* debug_stream, OM_uint32 exclusions, OM_uint32 column);
void _mp_debug_mode_dump(FILE* debug_stream, OM_uint32 mode, OM_uint32 depth, OM_uint32 column);
void _mp_debug_priority_dump(FILE* debug_stream, OM_uint32 priority, OM_uint32 depth, OM_uint32 column);
void _mp_debug_util_ret_dump(FILE* debug_stream, OM_uint32 ret);
// Status codes 0 to 3 by name; any other value is an error object, shown in
// hexadecimal until its dump is there.
void _mp_debug_mp_status_dump(FILE* debug_stream, uintptr_t pobject, OM_uint32 depth, OM_uint32 column);
void _mp_debug_public_mask_dump(FILE* debug_stream, OM_uint32 mask, OM_uint32 column);

// Names of codes, for printers and tests: null when the code has no name.
const char* _mp_debug_om_return_name(OM_uint32 code);
const char* _mp_debug_syntax_name(OM_uint32 syntax);
const char* _mp_debug_type_name(OM_uint32 type);

#ifdef __cplusplus
}
#endif
