#include "store_watch.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace {

// What replaces, removes or renames an entry, or changes a file.
const uint32_t kEntry = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY;
// What ends a watch: the folder itself gone, moved or unmounted.
const uint32_t kEnds = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

StoreWatch::~StoreWatch() { stop(); }

void StoreWatch::stop() {
    if (fd >= 0) close(fd);
    fd = -1;
    watched.clear();
}

bool StoreWatch::watch(const std::vector<std::string>& paths) {
    stop();
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    for (const std::string& path : paths) {
        if (path.empty() || path[0] != '/') {
            stop();
            return false;
        }
        // Each folder on the way, by the path as it is written (a folder
        // reached through a link is watched where the link leads; the link's
        // own entry is watched in the folder above).
        for (size_t at = 0; at != std::string::npos;) {
            size_t next = path.find('/', at + 1);
            const std::string folder = at == 0 ? "/" : path.substr(0, at);
            const std::string entry = path.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            if (!entry.empty()) {
                int wd = inotify_add_watch(fd, folder.c_str(), kEntry | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
                if (wd < 0) {
                    stop();
                    return false;
                }
                watched.push_back({wd, entry});
            }
            at = next;
        }
    }
    return true;
}

uint64_t StoreWatch::changes() {
    if (fd < 0) return 0;
    alignas(struct inotify_event) char buf[4096];
    bool changed = false;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
            stop();
            return 0;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            if (e->mask & kEnds) {
                stop();
                return 0;
            }
            // Notes lost while nobody read them (writes with no get between
            // them): any of them may have been a change.
            if (e->mask & IN_Q_OVERFLOW) changed = true;
            const char* name = e->len ? e->name : "";
            for (const Watched& w : watched)
                if (w.wd == e->wd && w.name == name) changed = true;
        }
    }
    if (changed) ++count;
    return count;
}
