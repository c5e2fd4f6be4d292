// The dbm and XDR helpers, with several processes on one database: what one
// stores another reads through a handle it keeps open, locks exclude across
// processes and nest, walks see every key once, nullable strings survive the
// round trip, and a handle recovers after another process emptied the files.
#include <gtest/gtest.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gdbm.h>
#include <rpc/rpc.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbm_bytes.h"
#include "qzdbm.h"
#include "caught_log.h"
#include "qztest.h"

// gdbm's ndbm header has no C++ guard of its own.
extern "C" {
#include <ndbm.h>
}


// A process that sets writesToLive to N dies of SIGKILL right after its Nth
// write(2) from then on: gdbm writes a store's key, its data, the bucket and
// its header one after the other, so a writer is killed deterministically
// at each place within a store. 0 (as everywhere else): writes as they are.
int writesToLive = 0;
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    const ssize_t rc = next(fd, bytes, count);
    if (writesToLive > 0 && --writesToLive == 0) raise(SIGKILL);
    return rc;
}

namespace {

// A record as the callers lay theirs out: a next pointer first, then fields.
struct Rec {
    Rec* next;
    char* name;  // may be null
    int number;
    char* note;  // may be null
};

bool_t xdr_rec(XDR* x, Rec** rp) {
    if (x->x_op == XDR_DECODE && !*rp) {
        *rp = static_cast<Rec*>(calloc(1, sizeof(Rec)));
        if (!*rp) return FALSE;
    }
    Rec* r = *rp;
    if (!r) return FALSE;
    bool_t ok = _QZ_xdr_nullstring(x, &r->name, 256) && xdr_int(x, &r->number) && _QZ_xdr_nullstring(x, &r->note, 256);
    if (x->x_op == XDR_FREE) {
        free(r);
        *rp = nullptr;
    }
    return ok;
}

void* decodeRec(char* data, int length) { return _QZ_decodeit_xdr(data, length, reinterpret_cast<xdrproc_t>(xdr_rec)); }
int encodeRec(void* rec, char** data, int* length) {
    return _QZ_encodeit_xdr(rec, data, length, reinterpret_cast<xdrproc_t>(xdr_rec));
}

void freeRec(Rec* r) {
    if (!r) return;
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    xdr_rec(&x, &r);
}

std::string str(const char* s) { return s ? s : "(null)"; }

// Runs body in a child process; its exit status (0 when every check held).
int inChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

class Dbm : public ::testing::Test {
protected:
    void SetUp() override { dir_ = qztest::makeTempDir("dbm"); }
    void TearDown() override { _QZ_dbm_db_close(db_); }

    QZ_dbm_db* open(int flags = O_RDWR | O_CREAT) { return _QZ_dbm_db_open(dir_.c_str(), "test", flags, 0644, decodeRec, encodeRec); }
    static int store(QZ_dbm_db* db, const std::string& key, const char* name, int number, const char* note = nullptr) {
        Rec r{nullptr, const_cast<char*>(name), number, const_cast<char*>(note)};
        return _QZ_dbm_db_store(db, key.data(), static_cast<int>(key.size()), &r);
    }
    static Rec* get(QZ_dbm_db* db, const std::string& key) {
        return static_cast<Rec*>(_QZ_dbm_db_get(db, key.data(), static_cast<int>(key.size())));
    }
    // How many of the records "bulk0" ... of a bulk write do not read back
    // as they were stored: their number, and their name or note where given.
    static int bulkMisread(QZ_dbm_db* db, int count, const char* name, const std::string* note = nullptr) {
        int bad = 0;
        for (int i = 0; i < count; ++i) {
            Rec* r = get(db, "bulk" + std::to_string(i));
            if (!r || r->number != i || (name && str(r->name) != name) || (note && str(r->note) != *note)) ++bad;
            freeRec(r);
        }
        return bad;
    }
    // The pid holding a lock on the .dir file, 0 when none, as another process
    // sees it (a process never sees its own locks as conflicting, and opening
    // and closing the file here would even drop them).
    pid_t lockHolder() {
        int p[2];
        if (pipe(p) < 0) return -1;
        pid_t child = fork();
        if (child == 0) {
            int fd = ::open((dir_ + "/test.dir").c_str(), O_RDONLY);
            struct flock fl {};
            fl.l_type = F_RDLCK;
            fl.l_whence = SEEK_SET;
            fcntl(fd, F_GETLK, &fl);
            pid_t holder = fl.l_type == F_UNLCK ? 0 : fl.l_pid;
            _exit(write(p[1], &holder, sizeof holder) == sizeof holder ? 0 : 1);
        }
        pid_t holder = -1;
        if (read(p[0], &holder, sizeof holder) != sizeof holder) holder = -1;
        waitpid(child, nullptr, 0);
        close(p[0]);
        close(p[1]);
        return holder;
    }

    // A new store of the record "kept" (number 5), closed.
    void storeOneAndClose() {
        db_ = open();
        ASSERT_NE(nullptr, db_);
        ASSERT_EQ(0, store(db_, "kept", "record", 5));
        _QZ_dbm_db_close(db_);
        db_ = nullptr;
    }

    std::string dir_;
    QZ_dbm_db* db_ = nullptr;
};

TEST_F(Dbm, RecordsStoredByOneProcessAreReadByAnotherThroughAnOpenHandle) {
    db_ = open();
    ASSERT_NE(nullptr, db_) << strerror(errno);
    ASSERT_EQ(0, store(db_, "a", "first", 1));
    Rec* before = get(db_, "a");  // the handle has read the file once
    ASSERT_NE(nullptr, before);
    freeRec(before);

    // Another process replaces "a" with a value of the same size and adds many
    // records (enough to split gdbm's buckets).
    ASSERT_EQ(0, inChild([&] {
        QZ_dbm_db* other = open(O_RDWR);
        if (!other) return 1;
        Rec* seen = get(other, "a");
        if (!seen || str(seen->name) != "first") return 2;
        freeRec(seen);
        if (store(other, "a", "FIRST", 2) != 0) return 3;
        for (int i = 0; i < 600; ++i)
            if (store(other, "k" + std::to_string(i), "many", i) != 0) return 4;
        _QZ_dbm_db_close(other);
        return 0;
    }));

    Rec* a = get(db_, "a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("FIRST", str(a->name));
    EXPECT_EQ(2, a->number);
    freeRec(a);
    int found = 0;
    for (int i = 0; i < 600; ++i) {
        Rec* r = get(db_, "k" + std::to_string(i));
        if (r && r->number == i) ++found;
        freeRec(r);
    }
    EXPECT_EQ(600, found);
    EXPECT_EQ(0, _QZ_dbm_db_error(db_));
}

TEST_F(Dbm, LocksExcludeOtherProcessesAndNest) {
    db_ = open();
    ASSERT_NE(nullptr, db_);
    int outer = _QZ_lock_dbm_db(db_, 0);
    ASSERT_GE(outer, 0);
    int inner = _QZ_lock_dbm_db(db_, 0);
    ASSERT_GE(inner, 0);
    EXPECT_EQ(getpid(), lockHolder());
    // An access inside the lock takes nothing more and gives nothing back.
    ASSERT_EQ(0, store(db_, "x", "in", 1));
    EXPECT_EQ(getpid(), lockHolder());

    // A writer in another process waits until the outermost release.
    int go[2];
    ASSERT_EQ(0, pipe(go));
    pid_t writer = fork();
    if (writer == 0) {
        QZ_dbm_db* other = open(O_RDWR);
        char c = 's';
        if (write(go[1], &c, 1) != 1) _exit(1);
        int rc = store(other, "y", "waited", 2);  // blocks on the lock
        _QZ_dbm_db_close(other);
        _exit(rc == 0 ? 0 : 2);
    }
    char c;
    ASSERT_EQ(1, read(go[0], &c, 1));
    EXPECT_EQ(0, _QZ_unlock_dbm_db(db_, inner));
    EXPECT_EQ(getpid(), lockHolder()) << "the inner release must keep the lock";
    ASSERT_TRUE(qztest::waitForLockWaiter(writer, 20000)) << "the other writer never asked for the lock";
    Rec* y = get(db_, "y");
    EXPECT_EQ(nullptr, y) << "the other writer got in while the lock was held";
    freeRec(y);
    EXPECT_EQ(0, _QZ_unlock_dbm_db(db_, outer));
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(0, lockHolder());
    y = get(db_, "y");
    ASSERT_NE(nullptr, y);
    EXPECT_EQ("waited", str(y->name));
    freeRec(y);
    close(go[0]);
    close(go[1]);
}

// Under a lock held across accesses the file is checked once and the writes
// stamped once, when the lock goes: the stamp must not be lost (another
// process's open handle would go on reading its old copy of a record
// rewritten at the same size), and a lock taken again must check again.
TEST_F(Dbm, WritesUnderAHeldLockAreSeenOnceItGoesAndANewLockChecksAgain) {
    db_ = open();
    ASSERT_NE(nullptr, db_);
    ASSERT_EQ(0, store(db_, "a", "aaaa", 1));
    int go[2], done[2];
    ASSERT_EQ(0, pipe(go));
    ASSERT_EQ(0, pipe(done));
    // The reader keeps one handle open and reads "a" each time it is told to.
    pid_t reader = fork();
    if (reader == 0) {
        close(go[1]);
        close(done[0]);
        QZ_dbm_db* other = open(O_RDWR);
        char c;
        while (read(go[0], &c, 1) == 1) {
            if (c == 'w') {
                // Rewrites "a" at the same size, for the parent's second part.
                if (store(other, "a", "cccc", 3) != 0) _exit(2);
            }
            Rec* r = get(other, "a");
            char n = r ? static_cast<char>('0' + r->number) : '-';
            freeRec(r);
            if (write(done[1], &n, 1) != 1) _exit(1);
        }
        _QZ_dbm_db_close(other);
        _exit(0);
    }
    auto ask = [&](char what) {
        char n = '?';
        if (write(go[1], &what, 1) != 1 || read(done[0], &n, 1) != 1) return '!';
        return n;
    };
    EXPECT_EQ('1', ask('r'));
    int state = _QZ_lock_dbm_db(db_, 0);
    ASSERT_GE(state, 0);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(0, store(db_, "a", "bbbb", 2));
    ASSERT_EQ(0, store(db_, "b", "more", 5));
    EXPECT_EQ(0, _QZ_unlock_dbm_db(db_, state));
    EXPECT_EQ('2', ask('r')) << "the writes under the lock were not stamped when it went";

    // A read under a lock, the lock let go, another process's write, then a
    // lock again: its first access must look at the file anew.
    state = _QZ_lock_dbm_db(db_, QZ_DBM_LOCK_SHARED);
    ASSERT_GE(state, 0);
    Rec* r = get(db_, "a");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, r->number);
    freeRec(r);
    EXPECT_EQ(0, _QZ_unlock_dbm_db(db_, state));
    EXPECT_EQ('3', ask('w'));
    state = _QZ_lock_dbm_db(db_, QZ_DBM_LOCK_SHARED);
    ASSERT_GE(state, 0);
    r = get(db_, "a");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(3, r->number) << "a new lock read the handle's old copy";
    freeRec(r);
    EXPECT_EQ(0, _QZ_unlock_dbm_db(db_, state));
    close(go[1]);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(go[0]);
    close(done[0]);
    close(done[1]);
}

TEST_F(Dbm, WalkSeesEveryKeyOnceThenStartsAgain) {
    db_ = open();
    ASSERT_NE(nullptr, db_);
    std::set<int> stored;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(0, store(db_, "key" + std::to_string(i), "w", i));
        stored.insert(i);
    }
    ASSERT_EQ(0, _QZ_dbm_db_delete(db_, "key7", 4));
    ASSERT_EQ(0, _QZ_dbm_db_delete(db_, "key7", 4)) << "a missing key is no failure";
    stored.erase(7);

    std::multiset<int> walked;
    while (Rec* r = static_cast<Rec*>(_QZ_dbm_db_getnext(db_))) {
        walked.insert(r->number);
        freeRec(r);
    }
    EXPECT_EQ(std::multiset<int>(stored.begin(), stored.end()), walked);
    EXPECT_EQ(1, db_->first_get);
    Rec* again = static_cast<Rec*>(_QZ_dbm_db_getnext(db_));
    EXPECT_NE(nullptr, again) << "after the end the walk starts from the first key";
    freeRec(again);

    std::multiset<int> listed;
    for (Rec* r = static_cast<Rec*>(_QZ_dbm_db_getlist(db_)); r;) {
        Rec* next = r->next;
        listed.insert(r->number);
        freeRec(r);
        r = next;
    }
    EXPECT_EQ(walked, listed);

    QZ_dbm_db* copy = _QZ_dbm_db_open(dir_.c_str(), "copy", O_RDWR | O_CREAT, 0644, decodeRec, encodeRec);
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(0, _QZ_dbm_db_copy(db_, copy));
    Rec* r = get(copy, "key42");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(42, r->number);
    freeRec(r);
    _QZ_dbm_db_close(copy);
}

struct NullCase {
    const char* label;
    const char* name;
    const char* note;
};
void PrintTo(const NullCase& c, std::ostream* os) { *os << c.label; }

class DbmNullStrings : public Dbm, public ::testing::WithParamInterface<NullCase> {};

TEST_P(DbmNullStrings, RoundTrip) {
    const NullCase& c = GetParam();
    db_ = open();
    ASSERT_NE(nullptr, db_);
    ASSERT_EQ(0, store(db_, "r", c.name, 7, c.note));
    Rec* r = get(db_, "r");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(c.name == nullptr, r->name == nullptr);
    EXPECT_EQ(c.note == nullptr, r->note == nullptr);
    EXPECT_EQ(str(c.name), str(r->name));
    EXPECT_EQ(str(c.note), str(r->note));
    EXPECT_EQ(7, r->number);
    freeRec(r);
}

const std::string k256(256, 'n');

INSTANTIATE_TEST_SUITE_P(Dbm, DbmNullStrings,
                         ::testing::Values(NullCase{"both_null", nullptr, nullptr}, NullCase{"empty_is_not_null", "", nullptr},
                                           NullCase{"null_then_text", nullptr, "note"},
                                           NullCase{"longest", k256.c_str(), "x"}),
                         [](const ::testing::TestParamInfo<NullCase>& i) { return std::string(i.param.label); });

TEST(DbmXdr, OverlongStringIsRefusedBothWays) {
    std::string longer(257, 'n');
    Rec r{nullptr, const_cast<char*>(longer.c_str()), 1, nullptr};
    char* data = nullptr;
    int length = 0;
    EXPECT_EQ(0, encodeRec(&r, &data, &length));
    EXPECT_EQ(nullptr, data);

    // Bytes that claim a longer string than the limit decode to nothing.
    char buf[400];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    char* p = const_cast<char*>(longer.c_str());
    bool_t present = TRUE;
    ASSERT_TRUE(xdr_bool(&x, &present) && xdr_string(&x, &p, 300));
    int n = 0;
    ASSERT_TRUE(xdr_int(&x, &n));
    EXPECT_EQ(nullptr, decodeRec(buf, static_cast<int>(xdr_getpos(&x))));
}

TEST_F(Dbm, HandleRecoversAfterAnotherProcessEmptiedTheDatabase) {
    db_ = open();
    ASSERT_NE(nullptr, db_);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(0, store(db_, "old" + std::to_string(i), "old", i));

    // As a list rewrite does it: under the lock, truncate both files, bring the
    // handle in line, store afresh.
    ASSERT_EQ(0, inChild([&] {
        QZ_dbm_db* other = open(O_RDWR);
        if (!other) return 1;
        int state = _QZ_lock_dbm_db(other, 0);
        if (state < 0) return 2;
        if (ftruncate(_QZ_dbm_db_pagfno(other), 0) < 0 || ftruncate(_QZ_dbm_db_dirfno(other), 0) < 0) return 3;
        if (_QZ_dbm_update_8k(other) != 0) return 4;
        if (store(other, "fresh", "new", 99) != 0) return 5;
        if (_QZ_unlock_dbm_db(other, state) != 0) return 6;
        _QZ_dbm_db_close(other);
        return 0;
    }));

    ASSERT_EQ(0, _QZ_dbm_update_8k(db_));
    std::map<std::string, int> seen;
    while (Rec* r = static_cast<Rec*>(_QZ_dbm_db_getnext(db_))) {
        seen[str(r->name)] = r->number;
        freeRec(r);
    }
    EXPECT_EQ((std::map<std::string, int>{{"new", 99}}), seen);
    EXPECT_EQ(0, store(db_, "after", "after", 1));

    QZ_dbm_db* reader = open(O_RDONLY);
    ASSERT_NE(nullptr, reader);
    EXPECT_EQ(1, _QZ_dbm_db_rdonly(reader));
    Rec* a = get(reader, "after");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("after", str(a->name));
    freeRec(a);
    Rec* gone = get(reader, "old3");
    EXPECT_EQ(nullptr, gone);
    EXPECT_EQ(0, _QZ_dbm_db_error(reader));
    _QZ_dbm_db_close(reader);
}

// A member of the database's group plants a link where root is about to open
// or make a database; the open fails and the link's target keeps its bytes.
TEST_F(Dbm, LinksAMemberPlantedAreNeverFollowedByRoot) {
    const unsigned kGroup = 4242;
    const std::string victim = "/tmp/victim";
    ASSERT_EQ(0, chown(dir_.c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(dir_.c_str(), 02770));
    struct Case {
        const char* what;
        const char* place;  // relative to the directory
        const char* open;   // the database root opens, relative to it
    } cases[] = {
        {".pag file", "a.pag", "a"},
        {".dir file", "b.dir", "b"},
        {"database directory", "sub", "sub/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int flags : {O_RDWR | O_CREAT, O_RDWR, O_RDWR | O_CREAT | O_TRUNC}) {
            qztest::writeFile(victim, "precious\n", 0600);
            std::string place = dir_ + "/" + c.place;
            unlink(place.c_str());
            ASSERT_EQ(0, qztest::asMemberOf(kGroup, [&] {
                          return symlink(std::string(c.place) == "sub" ? "/tmp" : victim.c_str(), place.c_str());
                      }));
            std::string open = dir_ + "/" + c.open;
            std::string stem = open.substr(open.rfind('/') + 1);
            QZ_dbm_db* db = _QZ_dbm_db_open(open.substr(0, open.rfind('/')).c_str(), stem.c_str(), flags, 0660,
                                            decodeRec, encodeRec);
            EXPECT_EQ(nullptr, db);
            if (db) _QZ_dbm_db_close(db);
            EXPECT_EQ("precious\n", qztest::readFile(victim));
            struct stat st;
            EXPECT_NE(0, lstat("/tmp/c.pag", &st)) << "made through the link";
            EXPECT_NE(0, lstat("/tmp/c.dir", &st)) << "made through the link";
        }
    }
}

// The files a new database gets are those of gdbm's ndbm layer: an ndbm
// program opens them and reads what was stored.
TEST_F(Dbm, ANewDatabaseOpensThroughTheNdbmLayer) {
    db_ = open();
    ASSERT_NE(nullptr, db_) << strerror(errno);
    ASSERT_EQ(0, store(db_, "k", "name", 7));
    _QZ_dbm_db_close(db_);
    db_ = nullptr;
    DBM* n = dbm_open(const_cast<char*>((dir_ + "/test").c_str()), O_RDONLY, 0);
    ASSERT_NE(nullptr, n);
    datum key{const_cast<char*>("k"), 1};
    datum got = dbm_fetch(n, key);
    ASSERT_NE(nullptr, got.dptr);
    Rec* r = static_cast<Rec*>(decodeRec(static_cast<char*>(got.dptr), got.dsize));
    dbm_close(n);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("name", str(r->name));
    EXPECT_EQ(7, r->number);
    freeRec(r);
}


// A directory moved away under an open reader (a renamed map) leaves the
// reader on its files, still seeing what is stored there under the new name;
// files unlinked everywhere (a deleted map) are gone for it too.
TEST_F(Dbm, AReaderFollowsItsMovedFilesButNotDeletedOnes) {
    struct Case {
        const char* what;
        bool deleted;
    } cases[] = {{"moved", false}, {"deleted", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string from = dir_ + "/" + c.what, to = from + ".new";
        ASSERT_EQ(0, mkdir(from.c_str(), 0755));
        QZ_dbm_db* writer = _QZ_dbm_db_open(from.c_str(), "test", O_RDWR | O_CREAT, 0644, decodeRec, encodeRec);
        ASSERT_NE(nullptr, writer);
        ASSERT_EQ(0, store(writer, "a", "before", 1));
        QZ_dbm_db* reader = _QZ_dbm_db_open(from.c_str(), "test", O_RDONLY, 0644, decodeRec, encodeRec);
        ASSERT_NE(nullptr, reader);
        freeRec(get(reader, "a"));
        _QZ_dbm_db_close(writer);
        if (c.deleted) {
            ASSERT_EQ(0, unlink((from + "/test.pag").c_str()));
            ASSERT_EQ(0, unlink((from + "/test.dir").c_str()));
        } else {
            ASSERT_EQ(0, rename(from.c_str(), to.c_str()));
            writer = _QZ_dbm_db_open(to.c_str(), "test", O_RDWR, 0644, decodeRec, encodeRec);
            ASSERT_NE(nullptr, writer);
            ASSERT_EQ(0, store(writer, "b", "after", 2));
            _QZ_dbm_db_close(writer);
        }
        Rec* a = get(reader, "a");
        Rec* b = get(reader, "b");
        EXPECT_EQ(c.deleted ? "(null)" : "before", str(a ? a->name : nullptr));
        EXPECT_EQ(c.deleted ? "(null)" : "after", str(b ? b->name : nullptr));
        EXPECT_EQ(c.deleted ? 1 : 0, _QZ_dbm_db_error(reader));
        freeRec(a);
        freeRec(b);
        _QZ_dbm_db_close(reader);
    }
}

// Whether gdbm maps the store's .pag file at path for a handle that may
// write (shared, readable and writable; the layer's own views of the file
// are read-only).
static bool pagMapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0 &&
            line.find(" rw-s ") != std::string::npos)
            return true;
    return false;
}

// A reader whose reads found the file unchanged many times in a row reads it
// through gdbm's mapping, kept between its accesses; whatever another
// process does to the file meanwhile (a record replaced in place, the file
// emptied and written afresh much shorter than the mapping, another file
// renamed over it), the next read sees it; a write of the reader's own ends
// the mapping first and goes to the file.
TEST_F(Dbm, AReaderMappedAfterManyReadsSeesEveryChangeOfAnotherProcess) {
    struct Case {
        const char* what;
        std::function<int(QZ_dbm_db*)> change;  // in another process, on its handle of the store
        std::map<std::string, int> then;        // what the reader reads next, by key (-1: absent)
    } cases[] = {
        {"a record replaced", [](QZ_dbm_db* other) { return store(other, "r7", "again", 7007); },
         {{"r7", 7007}, {"r8", 8}}},
        {"emptied and written afresh",
         [](QZ_dbm_db* other) {
             int state = _QZ_lock_dbm_db(other, 0);
             if (state < 0 || ftruncate(_QZ_dbm_db_pagfno(other), 0) < 0 || _QZ_dbm_update_8k(other) != 0 ||
                 store(other, "fresh", "new", 99) != 0)
                 return 2;
             return _QZ_unlock_dbm_db(other, state) == 0 ? 0 : 3;
         },
         {{"fresh", 99}, {"r7", -1}, {"r199", -1}}},
        {"replaced by another file",
         [this](QZ_dbm_db*) {
             const std::string beside = dir_ + "/beside";
             if (mkdir(beside.c_str(), 0755) != 0) return 2;
             QZ_dbm_db* other = _QZ_dbm_db_open(beside.c_str(), "test", O_RDWR | O_CREAT, 0644, decodeRec, encodeRec);
             if (!other || store(other, "r7", "other", 77) != 0) return 3;
             _QZ_dbm_db_close(other);
             return rename((beside + "/test.pag").c_str(), (dir_ + "/test.pag").c_str()) == 0 ? 0 : 4;
         },
         {{"r7", 77}, {"r8", -1}}},
    };
    const std::string pag = dir_ + "/test.pag";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _QZ_dbm_db_close(db_);
        unlink(pag.c_str());
        db_ = open();
        ASSERT_NE(nullptr, db_);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(0, store(db_, "r" + std::to_string(i), "record", i));
        EXPECT_FALSE(pagMapped(pag));
        auto readAll = [&] {
            for (int round = 0; round < 2; ++round)
                for (int i = 0; i < 200; ++i) {
                    Rec* r = get(db_, "r" + std::to_string(i));
                    ASSERT_NE(nullptr, r);
                    ASSERT_EQ(i, r->number);
                    freeRec(r);
                }
        };
        readAll();
        EXPECT_TRUE(pagMapped(pag));
        // The reader's own write, with its file mapped: it goes to the file
        // (another process reads it), and the mapping goes with it.
        ASSERT_EQ(0, store(db_, "mine", "own", 4242));
        EXPECT_FALSE(pagMapped(pag));
        EXPECT_EQ(0, inChild([&] {
            QZ_dbm_db* other = open(O_RDONLY);
            Rec* r = other ? get(other, "mine") : nullptr;
            const int rc = r && r->number == 4242 ? 0 : 1;
            freeRec(r);
            _QZ_dbm_db_close(other);
            return rc;
        }));
        readAll();
        EXPECT_TRUE(pagMapped(pag));

        ASSERT_EQ(0, inChild([&] {
            QZ_dbm_db* other = open(O_RDWR);
            if (!other) return 1;
            const int rc = c.change(other);
            _QZ_dbm_db_close(other);
            return rc;
        }));
        for (const auto& kv : c.then) {
            Rec* r = get(db_, kv.first);
            EXPECT_EQ(kv.second, r ? r->number : -1) << kv.first;
            freeRec(r);
        }
        EXPECT_EQ(0, _QZ_dbm_db_error(db_));
    }
}

// A store's file renamed over while the handle's file keeps a link of its
// own elsewhere (a second name the handle's last write saw): the handle's
// file still has a link, its length and time as the handle left them, but
// one link fewer than the handle saw, and the handle reads the file now at
// the store's name.
TEST_F(Dbm, AHandleWhoseFileLostALinkReadsTheFileAtItsName) {
    db_ = open();
    ASSERT_NE(nullptr, db_);
    ASSERT_EQ(0, store(db_, "a", "before", 1));
    ASSERT_EQ(0, link((dir_ + "/test.pag").c_str(), (dir_ + "/kept.pag").c_str()));
    // A batch's write, stamped as its lock goes, notes the file as it is.
    const int state = _QZ_lock_dbm_db(db_, 0);
    ASSERT_GE(state, 0);
    _QZ_dbm_db_map(db_, 1);
    ASSERT_EQ(0, store(db_, "b", "seen with two links", 2));
    _QZ_dbm_db_map(db_, 0);
    _QZ_unlock_dbm_db(db_, state);
    QZ_dbm_db* other = _QZ_dbm_db_open(dir_.c_str(), "other", O_RDWR | O_CREAT, 0644, decodeRec, encodeRec);
    ASSERT_NE(nullptr, other);
    ASSERT_EQ(0, store(other, "a", "renamed over", 3));
    _QZ_dbm_db_close(other);
    ASSERT_EQ(0, rename((dir_ + "/other.pag").c_str(), (dir_ + "/test.pag").c_str()));
    Rec* a = get(db_, "a");
    EXPECT_EQ("renamed over", str(a ? a->name : nullptr));
    freeRec(a);
}

TEST_F(Dbm, OpeningAMissingDatabaseWithoutCreateFails) {
    errno = 0;
    EXPECT_EQ(nullptr, open(O_RDONLY));
    EXPECT_NE(0, errno);
}


// A bulk write as a map request makes it: one exclusive lock, the file
// mapped, thousands of records (buckets split, the file grows under the
// mapping). The handle's file was rewritten by another process just before,
// so the first access under the lock reopens it, and the mapping must follow.
// The records must read back, in this process and a fresh one, another
// writer must wait for the lock all along, and no mapping may outlive the
// lock, whether the caller ends it or leaves that to the release.
TEST_F(Dbm, BulkWritesThroughTheMappingReadBackAndStillExcludeAnotherWriter) {
    const struct {
        const char* what;
        bool unmapFirst;
    } cases[] = {{"mapping ended before the release", true}, {"mapping left to the release", false}};
    const int kRecords = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _QZ_dbm_db_close(db_);
        dir_ = qztest::makeTempDir("dbmbulk");
        db_ = open();
        ASSERT_NE(nullptr, db_);
        ASSERT_EQ(0, store(db_, "seed", "before", 0));
        ASSERT_EQ(0, inChild([&] {
            QZ_dbm_db* other = open(O_RDWR);
            int rc = other && store(other, "seed", "rewritten", 1) == 0 ? 0 : 1;
            _QZ_dbm_db_close(other);
            return rc;
        }));

        int state = _QZ_lock_dbm_db(db_, 0);
        ASSERT_GE(state, 0);
        _QZ_dbm_db_map(db_, 1);
        int go[2];
        ASSERT_EQ(0, pipe(go));
        pid_t writer = fork();
        if (writer == 0) {
            QZ_dbm_db* other = open(O_RDWR);
            char ch = 's';
            if (!other || write(go[1], &ch, 1) != 1) _exit(1);
            int rc = store(other, "late", "waited", 7);  // blocks on the lock
            _QZ_dbm_db_close(other);
            _exit(rc == 0 ? 0 : 2);
        }
        char ch;
        ASSERT_EQ(1, read(go[0], &ch, 1));
        ASSERT_TRUE(qztest::waitForLockWaiter(writer, 20000)) << "the other writer never asked for the lock";
        Rec* seed = get(db_, "seed");  // the first access: the file is reopened, mapped
        ASSERT_NE(nullptr, seed);
        EXPECT_EQ("rewritten", str(seed->name));
        freeRec(seed);
        EXPECT_EQ(1, db_->mapped);
        for (int i = 0; i < kRecords; ++i)
            ASSERT_EQ(0, store(db_, "bulk" + std::to_string(i), "a record of a bulk request", i)) << i;
        Rec* late = get(db_, "late");
        EXPECT_EQ(nullptr, late) << "the other writer got in during the bulk write";
        freeRec(late);
        EXPECT_TRUE(qztest::processAlive(writer));
        if (c.unmapFirst) _QZ_dbm_db_map(db_, 0);
        EXPECT_EQ(0, _QZ_unlock_dbm_db(db_, state));
        EXPECT_EQ(0, db_->mapped) << "a mapping outlived the lock";
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        close(go[0]);
        close(go[1]);

        // Every record, as a process that opens the files afresh reads them,
        // and through this handle, which must see the other writer's too.
        EXPECT_EQ(0, inChild([&] {
            QZ_dbm_db* fresh = open(O_RDONLY);
            if (!fresh) return 1;
            int bad = bulkMisread(fresh, kRecords, "a record of a bulk request");
            Rec* l = get(fresh, "late");
            if (!l || l->number != 7) ++bad;
            freeRec(l);
            _QZ_dbm_db_close(fresh);
            return bad == 0 ? 0 : 2;
        }));
        EXPECT_EQ(0, bulkMisread(db_, kRecords, nullptr));
        late = get(db_, "late");
        ASSERT_NE(nullptr, late);
        EXPECT_EQ(7, late->number);
        freeRec(late);
        EXPECT_EQ(0, _QZ_dbm_db_error(db_));
    }
}

// gdbm extends a mapped file by one block at a time and maps it afresh each
// time; the helpers make room ahead of it. The stores that changed the file's
// size are counted by the changes the system reports (writes through the
// mapping report none), and the file must end where gdbm's own blocks end,
// as long as the same records written without the mapping make it, whether
// the caller ends the mapping or leaves that to the lock's release.
TEST_F(Dbm, ABulkWriteThroughTheMappingGrowsTheFileInFewStepsAndLeavesNoRoomBehind) {
    const struct {
        const char* what;
        bool unmapFirst;
    } cases[] = {{"mapping ended before the release", true}, {"mapping left to the release", false}};
    const int kRecords = 3000;
    const std::string note(200, 'n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _QZ_dbm_db_close(db_);
        dir_ = qztest::makeTempDir("dbmroom");
        db_ = open();
        ASSERT_NE(nullptr, db_);
        const std::string pag = dir_ + "/test.pag";
        int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, pag.c_str(), IN_MODIFY), 0);

        int state = _QZ_lock_dbm_db(db_, 0);
        ASSERT_GE(state, 0);
        _QZ_dbm_db_map(db_, 1);
        // Events left unread merge into one: they are taken after each store.
        int growths = 0;
        alignas(struct inotify_event) char events[4096];
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_EQ(0, store(db_, "bulk" + std::to_string(i), "mapped", i, note.c_str())) << i;
            while (read(watch, events, sizeof events) > 0) ++growths;
        }
        close(watch);
        EXPECT_LT(growths, 16) << "the file grew a block at a time";
        if (c.unmapFirst) _QZ_dbm_db_map(db_, 0);
        ASSERT_EQ(0, _QZ_unlock_dbm_db(db_, state));

        // The same records through read(2) and write(2), in a database of
        // their own.
        const std::string plainDir = qztest::makeTempDir("dbmplain");
        QZ_dbm_db* plain = _QZ_dbm_db_open(plainDir.c_str(), "test", O_RDWR | O_CREAT, 0644, decodeRec, encodeRec);
        ASSERT_NE(nullptr, plain);
        for (int i = 0; i < kRecords; ++i)
            ASSERT_EQ(0, store(plain, "bulk" + std::to_string(i), "mapped", i, note.c_str())) << i;
        _QZ_dbm_db_close(plain);
        struct stat mapped {}, unmapped {};
        ASSERT_EQ(0, stat(pag.c_str(), &mapped));
        ASSERT_EQ(0, stat((plainDir + "/test.pag").c_str(), &unmapped));
        EXPECT_LE(mapped.st_size, unmapped.st_size + 4096) << "the room made ahead of gdbm was left in the file";

        EXPECT_EQ(0, inChild([&] {
            QZ_dbm_db* fresh = open(O_RDONLY);
            if (!fresh) return 1;
            const int bad = bulkMisread(fresh, kRecords, nullptr, &note);
            _QZ_dbm_db_close(fresh);
            return bad == 0 ? 0 : 2;
        }));
    }
}

// A writer killed in the middle of a bulk write through the mapping leaves
// the room it made at the file's end, which gdbm takes for a file in need of
// recovery: the next process that may write reads every record stored and
// goes on writing.
TEST_F(Dbm, AWriterKilledDuringAMappedBulkWriteLeavesAFileTheNextOneReadsAndWrites) {
    const int kRecords = 2000;
    const std::string note(200, 'k');
    db_ = open();
    ASSERT_NE(nullptr, db_);
    _QZ_dbm_db_close(db_);
    db_ = nullptr;
    ASSERT_EQ(0, inChild([&] {
        QZ_dbm_db* w = open(O_RDWR);
        if (!w || _QZ_lock_dbm_db(w, 0) < 0) return 1;
        _QZ_dbm_db_map(w, 1);
        for (int i = 0; i < kRecords; ++i)
            if (store(w, "bulk" + std::to_string(i), "killed", i, note.c_str()) != 0) return 2;
        _exit(0);  // neither the mapping nor the lock is ended
    }));
    db_ = open(O_RDWR);
    ASSERT_NE(nullptr, db_);
    EXPECT_EQ(0, bulkMisread(db_, kRecords, nullptr, &note));
    ASSERT_EQ(0, store(db_, "after", "written", 1));
    Rec* after = get(db_, "after");
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(1, after->number);
    freeRec(after);
    EXPECT_EQ(0, _QZ_dbm_db_error(db_));
}

// A writer killed (SIGKILL) inside a bulk write through the mapping, once it
// had made room ahead of gdbm, leaves a file gdbm alone refuses to read.
// Readers that only read, one opened before the batch and kept, and one
// opened afresh, whichever comes first, read every record stored before the
// batch and in it up to the kill; the kept reader too when the fresh one
// came first; and a fresh reader that may not write the file (a member of
// the group, the file its owner's alone to write), as the first one too.
TEST_F(Dbm, ReadersReadWhatAWriterKilledInsideAMappedBulkWriteStoredBefore) {
    const int kStored = 1500;  // by the writer before the test kills it
    const std::string note(200, 'r');
    const unsigned kGroup = 4242;
    enum First { kKept, kFresh, kFreshReadOnly };
    for (const First first : {kKept, kFresh, kFreshReadOnly}) {
        SCOPED_TRACE(first == kKept ? "the kept reader first" : first == kFresh ? "a fresh reader first"
                                                                                : "a reader that may not write first");
        _QZ_dbm_db_close(db_);
        dir_ = qztest::makeTempDir("dbmkilled");
        ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
        db_ = open();
        ASSERT_NE(nullptr, db_);
        ASSERT_EQ(0, store(db_, "seed", "before the batch", 42));
        _QZ_dbm_db_close(db_);
        db_ = open(O_RDONLY);
        ASSERT_NE(nullptr, db_);
        Rec* seed = get(db_, "seed");
        ASSERT_NE(nullptr, seed);
        freeRec(seed);

        int stored[2], never[2];
        ASSERT_EQ(0, pipe(stored));
        ASSERT_EQ(0, pipe(never));
        pid_t writer = fork();
        if (writer == 0) {
            QZ_dbm_db* w = open(O_RDWR);
            if (!w || _QZ_lock_dbm_db(w, 0) < 0) _exit(1);
            _QZ_dbm_db_map(w, 1);
            for (int i = 0; i < kStored; ++i)
                if (store(w, "bulk" + std::to_string(i), "killed", i, note.c_str()) != 0) _exit(2);
            char ch = 's';
            if (write(stored[1], &ch, 1) != 1) _exit(3);
            // Inside the batch, under the lock and the mapping, until killed.
            (void)!read(never[0], &ch, 1);
            _exit(4);
        }
        char ch;
        ASSERT_EQ(1, read(stored[0], &ch, 1));
        ASSERT_EQ(0, kill(writer, SIGKILL));
        int status = 0;
        ASSERT_EQ(writer, waitpid(writer, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        for (int fd : {stored[0], stored[1], never[0], never[1]}) close(fd);

        // The fault as gdbm alone sees it: the file needs recovery.
        const std::string pag = dir_ + "/test.pag";
        GDBM_FILE raw = gdbm_open(pag.c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
        ASSERT_NE(nullptr, raw);
        EXPECT_TRUE(gdbm_needs_recovery(raw)) << "the kill left no room past gdbm's blocks";
        gdbm_close(raw);

        auto readsAll = [&](QZ_dbm_db* r) {
            Rec* s = get(r, "seed");
            const bool seedRead = s && s->number == 42 && str(s->name) == "before the batch";
            freeRec(s);
            return seedRead && bulkMisread(r, kStored, "killed", &note) == 0;
        };
        auto freshRead = [&] {
            QZ_dbm_db* r = open(O_RDONLY);
            const bool ok = r && readsAll(r);
            _QZ_dbm_db_close(r);
            return ok ? 0 : 1;
        };
        auto readOnlyMember = [&] {
            return qztest::asMemberOf(kGroup, [&] {
                // Not the member's to write: it reads without cutting.
                if (access(pag.c_str(), W_OK) == 0) return 2;
                return freshRead();
            });
        };
        if (first == kKept) {
            EXPECT_TRUE(readsAll(db_));
            EXPECT_EQ(0, inChild(freshRead));
        } else if (first == kFresh) {
            EXPECT_EQ(0, inChild(freshRead));
            EXPECT_TRUE(readsAll(db_));
        } else {
            EXPECT_EQ(0, readOnlyMember());
            EXPECT_EQ(0, readOnlyMember()) << "the file changed under the first";
            EXPECT_TRUE(readsAll(db_));
        }
        EXPECT_EQ(0, readOnlyMember());
        EXPECT_EQ(0, _QZ_dbm_db_error(db_));
    }
}

// Whatever a dead writer left past gdbm's last block (zeros: the room made
// ahead of gdbm; other bytes: a store cut short before its header; a bucket
// garbled besides), a writer's read, under a shared lock, reads a private
// recovered copy and leaves the file as it is; the first store, under the
// exclusive lock, recovers the file in its place with gdbm's recovery, after
// which gdbm alone reads it, and the log says what came back. The damaged
// file's copy goes when every record came back and stays, named in the log,
// when records were lost.
TEST_F(Dbm, WhatADeadWriterLeftPastTheLastBlockIsRecoveredByTheFirstStoreAndReadMeanwhile) {
    const struct {
        const char* what;
        char fill;
        bool garbled;  // the bucket of the record stored before
    } cases[] = {{"zeros", '\0', false}, {"other bytes", 'x', false}, {"other bytes, a bucket garbled", 'x', true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _QZ_dbm_db_close(db_);
        dir_ = qztest::makeTempDir("dbmtail");
        ASSERT_NO_FATAL_FAILURE(storeOneAndClose());
        const std::string pag = dir_ + "/test.pag";
        int fd = ::open(pag.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        if (c.garbled) {
            // The header gives the block size at byte 4 and names the
            // directory at byte 8; the directory's first entry is the place
            // of the one bucket.
            int block = 0;
            long long directory = 0, bucket = 0;
            ASSERT_EQ(4, pread(fd, &block, 4, 4));
            ASSERT_EQ(8, pread(fd, &directory, 8, 8));
            ASSERT_EQ(8, pread(fd, &bucket, 8, directory));
            const std::string garble(static_cast<size_t>(block), '\x7f');
            ASSERT_EQ(block, pwrite(fd, garble.data(), garble.size(), bucket));
        }
        const std::string tail(8192, c.fill);
        struct stat left {};
        ASSERT_EQ(0, fstat(fd, &left));
        ASSERT_EQ(static_cast<ssize_t>(tail.size()), pwrite(fd, tail.data(), tail.size(), left.st_size));
        close(fd);
        ASSERT_EQ(0, stat(pag.c_str(), &left));

        logged.clear();
        db_ = open(O_RDWR);
        ASSERT_NE(nullptr, db_);
        Rec* r = get(db_, "kept");
        EXPECT_EQ(c.garbled ? -1 : 5, r ? r->number : -1);
        freeRec(r);
        struct stat now {};
        ASSERT_EQ(0, stat(pag.c_str(), &now));
        EXPECT_EQ(left.st_ino, now.st_ino);
        EXPECT_EQ(left.st_size, now.st_size) << "a read changed the file";

        ASSERT_EQ(0, store(db_, "after", "stored", 6));
        GDBM_FILE raw = gdbm_open(pag.c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
        ASSERT_NE(nullptr, raw);
        EXPECT_FALSE(gdbm_needs_recovery(raw));
        datum key{const_cast<char*>("after"), 5};
        datum got = gdbm_fetch(raw, key);
        EXPECT_NE(nullptr, got.dptr);
        free(got.dptr);
        gdbm_close(raw);
        Rec* k = get(db_, "kept");
        EXPECT_EQ(c.garbled ? -1 : 5, k ? k->number : -1);
        freeRec(k);
        EXPECT_EQ(0, _QZ_dbm_db_error(db_));

        std::string said;
        for (const std::string& line : logged)
            if (line.find("recovered:") != std::string::npos && line.find("died while writing it") != std::string::npos)
                said = line;
        std::set<std::string> names;
        if (DIR* d = opendir(dir_.c_str())) {
            while (struct dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.insert(e->d_name);
            closedir(d);
        }
        if (!c.garbled) {
            EXPECT_NE(std::string::npos, said.find("recovered: 1 records, none lost")) << said;
            EXPECT_EQ((std::set<std::string>{"test.dir", "test.pag"}), names);
        } else {
            EXPECT_NE(std::string::npos, said.find("lost; the damaged file is kept as " + dir_ + "/test.pag.damaged-"))
                << said;
            ASSERT_EQ(3u, names.size());
            const std::string copy = *std::next(names.begin(), 2);
            EXPECT_EQ(0u, copy.rfind("test.pag.damaged-", 0)) << copy;
            EXPECT_NE(std::string::npos, said.find(copy));
            struct stat kept {};
            ASSERT_EQ(0, stat((dir_ + "/" + copy).c_str(), &kept));
            EXPECT_EQ(left.st_size, kept.st_size);
        }
    }
}

// Root's store of the group (0660) left in need of recovery by a writer
// that died inside a store: a member's first store cannot give a recovered
// file root as its owner, so it leaves the file root's, its mode and inode
// as they were, and reads every record meanwhile; root's next store
// recovers it in its place, still root's and of its mode, every record there.
TEST_F(Dbm, AStoreOfRootsRecoveredByAMemberStaysRootsAndKeepsItsMode) {
    const unsigned kGroup = 4242;
    ASSERT_EQ(0, chown(dir_.c_str(), 0, kGroup));
    // A directory of the group's (a map's), where a member may rename.
    ASSERT_EQ(0, chmod(dir_.c_str(), 0770));
    ASSERT_NO_FATAL_FAILURE(storeOneAndClose());
    const std::string pag = dir_ + "/test.pag";
    for (const std::string& f : {pag, dir_ + "/test.dir"}) {
        ASSERT_EQ(0, chown(f.c_str(), 0, kGroup));
        ASSERT_EQ(0, chmod(f.c_str(), 0660));
    }
    // A store cut short: its bytes past the end gdbm's header names.
    int fd = ::open(pag.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat left {};
    ASSERT_EQ(0, fstat(fd, &left));
    const std::string tail(8192, 'x');
    ASSERT_EQ(static_cast<ssize_t>(tail.size()), pwrite(fd, tail.data(), tail.size(), left.st_size));
    close(fd);
    ASSERT_EQ(0, stat(pag.c_str(), &left));

    EXPECT_EQ(0, qztest::asMemberOf(kGroup, [&] {
        QZ_dbm_db* m = open(O_RDWR);
        if (!m) return 1;
        (void)store(m, "member", "stored", 7);
        Rec* r = get(m, "kept");
        const bool read = r && r->number == 5;
        freeRec(r);
        _QZ_dbm_db_close(m);
        return read ? 0 : 2;
    }));
    struct stat now {};
    ASSERT_EQ(0, stat(pag.c_str(), &now));
    EXPECT_EQ(0u, now.st_uid);
    EXPECT_EQ(kGroup, now.st_gid);
    EXPECT_EQ(0660u, now.st_mode & 07777);

    db_ = open(O_RDWR);
    ASSERT_NE(nullptr, db_);
    ASSERT_EQ(0, store(db_, "after", "stored", 6));
    ASSERT_EQ(0, stat(pag.c_str(), &now));
    EXPECT_EQ(0u, now.st_uid);
    EXPECT_EQ(kGroup, now.st_gid);
    EXPECT_EQ(0660u, now.st_mode & 07777);
    GDBM_FILE raw = gdbm_open(pag.c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
    ASSERT_NE(nullptr, raw);
    EXPECT_FALSE(gdbm_needs_recovery(raw));
    for (const char* key : {"kept", "after"}) {
        datum k{const_cast<char*>(key), static_cast<int>(strlen(key))};
        datum got = gdbm_fetch(raw, k);
        EXPECT_NE(nullptr, got.dptr) << key;
        free(got.dptr);
    }
    gdbm_close(raw);
}

// A read-only handle opened in the writer's own process while the writer is
// inside a mapped batch (room made ahead of gdbm, the exclusive lock held)
// reads what the batch stored so far, and its lock, its unlock and its close
// leave the writer its room and its lock: the writer's next stores go on (no
// SIGBUS), no other process gets in before the batch ends, and every record
// reads back afterwards.
TEST_F(Dbm, AReadOnlyHandleOpenedInsideABatchOfItsOwnProcessLeavesTheWriterItsRoomAndItsLock) {
    const int kBefore = 1500, kAfter = 1500;
    const std::string note(200, 'o');
    const std::string pag = dir_ + "/test.pag";
    db_ = open();
    ASSERT_NE(nullptr, db_);
    _QZ_dbm_db_close(db_);
    db_ = nullptr;
    // Apart from the sanitizer's exit status 1 for a signal it reported.
    enum { kDone, kNoWriter = 10, kNotRead, kLockLost, kRoomCut, kStoreFailed, kUnlockFailed };
    // In a process of its own: a SIGBUS there ends only that one.
    const int rc = inChild([&] {
        QZ_dbm_db* w = open(O_RDWR);
        const int state = w ? _QZ_lock_dbm_db(w, 0) : -1;
        if (state < 0) return kNoWriter;
        _QZ_dbm_db_map(w, 1);
        for (int i = 0; i < kBefore; ++i)
            if (store(w, "bulk" + std::to_string(i), "batch", i, note.c_str()) != 0) return kStoreFailed;
        struct stat grown {};
        stat(pag.c_str(), &grown);
        QZ_dbm_db* r = open(O_RDONLY);
        Rec* seen = r ? get(r, "bulk" + std::to_string(kBefore - 1)) : nullptr;
        const bool read = seen && seen->number == kBefore - 1 && str(seen->note) == note;
        freeRec(seen);
        _QZ_dbm_db_close(r);
        if (!read) return kNotRead;
        struct stat now {};
        stat(pag.c_str(), &now);
        const bool cut = now.st_size < grown.st_size;
        for (int i = kBefore; i < kBefore + kAfter; ++i)
            if (store(w, "bulk" + std::to_string(i), "batch", i, note.c_str()) != 0) return kStoreFailed;
        if (cut) return kRoomCut;
        if (lockHolder() != getpid()) return kLockLost;
        if (_QZ_unlock_dbm_db(w, state) != 0) return kUnlockFailed;
        _QZ_dbm_db_close(w);
        return kDone;
    });
    const char* const what[] = {"no writer",        "the batch's records not read", "the lock lost",
                                "the room cut off", "a store failed",               "the unlock failed"};
    EXPECT_EQ(kDone, rc) << (rc >= kNoWriter && rc <= kUnlockFailed ? what[rc - kNoWriter]
                                                                    : "the writer died of a signal (SIGBUS)");
    EXPECT_EQ(0, inChild([&] {
        QZ_dbm_db* fresh = open(O_RDONLY);
        const int bad = fresh ? bulkMisread(fresh, kBefore + kAfter, "batch", &note) : -1;
        _QZ_dbm_db_close(fresh);
        return bad == 0 ? 0 : 1;
    }));
}

// Records of a few bytes up to a few pages, as they are stored: the bytes
// themselves.
using dbmbytes::decodeBytes;
using dbmbytes::encodeBytes;
std::string* getBytes(QZ_dbm_db* db, const std::string& key) {
    return static_cast<std::string*>(_QZ_dbm_db_get(db, key.data(), static_cast<int>(key.size())));
}
int storeBytes(QZ_dbm_db* db, const std::string& key, const std::string& bytes) {
    return _QZ_dbm_db_store(db, key.data(), static_cast<int>(key.size()), const_cast<std::string*>(&bytes));
}

// A writer killed (SIGKILL) inside its stores, many times over, by turns
// in plain stores (each with its own lock; killed right after a write of
// gdbm's chosen at random, so at each place within a store) and in mapped
// batches (one lock, room made ahead of gdbm once past 32 stores; killed
// after a store chosen at random). After each kill, in an order that puts
// each first by turns, a fresh read-only handle, a read-only handle kept
// open since the start, and a fresh writer under its exclusive lock read
// every record whose store had returned, and the one stored at the kill
// reads as stored or not at all, unless the log says gdbm's recovery could
// not read everything. Nothing but the database is left in its directory,
// and the damaged files' copies the log names.
TEST_F(Dbm, AWriterKilledInsideItsStoresManyTimesLeavesEveryRecordStoredBeforeReadable) {
    const int kKills = 120, kStores = 48;
    using Model = std::map<std::string, std::string>;
    auto openBytes = [&](int flags) {
        return _QZ_dbm_db_open(dir_.c_str(), "bytes", flags, 0644, decodeBytes, encodeBytes);
    };
    auto valueOf = [](int round, int i, std::mt19937& rng) {
        std::string v(100 + rng() % 3000, '\0');
        for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<char>('a' + (round * 31 + i * 7 + k) % 26);
        return v;
    };
    // The records of the model that do not read back as stored, under one
    // lock of the handle (exclusive for a writer); the one stored at the kill
    // may be missing. "!" stands for a failure of the handle itself.
    using Keys = std::set<std::string>;
    auto misread = [](QZ_dbm_db* h, const Model& model, const std::string& maybeKey, const std::string& maybeValue,
                      bool exclusive) {
        Keys bad;
        const int state = h ? _QZ_lock_dbm_db(h, exclusive ? 0 : QZ_DBM_LOCK_SHARED) : -1;
        if (state < 0) return Keys{"!"};
        _QZ_dbm_db_clearerr(h);
        for (const auto& kv : model) {
            std::string* got = getBytes(h, kv.first);
            if (!got || *got != kv.second) bad.insert(kv.first);
            delete got;
        }
        if (!maybeKey.empty()) {
            std::string* got = getBytes(h, maybeKey);
            if (got && *got != maybeValue) bad.insert(maybeKey);
            delete got;
        }
        if (_QZ_dbm_db_error(h)) bad.insert("!");
        _QZ_unlock_dbm_db(h, state);
        return bad;
    };

    Model model;
    {
        QZ_dbm_db* seed = openBytes(O_RDWR | O_CREAT);
        ASSERT_NE(nullptr, seed);
        std::mt19937 rng(7);
        for (int i = 0; i < 8; ++i) {
            std::string v = valueOf(-1, i, rng);
            const std::string key = "seed" + std::to_string(i);
            ASSERT_EQ(0, storeBytes(seed, key, v));
            model[key] = v;
        }
        _QZ_dbm_db_close(seed);
    }
    QZ_dbm_db* kept = openBytes(O_RDONLY);
    ASSERT_NE(nullptr, kept);
    auto* progress = static_cast<std::atomic<int>*>(
        mmap(nullptr, 2 * sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, static_cast<void*>(progress));
    std::atomic<int>& began = progress[0];  // the store the writer is in
    std::atomic<int>& done = progress[1];   // the stores that returned
    std::mt19937 places(20240601u);
    int damaged = 0, notZeros = 0, failedRounds = 0, keptRounds = 0, lostRounds = 0;
    std::set<std::string> keptCopies{"bytes.dir", "bytes.pag"};
    const std::string pag = dir_ + "/bytes.pag";
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const bool batch = round % 2 == 1;
        std::mt19937 rng(static_cast<unsigned>(round));
        std::vector<std::string> values;
        for (int i = 0; i < kStores; ++i) values.push_back(valueOf(round, i, rng));
        auto keyOf = [round](int i) { return "r" + std::to_string(round) + "-" + std::to_string(i); };
        began = -1;
        done = 0;
        // Batches: the store after which the writer dies; plain stores: the
        // write after which it dies (a store writes four or five times).
        const int target = static_cast<int>(places() % kStores);
        const int lastWrite = 1 + static_cast<int>(places() % (4 * kStores));
        pid_t writer = fork();
        if (writer == 0) {
            QZ_dbm_db* w = openBytes(O_RDWR);
            if (!w) _exit(1);
            if (batch) {
                if (_QZ_lock_dbm_db(w, 0) < 0) _exit(2);
                _QZ_dbm_db_map(w, 1);
            } else {
                writesToLive = lastWrite;
            }
            for (int i = 0; i < kStores; ++i) {
                const std::string key = keyOf(i);
                began = i;
                if (storeBytes(w, key, values[static_cast<size_t>(i)]) != 0) _exit(3);
                done = i + 1;
                if (batch && i == target) raise(SIGKILL);  // inside the batch, under its lock and mapping
            }
            raise(SIGKILL);
        }
        ASSERT_GT(writer, 0);
        int status = 0;
        ASSERT_EQ(writer, waitpid(writer, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;

        const int returned = done.load();
        for (int i = 0; i < returned; ++i) model[keyOf(i)] = values[static_cast<size_t>(i)];
        const std::string maybeKey = began.load() == returned && returned < kStores ? keyOf(returned) : std::string();
        const std::string maybeValue = maybeKey.empty() ? std::string() : values[static_cast<size_t>(returned)];

        // The file as gdbm alone finds it.
        if (GDBM_FILE raw = gdbm_open(pag.c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr)) {
            if (gdbm_needs_recovery(raw)) {
                ++damaged;
                unsigned char header[40];
                int fd = gdbm_fdesc(raw);
                long long next = 0;
                struct stat st {};
                if (pread(fd, header, sizeof header, 0) == 40 && fstat(fd, &st) == 0 &&
                    (memcpy(&next, header + 32, sizeof next), next > 0 && next < st.st_size)) {
                    std::string tail(static_cast<size_t>(st.st_size - next), '\0');
                    if (pread(fd, &tail[0], tail.size(), next) == static_cast<ssize_t>(tail.size()) &&
                        tail.find_first_not_of('\0') != std::string::npos)
                        ++notZeros;
                }
            }
            gdbm_close(raw);
        }

        logged.clear();
        auto fresh = [&] {
            QZ_dbm_db* h = openBytes(O_RDONLY);
            Keys bad = misread(h, model, maybeKey, maybeValue, false);
            _QZ_dbm_db_close(h);
            return bad;
        };
        auto keptOne = [&] { return misread(kept, model, maybeKey, maybeValue, false); };
        auto writerOne = [&] {
            QZ_dbm_db* h = openBytes(O_RDWR);
            Keys bad = misread(h, model, maybeKey, maybeValue, true);
            _QZ_dbm_db_close(h);
            return bad;
        };
        const std::function<Keys()> readers[3] = {fresh, keptOne, writerOne};
        const char* const names[3] = {"a fresh read-only handle", "the kept read-only handle", "a fresh writer"};
        Keys bad[3];
        for (int k = 0; k < 3; ++k) bad[(round + k) % 3] = readers[(round + k) % 3]();
        // Where gdbm's recovery, by the header as it stood and past its end,
        // could not read everything (a kill inside a bucket's split, once the
        // store's data went where the old bucket was, leaves a bucket that
        // nothing reaches), the log says records may be lost and names the
        // damaged file's copy kept beside it; the records lost are the same
        // to every handle. Nowhere else may a record be missing.
        std::string keptCopy;
        for (const std::string& line : logged) {
            const size_t at = line.find("records may be lost; the damaged file is kept as ");
            if (at != std::string::npos) keptCopy = line.substr(line.rfind('/') + 1);
        }
        if (!keptCopy.empty()) {
            ++keptRounds;
            keptCopies.insert(keptCopy);
        }
        if (!keptCopy.empty() && !bad[2].empty() && !bad[2].count("!")) {
            ++lostRounds;
            for (int k = 0; k < 2; ++k) EXPECT_EQ(bad[2], bad[k]) << names[k] << " read other records than the writer";
            for (const std::string& key : bad[2]) model.erase(key);
        } else {
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(bad[k].empty()) << names[k] << (k == round % 3 ? ", the first," : "") << " misread "
                                            << bad[k].size() << " records, " << *bad[k].begin()
                                            << " among them; logged: " << ::testing::PrintToString(logged);
        }
        if (!bad[0].empty() || !bad[1].empty() || !bad[2].empty()) ++failedRounds;
        // The one stored at the kill is not looked at again: gdbm may still
        // count the room of a record whose store was cut short as free.
    }
    _QZ_dbm_db_close(kept);
    munmap(progress, 2 * sizeof(std::atomic<int>));
    std::cout << kKills << " kills: " << damaged << " left a file gdbm alone refuses (" << notZeros
              << " with bytes past its blocks that are not zeros); " << failedRounds
              << " left records that a reader could not read; " << keptRounds << " kept the damaged file beside it, "
              << lostRounds << " of them with records gdbm's recovery could not bring back\n";
    EXPECT_GT(notZeros, 0) << "no kill fell inside a store";
    std::set<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    // The layer's own records beside the store, emptied once used.
    for (const char* record : {"bytes.pag.split", "bytes.pag.undo", "bytes.pag.bucket"}) {
        struct stat st;
        if (stat((dir_ + "/" + record).c_str(), &st) == 0 && st.st_size == 0) names.erase(record);
    }
    EXPECT_EQ(keptCopies, names) << "besides the database only the copies the log named";
}


// A file at a store's name that gdbm does not open and no recovery reads
// (overwritten with 0xff bytes, with zeros, with text): every reader and
// writer fails on it, and the log says so as damage once for the file as it
// stands, however many handles meet it, and once again when it changed. An
// empty file (a store whose writer made it and has not yet written it) is
// no damage.
TEST_F(Dbm, AFileAtAStoresNameThatNoHandleOpensIsLoggedOnceAsDamage) {
    struct Row {
        const char* what;
        char fill;
        bool damage;
    };
    const Row rows[] = {
        {"0xff bytes", '\xff', true}, {"zeros", '\0', true}, {"text", 't', true}, {"nothing", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = qztest::makeTempDir("dbmdamaged");
        QZ_dbm_db* made = _QZ_dbm_db_open(dir.c_str(), "test", O_RDWR | O_CREAT, 0644, decodeRec, encodeRec);
        ASSERT_NE(nullptr, made);
        for (int i = 0; i < 50; ++i) ASSERT_EQ(0, store(made, "key" + std::to_string(i), "name", i));
        _QZ_dbm_db_close(made);
        const std::string pag = dir + "/test.pag";
        struct stat st;
        ASSERT_EQ(0, stat(pag.c_str(), &st));
        const std::string bytes(row.damage ? static_cast<size_t>(st.st_size) : 0, row.fill);
        {
            std::ofstream out(pag, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        auto said = [] {
            int n = 0;
            for (const std::string& line : logged) n += line.find("is damaged") != std::string::npos;
            return n;
        };
        logged.clear();
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                std::ofstream out(pag, std::ios::binary | std::ios::app);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            for (const int flags : {O_RDONLY, O_RDWR, O_RDONLY, O_RDWR}) {
                QZ_dbm_db* db = _QZ_dbm_db_open(dir.c_str(), "test", flags, 0644, decodeRec, encodeRec);
                if (row.damage) {
                    EXPECT_EQ(nullptr, db);
                }
                _QZ_dbm_db_close(db);
            }
            EXPECT_EQ(row.damage ? round + 1 : 0, said()) << ::testing::PrintToString(logged);
        }
        for (const std::string& line : logged)
            if (line.find("is damaged") != std::string::npos) {
                EXPECT_NE(std::string::npos, line.find(pag)) << line;
            }
    }
}

}  // namespace
