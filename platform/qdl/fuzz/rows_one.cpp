/*
 * Turns one input into a column request and at most 16 INSERT statements, runs them on an SQLite
 * table and reads the rows back, aborting when the result breaks the interface's promises. The
 * connection is opened once per process and shared by all inputs; each input's rows stay in a
 * transaction that is rolled back. A successful retrieve consumes the request and hands over new
 * rows, while a refused one leaves the request to the caller, so the two ways out free different
 * things.
 */
#include "rows_one.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qdl.h"
#include "value_literal.h"

namespace {

// Must not exceed the columns c0 to c5 that store() creates. A database file left by an earlier
// run keeps its old table, because the CREATE is skipped when one exists.
const int kMaxColumns = 6;
const size_t kMaxRows = 16;

struct Store {
    QDL_Instance instance = 0;
    QDL_Connection connection = 0;
};

Store& store() {
    static Store s = [] {
        if (!getenv("QZ_ISOLATED")) {
            fprintf(stderr, "qdl rows: writes /usr/QZ/conf/qdl.conf; run it through tools/qz-isolate\n");
            exit(2);
        }
        mkdir("/usr/QZ", 0755);
        mkdir("/usr/QZ/conf", 0755);
        FILE* f = fopen("/usr/QZ/conf/qdl.conf", "w");
        if (!f) abort();
        fputs("rows sqlite:/tmp/qdl-rows.db\n", f);
        fclose(f);
        // The lookup refuses a file others can write, and the mode fopen gives depends on the
        // umask, so this comes before dir_lookup_instance.
        chmod("/usr/QZ/conf/qdl.conf", 0640);
        Store made;
        made.instance = dir_lookup_instance("QDL", "rows");
        made.connection = QDL_connect(made.instance);
        // Columns without a declared type make SQLite keep each value's storage class, so a text
        // of digits stays text.
        QDL_execute_sql(made.instance, made.connection, "CREATE TABLE IF NOT EXISTS t (c0, c1, c2, c3, c4, c5)");
        // Without this commit the first input's rollback would take the table away again.
        QDL_commit(made.instance, made.connection);
        return made;
    }();
    return s;
}

// Checks the shape only: "2024.13.45 99:99:99" passes. The length test comes first and keeps the
// indexes inside the text.
bool isDate(const char* t) {
    if (strlen(t) != 19) return false;
    for (int i = 0; i < 19; ++i) {
        bool digit = t[i] >= '0' && t[i] <= '9';
        if ((i == 4 || i == 7) ? t[i] != '.' : i == 10 ? t[i] != ' ' : (i == 13 || i == 16) ? t[i] != ':' : !digit)
            return false;
    }
    return true;
}

}  // namespace

int qdlRowsOne(const uint8_t* data, size_t size) {
    Store& s = store();
    if (size < 1) return 1;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    // The remainder is taken before the addition: a byte of 7 gives 1 + 1 = 2 columns.
    int ncol = 1 + *p++ % kMaxColumns;
    std::vector<int32_t> kinds;
    for (int i = 0; i < ncol; ++i) kinds.push_back(p < end ? *p++ % 4 : QDL_KIND_TEXT);

    std::vector<std::string> inserts;
    // literal() takes at least one byte while any is left, so the loop ends; a row the input
    // cannot fill is completed with NULLs.
    while (p < end && inserts.size() < kMaxRows) {
        std::string sql = "INSERT INTO t (";
        for (int i = 0; i < ncol; ++i) sql += (i ? ", c" : "c") + std::to_string(i);
        sql += ") VALUES (";
        for (int i = 0; i < ncol; ++i) {
            sql += (i ? ", " : "") + qdlfuzz::literal(p, end);
        }
        inserts.push_back(sql + ")");
    }

    // The request's columns point into these strings, so the vector must not change until the
    // retrieve is over.
    std::vector<std::string> names;
    for (int i = 0; i < ncol; ++i) names.push_back("c" + std::to_string(i));
    QDL_Sequence rows;
    seq_init(&rows);
    QDL_Row request{};
    request.table = "t";
    seq_init(&request.columns);
    for (int i = 0; i < ncol; ++i) {
        QDL_Column c{};
        c.name = names[static_cast<size_t>(i)].c_str();
        c.kind = kinds[static_cast<size_t>(i)];
        seq_add(&request.columns, &c, sizeof c);
    }
    request.ncolumns = static_cast<uint32_t>(ncol);
    // The copy shares the column buffer with request, so it is freed once, through the entry in
    // rows.
    seq_add(&rows, &request, sizeof request);

    int result = 0;
    int count = -1;
    try {
        QDL_delete_rows(s.instance, s.connection, "t", nullptr);
        for (const std::string& sql : inserts) QDL_execute_sql(s.instance, s.connection, sql.c_str());
        QDL_retrieve_rows(s.instance, s.connection, &rows, nullptr, &count);
    } catch (const wqx::Exception& e) {
        // Refused: the request is left as it was built, and nothing was read.
        if (!e.isA(QDL_EX_RDBMS_CALL_FAILED)) abort();
        result = 1;
    }
    QDL_rollback(s.instance, s.connection);
    if (result) {
        auto* r = static_cast<QDL_Row*>(seq_get(&rows, 0, sizeof(QDL_Row)));
        // Compares the pointers, not the texts: a refused request must still hold the caller's own
        // table pointer.
        if (seq_len(&rows) != 1 || !r || r->table != request.table) abort();
        seq_free_buffer(&r->columns);
        seq_free_buffer(&rows);
        return 1;
    }

    if (count != static_cast<int>(inserts.size()) || seq_len(&rows) != inserts.size()) abort();
    for (uint32_t i = 0; i < seq_len(&rows); ++i) {
        auto* r = static_cast<QDL_Row*>(seq_get(&rows, i, sizeof(QDL_Row)));
        if (!r || strcmp(r->table, "t") != 0 || r->ncolumns != static_cast<uint32_t>(ncol) ||
            seq_len(&r->columns) != r->ncolumns)
            abort();
        for (uint32_t j = 0; j < seq_len(&r->columns); ++j) {
            auto* c = static_cast<QDL_Column*>(seq_get(&r->columns, j, sizeof(QDL_Column)));
            if (!c || c->name != names[j] || c->kind != kinds[j]) abort();
            if (!c->null && c->kind == QDL_KIND_DATETIME && !isDate(c->value.text)) abort();
            if (!c->null && c->kind == QDL_KIND_TEXT && !c->value.text) abort();
            // Names and texts of kind 1 are blocks of their own and must go before the column
            // buffer that points to them. Date texts live in that buffer and are not freed here.
            mg_free(c->name);
            if (!c->null && c->kind == QDL_KIND_TEXT) mg_free(c->value.text);
        }
        mg_free(r->table);
        seq_free_buffer(&r->columns);
    }
    seq_free_buffer(&rows);
    return 0;
}
