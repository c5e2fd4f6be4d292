// Transaction levels, the statements of the store over the relational
// interface, the report of a framework exception and the release of
// retrieved rows.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qdl_report.h"
#include "sql_internal.h"
#include "topo_log.h"

static const char kTag[] = "sql/nl_qdl_trans";

extern "C" {
int qdl_topo_top_of_stack = -1;
}

bool qdlCommitFailed = false;
long qdlLastRetcode = 0;

extern "C" void traceTransactionStart(const char* tag, int line) { writeDbTrace(line, tag, "Starting Transaction."); }
extern "C" void traceTransactionEnd(const char* tag, int line) { writeDbTrace(line, tag, "Ending Transaction."); }

extern "C" void pushTransactionLevel(const char* tag, int line) {
    if (qdl_topo_top_of_stack >= QDL_MAX_LEVELS - 1) {
        dblogPrint(nullptr, DBLOG_FATAL, "Stack overflow, too many levels in transaction.\n");
        writeDbLog(line, tag, "Stack overflow, too many levels in transaction.");
        abort();
    }
    ++qdl_topo_top_of_stack;
}

extern "C" void popTransactionLevel(void) {
    if (qdl_topo_top_of_stack >= 0) --qdl_topo_top_of_stack;
}

// ---- the exception report ---------------------------------------------------------

// Each line is one error-log record, cut to the log's 4096-byte line.
void reportQDLException(int line, const char* tag, const QDL_ExceptionRecord* ex) {
    qdlReportException(ex ? ex->name : nullptr, ex, [&](QdlReportLine, const std::string& text) {
        writeDbLog(line, tag, text.substr(0, 4095).c_str());
    });
}

// ---- commit and rollback ------------------------------------------------------------

extern "C" int commitTransaction(TopoHandle th) {
    if (qdl_topo_top_of_stack > 0) return 0;
    writeDbTrace(__LINE__, kTag, "COMMIT WORK");
    try {
        QDL_commit(th->qdlInstance, th->qdlConnection);
    } catch (const wqx::Exception& e) {
        reportQDLException(__LINE__, kTag, &e.record());
        return -1;
    }
    return 0;
}

extern "C" void endTransactionLevel(TopoHandle th) {
    bool outermost = qdl_topo_top_of_stack <= 0;
    if (commitTransaction(th) < 0) {
        dblogPrint(nullptr, DBLOG_ERROR, "SQL error while committing.\n");
        writeDbLog(__LINE__, kTag, "SQL error while committing.");
        if (outermost) qdlCommitFailed = true;
    }
    popTransactionLevel();
}

extern "C" void rollbackTransaction(TopoHandle th) {
    writeDbTrace(__LINE__, kTag, "ROLLBACK WORK");
    try {
        QDL_rollback(th->qdlInstance, th->qdlConnection);
    } catch (const wqx::Exception& e) {
        reportQDLException(__LINE__, kTag, &e.record());
        writeDbLog(__LINE__, kTag, "Could not rollback transaction.");
    }
}

void beginLevel(const char* tag, int line) {
    traceTransactionStart(tag, line);
    if (qdl_topo_top_of_stack < 0) qdlCommitFailed = false;
    pushTransactionLevel(tag, line);
}

// A failed commit of the outermost level keeps nothing of the operation, so
// its caller must not take the change as stored: the engine then keeps the
// record's change masks and can write it again.
bool endLevel(TopoHandle th, const char* tag, int line) {
    bool outermost = qdl_topo_top_of_stack <= 0;
    endTransactionLevel(th);
    traceTransactionEnd(tag, line);
    if (outermost && qdlCommitFailed) {
        // Whatever the failed commit left open is given up, so the next
        // operation starts a transaction of its own.
        try {
            QDL_rollback(th->qdlInstance, th->qdlConnection);
        } catch (const wqx::Exception&) {
        }
        return false;
    }
    return true;
}

void failLevel(TopoHandle th, const char* tag, int line) {
    rollbackTransaction(th);
    endTransactionLevel(th);
    traceTransactionEnd(tag, line);
}

// ---- requests --------------------------------------------------------------------------

namespace {

void buildColumns(QDL_Sequence* seq, const SqlCol* cols, int n) {
    seq_init(seq);
    for (int i = 0; i < n; ++i) {
        QDL_Column c;
        memset(&c, 0, sizeof c);
        c.name = cols[i].name;
        c.kind = cols[i].kind;
        if (cols[i].kind == QDL_KIND_INTEGER) c.value.integer = cols[i].ival;
        else c.value.text = cols[i].text;
        c.null = 0;
        seq_add(seq, &c, sizeof c);
    }
}

}  // namespace

bool sqlInsert(TopoHandle th, int line, const char* tag, const char* table, const SqlCol* cols, int n) {
    QDL_Row row;
    memset(&row, 0, sizeof row);
    row.table = table;
    buildColumns(&row.columns, cols, n);
    row.ncolumns = static_cast<uint32_t>(n);
    QDL_Sequence rows;
    seq_init(&rows);
    seq_add(&rows, &row, sizeof row);
    bool ok = true;
    try {
        QDL_insert_rows(th->qdlInstance, th->qdlConnection, &rows, 1);
    } catch (const wqx::Exception& e) {
        reportQDLException(line, tag, &e.record());
        qdlLastRetcode = e.record().retcode;
        ok = false;
    }
    seq_free_buffer(&row.columns);
    seq_free_buffer(&rows);
    return ok;
}

bool sqlUpdate(TopoHandle th, int line, const char* tag, const char* table, const SqlCol* cols, int n,
               const char* condition) {
    QDL_Sequence seq;
    buildColumns(&seq, cols, n);
    bool ok = true;
    try {
        QDL_update_rows(th->qdlInstance, th->qdlConnection, table, &seq, static_cast<uint32_t>(n), condition);
    } catch (const wqx::Exception& e) {
        reportQDLException(line, tag, &e.record());
        qdlLastRetcode = e.record().retcode;
        ok = false;
    }
    seq_free_buffer(&seq);
    return ok;
}

bool sqlDelete(TopoHandle th, int line, const char* tag, const char* table, const char* condition) {
    try {
        QDL_delete_rows(th->qdlInstance, th->qdlConnection, table, condition);
    } catch (const wqx::Exception& e) {
        reportQDLException(line, tag, &e.record());
        qdlLastRetcode = e.record().retcode;
        return false;
    }
    return true;
}

bool sqlRetrieve(TopoHandle th, int line, const char* tag, const char* table, const SqlCol* cols, int n,
                 const char* condition, SqlRows* out) {
    out->release();
    QDL_Row row;
    memset(&row, 0, sizeof row);
    row.table = table;
    buildColumns(&row.columns, cols, n);
    row.ncolumns = static_cast<uint32_t>(n);
    QDL_Sequence* rows = static_cast<QDL_Sequence*>(calloc(1, sizeof(QDL_Sequence)));
    if (!rows) topmOutOfMemory(th);
    seq_init(rows);
    seq_add(rows, &row, sizeof row);
    int count = 0;
    try {
        QDL_retrieve_rows(th->qdlInstance, th->qdlConnection, rows, condition, &count);
    } catch (const wqx::Exception& e) {
        reportQDLException(line, tag, &e.record());
        qdlLastRetcode = e.record().retcode;
        // The request is left as built: its column list and the row list.
        seq_free_buffer(&row.columns);
        seq_free_buffer(rows);
        free(rows);
        return false;
    }
    out->seq = rows;
    out->rowCount = count;
    return true;
}

// Releases a retrieved row list.
void freeRetrievedRows(QDL_Sequence* rows) {
    if (!rows) return;
    uint32_t n = seq_len(rows);
    for (uint32_t r = 0; r < n; ++r) {
        QDL_Row* row = static_cast<QDL_Row*>(seq_get(rows, r, sizeof(QDL_Row)));
        if (!row) continue;
        if (row->table) mg_free(row->table);
        uint32_t nc = seq_len(&row->columns);
        for (uint32_t c = 0; c < nc; ++c) {
            QDL_Column* col = static_cast<QDL_Column*>(seq_get(&row->columns, c, sizeof(QDL_Column)));
            if (!col) continue;
            if (col->name) mg_free(col->name);
            if (col->kind == QDL_KIND_TEXT && !col->null && col->value.text) mg_free(col->value.text);
        }
        seq_free_buffer(&row->columns);
    }
    seq_free_buffer(rows);
}

void SqlRows::release() {
    if (seq) {
        freeRetrievedRows(static_cast<QDL_Sequence*>(seq));
        free(seq);
    }
    seq = nullptr;
    rowCount = 0;
}

static QDL_Column* columnAt(void* seq, int row, int col) {
    if (!seq) return nullptr;
    QDL_Row* r = static_cast<QDL_Row*>(seq_get(static_cast<QDL_Sequence*>(seq), static_cast<uint32_t>(row), sizeof(QDL_Row)));
    if (!r) return nullptr;
    return static_cast<QDL_Column*>(seq_get(&r->columns, static_cast<uint32_t>(col), sizeof(QDL_Column)));
}

int SqlRows::columns(int row) const {
    if (!seq) return 0;
    QDL_Row* r = static_cast<QDL_Row*>(seq_get(static_cast<QDL_Sequence*>(seq), static_cast<uint32_t>(row), sizeof(QDL_Row)));
    return r ? static_cast<int>(seq_len(&r->columns)) : 0;
}

const char* SqlRows::name(int row, int col) const {
    QDL_Column* c = columnAt(seq, row, col);
    return c ? c->name : nullptr;
}

int SqlRows::kind(int row, int col) const {
    QDL_Column* c = columnAt(seq, row, col);
    return c ? c->kind : -1;
}

bool SqlRows::isNull(int row, int col) const {
    QDL_Column* c = columnAt(seq, row, col);
    return !c || c->null;
}

// Integers are taken as delivered, whatever their null flag.
int SqlRows::intValue(int row, int col) const {
    QDL_Column* c = columnAt(seq, row, col);
    return c && c->kind == QDL_KIND_INTEGER ? c->value.integer : 0;
}

const char* SqlRows::textValue(int row, int col) const {
    QDL_Column* c = columnAt(seq, row, col);
    if (!c || c->null || (c->kind != QDL_KIND_TEXT && c->kind != QDL_KIND_DATETIME)) return nullptr;
    return c->value.text;
}

// ---- reader helpers ------------------------------------------------------------------------

// An id text read with "%d"; null or a text that is no number leaves the id.
void readIdText(const char* text, TopoObjectId* id) {
    int v;
    if (text && sscanf(text, "%d", &v) == 1) *id = static_cast<TopoObjectId>(v);
}

// The text rule: cut to 256 characters (with the notice), a new copy; null
// gives the empty text.
char* readText(const char* text, int line, const char* tag) {
    char buffer[257];
    cutCopy(buffer, text, 256, line, tag);
    char* copy = strdup(buffer);
    if (!copy) topmOutOfMemory(nullptr);
    return copy;
}

// The address rule: not a dotted-decimal address (null or empty included)
// gives all ones.
ipAddr_t readAddress(const char* text, int line, const char* tag) {
    char buffer[257];
    cutCopy(buffer, text, 256, line, tag);
    return inet_addr(buffer);
}
