// Socket phones: the stream-socket ends that the station's programs use to
// reach their daemons, over UNIX-domain paths or TCP.
//
// Every port number that enters or leaves these classes is in network byte
// order, as a services lookup gives it; nothing here converts it. Failures are
// reported by the results (-1 or a null line) with the errno in `saveerrno`;
// nothing throws.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include "zrotbufio.h"

typedef int QZwBoolean;

// Raises the SO_RCVBUF/SO_SNDBUF size of sd to new_size when it is smaller.
// Returns the result of setsockopt, or 0 when nothing had to be set.
int set_sock_buf_size_if_larger(int sd, int buf_type, int new_size);

// The loopback IPv4 address (network byte order): "localhost" when it
// resolves, else 127.0.0.1.
unsigned long getLoopbackAddr();

// A connected socket shared by a calling phone and the line it made: whichever
// closes it first closes it for both, and the other then sees -1, so the
// descriptor is closed exactly once and never used after a reuse of its number.
struct _SharedSocket {
    int fd;
    int holders;
};

class _phoneline {
public:
    explicit _phoneline(int s);
    ~_phoneline();

    _phoneline(const _phoneline&) = delete;
    _phoneline& operator=(const _phoneline&) = delete;

    int send(int size, const void* data);
    int receive(int size, void* data);
    int peek(int size, void* data);
    int enddata();
    // send followed by enddata, the buffered frames leaving in one go.
    int sendAndEnd(int size, const void* data);
    QZwBoolean isDataAvailable();
    QZwBoolean waitForData();
    // Waits up to timeoutMs (negative: without limit); true as waitForData.
    QZwBoolean waitForData(int timeoutMs);
    int id() const;
    int getPhonelineId() const { return id(); }
    void setBuffered(int doBuffering);

    // Channels that carry credentials veto the ZR_BUFIO_TRACE dump.
    void setTraceAllowed(int allow);

    int saveerrno;
    int doBufferedIO;
    _BufIO* buf;

private:
    friend class _phone;
    _phoneline(_SharedSocket* shared);
    void closeOnFailure();
    void closeSocket();

    _SharedSocket* sock;
    bool traceAllowed;
};

class _phone {
public:
    _phone();
    ~_phone();

    _phone(const _phone&) = delete;
    _phone& operator=(const _phone&) = delete;

    // A name beginning with "/" is a UNIX-domain path, anything else a TCP
    // service. Returns the listening socket, or -1.
    int advertise(const char* service_or_path, int quelen);
    int advertise(int port, int quelen);
    int port();
    int id() const;
    QZwBoolean isRinging();
    QZwBoolean waitForRing();
    _phoneline* answer();
    _phoneline* call(const char* service_or_path);
    _phoneline* call(const char* host, const char* service);
    _phoneline* call(int port);
    _phoneline* call(const char* host, int port);

    int saveerrno;
    int isListenSock;
    int isUnixSock;

private:
    int setupListen(struct sockaddr* myaddr, int myaddr_size, int qlen);
    _phoneline* makeCall(const struct sockaddr* peeraddr);
    _phoneline* callAddress(unsigned long addr, int port);
    void closeOnFailure();
    void releaseSocket();
    QZwBoolean ringWait(int timeoutMs);

    int listenSock;             // the listening socket, -1 when none
    _SharedSocket* callSock;    // the socket of the call made, shared with its line
    char unixPath[110];         // the path this phone bound, for its removal
    dev_t unixDev;
    ino_t unixIno;
    pid_t unixOwner;            // only the process that bound the path removes it
};
