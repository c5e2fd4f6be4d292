#include "trapfeed.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

#include "qzsnmp_trapresume.h"
#include "qzsnmp_trapstream.h"

TrapFeed::TrapFeed(size_t capBytes, std::string stateFile, Connect connect)
    : cap_(capBytes), connect_(std::move(connect)), stateFile_(std::move(stateFile)) {}

TrapFeed::~TrapFeed() {
    stop();
    if (wake_ >= 0) close(wake_);
    if (room_ >= 0) close(room_);
}

bool TrapFeed::start(int fd, std::string* note) {
    stop();
    resuming_ = false;
    if (!stateFile_.empty()) {
        uint64_t last = QZ_TRAPSTREAM_FROM_NOW;
        std::string why;
        if (!QZtrapResumeLoad(stateFile_.c_str(), &last, &why)) {
            if (note) *note = why + "; the traps are taken from now";
            last = QZ_TRAPSTREAM_FROM_NOW;
        }
        inFile_ = last;
        // What the loop finished with before the stream ended is where it
        // goes on (the file may not have it yet).
        if (current_ != QZ_TRAPSTREAM_FROM_NOW) last = current_;
        const std::string rec = QZtrapResumeRequest(last);
        if (send(fd, rec.data(), rec.size(), MSG_NOSIGNAL) == ssize_t(rec.size())) {
            resuming_ = true;
            current_ = saved_ = last;
        }
    }
    if (wake_ < 0) wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (room_ < 0) room_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        // What a stream that ended had dropped is asked for by the RESUME
        // above: the loop stands at the trap before it.
        std::lock_guard<std::mutex> lock(mutex_);
        firstDropped_ = 0;
        roomSaid_ = false;
    }
    // A trapd started afresh may number from 1 again: only what this
    // connection asks for again is taken again.
    askedFrom_ = 0;
    retakeUpTo_ = 0;
    if (wake_ < 0 || room_ < 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    ended_ = false;
    corrupt_ = false;
    try {
        thread_ = std::thread([this, fd] { run(fd); });
    } catch (...) {
        close(fd);
        close(stopPipe_[0]);
        close(stopPipe_[1]);
        stopPipe_[0] = stopPipe_[1] = -1;
        return false;
    }
    return true;
}

void TrapFeed::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    roomWait_.notify_all();
    (void)!write(stopPipe_[1], "x", 1);
    thread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    stopPipe_[0] = stopPipe_[1] = -1;
}

void TrapFeed::acknowledge() {
    uint64_t n;
    while (read(wake_, &n, sizeof n) > 0) {
    }
}

bool TrapFeed::take(std::string* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    roomWait_.notify_one();
    *record = std::move(queue_.front().first);
    if (queue_.front().second != QZ_TRAPSTREAM_FROM_NOW) current_ = queue_.front().second;
    queue_.pop_front();
    bytes_ -= record->size();
    if (firstDropped_ != 0 && !roomSaid_ && bytes_ <= cap_ / 2) {
        // Half the queue is free: enough for the thread to ask trapd for
        // what it dropped without filling the queue again at once.
        roomSaid_ = true;
        const uint64_t one = 1;
        (void)!write(room_, &one, sizeof one);
    }
    return true;
}

void TrapFeed::settle() {
    if (stateFile_.empty() || current_ == saved_ || current_ == QZ_TRAPSTREAM_FROM_NOW) return;
    std::string why;
    if (QZtrapResumeSave(stateFile_.c_str(), current_, &why)) saved_ = inFile_ = current_;
}

bool TrapFeed::leavingToBacklog() {
    std::lock_guard<std::mutex> lock(mutex_);
    return firstDropped_ != 0;
}

bool TrapFeed::drained() {
    if (!ended_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty();
}

void TrapFeed::wake() {
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

bool TrapFeed::push(const char* bytes, size_t n, uint64_t seq, bool always) {
    const bool numbered = seq != QZ_TRAPSTREAM_FROM_NOW;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A trap given again waits for room: trapd's replay holds meanwhile.
        if (numbered && !always && seq <= retakeUpTo_ && firstDropped_ == 0)
            roomWait_.wait(lock, [&] { return stopping_ || bytes_ + n <= cap_ || queue_.empty(); });
        if (stopping_) return false;
        if (!always) {
            // Once one trap is left to the backlog, so is every one after
            // it: the loop takes them in their order when they come again.
            if (numbered && firstDropped_ != 0) return false;
            // A record that finds the queue empty is always taken, however
            // long: it would never find more room.
            if (bytes_ + n > cap_ && !queue_.empty()) {
                if (numbered) {
                    firstDropped_ = seq;
                    roomSaid_ = false;
                } else {
                    ++dropped_;
                }
                return false;
            }
        }
        queue_.emplace_back(std::string(bytes, n), seq);
        bytes_ += n;
        if (bytes_ > peak_) peak_ = bytes_;
        if (numbered && !always && seq <= retakeUpTo_) ++retaken_;
    }
    wake();
    return true;
}

int TrapFeed::askAgain(int fd) {
    close(fd);
    const int again = connect_ ? connect_() : -1;
    if (again < 0) return -1;
    const std::string rec = QZtrapResumeRequest(askedFrom_ - 1);
    if (send(again, rec.data(), rec.size(), MSG_NOSIGNAL) != ssize_t(rec.size())) {
        close(again);
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    firstDropped_ = 0;
    roomSaid_ = false;
    return again;
}

void TrapFeed::run(int fd) {
    // Signals are the loop's: this thread never takes one.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    auto reader = std::make_unique<QZtrapStreamReader>();
    static thread_local char buf[1 << 16];
    // The number of the last trap record read, once trapd has answered.
    uint64_t seq = 0;
    bool answered = false;
    bool resuming = resuming_;
    // Trap records before trapd's answer on this connection.
    uint64_t givenLive = 0;
    for (;;) {
        pollfd p[3] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}, {room_, POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents) break;
        if (p[2].revents) {
            uint64_t said;
            while (read(room_, &said, sizeof said) > 0) {
            }
            uint64_t from = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (roomSaid_) from = firstDropped_;
            }
            if (from != 0) {
                // The traps read on this connection up to now, from the
                // first dropped, come again on the new one.
                askedFrom_ = from;
                retakeUpTo_ = std::max(retakeUpTo_, seq);
                fd = askAgain(fd);
                if (fd < 0) break;
                reader = std::make_unique<QZtrapStreamReader>();
                seq = 0;
                answered = false;
                resuming = true;
                givenLive = 0;
                continue;
            }
        }
        if (!p[0].revents) continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        size_t at = 0;
        while (at < size_t(n)) {
            long took = reader->feed(buf + at, size_t(n) - at);
            if (took < 0) {
                corrupt_ = true;
                break;
            }
            at += size_t(took);
            if (!reader->complete()) continue;
            std::string rec(reinterpret_cast<const char*>(&reader->header()), sizeof(trap_headerEMS));
            rec.append(reinterpret_cast<const char*>(reader->message()), size_t(reader->header().len));
            if (reader->header().status == QZ_TRAPSTREAM_RESUMED && resuming) {
                uint64_t next = 0, missed = 0;
                QZtrapResumedFields(reader->message(), &next, &missed);
                if (askedFrom_ != 0) {
                    // The answer to asking again: what it passes over of the
                    // traps dropped (the backlog no longer had them, or trapd
                    // gives its backlog to no one but root and group qz) is
                    // lost for good, but for the traps trapd gave live before
                    // it read the request (a loaded trapd ends a new
                    // connection's wait first): those came unnumbered just
                    // now and are queued. It passes over them beyond what it
                    // says was missed.
                    const uint64_t over = next > askedFrom_ ? next - askedFrom_ : 0;
                    const uint64_t unsaid = over > missed ? over - missed : 0;
                    lost_ += over - std::min(unsaid, givenLive);
                    askedFrom_ = 0;
                    missed = 0;
                }
                seq = next - 1;
                answered = true;
                bool dropping;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    dropping = firstDropped_ != 0;
                }
                // While traps are left to the backlog, what this one passes
                // over is asked for again with them.
                if (!dropping) {
                    missed_ += missed;
                    // Through the queue, so that the loop's place moves to
                    // where the stream stands even before any trap comes (the
                    // loop passes over anything but a trap); it also wakes
                    // the loop to say at once what was missed.
                    push(rec.data(), rec.size(), seq, true);
                }
            } else {
                const bool trap = reader->header().status == QZ_TRAPSTREAM_TRAP;
                const bool numbered = answered && trap;
                if (numbered) ++seq;
                if (trap && !answered) ++givenLive;
                push(rec.data(), rec.size(), numbered ? seq : QZ_TRAPSTREAM_FROM_NOW);
            }
            reader->release();
        }
        if (corrupt_) break;
    }
    if (fd >= 0) close(fd);
    ended_ = true;
    wake();
}
