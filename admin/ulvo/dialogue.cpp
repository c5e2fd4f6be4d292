/*
 * Splits a received byte stream into NUL-terminated strings, keeping bytes beyond one string for
 * the next call, and sends strings in the same form.
 */
#include "dialogue.h"

#include <errno.h>
#include <sys/socket.h>

#include <cstring>

UlvoStringReader UlvoStringReader::onSocket(int fd) {
    return UlvoStringReader([fd](char* b, size_t n) -> ssize_t {
        for (;;) {
            ssize_t r = recv(fd, b, n, 0);
            // A receive interrupted by a signal is repeated, so readString does not see it as an
            // error.
            if (r >= 0 || errno != EINTR) return r;
        }
    });
}

int UlvoStringReader::readString(std::string* out) {
    out->clear();
    for (;;) {
        if (pos_ >= len_) {
            ssize_t n = receive_(buf_, Capacity);
            if (n < 0) return -1;
            if (n == 0) return 0;
            pos_ = 0;
            len_ = static_cast<size_t>(n) < Capacity ? static_cast<size_t>(n) : Capacity;
        }
        const char* start = buf_ + pos_;
        const void* nul = memchr(start, '\0', len_ - pos_);
        if (nul) {
            size_t k = static_cast<size_t>(static_cast<const char*>(nul) - start);
            out->append(start, k);
            pos_ += k + 1;
            return 1;
        }
        // No NUL yet: the part is saved and the buffer marked used up, so a 1000-byte string is
        // gathered over several receives.
        out->append(start, len_ - pos_);
        pos_ = len_;
    }
}

bool ulvoSendString(int fd, const std::string& text) {
    ssize_t n;
    do {
        n = send(fd, text.c_str(), text.size() + 1, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // A partial send counts as failure.
    return n == static_cast<ssize_t>(text.size() + 1);
}

void ulvoTrimRight(std::string& line) {
    // A line of nothing but these characters gives npos and is emptied.
    size_t e = line.find_last_not_of(" \t\r\n");
    line.erase(e == std::string::npos ? 0 : e + 1);
}
