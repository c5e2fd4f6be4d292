// Buffered framing of a stream socket: 4-byte big-endian length, then at most
// 32764 data bytes.
#include "zrotbufio.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include "qzsafefile.h"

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

// Sends the pieces whole, resuming after partial sends and interruptions,
// as sendAll does for one piece.
int sendAllv(int fd, iovec* iov, int n) {
    int sent = 0;
    while (n > 0) {
        msghdr m{};
        m.msg_iov = iov;
        m.msg_iovlen = static_cast<size_t>(n);
        ssize_t r = ::sendmsg(fd, &m, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        sent += static_cast<int>(r);
        size_t done = static_cast<size_t>(r);
        while (n > 0 && done >= iov->iov_len) {
            done -= iov->iov_len;
            ++iov;
            --n;
        }
        if (n > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + done;
            iov->iov_len -= done;
        }
    }
    return sent;
}

}  // namespace

extern "C" void sendAlarmSignalHandler(int) {
    // The station's temporary directory is one others may make names in.
    int fd = QZopenNoFollow("/usr/QZ/tmp/bufferedIO.trace", QZ_SAFE_APPEND, 0644);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "a");
    if (!f) {
        if (fd >= 0) close(fd);
        return;
    }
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

int _BufIO::recv_length(int32_t* len) {
    if (fd < 0) return -1;
    uint32_t netlen = 0;
    int r = recvBuf(fd, &netlen, 4, tracing());
    if (r <= 0) return r;
    *len = static_cast<int32_t>(ntohl(netlen));
    // A length outside 1..32764 is refused before anything more is read: the
    // stream is out of step and the owner drops the connection.
    if (*len < 0 || *len > BUFIO_DATA_SIZE) return -1;
    return 4;
}

int _BufIO::recv_iobuf(iobuf& frame) {
    int32_t len = 0;
    frame.length = 0;
    int r = recv_length(&len);
    if (r <= 0) return r;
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
            int32_t len = 0;
            int r = recv_length(&len);
            if (r <= 0) return r;
            if (len == 0) return 0;
            if (len <= owed) {
                // A frame the caller takes whole goes straight to its bytes.
                r = recvBuf(fd, dst, len, tracing());
                if (r <= 0) return r;
                dst += len;
                owed -= len;
                continue;
            }
            r = recvBuf(fd, buffer.data, len, tracing());
            if (r <= 0) return r;
            buffer.length = len;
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
        if (take == BUFIO_DATA_SIZE - loc && left > take && !tracing()) {
            // These bytes complete a frame and more follow, so the full frame
            // would leave with the next pass anyway: it leaves now, its
            // length, what was gathered and the caller's bytes in one send,
            // and a large write is never copied into the frame first. The
            // bytes on the wire are those of the gathered frame.
            int r = send_frame(src, take);
            if (r < 0) return r;
            loc = 0;
            buffer.length = 0;
            src += take;
            left -= take;
            continue;
        }
        memcpy(buffer.data + loc, src, static_cast<size_t>(take));
        src += take;
        loc += take;
        buffer.length += take;
        left -= take;
    }
    return count;
}

int _BufIO::send_frame(const char* tail, int tailLength) {
    if (fd < 0) return -1;
    uint32_t netlen = htonl(static_cast<uint32_t>(loc + tailLength));
    iovec iov[3];
    int n = 0;
    iov[n++] = iovec{&netlen, 4};
    if (loc > 0) iov[n++] = iovec{buffer.data, static_cast<size_t>(loc)};
    iov[n++] = iovec{const_cast<char*>(tail), static_cast<size_t>(tailLength)};
    int r = sendAllv(fd, iov, n);
    if (r < 0) {
        fprintf(stderr, "BufIO::send_frame: send returned %d, errno = %d\n", r, errno);
        return r;
    }
    return r;
}

int _BufIO::flush() {
    int r = 0;
    if (mode == 2 && buffer.length != 0 && send_iobuf(buffer) < 0) r = -1;
    loc = 0;
    buffer.length = 0;
    return r;
}

int _BufIO::writeAndFlush(const void* in, int count) {
    if (count < 0) return -1;
    switchMode(2);
    // What fits in the frame being gathered is cheaper copied than gathered
    // by the kernel from pieces.
    if (tracing() || fd < 0 || count <= BUFIO_DATA_SIZE - loc) {
        if (write(in, count) < 0 || flush() < 0) return -1;
        return count;
    }
    // Frames of up to 32764 bytes: the gathered ones first, filled up from
    // the caller's bytes, then the caller's bytes alone. Each frame takes
    // its length and one or two pieces.
    constexpr int kFramesPerSend = 64;
    uint32_t lengths[kFramesPerSend];
    iovec iov[3 * kFramesPerSend];
    const char* src = static_cast<const char*>(in);
    int left = count;
    while (loc > 0 || left > 0) {
        int frames = 0, n = 0;
        while (frames < kFramesPerSend && (loc > 0 || left > 0)) {
            int take = BUFIO_DATA_SIZE - loc;
            if (take > left) take = left;
            lengths[frames] = htonl(static_cast<uint32_t>(loc + take));
            iov[n++] = iovec{&lengths[frames], 4};
            if (loc > 0) iov[n++] = iovec{buffer.data, static_cast<size_t>(loc)};
            if (take > 0) iov[n++] = iovec{const_cast<char*>(src), static_cast<size_t>(take)};
            ++frames;
            src += take;
            left -= take;
            loc = 0;
            buffer.length = 0;
        }
        if (sendAllv(fd, iov, n) < 0) {
            fprintf(stderr, "BufIO::writeAndFlush: send failed, errno = %d\n", errno);
            return -1;
        }
    }
    return count;
}
