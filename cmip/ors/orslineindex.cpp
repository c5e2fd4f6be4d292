// The writer's index of live lines (orslineindex.h).
#include "orslineindex.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

// A table at most half full keeps probes short; removals count until the
// table is built again.
size_t capacityFor(size_t keys) {
    size_t c = 16;
    while (c < keys * 2) c <<= 1;
    return c;
}

}  // namespace

uint32_t ORSlineIndex::HashOf(std::string_view key) {
    size_t h = std::hash<std::string_view>()(key);
    uint32_t v = static_cast<uint32_t>(h ^ (h >> 32));
    return v < kFirstHash ? v + kFirstHash : v;
}

ORSlineIndex::~ORSlineIndex() { std::free(slots_); }

void ORSlineIndex::clear() {
    std::free(slots_);
    slots_ = nullptr;
    capacity_ = mask_ = live_ = filled_ = 0;
}

void ORSlineIndex::reserve(size_t n) {
    if (capacityFor(n) > capacity_) rehash(capacityFor(n));
}

void ORSlineIndex::rehash(size_t capacity) {
    static_assert(kEmpty == 0, "a zeroed slot is empty");
    Slot* fresh = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (!fresh) throw std::bad_alloc();
    Slot* old = slots_;
    size_t oldCapacity = capacity_;
    slots_ = fresh;
    capacity_ = capacity;
    mask_ = capacity - 1;
    live_ = filled_ = 0;
    for (size_t k = 0; k < oldCapacity; k++) {
        const Slot& s = old[k];
        if (s.hash < kFirstHash) continue;
        size_t i = s.hash & mask_;
        while (slots_[i].hash != kEmpty) i = (i + 1) & mask_;
        slots_[i] = s;
        live_++;
        filled_++;
    }
    std::free(old);
}

void ORSlineIndex::insert(std::string_view key, off_t off) {
    if ((filled_ + 1) * 2 > capacity_) rehash(capacityFor(live_ + 1));
    const uint32_t h = HashOf(key);
    size_t i = h & mask_;
    while (slots_[i].hash != kEmpty) i = (i + 1) & mask_;
    slots_[i] = Slot{h, static_cast<uint32_t>(key.size()), key.data(), off};
    live_++;
    filled_++;
}

void ORSlineIndex::insertMany(const std::string_view* keys, const off_t* offs, size_t n) {
    constexpr size_t kAhead = 64;
    uint32_t hashes[kAhead];
    for (size_t at = 0; at < n; at += kAhead) {
        size_t m = std::min(kAhead, n - at);
        for (size_t k = 0; k < m; k++) hashes[k] = HashOf(keys[at + k]);
        insertHashed(hashes, keys + at, offs + at, m);
    }
}

void ORSlineIndex::insertHashed(const uint32_t* hashes, const std::string_view* keys, const off_t* offs, size_t n) {
    if ((filled_ + n) * 2 > capacity_) rehash(capacityFor(live_ + n));
    // The slots of a group are asked of the memory before the first is
    // written.
    constexpr size_t kAhead = 32;
    for (size_t k = 0; k < std::min(kAhead, n); k++) __builtin_prefetch(&slots_[hashes[k] & mask_], 1);
    for (size_t k = 0; k < n; k++) {
        if (k + kAhead < n) __builtin_prefetch(&slots_[hashes[k + kAhead] & mask_], 1);
        size_t i = hashes[k] & mask_;
        while (slots_[i].hash != kEmpty) i = (i + 1) & mask_;
        slots_[i] = Slot{hashes[k], static_cast<uint32_t>(keys[k].size()), keys[k].data(), offs[k]};
    }
    live_ += n;
    filled_ += n;
}

void ORSlineIndex::insertSideBySide(const uint32_t* hashes, const std::string_view* keys, const off_t* offs,
                                    size_t n) {
    // A slot is claimed by setting its hash from empty, which one thread
    // alone can do; its other fields are then this thread's to write, and
    // the other threads only ever look at the hashes. The claim is the
    // first touch of a slot (no look before it), so a fresh page of the
    // table is faulted in once, for writing.
    constexpr size_t kAhead = 32;
    for (size_t k = 0; k < std::min(kAhead, n); k++) __builtin_prefetch(&slots_[hashes[k] & mask_], 1);
    for (size_t k = 0; k < n; k++) {
        if (k + kAhead < n) __builtin_prefetch(&slots_[hashes[k + kAhead] & mask_], 1);
        size_t i = hashes[k] & mask_;
        for (;; i = (i + 1) & mask_) {
            uint32_t empty = kEmpty;
            if (__atomic_compare_exchange_n(&slots_[i].hash, &empty, hashes[k], false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_RELAXED))
                break;
        }
        slots_[i].len = static_cast<uint32_t>(keys[k].size());
        slots_[i].key = keys[k].data();
        slots_[i].off = offs[k];
    }
}

bool ORSlineIndex::erase(std::string_view key, off_t off) {
    if (!slots_) return false;
    const uint32_t h = HashOf(key);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (s.hash == kEmpty) return false;
        if (s.hash == h && s.off == off && same(s, key)) {
            s.hash = kRemoved;
            live_--;
            return true;
        }
    }
}

bool ORSlineIndex::contains(std::string_view key) const {
    bool found = false;
    forEach(key, [&](off_t) { found = true; });
    return found;
}
