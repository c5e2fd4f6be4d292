// zrcorrd's side of the trap stream: a thread of its own reads trapd's
// records as they come into a queue of bounded size, and the daemon's loop
// takes them from there to run the rule sets on them.
//
// A rule set may hold the loop for seconds (a MIB compare waiting for an
// agent that does not answer); meanwhile trapd must still find its reader
// reading, or it drops it and every rule set loses the traps of that time.
// Only the thread touches the socket; only the loop touches the engine.
//
// With a state file the feed loses nothing across zrcorrd's own restart: it
// names to trapd the number of the last trap the loop finished with (RESUME)
// and gets what came meanwhile from trapd's backlog; what the backlog no
// longer held is counted in missed().
//
// Nor does a full queue lose a trap: the thread goes on reading (trapd never
// waits for it), drops the traps from the first that found no room on, and
// once the loop has emptied half the queue it takes them again from trapd's
// backlog on a new connection, naming the trap before the first it dropped;
// those it had read before are waited for rather than dropped, as trapd
// hands its backlog over only as fast as it is taken.
// Those it got again are counted in retaken(), those the backlog no longer
// held in lost(). A record without a number (no state file, or before trapd
// answered) cannot be asked for again: it is dropped and counted in
// dropped().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TrapFeed {
public:
    // A new connection to trapd's stream, or -1; called on the thread.
    using Connect = std::function<int()>;
    // stateFile empty: the stream is taken from the moment of connecting.
    // Without connect, what a full queue dropped is taken again only once
    // the stream has ended and the feed is started again.
    explicit TrapFeed(size_t capBytes, std::string stateFile = std::string(), Connect connect = nullptr);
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
    // The number of the last trap record the loop took (all ones: none
    // yet): what the loop's own state is as of, once it is done with it.
    uint64_t taken() const { return current_; }
    // The number the state file holds (all ones: none yet).
    uint64_t placeKept() const { return inFile_; }
    // Traps trapd's backlog no longer held when the feed came back, since
    // the last call.
    uint64_t missed() { return missed_.exchange(0); }
    // The stream ended (trapd closed it, or it was corrupt) and nothing is
    // left in the queue.
    bool drained();
    bool corrupt() const { return corrupt_; }

    // Records without a number dropped because the queue was full, since
    // the feed began.
    uint64_t dropped() const { return dropped_; }
    // Traps the full queue dropped and the feed took again from trapd's
    // backlog, since the last call.
    uint64_t retaken() { return retaken_.exchange(0); }
    // Traps the full queue dropped that trapd's backlog no longer held when
    // the feed asked for them again, since the last call.
    uint64_t lost() { return lost_.exchange(0); }
    // The queue was full: traps are left to trapd's backlog until it has
    // room and the feed has asked for them again.
    bool leavingToBacklog();
    size_t capBytes() const { return cap_; }
    // The most the queue has held, in bytes.
    size_t peakBytes() const { return peak_; }

private:
    void run(int fd);
    // Queues a record; false when it found the queue full. A numbered trap
    // that finds no room, and every one after it until the feed asks for
    // them again, is left to trapd's backlog; always is room for the records
    // that say where the stream stands.
    bool push(const char* bytes, size_t n, uint64_t seq, bool always = false);
    // On the thread: the stream again from the first trap dropped; the new
    // connection, or -1 (the stream has then ended).
    int askAgain(int fd);
    void wake();

    const size_t cap_;
    const Connect connect_;
    int wake_ = -1;
    int room_ = -1;  // readable once a dropping feed's queue is half empty
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    // A trap trapd gives again from its backlog waits here for room: trapd
    // hands a backlog over as fast as its reader takes it, and so holds.
    std::condition_variable roomWait_;
    bool stopping_ = false;
    // Each record with the number the loop stands at once it took it
    // (QZ_TRAPSTREAM_FROM_NOW for a record that moves nothing).
    std::deque<std::pair<std::string, uint64_t>> queue_;
    const std::string stateFile_;
    bool resuming_ = false;    // this connection sent RESUME
    uint64_t current_ = ~uint64_t(0);  // the number of the record taken last (all ones: none)
    uint64_t saved_ = ~uint64_t(0);    // what the state file holds, or needs not be told
    uint64_t inFile_ = ~uint64_t(0);   // what the state file holds, as read or written last
    std::atomic<uint64_t> missed_{0};
    // Under the mutex: the number of the first trap dropped (0: none), and
    // whether room_ has told of room since.
    uint64_t firstDropped_ = 0;
    bool roomSaid_ = false;
    // The thread's: on the connection that asks again, the first trap it
    // dropped (0 once trapd answered) and the last it had read by then;
    // traps up to retakeUpTo_ queued from then on are taken again.
    uint64_t askedFrom_ = 0;
    uint64_t retakeUpTo_ = 0;
    std::atomic<uint64_t> retaken_{0};
    std::atomic<uint64_t> lost_{0};
    size_t bytes_ = 0;
    std::atomic<size_t> peak_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> corrupt_{false};
};
