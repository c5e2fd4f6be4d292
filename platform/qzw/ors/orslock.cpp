// The database lock (orslock.h).
#include "orslock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

OrsLock::~OrsLock() { Close(); }

bool OrsLock::Open(const std::string& path) {
    Close();
    // Never through a link: root opens it.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640);
    return fd_ >= 0;
}

bool OrsLock::OpenExisting(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0;
}

void OrsLock::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    shared_ = exclusive_ = 0;
}

bool OrsLock::set(short type, bool wait) {
    if (fd_ < 0) return false;
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool OrsLock::take(bool exclusive, bool wait) {
    int& held = exclusive ? exclusive_ : shared_;
    // Any hold of this object covers a shared one; only an exclusive one
    // covers an exclusive one.
    if (exclusive_ || (!exclusive && shared_)) {
        held++;
        return true;
    }
    if (!set(exclusive ? F_WRLCK : F_RDLCK, wait)) return false;
    held = 1;
    return true;
}

bool OrsLock::Shared() { return take(false, true); }
bool OrsLock::Exclusive() { return take(true, true); }
bool OrsLock::TryExclusive() { return take(true, false); }

void OrsLock::ReleaseShared() {
    if (shared_ == 0) return;
    if (--shared_ == 0 && exclusive_ == 0) set(F_UNLCK, false);
}

void OrsLock::ReleaseExclusive() {
    if (exclusive_ == 0) return;
    if (--exclusive_ == 0) set(shared_ ? F_RDLCK : F_UNLCK, false);
}
