#include "qzunguessable.h"

#include <sys/random.h>

#include <cerrno>

bool QZunguessableName(const std::string& base, std::string* name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[12];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        got += size_t(n);
    }
    std::string made = base.substr(0, 200);
    for (unsigned char b : bytes) made += kLetters[b % (sizeof kLetters - 1)];
    *name = made;
    return true;
}
