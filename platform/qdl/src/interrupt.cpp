#include "interrupt.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>

#include "qdl.h"

namespace qdl {

namespace {

// A fixed table of lock-free slots: the signal handler reads it without a
// lock or an allocation. A process of the station holds a connection or
// two; the rest are spare.
constexpr int kSlots = 16;

struct Slot {
    std::atomic<int> kind{0};  // 0 free, -1 being changed, 1 SQLite, 2 PostgreSQL
    std::atomic<void*> handle{nullptr};
};

Slot g_slots[kSlots];
std::atomic<bool> g_interrupted{false};

int take(int kind, void* handle) {
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (g_slots[i].kind.compare_exchange_strong(free, -1)) {
            g_slots[i].handle.store(handle);
            g_slots[i].kind.store(kind);
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

int registerSqlite(sqlite3* db) { return take(1, db); }
int registerPostgres(pg_cancel* cancel) { return take(2, cancel); }

void unregister(int slot) {
    if (slot <= 0 || slot > kSlots) return;
    Slot& s = g_slots[slot - 1];
    s.kind.store(-1);
    s.handle.store(nullptr);
    s.kind.store(0);
}

bool interrupted() { return g_interrupted.load(); }

}  // namespace qdl

void QDL_interrupt_all(void) {
    qdl::g_interrupted.store(true);
    for (qdl::Slot& s : qdl::g_slots) {
        int kind = s.kind.load();
        void* handle = s.handle.load();
        if (!handle) continue;
        if (kind == 1) {
            sqlite3_interrupt(static_cast<sqlite3*>(handle));
        } else if (kind == 2) {
            // libpq makes PQcancel safe in a signal handler: it writes only to
            // the buffer it is given and opens a connection of its own.
            char why[256];
            PQcancel(static_cast<PGcancel*>(handle), why, sizeof why);
        }
    }
}
