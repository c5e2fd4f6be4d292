// SQLite: WAL so that readers see the last commit while a writer works, a
// busy time-out so that a second writer waits, and BEGIN IMMEDIATE for a
// transaction that starts by writing so it holds the write lock from its
// first statement on.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "backend.h"
#include "interrupt.h"
#include "qdl.h"

namespace qdl {

namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyStepMs = 10;
constexpr size_t kCachedStatements = 64;

bool parseError(const char* message) {
    return std::strstr(message, "syntax error") || std::strstr(message, "incomplete input") ||
           std::strstr(message, "unrecognized token");
}

// The database file on a descriptor of our own, before SQLite opens it by
// name: made exclusively when missing, never through a link, and a regular
// file with one name (a second name could make root write any file of the
// system). SQLite's own open refuses a link anywhere on the path.
//
// An existing file is held as a path only: closing any other descriptor of
// a file drops every lock the process holds on it, and another connection
// of this process may be holding the database's locks (SQLite guards its
// own descriptors against that, not ours). A file made here has no
// connection yet.
int holdFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0660);
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        close(fd);
        errno = S_ISLNK(st.st_mode) ? ELOOP : EPERM;
        return -1;
    }
    return fd;
}

// SQLite opened the file held on fd, not one put in its place since.
bool sameFile(int fd, const std::string& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

class SqliteBackend : public Backend {
public:
    SqliteBackend(const std::string& instance, const std::string& path) : instance_(instance) {
        int held = holdFile(path);
        if (held < 0)
            throw QDL::ExQDLConnectFail("cannot open " + path + ": " + std::strerror(errno), instance_, SQLITE_CANTOPEN);
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
        if (rc == SQLITE_OK && !sameFile(held, path)) rc = SQLITE_CANTOPEN;
        close(held);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            rc = db_ ? sqlite3_extended_errcode(db_) : rc;
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw QDL::ExQDLConnectFail("cannot open " + path + ": " + msg, instance_, rc);
        }
        sqlite3_extended_result_codes(db_, 1);
        // A second writer waits for the lock, in short steps so that an
        // interrupt ends the wait (SQLite's own time-out sleeps it out).
        sqlite3_busy_handler(
            db_,
            [](void*, int tries) -> int {
                if (interrupted() || tries * kBusyStepMs >= kBusyTimeoutMs) return 0;
                sqlite3_sleep(kBusyStepMs);
                return 1;
            },
            nullptr);
        // Reading the mode also proves the file is a database.
        std::string mode;
        char* err = nullptr;
        rc = sqlite3_exec(
            db_, "PRAGMA journal_mode=WAL",
            [](void* out, int, char** values, char**) {
                if (values[0]) *static_cast<std::string*>(out) = values[0];
                return 0;
            },
            &mode, &err);
        if (rc != SQLITE_OK || mode != "wal") {
            std::string msg = err ? err : "the database does not take WAL mode (" + mode + ")";
            sqlite3_free(err);
            long code = rc != SQLITE_OK ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw QDL::ExQDLConnectFail(path + ": " + msg, instance_, code);
        }
        // Last, so that no handle a failed open closed is left in reach.
        slot_ = registerSqlite(db_);
    }

    ~SqliteBackend() override {
        clearCache();
        unregister(slot_);
        if (db_) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
        }
    }

    std::string placeholder(size_t n) const override { return "?" + std::to_string(n); }

    uint64_t run(const char* op, bool writes, const std::string& sql, const std::vector<Value>& values,
             const RowSink* sink) override {
        if (failed_ && !sqlite3_get_autocommit(db_))
            throw QDL::ExQDLRDBMSCallFailed("a statement of this transaction failed: roll it back", op, SQLITE_ABORT, sql);
        begin(op, writes);
        sqlite3_stmt* st = prepare(op, sql);
        Reset guard{st};
        int rc;
        for (size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            int idx = int(i + 1);
            switch (v.type) {
                case Value::Null: rc = sqlite3_bind_null(st, idx); break;
                case Value::Integer: rc = sqlite3_bind_int64(st, idx, v.integer); break;
                case Value::Real: rc = sqlite3_bind_double(st, idx, v.real); break;
                case Value::Text:
                    rc = sqlite3_bind_text(st, idx, v.text.data(), int(v.text.size()), SQLITE_STATIC);
                    break;
            }
            if (rc != SQLITE_OK) fail(op, sql);
        }
        std::vector<Cell> row;
        for (;;) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(op, sql);
            if (!sink) continue;
            int n = sqlite3_column_count(st);
            row.assign(size_t(n), Cell());
            for (int c = 0; c < n; ++c) {
                Cell& cell = row[size_t(c)];
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_NULL: cell.type = Value::Null; break;
                    case SQLITE_INTEGER:
                        cell.type = Value::Integer;
                        cell.integer = sqlite3_column_int64(st, c);
                        break;
                    case SQLITE_FLOAT:
                        cell.type = Value::Real;
                        cell.real = sqlite3_column_double(st, c);
                        break;
                    default: {
                        cell.type = Value::Text;
                        const unsigned char* p = sqlite3_column_text(st, c);
                        int len = sqlite3_column_bytes(st, c);
                        if (p) {
                            cell.text = reinterpret_cast<const char*>(p);
                            cell.length = size_t(len);
                        }
                    }
                }
            }
            (*sink)(row);
        }
        return sink ? 0 : uint64_t(sqlite3_changes64(db_));
    }

    void commit(const char* op) override { end(op, "COMMIT"); }
    void rollback(const char* op) override { end(op, "ROLLBACK"); }

    long mismatchCode() const override { return SQLITE_MISMATCH; }
    const char* mismatchState() const override { return ""; }

private:
    // A cached statement goes back to its start, unbound, after each use.
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    };

    // The same few statements run for every row of a conversion: keep them
    // prepared. Conditions make the texts vary, so the cache is bounded.
    sqlite3_stmt* prepare(const char* op, const std::string& sql) {
        // A load runs one statement row after row: no hashing for it.
        if (last_ && sql == lastSql_) return last_;
        auto it = cache_.find(sql);
        if (it != cache_.end()) return remember(sql, it->second);
        const char* tail = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st, &tail) != SQLITE_OK) fail(op, sql);
        if (!st) throw QDL::ExQDLSQLParseFailed("empty statement", op, SQLITE_ERROR, sql, 0);
        for (const char* t = tail; t && *t; ++t) {
            if (*t != ' ' && *t != '\t' && *t != '\n' && *t != '\r' && *t != ';') {
                sqlite3_finalize(st);
                throw QDL::ExQDLSQLParseFailed("more than one statement", op, SQLITE_ERROR, sql,
                                               long(t - sql.c_str()));
            }
        }
        if (cache_.size() >= kCachedStatements) clearCache();
        cache_.emplace(sql, st);
        return remember(sql, st);
    }

    sqlite3_stmt* remember(const std::string& sql, sqlite3_stmt* st) {
        lastSql_ = sql;
        last_ = st;
        return st;
    }

    void clearCache() {
        for (auto& e : cache_) sqlite3_finalize(e.second);
        cache_.clear();
        last_ = nullptr;
        lastSql_.clear();
    }

    void begin(const char* op, bool writes) {
        if (!sqlite3_get_autocommit(db_)) return;
        const char* sql = writes ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(op, sql);
    }

    // As on PostgreSQL, a transaction in which a statement failed cannot be
    // committed: its COMMIT rolls back and says so.
    void end(const char* op, const char* sql) {
        bool failed = failed_;
        failed_ = false;
        if (sqlite3_get_autocommit(db_)) return;  // none open (or SQLite ended it after an error)
        if (failed && std::strcmp(sql, "COMMIT") == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw QDL::ExQDLRDBMSCallFailed("a statement of this transaction failed; it was rolled back", op,
                                            SQLITE_ABORT, sql);
        }
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(op, sql);
    }

    [[noreturn]] void fail(const char* op, const std::string& sql) {
        failed_ = !sqlite3_get_autocommit(db_);
        const char* msg = sqlite3_errmsg(db_);
        int code = sqlite3_extended_errcode(db_);
        if ((code & 0xff) == SQLITE_ERROR && parseError(msg))
            throw QDL::ExQDLSQLParseFailed(msg, op, code, sql, sqlite3_error_offset(db_));
        throw QDL::ExQDLRDBMSCallFailed(msg, op, code, sql);
    }

    std::string instance_;
    sqlite3* db_ = nullptr;
    int slot_ = 0;  // in the interrupt registry
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
    sqlite3_stmt* last_ = nullptr;  // the statement prepare gave last, still in cache_
    std::string lastSql_;
    bool failed_ = false;  // a statement of the open transaction failed
};

}  // namespace

std::unique_ptr<Backend> openSqlite(const std::string& instance, const std::string& path) {
    return std::make_unique<SqliteBackend>(instance, path);
}

}  // namespace qdl
