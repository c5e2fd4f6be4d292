// Writing a whole buffer to a descriptor, for the engine's own files.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace zelta_internal {

// Writes all n bytes, going on after a short write or an interrupted call;
// false when the descriptor takes no more.
inline bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace zelta_internal
