// Allocation wrappers that never hand out null for a successful request.
#include "qzutil.h"

#include <cstdlib>

void* malloc_new(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* calloc_new(size_t size, size_t elsize) { return std::calloc(size == 0 ? 1 : size, elsize); }

void* realloc_new(void* ptr, size_t size) {
    if (!ptr) return malloc_new(size);
    // realloc(ptr, 0) frees ptr and returns null, which the caller would take
    // for a failure and go on using (or free again) the freed block.
    return std::realloc(ptr, size == 0 ? 1 : size);
}
