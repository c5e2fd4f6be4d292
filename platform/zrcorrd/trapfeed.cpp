/*
 * Carries trap records from trapd's stream to the daemon's loop. The thread in run() cuts the
 * bytes into whole records and numbers them, push() queues them under the mutex, and an eventfd
 * wakes the loop, which calls acknowledge(), then take() until it returns false, then settle().
 * The number travels with its record: take() makes it current_, settle() writes it to the state
 * file, and the next start() names it to trapd. current_ and saved_ belong to the loop's side and
 * are not touched by the thread.
 */
#include "trapfeed.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qzsnmp_trapresume.h"
#include "qzsnmp_trapstream.h"

TrapFeed::TrapFeed(size_t capBytes, std::string stateFile) : cap_(capBytes), stateFile_(std::move(stateFile)) {}

// The thread writes to wake_, so it is joined before that descriptor is closed.
TrapFeed::~TrapFeed() {
    stop();
    if (wake_ >= 0) close(wake_);
}

bool TrapFeed::start(int fd, std::string* note) {
    // Joins any earlier thread first: it reads resuming_ and polls stopPipe_, both of which are
    // set anew below.
    stop();
    resuming_ = false;
    if (!stateFile_.empty()) {
        uint64_t last = QZ_TRAPSTREAM_FROM_NOW;
        std::string why;
        if (!QZtrapResumeLoad(stateFile_.c_str(), &last, &why)) {
            if (note) *note = why + "; the traps are taken from now";
            last = QZ_TRAPSTREAM_FROM_NOW;
        }
        // What the loop finished with before the stream ended is where it
        // goes on (the file may not have it yet).
        if (current_ != QZ_TRAPSTREAM_FROM_NOW) last = current_;
        const std::string rec = QZtrapResumeRequest(last);
        // MSG_NOSIGNAL turns a peer that has gone into an error instead of a SIGPIPE. If the
        // request does not go out whole, resuming_ stays false and this connection's records go
        // unnumbered.
        if (send(fd, rec.data(), rec.size(), MSG_NOSIGNAL) == ssize_t(rec.size())) {
            resuming_ = true;
            current_ = saved_ = last;
        }
    }
    // Made once and kept across restarts, so the descriptor the loop watches stays the same.
    if (wake_ < 0) wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    // Reset before the thread exists; done later, it could wipe out an end the new thread had
    // already reported.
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
    // A thread that ended by itself is still joinable, so its pipe is closed here too.
    if (!thread_.joinable()) return;
    (void)!write(stopPipe_[1], "x", 1);
    thread_.join();
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    stopPipe_[0] = stopPipe_[1] = -1;
}

void TrapFeed::acknowledge() {
    uint64_t n;
    // A read resets the counter to zero and the next one fails with EAGAIN, ending the loop.
    // Clearing after take() instead could erase the wake-up of a record pushed in between.
    while (read(wake_, &n, sizeof n) > 0) {
    }
}

bool TrapFeed::take(std::string* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    *record = std::move(queue_.front().first);
    if (queue_.front().second != QZ_TRAPSTREAM_FROM_NOW) current_ = queue_.front().second;
    queue_.pop_front();
    bytes_ -= record->size();
    return true;
}

void TrapFeed::settle() {
    if (stateFile_.empty() || current_ == saved_ || current_ == QZ_TRAPSTREAM_FROM_NOW) return;
    std::string why;
    // A failed save leaves saved_ as it was, so the next settle() tries again.
    if (QZtrapResumeSave(stateFile_.c_str(), current_, &why)) saved_ = current_;
}

bool TrapFeed::drained() {
    // ended_ is read before the queue: the thread sets it after its last push, so an empty queue
    // seen afterwards stays empty.
    if (!ended_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty();
}

void TrapFeed::wake() {
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void TrapFeed::push(const char* bytes, size_t n, uint64_t seq) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With a cap of 1000 and 900 bytes held, a record of 100 fits and one of 101 is dropped. A
        // dropped trap has already been counted in run(), so later numbers stay right.
        if (bytes_ + n > cap_) {
            ++dropped_;
            return;
        }
        queue_.emplace_back(std::string(bytes, n), seq);
        bytes_ += n;
        if (bytes_ > peak_) peak_ = bytes_;
    }
    wake();
}

void TrapFeed::run(int fd) {
    // Signals are the loop's: this thread never takes one.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    QZtrapStreamReader reader;
    static thread_local char buf[1 << 16];
    // The number of the last trap record read, once trapd has answered.
    uint64_t seq = 0;
    bool answered = false;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Looked at before the stream, so stop() does not wait for pending data to be read.
        if (p[1].revents) break;
        if (!p[0].revents) continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        size_t at = 0;
        // One read may hold several records or only a part of one; the reader keeps the part until
        // the next read.
        while (at < size_t(n)) {
            long took = reader.feed(buf + at, size_t(n) - at);
            if (took < 0) {
                corrupt_ = true;
                break;
            }
            at += size_t(took);
            if (reader.complete() && reader.header().status == QZ_TRAPSTREAM_RESUMED && resuming_) {
                uint64_t next = 0, missed = 0;
                QZtrapResumedFields(reader.message(), &next, &missed);
                // next is the number of the coming trap: with next 501, seq becomes 500 and the
                // first trap counts up to 501.
                seq = next - 1;
                answered = true;
                missed_ += missed;
                // Through the queue, so that the loop's place moves to where
                // the stream stands even before any trap comes (the loop
                // passes over anything but a trap); it also wakes the loop
                // to say at once what was missed.
                std::string rec(reinterpret_cast<const char*>(&reader.header()), sizeof(trap_headerEMS));
                rec.append(reinterpret_cast<const char*>(reader.message()), size_t(reader.header().len));
                push(rec.data(), rec.size(), seq);
                reader.release();
            } else if (reader.complete()) {
                // Other records, and traps that come before trapd's answer, carry the number that
                // leaves current_ alone.
                const bool numbered = answered && reader.header().status == QZ_TRAPSTREAM_TRAP;
                if (numbered) ++seq;
                std::string rec(reinterpret_cast<const char*>(&reader.header()), sizeof(trap_headerEMS));
                rec.append(reinterpret_cast<const char*>(reader.message()), size_t(reader.header().len));
                push(rec.data(), rec.size(), numbered ? seq : QZ_TRAPSTREAM_FROM_NOW);
                reader.release();
            }
        }
        if (corrupt_) break;
    }
    close(fd);
    // Set before the last wake-up; the other way round, the loop could wake, find drained() false
    // and sleep on.
    ended_ = true;
    wake();
}
