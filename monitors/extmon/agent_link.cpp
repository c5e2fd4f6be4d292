/*
 * Drives one non-blocking TCP connection from poll events and timers of the daemon loop. An
 * attempt to connect ends in onEvents(), which calls the caller's callback; reading then goes
 * through pump(), which takes records from the stream, and the stream fetches its bytes back
 * through readSome(). Outgoing text is gathered in one buffer that flush() empties as far as the
 * socket allows. After a change of state watch() works out anew which events are wanted, so a new
 * state that affects reading or writing has to call it. A single deadline timer serves the connect
 * first and the idle limit afterwards.
 */
#include "agent_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

AgentLink::AgentLink(OmTrace& trace)
    : trace_(trace), stream_([this](char* buf, int max) { return readSome(buf, max); }, trace) {}

int AgentLink::connect(const std::string& address, const std::string& host, const std::string& port,
                       std::function<void(int)> done) {
    const char* prog = trace_.program().c_str();
    // Drops an earlier connection together with its callback, which is then not called.
    close();
    host_ = host;
    port_ = port;
    if (trace_.level >= 1) trace_.writetrace("Setting up socket communication with topology agent\n");
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        trace_.tracef("%s: error in socket call: %s\n", prog, strerror(errno));
        trace_.tracef("%s: Error in set up socket to host(%s) port(%s)\n", prog, host.c_str(), port.c_str());
        trace_.errorf("%1$s: error in socket call: %2$s\n", prog, strerror(errno));
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(strtoul(port.c_str(), nullptr, 10)));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    fd_ = s;
    connected_ = std::move(done);
    connecting_ = true;
    int rc = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (rc != 0 && errno != EINPROGRESS) {
        // Saved because errno will have changed by the time the timer runs. The caller gets 0 here
        // and hears of the failure through done, which therefore does not run inside connect().
        int e = errno;
        // Told from the loop, as every other outcome.
        qzdAfter(0, [this, e] {
            if (!connecting_) return;
            errno = e;
            onEvents(POLLERR);
        });
        return 0;
    }
    watch();
    if (connectDeadlineMs > 0) {
        deadline_ = qzdAfter(connectDeadlineMs, [this] {
            deadline_ = 0;
            if (!connecting_) return;
            // Passes the reason on to onEvents(), which falls back on errno when the socket itself
            // has no error to tell.
            errno = ETIMEDOUT;
            onEvents(POLLERR);
        });
    }
    return 0;
}

void AgentLink::watch() {
    if (fd_ < 0) return;
    short ev = 0;
    // Writability is also how a pending connect reports its completion, so it is wanted while
    // connecting even with nothing queued.
    if (connecting_ || outSent_ < out_.size()) ev |= POLLOUT;
    // Reading goes on while the unsent part is at most outputCap: with the default, 65536 bytes
    // still read and 65537 do not.
    if (reading_ && !eof_ && out_.size() - outSent_ <= outputCap) ev |= POLLIN;
    // Nothing wanted (the pause before the records): not watched at all, or
    // a closed connection's hang-up would wake the loop again and again.
    if (ev == 0) {
        qzdUnwatch(fd_);
        return;
    }
    qzdWatch(fd_, ev, [this](int, short revents) { onEvents(revents); });
}

void AgentLink::armIdle() {
    // Restarting the one timer makes the limit count silence and not the total time: it runs from
    // the start of reading and again from each arrival of bytes.
    if (deadline_) qzdCancelTimer(deadline_);
    deadline_ = 0;
    if (idleDeadlineMs <= 0) return;
    deadline_ = qzdAfter(idleDeadlineMs, [this] {
        deadline_ = 0;
        if (!reading_) return;
        trace_.tracef("%s: no data from the agent for %d seconds: the connection is closed\n",
                      trace_.program().c_str(), idleDeadlineMs / 1000);
        endReading("idle");
    });
}

void AgentLink::onEvents(short revents) {
    const char* prog = trace_.program().c_str();
    if (connecting_) {
        int err = 0;
        socklen_t len = sizeof err;
        if (revents & (POLLERR | POLLHUP)) {
            // The socket's own error comes first. If it has none, errno as set by the timers in
            // connect() is used, so a passed deadline is told as ETIMEDOUT; with errno 0 as well
            // it counts as refused.
            if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err == 0) err = errno ? errno : ECONNREFUSED;
        } else if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
            err = errno;
        }
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        connecting_ = false;
        if (deadline_) qzdCancelTimer(deadline_);
        deadline_ = 0;
        // Taken out of the member first, because close() clears it, and because the callback may
        // itself start another connect.
        auto done = std::move(connected_);
        if (err != 0) {
            trace_.tracef("%s: error in socket connect call: %s\n", prog, strerror(err));
            trace_.tracef("%s: cannot connect to host (%s) port (%s)\n", prog, host_.c_str(), port_.c_str());
            trace_.errorf("%1$s: cannot connect to host (%2$s) port (%3$s)\n", prog, host_.c_str(), port_.c_str());
            close();
            if (done) done(-1);
            return;
        }
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The stream object outlives a single connection, so it and the end mark are reset before
        // the new connection is read.
        stream_.reset();
        eof_ = false;
        if (trace_.level >= 1)
            trace_.tracef("%s: connected to host (%s) port (%s)\n", prog, host_.c_str(), port_.c_str());
        watch();
        if (done) done(0);
        return;
    }
    if (revents & POLLOUT) {
        if (flush() < 0) {
            // A failed write only drops the queue here. That the connection has ended is learned
            // from the reading side, which is served next.
            out_.clear();
            outSent_ = 0;
        }
    }
    if (reading_ && (revents & (POLLIN | POLLHUP | POLLERR))) pump();
    watch();
}

// Returns 0 both when all is sent and when the socket is full. Of 100 queued bytes with 60 taken,
// outSent_ is 60 and the other 40 wait for the next POLLOUT. On -1 the queue is left for the
// caller to clear.
int AgentLink::flush() {
    const char* prog = trace_.program().c_str();
    while (fd_ >= 0 && outSent_ < out_.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the agent has closed would raise SIGPIPE,
        // which ends the process by default.
        ssize_t n = send(fd_, out_.data() + outSent_, out_.size() - outSent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outSent_ += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        trace_.tracef("%s: error in socket write call: %s\n", prog, strerror(n < 0 ? errno : EPIPE));
        return -1;
    }
    out_.clear();
    outSent_ = 0;
    return 0;
}

int AgentLink::sendsock(const std::string& text, const std::string& forTrace) {
    const char* prog = trace_.program().c_str();
    if (trace_.level >= 1) trace_.tracef("Sending message to application (%s)\n", forTrace.c_str());
    int mss = 0;
    socklen_t len = sizeof mss;
    // The segment size is not used; the call serves as a test that the socket still answers before
    // text is queued.
    if (fd_ < 0 || getsockopt(fd_, IPPROTO_TCP, TCP_MAXSEG, &mss, &len) != 0) {
        trace_.tracef("%s: error in getsockopt call: %s\n", prog, strerror(fd_ < 0 ? EBADF : errno));
        trace_.tracef("%s: socket error before writing (%s)\n", prog, forTrace.c_str());
        return -919;
    }
    out_ += text;
    if (flush() < 0) {
        trace_.tracef("%s: error writing to socket (%s)\n", prog, forTrace.c_str());
        out_.clear();
        outSent_ = 0;
        return -919;
    }
    watch();
    return 0;
}

// Feeds the stream: a positive count for bytes, kNothingYet when the socket is empty for now, 0 at
// the end and -1 for an error.
int AgentLink::readSome(char* buf, int max) {
    if (eof_ || fd_ < 0) return 0;
    for (;;) {
        ssize_t n = recv(fd_, buf, static_cast<size_t>(max), MSG_DONTWAIT);
        if (n > 0) {
            armIdle();
            return static_cast<int>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return RecordStream::kNothingYet;
        // Set for an end and for an error alike, so watch() stops asking for POLLIN; a closed
        // socket stays readable and would wake the loop without pause.
        eof_ = true;
        return n == 0 ? 0 : -1;
    }
}

void AgentLink::startReading(std::function<bool(const std::string&)> onRecord, std::function<void()> onEnd) {
    onRecord_ = std::move(onRecord);
    onEnd_ = std::move(onEnd);
    reading_ = true;
    armIdle();
    watch();
    // Bytes may be there already.
    if (pumpTimer_ == 0) pumpTimer_ = qzdAfter(0, [this] {
        pumpTimer_ = 0;
        if (reading_) pump();
        watch();
    });
}

void AgentLink::pump() {
    // The callback may close the link, so reading_ is tested before each record. The limit per
    // turn lets the loop serve its other events; the rest follows from a zero timer.
    for (int n = 0; reading_ && n < recordsPerTurn; ++n) {
        // A feeder whose replies the agent does not take reads no more.
        if (out_.size() - outSent_ > outputCap) return;
        int rc = stream_.getnextrec();
        if (rc == RecordStream::kNoRecordYet) return;
        if (rc == 0) {
            endReading("end");
            return;
        }
        if (!onRecord_(stream_.recline)) {
            endReading("done");
            return;
        }
    }
    // More may be held already, with nothing more coming on the socket.
    if (reading_ && pumpTimer_ == 0) pumpTimer_ = qzdAfter(0, [this] {
        pumpTimer_ = 0;
        if (reading_) pump();
        watch();
    });
}

void AgentLink::endReading(const char*) {
    if (!reading_) return;
    // Cleared before anything else, so a second call returns at once and the end callback runs
    // once per reading. The connection itself stays open until close().
    reading_ = false;
    if (deadline_) qzdCancelTimer(deadline_);
    deadline_ = 0;
    // Moved out so that the callback may close the link or start reading again without replacing
    // the function that is running. It is called last for the same reason.
    auto end = std::move(onEnd_);
    onRecord_ = nullptr;
    watch();
    if (end) end();
}

void AgentLink::close() {
    // Both timers hold a pointer to this object, so they must be cancelled here; the destructor
    // relies on it. No callback is called from close().
    if (deadline_) qzdCancelTimer(deadline_);
    deadline_ = 0;
    if (pumpTimer_) qzdCancelTimer(pumpTimer_);
    pumpTimer_ = 0;
    if (fd_ >= 0) {
        // Unwatched before it is closed, since the system may give the same descriptor number to
        // the next socket.
        qzdUnwatch(fd_);
        ::close(fd_);
    }
    fd_ = -1;
    connecting_ = false;
    reading_ = false;
    eof_ = false;
    out_.clear();
    outSent_ = 0;
    connected_ = nullptr;
}
