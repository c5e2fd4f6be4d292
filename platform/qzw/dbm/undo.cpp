// The undo record of a store that replaces a record: the key and its value
// before, in a file beside the store's ("<name>.pag.undo"), complete before
// gdbm begins the store and its mark cleared once gdbm returned (the
// record is then no record: "emptied" below). gdbm frees the old
// value's room and may write the new value there before the bucket names
// it: a writer killed in between leaves a record that reads as neither, in
// a file that reads as sound but for its length (see guardWrite, makeRoom),
// and the recovery of that file puts the value before back from here.
//
// The record names the store state it was written for: the store file's
// inode and the end of gdbm's blocks as its header said before the store.
// gdbm writes its header last, and its blocks only ever grow: a store killed
// before its header went leaves that end, and a record of a store that
// returned (its writer killed before it emptied the record, with the file
// grown past its mark) names an end the file has left for good. A writer
// that finds the file unmarked under its exclusive lock empties a record
// left there: no store of it is under way.
//
// The file is the handle's, kept open with it and found again through the
// descriptor of the store's directory (members of the group may write that
// directory): a replace looks at the name once, writes the record with one
// call and clears its mark with another, on the same page of the file.
// Inside a batch (the exclusive lock held across its stores, the store
// mapped) the name is looked at once a batch, and the records go into a
// shared mapping of the file, whose pages are the file's own in the
// kernel's cache: what a killed writer wrote there is what the next process
// reads, and a replace costs no system call for its record. The mapping's
// blocks are reserved on the disk first (a disk with no room would end the
// writer with SIGBUS), and it goes with the lock: nothing keeps another
// writer from emptying the file once the lock is gone.
//
// The fault is a process killed, not the machine stopped: what a process
// wrote is in the kernel's cache, which the next process reads, so nothing
// here is synced.
#include <fcntl.h>
#include <gdbm.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbm_private.h"
#include "qzfdio.h"
#include "qzsafefile.h"

// The handle's undo file and the directory it is found in.
struct QZ_dbm_undo : qzdbm::RecordFile {
    std::string stem;   // the store's own name there, which the split image's begins with
    bool armed = false; // a record written and not yet emptied
    int dirError = 0;   // why the directory did not open, where it did not
};

namespace qzdbm {

namespace {

// The record: a mark, the store's inode (a record of another file, the one a
// recovery replaced, is not this one's), where gdbm's blocks ended before
// the store, the key's and the old value's lengths, the new value's length
// and sum, the key, the old value, and a sum of all before it. A record cut
// short or mixed with an older one fails the length or the sum: its store
// had not begun. Bytes past it are an older record's.
constexpr char kMark[8] = {'Q', 'Z', 'U', 'N', 'D', 'O', '2', '\n'};
constexpr size_t kHead = 8 + 8 + 8 + 4 + 4 + 4 + 8;

// What the log calls the record where it cannot be kept.
constexpr char kWhat[] = "the value before a replace";

std::string undoPath(const char* pagPath) { return std::string(pagPath) + ".undo"; }

// The handle's undo state, its directory open; null for a handle without a
// directory to keep it in (one that reaches its file through /proc).
QZ_dbm_undo* undoOf(QZ_dbm_db* db) {
    if (!db->undo) {
        if (strncmp(db->pag_path, "/proc/self/fd/", 14) == 0) return nullptr;
        db->undo = new (std::nothrow) QZ_dbm_undo;
        if (!db->undo) return nullptr;
        BesideStore at(db->pag_path, ".undo");
        db->undo->name = at.name;
        db->undo->stem = at.name.substr(0, at.name.size() - strlen(".undo"));
        db->undo->dir = at.fd;
        db->undo->dirError = at.fd < 0 ? errno : 0;
        at.fd = -1;  // the handle's now
    }
    return db->undo->dir >= 0 ? db->undo : nullptr;
}

void forget(QZ_dbm_undo* u) {
    u->forget();
    u->armed = false;
}

// Inside a batch: the exclusive lock held across the stores of a mapped store.
bool inBatch(const QZ_dbm_db* db) { return db->mapped && db->lock_type == F_WRLCK && db->lock_depth > 0; }

// The record but its closing sum, for a store of the state `store` whose
// blocks ended at `end`, into b (room for the whole record).
void fillRecord(unsigned char* b, const struct stat& store, long long end, datum key, datum old, datum now) {
    const uint64_t ino = store.st_ino;
    const int64_t at = end;
    const uint32_t kl = static_cast<uint32_t>(key.dsize), ol = static_cast<uint32_t>(old.dsize),
                   nl = static_cast<uint32_t>(now.dsize);
    const uint64_t ns = recordSum(now.dptr, static_cast<size_t>(now.dsize));
    memcpy(&b[0], kMark, 8);
    memcpy(&b[8], &ino, 8);
    memcpy(&b[16], &at, 8);
    memcpy(&b[24], &kl, 4);
    memcpy(&b[28], &ol, 4);
    memcpy(&b[32], &nl, 4);
    memcpy(&b[36], &ns, 8);
    memcpy(&b[kHead], key.dptr, kl);
    memcpy(&b[kHead + kl], old.dptr, ol);
}

}  // namespace

bool writeUndo(QZ_dbm_db* db, const struct stat& store, long long end, datum key, datum old, datum now) {
    if (end <= 0 || key.dsize < 0 || old.dsize < 0 || now.dsize < 0) return false;
    QZ_dbm_undo* u = undoOf(db);
    if (!u) {
        // A handle on a file it reaches through /proc has no directory to
        // keep it in, and knows it.
        if (db->undo) noteNotKept(db->pag_path, store, kWhat, db->undo->dirError);
        return false;
    }
    const bool batch = inBatch(db);
    const bool usable = (batch && u->nameCheckedThisBatch && u->fd >= 0) || u->current(store);
    if (!usable) forget(u);
    if (!usable && !u->openOwn(store)) {
        noteNotKept(db->pag_path, store, kWhat, errno);
        return false;
    }
    u->nameCheckedThisBatch = batch;
    const size_t total = kHead + static_cast<size_t>(key.dsize) + static_cast<size_t>(old.dsize) + 8;
    if (batch && u->mapFor(total)) {
        fillRecord(u->map, store, end, key, old, now);
        const uint64_t sum = recordSum(u->map, total - 8);
        memcpy(&u->map[total - 8], &sum, 8);
        u->armed = true;
        return true;
    }
    std::vector<unsigned char> b(total);
    fillRecord(b.data(), store, end, key, old, now);
    const uint64_t sum = recordSum(b.data(), total - 8);
    memcpy(&b[total - 8], &sum, 8);
    if (!QZpwriteFull(u->fd, b.data(), total, 0)) {
        const int e = errno;
        (void)!ftruncate(u->fd, 0);
        forget(u);
        noteNotKept(db->pag_path, store, kWhat, e);
        return false;
    }
    u->armed = true;
    return true;
}

// The record's mark overwritten: the file keeps its length and its page,
// and the next record is written over it with one call.
void undoDone(QZ_dbm_db* db) {
    QZ_dbm_undo* u = db->undo;
    if (!u || !u->armed) return;
    u->armed = false;
    if (u->map) {
        memset(u->map, 0, sizeof kMark);
        return;
    }
    static const char kNone[sizeof kMark] = {};
    if (!QZpwriteFull(u->fd, kNone, sizeof kNone, 0)) {
        (void)!ftruncate(u->fd, 0);
        forget(u);
    }
}

void dropStaleUndo(QZ_dbm_db* db, int pagFd) {
    QZ_dbm_undo* u = undoOf(db);
    struct stat store;
    if (!u || fstat(pagFd, &store) != 0) return;
    dropStaleSplit(u->dir, u->stem + ".split", store);
    // The bucket image marked or not: no batch maps it now (one that ended
    // let it go, one killed between its stores left it at its length).
    emptyRecordAt(u->dir, u->stem + ".bucket", store);
    if (!u->current(store)) {
        forget(u);
        const int fd = openRecordAt(u->dir, u->name, store);
        if (fd < 0) return;
        u->fd = fd;
        if (fstat(fd, &u->st) != 0) return forget(u);
    }
    char mark[sizeof kMark];
    if (pread(u->fd, mark, sizeof mark, 0) == static_cast<ssize_t>(sizeof mark) && memcmp(mark, kMark, sizeof mark) == 0) {
        u->unmap();
        if (ftruncate(u->fd, 0) != 0) forget(u);
    }
}

void undoUnlocked(QZ_dbm_db* db) {
    if (db->undo) db->undo->unmap();
    bucketUnlocked(db);
}

void closeUndo(QZ_dbm_db* db) {
    if (!db->undo) return;
    forget(db->undo);
    if (db->undo->dir >= 0) close(db->undo->dir);
    delete db->undo;
    db->undo = nullptr;
}

bool readUndo(const char* pagPath, int pagFd, const struct stat& store, UndoRecord* r) {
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
    // Of this store state: its blocks end where they ended before the store.
    return read && parseUndo(b.data(), b.size(), static_cast<uint64_t>(store.st_ino), r) &&
           r->blocksEnd == blocksEnd(pagFd);
}

bool parseUndo(const unsigned char* b, size_t size, uint64_t ino, UndoRecord* r) {
    if (size < kHead + 8 || memcmp(b, kMark, 8) != 0) return false;
    uint64_t of, ns, sum;
    int64_t at;
    uint32_t kl, ol, nl;
    memcpy(&of, &b[8], 8);
    memcpy(&at, &b[16], 8);
    memcpy(&kl, &b[24], 4);
    memcpy(&ol, &b[28], 4);
    memcpy(&nl, &b[32], 4);
    memcpy(&ns, &b[36], 8);
    const uint64_t length = static_cast<uint64_t>(kl) + ol + kHead + 8;
    if (of != ino || length > size) return false;
    memcpy(&sum, &b[length - 8], 8);
    if (sum != recordSum(b, static_cast<size_t>(length) - 8)) return false;
    r->key.assign(reinterpret_cast<const char*>(&b[kHead]), kl);
    r->old.assign(reinterpret_cast<const char*>(&b[kHead + kl]), ol);
    r->blocksEnd = at;
    r->newLength = nl;
    r->newSum = ns;
    return true;
}

bool applyUndo(GDBM_FILE f, const UndoRecord& r) {
    datum k{const_cast<char*>(r.key.data()), static_cast<int>(r.key.size())};
    datum got = gdbm_fetch(f, k);
    const bool isNew = got.dptr && static_cast<uint32_t>(got.dsize) == r.newLength &&
                       recordSum(got.dptr, static_cast<size_t>(got.dsize)) == r.newSum;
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
