// Events as they travel through the rule tree.
//
// EventInst is one received trap: it owns the decoded PDU and a table of
// named attributes. "EnterpriseID", "Generic" and "Specific" exist from the
// start; the first lookup of a name it does not hold makes the instance
// parsed, which gives it the rest: "Origin", "sysUpTime", "Community", one
// attribute per binding ("1", "2", ...) and what the trap configuration says
// of the trap ("Category", "Source", "Severity"). Most rules read one or two
// of them, so a parsed instance answers a lookup from the PDU itself (and
// asks the trap configuration only for one of its three) and writes the
// records only where the whole table is seen (its iteration, its values'
// text, its print, a change of an attribute): there they stand in the order
// above, as if made at once. EventData is what a node receives: up to 25
// instances (a trap, or traps a join put together) and a time stamp.
//
// A copy of an instance (joins) shares the PDU and the attribute records the
// PDU's reading made by reference count, so neither copy frees what the
// other still reads; a copy that changes an attribute's value changes its
// own record only. The first three are each instance's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "aotlog.h"
#include "attrvalue.h"
#include "qzlist.h"
#include "zrresource.h"
#include "zrstring.h"

struct SNMPPdu;
typedef struct SNMPPdu QZsnmpPdu;
class AgentAddress;
class AgentAddressPattern;

// Bytes of an enterprise's text, NUL included.
constexpr size_t kEnterpriseTextRoom = 200;

// Writes the text of an enterprise's OID into room of kEnterpriseTextRoom
// bytes and returns it (cut, with a line, where it would not fit).
const char* zrOidText(char* room, const uint32_t* oid, uint32_t length);

class EventAttr {
public:
    EventAttr() = default;
    EventAttr(const char* name, const char* text);
    EventAttr(const char* name, uint32_t number);
    // A name that lives as long as the process, taken without a copy.
    EventAttr(const char* fixedName, size_t length, const AttrValue& v)
        : name_(fixedName), nameLength_(length), value_(v) {}
    // The same, of a value that is the text of an OID (see setOid).
    EventAttr(const char* fixedName, size_t length, const uint32_t* oid, uint32_t oidLength)
        : name_(fixedName), nameLength_(length), oid_(oid), oidLength_(oidLength) {}
    // A copy holds its value written out: it never points into a trap
    // that only its source's holder keeps.
    EventAttr(const EventAttr& other);
    EventAttr& operator=(const EventAttr& other);

    void setIndex(const char* name);
    void setValue(const char* text);
    void setValue(int32_t number);
    void assign(const AttrValue& v) {
        oid_ = nullptr;
        value_ = v;
    }
    // The value is the text of an OID the record's holder keeps (a trap's
    // enterprise), written only when the value is first read: most traps
    // are decided without it.
    void setOid(const uint32_t* oid, uint32_t length) {
        oid_ = oid;
        oidLength_ = length;
    }
    // The OID of a value not yet written, or null.
    const uint32_t* pendingOid(uint32_t& length) const {
        length = oidLength_;
        return oid_;
    }
    AttrValue value() const { return eventValue(); }
    const AttrValue& eventValue() const {
        if (oid_) settle();
        return value_;
    }
    // A name that lives as long as the process (the instance's own names),
    // taken without a copy.
    void setFixedIndex(const char* name, size_t length) {
        own_.clear();
        name_ = name;
        nameLength_ = length;
    }
    zrString index() const { return zrString(name_, int(nameLength_)); }
    bool nameIs(const char* text) const { return nameIs(zrString(text)); }
    // As zrString's == compares (length and bytes), without its virtual
    // call: every lookup of an attribute compares its name with each held.
    bool nameIs(const zrString& s) const { return nameIs(s.c_str(), size_t(s.length())); }
    bool nameIs(const char* text, size_t length) const {
        return nameLength_ == length && (length == 0 || name_ == text || std::memcmp(name_, text, length) == 0);
    }

private:
    void settle() const;

    // Names are short ("Origin", "EnterpriseID", "3"): held in place, not
    // in a buffer of their own, for the records every trap brings.
    std::string own_;
    const char* name_ = "";  // own_'s text, or a fixed name
    size_t nameLength_ = 0;
    mutable AttrValue value_;
    mutable const uint32_t* oid_ = nullptr;
    uint32_t oidLength_ = 0;
};

// Attr(name='(type,value)'); "Specific" as a plain signed number.
std::ostream& operator<<(std::ostream& os, const EventAttr& a);

// The attribute table: at most `capacity` records (never above 100), in the
// order added. It holds the records, the instance owns them.
class EventAttrCollection {
public:
    static constexpr int kMaxCapacity = 100;

    explicit EventAttrCollection(int capacity = kMaxCapacity);
    // False, with the "Collection full" line, when the table is full; the
    // caller keeps the record.
    bool add(EventAttr* record);
    EventAttr* find(const char* name) const;
    EventAttr* find(const zrString& name) const;
    // The record at slot i when it has the name, else as find gives it:
    // for the records every instance has at known places.
    EventAttr* findAt(int i, const char* name, size_t length) const {
        EventAttr* a = slot(i);
        return a && a->nameIs(name, length) ? a : find(zrString(name, int(length)));
    }
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    EventAttr* slot(int i) const {
        if (i < 0 || i >= count_) return nullptr;
        return i < kInline ? first_[i] : more_[size_t(i - kInline)];
    }
    void setSlot(int i, EventAttr* record);
    // Empties every used slot without destroying the records.
    void clearSlots();
    // Room for n records (at most the capacity) taken at once.
    void reserve(size_t n);

private:
    // The first records, which every trap has, take no storage of their own.
    static constexpr int kInline = 3;
    int capacity_;
    int count_ = 0;
    EventAttr* first_[kInline] = {};
    std::vector<EventAttr*> more_;  // grows as records come: the capacity is a limit
};

class EventAttrIterator {
public:
    explicit EventAttrIterator(const EventAttrCollection& table) : table_(table) {}
    EventAttr* current();
    EventAttr* next();

private:
    const EventAttrCollection& table_;
    int position_ = 0;
};

// The correlation id of an instance. Ids run from 1 in creation order; the
// 32-bit counter skips 0 when it wraps, as 0 stands for "no event" to the
// actions.
class CorrelationEventID {
public:
    CorrelationEventID();
    // An id given before, taken again without drawing a new one.
    explicit CorrelationEventID(uint32_t id) : id_(id) {}
    CorrelationEventID(const CorrelationEventID& other) = default;
    CorrelationEventID& operator=(const CorrelationEventID& other) = default;
    uint32_t value() const { return id_; }

    static uint32_t nextCorrelationID;

private:
    uint32_t id_;
};

std::ostream& operator<<(std::ostream& os, const CorrelationEventID& id);

class EventInst : public Resource {
public:
    // Takes the PDU (not null) and adds "EnterpriseID", "Generic", "Specific".
    explicit EventInst(QZsnmpPdu* pdu);
    // The instance of a trap made again with the id and the time it had,
    // sharing the trap (not null); unparsed, as it arrived.
    EventInst(std::shared_ptr<QZsnmpPdu> pdu, uint32_t cid, time_t when);
    // The same id, time, flags, PDU and attribute values; shares the PDU and
    // the records.
    EventInst(const EventInst& other);
    ~EventInst() override;
    zrcString typeName() const override { return zrcString("EventInst"); }

    static const char* const agentIndex;
    static const char* const enterpriseIndex;
    static const char* const genericIndex;
    static const char* const specificIndex;
    static const char* const timestampIndex;
    static const char* const communityIndex;
    static const char* const eventSeverity;
    static const char* const eventSource;
    static const char* const eventCategory;

    // A copy of the named attribute's value; a miss parses the instance and
    // looks again; NULL when it still is not there.
    AttrValue getAttribute(const char* name);
    AttrValue getAttribute(const zrString& name);
    void addAttribute(const char* name, const char* text);
    void addAttribute(const char* name, uint32_t number);
    // Only an attribute the instance holds; otherwise the "no attr_ptr" line.
    void setAttribute(const char* name, int32_t number);
    bool attributeEquals(const char* name, const char* text);
    bool attributeEquals(const char* name, uint32_t number);

    // Every attribute value, each after a "~", in the attributes' order.
    zrcString attributeValuesText() const;
    void appendAttributeValues(zrString& out) const;

    bool isParsed() const { return parsed_; }
    uint32_t cid() const { return cid_.value(); }
    uint32_t correlationID() const { return cid_.value(); }
    CorrelationEventID eventId() const { return cid_; }
    AotTimeInfo& time() { return time_; }
    const AotTimeInfo& time() const { return time_; }
    QZsnmpPdu* pdu() const { return pdu_.get(); }
    const std::shared_ptr<QZsnmpPdu>& sharedPdu() const { return pdu_; }
    void setHandled(int flag) { handled_ = flag; }
    int handled() const { return handled_; }
    int isHandled() const { return handled_; }
    void setUserWord(int32_t w) { userWord_ = w; }
    int32_t userWord() const { return userWord_; }

    bool originIs(uint32_t address);
    bool originMatches(const AgentAddress& address);
    bool originInAddress(const AgentAddressPattern& pattern);

    // The whole table: a parsed instance writes its records first.
    EventAttrIterator attributes() const {
        settle();
        return EventAttrIterator(table_);
    }
    const EventAttrCollection& attributeTable() const {
        settle();
        return table_;
    }
    // A record the instance already holds, without writing the others (as
    // EventAttrCollection::findAt): the trap's identity always, the rest
    // once the whole table was seen; null otherwise (getAttribute answers).
    EventAttr* heldAttribute(int slot, const char* name, size_t length) const {
        return table_.findAt(slot, name, length);
    }

    // Prefix + "Event CID(n) hh:mm:ss", then one line per attribute; without
    // the log prefix. Nothing for a null prefix.
    void printStatus(const char* prefix) const;
    void dumpToStderr() const;

    // Turns the PDU into attributes, all written (at the first miss they are
    // only due; callable directly).
    void parse();

private:
    // What the trap configuration says of the trap, asked once.
    struct TrapConfiguration {
        bool asked = false;
        int given = 0;  // 0 none, 1 the category, 3 category, source and severity
        uint32_t category = 0;
        uint32_t severity = 0;
        char source = '\0';
    };

    void add(std::shared_ptr<EventAttr> record) const;
    // The instance becomes parsed: its attributes past the identity are due.
    void markParsed();
    // Writes the due records, once, after the identity and in their order.
    void settle() const {
        if (parsed_ && !written_) writeRecords();
    }
    void writeRecords() const;
    // The value of a due attribute not written yet, read from the PDU.
    AttrValue dueValue(const zrString& name) const;
    const TrapConfiguration& trapConfiguration() const;
    // "EnterpriseID", "Generic" and "Specific" of the trap, the first three
    // slots, held in the instance itself (the enterprise's text written
    // when first read).
    void addTrapIdentity();
    // Record `which` (0 to 2) of the trap's identity.
    static EventAttr identityRecord(int which, const QZsnmpPdu* pdu);

    CorrelationEventID cid_;
    AotTimeInfo time_;
    int32_t userWord_ = 0;
    int handled_ = 0;
    std::shared_ptr<QZsnmpPdu> pdu_;
    bool parsed_ = false;
    // The records past the identity are written (a parsed instance's table
    // then holds them all).
    mutable bool written_ = false;
    mutable TrapConfiguration configuration_;
    mutable EventAttrCollection table_;
    // The trap's identity, its own in each copy; the records the trap's
    // reading adds are shared with copies.
    EventAttr identity_[3];
    mutable std::vector<std::shared_ptr<EventAttr>> records_;
};

// Event(CID(n), Attr(...) Attr(...)).
std::ostream& operator<<(std::ostream& os, const EventInst& e);

// Hands a holder over from one instance to another: when they differ, a
// reference is taken on `to`, which is returned either way.
EventInst* eventInstHandOver(EventInst* from, EventInst* to);

// The instances of an event data: 25 at most, each with a reference. The
// first sits in the vector itself and the others in storage grown as they
// come, so an event data of one instance (what joins, delays and thresholds
// mostly keep) holds nothing for the slots it does not use.
struct EventInstVector {
    static constexpr int kCapacity = 25;
    EventInstVector() = default;
    ~EventInstVector();
    EventInstVector(const EventInstVector&) = delete;
    EventInstVector& operator=(const EventInstVector&) = delete;
    // A 26th is ignored without a word.
    void add(EventInst* inst);
    EventInst* at(int i) const {
        if (i < 0 || i >= count || i >= kCapacity) return nullptr;
        return i == 0 ? first : more[i - 1];
    }

    static constexpr int capacity = kCapacity;
    int count = 0;

private:
    EventInst* first = nullptr;
    EventInst** more = nullptr;  // instances 1.., room for moreRoom
    int moreRoom = 0;
};

class EventInstCollection {
public:
    explicit EventInstCollection(const EventInstVector* vector);
    explicit EventInstCollection(const EventInstVector& vector) : vector_(&vector) {}
    EventInst* operator[](int i) const { return vector_ ? vector_->at(i) : nullptr; }
    EventInst* current() const { return (*this)[position_]; }
    EventInst* advance() {
        ++position_;
        return current();
    }

private:
    const EventInstVector* vector_;
    int position_ = 0;
};

class EventData : public Resource {
public:
    EventData();
    explicit EventData(EventInst* inst);
    EventData(const EventData& other);
    ~EventData() override;
    zrcString typeName() const override { return zrcString("EventData"); }

    EventData& operator+=(EventInst* inst);
    EventData& operator+=(const EventData& other);

    EventInst* eventInst(int i) const { return instances_.at(i); }
    EventInst* firstEventInst() const { return eventInst(0); }
    EventInstCollection instances() const { return EventInstCollection(instances_); }
    int instanceCount() const { return instances_.count; }
    AotTimeInfo& time() { return time_; }
    const AotTimeInfo& time() const { return time_; }

private:
    AotTimeInfo time_;
    EventInstVector instances_;
};

// New event data, stamped now: a's instances, then b's (or inst).
EventData* operator+(const EventData& a, const EventData& b);
EventData* operator+(const EventData& a, EventInst* inst);

// Event data in arrival order, each held with a reference.
class EventDataCollection : public _List {
public:
    EventDataCollection() = default;
    ~EventDataCollection() override;
    void insert(EventData* e);
    // Takes e out and drops the reference its entry held.
    void remove(EventData* e);
    // Drops every reference, then empties the list.
    void clear();
};

class EventDataIterator {
public:
    explicit EventDataIterator(EventDataCollection& c) : it_(c) {}
    explicit EventDataIterator(EventDataCollection* c) : it_(c) {}
    EventData* operator()() { return static_cast<EventData*>(it_()); }
    EventData* operator++() { return static_cast<EventData*>(++it_); }
    void reset() { it_.reset(); }

private:
    _ListIter it_;
};
