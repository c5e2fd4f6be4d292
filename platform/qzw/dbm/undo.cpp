// The undo record of a store that replaces a record: the key and its value
// before, in a file beside the store's ("<name>.pag.undo"), complete before
// gdbm begins the store and emptied once it returned. gdbm frees the old
// value's room and may write the new value there before the bucket names
// it: a writer killed in between leaves a record that reads as neither, in
// a file that reads as sound but for its length (see guardWrite, makeRoom),
// and the recovery of that file puts the value before back from here.
//
// The fault is a process killed, not the machine stopped: what a process
// wrote is in the kernel's cache, which the next process reads, so nothing
// here is synced.
#include <fcntl.h>
#include <gdbm.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbm_private.h"
#include "qzsafefile.h"

namespace qzdbm {

namespace {

// The record: a mark, the store's inode (a record of another file, the one a
// recovery replaced, is not this one's), the key's and the old value's
// lengths, the new value's length and sum, the key, the old value, and a sum
// of all before it. A record cut short or mixed with an older one fails the
// length or the sum: its store had not begun.
constexpr char kMark[8] = {'Q', 'Z', 'U', 'N', 'D', 'O', '1', '\n'};
constexpr size_t kHead = 8 + 8 + 4 + 4 + 4 + 8;

uint64_t sumOf(const void* data, size_t n, uint64_t h = 0xcbf29ce484222325ULL) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    return h;
}

std::string undoPath(const char* pagPath) { return std::string(pagPath) + ".undo"; }

// Whether the file open at fd may carry the store's undo record: a regular
// file of one link with the store's owner and group and no wider mode.
bool likeStore(int fd, const struct stat& store) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == store.st_uid &&
           st.st_gid == store.st_gid && (st.st_mode & 07777 & ~(store.st_mode & 07777)) == 0;
}

// The writer's own undo file: the one at the name when it is like the
// store, else a new one made under a name no one can foresee and renamed
// over whatever stands there (a link, another's file), so that no one
// blocks it.
int openOwn(const char* pagPath, const struct stat& store) {
    const std::string path = undoPath(pagPath);
    int fd = QZopenDbNoFollow(path.c_str(), O_RDWR, 0600);
    if (fd >= 0 && likeStore(fd, store)) return fd;
    if (fd >= 0) close(fd);
    std::random_device rd;
    for (int tries = 0; tries < 8; ++tries) {
        char tail[24];
        snprintf(tail, sizeof tail, ".%08x%08x", rd(), rd());
        const std::string made = path + tail;
        fd = QZopenDbNoFollow(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        if (fchown(fd, store.st_uid, store.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), store.st_gid);
        (void)!fchmod(fd, store.st_mode & 07777);
        if (likeStore(fd, store) && rename(made.c_str(), path.c_str()) == 0) return fd;
        close(fd);
        unlink(made.c_str());
        return -1;
    }
    return -1;
}

}  // namespace

int writeUndo(const char* pagPath, int pagFd, datum key, datum old, datum now) {
    struct stat store;
    if (fstat(pagFd, &store) != 0 || key.dsize < 0 || old.dsize < 0 || now.dsize < 0) return -1;
    const int fd = openOwn(pagPath, store);
    if (fd < 0) return -1;
    const size_t total = kHead + static_cast<size_t>(key.dsize) + static_cast<size_t>(old.dsize) + 8;
    std::vector<unsigned char> b(total);
    const uint64_t ino = store.st_ino;
    const uint32_t kl = static_cast<uint32_t>(key.dsize), ol = static_cast<uint32_t>(old.dsize),
                   nl = static_cast<uint32_t>(now.dsize);
    const uint64_t ns = sumOf(now.dptr, static_cast<size_t>(now.dsize));
    memcpy(&b[0], kMark, 8);
    memcpy(&b[8], &ino, 8);
    memcpy(&b[16], &kl, 4);
    memcpy(&b[20], &ol, 4);
    memcpy(&b[24], &nl, 4);
    memcpy(&b[28], &ns, 8);
    memcpy(&b[kHead], key.dptr, kl);
    memcpy(&b[kHead + kl], old.dptr, ol);
    const uint64_t sum = sumOf(b.data(), total - 8);
    memcpy(&b[total - 8], &sum, 8);
    if (pwrite(fd, b.data(), total, 0) != static_cast<ssize_t>(total) || ftruncate(fd, static_cast<off_t>(total)) != 0) {
        (void)!ftruncate(fd, 0);
        close(fd);
        return -1;
    }
    return fd;
}

void undoDone(int fd) {
    if (fd < 0) return;
    (void)!ftruncate(fd, 0);
    close(fd);
}

bool readUndo(const char* pagPath, const struct stat& store, UndoRecord* r) {
    const std::string path = undoPath(pagPath);
    int fd = QZopenDbNoFollow(path.c_str(), O_RDONLY, 0600);
    if (fd < 0) return false;
    struct stat st;
    // No larger than the store: the old value was in it.
    const bool fits = likeStore(fd, store) && fstat(fd, &st) == 0 &&
                      st.st_size >= static_cast<off_t>(kHead + 8) && st.st_size <= store.st_size + 65536;
    std::vector<unsigned char> b(fits ? static_cast<size_t>(st.st_size) : 0);
    const bool read = fits && pread(fd, b.data(), b.size(), 0) == static_cast<ssize_t>(b.size());
    close(fd);
    return read && parseUndo(b.data(), b.size(), static_cast<uint64_t>(store.st_ino), r);
}

bool parseUndo(const unsigned char* b, size_t size, uint64_t ino, UndoRecord* r) {
    if (size < kHead + 8 || memcmp(b, kMark, 8) != 0) return false;
    uint64_t of, ns, sum;
    uint32_t kl, ol, nl;
    memcpy(&of, &b[8], 8);
    memcpy(&kl, &b[16], 4);
    memcpy(&ol, &b[20], 4);
    memcpy(&nl, &b[24], 4);
    memcpy(&ns, &b[28], 8);
    if (of != ino || static_cast<uint64_t>(kl) + ol + kHead + 8 != size) return false;
    memcpy(&sum, &b[size - 8], 8);
    if (sum != sumOf(b, size - 8)) return false;
    r->key.assign(reinterpret_cast<const char*>(&b[kHead]), kl);
    r->old.assign(reinterpret_cast<const char*>(&b[kHead + kl]), ol);
    r->newLength = nl;
    r->newSum = ns;
    return true;
}

bool applyUndo(GDBM_FILE f, const UndoRecord& r) {
    datum k{const_cast<char*>(r.key.data()), static_cast<int>(r.key.size())};
    datum got = gdbm_fetch(f, k);
    const bool isNew = got.dptr && static_cast<uint32_t>(got.dsize) == r.newLength &&
                       sumOf(got.dptr, static_cast<size_t>(got.dsize)) == r.newSum;
    const bool isOld = got.dptr && static_cast<size_t>(got.dsize) == r.old.size() &&
                       memcmp(got.dptr, r.old.data(), r.old.size()) == 0;
    free(got.dptr);
    if (isNew || isOld) return false;
    datum v{const_cast<char*>(r.old.data()), static_cast<int>(r.old.size())};
    return gdbm_store(f, k, v, GDBM_REPLACE) == 0;
}

void clearUndo(const char* pagPath, const struct stat& store) {
    int fd = QZopenDbNoFollow(undoPath(pagPath).c_str(), O_RDWR, 0600);
    if (fd < 0) return;
    if (likeStore(fd, store)) (void)!ftruncate(fd, 0);
    close(fd);
}

std::string printable(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
        if (out.size() > 200) return out + "...";
    }
    return out;
}

}  // namespace qzdbm
