// Whole transfers through a pipe, where the system hands over at most a
// pipe's capacity at a time and a signal can interrupt either side; and
// whole writes at a file's offset, where a nearly full disk takes part of a
// write and then none.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include "qzfdio.h"

// While `on`: each pwrite(2) takes at most `most` bytes of what it is
// given, and `room` bytes in all, after which it fails with ENOSPC; the
// first `interrupted` calls fail with EINTR, and a call with `nothing` set
// takes no byte at all (returns 0).
namespace disk {
bool on = false;
size_t most = 0, room = 0;
int interrupted = 0;
bool nothing = false;
}  // namespace disk
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
    static auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pwrite"));
    if (!disk::on) return real(fd, bytes, count, at);
    if (disk::interrupted > 0) {
        --disk::interrupted;
        errno = EINTR;
        return -1;
    }
    if (disk::nothing) return 0;
    if (disk::room == 0) {
        errno = ENOSPC;
        return -1;
    }
    size_t take = count < disk::most ? count : disk::most;
    if (take > disk::room) take = disk::room;
    const ssize_t rc = real(fd, bytes, take, at);
    if (rc > 0) disk::room -= static_cast<size_t>(rc);
    return rc;
}

namespace {

void noop(int) {}

class FdIo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds_), 0);
        // Interrupt the blocked call instead of restarting it, so that the
        // EINTR path is taken.
        struct sigaction sa = {};
        sa.sa_handler = noop;
        ASSERT_EQ(sigaction(SIGUSR1, &sa, &old_), 0);
    }
    void TearDown() override {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
        sigaction(SIGUSR1, &old_, nullptr);
    }
    void closeEnd(int i) {
        close(fds_[i]);
        fds_[i] = -1;
    }
    int fds_[2] = {-1, -1};
    struct sigaction old_ = {};
};

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

TEST_F(FdIo, MoreThanAPipeHoldsArrivesWholeDespiteSignals) {
    const std::string sent = pattern(4 * 65536 + 123);
    std::string received(sent.size(), '\0');
    const pthread_t writerThread = pthread_self();
    bool readOk = false;
    std::thread reader([&] {
        // Small reads, with a signal at the writer while it waits for room.
        size_t got = 0;
        while (got < received.size()) {
            const size_t chunk = std::min<size_t>(1000, received.size() - got);
            if (!QZreadFull(fds_[0], &received[got], chunk)) return;
            got += chunk;
            if (got % 50000 < 1000) pthread_kill(writerThread, SIGUSR1);
        }
        readOk = true;
    });
    EXPECT_TRUE(QZwriteFull(fds_[1], sent.data(), sent.size()));
    reader.join();
    EXPECT_TRUE(readOk);
    EXPECT_EQ(received, sent);
}

TEST_F(FdIo, EndOfFileBeforeTheCountIsAFailure) {
    ASSERT_TRUE(QZwriteFull(fds_[1], "abc", 3));
    closeEnd(1);
    char buf[8];
    EXPECT_FALSE(QZreadFull(fds_[0], buf, sizeof buf));
}

TEST_F(FdIo, ErrorsAreFailures) {
    closeEnd(0);
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(QZwriteFull(fds_[1], "abc", 3));   // EPIPE
    char buf[4];
    EXPECT_FALSE(QZreadFull(-1, buf, sizeof buf));
    EXPECT_TRUE(QZwriteFull(fds_[1], "", 0));        // nothing to do, nothing tried
}

// A write at an offset that the file takes in parts goes on where each
// part stopped, to its offset, and leaves the descriptor's own offset; one
// that the disk cuts short and then refuses, or that takes nothing, fails
// with ENOSPC whatever errno held before.
TEST(FdPwrite, ShortCountsGoOnAndADiskThatTakesNoMoreIsAFullDisk) {
    struct Row {
        const char* what;
        size_t most, room;
        int interrupted;
        bool nothing;
        bool whole;  // all written
    };
    const Row rows[] = {
        {"in parts of 1000 bytes, with room", 1000, 1 << 20, 0, false, true},
        {"in parts, interrupted twice first", 777, 1 << 20, 2, false, true},
        {"cut short by the last room, then refused", 1000, 2500, 0, false, false},
        {"one write that took all the room left", 1 << 20, 4000, 0, false, false},
        {"a write that takes nothing", 1 << 20, 1 << 20, 0, true, false},
    };
    const std::string sent = pattern(5000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char path[] = "/tmp/fdpwrite-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        unlink(path);
        ASSERT_EQ(3, write(fd, "abc", 3));
        disk::most = row.most;
        disk::room = row.room;
        disk::interrupted = row.interrupted;
        disk::nothing = row.nothing;
        errno = 0;
        disk::on = true;
        const bool ok = QZpwriteFull(fd, sent.data(), sent.size(), 100);
        const int e = errno;
        disk::on = false;
        EXPECT_EQ(row.whole, ok);
        if (!row.whole) {
            EXPECT_EQ(ENOSPC, e) << strerror(e);
        }
        EXPECT_EQ(3, lseek(fd, 0, SEEK_CUR));
        std::string file(100 + sent.size(), '\0');
        const ssize_t n = pread(fd, &file[0], file.size(), 0);
        if (row.whole) {
            EXPECT_EQ(static_cast<ssize_t>(file.size()), n);
            EXPECT_EQ(sent, file.substr(100));
        } else if (n > 100) {
            // What the disk took is the beginning, in its place.
            EXPECT_EQ(sent.substr(0, static_cast<size_t>(n) - 100), file.substr(100, static_cast<size_t>(n) - 100));
        }
        close(fd);
    }
}

}  // namespace
