/*
 * Sets up a program's UNIX listening socket, hands out its connections and reads one short message
 * from each into urcvmsg. setupudsock has to succeed first, because acceptOne and close act only
 * on the descriptor it stores. The bind doubles as the check for a running copy: if the address is
 * taken, a trial connect tells a live listener from a leftover file.
 */
#include "om_notify.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool fillAddress(const std::string& path, sockaddr_un* a) {
    memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    // The terminating null is copied too, so a path that exactly fills sun_path is refused.
    if (path.size() >= sizeof a->sun_path) return false;
    memcpy(a->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Whether a program listens at path now.
bool someoneListens(const std::string& path) {
    sockaddr_un a;
    if (!fillAddress(path, &a)) return false;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    // A socket file outlives its process, so its presence proves nothing; a connection succeeds
    // only if something is listening.
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

}  // namespace

int OmNotifySocket::bindListen(int s) {
    sockaddr_un a;
    if (!fillAddress(path_, &a)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // The group may connect, nobody else: the mode is set as the file is made.
    mode_t old = umask(0117);
    int rc = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The mask belongs to the whole process, so it is put back at once. With 0117 a mode of 0777
    // becomes 0660.
    umask(old);
    return rc;
}

int OmNotifySocket::setupudsock(const std::string& path) {
    const char* prog = trace_.program().c_str();
    path_ = path;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        trace_.tracef("%s: error on unix socket call : %s\n", prog, strerror(errno));
        return -1;
    }
    int rc = bindListen(s);
    if (rc != 0 && errno == EADDRINUSE) {
        struct stat st;
        if (someoneListens(path_)) {
            trace_.errorf("%1$s: error on unix socket bind call : %2$s\n", prog, strerror(EADDRINUSE));
            trace_.errorf("%1$s: program is already running\n", prog);
            ::close(s);
            return -1;
        }
        // Left by a copy that did not end through its termination (killed):
        // only a socket file is removed, never whatever else sits there.
        if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            trace_.tracef("%s: removing the stale socket file (%s)\n", prog, path_.c_str());
            unlink(path_.c_str());
            rc = bindListen(s);
        } else {
            // lstat may have changed errno; the message below should name the bind's error.
            errno = EADDRINUSE;
        }
    }
    if (rc != 0) {
        trace_.errorf("%1$s: error on unix socket bind call : %2$s\n", prog, strerror(errno));
        ::close(s);
        return -1;
    }
    if (struct group* g = getgrnam("qz")) {
        // A uid of -1 leaves the owner as it is.
        if (chown(path_.c_str(), static_cast<uid_t>(-1), g->gr_gid) != 0) { /* stays the caller's group */ }
    }
    chmod(path_.c_str(), 0660);
    if (listen(s, 5) != 0) {
        trace_.tracef("%s: error on unix socket listen call : %s\n", prog, strerror(errno));
        trace_.errorf("%1$s: error on unix socket listen call : %2$s\n", prog, strerror(errno));
        ::close(s);
        // Removed here because close() does nothing while fd_ is unset.
        unlink(path_.c_str());
        return -1;
    }
    // Stored only when all has succeeded. After a refused start fd_ stays -1, so the destructor
    // does not unlink a file that belongs to the running copy.
    fd_ = s;
    return 0;
}

int OmNotifySocket::acceptOne() {
    if (fd_ < 0) return -1;
    int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // An empty queue or an interrupted call is an ordinary end of accepting and is not traced.
    if (c < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        trace_.tracef("%s: error on unix socket accept call : %s\n", trace_.program().c_str(), strerror(errno));
    return c;
}

int OmNotifySocket::readudsock(int conn) {
    char buf[51];
    ssize_t n = read(conn, buf, 50);
    // Nothing to read yet is treated like a closed connection: "nodata" and 0.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) n = 0;
    if (n < 0) {
        // Any local user can cause this: it is traced and the program goes on.
        trace_.tracef("%s: error on unix socket read call : %s\n", trace_.program().c_str(), strerror(errno));
        return -1;
    }
    if (n == 0) {
        urcvmsg = "nodata";
        return 0;
    }
    // read adds no terminator, so the byte count sets the length.
    urcvmsg.assign(buf, static_cast<size_t>(n));
    trace_.starLine();
    trace_.dateLine();
    trace_.tracef("%s: data received on unix socket read call : (%s)\n", trace_.program().c_str(), urcvmsg.c_str());
    trace_.starLine();
    return static_cast<int>(n);
}

void OmNotifySocket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second call, such as the destructor's, do nothing.
        fd_ = -1;
        unlink(path_.c_str());
    }
}
