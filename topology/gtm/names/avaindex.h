// A hash over the value nodes of one scheme, kept beside its list once the
// list is long, so that finding a name among many of one protocol does not
// walk them all. The list stays the order of record; without memory for the
// index a search walks the list as before.
#pragma once

#include "gtmnametree.h"

class AvaIndex {
public:
    static bool numeric(rdnAttr7603Type attr);
    // The index of a scheme's list, or null when it cannot be made.
    static AvaIndex* build(const SchemeComponent& scheme);
    ~AvaIndex();
    AvaIndex(const AvaIndex&) = delete;
    AvaIndex& operator=(const AvaIndex&) = delete;

    AvaComponent* find(long number) const;
    AvaComponent* find(const OctetString& s) const;
    // False when the table could not grow: the caller drops the index.
    bool add(AvaComponent* node);
    void remove(AvaComponent* node);

    // Lists shorter than this are walked.
    static constexpr unsigned int kThreshold = 16;

private:
    AvaIndex(rdnAttr7603Type attr, AvaComponent** buckets, unsigned int size)
        : attr_(attr), buckets_(buckets), size_(size), count_(0) {}
    size_t hashOf(const AvaComponent* node) const;
    bool grow();

    rdnAttr7603Type attr_;
    AvaComponent** buckets_;
    unsigned int size_;
    unsigned int count_;
};
