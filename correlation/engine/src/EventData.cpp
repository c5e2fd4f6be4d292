// Event instances, their attributes and the event data that carry them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>

#include "agentaddr.h"
#include "qzsnmp_pdu.h"
#include "zrevent.h"

// Keeps a received trap as an event instance whose attributes are found by name in a table of
// limited size. The table holds plain pointers: the first three lead to identity records inside
// the instance, the rest to shared records that copies of the instance may hold too. Other
// attributes are answered straight from the PDU until something needs them as records. EventData
// groups counted references to instances, and EventDataCollection holds counted references to
// EventData, so each accepted insertion is paired with one release.
const char* const EventInst::agentIndex = "Origin";
const char* const EventInst::enterpriseIndex = "EnterpriseID";
const char* const EventInst::genericIndex = "Generic";
const char* const EventInst::specificIndex = "Specific";
const char* const EventInst::timestampIndex = "sysUpTime";
const char* const EventInst::communityIndex = "Community";
const char* const EventInst::eventSeverity = "Severity";
const char* const EventInst::eventSource = "Source";
const char* const EventInst::eventCategory = "Category";

// ---- EventAttr -------------------------------------------------------------

// The value is made in place, not made and then copied: every trap
// brings its enterprise's text.
EventAttr::EventAttr(const char* name, const char* text) : value_(text ? text : "") {
    setIndex(name);
    if (text == nullptr) AOT_TRACE(-1) << "eventValue is null" << std::endl;
    AOT_TRACE(AOT_RESOLVE) << *this << std::endl;
}

EventAttr::EventAttr(const char* name, uint32_t number) : value_(number) {
    setIndex(name);
    AOT_TRACE(AOT_RESOLVE) << *this << std::endl;
}

// name_ may point into the source's own_ or at a name kept elsewhere; in the first case the copy
// must point into its own string, or it would dangle once the source goes. This relies on own_
// being declared before name_. Reading other.eventValue() gives the copy a finished value, with no
// link to the PDU's OID.
EventAttr::EventAttr(const EventAttr& other)
    : own_(other.own_),
      name_(other.name_ == other.own_.c_str() ? own_.c_str() : other.name_),
      nameLength_(other.nameLength_),
      value_(other.eventValue()) {}

EventAttr& EventAttr::operator=(const EventAttr& other) {
    if (this == &other) return *this;
    own_ = other.own_;
    name_ = other.name_ == other.own_.c_str() ? own_.c_str() : other.name_;
    nameLength_ = other.nameLength_;
    value_ = other.eventValue();
    // The assigned value is complete, so an OID still waiting to be turned into text must not
    // replace it later.
    oid_ = nullptr;
    return *this;
}

// Makes the enterprise text from the OID the record only points to. Clearing oid_ marks the work
// as done; until then the PDU that owns the OID has to stay alive.
void EventAttr::settle() const {
    char room[kEnterpriseTextRoom];
    const uint32_t* oid = oid_;
    oid_ = nullptr;
    value_ = AttrValue(zrOidText(room, oid, oidLength_));
}

void EventAttr::setIndex(const char* name) {
    if (name == nullptr) AOT_TRACE(-1) << "EventAttr index is null" << std::endl;
    own_ = name ? name : "";
    // name_ has to be taken again after each change of own_, because the assignment may move the
    // string's buffer. A null name has become an empty one by now.
    name_ = own_.c_str();
    nameLength_ = own_.size();
}

void EventAttr::setValue(const char* text) {
    if (text == nullptr) AOT_TRACE(-1) << "eventValue is null" << std::endl;
    assign(AttrValue(text ? text : ""));
}

void EventAttr::setValue(int32_t number) { assign(AttrValue(number)); }

std::ostream& operator<<(std::ostream& os, const EventAttr& a) {
    os << "Attr(" << a.index() << "='";
    // The specific number is stored unsigned but shown signed, so 4294967295 is printed as -1.
    if (a.nameIs(EventInst::specificIndex))
        os << static_cast<int32_t>(std::strtoul(a.value().asString().c_str() ? a.value().asString().c_str() : "0",
                                                nullptr, 10));
    else
        os << a.eventValue();
    return os << "')";
}

// ---- EventAttrCollection ---------------------------------------------------

EventAttrCollection::EventAttrCollection(int capacity) : capacity_(std::max(0, std::min(capacity, kMaxCapacity))) {}

// Only the part past the inline slots needs room on the heap, and never more than the capacity
// allows.
void EventAttrCollection::reserve(size_t n) {
    n = std::min(n, size_t(capacity_));
    if (n > size_t(kInline)) more_.reserve(n - size_t(kInline));
}

// Stores the pointer only and does not take ownership. On false the table is unchanged, and the
// caller decides what becomes of the record.
bool EventAttrCollection::add(EventAttr* record) {
    if (count() >= capacity_) {
        AOT_ERROR << "><EventAttr Collection full. Item not inserted" << std::endl;
        return false;
    }
    if (count_ < kInline)
        first_[count_] = record;
    else
        more_.push_back(record);
    ++count_;
    return true;
}

EventAttr* EventAttrCollection::find(const char* name) const { return find(zrString(name)); }

EventAttr* EventAttrCollection::find(const zrString& name) const {
    const char* text = name.c_str();
    const size_t length = size_t(name.length());
    // The first match wins, so of two records with the same name the later one is not found.
    // Emptied slots are passed over.
    for (int i = 0; i < count_; ++i)
        if (EventAttr* a = slot(i); a && a->nameIs(text, length)) return a;
    return nullptr;
}

void EventAttrCollection::setSlot(int i, EventAttr* record) {
    if (i < 0 || i >= count_) return;
    if (i < kInline)
        first_[i] = record;
    else
        more_[size_t(i - kInline)] = record;
}

// The slots become null but the count stays, which is why readers of the table have to allow for
// null slots.
void EventAttrCollection::clearSlots() {
    for (EventAttr*& a : first_) a = nullptr;
    for (EventAttr*& a : more_) a = nullptr;
}

EventAttr* EventAttrIterator::current() {
    while (position_ < table_.count() && table_.slot(position_) == nullptr) ++position_;
    return table_.slot(position_);
}

// Steps on by one and lets current() skip null slots. At the end the position stays put, so
// further calls do not run on.
EventAttr* EventAttrIterator::next() {
    if (position_ < table_.count()) ++position_;
    return current();
}

// ---- CorrelationEventID ----------------------------------------------------

uint32_t CorrelationEventID::nextCorrelationID = 1;

CorrelationEventID::CorrelationEventID() : id_(nextCorrelationID++) {
    // After 4294967295 the counter wraps to 0 and is set to 1, so this constructor does not hand
    // out 0 as an ID.
    if (nextCorrelationID == 0) nextCorrelationID = 1;
}

std::ostream& operator<<(std::ostream& os, const CorrelationEventID& id) { return os << "CID(" << id.value() << ")"; }

// ---- EventInst -------------------------------------------------------------

EventInst::EventInst(QZsnmpPdu* pdu)
    : pdu_(pdu, QZsnmpFreePdu), identity_{identityRecord(0, pdu), identityRecord(1, pdu), identityRecord(2, pdu)} {
    // time_ is the moment of arrival: its own construction took it.
    addTrapIdentity();
    AOT_TRACE(AOT_EVENTS) << "Received event " << cid_ << " sysOID(" << identity_[0].eventValue().text() << ") Gen("
                          << (pdu ? pdu->generic_type : 0) << ") Spec(" << (pdu ? pdu->specific_type : 0) << ")"
                          << std::endl;
}

EventInst::EventInst(std::shared_ptr<QZsnmpPdu> pdu, uint32_t cid, time_t when)
    : cid_(cid),
      pdu_(std::move(pdu)),
      identity_{identityRecord(0, pdu_.get()), identityRecord(1, pdu_.get()), identityRecord(2, pdu_.get())} {
    // time_ was built with the present time and is shifted to the wanted one: built at 1600 for a
    // when of 1000, it gets -600 added.
    time_ += long(when - time_.seconds());
    addTrapIdentity();
}

// Made in place in the instance: every trap brings these three.
EventAttr EventInst::identityRecord(int which, const QZsnmpPdu* pdu) {
    static const size_t enterpriseLength = std::strlen(enterpriseIndex), genericLength = std::strlen(genericIndex),
                        specificLength = std::strlen(specificIndex);
    // Index 0 is the enterprise, 1 the generic and 2 the specific number. The constructors, the
    // table's first three slots and the copy constructor all count on this order.
    switch (which) {
    case 0: {
        if (pdu && pdu->enterprise && pdu->enterprise_length > 0)
            return EventAttr(enterpriseIndex, enterpriseLength, pdu->enterprise, pdu->enterprise_length);
        // Without an enterprise OID the record still exists, with empty text, so the three slots
        // are filled for any trap and even for a null PDU.
        return EventAttr(enterpriseIndex, enterpriseLength, AttrValue(""));
    }
    case 1:
        return EventAttr(genericIndex, genericLength, AttrValue(pdu ? static_cast<uint32_t>(pdu->generic_type) : 0u));
    default:
        return EventAttr(specificIndex, specificLength,
                         AttrValue(pdu ? static_cast<uint32_t>(pdu->specific_type) : 0u));
    }
}

// Has to run before any other record is added, so that the identity records take slots 0 to 2.
void EventInst::addTrapIdentity() {
    for (EventAttr& a : identity_) {
        table_.add(&a);
        AOT_TRACE(AOT_RESOLVE) << a << std::endl;
    }
}

EventInst::EventInst(const EventInst& other)
    : Resource(),
      cid_(other.cid_),
      time_(other.time_),
      userWord_(other.userWord_),
      handled_(other.handled_),
      pdu_(other.pdu_),
      parsed_(other.parsed_),
      written_(other.written_),
      configuration_(other.configuration_),
      table_(other.table_),
      identity_{other.identity_[0], other.identity_[1], other.identity_[2]},
      records_(other.records_) {
    // The copied table still points at the other instance's identity records, which may be gone
    // before this one is. The remaining slots lead to records whose ownership is shared through
    // records_, so those pointers stay good.
    for (int i = 0; i < 3; ++i)
        if (table_.slot(i) == &other.identity_[i]) table_.setSlot(i, &identity_[i]);
}

EventInst::~EventInst() {
    // The slots are emptied first, so the table never points at records that have already been
    // freed.
    table_.clearSlots();
    records_.clear();
}

// A record and its count are made in one allocation: each trap brings
// several records.
void EventInst::add(std::shared_ptr<EventAttr> record) const {
    // Kept only if the table took it. A refused record is freed when the parameter goes out of
    // scope, so the table and records_ stay in step.
    if (table_.add(record.get())) records_.push_back(std::move(record));
}

// After the records a parsed instance has due, as they would have stood.
void EventInst::addAttribute(const char* name, const char* text) {
    settle();
    add(std::make_shared<EventAttr>(name, text));
}

void EventInst::addAttribute(const char* name, uint32_t number) {
    settle();
    add(std::make_shared<EventAttr>(name, number));
}

AttrValue EventInst::getAttribute(const char* name) { return getAttribute(zrString(name)); }

AttrValue EventInst::getAttribute(const zrString& name) {
    // Records come first, since they may have been added or changed by setAttribute(). Only a name
    // without a record goes on to the PDU.
    if (EventAttr* a = table_.find(name)) return a->value();
    markParsed();
    // markParsed() writes all records at once for a trap too large for the table. The table then
    // has the last word: what did not fit counts as absent and is not fetched from the PDU.
    if (written_) {
        EventAttr* a = table_.find(name);
        return a ? a->value() : AttrValue();
    }
    // The value is worked out from the PDU for this call alone, so a rule that asks for one
    // attribute does not cause all the records to be made.
    return dueValue(name);
}

void EventInst::setAttribute(const char* name, int32_t number) {
    // The due records must exist before the search, or an attribute so far answered only from the
    // PDU would not be found and could not be changed.
    settle();
    for (int i = 0; i < table_.count(); ++i) {
        EventAttr* a = table_.slot(i);
        if (a == nullptr || !a->nameIs(name)) continue;
        // Identity records are members of this instance, and each copy has its own, so they can be
        // changed in place.
        if (a >= identity_ && a < identity_ + 3) {
            a->setValue(number);
            return;
        }
        // A record a copy still reads is this instance's to change only
        // after it has its own.
        auto it = std::find_if(records_.begin(), records_.end(), [a](const auto& p) { return p.get() == a; });
        // A use count above 1 means a copy of the instance shares the record. It is replaced by a
        // private one in both records_ and the table slot, so that the copy keeps reading the old
        // value.
        if (it != records_.end() && it->use_count() > 1) {
            *it = std::make_shared<EventAttr>(*a);
            a = it->get();
            table_.setSlot(i, a);
        }
        a->setValue(number);
        return;
    }
    // No record is made for an unknown name; the call only logs it.
    AOT_ERROR << "no attr_ptr for " << *this << std::endl;
}

bool EventInst::attributeEquals(const char* name, const char* text) { return getAttribute(name) == text; }

bool EventInst::attributeEquals(const char* name, uint32_t number) { return getAttribute(name) == number; }

zrcString EventInst::attributeValuesText() const {
    zrcString out;
    appendAttributeValues(out);
    return out;
}

// Each value gets a "~" before it, the first one too: the values 6 and 12 give "~6~12".
void EventInst::appendAttributeValues(zrString& out) const {
    EventAttrIterator it = attributes();
    for (EventAttr* a = it.current(); a; a = it.next()) {
        out.append("~");
        out.append(a->value().asString());
    }
}

bool EventInst::originIs(uint32_t address) { return getAttribute(agentIndex) == address; }

bool EventInst::originMatches(const AgentAddress& address) { return originIs(address.value()); }

bool EventInst::originInAddress(const AgentAddressPattern& pattern) {
    AttrValue origin = getAttribute(agentIndex);
    // An event without an origin is admitted by no pattern, rather than being tested as if it had
    // an address.
    if (origin.type() == AttrValue::NULLTYPE) return false;
    return pattern.admits(origin.asUnsigned());
}

std::ostream& operator<<(std::ostream& os, const EventInst& e) {
    os << "Event(" << e.eventId() << ",";
    EventAttrIterator it = e.attributes();
    for (EventAttr* a = it.current(); a; a = it.next()) os << " " << *a;
    return os << ")";
}

void EventInst::printStatus(const char* prefix) const {
    if (prefix == nullptr) return;
    AotLog.stream(prefix) << "Event " << cid_ << " " << time_ << std::endl;
    EventAttrIterator it = attributes();
    for (EventAttr* a = it.current(); a; a = it.next()) AotLog.stream(prefix) << "     " << *a << std::endl;
}

void EventInst::dumpToStderr() const {
    std::cerr << "XCDB: " << *this << "\n";
    AOT_ERROR << "XCDB: " << *this << std::endl;
}

EventInst* eventInstHandOver(EventInst* from, EventInst* to) {
    // The new holder gets its own reference to the instance. The count of the old one is not
    // touched, and nothing is counted when both are the same.
    if (from != to) ZR_REF(to, "eventInstHandOver()");
    return to;
}

// ---- EventInstVector, EventInstCollection ----------------------------------

EventInstVector::~EventInstVector() {
    // Gives back the one reference add() took for each entry. It has to come before the fields are
    // reset, because at() and the loop still need them.
    for (int i = 0; i < count; ++i) ZR_UNREF(at(i), "EventInstVector::~EventInstVector()");
    delete[] more;
    more = nullptr;
    first = nullptr;
    count = 0;
}

void EventInstVector::add(EventInst* inst) {
    // A null instance or a full vector is passed over without a word or a reference.
    if (count >= capacity || inst == nullptr) return;
    // The first instance sits in a field of its own, so event data with a single instance needs no
    // array.
    if (count == 0) {
        first = inst;
    } else {
        if (count - 1 >= moreRoom) {
            // The array grows to 3, 6, 12 and so on, up to one less than the capacity, since the
            // first instance is not in it.
            const int room = moreRoom ? std::min(moreRoom * 2, kCapacity - 1) : 3;
            auto** grown = new (std::nothrow) EventInst*[size_t(room)];
            // When memory runs out the instance is not added and no reference is taken; the old
            // array and the count still match.
            if (grown == nullptr) return;
            for (int i = 0; i < count - 1; ++i) grown[i] = more[i];
            delete[] more;
            more = grown;
            moreRoom = room;
        }
        more[count - 1] = inst;
    }
    ++count;
    // Taken only once the instance is stored, so entries and references always agree in number.
    ZR_REF(inst, "EventInstVector::add()");
}

EventInstCollection::EventInstCollection(const EventInstVector* vector) : vector_(vector) {
    if (vector == nullptr) AOT_ERROR << "Error EventInstCollection created from null pointer" << std::endl;
}

// ---- EventData -------------------------------------------------------------

EventData::EventData() = default;

// The instance's time taken at once: the clock is not read for it.
EventData::EventData(EventInst* inst) : time_(inst ? inst->time() : AotTimeInfo()) { instances_.add(inst); }

// Shares the instances rather than copying them: += takes a reference to each. The time is the
// source's, not that of the copying.
EventData::EventData(const EventData& other) : Resource(), time_(other.time_) { *this += other; }

EventData::~EventData() = default;

EventData& EventData::operator+=(EventInst* inst) {
    instances_.add(inst);
    return *this;
}

EventData& EventData::operator+=(const EventData& other) {
    for (int i = 0; i < other.instanceCount(); ++i) instances_.add(other.eventInst(i));
    return *this;
}

// Returns a new object on the heap, with a's instances before b's, which the caller has to let go
// of. Both operands stay as they were.
EventData* operator+(const EventData& a, const EventData& b) {
    EventData* d = new EventData();
    *d += a;
    *d += b;
    return d;
}

EventData* operator+(const EventData& a, EventInst* inst) {
    EventData* d = new EventData();
    *d += a;
    *d += inst;
    return d;
}

// ---- EventDataCollection ---------------------------------------------------

EventDataCollection::~EventDataCollection() { clear(); }

void EventDataCollection::insert(EventData* e) {
    if (e == nullptr) return;
    // The reference is taken only when the list reports 0 for a successful insertion, as remove()
    // and clear() will release just one for each entry.
    if (_List::insert(e) == 0) ZR_REF(e, "EventDataCollection::insert()");
}

void EventDataCollection::remove(EventData* e) {
    // Membership is checked first, as releasing an object this collection does not hold would take
    // away someone else's reference.
    if (e == nullptr || !isIn(e)) return;
    _List::remove(e);
    ZR_UNREF(e, "EventDataCollection::remove()");
}

void EventDataCollection::clear() {
    _ListIter it(this);
    // The pointers are gathered first and released only after the list is empty, because a release
    // may destroy the object while the list would still point to it.
    std::vector<EventData*> held;
    for (void* p = it(); p; p = (++it, it())) held.push_back(static_cast<EventData*>(p));
    _List::clear();
    for (EventData* e : held) ZR_UNREF(e, "EventDataCollection::clear()");
}
