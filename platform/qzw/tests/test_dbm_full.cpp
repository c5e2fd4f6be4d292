// Stores on a full disk: a small file system (a tmpfs of this test's own
// mount namespace) filled but for a little room, and a writer that stores
// new keys until a store fails. The store that fails returns -1 with the
// system's error and says so once; every record stored before reads back
// through a fresh reader and a fresh writer while the disk is full and after
// room came back.
#include <gtest/gtest.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gdbm.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "caught_log.h"
#include "dbm_bytes.h"
#include "qzdbm.h"
#include "qztest.h"


// The calls of a writer that changes files, counted from when a process
// sets `on`: after the killAt-th it dies of SIGKILL; from the fullFrom-th
// on, the disk is full: a write that would make a file longer (write,
// pwrite, posix_fallocate) fails with ENOSPC, as on a disk with no free
// block, and what lies within a file's length is written as ever; from the
// shortFrom-th on, the disk holds half of what the first write that makes
// a file longer adds, and no more: that write and any after it that would
// take more than is left are cut short at the room left (write, pwrite; a
// posix_fallocate is refused whole), as a nearly full disk cuts them; the
// failAt-th alone fails with EIO, whatever it is; with placeFull every
// renameat (by which a recovered file takes the store's place; gdbm's own
// renames go by rename) fails with ENOSPC, as a directory that needs a
// block for the name does. While counted the disk says it has next to no
// room left, unless `roomy`.
namespace hook {
int counted = 0;
int killAt = 0;
int fullFrom = 0;
int shortFrom = 0;
long long room = -1;  // what the nearly full disk still takes; -1 before its first short write
int failAt = 0;
bool roomy = false;
bool placeFull = false;
// The partHeader-th write of eight bytes at the header's end field (the
// layer's mark of a store, or its taking away) takes half of them, errno
// left as an earlier call left it (ENOSPC); headerWrites counts them.
int partHeader = 0;
int headerWrites = 0;
bool on = false;
template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
// Counts the call; the error it fails with (0: none), for one that writes
// up to `end` of the file open at fd (-1: one that takes no room).
int refusal(int fd = -1, off_t end = 0) {
    if (!on) return 0;
    ++counted;
    if (failAt > 0 && counted == failAt) return EIO;
    struct stat st;
    return fullFrom > 0 && counted >= fullFrom && fd >= 0 && fstat(fd, &st) == 0 && end > st.st_size ? ENOSPC : 0;
}
// Of a write of count bytes at `at` in the file open at fd, the bytes a
// nearly full disk takes (all of them where it is not nearly full, or where
// the write makes the file no longer); none: it has no room for any, or
// for all of a write that is `whole` or nothing.
size_t taken(int fd, off_t at, size_t count, bool whole = false) {
    struct stat st;
    if (!on || shortFrom <= 0 || counted < shortFrom || fstat(fd, &st) != 0) return count;
    const long long growth = static_cast<long long>(at) + static_cast<long long>(count) - st.st_size;
    if (growth <= 0) return count;
    if (room < 0) room = growth / 2;
    const long long take = growth < room ? growth : room;
    if (static_cast<long long>(count) <= growth - take || (whole && take < growth)) return 0;
    room -= take;
    return count - static_cast<size_t>(growth - take);
}
void after() {
    if (on && killAt > 0 && counted >= killAt) raise(SIGKILL);
}
template <class R>
R refused(int e) {
    errno = e;
    return -1;
}
}  // namespace hook

// While counted, the disk has next to no room left, as the writer asks it
// (not counted: a question changes nothing).
extern "C" int fstatfs(int fd, struct statfs* fs) {
    static auto real = hook::next<int (*)(int, struct statfs*)>("fstatfs");
    const int rc = real(fd, fs);
    if (rc == 0 && hook::on && !hook::roomy) fs->f_bavail = fs->f_bfree = 1;
    return rc;
}
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static auto real = hook::next<ssize_t (*)(int, const void*, size_t)>("write");
    const off_t at = hook::on ? lseek(fd, 0, SEEK_CUR) : 0;
    if (const int e = hook::refusal(at >= 0 ? fd : -1, at + static_cast<off_t>(count))) return hook::refused<ssize_t>(e);
    const size_t take = at >= 0 ? hook::taken(fd, at, count) : count;
    if (take == 0 && count > 0) return hook::refused<ssize_t>(ENOSPC);
    const ssize_t rc = real(fd, bytes, take);
    hook::after();
    return rc;
}
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
    static auto real = hook::next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (hook::on && count == 8 && at == 32 && ++hook::headerWrites == hook::partHeader) {
        const ssize_t rc = real(fd, bytes, 4, at);
        errno = ENOSPC;
        return rc;
    }
    if (const int e = hook::refusal(fd, at + static_cast<off_t>(count))) return hook::refused<ssize_t>(e);
    const size_t take = hook::taken(fd, at, count);
    if (take == 0 && count > 0) return hook::refused<ssize_t>(ENOSPC);
    const ssize_t rc = real(fd, bytes, take, at);
    hook::after();
    return rc;
}
extern "C" int posix_fallocate(int fd, off_t at, off_t length) {
    static auto real = hook::next<int (*)(int, off_t, off_t)>("posix_fallocate");
    if (const int e = hook::refusal(fd, at + length)) return e;
    if (length > 0 && hook::taken(fd, at, static_cast<size_t>(length), true) == 0) return ENOSPC;
    const int rc = real(fd, at, length);
    hook::after();
    return rc;
}
extern "C" int ftruncate(int fd, off_t length) {
    static auto real = hook::next<int (*)(int, off_t)>("ftruncate");
    if (const int e = hook::refusal()) return hook::refused<int>(e);
    const int rc = real(fd, length);
    hook::after();
    return rc;
}
extern "C" int rename(const char* from, const char* to) {
    static auto real = hook::next<int (*)(const char*, const char*)>("rename");
    if (const int e = hook::refusal()) return hook::refused<int>(e);
    const int rc = real(from, to);
    hook::after();
    return rc;
}
extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto real = hook::next<int (*)(int, const char*, int, const char*)>("renameat");
    if (const int e = hook::refusal()) return hook::refused<int>(e);
    if (hook::on && hook::placeFull) return hook::refused<int>(ENOSPC);
    const int rc = real(fromDir, from, toDir, to);
    hook::after();
    return rc;
}

namespace {

// A tmpfs of `bytes` at a directory of its own, gone with the object.
class SmallDisk {
public:
    explicit SmallDisk(long long bytes) : dir_(qztest::makeTempDir("dbmfull")) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = mount("qz-dbmfull", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& dir() const { return dir_; }
    // The disk filled by a file of its own but for `room` bytes.
    bool fill(long long room) {
        if (!mounted_) return false;
        const std::string path = dir_ + "/filler";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::vector<char> block(4096, 'f');
        long long written = 0;
        for (;;) {
            const ssize_t n = write(fd, block.data(), block.size());
            if (n <= 0) break;
            written += n;
        }
        const bool full = errno == ENOSPC;
        const bool ok = full && ftruncate(fd, written > room ? written - room : 0) == 0;
        close(fd);
        return ok;
    }
    // Room again: the filler gone.
    void empty() { unlink((dir_ + "/filler").c_str()); }

private:
    std::string dir_;
    bool mounted_ = false;
};

}  // namespace

namespace {

QZ_dbm_db* openStore(const std::string& dir, int flags) {
    return _QZ_dbm_db_open(dir.c_str(), "full", flags, 0644, dbmbytes::decodeBytes, dbmbytes::encodeBytes);
}

int storeBytes(QZ_dbm_db* db, const std::string& key, const std::string& value) {
    return _QZ_dbm_db_store(db, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value));
}

// New keys of 60 to 2,000 bytes, the same ones for the same seed.
struct Records {
    explicit Records(unsigned seed) : rng(seed) {}
    std::pair<std::string, std::string> next(const std::string& stem) {
        const size_t size = 60 + rng() % 1941;
        std::string value(size, '\0');
        const unsigned from = rng();
        for (size_t i = 0; i < size; ++i) value[i] = static_cast<char>('a' + (from + i * 7) % 26);
        return {stem + std::to_string(n++), value};
    }
    std::mt19937 rng;
    int n = 0;
};

// The records of the model a fresh handle does not read back as stored
// under its lock (exclusive for a writer); "!" for a handle that did not
// open, lock or read.
std::set<std::string> misread(const std::string& dir, int flags, const std::map<std::string, std::string>& model) {
    QZ_dbm_db* h = openStore(dir, flags);
    const int state = h ? _QZ_lock_dbm_db(h, (flags & O_ACCMODE) == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0) : -1;
    if (state < 0) {
        _QZ_dbm_db_close(h);
        return {"!"};
    }
    std::set<std::string> bad;
    for (const auto& kv : model) {
        std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(h, kv.first.data(), static_cast<int>(kv.first.size())));
        if (!got || *got != kv.second) bad.insert(kv.first);
        delete got;
    }
    if (_QZ_dbm_db_error(h)) bad.insert("!");
    _QZ_unlock_dbm_db(h, state);
    _QZ_dbm_db_close(h);
    return bad;
}

// What the writer on the full disk saw, in memory its parent shares.
struct Seen {
    int stored;            // its stores that returned 0
    int rc;                // that of the store that failed
    int error;             // errno after it
    int lines;             // the lines the layer logged in the writer
    int saidFull;          // of them those that name the disk's error
    char first[512];       // the first of them
};

enum class Writer { kPlain, kBatch, kGdbm };

// In a child: a writer of new keys (after the `seeded` stored before) until
// a store fails, which then closes its handle (or not) and exits.
bool writeUntilFull(const std::string& dir, Writer how, bool closes, unsigned seed, Seen* seen) {
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer < 0) return false;
    if (writer == 0) {
        logged.clear();
        Records records(seed);
        seen->stored = 0;
        if (how == Writer::kGdbm) {
            GDBM_FILE f = gdbm_open((dir + "/full.pag").c_str(), 0, GDBM_WRITER | GDBM_NOLOCK | GDBM_NOMMAP, 0, nullptr);
            if (!f) _exit(1);
            for (;;) {
                auto kv = records.next("w");
                datum k{&kv.first[0], static_cast<int>(kv.first.size())}, v{&kv.second[0], static_cast<int>(kv.second.size())};
                if (gdbm_store(f, k, v, GDBM_REPLACE) != 0) {
                    seen->rc = -1;
                    seen->error = gdbm_last_syserr(f);
                    break;
                }
                ++seen->stored;
            }
            if (closes) gdbm_close(f);
            _exit(0);
        }
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        if (!w) {
            seen->error = errno;
            _exit(1);
        }
        const int state = how == Writer::kBatch ? _QZ_lock_dbm_db(w, 0) : 0;
        if (state < 0) _exit(2);
        if (how == Writer::kBatch) _QZ_dbm_db_map(w, 1);
        for (;;) {
            auto kv = records.next("w");
            errno = 0;
            const int rc = storeBytes(w, kv.first, kv.second);
            if (rc != 0) {
                seen->rc = rc;
                seen->error = errno;
                break;
            }
            ++seen->stored;
        }
        if (closes) {
            if (how == Writer::kBatch) _QZ_unlock_dbm_db(w, state);
            _QZ_dbm_db_close(w);
        }
        seen->lines = static_cast<int>(logged.size());
        seen->saidFull = 0;
        for (const std::string& line : logged)
            seen->saidFull += line.find(strerror(ENOSPC)) != std::string::npos;
        if (!logged.empty()) snprintf(seen->first, sizeof seen->first, "%s", logged.front().c_str());
        _exit(0);
    }
    int status = 0;
    if (waitpid(writer, &status, 0) != writer) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << strerror(seen->error) << "; the writer ended " << (WIFSIGNALED(status) ? std::string("by signal ") + strsignal(WTERMSIG(status)) : "with " + std::to_string(WEXITSTATUS(status)));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct WriterRow {
    const char* what;
    Writer how;
    bool closes;
};
const WriterRow kWriters[] = {
    {"gdbm alone (its figures only)", Writer::kGdbm, true},
    {"plain stores, the handle closed", Writer::kPlain, true},
    {"plain stores, the writer gone without a close", Writer::kPlain, false},
    {"a mapped batch, the handle closed", Writer::kBatch, true},
    {"a mapped batch, the writer gone without a close", Writer::kBatch, false},
};

// The disk a trial fills: its size, the room it leaves (of the trial's
// seed), the records of the store before, and whether the writer's first
// store is the one that fails.
struct DiskRow {
    long long bytes;
    long long (*room)(unsigned seed);
    int records;
    bool firstFails;
};

// Each writer's trials on the disk: the writer's failing store returns -1
// and ENOSPC and says so once, and every record whose store returned reads
// back through a fresh reader and a fresh writer while the disk is full,
// and through both once it has room again, after which the writer stores
// again. gdbm alone, in the same conditions, goes on after a split's bucket
// could not be written and names it in its directory and header: its
// losses are printed, for comparison, not checked.
void fillUnderWriters(const DiskRow& where, int trials) {
    auto* seen = static_cast<Seen*>(mmap(nullptr, sizeof(Seen), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, seen);
    const char* only = getenv("QZ_DBMFULL_ROW");
    for (const WriterRow& row : kWriters) {
        if (only && !strstr(row.what, only)) continue;
        SCOPED_TRACE(row.what);
        int lostTrials = 0, lost = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const char* base = getenv("QZ_DBMFULL_SEED");
            const unsigned seed = 7919u * static_cast<unsigned>(trial) + (base ? static_cast<unsigned>(atoi(base)) : 17u);
            const long long room = where.room(seed);
            SCOPED_TRACE("trial " + std::to_string(trial) + ", room " + std::to_string(room));
            SmallDisk disk(where.bytes);
            ASSERT_TRUE(disk.mounted()) << strerror(errno);
            std::map<std::string, std::string> model;
            {
                QZ_dbm_db* w = openStore(disk.dir(), O_RDWR | O_CREAT);
                ASSERT_NE(nullptr, w);
                Records before(seed ^ 0x5eedu);
                for (int i = 0; i < where.records; ++i) {
                    auto kv = before.next("b");
                    ASSERT_EQ(0, storeBytes(w, kv.first, kv.second));
                    model.insert(kv);
                }
                _QZ_dbm_db_close(w);
            }
            ASSERT_TRUE(disk.fill(room));
            memset(seen, 0, sizeof *seen);
            ASSERT_TRUE(writeUntilFull(disk.dir(), row.how, row.closes, seed, seen));
            const bool anchor = row.how == Writer::kGdbm;
            EXPECT_EQ(-1, seen->rc);
            EXPECT_EQ(ENOSPC, seen->error) << strerror(seen->error);
            if (row.how != Writer::kGdbm) {
                EXPECT_EQ(1, seen->saidFull) << seen->lines << " lines, the first: " << seen->first;
                if (where.firstFails) {
                    EXPECT_EQ(0, seen->stored);
                }
            }
            Records again(seed);
            for (int i = 0; i < seen->stored; ++i) model.insert(again.next("w"));
            logged.clear();
            std::set<std::string> missing;
            for (int flags : {O_RDONLY, O_RDWR}) {
                const std::set<std::string> bad = misread(disk.dir(), flags, model);
                if (!anchor) {
                    EXPECT_EQ(std::set<std::string>(), bad) << (flags == O_RDWR ? "a writer" : "a reader") << " on the full disk";
                }
                missing.insert(bad.begin(), bad.end());
            }
            disk.empty();
            for (int flags : {O_RDONLY, O_RDWR}) {
                const std::set<std::string> bad = misread(disk.dir(), flags, model);
                if (!anchor) {
                    EXPECT_EQ(std::set<std::string>(), bad) << (flags == O_RDWR ? "a writer" : "a reader") << " with room again";
                }
                missing.insert(bad.begin(), bad.end());
            }
            QZ_dbm_db* w = openStore(disk.dir(), O_RDWR);
            ASSERT_NE(nullptr, w);
            if (!anchor) {
                EXPECT_EQ(0, storeBytes(w, "after", "room again"));
            }
            _QZ_dbm_db_close(w);
            lostTrials += !missing.empty();
            lost += static_cast<int>(missing.size());
            if (!missing.empty() && !anchor) {
                std::cout << row.what << ": " << ::testing::PrintToString(logged) << "\n";
                break;
            }
        }
        std::cout << row.what << ": " << lostTrials << " of " << trials << " trials lost records, " << lost << " in all\n";
    }
    munmap(seen, sizeof(Seen));
}

// A writer of new keys on a 4 MiB disk filled but for 0 to 256 KiB, over a
// store of 400 records.
TEST(DbmFull, AStoreThatFailsOnAFullDiskLosesNoRecordStoredBefore) {
    const char* given = getenv("QZ_DBMFULL_TRIALS");
    fillUnderWriters({4LL << 20, [](unsigned seed) { return static_cast<long long>(seed % 257) << 10; }, 400, false},
                     given ? atoi(given) : 40);
}

// A store's mark in gdbm's header, or its taking away, that a write takes
// in part (a write may take fewer bytes than it was given and leave errno
// as it was, here an ENOSPC of an earlier call): the rest is written, the
// store returns, and the file is not left marked for a recovery. Rows: a
// store of a new key, whose header gdbm writes (taking the mark away
// itself), and a replace by a value of the same size, whose header the
// layer puts back.
TEST(DbmFull, AStoresMarkThatAWriteTakesInPartIsWrittenWhole) {
    struct Row {
        const char* what;
        std::string key;
        int cut;  // which of the store's header writes is taken in part
    } rows[] = {{"the mark of a new key's store", "new", 1},
                {"the mark of a replace", "k1", 1},
                {"the mark of a replace taken away", "k1", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = qztest::makeTempDir("dbmpart");
        QZ_dbm_db* db = openStore(dir, O_RDWR | O_CREAT);
        ASSERT_NE(nullptr, db);
        std::map<std::string, std::string> model;
        for (int i = 0; i < 20; ++i) model["k" + std::to_string(i)] = std::string(120, static_cast<char>('a' + i));
        for (const auto& kv : model) ASSERT_EQ(0, storeBytes(db, kv.first, kv.second));
        const std::string value(120, 'z');
        hook::partHeader = row.cut;
        hook::headerWrites = 0;
        hook::roomy = true;
        hook::on = true;
        errno = ENOSPC;
        const int rc = storeBytes(db, row.key, value);
        hook::on = false;
        hook::roomy = false;
        hook::partHeader = 0;
        EXPECT_EQ(0, rc) << strerror(errno);
        EXPECT_GE(hook::headerWrites, row.cut) << "no such write";
        if (rc == 0) model[row.key] = value;
        _QZ_dbm_db_close(db);
        logged.clear();
        EXPECT_EQ(std::set<std::string>{}, misread(dir, O_RDWR, model));
        for (const std::string& line : logged) EXPECT_EQ(std::string::npos, line.find("need of recovery")) << line;
    }
}

// A delete one of whose calls fails (EIO), at each of its calls in turn:
// whether the layer put back what gdbm wrote or left the file for the
// recovery, gdbm's own state of the file (its buckets, its flag that the
// file needs recovery) is no longer the file's, and the same handle reads
// and writes the file as it is: the record as before or deleted, a new
// store returns, every other record reads as stored, under the lock the
// delete was made under; a file put back is not recovered.
TEST(DbmFull, AHandleWhoseDeleteFailedGoesOnWithTheFileAsItIs) {
    int failures = 0;
    for (int call = 1;; ++call) {
        SCOPED_TRACE("call " + std::to_string(call) + " fails");
        ASSERT_LT(call, 100);
        const std::string dir = qztest::makeTempDir("dbmdelfail");
        QZ_dbm_db* w = openStore(dir, O_RDWR | O_CREAT);
        ASSERT_NE(nullptr, w);
        std::map<std::string, std::string> model;
        for (int i = 0; i < 30; ++i) model["k" + std::to_string(i)] = std::string(300, static_cast<char>('a' + i % 26));
        for (const auto& kv : model) ASSERT_EQ(0, storeBytes(w, kv.first, kv.second));
        // One lock over the delete and what follows.
        const int state = _QZ_lock_dbm_db(w, 0);
        ASSERT_GE(state, 0);
        logged.clear();
        hook::counted = 0;
        hook::failAt = call;
        hook::on = true;
        const int rc = _QZ_dbm_db_delete(w, "k7", 2);
        hook::on = false;
        hook::failAt = 0;
        const bool failed = rc != 0;
        const bool reached = hook::counted >= call;
        _QZ_dbm_db_clearerr(w);
        std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(w, "k7", 2));
        if (!failed) {
            EXPECT_EQ(nullptr, got);
        }
        if (got) {
            EXPECT_EQ(model["k7"], *got);
        } else {
            model.erase("k7");
        }
        delete got;
        const std::string value(300, 'n');
        EXPECT_EQ(0, storeBytes(w, "after", value)) << strerror(errno);
        model["after"] = value;
        for (const auto& kv : model) {
            std::string* r = static_cast<std::string*>(_QZ_dbm_db_get(w, kv.first.data(), static_cast<int>(kv.first.size())));
            EXPECT_TRUE(r && *r == kv.second) << kv.first;
            delete r;
        }
        _QZ_unlock_dbm_db(w, state);
        // The file put back as it was: nothing for a recovery to mend.
        bool undone = false;
        for (const std::string& line : logged) undone = undone || line.find("the file is as it was before it") != std::string::npos;
        for (const std::string& line : logged)
            EXPECT_FALSE(undone && line.find("need of recovery") != std::string::npos) << line;
        _QZ_dbm_db_close(w);
        EXPECT_EQ(std::set<std::string>{}, misread(dir, O_RDONLY, model));
        failures += failed;
        if (!reached || ::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failures, 0) << "no delete failed";
}

// The same on a 64 KiB disk with no room left at all, over a store of a
// few records: the first store fails.
TEST(DbmFull, AStoreOnATinyDiskWithNoRoomAtAllLosesNothing) {
    fillUnderWriters({64LL << 10, [](unsigned) { return 0LL; }, 6, true}, 3);
}

// The records of a store a row begins from: 300 keys of 40 to 3,000 bytes,
// and the store's files, copied for each trial.
struct Master {
    std::string dir;
    std::map<std::string, std::string> model;
    std::string plainKey, splitKey;  // new keys whose store splits no bucket, and one whose store does
};

// The distinct buckets the directory of the .pag file at path names.
int bucketsOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t at = 0;
    int32_t size = 0;
    int n = 0;
    if (fd >= 0 && pread(fd, &at, 8, 8) == 8 && pread(fd, &size, 4, 16) == 4 && size > 0 && size < (64 << 20)) {
        std::vector<int64_t> entries(static_cast<size_t>(size) / 8);
        if (pread(fd, entries.data(), entries.size() * 8, at) == static_cast<ssize_t>(entries.size() * 8))
            for (size_t i = 0; i < entries.size(); ++i) n += i == 0 || entries[i] != entries[i - 1];
    }
    if (fd >= 0) close(fd);
    return n;
}

bool copyFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buf[65536];
    ssize_t n = 0;
    bool ok = in >= 0 && out >= 0;
    while (ok && (n = read(in, buf, sizeof buf)) > 0) ok = write(out, buf, static_cast<size_t>(n)) == n;
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    return ok && n == 0;
}

// Whether a bucket the directory of the .pag file at path names is full.
bool aBucketFull(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t at = 0;
    int32_t size = 0, elems = 0;
    bool full = false;
    if (fd >= 0 && pread(fd, &at, 8, 8) == 8 && pread(fd, &size, 4, 16) == 4 && pread(fd, &elems, 4, 28) == 4 &&
        size > 0 && size < (64 << 20)) {
        std::vector<int64_t> entries(static_cast<size_t>(size) / 8);
        if (pread(fd, entries.data(), entries.size() * 8, at) == static_cast<ssize_t>(entries.size() * 8))
            for (int64_t bucket : entries) {
                int32_t count = 0;
                full = full || (pread(fd, &count, 4, bucket + 108) == 4 && count >= elems);
            }
    }
    if (fd >= 0) close(fd);
    return full;
}

bool copyStore(const std::string& from, const std::string& to) {
    for (const char* ending : {".pag", ".dir"})
        if (!copyFile(from + "/full" + ending, to + "/full" + ending)) return false;
    return true;
}

// A store with a full bucket: records of 40 to 3,000 bytes stored until
// one bucket is full; a new key whose store splits it and one whose store
// does not, each tried on a copy.
void makeMaster(Master* m) {
    m->dir = qztest::makeTempDir("dbmfullmaster");
    QZ_dbm_db* w = openStore(m->dir, O_RDWR | O_CREAT);
    ASSERT_NE(nullptr, w);
    std::mt19937 rng(4242);
    for (int i = 0; i < 300 || !aBucketFull(m->dir + "/full.pag"); ++i) {
        ASSERT_LT(i, 20000);
        const std::string key = "r" + std::to_string(i);
        std::string value(40 + rng() % 2961, static_cast<char>('a' + i % 26));
        ASSERT_EQ(0, storeBytes(w, key, value));
        m->model[key] = value;
    }
    _QZ_dbm_db_close(w);
    for (int i = 0; i < 5000 && (m->plainKey.empty() || m->splitKey.empty()); ++i) {
        const std::string key = "n" + std::to_string(i);
        const std::string probe = qztest::makeTempDir("dbmfullprobe");
        ASSERT_TRUE(copyStore(m->dir, probe));
        const int before = bucketsOf(probe + "/full.pag");
        QZ_dbm_db* p = openStore(probe, O_RDWR);
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(0, storeBytes(p, key, std::string(900, 'n')));
        _QZ_dbm_db_close(p);
        std::string& pick = bucketsOf(probe + "/full.pag") > before ? m->splitKey : m->plainKey;
        if (pick.empty()) pick = key;
    }
    ASSERT_FALSE(m->splitKey.empty());
    ASSERT_FALSE(m->plainKey.empty());
}

enum class Op { kNew, kSplit, kReplace, kBatchNew, kBatchReplace, kDelete };

struct Done {
    int rc;         // of the write
    int error;      // errno after it
    int calls;      // the calls counted, up to the kill or the end
    int again;      // a second store, of another new key, while the disk is still full
    int againError;
    long long length;  // the .pag file's, before the third
    int readRecover;   // the lines a fresh reader then logged that name a recovery
    int later;         // a third, of another new key, once the disk has room again
    int laterError;
    int saidFull;   // the lines logged that name the disk's error (or the failed call's)
    int putBack;    // of them those that say the file is as it was
    int lines;      // all the lines logged
    char first[512];  // the first of them
};

// The faults a writer meets (see hook): 0 for none of a kind.
struct Faults {
    int killAt = 0, fullFrom = 0, shortFrom = 0, failAt = 0;
    bool roomy = false;  // the disk says it has room
};

std::string keyOf(const Master& m, Op op) {
    switch (op) {
    case Op::kNew:
    case Op::kBatchNew:
        return m.plainKey;
    case Op::kSplit:
        return m.splitKey;
    default:
        return "r7";
    }
}

// In a child: the row's write on the store at dir, its calls counted from
// the open on, meeting the faults; then, with the disk full, a second
// store, a fresh reader's look at the file, and, with room again, a third
// store. Whether the child was killed.
bool writeCounted(const std::string& dir, Op op, const std::string& key, const std::string& value, const Faults& f,
                  Done* done) {
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        logged.clear();
        hook::killAt = f.killAt;
        hook::fullFrom = f.fullFrom;
        hook::shortFrom = f.shortFrom;
        hook::room = -1;
        hook::failAt = f.failAt;
        hook::roomy = f.roomy;
        hook::counted = 0;
        hook::on = true;
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        if (!w) _exit(1);
        const bool batch = op == Op::kBatchNew || op == Op::kBatchReplace;
        const int state = batch ? _QZ_lock_dbm_db(w, 0) : 0;
        if (batch) _QZ_dbm_db_map(w, 1);
        errno = 0;
        done->rc = op == Op::kDelete ? _QZ_dbm_db_delete(w, key.data(), static_cast<int>(key.size()))
                                     : storeBytes(w, key, value);
        done->error = errno;
        done->calls = hook::counted;
        const bool full = (f.fullFrom > 0 || f.shortFrom > 0) && done->rc != 0;
        if (full) {
            errno = 0;
            done->again = storeBytes(w, "again", std::string(700, 'x'));
            done->againError = errno;
        }
        if (batch && state >= 0) _QZ_unlock_dbm_db(w, state);
        if (full) {
            // The file as the failed store left it: its length, and
            // whether a fresh reader finds it in need of recovery.
            struct stat st;
            done->length = stat((dir + "/full.pag").c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
            const size_t said = logged.size();
            QZ_dbm_db* r = openStore(dir, O_RDONLY);
            const int held = r ? _QZ_lock_dbm_db(r, QZ_DBM_LOCK_SHARED) : -1;
            delete static_cast<std::string*>(held >= 0 ? _QZ_dbm_db_get(r, "r1", 2) : nullptr);
            if (held >= 0) _QZ_unlock_dbm_db(r, held);
            _QZ_dbm_db_close(r);
            for (size_t i = said; i < logged.size(); ++i) done->readRecover += logged[i].find("recover") != std::string::npos;
            logged.resize(said);
            hook::fullFrom = hook::shortFrom = 0;
            errno = 0;
            done->later = storeBytes(w, "later", std::string(700, 'y'));
            done->laterError = errno;
            // What it says (a recovery of a file left to it) is no longer
            // of the full disk.
            logged.resize(said);
        }
        _QZ_dbm_db_close(w);
        hook::on = false;
        done->lines = static_cast<int>(logged.size());
        if (!logged.empty()) snprintf(done->first, sizeof done->first, "%s", logged.front().c_str());
        for (const std::string& line : logged)
        {
            done->saidFull += line.find(strerror(ENOSPC)) != std::string::npos || line.find(strerror(EIO)) != std::string::npos;
            done->putBack += line.find("the file is as it was before it") != std::string::npos;
        }
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL : WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// In a child: a fresh writer's first access, which recovers what a killed
// writer left, killed after its killAt-th counted call, or meeting a full
// disk from its fullFrom-th on (*said: it logged that the disk had no room
// for the recovery and it did not recover the file; *unsaid: it logged a
// recovery that failed, or a copy that could not be read, without naming
// the disk's error). The calls it made (up to the kill); -1 for a child
// that ended otherwise.
int recoverCounted(const std::string& dir, int killAt, int fullFrom, bool* killed, bool* said = nullptr,
                   bool* unsaid = nullptr) {
    auto* shared = static_cast<int*>(mmap(nullptr, 3 * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED) return -1;
    shared[0] = shared[1] = shared[2] = 0;
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        logged.clear();
        hook::killAt = killAt;
        hook::fullFrom = fullFrom;
        hook::counted = 0;
        hook::on = true;
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        const int state = w ? _QZ_lock_dbm_db(w, 0) : -1;
        std::string* got = state >= 0 ? static_cast<std::string*>(_QZ_dbm_db_get(w, "r1", 2)) : nullptr;
        delete got;
        shared[0] = hook::counted;
        hook::on = false;
        const std::string full = strerror(ENOSPC);
        for (const std::string& line : logged) {
            const bool named = line.find(full) != std::string::npos;
            shared[1] += named && line.find("needs recovery; the disk has no room for it (") != std::string::npos &&
                         line.find("): not recovered") != std::string::npos;
            shared[2] += !named && line.find("needs recovery;") != std::string::npos;
        }
        _exit(0);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    *killed = waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const int n = waited && (*killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) ? shared[0] : -1;
    if (said) *said = shared[1] > 0;
    if (unsaid) *unsaid = shared[2] > 0;
    munmap(shared, 3 * sizeof(int));
    return n;
}

std::string slurp(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[65536];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
    return bytes;
}

// The names a recovery leaves beside the store in dir: damaged copies and
// work directories.
std::vector<std::string> leftBeside(const std::string& dir) {
    std::vector<std::string> left;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (strstr(e->d_name, ".damaged-") || strstr(e->d_name, ".recovering-")) left.push_back(e->d_name);
        closedir(d);
    }
    return left;
}

// The records of the model a fresh reader or writer does not read as
// stored, where the row's key may also read as `now` ("" for absent).
std::set<std::string> misreadEither(const std::string& dir, int flags, const std::map<std::string, std::string>& model,
                                    const std::string& key, const std::string& now) {
    QZ_dbm_db* h = openStore(dir, flags);
    const int state = h ? _QZ_lock_dbm_db(h, (flags & O_ACCMODE) == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0) : -1;
    if (state < 0) {
        _QZ_dbm_db_close(h);
        return {"!"};
    }
    std::set<std::string> bad;
    std::map<std::string, std::string> all = model;
    all.emplace(key, "");
    for (const auto& kv : all) {
        std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(h, kv.first.data(), static_cast<int>(kv.first.size())));
        const std::string read = got ? *got : "";
        if (read != kv.second && !(kv.first == key && read == now)) bad.insert(kv.first);
        delete got;
    }
    if (_QZ_dbm_db_error(h)) bad.insert("!");
    _QZ_unlock_dbm_db(h, state);
    _QZ_dbm_db_close(h);
    return bad;
}

// The length of the file at path; -1 for none.
long long lengthOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct Row {
    const char* what;
    Op op;
};

// The rows' writes on copies of the master, met at each of their calls in
// turn by each of the faults below; after each, a fresh reader and a fresh
// writer read every record as it was, the row's record as before or as
// written; with `more`, a writer then stores that many new records of 300
// bytes (which take the room the free-space list names) and every record
// reads as stored. The figures of each row are printed.
void writeAtEachCall(const Master& master, const std::vector<Row>& rows, const std::string& value, int more) {
    auto* done = static_cast<Done*>(mmap(nullptr, sizeof(Done), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, done);
    const long long lengthBefore = lengthOf(master.dir + "/full.pag");
    // killed: after the call; full: the disk with no room from the call
    // on; short: the disk with a little room from the call on, the write
    // that takes it cut short; failed: the call alone fails (EIO); roomy:
    // the disk says it has plenty of room all the while.
    enum Kind { kKilled, kFull, kShort, kFailed };
    struct Mode {
        const char* what;
        Kind kind;
        bool roomy;
    };
    const Mode modes[] = {
        {"killed after call ", kKilled, false},
        {"the disk full from call ", kFull, false},
        {"the disk's last room cut short from call ", kShort, false},
        {"failed at call ", kFailed, false},
        {"on a disk that says it has room, the disk full from call ", kFull, true},
        {"on a disk that says it has room, failed at call ", kFailed, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string key = keyOf(master, row.op);
        const std::string now = row.op == Op::kDelete ? "" : value;
        int kills = 0, recoveriesKilled = 0, recoveriesFull = 0, fullFailed = 0, shortFailed = 0, failed = 0;
        for (const Mode& mode : modes) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(mode.what + std::to_string(n));
                const std::string dir = qztest::makeTempDir("dbmfullrow");
                ASSERT_TRUE(copyStore(master.dir, dir));
                memset(done, 0, sizeof *done);
                Faults f;
                f.roomy = mode.roomy;
                (mode.kind == kKilled ? f.killAt : mode.kind == kFull ? f.fullFrom : mode.kind == kShort ? f.shortFrom : f.failAt) = n;
                const bool killed = writeCounted(dir, row.op, key, value, f, done);
                if (::testing::Test::HasFailure()) return;
                if (mode.kind == kFull || mode.kind == kShort) {
                    EXPECT_TRUE(done->rc == 0 || (done->rc == -1 && done->error == ENOSPC))
                        << done->rc << ": " << strerror(done->error);
                    // Nothing but the disk's error is said: a record beside
                    // the store cut short by the disk is the disk's failure,
                    // which fails the store.
                    EXPECT_EQ(done->saidFull, done->lines) << done->first;
                    if (done->rc != 0) {
                        ++(mode.kind == kFull ? fullFailed : shortFailed);
                        // The second needs no more room, or is refused too
                        // for the disk's want of room.
                        EXPECT_TRUE(done->again == 0 || (done->again == -1 && done->againError == ENOSPC))
                            << strerror(done->againError);
                        // The store's failure is said first, and not again.
                        // On a disk that says it has room (a quota, or one
                        // another writer filled since it was asked) no room
                        // is reserved: a gdbm write that meets the full disk
                        // may leave the file to the recovery, which the
                        // second store then needs and the disk has no room
                        // for, and says so; nothing is lost, as the reads
                        // below show once there is room again.
                        EXPECT_NE(std::string::npos,
                                  std::string(done->first).find(std::string(" failed (") + strerror(ENOSPC)))
                            << done->first;
                        if (!mode.roomy) {
                            EXPECT_EQ(1, done->saidFull);
                        }
                        // Once the disk has room again the writer's next
                        // store is kept: gdbm's own state of a file put
                        // back, or left to the recovery, is not the file's.
                        EXPECT_EQ(0, done->later) << strerror(done->laterError);
                    }
                } else if (mode.kind == kFailed) {
                    failed += done->rc != 0;
                    EXPECT_TRUE(done->rc == 0 || (done->error == EIO && done->saidFull == 1))
                        << done->rc << ": " << strerror(done->error);
                } else if (killed) {
                    ++kills;
                    // The next writer meets a full disk from one of its
                    // calls on, taken in turn from the kills: a recovery
                    // that cannot finish changes nothing, leaves nothing
                    // beside the store, and says the disk had no room.
                    const std::string left = slurp(dir + "/full.pag");
                    bool again = false, said = false, unsaid = false;
                    EXPECT_GE(recoverCounted(dir, 0, 1 + (n * 5) % 30, &again, &said, &unsaid), 0);
                    EXPECT_FALSE(unsaid) << "a recovery on a full disk failed without saying the disk was full";
                    if (said) {
                        ++recoveriesFull;
                        EXPECT_TRUE(left == slurp(dir + "/full.pag")) << "the file changed";
                    }
                    EXPECT_EQ(std::vector<std::string>(), leftBeside(dir));
                    // Then the next one killed in its recovery, after one
                    // of its calls, taken in turn from the kills.
                    EXPECT_GE(recoverCounted(dir, 1 + (n * 7) % 40, 0, &again), 0);
                    recoveriesKilled += again;
                }
                // A write that failed and says the file is as it was left
                // it as long as it was, and needing no recovery.
                if (mode.kind != kKilled && done->rc != 0 && done->putBack > 0) {
                    EXPECT_EQ(lengthBefore, mode.kind == kFailed ? lengthOf(dir + "/full.pag") : done->length)
                        << "not cut back";
                    EXPECT_EQ(0, done->readRecover) << "left in need of recovery";
                }
                logged.clear();
                for (int flags : {O_RDONLY, O_RDWR}) {
                    EXPECT_EQ(std::set<std::string>(), misreadEither(dir, flags, master.model, key, now))
                        << (flags == O_RDWR ? "a fresh writer" : "a fresh reader") << "; "
                        << ::testing::PrintToString(logged);
                }
                if (mode.kind != kKilled && done->rc != 0 && done->putBack > 0) {
                    for (const std::string& line : logged) EXPECT_EQ(std::string::npos, line.find("recover")) << line;
                }
                if (more > 0) {
                    // The row's record as it now reads, then new records
                    // over the room the free-space list names.
                    std::map<std::string, std::string> model = master.model;
                    QZ_dbm_db* w = openStore(dir, O_RDWR);
                    ASSERT_NE(nullptr, w);
                    std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(w, key.data(), static_cast<int>(key.size())));
                    if (got) model[key] = *got;
                    else model.erase(key);
                    delete got;
                    for (int i = 0; i < more; ++i) {
                        const std::string k = "more" + std::to_string(i);
                        const std::string v(300, static_cast<char>('A' + i % 26));
                        EXPECT_EQ(0, storeBytes(w, k, v)) << k << ": " << strerror(errno);
                        model[k] = v;
                    }
                    _QZ_dbm_db_close(w);
                    EXPECT_EQ(std::set<std::string>(), misread(dir, O_RDONLY, model)) << "after new records";
                }
                if (::testing::Test::HasFailure()) return;
                const bool ended = mode.kind == kKilled ? !killed : done->calls < n;
                if (ended) break;
            }
        }
        std::cout << row.what << ": killed at " << kills << " calls (" << recoveriesFull
                  << " of the recoveries after stopped by the disk full, " << recoveriesKilled
                  << " killed), failed for the disk full at " << fullFailed << ", for its last room cut short at "
                  << shortFailed << ", failed by one call's error at " << failed << "\n";
        if (kills > 0) {
            EXPECT_GT(recoveriesFull, 0);
        }
        EXPECT_GT(fullFailed + shortFailed, 0);
    }
    munmap(done, sizeof(Done));
}

// Each write the layer makes (a new key, one that splits a bucket, a
// replace, the same two in a mapped batch, a delete) with its writer
// killed after each of its calls that change files, and then the next
// writer, which recovers the file, killed after one of its own calls in
// turn; and with the disk full from each of those calls on, or its last
// room taken by a write cut short, where the write returns 0 or -1 with
// ENOSPC (and so does a second store), says so once and nothing else, and
// leaves the file as it was; and with one call failing. Each time, a fresh
// reader and a fresh writer read every record as it was, the row's record
// as before or as written.
TEST(DbmFull, AWriteKilledOrMetByAFullDiskAtEachOfItsCallsLosesNothing) {
    Master master;
    makeMaster(&master);
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<Row> rows = {
        {"a new key", Op::kNew},
        {"a new key that splits its bucket", Op::kSplit},
        {"a replace", Op::kReplace},
        {"a new key in a mapped batch", Op::kBatchNew},
        {"a replace in a mapped batch", Op::kBatchReplace},
        {"a delete", Op::kDelete},
    };
    writeAtEachCall(master, rows, std::string(2500, 'v'), 0);
}

// The free-space list of gdbm's header in the .pag file at path: the block
// of the list past its own entries (0: none), and the sizes of those
// entries (its count at offset 44, its next block at 48, entries of a size
// and a place of 16 bytes from 56).
struct FreeSpace {
    int64_t block = 0;
    std::vector<int32_t> sizes;
};
FreeSpace freeSpaceOf(const std::string& path) {
    FreeSpace list;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int32_t count = 0;
    if (fd >= 0 && pread(fd, &count, 4, 44) == 4 && pread(fd, &list.block, 8, 48) == 8 && count >= 0 && count < 4096) {
        std::vector<unsigned char> entries(16 * static_cast<size_t>(count));
        if (pread(fd, entries.data(), entries.size(), 56) == static_cast<ssize_t>(entries.size()))
            for (int32_t i = 0; i < count; ++i) {
                int32_t size;
                memcpy(&size, &entries[16 * static_cast<size_t>(i)], 4);
                list.sizes.push_back(size);
            }
    }
    if (fd >= 0) close(fd);
    return list;
}
int64_t freeSpaceBlockOf(const std::string& path) { return freeSpaceOf(path).block; }

// A store whose free-space list has grown past its header into a block of
// its own: records of 300 bytes, every other one deleted until gdbm moved
// half its header's entries into such a block; then new records of 300
// bytes until the header holds half its entries or fewer, and the large
// room it lists (old directories) taken by records of its size. gdbm then
// reads the block back in for the next store that needs more room than a
// deleted record's, gives the block's own room back to the list, and writes
// a record of up to that room's size over it.
void makeFreedMaster(Master* m) {
    m->dir = qztest::makeTempDir("dbmfullfreed");
    QZ_dbm_db* w = openStore(m->dir, O_RDWR | O_CREAT);
    ASSERT_NE(nullptr, w);
    const int records = 2000;
    for (int i = 0; i < records; ++i) {
        const std::string key = "r" + std::to_string(i);
        const std::string value(300, static_cast<char>('a' + i % 26));
        ASSERT_EQ(0, storeBytes(w, key, value));
        m->model[key] = value;
    }
    for (int i = 0; i < records && freeSpaceBlockOf(m->dir + "/full.pag") == 0; i += 2) {
        const std::string key = "r" + std::to_string(i);
        ASSERT_EQ(0, _QZ_dbm_db_delete(w, key.data(), static_cast<int>(key.size())));
        m->model.erase(key);
    }
    const auto add = [&](const std::string& key, size_t size) {
        const std::string value(size, static_cast<char>('a' + m->model.size() % 26));
        ASSERT_EQ(0, storeBytes(w, key, value));
        m->model[key] = value;
    };
    for (int i = 0; freeSpaceOf(m->dir + "/full.pag").sizes.size() > 126; ++i) {
        ASSERT_LT(i, records);
        add("f" + std::to_string(i), 300);
    }
    int large = 0;
    for (int32_t size : freeSpaceOf(m->dir + "/full.pag").sizes)
        if (size >= 1000) {
            const std::string key = "g" + std::to_string(large++);
            add(key, static_cast<size_t>(size) - key.size());
        }
    _QZ_dbm_db_close(w);
    ASSERT_NE(0, freeSpaceBlockOf(m->dir + "/full.pag"));
    m->plainKey = "n0";
}

// The same writes (but a split) on a store whose free-space list has a
// block of its own in use, which a write that takes room from it reads in
// and gives back as room: after each that failed, new records over the
// room the list names read back, as does every record before.
TEST(DbmFull, AWriteThatFailsWhileAFreeSpaceBlockIsInUseLosesNothing) {
    Master master;
    makeFreedMaster(&master);
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<Row> rows = {
        {"a new key", Op::kNew},
        {"a replace", Op::kReplace},
        {"a new key in a mapped batch", Op::kBatchNew},
        {"a delete", Op::kDelete},
    };
    writeAtEachCall(master, rows, std::string(1800, 'v'), 200);
}

// A store of 400 records in dir whose recovery loses records (one bucket's
// count made one no bucket has), left in need of it (a block longer than
// gdbm's blocks).
bool makeGarbled(const std::string& dir) {
    QZ_dbm_db* w = openStore(dir, O_RDWR | O_CREAT);
    if (!w) return false;
    for (int i = 0; i < 400; ++i)
        if (storeBytes(w, "r" + std::to_string(i), std::string(100, 'v')) != 0) return false;
    _QZ_dbm_db_close(w);
    const int fd = open((dir + "/full.pag").c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    int64_t at = 0, bucket = 0;
    const int32_t nonsense = 0x7fffffff;
    const bool ok = fd >= 0 && fstat(fd, &st) == 0 && ftruncate(fd, st.st_size + 4096) == 0 &&
                    pread(fd, &at, 8, 8) == 8 && pread(fd, &bucket, 8, at) == 8 &&
                    pwrite(fd, &nonsense, 4, bucket + 108) == 4;
    if (fd >= 0) close(fd);
    return ok;
}

// A recovery from which records are lost, whose recovered file finds no
// room to take the store's place at the very end: the store is left as it
// was, beside it the copy an earlier recovery kept and nothing else, and
// the log says the disk had no room. Once there is room, the recovery puts
// the file in place and keeps one copy, of the damaged file, in place of
// the older one.
TEST(DbmFull, ARecoveryWithNoRoomForItsLastRenameKeepsTheOlderDamagedCopy) {
    const std::string dir = qztest::makeTempDir("dbmfullplace");
    ASSERT_TRUE(makeGarbled(dir));
    const std::string older = "full.pag.damaged-earlier1";
    qztest::writeFile(dir + "/" + older, "an earlier recovery's copy", 0644);
    const std::string damaged = slurp(dir + "/full.pag");
    bool killed = false, said = false, unsaid = false;
    hook::placeFull = true;
    EXPECT_GE(recoverCounted(dir, 0, 0, &killed, &said, &unsaid), 0);
    hook::placeFull = false;
    EXPECT_TRUE(said);
    EXPECT_FALSE(unsaid);
    EXPECT_TRUE(damaged == slurp(dir + "/full.pag")) << "the file changed";
    EXPECT_EQ(std::vector<std::string>{older}, leftBeside(dir));
    EXPECT_EQ("an earlier recovery's copy", slurp(dir + "/" + older));
    EXPECT_GE(recoverCounted(dir, 0, 0, &killed, &said, &unsaid), 0);
    EXPECT_FALSE(said);
    const std::vector<std::string> kept = leftBeside(dir);
    ASSERT_EQ(1u, kept.size()) << ::testing::PrintToString(kept);
    EXPECT_NE(older, kept[0]);
    EXPECT_TRUE(damaged == slurp(dir + "/" + kept[0])) << "the copy kept is not the damaged file";
}

}  // namespace
