// The mapping arrays of a map synchronisation: small growable arrays of
// owned items (submap ids, objects met with the submaps they were placed
// in) that an array makes and destroys itself.
#pragma once

#include <vector>

#include "qzwapi.h"
#include "zrotsstring.h"

class Sympac {
public:
    Sympac() = default;
    Sympac(const Sympac&) = delete;
    Sympac& operator=(const Sympac&) = delete;
    virtual ~Sympac() = default;

    int count() const { return static_cast<int>(items.size()); }
    // Grows with new items or destroys the last ones; a negative size or
    // the current one changes nothing.
    Sympac& resize(int n);
    // Takes the item at the index out and destroys it; beyond the end
    // nothing happens.
    int removeAt(int index);

protected:
    virtual void* newItem() = 0;
    virtual void deleteItem(void* item) = 0;
    // Grows the array to hold the index first.
    void* at(int index);
    void* existing(int index) const { return items[static_cast<size_t>(index)]; }
    // Every derived destructor empties its own items while its deleteItem
    // is still the one called.
    void release() { resize(0); }

private:
    std::vector<void*> items;
};

class SubmapArray : public Sympac {
public:
    explicit SubmapArray(int size = 0) { resize(size); }
    ~SubmapArray() override { release(); }
    QZwSubmapId& item(int index) { return *static_cast<QZwSubmapId*>(at(index)); }
    int find(QZwSubmapId submap) const;
    bool contains(QZwSubmapId submap) const { return find(submap) != -1; }

protected:
    void* newItem() override { return new QZwSubmapId(0); }
    void deleteItem(void* item) override { delete static_cast<QZwSubmapId*>(item); }
};

struct OidSubmap {
    QZwObjectId key = 0;
    SubmapArray submaps;
    int filled = 0;

    void addSubmap(QZwSubmapId submap) {
        if (!submaps.contains(submap)) submaps.item(submaps.count()) = submap;
    }
};

struct OidProtocol : OidSubmap {
    SString protocol;

    // Key, fill mark and protocol; the submaps stay as they are.
    OidProtocol& assign(const OidProtocol& other) {
        key = other.key;
        filled = other.filled;
        protocol = other.protocol;
        return *this;
    }
};

class OidSubmapArray : public Sympac {
public:
    explicit OidSubmapArray(int size = 0) { resize(size); }
    ~OidSubmapArray() override { release(); }
    OidSubmap& item(int index) { return *static_cast<OidSubmap*>(at(index)); }
    int find(const OidSubmap& probe) const;
    bool contains(const OidSubmap& probe) const { return find(probe) != -1; }

protected:
    void* newItem() override { return new OidSubmap; }
    void deleteItem(void* item) override { delete static_cast<OidSubmap*>(item); }
};

class OidProtocolArray : public Sympac {
public:
    explicit OidProtocolArray(int size = 0) { resize(size); }
    ~OidProtocolArray() override { release(); }
    OidProtocol& item(int index) { return *static_cast<OidProtocol*>(at(index)); }
    int find(const OidProtocol& probe) const;
    bool contains(const OidProtocol& probe) const { return find(probe) != -1; }

protected:
    void* newItem() override { return new OidProtocol; }
    void deleteItem(void* item) override { delete static_cast<OidProtocol*>(item); }
};
