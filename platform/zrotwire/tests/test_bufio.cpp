// Framing over a socketpair: one end framed, the other read or written raw so
// that the bytes on the wire are checked, not only the round trip.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"
#include "zrotbufio.h"

namespace {

class BufIOTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv)); }
    void TearDown() override {
        if (sv[0] >= 0) close(sv[0]);
        if (sv[1] >= 0) close(sv[1]);
        _bufio_trace = 0;
        unsetenv("ZR_BUFIO_TRACE");
    }
    // Writes one raw frame (length as given, then the bytes) on the peer end.
    void rawFrame(int32_t length, const std::string& bytes) {
        uint32_t n = htonl(static_cast<uint32_t>(length));
        ASSERT_EQ(4, write(sv[1], &n, 4));
        if (!bytes.empty()) {
            ASSERT_EQ((ssize_t)bytes.size(), write(sv[1], bytes.data(), bytes.size()));
        }
    }
    // Bytes waiting on the peer end right now, without blocking.
    std::string drainPeer() {
        std::string out;
        char b[65536];
        ssize_t r;
        while ((r = recv(sv[1], b, sizeof b, MSG_DONTWAIT)) > 0) out.append(b, (size_t)r);
        return out;
    }
    int sv[2] = {-1, -1};
};

std::string frameBytes(const std::string& data) {
    uint32_t n = htonl(static_cast<uint32_t>(data.size()));
    return std::string(reinterpret_cast<char*>(&n), 4) + data;
}

TEST_F(BufIOTest, FullBufferLeavesOnlyWhenMoreComesOrOnFlush) {
    _BufIO io(sv[0]);
    std::string full(BUFIO_DATA_SIZE, 'a');
    ASSERT_EQ(BUFIO_DATA_SIZE, io.write(full.data(), (int)full.size()));
    EXPECT_EQ("", drainPeer()) << "a full buffer must wait for the next write or a flush";
    ASSERT_EQ(1, io.write("b", 1));
    EXPECT_EQ(frameBytes(full), drainPeer());
    io.flush();
    EXPECT_EQ(frameBytes("b"), drainPeer());
    io.flush();
    EXPECT_EQ("", drainPeer()) << "an empty buffer is never sent as a zero-length frame";
}

// The frames of gathered bytes followed by data, as the framing must cut them.
std::string framesOf(const std::string& all) {
    std::string out;
    for (size_t at = 0; at < all.size(); at += BUFIO_DATA_SIZE) out += frameBytes(all.substr(at, BUFIO_DATA_SIZE));
    return out;
}

// Large writes leave frames straight from the caller's bytes, and a write
// with its flush leaves them all together; the bytes on the wire must be the
// frames a byte-by-byte gathering would make.
TEST_F(BufIOTest, LargeWritesAndWriteWithFlushCutTheSameFrames) {
    struct Case {
        const char* name;
        size_t gathered, count;
    } cases[] = {
        {"nothing", 0, 0},
        {"one byte", 0, 1},
        {"one full frame", 0, BUFIO_DATA_SIZE},
        {"a frame and one byte", 0, BUFIO_DATA_SIZE + 1},
        {"gathered header, then frames and a rest", 28, 3 * BUFIO_DATA_SIZE + 100},
        {"gathered bytes topped up to exactly one frame", 1000, BUFIO_DATA_SIZE - 1000},
        {"gathered bytes and exactly two frames more", 5, 2 * BUFIO_DATA_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string gathered(c.gathered, 'g'), data;
        for (size_t i = 0; i < c.count; ++i) data += static_cast<char>('a' + i % 26);
        for (int withFlush = 0; withFlush < 2; ++withFlush) {
            _BufIO io(sv[0]);
            ASSERT_EQ(int(c.gathered), io.write(gathered.data(), int(gathered.size())));
            if (withFlush) {
                ASSERT_EQ(int(c.count), io.writeAndFlush(data.data(), int(data.size())));
            } else {
                ASSERT_EQ(int(c.count), io.write(data.data(), int(data.size())));
                ASSERT_EQ(0, io.flush());
            }
            EXPECT_EQ(framesOf(gathered + data), drainPeer()) << (withFlush ? "writeAndFlush" : "write, flush");
        }
    }
}

TEST_F(BufIOTest, ReadGathersAcrossFramesAndPeekStaysInsideOne) {
    rawFrame(6, "abcdef");
    rawFrame(4, "ghij");
    rawFrame(5, "klmno");
    _BufIO io(sv[0]);
    char got[16] = {};
    ASSERT_EQ(10, io.read(got, 10));
    EXPECT_EQ("abcdefghij", std::string(got, 10));
    ASSERT_EQ(2, io.read(got, 2));
    char peeked[8] = {};
    EXPECT_EQ(3, io.peek(peeked, 8)) << "peek never crosses into the next frame";
    EXPECT_EQ("mno", std::string(peeked, 3));
    ASSERT_EQ(3, io.read(got, 3));
    EXPECT_EQ("mno", std::string(got, 3));
}

// Lengths a peer may put on the wire, and what a read of 10 bytes must make of them.
TEST_F(BufIOTest, ReadRefusesBadOrEndedFrames) {
    struct Case {
        const char* what;
        int32_t length;
        std::string bytes;
        bool closeAfter;
        int expected;
    };
    const Case cases[] = {
        {"empty frame", 0, "", false, 0},
        {"length above the frame size", 40000, std::string(100, 'x'), false, -1},
        {"negative length", -5, "", false, -1},
        {"peer ends inside the frame", 100, std::string(50, 'x'), true, 0},
        {"peer ends inside the length", -1, "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.length == -1 && c.closeAfter) {
            ASSERT_EQ(2, write(sv[1], "\0\0", 2));
        } else {
            rawFrame(c.length, c.bytes);
        }
        if (c.closeAfter) {
            close(sv[1]);
            sv[1] = -1;
        }
        _BufIO io(sv[0]);
        char buf[16];
        EXPECT_EQ(c.expected, io.read(buf, 10));
    }
}

TEST_F(BufIOTest, ReadingAfterWritingDropsTheUnflushedBytes) {
    _BufIO io(sv[0]);
    ASSERT_EQ(5, io.write("hello", 5));
    rawFrame(3, "xyz");
    char buf[3];
    ASSERT_EQ(3, io.read(buf, 3));
    EXPECT_EQ("xyz", std::string(buf, 3));
    io.flush();
    EXPECT_EQ("", drainPeer());
}

TEST_F(BufIOTest, DestroyingTheLayerLeavesTheSocketOpen) {
    { _BufIO io(sv[0]); io.write("x", 1); io.flush(); }
    EXPECT_NE(-1, fcntl(sv[0], F_GETFD)) << "the socket belongs to the line, not the layer";
    EXPECT_EQ(frameBytes("x"), drainPeer());
    ASSERT_EQ(1, write(sv[0], "y", 1));
}

// A signal that interrupts a send part-way must not leave the frame half-sent:
// the reader would otherwise take data bytes for the next length.
TEST_F(BufIOTest, InterruptedSendsStillDeliverWholeFrames) {
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    struct sigaction sa {};
    sa.sa_handler = [](int) {};
    sa.sa_flags = 0;  // no SA_RESTART: sends come back short or with EINTR
    struct sigaction old {};
    ASSERT_EQ(0, sigaction(SIGALRM, &sa, &old));
    itimerval tv{{0, 200}, {0, 200}};
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &tv, nullptr));

    const int frames = 40;
    std::vector<std::string> sent;
    for (int i = 0; i < frames; ++i) sent.push_back(std::string(BUFIO_DATA_SIZE, char('A' + i % 26)));
    std::vector<std::string> got;
    std::thread reader([&] {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &block, nullptr);
        _BufIO in(sv[1]);
        std::string buf(BUFIO_DATA_SIZE, '\0');
        for (int i = 0; i < frames; ++i) {
            if (in.read(&buf[0], BUFIO_DATA_SIZE) != BUFIO_DATA_SIZE) break;
            got.push_back(buf);
        }
    });
    {
        _BufIO out(sv[0]);
        for (const std::string& s : sent) ASSERT_EQ((int)s.size(), out.write(s.data(), (int)s.size()));
        out.flush();
    }
    reader.join();
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    ASSERT_EQ(sent.size(), got.size());
    for (int i = 0; i < frames; ++i) EXPECT_TRUE(sent[i] == got[i]) << "frame " << i;
}

// Captures what the layer writes to standard error while fn runs.
template <class Fn>
std::string captureStderr(Fn fn) {
    fflush(stderr);
    char path[] = "/tmp/bufio-stderr.XXXXXX";
    int tmp = mkstemp(path);
    int saved = dup(2);
    dup2(tmp, 2);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out = qztest::readFile(path);
    close(tmp);
    unlink(path);
    return out;
}

TEST_F(BufIOTest, TraceDumpsLengthAndDataInHex) {
    setenv("ZR_BUFIO_TRACE", "", 1);
    std::string data(258, '\0');
    for (int i = 0; i < 258; ++i) data[i] = static_cast<char>(i < 16 ? "Hello, frame!\x01\x02z"[i] : 'q');
    std::string err = captureStderr([&] {
        _BufIO io(sv[0]);
        io.write(data.data(), (int)data.size());
        io.flush();
    });
    std::string header = "bufio.cpp[";
    size_t first = err.find(header);
    ASSERT_NE(std::string::npos, first) << err;
    size_t eol = err.find('\n', first);
    std::string line1 = err.substr(first, eol - first);
    EXPECT_NE(std::string::npos, line1.find("(" + std::to_string(getpid()) + "," + std::to_string(sv[0]) + "), ---------------------- Sending ----"))
        << line1;
    const std::string lengthDump = "0x00000102 \t\t....\n";
    EXPECT_EQ(lengthDump, err.substr(eol + 1, lengthDump.size()));
    EXPECT_NE(std::string::npos, err.find("0x48656c6c 6f2c2066 72616d65 2101027a \t\tHello, frame!..z\n0x71717171"))
        << err;
    EXPECT_NE(std::string::npos, err.find("\n0x7171\t\tqq\n")) << "the last partial group ends the dump";
}

TEST_F(BufIOTest, VetoedStreamDumpsNothing) {
    setenv("ZR_BUFIO_TRACE", "1", 1);
    std::string err = captureStderr([&] {
        _BufIO io(sv[0]);
        io.allowTrace(false);
        io.write("secret", 6);
        io.flush();
        _BufIO other(sv[1]);
        char b[6];
        other.allowTrace(false);
        other.read(b, 6);
    });
    EXPECT_EQ("", err);
}

}  // namespace
