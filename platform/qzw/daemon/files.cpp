// The daemon skeleton's log and pid files, opened without following links.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "daemon_private.h"
#include "qzfdio.h"
#include "qzsafefile.h"

namespace qzd {

namespace {

std::string placed(const std::string& name, const char* dir) {
    return name.empty() || name[0] == '/' ? name : std::string(dir) + "/" + name;
}

}  // namespace

void openLogFile() {
    const std::string path = placed(state().desc.logFile, "/usr/QZ/log");
    if (path.empty()) return;
    // What another user put by the log's name is moved aside, and said in
    // the log itself.
    std::string found;
    int fd = QZopenNoFollow(path.c_str(), QZ_SAFE_APPEND, 0644, static_cast<uid_t>(-1), &found);
    if (fd < 0) {
        const int err = errno;
        qzdLog("not logging to %s: %s", path.c_str(), found.empty() ? strerror(err) : found.c_str());
        return;
    }
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
    if (!found.empty()) qzdLog("%s", found.c_str());
}

bool openPidFile() {
    State& s = state();
    const std::string path = placed(s.desc.pidFile, "/usr/QZ/pids");
    if (path.empty()) return true;
    int fd = QZopenNoFollow(path.c_str(), QZ_SAFE_KEEP, 0644);
    if (fd < 0) {
        // Someone else's file or link in the place: left alone, and the
        // daemon runs without one.
        qzdLog("no pid file %s: %s", path.c_str(), strerror(errno));
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) < 0) {
        qzdLog("another %s holds %s", s.desc.name.c_str(), path.c_str());
        close(fd);
        return false;
    }
    char text[32];
    int n = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(getpid()));
    if (ftruncate(fd, 0) != 0 || !QZpwriteFull(fd, text, size_t(n), 0))
        qzdLog("cannot write %s: %s", path.c_str(), strerror(errno));
    s.pidFd = fd;
    s.pidPath = path;
    return true;
}

void removePidFile() {
    State& s = state();
    if (s.pidFd < 0) return;
    // Still holding the lock, so no other daemon of the name has written it.
    unlink(s.pidPath.c_str());
    close(s.pidFd);
    s.pidFd = -1;
}

}  // namespace qzd
