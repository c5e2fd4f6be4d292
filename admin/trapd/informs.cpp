#include "informs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>

#include "qzsafefile.h"

namespace {

const char kFile[] = "trapd.informs";
const char kNew[] = "trapd.informs.new";

// One frame: a mark, the time (ms), address, port, request id (host order
// but for the address and port, kept as received), the community's length
// and the community. A regular file takes a write whole unless it fails.
constexpr char kMark = 'I';
constexpr size_t kFixed = 1 + 8 + 4 + 2 + 4 + 1;

std::string frame(const InformKey& k, int64_t at) {
    std::string f(1, kMark);
    f.append(reinterpret_cast<const char*>(&at), 8);
    f.append(reinterpret_cast<const char*>(&k.address), 4);
    f.append(reinterpret_cast<const char*>(&k.port), 2);
    f.append(reinterpret_cast<const char*>(&k.requestId), 4);
    const size_t n = k.community.size() < 255 ? k.community.size() : 255;
    f += char(uint8_t(n));
    f.append(k.community, 0, n);
    return f;
}

bool writeAll(int fd, const std::string& bytes) {
    return write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

// A file of ours: regular, one link, trapd's owner, nobody else may read it.
bool ours(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

bool InformKey::operator<(const InformKey& o) const {
    return std::tie(address, port, requestId, community) < std::tie(o.address, o.port, o.requestId, o.community);
}

InformMemory::~InformMemory() {
    if (fd_ >= 0) close(fd_);
    if (dir_ >= 0) close(dir_);
}

void InformMemory::keep(const InformKey& key, int64_t at) {
    order_.push_back({key, at});
    taken_[key] = at;
    while (order_.size() > maxEntries_) {
        auto it = taken_.find(order_.front().key);
        if (it != taken_.end() && it->second == order_.front().at) taken_.erase(it);
        order_.pop_front();
    }
}

void InformMemory::expire(int64_t nowMs) {
    while (!order_.empty() && order_.front().at + windowMs_ < nowMs) {
        auto it = taken_.find(order_.front().key);
        if (it != taken_.end() && it->second == order_.front().at) taken_.erase(it);
        order_.pop_front();
    }
}

bool InformMemory::seen(const InformKey& key, int64_t nowMs) {
    expire(nowMs);
    auto it = taken_.find(key);
    // A time ahead of now is of a clock set back: it proves nothing.
    return it != taken_.end() && it->second <= nowMs;
}

// What memory holds, written to a new file that then takes the file's place:
// the file never holds a torn frame but at its end.
bool InformMemory::rewrite(std::string* why) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (unlinkat(dir_, kNew, 0) != 0 && errno != ENOENT) {
        *why = std::string(kNew) + ": " + strerror(errno);
        return false;
    }
    // Made afresh: a link or file that appears in between is refused.
    int fd = openat(dir_, kNew, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    std::string all;
    for (const Entry& e : order_) all += frame(e.key, e.at);
    ok = ok && writeAll(fd, all) && renameat(dir_, kNew, dir_, kFile) == 0;
    if (!ok) {
        *why = std::string(kNew) + ": " + strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    fd_ = fd;
    inFile_ = order_.size();
    return true;
}

bool InformMemory::open(const std::string& dir, int64_t nowMs, std::string* why) {
    dir_ = QZopenDirNoFollow(dir.c_str(), true, 0755);
    if (dir_ < 0) {
        *why = dir + ": " + strerror(errno);
        return false;
    }
    int fd = openat(dir_, kFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        *why = dir + "/" + kFile + ": " + strerror(errno);
        return false;
    }
    if (fd >= 0 && !ours(fd)) {
        close(fd);
        *why = dir + "/" + kFile + ": not a file of trapd's own";
        return false;
    }
    if (fd >= 0) {
        // At most what the bound allows is kept; a longer file (of a larger
        // bound before) costs its read only.
        std::string buf;
        char chunk[1 << 16];
        size_t at = 0;
        bool done = false;
        while (!done) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) buf.append(chunk, size_t(n));
            for (;;) {
                if (buf.size() - at < kFixed) break;
                if (buf[at] != kMark) {
                    done = true;
                    break;
                }
                const size_t clen = uint8_t(buf[at + kFixed - 1]);
                if (buf.size() - at < kFixed + clen) break;
                InformKey k;
                int64_t when;
                std::memcpy(&when, buf.data() + at + 1, 8);
                std::memcpy(&k.address, buf.data() + at + 9, 4);
                std::memcpy(&k.port, buf.data() + at + 13, 2);
                std::memcpy(&k.requestId, buf.data() + at + 15, 4);
                k.community = buf.substr(at + kFixed, clen);
                // Only what is still within the window, and not of a clock
                // set back since.
                if (when + windowMs_ >= nowMs && when <= nowMs) keep(k, when);
                at += kFixed + clen;
            }
            if (n <= 0) break;
            buf.erase(0, at);
            at = 0;
        }
        close(fd);
    }
    if (!rewrite(why)) {
        *why = dir + "/" + *why;
        close(dir_);
        dir_ = -1;
        return false;
    }
    return true;
}

void InformMemory::remember(const InformKey& key, int64_t nowMs, std::string* why) {
    expire(nowMs);
    keep(key, nowMs);
    if (fd_ < 0 || writeFailed_) return;
    // The file is written again from memory once it holds twice the bound:
    // it never grows past that.
    if (inFile_ + 1 > 2 * maxEntries_) {
        if (!rewrite(why)) writeFailed_ = true;
        return;
    }
    if (!writeAll(fd_, frame(key, nowMs))) {
        *why = std::string(kFile) + ": " + strerror(errno);
        writeFailed_ = true;
        return;
    }
    ++inFile_;
}
