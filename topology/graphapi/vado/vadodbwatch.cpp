#include "vadodbwatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

VadoDbChanges::~VadoDbChanges() { close(); }

bool VadoDbChanges::watch(const char* dir) {
    close();
    if (dir == nullptr) return false;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    // A commit writes the write-ahead log or the file itself; a checkpoint
    // or a rollback journal closes or replaces them.
    if (inotify_add_watch(fd_, dir, IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
        close();
        return false;
    }
    return true;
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
}
