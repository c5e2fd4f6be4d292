#include "mysockio.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mystrings.h"

namespace {

bool waitFor(int sock, int timeoutSeconds) {
    pollfd p{sock, POLLIN, 0};
    for (;;) {
        const int r = poll(&p, 1, timeoutSeconds > 0 ? timeoutSeconds * 1000 : -1);
        if (r > 0) return true;
        if (r == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

int recvOne(int sock, char* c) {
    for (;;) {
        const ssize_t r = recv(sock, c, 1, 0);
        if (r == 1) return 0;
        if (r == 0) {
            errno = ECONNRESET;
            return 1;
        }
        if (errno != EINTR) return 1;
    }
}

}  // namespace

int sendBuffer(int sock, const void* bytes, size_t length) {
    for (;;) {
        const ssize_t r = send(sock, bytes, length, MSG_NOSIGNAL);
        if (r >= 0) return static_cast<size_t>(r) == length ? 0 : 1;
        if (errno != EINTR) return 1;
    }
}

int sendString(int sock, const char* text) {
    if (text == nullptr) return 0;
    return sendBuffer(sock, text, strlen(text) + 1);
}

int recvUntil(int sock, char* buffer, const char* terms, size_t size, int timeoutSeconds) {
    memset(buffer, 0, size);
    for (size_t n = 0; n < size;) {
        if (!waitFor(sock, timeoutSeconds)) return 1;
        char c;
        if (recvOne(sock, &c) != 0) return 1;
        buffer[n++] = c;
        if (c == 0 || (terms != nullptr && strchr(terms, c) != nullptr)) return 0;
    }
    return 0;
}

int recvExact(int sock, char* buffer, size_t length, int timeoutSeconds) {
    memset(buffer, 0, length);
    for (size_t n = 0; n < length;) {
        if (!waitFor(sock, timeoutSeconds)) return 1;
        ssize_t r = recv(sock, buffer + n, length - n, 0);
        if (r == 0) {
            errno = ECONNRESET;
            return 1;
        }
        if (r < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        n += static_cast<size_t>(r);
    }
    return 0;
}

void printChar(char c) { fputs(ctrl_name(static_cast<unsigned char>(c)), stdout); }

void printString(const char* text) {
    if (text == nullptr) return;
    for (; *text; ++text) printChar(*text);
}
