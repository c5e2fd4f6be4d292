// The process manager's request protocol: the messages on its two sockets, the
// connection classes both ends are built from, the process-wide timer list
// that bounds every read, and the manager's SysV semaphore set, which tells a
// command whether a manager runs.
//
//   /usr/QZ/sockets/QZsPMD_REQ   commands: one Request in, Responses back until
//                                the manager closes the connection
//   /usr/QZ/sockets/QZsPMD_MGMT  daemons: Responses in (start-up report, pause
//                                done, done), Requests out (exit, pause, resume)
//
// Every message is at most 1024 bytes and starts with its own total length;
// integers are 32-bit in host byte order (both ends run on one host).
//   Request:  length | code | text NUL            (text at most 1015 bytes)
//   Response: length | code | pid | text NUL      (text at most 1011 bytes)
#pragma once

#include <sys/select.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "qzs.h"

#define QZS_PMD_REQ_SOCKET "/usr/QZ/sockets/QZsPMD_REQ"
#define QZS_PMD_PROGRAM "/usr/QZ/bin/qzspmd"

// The manager's semaphore set: semaphore 0 is 1 while no manager runs and 0
// while one holds it (under SEM_UNDO, so the kernel gives it back whatever way
// the manager ends); semaphore 1 is taken with it and given back by semrelease.
// Found through root's record of this name (qzownedipc.h).
#define QZS_PMD_SEM_RECORD "qzspmd.sem"
#define QZS_PMD_NSEMS 2

// Trace and log records of the protocol go to this component and catalogue.
#define QZS_PROTO_COMPONENT 82
#define QZS_PROTO_TRACEMASK 0x8000000u
#define QZS_PROTO_CATALOG "qzsutil.cat"

constexpr int kProtoMaxMessage = 1024;
constexpr int kRequestHeader = 8;
constexpr int kResponseHeader = 12;
constexpr int kRequestMaxText = kProtoMaxMessage - kRequestHeader - 1;    // 1015
constexpr int kResponseMaxText = kProtoMaxMessage - kResponseHeader - 1;  // 1011

// Name of a code for diagnostics: "NO_CODE" ... "ERROR" for 0 to 12 (4 and 10
// both read "STATUS"), "?" otherwise. One static buffer, overwritten by the
// next call.
const char* codename(unsigned int code);

// ---- messages ----------------------------------------------------------------

// A message laid over a caller's buffer; the message never owns or frees it.
class ProtoMessage {
public:
    ProtoMessage();
    virtual ~ProtoMessage();
    virtual char* buffer();

    int textlen;        // characters of text, NUL not counted
    uint32_t totallen;  // the length word
    uint32_t code;      // a QZsCodeType value
    char* text;         // into the buffer; null when the message has no text
    char* buf;          // the message bytes
};

class Request : public ProtoMessage {
public:
    Request() = default;
    // Reads a received request (at least 1024 bytes of buffer, as the receive
    // buffer is): length and code, text at offset 8. A length above 1024 is
    // clamped and byte 1023 is made NUL, so the text always ends.
    explicit Request(char* received);
    // Lays a request into buffer (at least 1024 bytes); null or empty text gives
    // the 9-byte request with a lone NUL; longer texts are cut to 1015.
    void build(char* buffer, uint32_t code, const char* text);
};

class Response : public ProtoMessage {
public:
    Response();
    // Reads length, code and pid of a received response and points the text at
    // offset 12 (null when the length leaves no room for one; textlen counts
    // only within the length). A null buffer leaves every field zero. A length
    // above 1024 is clamped and byte 1023 is made NUL (the buffer must then
    // hold 1024 bytes).
    explicit Response(char* received);
    // As Request::build, with this process's id and the text (cut to 1011) at
    // offset 12.
    void build(char* buffer, uint32_t code, const char* text);

    uint32_t pid;
};

// ---- connections ---------------------------------------------------------------

// Base of both ends. A process holds at most one: constructing a second while
// one lives aborts the process.
class IO {
public:
    IO();
    virtual ~IO();
    // Closes fd; when it is this object's connection, the connection becomes -1.
    virtual void close(int fd);

    // Ignores SIGPIPE, then one send of length bytes. What send returned.
    int sendmessage(int fd, const char* buffer, int length);
    // Reads one whole message into rbuf: its length, 0 at end of stream, -1 with
    // errno (EMSGSIZE for a length word above 1024 or below 4, ETIMEDOUT when a
    // started message stalls 5 s, or the length does not come within 600 s
    // and no manager exists). Refused and stalled connections are closed.
    int recvmessage(int fd);

    static IO* io;

    char rbuf[kProtoMaxMessage];
    int fd;
};

class Client : public IO {
public:
    Client();
    // Connects (once) to the socket at path; 0 and the descriptor, or -1.
    int connect(const char* path, int* fd_out);
    // One message in a new buffer of exactly its length (the caller frees it
    // with free); its length, 0 at end of stream, -1 on failure.
    int getmessage(char** buffer_out);
};

enum { MSG_REQUEST = 0, MSG_RESPONSE = 1, MSG_EOF = 2 };

// The manager's end: listens on both sockets, holds at most one request
// connection and any number of management connections, and hands out one
// message (or end of stream) per call.
class Server : public IO {
public:
    Server();
    ~Server() override;
    void close(int fd) override;

    int initialize();
    // >0: a message or an end of stream was taken from *fd_out (the value is the
    //     descriptors of the same wait still to hand out, plus 1); *type_out is
    //     MSG_REQUEST, MSG_RESPONSE or MSG_EOF; messages come in a new buffer of
    //     their length (free it).
    //  0: *ptimeout passed without input.
    // -1: failure (*fatal_out 1 when the server cannot go on); an interrupted
    //     wait, or a byte on the wake descriptor, gives -1 with errno EINTR and
    //     *fatal_out 0.
    // -2: the wait reported more ready descriptors than were found.
    int nextmessage(int wantreqs, struct timeval* ptimeout, int* type_out, int* fd_out,
                    char** buffer_out, int* fatal_out);
    int listensocket(const char* path);
    int acceptsocket(int listener);
    int getmaxsocket() const { return maxsocket; }
    int requestconnection() const { return fd; }

    // A descriptor (the read end of a self-pipe) that ends a wait when it becomes
    // readable; its bytes are drained and the wait reports EINTR, so that a
    // signal caught just before the wait is not left waiting for the time-out.
    void setwakefd(int wake) { wakefd = wake; }

    fd_set fds;
    int maxsocket;
    int reqlistener;
    int mgmtlistener;

private:
    int pending;   // ready descriptors of the last wait not yet handed out
    int scanpos;   // where the hand-out scan goes on
    fd_set ready;  // the last wait's result
    int wakefd;
};

// ---- clock -------------------------------------------------------------------

// One-shot timers driven by SIGALRM. The list is only changed with SIGALRM
// ignored; timer functions run inside the signal handler, so they must do no
// more than set a flag.
class Clock {
public:
    struct Entry {
        time_t time;                // expiry, absolute seconds
        int (*func)(void*);
        void* arg;
        Entry* next;
    };

    Clock();
    ~Clock();

    Entry* settimer(int seconds, int (*func)(void*), void* arg);
    void canceltimer(Entry* entry);
    void fire();
    void stop();
    void start();

    static Clock* clock;

    Entry* freelist;
    Entry* timers;
    int running;
};

void clockTick(int sig);
int recvtimeout(void* flag);   // sets *(volatile int*)flag to 1
void sleepfor(int seconds);

// ---- the manager's semaphore set -----------------------------------------------

// -1 on error (errno), 0 when no manager runs, 1 when one runs (*semid_out is
// then the set's identifier).
int semtest(int* semid_out);
// True when a manager process exists: the running flag is held and the process
// that took it is alive. Runs no shell.
bool manageralive();

// The manager's own operations: 0 when this process now holds the running flag,
// 1 when a live manager holds it, -1 on failure.
int semlock();
int semrelease();
int semretake();
// Removes the manager's set (only root's, never another user's at the key).
void semremove();

// ---- error reports of the manager -----------------------------------------------

extern Server* server;      // where reporterror sends texts (null: nowhere)
extern const char* Name;    // program name put before the texts
extern int devnullfd;       // while -1 the texts also go to standard error
extern int debug;           // semretake: only give semaphore 1 back

// flags 1: log through dotl; 2: send "Name: text" to the open request
// connection as an ERROR response.
void reporterror(int flags, int level, int number, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void reportcode(int flags, int level, int code, int number, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
