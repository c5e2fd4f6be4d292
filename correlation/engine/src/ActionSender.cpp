// The lines for the action server, sent in order without waiting for it.
#include "actionsender.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "aotlog.h"

ActionSender::ActionSender(std::string socketPath) : path_(std::move(socketPath)) {}

ActionSender::~ActionSender() { closeLine(); }

void ActionSender::closeLine() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    written_ = 0;
}

size_t ActionSender::discard() {
    const size_t n = queue_.size();
    closeLine();
    queue_.clear();
    bytes_ = 0;
    return n;
}

ActionSender::Step ActionSender::pump() {
    while (!queue_.empty()) {
        if (fd_ < 0) {
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            if (path_.size() >= sizeof a.sun_path) return Step::unreachable;
            std::memcpy(a.sun_path, path_.c_str(), path_.size() + 1);
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd_ < 0) return Step::busy;
            if (connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
                const int err = errno;
                closeLine();
                // A local socket never connects in the background: its
                // server's queue of callers is full (stopped, or behind), or
                // there is no server.
                return err == EAGAIN || err == EINTR ? Step::busy : Step::unreachable;
            }
            written_ = 0;
        }
        const std::string& line = queue_.front();
        while (written_ < line.size()) {
            const ssize_t n = ::send(fd_, line.data() + written_, line.size() - written_, MSG_NOSIGNAL);
            if (n > 0) {
                written_ += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return Step::busy;
            // The server went away with the line half read: it goes again,
            // whole, to the next one.
            closeLine();
            return Step::busy;
        }
        // Written whole: the server reads it from its end of the connection.
        closeLine();
        bytes_ -= line.size();
        queue_.pop_front();
    }
    return Step::done;
}

void ActionSender::after(Step s) {
    if (s == Step::done) {
        if (unreachable_) AOT_ERROR << "actionsvr takes action lines again; none waits" << std::endl;
        unreachable_ = false;
        return;
    }
    if (s == Step::unreachable) unreachable_ = true;
    if (schedule_ && !retryAsked_) {
        retryAsked_ = true;
        schedule_(s == Step::busy ? kBusyRetryMs : kAbsentRetryMs);
    }
}

ActionSender::Outcome ActionSender::send(std::string frames) {
    if (queue_.size() >= maxLines_ || bytes_ + frames.size() > maxBytes_) {
        // The lines before it may go meanwhile.
        after(pump());
        if (queue_.size() >= maxLines_ || bytes_ + frames.size() > maxBytes_) return Outcome::refused;
    }
    bytes_ += frames.size();
    queue_.push_back(std::move(frames));
    const Step s = pump();
    if (s == Step::unreachable) AOT_ERROR << "unable to connect to actionsvr daemon" << std::endl;
    after(s);
    return s == Step::done ? Outcome::sent : Outcome::waiting;
}

void ActionSender::retry() {
    retryAsked_ = false;
    after(pump());
}

ActionSender& actionSender() {
    static ActionSender* shared = new ActionSender("/usr/QZ/sockets/actionsvr.socket");
    return *shared;
}
