// The correlation store: the in-memory image of one rule-set file while it
// is read or written, one record per rule node in file order.
//
// A record is two lines: "<tag> <kind> <link>..." and the node's data
// string. A link names a record's tag, with ".N" for part N (2 or more) of
// a node of two parts. Lines hold at most 9,999 characters; a line that is
// longer, or a record cut short, ends the reading, and the records read
// before it stand. The last line may lack its line feed.
#pragma once

#include <iosfwd>

#include "qzlist.h"
#include "zrstring.h"
#include "zrtoken.h"

class Dnode;

class DnodeTag {
public:
    DnodeTag() = default;
    DnodeTag(const DnodeTag& other) = default;
    DnodeTag& operator=(const DnodeTag& other) = default;
    DnodeTag(const zrString& name, bool unique) { set(name, unique); }
    virtual ~DnodeTag() = default;

    // Unique: the name followed by the process-wide counter, which goes up.
    void set(const zrString& name, bool unique);
    zrcString name() const { return text_; }
    bool operator==(const zrString& s) const { return text_ == s; }
    const zrcString& text() const { return text_; }
    static void resetCounter() { tagCounter = 1; }
    static int tagCounter;

private:
    zrcString text_;
};

std::ostream& operator<<(std::ostream& os, const DnodeTag& tag);

class DnodeLink : public DnodeTag {
public:
    DnodeLink() = default;
    DnodeLink(const DnodeTag& tag, int slot) : DnodeTag(tag), slot_(slot) {}
    // "<tag>" or "<tag>.<N>"; a "." in first place is part of the tag.
    explicit DnodeLink(const zrString& token);
    void set(const DnodeTag& tag, int slot) {
        DnodeTag::operator=(tag);
        slot_ = slot;
    }
    int slot() const { return slot_; }
    void getTag(DnodeTag& out) const { out = *this; }

private:
    int slot_ = 0;
};

// "<tag>" and ".<slot>" when the slot is above 1.
std::ostream& operator<<(std::ostream& os, const DnodeLink& link);

// One record; its list items are its links, owned.
class DnodeStore : public _List {
public:
    DnodeStore();
    // Writing side: the tag is the name made unique; the node is referenced.
    DnodeStore(const zrString& name, Dnode* node);
    DnodeStore(const zrString& name, Dnode* node, const zrString& className);
    ~DnodeStore() override;
    DnodeStore(const DnodeStore&) = delete;
    DnodeStore& operator=(const DnodeStore&) = delete;

    // 0, or -1 when a line could not be read whole.
    int read(std::istream& in);
    // The node of the kind, loaded from the data string; null for a kind
    // not known (logged).
    Dnode* createDnode();
    void setDnode(Dnode* node);
    int setClassName(const zrString& name);
    int setStoreData(const zrTokenString& data);
    void addLink(const DnodeTag& tag, int slot);
    void write(std::ostream& out) const;

    const DnodeTag& tag() const { return tag_; }
    Dnode* dnode() const { return dnode_; }
    bool holdsDnode(const Dnode* node) const { return dnode_ == node; }
    bool hasTag(const DnodeTag& other) const { return tag_ == other.text(); }
    bool hasClassName(const zrString& name) const { return className_ == name; }
    const zrcString& className() const { return className_; }
    const zrTokenString& data() const { return data_; }

private:
    DnodeTag tag_;
    Dnode* dnode_ = nullptr;
    zrcString className_;
    zrTokenString data_;
};

// DnodeStore(<both lines>)
std::ostream& operator<<(std::ostream& os, const DnodeStore& record);

// The records of one file, owned, in file order.
class CorrelationStore : public _List {
public:
    CorrelationStore();
    ~CorrelationStore() override;
    CorrelationStore(const CorrelationStore&) = delete;
    CorrelationStore& operator=(const CorrelationStore&) = delete;

    void add(DnodeStore* record) { insert(record); }
    // Takes the record out of the list; it stays the caller's.
    void remove(DnodeStore* record) { _List::remove(record); }
    int read(std::istream& in);
    void write(std::ostream& out) const;
    DnodeStore* findByDnode(Dnode* node) const;
    DnodeStore* findByTag(const DnodeTag& tag) const;
    DnodeStore* first() const;
    DnodeStore* findOrCreate(const zrString& name, Dnode* node);
    DnodeStore* setClassName(Dnode* node, const zrString& name);
    DnodeStore* setStoreData(Dnode* node, const zrTokenString& data);
    void addLink(Dnode* source, Dnode* target, int slot);
};

std::ostream& operator<<(std::ostream& os, const CorrelationStore& store);

// A walk over a list of the store's items of one type, in order: current()
// is null at the end.
template <typename Item>
class StoreItemIter {
public:
    explicit StoreItemIter(_List& list) : it_(list) {}
    Item* current() { return static_cast<Item*>(it_()); }
    void advance() { ++it_; }
    void reset() { it_.reset(); }

private:
    _ListIter it_;
};

// The link entries of one record.
class DnodeStoreIter : public StoreItemIter<DnodeLink> {
public:
    explicit DnodeStoreIter(DnodeStore& record) : StoreItemIter(record) {}
};

// The records of one store.
class CorrelationStoreIter : public StoreItemIter<DnodeStore> {
public:
    explicit CorrelationStoreIter(CorrelationStore& store) : StoreItemIter(store) {}
};

// A node of the named kind, made as the rule-set reader makes it; null for
// a kind this engine does not have.
Dnode* createDnodeOfKind(const zrString& kind);
bool knownDnodeKind(const zrString& kind);
// How many parts a link may name in a node of the kind: 2 for the joins and
// the delay, else 1.
int dnodeKindParts(const zrString& kind);
