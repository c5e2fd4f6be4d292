// Preloaded into snmptrapd (the trap benchmarks' anchor): a receive buffer
// asked with SO_RCVBUF is asked with SO_RCVBUFFORCE first, so that root
// passes the system's limit as trapd does; anything else, or a refusal,
// goes to the C library's call as it was.
#include <dlfcn.h>
#include <sys/socket.h>

extern "C" int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
    using Call = int (*)(int, int, int, const void*, socklen_t);
    static const Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "setsockopt"));
    if (!real) return -1;
    if (level == SOL_SOCKET && name == SO_RCVBUF && real(fd, level, SO_RCVBUFFORCE, value, length) == 0) return 0;
    return real(fd, level, name, value, length);
}
