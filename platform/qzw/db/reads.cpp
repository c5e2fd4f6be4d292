// Spans of reads: the look-ups of one bulk request share one read transaction
// of the live database instead of taking one each. SQLite starts a read
// transaction with a lock on the WAL index (an fcntl lock and its release for
// every look-up otherwise); a deferred BEGIN takes nothing until a statement
// reads, so look-ups that the connection's memory answers stay without a lock.
//
// A reader in WAL mode keeps no writer waiting, but it pins the snapshot it
// read: the log cannot be checkpointed past it, and the span would not see
// what others commit meanwhile. So the transaction is let go and taken again
// once it is older than kHoldMs, and every write of this process ends it
// before it begins (a write must start from the last commit, not from the
// span's snapshot).
#include <unistd.h>

#include "internal.h"

namespace qzwdb {

namespace {

const int64_t kHoldMs = 50;

bool run(Conn& c, const char* literal) {
    Stmt st(c, literal);
    return st.ok() && st.step() == SQLITE_DONE;
}

}  // namespace

void endHeldReads(Conn& c) {
    if (!c.readHeld) return;
    c.readHeld = false;
    c.readGen = 0;
    // A read transaction has nothing to commit; the end only lets go of it.
    if (!sqlite3_get_autocommit(c.db())) run(c, "COMMIT");
}

void holdReads(Conn& c) {
    State& s = state();
    if (s.readsDepth == 0) return;
    if (c.readHeld) {
        if (nowMs() - c.readSinceMs < kHoldMs) return;
        endHeldReads(c);
    }
    // A batch's write transaction reads its own writes: it stays as it is.
    if (s.batchDepth > 0 || !sqlite3_get_autocommit(c.db())) return;
    // The generation is asked before the snapshot is taken (at the first
    // statement that reads), so what the span keeps under it is never older
    // than what the generation stands for; a commit by anybody in between
    // shows in the header after the span and makes the memory start over.
    uint64_t gen = c.memo.generation(c.db());
    // Without the transaction every look-up takes its own, as without a span.
    if (!run(c, "BEGIN")) return;
    c.readHeld = true;
    c.readGen = gen;
    c.readSinceMs = nowMs();
}

}  // namespace qzwdb

using namespace qzwdb;

// Both stand around other calls, whose error they leave as it was unless
// they fail themselves.
extern "C" int QZwDbBeginReads(void) {
    int saved = _QZwError;
    Call call;
    ++state().readsDepth;
    _QZwError = saved;
    return 0;
}

extern "C" int QZwDbEndReads(void) {
    int saved = _QZwError;
    Call call;
    State& s = state();
    if (s.readsDepth == 0) return fail(QZW_ERR_BAD_ARGUMENT);
    if (--s.readsDepth == 0 && s.live && s.pid == getpid()) endHeldReads(*s.live);
    _QZwError = saved;
    return 0;
}
