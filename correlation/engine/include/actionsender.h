// The way to the action server: the lines of the acting nodes wait here, in
// their order, until actionsvr has taken them, and the loop that sends them
// never waits for it.
//
// Each line goes over a connection of its own, as actionsvr reads one
// request a connection. The connection is made and written without waiting
// (the server's socket is local: a connect either succeeds at once, finds
// the server's queue of callers full, or finds no server); what cannot go
// now (a stopped or slow actionsvr, none running) waits and is tried again
// on the timer the daemon gives (setRetry), and by the next line sent. A
// full queue refuses the line: nothing a rule set does grows the daemon
// without bound, and the lines before it keep their place.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

class ActionSender {
public:
    enum class Outcome { sent, waiting, refused };

    explicit ActionSender(std::string socketPath);
    ~ActionSender();
    ActionSender(const ActionSender&) = delete;
    ActionSender& operator=(const ActionSender&) = delete;

    // The message's bytes (as a channel frames them) behind those waiting;
    // then as much is sent as goes without waiting. A line that finds
    // actionsvr unreachable says so in the engine log, once for itself.
    Outcome send(std::string frames);
    // The loop's turn on the timer: what waits is tried again.
    void retry();
    // How the sender asks the loop for a retry in ms milliseconds; none set
    // (a program without a loop), waiting lines go with the next one sent.
    void setRetry(std::function<void(int ms)> schedule) { schedule_ = std::move(schedule); }
    // The most lines and bytes that wait; past either a line is refused.
    void setLimits(size_t lines, size_t bytes) {
        maxLines_ = lines;
        maxBytes_ = bytes;
    }
    size_t maxLines() const { return maxLines_; }
    size_t waiting() const { return queue_.size(); }
    size_t waitingBytes() const { return bytes_; }
    // Lets go of every waiting line; how many there were.
    size_t discard();

    static constexpr size_t kDefaultLines = 1000;
    static constexpr size_t kDefaultBytes = 8u << 20;
    // The pauses before a new try: while actionsvr's queue of callers or a
    // connection's buffer is full, and while no actionsvr answers.
    static constexpr int kBusyRetryMs = 10;
    static constexpr int kAbsentRetryMs = 200;

private:
    enum class Step { done, busy, unreachable };
    Step pump();
    void after(Step s);
    void closeLine();

    const std::string path_;
    std::deque<std::string> queue_;
    size_t bytes_ = 0;
    size_t maxLines_ = kDefaultLines;
    size_t maxBytes_ = kDefaultBytes;
    int fd_ = -1;         // the connection of the first waiting line
    size_t written_ = 0;  // of the first waiting line, on fd_
    bool retryAsked_ = false;
    // Since actionsvr was last found unreachable: lines sent that had waited.
    bool unreachable_ = false;
    std::function<void(int)> schedule_;
};

// The one the acting nodes send through (/usr/QZ/sockets/actionsvr.socket).
ActionSender& actionSender();
