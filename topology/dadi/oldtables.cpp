#include "oldtables.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "gtmtrapmethod.h"
#include "qzsafesqlite.h"
#include "zrotgtm.h"
#include "zrotwire.h"

namespace {

// Objects before the rows that name them; the subscription rows of the old
// file (table 14) were a session's, not the model's.
const tableIds kOrder[] = {vertexTableId,  graphTableId,     simpleConnTableId, arcTableId,     sapTableId,
                           ulConnectionTableId, ulArcTableId, membersTableId,    maGraphTableId, aaGraphTableId,
                           addGraphTableId, addMembersTableId};

}  // namespace

long importOldTables(const std::string& path, std::string* why) {
    sqlite3* db = nullptr;
    if (QZsqliteOpenNoFollow(path.c_str(), &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        *why = "cannot open " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : strerror(errno));
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT body FROM gtm_rows WHERE tbl = ?", -1, &st, nullptr) != SQLITE_OK) {
        *why = std::string("cannot read ") + path + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return -1;
    }
    long applied = 0;
    for (tableIds t : kOrder) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, t);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::unique_ptr<Entry> e(decodeEntryBytes(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                                      static_cast<size_t>(sqlite3_column_bytes(st, 0))));
            // A row that does not decode, or lies about its table, is left out.
            if (e == nullptr || e->getTableId() != t) continue;
            e->setNotifId(gtmCreate);
            GtmError(0, "");
            if (TrapToMethod(*e) == 0) applied++;
            else GtmForwardError("importOldTables");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return applied;
}
