/*
 * Keeps the page a process has in hand on disk, so that it can return to the queue if that process
 * dies. A PageJournal holds one locked file named after its pid; record() overwrites it with one
 * checksummed entry and clear() empties it. The lock is the sign of life: pageJournalOwners lists
 * the pids that hold one, and pageJournalRecover queues pages only from files it can lock. A
 * process has to recover before it opens its own journal, because its own lock would not stop it
 * from taking that file for a dead one's.
 */
#include "page_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "qzfdio.h"

namespace {

const uint32_t kMagic = 0x5047514au;  // "PGQJ"
// The magic, the copied part of the entry, and a checksum over both. Changing PAGE_Q_COPY_SIZE
// changes this size, and recovery then refuses and removes files of the old size.
const size_t kRecord = 4 + PAGE_Q_COPY_SIZE + 4;

uint32_t check(const unsigned char* b, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
    return h;
}

// Does not wait: false when another process holds the file. Zero start and length cover the whole
// file, and the kernel drops the lock when the process ends or closes any descriptor of the file.
bool lockFile(int fd) {
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLK, &l) == 0;
}

// A crash between the truncation and the sync can leave a short or damaged file, which
// pageJournalDecode refuses by its size or checksum.
bool writeAt0(int fd, const void* b, size_t n) {
    if (ftruncate(fd, 0) < 0) return false;
    return QZpwriteFull(fd, b, n, 0) && fdatasync(fd) == 0;
}

}  // namespace

PageJournal::~PageJournal() {
    // Closes without unlinking, unlike close(), so a recorded page stays on disk for recovery.
    if (fd_ >= 0) ::close(fd_);
}

bool PageJournal::open(const std::string& dir, std::string* why) {
    mkdir(dir.c_str(), 0750);
    struct stat st{};
    if (lstat(dir.c_str(), &st) < 0 || !S_ISDIR(st.st_mode)) {
        *why = dir + " is no directory";
        return false;
    }
    path_ = dir + "/inhand." + std::to_string(getpid());
    // A stale file of an earlier process with this pid is recovered first
    // by the caller; here the file is made fresh and never through a link.
    unlink(path_.c_str());
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd_ < 0 || !lockFile(fd_)) {
        *why = path_ + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool PageJournal::record(const PAGE_Q_ENTRY& page) {
    if (fd_ < 0) return false;
    unsigned char b[kRecord];
    memcpy(b, &kMagic, 4);
    memcpy(b + 4, &page, PAGE_Q_COPY_SIZE);
    const uint32_t c = check(b, 4 + PAGE_Q_COPY_SIZE);
    memcpy(b + 4 + PAGE_Q_COPY_SIZE, &c, 4);
    return writeAt0(fd_, b, sizeof b);
}

bool PageJournal::clear() {
    if (fd_ < 0) return false;
    return ftruncate(fd_, 0) == 0 && fdatasync(fd_) == 0;
}

void PageJournal::close() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool pageJournalDecode(const unsigned char* bytes, size_t size, PAGE_Q_ENTRY* out) {
    if (size != kRecord) return false;
    uint32_t magic, c;
    memcpy(&magic, bytes, 4);
    memcpy(&c, bytes + 4 + PAGE_Q_COPY_SIZE, 4);
    if (magic != kMagic || c != check(bytes, 4 + PAGE_Q_COPY_SIZE)) return false;
    memset(out, 0, sizeof *out);
    memcpy(out, bytes + 4, PAGE_Q_COPY_SIZE);
    // Texts are terminated whatever the file says.
    out->person[40] = out->direct_number[40] = out->pager_id[40] = out->carrier[40] = 0;
    out->message[1024] = 0;
    out->from[80] = 0;
    // The stored link has no meaning outside the queue's lists.
    out->next = -1;
    return out->id >= 1 && out->id <= PAGE_Q_ID_MAX;
}

namespace {

std::vector<std::string> journalNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (strncmp(e->d_name, "inhand.", 7) == 0) names.push_back(e->d_name);
    closedir(d);
    return names;
}

}  // namespace

std::vector<pid_t> pageJournalOwners(const std::string& dir) {
    std::vector<pid_t> owners;
    for (const std::string& name : journalNames(dir)) {
        // O_NONBLOCK keeps the open from hanging on a FIFO of this name, which S_ISREG then rules
        // out.
        const int fd = ::open((dir + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st{};
        struct flock l{};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        // A holder in another pid namespace shows as 0: not one to name.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK &&
            l.l_pid > 0)
            owners.push_back(l.l_pid);
        ::close(fd);
    }
    return owners;
}

int pageJournalRecover(PAGE_Q* q, const std::string& dir, void (*log)(const PAGE_Q_ENTRY&, int)) {
    const std::vector<std::string> names = journalNames(dir);
    int queued = 0;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st{};
        if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode) || !lockFile(fd)) {
            ::close(fd);  // its daemon lives (or it is no journal)
            continue;
        }
        // The spare byte exposes a file longer than a record: n is then kRecord + 1 and the decode
        // refuses it.
        unsigned char b[kRecord + 1];
        const ssize_t n = pread(fd, b, sizeof b, 0);
        PAGE_Q_ENTRY page;
        bool done = true;
        if (n > 0 && pageJournalDecode(b, static_cast<size_t>(n), &page)) {
            bool stillQueued = false;
            page_q_each(q, [&](const PAGE_Q_ENTRY& e) {
                // Ids are used again, so the receive time has to match as well.
                if (e.id == page.id && e.received == page.received) stillQueued = true;
            });
            if (!stillQueued) {
                PAGE_Q_PERSON who;
                memcpy(&who, page.person, sizeof who);
                // The page gets a new id and receive time but keeps its first_queued and tries.
                const int id = page_q_enq(__LINE__, "journal", q, &who, page.message, page.priority, page.from,
                                          page.first_queued, page.tries);
                if (id > 0) {
                    ++queued;
                    if (log != nullptr) log(page, id);
                } else {
                    done = false;  // kept for the next try
                }
            }
        }
        // Empty and refused files go as well; they hold no page to bring back.
        if (done) unlink(path.c_str());
        ::close(fd);
    }
    return queued;
}
