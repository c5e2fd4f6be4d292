/*
 * Opens the two lines of a session one after the other on non-blocking Unix sockets, as a small
 * state machine. Each line goes from Sending its opening word to Reading the reply; the get line's
 * reply yields the application id that the notification line's opening word then carries. A
 * failure on either line closes both and ends the call. Once Done, take() hands both sockets to a
 * session object, and gtmOpenWithin runs the whole sequence in a poll loop under one deadline.
 */
#include "gtmcall.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "zrotpackets.h"
#include "zrotsession.h"

namespace {

// The session over two lines whose opening is over. The session class
// opens its lines itself, waiting for the manager; built as the transport
// of the data-storage side (which opens nothing), it is given the socket
// transport on the lines opened here instead.
class OpenedSession : public TopoMgrSessionAppl {
public:
    OpenedSession(int getFd, int notifFd) : TopoMgrSessionAppl(dataStorageAppl, nullptr, -1, nullptr) {
        delete transp;
        // The transport takes the notification line first and the get line second, the reverse of
        // this constructor's own parameters and of fds.
        transp = new TMSTranspPhone(new _phoneline(notifFd), new _phoneline(getFd));
    }
};

// These three tables are indexed by line, 0 for the get line and 1 for the notification line, in
// step with fds.
const uint32_t kOpen[2] = {PDU_OPEN_GET, PDU_OPEN_NOTIF};
const uint32_t kOpenReply[2] = {PDU_OPEN_GET_REPLY, PDU_OPEN_NOTIF_REPLY};
const char* const kLineName[2] = {"get line", "notification line"};

}  // namespace

// The first step is taken here, so a call can already be failed when the constructor returns.
GtmCall::GtmCall(const std::string& p) : path(p) { open(0); }

GtmCall::~GtmCall() {
    for (int& f : fds)
        if (f >= 0) close(f);
}

int GtmCall::fd() const { return step == Step::Sending || step == Step::Reading ? fds[line] : -1; }

short GtmCall::events() const {
    if (step == Step::Sending) return POLLOUT;
    if (step == Step::Reading) return POLLIN;
    return 0;
}

// Closes both lines, since a get line is of no use without its partner. The descriptors become -1
// so that the destructor does not close them again.
void GtmCall::fail(const std::string& what) {
    error = std::string(kLineName[line]) + ": " + what;
    step = Step::Failed;
    for (int& f : fds) {
        if (f >= 0) close(f);
        f = -1;
    }
}

void GtmCall::open(int which) {
    line = which;
    moved = 0;
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // The path must leave room for the zero byte that the cleared structure supplies: where
    // sun_path has 108 bytes, 107 is the longest path accepted.
    if (path.size() >= sizeof sa.sun_path) return fail("the socket's path is too long");
    std::memcpy(sa.sun_path, path.data(), path.size());
    fds[line] = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fds[line] < 0) return fail(std::string("socket: ") + strerror(errno));
    // A manager whose queue of calls is full refuses at once (EAGAIN) rather
    // than keeping the caller: the call fails and is made again later.
    if (connect(fds[line], reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS)
        return fail(std::string("connect: ") + strerror(errno));
    // For the get line applId is still its initial 1, which asks for a special session; for the
    // notification line it is the id from the first reply.
    uint32_t w = htonl(handshakeWord(kOpen[line], applId));
    std::memcpy(word, &w, sizeof w);
    step = Step::Sending;
}

void GtmCall::send() {
    int err = 0;
    socklen_t len = sizeof err;
    // A connection still in progress when open() returned reports its outcome here, so it is
    // checked before anything is written.
    if (getsockopt(fds[line], SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err != 0)
        return fail(std::string("connect: ") + strerror(err));
    // Without MSG_NOSIGNAL, writing to a closed socket would raise SIGPIPE. A short write is
    // resumed: after 3 of the 4 bytes, the next call sends the last one.
    ssize_t n = ::send(fds[line], word + moved, sizeof word - moved, MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOTCONN) return;
        return fail(std::string("send: ") + strerror(errno));
    }
    moved += static_cast<size_t>(n);
    if (moved < sizeof word) return;
    // read() collects the reply in the same buffer with the same counter, so the count has to
    // start again.
    moved = 0;
    step = Step::Reading;
}

void GtmCall::read() {
    ssize_t n = recv(fds[line], word + moved, sizeof word - moved, 0);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        return fail(std::string("recv: ") + strerror(errno));
    }
    if (n == 0) return fail("the manager closed it");
    moved += static_cast<size_t>(n);
    if (moved < sizeof word) return;
    uint32_t w;
    std::memcpy(&w, word, sizeof w);
    phonePDUHeaderType reply;
    reply.size = ntohl(w);
    if (pduCmd(reply) != kOpenReply[line]) return fail("the manager answered with another kind of packet");
    // In an opening reply the size field carries the application id, and 0 means that none was
    // given.
    if (pduSize(reply) == 0) return fail("the manager refused it");
    applId = pduSize(reply);
    if (line == 0) return open(1);
    // The transport reads and writes as the lines' own callers do: waiting.
    for (int f : fds) fcntl(f, F_SETFL, fcntl(f, F_GETFL) & ~O_NONBLOCK);
    step = Step::Done;
}

void GtmCall::advance() {
    if (step == Step::Sending) send();
    else if (step == Step::Reading) read();
}

TopoMgrSessionAppl* GtmCall::take() {
    if (step != Step::Done) return nullptr;
    TopoMgrSessionAppl* s = new OpenedSession(fds[0], fds[1]);
    // The session uses these descriptors from here on; left in place, they would be closed by the
    // destructor. The step also leaves Done, so a second take() returns null.
    fds[0] = fds[1] = -1;
    step = Step::Failed;
    error = "handed over already";
    return s;
}

TopoMgrSessionAppl* gtmOpenWithin(const std::string& path, int timeoutMs, std::string* why) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers both lines, and each wait gets only what is left of it. The steady clock
    // keeps it unaffected by changes to the system time.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    GtmCall call(path);
    while (!call.done() && !call.failed()) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            if (why != nullptr) *why = "no answer within " + std::to_string(timeoutMs) + " ms";
            return nullptr;
        }
        pollfd p = {call.fd(), call.events(), 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            if (why != nullptr) *why = std::string("poll: ") + strerror(errno);
            return nullptr;
        }
        // After an interrupted poll revents is still 0, and the loop merely works out the time
        // left again. Error and hang-up events do advance the call, so that the step finds the
        // cause.
        if (p.revents != 0) call.advance();
    }
    if (call.failed()) {
        if (why != nullptr) *why = call.why();
        return nullptr;
    }
    return call.take();
}
