// Listeners whose UNIX path is made anew when it is removed while the daemon
// runs: the directory of each is watched (inotify), so that the loop wakes
// when an entry goes, and before each wait every such path is looked at.
#include <errno.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "daemon_private.h"

namespace qzd {

namespace {

int removals = -1;  // the inotify descriptor, -1 until a path is watched

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void drain(int fd, short) {
    char events[4096];
    while (read(fd, events, sizeof events) > 0) {
    }
}

}  // namespace

void watchForRemoval(const std::string& path) {
    if (removals < 0) {
        removals = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (removals < 0) {
            // Without it the path is still looked at before each wait.
            qzdLog("cannot watch %s for its removal: %s", directoryOf(path).c_str(), strerror(errno));
            return;
        }
        qzdWatch(removals, POLLIN, drain);
    }
    // A directory removed and made again needs its watch again: adding it
    // twice is harmless.
    inotify_add_watch(removals, directoryOf(path).c_str(), IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_ONLYDIR);
}

void remakeRemovedPaths() {
    for (Listening& l : state().listeners) {
        if (!l.setup->remakeRemovedPath || l.unixPath.empty()) continue;
        struct stat st;
        if (lstat(l.unixPath.c_str(), &st) == 0 || errno != ENOENT) {
            l.remakeFailed = false;
            continue;
        }
        const std::string gone = strerror(errno);
        if (listenAnew(l)) {
            qzdLog("%s: %s; listening on it anew", l.unixPath.c_str(), gone.c_str());
            l.remakeFailed = false;
            watchForRemoval(l.unixPath);
        } else if (!l.remakeFailed) {
            // Tried again before each wait; said once.
            qzdLog("%s: %s; cannot listen on it anew: %s", l.unixPath.c_str(), gone.c_str(), strerror(errno));
            l.remakeFailed = true;
        }
    }
}

}  // namespace qzd
