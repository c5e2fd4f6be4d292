// Opening, making and closing databases; the process's connections, their
// statements and transactions; how storage failures become error codes.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace qzwdb {

namespace {

const char kSchemaVersion[] = "1";

// The whole schema. Values live in one table, one row per scalar or list
// element; partial indexes serve the searches by value and the unique index
// on name-field rows keeps names unique across processes without a race.
const char kSchema[] =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE fields(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
    " type INTEGER NOT NULL, flags INTEGER NOT NULL);"
    "CREATE TABLE enums(field_id INTEGER NOT NULL, value INTEGER NOT NULL, name TEXT NOT NULL,"
    " PRIMARY KEY(field_id, value), UNIQUE(field_id, name)) WITHOUT ROWID;"
    "CREATE TABLE objects(id INTEGER PRIMARY KEY AUTOINCREMENT);"
    "CREATE TABLE vals(object_id INTEGER NOT NULL, field_id INTEGER NOT NULL,"
    " seq INTEGER NOT NULL, ival INTEGER, sval TEXT, selected INTEGER NOT NULL DEFAULT 0,"
    " is_name INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(object_id, field_id, seq)) WITHOUT ROWID;"
    "CREATE INDEX vals_by_int ON vals(field_id, ival) WHERE ival IS NOT NULL;"
    "CREATE INDEX vals_by_text ON vals(field_id, sval) WHERE sval IS NOT NULL;"
    "CREATE UNIQUE INDEX vals_names ON vals(field_id, sval) WHERE is_name = 1;";

const int kBusyTimeoutMs = 15000;

// Another process's write transaction is a matter of microseconds (a row or
// two of a mirror, a field set): the waits for its end start that short and
// grow to 10 ms, where SQLite's own busy timeout starts at a whole
// millisecond. The time-out is that of the sleeps added up, as there.
const int kBusyDelaysUs[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

int waitWhileBusy(void* limitMs, int count) {
    const int n = static_cast<int>(sizeof kBusyDelaysUs / sizeof kBusyDelaysUs[0]);
    const long long limitUs = static_cast<long long>(reinterpret_cast<intptr_t>(limitMs)) * 1000;
    long long sleptUs = 0;
    for (int i = 0; i < count && i < n; ++i) sleptUs += kBusyDelaysUs[i];
    if (count > n) sleptUs += static_cast<long long>(count - n) * kBusyDelaysUs[n - 1];
    if (sleptUs >= limitUs) return 0;
    int delay = kBusyDelaysUs[count < n ? count : n - 1];
    if (sleptUs + delay > limitUs) delay = static_cast<int>(limitUs - sleptUs);
    struct timespec ts = {0, static_cast<long>(delay) * 1000};
    nanosleep(&ts, nullptr);
    return 1;
}

void setBusyWait(sqlite3* db, int limitMs) {
    sqlite3_busy_handler(db, waitWhileBusy, reinterpret_cast<void*>(static_cast<intptr_t>(limitMs)));
}

gid_t groupQz(bool& found) {
    struct group gr;
    struct group* res = nullptr;
    char buf[4096];
    found = getgrnam_r("qz", &gr, buf, sizeof buf, &res) == 0 && res != nullptr;
    return found ? res->gr_gid : 0;
}

bool exec(Conn& c, const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(c.db(), sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK) {
        sqlFail(c, rc);
        return false;
    }
    return true;
}

// Runs the shutdown callbacks once, after dropping the connections, so that
// a callback that ends the program finds nothing half-open.
void databaseLost() {
    State& s = state();
    if (s.lost) return;
    s.lost = true;
    retireConnections();
    auto callbacks = s.onShutdown;
    int saved = _QZwError;
    for (auto& cb : callbacks) cb.first(cb.second);
    _QZwError = saved;
}

// Counts forks in this process's line, so that a call notices it runs in a
// child without asking the kernel for its process id.
unsigned g_forkGen = 0;
void countFork() { ++g_forkGen; }
[[maybe_unused]] const int g_forkHook = pthread_atfork(nullptr, nullptr, countFork);

// How long a read trusts that the live database is still in place.
const int64_t kMovedCheckMs = 250;

// After fork the child must not use the parent's handles: they share file
// locks and the WAL index map. They are parked (never closed) and the child
// opens the database afresh.
void leaveParentsConnections() {
    State& s = state();
    if (s.forkGen == g_forkGen) return;
    s.forkGen = g_forkGen;
    if (s.pid == getpid()) return;
    retireConnections();
    s.pid = getpid();
    if (!s.dir.empty() && !s.lost) {
        s.live = openDatabase(s.dir, false);
        if (!s.live) s.lost = true;
    }
}

}  // namespace

int64_t nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- connections -------------------------------------------------------------------

Conn::~Conn() {
    for (auto& st : stmts_) sqlite3_finalize(st.second);
    for (auto& st : literals_) sqlite3_finalize(st.second);
    if (db_) sqlite3_close_v2(db_);
}

sqlite3_stmt* Conn::make(const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        sqlFail(*this, rc);
        return nullptr;
    }
    return st;
}

sqlite3_stmt* Conn::prepare(const std::string& sql) {
    auto it = stmts_.find(sql);
    if (it != stmts_.end()) return it->second;
    sqlite3_stmt* st = make(sql.c_str());
    if (st) stmts_.emplace(sql, st);
    return st;
}

sqlite3_stmt* Conn::prepare(const char* literal) {
    auto it = literals_.find(literal);
    if (it != literals_.end()) return it->second;
    sqlite3_stmt* st = make(literal);
    if (st) literals_.emplace(literal, st);
    return st;
}

Txn::Txn(Conn& c, bool write, bool oneWrite)
    : c_(c), write_(write), nested_(inTransaction(c)), bare_(nested_ && oneWrite), ok_(false), done_(false) {
    if (bare_) {
        ok_ = true;
        return;
    }
    Stmt begin(c, nested_ ? "SAVEPOINT qzwcall" : write ? "BEGIN IMMEDIATE" : "BEGIN");
    if (!begin.ok()) return;
    int rc = begin.step();
    if (rc != SQLITE_DONE) {
        sqlFail(c, rc);
        return;
    }
    ok_ = true;
    // With the write lock held nobody else commits until this transaction
    // ends, and it starts from the last commit: what the connection remembers
    // of the fields holds in it until it changes fields itself. A savepoint
    // keeps the batch's start.
    if (write && !nested_) c.txnGen = c.memo.generationLocked();
}

Txn::~Txn() {
    if (write_ && !nested_) c_.txnGen = 0;
    if (!ok_ || done_ || bare_) return;
    // Nothing of what the connection remembers came from this transaction's
    // own changes (a change of fields forgets them as it is made), so it all
    // still holds once they are rolled back.
    int saved = _QZwError;
    if (nested_) {
        // What the batch read since its start may have been this call's.
        c_.memo.forget();
        c_.batchObjects.clear();
        Stmt back(c_, "ROLLBACK TO qzwcall");
        if (back.ok()) back.step();
        Stmt release(c_, "RELEASE qzwcall");
        if (release.ok()) release.step();
    } else {
        Stmt rollback(c_, "ROLLBACK");
        if (rollback.ok()) rollback.step();
    }
    _QZwError = saved;
}

bool Txn::commit() {
    if (!ok_) return false;
    if (bare_) return done_ = true;
    Stmt commit(c_, nested_ ? "RELEASE qzwcall" : "COMMIT");
    if (!commit.ok()) return false;
    int rc = commit.step();
    if (rc != SQLITE_DONE) {
        sqlFail(c_, rc);
        return false;
    }
    done_ = true;
    if (write_ && !nested_) {
        c_.memo.committed(c_.txnGen);
        c_.txnGen = 0;
    }
    return true;
}

State& state() {
    // Never destroyed: other libraries' exit handlers may still call in.
    static State* s = new State;
    return *s;
}

void retireConnections() {
    State& s = state();
    bool inherited = s.pid != getpid();
    // An open batch goes with its connection; its end reports the loss.
    s.batchConn = nullptr;
    auto park = [&](std::unique_ptr<Conn> c) {
        if (!c) return;
        if (inherited) {
            c->abandon();
            s.abandoned.push_back(std::move(c));
        } else {
            s.retired.push_back(std::move(c));
        }
    };
    park(std::move(s.live));
    for (auto& sn : s.snaps) park(std::move(sn.second));
    s.snaps.clear();
}

Call::Call() : lock_(state().mu) {
    State& s = state();
    if (s.depth++ == 0) s.retired.clear();
    _QZwError = 0;
}

Call::~Call() { --state().depth; }

int fail(int code) {
    _QZwError = code;
    return -1;
}

int sqlFail(Conn& c, int rc) {
    int primary = rc & 0xff;
    switch (primary) {
    case SQLITE_NOMEM:
        return fail(QZW_ERR_NO_MEMORY);
    case SQLITE_TOOBIG:
        return fail(QZW_ERR_TOO_LONG);
    case SQLITE_CONSTRAINT:
        return fail(rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY
                        ? QZW_ERR_NAME_IN_USE
                        : QZW_ERR_STORAGE);
    case SQLITE_READONLY:
        return fail(c.readOnly() ? QZW_ERR_READ_ONLY : QZW_ERR_UNREACHABLE);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return fail(QZW_ERR_UNREACHABLE);
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
        if (&c == state().live.get()) databaseLost();
        return fail(QZW_ERR_UNREACHABLE);
    default:
        return fail(QZW_ERR_STORAGE);
    }
}

Conn* connFor(QZwDatabaseVersion v, bool strict) {
    State& s = state();
    leaveParentsConnections();
    if (!s.live || s.lost) {
        fail(s.lost ? QZW_ERR_UNREACHABLE : QZW_ERR_NOT_INITIALIZED);
        return nullptr;
    }
    // A database removed or replaced under us is gone for good: writes into
    // the unlinked file would be lost without a word. Inside a batch nothing
    // is kept before its end, which checks once for all its writes.
    const bool writing = strict;
    if (s.batchDepth > 0) strict = false;
    int64_t now = strict ? 0 : nowMs();
    if (strict || now - s.movedCheckedMs >= kMovedCheckMs) {
        int moved = 0;
        if (sqlite3_file_control(s.live->db(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved) {
            databaseLost();
            fail(QZW_ERR_UNREACHABLE);
            return nullptr;
        }
        if (!strict) s.movedCheckedMs = now;
    }
    if (v == 0) {
        if (writing)
            endHeldReads(*s.live);
        else
            holdReads(*s.live);
        return s.live.get();
    }
    if (v < 0) {
        fail(QZW_ERR_NO_SUCH_SNAPSHOT);
        return nullptr;
    }
    auto it = s.snaps.find(v);
    if (it != s.snaps.end()) return it->second.get();
    std::string file = snapshotFile(s.dir, v);
    struct stat st;
    if (lstat(file.c_str(), &st) != 0) {
        fail(QZW_ERR_NO_SUCH_SNAPSHOT);
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc = QZsqliteOpenNoFollow(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        fail(QZW_ERR_NO_SUCH_SNAPSHOT);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    setBusyWait(db, kBusyTimeoutMs);
    auto conn = std::make_unique<Conn>(db, true);
    Conn* raw = conn.get();
    s.snaps.emplace(v, std::move(conn));
    return raw;
}

Conn* writeConn(QZwDatabaseVersion v) {
    if (v != 0) {
        // Check the version exists so the caller learns the better reason.
        if (!connFor(v)) return nullptr;
        fail(QZW_ERR_READ_ONLY);
        return nullptr;
    }
    return connFor(0, true);
}

// ---- files -------------------------------------------------------------------------

std::string databasesRoot() { return "/usr/QZ/databases"; }

bool validDbName(const char* name) {
    if (!name || !*name || name[0] == '.') return false;
    size_t n = strlen(name);
    if (n > QZW_MAX_DB_NAME) return false;
    for (size_t i = 0; i < n; ++i) {
        char ch = name[i];
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  ch == '.' || ch == '_' || ch == '-';
        if (!ok) return false;
    }
    return true;
}

std::string dbFile(const std::string& dir) { return dir + "/objects.db"; }

std::string snapshotFile(const std::string& dir, QZwDatabaseVersion v) {
    return dir + "/snapshots/" + std::to_string(v) + ".db";
}

void shareWithGroup(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    bool found = false;
    gid_t gid = groupQz(found);
    if (found && st.st_gid != gid) (void)!fchown(fd, static_cast<uid_t>(-1), gid);
    (void)fchmod(fd, S_ISDIR(st.st_mode) ? 02770 : 0660);
}

// Made and given to the group through the descriptor that reached it without
// following a link (one a member planted on the way, or in its place).
bool makeGroupDir(const std::string& path) {
    bool made = false;
    int fd = QZopenDirNoFollow(path.c_str(), true, 0770, &made);
    if (fd < 0) return false;
    if (made) shareWithGroup(fd);
    close(fd);
    return true;
}

std::unique_ptr<Conn> openDatabase(const std::string& dir, bool create) {
    std::string file = dbFile(dir);
    if (create) {
        if (!makeGroupDir(dir)) {
            fail(QZW_ERR_UNREACHABLE);
            return nullptr;
        }
    }
    // A new file is made by the opener rather than by SQLite so that it never
    // exists, even for a moment, with the process's umask instead of the
    // group's mode.
    sqlite3* db = nullptr;
    int rc = QZsqliteOpenNoFollow(file.c_str(), &db,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0),
                                  shareWithGroup);
    if (rc != SQLITE_OK) {
        int err = errno;
        sqlite3_close_v2(db);
        errno = err ? err : ENOENT;
        fail(QZW_ERR_UNREACHABLE);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    setBusyWait(db, kBusyTimeoutMs);
    auto conn = std::make_unique<Conn>(db, false);

    {
        Stmt mode(*conn, "PRAGMA journal_mode=WAL");
        if (!mode.ok()) return nullptr;
        rc = mode.step();
        if (rc != SQLITE_ROW || strcmp(mode.colText(0), "wal") != 0) {
            if (rc != SQLITE_ROW) sqlFail(*conn, rc);
            fail(QZW_ERR_UNREACHABLE);
            return nullptr;
        }
    }
    // In WAL mode NORMAL loses no consistency, only the last commits on a
    // power failure, and spares an fsync per transaction.
    if (!exec(*conn, "PRAGMA synchronous=NORMAL")) return nullptr;
    // The journals of statements and of the savepoints of a batch hold a
    // transaction's own pages: in memory, not in files of the system's
    // temporary directory written page by page.
    if (!exec(*conn, "PRAGMA temp_store=MEMORY")) return nullptr;

    auto hasSchema = [&](bool& has) {
        Stmt q(*conn, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='meta'");
        if (!q.ok()) return false;
        int r = q.step();
        if (r != SQLITE_ROW) return sqlFail(*conn, r), false;
        has = q.colInt(0) != 0;
        return true;
    };
    bool has = false;
    if (!hasSchema(has)) return nullptr;
    if (!has) {
        if (!create) {
            // A file that is not an object database (or one made by hand).
            fail(QZW_ERR_UNREACHABLE);
            return nullptr;
        }
        Txn t(*conn);
        if (!t.ok()) return nullptr;
        if (!hasSchema(has)) return nullptr;
        if (!has) {
            if (!exec(*conn, kSchema)) return nullptr;
            Stmt v(*conn, "INSERT INTO meta(key, value) VALUES('schema', ?1)");
            v.bind(1, kSchemaVersion);
            if ((rc = v.step()) != SQLITE_DONE) return sqlFail(*conn, rc), nullptr;
        }
        if (!t.commit()) return nullptr;
    }
    Stmt ver(*conn, "SELECT value FROM meta WHERE key='schema'");
    if (!ver.ok()) return nullptr;
    rc = ver.step();
    if (rc != SQLITE_ROW || strcmp(ver.colText(0), kSchemaVersion) != 0) {
        fail(QZW_ERR_UNREACHABLE);
        return nullptr;
    }
    ver.reset();
    conn->memo.attach(conn->db());
    return conn;
}

}  // namespace qzwdb

using namespace qzwdb;

// ---- set-up calls -----------------------------------------------------------------------

namespace {

int openLive(const std::string& dir) {
    State& s = state();
    if (s.live && s.pid == getpid() && s.dir == dir && !s.lost) return 0;
    retireConnections();
    s.lost = false;
    s.dir.clear();
    s.pid = getpid();
    s.forkGen = g_forkGen;
    s.movedCheckedMs = 0;
    auto conn = openDatabase(dir, false);
    if (!conn) return -1;
    s.live = std::move(conn);
    s.dir = dir;
    return 0;
}

}  // namespace

extern "C" const char* QZwDbGetDefDbName(void) {
    static const std::string name = [] {
        const char* env = getenv("QZWDB_NAME");
        return std::string(validDbName(env) ? env : "default");
    }();
    return name.c_str();
}

extern "C" const char* _QZwDbGetDefDbName(void) { return QZwDbGetDefDbName(); }

extern "C" const char* _QZwDbBuildDbPath(const char* name, const char* component) {
    thread_local std::string path;
    if (!name || !*name) name = QZwDbGetDefDbName();
    if (!validDbName(name)) {
        _QZwError = QZW_ERR_BAD_ARGUMENT;
        errno = EINVAL;
        return nullptr;
    }
    if (component && (strstr(component, "..") || component[0] == '/')) {
        _QZwError = QZW_ERR_BAD_ARGUMENT;
        errno = EINVAL;
        return nullptr;
    }
    path = databasesRoot() + "/" + name;
    if (component && *component) path += "/" + std::string(component);
    return path.c_str();
}

extern "C" int QZwDbMakeDbDir(const char* name) {
    Call call;
    if (!name || !*name) name = QZwDbGetDefDbName();
    if (!validDbName(name)) {
        errno = EINVAL;
        return fail(QZW_ERR_BAD_ARGUMENT);
    }
    std::string root = databasesRoot();
    if (!makeGroupDir(root)) return fail(QZW_ERR_UNREACHABLE);
    auto conn = openDatabase(root + "/" + name, true);
    return conn ? 0 : -1;
}

extern "C" int _QZwDbMakeDbDir(const char* name) { return QZwDbMakeDbDir(name); }

extern "C" int QZwDbMakeDbAt(const char* directory) {
    Call call;
    if (!directory || !*directory) {
        errno = EINVAL;
        return fail(QZW_ERR_BAD_ARGUMENT);
    }
    auto conn = openDatabase(directory, true);
    return conn ? 0 : -1;
}

extern "C" int QZwDbInitAt(const char* directory) {
    Call call;
    if (!directory || !*directory) return fail(QZW_ERR_BAD_ARGUMENT);
    return openLive(directory);
}

extern "C" int QZwDbInit(void) {
    Call call;
    return openLive(databasesRoot() + "/" + QZwDbGetDefDbName());
}

extern "C" int _QZwDbInit(void) { return QZwDbInit(); }

// QZwDone (the client's) ends the map session first, then comes here.
extern "C" void _QZwDbDone(void) {
    Call call;
    State& s = state();
    retireConnections();
    s.dir.clear();
    s.lost = false;
}


extern "C" int QZwDbOnShutdown(QZwDbShutdownProc proc, void* clientData) {
    Call call;
    State& s = state();
    if (!proc || s.onShutdown.size() >= 16) return fail(QZW_ERR_BAD_ARGUMENT);
    s.onShutdown.emplace_back(proc, clientData);
    return 0;
}
