// A destination address as the value of the sieve's destination-address
// attribute, and back: SEQUENCE { INTEGER form, name | network address |
// local address }, every piece in the caller's buffer at a multiple of 8.
#include <cstring>

#include "qzems.h"
#include "qzerecords.h"

namespace {

// Returned for an address whose form is none of network, local or node name. kBadAttribute belongs
// to the way back, for a value that is not the expected two-part record.
constexpr int kNotConvertible = -173;
constexpr int kBadAttribute = -222;

// Rounds up to the next multiple of 8: 13 becomes 16, 16 stays 16. Offsets are counted from the
// buffer's start, so the buffer itself has to be aligned by the caller.
size_t pad8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

void trace(int number, const char* name, int firstId, int firstType, const void* first, const int* room, int lastId,
           int lastType, const void* last) {
    QZTraceParm p[] = {{firstId, firstType, first}, {2007, QZE_PARM_INT, room}, {lastId, lastType, last}};
    QZTrace(1, QZE_SUBSYSTEM, 1, number, name, 3, p);
}

// Returns the bytes used, with the pieces in the order name text, two components, attribute id
// arcs, attribute. Each piece is checked against the room before it is written, so a refusal can
// leave earlier pieces in the buffer but never sets *attribute.
int addr(const QZcAddress* address, void* buffer, int room, QZcAttribute** attribute) {
    if (!address || !buffer || !attribute || room < 0) return QZE_NULL_ARGUMENT;
    auto* base = static_cast<unsigned char*>(buffer);
    size_t used = 0;
    const size_t have = static_cast<size_t>(room);
    // Built on the stack first, since the place of the components in the buffer depends on the
    // length of the name.
    QZcValue second{};
    second.t = QZC_VAL_OS;
    switch (address->t) {
        case QZC_ADDR_NETWORK:
            second.u.os.t = QZC_OS_ADDRESS;
            second.u.os.u.address = address->u.network_address;
            break;
        case QZC_ADDR_LOCAL:
            second.u.os.t = QZC_OS_NUMBER;
            second.u.os.u.number = static_cast<int32_t>(address->u.laddr);
            break;
        case QZC_ADDR_NODE_NAME: {
            if (!address->u.node_name) return QZE_NULL_ARGUMENT;
            // The NUL is counted and travels with the text: a name of 4 characters gives a length
            // of 5, and used becomes 8.
            size_t n = std::strlen(address->u.node_name) + 1;
            if (have < n) return QZE_ROOM;
            std::memcpy(base, address->u.node_name, n);
            second.u.os.t = QZC_OS_STRING;
            second.u.os.u.string.length = static_cast<int32_t>(n);
            second.u.os.u.string.value = base;
            used = pad8(n);
            break;
        }
        default:
            return kNotConvertible;
    }
    // The padded offset may already lie past the room, as with a room of 5 and a 5-byte name,
    // where used is 8. Adding to used rather than subtracting from have keeps the unsigned
    // comparison right.
    if (have < used + 2 * sizeof(QZcValue)) return QZE_ROOM;
    auto* parts = reinterpret_cast<QZcValue*>(base + used);
    std::memset(static_cast<void*>(parts), 0, 2 * sizeof(QZcValue));
    parts[0].t = QZC_VAL_OS;
    parts[0].u.os.t = QZC_OS_NUMBER;
    parts[0].u.os.u.number = address->t;
    parts[1] = second;
    used = pad8(used + 2 * sizeof(QZcValue));
    if (have < used + sizeof DESTINATION_ADDRESS_ATTRIBUTE_ID) return QZE_ROOM;
    auto* arcs = reinterpret_cast<QZcOIdType*>(base + used);
    std::memcpy(arcs, DESTINATION_ADDRESS_ATTRIBUTE_ID, sizeof DESTINATION_ADDRESS_ATTRIBUTE_ID);
    used = pad8(used + sizeof DESTINATION_ADDRESS_ATTRIBUTE_ID);
    if (have < used + sizeof(QZcAttribute)) return QZE_ROOM;
    auto* a = reinterpret_cast<QZcAttribute*>(base + used);
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->attributeId.t = QZC_GLOBAL_FORM;
    // Must agree with the number of arcs in the table, whose whole size is copied above.
    a->attributeId.u.globalForm.length = 11;
    a->attributeId.u.globalForm.id = arcs;
    a->attributeValue.t = QZC_VAL_REC;
    a->attributeValue.u.rec.t = 0;
    a->attributeValue.u.rec.n = 2;
    a->attributeValue.u.rec.v = parts;
    // Left unpadded: the result counts up to the attribute's last byte.
    used += sizeof(QZcAttribute);
    *attribute = a;
    return static_cast<int>(used);
}

// Gives 0 on success, where addr gives a size. The address record takes the front of the buffer,
// and a node name goes behind it at head.
int addrAttr(const QZcAttribute* attribute, void* buffer, int room, QZcAddress** address) {
    if (!attribute || !buffer || !address || room < 0) return QZE_NULL_ARGUMENT;
    const QZcValue& v = attribute->attributeValue;
    if (v.t != QZC_VAL_REC || v.u.rec.n != 2 || !v.u.rec.v) return kBadAttribute;
    const size_t head = pad8(sizeof(QZcAddress));
    if (static_cast<size_t>(room) < head) return QZE_ROOM;
    const auto* parts = static_cast<const QZcValue*>(v.u.rec.v);
    if (parts[0].t != QZC_VAL_OS || parts[0].u.os.t != QZC_OS_NUMBER || parts[1].t != QZC_VAL_OS) return kBadAttribute;
    const QZcObjectSyntax& second = parts[1].u.os;
    auto* a = static_cast<QZcAddress*>(buffer);
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    // The form is taken as it came; the switch then demands the kind of second component that addr
    // writes for it and refuses other forms.
    a->t = parts[0].u.os.u.number;
    switch (a->t) {
        case QZC_ADDR_NETWORK:
            if (second.t != QZC_OS_ADDRESS) return kBadAttribute;
            a->u.network_address = second.u.address;
            break;
        case QZC_ADDR_LOCAL:
            if (second.t != QZC_OS_NUMBER) return kBadAttribute;
            a->u.laddr = second.u.number;
            break;
        case QZC_ADDR_NODE_NAME: {
            if (second.t != QZC_OS_STRING || second.u.string.length < 0 ||
                (second.u.string.length && !second.u.string.value))
                return kBadAttribute;
            // The text ends at its NUL or at the string's end, whichever
            // comes first: the octets came from outside.
            size_t n = second.u.string.length
                           ? strnlen(reinterpret_cast<const char*>(second.u.string.value),
                                     static_cast<size_t>(second.u.string.length))
                           : 0;
            // One byte more than the text, for the NUL written below: 5 octets ending in a NUL
            // give n = 4 and need head + 5.
            if (static_cast<size_t>(room) < head + n + 1) return QZE_ROOM;
            char* name = static_cast<char*>(buffer) + head;
            std::memcpy(name, second.u.string.value, n);
            name[n] = '\0';
            a->u.node_name = name;
            break;
        }
        default:
            return kBadAttribute;
    }
    *address = a;
    return 0;
}

}  // namespace

extern "C" int QZeCnvAddr(const QZcAddress* address, void* buffer, int room, QZcAttribute** attribute) {
    // Cleared before the checks, so that a failed call leaves null and the trace below has a
    // defined value to read.
    if (attribute) *attribute = nullptr;
    int r = addr(address, buffer, room, attribute);
    trace(2000, "QZeCnvAddr()", 2004, QZE_PARM_ADDRESS, address, &room, 2006, QZE_PARM_ATTRIBUTE,
          attribute ? *attribute : nullptr);
    return r;
}

extern "C" int QZeCnvAddrAttr(const QZcAttribute* attribute, void* buffer, int room, QZcAddress** address) {
    if (address) *address = nullptr;
    int r = addrAttr(attribute, buffer, room, address);
    trace(2001, "QZeCnvAddrAttr()", 2006, QZE_PARM_ATTRIBUTE, attribute, &room, 2004, QZE_PARM_ADDRESS,
          address ? *address : nullptr);
    return r;
}
