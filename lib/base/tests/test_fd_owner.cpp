// The descriptor owner closes exactly once, on every way out of its scope,
// and never disturbs the errno a failure left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "qzfd.h"

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int openNull() {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

// A function that leaves early: the owner closes on that path too.
bool readsNothing(int* seen) {
    QZfd fd(openNull());
    *seen = fd.get();
    char c;
    if (read(fd.get(), &c, 1) == 0) return false;
    return true;
}

TEST(FdOwner, ClosesOnEveryWayOut) {
    int seen = -1;
    EXPECT_FALSE(readsNothing(&seen));
    EXPECT_FALSE(isOpen(seen));

    int thrown = -1;
    try {
        QZfd fd(openNull());
        thrown = fd.get();
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(isOpen(thrown));
}

TEST(FdOwner, ReleaseMoveAndResetHandOverWithoutDoubleClose) {
    int raw = openNull();
    {
        QZfd a(raw);
        QZfd b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(raw, b.get());
        QZfd c;
        c = std::move(b);
        EXPECT_EQ(raw, c.get());
        EXPECT_EQ(raw, c.release());
        EXPECT_FALSE(c);
    }
    EXPECT_TRUE(isOpen(raw));  // released: the caller owns it again

    int other = openNull();
    {
        QZfd a(raw);
        a.reset(other);
        EXPECT_FALSE(isOpen(raw));
        EXPECT_TRUE(isOpen(other));
        a.reset(other);  // the same descriptor again is kept, not closed
        EXPECT_TRUE(isOpen(other));
    }
    EXPECT_FALSE(isOpen(other));
}

TEST(FdOwner, ErrnoSurvivesTheCloseAndExplicitCloseReports) {
    {
        QZfd fd(openNull());
        errno = ENOENT;
    }
    EXPECT_EQ(ENOENT, errno);
    {
        QZfd bad(12345);  // not open: close fails with EBADF behind the scenes
        errno = EACCES;
        bad.reset();
        EXPECT_EQ(EACCES, errno);
    }
    QZfd fd(openNull());
    EXPECT_EQ(0, fd.close());
    EXPECT_FALSE(fd);
    EXPECT_EQ(0, fd.close());
    QZfd stale(12345);
    EXPECT_EQ(-1, stale.close());
    EXPECT_EQ(EBADF, errno);
}

}  // namespace
