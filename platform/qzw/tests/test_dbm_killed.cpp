// Stores whose writer was killed (SIGKILL) inside a mapped batch or a plain
// store: the files two such kills left, whose header gdbm refuses, open
// through the dbm layer with their records; a writer killed inside gdbm's
// copy of its header into the mapping, and one killed at random moments,
// leave no file that no handle opens and no record lost that the log does
// not report.
#include <gtest/gtest.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gdbm.h>
#include <lzma.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../dbm/dbm_private.h"
#include "dbm_kill_loop.h"
#include "dbm_names.h"
#include "qzdbm.h"
#include "caught_log.h"
#include "qztest.h"


// The writes of a writer that is to die after its Nth (dbmkill::writesToLive):
// gdbm's, the layer's records beside the store, the lengths it gives the
// file, and the names a recovery makes, moves and removes.
namespace {
void countWrite() {
    if (dbmkill::writesToLive > 0 && --dbmkill::writesToLive == 0) raise(SIGKILL);
}
}  // namespace
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    const ssize_t rc = next(fd, bytes, count);
    countWrite();
    return rc;
}
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
    static auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pwrite"));
    const ssize_t rc = next(fd, bytes, count, at);
    countWrite();
    return rc;
}
extern "C" int ftruncate(int fd, off_t length) {
    static auto next = reinterpret_cast<int (*)(int, off_t)>(dlsym(RTLD_NEXT, "ftruncate"));
    const int rc = next(fd, length);
    countWrite();
    return rc;
}
extern "C" int renameat(int from, const char* old, int to, const char* name) {
    static auto next = reinterpret_cast<int (*)(int, const char*, int, const char*)>(dlsym(RTLD_NEXT, "renameat"));
    const int rc = next(from, old, to, name);
    countWrite();
    return rc;
}
extern "C" int renameat2(int from, const char* old, int to, const char* name, unsigned flags) {
    static auto next =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(dlsym(RTLD_NEXT, "renameat2"));
    const int rc = next(from, old, to, name, flags);
    countWrite();
    return rc;
}
extern "C" int mkdirat(int dir, const char* name, mode_t mode) {
    static auto next = reinterpret_cast<int (*)(int, const char*, mode_t)>(dlsym(RTLD_NEXT, "mkdirat"));
    const int rc = next(dir, name, mode);
    countWrite();
    return rc;
}
extern "C" int unlinkat(int dir, const char* name, int flags) {
    static auto next = reinterpret_cast<int (*)(int, const char*, int)>(dlsym(RTLD_NEXT, "unlinkat"));
    const int rc = next(dir, name, flags);
    countWrite();
    return rc;
}

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of an xz file, unpacked; empty when they do not unpack.
std::string unxz(const std::string& packed) {
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&s, UINT64_MAX, 0) != LZMA_OK) return std::string();
    std::string out;
    char buf[65536];
    s.next_in = reinterpret_cast<const uint8_t*>(packed.data());
    s.avail_in = packed.size();
    lzma_ret rc = LZMA_OK;
    while (rc == LZMA_OK) {
        s.next_out = reinterpret_cast<uint8_t*>(buf);
        s.avail_out = sizeof buf;
        rc = lzma_code(&s, LZMA_FINISH);
        out.append(buf, sizeof buf - s.avail_out);
    }
    lzma_end(&s);
    return rc == LZMA_STREAM_END ? out : std::string();
}

bool put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

QZ_dbm_db* openTorn(const std::string& dir, int flags) {
    return _QZ_dbm_db_open(dir.c_str(), "torn", flags, 0644, dbmkill::decodeBytes, dbmkill::encodeBytes);
}

// The records "<stem>0", "<stem>1", ... of `size` bytes that read back,
// counted up to the first missing one, and whether any further one reads
// (a gap: a record lost from among those stored before a later one).
struct Sequence {
    int count = 0;
    bool gap = false;
};
Sequence runOf(QZ_dbm_db* db, const std::string& stem, size_t size) {
    Sequence run;
    int missing = 0;
    for (int i = 0; missing < 64; ++i) {
        const std::string key = stem + std::to_string(i);
        std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(db, key.data(), static_cast<int>(key.size())));
        const bool there = got && got->size() == size;
        delete got;
        if (there && missing == 0) ++run.count;
        if (there && missing > 0) run.gap = true;
        if (!there) ++missing;
    }
    return run;
}

// The files two writers left when killed inside a mapped batch (storing
// 200-byte records "bulk0", ... into a store of "kept" and 100-byte records
// "pre0", ...), whose headers gdbm refuses ("Malformed avail_block"): a
// fresh reader and a fresh writer, whichever comes first, open the store
// and read "kept" and every "pre" and "bulk" record up to the last one
// there, with no gap; the writer's first access recovers the file in its
// place, after which gdbm alone opens it, and the log says what was torn.
TEST(DbmKilled, StoresTornInsideAMappedBatchOpenWithEveryRecordStoredBefore) {
    for (const char* name : {"killed-in-batch-a", "killed-in-batch-b"}) {
        for (const bool readerFirst : {true, false}) {
            SCOPED_TRACE(std::string(name) + (readerFirst ? ", a reader first" : ", a writer first"));
            const std::string dir = qztest::makeTempDir("dbmtorn");
            const std::string data = std::string(QZW_TEST_DATA) + "/" + name;
            const std::string pag = unxz(slurp(data + ".pag.xz"));
            ASSERT_FALSE(pag.empty());
            ASSERT_TRUE(put(dir + "/torn.pag", pag));
            ASSERT_TRUE(put(dir + "/torn.dir", slurp(data + ".dir")));
            GDBM_FILE raw = gdbm_open((dir + "/torn.pag").c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
            EXPECT_EQ(nullptr, raw) << "gdbm alone opens the torn file";
            if (raw) gdbm_close(raw);
            ASSERT_EQ(GDBM_BAD_AVAIL, gdbm_errno);

            logged.clear();
            Sequence pre[2], bulk[2];
            bool kept[2] = {false, false};
            for (int k = 0; k < 2; ++k) {
                const bool reader = (k == 0) == readerFirst;
                QZ_dbm_db* db = openTorn(dir, reader ? O_RDONLY : O_RDWR);
                ASSERT_NE(nullptr, db) << (reader ? "the reader" : "the writer") << " did not open it";
                std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(db, "kept", 4));
                kept[k] = got != nullptr;
                delete got;
                pre[k] = runOf(db, "pre", 100);
                bulk[k] = runOf(db, "bulk", 200);
                if (!reader) {
                    const std::string after = "stored after";
                    EXPECT_EQ(0, _QZ_dbm_db_store(db, "after", 5, const_cast<std::string*>(&after)));
                }
                EXPECT_EQ(0, _QZ_dbm_db_error(db));
                _QZ_dbm_db_close(db);
            }
            for (int k = 0; k < 2; ++k) {
                EXPECT_TRUE(kept[k]);
                EXPECT_GT(pre[k].count, 0);
                EXPECT_GT(bulk[k].count, 0);
                EXPECT_FALSE(pre[k].gap || bulk[k].gap) << "a record missing from among those stored before";
            }
            EXPECT_EQ(pre[0].count, pre[1].count);
            EXPECT_EQ(bulk[0].count, bulk[1].count);

            raw = gdbm_open((dir + "/torn.pag").c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
            ASSERT_NE(nullptr, raw) << gdbm_strerror(gdbm_errno);
            EXPECT_FALSE(gdbm_needs_recovery(raw));
            datum key{const_cast<char*>("after"), 5};
            datum got = gdbm_fetch(raw, key);
            EXPECT_NE(nullptr, got.dptr);
            free(got.dptr);
            gdbm_close(raw);
            std::string said;
            for (const std::string& line : logged)
                if (line.find("died while writing it (its header torn, which gdbm refused: Malformed avail_block") !=
                    std::string::npos)
                    said = line;
            EXPECT_NE(std::string::npos, said.find("recovered: ")) << ::testing::PrintToString(logged);
            std::cout << name << ": kept and " << pre[0].count << " \"pre\", " << bulk[0].count
                      << " \"bulk\" records read; logged: " << said << "\n";
        }
    }
}

unsigned seedOf(const char* what) {
    const char* given = getenv("QZ_DBM_KILL_SEED");
    const unsigned seed = given ? static_cast<unsigned>(strtoul(given, nullptr, 10))
                                : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::cout << what << ": seed " << seed << " (QZ_DBM_KILL_SEED=" << seed << " repeats it)\n";
    return seed;
}

void expectNothingLostUnsaid(const dbmkill::KillLoop& loop) {
    const dbmkill::Figures& f = loop.figures();
    std::cout << f.kills << " kills (" << f.batchKills << " in mapped batches, " << f.tornHeaders
              << " inside the header's copy): " << f.unopenable << " files no handle opens, " << f.lossesLogged
              << " losses logged, " << f.lossesSilent << " silent (" << f.recordsLost << " records); "
              << f.replacedAtKill << " replaced records lost (stores killed while they replaced a record), "
              << f.restored << " put back as they were; " << f.splitsUndone << " bucket splits undone, "
              << f.bucketsUndone << " buckets of a batch put back, "
              << f.damagedKept << " damaged copies kept, " << f.saidUnfounded << " losses said where none was; "
              << loop.recordsHeld() << " records held at the end\n";
    EXPECT_EQ(0, f.unopenable);
    EXPECT_EQ(0, f.lossesSilent) << ::testing::PrintToString(f.silent);
    EXPECT_EQ(0, f.replacedAtKill) << ::testing::PrintToString(f.atKill);
}

// A writer killed inside gdbm's copy of its header into the mapping, at
// every kind of place in the header (one way of copying or the other), in
// batches whose stores replace records of other sizes: every record whose
// store returned reads back, in this round and in all the rounds after
// (which reuse the space gdbm's free-space list names), or the log says
// records were lost and keeps the damaged file.
TEST(DbmKilled, AWriterKilledInsideTheHeadersCopyOfAMappedBatchLosesNothingUnsaid) {
    dbmkill::KillLoop loop(qztest::makeTempDir("dbmtornkill"), logged, seedOf("header's copy"));
    for (int i = 0; i < 120; ++i)
        if (!loop.round(true, true)) {
            ADD_FAILURE() << loop.why();
            break;
        }
    expectNothingLostUnsaid(loop);
}

// The first store of a mapped batch, killed inside gdbm's copy of its header
// into the mapping at each kind of place (one way of copying or the other),
// replacing a record by one of its size (gdbm takes no new blocks): the
// file is left longer than gdbm's blocks, which gdbm alone refuses and the
// recovery reads, and a fresh reader and a fresh writer read every record
// stored before, the one replaced as before or as stored.
TEST(DbmKilled, TheFirstStoreOfAMappedBatchKilledInsideTheHeadersCopyLeavesAFileOnlyTheRecoveryReads) {
    const std::string before(100, 'b'), after(100, 'a'), other(200, 'o');
    for (const bool forward : {true, false}) {
        for (const int cut : {1, 8, 33, 40, 64, 512, 4000}) {
            SCOPED_TRACE(std::string(forward ? "copied forward" : "copied backward") + ", cut at " + std::to_string(cut));
            const std::string dir = qztest::makeTempDir("dbmfirsttorn");
            QZ_dbm_db* seed = openTorn(dir, O_RDWR | O_CREAT);
            ASSERT_NE(nullptr, seed);
            for (int i = 0; i < 50; ++i) {
                const std::string key = "kept" + std::to_string(i);
                ASSERT_EQ(0, _QZ_dbm_db_store(seed, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&other)));
            }
            ASSERT_EQ(0, _QZ_dbm_db_store(seed, "k", 1, const_cast<std::string*>(&before)));
            _QZ_dbm_db_close(seed);
            fflush(nullptr);
            const pid_t writer = fork();
            if (writer == 0) {
                QZ_dbm_db* w = openTorn(dir, O_RDWR);
                if (!w || _QZ_lock_dbm_db(w, 0) < 0) _exit(1);
                _QZ_dbm_db_map(w, 1);
                std::vector<char> header(4096);
                const int fd = _QZ_dbm_db_pagfno(w);
                if (pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) _exit(2);
                if (_QZ_dbm_db_store(w, "k", 1, const_cast<std::string*>(&after)) != 0) _exit(3);
                const off_t from = forward ? cut : 0;
                const size_t count = forward ? header.size() - static_cast<size_t>(cut) : static_cast<size_t>(cut);
                if (pwrite(fd, header.data() + from, count, from) != static_cast<ssize_t>(count)) _exit(4);
                raise(SIGKILL);
            }
            ASSERT_GT(writer, 0);
            int status = 0;
            ASSERT_EQ(writer, waitpid(writer, &status, 0));
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

            const std::string pag = dir + "/torn.pag";
            const int fd = ::open(pag.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            struct stat st {};
            long long next = 0;
            EXPECT_EQ(0, fstat(fd, &st));
            EXPECT_EQ(8, pread(fd, &next, sizeof next, 32));
            close(fd);
            EXPECT_GT(static_cast<long long>(st.st_size), next) << "a file as long as its blocks, gdbm takes it for sound";
            for (const int flags : {O_RDONLY, O_RDWR}) {
                QZ_dbm_db* h = openTorn(dir, flags);
                ASSERT_NE(nullptr, h);
                const int state = _QZ_lock_dbm_db(h, flags == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0);
                ASSERT_GE(state, 0);
                int misread = 0;
                for (int i = 0; i < 50; ++i) {
                    const std::string key = "kept" + std::to_string(i);
                    std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(h, key.data(), static_cast<int>(key.size())));
                    if (!got || *got != other) ++misread;
                    delete got;
                }
                std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(h, "k", 1));
                EXPECT_TRUE(got && (*got == before || *got == after)) << (got ? got->substr(0, 8) : "absent");
                delete got;
                EXPECT_EQ(0, misread) << (flags == O_RDONLY ? "a reader" : "a writer");
                EXPECT_EQ(0, _QZ_dbm_db_error(h));
                _QZ_unlock_dbm_db(h, state);
                _QZ_dbm_db_close(h);
            }
        }
    }
}

// A writer killed inside plain stores right after one of its writes chosen
// at random, so at each place of a store in turn: between its bucket and its
// header too, where gdbm's header still lists as free the room the bucket
// now names for the record, and between a replaced record's new value
// written into the old one's room and its bucket. A link planted where the
// writer keeps a replaced record's value before neither keeps it from doing
// so nor leads its writes elsewhere.
TEST(DbmKilled, AWriterKilledAfterEachWriteOfAPlainStoreLosesNothingUnsaid) {
    const unsigned seed = seedOf("after a write");
    const std::string dir = qztest::makeTempDir("dbmwritekill");
    const std::string elsewhere = dir + "/elsewhere";
    ASSERT_TRUE(put(elsewhere, "not the store's"));
    ASSERT_EQ(0, symlink(elsewhere.c_str(), (dir + "/killed.pag.undo").c_str()));
    dbmkill::KillLoop loop(dir, logged, seed);
    std::mt19937 places(seed ^ 0x9e3779b9u);
    for (int i = 0; i < 200; ++i)
        if (!loop.roundAfterWrites(1 + static_cast<int>(places() % 300))) {
            ADD_FAILURE() << loop.why();
            break;
        }
    expectNothingLostUnsaid(loop);
    EXPECT_EQ("not the store's", slurp(elsewhere));
}

// A writer killed at random moments, by turns inside mapped batches and
// plain stores.
TEST(DbmKilled, AWriterKilledAtRandomMomentsInsideBatchesAndPlainStoresLosesNothingUnsaid) {
    dbmkill::KillLoop loop(qztest::makeTempDir("dbmrandomkill"), logged, seedOf("random moments"));
    for (int i = 0; i < 300; ++i)
        if (!loop.round(i % 2 == 0, false)) {
            ADD_FAILURE() << loop.why();
            break;
        }
    expectNothingLostUnsaid(loop);
}


// A writer of new keys killed at random moments, by turns inside mapped
// batches and plain stores: gdbm splits its buckets as they fill, and no
// record stored before a kill is lost, said or not, no file is left that no
// handle opens, and no damaged copy is kept.
TEST(DbmKilled, AWriterOfNewKeysKilledAtRandomMomentsLosesNothing) {
    dbmkill::KillLoop loop(qztest::makeTempDir("dbmnewkeyskill"), logged, seedOf("new keys"), dbmkill::Keys::kNew);
    for (int i = 0; i < 300; ++i)
        if (!loop.round(i % 2 == 0, false)) {
            ADD_FAILURE() << loop.why();
            break;
        }
    expectNothingLostUnsaid(loop);
    const dbmkill::Figures& f = loop.figures();
    EXPECT_EQ(0, f.recordsLost);
    EXPECT_EQ(0, f.lossesLogged);
    EXPECT_EQ(0, f.damagedKept);
    EXPECT_EQ(0, f.saidUnfounded) << ::testing::PrintToString(f.unfounded);
}

// The same two writers of a store named "." (its directory the handles'
// working directory), the one replacing records and the one storing new
// keys: no record lost, said or not, and no value read cut short.
TEST(DbmKilled, AWriterOfAStoreNamedDotKilledAtRandomMomentsLosesNothing) {
    for (const dbmkill::Keys keys : {dbmkill::Keys::kReplaced, dbmkill::Keys::kNew}) {
        const char* what = keys == dbmkill::Keys::kNew ? "\".\", new keys" : "\".\", replaced records";
        SCOPED_TRACE(what);
        dbmnames::InDirectory in(qztest::makeTempDir("dbmdotkill"));
        ASSERT_TRUE(in.ok());
        dbmkill::KillLoop loop(".", logged, seedOf(what), keys);
        for (int i = 0; i < 300; ++i)
            if (!loop.round(i % 2 == 0, false)) {
                ADD_FAILURE() << loop.why();
                break;
            }
        expectNothingLostUnsaid(loop);
        const dbmkill::Figures& f = loop.figures();
        if (keys == dbmkill::Keys::kNew) {
            EXPECT_EQ(0, f.recordsLost);
            EXPECT_EQ(0, f.damagedKept);
        }
    }
}

// ---- a store that splits a bucket, killed at each of its writes ---------------

// What the directory of gdbm's file at path says: its bits, and how many
// buckets it names (runs of one place).
struct Directory {
    int bits = -1;
    int buckets = 0;
};
Directory directoryOf(const std::string& path) {
    Directory d;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t at = 0;
    int32_t size = 0, bits = 0;
    if (fd < 0 || pread(fd, &at, 8, 8) != 8 || pread(fd, &size, 4, 16) != 4 || pread(fd, &bits, 4, 20) != 4 ||
        size <= 0 || size > (64 << 20)) {
        if (fd >= 0) close(fd);
        return d;
    }
    std::vector<int64_t> entries(static_cast<size_t>(size) / 8);
    if (pread(fd, entries.data(), entries.size() * 8, at) == static_cast<ssize_t>(entries.size() * 8)) {
        d.bits = bits;
        for (size_t i = 0; i < entries.size(); ++i) d.buckets += i == 0 || entries[i] != entries[i - 1];
    }
    close(fd);
    return d;
}

QZ_dbm_db* openNamed(const std::string& dir, const char* name, int flags) {
    return _QZ_dbm_db_open(dir.c_str(), name, flags, 0644, dbmkill::decodeBytes, dbmkill::encodeBytes);
}

// A writer of the store `name` in dir that stores value under key and dies
// of SIGKILL after `writes` of its writes: 1 when it was killed, 0 when its
// store returned first, -1 otherwise.
int storeKilledAfter(const std::string& dir, const char* name, const std::string& key, const std::string& value,
                     int writes) {
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer < 0) return -1;
    if (writer == 0) {
        QZ_dbm_db* w = openNamed(dir, name, O_RDWR);
        if (!w) _exit(1);
        dbmkill::writesToLive = writes;
        const int rc = _QZ_dbm_db_store(w, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value));
        dbmkill::writesToLive = 0;
        _exit(rc == 0 ? 0 : 2);
    }
    int status = 0;
    if (waitpid(writer, &status, 0) != writer) return -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return 1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

std::string splitKey(int i) { return "s" + std::to_string(i); }
std::string splitValue(int i) { return std::string(40 + i % 23, static_cast<char>('a' + i % 26)); }

// Stores splitKey(0), ... through one writer until the store that changes
// the directory as `changes` tells (of the directory before and after); its
// index, the store left before it. -1 when none did within `most`.
int storeUntil(const std::string& dir, int most, bool (*changes)(const Directory&, const Directory&)) {
    QZ_dbm_db* db = openNamed(dir, "killed", O_RDWR | O_CREAT);
    // One lock over the stores, each a plain one still.
    const int state = db ? _QZ_lock_dbm_db(db, 0) : -1;
    if (state < 0) {
        _QZ_dbm_db_close(db);
        return -1;
    }
    int found = -1;
    const std::string pag = dir + "/killed.pag";
    for (int i = 0; i < most && found < 0; ++i) {
        const Directory before = directoryOf(pag);
        const std::string key = splitKey(i), value = splitValue(i);
        if (_QZ_dbm_db_store(db, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value)) != 0)
            break;
        if (changes(before, directoryOf(pag))) found = i;
    }
    _QZ_unlock_dbm_db(db, state);
    _QZ_dbm_db_close(db);
    return found;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    return put(to, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The records splitKey(0) .. splitKey(count - 1) of the store `name` that do
// not read back as stored through a fresh handle, "!" for one that failed;
// the one of index count reads as stored or not at all.
std::set<std::string> misreadSplit(const std::string& dir, const char* name, int flags, int count) {
    QZ_dbm_db* h = openNamed(dir, name, flags);
    const int state = h ? _QZ_lock_dbm_db(h, flags == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0) : -1;
    if (state < 0) {
        _QZ_dbm_db_close(h);
        return {"!"};
    }
    std::set<std::string> bad;
    for (int i = 0; i <= count; ++i) {
        const std::string key = splitKey(i);
        std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(h, key.data(), static_cast<int>(key.size())));
        if (got ? *got != splitValue(i) : i < count) bad.insert(key);
        delete got;
    }
    if (_QZ_dbm_db_error(h)) bad.insert("!");
    _QZ_unlock_dbm_db(h, state);
    _QZ_dbm_db_close(h);
    return bad;
}

// The damaged copies the recovery kept in dir.
int damagedCopies(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) n += strstr(e->d_name, ".damaged-") != nullptr;
        closedir(d);
    }
    return n;
}

bool anySaid(const char* words) {
    for (const std::string& line : logged)
        if (line.find(words) != std::string::npos) return true;
    return false;
}

// A writer killed right after each write of a store of a new key that
// splits a full bucket (gdbm's new buckets, its directory written over
// itself or a doubled one elsewhere, its header, and the layer's own writes
// around them): every record stored before reads back, the new one reads
// as stored or not at all, through a fresh reader and writer, and the
// recovery says none was lost and keeps no damaged copy. The rows attack
// the split's record beside the store: a link and a second name of another
// file planted at its name (neither is written, nor keeps the record from
// being made), the store moved with its record before a handle comes (the
// record is still the store's), and the store copied with it (the record is
// not the copy's: no split undone on it, and what it lacks is said).
TEST(DbmKilled, AStoreThatSplitsABucketKilledAfterEachOfItsWritesLosesNothing) {
    struct Row {
        const char* what;
        bool doubling;  // the split doubles the directory
        enum { kAsItIs, kLinkPlanted, kSecondNamePlanted, kMoved, kCopied } attack;
    };
    const Row rows[] = {
        {"a split of a bucket", false, Row::kAsItIs},
        {"a split that doubles the directory", true, Row::kAsItIs},
        {"a link planted at the split's record", false, Row::kLinkPlanted},
        {"a second name of another file planted at the split's record", false, Row::kSecondNamePlanted},
        {"the store moved with its split's record", false, Row::kMoved},
        {"the store copied with its split's record", false, Row::kCopied},
    };
    const std::string probe = qztest::makeTempDir("dbmsplitprobe");
    const std::string doublingProbe = qztest::makeTempDir("dbmsplitprobe");
    const int splitAt = storeUntil(probe, 5000, [](const Directory& a, const Directory& b) {
        return b.buckets > a.buckets && a.buckets > 1;  // not the first split: one among several buckets
    });
    const int doublingAt = storeUntil(doublingProbe, 200000, [](const Directory& a, const Directory& b) {
        return b.bits > a.bits;
    });
    ASSERT_GT(splitAt, 0);
    ASSERT_GT(doublingAt, 0);
    std::cout << "the split at store " << splitAt << ", the directory doubled at store " << doublingAt << "\n";
    std::string masters[2];
    for (const bool doubling : {false, true}) {
        masters[doubling] = qztest::makeTempDir("dbmsplitmaster");
        ASSERT_EQ(-1, storeUntil(masters[doubling], doubling ? doublingAt : splitAt,
                                 [](const Directory&, const Directory&) { return false; }));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int count = row.doubling ? doublingAt : splitAt;
        int kills = 0, undone = 0, lossesSaid = 0, shownWhole = 0;
        for (int writes = 1;; ++writes) {
            SCOPED_TRACE("killed after write " + std::to_string(writes));
            const std::string dir = qztest::makeTempDir("dbmsplitkill");
            ASSERT_TRUE(copyFile(masters[row.doubling] + "/killed.pag", dir + "/killed.pag"));
            ASSERT_TRUE(copyFile(masters[row.doubling] + "/killed.dir", dir + "/killed.dir"));
            const std::string elsewhere = dir + "/elsewhere";
            ASSERT_TRUE(put(elsewhere, "not the store's"));
            if (row.attack == Row::kLinkPlanted) {
                ASSERT_EQ(0, symlink(elsewhere.c_str(), (dir + "/killed.pag.split").c_str()));
            }
            if (row.attack == Row::kSecondNamePlanted) {
                ASSERT_EQ(0, link(elsewhere.c_str(), (dir + "/killed.pag.split").c_str()));
            }
            const int died = storeKilledAfter(dir, "killed", splitKey(count), splitValue(count), writes);
            ASSERT_GE(died, 0);
            const bool killed = died == 1;
            const char* name = "killed";
            if (row.attack == Row::kMoved || row.attack == Row::kCopied) {
                name = "other";
                for (const char* ending : {".pag", ".dir", ".pag.split"}) {
                    const std::string from = dir + "/killed" + ending, to = dir + "/other" + ending;
                    if (row.attack == Row::kMoved) {
                        ASSERT_TRUE(rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT);
                    } else if (access(from.c_str(), F_OK) == 0) {
                        ASSERT_TRUE(copyFile(from, to));
                    }
                }
            }
            logged.clear();
            std::set<std::string> byReader, byWriter;
            if (writes % 2 == 0) byWriter = misreadSplit(dir, name, O_RDWR, count);
            byReader = misreadSplit(dir, name, O_RDONLY, count);
            if (writes % 2 != 0) byWriter = misreadSplit(dir, name, O_RDWR, count);
            const bool splitUndone = anySaid("which is undone");
            undone += splitUndone;
            EXPECT_EQ("not the store's", slurp(elsewhere));
            if (row.attack == Row::kCopied) {
                // Said, and a damaged copy kept, where and only where records
                // are missing.
                EXPECT_FALSE(splitUndone) << ::testing::PrintToString(logged);
                const bool lost = !byWriter.empty() || !byReader.empty();
                EXPECT_EQ(lost, anySaid("records may be lost")) << ::testing::PrintToString(logged);
                EXPECT_EQ(lost, damagedCopies(dir) > 0);
                lossesSaid += lost;
                shownWhole += !lost && anySaid("none lost");
            } else {
                EXPECT_EQ(std::set<std::string>(), byReader);
                EXPECT_EQ(std::set<std::string>(), byWriter);
                EXPECT_FALSE(anySaid("records may be lost")) << ::testing::PrintToString(logged);
                EXPECT_EQ(0, damagedCopies(dir));
            }
            if (::testing::Test::HasFailure()) {
                std::cout << ::testing::PrintToString(logged) << "\n";
                return;
            }
            if (!killed) break;
            ++kills;
        }
        std::cout << row.what << ": killed after each of " << kills << " writes, the split undone after " << undone
                  << "; losses said " << lossesSaid << ", recovered with none lost " << shownWhole << "\n";
        EXPECT_GT(kills, 4);
        if (row.attack != Row::kCopied) {
            EXPECT_GT(undone, 0);
        }
    }
}

// The store "killed" of master copied into dir, its .pag and .dir.
bool copyStore(const std::string& master, const std::string& dir) {
    return copyFile(master + "/killed.pag", dir + "/killed.pag") && copyFile(master + "/killed.dir", dir + "/killed.dir");
}

// A store of splitKey(0) .. splitKey(n - 1) in a directory of its own, n
// the store before a split of a bucket among several; -1 when none came.
int splitMaster(std::string* master) {
    const std::string probe = qztest::makeTempDir("dbmsplitprobe");
    const int splitAt = storeUntil(probe, 5000, [](const Directory& a, const Directory& b) {
        return b.buckets > a.buckets && a.buckets > 1;
    });
    *master = qztest::makeTempDir("dbmsplitmaster");
    if (splitAt <= 0 || storeUntil(*master, splitAt, [](const Directory&, const Directory&) { return false; }) != -1)
        return -1;
    return splitAt;
}

std::vector<std::string> entriesWith(const std::string& dir, const char* part);

// However the store is named (its directory from the root, relative, a
// bare name, ".", "..", through a link; in a directory whose name holds a
// blank and a newline), a store of a new key that splits a bucket, killed
// after each of its writes, keeps the split's image beside the store:
// every record stored before reads back through handles that name it the
// same way, the split is undone, and nothing is said lost.
TEST(DbmKilled, EveryNameOfAStoreKeepsTheImageOfASplitBesideIt) {
    std::string master;
    const int count = splitMaster(&master);
    ASSERT_GT(count, 0);
    const size_t namings = dbmnames::namingsOf(qztest::makeTempDir("dbmsplitnames")).size();
    for (size_t n = 0; n < namings; ++n) {
        int kills = 0, undone = 0;
        std::string what;
        for (int writes = 1;; ++writes) {
            const std::string at = qztest::makeTempDir("dbmsplit names\n blank");
            const dbmnames::Naming named = dbmnames::namingsOf(at)[n];
            what = named.what;
            SCOPED_TRACE(what + ", killed after write " + std::to_string(writes));
            ASSERT_TRUE(copyStore(master, at));
            dbmnames::InDirectory in(named.cwd);
            ASSERT_TRUE(in.ok());
            const pid_t writer = fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                QZ_dbm_db* w = openNamed(named.dir, "killed", O_RDWR);
                if (!w) _exit(1);
                const std::string key = splitKey(count), value = splitValue(count);
                dbmkill::writesToLive = writes;
                const int rc = _QZ_dbm_db_store(w, key.data(), static_cast<int>(key.size()),
                                                const_cast<std::string*>(&value));
                dbmkill::writesToLive = 0;
                _exit(rc == 0 ? 0 : 2);
            }
            int status = 0;
            ASSERT_EQ(writer, waitpid(writer, &status, 0));
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
            logged.clear();
            const std::set<std::string> byWriter = misreadSplit(named.dir, "killed", O_RDWR, count);
            const std::set<std::string> byReader = misreadSplit(named.dir, "killed", O_RDONLY, count);
            undone += anySaid("which is undone");
            EXPECT_EQ(std::set<std::string>(), byWriter);
            EXPECT_EQ(std::set<std::string>(), byReader);
            EXPECT_FALSE(anySaid("records may be lost")) << ::testing::PrintToString(logged);
            EXPECT_FALSE(anySaid("cannot be kept")) << ::testing::PrintToString(logged);
            EXPECT_EQ(0, damagedCopies(at));
            if (::testing::Test::HasFailure()) return;
            if (!killed) break;
            ++kills;
        }
        std::cout << what << ": killed after each of " << kills << " writes, the split undone after " << undone << "\n";
        EXPECT_GT(undone, 0) << what;
    }
}

// A member's link swapped in for the store's directory while a writer's
// handle is open (the directory moved away, the link at its name leading
// to another directory): the writer's next store, a split, keeps no image
// where the link leads, says once that it cannot keep it, and stores.
TEST(DbmKilled, AMembersLinkSwappedInForTheStoresDirectoryLeadsNoImageElsewhere) {
    std::string master;
    const int count = splitMaster(&master);
    ASSERT_GT(count, 0);
    const std::string at = qztest::makeTempDir("dbmsplitswap"), elsewhere = qztest::makeTempDir("dbmelsewhere");
    ASSERT_TRUE(copyStore(master, at));
    QZ_dbm_db* w = openNamed(at, "killed", O_RDWR);
    ASSERT_NE(nullptr, w);
    delete static_cast<std::string*>(_QZ_dbm_db_get(w, "s0", 2));
    ASSERT_EQ(0, rename(at.c_str(), (at + ".moved").c_str()));
    ASSERT_EQ(0, qztest::asMemberOf(4242, [&] { return symlink(elsewhere.c_str(), at.c_str()) == 0 ? 0 : 1; }));
    logged.clear();
    const std::string key = splitKey(count), value = splitValue(count);
    EXPECT_EQ(0, _QZ_dbm_db_store(w, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value)));
    _QZ_dbm_db_close(w);
    EXPECT_EQ(std::vector<std::string>(), entriesWith(elsewhere, ""));
    int said = 0;
    for (const std::string& line : logged) said += line.find("the image of a bucket split cannot be kept") != std::string::npos;
    EXPECT_EQ(1, said) << ::testing::PrintToString(logged);
    unlink(at.c_str());
}

// A split's image left beside a sound store (as a writer killed after its
// store returned leaves one) is emptied by the first access of the next
// writer under its exclusive lock, and by no reader, as the value before
// of a replace is.
TEST(DbmKilled, ASplitsImageLeftBesideASoundStoreIsEmptiedAtAWritersFirstAccess) {
    std::string master;
    const int count = splitMaster(&master);
    ASSERT_GT(count, 0);
    const std::string dir = qztest::makeTempDir("dbmsplitstale");
    ASSERT_TRUE(copyStore(master, dir));
    const std::string pag = dir + "/killed.pag", split = pag + ".split";
    {
        const int fd = ::open(pag.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(0, fstat(fd, &st));
        const std::string key = splitKey(count);
        const int kept = qzdbm::keepSplit(pag.c_str(), fd, st, datum{const_cast<char*>(key.data()), static_cast<int>(key.size())});
        close(fd);
        ASSERT_GE(kept, 0) << "the key's bucket is not full";
        close(kept);  // not emptied: its writer died
    }
    const off_t size = static_cast<off_t>(qztest::readFile(split).size());
    ASSERT_GT(size, 0);
    for (const int flags : {O_RDONLY, O_RDWR}) {
        QZ_dbm_db* h = openNamed(dir, "killed", flags);
        ASSERT_NE(nullptr, h);
        const int state = _QZ_lock_dbm_db(h, flags == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0);
        ASSERT_GE(state, 0);
        const std::string key = splitKey(0);
        delete static_cast<std::string*>(_QZ_dbm_db_get(h, key.data(), static_cast<int>(key.size())));
        _QZ_unlock_dbm_db(h, state);
        _QZ_dbm_db_close(h);
        EXPECT_EQ(flags == O_RDONLY ? size : 0, static_cast<off_t>(qztest::readFile(split).size()))
            << (flags == O_RDONLY ? "a reader" : "a writer");
    }
}

// ---- a recovery killed at each of its calls -----------------------------------

constexpr int kRecords = 400;
std::string recordKey(int i) { return "r" + std::to_string(i); }

// The store in dir made a block longer than gdbm's blocks: in need of
// recovery, which reads every record.
bool lengthen(const std::string& dir) {
    const int fd = ::open((dir + "/killed.pag").c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    const bool ok = fd >= 0 && fstat(fd, &st) == 0 && ::ftruncate(fd, st.st_size + 4096) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// A store of kRecords records in dir left in need of recovery: a block
// longer than gdbm's blocks (its recovery reads every record), and with
// `garbled` one bucket's count made one no bucket has (its records are
// lost, and the recovery says so).
bool makeDamaged(const std::string& dir, bool garbled) {
    QZ_dbm_db* w = openNamed(dir, "killed", O_RDWR | O_CREAT);
    if (!w) return false;
    const std::string value(100, 'v');
    for (int i = 0; i < kRecords; ++i) {
        const std::string key = recordKey(i);
        if (_QZ_dbm_db_store(w, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value)) != 0)
            return false;
    }
    _QZ_dbm_db_close(w);
    const int fd = ::open((dir + "/killed.pag").c_str(), O_RDWR | O_CLOEXEC);
    int64_t at = 0, bucket = 0;
    const int32_t nonsense = 0x7fffffff;
    bool ok = fd >= 0 && lengthen(dir);
    if (ok && garbled)
        ok = ::pread(fd, &at, 8, 8) == 8 && ::pread(fd, &bucket, 8, at) == 8 && ::pwrite(fd, &nonsense, 4, bucket + 108) == 4;
    if (fd >= 0) close(fd);
    return ok;
}

// In a child: a writer whose first access recovers the store in dir (or a
// reader, which reads a private recovered copy), killed after its Nth
// write-like call (0: not killed). Whether it was killed.
bool recoveryKilled(const std::string& dir, int calls, bool reader = false) {
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        QZ_dbm_db* w = openNamed(dir, "killed", reader ? O_RDONLY : O_RDWR);
        if (!w) _exit(1);
        dbmkill::writesToLive = calls;
        const int state = _QZ_lock_dbm_db(w, reader ? QZ_DBM_LOCK_SHARED : 0);
        delete static_cast<std::string*>(_QZ_dbm_db_get(w, "r0", 2));
        dbmkill::writesToLive = 0;
        if (state >= 0) _QZ_unlock_dbm_db(w, state);
        _exit(0);
    }
    int status = 0;
    return writer > 0 && waitpid(writer, &status, 0) == writer && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The records of the store in dir a fresh reader reads.
int recordsRead(const std::string& dir) {
    QZ_dbm_db* h = openNamed(dir, "killed", O_RDONLY);
    if (!h) return -1;
    int n = 0;
    for (int i = 0; i < kRecords; ++i) {
        const std::string key = recordKey(i);
        std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(h, key.data(), static_cast<int>(key.size())));
        n += got != nullptr;
        delete got;
    }
    _QZ_dbm_db_close(h);
    return n;
}

// The entries of dir whose name holds `part` (not "." nor "..").
std::vector<std::string> entriesWith(const std::string& dir, const char* part) {
    std::vector<std::string> found;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (strstr(e->d_name, part) && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

// Whether gdbm alone opens the store in dir as sound.
bool soundToGdbm(const std::string& dir) {
    GDBM_FILE raw = gdbm_open((dir + "/killed.pag").c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
    const bool sound = raw && !gdbm_needs_recovery(raw);
    if (raw) gdbm_close(raw);
    return sound;
}

// A store in need of recovery, recovered by a writer killed after each
// write-like call of its recovery in turn (its copies, its work directory
// made, its renames, what it removes), then by a second writer killed at
// the same call of its own, then by one left to end: no work directory of
// a recovery is left; where the recovery reads every record no damaged
// copy is kept, and where records are lost one is, the damaged file's
// bytes, whatever the kills before left; the records read are those of a
// recovery never killed.
TEST(DbmKilled, ARecoveryKilledTwiceAtEachOfItsCallsLeavesNoWorkDirectoryAndOneDamagedCopyAtMost) {
    for (const bool garbled : {false, true}) {
        SCOPED_TRACE(garbled ? "a bucket garbled: records lost" : "longer than its blocks: nothing lost");
        const std::string master = qztest::makeTempDir("dbmrecmaster");
        ASSERT_TRUE(makeDamaged(master, garbled));
        const std::string damaged = qztest::readFile(master + "/killed.pag");
        const std::string reference = qztest::makeTempDir("dbmrecref");
        ASSERT_TRUE(copyStore(master, reference));
        ASSERT_FALSE(recoveryKilled(reference, 0));
        const int expected = recordsRead(reference);
        if (garbled) {
            ASSERT_LT(expected, kRecords);
        } else {
            ASSERT_EQ(kRecords, expected);
        }
        int kills = 0;
        for (int calls = 1;; ++calls) {
            SCOPED_TRACE("killed after call " + std::to_string(calls));
            const std::string dir = qztest::makeTempDir("dbmreckill");
            ASSERT_TRUE(copyStore(master, dir));
            const bool killed = recoveryKilled(dir, calls);
            if (killed) {
                recoveryKilled(dir, calls);
                ++kills;
            }
            logged.clear();
            EXPECT_EQ(expected, recordsRead(dir));
            ASSERT_FALSE(recoveryKilled(dir, 0));
            EXPECT_EQ(expected, recordsRead(dir));
            EXPECT_TRUE(soundToGdbm(dir));
            // A kill right after the recovered file went into place leaves
            // its empty work directory, for the next recovery.
            for (const std::string& work : entriesWith(dir, ".recovering-"))
                EXPECT_EQ(std::vector<std::string>(), entriesWith(dir + "/" + work, "")) << work;
            ASSERT_TRUE(lengthen(dir));
            ASSERT_FALSE(recoveryKilled(dir, 0));
            EXPECT_EQ(expected, recordsRead(dir));
            EXPECT_EQ(std::vector<std::string>(), entriesWith(dir, ".recovering-"));
            const std::vector<std::string> kept = entriesWith(dir, ".damaged-");
            EXPECT_EQ(garbled ? 1u : 0u, kept.size()) << ::testing::PrintToString(kept);
            if (garbled && kept.size() == 1) {
                EXPECT_EQ(damaged, qztest::readFile(dir + "/" + kept[0])) << "the copy kept is not the damaged file";
            }
            if (::testing::Test::HasFailure()) {
                std::cout << ::testing::PrintToString(logged) << "\n";
                return;
            }
            if (!killed) break;
        }
        std::cout << (garbled ? "records lost" : "nothing lost") << ": the recovery killed twice after each of " << kills
                  << " calls\n";
        EXPECT_GT(kills, 10);
    }
}

// The damaged copy of a recovery from which records are lost is kept
// under a name nobody can take first: with every name a clock's stamp and a
// counter would give for the next seconds taken by links to another file,
// the store is recovered, its copy is kept, and the other file and the
// links stay as they were.
TEST(DbmKilled, ADamagedCopyIsKeptUnderANameNobodyCanTakeFirst) {
    const std::string dir = qztest::makeTempDir("dbmrecplanted");
    ASSERT_TRUE(makeDamaged(dir, true));
    const std::string elsewhere = dir + "/elsewhere";
    ASSERT_TRUE(put(elsewhere, "not the store's"));
    int planted = 0;
    const time_t now = time(nullptr);
    for (time_t t = now; t < now + 20; ++t) {
        char stamp[32];
        struct tm tmv;
        strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", gmtime_r(&t, &tmv));
        for (int n = 0; n < 100; ++n) {
            const std::string name = dir + "/killed.pag.damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
            planted += symlink(elsewhere.c_str(), name.c_str()) == 0;
        }
    }
    ASSERT_EQ(2000, planted);
    ASSERT_FALSE(recoveryKilled(dir, 0));
    EXPECT_TRUE(soundToGdbm(dir));
    int links = 0, copies = 0;
    for (const std::string& name : entriesWith(dir, ".damaged-")) {
        struct stat st {};
        ASSERT_EQ(0, lstat((dir + "/" + name).c_str(), &st));
        links += S_ISLNK(st.st_mode);
        copies += S_ISREG(st.st_mode);
    }
    EXPECT_EQ(planted, links);
    EXPECT_EQ(1, copies);
    EXPECT_EQ("not the store's", slurp(elsewhere));
}

// The work directories of private recovered copies left in the temporary
// directory.
std::vector<std::string> privateCopiesLeft() { return entriesWith(P_tmpdir, "qzdbm-"); }

// A writer that recovers a store in its place removes what readers killed
// inside their private recovered copies left in the temporary directory (a
// work directory no process holds, a copy of a store in it), as a reader's
// recovery does; one a live recovery holds stays.
TEST(DbmKilled, AWriterThatRecoversInPlaceRemovesWhatKilledReadersLeftInTheTemporaryDirectory) {
    const std::string dir = qztest::makeTempDir("dbmwritersweep");
    ASSERT_TRUE(makeDamaged(dir, false));
    const std::string left = std::string(P_tmpdir) + "/qzdbm-Left01", held = std::string(P_tmpdir) + "/qzdbm-Held02";
    for (const std::string& work : {left, held}) {
        ASSERT_EQ(0, mkdir(work.c_str(), 0700));
        ASSERT_TRUE(put(work + "/db", "a reader's copy"));
    }
    const int hold = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    ASSERT_EQ(0, flock(hold, LOCK_EX));
    logged.clear();
    QZ_dbm_db* w = openNamed(dir, "killed", O_RDWR);
    ASSERT_NE(nullptr, w);
    const int state = _QZ_lock_dbm_db(w, 0);
    ASSERT_GE(state, 0);
    std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(w, "r0", 2));
    EXPECT_NE(nullptr, got);
    delete got;
    _QZ_unlock_dbm_db(w, state);
    _QZ_dbm_db_close(w);
    EXPECT_TRUE(soundToGdbm(dir)) << "the writer did not recover the store in its place";
    EXPECT_EQ(std::vector<std::string>{"qzdbm-Held02"}, privateCopiesLeft());
    close(hold);
    EXPECT_EQ(0, unlink((held + "/db").c_str()));
    EXPECT_EQ(0, rmdir(held.c_str()));
}

// Readers of a store in need of recovery, each reading its own private
// recovered copy, killed after each write-like call of that copy's
// recovery in turn, then at random moments while they read one fresh
// handle after another: what each left in the temporary directory (a copy
// of the store) is removed by the next reader that recovers, and the last
// one, left to end, leaves nothing there and reads every record. A work
// directory held by a live recovery (its lock taken) is not removed, nor is
// that of any of several readers recovering at once.
TEST(DbmKilled, AReaderKilledInsideItsPrivateRecoveredCopyLeavesNothingInTheTemporaryDirectory) {
    const std::string dir = qztest::makeTempDir("dbmreaderkill");
    ASSERT_TRUE(makeDamaged(dir, false));
    int kills = 0;
    size_t leftByKills = 0;  // seen after a kill, before the next reader
    for (int calls = 1;; ++calls) {
        ASSERT_LT(calls, 10000);
        if (!recoveryKilled(dir, calls, true)) break;
        ++kills;
        leftByKills += privateCopiesLeft().size();
    }
    std::mt19937 rng(20270103);
    for (int round = 0; round < 40; ++round) {
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        fflush(nullptr);
        const pid_t reader = fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            close(ready[0]);
            for (bool first = true;; first = false) {
                QZ_dbm_db* r = openNamed(dir, "killed", O_RDONLY);
                if (!r) _exit(1);
                delete static_cast<std::string*>(_QZ_dbm_db_get(r, "r0", 2));
                _QZ_dbm_db_close(r);
                if (first && write(ready[1], "r", 1) != 1) _exit(2);
            }
        }
        close(ready[1]);
        char go = 0;
        const bool started = read(ready[0], &go, 1) == 1;
        close(ready[0]);
        // Somewhere inside one of its next recoveries.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 20000);
        while (std::chrono::steady_clock::now() < until) {
        }
        kill(reader, SIGKILL);
        int status = 0;
        ASSERT_EQ(reader, waitpid(reader, &status, 0));
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ++kills;
        leftByKills += privateCopiesLeft().size();
    }
    std::cout << kills << " readers killed inside their recoveries; " << leftByKills
              << " work directories seen left after them\n";
    EXPECT_GT(leftByKills, 0u) << "no kill fell inside a recovery";
    // A live recovery's work directory, held, stays.
    const std::string held = std::string(P_tmpdir) + "/qzdbm-Held01";
    ASSERT_EQ(0, mkdir(held.c_str(), 0700));
    ASSERT_TRUE(put(held + "/db", "a live recovery's copy"));
    const int hold = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    ASSERT_EQ(0, flock(hold, LOCK_EX));
    EXPECT_EQ(kRecords, recordsRead(dir));
    EXPECT_EQ(std::vector<std::string>{"qzdbm-Held01"}, privateCopiesLeft());
    EXPECT_EQ("a live recovery's copy", slurp(held + "/db"));
    close(hold);
    EXPECT_EQ(kRecords, recordsRead(dir));
    EXPECT_EQ(std::vector<std::string>(), privateCopiesLeft());
    // Readers at once: none removes another's work directory while it
    // recovers, and each reads every record each time.
    std::vector<pid_t> readers;
    for (int i = 0; i < 6; ++i) {
        fflush(nullptr);
        const pid_t reader = fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            for (int n = 0; n < 15; ++n)
                if (recordsRead(dir) != kRecords) _exit(1);
            _exit(0);
        }
        readers.push_back(reader);
    }
    for (pid_t reader : readers) {
        int status = 0;
        ASSERT_EQ(reader, waitpid(reader, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(std::vector<std::string>(), privateCopiesLeft());
}

// gdbm's standard header of 64-bit offsets, as parseHeader reads it.
std::string headerBytes(int32_t block, int64_t dir, int32_t dirBits, int32_t bucketSize, int64_t next) {
    std::string b(static_cast<size_t>(block < 4096 ? block : 4096), '\0');
    const uint32_t magic = 0x13579acfu;
    const int32_t dirSize = 8 << dirBits, elems = (bucketSize - 136) / 24 + 1;
    memcpy(&b[0], &magic, 4);
    memcpy(&b[4], &block, 4);
    memcpy(&b[8], &dir, 8);
    memcpy(&b[16], &dirSize, 4);
    memcpy(&b[20], &dirBits, 4);
    memcpy(&b[24], &bucketSize, 4);
    memcpy(&b[28], &elems, 4);
    memcpy(&b[32], &next, 8);
    return b;
}

// A damaged header's end, as the recovery mends it, lies no further past
// the file's length than one store can grow a file of that length: a
// split's two buckets, a doubled directory, a block, each of a size the
// file holds. The header names an end at 2^40 bytes; a bucket size the
// header alone gives (64 blocks of 16 MiB in a file of two blocks) counts
// no further than the file.
TEST(DbmKilled, TheEndOfADamagedHeaderIsTakenOnlyAsFarAsOneStoreGrowsTheFile) {
    struct Row {
        const char* what;
        int32_t block;
        int32_t bucketSize;
        off_t size;
    };
    const Row rows[] = {
        {"blocks of 512 bytes", 512, 512, 11776},
        {"blocks of 16 MiB, buckets of 64 blocks", 16 << 20, 1 << 30, 32 << 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = qztest::makeTempDir("dbmmend") + "/f.pag";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string header = headerBytes(row.block, row.block, 6, row.bucketSize, int64_t{1} << 40);
        ASSERT_EQ(static_cast<ssize_t>(header.size()), ::pwrite(fd, header.data(), header.size(), 0));
        ASSERT_EQ(0, ::ftruncate(fd, row.size));
        ASSERT_TRUE(qzdbm::mendHeader(fd, row.size));
        struct stat st {};
        int64_t end = 0;
        ASSERT_EQ(0, fstat(fd, &st));
        ASSERT_EQ(8, ::pread(fd, &end, 8, 32));
        close(fd);
        const int64_t dirSize = 8 << 6;
        const int64_t most = row.size + 2 * (dirSize + std::min<int64_t>(row.bucketSize, row.size) + row.block) + row.block;
        EXPECT_LE(end, most);
        EXPECT_LE(static_cast<int64_t>(st.st_size), most);
        EXPECT_GE(end, static_cast<int64_t>(row.size));
        unlink(path.c_str());
    }
}

// A split's image of an earlier state of the store (the one before a split
// that has since been made) found beside it while a later store, one that
// splits nothing (a replace by a value of another size), is killed after
// each of its writes: the recovery puts no image back over a header that
// is no longer the one the image was taken under, so the split made since
// and every record read as stored. A split's store that returns leaves no
// image of its own behind.
TEST(DbmKilled, AStaleSplitImageIsNeverPutBackOverALaterStore) {
    std::string master;
    const int count = splitMaster(&master);
    ASSERT_GT(count, 0);
    const std::string replaced(700, 'R');
    int kills = 0;
    for (int writes = 1;; ++writes) {
        SCOPED_TRACE("the later store killed after write " + std::to_string(writes));
        const std::string dir = qztest::makeTempDir("dbmsplitstale");
        ASSERT_TRUE(copyStore(master, dir));
        const std::string pag = dir + "/killed.pag", split = pag + ".split";
        std::string stale;
        {
            const int fd = ::open(pag.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            struct stat st {};
            ASSERT_EQ(0, fstat(fd, &st));
            const std::string key = splitKey(count);
            const int kept =
                qzdbm::keepSplit(pag.c_str(), fd, st, datum{const_cast<char*>(key.data()), static_cast<int>(key.size())});
            close(fd);
            ASSERT_GE(kept, 0) << "the key's bucket is not full";
            close(kept);
            stale = qztest::readFile(split);
            ASSERT_FALSE(stale.empty());
        }
        int ready[2], go[2];
        ASSERT_EQ(0, pipe(ready));
        ASSERT_EQ(0, pipe(go));
        fflush(nullptr);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            QZ_dbm_db* w = openNamed(dir, "killed", O_RDWR);
            if (!w) _exit(1);
            const std::string key = splitKey(count), value = splitValue(count);
            if (_QZ_dbm_db_store(w, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value)) != 0)
                _exit(2);
            if (!qztest::readFile(split).empty()) _exit(3);
            char c = 0;
            if (write(ready[1], "r", 1) != 1 || read(go[0], &c, 1) != 1) _exit(4);
            const std::string first = splitKey(0);
            dbmkill::writesToLive = writes;
            const int rc = _QZ_dbm_db_store(w, first.data(), static_cast<int>(first.size()),
                                            const_cast<std::string*>(&replaced));
            dbmkill::writesToLive = 0;
            _exit(rc == 0 ? 0 : 5);
        }
        close(ready[1]);
        close(go[0]);
        char c = 0;
        const bool splitMade = read(ready[0], &c, 1) == 1;
        if (splitMade) {
            // Put back as a writer whose record was not emptied leaves it.
            const int fd = ::open(split.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(static_cast<ssize_t>(stale.size()), ::write(fd, stale.data(), stale.size()));
            if (fd >= 0) close(fd);
        }
        EXPECT_EQ(1, write(go[1], "g", 1));
        int status = 0;
        ASSERT_EQ(writer, waitpid(writer, &status, 0));
        close(ready[0]);
        close(go[1]);
        ASSERT_TRUE(splitMade) << "the split's store failed or left its image: " << status;
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        logged.clear();
        for (const int flags : {O_RDONLY, O_RDWR}) {
            QZ_dbm_db* h = openNamed(dir, "killed", flags);
            ASSERT_NE(nullptr, h);
            const int state = _QZ_lock_dbm_db(h, flags == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0);
            ASSERT_GE(state, 0);
            std::set<std::string> bad;
            for (int i = 0; i <= count; ++i) {
                const std::string key = splitKey(i);
                std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(h, key.data(), static_cast<int>(key.size())));
                const bool asStored = got && (*got == splitValue(i) || (i == 0 && *got == replaced));
                if (!asStored) bad.insert(key);
                delete got;
            }
            _QZ_unlock_dbm_db(h, state);
            _QZ_dbm_db_close(h);
            EXPECT_EQ(std::set<std::string>(), bad) << (flags == O_RDONLY ? "a reader" : "a writer");
        }
        EXPECT_FALSE(anySaid("which is undone")) << ::testing::PrintToString(logged);
        if (::testing::Test::HasFailure()) return;
        if (!killed) break;
        ++kills;
    }
    EXPECT_GT(kills, 3);
}

// gdbm's hash of a key, which places it in the directory (exported by the
// library, not declared by its header).
extern "C" int _gdbm_hash(datum key) __attribute__((weak));

// The place and fields of gdbm's structure in the file open at fd that a
// split reads: the directory, its bits, a bucket's elements, the blocks' end.
struct Layout {
    int64_t dir = 0, next = 0;
    int32_t dirSize = 0, dirBits = 0, bucketElems = 0;
};
bool layoutOf(int fd, Layout* l) {
    return ::pread(fd, &l->dir, 8, 8) == 8 && ::pread(fd, &l->dirSize, 4, 16) == 4 &&
           ::pread(fd, &l->dirBits, 4, 20) == 4 && ::pread(fd, &l->bucketElems, 4, 28) == 4 &&
           ::pread(fd, &l->next, 8, 32) == 8;
}
// The place of key's bucket, and its bits and count.
bool bucketOfKey(int fd, const Layout& l, const std::string& key, int64_t* at, int32_t* bits, int32_t* count) {
    const uint32_t hash = static_cast<uint32_t>(_gdbm_hash(datum{const_cast<char*>(key.data()), static_cast<int>(key.size())})) & 0x7fffffffu;
    return ::pread(fd, at, 8, l.dir + 8 * static_cast<int64_t>(hash >> (31 - l.dirBits))) == 8 &&
           ::pread(fd, bits, 4, *at + 104) == 4 && ::pread(fd, count, 4, *at + 108) == 4;
}

// A mapped batch over a store of small blocks whose directory has grown
// larger than what one record takes: a replace that leaves less room past
// gdbm's blocks than a doubled directory needs, then a store of a new key
// into a full bucket of the directory's depth, whose split doubles the
// directory. After each store the file is still longer than gdbm's blocks
// (the room made ahead of gdbm took the split's buckets and directory too,
// gdbm never grew the file itself), so a writer killed inside any of them
// leaves a file the recovery reads.
TEST(DbmKilled, NoSplitOfAMappedBatchReachesPastItsRoom) {
    ASSERT_NE(nullptr, _gdbm_hash) << "gdbm's hash is not exported";
    const std::string dir = qztest::makeTempDir("dbmroom");
    const std::string pag = dir + "/killed.pag";
    GDBM_FILE made = gdbm_open(pag.c_str(), 512, GDBM_NEWDB | GDBM_NOLOCK | GDBM_NOMMAP, 0644, nullptr);
    ASSERT_NE(nullptr, made) << gdbm_strerror(gdbm_errno);
    gdbm_close(made);
    QZ_dbm_db* w = openNamed(dir, "killed", O_RDWR | O_CREAT);
    ASSERT_NE(nullptr, w);
    const int state = _QZ_lock_dbm_db(w, 0);
    ASSERT_GE(state, 0);
    auto store = [&](const std::string& key, const std::string& value) {
        return _QZ_dbm_db_store(w, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value)) == 0;
    };
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(store("f" + std::to_string(i), std::string(8 + i % 5, 'x')));
    _QZ_dbm_db_map(w, 1);
    const int fd = _QZ_dbm_db_pagfno(w);
    int past = 0;
    auto roomLeft = [&](const char* after) {
        struct stat st {};
        Layout l;
        if (fstat(fd, &st) != 0 || !layoutOf(fd, &l)) return false;
        if (static_cast<int64_t>(st.st_size) <= l.next && past++ == 0)
            ADD_FAILURE() << after << " (a directory of " << l.dirSize << " bytes): the file ends at " << st.st_size
                          << ", gdbm's blocks at " << l.next;
        return true;
    };
    Layout l;
    ASSERT_TRUE(layoutOf(fd, &l));
    ASSERT_GE(l.dirSize, 16 << 10);
    // A bucket of the directory's depth, filled but for the store that splits it.
    int64_t target = 0;
    int32_t bits = 0, count = 0;
    int k = 0;
    for (;; ++k) {
        ASSERT_LT(k, 1000000);
        ASSERT_TRUE(bucketOfKey(fd, l, "d" + std::to_string(k), &target, &bits, &count));
        if (bits == l.dirBits) break;
    }
    for (int j = k + 1; count < l.bucketElems; ++j) {
        ASSERT_LT(j, 10000000);
        const std::string key = "d" + std::to_string(j);
        int64_t at = 0;
        int32_t b = 0, c = 0;
        ASSERT_TRUE(bucketOfKey(fd, l, key, &at, &b, &c));
        if (at != target) continue;
        ASSERT_TRUE(store(key, "y"));
        ASSERT_TRUE(roomLeft("a store into the bucket"));
        count = c + 1;
        k = j;
    }
    ASSERT_TRUE(layoutOf(fd, &l));
    // The replace whose value leaves three quarters of a directory's room.
    struct stat st {};
    ASSERT_EQ(0, fstat(fd, &st));
    const int64_t left = static_cast<int64_t>(st.st_size) - l.next;
    ASSERT_GT(left, l.dirSize);
    ASSERT_TRUE(store("f0", std::string(static_cast<size_t>(left - 3 * l.dirSize / 4), 'z')));
    ASSERT_TRUE(roomLeft("the replace"));
    const int32_t bitsBefore = l.dirBits;
    for (int j = k + 1;; ++j) {
        ASSERT_LT(j, 10000000);
        const std::string key = "d" + std::to_string(j);
        int64_t at = 0;
        int32_t b = 0, c = 0;
        ASSERT_TRUE(bucketOfKey(fd, l, key, &at, &b, &c));
        if (at != target) continue;
        ASSERT_TRUE(store(key, "y"));
        ASSERT_TRUE(roomLeft("the store that doubles the directory"));
        break;
    }
    ASSERT_TRUE(layoutOf(fd, &l));
    EXPECT_EQ(bitsBefore + 1, l.dirBits) << "the directory did not double";
    _QZ_unlock_dbm_db(w, state);
    _QZ_dbm_db_close(w);
    EXPECT_EQ(0, past);
}

// A plain store after one that left the file short of gdbm's blocks (gdbm
// takes a whole block for a record and writes the record alone, so the file
// ends inside that block): the store is marked as every other, so that a
// writer killed after any of its writes (after the bucket that names a
// replaced record's new value, before the header that takes that value's
// room off the free-space list) leaves a file the recovery mends, and the
// next store does not take that room over the record. The record replaced
// reads as before or as stored, every other as stored.
TEST(DbmKilled, AStoreAfterOneThatLeftTheFileShortOfItsBlocksIsMarkedToo) {
    const std::string master = qztest::makeTempDir("dbmshortmaster");
    QZ_dbm_db* db = openNamed(master, "short", O_RDWR | O_CREAT);
    ASSERT_NE(nullptr, db);
    std::vector<std::pair<std::string, std::string>> stored;
    for (int i = 0; i < 20; ++i) stored.emplace_back("k" + std::to_string(i), std::string(185, static_cast<char>('a' + i)));
    const std::string before(300, 'o'), now(700, 'n'), later(700, 'l');
    stored.emplace_back("kept", before);
    for (const auto& kv : stored)
        ASSERT_EQ(0, _QZ_dbm_db_store(db, kv.first.data(), static_cast<int>(kv.first.size()),
                                      const_cast<std::string*>(&kv.second)));
    // Room of more than a block freed (gdbm lists it in its header), and a
    // record that takes two blocks of their own at the file's end, nearly
    // to their end (what is left of them is too little for the new value);
    // the file then cut back to the record's last byte, as a writer killed
    // once gdbm's header went, before the file was made as long, leaves it.
    const std::string big(8189, 'b'), tail(8088, 't');
    ASSERT_EQ(0, _QZ_dbm_db_store(db, "big", 3, const_cast<std::string*>(&big)));
    ASSERT_EQ(0, _QZ_dbm_db_store(db, "tail", 4, const_cast<std::string*>(&tail)));
    ASSERT_EQ(0, _QZ_dbm_db_delete(db, "big", 3));
    stored.emplace_back("tail", tail);
    _QZ_dbm_db_close(db);
    const std::string bytes = slurp(master + "/short.pag");
    const size_t last = bytes.find_last_not_of('\0');
    const int fd = open((master + "/short.pag").c_str(), O_RDWR | O_CLOEXEC);
    qzdbm::Header h;
    ASSERT_TRUE(fd >= 0 && qzdbm::readHeader(fd, &h));
    ASSERT_LT(static_cast<long long>(last + 1), h.next) << "the last block is written to its end";
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(last + 1)));
    close(fd);
    int kills = 0;
    for (int writes = 1;; ++writes) {
        SCOPED_TRACE("killed after write " + std::to_string(writes));
        const std::string dir = qztest::makeTempDir("dbmshort");
        ASSERT_TRUE(copyFile(master + "/short.pag", dir + "/short.pag"));
        ASSERT_TRUE(copyFile(master + "/short.dir", dir + "/short.dir"));
        const int died = storeKilledAfter(dir, "short", "kept", now, writes);
        ASSERT_GE(died, 0);
        const bool killed = died == 1;
        // The next writer stores a record of the new value's size, which
        // takes the room gdbm's header lists as free.
        QZ_dbm_db* w = openNamed(dir, "short", O_RDWR);
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(0, _QZ_dbm_db_store(w, "later", 5, const_cast<std::string*>(&later)));
        std::string wrong;
        for (const auto& kv : stored) {
            std::string* got = static_cast<std::string*>(_QZ_dbm_db_get(w, kv.first.data(), static_cast<int>(kv.first.size())));
            // The replace's own record: as before or as stored where it was
            // killed, as stored where it returned.
            const bool right = got && (kv.first != "kept"  ? *got == kv.second
                                       : killed            ? *got == kv.second || *got == now
                                                           : *got == now);
            if (!right) wrong += " " + kv.first;
            delete got;
        }
        _QZ_dbm_db_close(w);
        EXPECT_EQ("", wrong) << "records that do not read as stored";
        if (!killed) break;
        ++kills;
    }
    EXPECT_GT(kills, 2);
}

}  // namespace
