// Allocation that cannot fail quietly: the interface's callers have no way to
// hear of a lost row, so running out of memory ends the process.
#pragma once

#include <cstddef>

namespace qdl {

[[noreturn]] void fatal(const char* why);
void* xmalloc(size_t size);
void* xrealloc(void* block, size_t size);
char* xstrdup(const char* text, size_t length);

}  // namespace qdl
