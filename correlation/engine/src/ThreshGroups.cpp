// A threshold node's groups: held events and the table of keys.
#include "threshgroups.h"

#include <functional>
#include <string_view>
#include <utility>

#include "aotlog.h"
#include "zrevent.h"

// ---- ThreshHeld ------------------------------------------------------------

ThreshHeld::ThreshHeld(EventData* e) {
    // The event and its first instance must exist, as both are read without a test.
    EventInst* first = e->eventInst(0);
    when_ = first->time().seconds();
    stamped_ = e->time().seconds();
    // A lone instance with a PDU can be rebuilt from its id, time and shared PDU, so the event
    // itself is not held. Anything else keeps the whole event under a counted reference.
    if (e->instanceCount() == 1 && first->pdu() != nullptr) {
        cid_ = first->cid();
        pdu_ = first->sharedPdu();
    } else {
        whole_ = e;
        ZR_REF(e, "ThreshHeld");
    }
}

ThreshHeld::ThreshHeld(ThreshHeld&& other) noexcept
    : when_(other.when_), stamped_(other.stamped_), cid_(other.cid_), pdu_(std::move(other.pdu_)),
      whole_(other.whole_) {
    // The reference changes hands without being counted again; clearing the source keeps its
    // destructor from dropping it too.
    other.whole_ = nullptr;
}

ThreshHeld& ThreshHeld::operator=(ThreshHeld&& other) noexcept {
    if (this != &other) {
        // Drops the reference held so far before whole_ is overwritten. The test above keeps
        // self-assignment from losing the event here.
        release();
        when_ = other.when_;
        stamped_ = other.stamped_;
        cid_ = other.cid_;
        pdu_ = std::move(other.pdu_);
        whole_ = other.whole_;
        other.whole_ = nullptr;
    }
    return *this;
}

ThreshHeld::~ThreshHeld() { release(); }

void ThreshHeld::release() {
    if (whole_) ZR_UNREF(whole_, "ThreshHeld");
    whole_ = nullptr;
}

// Each call on a held PDU builds a new event, while a whole one is returned itself. Either way a
// reference is taken for the caller.
EventData* ThreshHeld::event() const {
    EventData* e = whole_;
    if (e == nullptr) {
        // Its making was traced when it came.
        AotMaskScope quiet(0);
        e = new EventData(new EventInst(pdu_, cid_, when_));
        // Shifts the new event's own time to the second recorded in stamped_.
        e->time() += long(stamped_ - e->time().seconds());
    }
    ZR_REF(e, "ThreshHeld::event()");
    return e;
}

// ---- ThreshGroupTable ------------------------------------------------------

namespace {
// A power of two, because slots are found by masking with size - 1; doubling and halving keep it
// so.
constexpr size_t kFewestSlots = 16;
}  // namespace

size_t ThreshGroupTable::hashOf(const std::string& key) { return std::hash<std::string_view>()(key); }

// The hash must be the one stored in the group. With 16 slots, hash 35 starts at slot 3. The
// search ends because insert leaves at least half the slots empty.
ThreshGroup* ThreshGroupTable::find(const std::string& key, size_t hash) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.group == nullptr) return nullptr;
        if (s.hash == hash && s.group->key == key) return s.group;
    }
}

void ThreshGroupTable::place(ThreshGroup* g) {
    const size_t mask = slots_.size() - 1;
    size_t i = g->hash & mask;
    while (slots_[i].group) i = (i + 1) & mask;
    slots_[i] = {g, g->hash};
}

void ThreshGroupTable::rehash(size_t slots) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot{});
    for (const Slot& s : old)
        if (s.group) place(s.group);
}

void ThreshGroupTable::insert(ThreshGroup* g) {
    // The first group makes 16 slots and the ninth makes 32. Equal keys are not looked for, so
    // that is up to the caller.
    if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? kFewestSlots : slots_.size() * 2);
    place(g);
    ++count_;
}

// The search starts from g->hash, so the hash must not change while the group is in the table.
void ThreshGroupTable::erase(ThreshGroup* g) {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    size_t i = g->hash & mask;
    while (slots_[i].group != g) {
        if (slots_[i].group == nullptr) return;
        i = (i + 1) & mask;
    }
    // Linear probing without tombstones: every later entry of the run that
    // may sit in the hole moves back into it.
    for (size_t j = (i + 1) & mask; slots_[j].group; j = (j + 1) & mask) {
        const size_t home = slots_[j].hash & mask;
        // j's entry stays when its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        // With 16 slots, the hole at 3 and j at 5, home 4 stays and home 3 moves. With the hole at
        // 15 and j at 1, home 0 stays and home 15 moves.
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{};
    --count_;
    if (count_ == 0) {
        std::vector<Slot>().swap(slots_);
    } else if (slots_.size() > kFewestSlots && count_ * 8 < slots_.size()) {
        // A table of 32 slots halves at 3 groups and grows again only at the ninth, so adding and
        // removing one group in turn does not resize it each time.
        rehash(slots_.size() / 2);
    }
}
