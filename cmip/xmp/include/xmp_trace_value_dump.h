// Trace dumps of the library's value records: multi-valued attribute values
// and lists, a single descriptor, the put structure, the confirmation queue
// entry, the ANY definition, the feature list and a package feature. Each
// returns 0.
#pragma once

#include <stdio.h>

#include "xmp_queue.h"
#include "xmp_tables.h"

extern "C" {
int _mp_debug_mva_val_dump(FILE* debug_stream, const IMP_MVA_VALUE* pvalue, OM_uint32 depth, OM_uint32 column);
int _mp_debug_mva_dump(FILE* debug_stream, const IMP_MVA* plist, OM_uint32 depth, OM_uint32 column);
int _mp_debug_any_dump(FILE* debug_stream, const OM_descriptor* pdesc, OM_uint32 depth, OM_uint32 column);
int _mp_debug_put_struct_dump(FILE* debug_stream, const IMP_PUTSTRUCT* pput_struct, OM_uint32 column);
int _mp_debug_saf_queue_dump(FILE* debug_stream, const IMP_SAF_QUEUE* pqueue, OM_uint32 depth, OM_uint32 column);
int _mp_debug_defined_by_dump(FILE* debug_stream, const IMP_DEFINED_BY* pany_def, OM_uint32 depth, OM_uint32 column);
int _mp_debug_feature_list_dump(FILE* debug_stream, const MP_feature* plist, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pkg_feature_dump(FILE* debug_stream, const IMP_PACKAGE_FEATURE* pfeature, OM_uint32 depth,
                               OM_uint32 column);
}
