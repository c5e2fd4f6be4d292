// Owner of one open descriptor: it is closed when the owner goes out of
// scope, so every return path of a function closes what the function opened
// without a close(2) on each of them. The owner's errno is left as it was,
// so a failure's errno survives the clean-up.
#pragma once

#include <unistd.h>

#include <cerrno>

class QZfd {
public:
    QZfd() = default;
    explicit QZfd(int fd) : fd_(fd) {}
    QZfd(QZfd&& other) noexcept : fd_(other.release()) {}
    QZfd& operator=(QZfd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    QZfd(const QZfd&) = delete;
    QZfd& operator=(const QZfd&) = delete;
    ~QZfd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Hands the descriptor over (to fdopen, say); the owner then holds none.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes what is held (keeping errno) and takes fd instead.
    void reset(int fd = -1) {
        if (fd_ >= 0 && fd_ != fd) {
            int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }
    // Closes now and returns close(2)'s result: where data was written, a
    // failure may first show here. 0 when nothing is held.
    int close() {
        int fd = release();
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int fd_ = -1;
};
