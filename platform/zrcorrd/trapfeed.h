// zrcorrd's side of the trap stream: a thread of its own reads trapd's
// records as they come into a queue of bounded size, and the daemon's loop
// takes them from there to run the rule sets on them.
//
// A rule set may hold the loop for seconds (a MIB compare waiting for an
// agent that does not answer); meanwhile trapd must still find its reader
// reading, or it drops it and every rule set loses the traps of that time.
// Only the thread touches the socket; only the loop touches the engine. A
// record that finds the queue full is dropped and counted, never waited for.
//
// With a state file the feed loses nothing across zrcorrd's own restart: it
// names to trapd the number of the last trap the loop finished with (RESUME)
// and gets what came meanwhile from trapd's backlog; what the backlog no
// longer held is counted in missed().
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
    // stateFile empty: the stream is taken from the moment of connecting.
    explicit TrapFeed(size_t capBytes, std::string stateFile = std::string());
    ~TrapFeed();
    TrapFeed(const TrapFeed&) = delete;
    TrapFeed& operator=(const TrapFeed&) = delete;

    // Starts reading the connected stream fd (the feed owns it from now on).
    // False when the thread cannot start (fd is then closed). With a state
    // file, a file that cannot be used is said in *note and the stream is
    // taken from now.
    bool start(int fd, std::string* note = nullptr);
    // Ends the thread and closes the stream; records still queued are kept.
    void stop();
    // Becomes readable when records wait or the stream has ended: for the
    // loop's watch. -1 before the first start.
    int wakeFd() const { return wake_; }
    // Clears the wake-up; call before taking.
    void acknowledge();

    // The next whole trap record (header and message), false when none
    // waits. Taking one ends the turn of the one before.
    bool take(std::string* record);
    // The loop is done with every record taken: the state file says so
    // (written when that changed).
    void settle();
    // Traps trapd's backlog no longer held when the feed came back, since
    // the last call.
    uint64_t missed() { return missed_.exchange(0); }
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
    void push(const char* bytes, size_t n, uint64_t seq);
    void wake();

    const size_t cap_;
    int wake_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    // Each record with the number the loop stands at once it took it
    // (QZ_TRAPSTREAM_FROM_NOW for a record that moves nothing).
    std::deque<std::pair<std::string, uint64_t>> queue_;
    const std::string stateFile_;
    bool resuming_ = false;    // this connection sent RESUME
    uint64_t current_ = ~uint64_t(0);  // the number of the record taken last (all ones: none)
    uint64_t saved_ = ~uint64_t(0);    // what the state file holds
    std::atomic<uint64_t> missed_{0};
    size_t bytes_ = 0;
    std::atomic<size_t> peak_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> corrupt_{false};
};
