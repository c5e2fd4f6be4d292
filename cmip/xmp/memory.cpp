// Single blocks and chains of blocks that are freed together (everything one
// request allocated).
#include <cstdlib>

#include "mpapi_int.h"

extern "C" {

void* _mp_malloc(size_t size, OM_boolean zeroes) {
    void* p = zeroes ? calloc(1, size ? size : 1) : malloc(size ? size : 1);
    if (!p) MPT(LEVEL_SYS, DEBUG_ERROR, "_mp_malloc - out of memory", 1, DT_INT_DEC, size, 0, 0, 0, 0);
    return p;
}

void _mp_free(void* pmem) { free(pmem); }

// Each block's first word holds the block allocated before it.
void* _mp_malloc_list(void** pmem, size_t size, OM_boolean zeroes) {
    void** block = static_cast<void**>(_mp_malloc(size + sizeof(void*), zeroes));
    if (!block) return nullptr;
    block[0] = *pmem;
    *pmem = block;
    return block + 1;
}

void _mp_free_list(void* pmem) {
    while (pmem) {
        void* older = static_cast<void**>(pmem)[0];
        free(pmem);
        pmem = older;
    }
}

}  // extern "C"
