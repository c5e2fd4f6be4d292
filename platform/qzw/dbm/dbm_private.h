// What the dbm helpers share between their files: the handles this process
// has open on each database, and the mending of a .pag file a writer left
// behind when it died.
#pragma once

#include <gdbm.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qzdbm.h"

namespace qzdbm {

// ---- the handles of this process on one database ------------------------------
//
// fcntl locks belong to the process, not to a descriptor: a second handle's
// shared lock would weaken a first one's exclusive lock, its unlock or its
// close would let go of it. The handles of one process on one database (its
// .dir file's device and inode) are therefore known to each other: the lock
// the process holds is the strongest any of them holds, and a handle's .dir
// descriptor stays open until the last handle of the file is closed.

// Enters a handle whose .dir file is open; nothing for one without.
void enterHandle(QZ_dbm_db* db);
// Takes the handle out and closes its .dir descriptor, or keeps that open
// while another handle of this process has the file.
void leaveHandle(QZ_dbm_db* db);
// Gives the handle the lock type (F_UNLCK, F_RDLCK, F_WRLCK) and the process
// the strongest lock its handles on the file hold, waiting for it. 0, or -1
// with errno.
int lockHandle(QZ_dbm_db* db, short type);
// Whether this handle or another of this process on the file writes it now
// (holds the exclusive lock or room made ahead of gdbm): the file's length
// past gdbm's blocks is then a live writer's, not a dead one's.
bool writerHere(const QZ_dbm_db* db);
// After a write through the handle (or its file mended): the other handles
// of this process on the file look at it anew at their next access.
void othersLookAgain(const QZ_dbm_db* db);
// Whether the handle is the only one this process has open on its database:
// the lock a process holds keeps out no other handle of its own.
bool aloneOnFile(const QZ_dbm_db* db);

// ---- a .pag file a writer left in need of recovery ---------------------------

// Where gdbm's blocks end by the header of the file open at fd (and its
// block size in *block); -1 when the header does not read as gdbm's
// standard header of 64-bit offsets.
long long blocksEnd(int fd, int* block = nullptr);

// The fields of gdbm's standard header that place its structure.
struct Header {
    int32_t block = 0;       // the block size
    int64_t dir = 0;         // the directory's place, its size in bytes and its bits
    int32_t dirSize = 0;
    int32_t dirBits = 0;
    int32_t bucketSize = 0;  // a bucket's size in bytes and its elements
    int32_t bucketElems = 0;
    int64_t next = 0;        // where its blocks end
    bool numsync = false;    // the extended header (another layout after these)
    bool marked = false;     // a writer's mark of a store under way (see markEnd); next is the true end
};
// The header of the file open at fd; false when it does not read as gdbm's
// standard header of 64-bit offsets.
bool readHeader(int fd, Header* h);
// The same read through a mapping of the file, open at fd, whose state st is
// known under the exclusive lock (a system call fewer a store); by a read
// where no mapping can be made.
bool viewHeader(int fd, const struct stat& st, Header* h);
// The same of the first kHeaderLength bytes of a file.
constexpr size_t kHeaderLength = 40;
bool parseHeader(const unsigned char* bytes, Header* h);
// Whether the header's structure lies within a file of `size` bytes and is
// of a shape gdbm makes.
bool structureReads(const Header& h, off_t size);
// Whether a refusal of gdbm's (its error code) is one of a file's header or
// structure, not of the open itself.
bool refusesHeader(int gdbmError);
// On a copy of `size` bytes whose header gdbm refuses: its free-space list
// emptied and its blocks made to reach its end, where its structure reads.
bool mendHeader(int fd, off_t size);

// A writer's mark of a store under way on a disk with room: gdbm's header
// names an end one byte short of its blocks' (gdbm's ends are whole blocks,
// so the mark is never gdbm's own), and gdbm, which finds the file longer
// than that end, says the file needs recovery. gdbm's own header, written
// last in a store, takes the mark away; where the store changed no header
// the writer takes it away itself. parseHeader reads the true end of a
// marked header (and says it is marked). False, with errno, where the header
// of the file open at fd could not be written.
bool markEnd(int fd, int64_t next);
bool unmarkEnd(int fd, int64_t next);
// On a copy of a store: a mark taken away, so that gdbm reads every block
// the store had (the recovery and a reader's copy). False where the header
// could not be written.
bool unmarkCopy(int fd);

// Copies the first `end` bytes of one file into another (holes stay holes).
bool copyBytes(int from, int to, off_t end);

// gdbm's recovery of the .pag file open at fd, in its place: a copy of the
// damaged file is made beside it first, the recovered file is put in its
// place under its name, and the copy goes once every record came back; one
// from which records were lost is kept and named in the log. Only for a
// process that holds the exclusive lock. True when the file was replaced;
// false with errno ENOSPC where the disk had no room for the recovery.
bool recoverInPlace(const char* pagPath, int fd);
// A file at a store's name that gdbm refused (its error code) and no handle
// opens, open at fd: logged as damage, once for the file as it stands.
void noteUnopenable(const char* pagPath, int fd, int gdbmError);
// A read-only gdbm handle of a private recovered copy of the file open at
// fd (the name for gdbm's messages), or null.
GDBM_FILE recoveredCopy(const char* pagPath, int fd);

// ---- the records a writer keeps beside its store --------------------------

// A sum of bytes (FNV-1a), as the records beside a store carry of themselves.
uint64_t recordSum(const void* data, size_t n, uint64_t h = 0xcbf29ce484222325ULL);
// Whether a file of state st may carry a record of the store: a regular file
// of one link with the store's owner and group and no wider mode.
bool likeStore(const struct stat& st, const struct stat& store);
bool likeStore(int fd, const struct stat& store);
// The store's directory, opened without following a link on the way, and
// the name of its record (the store's name and suffix) in it.
struct BesideStore {
    BesideStore(const char* pagPath, const char* suffix);
    ~BesideStore();
    BesideStore(const BesideStore&) = delete;
    BesideStore& operator=(const BesideStore&) = delete;
    int fd = -1;
    std::string name;
};
// A record the store keeps beside it that cannot be kept there (what it
// is, errno's err): said once for the store file of state `store` in this
// process; the store goes on without.
void noteNotKept(const char* pagPath, const struct stat& store, const char* what, int err);
// The file at name in dir when it may carry the store's record (never
// followed, never waited on), else -1.
int openRecordAt(int dir, const std::string& name, const struct stat& store);
// The writer's own record file: the one at the name when it may carry the
// record, else a new one made under a name no one can foresee and renamed
// over whatever stands there (a link, another's file), so that no one blocks
// it. -1 where none can be had.
int openOwnRecord(int dir, const std::string& name, const struct stat& store);

// The record at name in the store's directory open at dir, when it may be
// the store's (of state `store`): emptied.
void emptyRecordAt(int dir, const std::string& name, const struct stat& store);
// The record of the suffix beside the store at pagPath (of state `store`),
// where it is the store's: emptied (once a recovery replaced the file).
void emptyRecordBeside(const char* pagPath, const char* suffix, const struct stat& store);

// A record file a handle keeps beside its store (the undo record's, the
// bucket image's): found or made in the store's directory, kept open with
// the handle and, inside a batch, mapped shared, its name looked at once a
// batch. The mapping goes with the lock (see undoUnlocked).
struct RecordFile {
    int dir = -1;        // the store's directory
    int fd = -1;         // the file, the store owner's, as found or made
    struct stat st {};   // the file as opened
    std::string name;    // its name in the directory
    bool nameCheckedThisBatch = false;
    unsigned char* map = nullptr;
    size_t mapLength = 0;
    // The mapping let go, the name to be looked at again.
    void unmap();
    // The file closed too.
    void forget();
    // Whether the file is still the one at the name, fit for the store.
    bool current(const struct stat& store) const;
    // The writer's own file at the name (openOwnRecord), in place of this.
    bool openOwn(const struct stat& store);
    // The file mapped for a record of `total` bytes, its blocks reserved
    // first (a disk with no room would end the writer with SIGBUS): false,
    // with errno, where that cannot be had.
    bool mapFor(size_t total);
};

// ---- the undo record of a store that replaces a record ------------------------

// What a writer left beside the store before a replace (see undo.cpp).
struct UndoRecord {
    std::string key;
    std::string old;             // the value before
    long long blocksEnd = 0;     // where gdbm's blocks ended before the store
    uint32_t newLength = 0;      // the value stored: its length and sum
    uint64_t newSum = 0;
};
// Before a store that replaces the record of key (its value old) by now,
// in the store file whose state is `store` and whose gdbm blocks end at
// `end`: the undo record written, complete, in the handle's own file beside
// it. False when none could be written (the store then goes on as it would
// without).
bool writeUndo(QZ_dbm_db* db, const struct stat& store, long long end, datum key, datum old, datum now);
// After gdbm's store returned: the record written is no longer wanted (its
// mark cleared).
void undoDone(QZ_dbm_db* db);
// Under the exclusive lock, no writer of this process inside a store, the
// store open at pagFd not in need of recovery: a record a writer left
// beside it (killed after its store returned) emptied: the undo record, the
// split image (dropStaleSplit) and the bucket image (emptyRecordAt).
void dropStaleUndo(QZ_dbm_db* db, int pagFd);
// As the exclusive lock of a batch goes, or the handle opens its store
// again: the undo file's mapping let go, its name looked at again.
void undoUnlocked(QZ_dbm_db* db);
// As the handle closes: its undo file and directory let go.
void closeUndo(QZ_dbm_db* db);
// A complete undo record beside the store open at pagFd, whose state is
// `store` (made by its owner, of this very file, with gdbm's blocks ending
// where they ended before its store): false for none, a torn one, or one of
// another file or state.
bool readUndo(const char* pagPath, int pagFd, const struct stat& store, UndoRecord* r);
// The undo record in the first of `size` bytes, of the store file whose
// inode is ino.
bool parseUndo(const unsigned char* bytes, size_t size, uint64_t ino, UndoRecord* r);
// On a recovered file: the key's value before put back unless the key reads
// as the value stored, intact, or as the value before. True when put back.
bool applyUndo(GDBM_FILE f, const UndoRecord& r);
// Once a recovery replaced the file: its undo record emptied.
void clearUndo(const char* pagPath, const struct stat& store);
// A key as a log line shows it.
std::string printable(const std::string& key);

// ---- the image of a store's bucket split -------------------------------------

// Before a store of a new key in the store open at pagFd, whose state
// `store` the writer took under the exclusive lock it still holds (the file
// may since have grown, never shrunk: nothing past that length is read):
// where the key's bucket is full (gdbm splits it), the bucket and the
// directory as they are, with the header's state, written complete beside
// the store (see split.cpp). Its descriptor for splitDone, or -1 when the
// store splits nothing or no record could be written (the store then goes
// on as it would without), -2 with errno when the disk has no room for the
// record.
int keepSplit(const char* pagPath, int pagFd, const struct stat& store, datum key);
// The bytes [at, at + n) of the file open at fd, whose state st the writer
// took under the exclusive lock, into `to`: through the writer's mapping of
// the file where there is one (see split.cpp), else read. False past st's
// length or where they do not read.
bool viewedBytes(int fd, const struct stat& st, off_t at, size_t n, unsigned char* to);
// gdbm's hash of a key, as its bucket's element carries it; -1 without.
int32_t keyHash(datum key);
// The place of the bucket gdbm keeps key in, by the directory of that file
// (its header in *h); false when none reads.
bool bucketPlace(int fd, const struct stat& st, datum key, Header* h, int64_t* at);

// ---- the image of the bucket a batch store writes -------------------------------

// Inside a mapped batch, before gdbm writes the bucket of key in the store
// open at pagFd (of state `store`, under the exclusive lock; gdbm's blocks
// ending at `end`): that bucket as it is, in the handle's file beside the
// store (see bucket.cpp). 1 when kept, 0 when not (the store goes on as it
// would without), -1 with errno where the disk has no room for it.
int keepBucket(QZ_dbm_db* db, int pagFd, const struct stat& store, long long end, datum key);
// After gdbm returned: the image is no longer wanted.
void bucketDone(QZ_dbm_db* db);
// As the exclusive lock of a batch goes, or the handle opens its store
// again: the mapping of the image's file let go, its name looked at again.
void bucketUnlocked(QZ_dbm_db* db);
// As the handle closes.
void closeBucket(QZ_dbm_db* db);
// On a copy (open at copy, of `size` bytes) of the store whose state is
// `store`: the bucket's image put back where the copy's blocks end where
// they ended before its store and its directory names the bucket. True
// when put back.
bool undoBucket(const char* pagPath, const struct stat& store, int copy, off_t size);

// ---- what a store writes over in place ----------------------------------------

// The bytes gdbm may write over in place in one store or delete of key
// (see inplace.cpp), as they were before it.
struct InPlace {
    struct Part {
        off_t at = 0;
        size_t from = 0, length = 0;  // in bytes
    };
    std::vector<Part> parts;
    std::vector<unsigned char> bytes;  // kept from one store to the next: only grows
};
// Before gdbm writes: those bytes of the file open at fd (of state `store`,
// under the exclusive lock) kept, the directory's too where `directory` (a
// store that may split the key's bucket). False where they do not read.
bool keepInPlace(int fd, const struct stat& store, datum key, bool directory, InPlace* kept);
// After gdbm's write failed: the bytes put back, the header last. True when
// all were written.
bool putBackInPlace(int fd, const InPlace& kept);

// The bytes past gdbm's blocks a store of key may take for a split of its
// bucket (by the file open at pagFd, of state `store`, under the exclusive
// lock): 0 where the bucket is not full.
long long splitReach(int pagFd, const struct stat& store, datum key);
// gdbm's header (as readHeader) from the read-only mapping a writer keeps
// of the file of state st (see split.cpp), for a writer under the exclusive
// lock that knows the file to be at least `length` bytes long now: the same
// bytes as a read of the file, without its system call. False where no such
// mapping is kept or the header does not read (the caller reads the file).
bool viewedHeader(const struct stat& st, off_t length, Header* h);
// After gdbm's store returned: the images are no longer wanted.
void splitDone(int fd);
// On a copy (open at copy, of `size` bytes) of the store whose state is
// `store`: the images of a split record of this very file put back where
// its header is still the one the record was written under. True when put
// back.
// A split record's fields, read from its bytes (pointing into them), where
// they are whole and of the store of inode ino.
struct SplitRecord {
    uint64_t before = 0;  // the sum of gdbm's header block before the store
    int64_t bucketAt = 0, dirAt = 0;
    uint32_t bucketLen = 0, dirLen = 0;
    const unsigned char* bucket = nullptr;
    const unsigned char* dir = nullptr;
};
bool parseSplit(const unsigned char* bytes, size_t size, uint64_t ino, SplitRecord* r);
bool undoSplit(const char* pagPath, const struct stat& store, int copy, off_t size);
// The split image at name in the store's directory open at dir, of the
// store of state `store` (see dropStaleUndo), emptied.
void dropStaleSplit(int dir, const std::string& name, const struct stat& store);
// Once a recovery replaced the file: its split record emptied.
void clearSplit(const char* pagPath, const struct stat& store);

}  // namespace qzdbm
