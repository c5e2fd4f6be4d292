#include "qzors_lookup.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "orsf.h"
#include "orslock.h"
#include "orsstamp.h"
#include "qzors.h"

namespace pmd {

namespace {

// What the file held when last read. Its writers only append lines and
// turn a live line's status to deleted in place, so a file that kept its
// inode and did not shrink is brought up to date by reading what was
// appended; the header's checksum is the sum of the live lines' sums (each
// never 0), so when it disagrees with the lines held live, the status byte
// of each is looked at for the deletions since. The sums must then agree,
// or the file is read whole again (anyone else's edit, or a change half
// made). What a sum cannot show (an edit in place that left the header's
// sum as it was, a deletion and additions whose sums cancel exactly) is
// seen when the file is next read whole: at the next lookup after a flush
// stamp was written anywhere, and once a change was taken without a whole
// read, by a whole read started five seconds after the last one. That read
// runs beside the loop (a large file takes a good part of a second to
// read whole, and routing must not wait for it meanwhile): a later lookup
// takes what it found and brings it up to date as it would the file.
constexpr time_t kWholeEvery = 5;
// A file changed less than a second before it was read is looked at again
// at the next lookup, whatever its time stamp says.
struct Line {
    off_t at = 0;
    uint16_t sum = 0;
    bool live = false;
    std::string objectClass, objectInstance, agent, targetHost;
};

struct Seen {
    bool valid = false;
    bool settled = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;  // where the last whole line read ends
    off_t statSize = 0;
    timespec mtime{};
    std::vector<Line> lines;
    std::unordered_map<std::string, std::vector<size_t>> byClass;  // in file order
    uint16_t liveSum = 0;
    time_t wholeAt = 0;       // the last whole read
    bool sinceWhole = false;  // a change taken since without reading whole
    uint64_t wholeSerial = 0; // which whole read this state comes from
};

std::atomic<uint64_t> g_wholeReads{0};

bool same(const Seen& s, const struct stat& st) {
    return s.valid && s.settled && s.dev == st.st_dev && s.ino == st.st_ino && s.statSize == st.st_size &&
           s.mtime.tv_sec == st.st_mtim.tv_sec && s.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// The lines of bytes [from, end) that are whole, added to s; the end of the
// last whole one in *upTo. The byte at offset x of the file is
// base[x - baseAt].
void parseLines(const char* base, off_t baseAt, off_t from, off_t end, Seen* s, off_t* upTo) {
    off_t at = from;
    while (at < end) {
        const char* p = base + (at - baseAt);
        const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - at));
        if (!nl) break;
        off_t next = at + (static_cast<const char*>(nl) - p) + 1;
        std::string text(p, static_cast<size_t>(next - at));
        QZsOrsEntry e;
        if (QZsOrsParseLine(text, &e)) {
            Line l;
            l.at = at;
            l.live = e.live;
            l.sum = ORSf::calc_csum(text);
            l.objectClass = e.objectClass;
            l.objectInstance = e.objectInstance;
            l.agent = e.agent;
            l.targetHost = e.targetHost;
            if (l.live) s->liveSum = static_cast<uint16_t>(s->liveSum + l.sum);
            s->byClass[l.objectClass].push_back(s->lines.size());
            s->lines.push_back(std::move(l));
        }
        at = next;
    }
    *upTo = at;
}

// The header's checksum, or -1 when the file has no header.
long headerSum(const char* map, off_t size, off_t* bodyAt) {
    const void* nl = std::memchr(map, '\n', static_cast<size_t>(size));
    if (!nl) return -1;
    *bodyAt = static_cast<const char*>(nl) - map + 1;
    std::string header(map, static_cast<size_t>(*bodyAt));
    QZsOrsEntry probe;
    // A first line that is an entry: no header was written yet.
    if (QZsOrsParseLine(header, &probe)) {
        *bodyAt = 0;
        return -1;
    }
    if (header.size() < 5 || header[4] != ':') return -1;
    const std::string digits = header.substr(0, 4);
    char* end = nullptr;
    long v = std::strtol(digits.c_str(), &end, 16);
    return *end == '\0' ? v : -1;
}

// Whole bytes [from, end) of the file.
bool readRange(int fd, off_t from, off_t end, std::string* out) {
    out->resize(static_cast<size_t>(end - from));
    size_t got = 0;
    while (got < out->size()) {
        ssize_t n = pread(fd, &(*out)[got], out->size() - got, from + static_cast<off_t>(got));
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Brings s up to date from the file; false when it cannot be read. Lines
// appended since are read alone (the file is mapped only to read it whole
// or to look for deletions), so a large file costs what changed in it.
bool refresh(Seen* s, const struct stat& st) {
    int fd = open(QZS_ORS_FILE, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    OrsLock lock;
    if (lock.OpenExisting(ORSf::LockPath(QZS_ORS_FILE))) lock.Shared();
    struct stat now {};
    bool ok = fstat(fd, &now) == 0 && S_ISREG(now.st_mode);
    const off_t size = ok ? now.st_size : 0;
    // The header, at most a few hundred bytes.
    std::string head;
    if (ok) ok = readRange(fd, 0, size < 512 ? size : 512, &head);
    off_t bodyAt = 0;
    long sum = ok && !head.empty() ? headerSum(head.data(), static_cast<off_t>(head.size()), &bodyAt) : -1;
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    bool incremental =
        ok && s->valid && s->dev == now.st_dev && s->ino == now.st_ino && size >= s->size && sum >= 0;
    const char* map = nullptr;
    auto mapWhole = [&] {
        if (map != nullptr || size == 0) return map != nullptr || size == 0;
        void* m = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
        map = m == MAP_FAILED ? nullptr : static_cast<const char*>(m);
        return map != nullptr;
    };
    if (incremental) {
        std::string tail;
        off_t upTo = s->size;
        incremental = readRange(fd, s->size, size, &tail);
        if (incremental) parseLines(tail.data(), s->size, s->size, size, s, &upTo);
        s->size = upTo;
        // Lines only added: the sum agrees as it is. Otherwise the lines held
        // live are looked at for the ones deleted since.
        if (incremental && s->liveSum != static_cast<uint16_t>(sum)) {
            incremental = mapWhole();
            for (Line& l : s->lines)
                if (incremental && l.live && l.at < size && map[l.at] != '0') {
                    l.live = false;
                    s->liveSum = static_cast<uint16_t>(s->liveSum - l.sum);
                }
        }
        incremental = incremental && s->liveSum == static_cast<uint16_t>(sum);
        s->sinceWhole = s->sinceWhole || incremental;
    }
    if (ok && !incremental) {
        ok = mapWhole();
        Seen fresh;
        off_t upTo = bodyAt;
        if (ok && size > 0) parseLines(map, 0, bodyAt, size, &fresh, &upTo);
        fresh.size = upTo;
        fresh.wholeAt = clock.tv_sec;
        fresh.wholeSerial = ++g_wholeReads;
        *s = std::move(fresh);
    }
    if (map) munmap(const_cast<char*>(map), static_cast<size_t>(size));
    close(fd);
    if (!ok) return false;
    s->dev = now.st_dev;
    s->ino = now.st_ino;
    s->statSize = st.st_size == now.st_size ? st.st_size : now.st_size;
    s->mtime = now.st_mtim;
    s->settled = clock.tv_sec - now.st_mtim.tv_sec > 1;
    s->valid = true;
    return true;
}

// The header's checksum as the file at dev/ino has it now, read through a
// descriptor kept open on that file; -1 when it cannot be read. While the
// file is changing, its time stamp may stay the same across changes in place
// (a deletion keeps the size), so each lookup then looks at the sum, which
// every deletion changes; a lookup that reads the sum while a writer is half
// way through a change is one made before the change, and the next lookup
// sees it.
long keptHeaderSum(dev_t dev, ino_t ino) {
    static int fd = -1;
    static dev_t fdDev = 0;
    static ino_t fdIno = 0;
    if (fd >= 0 && (fdDev != dev || fdIno != ino)) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        fd = open(QZS_ORS_FILE, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return -1;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != dev || st.st_ino != ino) {
            close(fd);
            fd = -1;
            return -1;
        }
        fdDev = dev;
        fdIno = ino;
    }
    char digits[5] = {0};
    if (pread(fd, digits, 5, 0) != 5 || digits[4] != ':') return -1;
    digits[4] = '\0';
    char* end = nullptr;
    long v = std::strtol(digits, &end, 16);
    return end == digits + 4 ? v : -1;
}

// The file as seen, only not settled yet: its sum says whether it changed,
// as it says to a refresh that finds nothing appended.
bool unchangedSinceSeen(Seen* s, const struct stat& st, time_t now) {
    if (!s->valid || s->settled || s->dev != st.st_dev || s->ino != st.st_ino ||
        s->statSize != st.st_size || s->size != st.st_size || s->mtime.tv_sec != st.st_mtim.tv_sec ||
        s->mtime.tv_nsec != st.st_mtim.tv_nsec)
        return false;
    long sum = keptHeaderSum(st.st_dev, st.st_ino);
    if (sum < 0 || static_cast<uint16_t>(sum) != s->liveSum) return false;
    // As a refresh would: a change older than a second is taken as settled.
    s->settled = now - st.st_mtim.tv_sec > 1;
    return true;
}


// The whole read that runs beside the loop, and what it found. The state
// is shared with the reading thread, which may outlive the process's last
// look-up.
struct WholeRead {
    std::atomic<bool> done{false};
    bool ok = false;
    Seen found;
};
std::shared_ptr<WholeRead> g_reading;
uint64_t g_readingOver = 0;  // the whole read the state in hand came from when it started

void startWholeRead(const Seen& seen) {
    auto r = std::make_shared<WholeRead>();
    g_reading = r;
    g_readingOver = seen.wholeSerial;
    try {
        std::thread([r] {
            struct stat st {};
            r->ok = lstat(QZS_ORS_FILE, &st) == 0 && S_ISREG(st.st_mode) && refresh(&r->found, st);
            r->done.store(true, std::memory_order_release);
        }).detach();
    } catch (const std::system_error&) {
        g_reading.reset();  // no thread to be had: the next due lookup tries again
    }
}

// What a finished whole read found takes the place of the state in hand,
// unless that state came from a whole read made since (a flush, a new file).
void takeWholeRead(Seen* seen, time_t now) {
    if (!g_reading || !g_reading->done.load(std::memory_order_acquire)) return;
    std::shared_ptr<WholeRead> r = std::move(g_reading);
    g_reading.reset();
    if (seen->wholeSerial != g_readingOver || !seen->valid) return;
    if (!r->ok) {
        seen->wholeAt = now;  // tried again after as long as a read that succeeded
        return;
    }
    // What it replaces is let go beside the loop too: the lines of a large
    // file take a good while to free.
    std::unique_ptr<Seen> old(new Seen(std::move(*seen)));
    *seen = std::move(r->found);
    try {
        std::thread([old = std::move(old)] {}).detach();
    } catch (const std::system_error&) {
    }
}

}  // namespace

bool lookupObjectManager(const std::string& objectClass, const std::string& objectInstance, std::string* agent,
                         std::string* targetHost, uint64_t epoch) {
    static Seen seen;
    static uint64_t checkedIn = 0;  // the epoch the file was last looked at in
    if (epoch == 0 || epoch != checkedIn) {
        checkedIn = 0;
        // A flush in any process (qzors -f, regsvcd when its file changed
        // as a whole) is for every process's cache: what this one held goes
        // at this look-up, however the file looks.
        static ORSflushStamp stamp;
        if (stamp.Changed()) seen = Seen();
        struct stat st {};
        // Only a plain file is read: a link is not followed, and a pipe or
        // a device put in its place must not hold the postmaster's loop.
        if (lstat(QZS_ORS_FILE, &st) != 0 || !S_ISREG(st.st_mode)) {
            seen = Seen();
            return false;
        }
        timespec clock{};
        clock_gettime(CLOCK_REALTIME, &clock);
        takeWholeRead(&seen, clock.tv_sec);
        if (seen.valid && seen.sinceWhole && clock.tv_sec - seen.wholeAt >= kWholeEvery && !g_reading)
            startWholeRead(seen);
        if (!same(seen, st) && !unchangedSinceSeen(&seen, st, clock.tv_sec) && !refresh(&seen, st)) {
            seen = Seen();
            return false;
        }
        checkedIn = epoch;
    }
    auto it = seen.byClass.find(objectClass);
    if (it == seen.byClass.end()) return false;
    for (size_t i : it->second) {
        const Line& l = seen.lines[i];
        if (!l.live || (l.objectInstance != "*" && l.objectInstance != objectInstance)) continue;
        if (l.agent.empty()) return false;
        if (agent != nullptr) *agent = l.agent;
        if (targetHost != nullptr) *targetHost = l.targetHost;
        return true;
    }
    return false;
}

}  // namespace pmd
