// The dbm helpers over gdbm: opening, fcntl locks with nesting, freshness
// checks against other processes' writes, records through the codecs.
#include <fcntl.h>
#include <gdbm.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbm_private.h"
#include "qzfdio.h"
#include "qzdbm.h"
#include "qzsafefile.h"
#include "qztl.h"

namespace {

int gdbmFlags(int openFlags) {
    int acc = openFlags & O_ACCMODE;
    int f;
    if (acc == O_RDONLY)
        f = GDBM_READER;
    else if (openFlags & O_TRUNC)
        f = GDBM_NEWDB;
    else if (openFlags & O_CREAT)
        f = GDBM_WRCREAT;
    else
        f = GDBM_WRITER;
    // No gdbm lock: it would keep a second writer (or any reader besides a
    // writer) out for as long as a handle is open. Our fcntl locks serialise.
    // No mmap: another process may truncate the file under a mapping.
    return f | GDBM_NOLOCK | GDBM_NOMMAP;
}

bool writable(const QZ_dbm_db* db) { return (db->open_flags & O_ACCMODE) != O_RDONLY; }

void noteSeen(QZ_dbm_db* db, const struct stat& st);
void applyMapping(QZ_dbm_db* db);
void endReadMapping(QZ_dbm_db* db);

// gdbm extends a mapped file by the block it needs and maps it afresh, up to
// what the access needs, each time: a bulk write of megabytes unmaps and maps
// again for every 4 KiB and takes every page's fault anew after each. The
// file is therefore made longer ahead of gdbm (a hole, at half the file's
// size and at least a megabyte), and cut back to the end gdbm records in its
// header once the mapping goes: the file ends as gdbm alone would have left
// it.
//
// The room is there from a mapping's first write on, and before each write
// it is more than that write can take: gdbm copies its header into the
// mapping, and a writer killed inside that copy leaves a header part the new
// one's, part the old one's (a free-space list that lists what the other
// part does not), which gdbm would take for sound in a file of the length
// its header names. A file longer than gdbm's blocks is one gdbm says needs
// recovery, and the recovery builds it afresh from what its directory
// reaches: whenever a writer dies inside a mapped batch, the file it leaves
// is recovered. That mends a torn header, not a torn bucket: gdbm copies a
// store's bucket into the mapping too, and a bucket part new, part old
// reads as records it does not hold (an element with one record's hash and
// place and another's key size) or not at all (its free-space list): each
// store and delete of a batch keeps the bucket beside the store first
// (bucket.cpp), which the recovery puts back.
constexpr long long kRoomLeast = 1LL << 20;
constexpr long long kRoomStep = 64LL << 10;

// Blocks on the disk for the file open at fd from `from` (its length) to
// `to`, its new length: a length given by ftruncate alone is a hole, and
// the disk may have no room left when gdbm writes into it (through its
// mapping, a SIGBUS; through write(2), a store cut short that gdbm goes on
// to name in its directory and header). 0, or the system's error, the file
// left as long as it was.
int reserveTo(int fd, off_t from, off_t to) {
    if (to <= from) return 0;
    int e;
    while ((e = posix_fallocate(fd, from, to - from)) == EINTR) {
    }
    struct stat st;
    if (e != 0 && fstat(fd, &st) == 0 && st.st_size > from) (void)!ftruncate(fd, from);
    return e;
}

// Free room on a disk past which a plain store reserves no blocks, and how
// long (ms) a handle takes that room for granted before asking again.
constexpr unsigned long long kPlentyOfRoom = 256ULL << 20;
constexpr long long kRoomAskedAgainMs = 50;

// The errors that say the disk (or the owner's share of it) has no room.
bool noRoom(int e) { return e == ENOSPC || e == EDQUOT; }

// *end and *file, when given: where gdbm's blocks end by its header and the
// file's state, when they were read. False, with errno, when the room the
// write needs cannot be had on the disk: gdbm must not write then.
// Whether the disk of fd holds by far more than a write of `reach` bytes
// can take while it runs (the counts of some file systems lag behind).
// Reserving blocks costs their making and freeing at each write: only on a
// disk short of room are they reserved. The disk's room is asked again
// after a while only.
bool roomyFor(QZ_dbm_db* db, int fd, long long reach) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const long long at = now.tv_sec * 1000LL + now.tv_nsec / 1000000;
    struct statfs fs;
    const bool roomy = reach < static_cast<long long>(kPlentyOfRoom / 2) &&
                       ((db->roomy_until > at) ||
                        (fstatfs(fd, &fs) == 0 && fs.f_bsize > 0 &&
                         static_cast<unsigned long long>(fs.f_bavail) > (kPlentyOfRoom + 2ULL * reach) / fs.f_bsize));
    db->roomy_until = roomy && db->roomy_until <= at ? at + kRoomAskedAgainMs : roomy ? db->roomy_until : 0;
    return roomy;
}

// The file open at fd (of state *st, its header h) made as long as gdbm's
// blocks where it is shorter; *st then says so. Whether it was.
bool reachEnd(int fd, const qzdbm::Header& h, struct stat* st) {
    if (h.block <= 0 || h.next % h.block != 0 || h.next <= static_cast<long long>(st->st_size)) return false;
    if (ftruncate(fd, static_cast<off_t>(h.next)) != 0) return false;
    st->st_size = static_cast<off_t>(h.next);
    return true;
}

bool makeRoom(QZ_dbm_db* db, long long bytes, long long* end = nullptr, struct stat* file = nullptr) {
    if (!db->mapped || !db->dbf || !writable(db) || db->room_to < 0) return true;
    int fd = gdbm_fdesc(db->dbf);
    struct stat st;
    qzdbm::Header h;
    // Under the exclusive lock, checked once since it was taken (fresh),
    // the file is as the room last left it: a bulk write of thousands of
    // records then looks at the file's header alone, through a mapping.
    bool known = db->room_known && db->fresh && db->lock_type == F_WRLCK && db->room_to > 0;
    if (known)
        st = db->room_stat;
    else if (fstat(fd, &st) != 0)
        return true;
    if (!qzdbm::viewHeader(fd, st, &h)) return true;
    // Blocks past the length last seen: gdbm made the file longer itself.
    if (known && h.next > static_cast<long long>(st.st_size)) {
        known = false;
        if (fstat(fd, &st) != 0 || !qzdbm::viewHeader(fd, st, &h)) return true;
    }
    // A file gdbm left shorter than its blocks (its last block not written
    // to its end; a writer killed once gdbm's header went, before the
    // file was made as long) is made as long: the room and the marks of
    // the stores read only on a file that reaches gdbm's end.
    reachEnd(fd, h, &st);
    if (end) *end = h.next;
    if (file) *file = st;
    db->room_known = 0;
    if (db->room_to == 0) {
        // The first write of the mapping: the size gdbm starts from. The
        // room is cut back by where gdbm's header says its blocks end; a
        // header that does not say the file's own size here (another gdbm's
        // layout) would leave the room in the file, which gdbm then refuses:
        // no room is made for this mapping, and gdbm grows the file itself.
        if (h.next != static_cast<long long>(st.st_size)) {
            db->room_to = -1;
            return true;
        }
        db->room_from = db->room_to = st.st_size;
    }
    // The most one write takes past gdbm's blocks: its key and data, the
    // buckets of a split, a directory of twice the size, blocks of the
    // free-space list.
    const long long reach = bytes + 2LL * h.dirSize + 8LL * h.bucketSize + 8LL * h.block;
    if (static_cast<long long>(st.st_size) - h.next > reach) {
        db->room_stat = st;
        db->room_known = 1;
        return true;
    }
    long long grow = st.st_size / 2 > kRoomLeast ? st.st_size / 2 : kRoomLeast;
    long long to = st.st_size + grow > h.next + 2 * reach ? st.st_size + grow : h.next + 2 * reach;
    to = (to + kRoomStep - 1) / kRoomStep * kRoomStep;
    // On a disk short of room the room's blocks are reserved before gdbm
    // writes into them through its mapping (on one short of that much, the
    // least this write needs): a disk that fills under the mapping would
    // end the writer with SIGBUS. On a disk with plenty, reserving would
    // make and free half the file's size of blocks at each growth.
    const bool roomy = roomyFor(db, fd, to - h.next);
    int e = roomy ? (ftruncate(fd, static_cast<off_t>(to)) == 0 ? 0 : errno)
                  : reserveTo(fd, st.st_size, static_cast<off_t>(to));
    if (!roomy && noRoom(e)) {
        to = h.next + reach + 1;
        e = reserveTo(fd, st.st_size, static_cast<off_t>(to));
    }
    if (noRoom(e)) {
        errno = e;
        return false;
    }
    if (e != 0) {
        // A file system that cannot reserve blocks: the batch goes on
        // without the mapping, each store guarded as a plain one.
        db->room_to = -1;
        db->unmapped = 1;
        applyMapping(db);
        return true;
    }
    db->room_to = to;
    // gdbm maps the whole file when its mapping begins, and beyond that only
    // what each access needs: begun again, the mapping takes in the room.
    int off = 0, on = 1;
    gdbm_setopt(db->dbf, GDBM_SETMMAP, &off, sizeof off);
    gdbm_setopt(db->dbf, GDBM_SETMMAP, &on, sizeof on);
    // The handle's own change: no reason to open the file again.
    if (fstat(fd, &st) == 0) {
        noteSeen(db, st);
        db->room_stat = st;
        db->room_known = 1;
    }
    return true;
}

// The header of the file open at fd (of state st, at least `length` bytes
// long now), under the exclusive lock: from the mapping a writer keeps of
// it where there is one, else read.
bool headerOf(int fd, const struct stat& st, off_t length, qzdbm::Header* h) {
    return qzdbm::viewedHeader(st, length, h) || qzdbm::readHeader(fd, h);
}

// A write not through the mapping: gdbm writes its data, then its buckets
// and directory, then its header, each with a write of its own, and takes
// the data's room from its free-space list before its header says so. A
// writer killed between its buckets and its header leaves a file that reads
// as sound, whose header still lists as free the room a record now holds,
// for the next writer to store another record over. The file is therefore
// longer than gdbm's blocks while gdbm writes it (a file gdbm says needs
// recovery, which the recovery builds afresh), and cut back once its header
// is written.
//
// The length past gdbm's blocks is all one write of `bytes` (of key, a
// record's key, or none) may take there: its data, blocks of the free-space
// list, the buckets and the directory of a split. It has its blocks on the
// disk before gdbm begins: gdbm does not stop at a write that fails for want
// of room, it goes on to name what it could not write in its directory and
// header. A disk without that room refuses the write before gdbm begins.
// The length it was cut back from, 0 for none, or -1 with errno for a disk
// without the room; *end and *file, when given, where gdbm's blocks end
// before the write and the file's state.
//
// On a disk with plenty of room no blocks are reserved, and the mark is
// gdbm's header naming an end short of its blocks (qzdbm::markEnd): one
// write into the header's page, which gdbm's own header write of the store
// takes back (else the writer does), where two changes of the length cost
// the inode's truncation twice a store. A file gdbm left shorter than its
// blocks (its last block not yet written to its end) is made as long as
// they first (reachEnd), so that either mark reads as one.
long long guardWrite(QZ_dbm_db* db, long long bytes, datum key, long long* end = nullptr,
                     struct stat* file = nullptr, bool* cramped = nullptr) {
    db->end_marked = 0;
    db->length_unmarked = -1;
    const bool checked = db->checked;
    db->checked = 0;
    if ((db->mapped && !db->unmapped) || !db->dbf || !writable(db)) return 0;
    int fd = gdbm_fdesc(db->dbf);
    struct stat st;
    qzdbm::Header h;
    if (checked)
        st = db->checked_stat;
    else if (fstat(fd, &st) != 0)
        return 0;
    if (!headerOf(fd, st, st.st_size, &h) || h.marked) return 0;
    reachEnd(fd, h, &st);
    const long long block = h.block;
    const long long reach = (bytes + block - 1) / block * block + 2 * block + qzdbm::splitReach(fd, st, key);
    const bool roomy = roomyFor(db, fd, reach);
    if (roomy && h.next % block == 0 && h.next == static_cast<long long>(st.st_size)) {
        if (!qzdbm::markEnd(fd, h.next)) {
            if (!noRoom(errno)) return 0;
            return -1;
        }
        if (end) *end = h.next;
        if (file) *file = st;
        if (cramped) *cramped = false;
        db->end_marked = 1;
        return h.next;
    }
    if (h.next != static_cast<long long>(st.st_size)) return 0;
    if (end) *end = h.next;
    if (file) *file = st;
    const long long longer = h.next + reach;
    if (cramped) *cramped = !roomy;
    const int e = roomy ? (ftruncate(fd, static_cast<off_t>(longer)) == 0 ? 0 : errno)
                        : reserveTo(fd, st.st_size, static_cast<off_t>(longer));
    if (e == 0) return longer;
    if (noRoom(e)) {
        errno = e;
        return -1;
    }
    // A file system that cannot reserve blocks: the mark alone.
    return ftruncate(fd, static_cast<off_t>(h.next + block)) == 0 ? h.next + block : 0;
}

// gdbm writes no further than its header's end, and the guard is past it:
// the file is as long as the guard made it, or as gdbm's blocks where they
// grew past it. stored: gdbm's store returned 0, or what a failed one wrote
// over was put back (rollBack); one that failed otherwise may have written
// part of itself, and the file stays marked for the recovery. stamped: a stamp of the write
// follows, which notes the file as it then is; else the handle notes it
// here. file: the state guardWrite took of it.
//
// A store marked in gdbm's header: the mark taken back unless gdbm's header
// write did, and the file made as long as gdbm's blocks where the store
// added one (the next store's mark needs the file to reach its end).
void unguardWrite(QZ_dbm_db* db, long long longer, bool stored, bool stamped, const struct stat& file) {
    const bool marked = db->end_marked;
    db->end_marked = 0;
    if (longer <= 0 || !db->dbf) return;
    if (!stored) return;
    int fd = gdbm_fdesc(db->dbf);
    qzdbm::Header h;
    if (!headerOf(fd, file, static_cast<off_t>(longer), &h)) return;
    if (marked) {
        if (h.marked && !qzdbm::unmarkEnd(fd, h.next)) return;
        // What a store put back had added past gdbm's blocks goes too: a
        // file longer than its blocks reads as one a writer died in.
        struct stat now;
        if (!stamped && fstat(fd, &now) == 0 && static_cast<long long>(now.st_size) > h.next &&
            ftruncate(fd, static_cast<off_t>(h.next)) != 0)
            return;
        if (h.next > static_cast<long long>(file.st_size) && ftruncate(fd, static_cast<off_t>(h.next)) != 0) return;
        db->length_unmarked = h.next > static_cast<long long>(file.st_size) ? h.next : file.st_size;
        struct stat st;
        if (!stamped && fstat(fd, &st) == 0) noteSeen(db, st);
        return;
    }
    if (h.next < longer && ftruncate(fd, static_cast<off_t>(h.next)) != 0) return;
    struct stat st;
    if (!stamped && fstat(fd, &st) == 0) noteSeen(db, st);
}

// After gdbm's write failed on a guarded file: what it wrote over in place
// put back (see inplace.cpp). Whether it was; else the file stays marked for
// the recovery.
bool rollBack(QZ_dbm_db* db, const qzdbm::InPlace& kept) {
    return !kept.parts.empty() && qzdbm::putBackInPlace(gdbm_fdesc(db->dbf), kept);
}

// After gdbm's write failed, the file put back or not, and after
// unguardWrite, which notes the file as it then is: gdbm's own state of it
// (the header, directory and buckets it holds, and its flag that the file
// needs recovery, which refuses every later write) is no longer the file's,
// and the handle opens the file afresh at its next access.
void lookAfresh(QZ_dbm_db* db) {
    db->seen_size = -1;
    db->fresh = 0;
}

// A write the layer refused or gdbm failed: said once, until a write of the
// handle succeeds again (a daemon on a full disk tries each of its stores),
// with the system's error, which errno keeps for the caller; undone: the
// file is as it was before the write. -1.
int writeFailed(QZ_dbm_db* db, const char* what, bool undone) {
    const int e = errno != 0 ? errno : EIO;
    if (!db->failure_said)
        QZuLog(QZTL_ERROR, "", 0, 0, "database %s: a %s failed (%s)%s", db->pag_path, what, strerror(e),
               undone ? ": the file is as it was before it" : "");
    db->failure_said = 1;
    errno = e;
    return -1;
}

// Whether gdbm writes through its mapping into the room made ahead of it
// (see makeRoom): a mapped batch under the exclusive lock.
bool inMappedBatch(const QZ_dbm_db* db) { return db->mapped && !db->unmapped && db->room_to > db->room_from; }

// One store through gdbm: the file marked as written (its room, or a guard
// past gdbm's blocks) while gdbm writes, and a record it replaces kept
// beside it from before gdbm begins until gdbm returned (see undo.cpp), as
// is a bucket a new key's store splits with the directory (split.cpp), so
// that a writer killed inside leaves a file the recovery builds afresh with
// the record as it was or as stored and every other as it was. Where the
// disk has no room for what the store may write, or for the record kept
// beside the store, the store is refused before gdbm writes. 0, or -1 with
// errno.
int storeRecord(QZ_dbm_db* db, datum k, datum v) {
    long long end = -1;  // where gdbm's blocks end before the store
    struct stat file {};
    const long long bytes = static_cast<long long>(k.dsize) + v.dsize;
    endReadMapping(db);
    if (!makeRoom(db, bytes, &end, &file)) return writeFailed(db, "store", true);
    bool cramped = false;  // a disk short of room: a store gdbm fails is undone
    const long long guard = guardWrite(db, bytes, k, &end, &file, &cramped);
    if (guard < 0) return writeFailed(db, "store", true);
    // Only where the file is so marked is a kill followed by a recovery,
    // which alone reads the undo record, and only one of the state the
    // record names; the record is emptied before the mark goes.
    bool undo = false;
    int split = -1, image = 0;
    if (end > 0 && (guard > 0 || inMappedBatch(db))) {
        datum old = gdbm_fetch(db->dbf, k);
        errno = 0;
        if (old.dptr) undo = qzdbm::writeUndo(db, file, end, k, old, v);
        else split = qzdbm::keepSplit(db->pag_path, gdbm_fdesc(db->dbf), file, k);
        free(old.dptr);
        const bool roomless = (old.dptr && !undo && noRoom(errno)) || split == -2;
        // A split's image holds the bucket already; gdbm writes it nowhere.
        if (!roomless && guard == 0 && split < 0) image = qzdbm::keepBucket(db, gdbm_fdesc(db->dbf), file, end, k);
        if (roomless || image < 0) {
            const int e = errno;
            unguardWrite(db, guard, true, false, file);
            errno = e;
            return writeFailed(db, "store", true);
        }
    }
    // Kept from one store to the next, its bytes' room with it. On a disk
    // with plenty of room gdbm meets none of its own failures but a failing
    // disk's, and the recovery mends that file; but for a split, after one
    // of whose buckets failed gdbm still writes the directory and header
    // that name it, so that the recovery no longer reads as the split's
    // image was taken, and the records the bucket held are lost.
    static thread_local qzdbm::InPlace before;
    before.parts.clear();
    if (guard > 0 && (cramped || split >= 0)) qzdbm::keepInPlace(gdbm_fdesc(db->dbf), file, k, split >= 0, &before);
    errno = 0;
    gdbm_clear_error(db->dbf);
    // gdbm may return 0 from a store one of whose writes failed (a bucket
    // of a split it goes on to name): its error says so.
    const int rc = gdbm_store(db->dbf, k, v, GDBM_REPLACE) == 0 && gdbm_last_errno(db->dbf) == GDBM_NO_ERROR ? 0 : -1;
    const int e = rc == 0                           ? 0
                  : gdbm_last_syserr(db->dbf) != 0 ? gdbm_last_syserr(db->dbf)
                  : errno != 0                     ? errno
                                                   : db->unrecovered;
    const bool undone = rc != 0 && guard > 0 && rollBack(db, before);
    qzdbm::splitDone(split);
    if (image > 0) qzdbm::bucketDone(db);
    // A store that failed and was not undone leaves the file marked for the
    // recovery, which puts the value before back from its record.
    if (undo && (rc == 0 || undone)) qzdbm::undoDone(db);
    // A store that returned is stamped by its caller.
    unguardWrite(db, guard, rc == 0 || undone, rc == 0, file);
    if (rc != 0 && guard > 0) lookAfresh(db);
    if (rc == 0) {
        db->failure_said = 0;
        return 0;
    }
    errno = e;
    return writeFailed(db, "store", undone);
}

// Once the mapping is gone: the room gdbm did not take is cut off again.
// The end comes from gdbm's header, which gdbm writes at the end of every
// store; a header that does not read as expected leaves the file as it is
// (a hole at its end, which gdbm reads past as before).
void giveBackRoom(QZ_dbm_db* db) {
    bool reserved = db->room_to > db->room_from;
    long long from = db->room_from;
    db->room_from = db->room_to = 0;
    db->room_tick = 0;
    db->length_unmarked = -1;
    db->room_known = 0;
    db->unmapped = 0;
    if (!reserved || !db->dbf || !writable(db)) return;
    int fd = gdbm_fdesc(db->dbf);
    long long next = qzdbm::blocksEnd(fd);
    struct stat st;
    if (next < from || fstat(fd, &st) != 0 || next > st.st_size) return;
    if (next < st.st_size && ftruncate(fd, static_cast<off_t>(next)) != 0) return;
    if (fstat(fd, &st) == 0) noteSeen(db, st);
}

// gdbm's own mapping of the file, on or off: set per gdbm handle, so applied
// again to each new one.
void applyMapping(QZ_dbm_db* db) {
    if (!db->dbf) return;
    int value = db->mapped && !db->unmapped ? 1 : 0;
    db->read_mapped = 0;
    db->reads_unchanged = 0;
    gdbm_setopt(db->dbf, GDBM_SETMMAP, &value, sizeof value);
    if (!db->mapped) {
        giveBackRoom(db);
        qzdbm::undoUnlocked(db);
    }
}

void noteSeen(QZ_dbm_db* db, const struct stat& st) {
    db->seen_nlink = static_cast<long long>(st.st_nlink);
    db->seen_ino = st.st_ino;
    db->seen_size = st.st_size;
    db->seen_mtime_sec = st.st_mtim.tv_sec;
    db->seen_mtime_nsec = st.st_mtim.tv_nsec;
}

bool changedSinceSeen(const QZ_dbm_db* db, const struct stat& st) {
    return db->seen_ino != st.st_ino || db->seen_size != st.st_size || db->seen_mtime_sec != st.st_mtim.tv_sec ||
           db->seen_mtime_nsec != st.st_mtim.tv_nsec;
}

// The open(2) flags the safe opener takes for one of the files.
int fileFlags(int openFlags) {
    return ((openFlags & O_ACCMODE) == O_RDONLY ? O_RDONLY : O_RDWR) | (openFlags & (O_CREAT | O_EXCL | O_TRUNC));
}

// A handle kept usable after its files were removed reaches its data file
// through a descriptor the process holds ("/proc/self/fd/N"): that name is a
// link by nature, to the very file already checked.
bool ownDescriptorPath(const char* path) { return strncmp(path, "/proc/self/fd/", 14) == 0; }

bool heldLock(const QZ_dbm_db* db);

// How a file gdbm refuses to open is met: at the handle's open, or under no
// lock (another process's writer may be inside its header's copy then), the
// handle goes on without it and its next access, under its lock, looks
// again; else it is recovered, once.
enum class Refused { kLater, kMend, kFail };

bool openPag(QZ_dbm_db* db, int openFlags, Refused refused = Refused::kMend);

// What became of a file in need of recovery.
enum class Mended { kInPlace, kCopy };

// A file in need of recovery, open at fd (the caller's): the handle that
// may write and holds the exclusive lock recovers it in its place and opens
// it again (a refusal of the recovered file met as `again` says; *reopened
// tells whether that open came of it); any other, or one whose recovery in
// place failed, gets a private recovered copy in *copy (null when none came
// of it either).
Mended recoverOrCopy(QZ_dbm_db* db, int fd, int openFlags, Refused again, bool* reopened, GDBM_FILE* copy) {
    *copy = nullptr;
    if (writable(db) && db->lock_type == F_WRLCK && !ownDescriptorPath(db->pag_path)) {
        if (qzdbm::recoverInPlace(db->pag_path, fd)) {
            qzdbm::othersLookAgain(db);
            *reopened = openPag(db, openFlags, again);
            return Mended::kInPlace;
        }
        if (errno == ENOSPC || errno == EDQUOT) db->unrecovered = errno;
    }
    *copy = qzdbm::recoveredCopy(db->pag_path, fd);
    return Mended::kCopy;
}

// A file gdbm refuses to open, whose header reads as gdbm's: one a writer
// left while it copied that header into a mapping (see makeRoom): recovered
// or read from a private copy (see recoverOrCopy).
bool openRefused(QZ_dbm_db* db, int fd, int openFlags, Refused how) {
    struct stat st;
    qzdbm::Header h;
    if (how == Refused::kFail || fstat(fd, &st) != 0 || !qzdbm::readHeader(fd, &h)) return false;
    // Under no lock of a handle that takes one for each access: left to that.
    if (how == Refused::kLater || (!heldLock(db) && db->lock_on_access)) return true;
    bool reopened = false;
    GDBM_FILE copy = nullptr;
    if (recoverOrCopy(db, fd, openFlags, Refused::kFail, &reopened, &copy) == Mended::kInPlace) return reopened;
    if (!copy) {
        // Not tried again until the file changes: each try would log it and
        // keep another copy of the damaged file.
        noteSeen(db, st);
        db->refused = 1;
        return false;
    }
    db->dbf = copy;
    db->on_copy = 1;
    noteSeen(db, st);
    return true;
}

// gdbm's handle of the .pag file, opened with the given open(2) flags, or
// null with errno. The file is opened (or made) by the descriptor, never
// followed through a link, and gdbm works on that descriptor: the databases
// live in directories that members of the group may write, and root opens
// them too. *refusedFd: a descriptor of the file gdbm refused, the caller's
// to close, with gdbm's reason in *why; else -1.
GDBM_FILE openGdbm(const QZ_dbm_db* db, int openFlags, int* refusedFd, int* why) {
    *refusedFd = -1;
    *why = 0;
    int fd = ownDescriptorPath(db->pag_path)
                 ? open(db->pag_path, fileFlags(openFlags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_CLOEXEC)
                 : QZopenDbNoFollow(db->pag_path, fileFlags(openFlags), static_cast<mode_t>(db->mode));
    if (fd < 0) return nullptr;
    const int spare = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    GDBM_FILE f = gdbm_fd_open(fd, db->pag_path, 0, gdbmFlags(openFlags) | GDBM_CLOERROR, nullptr);
    const int e = errno;
    if (!f) *why = gdbm_errno;
    if (!f && spare >= 0)
        *refusedFd = spare;
    else if (spare >= 0)
        close(spare);
    if (!f) errno = e != 0 ? e : EIO;
    return f;
}

// (Re)opens the .pag file with the given open(2) flags (see openGdbm); a
// file gdbm refuses for its header is met as `refused` says (openRefused).
bool openPag(QZ_dbm_db* db, int openFlags, Refused refused) {
    if (db->dbf) gdbm_close(db->dbf);
    db->read_mapped = db->reads_unchanged = 0;
    db->dbf = nullptr;
    db->on_copy = 0;
    db->refused = 0;
    db->stale_records_checked = 0;
    db->checked = 0;
    db->length_unmarked = -1;
    db->unrecovered = 0;
    qzdbm::undoUnlocked(db);
    // Room made in the file closed is no longer this handle's to take back.
    db->room_from = db->room_to = 0;
    db->room_known = 0;
    db->unmapped = 0;
    int refusedFd = -1, refusedWhy = 0;
    db->dbf = openGdbm(db, openFlags, &refusedFd, &refusedWhy);
    if (!db->dbf) {
        const int e = errno;
        const bool opened =
            refusedFd >= 0 && qzdbm::refusesHeader(refusedWhy) && openRefused(db, refusedFd, openFlags, refused);
        if (!opened) qzdbm::noteUnopenable(db->pag_path, refusedFd, refusedWhy);
        if (refusedFd >= 0) close(refusedFd);
        if (!opened) errno = e;
        return opened;
    }
    if (db->mapped) applyMapping(db);
    struct stat st;
    if (fstat(gdbm_fdesc(db->dbf), &st) == 0) noteSeen(db, st);
    return true;
}

// Reopens the .pag file through the descriptor the handle holds, for a file
// that is no longer under its name.
bool reopenHeld(QZ_dbm_db* db) {
    int fd = fcntl(gdbm_fdesc(db->dbf), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    // The copy shares the old descriptor's offset; gdbm reads its header
    // from where the offset stands.
    if (lseek(fd, 0, SEEK_SET) < 0) {
        close(fd);
        return false;
    }
    int flags = gdbmFlags(db->open_flags & ~(O_TRUNC | O_CREAT)) | GDBM_CLOERROR;
    GDBM_FILE f = gdbm_fd_open(fd, db->pag_path, 0, flags, nullptr);
    if (!f) {
        if (errno == 0) errno = EIO;
        return false;
    }
    gdbm_close(db->dbf);
    db->read_mapped = db->reads_unchanged = 0;
    db->dbf = f;
    db->on_copy = 0;
    db->room_known = 0;
    db->checked = 0;
    if (db->mapped) applyMapping(db);
    struct stat st;
    if (fstat(gdbm_fdesc(f), &st) == 0) noteSeen(db, st);
    return true;
}

// Before an access: a handle whose file was written by someone else since it
// last looked reopens it, so that gdbm's in-memory directory is current. A
// file gone from its name but still linked elsewhere was moved with its
// directory (a renamed map): it stays the handle's, and is read on through
// the descriptor. One unlinked everywhere was deleted.
bool heldLock(const QZ_dbm_db* db) { return db->lock_depth > 0 && db->lock_type != F_UNLCK; }

bool checkFile(QZ_dbm_db* db);

// A reader's mapping: gdbm reads each record with a seek and a read of its
// own, through its mapping with neither. Nothing but a writer under the
// exclusive lock makes the file shorter (its room cut back, a recovery in
// place), and a reader maps it only under the shared lock, its descriptor
// found the file as last seen at this lock's check: each read is under such
// a lock and check, so it never reaches past the file's end. The mapping is
// kept across locks while those checks find the file unchanged; it goes
// before any write through the handle (gdbm would write through it, outside
// the room and marks of a mapped batch), under the exclusive lock, at an
// access under no lock, and with a file changed, replaced or in need of
// recovery, and once another handle of this process is open on the file (its
// lock would not keep this one's writes out). Turning it on costs gdbm an
// fsync of the file and a map: only a handle whose reads found the file
// unchanged so many times in a row maps it, so that a daemon that writes
// now and then pays the sync once for many reads.
constexpr int kReadsBeforeMapping = 64;

void endReadMapping(QZ_dbm_db* db) {
    db->reads_unchanged = 0;
    if (!db->read_mapped) return;
    db->read_mapped = 0;
    int off = 0;
    if (db->dbf && !db->mapped) gdbm_setopt(db->dbf, GDBM_SETMMAP, &off, sizeof off);
}

void readThroughMapping(QZ_dbm_db* db) {
    // Another handle of this process may write under its own lock: gone with it.
    if (db->read_mapped && !qzdbm::aloneOnFile(db)) endReadMapping(db);
    if (db->read_mapped || db->mapped || !db->dbf || db->on_copy || db->lock_type != F_RDLCK || !heldLock(db) ||
        !db->checked || gdbm_needs_recovery(db->dbf))
        return;
    if (++db->reads_unchanged < kReadsBeforeMapping || !qzdbm::aloneOnFile(db)) return;
    int on = 1;
    if (gdbm_setopt(db->dbf, GDBM_SETMMAP, &on, sizeof on) == 0) db->read_mapped = 1;
}

// A handle that does not mend the file reads a private copy of it, until
// the file changes: the handle notes the file's own state, not the copy's, and
// opens the file again by its name once that differs. null f: nothing to
// read, and the handle stays on the file gdbm refuses.
bool useCopy(QZ_dbm_db* db, GDBM_FILE f, const struct stat& file) {
    if (!f) return true;
    gdbm_close(db->dbf);
    db->read_mapped = db->reads_unchanged = 0;
    db->dbf = f;
    db->on_copy = 1;
    db->checked = 0;
    noteSeen(db, file);
    return true;
}

// A private copy of gdbm's blocks, the file up to their end.
GDBM_FILE blocksCopy(const char* name, int fd, off_t end) {
    int copy = memfd_create("qzdbm", MFD_CLOEXEC);
    if (copy < 0) return nullptr;
    if (!qzdbm::copyBytes(fd, copy, end) || !qzdbm::unmarkCopy(copy) || lseek(copy, 0, SEEK_SET) != 0) {
        close(copy);
        return nullptr;
    }
    // The descriptor is gdbm's from here (closed by it on a failure too).
    GDBM_FILE f = gdbm_fd_open(copy, name, 0, GDBM_READER | GDBM_NOLOCK | GDBM_NOMMAP | GDBM_CLOERROR, nullptr);
    if (f && gdbm_needs_recovery(f)) {
        gdbm_close(f);
        return nullptr;
    }
    return f;
}

// gdbm refuses every access, a reader's too, to a file longer than its
// blocks or marked in need of recovery. Under a lock of either kind no
// writer of another process is inside a store or a batch (a batch holds the
// exclusive lock from its first store until its room is cut back); a writer
// of this process may be, and then the length is its room, and its header
// says what its stores completed: the other handles read a copy up to there.
// Else a writer died while it wrote, and what it left past gdbm's header
// may be its room alone or a store cut short, whose data went before its
// header (a store's data may also have gone where the header still names
// free space, or where a bucket split off was): only gdbm's recovery, which
// builds the file afresh from what its buckets reach, leaves a sound file.
// The handle that may write and holds the exclusive lock recovers the file
// in its place; any other reads a private recovered copy meanwhile.
bool mendFile(QZ_dbm_db* db) {
    if (!db->dbf || !gdbm_needs_recovery(db->dbf) || !heldLock(db)) return true;
    int fd = gdbm_fdesc(db->dbf);
    struct stat st;
    if (fstat(fd, &st) != 0) return true;
    if (qzdbm::writerHere(db)) {
        qzdbm::Header h;
        const long long next = qzdbm::readHeader(fd, &h) ? h.next : -1;
        if (next <= 0 || (next >= st.st_size && !h.marked)) return true;
        return useCopy(db, blocksCopy(db->pag_path, fd, static_cast<off_t>(next)), st);
    }
    bool reopened = false;
    GDBM_FILE copy = nullptr;
    if (recoverOrCopy(db, fd, db->open_flags & ~(O_TRUNC | O_CREAT), Refused::kMend, &reopened, &copy) ==
        Mended::kInPlace)
        return reopened;
    return useCopy(db, copy, st);
}

// A writer's first access under its exclusive lock to a file it opened: a
// file not in need of recovery whose undo record or split record is still
// there was left by a writer killed after its store returned, and the
// record goes before any later kill can make a recovery read it.
void lookForStaleUndo(QZ_dbm_db* db) {
    if (db->stale_records_checked || !db->dbf || db->on_copy || !writable(db) || db->lock_type != F_WRLCK || !heldLock(db))
        return;
    db->stale_records_checked = 1;
    if (!gdbm_needs_recovery(db->dbf) && !qzdbm::writerHere(db)) qzdbm::dropStaleUndo(db, gdbm_fdesc(db->dbf));
}

bool refresh(QZ_dbm_db* db) {
    if (db->fresh && db->dbf && heldLock(db)) return true;
    if (!heldLock(db) || db->lock_type != F_RDLCK) endReadMapping(db);
    // Looked at anew: what the room knew of the file is looked at anew too.
    db->room_known = 0;
    // A handle on a private copy that may now mend the file goes back to it.
    if (db->on_copy && writable(db) && db->lock_type == F_WRLCK && !openPag(db, db->open_flags & ~(O_TRUNC | O_CREAT)))
        return false;
    bool ok = checkFile(db);
    if (!db->checked || (db->dbf && gdbm_needs_recovery(db->dbf))) endReadMapping(db);
    ok = ok && mendFile(db) && db->dbf;
    if (ok) lookForStaleUndo(db);
    db->fresh = ok && heldLock(db) ? 1 : 0;
    return ok;
}

// The name is looked at only where the descriptor shows a change: a file
// renamed over, or removed from its name, loses a link; one written by
// another handle changes its length or time. Under the lock nothing else
// writes the file, and its state goes on to the store that follows.
bool checkFile(QZ_dbm_db* db) {
    struct stat st;
    db->checked = 0;
    if (db->dbf && !db->on_copy && !ownDescriptorPath(db->pag_path) && fstat(gdbm_fdesc(db->dbf), &st) == 0 &&
        st.st_nlink > 0 && static_cast<long long>(st.st_nlink) == db->seen_nlink && !changedSinceSeen(db, st)) {
        db->checked_stat = st;
        db->checked = heldLock(db) ? 1 : 0;
        return true;
    }
    if ((ownDescriptorPath(db->pag_path) ? stat(db->pag_path, &st) : lstat(db->pag_path, &st)) < 0) {
        if (errno == ENOENT && db->dbf && fstat(gdbm_fdesc(db->dbf), &st) == 0 && st.st_nlink > 0)
            return !changedSinceSeen(db, st) || reopenHeld(db);
        if (db->dbf) gdbm_close(db->dbf);
        db->dbf = nullptr;
        db->read_mapped = db->reads_unchanged = 0;
        return false;
    }
    if ((db->dbf || db->refused) && !changedSinceSeen(db, st)) {
        if (db->dbf) return true;
        errno = EIO;
        return false;
    }
    return openPag(db, db->open_flags & ~(O_TRUNC | O_CREAT));
}

// After a write: a modification time no other write can have had, so that
// every other handle notices (file times are otherwise only as fine as the
// kernel's tick, and a write may leave the size unchanged).
//
// A store that took its mark away knows the file's length, and the time it
// last saw (under the lock, the latest any handle stamped): the stamp is
// set past that without looking at the file again.
void stampWrite(QZ_dbm_db* db, bool known = false) {
    int fd = gdbm_fdesc(db->dbf);
    struct stat st;
    if (known && db->length_unmarked >= 0) {
        st = db->checked_stat;
        st.st_ino = static_cast<ino_t>(db->seen_ino);
        st.st_nlink = static_cast<nlink_t>(db->seen_nlink);
        st.st_size = static_cast<off_t>(db->length_unmarked);
        st.st_mtim.tv_sec = static_cast<time_t>(db->seen_mtime_sec);
        st.st_mtim.tv_nsec = db->seen_mtime_nsec;
    } else if (fstat(fd, &st) < 0) {
        return;
    }
    db->length_unmarked = -1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long long prev = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    long long want = now.tv_sec * 1000000000LL + now.tv_nsec;
    if (want <= prev) want = prev + 1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = want / 1000000000LL;
    times[1].tv_nsec = want % 1000000000LL;
    // Setting an exact time needs ownership of the file; the station's
    // operators may only have write access, which allows "now".
    if (futimens(fd, times) == 0) {
        st.st_mtim = times[1];
        noteSeen(db, st);
    } else {
        times[1].tv_nsec = UTIME_NOW;
        futimens(fd, times);
        if (fstat(fd, &st) == 0) noteSeen(db, st);
    }
    db->stamp_due = 0;
}

// A write is stamped at once, or, under an exclusive lock the handle holds,
// when that lock goes.
void noteWrite(QZ_dbm_db* db) {
    if (db->lock_depth > 0 && db->lock_type == F_WRLCK)
        db->stamp_due = 1;
    else
        stampWrite(db, true);
    qzdbm::othersLookAgain(db);
}

int setLock(QZ_dbm_db* db, short type) { return qzdbm::lockHandle(db, type); }

int typeCode(int type) { return type == F_WRLCK ? 2 : type == F_RDLCK ? 1 : 0; }
short codeType(int code) { return code == 2 ? F_WRLCK : code == 1 ? F_RDLCK : F_UNLCK; }

// Takes (or strengthens) the lock; the state to restore, or -1.
int acquire(QZ_dbm_db* db, short type) {
    int state = db->lock_depth * 4 + typeCode(db->lock_type);
    bool stronger = typeCode(type) > typeCode(db->lock_type);
    if (stronger && setLock(db, type) < 0) return -1;
    if (stronger && type == F_WRLCK) endReadMapping(db);
    if (stronger) {
        // Another writer may have come between a shared lock and this one.
        db->lock_type = type;
        db->fresh = 0;
    }
    db->lock_depth++;
    return state;
}

int release(QZ_dbm_db* db, int state) {
    if (state < 0) return -1;
    short type = codeType(state % 4);
    int rc = 0;
    if (db->stamp_due && db->dbf && db->lock_type == F_WRLCK && type != F_WRLCK) stampWrite(db, true);
    if (type == F_UNLCK) db->fresh = 0;
    if (type == F_UNLCK) db->checked = 0;
    // Nothing keeps another process from emptying the file once the lock
    // goes: no mapping of it may outlive the lock.
    if (type == F_UNLCK && db->mapped) {
        db->mapped = 0;
        applyMapping(db);
    }
    if (db->lock_type == F_WRLCK && type != F_WRLCK) qzdbm::undoUnlocked(db);
    if (type != db->lock_type) rc = setLock(db, type);
    db->lock_type = type;
    db->lock_depth = state / 4;
    return rc;
}

// The lock of one access, when the handle takes one per access.
struct AccessLock {
    AccessLock(QZ_dbm_db* d, short type) : db(d) {
        if (db->lock_on_access) state = acquire(db, type);
        ok = !db->lock_on_access || state >= 0;
    }
    ~AccessLock() {
        if (db->lock_on_access && state >= 0) release(db, state);
    }
    QZ_dbm_db* db;
    int state = -1;
    bool ok;
};

void noteError(QZ_dbm_db* db) {
    if (db->dbf && gdbm_last_errno(db->dbf) != GDBM_ITEM_NOT_FOUND && gdbm_last_errno(db->dbf) != GDBM_NO_ERROR)
        db->io_error = 1;
}

char* joinPath(const char* dir, const char* name, const char* ending) {
    std::string p = dir && *dir ? std::string(dir) + "/" : std::string();
    p += name;
    p += ending;
    return strdup(p.c_str());
}

// gdbm's ndbm layer marks its .dir file with "GDBM" and the version that made
// it, in network order.
bool writeNdbmHeader(int fd) {
    unsigned char header[16] = {'G', 'D', 'B', 'M'};
    const int version[3] = {GDBM_VERSION_MAJOR, GDBM_VERSION_MINOR, GDBM_VERSION_PATCH};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) header[4 + 4 * i + b] = static_cast<unsigned char>(version[i] >> (24 - 8 * b));
    return QZpwriteFull(fd, header, sizeof header, 0);
}

void* decodeDatum(QZ_dbm_db* db, datum d) {
    if (!d.dptr) return nullptr;
    void* rec = db->decode ? db->decode(d.dptr, d.dsize) : nullptr;
    free(d.dptr);
    return rec;
}

}  // namespace

extern "C" {

QZ_dbm_db* _QZ_dbm_db_open(const char* dir, const char* name, int flags, int mode, QZdbmDecodeProc decode,
                           QZdbmEncodeProc encode) {
    if (!name || !*name) {
        errno = EINVAL;
        return nullptr;
    }
    QZ_dbm_db* db = static_cast<QZ_dbm_db*>(calloc(1, sizeof(QZ_dbm_db)));
    if (!db) return nullptr;
    db->dirfd = -1;
    db->open_flags = flags;
    db->mode = mode;
    db->first_get = 1;
    db->lock_on_access = 1;
    db->lock_type = F_UNLCK;
    db->length_unmarked = -1;
    db->decode = decode;
    db->encode = encode;
    db->dir_path = joinPath(dir, name, ".dir");
    db->pag_path = joinPath(dir, name, ".pag");
    if (!db->dir_path || !db->pag_path) {
        _QZ_dbm_db_close(db);
        errno = ENOMEM;
        return nullptr;
    }

    auto failed = [db] {
        int e = errno;
        _QZ_dbm_db_close(db);
        errno = e;
        return nullptr;
    };
    if (!openPag(db, flags, Refused::kLater)) return failed();
    // The .dir file carries the locks. A new one gets the header of gdbm's
    // ndbm layer, so that ndbm programs can open the database too. One that
    // is missing from a database opened without O_CREAT leaves the handle
    // without locks, as before; anything planted in its place fails the open.
    bool made = false;
    db->dirfd = QZopenDbNoFollow(db->dir_path, fileFlags(flags) & ~(O_EXCL | O_TRUNC), static_cast<mode_t>(mode), &made);
    if (db->dirfd < 0 && ((flags & O_CREAT) || errno != ENOENT)) return failed();
    if (made && !writeNdbmHeader(db->dirfd)) return failed();
    qzdbm::enterHandle(db);
    return db;
}

void _QZ_dbm_db_close(QZ_dbm_db* db) {
    if (!db) return;
    if (db->dbf && db->mapped) {
        db->mapped = 0;
        applyMapping(db);
    }
    if (db->dbf && db->stamp_due) stampWrite(db);
    if (db->dbf) gdbm_close(db->dbf);
    // The locks it still holds go; those of the process's other handles on
    // the file stay.
    if (db->dirfd >= 0 && db->lock_type != F_UNLCK) {
        db->lock_type = F_UNLCK;
        setLock(db, F_UNLCK);
    }
    qzdbm::leaveHandle(db);
    qzdbm::closeUndo(db);
    qzdbm::closeBucket(db);
    free(db->walk_key);
    free(db->dir_path);
    free(db->pag_path);
    free(db);
}

void* _QZ_dbm_db_get(QZ_dbm_db* db, const void* key, int keylength) {
    if (!db || !key || keylength < 0) return nullptr;
    AccessLock lock(db, F_RDLCK);
    if (!lock.ok || !refresh(db)) {
        db->io_error = 1;
        return nullptr;
    }
    readThroughMapping(db);
    datum k{static_cast<char*>(const_cast<void*>(key)), keylength};
    datum d = gdbm_fetch(db->dbf, k);
    if (!d.dptr) {
        noteError(db);
        return nullptr;
    }
    return decodeDatum(db, d);
}

int _QZ_dbm_db_store(QZ_dbm_db* db, const void* key, int keylength, void* record) {
    if (!db || !key || keylength < 0 || !db->encode) return -1;
    char* bytes = nullptr;
    int length = 0;
    if (!db->encode(record, &bytes, &length)) {
        free(bytes);
        return -1;
    }
    int rc = -1, e = 0;
    {
        AccessLock lock(db, F_WRLCK);
        if (lock.ok && refresh(db)) {
            datum k{static_cast<char*>(const_cast<void*>(key)), keylength};
            datum v{bytes, length};
            rc = storeRecord(db, k, v);
            if (rc < 0)
                db->io_error = 1;
            else
                noteWrite(db);
        } else {
            db->io_error = 1;
        }
        e = errno;
    }
    free(bytes);
    // The caller learns why a store failed, whatever the lock's release did.
    if (rc < 0) errno = e;
    return rc;
}

int _QZ_dbm_db_delete(QZ_dbm_db* db, const void* key, int keylength) {
    if (!db || !key || keylength < 0) return -1;
    AccessLock lock(db, F_WRLCK);
    if (!lock.ok || !refresh(db)) {
        db->io_error = 1;
        return -1;
    }
    endReadMapping(db);
    struct stat file {};
    bool cramped = false;
    long long end = -1;
    const long long guard =
        makeRoom(db, 0, &end, &file) ? guardWrite(db, 0, datum{nullptr, -1}, nullptr, &file, &cramped) : -1;
    datum k{static_cast<char*>(const_cast<void*>(key)), keylength};
    // gdbm moves the elements after the one deleted along its probe chain:
    // the bucket, as a store's, is kept inside a mapped batch.
    const int image = guard == 0 && end > 0 && inMappedBatch(db) ? qzdbm::keepBucket(db, gdbm_fdesc(db->dbf), file, end, k) : 0;
    if (guard < 0 || image < 0) {
        db->io_error = 1;
        return writeFailed(db, "delete", true);
    }
    static thread_local qzdbm::InPlace before;
    before.parts.clear();
    if (guard > 0 && cramped) qzdbm::keepInPlace(gdbm_fdesc(db->dbf), file, k, false, &before);
    errno = 0;
    gdbm_clear_error(db->dbf);
    const int deleted = gdbm_delete(db->dbf, k) == 0 && gdbm_last_errno(db->dbf) == GDBM_NO_ERROR ? 0 : -1;
    if (image > 0) qzdbm::bucketDone(db);
    const int e = gdbm_last_syserr(db->dbf) != 0 ? gdbm_last_syserr(db->dbf) : errno != 0 ? errno : db->unrecovered;
    const bool absent = deleted != 0 && gdbm_last_errno(db->dbf) == GDBM_ITEM_NOT_FOUND;
    const bool undone = deleted != 0 && !absent && guard > 0 && rollBack(db, before);
    unguardWrite(db, guard, deleted == 0 || absent || undone, deleted == 0, file);
    if (deleted != 0 && !absent && guard > 0) lookAfresh(db);
    if (deleted != 0) {
        if (absent) return 0;
        db->io_error = 1;
        errno = e;
        return writeFailed(db, "delete", undone);
    }
    db->failure_said = 0;
    noteWrite(db);
    return 0;
}

void* _QZ_dbm_db_getnext(QZ_dbm_db* db) {
    if (!db) return nullptr;
    AccessLock lock(db, F_RDLCK);
    if (!lock.ok || !refresh(db)) {
        db->io_error = 1;
        return nullptr;
    }
    readThroughMapping(db);
    // Each step fetches one record; a key whose record vanished in between (a
    // delete by another process) is stepped over.
    for (;;) {
        datum k;
        if (db->first_get || !db->walk_key) {
            k = gdbm_firstkey(db->dbf);
            db->first_get = 0;
        } else {
            datum cur{db->walk_key, db->walk_length};
            k = gdbm_nextkey(db->dbf, cur);
        }
        free(db->walk_key);
        db->walk_key = k.dptr;
        db->walk_length = k.dsize;
        if (!k.dptr) {
            noteError(db);
            db->first_get = 1;
            return nullptr;
        }
        datum d = gdbm_fetch(db->dbf, k);
        if (d.dptr) return decodeDatum(db, d);
    }
}

void* _QZ_dbm_db_getlist(QZ_dbm_db* db) {
    if (!db) return nullptr;
    AccessLock lock(db, F_RDLCK);
    if (!lock.ok || !refresh(db)) {
        db->io_error = 1;
        return nullptr;
    }
    struct Linked {
        Linked* next;
    };
    Linked* head = nullptr;
    Linked** tail = &head;
    readThroughMapping(db);
    for (datum k = gdbm_firstkey(db->dbf); k.dptr;) {
        datum d = gdbm_fetch(db->dbf, k);
        if (d.dptr) {
            Linked* rec = static_cast<Linked*>(decodeDatum(db, d));
            if (rec) {
                rec->next = nullptr;
                *tail = rec;
                tail = &rec->next;
            }
        }
        datum next = gdbm_nextkey(db->dbf, k);
        free(k.dptr);
        k = next;
    }
    return head;
}

int _QZ_dbm_db_copy(QZ_dbm_db* from, QZ_dbm_db* to) {
    if (!from || !to) return -1;
    AccessLock readLock(from, F_RDLCK);
    AccessLock writeLock(to, F_WRLCK);
    if (!readLock.ok || !writeLock.ok || !refresh(from) || !refresh(to)) return -1;
    int rc = 0;
    for (datum k = gdbm_firstkey(from->dbf); k.dptr;) {
        datum d = gdbm_fetch(from->dbf, k);
        if (d.dptr) {
            if (storeRecord(to, k, d) != 0) {
                to->io_error = 1;
                rc = -1;
            }
            free(d.dptr);
        }
        datum next = rc == 0 ? gdbm_nextkey(from->dbf, k) : datum{nullptr, 0};
        free(k.dptr);
        k = next;
    }
    noteWrite(to);
    return rc;
}

void _QZ_dbm_db_start_buffering(QZ_dbm_db* db, int pages) {
    if (!db || !db->dbf) return;
    db->buffering = 1;
    size_t buckets = pages > 0 ? static_cast<size_t>(pages) : 1;
    gdbm_setopt(db->dbf, GDBM_SETCACHESIZE, &buckets, sizeof buckets);
}

void _QZ_dbm_db_stop_buffering(QZ_dbm_db* db) {
    if (!db || !db->dbf || !db->buffering) return;
    db->buffering = 0;
    if (writable(db)) gdbm_sync(db->dbf);
}

void _QZ_dbm_db_map(QZ_dbm_db* db, int on) {
    if (!db) return;
    db->mapped = on ? 1 : 0;
    applyMapping(db);
}

void _QZ_dbm_db_disable_lock_on_access(QZ_dbm_db* db) {
    if (db) db->lock_on_access = 0;
}

int _QZ_lock_dbm_db(QZ_dbm_db* db, int how) {
    if (!db) return -1;
    return acquire(db, how == QZ_DBM_LOCK_SHARED ? F_RDLCK : F_WRLCK);
}

int _QZ_unlock_dbm_db(QZ_dbm_db* db, int state) {
    if (!db) return -1;
    return release(db, state);
}

int _QZ_dbm_update_8k(QZ_dbm_db* db) {
    if (!db) return -1;
    // A writer makes an emptied or removed file into an empty database again.
    int flags = db->open_flags & ~O_TRUNC;
    if (writable(db)) flags |= O_CREAT;
    if (!openPag(db, flags)) {
        db->dbf = nullptr;
        return -1;
    }
    if (writable(db) && db->dbf) noteWrite(db);
    free(db->walk_key);
    db->walk_key = nullptr;
    db->first_get = 1;
    return 0;
}

int _QZ_dbm_db_dirfno(QZ_dbm_db* db) { return db ? db->dirfd : -1; }
int _QZ_dbm_db_pagfno(QZ_dbm_db* db) { return db && db->dbf ? gdbm_fdesc(db->dbf) : -1; }
int _QZ_dbm_db_error(QZ_dbm_db* db) { return db ? db->io_error : 0; }
void _QZ_dbm_db_clearerr(QZ_dbm_db* db) {
    if (!db) return;
    db->io_error = 0;
    if (db->dbf) gdbm_clear_error(db->dbf);
}
int _QZ_dbm_db_rdonly(QZ_dbm_db* db) { return db && !writable(db) ? 1 : 0; }

}  // extern "C"
