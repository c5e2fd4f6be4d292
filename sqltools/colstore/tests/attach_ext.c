/* An SQLite extension of the test's own: its data source loads it, and it
 * makes the database named by COLSTORE_ZORVANE_DB reachable as ZORVANE. */
#include <sqlite3ext.h>
#include <stdio.h>
#include <stdlib.h>

SQLITE_EXTENSION_INIT1

int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    const char* path = getenv("COLSTORE_ZORVANE_DB");
    if (!path) return SQLITE_ERROR;
    char* sql = sqlite3_mprintf("ATTACH DATABASE %Q AS ZORVANE", path);
    int rc = sqlite3_exec(db, sql, 0, 0, error);
    sqlite3_free(sql);
    return rc;
}
