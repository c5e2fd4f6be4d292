/*
 * Delivers one page over a connection of its own and reports the outcome as a return code,
 * printing nothing itself. The request is written in a fixed order: header, options, address,
 * optional time, message. Then answers are read until a verdict or a failure, and the texts before
 * it are gathered in response. That buffer may be null, else it must hold 1024 bytes.
 */
#include "sendpage.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "page_client.h"

namespace {
bool put(int fd, const std::string& s, bool nul = false) {
    const size_t n = s.size() + (nul ? 1 : 0);
    return send(fd, s.c_str(), n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
}
}  // namespace

int sendPage(const char* host, int priority, const char* address, int touchTone, const char* message,
             time_t submitted, char* response) {
    if (response != nullptr) response[0] = 0;
    const int port = pageServicePort();
    if (host == nullptr) host = "localhost";
    hostent* h = pageServiceHost(host);
    if (h == nullptr) return -2;
    int fd, err;
    // Only a refused or failed connection explains itself in response; the other failures leave it
    // empty and return -3.
    switch (pageConnect(h, port, &fd, &err)) {
        case ConnectResult::Connected: break;
        case ConnectResult::NoConnection:
            if (response != nullptr) snprintf(response, 1024, "Could not connect to %s : %s", host, strerror(err));
            return 1;
        default: return -3;
    }
    std::string req = "";
    bool ok = put(fd, "page\n") && put(fd, pageSenderName()) && put(fd, "\n");
    // Here -1 means no priority is sent, while other values are clamped: -3 becomes 0 and 9
    // becomes 5.
    if (ok && priority != -1) {
        if (priority < 0) priority = 0;
        if (priority > 5) priority = 5;
        ok = put(fd, "-p " + std::to_string(priority) + " ");
    }
    // Touch tone is passed on only for an address with an @; for a plain number the flag has no
    // effect.
    if (ok && touchTone && strchr(address, '@') != nullptr) ok = put(fd, "-n ");
    if (ok) ok = put(fd, std::string(address) + " ");
    // A zero time adds nothing; otherwise the local time, such as "14:05 ", comes before the
    // message.
    if (ok && submitted != 0) {
        char hm[16];
        struct tm tmv;
        localtime_r(&submitted, &tmv);
        strftime(hm, sizeof hm, "%H:%M ", &tmv);
        ok = put(fd, hm);
    }
    if (ok) ok = put(fd, message != nullptr ? message : "", true);
    if (!ok) {
        close(fd);
        return -3;
    }
    char buf[1024];
    size_t have = 0;
    bool full = false;
    for (;;) {
        const int r = pageReceive(fd, buf);
        // A text that begins with a nonzero number ends the exchange with 2, just as a failed
        // receive or an empty text does.
        if (r != 0 || buf[0] == 0) {
            close(fd);
            return 2;
        }
        if (strcmp(buf, "GOOD_REQUEST") == 0) {
            close(fd);
            return 0;
        }
        if (strcmp(buf, "BAD_REQUEST") == 0) {
            close(fd);
            return 3;
        }
        if (response != nullptr && !full) {
            const size_t n = strlen(buf);
            // One byte is reserved for the closing zero. With 1000 bytes held, a text of 40 gives
            // 23 and sets full; later texts are dropped, but the loop still reads on to the
            // verdict.
            const size_t room = 1023 - have;
            const size_t take = n < room ? n : room;
            memcpy(response + have, buf, take);
            have += take;
            response[have] = 0;
            if (take < n) full = true;
        }
    }
}
