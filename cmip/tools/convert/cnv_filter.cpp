// A filter as the value of the sieve-construct attribute and back. The
// value and the attribute come first in the caller's buffer, whatever the
// filter; the CMIP support library writes the filter's parts behind them,
// so the buffer stands alone once the filter is released.
#include <cstring>

#include "qzems.h"
#include "qzerecords.h"

namespace {

size_t pad8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// The support library's refusals in this library's terms.
int ours(int r) {
    // A code not listed goes to the caller unchanged.
    switch (r) {
        case QZC_MAPI_ENCODE_ROOM:
            return QZE_ROOM;
        case QZC_MAPI_BAD_FORM:
            return QZE_BAD_FILTER;
        case QZC_MAPI_NULL_ARGUMENT:
            return QZE_NULL_ARGUMENT;
        case QZC_MAPI_TOO_DEEP:
            return QZE_TOO_MANY;
        default:
            return r;
    }
}

// Returns the bytes used. When the library fails, the front of the buffer has already been written
// to, but *attribute stays null as QZeCnvFilter set it.
int filterToAttr(const QZcFilter* filter, void* buffer, int room, QZcAttribute** attribute) {
    if (!filter || !buffer || !attribute) return QZE_NULL_ARGUMENT;
    if (room < 0) return QZE_ROOM;
    auto* base = static_cast<unsigned char*>(buffer);
    const size_t valueAt = 0, attrAt = pad8(sizeof(QZcValue));
    if (static_cast<size_t>(room) < attrAt) return QZE_ROOM;
    if (static_cast<size_t>(room) < attrAt + sizeof(QZcAttribute)) return QZE_ROOM;
    auto* value = reinterpret_cast<QZcValue*>(base + valueAt);
    auto* a = reinterpret_cast<QZcAttribute*>(base + attrAt);
    std::memset(static_cast<void*>(value), 0, sizeof *value);
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    // Goes in as the offset where the library may begin, just behind the attribute, and comes back
    // as the total that is returned.
    int used = static_cast<int>(attrAt + sizeof(QZcAttribute));
    int r = QZdProcessFilter(filter, value, base, &used, room);
    if (r < 0) return ours(r);
    a->attributeId.t = QZC_GLOBAL_FORM;
    a->attributeId.u.globalForm.length = 11;
    // Unlike the address conversion, this points at the shared table and not at a copy in the
    // buffer. The cast only fits the field's type; nothing may write through this id.
    a->attributeId.u.globalForm.id = const_cast<QZcOIdType*>(SIEVE_CONSTRUCT_ATTRIBUTE_ID);
    // Has to follow the library call, which fills the value. Only the top value is copied;
    // whatever it points to is shared by both.
    a->attributeValue = *value;
    *attribute = a;
    return used;
}

int attrToFilter(const QZcAttribute* attribute, void* buffer, int room, QZcFilter** filter) {
    if (!attribute || !buffer || !filter) return QZE_NULL_ARGUMENT;
    const size_t head = pad8(sizeof(QZcFilter));
    // Room for the filter record alone is refused too: with a head of 24, a room of 24 fails and
    // 25 goes on to the library.
    if (room < 0 || static_cast<size_t>(room) <= head) return QZE_ROOM;
    auto* f = static_cast<QZcFilter*>(buffer);
    int used = static_cast<int>(head);
    // used starts behind the record and its final value is dropped: success is 0 here, not a size.
    int r = QZdLoadFilter(&attribute->attributeValue, f, static_cast<unsigned char*>(buffer), &used, room);
    if (r < 0) return ours(r);
    *filter = f;
    return 0;
}

}  // namespace

extern "C" int QZeCnvFilter(const QZcFilter* filter, void* buffer, int room, QZcAttribute** attribute) {
    if (attribute) *attribute = nullptr;
    int r = filterToAttr(filter, buffer, room, attribute);
    // Traced after the conversion and on failure as well, when the attribute shows as null.
    QZTraceParm p[] = {{2005, QZE_PARM_FILTER, filter}, {2007, QZE_PARM_INT, &room},
                       {2006, QZE_PARM_ATTRIBUTE, attribute ? *attribute : nullptr}};
    QZTrace(1, QZE_SUBSYSTEM, 1, 2002, "QZeCnvFilter()", 3, p);
    return r;
}

extern "C" int QZeCnvFilterAttr(const QZcAttribute* attribute, void* buffer, int room, QZcFilter** filter) {
    if (filter) *filter = nullptr;
    int r = attrToFilter(attribute, buffer, room, filter);
    QZTraceParm p[] = {{2006, QZE_PARM_ATTRIBUTE, attribute}, {2007, QZE_PARM_INT, &room},
                       {2005, QZE_PARM_FILTER, filter ? *filter : nullptr}};
    QZTrace(1, QZE_SUBSYSTEM, 1, 2003, "QZeCnvFilterAttr()", 3, p);
    return r;
}
