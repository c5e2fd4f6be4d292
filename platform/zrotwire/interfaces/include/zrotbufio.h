// Buffered framing of a connected stream socket.
//
// Bytes written through a _BufIO are gathered into frames of at most
// BUFIO_DATA_SIZE data bytes; each frame travels as a 4-byte length in network
// byte order followed by the bytes. Reads take frame after frame, so a reader
// may ask for any count and gets it from as many frames as needed. Both ends of
// a connection must frame.
//
// The socket is the owner's (the phone line's): a _BufIO never closes it.
#pragma once

#include <cstdint>

enum { BUFIO_DATA_SIZE = 32764 };

// One frame as it lies in memory: 32768 bytes.
struct iobuf {
    int32_t length;                 // data bytes (host order in memory)
    char data[BUFIO_DATA_SIZE];
};

// Process-wide hex-dump switch; set to 1 when a _BufIO is built while the
// environment holds ZR_BUFIO_TRACE, and never cleared.
extern int _bufio_trace;

// Handler for SIGALRM during a send; appends one line to
// /usr/QZ/tmp/bufferedIO.trace. Nothing in the station installs it.
extern "C" void sendAlarmSignalHandler(int sig);

class _BufIO {
public:
    explicit _BufIO(int fd);
    ~_BufIO();

    _BufIO(const _BufIO&) = delete;
    _BufIO& operator=(const _BufIO&) = delete;

    // Delivers exactly count bytes; returns count, 0 when the peer closed (or
    // sent an empty frame), -1 on failure or a bad frame length.
    int read(void* buffer, int count);
    // Copies up to count unread bytes of the current frame without consuming
    // them; never reaches into the next frame.
    int peek(void* buffer, int count);
    // Adds count bytes to the outgoing frames; returns count or -1.
    int write(const void* buffer, int count);
    // Sends what has been gathered as one frame; in read mode drops the unread
    // rest of the current frame. Returns 0, or -1 when the frame could not be
    // sent (the connection is then unusable).
    int flush();
    // write then flush, with the frames they make (the same bytes) handed to
    // the socket together rather than frame by frame. Returns count or -1.
    int writeAndFlush(const void* buffer, int count);

    // Per-stream veto on the hex dump: channels that carry credentials switch
    // it off so that tokens and passkeys never reach standard error.
    void allowTrace(bool allow) { traceAllowed = allow; }
    bool tracing() const { return _bufio_trace != 0 && traceAllowed; }

    int descriptor() const { return fd; }
    // True while a read would be served from the current frame without
    // touching the socket.
    bool holdsUnread() const { return mode == 1 && loc < buffer.length; }

private:
    int send_iobuf(iobuf& frame);
    // Sends the gathered bytes and tailLength more from tail as one frame.
    int send_frame(const char* tail, int tailLength);
    int recv_iobuf(iobuf& frame);
    // Reads a frame's length: 4, 0 when the peer closed, -1 on failure or a
    // length out of range.
    int recv_length(int32_t* len);
    void switchMode(int newMode);

    iobuf buffer;
    int loc;
    int mode;   // 0 none yet, 1 reading, 2 writing
    int fd;
    bool traceAllowed;
};
