#include "vadodbwatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

VadoDbChanges::~VadoDbChanges() { close(); }

bool VadoDbChanges::watch(const char* dir) {
    if (dir == nullptr) return false;
    if (fd_ < 0) fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    // A commit writes the write-ahead log or the file itself; a checkpoint
    // or a rollback journal closes or replaces them.
    wd_ = inotify_add_watch(fd_, dir, IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    if (wd_ < 0) {
        close();
        return false;
    }
    return true;
}

void VadoDbChanges::unwatch() {
    if (fd_ >= 0 && wd_ >= 0) inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    drain();
}

void VadoDbChanges::drain() {
    if (fd_ < 0) return;
    alignas(struct inotify_event) char buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
}

bool VadoDbChanges::wait(unsigned ms) {
    if (fd_ < 0) {
        struct timeval tv;
        tv.tv_sec = ms / 1000;
        tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        select(0, nullptr, nullptr, nullptr, &tv);
        return false;
    }
    struct pollfd p = {fd_, POLLIN, 0};
    int n = poll(&p, 1, ms > 2147483647u ? 2147483647 : static_cast<int>(ms));
    return n > 0 && (p.revents & POLLIN) != 0;
}

void VadoDbChanges::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    wd_ = -1;
}
