// The daemon skeleton: one poll loop that every daemon of the station runs
// around its own handlers.
//
// The skeleton owns the loop, the listening sockets, every connection, the
// signals, the pid and log files and the link to the process manager. A
// daemon describes itself, registers listeners (each with a framing function
// and a message handler), timers and descriptor watches, and runs. Handlers
// run to completion inside the loop and never block: input is read without
// waiting into a per-connection buffer until the framing function says a whole
// message is there, output goes into a per-connection queue that the loop
// writes out as the peer takes it.
//
// What every daemon gets from that:
//  - a peer that sends part of a message holds only its own connection; a
//    started message must be whole within the message deadline, and a
//    connection that sends nothing is closed at the idle deadline;
//  - a peer that does not read is dropped once its queue passes the output
//    cap (its socket is reset, so it learns at once);
//  - connections are capped in total and per peer (a local peer is its uid,
//    over the UNIX socket or loopback TCP alike; a remote TCP peer its
//    address; root is capped only in total); the last slots of the total are
//    kept for root and then for local users, so no other user and no remote
//    peer can fill the table; a connection over a cap is closed at accept;
//  - a connection that has not yet handed over a whole message is a
//    stranger: it must do so within the stranger deadline of connecting and
//    may hold only a small input budget until then (root's are exempt from
//    the budget), and all connections together hold at most the description's
//    input budget (over it, the largest partial message's connection is
//    closed, another user's before root's);
//  - the peer's identity is taken at accept from the kernel (SO_PEERCRED on a
//    UNIX socket; the address and port on TCP, and for loopback TCP the uid
//    that owns the peer's socket, from the socket table), with whether that
//    uid is root or of group `qz`: decide with that, never with what a
//    message claims;
//  - signals arrive as events from the loop (a self-pipe); SIGTERM and SIGINT
//    end the loop; SIGPIPE is ignored;
//  - the pid and log files are opened without following links;
//  - with the process manager: the start-up report (SUCCESS when qzdRun
//    starts, FAILURE through qzdFail), PAUSE answered with PAUSE_DONE after
//    the pause hook, RESUME with SUCCESS after the resume hook, EXIT ends the
//    loop, and DONE goes last. A link the manager's end closes is made again
//    from the loop, without waiting on it, once that manager has ended (a new
//    one that adopted the daemon takes it), and opens with PAUSE_DONE or
//    SUCCESS as the daemon is paused or running.
//
// One daemon per process: the calls act on the process's one loop and must
// be made from its thread.
//
// A daemon, whole:
//
//   static void onRequest(QZdConn* c, const char* msg, size_t len) {
//       _APiMsg in;
//       if (qzdDecodeMsg(msg, len, in) < 0) { qzdClose(c); return; }
//       const QZdPeer& who = qzdPeer(c);
//       if (!who.userKnown || who.uid != 0) { ...refuse...; return; }   // root alone, by either door
//       _APiMsg reply(MY_REPLY);
//       reply.setParameter(42);
//       qzdSendMsg(c, reply);        // queued; a peer that never reads is dropped
//   }
//
//   int main() {
//       QZdDescription d;
//       d.name = "mydaemon";             // as the start-up file and trace know it
//       d.pidFile = "mydaemon.pid";      // /usr/QZ/pids/mydaemon.pid
//       d.logFile = "mydaemon.log";      // /usr/QZ/log/mydaemon.log (standard error goes there)
//       d.signals = {SIGHUP};
//       d.caps.idleDeadlineMs = 30000;
//       if (qzdInit(d) < 0) return 1;
//
//       QZdListener l;
//       l.unixPath = "/usr/QZ/sockets/mydaemon.s";
//       l.mode = 0666;
//       l.zrotFrames = true;             // a message channel's line: buffered frames
//       l.framing = qzdFrameChannelMsg;
//       l.onMessage = onRequest;
//       if (qzdListen(l) < 0) return qzdFail("cannot listen on /usr/QZ/sockets/mydaemon.s");
//
//       qzdOnSignal(SIGHUP, [](int) { rereadConfiguration(); });
//       qzdEvery(60000, [] { rereadDatabase(); });
//       return qzdRun();                 // reports SUCCESS, loops until SIGTERM or EXIT
//   }
//
// Test knobs: QZD_MESSAGE_DEADLINE_MS, QZD_IDLE_DEADLINE_MS,
// QZD_STRANGER_DEADLINE_MS, QZD_MAX_CONNECTIONS, QZD_MAX_PER_PEER,
// QZD_OUTPUT_CAP, QZD_STRANGER_INPUT_CAP and QZD_INPUT_BUDGET in the
// environment override the description's caps (qzdInit reads them). qzdRun
// logs the caps in force ("... input budget of N bytes").
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class _BaseMsg;
class _MsgChannel;

// ---- description -------------------------------------------------------------------

struct QZdCaps {
    int maxConnections = 256;            // accepted connections at once, all listeners
    int maxPerPeer = 32;                 // per local uid (not root) or remote TCP address
    // Of maxConnections, the last reservedForRoot are root's alone and the
    // reservedForLocal before them local users' (never a remote peer's);
    // each is at most a quarter of the total.
    int reservedForRoot = 8;
    int reservedForLocal = 16;
    size_t outputCap = 16u << 20;        // queued output bytes per connection
    int messageDeadlineMs = 10000;       // first byte of a message to its last
    int idleDeadlineMs = 60000;          // without a byte of input; 0 = never
    // From accept to the first whole message, whatever the idle deadline
    // (0 = none: for listeners whose peers only read).
    int strangerDeadlineMs = 10000;
    size_t strangerInputCap = 64u << 10; // bytes held before the first whole message
    size_t inputBudget = 64u << 20;      // bytes held for input across all connections
};

struct QZdDescription {
    std::string name;             // as the start-up file and the trace facility know it
    std::string pidFile;          // under /usr/QZ/pids (or an absolute path); empty: none
    std::string logFile;          // under /usr/QZ/log (or absolute); standard output and
                                  // error go there; empty: left as they are
    std::vector<int> signals;     // delivered to qzdOnSignal handlers (SIGCHLD, SIGHUP, ...)
    bool reportsToManager = true; // link to qzspmd when it is there (started by hand: runs alone)
    // The texts the manager is given, as the daemon's own operators know
    // them. The start-up report's (and a new link's); empty: "<name> ready".
    std::string readyText;
    // A failed start's (qzdFail without a text of its own); empty:
    // "<name>: <why>".
    std::string failText;
    // The end's (DONE) unless qzdSetDoneText chose another; empty: "<name> done".
    std::string doneText;
    QZdCaps caps;
    // What qzdSend is given in a round of the loop is written when the
    // round's handlers are done (or once a connection holds 64 KiB of it),
    // so that the messages one round sends a peer go in one write and wake
    // it once: for a daemon that relays many small messages. Off: each goes
    // at once.
    bool gatherOutput = false;
};

// ---- peers and connections -----------------------------------------------------------

enum class QZdPeerKind { Unix, Tcp };

// Who is at the other end, as the kernel told it at accept.
struct QZdPeer {
    QZdPeerKind kind = QZdPeerKind::Unix;
    bool verified = false;        // UNIX: SO_PEERCRED answered; TCP: the address is known
    // The uid is the kernel's: SO_PEERCRED, or for loopback TCP the owner of
    // the peer's socket in the socket table. Then the peer is a local user,
    // whichever door it came by.
    bool userKnown = false;
    bool trusted = false;         // a known user that is root or of group `qz`
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    pid_t pid = 0;
    sockaddr_storage address{};   // TCP: the peer's address (IPv4 or IPv6)
    std::string host;             // TCP: the address as text ("10.1.2.3")
    uint16_t port = 0;            // TCP: host byte order
    bool loopback = false;        // TCP from 127/8 or ::1
    // "uid 0 gid 0 pid 123", "10.1.2.3 port 4567" or "127.0.0.2 port 4567
    // uid 65534", for logs.
    std::string describe() const;
};

struct QZdConn;   // the skeleton's; handlers hold it only during a call (else use its id)

const QZdPeer& qzdPeer(const QZdConn* c);
class QZstationList;
// The usual admission of a daemon that serves this station's operators and
// listed client stations: a local peer (the UNIX socket, or loopback TCP
// whose owner the socket table tells) must run as root or as a member of
// group `qz`; a remote TCP peer must be a station of stations (read from
// stationFile, named in the log line); a loopback peer whose owner cannot be
// told is refused. A refusal is logged.
bool qzdAdmitStationOrOperator(const QZdConn* c, const QZstationList& stations, const char* stationFile);
int qzdListenerTag(const QZdConn* c);      // the tag of the listener it came on
uint64_t qzdConnId(const QZdConn* c);       // never reused within the process
QZdConn* qzdFindConn(uint64_t id);          // null once closed
int qzdFd(const QZdConn* c);
void qzdSetUserData(QZdConn* c, void* data);
void* qzdUserData(const QZdConn* c);
// Every open connection (for broadcasts); closing inside f is allowed.
void qzdForEachConn(const std::function<void(QZdConn*)>& f);
int qzdConnCount();

// Queues bytes as they are (a zrotFrames connection: already framed). Writes
// what the socket takes now and the rest from the loop. False when the
// connection is closed, or was dropped because the queue would pass the cap
// (a message that finds the queue empty is always taken, so one large reply
// never costs a reading peer its connection).
bool qzdSend(QZdConn* c, const void* bytes, size_t n);
// Queues a typed message in its wire form (encodeWire), in the line's frames
// on a zrotFrames connection. False as qzdSend, or when it does not encode.
bool qzdSendMsg(QZdConn* c, _BaseMsg& m);
size_t qzdPendingOutput(const QZdConn* c);
// A number that grows at each read of any connection's input. Every message
// handed over since it last grew was sent before that read, so what a
// handler found out (a file looked at, a name) after the read began holds
// for each of them, as the sender saw it: a handler may keep such a finding
// while the number stays.
uint64_t qzdInputSerial();
// Closes now: queued output is dropped, the close hook runs from the loop.
void qzdClose(QZdConn* c);
// Stops reading; closes once the queue has left (or at the message deadline).
void qzdCloseAfterOutput(QZdConn* c);
// This connection's idle deadline from now on (0 = never), e.g. once a peer
// has shown it is a long-lived client; it is no stranger any more either.
void qzdSetIdleDeadline(QZdConn* c, int ms);
void qzdSetMessageDeadline(QZdConn* c, int ms);

// For handler code written against message channels: decodes a whole message
// that a qzdFrameChannelMsg listener handed over (0, or -1 when malformed).
int qzdDecodeMsg(const char* msg, size_t len, _BaseMsg& out);
// A channel whose sends reach this connection's output queue (each message as
// the channel frames it), for handlers that reply with msg.send(channel).
// It lives as long as the connection; its id() is unique while it lives.
// Only for sending: reading from it would wait for ever.
_MsgChannel* qzdReplyChannel(QZdConn* c);

// ---- framing ----------------------------------------------------------------------

// Given the bytes gathered so far (have >= 1), how many bytes make the next
// whole message: > 0 (may exceed have: the skeleton waits for them), 0 when
// that cannot be told yet, -1 when the bytes are no message (the connection
// is closed).
using QZdFraming = std::function<long(const char* bytes, size_t have)>;

// A message channel's message: 28-byte header, magic 'QZWM' in word 1, body
// length in word 7 (network order) at most QZW_MSG_MAX_BODY.
long qzdFrameChannelMsg(const char* bytes, size_t have);
// The process manager's messages: a 32-bit length word in host order that
// counts itself, 4 to 1024.
long qzdFramePmMessage(const char* bytes, size_t have);
// The trap stream's records: 24-byte header in host order, then len bytes.
long qzdFrameTrapRecord(const char* bytes, size_t have);

// ---- listeners -----------------------------------------------------------------------

struct QZdListener {
    int tag = 0;                  // handed back by qzdListenerTag
    // Exactly one of: a UNIX path (a stale socket there is replaced; the
    // socket gets mode), a TCP port (host order; 0 lets the system choose) on
    // bindAddress (empty: every address), or a socket already listening.
    std::string unixPath;
    mode_t mode = 0666;
    int tcpPort = -1;
    std::string bindAddress;
    int adoptFd = -1;
    // A UNIX path that is removed while the daemon runs is made anew (and
    // the log says so) before the loop waits again: its clients find the
    // daemon by that path alone.
    bool remakeRemovedPath = false;

    // Input comes in the message channel's line frames (4-byte length in
    // network order, at most 32764 bytes): the skeleton takes the frames off
    // and the framing function sees the bytes inside them.
    bool zrotFrames = false;
    QZdFraming framing;
    // The largest message the framing may announce; a longer one closes the
    // connection. 0: a message channel's largest message with room to spare
    // (a little over 8 MiB). A daemon whose protocol allows more names its
    // limit here, and each connection holds at most one such message and a
    // read more.
    size_t maxMessage = 0;
    std::function<void(QZdConn*, const char* msg, size_t len)> onMessage;
    std::function<bool(QZdConn*)> onAccept;   // false: closed at once
    std::function<void(QZdConn*)> onClose;    // the connection is still readable

    // -1: the description's caps.
    int idleDeadlineMs = -1;
    int messageDeadlineMs = -1;
    int strangerDeadlineMs = -1;
    int maxPerPeer = -1;
};

// The listening descriptor, or -1 (errno set; nothing is left behind).
int qzdListen(const QZdListener& l);
// The two doors of a daemon that serves this station's operators and listed
// client stations (see qzdAdmitStationOrOperator): reads stations from
// stationFile (logging what is wrong with it), listens on the local socket
// `path` (0660, group `qz`) and on the TCP port, bound to loopback while no
// station is listed, as nobody else has a reason to come. 0, or qzdFail's
// status for the caller to return.
int qzdListenForStationsAndOperators(QZdListener local, const char* path, QZdListener tcp, uint16_t port,
                                     QZstationList& stations, const char* stationFile);
// The port a TCP listener got (host order), or -1.
int qzdListenerPort(int tag);
// A connected socket of the daemon's own (an outbound connection) served as
// the listener describes (framing, handlers, deadlines; no caps). Null on
// failure (the descriptor is then closed).
QZdConn* qzdAdopt(int fd, const QZdListener& how);

// ---- timers, watches, signals --------------------------------------------------------

using QZdTimerId = uint64_t;
QZdTimerId qzdAfter(int ms, std::function<void()> f);
QZdTimerId qzdEvery(int ms, std::function<void()> f);
void qzdCancelTimer(QZdTimerId id);   // harmless for a timer that has fired

// A descriptor of the daemon's own (UDP socket, outbound channel, pipe):
// f(fd, revents) from the loop when poll reports events on it. Watching an
// fd again replaces the earlier watch.
void qzdWatch(int fd, short events, std::function<void(int fd, short revents)> f);
void qzdUnwatch(int fd);

// The signal must be in the description's signals (or be SIGTERM/SIGINT to
// replace the default end of the loop).
void qzdOnSignal(int sig, std::function<void(int sig)> f);

// fork() for a daemon that makes a child (to run a program, or to work
// aside): the child starts with the signal dispositions of a fresh process
// (SIGTERM, SIGINT, SIGPIPE and the description's signals at their
// defaults) and without the skeleton's self-pipe, and a signal sent to it
// at any moment is its own, never the daemon's. The signal mask is the
// caller's in both. Returns as fork() does.
pid_t qzdFork();

// ---- life ----------------------------------------------------------------------------

void qzdOnStartupComplete(std::function<void()> f);   // after the report, before the first wait
void qzdOnPause(std::function<void()> f);
void qzdOnResume(std::function<void()> f);
void qzdOnExit(std::function<void()> f);              // once, when the loop has ended
// When the manager's EXIT arrives, before the loop ends (a hook may give the
// end a status of its own with qzdStop).
void qzdOnExitCommand(std::function<void()> f);
// The text of the last report (DONE); empty: the description's doneText.
void qzdSetDoneText(const std::string& text);
bool qzdPaused();
bool qzdManaged();                                    // linked to the process manager

// Sets the process up: log file, caps (with the environment's overrides),
// signals, pid file (refused when a live process holds it), the manager's
// link. 0, or -1 after logging why (and reporting FAILURE when linked).
int qzdInit(const QZdDescription& d);
// Reports SUCCESS (the description's readyText) and serves until qzdStop, a stop signal or
// the manager's EXIT; then the exit hook, DONE, the pid file removed. The
// status qzdStop was given (0 otherwise).
int qzdRun();
void qzdStop(int status = 0);
// A further status text after the start-up report: code 1 (SUCCESS) for
// progress, 2 (FAILURE) for a failure the daemon reports before it ends.
// Any other code is not sent; nothing is sent when not linked.
void qzdReportStatus(int code, const std::string& text);
// A start-up that cannot go on: reports FAILURE with the text given, else
// the description's failText, else "<name>: <why>", and logs that text with
// why where the text does not hold it; 1.
int qzdFail(const std::string& why, const std::string& text = std::string());

// One line "YYYY-mm-dd HH:MM:SS name[pid]: text" on standard error (the log
// file). Control characters in the text are escaped (QZescapeText), so a
// peer's text may be logged as it came: it can never start a line of its own.
// Of the lines of one kind (the call and its format; for a format that only
// passes a text on, that text without its digits) the first 40 in 10 s are
// written, the rest as one count line when the 10 s are over: no peer can
// make a daemon write its log at the rate it sends.
void qzdLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A line of qzdLog's form, each one written: only for a line that stands for
// work the daemon did and is bounded by that work (a program it started,
// one of its few slots), never for what a peer merely sent.
void qzdLogEach(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
