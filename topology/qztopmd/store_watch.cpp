#include "store_watch.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace {

// What replaces, removes or renames an entry of a folder on the way; what
// changes a watched file itself. Other files beside them (the object
// database's, the store's other files) queue nothing.
const uint32_t kReplaced = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
const uint32_t kChanged = IN_MODIFY | IN_ATTRIB;
// What ends a watch: the folder or file itself gone, moved or unmounted.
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
    paths_ = paths;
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
                int wd = inotify_add_watch(fd, folder.c_str(),
                                           kReplaced | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD);
                if (wd < 0) {
                    stop();
                    return false;
                }
                watched.push_back({wd, entry});
            }
            at = next;
        }
        // The file itself, for its contents and stamps: its notes carry no
        // name. A file put in its place is another one, watched anew then.
        int wd = inotify_add_watch(fd, path.c_str(), kChanged | IN_DELETE_SELF | IN_MOVE_SELF | IN_MASK_ADD);
        if (wd < 0) {
            stop();
            return false;
        }
        watched.push_back({wd, ""});
    }
    return true;
}

uint64_t StoreWatch::changes() {
    if (fd < 0) return 0;
    alignas(struct inotify_event) char buf[4096];
    bool changed = false, rewatch = false;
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
            // Notes lost while nobody read them (writes with no get between
            // them): any of them may have been a change.
            if (e->mask & IN_Q_OVERFLOW) changed = true;
            const char* name = e->len ? e->name : "";
            bool ours = false;
            for (const Watched& w : watched)
                if (w.wd == e->wd && w.name == name) ours = true;
            if (ours) changed = true;
            // A watched name now stands for another folder or file (or for
            // none), or a watched one went: everything is watched anew.
            if ((e->mask & kEnds) || (ours && (e->mask & kReplaced))) rewatch = true;
        }
    }
    if (rewatch) {
        changed = true;
        const std::vector<std::string> paths = paths_;
        if (!watch(paths)) return 0;
    }
    if (changed) ++count;
    return count;
}
