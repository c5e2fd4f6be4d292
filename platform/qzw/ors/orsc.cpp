// The registration cache (orsc.h).
#include "orsc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The line's nine fields and its end: the same entry whatever its status
// and time say.
std::string keyOf(const std::string& line) { return line.size() > 10 ? line.substr(10) : std::string(); }

std::string lineOf(const QZsOrsEntry& e) {
    char t[16];
    std::snprintf(t, sizeof t, "%08lx", static_cast<unsigned long>(e.time));
    return std::string(e.live ? "0:" : "1:") + t + ":" + e.objectClass + ":" + e.objectInstance + ":" + e.operations +
           ":" + e.stack + ":" + e.qos + ":" + e.agent + ":" + e.password + ":" + e.targetHost + ":" + e.hostName +
           ":\n";
}

}  // namespace

ORSc::ORSc() = default;
ORSc::~ORSc() = default;

std::string ORSc::StampPath(const std::string& path) { return ORSflushStamp::PathOf(path); }

void ORSc::SetDatabase(const std::string& path) {
    if (path == path_) return;
    path_ = path.empty() ? std::string(QZS_ORS_FILE) : path;
    forget();
    stamp_.SetDatabase(path_);
}

int ORSc::Create(size_t s1, size_t s2, size_t s3, size_t s4) {
    limit_ = s1 + s2 + s3 + s4;
    made_ = limit_ > 0;
    forget();
    return made_ ? 1 : 0;
}

bool ORSc::settled(const Identity& id) {
    // A file's time stamp moves with the kernel's clock tick: two changes
    // within one can leave the same size and time. A file changed within
    // the last two seconds is read again at the next lookup.
    if (!id.known) return true;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - id.mtime.tv_sec >= 2;
}

void ORSc::forget() {
    held_.clear();
    bytes_ = 0;
    valid_ = false;
    settled_ = false;
    overflow_ = false;
    identity_ = Identity();
}

bool ORSc::identityOf(const std::string& path, Identity* id) {
    *id = Identity::of(path);
    return id->known;
}

void ORSc::Flush() {
    forget();
    // A process that may not write the directory forgets its own cache
    // alone.
    (void)stamp_.Write();
}

bool ORSc::readFile(std::vector<Held>* out, Identity* id, size_t* bytes) {
    out->clear();
    *bytes = 0;
    // The identity before the read: a change made while it reads leaves
    // another one, and the next lookup reads again.
    if (!identityOf(path_, id)) {
        // No database yet: no registration.
        return errno == ENOENT;
    }
    QZsOrsFile f;
    if (QZsOrsRead(path_.c_str(), &f) != 0) return false;
    reads_++;
    for (QZsOrsEntry& e : f.entries) {
        if (!e.live) continue;
        Held h;
        h.line = lineOf(e);
        *bytes += h.line.size();
        h.entry = std::move(e);
        out->push_back(std::move(h));
    }
    return true;
}

bool ORSc::current(std::vector<Held>* once, const std::vector<Held>** use) {
    if (stamp_.Changed()) forget();
    Identity now;
    identityOf(path_, &now);
    const bool same = now == identity_;
    if (made_ && same && valid_ && settled_) {
        *use = &held_;
        return true;
    }
    std::vector<Held> list;
    Identity id;
    size_t bytes = 0;
    if (!readFile(&list, &id, &bytes)) return false;
    if (made_ && bytes <= limit_) {
        held_ = std::move(list);
        bytes_ = bytes;
        identity_ = id;
        valid_ = true;
        overflow_ = false;
        settled_ = settled(id);
        *use = &held_;
        return true;
    }
    if (made_) {
        // Over the bound: nothing is held, the file answers each lookup.
        forget();
        overflow_ = true;
    }
    *once = std::move(list);
    *use = once;
    return true;
}

int ORSc::FindInstance(const std::string& instance, QZsOrsEntry* out) {
    std::vector<Held> once;
    const std::vector<Held>* use = nullptr;
    if (!current(&once, &use)) return -1;
    for (const Held& h : *use)
        if (h.entry.objectInstance == instance) {
            if (out) *out = h.entry;
            return 1;
        }
    return 0;
}

int ORSc::FindObject(const std::string& objectClass, const std::string& instance, QZsOrsEntry* out) {
    std::vector<Held> once;
    const std::vector<Held>* use = nullptr;
    if (!current(&once, &use)) return -1;
    for (const Held& h : *use)
        if (h.entry.objectClass == objectClass && (h.entry.objectInstance == instance || h.entry.objectInstance == "*")) {
            if (out) *out = h.entry;
            return 1;
        }
    return 0;
}

bool ORSc::Holds(const std::string& line) const {
    const std::string key = keyOf(line);
    for (const Held& h : held_)
        if (keyOf(h.line) == key) return true;
    return false;
}

void ORSc::followOwnChange(off_t delta) {
    Identity now;
    if (valid_ && identityOf(path_, &now) && identity_.known && now.dev == identity_.dev && now.ino == identity_.ino &&
        now.size == identity_.size + delta) {
        identity_ = now;
        // Another change in the same tick of the clock would not show.
        settled_ = settled(now);
        return;
    }
    // Someone else changed it as well: read at the next lookup.
    forget();
}

void ORSc::AddedFileEntry(const std::string& line) {
    if (!made_ || !valid_) return;
    QZsOrsEntry e;
    if (!QZsOrsParseLine(line, &e) || !e.live) return;
    if (bytes_ + line.size() > limit_) {
        // Past its bound the cache holds nothing rather than grow: the file
        // stays the truth.
        forget();
        overflow_ = true;
        return;
    }
    Held h;
    h.line = line.back() == '\n' ? line : line + "\n";
    h.entry = std::move(e);
    bytes_ += h.line.size();
    const off_t grown = static_cast<off_t>(h.line.size());
    held_.push_back(std::move(h));
    followOwnChange(grown);
}

void ORSc::DeletedFileEntry(const std::string& line) {
    if (!made_ || !valid_ || line.empty()) return;
    const std::string key = keyOf(line.back() == '\n' ? line : line + "\n");
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (keyOf(it->line) != key) continue;
        bytes_ -= it->line.size();
        held_.erase(it);
        // A deletion rewrites the line's status and time in place.
        followOwnChange(0);
        return;
    }
    forget();
}
