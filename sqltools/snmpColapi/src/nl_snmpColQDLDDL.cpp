// The table-level operations of the collection tables: create (which the
// store's installer does instead), clear and drop.
#include "internal.h"
#include "snmpcolapi.h"

namespace {

// Runs the calls in turn at one transaction level; the first that fails
// rolls back what the earlier ones did, and the later ones are not tried.
struct Step {
    const char* table;  // for the delete; null: statement
    const char* sql;
    const char* shown;
};

int runSteps(zrDbHandle* h, const char* name, const Step* steps, size_t n) {
    return zrdb::atLevel(h, name, [&] {
        for (size_t i = 0; i < n; ++i) {
            const Step& s = steps[i];
            bool ok = zrdb::protectedCall(h, __LINE__, [&] {
                if (s.table)
                    QDL_delete_rows(h->qdlInstance, h->qdlConnection, s.table, nullptr);
                else
                    QDL_execute_sql(h->qdlInstance, h->qdlConnection, s.sql);
            });
            if (!ok) {
                zrdb::abandonLevel(h);
                return 1;
            }
            ZR_TRACE(h, s.shown, ZR_TRACE_MISC);
        }
        return zrdb::finishLevel(h);
    });
}

}  // namespace

int zrCreateColTablesSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCreateColTablesSQL");
    ZR_LOG_ERROR(h, 78);
    return 0;
}

int zrClearColTablesSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrClearColTablesSQL");
    h->sqlCode = 0;
    if (zrdb::notOpen(h)) return 1;
    static const Step steps[] = {
        {"varInfo", nullptr, "QDL_delete_rows( varInfo )"},
        {"expInfo", nullptr, "QDL_delete_rows( expInfo )"},
        {"colData", nullptr, "QDL_delete_rows( colData )"},
    };
    return runSteps(h, "zrClearColTablesSQL", steps, 3);
}

int zrDropColTablesSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrDropColTablesSQL");
    h->sqlCode = 0;
    if (zrdb::notOpen(h)) return 1;
    // Every view over the tables goes before them: a database that keeps
    // views in step with their tables (PostgreSQL) refuses to drop a table a
    // view still reads. The summaries' views came with a later schema, so a
    // database made before them may lack them.
    static const Step steps[] = {
        {nullptr, "drop view varInfo_view", "QDL( DROP VIEW varInfo_view )"},
        {nullptr, "drop view expInfo_view", "QDL( DROP VIEW expInfo_view )"},
        {nullptr, "drop view if exists varInfo_sum", "QDL( DROP VIEW varInfo_sum )"},
        {nullptr, "drop view if exists expInfo_sum", "QDL( DROP VIEW expInfo_sum )"},
        {nullptr, "drop view if exists colData_hostsum", "QDL( DROP VIEW colData_hostsum )"},
        {nullptr, "drop table varInfo", "QDL( DROP TABLE varInfo )"},
        {nullptr, "drop table expInfo", "QDL( DROP TABLE expInfo )"},
        {nullptr, "drop table colData", "QDL( DROP TABLE colData )"},
    };
    return runSteps(h, "zrDropColTablesSQL", steps, sizeof steps / sizeof steps[0]);
}
