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

const char* const EventInst::agentIndex = "Origin";
const char* const EventInst::enterpriseIndex = "EnterpriseID";
const char* const EventInst::genericIndex = "Generic";
const char* const EventInst::specificIndex = "Specific";
const char* const EventInst::timestampIndex = "sysUpTime";
const char* const EventInst::communityIndex = "Community";
const char* const EventInst::eventSeverity = "Severity";
const char* const EventInst::eventSource = "Source";
const char* const EventInst::eventCategory = "Category";

// Writes the OID text of the enterprise into room of kEnterpriseTextRoom
// bytes and returns it (defined beside the PDU parsing).
const char* zrOidText(char* room, const ObjectID* oid, uint32_t length);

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

void EventAttr::setIndex(const char* name) {
    if (name == nullptr) AOT_TRACE(-1) << "EventAttr index is null" << std::endl;
    name_ = name ? name : "";
}

void EventAttr::setValue(const char* text) {
    if (text == nullptr) AOT_TRACE(-1) << "eventValue is null" << std::endl;
    value_ = AttrValue(text ? text : "");
}

void EventAttr::setValue(int32_t number) { value_ = AttrValue(number); }

std::ostream& operator<<(std::ostream& os, const EventAttr& a) {
    os << "Attr(" << a.index() << "='";
    if (a.nameIs(EventInst::specificIndex))
        os << static_cast<int32_t>(std::strtoul(a.value().asString().c_str() ? a.value().asString().c_str() : "0",
                                                nullptr, 10));
    else
        os << a.eventValue();
    return os << "')";
}

// ---- EventAttrCollection ---------------------------------------------------

// An instance takes room for its first three attributes; reading the trap
// into attributes takes room for the rest at once. A threshold or a join
// may hold many instances that are never read further.
constexpr size_t kFirstAttributes = 3;

EventAttrCollection::EventAttrCollection(int capacity) : capacity_(std::max(0, std::min(capacity, kMaxCapacity))) {}

void EventAttrCollection::reserve(size_t n) { slots_.reserve(std::min(n, size_t(capacity_))); }

bool EventAttrCollection::add(EventAttr* record) {
    if (count() >= capacity_) {
        AOT_ERROR << "><EventAttr Collection full. Item not inserted" << std::endl;
        return false;
    }
    slots_.push_back(record);
    return true;
}

EventAttr* EventAttrCollection::find(const char* name) const { return find(zrString(name)); }

EventAttr* EventAttrCollection::find(const zrString& name) const {
    for (EventAttr* a : slots_)
        if (a && a->nameIs(name)) return a;
    return nullptr;
}

void EventAttrCollection::setSlot(int i, EventAttr* record) {
    if (i >= 0 && i < count()) slots_[size_t(i)] = record;
}

void EventAttrCollection::clearSlots() {
    for (EventAttr*& a : slots_) a = nullptr;
}

EventAttr* EventAttrIterator::current() {
    while (position_ < table_.count() && table_.slot(position_) == nullptr) ++position_;
    return table_.slot(position_);
}

EventAttr* EventAttrIterator::next() {
    if (position_ < table_.count()) ++position_;
    return current();
}

// ---- CorrelationEventID ----------------------------------------------------

uint32_t CorrelationEventID::nextCorrelationID = 1;

CorrelationEventID::CorrelationEventID() : id_(nextCorrelationID++) {
    if (nextCorrelationID == 0) nextCorrelationID = 1;
}

std::ostream& operator<<(std::ostream& os, const CorrelationEventID& id) { return os << "CID(" << id.value() << ")"; }

// ---- EventInst -------------------------------------------------------------

EventInst::EventInst(QZsnmpPdu* pdu) : pdu_(pdu, QZsnmpFreePdu) {
    // time_ is the moment of arrival: its own construction took it.
    char room[kEnterpriseTextRoom] = "";
    const char* oid = addTrapIdentity(room);
    AOT_TRACE(AOT_EVENTS) << "Received event " << cid_ << " sysOID(" << oid << ") Gen("
                          << (pdu ? pdu->generic_type : 0) << ") Spec(" << (pdu ? pdu->specific_type : 0) << ")"
                          << std::endl;
}

EventInst::EventInst(std::shared_ptr<QZsnmpPdu> pdu, uint32_t cid, time_t when)
    : cid_(cid), pdu_(std::move(pdu)) {
    time_ += long(when - time_.seconds());
    char room[kEnterpriseTextRoom] = "";
    addTrapIdentity(room);
}

const char* EventInst::addTrapIdentity(char (&room)[kEnterpriseTextRoom]) {
    table_.reserve(kFirstAttributes);
    records_.reserve(kFirstAttributes);
    QZsnmpPdu* pdu = pdu_.get();
    const char* oid = pdu ? zrOidText(room, pdu->enterprise, pdu->enterprise_length) : room;
    addAttribute(enterpriseIndex, oid);
    addAttribute(genericIndex, pdu ? static_cast<uint32_t>(pdu->generic_type) : 0u);
    addAttribute(specificIndex, pdu ? static_cast<uint32_t>(pdu->specific_type) : 0u);
    return oid;
}

EventInst::EventInst(const EventInst& other)
    : Resource(),
      cid_(other.cid_),
      time_(other.time_),
      userWord_(other.userWord_),
      handled_(other.handled_),
      pdu_(other.pdu_),
      parsed_(other.parsed_),
      table_(other.table_),
      records_(other.records_) {}

EventInst::~EventInst() {
    table_.clearSlots();
    records_.clear();
}

// A record and its count are made in one allocation: each trap brings
// several records.
void EventInst::add(std::shared_ptr<EventAttr> record) {
    if (table_.add(record.get())) records_.push_back(std::move(record));
}

void EventInst::addAttribute(const char* name, const char* text) { add(std::make_shared<EventAttr>(name, text)); }

void EventInst::addAttribute(const char* name, uint32_t number) { add(std::make_shared<EventAttr>(name, number)); }

AttrValue EventInst::getAttribute(const char* name) { return getAttribute(zrString(name)); }

AttrValue EventInst::getAttribute(const zrString& name) {
    EventAttr* a = table_.find(name);
    if (a == nullptr && !parsed_) {
        parse();
        a = table_.find(name);
    }
    return a ? a->value() : AttrValue();
}

void EventInst::setAttribute(const char* name, int32_t number) {
    for (int i = 0; i < table_.count(); ++i) {
        EventAttr* a = table_.slot(i);
        if (a == nullptr || !a->nameIs(name)) continue;
        // A record a copy still reads is this instance's to change only
        // after it has its own.
        auto it = std::find_if(records_.begin(), records_.end(), [a](const auto& p) { return p.get() == a; });
        if (it != records_.end() && it->use_count() > 1) {
            *it = std::make_shared<EventAttr>(*a);
            a = it->get();
            table_.setSlot(i, a);
        }
        a->setValue(number);
        return;
    }
    AOT_ERROR << "no attr_ptr for " << *this << std::endl;
}

bool EventInst::attributeEquals(const char* name, const char* text) { return getAttribute(name) == text; }

bool EventInst::attributeEquals(const char* name, uint32_t number) { return getAttribute(name) == number; }

zrcString EventInst::attributeValuesText() const {
    zrcString out;
    appendAttributeValues(out);
    return out;
}

void EventInst::appendAttributeValues(zrString& out) const {
    EventAttrIterator it(table_);
    for (EventAttr* a = it.current(); a; a = it.next()) {
        out.append("~");
        out.append(a->value().asString());
    }
}

bool EventInst::originIs(uint32_t address) { return getAttribute(agentIndex) == address; }

bool EventInst::originMatches(const AgentAddress& address) { return originIs(address.value()); }

bool EventInst::originInAddress(const AgentAddressPattern& pattern) {
    AttrValue origin = getAttribute(agentIndex);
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
    EventAttrIterator it(table_);
    for (EventAttr* a = it.current(); a; a = it.next()) AotLog.stream(prefix) << "     " << *a << std::endl;
}

void EventInst::dumpToStderr() const {
    std::cerr << "XCDB: " << *this << "\n";
    AOT_ERROR << "XCDB: " << *this << std::endl;
}

EventInst* eventInstHandOver(EventInst* from, EventInst* to) {
    if (from != to) ZR_REF(to, "eventInstHandOver()");
    return to;
}

// ---- EventInstVector, EventInstCollection ----------------------------------

EventInstVector::~EventInstVector() {
    for (int i = 0; i < count; ++i) ZR_UNREF(at(i), "EventInstVector::~EventInstVector()");
    delete[] more;
    more = nullptr;
    first = nullptr;
    count = 0;
}

void EventInstVector::add(EventInst* inst) {
    if (count >= capacity || inst == nullptr) return;
    if (count == 0) {
        first = inst;
    } else {
        if (count - 1 >= moreRoom) {
            const int room = moreRoom ? std::min(moreRoom * 2, kCapacity - 1) : 3;
            auto** grown = new (std::nothrow) EventInst*[size_t(room)];
            if (grown == nullptr) return;
            for (int i = 0; i < count - 1; ++i) grown[i] = more[i];
            delete[] more;
            more = grown;
            moreRoom = room;
        }
        more[count - 1] = inst;
    }
    ++count;
    ZR_REF(inst, "EventInstVector::add()");
}

EventInstCollection::EventInstCollection(const EventInstVector* vector) : vector_(vector) {
    if (vector == nullptr) AOT_ERROR << "Error EventInstCollection created from null pointer" << std::endl;
}

// ---- EventData -------------------------------------------------------------

EventData::EventData() = default;

EventData::EventData(EventInst* inst) {
    if (inst) time_ = inst->time();
    instances_.add(inst);
}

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
    if (_List::insert(e) == 0) ZR_REF(e, "EventDataCollection::insert()");
}

void EventDataCollection::remove(EventData* e) {
    if (e == nullptr || !isIn(e)) return;
    _List::remove(e);
    ZR_UNREF(e, "EventDataCollection::remove()");
}

void EventDataCollection::clear() {
    _ListIter it(this);
    std::vector<EventData*> held;
    for (void* p = it(); p; p = (++it, it())) held.push_back(static_cast<EventData*>(p));
    _List::clear();
    for (EventData* e : held) ZR_UNREF(e, "EventDataCollection::clear()");
}
