// Text copy and text hash.
#include "qztext.h"

#include <cstdlib>
#include <cstdint>
#include <cstring>

char* _QZstrdup(const char* s)
{
    if (s == nullptr)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, s, n);
    return copy;
}

// 32-bit FNV-1a: cheap, and spreads short names that differ in one character
// (the usual keys: menu, action and field names) over all buckets, whatever
// the bucket count.
unsigned int _QZhash(const char* s)
{
    if (s == nullptr)
        return 0;
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}
