// One request through the framing and the parser, as the front reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "request.h"

inline int pageRequestDecodeOne(const uint8_t* data, size_t size) {
    const char* b = reinterpret_cast<const char*>(data);
    const long n = pageRequestLength(b, size);
    if (n <= 0) return 1;
    if (static_cast<size_t>(n) > size) return 2;
    const PageRequest r = parsePageRequest(b, static_cast<size_t>(n));
    return r.kind == PageRequest::Bad ? 3 : 0;
}
