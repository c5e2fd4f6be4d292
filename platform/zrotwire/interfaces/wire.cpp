// The XDR coders of entries, buffers and packets.
#include <arpa/inet.h>

#include <cstring>
#include <new>

#include "zrotwire.h"

namespace {

// One XDR word coded in place in a memory stream: one call into the
// stream, not the library's two, on the path every attribute takes. A
// stream that lends no bytes, or is too short, goes through the library,
// which fails as before.
bool wordInt(XDR* xdrs, int* v) {
    if (xdrs->x_op == XDR_DECODE || xdrs->x_op == XDR_ENCODE) {
        if (char* p = reinterpret_cast<char*>(xdr_inline(xdrs, 4))) {
            uint32_t w;
            if (xdrs->x_op == XDR_DECODE) {
                std::memcpy(&w, p, 4);
                *v = static_cast<int>(ntohl(w));
            } else {
                w = htonl(static_cast<uint32_t>(*v));
                std::memcpy(p, &w, 4);
            }
            return true;
        }
    }
    return xdr_int(xdrs, v) != 0;
}

bool wordUInt(XDR* xdrs, u_int* v) {
    int w = static_cast<int>(*v);
    if (!wordInt(xdrs, &w)) return false;
    if (xdrs->x_op == XDR_DECODE) *v = static_cast<u_int>(w);
    return true;
}

// How one attribute travels; a binding field ('b') has no element of its
// own and rides as the discriminant of the endpoint protocol after it.
//   i int, u unsigned int, s counted string, b name binding,
//   A endpoint under the entry's binding, Z endpoint under the Z of it,
//   p endpoint under the last binding field, q endpoint under the Z of it.
const char* const kLayouts[15] = {
    "", "",
    "isisissssiiuu",
    "Asiisbpssssiiuu",
    "Asiiiibpsiibpsiss",
    "AZssiisiisssiiuu",
    "AZssiibpqiissiibpsqsiss",
    "ssiissssssis",
    "ssiibpsss",
    "ssiibpqssiss",
    "ssiibpqssi",
    "ssiiisiissss",
    "ssiiiiiibps",
    "isiisii",
    "iiiiiiiiiiiiiii",
};

bool graphArm(long d) { return d == 0 || d == 2 || d == 4 || d == 5; }
bool vertexArm(long d) { return d == 1 || d == 3 || d == 6 || d == 7; }
long zOf(long binding) {
    return binding == _ARC_GRAPH_GRAPH_NAME_BINDING || binding == _ARC_VERTEX_GRAPH_NAME_BINDING ? _GRAPH_NAME_BINDING
                                                                                             : _VERTEX_NAME_BINDING;
}

bool codeInt(XDR* xdrs, long* slot) {
    int v = static_cast<int>(*slot);
    if (!wordInt(xdrs, &v)) return false;
    if (xdrs->x_op == XDR_DECODE) *slot = v;
    return true;
}

bool codeUInt(XDR* xdrs, long* slot) {
    u_int v = static_cast<u_int>(*slot);
    if (!wordUInt(xdrs, &v)) return false;
    if (xdrs->x_op == XDR_DECODE) *slot = static_cast<long>(v);
    return true;
}

// The state of coding one entry: its header values and, on decoding, which
// slots received a string so that a failure releases exactly those.
struct RowCoding {
    tableIds table;
    attributeBitmap valid;
    long binding;
    bool made[ROW_SLOTS];
    bool graph[ROW_SLOTS];   // arm taken by an endpoint slot
    bool endpoint[ROW_SLOTS];
};

bool codeEndpoint(XDR* xdrs, RowCoding& rc, gtmSlot& slot, int index, long* disc, bool computed) {
    int d = static_cast<int>(*disc);
    if (!wordInt(xdrs, &d)) return false;
    // A computed discriminant is what any sender computes from the binding
    // it sent; another value would decode to an entry that no one can send.
    if (xdrs->x_op == XDR_DECODE && computed && d != *disc) return false;
    if (xdrs->x_op == XDR_DECODE) *disc = d;
    rc.endpoint[index] = true;
    if (graphArm(d)) {
        rc.graph[index] = true;
        if (xdrs->x_op == XDR_DECODE) {
            slot.str = nullptr;
            if (!xdr_OctetStringPtr(xdrs, &slot.str)) {
                rc.made[index] = slot.str != nullptr;
                return false;
            }
            rc.made[index] = true;
            return true;
        }
        return xdr_OctetStringPtr(xdrs, &slot.str) != 0;
    }
    if (vertexArm(d)) return codeInt(xdrs, &slot.num);
    return false;
}

bool codeRow(XDR* xdrs, RowCoding& rc, rowType& row) {
    const char* layout = kLayouts[rc.table];
    int lastBindingSlot = -1;
    for (int i = 0; layout[i] != '\0'; i++) {
        char k = layout[i];
        if (k == 'b') {
            lastBindingSlot = i;
            continue;
        }
        if ((rc.valid & gtmAttributeBit(rc.table, static_cast<unsigned>(i))) == 0) continue;
        gtmSlot& slot = row.slot[i];
        bool ok = true;
        long scratch = 0;
        switch (k) {
            case 'i': ok = codeInt(xdrs, &slot.num); break;
            case 'u': ok = codeUInt(xdrs, &slot.num); break;
            case 's':
                if (xdrs->x_op == XDR_DECODE) slot.str = nullptr;
                ok = xdr_OctetStringPtr(xdrs, &slot.str) != 0;
                if (xdrs->x_op == XDR_DECODE) rc.made[i] = slot.str != nullptr;
                break;
            case 'A':
                scratch = rc.binding;
                ok = codeEndpoint(xdrs, rc, slot, i, &scratch, true);
                break;
            case 'Z':
                scratch = zOf(rc.binding);
                ok = codeEndpoint(xdrs, rc, slot, i, &scratch, true);
                break;
            case 'p':
                if (lastBindingSlot < 0) return false;
                ok = codeEndpoint(xdrs, rc, slot, i, &row.slot[lastBindingSlot].num, false);
                break;
            case 'q':
                if (lastBindingSlot < 0) return false;
                scratch = zOf(row.slot[lastBindingSlot].num);
                ok = codeEndpoint(xdrs, rc, slot, i, &scratch, true);
                break;
            default:
                return false;
        }
        if (!ok) return false;
    }
    return true;
}

// Every endpoint slot must hold what the entry's walks will read there.
bool armsAgreeWithWalk(const RowCoding& rc, const rowType& row) {
    // A row that took no endpoint has no arm to check (a vertex, a graph).
    bool any = false;
    for (int i = 0; i < ROW_SLOTS && !any; i++) any = rc.endpoint[i];
    if (!any) return true;
    dataType kinds[ROW_SLOTS];
    int n = gtmResolveSlots(rc.table, rc.binding, row, kinds);
    for (int i = 0; i < n; i++) {
        if (rc.endpoint[i] && rc.graph[i] != gtmIsStringKind(kinds[i])) return false;
    }
    return true;
}

// The arms an encoding would take, worked out before anything is read
// through a slot, so a number is never followed as a pointer.
bool encodeArmsAgree(const RowCoding& rc, const rowType& row) {
    dataType kinds[ROW_SLOTS];
    int n = gtmResolveSlots(rc.table, rc.binding, row, kinds);
    const char* layout = kLayouts[rc.table];
    long last = 0;
    for (int i = 0; i < n && layout[i] != '\0'; i++) {
        char k = layout[i];
        if (k == 'b') last = row.slot[i].num;
        if ((rc.valid & gtmAttributeBit(rc.table, static_cast<unsigned>(i))) == 0) continue;
        long d;
        switch (k) {
            case 'A': d = rc.binding; break;
            case 'Z': d = zOf(rc.binding); break;
            case 'p': d = last; break;
            case 'q': d = zOf(last); break;
            default: continue;
        }
        if (!graphArm(d) && !vertexArm(d)) return false;
        if (graphArm(d) != gtmIsStringKind(kinds[i])) return false;
    }
    return true;
}

}  // namespace

bool_t xdr_OctetStringPtr(XDR* xdrs, OctetString** str) {
    if (xdrs->x_op == XDR_ENCODE) {
        u_int length = *str != nullptr ? (*str)->getLen() : 0;
        if (!wordUInt(xdrs, &length)) return FALSE;
        if (length == 0) return TRUE;
        return xdr_opaque(xdrs, (*str)->getStrPtr(), length);
    }
    if (xdrs->x_op != XDR_DECODE) return TRUE;
    if (*str == nullptr) {
        *str = new (std::nothrow) OctetString();
        if (*str == nullptr) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), "xdr_OctetStringPtr");
            return FALSE;
        }
    }
    u_int length = 0;
    if (!wordUInt(xdrs, &length)) return FALSE;
    if (length == 0) {
        (*str)->clear();
        return TRUE;
    }
    if (length > xdrs->x_handy) return FALSE;
    // A memory stream lends its bytes in place (padding included): the
    // string copies them once, with no buffer between.
    u_int padded = (length + 3u) & ~3u;
    if (padded >= length) {
        if (const char* in = reinterpret_cast<const char*>(xdr_inline(xdrs, padded))) {
            if ((*str)->setOct(in, length) != 0) {
                GtmForwardError("xdr_OctetStringPtr");
                return FALSE;
            }
            return TRUE;
        }
    }
    char* bytes = new (std::nothrow) char[length];
    if (bytes == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "xdr_OctetStringPtr");
        return FALSE;
    }
    bool_t ok = xdr_opaque(xdrs, bytes, length);
    if (ok && (*str)->setOct(bytes, length) != 0) {
        GtmForwardError("xdr_OctetStringPtr");
        ok = FALSE;
    }
    delete[] bytes;
    return ok;
}

bool_t xdr_EntryPtr(XDR* xdrs, Entry** entry) {
    bool fresh = false;
    if (xdrs->x_op == XDR_DECODE && *entry == nullptr) {
        *entry = new (std::nothrow) Entry();
        if (*entry == nullptr) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), "xdr_EntryPtr");
            return FALSE;
        }
        fresh = true;
    }
    Entry* e = *entry;
    // A new entry holds no strings yet: only one decoded over has any to free.
    if (xdrs->x_op == XDR_DECODE && !fresh) e->freeRow();
    u_int valid = e->getValidAttributes();
    int notif = e->getNotifId();
    u_int applVar = e->getApplVarId();
    int stamp = e->getTimestamp();
    int binding = e->getNameBinding();
    int table = e->getTableId();
    if (!wordUInt(xdrs, &valid) || !wordInt(xdrs, &notif) || !wordUInt(xdrs, &applVar) ||
        !wordInt(xdrs, &stamp) || !wordInt(xdrs, &binding) || !wordInt(xdrs, &table)) {
        return FALSE;
    }
    if (table < 0 || table > 14) return FALSE;
    RowCoding rc;
    std::memset(&rc, 0, sizeof rc);
    rc.table = static_cast<tableIds>(table);
    rc.valid = valid;
    rc.binding = binding;
    rowType& row = *e->getRowAddr();
    if (xdrs->x_op == XDR_ENCODE) return encodeArmsAgree(rc, row) && codeRow(xdrs, rc, row) ? TRUE : FALSE;

    if (!codeRow(xdrs, rc, row) || !armsAgreeWithWalk(rc, row)) {
        for (int i = 0; i < ROW_SLOTS; i++) {
            if (rc.made[i]) delete row.slot[i].str;
        }
        e->restart();
        return FALSE;
    }
    e->setTableId(rc.table);
    e->setValidAttributes(valid);
    e->setNotifId(static_cast<gtmNotification>(notif));
    e->setApplVarId(applVar);
    e->setTimestamp(stamp);
    e->setNameBinding(static_cast<nameBinding7603Type>(binding));
    return TRUE;
}

bool_t xdr_bufferHeaderType(XDR* xdrs, bufferHeaderType* header) {
    return wordInt(xdrs, &header->command) && wordInt(xdrs, &header->data) && wordUInt(xdrs, &header->size);
}

bool_t XdrBufferHeaderAndEncodedEntry(XDR* xdrs, char** buffer) {
    bufferHeaderType header;
    if (xdrs->x_op == XDR_ENCODE) {
        std::memcpy(&header, *buffer, sizeof header);
        if (header.size < BUFFER_HEADER_SIZE) return FALSE;
        return xdr_bufferHeaderType(xdrs, &header) &&
               xdr_opaque(xdrs, *buffer + BUFFER_HEADER_SIZE, header.size - BUFFER_HEADER_SIZE);
    }
    if (xdrs->x_op != XDR_DECODE) return TRUE;
    if (!xdr_bufferHeaderType(xdrs, &header)) return FALSE;
    if (header.size < BUFFER_HEADER_SIZE || header.size > MAX_BUFFER_ALLOWED ||
        header.size - BUFFER_HEADER_SIZE > xdrs->x_handy) {
        return FALSE;
    }
    char* b = new (std::nothrow) char[header.size];
    if (b == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "XdrBufferHeaderAndEncodedEntry");
        return FALSE;
    }
    std::memcpy(b, &header, sizeof header);
    if (!xdr_opaque(xdrs, b + BUFFER_HEADER_SIZE, header.size - BUFFER_HEADER_SIZE)) {
        delete[] b;
        return FALSE;
    }
    *buffer = b;
    return TRUE;
}

bool_t XdrBitMoreAndBuffer(XDR* xdrs, uint32_t* bitMore, bufferTypeTMS* buffer) {
    u_int more = *bitMore;
    if (!xdr_u_int(xdrs, &more)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *bitMore = more;
        buffer->data = nullptr;
    }
    if (!XdrBufferHeaderAndEncodedEntry(xdrs, &buffer->data)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        bufferHeaderType header;
        std::memcpy(&header, buffer->data, sizeof header);
        buffer->size = static_cast<int>(header.size);
    }
    return TRUE;
}

bool_t xdr_phonePDUHeaderType(XDR* xdrs, phonePDUHeaderType* header) { return xdr_u_int(xdrs, &header->size); }

bool_t XdrPDUHeaderAndData(XDR* xdrs, phonePDUHeaderType* header, char* data) {
    if (!xdr_phonePDUHeaderType(xdrs, header)) return FALSE;
    uint32_t n = pduSize(*header);
    if (n > PDU_MAX_DATA) return FALSE;
    return n == 0 || xdr_opaque(xdrs, data, n);
}

bool_t xdr_gtmReturnCode(XDR* xdrs, int32gtm* code) { return xdr_int(xdrs, code); }

bool encodeEntryBytes(const Entry& entry, std::vector<char>& out) {
    out.assign(MAX_BUFFER_ALLOWED, 0);
    XDR x;
    xdrmem_create(&x, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
    Entry* p = const_cast<Entry*>(&entry);
    bool ok = xdr_EntryPtr(&x, &p) != 0;
    out.resize(ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    return ok;
}

Entry* decodeEntryBytes(const char* bytes, size_t n) {
    XDR x;
    xdrmem_create(&x, const_cast<char*>(bytes), static_cast<u_int>(n), XDR_DECODE);
    Entry* e = nullptr;
    bool ok = xdr_EntryPtr(&x, &e) != 0;
    xdr_destroy(&x);
    if (!ok) {
        delete e;
        return nullptr;
    }
    return e;
}
