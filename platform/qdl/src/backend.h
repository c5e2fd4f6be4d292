// What the interface's calls need of a database engine: run one statement
// with bound values inside the connection's transaction, commit, roll back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qdl {

// A bound value. Texts of date-time values are already ISO.
struct Value {
    enum Type { Null, Integer, Real, Text } type = Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;
};

// A value read back: its engine's own type where the engine tells it
// (SQLite), else text (PostgreSQL). A text points into the engine's row,
// valid during the sink's call, with a terminator at text[length].
struct Cell {
    Value::Type type = Value::Null;
    int64_t integer = 0;
    double real = 0;
    const char* text = "";
    size_t length = 0;
};

using RowSink = std::function<void(const std::vector<Cell>& row)>;

class Backend {
public:
    virtual ~Backend() = default;

    // The marker of the n-th bound value (1-based) in statement text.
    virtual std::string placeholder(size_t n) const = 0;

    // Runs one statement, first beginning a transaction when none is open
    // (one that takes the write lock at once when `writes`). Rows, if any, go
    // to sink. Returns the rows the statement inserted, changed or deleted.
    // Raises the framework's exceptions; `op` names the call.
    virtual uint64_t run(const char* op, bool writes, const std::string& sql, const std::vector<Value>& values,
                     const RowSink* sink) = 0;

    // An insert that may be sent ahead of its result: its failure is raised
    // by this call, a later statement or the end of the transaction (which
    // then rolls back), never lost. `target` is its table and column list,
    // "table (a, b)" (empty for a row of defaults), for an engine that loads
    // such rows in bulk.
    virtual void batch(const char* op, const std::string& sql, const std::string& target,
                       const std::vector<Value>& values) {
        (void)target;
        run(op, true, sql, values, nullptr);
    }
    // Reads what batch sent ahead, raising its failure.
    virtual void flush(const char* op) { (void)op; }

    // End the open transaction; nothing when none is open.
    virtual void commit(const char* op) = 0;
    virtual void rollback(const char* op) = 0;

    // The retcode of a value that is not of the wanted kind, and the SQLSTATE
    // text for it ("" on SQLite).
    virtual long mismatchCode() const = 0;
    virtual const char* mismatchState() const = 0;
};

std::unique_ptr<Backend> openSqlite(const std::string& instance, const std::string& path);
std::unique_ptr<Backend> openPostgres(const std::string& instance, const std::string& conninfo);

}  // namespace qdl
