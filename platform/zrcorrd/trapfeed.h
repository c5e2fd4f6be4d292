// zrcorrd's side of the trap stream: a thread of its own reads trapd's
// records as they come into a queue of bounded size, and the daemon's loop
// takes them from there to run the rule sets on them.
//
// A rule set may hold the loop for seconds (a MIB compare waiting for an
// agent that does not answer); meanwhile trapd must still find its reader
// reading, or it drops it and every rule set loses the traps of that time.
// Only the thread touches the socket; only the loop touches the engine. A
// record that finds the queue full is dropped and counted, never waited for.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class TrapFeed {
public:
    explicit TrapFeed(size_t capBytes);
    ~TrapFeed();
    TrapFeed(const TrapFeed&) = delete;
    TrapFeed& operator=(const TrapFeed&) = delete;

    // Starts reading the connected stream fd (the feed owns it from now on).
    // False when the thread cannot start (fd is then closed).
    bool start(int fd);
    // Ends the thread and closes the stream; records still queued are kept.
    void stop();
    // Becomes readable when records wait or the stream has ended: for the
    // loop's watch. -1 before the first start.
    int wakeFd() const { return wake_; }
    // Clears the wake-up; call before taking.
    void acknowledge();

    // The next whole record (header and message), false when none waits.
    bool take(std::string* record);
    // The stream ended (trapd closed it, or it was corrupt) and nothing is
    // left in the queue.
    bool drained();
    bool corrupt() const { return corrupt_; }

    // Records dropped because the queue was full, since the feed began.
    uint64_t dropped() const { return dropped_; }
    size_t capBytes() const { return cap_; }
    // The most the queue has held, in bytes.
    size_t peakBytes() const { return peak_; }

private:
    void run(int fd);
    void push(const char* bytes, size_t n);
    void wake();

    const size_t cap_;
    int wake_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::deque<std::string> queue_;
    size_t bytes_ = 0;
    std::atomic<size_t> peak_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> corrupt_{false};
};
