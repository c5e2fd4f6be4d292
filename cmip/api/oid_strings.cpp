// Object identifiers to and from their dotted text.
#include "qzcoidstr.h"

#include <cstdio>
#include <cstring>

#include "qzcsession.h"

int convErr = 0;

namespace {

constexpr size_t kLenientArea = 2047;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == ' ' || c == '.'; }

// The signed decimal number at the start of [p, end), modulo 2^32: the
// writer prints arcs of 2^31 and more as negative numbers, and this gives
// them back.
QZcOIdType leadingNumber(const char* p, const char* end) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    QZcOIdType v = 0;
    for (; p < end && isDigit(*p); ++p) v = v * 10u + static_cast<QZcOIdType>(*p - '0');
    return negative ? 0u - v : v;
}

}  // namespace

int QZc_str2elem(const char* s, QZcOIdType* id) {
    if (!s) return QZC_OID_EMPTY;
    const char* p = s;
    int count = 0;
    while (*p) {
        const char* digits = p;
        unsigned long long v = 0;
        for (; isDigit(*p); ++p) {
            v = v * 10 + static_cast<unsigned>(*p - '0');
            // Wrapping would turn a typing slip into another identifier.
            if (v > 0xffffffffull) return QZC_OID_BAD_CHAR;
        }
        if (*p != '.' && *p != '\0') return QZC_OID_BAD_CHAR;
        if (p == digits) break;
        id[count++] = static_cast<QZcOIdType>(v);
        if (!*p) break;
        ++p;
    }
    if (*p || count == 0) return QZC_OID_EMPTY;
    id[count] = 0;
    return count;
}

int QZcStr2Oid(const char* s, QZcObjectId* oid) {
    if (!s) return QZC_OID_EMPTY;
    // A count the record cannot hold is refused before anything is written.
    size_t dots = 0;
    for (const char* p = s; *p; ++p) dots += *p == '.';
    if (dots > 65535) return QZC_OID_BAD_CHAR;
    int n = QZc_str2elem(s, oid->id);
    if (n < 0) return n;
    if (n > 65535) return QZC_OID_BAD_CHAR;
    oid->length = static_cast<uint16_t>(n);
    return 0;
}

int StringToQZcObjId(const char* id_str, QZcObjectId* objid) {
    const char* text = id_str ? id_str : "";
    const size_t len = strnlen(text, kLenientArea + 1);
    if (len > kLenientArea) {
        convErr = -5;
        return -1;
    }
    const char* end = text + len;
    size_t runs = 0;
    for (const char* p = text; p < end;) {
        while (p < end && isSeparator(*p)) ++p;
        if (p == end) break;
        ++runs;
        while (p < end && !isSeparator(*p)) ++p;
    }
    // At most 1024 runs fit in 2047 characters, well inside the count.
    QZcOIdType* arcs = reinterpret_cast<QZcOIdType*>(o_malloc((runs ? runs : 1) * sizeof(QZcOIdType)));
    if (!arcs) {
        convErr = -4;
        return -1;
    }
    size_t k = 0;
    for (const char* p = text; p < end;) {
        while (p < end && isSeparator(*p)) ++p;
        if (p == end) break;
        const char* start = p;
        while (p < end && !isSeparator(*p)) ++p;
        arcs[k++] = leadingNumber(start, p);
    }
    objid->length = static_cast<uint16_t>(runs);
    objid->id = arcs;
    return 0;
}

void QZcObjIdToString(const QZcObjectId* oid, char* oid_str) {
    char* out = oid_str;
    for (unsigned i = 0; i < oid->length; ++i)
        out += std::sprintf(out, i ? ".%d" : "%d", static_cast<int32_t>(oid->id[i]));
    *out = '\0';
}
