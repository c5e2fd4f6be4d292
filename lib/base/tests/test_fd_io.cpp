// Whole transfers through a pipe, where the system hands over at most a
// pipe's capacity at a time and a signal can interrupt either side.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include "qzfdio.h"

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

}  // namespace
