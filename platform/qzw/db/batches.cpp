// Several calls as one transaction of the live database.
#include "internal.h"

using namespace qzwdb;

int QZwDbBeginBatch(void) {
    Call call;
    State& s = state();
    if (s.batchDepth > 0) {
        if (s.batchConn == nullptr || s.batchConn != s.live.get()) return fail(QZW_ERR_UNREACHABLE);
        ++s.batchDepth;
        return 0;
    }
    Conn* c = writeConn(0);
    if (!c) return -1;
    Stmt begin(*c, "BEGIN IMMEDIATE");
    if (!begin.ok()) return -1;
    int rc = begin.step();
    if (rc != SQLITE_DONE) return sqlFail(*c, rc);
    c->txnGen = c->memo.generationLocked();
    s.batchConn = c;
    s.batchDepth = 1;
    return 0;
}

int QZwDbEndBatch(int commit) {
    Call call;
    State& s = state();
    if (s.batchDepth == 0) return fail(QZW_ERR_BAD_ARGUMENT);
    if (--s.batchDepth > 0) return 0;
    Conn* c = s.batchConn;
    s.batchConn = nullptr;
    if (c != nullptr) c->batchObjects.clear();
    // A connection dropped during the batch (the database went away) took
    // the transaction with it.
    if (c == nullptr || c != s.live.get() || sqlite3_get_autocommit(c->db())) return fail(QZW_ERR_UNREACHABLE);
    // The writes went to the file in place: when it was removed or replaced
    // meanwhile, they are dropped with its connection.
    if (commit && !connFor(0, true)) return -1;
    uint64_t gen = c->txnGen;
    c->txnGen = 0;
    if (commit) {
        Stmt end(*c, "COMMIT");
        int rc = end.ok() ? end.step() : SQLITE_ERROR;
        if (rc == SQLITE_DONE) {
            c->memo.committed(gen);
            return 0;
        }
        int saved = rc;
        c->memo.forget();
        Stmt rollback(*c, "ROLLBACK");
        if (rollback.ok()) rollback.step();
        return sqlFail(*c, saved);
    }
    // What the batch read of fields it had changed goes with it.
    c->memo.forget();
    Stmt rollback(*c, "ROLLBACK");
    if (rollback.ok()) rollback.step();
    return 0;
}
