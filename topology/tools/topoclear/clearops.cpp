/*
 * Empties the topology tables through the relational interface and puts back the four class rows,
 * all in one transaction. Callers connect first, then clear, which also commits, and release last;
 * the instance and connection from connectQdl are passed to every later step. Framework calls that
 * can raise an exception go through guarded(), which hands the open exception frame to a failure
 * handler. Apart from the lookup's, those handlers end the process, so a function that returns has
 * succeeded and returns 0.
 */
#include "clearops.h"

#include "qdlreport.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

int verbose = 0;

namespace {

void trace(const char* line) {
    if (verbose) fputs(line, stderr);
}

// Runs one framework call in an exception frame of its own; a framework
// exception goes to the handler, with the frame still holding it for the
// report. Anything that is not a framework exception is passed on.
// True when the call succeeded.
bool guarded(const std::function<void()>& call, const std::function<void(int frame)>& failed) {
    int frame = eh_push_try();
    call();
    bool ok = true;
    if (eh_catch(frame, QDL_EX_ROOT)) {
        ok = false;
        // The handler may never come back, since fail() and failInside() exit the process. When it
        // does return, as for the lookup, the frame is popped below as after a success.
        failed(frame);
    }
    eh_pop_try(frame);
    return ok;
}

[[noreturn]] void fail(int frame, const char* line) {
    printQdlException(frame);
    fputs(line, stderr);
    exit(1);
}

// A failure inside the transaction: report, error line, rollback, exit 1.
[[noreturn]] void failInside(int frame, const char* line, QDL_Instance object, QDL_Connection connection) {
    // The report comes first, while the frame still holds the exception, because rollbackQdl opens
    // a frame of its own. Should the rollback fail too, rollbackQdl prints its own line and exits,
    // also with status 1.
    printQdlException(frame);
    fputs(line, stderr);
    rollbackQdl(object, connection);
    exit(1);
}

const wqx_TypeRepository* const kRepositories[] = {
    &qdl_type_repository, &KVR_type_repository, &type_repository_null, nullptr, nullptr,
    nullptr,              nullptr,              nullptr,               nullptr, nullptr,
};

struct TableStep {
    const char* table;
    const char* error;
    const char* trace;
};

// Worked through from top to bottom. classtable stands in the list like the others and is filled
// again after the loop.
const TableStep kTables[] = {
    {"networkclass", "ERROR: Could not delete rows (networkclass).\n", "TRACE: QDL_delete_rows( networkclass )\n"},
    {"segmentclass", "ERROR: Could not delete rows (segmentclass).\n", "TRACE: QDL_delete_rows( segmentclass )\n"},
    {"nodeclass", "ERROR: Could not delete rows (nodeclass).\n", "TRACE: QDL_delete_rows( nodeclass )\n"},
    {"interfaceclass", "ERROR: Could not delete rows (interfaceclass).\n",
     "TRACE: QDL_delete_rows( interfaceclass )\n"},
    {"topoinfo", "ERROR: Could not delete rows (topoinfo).\n", "TRACE: QDL_delete_rows( topoinfo )\n"},
    {"objecttable", "ERROR: Could not delete rows (objecttable).\n", "TRACE: QDL_delete_rows( objecttable )\n"},
    {"memberof", "ERROR: Could not delete rows (memberof).\n", "TRACE: QDL_delete_rows( memberof )\n"},
    {"coupledwith", "ERROR: Could not delete rows (coupledwith).\n", "TRACE: QDL_delete_rows( coupledwith )\n"},
    {"classtable", "ERROR: Could not delete rows (classtable).\n", "TRACE: QDL_delete_rows( classtable )\n"},
};

// The rows the store needs in classtable to open at all.
const char* const kClassRows[][2] = {{"1", "network"}, {"2", "segment"}, {"3", "node"}, {"4", "interface"}};

}  // namespace

int connectQdl(const char* name, QDL_Instance* object, QDL_Connection* connection) {
    // The framework is set up before the first guarded call, which already needs its exception
    // frames.
    wqx_init(kRepositories);
    wqx_client_init();
    wep_init();

    // The one failure that does not exit in its handler: found stays 0, so an exception and a name
    // that is not there both end in the long message below.
    QDL_Instance found = 0;
    guarded([&] { found = dir_lookup_instance("QDL", name); }, [](int frame) { printQdlException(frame); });
    if (!found) {
        fprintf(stderr, "ERROR: Could not lookup QDL database( %s ).\n", name);
        fputs("Either the relational database was not configured in QZ or\n"
              " the QDL object was not created or was created with the wrong name.\n"
              "The QDL object should have a name in the form 'zorvane@hostname' (without dots in the hostname)\n"
              "Use the command 'fwlocate -ar QDL' to look for the QDL object.\n"
              "If the object exists and is named correctly then re-configure the relational database support in "
              "QZ.\n",
              stderr);
        exit(1);
    }
    *object = found;
    trace("TRACE: dir_lookup_instance( QDL, zorvane )\n");

    guarded([&] { *connection = QDL_connect(found); },
            [](int frame) { fail(frame, "ERROR: Could not connect to QDL database.\n"); });
    trace("QDL_connect\n");
    return 0;
}

// Deletes, inserts and commits as a unit. If any delete or the insert fails, failInside rolls back
// what was done before it, so the tables are not left half cleared.
int clearTopologyTables(QDL_Instance object, QDL_Connection connection) {
    for (const TableStep& step : kTables) {
        guarded([&] { QDL_delete_rows(object, connection, step.table, nullptr); },
                [&](int frame) { failInside(frame, step.error, object, connection); });
        trace(step.trace);
    }

    // A sequence of rows, each holding its own sequence of two columns, for example classid "1"
    // with name "network".
    QDL_Sequence rows;
    seq_init(&rows);
    for (const auto& row : kClassRows) {
        QDL_Row record{};
        record.table = "classtable";
        seq_init(&record.columns);
        QDL_Column column{};
        column.kind = QDL_KIND_TEXT;
        column.name = "classid";
        column.value.text = row[0];
        // The same column variable is filled again for the name, and record is local to the loop,
        // so this relies on seq_add taking over the bytes at the call.
        seq_add(&record.columns, &column, sizeof column);
        column.name = "name";
        column.value.text = row[1];
        seq_add(&record.columns, &column, sizeof column);
        record.ncolumns = seq_len(&record.columns);
        seq_add(&rows, &record, sizeof record);
    }
    // The column buffers are reached through the rows, so they are freed before the buffer that
    // holds the rows.
    auto freeRows = [&] {
        for (uint32_t i = 0; i < seq_len(&rows); ++i)
            seq_free_buffer(&static_cast<QDL_Row*>(seq_get(&rows, i, sizeof(QDL_Row)))->columns);
        seq_free_buffer(&rows);
    };
    // The 4 is the number of entries in kClassRows and has to change with it.
    guarded([&] { QDL_insert_rows(object, connection, &rows, 4); },
            [&](int frame) {
                // Must come before failInside, which does not return.
                freeRows();
                failInside(frame, "ERROR: Could not add rows (classtable).\n", object, connection);
            });
    trace("TRACE: QDL_insert_rows( classtable )\n");
    freeRows();
    return commitQdl(object, connection);
}

int commitQdl(QDL_Instance object, QDL_Connection connection) {
    // A failed commit exits without calling rollbackQdl.
    guarded([&] { QDL_commit(object, connection); },
            [](int frame) { fail(frame, "ERROR: could not commit transaction\n"); });
    trace("QDL_commit\n");
    return 0;
}

int rollbackQdl(QDL_Instance object, QDL_Connection connection) {
    guarded([&] { QDL_rollback(object, connection); },
            [](int frame) { fail(frame, "ERROR: Could not rollback QDL transaction\n"); });
    trace("QDL_rollback\n");
    return 0;
}

int releaseQdl(QDL_Instance object, QDL_Connection connection) {
    guarded([&] { QDL_release(object, connection); },
            [](int frame) { fail(frame, "ERROR: Could not close QDL database.\n"); });
    trace("QDL_release\n");
    return 0;
}
