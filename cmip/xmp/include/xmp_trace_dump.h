// Trace dumps of the library's tables and memory areas (list heads and
// elements, package and class table entries, concrete class data, attribute
// tables, descriptors as words, data areas), and of workspaces and objects.
#pragma once

#include <stdio.h>

#include "xmp_tables.h"

extern "C" {
void _mp_debug_ll_element_dump(FILE* debug_stream, const LINK_element* pelement, OM_uint32 column);
void _mp_debug_ll_head_dump(FILE* debug_stream, const LINK_list_head* phead, OM_uint32 depth, OM_uint32 column);
void _mp_debug_pkg_entry_dump(FILE* debug_stream, const IMP_PACKAGE_ENTRY* ppkg, OM_uint32 depth, OM_uint32 column);
void _mp_debug_class_entry_dump(FILE* debug_stream, const IMP_PACKAGE_CLASS_ENTRY* pce, OM_uint32 depth,
                                OM_uint32 column);
void _mp_debug_concrete_dump(FILE* debug_stream, const IMP_CONCRETE_DATA* pdata, OM_uint32 depth, OM_uint32 column);
void _mp_debug_attribute_dump(FILE* debug_stream, OM_uint32 nattr, const IMP_ATTRIBUTE* pattr, OM_uint32 depth,
                              OM_uint32 column);
void _mp_debug_desc_dump(FILE* debug_stream, const OM_descriptor* pdesc, OM_uint32 details, OM_uint32 column);
void _mp_debug_rmem_data_dump(FILE* debug_stream, const void* pdata, OM_uint32 datalen, OM_uint32 column);
void _mp_debug_ram_data_dump(FILE* debug_stream, const void* pdata, OM_uint32 datalen, OM_uint32 column);

// Workspaces and objects.
void _mp_debug_ws_dump(FILE* debug_stream, const IMP_WS_TABLE* pws, OM_uint32 depth, OM_uint32 column);
void _mp_debug_object_dump(FILE* debug_stream, const IMP_OBJECT* pobj, OM_uint32 depth, OM_uint32 column);
void _mp_debug_ext_object_dump(FILE* debug_stream, OM_object pext, OM_uint32 depth, OM_uint32 column);
void _mp_debug_generic_ps_dump(FILE* debug_stream, const IMP_OBJECT* pobj, OM_uint32 depth, OM_uint32 column);
void _mp_debug_generic_data_dump(FILE* debug_stream, const void* pdata, OM_uint32 syntax, OM_uint32 depth,
                                 OM_uint32 column);
void _mp_debug_rmem_desc_dump(FILE* debug_stream, const OM_descriptor* pdesc, OM_uint32 column);
// A public object the library made: its record, descriptors and the datalen
// octets of its data area after the terminating descriptor.
void _mp_debug_full_spub(FILE* debug_stream, const IMP_OBJECT* pobj, OM_uint32 datalen, OM_uint32 column);
void _mp_debug_get_struct_dump(FILE* debug_stream, const IMP_GETSTRUCT* pget_struct, OM_uint32 column);
}
