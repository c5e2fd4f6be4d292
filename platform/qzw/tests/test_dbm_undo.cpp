// The value before of a replaced record, which a writer keeps beside the
// store while gdbm replaces it: put back only in the store state it was
// written for, never over a value stored since nor over a new value that
// reads intact; kept in the writer's own file at the name whatever a member
// of the group puts there, and beside the store wherever the store went.
// Writers are killed (SIGKILL) after each write-like system call of a
// replace in turn: a hook counts them.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gdbm.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../dbm/dbm_private.h"
#include "caught_log.h"
#include "dbm_bytes.h"
#include "dbm_names.h"
#include "qzdbm.h"
#include "qztest.h"

namespace hook {

// A process that sets callsToLive to N dies of SIGKILL right after its Nth
// write(2), pwrite(2), ftruncate(2) or renameat(2) from then on, one that
// sets dieAfterPwrite right after it kept the value before of a replace; one that
// sets kinds has each such call noted there ('w', 'p', 't', 'r').
int callsToLive = 0;
bool dieAfterPwrite = false;
char* kinds = nullptr;
int* noted = nullptr;
constexpr int kMostNoted = 256;
// A writer that sets this dies on entering gdbm's store, once it ran it.
void (*beforeStoreDies)() = nullptr;

void counted(char kind) {
    if (kinds && *noted < kMostNoted) kinds[(*noted)++] = kind;
    if (callsToLive > 0 && --callsToLive == 0) raise(SIGKILL);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace hook

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static auto real = hook::next<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t rc = real(fd, bytes, count);
    hook::counted('w');
    return rc;
}
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
    static auto real = hook::next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t rc = real(fd, bytes, count, at);
    // The value before is the write that begins with its record's mark (the
    // store's own mark in gdbm's header comes before it).
    if (hook::dieAfterPwrite && count >= 8 && memcmp(bytes, "QZUNDO2\n", 8) == 0) raise(SIGKILL);
    hook::counted('p');
    return rc;
}
extern "C" int gdbm_store(GDBM_FILE f, datum key, datum value, int flag) {
    static auto real = hook::next<int (*)(GDBM_FILE, datum, datum, int)>("gdbm_store");
    if (hook::beforeStoreDies) {
        hook::beforeStoreDies();
        raise(SIGKILL);
    }
    return real(f, key, value, flag);
}
extern "C" int ftruncate(int fd, off_t length) {
    static auto real = hook::next<int (*)(int, off_t)>("ftruncate");
    const int rc = real(fd, length);
    hook::counted('t');
    return rc;
}
extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto real = hook::next<int (*)(int, const char*, int, const char*)>("renameat");
    const int rc = real(fromDir, from, toDir, to);
    hook::counted('r');
    return rc;
}

namespace {

const char* const kStore = "undo";
const std::string kKey = "k";
const std::string kAbsent = "<absent>";

QZ_dbm_db* openStore(const std::string& dir, int flags) {
    return _QZ_dbm_db_open(dir.c_str(), kStore, flags, 0644, dbmbytes::decodeBytes, dbmbytes::encodeBytes);
}

int storeBytes(QZ_dbm_db* db, const std::string& key, const std::string& value) {
    return _QZ_dbm_db_store(db, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&value));
}

// The key's value as a fresh handle reads it under its lock (exclusive for a
// writer); kAbsent for none, "!" for a handle that did not open or failed.
std::string readKey(const std::string& dir, int flags, const std::string& key = kKey) {
    QZ_dbm_db* h = openStore(dir, flags);
    if (!h) return "!";
    const int state = _QZ_lock_dbm_db(h, (flags & O_ACCMODE) == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0);
    std::string* got = state >= 0 ? static_cast<std::string*>(_QZ_dbm_db_get(h, key.data(), static_cast<int>(key.size())))
                                  : nullptr;
    std::string value = state < 0 || _QZ_dbm_db_error(h) ? "!" : got ? *got : kAbsent;
    delete got;
    if (state >= 0) _QZ_unlock_dbm_db(h, state);
    _QZ_dbm_db_close(h);
    return value;
}

std::string patterned(size_t size, char from) {
    std::string v(size, '\0');
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<char>(from + i % 23);
    return v;
}

const std::string kBefore = patterned(300, 'a');

// A store of the key (kBefore) and twenty others.
void seed(const std::string& dir) {
    QZ_dbm_db* w = openStore(dir, O_RDWR | O_CREAT);
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(0, storeBytes(w, kKey, kBefore));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(0, storeBytes(w, "other" + std::to_string(i), patterned(200, 'A')));
    _QZ_dbm_db_close(w);
}

// Whether every one of the other records reads as stored.
bool othersRead(const std::string& dir) {
    for (int i = 0; i < 20; ++i)
        if (readKey(dir, O_RDONLY, "other" + std::to_string(i)) != patterned(200, 'A')) return false;
    return true;
}

// In a child: a writer that replaces the key by value (in a mapped batch
// of its own when batch is set, its lock let go after), killed after the
// Nth counted call (0: not killed; -1: right after the write of the value
// before, wherever it falls); the kinds of its calls noted in kinds
// when given. Whether it was killed.
bool replaceKilled(const std::string& dir, const std::string& value, int calls, std::string* kinds = nullptr,
                   bool batch = false) {
    auto* shared = static_cast<char*>(
        mmap(nullptr, hook::kMostNoted + sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED) return false;
    int* noted = reinterpret_cast<int*>(shared + hook::kMostNoted);
    *noted = 0;
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        if (!w) _exit(1);
        if (kinds) {
            hook::kinds = shared;
            hook::noted = noted;
        }
        hook::callsToLive = calls > 0 ? calls : 0;
        hook::dieAfterPwrite = calls < 0;
        const int state = batch ? _QZ_lock_dbm_db(w, 0) : 0;
        if (batch) _QZ_dbm_db_map(w, 1);
        const int rc = state >= 0 ? storeBytes(w, kKey, value) : -1;
        if (batch && state >= 0) _QZ_unlock_dbm_db(w, state);
        hook::callsToLive = 0;
        hook::kinds = nullptr;
        _exit(rc == 0 ? 0 : 2);
    }
    int status = 0;
    const bool waited = writer > 0 && waitpid(writer, &status, 0) == writer;
    if (kinds) kinds->assign(shared, static_cast<size_t>(*noted));
    munmap(shared, hook::kMostNoted + sizeof(int));
    return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A writer storing a new key killed after its first write-like call: the
// file it leaves is marked as written, and the next handle recovers it.
bool newKeyKilled(const std::string& dir) {
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        if (!w) _exit(1);
        hook::callsToLive = 1;
        (void)storeBytes(w, "new", "a key not there before");
        _exit(0);
    }
    int status = 0;
    return writer > 0 && waitpid(writer, &status, 0) == writer && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool logSaysRestored() {
    for (const std::string& line : logged)
        if (line.find("is restored to its value before that store") != std::string::npos) return true;
    return false;
}

// The key deleted by plain gdbm (the store as gdbm alone reads it, no
// handle of the layer that could empty what it finds beside the file); a
// file gdbm says needs recovery is first read by the layer's writer.
bool deleteByGdbm(const std::string& dir) {
    const std::string pag = dir + "/" + kStore + ".pag";
    GDBM_FILE raw = gdbm_open(pag.c_str(), 0, GDBM_WRITER | GDBM_NOLOCK | GDBM_NOMMAP, 0, nullptr);
    if (raw && gdbm_needs_recovery(raw)) {
        gdbm_close(raw);
        raw = nullptr;
    }
    if (!raw) {
        if (readKey(dir, O_RDWR) == "!") return false;
        raw = gdbm_open(pag.c_str(), 0, GDBM_WRITER | GDBM_NOLOCK | GDBM_NOMMAP, 0, nullptr);
    }
    if (!raw) return false;
    datum k{const_cast<char*>(kKey.data()), static_cast<int>(kKey.size())};
    const int rc = gdbm_delete(raw, k);
    gdbm_close(raw);
    return rc == 0;
}

// The file made a block longer than gdbm's blocks, as a writer killed
// right after it marked the file leaves it.
bool lengthened(const std::string& dir) {
    const std::string pag = dir + "/" + kStore + ".pag";
    int fd = ::open(pag.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st;
    const bool ok = fd >= 0 && fstat(fd, &st) == 0 && ::ftruncate(fd, st.st_size + 4096) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// The undo record at the store's name, parsed for the store file there.
bool recordBeside(const std::string& dir, qzdbm::UndoRecord* r) {
    const std::string pag = dir + "/" + kStore + ".pag";
    const std::string bytes = qztest::readFile(pag + ".undo");
    struct stat st;
    return stat(pag.c_str(), &st) == 0 &&
           qzdbm::parseUndo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                            static_cast<uint64_t>(st.st_ino), r);
}

// A replace by a value of another size (gdbm takes new blocks at its end)
// and by one of the same size (gdbm may take the old value's room), in a
// plain store and in a mapped batch, killed after each of its write-like
// calls in turn: the key reads as before the store up to gdbm's first write
// and as stored from gdbm's last write on (whatever the value before kept
// beside it says), between those as one of the two (through a mapping,
// gdbm writes between the value before kept and its record's mark cleared). Then the key is deleted (by the layer's writer or by plain gdbm),
// the file is left marked as written (by a writer killed inside another
// store, or as that kill leaves it), and the key stays deleted: what was
// kept beside the file for a store that returned is never put back later.
// A writer of the layer that finds the file sound leaves nothing kept
// beside it.
TEST(DbmUndo, AReplaceKilledAtEachCallReadsAsBeforeOrAsStoredAndNothingKeptComesBackLater) {
    struct Size {
        const char* what;
        std::string value;
        bool batch;
    } sizes[] = {{"a value of 64 KiB", patterned(64 << 10, 'n'), false},
                 {"a value of the same size", patterned(300, 'N'), false},
                 {"a value of 64 KiB in a mapped batch", patterned(64 << 10, 'n'), true},
                 {"a value of the same size in a mapped batch", patterned(300, 'N'), true}};
    enum Deleter { kByLayer, kByGdbm };
    enum Marker { kKilledWriter, kLengthened };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.what);
        std::string kinds;
        {
            const std::string dir = qztest::makeTempDir("dbmundo");
            ASSERT_NO_FATAL_FAILURE(seed(dir));
            ASSERT_FALSE(replaceKilled(dir, size.value, 0, &kinds, size.batch));
            ASSERT_EQ(size.value, readKey(dir, O_RDONLY));
        }
        // A plain store writes the value before with a call; a mapped
        // batch into its mapping of the file, as gdbm writes the store
        // (each kill then comes before the store or after it).
        const size_t kept = kinds.find('p'), cleared = kept == std::string::npos ? kept : kinds.find('p', kept + 1);
        if (!size.batch) {
            ASSERT_NE(std::string::npos, cleared) << "nothing kept beside the store, or not cleared: " << kinds;
        }
        const size_t firstWrite = size.batch ? 1 : kinds.find('w') + 1;
        const size_t lastWrite = size.batch ? kinds.size() + 1 : kinds.rfind('w') + 1;
        ASSERT_NE(0u, firstWrite) << "gdbm wrote nothing: " << kinds;
        for (size_t calls = 1; calls <= kinds.size(); ++calls) {
            for (const Deleter deleter : {kByLayer, kByGdbm}) {
                for (const Marker marker : {kKilledWriter, kLengthened}) {
                    SCOPED_TRACE("killed after call " + std::to_string(calls) + " of \"" + kinds + "\", deleted by " +
                                 (deleter == kByLayer ? "the layer" : "plain gdbm") + ", marked by " +
                                 (marker == kKilledWriter ? "a killed writer" : "its length"));
                    const std::string dir = qztest::makeTempDir("dbmundo");
                    ASSERT_NO_FATAL_FAILURE(seed(dir));
                    ASSERT_TRUE(replaceKilled(dir, size.value, static_cast<int>(calls), nullptr, size.batch));
                    logged.clear();
                    // A writer of the layer comes only before the layer's
                    // delete: it would empty what plain gdbm leaves beside.
                    const std::string read = readKey(dir, O_RDONLY);
                    const std::string written = deleter == kByLayer ? readKey(dir, O_RDWR) : read;
                    EXPECT_EQ(read, written);
                    if (calls < firstWrite) {
                        EXPECT_EQ(kBefore, written);
                    } else if (calls >= lastWrite) {
                        EXPECT_EQ(size.value, written) << "the new value, intact, replaced by the one before";
                        EXPECT_FALSE(logSaysRestored()) << ::testing::PrintToString(logged);
                    } else {
                        EXPECT_TRUE(written == kBefore || written == size.value) << written.size() << " bytes";
                    }
                    EXPECT_TRUE(othersRead(dir));

                    if (deleter == kByLayer) {
                        QZ_dbm_db* w = openStore(dir, O_RDWR);
                        ASSERT_NE(nullptr, w);
                        EXPECT_EQ(0, _QZ_dbm_db_delete(w, kKey.data(), static_cast<int>(kKey.size())));
                        _QZ_dbm_db_close(w);
                        qzdbm::UndoRecord kept;
                        EXPECT_FALSE(recordBeside(dir, &kept)) << "a record kept beside a sound file";
                    } else {
                        ASSERT_TRUE(deleteByGdbm(dir));
                    }
                    ASSERT_TRUE(marker == kKilledWriter ? newKeyKilled(dir) : lengthened(dir));
                    logged.clear();
                    EXPECT_EQ(kAbsent, readKey(dir, O_RDONLY)) << "the deleted key came back";
                    EXPECT_EQ(kAbsent, readKey(dir, O_RDWR)) << "the deleted key came back";
                    EXPECT_FALSE(logSaysRestored()) << ::testing::PrintToString(logged);
                    EXPECT_TRUE(othersRead(dir));
                }
            }
        }
    }
}

// The value before a replace kept beside the store names the store file it
// was kept for: another file put at the store's name (a copy of the store
// as it was then, in which the key since holds a third value of the same
// size) keeps that value, read by a reader and by a writer.
TEST(DbmUndo, TheValueBeforeKeptForOneFileIsNotPutBackIntoAnotherAtItsName) {
    const std::string dir = qztest::makeTempDir("dbmundo");
    ASSERT_NO_FATAL_FAILURE(seed(dir));
    const std::string value = patterned(300, 'N');
    ASSERT_TRUE(replaceKilled(dir, value, -1));
    qzdbm::UndoRecord kept;
    ASSERT_TRUE(recordBeside(dir, &kept));
    const std::string pag = dir + "/" + kStore + ".pag";
    std::string bytes = qztest::readFile(pag);
    const size_t at = bytes.find(kBefore);
    ASSERT_NE(std::string::npos, at);
    const std::string third = patterned(300, '0');
    bytes.replace(at, third.size(), third);
    qztest::writeFile(pag + ".copy", bytes, 0644);
    ASSERT_EQ(0, rename((pag + ".copy").c_str(), pag.c_str()));
    logged.clear();
    EXPECT_EQ(third, readKey(dir, O_RDONLY));
    EXPECT_EQ(third, readKey(dir, O_RDWR));
    EXPECT_FALSE(logSaysRestored()) << ::testing::PrintToString(logged);
    EXPECT_TRUE(othersRead(dir));
}

// In a child: a writer that replaces the key (its undo file open from
// then on) and, once `between` ran here, replaces it again and dies right
// after it wrote the value before. Whether all of it happened so.
bool replacedAgainKilled(const std::string& dir, const std::function<bool()>& between) {
    int ready[2], go[2];
    if (pipe(ready) != 0) return false;
    if (pipe(go) != 0) return false;
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        char c = 0;
        if (!w || storeBytes(w, kKey, kBefore) != 0 || write(ready[1], "r", 1) != 1 || read(go[0], &c, 1) != 1)
            _exit(1);
        hook::dieAfterPwrite = true;
        (void)storeBytes(w, kKey, patterned(300, 'N'));
        _exit(2);
    }
    char c = 0;
    const bool paused = writer > 0 && read(ready[0], &c, 1) == 1;
    const bool done = paused && between();
    const bool resumed = writer > 0 && write(go[1], "g", 1) == 1;
    int status = 0;
    const bool waited = writer > 0 && waitpid(writer, &status, 0) == writer;
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    return done && resumed && waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A writer whose store's directory is renamed while its handle is open (a
// map renamed) keeps the value before of its next replace beside the store
// where it now is, and the recovery there reads it.
TEST(DbmUndo, AStoreMovedWithItsDirectoryKeepsTheValueBeforeBesideIt) {
    const std::string from = qztest::makeTempDir("dbmundo");
    ASSERT_NO_FATAL_FAILURE(seed(from));
    const std::string to = from + "-moved";
    ASSERT_TRUE(replacedAgainKilled(from, [&] { return rename(from.c_str(), to.c_str()) == 0; }));
    qzdbm::UndoRecord r;
    ASSERT_TRUE(recordBeside(to, &r));
    EXPECT_EQ(kKey, r.key);
    EXPECT_EQ(kBefore, r.old);
    struct stat st;
    EXPECT_NE(0, lstat(from.c_str(), &st)) << "made again at the old name";
    EXPECT_EQ(kBefore, readKey(to, O_RDWR));
    EXPECT_FALSE(recordBeside(to, &r)) << "left beside the recovered file";
}

// Root's store of the group, in a directory the group writes: a member's
// file at the undo file's name, put there before root's writer opens it or
// swapped in while root's writer keeps its own open, is never written nor
// cut; root's next replace keeps the value before in a file of root's at
// the name, of the store's group and no wider mode.
TEST(DbmUndo, AMembersFileAtTheUndoNameIsNeverWrittenAndRootKeepsItsOwn) {
    const unsigned kGroup = 4242;
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped in while root's writer keeps its own" : "there before root's writer");
        const std::string dir = qztest::makeTempDir("dbmundo");
        ASSERT_EQ(0, chown(dir.c_str(), 0, kGroup));
        ASSERT_EQ(0, chmod(dir.c_str(), 0770));
        ASSERT_NO_FATAL_FAILURE(seed(dir));
        const std::string pag = dir + "/" + kStore + ".pag", undo = pag + ".undo";
        for (const std::string& f : {pag, dir + "/" + kStore + ".dir"}) {
            ASSERT_EQ(0, chown(f.c_str(), 0, kGroup));
            ASSERT_EQ(0, chmod(f.c_str(), 0660));
        }
        const std::string planted = dir + "/planted";
        ASSERT_EQ(0, qztest::asMemberOf(kGroup, [&] {
                      int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0660);
                      const bool ok = fd >= 0 && write(fd, "the member's\n", 13) == 13;
                      if (fd >= 0) close(fd);
                      return ok && (swapped || rename(planted.c_str(), undo.c_str()) == 0) ? 0 : 1;
                  }));
        const int theirs = ::open(swapped ? planted.c_str() : undo.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(theirs, 0);
        ASSERT_TRUE(replacedAgainKilled(dir, [&] {
            return !swapped ||
                   qztest::asMemberOf(kGroup, [&] { return rename(planted.c_str(), undo.c_str()) == 0 ? 0 : 1; }) == 0;
        }));

        char bytes[64] = {};
        EXPECT_EQ(13, pread(theirs, bytes, sizeof bytes, 0));
        EXPECT_STREQ("the member's\n", bytes);
        close(theirs);
        struct stat st;
        ASSERT_EQ(0, lstat(undo.c_str(), &st));
        EXPECT_EQ(0u, st.st_uid);
        EXPECT_EQ(kGroup, st.st_gid);
        EXPECT_EQ(0u, st.st_mode & 07777 & ~0660u);
        qzdbm::UndoRecord r;
        ASSERT_TRUE(recordBeside(dir, &r));
        EXPECT_EQ(kBefore, r.old);
        EXPECT_EQ(kBefore, readKey(dir, O_RDWR));
    }
}

// However the store is named (its directory from the root, relative, a
// bare name, ".", "..", through a link; in a directory whose name holds a
// blank and a newline), a writer killed right after it kept the value
// before of a replace leaves it beside the store, a replace of the same
// size killed after each of its calls reads as before or as stored, and
// the record is emptied once the store is recovered.
TEST(DbmUndo, EveryNameOfAStoreKeepsTheValueBeforeBesideIt) {
    const std::string value = patterned(300, 'N');
    const std::string probe = qztest::makeTempDir("dbmundo");
    ASSERT_NO_FATAL_FAILURE(seed(probe));
    std::string kinds;
    ASSERT_FALSE(replaceKilled(probe, value, 0, &kinds));
    for (size_t n = 0; n < dbmnames::namingsOf(probe).size(); ++n) {
        for (int calls = -1; calls <= static_cast<int>(kinds.size()); ++calls) {
            if (calls == 0) continue;
            const std::string at = qztest::makeTempDir("dbmundo names\n blank");
            const dbmnames::Naming named = dbmnames::namingsOf(at)[n];
            SCOPED_TRACE(std::string(named.what) + ", killed " +
                         (calls < 0 ? "right after the value before was kept" : "after call " + std::to_string(calls)));
            dbmnames::InDirectory in(named.cwd);
            ASSERT_TRUE(in.ok());
            ASSERT_NO_FATAL_FAILURE(seed(named.dir));
            ASSERT_TRUE(replaceKilled(named.dir, value, calls));
            qzdbm::UndoRecord r;
            if (calls < 0) {
                ASSERT_TRUE(recordBeside(at, &r)) << "no value before kept beside the store";
                EXPECT_EQ(kBefore, r.old);
            }
            const std::string read = readKey(named.dir, O_RDONLY);
            EXPECT_TRUE(read == kBefore || read == value) << read.size() << " bytes";
            EXPECT_EQ(read, readKey(named.dir, O_RDWR));
            EXPECT_FALSE(recordBeside(at, &r)) << "left beside the recovered file";
            EXPECT_TRUE(othersRead(named.dir));
        }
    }
}

// Where the value before cannot be kept beside the store (a directory is
// at its name, which the writer neither writes into nor replaces), the
// store says so once for all its replaces, and each replace still stores.
TEST(DbmUndo, AValueBeforeThatCannotBeKeptIsSaidOnceAndTheReplacesStore) {
    const std::string dir = qztest::makeTempDir("dbmundo");
    ASSERT_NO_FATAL_FAILURE(seed(dir));
    ASSERT_EQ(0, mkdir((dir + "/" + kStore + ".pag.undo").c_str(), 0755));
    logged.clear();
    QZ_dbm_db* w = openStore(dir, O_RDWR);
    ASSERT_NE(nullptr, w);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(0, storeBytes(w, kKey, patterned(300, static_cast<char>('a' + i))));
    _QZ_dbm_db_close(w);
    EXPECT_EQ(patterned(300, 'e'), readKey(dir, O_RDONLY));
    int said = 0;
    for (const std::string& line : logged) said += line.find("the value before a replace cannot be kept") != std::string::npos;
    EXPECT_EQ(1, said) << ::testing::PrintToString(logged);
}

// A replace inside a mapped batch keeps the value before in its mapping of
// the file beside the store, and writes no call for it: a writer killed
// inside gdbm's store once gdbm wrote over the old value's room (here: the
// old value's bytes written over before the kill) leaves the record there
// for the next process, whose recovery puts the value before back; every
// other record reads as before, and the record is emptied after.
TEST(DbmUndo, AReplaceInAMappedBatchKilledInsideGdbmIsPutBackFromTheRecordInTheMapping) {
    const std::string dir = qztest::makeTempDir("dbmundo");
    ASSERT_NO_FATAL_FAILURE(seed(dir));
    static std::string pag;
    pag = dir + "/" + kStore + ".pag";
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        if (!w) _exit(1);
        const int state = _QZ_lock_dbm_db(w, 0);
        if (state < 0) _exit(1);
        _QZ_dbm_db_map(w, 1);
        hook::beforeStoreDies = [] {
            hook::beforeStoreDies = nullptr;
            const std::string bytes = qztest::readFile(pag);
            const size_t at = bytes.find(kBefore);
            const int fd = open(pag.c_str(), O_RDWR);
            const std::string over(kBefore.size() / 2, 'X');
            if (at == std::string::npos || fd < 0 ||
                pwrite(fd, over.data(), over.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(over.size()))
                _exit(3);
        };
        (void)storeBytes(w, kKey, patterned(300, 'N'));
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(writer, waitpid(writer, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    qzdbm::UndoRecord kept;
    ASSERT_TRUE(recordBeside(dir, &kept)) << "no value before kept beside the store";
    EXPECT_EQ(kBefore, kept.old);
    logged.clear();
    EXPECT_EQ(kBefore, readKey(dir, O_RDWR));
    EXPECT_TRUE(logSaysRestored()) << ::testing::PrintToString(logged);
    EXPECT_EQ(kBefore, readKey(dir, O_RDONLY));
    EXPECT_TRUE(othersRead(dir));
    EXPECT_FALSE(recordBeside(dir, &kept)) << "the record is still there once the store was recovered";
}

// The records a batch keeps beside the store go into shared mappings of
// their files, which the batch lets go with its lock: between two batches
// of one handle another writer may empty those files (its recovery, or a
// record a killed writer left), and the next batch finds them anew rather
// than write into pages the files no longer have (SIGBUS). Both batches
// replace a record (the value before) and store a new key (the bucket).
TEST(DbmUndo, ABatchsRecordsBesideTheStoreOutliveNoLockOfItsHandle) {
    const std::string dir = qztest::makeTempDir("dbmundo");
    ASSERT_NO_FATAL_FAILURE(seed(dir));
    fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        QZ_dbm_db* w = openStore(dir, O_RDWR);
        if (!w) _exit(1);
        for (int batch = 0; batch < 2; ++batch) {
            const int state = _QZ_lock_dbm_db(w, 0);
            if (state < 0) _exit(1);
            _QZ_dbm_db_map(w, 1);
            if (storeBytes(w, kKey, patterned(200 + batch, 'B')) != 0) _exit(2);
            if (storeBytes(w, "new" + std::to_string(batch), "a new key") != 0) _exit(2);
            _QZ_unlock_dbm_db(w, state);
            // Another writer empties the files meanwhile.
            for (const char* record : {".pag.undo", ".pag.bucket"})
                if (truncate((dir + "/" + kStore + record).c_str(), 0) != 0 && errno != ENOENT) _exit(3);
        }
        _QZ_dbm_db_close(w);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(writer, waitpid(writer, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(status));
    EXPECT_EQ(patterned(201, 'B'), readKey(dir, O_RDONLY));
    EXPECT_TRUE(othersRead(dir));
}

}  // namespace
