// Lines of a file that grows (a daemon's log), counted from where the last
// count ended, so that each poll reads only what was appended since. A file
// its daemon turns over is followed, however often it turned over since the
// last count: the one held open is read to its end, wherever it was moved,
// and the kept generations beside it ("<path>.1", "<path>.2", ... as the
// station's kept files name them) are each counted once, a file known by
// its inode, so that none is missed or counted twice. A generation removed
// before any count saw it is lost to the count: a long run counts while it
// writes, not only at its end.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class LineCounter {
public:
    explicit LineCounter(const char* path) : path_(path) {}
    ~LineCounter() {
        if (fd_ >= 0) close(fd_);
    }
    LineCounter(const LineCounter&) = delete;
    LineCounter& operator=(const LineCounter&) = delete;
    LineCounter(LineCounter&& o) noexcept
        : path_(o.path_), fd_(o.fd_), held_(o.held_), offset_(o.offset_), lines_(o.lines_), seen_(std::move(o.seen_)) {
        o.fd_ = -1;
    }
    long count() {
        // The generations older than the one held, oldest first.
        std::map<Inode, off_t> still;
        for (int g = kGenerations; g >= 1; --g) {
            const std::string name = std::string(path_) + "." + std::to_string(g);
            const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st {};
            if (fstat(fd, &st) == 0 && !(fd_ >= 0 && inodeOf(st) == held_)) {
                const Inode key = inodeOf(st);
                auto known = seen_.find(key);
                // An inode taken again by a new file starts again at its start.
                off_t at = known != seen_.end() && known->second <= st.st_size ? known->second : 0;
                readRest(fd, at);
                still[key] = at;
            }
            close(fd);
        }
        seen_.swap(still);
        if (fd_ < 0) openHeld();
        if (fd_ < 0) return lines_;
        readRest(fd_, offset_);
        struct stat now {};
        if (stat(path_, &now) == 0 && inodeOf(now) != held_) {
            // Turned over: what the held one got last was read above; when it
            // shows up as a generation it goes on from there.
            seen_[held_] = offset_;
            close(fd_);
            fd_ = -1;
            openHeld();
            if (fd_ >= 0) readRest(fd_, offset_);
        }
        return lines_;
    }

private:
    static constexpr int kGenerations = 9;
    using Inode = std::pair<dev_t, ino_t>;
    static Inode inodeOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

    void openHeld() {
        fd_ = open(path_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0) return;
        held_ = inodeOf(st);
        auto known = seen_.find(held_);
        offset_ = known != seen_.end() && known->second <= st.st_size ? known->second : 0;
        seen_.erase(held_);
    }
    void readRest(int fd, off_t& offset) {
        char buf[1 << 16];
        ssize_t n;
        while ((n = pread(fd, buf, sizeof buf, offset)) > 0) {
            for (ssize_t i = 0; i < n; ++i) lines_ += buf[i] == '\n';
            offset += n;
        }
    }
    const char* path_;
    int fd_ = -1;
    Inode held_{};
    off_t offset_ = 0;
    long lines_ = 0;
    std::map<Inode, off_t> seen_;  // generations by inode: how far each was read
};

// The lines counted past each `before` once no count has grown for
// `quiet` seconds, or once each has reached its want, the counters watched
// together (one settles while the other does). Five seconds by default: a
// daemon starved of the CPU on a loaded machine may write nothing for a
// second or two and still lose nothing. A run that lost traps at a full
// receive buffer needs its count only to say how many came, and settles
// sooner; a verdict that the count holds back (a fault) takes the default.
struct Settling {
    LineCounter* counter;
    long before, want;
};
constexpr double kSettledQuiet = 5.0;
inline std::vector<long> settledCounts(const std::vector<Settling>& all, double quiet = kSettledQuiet) {
    auto seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    std::vector<long> last;
    for (const Settling& s : all) last.push_back(s.counter->count());
    auto reached = [&] {
        for (size_t i = 0; i < all.size(); ++i)
            if (last[i] - all[i].before < all[i].want) return false;
        return true;
    };
    double since = seconds();
    while (!reached() && seconds() - since < quiet) {
        usleep(100000);
        for (size_t i = 0; i < all.size(); ++i) {
            const long n = all[i].counter->count();
            if (n != last[i]) {
                last[i] = n;
                since = seconds();
            }
        }
    }
    for (size_t i = 0; i < all.size(); ++i) last[i] -= all[i].before;
    return last;
}
inline long settledCount(LineCounter& c, long before, long want, double quiet = kSettledQuiet) {
    return settledCounts({{&c, before, want}}, quiet)[0];
}
