#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "qzproc.h"

namespace {

// Digits of v at p, moving p past them; false when there are none.
bool number(const char*& p, unsigned long long* v) {
    if (*p < '0' || *p > '9') return false;
    unsigned long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
    *v = n;
    return true;
}

}  // namespace

bool QZreadProcStat(pid_t id, QZprocStat* out) {
    if (id <= 0) return false;
    char path[32] = "/proc/";
    char digits[12];
    int n = 0;
    for (unsigned long v = static_cast<unsigned long>(id); v && n < 11; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = 6;
    while (n > 0) path[at++] = digits[--n];
    memcpy(path + at, "/stat", 6);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    const ssize_t got = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (got <= 0) return false;
    buf[got] = '\0';
    // "pid (comm) state ppid ...": the state follows the name's last ')';
    // the start time is the 22nd field, the 19th after the parent's.
    const char* p = strrchr(buf, ')');
    if (!p || p[1] != ' ' || !p[2] || p[3] != ' ') return false;
    QZprocStat s;
    s.state = p[2];
    p += 4;
    unsigned long long v = 0;
    if (!number(p, &v)) return false;
    s.parent = static_cast<pid_t>(v);
    for (int field = 0; field < 18; ++field) {
        p = strchr(p, ' ');
        if (!p) return false;
        ++p;
    }
    if (!number(p, &s.start)) return false;
    *out = s;
    return true;
}

int QZpidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}
