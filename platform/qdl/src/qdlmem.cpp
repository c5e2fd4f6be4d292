/*
 * Wraps malloc and realloc so that a null result goes to fatal, and callers use the block
 * unchecked.
 */
#include "qdlmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qdl {

void fatal(const char* why) {
    std::fprintf(stderr, "libqdl: %s\n", why);
    std::abort();
}

void* xmalloc(size_t size) {
    // malloc(0) may return null, which would pass for exhausted memory here, so zero asks for one
    // byte.
    void* p = std::malloc(size ? size : 1);
    if (!p) fatal("out of memory");
    return p;
}

void* xrealloc(void* block, size_t size) {
    void* p = std::realloc(block, size ? size : 1);
    if (!p) fatal("out of memory");
    return p;
}

char* xstrdup(const char* text, size_t length) {
    char* p = static_cast<char*>(xmalloc(length + 1));
    if (length) std::memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

}  // namespace qdl
