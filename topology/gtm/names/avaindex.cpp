// The hash over a scheme's value nodes.
#include "avaindex.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Buckets are picked by the low bits, so the high bits are folded down and multiplied in. Each
// step can be undone, so different numbers keep different hashes. The shifts by 33 need a 64-bit
// unsigned long.
size_t hashNumber(long n) {
    unsigned long x = static_cast<unsigned long>(n);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdUL;
    x ^= x >> 33;
    return static_cast<size_t>(x);
}

// Eight bytes a step rather than one: a name of a few dozen bytes costs a
// few multiplications, not one per byte. The last mix spreads every byte
// into the low bits that pick the bucket.
size_t hashBytes(const char* p, unsigned int n) {
    // The length is part of the seed because the tail is padded with zeros: without it, "ab" and
    // "ab" followed by a zero byte would hash alike.
    uint64_t h = 0x9e3779b97f4a7c15UL ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        // memcpy reads the word wherever the string starts; a cast pointer would need alignment.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdUL;
        h ^= h >> 32;
    }
    // The last 0 to 7 bytes go in here. A name of 19 bytes takes two steps of eight and leaves
    // three.
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    h ^= tail;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdUL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53UL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

size_t hashString(const OctetString* s) { return s != nullptr ? hashBytes(s->getStrPtr(), s->getLen()) : 0; }

bool sameString(const OctetString* a, const OctetString& b) { return a != nullptr && *a == b; }

}  // namespace

// This decides which value field of a node is hashed. A search must use the find overload of the
// same kind, or it looks in the wrong bucket.
bool AvaIndex::numeric(rdnAttr7603Type attr) {
    return attr == VERTEX_PROTOCOL_RDN || attr == SIMPLE_CONN_INDEX_RDN || attr == ARC_INDEX_RDN ||
           attr == SAP_PROTOCOL_RDN;
}

size_t AvaIndex::hashOf(const AvaComponent* node) const {
    return numeric(attr_) ? hashNumber(node->value.indexId) : hashString(node->value.name);
}

AvaIndex* AvaIndex::build(const SchemeComponent& scheme) {
    // The size stays a power of two so that a mask can pick the bucket. A list of 100 needs at
    // least 400 and gets 512, so the adds below never have to grow the table and their result can
    // be ignored.
    unsigned int size = 64;
    while (size < 4 * static_cast<unsigned int>(scheme.avaLst.length())) size *= 2;
    AvaComponent** buckets = new (std::nothrow) AvaComponent*[size]();
    if (buckets == nullptr) return nullptr;
    AvaIndex* index = new (std::nothrow) AvaIndex(scheme.attr, buckets, size);
    if (index == nullptr) {
        delete[] buckets;
        return nullptr;
    }
    for (ObjectListElement* c = scheme.avaLst.firstCell(); c != nullptr; c = c->next)
        index->add(static_cast<AvaComponent*>(c->elementPtr));
    return index;
}

// The nodes belong to the scheme's list: they are only unlinked here, and the bucket array is
// freed.
AvaIndex::~AvaIndex() {
    for (unsigned int i = 0; i < size_; ++i)
        for (AvaComponent* n = buckets_[i]; n != nullptr;) {
            AvaComponent* next = n->hashNext;
            n->hashNext = nullptr;
            n = next;
        }
    delete[] buckets_;
}

AvaComponent* AvaIndex::find(long number) const {
    for (AvaComponent* n = buckets_[hashNumber(number) & (size_ - 1)]; n != nullptr; n = n->hashNext)
        if (n->value.indexId == number) return n;
    return nullptr;
}

AvaComponent* AvaIndex::find(const OctetString& s) const {
    // The kept hash passes over the other names of a chain without reading
    // their bytes.
    size_t h = hashString(&s);
    for (AvaComponent* n = buckets_[h & (size_ - 1)]; n != nullptr; n = n->hashNext)
        if (n->hash == h && sameString(n->value.name, s)) return n;
    return nullptr;
}

bool AvaIndex::grow() {
    // The new table is obtained before the old one is touched, so a failure leaves the index
    // usable. Doubling brings one more hash bit into play: a node in bucket 5 of 64 moves to 5 or
    // 69.
    unsigned int size = size_ * 2;
    AvaComponent** buckets = new (std::nothrow) AvaComponent*[size]();
    if (buckets == nullptr) return false;
    for (unsigned int i = 0; i < size_; ++i)
        for (AvaComponent* n = buckets_[i]; n != nullptr;) {
            AvaComponent* next = n->hashNext;
            size_t b = n->hash & (size - 1);
            n->hashNext = buckets[b];
            buckets[b] = n;
            n = next;
        }
    delete[] buckets_;
    buckets_ = buckets;
    size_ = size;
    return true;
}

bool AvaIndex::add(AvaComponent* node) {
    // At most half full: a search mostly meets its node first in the chain.
    if (2 * (count_ + 1) > size_ && !grow()) return false;
    node->hash = hashOf(node);
    size_t b = node->hash & (size_ - 1);
    node->hashNext = buckets_[b];
    buckets_[b] = node;
    count_++;
    return true;
}

void AvaIndex::remove(AvaComponent* node) {
    // The walk follows the kept hash and compares addresses, so the node's value is not read.
    // Holding the address of the link lets the head of a chain be unlinked like any other node.
    for (AvaComponent** at = &buckets_[node->hash & (size_ - 1)]; *at != nullptr; at = &(*at)->hashNext)
        if (*at == node) {
            *at = node->hashNext;
            node->hashNext = nullptr;
            count_--;
            return;
        }
}
