// The X/Open OM object-management interface of libmpapi: the OM types, the
// return codes, syntaxes, types, exclusions and modifications, the workspace
// function table, and the om_* entry points.
//
// Every om_* entry point checks the handle it is given against the library's
// own record of live objects before it reads through it, then calls the slot
// of the object's workspace function table (om_create: of the workspace
// argument). A handle the library did not make, or one already deleted, gets
// a return code and is never dereferenced behind its first descriptor.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t OM_uint8;
typedef uint16_t OM_uint16;
typedef uint32_t OM_uint32;
typedef int16_t OM_sint16;
typedef int32_t OM_sint32;

// Four octets wide, unlike the C++ bool, so a bool's address must not be passed where an
// OM_boolean pointer is expected.
typedef OM_uint32 OM_boolean;
typedef OM_sint32 OM_enumeration;
typedef OM_uint32 OM_exclusions;
typedef OM_sint32 OM_integer;
typedef OM_uint32 OM_modification;
typedef OM_uint32 OM_return_code;
typedef OM_uint32 OM_string_length;
typedef OM_uint16 OM_syntax;
typedef OM_uint16 OM_type;
// By XOM convention the list carries no count and ends with OM_NO_MORE_TYPES (0). A caller
// building one must add that last element.
typedef OM_type* OM_type_list;
typedef OM_uint32 OM_value_position;
typedef double OM_real;

#define OM_FALSE ((OM_boolean)0)
#define OM_TRUE ((OM_boolean)1)
// The all-ones "unspecified" of lengths, positions and limits.
#define OM_LENGTH_UNSPECIFIED ((OM_string_length)0xFFFFFFFFu)
// Being the largest 32-bit position, it serves as a limiting_value that no real position reaches.
#define OM_ALL_VALUES ((OM_value_position)0xFFFFFFFFu)

// length counts octets, and elements need not end in a zero octet, so C string functions cannot be
// relied on to find the end.
typedef struct {
    OM_string_length length;
    void* elements;
} OM_string;
typedef OM_string OM_object_identifier;

struct OM_descriptor_struct;
// An object handle is a pointer to a descriptor. The private and public names below are the same C
// type, so the compiler does not catch one passed for the other.
typedef struct OM_descriptor_struct* OM_object;
typedef OM_object OM_private_object;
typedef OM_object OM_public_object;

// The leading padding gives this the layout of OM_string, which puts object at the offset of
// elements. With 8-byte pointers both lie at offset 8.
typedef struct {
    OM_uint32 padding;
    OM_object object;
} OM_padded_object;

// Nothing in the union tells which member is set. The syntax in the enclosing descriptor decides
// that and has to be looked at first.
typedef union OM_value_union {
    OM_string string;
    OM_boolean boolean;
    OM_enumeration enumeration;
    OM_integer integer;
    OM_padded_object object;
    OM_real real;
} OM_value;

// Public objects are arrays of these, ended in XOM by a descriptor of type OM_NO_MORE_TYPES. With
// 8-byte pointers the value starts at offset 8 and one descriptor takes 24 octets, so the layout
// is part of the binary interface.
typedef struct OM_descriptor_struct {
    OM_type type;
    OM_syntax syntax;
    OM_value value;
} OM_descriptor;

// ---- return codes ------------------------------------------------------------
enum {
    // Zero is the one success value, and the list code tests against it directly. The codes run
    // without a gap up to 30.
    OM_SUCCESS = 0,
    OM_ENCODING_INVALID = 1,
    OM_FUNCTION_DECLINED = 2,
    OM_FUNCTION_INTERRUPTED = 3,
    OM_MEMORY_INSUFFICIENT = 4,
    OM_NETWORK_ERROR = 5,
    OM_NO_SUCH_CLASS = 6,
    OM_NO_SUCH_EXCLUSION = 7,
    OM_NO_SUCH_MODIFICATION = 8,
    OM_NO_SUCH_OBJECT = 9,
    OM_NO_SUCH_RULES = 10,
    OM_NO_SUCH_SYNTAX = 11,
    OM_NO_SUCH_TYPE = 12,
    OM_NO_SUCH_WORKSPACE = 13,
    OM_NOT_AN_ENCODING = 14,
    OM_NOT_CONCRETE = 15,
    OM_NOT_PRESENT = 16,
    OM_NOT_PRIVATE = 17,
    OM_NOT_THE_SERVICES = 18,
    OM_PERMANENT_ERROR = 19,
    OM_POINTER_INVALID = 20,
    OM_SYSTEM_ERROR = 21,
    OM_TEMPORARY_ERROR = 22,
    OM_TOO_MANY_VALUES = 23,
    OM_VALUES_NOT_ADJACENT = 24,
    OM_WRONG_VALUE_LENGTH = 25,
    OM_WRONG_VALUE_MAKEUP = 26,
    OM_WRONG_VALUE_NUMBER = 27,
    OM_WRONG_VALUE_POSITION = 28,
    OM_WRONG_VALUE_SYNTAX = 29,
    OM_WRONG_VALUE_TYPE = 30
};

// ---- syntaxes ----------------------------------------------------------------
enum {
    // Zero like OM_NO_MORE_TYPES, so a descriptor whose type and syntax are zero ends an array.
    OM_S_NO_MORE_SYNTAXES = 0,
    // The values from here to 27 match the ASN.1 universal tag numbers, which explains the jump
    // from 10 to 18.
    OM_S_BOOLEAN = 1,
    OM_S_INTEGER = 2,
    OM_S_BIT_STRING = 3,
    OM_S_OCTET_STRING = 4,
    OM_S_NULL = 5,
    OM_S_OBJECT_IDENTIFIER_STRING = 6,
    OM_S_OBJECT_DESCRIPTOR_STRING = 7,
    OM_S_ENCODING_STRING = 8,
    OM_S_REAL = 9,
    OM_S_ENUMERATION = 10,
    OM_S_NUMERIC_STRING = 18,
    OM_S_PRINTABLE_STRING = 19,
    OM_S_TELETEX_STRING = 20,
    OM_S_VIDEOTEX_STRING = 21,
    OM_S_IA5_STRING = 22,
    OM_S_UTC_TIME_STRING = 23,
    OM_S_GENERALISED_TIME_STRING = 24,
    OM_S_GRAPHIC_STRING = 25,
    OM_S_VISIBLE_STRING = 26,
    OM_S_GENERAL_STRING = 27,
    // Held as an OM_string of octets, since the integer member of the union has just 32 bits.
    OM_S_UNLIMITED_INTEGER = 29,
    OM_S_OBJECT = 127
};
// Flag bits above the ten syntax bits.
#define OM_S_SYNTAX 0x03FF
// The flags share the 16-bit syntax field with the number, so mask with OM_S_SYNTAX before
// comparing. For example 0x187F is OM_S_PRIVATE and OM_S_SERVICE_GENERATED over 0x7F, which is
// 127, OM_S_OBJECT.
#define OM_S_PRIVATE 0x0800
#define OM_S_SERVICE_GENERATED 0x1000
#define OM_S_LOCAL_STRING 0x2000
// Marks a descriptor whose value was left out; test it before reading the union.
#define OM_S_NO_VALUE 0x4000
// This is the top bit of the field, so a syntax has to stay in an unsigned type.
#define OM_S_LONG_STRING 0x8000

// ---- types of the XOM package --------------------------------------------------
enum {
    OM_NO_MORE_TYPES = 0,
    OM_ARBITRARY_ENCODING = 1,
    OM_ASN1_ENCODING = 2,
    OM_CLASS = 3,
    OM_DATA_VALUE_DESCRIPTOR = 4,
    OM_DIRECT_REFERENCE = 5,
    OM_INDIRECT_REFERENCE = 6,
    OM_OBJECT_CLASS = 7,
    OM_OBJECT_ENCODING = 8,
    OM_OCTET_ALIGNED_ENCODING = 9,
    // In XOM the descriptor a private handle points at has this type, which tells it from the
    // array of a public object.
    OM_PRIVATE_OBJECT = 10,
    OM_RULES = 11
};

// ---- exclusions of om_get ------------------------------------------------------
#define OM_NO_EXCLUSIONS 0x0u
// The exclusions are separate bits and may be combined: 0x1 with 0x8 gives 0x9, the listed types
// without their subobjects.
#define OM_EXCLUDE_ALL_BUT_THESE_TYPES 0x1u
#define OM_EXCLUDE_ALL_BUT_THESE_VALUES 0x2u
#define OM_EXCLUDE_MULTIPLES 0x4u
#define OM_EXCLUDE_SUBOBJECTS 0x8u
#define OM_EXCLUDE_VALUES 0x10u
// In XOM this makes om_get return no copy, just the total number of descriptors it would have
// made.
#define OM_EXCLUDE_DESCRIPTORS 0x20u

// ---- modifications of om_put ---------------------------------------------------
#define OM_INSERT_AT_BEGINNING 1u
// Modifications are plain numbers, not bits. Combining 1 and 2 would give 3, which is
// OM_INSERT_AT_END.
#define OM_INSERT_AT_CERTAIN_POINT 2u
#define OM_INSERT_AT_END 3u
#define OM_REPLACE_ALL 4u
#define OM_REPLACE_CERTAIN_VALUES 5u

// ---- workspaces and their function table ----------------------------------------
struct OMP_functions_body;
// Callers see nothing but the function table pointer. A larger workspace record handed out as an
// OM_workspace must therefore begin with that pointer.
typedef struct OMP_workspace_body {
    struct OMP_functions_body* functions;
} * OM_workspace;

typedef OM_return_code (*OMP_copy_fn)(OM_private_object original, OM_workspace workspace,
                                      OM_private_object* copy);
typedef OM_return_code (*OMP_copy_value_fn)(OM_private_object source, OM_type source_type,
                                            OM_value_position source_value_position,
                                            OM_private_object destination, OM_type destination_type,
                                            OM_value_position destination_value_position);
typedef OM_return_code (*OMP_create_fn)(OM_object_identifier class_, OM_boolean initialise,
                                        OM_workspace workspace, OM_private_object* object);
typedef OM_return_code (*OMP_decode_fn)(OM_private_object encoding, OM_private_object* original);
typedef OM_return_code (*OMP_delete_fn)(OM_object subject);
typedef OM_return_code (*OMP_encode_fn)(OM_private_object original, OM_object_identifier rules,
                                        OM_private_object* encoding);
typedef OM_return_code (*OMP_get_fn)(OM_private_object original, OM_exclusions exclusions,
                                     OM_type_list included_types, OM_boolean local_strings,
                                     OM_value_position initial_value,
                                     OM_value_position limiting_value, OM_public_object* copy,
                                     OM_value_position* total_number);
typedef OM_return_code (*OMP_instance_fn)(OM_object subject, OM_object_identifier class_,
                                          OM_boolean* instance);
typedef OM_return_code (*OMP_put_fn)(OM_private_object destination, OM_modification modification,
                                     OM_object source, OM_type_list included_types,
                                     OM_value_position initial_value,
                                     OM_value_position limiting_value);
typedef OM_return_code (*OMP_read_fn)(OM_private_object subject, OM_type type,
                                      OM_value_position value_position, OM_boolean local_string,
                                      OM_string_length* string_offset, OM_string* elements);
typedef OM_return_code (*OMP_remove_fn)(OM_private_object subject, OM_type type,
                                        OM_value_position initial_value,
                                        OM_value_position limiting_value);
typedef OM_return_code (*OMP_write_fn)(OM_private_object subject, OM_type type,
                                       OM_value_position value_position, OM_syntax syntax,
                                       OM_string_length* string_offset, OM_string elements);

// The slot order of the XOM standard.
typedef struct OMP_functions_body {
    // Callers reach a slot by its offset, so inserting or reordering members breaks code already
    // built against the table. With 8-byte pointers copy is at offset 8 and write at 96.
    OM_uint32 function_number;
    OMP_copy_fn copy;
    OMP_copy_value_fn copy_value;
    OMP_create_fn create;
    OMP_decode_fn decode;
    // The underscore is needed because delete is a C++ keyword.
    OMP_delete_fn delete_;
    OMP_encode_fn encode;
    OMP_get_fn get;
    OMP_instance_fn instance;
    OMP_put_fn put;
    OMP_read_fn read;
    OMP_remove_fn remove;
    OMP_write_fn write;
} OMP_functions;

// ---- the om_* entry points -------------------------------------------------------
OM_return_code om_copy(OM_private_object original, OM_workspace workspace, OM_private_object* copy);
OM_return_code om_copy_value(OM_private_object source, OM_type source_type,
                             OM_value_position source_value_position,
                             OM_private_object destination, OM_type destination_type,
                             OM_value_position destination_value_position);
// No object exists yet to lead to a function table, so the workspace argument supplies it.
OM_return_code om_create(OM_object_identifier class_, OM_boolean initialise, OM_workspace workspace,
                         OM_private_object* object);
OM_return_code om_decode(OM_private_object encoding, OM_private_object* original);
// Takes the general OM_object because XOM deletes both private objects and the public copies
// om_get made.
OM_return_code om_delete(OM_object subject);
OM_return_code om_encode(OM_private_object original, OM_object_identifier rules,
                         OM_private_object* encoding);
// Positions count from 0 and the limit is exclusive in XOM: initial_value 1 with limiting_value 3
// selects values 1 and 2. The copy belongs to the caller, who releases it with om_delete.
OM_return_code om_get(OM_private_object original, OM_exclusions exclusions,
                      OM_type_list included_types, OM_boolean local_strings,
                      OM_value_position initial_value, OM_value_position limiting_value,
                      OM_public_object* copy, OM_value_position* total_number);
// The answer comes through instance and the return code tells whether the question could be
// answered, so check the code first.
OM_return_code om_instance(OM_object subject, OM_object_identifier class_, OM_boolean* instance);
OM_return_code om_put(OM_private_object destination, OM_modification modification,
                      OM_object source, OM_type_list included_types,
                      OM_value_position initial_value, OM_value_position limiting_value);
// Long strings are read in segments. In XOM the offset is advanced on each call and becomes 0
// after the last: 250 octets read through a 100-octet buffer give 100, 200, 0.
OM_return_code om_read(OM_private_object subject, OM_type type, OM_value_position value_position,
                       OM_boolean local_string, OM_string_length* string_offset,
                       OM_string* elements);
OM_return_code om_remove(OM_private_object subject, OM_type type, OM_value_position initial_value,
                         OM_value_position limiting_value);
// Here elements is input and passed by value, while om_read takes a pointer because it changes the
// string.
OM_return_code om_write(OM_private_object subject, OM_type type, OM_value_position value_position,
                        OM_syntax syntax, OM_string_length* string_offset, OM_string elements);

// ---- the class identifiers of the XOM package --------------------------------------
// The BER contents octets of {2 6 6 1 2 4 s}, six octets and a zero octet.
extern const OM_uint8 IMP_D_OM_C_ENCODING[7];
// The first two arcs share one octet, 2 * 40 + 6 = 86, so seven arcs fit in six octets. An
// identifier built on one of these arrays has length 6, not sizeof, which is 7.
extern const OM_uint8 IMP_D_OM_C_EXTERNAL[7];
extern const OM_uint8 IMP_D_OM_C_OBJECT[7];

#ifdef __cplusplus
}  // extern "C"
#endif
