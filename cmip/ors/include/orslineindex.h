// Where the live lines of a registration database are, by their text from
// the tenth character on (the nine fields; status and time left out), as the
// file's writer keeps it. Several lines may share a key.
//
// One flat table probed in line, each slot holding the key's hash beside
// it: a database of half a million entries is indexed without a node per
// line, and a lookup touches one slot before it compares any text. The keys
// are views; the writer keeps the text they point into.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string_view>

class ORSlineIndex {
public:
    ORSlineIndex() = default;
    ~ORSlineIndex();
    ORSlineIndex(const ORSlineIndex&) = delete;
    ORSlineIndex& operator=(const ORSlineIndex&) = delete;

    void clear();
    // Room for n keys without growing.
    void reserve(size_t n);
    void insert(std::string_view key, off_t off);
    // n keys at once: their slots are fetched from memory side by side
    // before any is written, so a large table is filled at the pace of its
    // memory, not of one miss after another.
    void insertMany(const std::string_view* keys, const off_t* offs, size_t n);
    // The same with each key's HashOf taken already (by helpers that read
    // parts of a file side by side).
    void insertHashed(const uint32_t* hashes, const std::string_view* keys, const off_t* offs, size_t n);
    // The same from several threads at once, each with keys of its own:
    // the room for all of them taken first (reserve), nothing else done with
    // the index until every thread has returned, and then Counted with the
    // number of keys they inserted together.
    void insertSideBySide(const uint32_t* hashes, const std::string_view* keys, const off_t* offs, size_t n);
    void Counted(size_t n) {
        live_ += n;
        filled_ += n;
    }
    static uint32_t HashOf(std::string_view key);
    // The line at off under key taken out; false when it was not there.
    bool erase(std::string_view key, off_t off);
    bool contains(std::string_view key) const;
    size_t size() const { return live_; }

    // f(off) for every line under key.
    template <class F>
    void forEach(std::string_view key, F f) const {
        if (!slots_) return;
        const uint32_t h = HashOf(key);
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.hash == kEmpty) return;
            if (s.hash == h && same(s, key)) f(s.off);
        }
    }
    // f(key, off) for every line, in no particular order.
    template <class F>
    void forAll(F f) const {
        for (size_t i = 0; i < capacity_; i++)
            if (slots_[i].hash >= kFirstHash) f(std::string_view(slots_[i].key, slots_[i].len), slots_[i].off);
    }

private:
    // The hash values 0 and 1 mark an empty slot and one left by a removal.
    static constexpr uint32_t kEmpty = 0, kRemoved = 1, kFirstHash = 2;
    struct Slot {
        uint32_t hash;
        uint32_t len;
        const char* key;
        off_t off;
    };
    static bool same(const Slot& s, std::string_view key) {
        return s.len == key.size() && std::memcmp(s.key, key.data(), key.size()) == 0;
    }
    void rehash(size_t capacity);
    // Taken zeroed from the system (an empty slot is all zeros), so a large
    // table is not written once over before it is filled.
    Slot* slots_ = nullptr;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    size_t live_ = 0;
    size_t filled_ = 0;  // live and removed slots: what ends a probe
};
