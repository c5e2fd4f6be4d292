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
// block, and what lies within a file's length is written as ever; the
// failAt-th alone fails with EIO, whatever it is.
namespace hook {
int counted = 0;
int killAt = 0;
int fullFrom = 0;
int failAt = 0;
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
    if (rc == 0 && hook::on) fs->f_bavail = fs->f_bfree = 1;
    return rc;
}
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static auto real = hook::next<ssize_t (*)(int, const void*, size_t)>("write");
    const off_t at = hook::on ? lseek(fd, 0, SEEK_CUR) : 0;
    if (const int e = hook::refusal(at >= 0 ? fd : -1, at + static_cast<off_t>(count))) return hook::refused<ssize_t>(e);
    const ssize_t rc = real(fd, bytes, count);
    hook::after();
    return rc;
}
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
    static auto real = hook::next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (const int e = hook::refusal(fd, at + static_cast<off_t>(count))) return hook::refused<ssize_t>(e);
    const ssize_t rc = real(fd, bytes, count, at);
    hook::after();
    return rc;
}
extern "C" int posix_fallocate(int fd, off_t at, off_t length) {
    static auto real = hook::next<int (*)(int, off_t, off_t)>("posix_fallocate");
    if (const int e = hook::refusal(fd, at + length)) return e;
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

// A writer of new keys on a 4 MiB disk filled but for 0 to 256 KiB, over a
// store of 400 records: its failing store returns -1 and ENOSPC and says
// so once, and every record whose store returned reads back through a
// fresh reader and a fresh writer while the disk is full, and through both
// once it has room again, after which the writer stores again. gdbm alone,
// in the same conditions, goes on after a split's bucket could not be
// written and names it in its directory and header: its losses are
// printed, for comparison, not checked.
TEST(DbmFull, AStoreThatFailsOnAFullDiskLosesNoRecordStoredBefore) {
    struct Row {
        const char* what;
        Writer how;
        bool closes;
    };
    const Row rows[] = {
        {"gdbm alone (its figures only)", Writer::kGdbm, true},
        {"plain stores, the handle closed", Writer::kPlain, true},
        {"plain stores, the writer gone without a close", Writer::kPlain, false},
        {"a mapped batch, the handle closed", Writer::kBatch, true},
        {"a mapped batch, the writer gone without a close", Writer::kBatch, false},
    };
    auto* seen = static_cast<Seen*>(mmap(nullptr, sizeof(Seen), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, seen);
    const char* given = getenv("QZ_DBMFULL_TRIALS");
    const int trials = given ? atoi(given) : 40;
    const char* only = getenv("QZ_DBMFULL_ROW");
    for (const Row& row : rows) {
        if (only && !strstr(row.what, only)) continue;
        SCOPED_TRACE(row.what);
        int lostTrials = 0, lost = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const char* base = getenv("QZ_DBMFULL_SEED");
            const unsigned seed = 7919u * static_cast<unsigned>(trial) + (base ? static_cast<unsigned>(atoi(base)) : 17u);
            const long long room = (static_cast<long long>(seed % 257)) << 10;
            SCOPED_TRACE("trial " + std::to_string(trial) + ", room " + std::to_string(room));
            SmallDisk disk(4LL << 20);
            ASSERT_TRUE(disk.mounted()) << strerror(errno);
            std::map<std::string, std::string> model;
            {
                QZ_dbm_db* w = openStore(disk.dir(), O_RDWR | O_CREAT);
                ASSERT_NE(nullptr, w);
                Records before(seed ^ 0x5eedu);
                for (int i = 0; i < 400; ++i) {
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
    int saidFull;   // the lines logged that name the disk's error (or the failed call's)
    int putBack;    // of them those that say the file is as it was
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
// the open on (killed after the killAt-th, the disk full from the
// fullFrom-th); then, with the disk full, a second store. Whether the
// child was killed.
bool writeCounted(const std::string& dir, Op op, const std::string& key, const std::string& value, int killAt,
                  int fullFrom, int failAt, Done* done) {
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        logged.clear();
        hook::killAt = killAt;
        hook::fullFrom = fullFrom;
        hook::failAt = failAt;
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
        if (fullFrom > 0 && done->rc != 0) {
            errno = 0;
            done->again = storeBytes(w, "again", std::string(700, 'x'));
            done->againError = errno;
        }
        if (batch && state >= 0) _QZ_unlock_dbm_db(w, state);
        _QZ_dbm_db_close(w);
        hook::on = false;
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
// disk from its fullFrom-th on (*said: it logged that it did not recover
// the file). The calls it made (up to the kill); -1 for a child that ended
// otherwise.
int recoverCounted(const std::string& dir, int killAt, int fullFrom, bool* killed, bool* said = nullptr) {
    auto* shared = static_cast<int*>(mmap(nullptr, 2 * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED) return -1;
    shared[0] = shared[1] = 0;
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
        for (const std::string& line : logged) shared[1] += line.find("not recovered") != std::string::npos;
        _exit(0);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    *killed = waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const int n = waited && (*killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) ? shared[0] : -1;
    if (said) *said = shared[1] > 0;
    munmap(shared, 2 * sizeof(int));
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

// Each write the layer makes (a new key, one that splits a bucket, a
// replace, the same two in a mapped batch, a delete) with its writer
// killed after each of its calls that change files, and then the next
// writer, which recovers the file, killed after one of its own calls in
// turn; and with the disk full from each of those calls on, where the
// write returns 0 or -1 with ENOSPC (and so does a second store), says so
// once, and leaves the file as it was. Each time, a fresh reader and a
// fresh writer read every record as it was, the row's record as before or
// as written.
TEST(DbmFull, AWriteKilledOrMetByAFullDiskAtEachOfItsCallsLosesNothing) {
    Master master;
    makeMaster(&master);
    if (::testing::Test::HasFatalFailure()) return;
    struct Row {
        const char* what;
        Op op;
    };
    const Row rows[] = {
        {"a new key", Op::kNew},
        {"a new key that splits its bucket", Op::kSplit},
        {"a replace", Op::kReplace},
        {"a new key in a mapped batch", Op::kBatchNew},
        {"a replace in a mapped batch", Op::kBatchReplace},
        {"a delete", Op::kDelete},
    };
    auto* done = static_cast<Done*>(mmap(nullptr, sizeof(Done), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, done);
    const std::string value(2500, 'v');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string key = keyOf(master, row.op);
        const std::string now = row.op == Op::kDelete ? "" : value;
        int kills = 0, recoveriesKilled = 0, recoveriesFull = 0, fullFailed = 0, failed = 0;
        enum Mode { kKilled, kFull, kFailed };
        for (const Mode mode : {kKilled, kFull, kFailed}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(mode == kKilled ? "killed after call " : mode == kFull ? "the disk full from call " : "failed at call ") + std::to_string(n));
                const std::string dir = qztest::makeTempDir("dbmfullrow");
                ASSERT_TRUE(copyStore(master.dir, dir));
                memset(done, 0, sizeof *done);
                const bool killed = writeCounted(dir, row.op, key, value, mode == kKilled ? n : 0, mode == kFull ? n : 0,
                                                 mode == kFailed ? n : 0, done);
                if (::testing::Test::HasFailure()) return;
                if (mode == kFull) {
                    EXPECT_TRUE(done->rc == 0 || (done->rc == -1 && done->error == ENOSPC))
                        << done->rc << ": " << strerror(done->error);
                    if (done->rc != 0) {
                        ++fullFailed;
                        // The second needs no more room, or is refused too,
                        // and not said again.
                        EXPECT_TRUE(done->again == 0 || (done->again == -1 && done->againError == ENOSPC))
                            << strerror(done->againError);
                        EXPECT_EQ(1, done->saidFull);
                    }
                } else if (mode == kFailed) {
                    failed += done->rc != 0;
                    EXPECT_TRUE(done->rc == 0 || (done->error == EIO && done->saidFull == 1))
                        << done->rc << ": " << strerror(done->error);
                } else if (killed) {
                    ++kills;
                    // The next writer meets a full disk from one of its
                    // calls on, taken in turn from the kills: a recovery
                    // that cannot finish changes nothing, leaves nothing
                    // beside the store, and says so.
                    const std::string left = slurp(dir + "/full.pag");
                    bool again = false, said = false;
                    EXPECT_GE(recoverCounted(dir, 0, 1 + (n * 5) % 30, &again, &said), 0);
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
                logged.clear();
                for (int flags : {O_RDONLY, O_RDWR}) {
                    EXPECT_EQ(std::set<std::string>(), misreadEither(dir, flags, master.model, key, now))
                        << (flags == O_RDWR ? "a fresh writer" : "a fresh reader") << "; "
                        << ::testing::PrintToString(logged);
                }
                // A write that failed on its way and was put back leaves a
                // file that needs no recovery.
                if (mode == kFailed && done->rc != 0 && done->putBack > 0) {
                    for (const std::string& line : logged) EXPECT_EQ(std::string::npos, line.find("recover")) << line;
                }
                if (::testing::Test::HasFailure()) return;
                const bool ended = mode == kKilled ? !killed : done->calls < n;
                if (ended) break;
            }
        }
        std::cout << row.what << ": killed at " << kills << " calls (" << recoveriesFull
                  << " of the recoveries after stopped by the disk full, " << recoveriesKilled
                  << " killed), failed for the disk full at " << fullFailed
                  << ", failed by one call's error at " << failed << "\n";
        EXPECT_GT(kills, 0);
        EXPECT_GT(fullFailed, 0);
    }
    munmap(done, sizeof(Done));
}

}  // namespace
