// The library's trace entry point and its level and record-kind codes. A
// record is written when its level shares a bit with the levels TRACE_MASK
// (or _mp_debug_level) enabled; nothing is written otherwise.
#pragma once

#include <cstdint>

extern "C" {

#define LEVEL_USER 0x1u
#define LEVEL_MP 0x2u
#define LEVEL_XOM 0x4u
#define LEVEL_OBJ 0x8u
#define LEVEL_ATTR 0x10u
#define LEVEL_CONV 0x20u
#define LEVEL_UTIL 0x40u
#define LEVEL_SYS 0x80u
#define LEVEL_HASH 0x800u
#define LEVEL_CREATE_ERROR 0x1000u
#define LEVEL_ALL 0xFFFFFFFFu
#define LEVEL_NONE 0x0u

#define DEBUG_ENTRY 0u
#define DEBUG_EXIT 1u
#define DEBUG_PROCESS 2u
#define DEBUG_ERROR 3u

// Value-type codes of the triples used by this layer.
#define DT_INT_HEX 1u
#define DT_INT_DEC 3u
#define DT_STRING 4u
#define DT_WORKSPACE 5u
#define DT_OBJECT 7u
#define DT_ADDRESS 8u
#define DT_BOOLEAN 9u
#define DT_OM_RETURN 10u
#define DT_OID 12u
#define DT_CLASS_ENTRY 14u
#define DT_MP_STATUS 16u
#define DT_EXT_OBJECT 17u
#define DT_TYPE_LIST 18u
#define DT_MODIFICATION 19u
#define DT_DESCRIPTOR 20u
#define DT_TYPE 22u
#define DT_ATTRIBUTE 23u
#define DT_LL_HEAD 24u
#define DT_LL_ELEMENT 25u
#define DT_OM_STRING 26u
#define DT_UTIL_RETURN 28u
#define DT_EXCLUSIONS 29u
#define DT_GET_STRUCT 30u
#define DT_MVA_VALUE 38u
#define DT_MVA 39u
#define DT_PUT_STRUCT 40u
#define DT_SYNTAX 61u

// One record: the level, the kind (DEBUG_*), the name shown, the number of
// triples to print (0 to 6), then always six triples of type code, value
// (a number or the address of what is dumped) and depth.
void _mp_debug(uint32_t level, uint32_t type, const char* str, uint32_t nargs, uint32_t t1,
               uintptr_t v1, uint32_t d1, uint32_t t2, uintptr_t v2, uint32_t d2, uint32_t t3,
               uintptr_t v3, uint32_t d3, uint32_t t4, uintptr_t v4, uint32_t d4, uint32_t t5,
               uintptr_t v5, uint32_t d5, uint32_t t6, uintptr_t v6, uint32_t d6);
void _mp_debug_level(uint32_t mask, uint32_t depth);
void _mp_debug_register(const char* prefix);

}  // extern "C"
