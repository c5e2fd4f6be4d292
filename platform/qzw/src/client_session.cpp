// The client's session: joining and leaving it, and the one way every call
// talks to the map program (send, wait for the answer of the request's own
// type, queue the events that come first).
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "client_internal.h"

namespace qzwclient {

namespace {

// A positive decimal number that fills the whole text, else -1.
long wholeNumber(const char* text, long max) {
    if (!text || !*text) return -1;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (errno || *end || v <= 0 || v > max) return -1;
    return v;
}

// Bounds every read and write on the connection, so that a map program that
// stops in the middle of a message (or stops reading) cannot hold the
// application for longer than a reply would.
void boundSocket(int fd, int ms) {
    if (fd < 0) return;
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Whether this very process listens on the port: the map program itself,
// whose own environment holds QZwSessionLoc once it listens (its help
// viewer start calls QZwInit). Joining its own session would only leave a
// connection that it refuses later. A started application always carries
// its session key; the map program itself has none, so only then is this
// looked at.
bool listensOnPort(long port) {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        long fd = wholeNumber(e->d_name, INT_MAX);
        if (fd < 0 || fd == dirfd(d)) continue;
        int listening = 0;
        socklen_t len = sizeof listening;
        sockaddr_storage addr{};
        socklen_t alen = sizeof addr;
        if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) < 0 || !listening ||
            getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&addr), &alen) < 0)
            continue;
        int own = addr.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&addr)->sin_port
                  : addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                               : -1;
        if (own == port) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

int defaultTimeout() {
    long seconds = wholeNumber(getenv("QZW_REPLY_TIMEOUT"), INT_MAX / 1000);
    return seconds > 0 ? static_cast<int>(seconds * 1000) : 60000;
}

// The pid the map program knows this process by: the started command's, which
// its shell and children inherit as _QZwAPiId, else this process's own.
int sessionPid() {
    long id = wholeNumber(getenv("_QZwAPiId"), INT_MAX);
    return id > 0 ? static_cast<int>(id) : static_cast<int>(getpid());
}

// Whether a message can be read within ms: bytes the connection buffered
// already count, a signal that interrupts the wait does not end it, and a
// broken connection counts as readable so that the read meets the failure.
bool readable(int ms) {
    Session& s = session();
    if (s.channel->isDataAvailable()) return true;
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return false;
        pollfd p{s.channel->id(), POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true;
    }
}

std::unique_ptr<_APiMsg> readOne() {
    Session& s = session();
    std::unique_ptr<_APiMsg> m(new (std::nothrow) _APiMsg);
    if (!m || m->receive(s.channel) < 0 || m->type() != QZW_CHANNEL_TYPE_APIMSG) {
        lose();
        return nullptr;
    }
    return m;
}

}  // namespace

Session& session() {
    static Session s;
    return s;
}

bool connected() {
    Session& s = session();
    if (s.channel && !s.ended) return true;
    _QZwError = QZW_ERR_NOT_IN_SESSION;
    return false;
}

void lose() {
    Session& s = session();
    if (s.channel) s.channel->shutdown();
    s.ended = true;
}

bool pump(int waitMs) {
    Session& s = session();
    if (!s.channel || s.ended) return false;
    int wait = waitMs;
    while (readable(wait)) {
        std::unique_ptr<_APiMsg> m = readOne();
        if (!m) return false;
        // Answers that nobody waits for any more (their call timed out) are
        // dropped here.
        if (m->kind() == QZW_KIND_EVENT) s.events.push_back(std::move(m));
        wait = 0;
    }
    return true;
}

std::unique_ptr<_APiMsg> transact(_APiMsg& request) {
    Session& s = session();
    if (!connected()) return nullptr;
    const int type = request.id();
    if (request.send(s.channel) < 0) {
        lose();
        _QZwError = QZW_ERR_CONNECTION_LOST;
        return nullptr;
    }
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(s.timeoutMs);
    for (;;) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || !readable(static_cast<int>(left))) {
            _QZwError = QZW_ERR_REPLY_TIMEOUT;
            return nullptr;
        }
        std::unique_ptr<_APiMsg> m = readOne();
        if (!m) {
            _QZwError = QZW_ERR_CONNECTION_LOST;
            return nullptr;
        }
        // Events never run inside a call: the loop delivers them afterwards.
        if (m->kind() == QZW_KIND_EVENT) {
            s.events.push_back(std::move(m));
            continue;
        }
        // A late answer to an earlier call that gave up waiting.
        if (m->kind() != QZW_KIND_REQUEST || m->id() != type) continue;
        int error = 0;
        if (m->getFirstParameter(error) < 0) {
            _QZwError = QZW_ERR_BAD_REPLY;
            return nullptr;
        }
        _QZwError = error;
        return m;
    }
}

int post(_APiMsg& request) {
    Session& s = session();
    if (!connected()) return -1;
    if (request.send(s.channel) < 0) {
        lose();
        _QZwError = QZW_ERR_CONNECTION_LOST;
        return -1;
    }
    _QZwError = 0;
    return 0;
}

bool nextText(_APiMsg& m, char*& out) {
    const char* view = nullptr;
    out = nullptr;
    if (m.getNextParameter(view) < 0) {
        _QZwError = QZW_ERR_BAD_REPLY;
        return false;
    }
    if (view && !(out = strdup(view))) {
        _QZwError = QZW_ERR_NO_MEMORY;
        return false;
    }
    return true;
}

}  // namespace qzwclient

using namespace qzwclient;

extern "C" int QZwInit(void) {
    Session& s = session();
    if (s.channel) {
        _QZwError = QZW_ERR_ALREADY_IN_SESSION;
        return -1;
    }
    const char* loc = getenv("QZwSessionLoc");
    if (!loc || !*loc) {
        _QZwError = QZW_ERR_NO_SESSION_LOCATION;
        return -1;
    }
    // The port as the map program's channel reported it (network order, read
    // as a number), handed back unchanged.
    long port = wholeNumber(loc, 65535);
    if (port < 0) {
        _QZwError = QZW_ERR_BAD_SESSION_LOCATION;
        return -1;
    }
    const char* key = getenv("QZwSessionKey");
    if (!key && listensOnPort(port)) {
        _QZwError = QZW_ERR_NO_SESSION_LOCATION;
        return -1;
    }
    s.timeoutMs = defaultTimeout();
    auto* ch = new (std::nothrow) _MsgChannel;
    if (!ch) {
        _QZwError = QZW_ERR_NO_MEMORY;
        return -1;
    }
    // The map program listens on the loopback address only.
    const char* host = getenv("ZRSessionHostname");
    if (!ch->call("127.0.0.1", static_cast<int>(port)) &&
        !(host && *host && ch->call(host, static_cast<int>(port)))) {
        delete ch;
        _QZwError = QZW_ERR_MAP_UNREACHABLE;
        return -1;
    }
    ch->setTraceAllowed(0);  // the init message carries the session key
    boundSocket(ch->id(), s.timeoutMs);
    _APiMsg init(2);
    if (init.setParameter(sessionPid(), dynamicParm) < 0 ||
        init.setParameter(key, dynamicParm) < 0 || init.send(ch) < 0) {
        delete ch;
        _QZwError = QZW_ERR_CONNECTION_LOST;
        return -1;
    }
    s.channel = ch;
    s.ended = false;
    QZwDbInit();  // its failure shows in the database calls, not here
    _QZwError = 0;
    return 0;
}

extern "C" void QZwDone(void) {
    Session& s = session();
    delete s.channel;
    s.channel = nullptr;
    s.ended = false;
    s.events.clear();
    clearRegistrations();
    s.actions.clear();
    s.alertProc = nullptr;
    s.helpProc = nullptr;
    _QZwDbDone();
}

extern "C" int QZwFileDescriptor(void) {
    Session& s = session();
    return s.channel && !s.ended ? s.channel->id() : -1;
}

extern "C" void QZwSetReplyTimeout(int milliseconds) {
    Session& s = session();
    s.timeoutMs = milliseconds > 0 ? milliseconds : 1;
    if (s.channel && !s.ended) boundSocket(s.channel->id(), s.timeoutMs);
}

extern "C" int QZwGetReplyTimeout(void) { return session().timeoutMs; }
