/*
 * Turns event reports and SNMP traps into the six attribute strings the log stores, and turns
 * those strings back into values. Both ways share one table of attribute ids, indexed by slot.
 * Times are stored as raw records and the other attributes as BER; an empty string means the
 * attribute is absent. The two builders fill the slots one by one and stamp the logged time last.
 * Loading decodes each slot into storage of the DecodedEvent and lists the attributes that are
 * present.
 */
#include "eventvalues.h"

#include <cstring>

#include "qzcmapi.h"
#include "qzevlog.h"

namespace qzevlog {

namespace {

const QZcOIdType kArgumentId[6] = {1, 2, 124, 360501, 1, 141};
const QZcOIdType kCmotSystem[8] = {1, 3, 6, 1, 2, 1, 9, 3};

// The id refers to the arcs and does not copy them, so they must outlive it; the const_cast only
// fits the field's type.
QZcAttributeId globalId(const QZcOIdType* arcs, uint16_t n) {
    QZcAttributeId a{};
    a.t = QZC_GLOBAL_FORM;
    a.u.globalForm = {n, const_cast<QZcOIdType*>(arcs)};
    return a;
}

// The order must be that of the Attribute enum, because a position here is also the slot in
// LoggedEvent and DecodedEvent.
const QZcAttributeId kIds[kAttributeCount] = {
    globalId(EVENT_TYPE_ATTRIBUTE_ID, 6),           globalId(EVENT_TIME_ATTRIBUTE_ID, 6),
    globalId(LOGGED_TIME_ATTRIBUTE_ID, 11),         globalId(SOURCE_OBJECT_CLASS_ATTRIBUTE_ID, 6),
    globalId(SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID, 6), globalId(kArgumentId, 6)};

// The BER of a value; false when it does not encode or is longer than a
// record keeps.
bool encode(const QZcValue& v, std::string* out, std::string* why, const char* what) {
    std::vector<unsigned char> b(2048);
    for (;;) {
        int n = QZcEncode(&v, b.data(), static_cast<int>(b.size()));
        // The buffer doubles from 2048 to 32768 bytes, which is kMaxValueBytes, so a longer
        // encoding fails here rather than at the append.
        if (n == QZC_MAPI_ENCODE_ROOM && b.size() < kMaxValueBytes) {
            b.resize(b.size() * 2);
            continue;
        }
        if (n < 0) {
            *why = std::string("the ") + what + (n == QZC_MAPI_ENCODE_ROOM ? " is too long" : " does not encode (") +
                   (n == QZC_MAPI_ENCODE_ROOM ? "" : std::to_string(n) + ")");
            return false;
        }
        out->assign(reinterpret_cast<const char*>(b.data()), static_cast<size_t>(n));
        return true;
    }
}

// The records' value forms (event type, class, instance) are built by the
// report client's converters into a buffer of their own.
template <class Record>
bool encodeRecord(int (*convert)(const Record*, void*, int, QZcValue**), const Record* r, std::string* out,
                  std::string* why, const char* what) {
    // Words of 64 bits keep the buffer aligned for the structures built in it; sizes passed on are
    // in bytes, so 512 words are 4096.
    std::vector<uint64_t> b(512);
    for (;;) {
        QZcValue* v = nullptr;
        int n = convert(r, b.data(), static_cast<int>(b.size() * 8), &v);
        // A result of -5 is tried again with twice the room, up to 32768 bytes; after that it is a
        // failure like any other negative result.
        if (n == -5 && b.size() * 8 < kMaxValueBytes) {
            b.resize(b.size() * 2);
            continue;
        }
        if (n < 0 || !v) {
            *why = std::string("the ") + what + " does not convert (" + std::to_string(n) + ")";
            return false;
        }
        // Encoded while b is still alive, since the value was built in it.
        return encode(*v, out, why, what);
    }
}

// The value points at the caller's record, which must stay in place as long as the value is used.
QZcValue timeValue(QZcGenTime* t) {
    QZcValue v{};
    v.t = QZC_VAL_UNIV;
    v.u.univ.t = QZC_UNIV_GENTIME;
    v.u.univ.u.timeVal = t;
    return v;
}

// The month stays 0 to 11 and the year is written in full, so a tm_year of 124 becomes 2024.
QZcGenTime universal(std::time_t now) {
    std::tm tm{};
    gmtime_r(&now, &tm);
    return QZcGenTime{static_cast<int16_t>(tm.tm_sec), static_cast<int16_t>(tm.tm_min), static_cast<int16_t>(tm.tm_hour),
                      static_cast<int16_t>(tm.tm_mday), static_cast<int16_t>(tm.tm_mon),
                      static_cast<int16_t>(tm.tm_year + 1900), 0, 0, 0, 1};
}

// Times are kept as their record: a universal time with an offset has no
// BER form (GeneralizedTime is either Z or an offset), and the offset is
// part of what the report shows.
std::string packTime(const QZcGenTime& t) { return std::string(reinterpret_cast<const char*>(&t), sizeof t); }

bool stamp(LoggedEvent* out, std::time_t now, std::string*) {
    out->value[kLoggedTime] = packTime(universal(now));
    return true;
}

}  // namespace

// The index is not checked: it must be from 0 to kAttributeCount - 1.
const QZcAttributeId& attributeId(int attribute) { return kIds[attribute]; }

int attributeOf(const QZcAttributeId& id) {
    // Only the global form can match; an id in another form gives -1, as an unknown one does.
    if (id.t != QZC_GLOBAL_FORM || !id.u.globalForm.id) return -1;
    for (int i = 0; i < kAttributeCount; i++) {
        const QZcObjectId& k = kIds[i].u.globalForm;
        // Lengths are compared first so that memcmp never reads past the shorter id.
        if (k.length == id.u.globalForm.length &&
            std::memcmp(k.id, id.u.globalForm.id, k.length * sizeof(QZcOIdType)) == 0)
            return i;
    }
    return -1;
}

// Each of the four sources may be null, which leaves its attribute absent. On failure *out may be
// partly filled and is not to be logged.
bool eventFromReport(const QZcObject* object, const QZcEventType* type, const QZcGenTime* when,
                     const QZcEventInfo* info, std::time_t now, LoggedEvent* out, std::string* why) {
    *out = LoggedEvent{};
    if (type && !encodeRecord(encode_event_type, type, &out->value[kEventType], why, "event type")) return false;
    if (when) out->value[kEventTime] = packTime(*when);
    if (object && object->oc &&
        !encodeRecord(encode_object_class, object->oc, &out->value[kSourceClass], why, "source class"))
        return false;
    if (object && object->oi &&
        !encodeRecord(encode_object_instance, object->oi, &out->value[kSourceInstance], why, "source instance"))
        return false;
    if (info && info->len > 0 && info->ptr) {
        if (static_cast<size_t>(info->len) > kMaxValueBytes) {
            *why = "the event argument of " + std::to_string(info->len) + " bytes is too long";
            return false;
        }
        // Eight bytes of room for each byte of input and 512 more: an argument of 100 bytes gets
        // 164 words, or 1312 bytes.
        std::vector<uint64_t> room(static_cast<size_t>(info->len) + 64);
        QZcValue decoded{};
        // The decoding only tests that the bytes are a value; the result is dropped and the
        // original octets are stored.
        bool whole = info->encoded &&
                     QZcDecodeValue(info->ptr, info->len, reinterpret_cast<unsigned char*>(room.data()),
                                    static_cast<int>(room.size() * 8), &decoded) >= 0;
        if (whole) {
            out->value[kEventArgument].assign(reinterpret_cast<const char*>(info->ptr), static_cast<size_t>(info->len));
        } else {
            // Text, or bytes that are no one BER element: kept as the octets
            // that came, never guessed at.
            QZcValue text{};
            text.t = QZC_VAL_OS;
            text.u.os.t = QZC_OS_STRING;
            text.u.os.u.string = {info->len, info->ptr};
            // The encoding adds its own header, so text of exactly kMaxValueBytes passes the check
            // above and is refused here as too long.
            if (!encode(text, &out->value[kEventArgument], why, "event argument")) return false;
        }
    }
    return stamp(out, now, why);
}

bool eventFromTrap(const QZsnmpPdu* pdu, std::time_t now, LoggedEvent* out, std::string* why) {
    *out = LoggedEvent{};
    QZcEventType type{};
    type.t = QZC_SNMP_TRAP_FORM;
    if (!encodeRecord(encode_event_type, &type, &out->value[kEventType], why, "event type")) return false;
    // The event time is the time of arrival; the trap's own time goes into the argument as a
    // number.
    out->value[kEventTime] = packTime(universal(now));

    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {8, const_cast<QZcOIdType*>(kCmotSystem)};
    // The source instance is a name of a single part, whose value is the agent's address. It
    // refers to locals, so it must be encoded before this function returns.
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {8, const_cast<QZcOIdType*>(kCmotSystem)};
    rdn.ava[0].attributeValue.t = QZC_VAL_SYSID;
    rdn.ava[0].attributeValue.u.sysid.t = QZC_SYSID_INET;
    std::memcpy(rdn.ava[0].attributeValue.u.sysid.u.inetAddr, &pdu->agent_addr, 4);
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 1;
    oi.u.dn.v[0] = &rdn;
    if (!encodeRecord(encode_object_class, &oc, &out->value[kSourceClass], why, "source class")) return false;
    if (!encodeRecord(encode_object_instance, &oi, &out->value[kSourceInstance], why, "source instance")) return false;

    // The bindings as {name, value} pairs of object-syntax values.
    std::vector<QZcValue> pairs;
    std::vector<QZcValue> binds;
    // The records below point into these vectors, so they must never reallocate. The loop stops at
    // QZC_VARBIND_MAX bindings, which the reserved room just covers.
    pairs.reserve(2 * QZC_VARBIND_MAX);
    binds.reserve(QZC_VARBIND_MAX);
    for (const QZsnmpVarBind* vb = pdu->variables; vb && binds.size() < QZC_VARBIND_MAX; vb = vb->next_variable) {
        QZcValue name{}, value{};
        name.t = value.t = QZC_VAL_OS;
        name.u.os.t = QZC_OS_OBJECT;
        // Names and string values refer to the PDU's memory and are copied only when the argument
        // is encoded.
        name.u.os.u.object = {static_cast<uint16_t>(vb->oid_length), vb->oid};
        QZcObjectSyntax& os = value.u.os;
        switch (vb->type) {
            // A missing integer is logged as 0, here and for the other numeric types, so the
            // binding keeps its place.
            case QZASN_INTEGER: os.t = QZC_OS_NUMBER; os.u.number = vb->val.integer ? *vb->val.integer : 0; break;
            case QZASN_UINTEGER: os.t = QZC_OS_GAUGE; os.u.gauge = vb->val.integer ? static_cast<uint32_t>(*vb->val.integer) : 0; break;
            case QZASN_COUNTER: os.t = QZC_OS_COUNTER; os.u.counter = vb->val.integer ? static_cast<uint32_t>(*vb->val.integer) : 0; break;
            case QZASN_GAUGE: os.t = QZC_OS_GAUGE; os.u.gauge = vb->val.integer ? static_cast<uint32_t>(*vb->val.integer) : 0; break;
            case QZASN_TIMETICKS: os.t = QZC_OS_TICKS; os.u.ticks = vb->val.integer ? static_cast<uint32_t>(*vb->val.integer) : 0; break;
            case QZASN_OBJECT_ID: os.t = QZC_OS_OBJECT; os.u.object = {static_cast<uint16_t>(vb->val_len), vb->val.objid}; break;
            case QZASN_IPADDRESS:
                os.t = QZC_OS_ADDRESS;
                os.u.address.t = QZC_NETADDR_IP;
                // Without exactly four bytes the address stays all zero, as value was initialised.
                if (vb->val.string && vb->val_len == 4) std::memcpy(os.u.address.u.ipAddress, vb->val.string, 4);
                break;
            case QZASN_OPAQUE: os.t = QZC_OS_ARBITRARY; os.u.arbitrary = {static_cast<int32_t>(vb->val_len), vb->val.string}; break;
            case QZASN_OCTET_STR: os.t = QZC_OS_STRING; os.u.string = {static_cast<int32_t>(vb->val_len), vb->val.string}; break;
            // A type not listed keeps its name and gets an empty value.
            default: os.t = QZC_OS_EMPTY; break;
        }
        pairs.push_back(name);
        pairs.push_back(value);
        QZcValue b{};
        b.t = QZC_VAL_REC;
        // Points at the two values just added: after the third binding pairs holds 6, and the
        // record starts at index 4.
        b.u.rec = {0, 2, &pairs[pairs.size() - 2]};
        binds.push_back(b);
    }
    // The argument is five fields in fixed order: generic type, specific type, time, community and
    // the list of bindings.
    QZcValue fields[5]{};
    for (QZcValue& f : fields) f.t = QZC_VAL_OS;
    fields[0].u.os.t = fields[1].u.os.t = fields[2].u.os.t = QZC_OS_NUMBER;
    fields[0].u.os.u.number = pdu->generic_type;
    fields[1].u.os.u.number = pdu->specific_type;
    fields[2].u.os.u.number = static_cast<int32_t>(pdu->time);
    fields[3].u.os.t = QZC_OS_STRING;
    fields[3].u.os.u.string = {static_cast<int32_t>(pdu->community_length), pdu->community};
    fields[4].t = QZC_VAL_REC;
    // A trap without bindings still gets this field, as a record of no elements.
    fields[4].u.rec = {0, static_cast<int32_t>(binds.size()), binds.empty() ? nullptr : binds.data()};
    QZcValue argument{};
    argument.t = QZC_VAL_REC;
    argument.u.rec = {0, 5, fields};
    if (!encode(argument, &out->value[kEventArgument], why, "trap")) return false;
    return stamp(out, now, why);
}

// Decodes what it can: an attribute that fails is left out and makes the result false, while the
// others stay usable. The list points into this object's own members, so its contents hold only
// until the next load.
bool DecodedEvent::load(const LoggedEvent& e) {
    list_.n = 0;
    bool all = true;
    for (int i = 0; i < kAttributeCount; i++) {
        present_[i] = false;
        const std::string& b = e.value[i];
        if (b.empty()) continue;
        attrs_[i].attributeId = kIds[i];
        if (i == kEventTime || i == kLoggedTime) {
            // The bytes are copied straight into a QZcGenTime, so any other size cannot be one.
            if (b.size() != sizeof(QZcGenTime)) {
                all = false;
                continue;
            }
            std::memcpy(&times_[i == kEventTime ? 0 : 1], b.data(), sizeof(QZcGenTime));
            attrs_[i].attributeValue = timeValue(&times_[i == kEventTime ? 0 : 1]);
            present_[i] = true;
            list_.v[list_.n++] = &attrs_[i];
            continue;
        }
        std::vector<uint64_t>& room = room_[i];
        // About four bytes of room for each stored byte and 512 more: 100 bytes get 114 words, or
        // 912 bytes. The room is kept for later loads and only grows.
        if (room.size() < b.size() / 2 + 64) room.resize(b.size() / 2 + 64);
        int r;
        for (;;) {
            r = QZcDecodeValue(reinterpret_cast<const unsigned char*>(b.data()), static_cast<int>(b.size()),
                               reinterpret_cast<unsigned char*>(room.data()), static_cast<int>(room.size() * 8),
                               &attrs_[i].attributeValue);
            // Doubling goes on only while the room is at most 64 * 32768 = 2097152 bytes, so a
            // value that never fits ends as a failure.
            if (r != QZC_MAPI_DECODE_ROOM || room.size() * 8 > 64 * kMaxValueBytes) break;
            room.resize(room.size() * 2);
        }
        if (r < 0) {
            all = false;
            continue;
        }
        present_[i] = true;
        // Appended in slot order without gaps, so list_.n counts just the attributes that decoded.
        list_.v[list_.n++] = &attrs_[i];
    }
    return all;
}

}  // namespace qzevlog
