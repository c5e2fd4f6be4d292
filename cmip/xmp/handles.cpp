// The table of live object handles. An om_* call trusts an address only when
// this table holds it and the record's hidden descriptor carries the check
// word given at registration; anything else (a client's own descriptor array,
// random words, a deleted object) is answered with a code without the
// library reading behind the address.
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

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
};

Table& table() {
    static Table* t = new Table;  // outlives every static destructor that might delete objects
    return *t;
}

}  // namespace

namespace mpapi {

void registerHandle(IMP_OBJECT* o) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    OM_uint32 gen = ++t.generation;
    if (gen == 0) gen = ++t.generation;
    hidden(o)->check = kCheckMagic ^ gen;
    const void* h = handleOf(o);
    t.live[h] = gen;
    t.freed.erase(h);
}

bool forgetHandle(IMP_OBJECT* o) {
    Table& t = table();
    IMP_OBJECT* release = nullptr;
    {
        std::lock_guard<std::mutex> g(t.lock);
        const void* h = handleOf(o);
        if (t.live.erase(h) == 0) return false;
        hidden(o)->check = 0;
        uint64_t serial = ++t.freed_serial;
        t.freed[h] = serial;
        t.freed_order.emplace_back(o, serial);
        if (t.freed_order.size() > kFreedRemembered) {
            auto [oldest, when] = t.freed_order.front();
            t.freed_order.pop_front();
            auto it = t.freed.find(handleOf(oldest));
            if (it != t.freed.end() && it->second == when) t.freed.erase(it);
            release = oldest;
        }
    }
    _mp_free(release);
    return true;
}

}  // namespace mpapi

extern "C" {

IMP_OBJECT* _mp_handle_obj(OM_object handle) {
    if (!handle) return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.live.find(handle);
    if (it == t.live.end()) return nullptr;
    IMP_OBJECT* o = mpapi::recordOf(handle);
    if (mpapi::hidden(o)->check != (kCheckMagic ^ it->second) || o->int_desc.type != OM_CLASS)
        return nullptr;
    return o;
}

OM_boolean _mp_handle_freed(OM_object handle) {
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
