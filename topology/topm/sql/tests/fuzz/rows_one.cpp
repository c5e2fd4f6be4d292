/*
 * Keeps one SQLite store for the life of the process and refills it for every input. The first
 * call of topoRowsOne writes the configuration, runs the schema program in a child and reads the
 * table list back from sqlite_master. Each call turns the input into INSERT statements guided by
 * that list, empties the tables and applies the statements over the store's own connection. Only
 * after these commits does it open the topology handle, through which the summary and the three
 * lists are read and checked.
 */
#include "rows_one.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qdl.h"
#include "sql_internal.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_records.h"
#include "value_literal.h"

namespace {

const size_t kMaxRecords = 64;

struct Table {
    std::string name;
    std::vector<std::string> columns;
};

struct Store {
    QDL_Instance instance = 0;
    QDL_Connection connection = 0;
    std::vector<Table> tables;
};

void writeFile(const char* path, const char* text) {
    FILE* f = fopen(path, "w");
    if (!f) abort();
    fputs(text, f);
    fclose(f);
    chmod(path, 0640);
}

// The column names of a CREATE TABLE text as the schema writes it: one
// column a line, indented, after the opening line.
std::vector<std::string> columnsOf(const std::string& sql) {
    std::vector<std::string> out;
    // Starting at the first newline skips the CREATE TABLE line, so a text on a single line gives
    // no columns.
    size_t pos = sql.find('\n');
    while (pos != std::string::npos && pos + 1 < sql.size()) {
        size_t end = sql.find('\n', pos + 1);
        std::string line = sql.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        pos = end;
        size_t first = line.find_first_not_of(" \t");
        // Columns are indented; a line with text at position 0, such as the closing parenthesis,
        // is not one.
        if (first == std::string::npos || first == 0) continue;
        size_t last = line.find_first_of(" \t", first);
        std::string word = line.substr(first, last == std::string::npos ? std::string::npos : last - first);
        // Table constraints are indented too: an indented "id INTEGER," gives id, while "PRIMARY
        // KEY (id)" is passed over.
        if (word == "PRIMARY" || word == "UNIQUE" || word == "CHECK" || word == "FOREIGN") continue;
        out.push_back(word);
    }
    return out;
}

Store& store() {
    // The lambda runs once, on the first call; later inputs reuse its result without another fork.
    static Store s = [] {
        if (!getenv("QZ_ISOLATED")) {
            fprintf(stderr, "topology rows: writes /usr/QZ/conf; run it through tools/qz-isolate\n");
            exit(2);
        }
        for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/log", "/usr/QZ/databases"}) mkdir(d, 0755);
        writeFile("/usr/QZ/conf/qdl.conf", "topo sqlite:/tmp/topo-rows.db\n");
        writeFile("/usr/QZ/conf/dbconf.dat", "sqlite\ndbuser\nscrambled\ntopo\n\n\n0\n");
        pid_t pid = fork();
        if (pid == 0) {
            execl(TOPO_SCHEMA_PROGRAM, TOPO_SCHEMA_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "topology rows: %s failed\n", TOPO_SCHEMA_PROGRAM);
            exit(2);
        }
        Store made;
        made.instance = dir_lookup_instance("QDL", "topo");
        made.connection = QDL_connect(made.instance);
        QDL_Sequence rows;
        seq_init(&rows);
        QDL_Row request{};
        request.table = "sqlite_master";
        seq_init(&request.columns);
        QDL_Column name{}, sql{};
        name.name = "name";
        name.kind = QDL_KIND_TEXT;
        sql.name = "sql";
        sql.kind = QDL_KIND_TEXT;
        seq_add(&request.columns, &name, sizeof name);
        seq_add(&request.columns, &sql, sizeof sql);
        request.ncolumns = 2;
        seq_add(&rows, &request, sizeof request);
        int count = 0;
        // The ORDER BY rides on the condition text; a fixed table order ties a table byte to the
        // same table from run to run.
        QDL_retrieve_rows(made.instance, made.connection, &rows, "type = 'table' ORDER BY rowid", &count);
        for (uint32_t i = 0; i < seq_len(&rows); ++i) {
            auto* r = static_cast<QDL_Row*>(seq_get(&rows, i, sizeof(QDL_Row)));
            auto* c = static_cast<QDL_Column*>(seq_get(&r->columns, 0, sizeof(QDL_Column)));
            // The columns were requested as name and then sql, so c[0] is the table's name and
            // c[1] its CREATE TABLE text. Both are copied into strings before the buffers are
            // freed below.
            Table t{c[0].value.text, columnsOf(c[1].value.text)};
            // Tables without a parsed column are dropped, because the INSERT built later needs at
            // least one.
            if (!t.columns.empty()) made.tables.push_back(t);
            for (int k = 0; k < 2; ++k) {
                mg_free(c[k].name);
                mg_free(c[k].value.text);
            }
            mg_free(r->table);
            seq_free_buffer(&r->columns);
        }
        seq_free_buffer(&rows);
        QDL_commit(made.instance, made.connection);
        // An empty list would make the modulo in topoRowsOne divide by zero.
        if (made.tables.empty()) abort();
        return made;
    }();
    return s;
}

// Every record read is whole: its texts are terminated, its kind is the
// list's.
void checkRecords(Wrapper list, topo_types kind) {
    if (list == nullptr) return;
    // The list is circular and its head is not checked as a record, so the walk starts after the
    // head and stops on returning to it; an empty list gives no pass.
    for (Wrapper e = list->next; e != list; e = e->next) {
        auto* o = static_cast<Obj>(e->first);
        if (o == nullptr || o->obj_ttype != kind) abort();
        for (const char* t : {o->obj_name, o->obj_comments, o->obj_label})
            if (t != nullptr) (void)strlen(t);
    }
}

}  // namespace

int topoRowsOne(const uint8_t* data, size_t size) {
    Store& s = store();
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    std::vector<std::string> inserts;
    while (p < end && inserts.size() < kMaxRecords) {
        // With 5 tables, a byte of 12 selects index 2.
        const Table& t = s.tables[*p++ % s.tables.size()];
        std::string sql = "INSERT OR REPLACE INTO " + t.name + " (";
        for (size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ", " : "") + t.columns[i];
        sql += ") VALUES (";
        for (size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ", " : "") + qdlfuzz::literal(p, end, 6);
        inserts.push_back(sql + ")");
    }
    try {
        // A null condition deletes all rows, so nothing from an earlier input, or an earlier run
        // on the same file, reaches the readers.
        for (const Table& t : s.tables) QDL_delete_rows(s.instance, s.connection, t.name.c_str(), nullptr);
        QDL_commit(s.instance, s.connection);
    } catch (const wqx::Exception& e) {
        fprintf(stderr, "topology rows: cannot empty the store: %s\n", e.what());
        abort();
    }
    for (const std::string& sql : inserts) {
        // A row the table's constraints refuse is left out, as the store
        // would never have held it.
        try {
            QDL_execute_sql(s.instance, s.connection, sql.c_str());
            // Committing each row by itself limits the rollback below to the refused row; earlier
            // rows stay.
            QDL_commit(s.instance, s.connection);
        } catch (const wqx::Exception&) {
            QDL_rollback(s.instance, s.connection);
        }
    }

    TopoHandle th = openTopologyDatabase(TOPO_DB_QDL, "topo", nullptr);
    if (th == nullptr) return 1;
    if (TopoInfo ti = getTopoInfoSQL(th)) freeTopoInfo(ti);
    const struct {
        Wrapper (*read)(TopoHandle);
        topo_types kind;
    } lists[] = {{listNetworksSQL, TOPO_NETWORK}, {listSegmentsSQL, TOPO_SEGMENT}, {listNodesSQL, TOPO_NODE}};
    for (const auto& l : lists) {
        Wrapper w = l.read(th);
        checkRecords(w, l.kind);
        wrapperListFreeAll(w);
    }
    closeTopologyHandle(th);
    return 0;
}
