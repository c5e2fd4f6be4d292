// What the identifier codec, the registry, the at_ calls and the trace
// facility share inside the library: the value-type codes the shared trace
// header does not name, and trace records whose values carry a depth.
#pragma once

#include "xmp_tables.h"
#include "xmp_trace.h"

#define DT_INT_OCT 2u
#define DT_ROOT_WORKSPACE 11u
#define DT_PKG_ENTRY 13u
#define DT_DEC_ARRAY 15u
#define DT_ROLE 21u
#define DT_MODE 31u
#define DT_PRIORITY 32u
#define DT_FEATURE_LIST 69u
#define DT_PKG_FEATURE 70u
#define DT_UNLIMITED_INT 78u
#define DT_REAL 79u

// Records of one to three triples (type, value, depth), the rest zeros.
#define MPU_TRACE0(l, k, s) _mp_debug((l), (k), (s), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
#define MPU_TRACE1(l, k, s, t1, v1, d1) \
    _mp_debug((l), (k), (s), 1, (t1), (uintptr_t)(v1), (d1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
#define MPU_TRACE2(l, k, s, t1, v1, d1, t2, v2, d2)                                                          \
    _mp_debug((l), (k), (s), 2, (t1), (uintptr_t)(v1), (d1), (t2), (uintptr_t)(v2), (d2), 0, 0, 0, 0, 0, 0, \
              0, 0, 0, 0, 0, 0)
#define MPU_TRACE3(l, k, s, t1, v1, d1, t2, v2, d2, t3, v3, d3)                                   \
    _mp_debug((l), (k), (s), 3, (t1), (uintptr_t)(v1), (d1), (t2), (uintptr_t)(v2), (d2), (t3), \
              (uintptr_t)(v3), (d3), 0, 0, 0, 0, 0, 0, 0, 0, 0)
