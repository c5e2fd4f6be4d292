// A feeder's connection to its agent, served from the daemon's loop: the
// connect and every read wait as events, never in a call, so that the
// process manager and the notification socket are served meanwhile. A
// connect that does not complete within the connect deadline, and an agent
// that sends nothing for the idle deadline, end the connection as a close
// does; what the feeder sends waits in a bounded queue, and while the queue
// is full no more is read.
#pragma once

#include <functional>
#include <string>

#include "om_stream.h"
#include "om_trace.h"
#include "qzdaemon.h"

class AgentLink {
public:
    explicit AgentLink(OmTrace& trace);
    ~AgentLink() { close(); }
    AgentLink(const AgentLink&) = delete;
    AgentLink& operator=(const AgentLink&) = delete;

    // The deadlines in milliseconds (0: none).
    int connectDeadlineMs = 600000;
    int idleDeadlineMs = 600000;
    // Bytes queued for the agent past which reading stops.
    size_t outputCap = 64 * 1024;
    // Records handled in one turn of the loop before the others' events.
    int recordsPerTurn = 256;

    // Starts connecting to address:port (dotted IPv4, decimal port); done(0)
    // once connected, done(-1) when it fails or the deadline passes (traced
    // and on the error stream as a connect failure). -1 at once when the
    // socket cannot be made (done is not called).
    int connect(const std::string& address, const std::string& host, const std::string& port,
                std::function<void(int)> done);
    // Queues text for the agent; 0, or -919 when the connection is gone
    // (traced).
    int sendsock(const std::string& text, const std::string& forTrace);
    // Starts handing over records: onRecord for each (returning false ends
    // the stream's reading), then onEnd once when the stream has ended (the
    // agent closed, a read failed, the idle deadline passed or onRecord said
    // so).
    void startReading(std::function<bool(const std::string& recline)> onRecord, std::function<void()> onEnd);
    void close();
    bool open() const { return fd_ >= 0; }

private:
    void onEvents(short revents);
    void pump();
    void endReading(const char* why);
    void watch();
    void armIdle();
    int flush();
    int readSome(char* buf, int max);

    OmTrace& trace_;
    RecordStream stream_;
    int fd_ = -1;
    bool connecting_ = false;
    bool reading_ = false;
    bool eof_ = false;
    std::string out_;
    size_t outSent_ = 0;
    std::string host_, port_;
    std::function<void(int)> connected_;
    std::function<bool(const std::string&)> onRecord_;
    std::function<void()> onEnd_;
    QZdTimerId deadline_ = 0;
    QZdTimerId pumpTimer_ = 0;
};
