// The connection through libqdl, commit and rollback at both levels, the
// transaction levels with their restart points, and the release of
// retrieved rows.
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "internal.h"

using zrdb::format;

namespace {

struct Vendor {
    const char* name;
    const char* typeName;
};

// zrOpenDbSQL walks this table until a type name matches or it meets the null name, so the null
// entry must stay last.
const Vendor kVendors[] = {
    {"Sybase", "QDL_objects::QDL_Sybase"},     {"Oracle", "QDL_objects::QDL_Oracle"},
    {"RQ9", "QDL_objects::QDL_RQ9"},           {"Informix", "QDL_objects::QDL_Informix"},
    {"SQLite", "QDL_objects::QDL_SQLite"},     {"PostgreSQL", "QDL_objects::QDL_PostgreSQL"},
    {nullptr, nullptr},
};

// The pointers are cleared because zrInitDb closes any file still set in the handle, and other
// code tests them to learn whether a file is open.
void closeFiles(zrDbHandle* h) {
    if (h->logFile) fclose(h->logFile);
    if (h->traceFile) fclose(h->traceFile);
    h->logFile = nullptr;
    h->traceFile = nullptr;
}

}  // namespace

// When the record carries an SQLSTATE, that alone decides; the return code is looked at only
// without one.
bool zrIsSerializationFailure(const QDL_ExceptionRecord* e) {
    if (!e) return false;
    if (e->sqlState[0]) return !std::strcmp(e->sqlState, "40001") || !std::strcmp(e->sqlState, "40P01");
    // SQLite: busy (5) and its extended codes, busy snapshot (517) among them.
    return e->name && std::strstr(e->name, "ExQDLRDBMSCallFailed") && (e->retcode & 0xff) == 5;
}

namespace zrdb {

// Leaves the mark that zrRestartable reads after the body has returned. In the manual mode it is
// not set here, since the caller owns the transaction and a rerun could not repeat the caller's
// earlier work.
void noteFailure(zrDbHandle* h, const QDL_ExceptionRecord& e) {
    if (h->state && automatic(h) && zrIsSerializationFailure(&e)) h->state->restartPending = true;
}

// Ends a level that succeeded. The commit also removes the level, so a body calls either this or
// abandonLevel, not both.
int finishLevel(zrDbHandle* h) {
    if (!automatic(h)) return 0;
    return zrCommitDbSQL(h);
}

// Ends a level that failed. The rollback leaves the level stack alone, so the level is removed
// here, and only in the automatic mode, where atLevel opened one.
void abandonLevel(zrDbHandle* h) {
    zrRollbackDbSQL(h);
    if (automatic(h)) zrFreeSelectCtx(h);
    ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
}

}  // namespace zrdb

// The body may run several times, so it must build its request anew on each pass and must close
// the level it opened before it returns.
int zrRestartable(zrDbHandle* h, const char* name, const std::function<int()>& body) {
    for (;;) {
        int rc = body();
        zrDbState* st = h->state;
        // Read after the body has closed its own level: -1 now means that no operation surrounds
        // this one. A level left open would make the outermost operation look like an inner one
        // and stop its restarts.
        bool outermost = st && st->levelIndex < 0;
        if (rc == 0) {
            if (outermost) db_retry_cnt = 0;
            return 0;
        }
        // An inner level hands the failure to the operation around it; a
        // failure that no restart may cure ends the count.
        if (!st || !st->restartPending || !zrdb::automatic(h) || !outermost) {
            // A pending restart at an inner level keeps both its mark and the count, so that the
            // outer operation can act on them.
            if (outermost && !(st && st->restartPending)) db_retry_cnt = 0;
            return rc;
        }
        st->restartPending = false;
        // With the limit at 3, the first three failures lead to reruns and the fourth makes the
        // count 4, which ends in error 56. The body thus runs four times at most.
        if (++db_retry_cnt > db_retry_max) {
            db_retry_cnt = 0;
            ZR_LOG_ERROR(h, 56);
            ZR_TRACE(h, st->traceText, ZR_TRACE_ERROR);
            return 1;
        }
        // The count holds restarts, not runs, hence the + 1: the first restart is traced as
        // attempt 2.
        ZR_TRACE(h, format("Restarting %s: attempt %d", name, db_retry_cnt + 1), ZR_TRACE_MISC);
        h->status = 0;
    }
}

// ---------------------------------------------------------------- API level

int zrOpenDb(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrOpenDb");
    if (!zrdb::apiReady(h)) return -1;
    // A second open is refused with error 26, so the connection already held in the handle is not
    // overwritten.
    if (zrdb::connected(h)) {
        zrReportError(h, 26);
        return -1;
    }
    if (zrOpenDbSQL(h)) return -1;
    h->databaseKind = h->vendorName;
    return 0;
}

int zrCloseDb(zrDbHandle* h) {
    if (!zrdb::initialised(h)) {
        zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCloseDb");
        zrdb::apiReady(h);
        return -1;
    }
    int result;
    {
        // This object lives in a block of its own so that it is destroyed while the trace file is
        // still open; closeFiles runs only after the block.
        zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCloseDb");
        h->status = 0;
        if (!zrdb::connected(h)) {
            zrReportError(h, 16);
            result = 1;
        } else {
            // Work not yet committed is dropped here, before the connection is released. A caller
            // in the manual mode must commit first to keep it.
            zrRollbackDbSQL(h);
            // The result is held back so that the row buffer is emptied and the files are closed
            // even when the release fails.
            int released = zrCloseDbSQL(h);
            zrCancelSelect(h);
            result = released ? -1 : 0;
        }
    }
    closeFiles(h);
    // zrCloseDbSQL clears this only on success; here the handle counts as closed either way.
    h->state->connected = 0;
    return result;
}

int zrCommitDb(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCommitDb");
    if (!zrdb::apiReady(h)) return -1;
    return zrCommitDbSQL(h) ? -1 : 0;
}

int zrRollbackDb(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrRollbackDb");
    if (!zrdb::apiReady(h)) return -1;
    return zrRollbackDbSQL(h) ? -1 : 0;
}

int zrRQ9BindDb(zrDbHandle* h, int mask) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrRQ9BindDb");
    if (!zrdb::apiReady(h)) return -1;
    // Masks 1 to 7 pass on to the SQL level; zero, negative and larger ones end with error 27.
    if (mask <= 0 || mask > 7) {
        zrReportError(h, 27);
        return -1;
    }
    return zrRQ9BindDbSQL(h, mask) ? -1 : 0;
}

// ---------------------------------------------------------------- SQL level

int zrOpenDbSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrOpenDbSQL");
    zrDbState* st = h->state;
    // Static storage keeps the array valid after this function has returned.
    static const wqx_TypeRepository* const repositories[] = {&qdl_type_repository, &KVR_type_repository,
                                                             &type_repository_null};
    wqx_init(repositories);
    wqx_client_init();
    wep_init();
    // Takes the locale from the environment for the whole process, so locale-dependent formatting
    // in the calling tool changes from here on too.
    setlocale(LC_ALL, "");

    QDL_Instance instance = 0;
    bool ok = false;
    try {
        instance = dir_lookup_instance("QDL", h->instanceName.c_str());
        ok = true;
    } catch (const wqx::Exception& e) {
        ZR_LOG_ERROR(h, 77);
        QDL_error(h, __LINE__, ZR_FILE, &e.record());
    }
    // Two failures meet here. An exception was already logged in the handler above; a lookup that
    // returned no instance gets its error 77 now.
    if (!ok || !instance) {
        if (ok) ZR_LOG_ERROR(h, 77);
        ZR_TRACE(h, st->traceText, ZR_TRACE_ERROR);
        st->connected = 0;
        if (!ok) traced.exitAs(format("Exiting %s zrOpenDbSQL", h->instanceName.c_str()));
        return 1;
    }
    h->qdlInstance = instance;
    ZR_TRACE(h, "dir_lookup_instance( QDL, zorvane )", ZR_TRACE_MISC);

    const char* type = nullptr;
    if (!zrdb::protectedCall(h, __LINE__, [&] { type = t_SysAdmin_Instance_get_type_name(instance, nullptr, 8); })) {
        ZR_TRACE(h, st->traceText, ZR_TRACE_ERROR);
        st->connected = 0;
        return 1;
    }
    ZR_TRACE(h, "get_type_name( QDL, vendor )", ZR_TRACE_MISC);
    // A null type name is compared as an empty string, matches no entry and so ends as an unknown
    // database.
    const Vendor* v = kVendors;
    while (v->name && std::strcmp(v->typeName, type ? type : "")) ++v;
    if (!v->name) {
        zrLogNativeError(h, __LINE__, ZR_FILE, 0, 0, "QDL Database Unknown");
        ZR_TRACE(h, st->traceText, ZR_TRACE_ERROR);
        st->connected = 0;
        return 1;
    }
    // zrFormatDateSQL picks its literal by this name, so it must be spelled as in kVendors.
    h->vendorName = v->name;

    QDL_Connection connection = 0;
    if (!zrdb::protectedCall(h, __LINE__, [&] { connection = QDL_connect(instance); })) {
        ZR_TRACE(h, st->traceText, ZR_TRACE_ERROR);
        st->connected = 0;
        return 1;
    }
    h->qdlConnection = connection;
    ZR_TRACE(h, "QDL_connect", ZR_TRACE_MISC);
    // zrSetCommit may have run before the connection existed and then only stored the mode; the
    // step below applies it.
    st->connected = 1;
    // The caller commits a whole load at once: its inserts may go ahead of
    // their results, a failure then failing the commit.
    if (st->commitMode == 0) zrdb::protectedCall(h, __LINE__, [&] { QDL_batch_inserts(instance, connection, 1); });
    return 0;
}

int zrCloseDbSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCloseDbSQL");
    if (!zrdb::protectedCall(h, __LINE__, [&] { QDL_release(h->qdlInstance, h->qdlConnection); })) return 1;
    ZR_TRACE(h, "QDL_release", ZR_TRACE_MISC);
    h->state->connected = 0;
    return 0;
}

// The level is removed even when the commit failed. Otherwise the stack would keep a level that no
// operation owns, and later operations would count as inner ones.
int zrCommitDbSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCommitDbSQL");
    if (!zrdb::connected(h)) {
        zrReportError(h, 16);
        return 1;
    }
    h->status = 0;
    int rc = db_commit(h);
    zrFreeSelectCtx(h);
    return rc;
}

int db_commit(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "db_commit");
    zrDbState* st = h->state;
    // An operation at level 1 called from one at level 0 returns 0 here without committing; the
    // store sees its work when level 0 commits. In the manual mode the level does not matter.
    if (st->commitMode == 0 || st->levelIndex <= 0) {
        if (!zrdb::protectedCall(h, __LINE__, [&] { QDL_commit(h->qdlInstance, h->qdlConnection); })) return 1;
        ZR_TRACE(h, "QDL_commit", ZR_TRACE_MISC);
        if (st->commitMode == 1) db_retry_cnt = 0;
    }
    return 0;
}

// Undoes the transaction at whatever depth it is called and removes no level; abandonLevel does
// that.
int zrRollbackDbSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrRollbackDbSQL");
    if (!zrdb::connected(h)) {
        zrReportError(h, 16);
        return 1;
    }
    h->status = 0;
    if (!zrdb::protectedCall(h, __LINE__, [&] { QDL_rollback(h->qdlInstance, h->qdlConnection); })) return 1;
    ZR_TRACE(h, "QDL_rollback", ZR_TRACE_MISC);
    return 0;
}

int zrRQ9BindDbSQL(zrDbHandle* h, int) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrRQ9BindDbSQL");
    // No mask is accepted: each call ends with error 76, which zrRQ9BindDb turns into -1.
    ZR_LOG_ERROR(h, 76);
    return 1;
}

void zrNewSelectCtx(zrDbHandle* h, int, const char*) {
    zrDbState* st = h->state;
    // Indexes run from 0 to 63. With 63 reached, 63 + 1 is the limit of 64 and the process aborts,
    // as there is no return value to report the failure.
    if (st->levelIndex + 1 >= ZR_LEVELS_MAX) {
        ZR_LOG_ERROR(h, 7);
        ZR_TRACE(h, st->traceText, ZR_TRACE_ERROR);
        abort();
    }
    auto* point = new (std::nothrow) zrRestartPoint();
    if (!point) {
        ZR_LOG_ERROR(h, 9);
        abort();
    }
    // The vector and levelIndex change together: the size is levelIndex + 1 at all times.
    st->levels.push_back(point);
    ++st->levelIndex;
}

void zrFreeSelectCtx(zrDbHandle* h) {
    zrDbState* st = h->state;
    // With no level open this does nothing, so a commit in the manual mode may call it freely.
    if (!st || st->levelIndex < 0) return;
    delete st->levels.back();
    st->levels.pop_back();
    --st->levelIndex;
}

// Frees from the inside out: names and texts, then the column buffer that holds their pointers,
// then the row buffer. The reverse order would read freed memory. The QDL_Sequence object itself
// is not deleted.
void zrFreeResultRows(QDL_Sequence* rows) {
    if (!rows) return;
    for (uint32_t i = 0; i < seq_len(rows); ++i) {
        auto* r = static_cast<QDL_Row*>(seq_get(rows, i, sizeof(QDL_Row)));
        if (!r) continue;
        mg_free(r->table);
        for (uint32_t j = 0; j < seq_len(&r->columns); ++j) {
            auto* c = static_cast<QDL_Column*>(seq_get(&r->columns, j, sizeof(QDL_Column)));
            mg_free(c->name);
            if (c->kind == QDL_KIND_TEXT) mg_free(c->value.text);
        }
        seq_free_buffer(&r->columns);
    }
    seq_free_buffer(rows);
}

void zrFreeRetrievedRows(QDL_Sequence* rows) { zrFreeResultRows(rows); }

namespace zrdb {

// True means the connection is missing and error 16 has been reported, so the caller only has to
// return its failure.
bool notOpen(zrDbHandle* h) {
    if (connected(h)) return false;
    zrReportError(h, 16);
    return true;
}

int atLevel(zrDbHandle* h, const char* name, const std::function<int()>& body) {
    return zrRestartable(h, name, [&] {
        // Opened inside the repeated body because each pass closes its level; a rerun needs a new
        // one. In the manual mode levelIndex is not raised here.
        if (automatic(h)) zrNewSelectCtx(h, __LINE__, ZR_FILE);
        return body();
    });
}

}  // namespace zrdb
