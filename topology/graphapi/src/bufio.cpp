// Buffered framing of a stream socket: 4-byte big-endian length, then at most
// 32764 data bytes.
#include "zrotbufio.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

int _bufio_trace = 0;

namespace {

const char kThisFile[] = "bufio.cpp";
const char kRecvTitle[] = "---------------------- Receiving --";
const char kSendTitle[] = "---------------------- Sending ----";
const int kMaxEintr = 9;

// Hex dump of a transfer on standard error, built whole first so that the
// dumps of several processes sharing the stream do not interleave mid-line.
void dumpBufIOHexData(int line, int fd, const char* title, const void* data, int count) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    char tmp[64];
    std::string out;
    snprintf(tmp, sizeof tmp, "%s[%4.4d] (%d,%d), ", kThisFile, line, (int)getpid(), fd);
    out += tmp;
    out += title;
    out += "\n0x";
    auto chars = [&](int from, int to) {
        for (int k = from; k < to; ++k) out += isprint(b[k]) ? static_cast<char>(b[k]) : '.';
    };
    for (int i = 0; i < count; ++i) {
        snprintf(tmp, sizeof tmp, "%02x", b[i]);
        out += tmp;
        if ((i + 1) % 4 == 0) out += ' ';
        if ((i + 1) % 16 == 0) {
            out += "\t\t";
            chars(i - 15, i + 1);
            if (i + 1 < count) out += "\n0x";
        }
    }
    out += "\t\t";
    chars(count - count % 16, count);
    out += '\n';
    fwrite(out.data(), 1, out.size(), stderr);
}

// Receives exactly n bytes. 0 when the peer closed, -1 on error or after ten
// interruptions in a row.
int recvBuf(int fd, void* buffer, int n, bool dump) {
    char* p = static_cast<char*>(buffer);
    int got = 0;
    int interrupted = 0;
    while (got < n) {
        ssize_t r = recv(fd, p + got, static_cast<size_t>(n - got), 0);
        if (r > 0) {
            if (dump) dumpBufIOHexData(__LINE__, fd, kRecvTitle, p + got, static_cast<int>(r));
            got += static_cast<int>(r);
            interrupted = 0;
        } else if (r == 0) {
            return 0;
        } else if (errno == EINTR && ++interrupted <= kMaxEintr) {
            continue;
        } else {
            return -1;
        }
    }
    return n;
}

// Sends all n bytes, resuming after partial sends and interruptions: a frame
// is never left half-sent while the connection lives. MSG_NOSIGNAL keeps a
// vanished peer from killing the process with SIGPIPE.
int sendAll(int fd, const char* p, int n) {
    int sent = 0;
    while (sent < n) {
        ssize_t r = ::send(fd, p + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        sent += static_cast<int>(r);
    }
    return sent;
}

}  // namespace

extern "C" void sendAlarmSignalHandler(int) {
    FILE* f = fopen("/usr/QZ/tmp/bufferedIO.trace", "a");
    if (!f) return;
    char stamp[64] = "";
    time_t now = time(nullptr);
    struct tm tmv;
    if (localtime_r(&now, &tmv)) strftime(stamp, sizeof stamp, "%x %X", &tmv);
    fprintf(f, "%s : %s[%d] for pid[%d] : send ended by SIGALRM\n", stamp, kThisFile, __LINE__,
            (int)getpid());
    fclose(f);
}

// The stream is the socket itself: no stdio stream is opened on the
// descriptor, so destroying the framing layer can never close the line's
// socket behind its back.
_BufIO::_BufIO(int fd_) : loc(0), mode(0), fd(fd_ >= 0 ? fd_ : -1), traceAllowed(true) {
    buffer.length = 0;
    if (getenv("ZR_BUFIO_TRACE")) _bufio_trace = 1;
}

_BufIO::~_BufIO() = default;

void _BufIO::switchMode(int newMode) {
    if (mode != newMode) {
        mode = newMode;
        loc = 0;
        buffer.length = 0;
    }
}

int _BufIO::recv_iobuf(iobuf& frame) {
    if (fd < 0) return -1;
    uint32_t netlen = 0;
    int r = recvBuf(fd, &netlen, 4, tracing());
    if (r <= 0) return r;
    int32_t len = static_cast<int32_t>(ntohl(netlen));
    // A length outside 1..32764 is refused before anything more is read: the
    // stream is out of step and the owner drops the connection.
    if (len < 0 || len > BUFIO_DATA_SIZE) {
        frame.length = 0;
        return -1;
    }
    frame.length = len;
    if (len == 0) return 0;
    r = recvBuf(fd, frame.data, len, tracing());
    if (r <= 0) {
        frame.length = 0;
        return r;
    }
    return 4 + r;
}

int _BufIO::send_iobuf(iobuf& frame) {
    if (fd < 0) return -1;
    int len = frame.length;
    // Length and data leave in one buffer and one loop.
    char* wire = reinterpret_cast<char*>(&frame);
    frame.length = static_cast<int32_t>(htonl(static_cast<uint32_t>(len)));
    if (tracing()) {
        dumpBufIOHexData(__LINE__, fd, kSendTitle, wire, 4);
        dumpBufIOHexData(__LINE__, fd, kSendTitle, frame.data, len);
    }
    int r = sendAll(fd, wire, 4 + len);
    frame.length = len;
    if (r < 0) {
        fprintf(stderr, "BufIO::send_iobuf: send of buf.data returned %d, errno = %d\n", r, errno);
        return r;
    }
    return r;
}

int _BufIO::read(void* out, int count) {
    switchMode(1);
    if (count <= 0) return count < 0 ? -1 : 0;
    char* dst = static_cast<char*>(out);
    int owed = count;
    while (owed > 0) {
        if (loc >= buffer.length) {
            loc = 0;
            buffer.length = 0;
            int r = recv_iobuf(buffer);
            if (r <= 0) return r;
        }
        int take = buffer.length - loc;
        if (take > owed) take = owed;
        memcpy(dst, buffer.data + loc, static_cast<size_t>(take));
        dst += take;
        loc += take;
        owed -= take;
    }
    return count;
}

int _BufIO::peek(void* out, int count) {
    switchMode(1);
    if (count < 0) return -1;
    if (loc >= buffer.length) {
        loc = 0;
        buffer.length = 0;
        int r = recv_iobuf(buffer);
        if (r <= 0) return r;
    }
    int take = buffer.length - loc;
    if (take > count) take = count;
    memcpy(out, buffer.data + loc, static_cast<size_t>(take));
    return take;
}

int _BufIO::write(const void* in, int count) {
    switchMode(2);
    if (count < 0) return -1;
    const char* src = static_cast<const char*>(in);
    int left = count;
    while (left > 0) {
        if (loc >= BUFIO_DATA_SIZE) {
            int r = send_iobuf(buffer);
            if (r < 0) return r;
            loc = 0;
            buffer.length = 0;
        }
        int take = BUFIO_DATA_SIZE - loc;
        if (take > left) take = left;
        memcpy(buffer.data + loc, src, static_cast<size_t>(take));
        src += take;
        loc += take;
        buffer.length += take;
        left -= take;
    }
    return count;
}

int _BufIO::flush() {
    int r = 0;
    if (mode == 2 && buffer.length != 0 && send_iobuf(buffer) < 0) r = -1;
    loc = 0;
    buffer.length = 0;
    return r;
}
