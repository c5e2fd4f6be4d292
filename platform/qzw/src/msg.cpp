// Typed messages: header, parameters in wire form, and their readers.
#include <arpa/inet.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qzbytes.h"
#include "qzwmsgchannel.h"
#include "qzwapixdr.h"

namespace {


// Rounds up to the next multiple of 4, the unit of XDR: 5 becomes 8 and 8 stays 8. The last three
// 32-bit values wrap to 0, so a length from outside must be compared with the available bytes
// first.
uint32_t padded(uint32_t n) { return (n + 3u) & ~3u; }

// Text in its wire form: XDR bool "present", then an XDR string. Written by
// hand because texts are the common case; the bytes are those of xdr_qzw_text.
uint32_t textWireSize(const char* s) { return s ? 8 + padded(static_cast<uint32_t>(strlen(s))) : 4; }

// The caller provides textWireSize(s) bytes at p. The text "abcde" takes 16: flag 1, length 5, the
// five characters and three zero bytes. Null takes the 4 bytes of a zero flag and so stays
// distinct from an empty text, which takes 8.
void putText(char* p, const char* s) {
    if (!s) {
        QZputNet32(p, 0);
        return;
    }
    uint32_t n = static_cast<uint32_t>(strlen(s));
    QZputNet32(p, 1);
    QZputNet32(p + 4, n);
    memcpy(p + 8, s, n);
    memset(p + 8 + n, 0, padded(n) - n);
}

// Checks a text at p (avail bytes); sets its length and address, and the wire
// size it takes. False when it does not fit.
bool scanText(const char* p, uint32_t avail, bool* present, const char** bytes, uint32_t* n,
              uint32_t* used) {
    // For an absent text only present and used are set; bytes and n keep what the caller had in
    // them. A flag other than 0 or 1 is refused, as XDR knows no other bool.
    if (avail < 4) return false;
    uint32_t flag = QZgetNet32(p);
    if (flag > 1) return false;
    *present = flag == 1;
    if (!*present) {
        *used = 4;
        return true;
    }
    if (avail < 8) return false;
    *n = QZgetNet32(p + 4);
    // The raw length is compared first, because padding a length close to the 32-bit limit wraps
    // to 0 and would pass the second comparison.
    if (*n > avail - 8 || padded(*n) > avail - 8) return false;
    *bytes = p + 8;
    *used = 8 + padded(*n);
    return true;
}

// The copy comes from new[], so whoever receives it must use delete[] and not free. The wire text
// has no terminator, so one is added.
char* newText(const char* bytes, uint32_t n) {
    char* s = new char[n + 1];
    memcpy(s, bytes, n);
    s[n] = '\0';
    return s;
}

// Both long types take 8 bytes on the wire whatever the size of long on the host. False means that
// the type is not a scalar, and size is then left alone.
bool scalarSize(ParameterType t, uint32_t* size) {
    switch (t) {
    case P_int:
    case P_unsigned_int: *size = 4; return true;
    case P_long:
    case P_unsigned_long: *size = 8; return true;
    default: return false;
    }
}

// Object id lists are the bulk payload (collections, selections): they are
// written and read here word by word, in the very bytes of
// xdr_QZwObjectIdList behind the pointer's "present" word.
// Reverses the bytes of each 32-bit word, in to out (they may be the same),
// four words at a time where the processor has vector registers: object id
// lists are the bulk of the channels' traffic.
void swapWords(char* out, const char* in, uint32_t count) {
    // Ten words take two vector rounds for the first eight and two rounds of the plain loop for
    // the rest. Each block is loaded completely before it is stored, which is what lets in and out
    // be the same buffer.
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * static_cast<size_t>(i)));
        // A word with the bytes 1 2 3 4 becomes 2 1 4 3 in this step and 4 3 2 1 after the next
        // one.
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // bytes within halves
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);    // the halves
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<size_t>(i)), v);
    }
#endif
    // Handles the words left over by the vector loop, or all of them where there is none. The
    // memcpy calls are needed because a char address promises no alignment for a 32-bit access.
    for (; i < count; ++i) {
        uint32_t v;
        memcpy(&v, in + 4 * static_cast<size_t>(i), 4);
        v = __builtin_bswap32(v);
        memcpy(out + 4 * static_cast<size_t>(i), &v, 4);
    }
}

void idsFromWire(QZwObjectId* out, const char* in, uint32_t count) {
    static_assert(sizeof(QZwObjectId) == 4, "object ids travel as 32-bit words");
    // True on a host whose own byte order is that of the network; the words then need no reversing
    // and a plain copy will do.
    if (htonl(1) == 1) {
        memcpy(out, in, 4 * static_cast<size_t>(count));
        return;
    }
    swapWords(reinterpret_cast<char*>(out), in, count);
}

void idsToWire(char* out, const QZwObjectId* in, uint32_t count) {
    if (htonl(1) == 1) {
        memcpy(out, in, 4 * static_cast<size_t>(count));
        return;
    }
    swapWords(out, reinterpret_cast<const char*>(in), count);
}

// Accepts exactly two forms: a lone zero flag, or flag 1 with a count and that many words. Three
// ids must therefore take 20 bytes. The count is first compared by division, so that 8 + 4 * count
// cannot wrap, and it must fit the int that holds it in the record.
bool idListShapeOk(const char* p, uint32_t n) {
    if (n < 4) return false;
    uint32_t flag = QZgetNet32(p);
    if (flag == 0) return n == 4;
    if (flag != 1 || n < 8) return false;
    uint32_t count = QZgetNet32(p + 4);
    return count <= (n - 8) / 4 && n == 8 + 4 * count && count <= static_cast<uint32_t>(INT_MAX);
}

// The bytes must have passed idListShapeOk and have flag 1, since nothing is checked again here.
// An empty list gets a record with a null object_ids. Both blocks come from the C allocator, so
// they are released with free.
QZwObjectIdList* readIdList(const char* p) {
    auto* l = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    if (!l) return nullptr;
    uint32_t count = QZgetNet32(p + 4);
    if (count) {
        l->object_ids = static_cast<QZwObjectId*>(malloc(4 * static_cast<size_t>(count)));
        if (!l->object_ids) {
            free(l);
            return nullptr;
        }
        idsFromWire(l->object_ids, p + 8, count);
    }
    l->count = static_cast<int>(count);
    return l;
}

// In decodeRecordBytes the result serves only as a test of whether the type is a record at all. A
// new record type has to be added both here and in runFilter: missing from either one, it is
// refused on receipt.
xdrproc_t recordFilter(ParameterType t) {
    switch (t) {
    case P_ZRSNetMsg: return reinterpret_cast<xdrproc_t>(xdr_ZRSNetMsg);
    case P_QZwObjectIdList: return reinterpret_cast<xdrproc_t>(xdr_QZwObjectIdList);
    case P_zrCollectionDefn: return reinterpret_cast<xdrproc_t>(xdr_zrCollectionDefn);
    case P_zrCollectionList: return reinterpret_cast<xdrproc_t>(xdr_zrCollectionList);
    case P_zrCollectionChangeList: return reinterpret_cast<xdrproc_t>(xdr_zrCollectionChangeList);
    case P_zrCollectionNameList: return reinterpret_cast<xdrproc_t>(xdr_zrCollectionNameList);
    case P_QZwMapInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwMapInfo);
    case P_QZwAppRegInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwAppRegInfo);
    case P_QZwActionRegInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwActionRegInfo);
    case P_QZwMenuItemRegInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwMenuItemRegInfo);
    case P_QZwToolPalRegInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwToolPalRegInfo);
    case P_QZwObjectInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwObjectInfo);
    case P_QZwObjectList: return reinterpret_cast<xdrproc_t>(xdr_QZwObjectList);
    case P_QZwObjectStatusList: return reinterpret_cast<xdrproc_t>(xdr_QZwObjectStatusList);
    case P_QZwSymbolIdList: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolIdList);
    case P_QZwSymbolInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolInfo);
    case P_QZwSymbolList: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolList);
    case P_QZwSymbolPosition: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolPosition);
    case P_QZwSymbolCreateList: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolCreateList);
    case P_QZwSymbolStatusList: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolStatusList);
    case P_QZwSymbolVerifyList: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolVerifyList);
    case P_QZwSymbolTypeList: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolTypeList);
    case P_QZwSubmapInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwSubmapInfo);
    case P_QZwSubmapList: return reinterpret_cast<xdrproc_t>(xdr_QZwSubmapList);
    case P_QZwSubmapCreateList: return reinterpret_cast<xdrproc_t>(xdr_QZwSubmapCreateList);
    case P_QZwFieldBindList: return reinterpret_cast<xdrproc_t>(xdr_QZwFieldBindList);
    case P_QZwErrorList: return reinterpret_cast<xdrproc_t>(xdr_QZwErrorList);
    case P_QZwFieldInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwFieldInfo);
    case P_QZwFieldValue: return reinterpret_cast<xdrproc_t>(xdr_QZwFieldValue);
    case P_QZwEnumConstants: return reinterpret_cast<xdrproc_t>(xdr_QZwEnumConstants);
    case P_QZwSymbolCreateInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolCreateInfo);
    case P_QZwFieldIdList: return reinterpret_cast<xdrproc_t>(xdr_QZwFieldIdList);
    case P_QZwObjectStatusInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwObjectStatus);
    case P_QZwSymbolStatusInfo: return reinterpret_cast<xdrproc_t>(xdr_QZwSymbolStatus);
    default: return nullptr;
    }
}

// Runs a record's filter by a typed call (calling through the variadic
// xdrproc_t is undefined behaviour; only libtirpc itself does that).
bool_t runFilter(ParameterType t, XDR* x, void* obj) {
    // The operation set in x decides what happens: append encodes, decodeRecordBytes decodes and
    // freeRecord releases, all through this one switch. The casts are unchecked, so obj must point
    // to the record type that belongs to t.
    switch (t) {
    case P_ZRSNetMsg: return xdr_ZRSNetMsg(x, static_cast<ZRSNetMsg*>(obj));
    case P_QZwObjectIdList: return xdr_QZwObjectIdList(x, static_cast<QZwObjectIdList*>(obj));
    case P_zrCollectionDefn: return xdr_zrCollectionDefn(x, static_cast<zrCollectionDefn*>(obj));
    case P_zrCollectionList: return xdr_zrCollectionList(x, static_cast<zrCollectionList*>(obj));
    case P_zrCollectionChangeList:
        return xdr_zrCollectionChangeList(x, static_cast<zrCollectionChangeList*>(obj));
    case P_zrCollectionNameList:
        return xdr_zrCollectionNameList(x, static_cast<zrCollectionNameList*>(obj));
    case P_QZwMapInfo: return xdr_QZwMapInfo(x, static_cast<QZwMapInfo*>(obj));
    case P_QZwAppRegInfo: return xdr_QZwAppRegInfo(x, static_cast<QZwAppRegInfo*>(obj));
    case P_QZwActionRegInfo: return xdr_QZwActionRegInfo(x, static_cast<QZwActionRegInfo*>(obj));
    case P_QZwMenuItemRegInfo: return xdr_QZwMenuItemRegInfo(x, static_cast<QZwMenuItemRegInfo*>(obj));
    case P_QZwToolPalRegInfo: return xdr_QZwToolPalRegInfo(x, static_cast<QZwToolPalRegInfo*>(obj));
    case P_QZwObjectInfo: return xdr_QZwObjectInfo(x, static_cast<QZwObjectInfo*>(obj));
    case P_QZwObjectList: return xdr_QZwObjectList(x, static_cast<QZwObjectList*>(obj));
    case P_QZwObjectStatusList: return xdr_QZwObjectStatusList(x, static_cast<QZwObjectStatusList*>(obj));
    case P_QZwSymbolIdList: return xdr_QZwSymbolIdList(x, static_cast<QZwSymbolIdList*>(obj));
    case P_QZwSymbolInfo: return xdr_QZwSymbolInfo(x, static_cast<QZwSymbolInfo*>(obj));
    case P_QZwSymbolList: return xdr_QZwSymbolList(x, static_cast<QZwSymbolList*>(obj));
    case P_QZwSymbolPosition: return xdr_QZwSymbolPosition(x, static_cast<QZwSymbolPosition*>(obj));
    case P_QZwSymbolCreateList: return xdr_QZwSymbolCreateList(x, static_cast<QZwSymbolCreateList*>(obj));
    case P_QZwSymbolStatusList: return xdr_QZwSymbolStatusList(x, static_cast<QZwSymbolStatusList*>(obj));
    case P_QZwSymbolVerifyList: return xdr_QZwSymbolVerifyList(x, static_cast<QZwSymbolVerifyList*>(obj));
    case P_QZwSymbolTypeList: return xdr_QZwSymbolTypeList(x, static_cast<QZwSymbolTypeList*>(obj));
    case P_QZwSubmapInfo: return xdr_QZwSubmapInfo(x, static_cast<QZwSubmapInfo*>(obj));
    case P_QZwSubmapList: return xdr_QZwSubmapList(x, static_cast<QZwSubmapList*>(obj));
    case P_QZwSubmapCreateList: return xdr_QZwSubmapCreateList(x, static_cast<QZwSubmapCreateList*>(obj));
    case P_QZwFieldBindList: return xdr_QZwFieldBindList(x, static_cast<QZwFieldBindList*>(obj));
    case P_QZwErrorList: return xdr_QZwErrorList(x, static_cast<QZwErrorList*>(obj));
    case P_QZwFieldInfo: return xdr_QZwFieldInfo(x, static_cast<QZwFieldInfo*>(obj));
    case P_QZwFieldValue: return xdr_QZwFieldValue(x, static_cast<QZwFieldValue*>(obj));
    case P_QZwEnumConstants: return xdr_QZwEnumConstants(x, static_cast<QZwEnumConstants*>(obj));
    case P_QZwSymbolCreateInfo: return xdr_QZwSymbolCreateInfo(x, static_cast<QZwSymbolCreateInfo*>(obj));
    case P_QZwFieldIdList: return xdr_QZwFieldIdList(x, static_cast<QZwFieldIdList*>(obj));
    case P_QZwObjectStatusInfo: return xdr_QZwObjectStatus(x, static_cast<QZwObjectStatus*>(obj));
    case P_QZwSymbolStatusInfo: return xdr_QZwSymbolStatus(x, static_cast<QZwSymbolStatus*>(obj));
    default: return FALSE;
    }
}

// Releases what the record points to, not the record itself. XDR_FREE reads and writes no stream,
// so the zeroed x needs nothing but its operation.
void freeRecord(ParameterType t, void* obj) {
    XDR x{};
    x.x_op = XDR_FREE;
    runFilter(t, &x, obj);
}

// Room for the largest record so that validation can decode any of them.
union AnyRecord {
    // A record type added to recordFilter needs a member here as well. decodeBody decodes into
    // this union, and a type larger than all its members would be written past the end.
    ZRSNetMsg net;
    QZwObjectIdList ids;
    zrCollectionDefn defn;
    zrCollectionList list;
    zrCollectionChangeList change;
    zrCollectionNameList names;
    QZwMapInfo r7;
    QZwAppRegInfo r8;
    QZwActionRegInfo r9;
    QZwMenuItemRegInfo r10;
    QZwToolPalRegInfo r11;
    QZwObjectInfo r12;
    QZwObjectList r14;
    QZwObjectStatusList r15;
    QZwSymbolIdList r16;
    QZwSymbolInfo r17;
    QZwSymbolList r18;
    QZwSymbolPosition r19;
    QZwSymbolCreateList r20;
    QZwSymbolStatusList r21;
    QZwSymbolVerifyList r22;
    QZwSymbolTypeList r23;
    QZwSubmapInfo r24;
    QZwSubmapList r25;
    QZwSubmapCreateList r26;
    QZwFieldBindList r27;
    QZwErrorList r28;
};

// Record parameters other than ZRSNetMsg are pointers and may be null: a
// leading XDR bool tells. Returns false when the bytes do not decode exactly.
bool decodeRecordBytes(ParameterType t, const char* p, uint32_t n, void* out, bool* isNull) {
    // The record at out must be zeroed beforehand. XDR allocates memory where it finds a null
    // pointer, and the cleanup after a failure follows whatever pointers the record holds.
    if (!recordFilter(t)) return false;
    XDR x;
    xdrmem_create(&x, const_cast<char*>(p), n, XDR_DECODE);
    bool ok = true;
    *isNull = false;
    // A ZRSNetMsg is passed by value and has no flag in front, so isNull stays false for it.
    if (t != P_ZRSNetMsg) {
        bool_t present = FALSE;
        ok = xdr_bool(&x, &present);
        *isNull = ok && !present;
    }
    bool decoded = false;
    if (ok && !*isNull) {
        ok = runFilter(t, &x, out);
        decoded = true;
    }
    // Bytes left over after the record count as an error, just as missing ones do.
    if (ok && xdr_getpos(&x) != n) ok = false;
    // A filter that fails halfway may already have allocated parts of the record, so these are
    // released. After a failed or false flag nothing was decoded, and out is left alone.
    if (!ok && decoded) freeRecord(t, out);
    xdr_destroy(&x);
    return ok;
}

}  // namespace

// ---- _Msg ------------------------------------------------------------------------

_Msg::_Msg() : _Msg(0) {}

_Msg::_Msg(int msgType)
    : channelType_(QZW_CHANNEL_TYPE_APIMSG), msgType_(msgType), kind_(QZW_KIND_PLAIN),
      senderPid_(0) {}

_Msg::~_Msg() = default;

int _Msg::id() { return msgType_; }

// The header is seven 32-bit words in network order: magic, channel type, kind, message type, pid,
// parameter count and body length. parseHeader reads the same offsets, so the two must change
// together. The pid is that of the process packing the header, not the stored sender of a received
// message.
void _Msg::packHeader(char* h, uint32_t count, uint32_t bodyLength) const {
    QZputNet32(h, QZW_MSG_MAGIC);
    QZputNet32(h + 4, static_cast<uint32_t>(channelType_));
    QZputNet32(h + 8, static_cast<uint32_t>(kind_));
    QZputNet32(h + 12, static_cast<uint32_t>(msgType_));
    QZputNet32(h + 16, static_cast<uint32_t>(getpid()));
    QZputNet32(h + 20, count);
    QZputNet32(h + 24, bodyLength);
}

// The fields are filled in before the checks, so hd means nothing when this returns false. As an
// example of the count rule, a body of 32 bytes can hold at most 4 parameters, so a count of 5 is
// refused before any of the body is read.
bool _Msg::parseHeader(const char* h, Header& hd) {
    hd.channelType = QZgetNet32(h + 4);
    hd.kind = QZgetNet32(h + 8);
    hd.msgType = static_cast<int32_t>(QZgetNet32(h + 12));
    hd.pid = static_cast<int32_t>(QZgetNet32(h + 16));
    hd.count = QZgetNet32(h + 20);
    hd.bodyLength = QZgetNet32(h + 24);
    // Each parameter takes at least its 8-byte type and length.
    return QZgetNet32(h) == QZW_MSG_MAGIC && hd.kind <= QZW_KIND_EVENT &&
           hd.bodyLength <= QZW_MSG_MAX_BODY && hd.count <= hd.bodyLength / 8;
}

int _Msg::writeHeader(_MsgChannel* ch, uint32_t count, uint32_t bodyLength) {
    if (!ch) return -1;
    char h[QZW_MSG_HEADER_SIZE];
    packHeader(h, count, bodyLength);
    return ch->send(QZW_MSG_HEADER_SIZE, h) < 0 ? -1 : 0;
}

int _Msg::readHeader(_MsgChannel* ch, Header& hd) {
    if (!ch) return -1;
    char h[QZW_MSG_HEADER_SIZE];
    if (ch->receive(QZW_MSG_HEADER_SIZE, h) < 0) return -1;
    if (!parseHeader(h, hd)) {
        // After a bad header the length of what follows is unknown, so the start of the next
        // message cannot be found and the channel is given up.
        ch->shutdown();
        return -1;
    }
    return 0;
}

int _Msg::send(_MsgChannel* ch) { return writeHeader(ch, 0, 0); }

int _Msg::receive(_MsgChannel* ch) {
    Header h;
    if (readHeader(ch, h) < 0) return -1;
    channelType_ = h.channelType;
    kind_ = static_cast<int>(h.kind);
    msgType_ = h.msgType;
    senderPid_ = h.pid;
    return 0;
}

// ---- _BaseMsg -----------------------------------------------------------------------

_BaseMsg::_BaseMsg() : _BaseMsg(0) {}

// The kind set by _Msg is replaced here because a message with parameters is a request unless told
// otherwise; _QZwMsg sets it once more for events. A received message takes its kind from the
// header.
_BaseMsg::_BaseMsg(int msgType) : _Msg(msgType), cursor(0) { kind_ = QZW_KIND_REQUEST; }

_BaseMsg::~_BaseMsg() { deleteParameters(); }

void _BaseMsg::deleteParameters() {
    // The slots hold their cached texts as plain pointers, so clearing the vector alone would leak
    // them. Every text handed out by the const char* readers becomes invalid here.
    for (Slot& s : slots) delete[] s.view;
    slots.clear();
    body.clear();
    cursor = 0;
}

int _BaseMsg::parameterType(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) return -1;
    return slots[static_cast<size_t>(i)].parm.type;
}

// Adds a parameter head of 8 bytes, type and length, with n bytes behind it, and returns the
// address of those n bytes for the caller to fill. The address holds only until the body grows
// again, which is why a slot keeps an offset and not a pointer. An int parameter takes 12 bytes in
// all.
char* _BaseMsg::reserve(ParameterType type, ParmMemType mem, uint32_t n) {
    // The limit covers the heads as well as the values. It is the one parseHeader applies, so a
    // message that could be built is not refused for its size by a receiver with the same limit.
    if (n > QZW_MSG_MAX_BODY || body.size() + 8 + n > QZW_MSG_MAX_BODY) return nullptr;
    size_t at = body.size();
    try {
        body.resize(at + 8 + n);
        slots.push_back(Slot{Parameter{type, mem, {0}}, static_cast<uint32_t>(at + 8), n, nullptr});
    } catch (const std::bad_alloc&) {
        // The slot may have failed after the body had grown. Cutting the body back keeps one slot
        // for each parameter in it, on which the count in the header depends.
        body.resize(at);
        return nullptr;
    }
    QZputNet32(&body[at], static_cast<uint32_t>(type));
    QZputNet32(&body[at + 4], n);
    return &body[at + 8];
}

// Records are encoded at once into the body, so the message never keeps a
// pointer to the caller's value: the caller may free it right after.
int _BaseMsg::append(ParameterType type, ParmMemType mem, const void* staticValue,
                     xdrproc_t proc, void* obj) {
    // Works in two passes: the size is computed first, then the record is encoded into exactly
    // that much new room. A null pointer is a valid value for every record but ZRSNetMsg, which
    // has no flag to express it.
    bool isPointer = type != P_ZRSNetMsg;
    bool_t present = obj != nullptr;
    if (!isPointer && !obj) return -1;
    unsigned long size = (isPointer ? 4 : 0) + (present ? xdr_sizeof(proc, obj) : 0);
    // xdr_sizeof returns 0 for a record it cannot encode, which leaves just the 4 bytes of the
    // flag, or nothing for a ZRSNetMsg.
    if (present && size == (isPointer ? 4u : 0u)) return -1;  // does not encode
    if (size > QZW_MSG_MAX_BODY || body.size() + 8 + size > QZW_MSG_MAX_BODY) return -1;
    size_t at = body.size();
    try {
        body.resize(at + 8 + size);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    XDR x;
    xdrmem_create(&x, &body[at + 8], static_cast<u_int>(size), XDR_ENCODE);
    // The encoder has to end exactly at the computed size. Otherwise the length in the head would
    // not match the value and the receiver would refuse the message, so the body is cut back and
    // the call fails.
    bool ok = (!isPointer || xdr_bool(&x, &present)) && (!present || runFilter(type, &x, obj)) &&
              xdr_getpos(&x) == size;
    xdr_destroy(&x);
    if (!ok) {
        body.resize(at);
        return -1;
    }
    QZputNet32(&body[at], static_cast<uint32_t>(type));
    QZputNet32(&body[at + 4], static_cast<uint32_t>(size));
    Slot s{Parameter{type, mem, {0}}, static_cast<uint32_t>(at + 8), static_cast<uint32_t>(size),
           nullptr};
    // The address is only noted in the slot. Sending and the record readers work from the encoded
    // bytes, so later changes to the caller's record do not reach the message.
    if (mem == StaticParm) s.parm.value.pointer = staticValue;
    slots.push_back(s);
    return 0;
}

// The value is stored twice: in the body for sending, and in the slot, where the scalar readers
// take it from. That lets a message be read back without having been sent.
int _BaseMsg::setParameter(int v, ParmMemType mem) {
    char* p = reserve(P_int, mem, 4);
    if (!p) return -1;
    QZputNet32(p, static_cast<uint32_t>(v));
    slots.back().parm.value.i = v;
    return 0;
}

int _BaseMsg::setParameter(unsigned int v, ParmMemType mem) {
    char* p = reserve(P_unsigned_int, mem, 4);
    if (!p) return -1;
    QZputNet32(p, v);
    slots.back().parm.value.u = v;
    return 0;
}

// The value is widened to 64 bits with its sign, so -1 goes out as eight bytes of 0xFF.
int _BaseMsg::setParameter(long v, ParmMemType mem) {
    char* p = reserve(P_long, mem, 8);
    if (!p) return -1;
    QZputNet64(p, static_cast<uint64_t>(v));
    slots.back().parm.value.l = v;
    return 0;
}

int _BaseMsg::setParameter(unsigned long v, ParmMemType mem) {
    char* p = reserve(P_unsigned_long, mem, 8);
    if (!p) return -1;
    QZputNet64(p, static_cast<uint64_t>(v));
    slots.back().parm.value.ul = v;
    return 0;
}

int _BaseMsg::setParameter(const char* text, ParmMemType mem) {
    // Tested before textWireSize, which narrows the length to 32 bits and would compute too small
    // a size for an enormous text.
    if (text && strlen(text) > QZW_MSG_MAX_BODY) return -1;
    char* p = reserve(P_string, mem, textWireSize(text));
    if (!p) return -1;
    putText(p, text);
    if (mem == StaticParm) slots.back().parm.value.pointer = text;
    return 0;
}

// The vector "ab", "cde" takes 32 bytes: 4 for the flag, 4 for the count and 12 for each text. A
// null vector is the flag alone, while an empty one has flag 1 and count 0, so the reader can tell
// them apart.
int _BaseMsg::setParameter(const char* const* v, ParmMemType mem) {
    // present flag, count, then each text (a null entry ends the vector).
    uint64_t n = 4;
    uint32_t count = 0;
    if (v) {
        n += 4;
        for (; v[count]; ++count) {
            n += textWireSize(v[count]);
            // Checking inside the loop stops at the first text that exceeds the limit and keeps
            // the total small enough for the 32-bit length passed to reserve.
            if (n > QZW_MSG_MAX_BODY) return -1;
        }
    }
    std::vector<char> b(static_cast<size_t>(n));
    QZputNet32(b.data(), v ? 1 : 0);
    if (v) {
        QZputNet32(b.data() + 4, count);
        char* p = b.data() + 8;
        for (uint32_t i = 0; i < count; ++i) {
            putText(p, v[i]);
            p += textWireSize(v[i]);
        }
    }
    char* p = reserve(P_string_vector, mem, static_cast<uint32_t>(n));
    if (!p) return -1;
    memcpy(p, b.data(), b.size());
    if (mem == StaticParm) slots.back().parm.value.pointer = v;
    return 0;
}

int _BaseMsg::setParameter(const ZRSNetMsg& m, ParmMemType mem) {
    return append(P_ZRSNetMsg, mem, &m, reinterpret_cast<xdrproc_t>(xdr_ZRSNetMsg),
                  const_cast<ZRSNetMsg*>(&m));
}

int _BaseMsg::setParameter(const QZwObjectIdList* l, ParmMemType mem) {
    // Refuses a negative count, ids announced without an array, and more ids than a body can hold.
    // The last test keeps 8 + 4 * count below from overflowing; three ids need 20 bytes.
    if (l && (l->count < 0 || (l->count > 0 && !l->object_ids) ||
              static_cast<uint64_t>(l->count) > (QZW_MSG_MAX_BODY - 8) / 4))
        return -1;
    uint32_t count = l ? static_cast<uint32_t>(l->count) : 0;
    char* p = reserve(P_QZwObjectIdList, mem, l ? 8 + 4 * count : 4);
    if (!p) return -1;
    QZputNet32(p, l ? 1 : 0);
    if (l) {
        QZputNet32(p + 4, count);
        idsToWire(p + 8, l->object_ids, count);
    }
    if (mem == StaticParm) slots.back().parm.value.pointer = l;
    return 0;
}


// One XDR filter serves encoding, decoding and freeing and therefore takes a non-const pointer.
// The const_cast satisfies that signature, and append uses the record only to measure and encode
// it. The setters of the other records follow the same pattern.
int _BaseMsg::setParameter(const zrCollectionDefn* d, ParmMemType mem) {
    return append(P_zrCollectionDefn, mem, d, reinterpret_cast<xdrproc_t>(xdr_zrCollectionDefn),
                  const_cast<zrCollectionDefn*>(d));
}

int _BaseMsg::setParameter(const zrCollectionList* l, ParmMemType mem) {
    return append(P_zrCollectionList, mem, l, reinterpret_cast<xdrproc_t>(xdr_zrCollectionList),
                  const_cast<zrCollectionList*>(l));
}

int _BaseMsg::setParameter(const zrCollectionChangeList* c, ParmMemType mem) {
    return append(P_zrCollectionChangeList, mem, c,
                  reinterpret_cast<xdrproc_t>(xdr_zrCollectionChangeList),
                  const_cast<zrCollectionChangeList*>(c));
}

int _BaseMsg::setParameter(const zrCollectionNameList* n, ParmMemType mem) {
    return append(P_zrCollectionNameList, mem, n,
                  reinterpret_cast<xdrproc_t>(xdr_zrCollectionNameList),
                  const_cast<zrCollectionNameList*>(n));
}


// Map API records: encoded at once like the records above.
int _BaseMsg::setParameter(const QZwMapInfo* r, ParmMemType mem) {
    // A null record is accepted and sent as a zero flag; the reader then succeeds and yields null.
    return append(P_QZwMapInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwMapInfo), const_cast<QZwMapInfo*>(r));
}

int _BaseMsg::setParameter(const QZwAppRegInfo* r, ParmMemType mem) {
    return append(P_QZwAppRegInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwAppRegInfo), const_cast<QZwAppRegInfo*>(r));
}

int _BaseMsg::setParameter(const QZwActionRegInfo* r, ParmMemType mem) {
    return append(P_QZwActionRegInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwActionRegInfo), const_cast<QZwActionRegInfo*>(r));
}

int _BaseMsg::setParameter(const QZwMenuItemRegInfo* r, ParmMemType mem) {
    return append(P_QZwMenuItemRegInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwMenuItemRegInfo), const_cast<QZwMenuItemRegInfo*>(r));
}

int _BaseMsg::setParameter(const QZwToolPalRegInfo* r, ParmMemType mem) {
    return append(P_QZwToolPalRegInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwToolPalRegInfo), const_cast<QZwToolPalRegInfo*>(r));
}

int _BaseMsg::setParameter(const QZwObjectInfo* r, ParmMemType mem) {
    return append(P_QZwObjectInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwObjectInfo), const_cast<QZwObjectInfo*>(r));
}

int _BaseMsg::setParameter(const QZwObjectList* r, ParmMemType mem) {
    return append(P_QZwObjectList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwObjectList), const_cast<QZwObjectList*>(r));
}

int _BaseMsg::setParameter(const QZwObjectStatusList* r, ParmMemType mem) {
    return append(P_QZwObjectStatusList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwObjectStatusList), const_cast<QZwObjectStatusList*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolIdList* r, ParmMemType mem) {
    return append(P_QZwSymbolIdList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolIdList), const_cast<QZwSymbolIdList*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolInfo* r, ParmMemType mem) {
    return append(P_QZwSymbolInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolInfo), const_cast<QZwSymbolInfo*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolList* r, ParmMemType mem) {
    return append(P_QZwSymbolList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolList), const_cast<QZwSymbolList*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolPosition* r, ParmMemType mem) {
    return append(P_QZwSymbolPosition, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolPosition), const_cast<QZwSymbolPosition*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolCreateList* r, ParmMemType mem) {
    return append(P_QZwSymbolCreateList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolCreateList), const_cast<QZwSymbolCreateList*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolStatusList* r, ParmMemType mem) {
    return append(P_QZwSymbolStatusList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolStatusList), const_cast<QZwSymbolStatusList*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolVerifyList* r, ParmMemType mem) {
    return append(P_QZwSymbolVerifyList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolVerifyList), const_cast<QZwSymbolVerifyList*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolTypeList* r, ParmMemType mem) {
    return append(P_QZwSymbolTypeList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolTypeList), const_cast<QZwSymbolTypeList*>(r));
}

int _BaseMsg::setParameter(const QZwSubmapInfo* r, ParmMemType mem) {
    return append(P_QZwSubmapInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSubmapInfo), const_cast<QZwSubmapInfo*>(r));
}

int _BaseMsg::setParameter(const QZwSubmapList* r, ParmMemType mem) {
    return append(P_QZwSubmapList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSubmapList), const_cast<QZwSubmapList*>(r));
}

int _BaseMsg::setParameter(const QZwSubmapCreateList* r, ParmMemType mem) {
    return append(P_QZwSubmapCreateList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSubmapCreateList), const_cast<QZwSubmapCreateList*>(r));
}

int _BaseMsg::setParameter(const QZwFieldBindList* r, ParmMemType mem) {
    return append(P_QZwFieldBindList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwFieldBindList), const_cast<QZwFieldBindList*>(r));
}

int _BaseMsg::setParameter(const QZwErrorList* r, ParmMemType mem) {
    return append(P_QZwErrorList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwErrorList), const_cast<QZwErrorList*>(r));
}

int _BaseMsg::setParameter(const QZwFieldInfo* r, ParmMemType mem) {
    return append(P_QZwFieldInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwFieldInfo), const_cast<QZwFieldInfo*>(r));
}

int _BaseMsg::setParameter(const QZwFieldValue* r, ParmMemType mem) {
    return append(P_QZwFieldValue, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwFieldValue), const_cast<QZwFieldValue*>(r));
}

int _BaseMsg::setParameter(const QZwEnumConstants* r, ParmMemType mem) {
    return append(P_QZwEnumConstants, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwEnumConstants), const_cast<QZwEnumConstants*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolCreateInfo* r, ParmMemType mem) {
    return append(P_QZwSymbolCreateInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolCreateInfo), const_cast<QZwSymbolCreateInfo*>(r));
}

int _BaseMsg::setParameter(const QZwFieldIdList* r, ParmMemType mem) {
    return append(P_QZwFieldIdList, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwFieldIdList), const_cast<QZwFieldIdList*>(r));
}

int _BaseMsg::setParameter(const QZwObjectStatus* r, ParmMemType mem) {
    // The type constant ends in Info although the record is called QZwObjectStatus. The reader and
    // both filter switches use the same pairing, as they do for QZwSymbolStatus.
    return append(P_QZwObjectStatusInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwObjectStatus), const_cast<QZwObjectStatus*>(r));
}

int _BaseMsg::setParameter(const QZwSymbolStatus* r, ParmMemType mem) {
    return append(P_QZwSymbolStatusInfo, mem, r, reinterpret_cast<xdrproc_t>(xdr_QZwSymbolStatus), const_cast<QZwSymbolStatus*>(r));
}

// ---- sending and receiving -------------------------------------------------------------

int _BaseMsg::send(_MsgChannel* ch) {
    // Sends the header, the body and the end of the message, in this order. The parameters stay in
    // place, so the same message can be sent again.
    if (!ch) return -1;
    // Sealed security messages never reach the hex trace, whatever the channel
    // was told.
    bool sensitive = false;
    for (const Slot& s : slots) sensitive = sensitive || s.parm.type == P_ZRSNetMsg;
    _phoneline* line = ch->phoneLine();
    // The veto is set only if tracing is on at this moment, so the last step turns it back on only
    // where it was on before. It has to be in place before the header goes out.
    bool vetoed = sensitive && line && line->buf && line->buf->tracing();
    if (vetoed) line->buf->allowTrace(false);
    int r = writeHeader(ch, static_cast<uint32_t>(slots.size()), static_cast<uint32_t>(body.size()));
    if (r == 0 && !body.empty() && ch->phoneLine()) {
        // The body and the end of the message leave together: every frame
        // of a large message in one send, none of it copied first.
        if (ch->phoneLine()->sendAndEnd(static_cast<int>(body.size()), body.data()) < 0) {
            // Part of the body may already have left, and the peer would read the next message as
            // the rest of this one, so the channel is closed.
            ch->shutdown();
            r = -1;
        }
    } else {
        // Reached with an empty body, without a phone line or after a failed header. A message
        // without parameters still needs enddata to finish it; after a failure neither call is
        // made.
        if (r == 0 && !body.empty() && ch->send(static_cast<int>(body.size()), body.data()) < 0) r = -1;
        if (r == 0 && ch->enddata() < 0) r = -1;
    }
    // The pointers are fetched and tested again because the channel may have been shut down since
    // the veto was set.
    if (vetoed && ch->phoneLine() && ch->phoneLine()->buf) ch->phoneLine()->buf->allowTrace(true);
    return r;
}

int _BaseMsg::receive(_MsgChannel* ch) {
    // The old parameters go first, so a failed receive leaves a message without any. The type,
    // kind and sender are taken over only at the very end and keep their old values until then.
    // readHeader has already limited the body length, which bounds the memory requested below.
    deleteParameters();
    Header h;
    if (readHeader(ch, h) < 0) return -1;
    try {
        body.resize(h.bodyLength);
    } catch (const std::bad_alloc&) {
        // The body is still waiting unread in the channel and would be taken for the next header,
        // so the connection cannot go on.
        ch->shutdown();
        return -1;
    }
    if (h.bodyLength && ch->receive(static_cast<int>(h.bodyLength), body.data()) < 0) {
        deleteParameters();
        return -1;
    }
    // Checked where it was received: no copy of the body.
    if (decodeBody(body.data(), h.bodyLength, h.count) < 0) {
        deleteParameters();
        ch->shutdown();
        return -1;
    }
    channelType_ = h.channelType;
    kind_ = static_cast<int>(h.kind);
    msgType_ = h.msgType;
    senderPid_ = h.pid;
    return 0;
}

// Produces the header and body as one block of bytes, the form that decodeWire takes back. It does
// not involve a channel, so no end of message is marked.
int _BaseMsg::encodeWire(std::vector<char>& out) {
    out.resize(QZW_MSG_HEADER_SIZE + body.size());
    packHeader(out.data(), static_cast<uint32_t>(slots.size()), static_cast<uint32_t>(body.size()));
    if (!body.empty()) memcpy(out.data() + QZW_MSG_HEADER_SIZE, body.data(), body.size());
    return 0;
}

// The length is tested before parseHeader, which would otherwise read past a short buffer. It must
// match the header exactly, with no bytes behind the body. Unlike receive there is no channel to
// shut down, so a failure only leaves the message without parameters.
int _BaseMsg::decodeWire(const char* wire, size_t length) {
    deleteParameters();
    Header h;
    if (length < QZW_MSG_HEADER_SIZE || !parseHeader(wire, h) ||
        length - QZW_MSG_HEADER_SIZE != h.bodyLength)
        return -1;
    if (decodeBody(wire + QZW_MSG_HEADER_SIZE, h.bodyLength, h.count) < 0) return -1;
    channelType_ = h.channelType;
    kind_ = static_cast<int>(h.kind);
    msgType_ = h.msgType;
    senderPid_ = h.pid;
    return 0;
}

// data is either outside bytes, copied into the body once they have passed,
// or the body itself (a received message), which stays where it is.
int _BaseMsg::decodeBody(const char* data, uint32_t length, uint32_t count) {
    // Decides whether data is the body itself. If it is, clearing the body would destroy the bytes
    // about to be checked, and copying them at the end would be pointless.
    bool inPlace = !body.empty() && data == body.data();
    for (Slot& s : slots) delete[] s.view;
    slots.clear();
    cursor = 0;
    if (!inPlace) body.clear();
    if (length > QZW_MSG_MAX_BODY || count > length / 8) return -1;
    // The slots are collected on the side and swapped in after the last check, so a message that
    // fails halfway through has no parameters rather than some of them.
    std::vector<Slot> parsed;
    uint32_t off = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The offset stays at or below length after every step, so this subtraction cannot wrap.
        // Adding to the offset instead could overflow with a large n from the wire.
        if (length - off < 8) return -1;
        uint32_t rawType = QZgetNet32(data + off);
        uint32_t n = QZgetNet32(data + off + 4);
        off += 8;
        if (n > length - off || rawType > P_LastParameterType) return -1;
        ParameterType t = static_cast<ParameterType>(rawType);
        const char* p = data + off;
        Slot s{Parameter{t, dynamicParm, {0}}, off, n, nullptr};
        uint32_t want = 0;
        // Scalars are decoded here once and kept in the slot. Texts and records are only checked
        // and are decoded later by their readers, from the offset kept in the slot.
        if (scalarSize(t, &want)) {
            if (n != want) return -1;
            switch (t) {
            case P_int: s.parm.value.i = static_cast<int32_t>(QZgetNet32(p)); break;
            case P_unsigned_int: s.parm.value.u = QZgetNet32(p); break;
            // Going through int64_t first restores the sign of a negative value.
            case P_long: s.parm.value.l = static_cast<long>(static_cast<int64_t>(QZgetNet64(p))); break;
            default: s.parm.value.ul = static_cast<unsigned long>(QZgetNet64(p)); break;
            }
        } else if (t == P_string) {
            bool present;
            const char* b;
            uint32_t len, used;
            // The text must fill the parameter exactly. readText and readView rely on this check
            // and do not look at the result of scanText again.
            if (!scanText(p, n, &present, &b, &len, &used) || used != n) return -1;
        } else if (t == P_string_vector) {
            bool present;
            const char* b;
            uint32_t len, used;
            if (n < 4) return -1;
            uint32_t flag = QZgetNet32(p);
            if (flag > 1) return -1;
            uint32_t pos = 4;
            if (flag == 1) {
                if (n < 8) return -1;
                uint32_t texts = QZgetNet32(p + 4);
                pos = 8;
                // A text takes at least a flag and a length, so a parameter of 32 bytes can
                // announce at most (32 - 8) / 8 = 3 texts. This bounds the loop and the array that
                // readVector allocates later.
                if (texts > (n - pos) / 8) return -1;  // each text at least 8 bytes
                for (uint32_t k = 0; k < texts; ++k) {
                    // An absent text is refused inside a vector, because a null entry marks the
                    // end of the array given to the caller.
                    if (!scanText(p + pos, n - pos, &present, &b, &len, &used) || !present) return -1;
                    pos += used;
                }
            }
            if (pos != n) return -1;
        } else if (t == P_QZwObjectIdList) {
            if (!idListShapeOk(p, n)) return -1;
        } else {
            // This decoding is a trial: the record is released again at once, and decodeRecord
            // repeats the work when the value is asked for. A reader can then fail for lack of
            // memory, but not because of malformed bytes. The zeroing is what decodeRecordBytes
            // requires.
            AnyRecord rec;
            memset(&rec, 0, sizeof rec);
            bool isNull;
            if (!decodeRecordBytes(t, p, n, &rec, &isNull)) return -1;
            if (!isNull) freeRecord(t, &rec);
        }
        parsed.push_back(s);
        off += n;
    }
    // The parameters must use up the body completely; bytes that belong to none of them make the
    // message invalid.
    if (off != length) return -1;
    // The slot offsets count from the start of the data, so they fit the copied body as well as
    // one that stayed in place.
    if (!inPlace) body.assign(data, data + length);
    slots.swap(parsed);
    return 0;
}

// ---- readers -----------------------------------------------------------------------------

const _BaseMsg::Slot* _BaseMsg::next(ParameterType type, bool first) {
    // The cursor is shared by the readers of all types. A wrong type does not move it past the
    // slot, so the caller may ask for the same parameter again as another type. With first set it
    // goes back to 0 even when the type then does not match.
    if (first) cursor = 0;
    if (cursor >= slots.size() || slots[cursor].parm.type != type) return nullptr;
    return &slots[cursor++];
}

// Defines the pair of readers for one scalar type. They take the value from the slot, and out is
// written only on success.
#define QZW_SCALAR_READER(T, PT, FIELD)                                      \
    int _BaseMsg::getFirstParameter(T& out) {                                \
        const Slot* s = next(PT, true);                                      \
        if (!s) return -1;                                                   \
        out = static_cast<T>(s->parm.value.FIELD);                           \
        return 0;                                                            \
    }                                                                        \
    int _BaseMsg::getNextParameter(T& out) {                                 \
        const Slot* s = next(PT, false);                                     \
        if (!s) return -1;                                                   \
        out = static_cast<T>(s->parm.value.FIELD);                           \
        return 0;                                                            \
    }
QZW_SCALAR_READER(int, P_int, i)
QZW_SCALAR_READER(unsigned int, P_unsigned_int, u)
QZW_SCALAR_READER(long, P_long, l)
QZW_SCALAR_READER(unsigned long, P_unsigned_long, ul)
#undef QZW_SCALAR_READER

int _BaseMsg::readText(char*& out, bool first) {
    // Each call makes a new copy that the caller owns and releases with delete[]. An absent text
    // is a success that yields null.
    const Slot* s = next(P_string, first);
    if (!s) return -1;
    bool present = false;
    const char* b = nullptr;
    uint32_t n = 0, used;
    scanText(&body[s->offset], s->length, &present, &b, &n, &used);
    out = present ? newText(b, n) : nullptr;
    return 0;
}

int _BaseMsg::readView(const char*& out, bool first) {
    // Yields a text that the message owns. It stays valid until the parameters are deleted, which
    // also happens when the same object receives or decodes another message, and the caller must
    // not free it.
    if (first) cursor = 0;
    if (cursor >= slots.size() || slots[cursor].parm.type != P_string) return -1;
    Slot& s = slots[cursor];
    // The copy is made on the first reading and kept in the slot, so reading the same parameter
    // again returns the same address.
    if (!s.view) {
        bool present = false;
        const char* b = nullptr;
        uint32_t n = 0, used;
        scanText(&body[s.offset], s.length, &present, &b, &n, &used);
        if (!present) {
            out = nullptr;
            ++cursor;
            return 0;
        }
        s.view = newText(b, n);
    }
    out = s.view;
    ++cursor;
    return 0;
}

int _BaseMsg::getFirstParameter(char*& out) { return readText(out, true); }
int _BaseMsg::getNextParameter(char*& out) { return readText(out, false); }
int _BaseMsg::getFirstParameter(const char*& out) { return readView(out, true); }
int _BaseMsg::getNextParameter(const char*& out) { return readView(out, false); }

static int readVector(const char* p, char**& out) {
    // No length is passed in, because setParameter wrote the bytes or decodeBody checked them;
    // they must not come from anywhere else. An absent vector yields null, an empty one an array
    // with just the closing null.
    if (QZgetNet32(p) == 0) {
        out = nullptr;
        return 0;
    }
    uint32_t count = QZgetNet32(p + 4);
    char** v = new char*[count + 1];
    uint32_t pos = 8;
    for (uint32_t k = 0; k < count; ++k) {
        bool present;
        const char* b = nullptr;
        uint32_t n = 0, used = 0;
        scanText(p + pos, UINT32_MAX, &present, &b, &n, &used);  // checked at receive
        v[k] = newText(b, n);
        pos += used;
    }
    v[count] = nullptr;
    out = v;
    return 0;
}

int _BaseMsg::getFirstParameter(char**& out) {
    const Slot* s = next(P_string_vector, true);
    return s ? readVector(&body[s->offset], out) : -1;
}

int _BaseMsg::getNextParameter(char**& out) {
    const Slot* s = next(P_string_vector, false);
    return s ? readVector(&body[s->offset], out) : -1;
}

// Releases what the char** readers return. It stops at the first null entry, which is why the
// array has to keep its closing null.
void _BaseMsg::freeTextVector(char** texts) {
    if (!texts) return;
    for (char** p = texts; *p; ++p) delete[] * p;
    delete[] texts;
}

template <class R>
int _BaseMsg::decodeRecord(ParameterType type, xdrproc_t, R*& out, bool first) {
    // The position is kept in a local variable and the cursor moves only after success. A failed
    // call, even one for the first parameter, leaves the reading position as it was.
    size_t at = first ? 0 : cursor;
    if (at >= slots.size() || slots[at].parm.type != type) return -1;
    const Slot& s = slots[at];
    // calloc provides the zeroed record that decoding needs. The record passes to the caller, and
    // its outer block is released with free, as QZwFreeMapInfo does.
    R* rec = static_cast<R*>(calloc(1, sizeof(R)));
    if (!rec) return -1;
    bool isNull;
    if (!decodeRecordBytes(type, &body[s.offset], s.length, rec, &isNull)) {
        free(rec);
        return -1;
    }
    // A null record was sent on purpose, so the call succeeds with null in out, and the unused
    // block is returned first.
    if (isNull) {
        free(rec);
        rec = nullptr;
    }
    cursor = at + 1;
    out = rec;
    return 0;
}

// Defines both readers of one record type. The filter argument is not used, because
// decodeRecordBytes selects the filter from the type constant, so PT must be the constant that
// belongs to R.
#define QZW_RECORD_READER(R, PT)                                                              \
    int _BaseMsg::getFirstParameter(R*& out) { return decodeRecord<R>(PT, nullptr, out, true); } \
    int _BaseMsg::getNextParameter(R*& out) { return decodeRecord<R>(PT, nullptr, out, false); }
QZW_RECORD_READER(zrCollectionDefn, P_zrCollectionDefn)
QZW_RECORD_READER(zrCollectionList, P_zrCollectionList)
QZW_RECORD_READER(zrCollectionChangeList, P_zrCollectionChangeList)
QZW_RECORD_READER(zrCollectionNameList, P_zrCollectionNameList)
QZW_RECORD_READER(QZwMapInfo, P_QZwMapInfo)
QZW_RECORD_READER(QZwAppRegInfo, P_QZwAppRegInfo)
QZW_RECORD_READER(QZwActionRegInfo, P_QZwActionRegInfo)
QZW_RECORD_READER(QZwMenuItemRegInfo, P_QZwMenuItemRegInfo)
QZW_RECORD_READER(QZwToolPalRegInfo, P_QZwToolPalRegInfo)
QZW_RECORD_READER(QZwObjectInfo, P_QZwObjectInfo)
QZW_RECORD_READER(QZwObjectList, P_QZwObjectList)
QZW_RECORD_READER(QZwObjectStatusList, P_QZwObjectStatusList)
QZW_RECORD_READER(QZwSymbolIdList, P_QZwSymbolIdList)
QZW_RECORD_READER(QZwSymbolInfo, P_QZwSymbolInfo)
QZW_RECORD_READER(QZwSymbolList, P_QZwSymbolList)
QZW_RECORD_READER(QZwSymbolPosition, P_QZwSymbolPosition)
QZW_RECORD_READER(QZwSymbolCreateList, P_QZwSymbolCreateList)
QZW_RECORD_READER(QZwSymbolStatusList, P_QZwSymbolStatusList)
QZW_RECORD_READER(QZwSymbolVerifyList, P_QZwSymbolVerifyList)
QZW_RECORD_READER(QZwSymbolTypeList, P_QZwSymbolTypeList)
QZW_RECORD_READER(QZwSubmapInfo, P_QZwSubmapInfo)
QZW_RECORD_READER(QZwSubmapList, P_QZwSubmapList)
QZW_RECORD_READER(QZwSubmapCreateList, P_QZwSubmapCreateList)
QZW_RECORD_READER(QZwFieldBindList, P_QZwFieldBindList)
QZW_RECORD_READER(QZwErrorList, P_QZwErrorList)
QZW_RECORD_READER(QZwFieldInfo, P_QZwFieldInfo)
QZW_RECORD_READER(QZwFieldValue, P_QZwFieldValue)
QZW_RECORD_READER(QZwEnumConstants, P_QZwEnumConstants)
QZW_RECORD_READER(QZwSymbolCreateInfo, P_QZwSymbolCreateInfo)
QZW_RECORD_READER(QZwFieldIdList, P_QZwFieldIdList)
QZW_RECORD_READER(QZwObjectStatus, P_QZwObjectStatusInfo)
QZW_RECORD_READER(QZwSymbolStatus, P_QZwSymbolStatusInfo)
#undef QZW_RECORD_READER

static int readIds(const char* p, QZwObjectIdList*& out) {
    // Relies on the shape check made when the message was decoded. An absent list is a success
    // with null, so -1 here means that memory ran out.
    if (QZgetNet32(p) == 0) {
        out = nullptr;
        return 0;
    }
    QZwObjectIdList* l = readIdList(p);
    if (!l) return -1;
    out = l;
    return 0;
}

int _BaseMsg::getFirstParameter(QZwObjectIdList*& out) {
    // The cursor is set to 1 only once the list has been built, so a failure leaves it where it
    // was.
    if (slots.empty() || slots[0].parm.type != P_QZwObjectIdList) return -1;
    if (readIds(&body[slots[0].offset], out) < 0) return -1;
    cursor = 1;
    return 0;
}

int _BaseMsg::getNextParameter(QZwObjectIdList*& out) {
    if (cursor >= slots.size() || slots[cursor].parm.type != P_QZwObjectIdList) return -1;
    if (readIds(&body[slots[cursor].offset], out) < 0) return -1;
    ++cursor;
    return 0;
}

static int readNetMsg(const char* bytes, uint32_t len, ZRSNetMsg& out) {
    // Decodes into a local record, so out keeps its old value on failure. The final assignment
    // copies the pointers inside, not what they point to, so that memory passes to the caller
    // along with out.
    ZRSNetMsg m;
    memset(&m, 0, sizeof m);
    bool isNull;
    if (!decodeRecordBytes(P_ZRSNetMsg, bytes, len, &m, &isNull)) return -1;
    out = m;
    return 0;
}

int _BaseMsg::getFirstParameter(ZRSNetMsg& out) {
    if (slots.empty() || slots[0].parm.type != P_ZRSNetMsg) return -1;
    if (readNetMsg(&body[slots[0].offset], slots[0].length, out) < 0) return -1;
    cursor = 1;
    return 0;
}

int _BaseMsg::getNextParameter(ZRSNetMsg& out) {
    if (cursor >= slots.size() || slots[cursor].parm.type != P_ZRSNetMsg) return -1;
    if (readNetMsg(&body[slots[cursor].offset], slots[cursor].length, out) < 0) return -1;
    ++cursor;
    return 0;
}

// ---- _APiMsg, _QZwMsg --------------------------------------------------------------------

_APiMsg::_APiMsg() : _BaseMsg(0) {}

_APiMsg::_APiMsg(int msgType) : _BaseMsg(msgType) {}

// Returns whatever message comes next, an event included, and does not compare its type with any
// request. The matching of answers to requests is done in transact.
int _APiMsg::getResponse(_MsgChannel* ch, _Switchboard*) {
    if (!ch || ch->id() < 0) return -1;
    return receive(ch);
}

// This is the kind by which pump and transact recognise an event and queue it instead of treating
// it as an answer.
_QZwMsg::_QZwMsg(int eventKind) : _BaseMsg(eventKind) { kind_ = QZW_KIND_EVENT; }

// ---- _message -----------------------------------------------------------------------------

_message::_message(int t) : msgType(t) {}

_message::~_message() = default;

// Such a message is just its type in 4 bytes, without the header, magic or body of _Msg. The two
// forms cannot be mixed on one line.
int _message::send(_phoneline* line) {
    if (!line) return -1;
    char b[4];
    QZputNet32(b, static_cast<uint32_t>(msgType));
    return line->send(4, b);
}

int _message::receive(_phoneline* line) {
    if (!line) return -1;
    char b[4];
    // Anything but the full 4 bytes is a failure, and msgType then keeps its old value.
    if (line->receive(4, b) != 4) return -1;
    msgType = static_cast<int>(QZgetNet32(b));
    return 0;
}

// Peeks at the 4 bytes without taking them, so that _message::receive can still read the same type
// afterwards. The result 0 stands for no line, no data or too few bytes, so a message of type 0
// cannot be told apart from these.
int _getNextMessageType(_phoneline* line) {
    if (!line || line->id() < 0 || !line->waitForData()) return 0;
    char b[4];
    if (line->peek(4, b) != 4) return 0;
    return static_cast<int>(QZgetNet32(b));
}
