// The skeleton's process-wide state, shared by its files.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gather.h"
#include "qzdaemon.h"
#include "qzwmsgchannel.h"

namespace qzd {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct Listening {
    int fd = -1;
    int port = -1;              // TCP, host order
    std::string unixPath;       // to remove at the end
    dev_t dev = 0;              // of the socket file we made
    ino_t ino = 0;
    bool remakeFailed = false;  // its path is gone and could not be made anew
    std::shared_ptr<const QZdListener> setup;
};

}  // namespace qzd

struct QZdConn {
    explicit QZdConn(std::shared_ptr<const QZdListener> how)
        : setup(std::move(how)), in(setup->zrotFrames, &setup->framing, setup->maxMessage) {}

    uint64_t id = 0;
    int fd = -1;
    QZdPeer peer;
    std::shared_ptr<const QZdListener> setup;
    std::string peerKey;            // what the per-peer cap counts; empty: not counted
    bool accepted = false;          // counts against the caps

    qzd::Gatherer in;
    qzd::TimePoint messageSince{};  // the first byte of the message being gathered
    qzd::TimePoint idleSince{};     // accept, or the end of the last whole message
    int idleMs = 0;
    int messageMs = 0;
    qzd::TimePoint acceptedAt{};
    int strangerMs = 0;             // 0: no stranger deadline
    bool spoken = false;            // a whole message has been handed over
    size_t heldCounted = 0;         // of in.held(), what the input budget counts now

    std::vector<char> out;
    size_t outSent = 0;
    bool gathered = false;          // output waits for the end of the round (gatherOutput)

    bool closed = false;            // no more input or output; reaped at the end of the round
    bool draining = false;          // qzdCloseAfterOutput
    qzd::TimePoint drainUntil{};
    void* user = nullptr;

    std::unique_ptr<_MsgChannel> replyChannel;
    int replyFd = -1;               // the skeleton's end of the reply channel's pair
};

namespace qzd {

struct Timer {
    TimePoint due;
    int everyMs = 0;                // 0: once
    std::function<void()> f;
};

struct Watch {
    short events = 0;
    std::function<void(int, short)> f;
};

struct State {
    QZdDescription desc;
    bool initialised = false;
    std::vector<Listening> listeners;
    std::map<uint64_t, std::unique_ptr<QZdConn>> conns;
    std::map<std::string, int> perPeer;
    int openCount = 0;              // accepted connections not yet closed
    size_t inputHeld = 0;           // input memory of open connections
    uint64_t nextConnId = 1;

    std::map<QZdTimerId, Timer> timers;
    QZdTimerId nextTimerId = 1;
    std::map<int, Watch> watches;
    std::vector<uint64_t> gathered; // the connections whose output waits for the round's end

    int signalPipe[2] = {-1, -1};
    std::map<int, std::function<void(int)>> signalHandlers;

    std::vector<std::function<void()>> onStartup, onPause, onResume, onExit, onExitCommand;
    std::string doneText;
    bool paused = false;
    int managerFd = -1;             // the process manager's link, -1 without one

    bool running = false;
    bool stopRequested = false;
    int exitStatus = 0;

    int pidFd = -1;
    std::string pidPath;

    TimePoint lastPeerLog{};
    int peerLogsHeld = 0;
};

State& state();
// The start-up report's text.
std::string readyText();

// Of the total, the slots a reserve really keeps: at most a quarter each.
inline int keptSlots(int wanted, int total) { return std::max(0, std::min(wanted, total / 4)); }

// log.cpp
// A line of the log written at `site` (the caller's call) with its format:
// the first of its kind in an interval, the rest counted.
void logLine(const void* site, const char* fmt, va_list ap);
// The counts still held, at the end of the loop.
void logHeldCounts();

// connections.cpp
void acceptAll(Listening& l);
void readConn(QZdConn* c);
void flushConn(QZdConn* c);
// Writes the output that waits for the round's end (gatherOutput).
void flushGathered();
void drainReplyChannel(QZdConn* c);
// Closes what is past its deadline; the nearest deadline still ahead.
TimePoint enforceDeadlines(TimePoint now);
// Runs the close hooks of closed connections and forgets them.
void reapConns();
void closeAllConns();
void closeListeners();
// Binds the UNIX socket the listener's setup names at its path into l (fd,
// path, the file's device and inode); false with errno set, nothing left.
bool bindUnix(const QZdListener& setup, Listening* l);
// The listener's path bound and listened on again, the old socket (whose
// path is gone) closed once what waited on it is accepted; false with errno
// set and the old one kept.
bool listenAnew(Listening& l);

// remade_paths.cpp
// The directory of a path that is made anew when removed is watched, so
// that the loop wakes when an entry of it goes.
void watchForRemoval(const std::string& path);
// Each such listener whose path is gone is listened on anew, and said.
void remakeRemovedPaths();

// events.cpp
void runTimers(TimePoint now);
TimePoint nextTimer();                  // max when there is none

// signals.cpp
bool setUpSignals();
void handleSignals();

// manager.cpp
void linkManager();
void report(int code, const std::string& text);
short managerEvents();                  // what the loop waits for on the link
void handleManager(short revents);
// The link's last report sent (within a moment) and the link closed.
void unlinkManager();

// files.cpp
void openLogFile();
bool openPidFile();
void removePidFile();

}  // namespace qzd
