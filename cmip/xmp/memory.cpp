// Single blocks and chains of blocks that are freed together (everything one
// request allocated).
//
// Each thread keeps the largest large block it freed last and hands it out
// again for the next large request it fits. The C library gives blocks of that size
// back to the kernel on every free, so without the spare each 1 MiB string
// or encoding would cost the page faults of fresh memory again, and the time
// of a large om_encode or om_decode would grow far faster than its size.
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// The part of a spare block beyond what was asked stays unaddressable, so
// that the address checker still sees every read past a block's end.
#define SPARE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define SPARE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define SPARE_POISON(p, n) ((void)(p), (void)(n))
#define SPARE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include <cstdlib>
#include <cstring>

#include "mpapi_int.h"

namespace {

// Blocks from this size are kept; none larger than the cap, so that a thread
// never holds on to more than one block of bounded size.
constexpr size_t kLarge = 64 * 1024;
constexpr size_t kSpareCap = 64 * 1024 * 1024;

struct Spare {
    void* block = nullptr;
    size_t size = 0;
    ~Spare() { std::free(block); }
};
thread_local Spare tSpare;

// The spare block when it holds size octets.
void* takeSpare(size_t size) {
    if (size < kLarge || !tSpare.block || tSpare.size < size) return nullptr;
    void* p = tSpare.block;
    SPARE_POISON(static_cast<char*>(p) + size, tSpare.size - size);
    tSpare.block = nullptr;
    tSpare.size = 0;
    return p;
}

}  // namespace

extern "C" {

void* _mp_malloc(size_t size, OM_boolean zeroes) {
    void* p = takeSpare(size);
    if (p) {
        if (zeroes) std::memset(p, 0, size);
        return p;
    }
    p = zeroes ? calloc(1, size ? size : 1) : malloc(size ? size : 1);
    if (!p) MPT(LEVEL_SYS, DEBUG_ERROR, "_mp_malloc - out of memory", 1, DT_INT_DEC, size, 0, 0, 0, 0);
    return p;
}

void _mp_free(void* pmem) {
    if (!pmem) return;
    size_t usable = malloc_usable_size(pmem);
    if (usable >= kLarge && usable <= kSpareCap && usable > tSpare.size) {
        SPARE_UNPOISON(pmem, usable);
        std::free(tSpare.block);
        tSpare.block = pmem;
        tSpare.size = usable;
        return;
    }
    free(pmem);
}

void* _mp_realloc(void* pmem, size_t used, size_t size) {
    // A block handed out larger than asked (the thread's spare) grows in place.
    if (pmem && malloc_usable_size(pmem) >= size) {
        SPARE_UNPOISON(pmem, size);
        return pmem;
    }
    if (void* p = takeSpare(size)) {
        if (pmem) std::memcpy(p, pmem, used < size ? used : size);
        _mp_free(pmem);
        return p;
    }
    return std::realloc(pmem, size ? size : 1);
}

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
        _mp_free(pmem);
        pmem = older;
    }
}

}  // extern "C"
