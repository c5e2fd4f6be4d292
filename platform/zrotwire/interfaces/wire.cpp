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

// The words of an entry through an XDR stream, either way.
struct StreamWords {
    XDR* xdrs;
    bool decoding() const { return xdrs->x_op == XDR_DECODE; }
    bool word(int* v) { return wordInt(xdrs, v); }
    bool string(OctetString** s) { return xdr_OctetStringPtr(xdrs, s) != 0; }
};

// The words of an entry decoded in place from the bytes a memory stream
// lends: no call into the stream per word or string. What it accepts and
// refuses is what the stream's own coders accept and refuse.
struct LentWords {
    const char* at;
    const char* end;
    bool decoding() const { return true; }
    bool word(int* v) {
        if (end - at < 4) return false;
        uint32_t w;
        std::memcpy(&w, at, 4);
        at += 4;
        *v = static_cast<int>(ntohl(w));
        return true;
    }
    bool string(OctetString** s) {
        if (*s == nullptr) {
            *s = new (std::nothrow) OctetString();
            if (*s == nullptr) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), "xdr_OctetStringPtr");
                return false;
            }
        }
        int n = 0;
        if (!word(&n)) return false;
        u_int length = static_cast<u_int>(n);
        if (length == 0) {
            (*s)->clear();
            return true;
        }
        // The padding must be there too, as a stream reads it.
        size_t padded = (static_cast<size_t>(length) + 3u) & ~static_cast<size_t>(3u);
        if (padded > static_cast<size_t>(end - at)) return false;
        if ((*s)->setOct(at, length) != 0) {
            GtmForwardError("xdr_OctetStringPtr");
            return false;
        }
        at += padded;
        return true;
    }
};

template <class W>
bool codeInt(W& w, long* slot) {
    int v = static_cast<int>(*slot);
    if (!w.word(&v)) return false;
    if (w.decoding()) *slot = v;
    return true;
}

template <class W>
bool codeUInt(W& w, long* slot) {
    int v = static_cast<int>(static_cast<u_int>(*slot));
    if (!w.word(&v)) return false;
    if (w.decoding()) *slot = static_cast<long>(static_cast<u_int>(v));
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
    bool anyEndpoint;
};

template <class W>
bool codeEndpoint(W& w, RowCoding& rc, gtmSlot& slot, int index, long* disc, bool computed) {
    int d = static_cast<int>(*disc);
    if (!w.word(&d)) return false;
    // A computed discriminant is what any sender computes from the binding
    // it sent; another value would decode to an entry that no one can send.
    if (w.decoding() && computed && d != *disc) return false;
    if (w.decoding()) *disc = d;
    rc.endpoint[index] = true;
    rc.anyEndpoint = true;
    if (graphArm(d)) {
        rc.graph[index] = true;
        if (w.decoding()) {
            slot.str = nullptr;
            if (!w.string(&slot.str)) {
                rc.made[index] = slot.str != nullptr;
                return false;
            }
            rc.made[index] = true;
            return true;
        }
        return w.string(&slot.str);
    }
    if (vertexArm(d)) return codeInt(w, &slot.num);
    return false;
}

template <class W>
bool codeRow(W& w, RowCoding& rc, rowType& row) {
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
            case 'i': ok = codeInt(w, &slot.num); break;
            case 'u': ok = codeUInt(w, &slot.num); break;
            case 's':
                if (w.decoding()) slot.str = nullptr;
                ok = w.string(&slot.str);
                if (w.decoding()) rc.made[i] = slot.str != nullptr;
                break;
            case 'A':
                scratch = rc.binding;
                ok = codeEndpoint(w, rc, slot, i, &scratch, true);
                break;
            case 'Z':
                scratch = zOf(rc.binding);
                ok = codeEndpoint(w, rc, slot, i, &scratch, true);
                break;
            case 'p':
                if (lastBindingSlot < 0) return false;
                ok = codeEndpoint(w, rc, slot, i, &row.slot[lastBindingSlot].num, false);
                break;
            case 'q':
                if (lastBindingSlot < 0) return false;
                scratch = zOf(row.slot[lastBindingSlot].num);
                ok = codeEndpoint(w, rc, slot, i, &scratch, true);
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
    if (!rc.anyEndpoint) return true;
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

namespace {

template <class W>
bool codeEntry(W& w, Entry* e) {
    u_int valid = e->getValidAttributes();
    int notif = e->getNotifId();
    u_int applVar = e->getApplVarId();
    int stamp = e->getTimestamp();
    int binding = e->getNameBinding();
    int table = e->getTableId();
    int v = static_cast<int>(valid), a = static_cast<int>(applVar);
    if (!w.word(&v) || !w.word(&notif) || !w.word(&a) || !w.word(&stamp) || !w.word(&binding) || !w.word(&table)) {
        return false;
    }
    valid = static_cast<u_int>(v);
    applVar = static_cast<u_int>(a);
    if (table < 0 || table > 14) return false;
    RowCoding rc;
    std::memset(&rc, 0, sizeof rc);
    rc.table = static_cast<tableIds>(table);
    rc.valid = valid;
    rc.binding = binding;
    rowType& row = *e->getRowAddr();
    if (!w.decoding()) return encodeArmsAgree(rc, row) && codeRow(w, rc, row);

    if (!codeRow(w, rc, row) || !armsAgreeWithWalk(rc, row)) {
        for (int i = 0; i < ROW_SLOTS; i++) {
            if (rc.made[i]) delete row.slot[i].str;
        }
        e->restart();
        return false;
    }
    e->setTableId(rc.table);
    e->setValidAttributes(valid);
    e->setNotifId(static_cast<gtmNotification>(notif));
    e->setApplVarId(applVar);
    e->setTimestamp(stamp);
    e->setNameBinding(static_cast<nameBinding7603Type>(binding));
    return true;
}

}  // namespace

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
    if (xdrs->x_op == XDR_DECODE) {
        // A new entry holds no strings yet: only one decoded over has any
        // to free.
        if (!fresh) e->freeRow();
        // A memory stream lends the rest of its bytes: the entry is decoded
        // from them in place and the stream set just past what it took.
        u_int start = xdr_getpos(xdrs);
        u_int rest = xdrs->x_handy;
        if (const char* bytes = reinterpret_cast<const char*>(xdr_inline(xdrs, rest))) {
            LentWords w{bytes, bytes + rest};
            bool ok = codeEntry(w, e);
            if (!xdr_setpos(xdrs, start + static_cast<u_int>(w.at - bytes))) return FALSE;
            return ok ? TRUE : FALSE;
        }
    }
    StreamWords w{xdrs};
    return codeEntry(w, e) ? TRUE : FALSE;
}

bool_t xdr_bufferHeaderType(XDR* xdrs, bufferHeaderType* header) {
    // Decoded in place, as an entry is, when the stream lends its 12 bytes.
    if (xdrs->x_op == XDR_DECODE) {
        if (const char* bytes = reinterpret_cast<const char*>(xdr_inline(xdrs, BUFFER_HEADER_SIZE))) {
            LentWords w{bytes, bytes + BUFFER_HEADER_SIZE};
            int size = 0;
            w.word(&header->command);
            w.word(&header->data);
            w.word(&size);
            header->size = static_cast<u_int>(size);
            return TRUE;
        }
    }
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
