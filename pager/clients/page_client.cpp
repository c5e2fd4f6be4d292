/*
 * Client side of the paging service's TCP conversation: it finds the port and host, connects
 * within a time limit, and reads the server's null-terminated text answers until one settles the
 * request. The port and host lookups feed pageConnectReporting, which turns a failed connection
 * into a message on stderr and otherwise hands back an open socket. pageReadAnswers then takes
 * over that socket and closes it when it returns. Connecting and receiving share one timeout,
 * taken from the environment at each use.
 */
#include "page_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The port is in network byte order on both paths, since s_port already is, and pageConnect stores
// it unconverted. Passing a plain port number there would reach the wrong port.
int pageServicePort() {
    servent* s = getservbyname(PAGE_SERVICE, "tcp");
    return s != nullptr ? s->s_port : htons(PAGE_SERVICE_PORT);
}

// The result points to the resolver's static storage, so it must not be freed, and a later lookup
// may overwrite it. Null means that neither the name nor its reading as a dotted address was
// found.
hostent* pageServiceHost(const char* name) {
    hostent* h = gethostbyname(name);
    if (h != nullptr) return h;
    in_addr a{};
    if (inet_aton(name, &a) == 0) return nullptr;
    return gethostbyaddr(&a, 4, AF_INET);
}

// Seconds, from 1 to 3600; the upper bound also keeps the callers' multiplication by 1000 within
// an int. "30" gives 30, while "30s", "0", "3601" and an empty value all give 120.
int pageClientTimeout() {
    const char* s = getenv("ZRPAGE_CLIENT_TIMEOUT");
    if (s == nullptr) return 120;
    char* end = nullptr;
    const long v = strtol(s, &end, 10);
    return end != s && *end == 0 && v > 0 && v <= 3600 ? static_cast<int>(v) : 120;
}

std::string pageSenderName() {
    passwd* pw = getpwuid(getuid());
    if (pw == nullptr || pw->pw_name == nullptr) return "-Unknown-";
    return std::string(pw->pw_name).substr(0, 80);
}

namespace {
// Makes the socket non-blocking so that poll, not the kernel's own connect timeout, limits the
// wait. On failure errno holds the reason for the caller. The early failure returns leave the
// socket non-blocking, which does no harm because pageConnect closes it.
bool connectWithin(int fd, const sockaddr* sa, socklen_t len, int seconds) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = connect(fd, sa, len);
    if (r < 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        do r = poll(&p, 1, seconds * 1000);
        while (r < 0 && errno == EINTR);
        if (r == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded.
        int err = 0;
        socklen_t el = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el);
        if (r < 0 || err != 0) {
            if (err != 0) errno = err;
            return false;
        }
        r = 0;
    }
    // Blocking mode comes back before the socket is handed on.
    fcntl(fd, F_SETFL, flags);
    return r == 0;
}
}  // namespace

// Tries the host's addresses in turn, each with a new socket and the full timeout, so three silent
// addresses can take three times the limit. On success the caller owns *fd; otherwise it is -1 and
// *savedErrno keeps the last error, or ECONNREFUSED if the address list was empty.
ConnectResult pageConnect(hostent* h, int port, int* fd, int* savedErrno) {
    *fd = -1;
    *savedErrno = ECONNREFUSED;
    for (char** a = h->h_addr_list; a != nullptr && *a != nullptr; ++a) {
        if (*fd >= 0) close(*fd);
        *fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (*fd < 0) {
            *savedErrno = errno;
            return ConnectResult::NoSocket;
        }
        // Lingering is on with one second, so close waits at most that long for unsent data.
        linger l{1, 1};
        if (setsockopt(*fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0) {
            *savedErrno = errno;
            close(*fd);
            *fd = -1;
            return ConnectResult::NoOption;
        }
        sockaddr_in sa{};
        sa.sin_family = static_cast<sa_family_t>(h->h_addrtype);
        sa.sin_port = static_cast<in_port_t>(port);
        memcpy(&sa.sin_addr, *a, sizeof sa.sin_addr);
        if (connectWithin(*fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa, pageClientTimeout()))
            return ConnectResult::Connected;
        *savedErrno = errno;
    }
    if (*fd >= 0) close(*fd);
    *fd = -1;
    return ConnectResult::NoConnection;
}

// buf must hold 1024 bytes. Reading one byte at a time stops right at the terminating null,
// leaving a following answer in the socket. The result is the text's leading number, 0 for plain
// words, or -1 on timeout, error or a closed connection. The timeout restarts with each byte.
int pageReceive(int fd, char* buf) {
    memset(buf, 0, 1024);
    const int timeoutMs = pageClientTimeout() * 1000;
    for (size_t n = 0; n < 1023; ++n) {
        pollfd p{fd, POLLIN, 0};
        int r;
        do r = poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        if (r <= 0) return -1;
        ssize_t got;
        do got = recv(fd, buf + n, 1, 0);
        while (got < 0 && errno == EINTR);
        if (got != 1) return -1;
        if (buf[n] == 0) return atoi(buf);
    }
    // A text of 1024 bytes or more is no answer.
    return -1;
}

// noConnectionFormat must take three strings in this order: program, host, error text.
int pageConnectReporting(const char* prog, const char* host, hostent* h, int port, const char* noConnectionFormat) {
    int fd, err;
    switch (pageConnect(h, port, &fd, &err)) {
        case ConnectResult::Connected: return fd;
        case ConnectResult::NoSocket:
            fprintf(stderr, "Error(%s): Couldn't open stream socket : %s\n\a", prog, strerror(err));
            return -1;
        case ConnectResult::NoOption:
            fprintf(stderr, "Error(%s): Couldn't set socket options : %s\n\a", prog, strerror(err));
            return -1;
        case ConnectResult::NoConnection: break;
    }
    fprintf(stderr, noConnectionFormat, prog, host, strerror(err));
    return -1;
}

int pageReadAnswers(int fd, const AnswerTexts& texts, bool pageOnly) {
    char buf[1024];
    for (;;) {
        const int r = pageReceive(fd, buf);
        const char* said = nullptr;
        int code = 1;
        // With pageOnly any nonzero number ends the reading as a problem; otherwise only -1 does,
        // so a text starting with "5" is printed and the loop goes on.
        if ((pageOnly ? r != 0 : r == -1) || buf[0] == 0) {
            said = texts.problem;
        } else if (strcmp(buf, "GOOD_REQUEST") == 0) {
            said = texts.good;
            code = 0;
        } else if (strcmp(buf, "BAD_REQUEST") == 0) {
            said = texts.bad;
        }
        if (said != nullptr) {
            puts(said);
            close(fd);
            return code;
        }
        fputs(buf, stdout);
    }
}
