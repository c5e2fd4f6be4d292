// libqdl: the relational interface of the station, with the small run time
// around it (start-up calls, instance directory, sequences, allocator and
// exception frames). One library over two engines: SQLite (the default) and
// PostgreSQL through libpq.
//
// Instances. dir_lookup_instance("QDL", name) finds <name> in
// /usr/QZ/conf/qdl.conf (root, group qz, 0640; one instance a line, blank
// lines and lines starting with '#' ignored):
//
//     <name> sqlite:<absolute path of the database file>
//     <name> postgresql:<libpq conninfo, the rest of the line>
//
// Credentials never come from dbconf.dat: PostgreSQL authenticates the way
// libpq does (peer, ~/.pgpass, or a password in the conninfo of this 0640
// file).
//
// Handles. Instances and connections are small non-zero integers (0 is
// "none"); they fit the 32-bit handle words of the topology handle.
//
// Transactions. A connection has no autocommit: its transaction begins with
// the first statement after connect, commit or rollback, and ends only at
// QDL_commit or QDL_rollback (QDL_release rolls an open one back). Both
// engines run it as a snapshot: a reader sees only rows committed before its
// first statement. On SQLite (WAL, busy time-out) a transaction whose first
// statement writes takes the write lock at once (BEGIN IMMEDIATE), so a
// second writer waits for the first to end and then goes on, or fails after
// the time-out with RDBMSCallFailed (retcode SQLITE_BUSY, 5). A transaction
// whose first statement reads and that writes later takes the lock only at
// that write; if another connection committed in between, that write fails
// with retcode SQLITE_BUSY_SNAPSHOT (517): roll back. PostgreSQL runs
// REPEATABLE READ, where the same race fails with SQLSTATE 40001.
//
// Statements. Table and column names are identifiers written into the SQL
// unquoted (letters, digits, '_', and one '.' for a schema), so they fold
// alike on both engines, except a retrieved column's name with a '.', which
// is quoted; every value is a bound parameter, also in conditions given with
// their values (the *_bound calls). Condition texts
// are the caller's own SQL, appended after WHERE as given: never build one
// from outside input. An UPDATE or DELETE that matches no row succeeds; a
// missing table raises RDBMSCallFailed.
//
// Dates. Values of kind QDL_KIND_DATETIME travel as the 19-character local
// time text "YYYY.MM.DD HH:MM:SS" and are stored as ISO "YYYY-MM-DD HH:MM:SS"
// (a TIMESTAMP column on PostgreSQL, text on SQLite). A request whose date
// text is not a valid date, and a stored value that is not one, raise
// RDBMSCallFailed (SQLite: SQLITE_MISMATCH, 20; PostgreSQL: SQLSTATE 22007).
//
// Failures. Every failure is a framework exception: in C++ a C++ exception of
// the classes at the end of this header, whose typeName() is the framework's
// type name. C callers (and C++ callers that prefer it) open an exception
// frame with eh_push_try: while the innermost frame of the thread is open and
// holds no exception, a failing call of this library stores its exception in
// the frame and returns (0 or nothing) instead of throwing.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t QDL_Instance;    // 0: none
typedef uint32_t QDL_Connection;  // 0: none

// ---------------------------------------------------------------- run time

// The type repositories handed to wqx_init as a list ended by
// &type_repository_null.
typedef struct wqx_TypeRepository {
    const char* name;
} wqx_TypeRepository;
extern const wqx_TypeRepository qdl_type_repository;
extern const wqx_TypeRepository KVR_type_repository;
extern const wqx_TypeRepository type_repository_null;

// The environment record of the run time; callers zero it before use.
typedef struct wqx_Environment {
    int32_t words[5];
} wqx_Environment;

// Start-up, in this order; each may be called again. wqx_init's result is a
// process-wide record the caller need not use. Nothing here needs a running
// service.
wqx_Environment* wqx_init(const wqx_TypeRepository* const* repositories);
int wqx_client_init(void);
int wep_init(void);

// The instance of kind "QDL" named `name` in qdl.conf, or 0 when the file
// names no such instance (or the kind is not "QDL"). The same name gives the
// same instance for the life of the process. Raises a system exception whose
// type name contains "OBJ_ADAPTER" when qdl.conf cannot be read or is unsafe
// (writable by others, a link).
QDL_Instance dir_lookup_instance(const char* kind, const char* name);

// The instance's type name: "QDL_objects::QDL_SQLite" or
// "QDL_objects::QDL_PostgreSQL" (static text). env may be null; flags is not
// looked at (callers pass 8). Raises CLIUsage for an unknown instance.
const char* t_SysAdmin_Instance_get_type_name(QDL_Instance instance, wqx_Environment* env, int32_t flags);

// ---------------------------------------------------------------- sequences

// A growable list of equal-sized entries, copied in by seq_add. Zero it or
// seq_init it before use; seq_free_buffer gives its storage back and leaves
// it empty. Entries of sequences that QDL_retrieve_rows filled are read-only.
typedef struct QDL_Sequence {
    unsigned char* buffer;
    size_t length;       // number of entries
    size_t capacity;     // bytes allocated
    size_t elementSize;  // set by the first seq_add
} QDL_Sequence;

void seq_init(QDL_Sequence* seq);
// Appends a copy of the entry of `size` bytes. All entries of a sequence have
// one size; another size is a programming error and aborts.
void seq_add(QDL_Sequence* seq, const void* entry, size_t size);
uint32_t seq_len(const QDL_Sequence* seq);
// The entry at `index`, or null when out of range or `size` is not the
// entries' size.
void* seq_get(const QDL_Sequence* seq, uint32_t index, size_t size);
void seq_free_buffer(QDL_Sequence* seq);

// Gives back a block the library allocated (retrieved names and texts).
// Null does nothing.
void mg_free(const void* block);

// ---------------------------------------------------------------- entries

enum {
    QDL_KIND_INTEGER = 0,   // value.integer
    QDL_KIND_TEXT = 1,      // value.text
    QDL_KIND_FLOAT = 2,     // value.real (single precision)
    QDL_KIND_DATETIME = 3,  // value.text, "YYYY.MM.DD HH:MM:SS"
};

// One column of a request or of a retrieved row.
typedef struct QDL_Column {
    const char* name;
    int32_t kind;  // QDL_KIND_*
    union {
        int32_t integer;
        float real;
        const char* text;
    } value;
    int32_t reserved;  // requests leave it 0
    int32_t null;      // non-zero: SQL NULL (the value is not looked at)
} QDL_Column;

// One table (or view) with its columns.
typedef struct QDL_Row {
    const char* table;
    QDL_Sequence columns;  // of QDL_Column
    uint32_t ncolumns;     // must equal seq_len(&columns)
} QDL_Row;

// ---------------------------------------------------------------- calls

// Opens a connection to the instance's database. SQLite: the file is created
// when missing (not its directory), put in WAL mode, busy time-out 10 s.
// Raises ConnectFail (first detail: the instance name; retcode: the SQLite
// code, or the SQLSTATE as below, 0 when the server gave none).
QDL_Connection QDL_connect(QDL_Instance instance);

// Rolls back an open transaction and closes the connection.
void QDL_release(QDL_Instance instance, QDL_Connection connection);

// End the current transaction; without one they do nothing.
void QDL_commit(QDL_Instance instance, QDL_Connection connection);
void QDL_rollback(QDL_Instance instance, QDL_Connection connection);

// Safe in a signal handler: cancels what every open connection of the
// process is running, and ends every wait for another's lock, so that a tool
// that took an interrupt ends at once instead of waiting out a lock. The call
// that was interrupted raises its engine's failure; later calls run as usual.
void QDL_interrupt_all(void);

// One INSERT per row entry of `rows` (of QDL_Row), in order; nrows must equal
// seq_len(rows). The caller keeps and frees its sequences.
void QDL_insert_rows(QDL_Instance instance, QDL_Connection connection, const QDL_Sequence* rows,
                     uint32_t nrows);

// Batched inserts (off after connect): QDL_insert_rows of the connection may
// send its rows ahead of their results (PostgreSQL: the rows of one table
// and column list go out as one COPY, ended by any other call, so their
// target must be a table, not a view; SQLite runs each at once, its
// statement prepared once). A failed row then fails that
// call, a later call or the commit, which rolls the transaction back: for a
// caller that commits a whole load at once. Switching it off reads what is
// outstanding and raises its failure.
void QDL_batch_inserts(QDL_Instance instance, QDL_Connection connection, int on);

// UPDATE table SET <columns> [WHERE condition]; null or blank condition:
// every row.
void QDL_update_rows(QDL_Instance instance, QDL_Connection connection, const char* table,
                     const QDL_Sequence* columns, uint32_t ncolumns, const char* condition);

// DELETE FROM table [WHERE condition].
void QDL_delete_rows(QDL_Instance instance, QDL_Connection connection, const char* table,
                     const char* condition);

// The same three calls with bound values: `values` (of QDL_Column: kind,
// value and null flag; the name is not looked at) are bound in order to the
// condition's "?" marks outside quoted texts; their numbers must match (else
// CLIUsage). A null `values` takes the condition as the plain calls do. The
// update and the delete tell how many rows they changed or removed
// (*changed, *deleted; may be null).
void QDL_update_rows_bound(QDL_Instance instance, QDL_Connection connection, const char* table,
                           const QDL_Sequence* columns, uint32_t ncolumns, const char* condition,
                           const QDL_Sequence* values, uint32_t* changed);
void QDL_delete_rows_bound(QDL_Instance instance, QDL_Connection connection, const char* table,
                           const char* condition, const QDL_Sequence* values, uint32_t* deleted);

// `rows` holds one row entry naming the table or view and the wanted columns
// (name and kind). SELECT <columns> FROM table [WHERE condition]; a column
// name holding a "." is asked for as one quoted identifier (the parents'
// views of the topology store name their columns "s.objid", ...); the
// condition may end in an ORDER BY clause. On success the request is consumed
// (its column sequence released) and `rows` holds one row entry per result
// row: the table name and each column's name (allocated: mg_free), kind,
// value and null flag. Texts of kind 1 are allocated (mg_free); date-time
// texts of kind 3 live in the row's column storage and go with its
// seq_free_buffer. *rowCount (may be null) gets the number of rows. On an
// exception `rows` is left as the caller built it.
void QDL_retrieve_rows(QDL_Instance instance, QDL_Connection connection, QDL_Sequence* rows,
                       const char* condition, int* rowCount);
void QDL_retrieve_rows_bound(QDL_Instance instance, QDL_Connection connection, QDL_Sequence* rows,
                             const char* condition, const QDL_Sequence* values, int* rowCount);

// Runs one SELECT of the caller's own (never outside input) and hands each
// result row to `each` as the engine gives it, so that a large result is
// never held whole: its columns in order, named and of the kinds `wanted`
// gives (a NULL with the null flag). What the columns point at is valid
// during that call only. A non-zero return from `each` passes over the
// rows left; `each` never throws. *rowCount (may be null) gets the rows
// handed over. Raises as QDL_retrieve_rows does.
typedef int (*QDL_RowEach)(void* context, const QDL_Column* columns, uint32_t ncolumns);
void QDL_select_each(QDL_Instance instance, QDL_Connection connection, const char* sql, const QDL_Column* wanted,
                     uint32_t nwanted, QDL_RowEach each, void* context, int* rowCount);

// Runs one SQL statement of the caller's own (DDL, DROP ...) inside the
// current transaction; result rows are discarded. Never pass outside input.
void QDL_execute_sql(QDL_Instance instance, QDL_Connection connection, const char* sql);

// ---------------------------------------------------------------- exceptions

// What a framework exception carries. Texts may be null; they stay valid
// while the exception lives (in C: until its frame is popped).
typedef struct QDL_ExceptionRecord {
    const char* name;            // the full type name (as eh_current_type)
    const char* catalog;         // "qdl"
    int32_t key;                 // message number in the catalog
    const char* defaultMessage;  // the database's or the library's own text
    int64_t timeStamp;           // seconds since the epoch when raised
    const char* detail;          // ConnectFail: the instance name; others: the call's name
    long errnoDetail;            // CLIFail: its error number
    long retcode;                // SQLite result code, or the SQLSTATE as QDL_sqlstate_code
    const char* sqlText;         // the statement (RDBMSCallFailed, SQLParseFailed)
    const char* offset;          // SQLParseFailed: where in sqlText, as decimal text (SQLite: bytes; PostgreSQL: characters)
    char sqlState[6];            // PostgreSQL's SQLSTATE; empty on SQLite
} QDL_ExceptionRecord;

// The full type names, as eh_current_type and the record's name give them.
#define QDL_EX_ROOT "Exception"
#define QDL_EX_ERROR "Exception:UserException:SysAdminException::ExException:QDL::ExQDLError"
#define QDL_EX_CONNECT_FAIL QDL_EX_ERROR ":QDL::ExQDLConnectFail"
#define QDL_EX_RDBMS_CALL_FAILED QDL_EX_ERROR ":QDL::ExQDLRDBMSCallFailed"
#define QDL_EX_SQL_PARSE_FAILED QDL_EX_RDBMS_CALL_FAILED ":QDL::ExQDLSQLParseFailed"
#define QDL_EX_CLI_FAIL QDL_EX_ERROR ":QDL::ExQDLCLIFail"
#define QDL_EX_CLI_USAGE QDL_EX_ERROR ":QDL::ExQDLCLIUsage"
#define QDL_EX_OBJ_ADAPTER "Exception:SystemException:OBJ_ADAPTER"

// A PostgreSQL SQLSTATE (five characters 0-9, A-Z) as the retcode number:
// read in base 36, so "42P01" and "23505" each have one code. Returns 0 for
// a text that is not a SQLSTATE.
long QDL_sqlstate_code(const char* sqlstate);

// Exception frames. eh_push_try opens a frame on this thread and returns its
// number. Calls made while it is the innermost open frame store a failure in
// it instead of throwing. eh_raised tells whether the frame holds one;
// eh_catch(frame, type) whether it holds one of `type` or a type derived
// from it ("Exception" takes every framework exception), and marks it
// handled; eh_current gives its record; eh_current_type the type name of the
// innermost frame's exception (null when none). eh_again passes the frame's
// exception to the next outer frame, or throws it as a C++ exception when
// there is none. eh_pop_try closes the frame (and drops any left open inside
// it, with what they hold); an exception the frame still holds that no
// eh_catch took is passed on as by eh_again, so none is lost.
//
//     int f = eh_push_try();
//     QDL_commit(inst, conn);
//     if (eh_catch(f, "Exception")) report(eh_current(f));
//     eh_pop_try(f);
int eh_push_try(void);
int eh_raised(int frame);
int eh_catch(int frame, const char* typeName);
const QDL_ExceptionRecord* eh_current(int frame);
const char* eh_current_type(void);
void eh_again(int frame);
void eh_pop_try(int frame);

#ifdef __cplusplus
}  // extern "C"

#include <exception>
#include <string>

#define QDL_EXCEPTION_COPYABLE(Class)                            \
    Class* clone() const override { return new Class(*this); } \
    [[noreturn]] void raise() const override { throw *this; }

namespace wqx {

// The root of the framework's exceptions ("Exception").
class Exception : public std::exception {
public:
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    // The full type name, e.g. QDL_EX_RDBMS_CALL_FAILED.
    const char* typeName() const { return record_.name; }
    // Whether this exception is of `type` or a type derived from it.
    bool isA(const char* type) const;
    const QDL_ExceptionRecord& record() const { return record_; }
    const char* what() const noexcept override;

    // A copy of the same class, and a throw of this object as its own class:
    // what lets an exception frame keep an exception and raise it again.
    virtual Exception* clone() const = 0;
    [[noreturn]] virtual void raise() const = 0;

protected:
    Exception(const char* typeName, int32_t key, std::string message, std::string detail, long retcode,
              std::string sqlText = std::string(), std::string offset = std::string(), const char* sqlState = "");
    void setErrnoDetail(long number) { record_.errnoDetail = number; }

private:
    void point();
    std::string message_, detail_, sqlText_, offset_, what_;
    QDL_ExceptionRecord record_;
};

class SystemException : public Exception {
protected:
    using Exception::Exception;
};

// The instance directory could not be read.
class OBJ_ADAPTER : public SystemException {
public:
    QDL_EXCEPTION_COPYABLE(OBJ_ADAPTER)
    explicit OBJ_ADAPTER(std::string message);
};

}  // namespace wqx

namespace QDL {

class ExQDLError : public wqx::Exception {
protected:
    using wqx::Exception::Exception;
};

class ExQDLConnectFail : public ExQDLError {
public:
    QDL_EXCEPTION_COPYABLE(ExQDLConnectFail)
    ExQDLConnectFail(std::string message, std::string database, long retcode, const char* sqlState = "");
};

class ExQDLRDBMSCallFailed : public ExQDLError {
public:
    QDL_EXCEPTION_COPYABLE(ExQDLRDBMSCallFailed)
    ExQDLRDBMSCallFailed(std::string message, std::string operation, long retcode, std::string sqlText,
                         const char* sqlState = "");

protected:
    using ExQDLError::ExQDLError;
};

class ExQDLSQLParseFailed : public ExQDLRDBMSCallFailed {
public:
    QDL_EXCEPTION_COPYABLE(ExQDLSQLParseFailed)
    ExQDLSQLParseFailed(std::string message, std::string operation, long retcode, std::string sqlText,
                        long offset, const char* sqlState = "");
};

class ExQDLCLIFail : public ExQDLError {
public:
    QDL_EXCEPTION_COPYABLE(ExQDLCLIFail)
    ExQDLCLIFail(std::string message, long errnoDetail);
};

// A call used wrongly: an unknown handle, a bad identifier or entry.
class ExQDLCLIUsage : public ExQDLError {
public:
    QDL_EXCEPTION_COPYABLE(ExQDLCLIUsage)
    ExQDLCLIUsage(std::string message, std::string operation);
};

}  // namespace QDL

#endif  // __cplusplus
