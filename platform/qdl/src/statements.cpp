// The interface's calls: connections behind small numbers, statements built
// from identifiers and bound values, rows handed back in the interface's
// entries.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "backend.h"
#include "directory.h"
#include "frames.h"
#include "qdl.h"
#include "qdldate.h"
#include "qdlmem.h"

namespace qdl {

namespace {

// The statement of the last insert's row shape: a load inserts rows of one
// shape, whose names need checking and whose statement needs making once.
struct InsertShape {
    std::string table;
    std::vector<std::string> columns;
    // sql is empty as long as no shape has been made; target is the table with its column list,
    // such as "t (a, b)", which batch takes beside the statement.
    std::string sql, target;

    // Compares names and their order exactly, so a match means that the names have been through
    // identifier already and the statement can be used as it is. seq_get gives null when the row's
    // sequence is shorter than ncolumns; a longer one still matches, which is why QDL_insert_rows
    // checks the length of a matching row itself.
    bool matches(const QDL_Row& row) const {
        if (sql.empty() || !row.table || std::strcmp(row.table, table.c_str()) != 0 || row.ncolumns != columns.size())
            return false;
        for (uint32_t k = 0; k < row.ncolumns; ++k) {
            auto* c = static_cast<const QDL_Column*>(seq_get(&row.columns, k, sizeof(QDL_Column)));
            if (!c || !c->name || columns[k] != c->name) return false;
        }
        return true;
    }
};

// One open connection. The map holds a shared pointer to it and each running call another, so an
// erase from the map does not destroy it under a call at work.
struct Connection {
    QDL_Instance instance;
    std::unique_ptr<Backend> backend;
    bool batched = false;  // QDL_batch_inserts
    InsertShape lastInsert;
    std::vector<Value> insertValues;  // reused row to row, texts keeping their storage
};

// Guards connections and lastConnection only, and is held just for a look-up or a change: backend
// calls run without it, so a slow statement on one connection does not hold up the others. It is
// not recursive, so find must not be called with it held.
std::mutex lock;
std::map<QDL_Connection, std::shared_ptr<Connection>> connections;
QDL_Connection lastConnection = 0;

std::shared_ptr<Connection> find(QDL_Instance instance, QDL_Connection connection, const char* op) {
    std::lock_guard<std::mutex> g(lock);
    auto it = connections.find(connection);
    if (it == connections.end() || it->second->instance != instance)
        throw QDL::ExQDLCLIUsage("no connection " + std::to_string(connection) + " of instance " +
                                     std::to_string(instance),
                                 op);
    return it->second;
}

// Moves p past one identifier of ASCII letters, digits and underscores that does not start with a
// digit, and leaves it on the first character after. The letters are compared by range, not with
// isalpha, so the locale has no say. More than 63 characters are refused.
bool identifierPart(const char*& p) {
    const char* start = p;
    if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || *p == '_')) return false;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_') ++p;
    return p - start <= 63;
}

// Names go into the statement unquoted: only plain identifiers, with one
// schema qualifier at most.
const char* identifier(const char* name, const char* op, const char* what) {
    const char* p = name;
    // For "s.objid" the first part ends at the dot, ++p steps over it and the second part must
    // reach the terminator; "a.b.c" fails at its second dot and "a." at the empty second part. A
    // null name fails before p is read.
    bool ok = name && identifierPart(p) && (*p == '\0' || (*p == '.' && identifierPart(++p) && *p == '\0'));
    if (!ok) throw QDL::ExQDLCLIUsage(std::string("not a plain identifier as ") + what + ": " + (name ? name : "(null)"), op);
    return name;
}

// Null, empty and white space alone all count as no condition, and the statement then gets no
// WHERE at all: an update or delete covers the whole table.
bool blank(const char* condition) {
    if (!condition) return true;
    for (; *condition; ++condition)
        if (!std::strchr(" \t\r\n", *condition)) return false;
    return true;
}

std::string where(const char* condition) { return blank(condition) ? "" : std::string(" WHERE ") + condition; }

Value bound(const QDL_Column& c, const Backend& backend, const char* op);

// The condition with each "?" mark outside quotes and comments made the
// engine's marker of the next value (numbered after `before` values of the
// statement itself), and those values appended to `out`. The marks and the
// values must match in number.
std::string boundWhere(const char* condition, const QDL_Sequence* values, const Backend& backend, size_t before,
                       std::vector<Value>& out, const char* op) {
    // Without values the condition is the caller's text as it stands.
    if (!values) return where(condition);
    uint32_t n = seq_len(values);
    std::string text;
    uint32_t used = 0;
    if (!blank(condition)) {
        text = " WHERE ";
        for (const char* p = condition; *p; ++p) {
            char ch = *p;
            if (ch == '\'' || ch == '"') {
                // A doubled quote needs no case of its own: 'it''s' is copied as 'it' and then
                // 's', with nothing between them to misread.
                const char* q = std::strchr(p + 1, ch);
                // With no closing quote the rest of the text is copied as it stands, and q on the
                // last character lets the loop's ++p land on the terminator.
                if (!q) q = p + std::strlen(p) - 1;
                text.append(p, size_t(q - p + 1));
                p = q;
            } else if (ch == '?') {
                // With before = 2, as in an update of two columns, the first mark becomes number
                // 3, on SQLite "?3".
                ++used;
                text += backend.placeholder(before + used);
            } else {
                text += ch;
            }
        }
    }
    if (used != n)
        throw QDL::ExQDLCLIUsage("the condition has " + std::to_string(used) + " marks for " + std::to_string(n) +
                                     " values",
                                 op);
    for (uint32_t i = 0; i < n; ++i) {
        auto* c = static_cast<const QDL_Column*>(seq_get(values, i, sizeof(QDL_Column)));
        if (!c) throw QDL::ExQDLCLIUsage("the value sequence does not hold column entries", op);
        // bindInto puts the name into its error texts, where a null could not stand; the copy is
        // changed, not the caller's entry.
        QDL_Column named = *c;
        if (!named.name) named.name = "?";
        out.push_back(bound(named, backend, op));
    }
    return text;
}

// A requested column: a name with a "." (the parents' views give "s.objid")
// is one quoted identifier, not a qualified name.
std::string selected(const char* name) {
    // The quotes can go round the name unescaped because columnsOf has let through only letters,
    // digits, underscores and one dot.
    return std::strchr(name, '.') ? "\"" + std::string(name) + "\"" : std::string(name);
}

// Checks the sequence and each name for the insert, update and retrieve calls, and gives pointers
// into the sequence's own buffer, which hold only until it grows or is freed.
std::vector<const QDL_Column*> columnsOf(const QDL_Sequence* seq, uint32_t count, const char* op) {
    if (!seq || count != seq_len(seq))
        throw QDL::ExQDLCLIUsage("column count " + std::to_string(count) + " does not match the sequence", op);
    std::vector<const QDL_Column*> out;
    for (uint32_t i = 0; i < count; ++i) {
        auto* c = static_cast<const QDL_Column*>(seq_get(seq, i, sizeof(QDL_Column)));
        if (!c) throw QDL::ExQDLCLIUsage("the column sequence does not hold column entries", op);
        identifier(c->name, op, "column name");
        out.push_back(c);
    }
    return out;
}

// The column's value into v (whose text storage is reused).
void bindInto(Value& v, const QDL_Column& c, const Backend& backend, const char* op) {
    // Set first, so that an early return leaves a null and a reused value cannot show what the row
    // before held.
    v.type = Value::Null;
    if (c.null) return;
    switch (c.kind) {
        case QDL_KIND_INTEGER: v.type = Value::Integer; v.integer = c.value.integer; return;
        case QDL_KIND_FLOAT: v.type = Value::Real; v.real = c.value.real; return;
        case QDL_KIND_TEXT:
            if (!c.value.text) return;  // no text is no value
            v.type = Value::Text;
            v.text.assign(c.value.text);
            return;
        case QDL_KIND_DATETIME:
            if (!c.value.text) return;
            v.type = Value::Text;
            // dateToIso writes straight into v.text: "2024.03.05 10:20:30" is bound as "2024-03-05
            // 10:20:30". A text that is no real date is reported under the backend's own mismatch
            // code, with at most 64 characters of it.
            if (!dateToIso(c.value.text, v.text))
                throw QDL::ExQDLRDBMSCallFailed(std::string("not a date-time \"YYYY.MM.DD HH:MM:SS\" for column ") +
                                                    c.name + ": " + std::string(c.value.text).substr(0, 64),
                                                op, backend.mismatchCode(), "", backend.mismatchState());
            return;
        default:
            throw QDL::ExQDLCLIUsage("column " + std::string(c.name) + " has kind " + std::to_string(c.kind), op);
    }
}

Value bound(const QDL_Column& c, const Backend& backend, const char* op) {
    Value v;
    bindInto(v, c, backend, op);
    return v;
}

// Frees a row list built by a retrieve (as its callers do).
void freeRows(QDL_Sequence& rows) {
    for (uint32_t i = 0; i < seq_len(&rows); ++i) {
        auto* r = static_cast<QDL_Row*>(seq_get(&rows, i, sizeof(QDL_Row)));
        mg_free(r->table);
        for (uint32_t j = 0; j < seq_len(&r->columns); ++j) {
            auto* c = static_cast<QDL_Column*>(seq_get(&r->columns, j, sizeof(QDL_Column)));
            mg_free(c->name);
            // Only plain text has a block of its own; a date's text lies in the column buffer and
            // goes with it. The kind decides, so it must be set before an entry is counted in
            // length.
            if (c->kind == QDL_KIND_TEXT) mg_free(c->value.text);
        }
        seq_free_buffer(&r->columns);
    }
    seq_free_buffer(&rows);
}

struct Wanted {
    std::string name;
    int32_t kind;
};

// Turns engine rows into interface columns of the kinds asked for, either as owned copies
// collected by add and handed over by take, or through view as a borrowed look at one row. What it
// still owns on destruction it frees, so a throw in the middle of a retrieve leaks no rows.
class RowBuilder {
public:
    RowBuilder(const std::string& table, const std::vector<Wanted>& wanted, const Backend& backend,
               const std::string& sql)
        : table_(table), wanted_(wanted), backend_(backend), sql_(sql) {
        seq_init(&rows_);
    }
    ~RowBuilder() { freeRows(rows_); }

    void add(const std::vector<Cell>& cells) {
        size_t n = wanted_.size(), dates = 0;
        // A comparison adds 0 or 1, so this counts the date columns. With three columns, two of
        // them dates, the block is three entries plus 40 bytes, 20 for each date with its
        // terminator.
        for (const Wanted& w : wanted_) dates += w.kind == QDL_KIND_DATETIME;
        QDL_Row row{};
        row.table = xstrdup(table_.data(), table_.size());
        row.ncolumns = uint32_t(n);
        // The date texts live behind the entries, in the same block.
        size_t bytes = n * sizeof(QDL_Column) + dates * 20;
        row.columns.buffer = static_cast<unsigned char*>(xmalloc(bytes));
        // Zeroed so that a text entry whose value is never set holds a null pointer, which mg_free
        // takes.
        std::memset(row.columns.buffer, 0, bytes);
        row.columns.capacity = bytes;
        row.columns.elementSize = sizeof(QDL_Column);
        seq_add(&rows_, &row, sizeof row);  // owned from here on, even half filled
        // seq_add copied the entry, so from here on the stored copy is the one to change; the
        // local row would keep a stale length.
        auto* r = static_cast<QDL_Row*>(seq_get(&rows_, seq_len(&rows_) - 1, sizeof(QDL_Row)));
        char* dateText = reinterpret_cast<char*>(r->columns.buffer + n * sizeof(QDL_Column));
        for (size_t i = 0; i < n; ++i) {
            auto* c = reinterpret_cast<QDL_Column*>(r->columns.buffer) + i;
            const Wanted& w = wanted_[i];
            c->name = xstrdup(w.name.data(), w.name.size());
            c->kind = w.kind;
            // Counted only once name and kind are set: if a value below does not fit and mismatch
            // throws, freeRows walks just the entries made so far.
            r->columns.length = i + 1;
            const Cell& cell = i < cells.size() ? cells[i] : Cell();
            if (cell.type == Value::Null) {
                c->null = 1;
                continue;
            }
            switch (w.kind) {
                case QDL_KIND_INTEGER: c->value.integer = integerOf(cell, w); break;
                case QDL_KIND_FLOAT: c->value.real = realOf(cell, w); break;
                case QDL_KIND_TEXT: c->value.text = textOf(cell); break;
                case QDL_KIND_DATETIME:
                    if (cell.type != Value::Text || !dateFromStored(cell.text, cell.length, dateText))
                        mismatch(w, "a date-time");
                    c->value.text = dateText;
                    dateText += 20;
                    break;
            }
        }
    }

    // The row as columns of the kinds wanted, without copies: texts point
    // into the engine's row, or into `scratch` (numbers asked as text,
    // dates), valid until the next row.
    void view(const std::vector<Cell>& cells, std::vector<QDL_Column>& out, std::vector<std::string>& scratch) const {
        size_t n = wanted_.size();
        out.assign(n, QDL_Column{});
        scratch.resize(n);
        for (size_t i = 0; i < n; ++i) {
            QDL_Column& c = out[i];
            const Wanted& w = wanted_[i];
            c.name = w.name.c_str();
            c.kind = w.kind;
            const Cell& cell = i < cells.size() ? cells[i] : Cell();
            if (cell.type == Value::Null) {
                c.null = 1;
                continue;
            }
            switch (w.kind) {
                case QDL_KIND_INTEGER: c.value.integer = integerOf(cell, w); break;
                case QDL_KIND_FLOAT: c.value.real = realOf(cell, w); break;
                case QDL_KIND_TEXT:
                    if (cell.type == Value::Text) {
                        c.value.text = cell.text;
                    } else {
                        char* copy = textOf(cell);
                        scratch[i] = copy;
                        mg_free(copy);
                        c.value.text = scratch[i].c_str();
                    }
                    break;
                case QDL_KIND_DATETIME: {
                    char date[20];
                    if (cell.type != Value::Text || !dateFromStored(cell.text, cell.length, date))
                        mismatch(w, "a date-time");
                    scratch[i].assign(date);
                    c.value.text = scratch[i].c_str();
                    break;
                }
            }
        }
    }

    // Hands the rows over; the builder keeps none.
    QDL_Sequence take() {
        // Copies the header alone, so the buffer changes owner; without the reset that follows,
        // the destructor would free the rows just given away.
        QDL_Sequence out = rows_;
        seq_init(&rows_);
        return out;
    }

private:
    [[noreturn]] void mismatch(const Wanted& w, const char* what) const {
        throw QDL::ExQDLRDBMSCallFailed("column " + w.name + " of " + table_ + " holds a value that is not " + what,
                                        "QDL_retrieve_rows", backend_.mismatchCode(), sql_,
                                        backend_.mismatchState());
    }

    int32_t integerOf(const Cell& cell, const Wanted& w) const {
        int64_t v = 0;
        if (cell.type == Value::Integer) {
            v = cell.integer;
        } else if (cell.type == Value::Text) {
            const char* s = cell.text;
            char* end = nullptr;
            // strtoll reports overflow through errno and does not clear it, so an old value would
            // look like a failure.
            errno = 0;
            long long parsed = std::strtoll(s, &end, 10);
            // The whole cell must be used up, so "42" passes and "42x" does not. strtoll would
            // skip a leading blank or plus sign, hence the separate test of the first character.
            if (cell.length == 0 || errno || end != s + cell.length || std::strchr(" \t\n+", *s))
                mismatch(w, "an integer");
            v = parsed;
        } else {
            mismatch(w, "an integer");
        }
        // 2147483647 still fits; 2147483648 is refused rather than cut to 32 bits.
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            mismatch(w, "a 32-bit integer");
        return int32_t(v);
    }

    float realOf(const Cell& cell, const Wanted& w) const {
        if (cell.type == Value::Real) return float(cell.real);
        if (cell.type == Value::Integer) return float(cell.integer);
        const char* s = cell.text;
        char* end = nullptr;
        double d = std::strtod(s, &end);
        if (cell.length == 0 || end != s + cell.length) mismatch(w, "a number");
        return float(d);
    }

    // An allocated copy, for the caller to mg_free.
    static char* textOf(const Cell& cell) {
        char buf[64];
        if (cell.type == Value::Integer) {
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(cell.integer));
            return xstrdup(buf, std::strlen(buf));
        }
        if (cell.type == Value::Real) {
            // Fifteen significant digits print 0.1 as "0.1", without the tail of its binary form;
            // a whole 2.0 comes out as "2".
            std::snprintf(buf, sizeof buf, "%.15g", cell.real);
            return xstrdup(buf, std::strlen(buf));
        }
        return xstrdup(cell.text, cell.length);
    }

    // A copy, because QDL_select_each passes a literal whose temporary string ends with the
    // constructor call. wanted_, backend_ and sql_ are references and must outlive the builder, so
    // callers declare what they refer to before it.
    std::string table_;
    const std::vector<Wanted>& wanted_;
    const Backend& backend_;
    const std::string& sql_;
    QDL_Sequence rows_;
};

}  // namespace

}  // namespace qdl

using qdl::guarded;
using qdl::guardedVoid;

extern "C" {

QDL_Connection QDL_connect(QDL_Instance instance) {
    return guarded<QDL_Connection>(0, [&]() -> QDL_Connection {
        qdl::InstanceInfo info;
        if (!qdl::instanceInfo(instance, info))
            throw QDL::ExQDLCLIUsage("unknown instance " + std::to_string(instance), "QDL_connect");
        auto c = std::make_shared<qdl::Connection>();
        c->instance = instance;
        // Opened before the lock is taken, so a slow or failing open neither blocks other calls
        // nor uses up a number.
        c->backend = info.engine == qdl::Engine::SQLite ? qdl::openSqlite(info.name, info.target)
                                                         : qdl::openPostgres(info.name, info.target);
        std::lock_guard<std::mutex> g(qdl::lock);
        // Passes over 0 and any number still in the map, so a new connection cannot replace an
        // open one.
        do {
            ++qdl::lastConnection;
        } while (qdl::lastConnection == 0 || qdl::connections.count(qdl::lastConnection));
        qdl::connections[qdl::lastConnection] = c;
        return qdl::lastConnection;
    });
}

void QDL_release(QDL_Instance instance, QDL_Connection connection) {
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, "QDL_release");
        {
            // A block of its own, so that the lock is let go before the rollback. With the number
            // erased first, no later call can find the connection, even if the rollback throws.
            std::lock_guard<std::mutex> g(qdl::lock);
            qdl::connections.erase(connection);
        }
        c->backend->rollback("QDL_release");  // the last holder closes it
    });
}

void QDL_commit(QDL_Instance instance, QDL_Connection connection) {
    guardedVoid([&] { qdl::find(instance, connection, "QDL_commit")->backend->commit("QDL_commit"); });
}

void QDL_rollback(QDL_Instance instance, QDL_Connection connection) {
    guardedVoid([&] { qdl::find(instance, connection, "QDL_rollback")->backend->rollback("QDL_rollback"); });
}

// Makes one statement per row shape and reuses it as long as the shape stays the same. Rows go to
// the backend one at a time, so an error in one leaves those before it already handed over;
// undoing them is up to the caller's rollback.
void QDL_insert_rows(QDL_Instance instance, QDL_Connection connection, const QDL_Sequence* rows, uint32_t nrows) {
    const char* op = "QDL_insert_rows";
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, op);
        if (!rows || nrows != seq_len(rows))
            throw QDL::ExQDLCLIUsage("row count " + std::to_string(nrows) + " does not match the sequence", op);
        for (uint32_t i = 0; i < nrows; ++i) {
            auto* row = static_cast<const QDL_Row*>(seq_get(rows, i, sizeof(QDL_Row)));
            if (!row) throw QDL::ExQDLCLIUsage("the row sequence does not hold row entries", op);
            qdl::InsertShape& shape = c->lastInsert;
            if (!shape.matches(*row)) {
                // Emptied before the checks: if one of them throws, sql is still empty and the
                // half-filled shape cannot match the next row.
                shape = qdl::InsertShape();
                std::string table = qdl::identifier(row->table, op, "table name");
                auto cols = qdl::columnsOf(&row->columns, row->ncolumns, op);
                std::string names, marks;
                for (size_t k = 0; k < cols.size(); ++k) {
                    names += (k ? ", " : "") + std::string(cols[k]->name);
                    marks += (k ? ", " : "") + c->backend->placeholder(k + 1);
                    shape.columns.push_back(cols[k]->name);
                }
                shape.sql = cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                         : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
                shape.target = cols.empty() ? std::string() : table + " (" + names + ")";
                shape.table = table;
            } else if (row->ncolumns != seq_len(&row->columns)) {
                throw QDL::ExQDLCLIUsage("column count " + std::to_string(row->ncolumns) +
                                             " does not match the sequence",
                                         op);
            }
            std::vector<qdl::Value>& values = c->insertValues;
            values.resize(row->ncolumns);
            // Each seq_get here is known to give an entry, through matches or columnsOf above.
            for (uint32_t k = 0; k < row->ncolumns; ++k)
                qdl::bindInto(values[k], *static_cast<const QDL_Column*>(seq_get(&row->columns, k, sizeof(QDL_Column))),
                              *c->backend, op);
            if (c->batched)
                c->backend->batch(op, shape.sql, shape.target, values);
            else
                c->backend->run(op, true, shape.sql, values, nullptr);
        }
    });
}

void QDL_batch_inserts(QDL_Instance instance, QDL_Connection connection, int on) {
    const char* op = "QDL_batch_inserts";
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, op);
        if (!on && c->batched) {
            // Cleared before flush, so that the connection is out of batch mode even if flush
            // throws. Switching off when batching is not on flushes nothing.
            c->batched = false;
            c->backend->flush(op);
        }
        c->batched = on != 0;
    });
}

void QDL_update_rows(QDL_Instance instance, QDL_Connection connection, const char* table,
                     const QDL_Sequence* columns, uint32_t ncolumns, const char* condition) {
    QDL_update_rows_bound(instance, connection, table, columns, ncolumns, condition, nullptr, nullptr);
}

void QDL_update_rows_bound(QDL_Instance instance, QDL_Connection connection, const char* table,
                           const QDL_Sequence* columns, uint32_t ncolumns, const char* condition,
                           const QDL_Sequence* values, uint32_t* changed) {
    const char* op = "QDL_update_rows";
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, op);
        std::string sql = "UPDATE " + std::string(qdl::identifier(table, op, "table name")) + " SET ";
        auto cols = qdl::columnsOf(columns, ncolumns, op);
        if (cols.empty()) throw QDL::ExQDLCLIUsage("an update without columns", op);
        // Holds the SET values first and the condition's after them, in the order of the
        // placeholders. boundWhere gets the size by value, so appending to the vector does not
        // shift its numbering.
        std::vector<qdl::Value> bound;
        for (size_t k = 0; k < cols.size(); ++k) {
            bound.push_back(qdl::bound(*cols[k], *c->backend, op));
            sql += (k ? ", " : "") + std::string(cols[k]->name) + " = " + c->backend->placeholder(k + 1);
        }
        sql += qdl::boundWhere(condition, values, *c->backend, bound.size(), bound, op);
        uint64_t n = c->backend->run(op, true, sql, bound, nullptr);
        // Written only after the statement has succeeded, so changed keeps its old value on an
        // error.
        if (changed) *changed = uint32_t(n);
    });
}

void QDL_delete_rows(QDL_Instance instance, QDL_Connection connection, const char* table, const char* condition) {
    QDL_delete_rows_bound(instance, connection, table, condition, nullptr, nullptr);
}

void QDL_delete_rows_bound(QDL_Instance instance, QDL_Connection connection, const char* table,
                           const char* condition, const QDL_Sequence* values, uint32_t* deleted) {
    const char* op = "QDL_delete_rows";
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, op);
        std::vector<qdl::Value> bound;
        // boundWhere fills bound while the text is put together, numbering from 1 as the statement
        // has no values of its own.
        std::string sql = "DELETE FROM " + std::string(qdl::identifier(table, op, "table name")) +
                          qdl::boundWhere(condition, values, *c->backend, 0, bound, op);
        uint64_t n = c->backend->run(op, true, sql, bound, nullptr);
        if (deleted) *deleted = uint32_t(n);
    });
}

void QDL_retrieve_rows(QDL_Instance instance, QDL_Connection connection, QDL_Sequence* rows, const char* condition,
                       int* rowCount) {
    QDL_retrieve_rows_bound(instance, connection, rows, condition, nullptr, rowCount);
}

// The single row entry is the request on the way in, naming the table and the columns with their
// kinds; on success the rows found take its place. Until the statement has run to its end the
// sequence is left alone, so after an error the caller still has its request.
void QDL_retrieve_rows_bound(QDL_Instance instance, QDL_Connection connection, QDL_Sequence* rows,
                             const char* condition, const QDL_Sequence* values, int* rowCount) {
    const char* op = "QDL_retrieve_rows";
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, op);
        if (!rows || seq_len(rows) != 1)
            throw QDL::ExQDLCLIUsage("a retrieve takes exactly one row entry", op);
        auto* request = static_cast<QDL_Row*>(seq_get(rows, 0, sizeof(QDL_Row)));
        if (!request) throw QDL::ExQDLCLIUsage("the row sequence does not hold row entries", op);
        std::string table = qdl::identifier(request->table, op, "table name");
        auto cols = qdl::columnsOf(&request->columns, request->ncolumns, op);
        if (cols.empty()) throw QDL::ExQDLCLIUsage("a retrieve without columns", op);
        std::vector<qdl::Wanted> wanted;
        std::string sql = "SELECT ";
        for (size_t k = 0; k < cols.size(); ++k) {
            int32_t kind = cols[k]->kind;
            if (kind != QDL_KIND_INTEGER && kind != QDL_KIND_TEXT && kind != QDL_KIND_FLOAT &&
                kind != QDL_KIND_DATETIME)
                throw QDL::ExQDLCLIUsage("column " + std::string(cols[k]->name) + " has kind " + std::to_string(kind), op);
            wanted.push_back({cols[k]->name, kind});
            sql += (k ? ", " : "") + qdl::selected(cols[k]->name);
        }
        std::vector<qdl::Value> bound;
        sql += " FROM " + table + qdl::boundWhere(condition, values, *c->backend, 0, bound, op);
        qdl::RowBuilder builder(table, wanted, *c->backend, sql);
        qdl::RowSink sink = [&](const std::vector<qdl::Cell>& cells) { builder.add(cells); };
        c->backend->run(op, false, sql, bound, &sink);
        // Done: the request gives way to the result.
        seq_free_buffer(&request->columns);
        // request points into this buffer, so its columns had to go first. Only the buffers are
        // freed here, not the table and column names the request pointed to.
        seq_free_buffer(rows);
        *rows = builder.take();
        if (rowCount) *rowCount = int(seq_len(rows));
    });
}

// Shows each row of a caller's SELECT to the callback without collecting it. The columns and texts
// passed hold only during that call, since view overwrites them for the next row. Names in wanted
// merely label the columns in order and are not checked against the statement.
void QDL_select_each(QDL_Instance instance, QDL_Connection connection, const char* sql, const QDL_Column* wanted,
                     uint32_t nwanted, QDL_RowEach each, void* context, int* rowCount) {
    const char* op = "QDL_select_each";
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, op);
        if (!sql) throw QDL::ExQDLCLIUsage("no statement", op);
        if (!wanted || nwanted == 0 || !each) throw QDL::ExQDLCLIUsage("a select without columns or a row call", op);
        std::vector<qdl::Wanted> kinds;
        for (uint32_t k = 0; k < nwanted; ++k) {
            int32_t kind = wanted[k].kind;
            if (kind != QDL_KIND_INTEGER && kind != QDL_KIND_TEXT && kind != QDL_KIND_FLOAT && kind != QDL_KIND_DATETIME)
                throw QDL::ExQDLCLIUsage("column " + std::to_string(k) + " has kind " + std::to_string(kind), op);
            kinds.push_back({wanted[k].name ? wanted[k].name : "", kind});
        }
        const std::string text = sql;
        qdl::RowBuilder reader("(select)", kinds, *c->backend, text);
        std::vector<QDL_Column> columns;
        std::vector<std::string> scratch;
        int count = 0;
        bool stopped = false;
        qdl::RowSink sink = [&](const std::vector<qdl::Cell>& cells) {
            // Rows the backend still delivers after a stop are dropped here, neither shown nor
            // counted; the row on which the callback returned nonzero has been counted.
            if (stopped) return;
            reader.view(cells, columns, scratch);
            ++count;
            stopped = each(context, columns.data(), nwanted) != 0;
        };
        c->backend->run(op, false, text, {}, &sink);
        if (rowCount) *rowCount = count;
    });
}

void QDL_execute_sql(QDL_Instance instance, QDL_Connection connection, const char* sql) {
    const char* op = "QDL_execute_sql";
    guardedVoid([&] {
        auto c = qdl::find(instance, connection, op);
        if (!sql) throw QDL::ExQDLCLIUsage("no statement", op);
        // Passed as a writing statement whatever it is, so on SQLite it starts a transaction with
        // BEGIN IMMEDIATE if none is open, and its effect waits for QDL_commit. There is no sink,
        // so rows that a SELECT gives there are stepped over.
        c->backend->run(op, true, sql, {}, nullptr);
    });
}

}  // extern "C"
