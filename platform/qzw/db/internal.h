// What the object-database call families share: the process's connections
// (live database and open snapshots), prepared statements, transactions,
// error reporting and the field definitions.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "memo.h"
#include "qzsafesqlite.h"
#include "qzwdb.h"
#include "rows.h"

namespace qzwdb {

// One SQLite connection with its cache of prepared statements.
class Conn {
public:
    Conn(sqlite3* db, bool readOnly) : db_(db), readOnly_(readOnly) {}
    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    sqlite3* db() const { return db_; }
    bool readOnly() const { return readOnly_; }
    // A prepared statement for the text, kept for the life of the
    // connection; null (error set) when it cannot be prepared.
    sqlite3_stmt* prepare(const std::string& sql);
    // The same for a text that lives as long as the program (a literal): found
    // again by its address, without reading the text.
    sqlite3_stmt* prepare(const char* literal);
    // What this connection remembers between calls, and the generation of
    // it that the write transaction in progress began at (0: none).
    Memo memo;
    uint64_t txnGen = 0;
    // The objects found during the open batch: its write lock keeps others
    // from removing them, so only its own removals and rollbacks undo that.
    std::unordered_set<QZwObjectId> batchObjects;
    // A read transaction that the look-ups of a span of reads share
    // (QZwDbBeginReads): begun at their first call, it reads the database as
    // the first statement found it. readGen is the generation of the memory
    // when it began, readSinceMs when.
    bool readHeld = false;
    uint64_t readGen = 0;
    int64_t readSinceMs = 0;
    // This connection changes fields: what it remembered of them may no
    // longer hold, even before the change commits.
    void forgetFields() { memo.forget(); }

    // Gives up the handle without closing it (a connection inherited over
    // fork belongs to the parent's locks and maps).
    void abandon() {
        db_ = nullptr;
        stmts_.clear();
        literals_.clear();
    }

private:
    sqlite3_stmt* make(const char* sql);

    sqlite3* db_;
    bool readOnly_;
    std::unordered_map<std::string, sqlite3_stmt*> stmts_;
    std::unordered_map<const char*, sqlite3_stmt*> literals_;
};

// A statement in use: bound, stepped and reset when it goes out of scope, so
// a cached statement never holds a read transaction open between calls.
class Stmt {
public:
    Stmt(Conn& c, const std::string& sql) : s_(c.prepare(sql)) {}
    Stmt(Conn& c, const char* literal) : s_(c.prepare(literal)) {}
    ~Stmt() {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return s_ != nullptr; }
    Stmt& bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); return *this; }
    Stmt& bind(int i, const char* text) {
        if (text) sqlite3_bind_text(s_, i, text, -1, SQLITE_TRANSIENT);
        else sqlite3_bind_null(s_, i);
        return *this;
    }
    Stmt& bind(int i, const char* text, size_t len) {
        sqlite3_bind_text(s_, i, text, static_cast<int>(len), SQLITE_TRANSIENT);
        return *this;
    }
    // A text that stays in place until the statement is done with (it is
    // reset and its bindings cleared when the Stmt goes).
    Stmt& bindStatic(int i, const char* text, size_t len) {
        sqlite3_bind_text(s_, i, text, static_cast<int>(len), SQLITE_STATIC);
        return *this;
    }
    Stmt& bindNull(int i) { sqlite3_bind_null(s_, i); return *this; }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(s_); }
    void reset() { sqlite3_reset(s_); }
    int64_t colInt(int i) const { return sqlite3_column_int64(s_, i); }
    bool colNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
    const char* colText(int i) const {
        return reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    }

private:
    sqlite3_stmt* s_;
};

// A write transaction (BEGIN IMMEDIATE, so a writer waits for the lock at the
// start instead of failing when it would upgrade). Rolled back unless
// committed. Inside a batch (QZwDbBeginBatch) it is a savepoint of the
// batch's transaction: a failed call still leaves nothing of itself, and
// only the batch's end commits. A call that changes the database with one
// statement (oneWrite) needs no savepoint there: the statement is whole or
// nothing by itself.
class Txn {
public:
    explicit Txn(Conn& c, bool write = true, bool oneWrite = false);
    ~Txn();
    bool ok() const { return ok_; }
    bool commit();   // false with the error set

private:
    Conn& c_;
    bool write_;
    bool nested_;
    bool bare_;   // nested without a savepoint of its own
    bool ok_;
    bool done_;
};

// Whether a transaction (a batch's) is open on the connection.
inline bool inTransaction(Conn& c) { return !sqlite3_get_autocommit(c.db()); }

// ---- the process's state -----------------------------------------------------------

struct State {
    std::recursive_mutex mu;
    std::unique_ptr<Conn> live;
    std::string dir;               // directory of the live database
    pid_t pid = 0;                 // the process that opened it
    unsigned forkGen = 0;          // the fork generation it was opened in
    int64_t movedCheckedMs = 0;    // when reads last checked that it is still there
    bool lost = false;             // it went away under us
    std::map<QZwDatabaseVersion, std::unique_ptr<Conn>> snaps;
    std::vector<std::pair<QZwDbShutdownProc, void*>> onShutdown;
    std::vector<std::unique_ptr<Conn>> abandoned;   // inherited over fork
    // Connections dropped during a call: statements of the running call may
    // still point into them, so they are closed when the next outermost call
    // starts.
    std::vector<std::unique_ptr<Conn>> retired;
    int depth = 0;
    // The open batch: its connection and how many begins it has had.
    Conn* batchConn = nullptr;
    int batchDepth = 0;
    // How many begins the open span of reads has had.
    int readsDepth = 0;
};
State& state();
// Drops the live connection and the snapshots (into retired, or abandoned
// when they were inherited over fork).
void retireConnections();

// Every public call starts with one: it takes the lock and clears _QZwError.
class Call {
public:
    Call();
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    std::lock_guard<std::recursive_mutex> lock_;
};

// The connection for a version, or null with the error set (23 before
// QZwDbInit, 24 when the database went away, 71 for an unknown snapshot).
// Whether the live database was removed or replaced is checked on every
// strict call (writes) and at most every few hundred milliseconds otherwise:
// a read of a replaced file still reads what was committed.
Conn* connFor(QZwDatabaseVersion v, bool strict = false);
// The same for writing: version 0 only (73 otherwise).
Conn* writeConn(QZwDatabaseVersion v);

// The span of reads on the live connection: a read call (re)takes the shared
// read transaction, a write call ends it first (reads.cpp).
void holdReads(Conn& c);
void endHeldReads(Conn& c);
int64_t nowMs();

// Sets _QZwError and returns the failure value.
int fail(int code);
template <class T>
T failWith(int code, T value) {
    fail(code);
    return value;
}
// Maps an SQLite result to our code and sets it; storage failures of the live
// database also check whether it went away (and tell the shutdown callbacks).
int sqlFail(Conn& c, int rc);

// Database directory layout.
std::string databasesRoot();          // /usr/QZ/databases
bool validDbName(const char* name);
std::string dbFile(const std::string& dir);                  // <dir>/objects.db
std::string snapshotFile(const std::string& dir, QZwDatabaseVersion v);

// Opens (or with create, makes) the database in dir. Null with the error set.
std::unique_ptr<Conn> openDatabase(const std::string& dir, bool create);
// Creates a file or directory for group use: mode, and group qz when it exists.
void shareWithGroup(int fd);
// A directory for the group (made when absent), reached without following a
// link; false with errno otherwise.
bool makeGroupDir(const std::string& path);

// ---- fields ----------------------------------------------------------------------

// The generation of the connection's memory that a read may use and keep
// under (Memo::generation): outside a transaction the memory's own, inside a
// write transaction the one it began at, inside a span's read transaction the
// one it began at, else 0.
uint64_t memoGeneration(Conn& c);

// False with 62 (or a storage error) set when there is no such field. Both
// are answered from the connection's memory when it holds the field; only
// definitions remembered from committed reads are used in a transaction, and
// a transaction that changes fields forgets them (Conn::forgetFields).
bool loadField(Conn& c, QZwFieldId id, FieldDef& out);
// literal: the name lives as long as the program and is found by its address.
bool loadFieldByName(Conn& c, const char* name, FieldDef& out, bool literal = false);
// False with 80 when the object does not exist.
bool objectExists(Conn& c, QZwObjectId id, bool& exists);
bool requireObject(Conn& c, QZwObjectId id);

// ---- values ----------------------------------------------------------------------

// Reads an object's value: false with 69 when unset (or a storage error).
bool readElements(Conn& c, QZwObjectId obj, const FieldDef& f, std::vector<Element>& out);
// A new one-block value from elements.
QZwFieldValue* makeValue(const FieldDef& f, const std::vector<Element>& elems);
// Checks a caller's value against the field and turns it into elements.
bool valueToElements(Conn& c, const FieldDef& f, const QZwFieldValue* v, std::vector<Element>& out);
// Replaces the object's value inside a transaction (empty: unset). fresh: the
// object was made in this transaction and has no values to replace.
bool writeElements(Conn& c, QZwObjectId obj, const FieldDef& f, const std::vector<Element>& elems,
                   bool fresh = false);
bool unsetValue(Conn& c, QZwObjectId obj, QZwFieldId fid);

// Checks a text against a limit; false with 65 (or 66 when null).
bool checkText(const char* text, size_t max, bool allowEmpty = false);

// Malloc helpers: null with 3 set when memory runs out.
char* dupText(const char* text);
char* dupText(const std::string& text);
void* zalloc(size_t n);
QZwObjectIdList* makeIdList(const std::vector<QZwObjectId>& ids);

}  // namespace qzwdb
