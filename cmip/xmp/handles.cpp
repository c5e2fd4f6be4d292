// The table of live object handles. An om_* call trusts an address only when
// this table holds it and the record's hidden descriptor carries the check
// word given at registration; anything else (a client's own descriptor array,
// random words, a deleted object) is answered with a code without the
// library reading behind the address.
//
// Each call looks its handles up several times (its entry point, the
// function, the source of a put), and a put of one value is a few hundred
// nanoseconds of which the table's lock took a third: each thread keeps the
// handles it last found live and checks one again by its check word alone.
// That read is safe where the record cannot have been released: a record is
// released only once kFreedRemembered further handles were forgotten after
// its own, so one found live when the count of forgotten handles stood at n
// is still allocated while the count is short of n + kFreedRemembered; and
// the thread names the record in a hazard slot of its own before it looks
// at that count, which the releasing thread looks at after the count grew
// and before it frees anything (a record named there waits for a later
// release). A handle forgotten since has its check word cleared, one
// registered again at the same address has another: either sends the
// thread to the table. Addresses the table does not hold are known as such
// while no handle was registered or forgotten since.
#include <atomic>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mpapi_int.h"

namespace {

constexpr OM_uint32 kCheckMagic = 0x584F4D48u;  // "XOMH"
constexpr size_t kFreedRemembered = 4096;

// The freed handles are remembered by the serial of their freeing; the
// queue holds each freed record, still allocated, with its serial, and the
// record is released only when it is forgotten.
struct Table {
    std::mutex lock;
    std::unordered_map<const void*, OM_uint32> live;
    std::unordered_map<const void*, uint64_t> freed;
    std::deque<std::pair<IMP_OBJECT*, uint64_t>> freed_order;
    uint64_t freed_serial = 0;
    OM_uint32 generation = 0;
    // Records due for release that a thread named in its hazard slot.
    std::vector<IMP_OBJECT*> held_back;
};

Table& table() {
    static Table* t = new Table;  // outlives every static destructor that might delete objects
    return *t;
}

// Changed under the table's lock only, read without it.
std::atomic<uint64_t> g_forgotten{0};
std::atomic<uint64_t> g_registered{0};

constexpr int kHazards = 256;
std::atomic<IMP_OBJECT*> g_hazard[kHazards];
std::atomic<bool> g_hazardTaken[kHazards];
std::atomic<int> g_hazardsUsed{0};  // no slot at or past this was ever taken

// What a thread last found of a few addresses, and its hazard slot (-2:
// none taken yet; -1: none to be had, or the thread is ending: it then
// always goes to the table). Of the initial model: the library is linked,
// never loaded later, and each look-up reaches it without a call.
struct Live {
    const void* handle = nullptr;
    IMP_OBJECT* record = nullptr;
    OM_uint32 generation = 0;
    uint64_t forgotten = 0;  // the count of forgotten handles when found live
};
struct NotLive {
    const void* handle = nullptr;
    uint64_t registered = 0, forgotten = 0;  // the counts when found not live
    bool freed = false;
};
constexpr int kLiveKept = 4;
struct Seen {
    Live live[kLiveKept];
    NotLive none[2];
    unsigned nextLive = 0, nextNone = 0;
    int slot = -2;
};
__attribute__((tls_model("initial-exec"))) thread_local Seen t_seen;

// The slot is given back as the thread ends.
struct HazardSlot {
    int index = -1;
    HazardSlot() {
        for (int i = 0; i < kHazards; ++i) {
            bool free = false;
            if (g_hazardTaken[i].compare_exchange_strong(free, true)) {
                index = i;
                int used = g_hazardsUsed.load();
                while (used <= i && !g_hazardsUsed.compare_exchange_weak(used, i + 1)) {
                }
                return;
            }
        }
    }
    ~HazardSlot() {
        t_seen.slot = -1;
        if (index < 0) return;
        g_hazard[index].store(nullptr);
        g_hazardTaken[index].store(false);
    }
};

int hazardSlot(Seen& seen) {
    if (seen.slot == -2) {
        static thread_local HazardSlot slot;
        seen.slot = slot.index;
    }
    return seen.slot;
}

bool named(const IMP_OBJECT* o) {
    const int used = g_hazardsUsed.load();
    for (int i = 0; i < used; ++i)
        if (g_hazard[i].load() == o) return true;
    return false;
}


OM_uint32 checkWord(const IMP_OBJECT* o) {
    return __atomic_load_n(&mpapi::hidden(o)->check, __ATOMIC_ACQUIRE);
}
void setCheckWord(IMP_OBJECT* o, OM_uint32 word) { __atomic_store_n(&mpapi::hidden(o)->check, word, __ATOMIC_RELEASE); }

// The record of a handle this thread found live, by its check word; null
// where the table must say.
IMP_OBJECT* liveAgain(Seen& seen, OM_object handle) {
    for (Live& l : seen.live) {
        if (l.handle != handle) continue;
        const int slot = hazardSlot(seen);
        if (slot < 0) return nullptr;
        std::atomic<IMP_OBJECT*>& hazard = g_hazard[slot];
        hazard.store(l.record);
        const bool allocated = g_forgotten.load() - l.forgotten < kFreedRemembered;
        const bool live = allocated && checkWord(l.record) == (kCheckMagic ^ l.generation) &&
                          l.record->int_desc.type == OM_CLASS;
        hazard.store(nullptr, std::memory_order_release);
        if (live) return l.record;
        l.handle = nullptr;
        return nullptr;
    }
    return nullptr;
}

const NotLive* knownNotLive(const Seen& seen, OM_object handle) {
    for (const NotLive& n : seen.none)
        if (n.handle == handle && n.registered == g_registered.load(std::memory_order_acquire) &&
            n.forgotten == g_forgotten.load(std::memory_order_acquire))
            return &n;
    return nullptr;
}

}  // namespace

namespace mpapi {

void registerHandle(IMP_OBJECT* o) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    OM_uint32 gen = ++t.generation;
    if (gen == 0) gen = ++t.generation;
    g_registered.fetch_add(1);
    setCheckWord(o, kCheckMagic ^ gen);
    const void* h = handleOf(o);
    t.live[h] = gen;
    t.freed.erase(h);
}

bool forgetHandle(IMP_OBJECT* o) {
    Table& t = table();
    static thread_local std::vector<IMP_OBJECT*> release;
    release.clear();
    {
        std::lock_guard<std::mutex> g(t.lock);
        const void* h = handleOf(o);
        if (t.live.erase(h) == 0) return false;
        setCheckWord(o, 0);
        g_forgotten.fetch_add(1);
        uint64_t serial = ++t.freed_serial;
        t.freed[h] = serial;
        t.freed_order.emplace_back(o, serial);
        if (t.freed_order.size() > kFreedRemembered) {
            auto [oldest, when] = t.freed_order.front();
            t.freed_order.pop_front();
            auto it = t.freed.find(handleOf(oldest));
            if (it != t.freed.end() && it->second == when) t.freed.erase(it);
            t.held_back.push_back(oldest);
        }
        // After the count grew: a thread that named one of these before it
        // looked at the count keeps it until a later release.
        for (size_t i = 0; i < t.held_back.size();) {
            if (named(t.held_back[i])) {
                ++i;
                continue;
            }
            release.push_back(t.held_back[i]);
            t.held_back[i] = t.held_back.back();
            t.held_back.pop_back();
        }
    }
    for (IMP_OBJECT* r : release) _mp_free(r);
    return true;
}

}  // namespace mpapi

extern "C" {

IMP_OBJECT* _mp_handle_obj(OM_object handle) {
    if (!handle) return nullptr;
    Seen& seen = t_seen;
    if (IMP_OBJECT* o = liveAgain(seen, handle)) return o;
    if (knownNotLive(seen, handle)) return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.live.find(handle);
    IMP_OBJECT* o = it == t.live.end() ? nullptr : mpapi::recordOf(handle);
    if (o && (checkWord(o) != (kCheckMagic ^ it->second) || o->int_desc.type != OM_CLASS)) o = nullptr;
    if (o) {
        seen.live[seen.nextLive++ % kLiveKept] = Live{handle, o, it->second, g_forgotten.load()};
    } else {
        seen.none[seen.nextNone++ % 2] =
            NotLive{handle, g_registered.load(), g_forgotten.load(), t.freed.count(handle) != 0};
    }
    return o;
}

OM_boolean _mp_handle_freed(OM_object handle) {
    if (const NotLive* n = knownNotLive(t_seen, handle)) return n->freed ? OM_TRUE : OM_FALSE;
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    return t.freed.count(handle) ? OM_TRUE : OM_FALSE;
}

IMP_WS_TABLE* _mp_obj_ws(const IMP_OBJECT* pobj) { return mpapi::hidden(pobj)->object; }

}  // extern "C"

static_assert(sizeof(IMP_HIDDEN_VALUE) == sizeof(OM_padded_object), "hidden value layout");
static_assert(offsetof(IMP_HIDDEN_VALUE, object) == offsetof(OM_padded_object, object),
              "hidden value layout");
static_assert(offsetof(IMP_OBJECT, ext_desc) == 2 * sizeof(OM_descriptor),
              "a handle is two descriptors into its record");
