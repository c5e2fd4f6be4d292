// A marker record in static memory that leads a reader of a core dump to the
// process's errno and the program's build text.
#include "qzhost.h"

#include <cerrno>
#include <cstring>

void zrdSetProgramTimestamp(ZrdProgramTimestamp* t, const char* name) {
    if (!t) return;
    std::memcpy(t->errno_eyecatcher, "ERRNOPTR", sizeof t->errno_eyecatcher);
    t->perrno = &errno;
    if (!name) return;
    // A fixed field read by its size: zero-padded, terminated only when the
    // name is shorter.
    const size_t n = strnlen(name, sizeof t->data);
    std::memcpy(t->data, name, n);
    std::memset(t->data + n, 0, sizeof t->data - n);
}
