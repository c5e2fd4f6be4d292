// "variable type value" triples into variable bindings.

#include <arpa/inet.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzmib.h"

namespace {

// One row of the table that serves both the parser and the printed help; value is the help text.
// HexString and OctetString share a tag, so hex is what tells them apart when the value is read.
struct TypeKeyword {
    const char* keyword;
    uint8_t tag;
    bool hex;  // value written as hex bytes
    const char* value;
};

const TypeKeyword kTypes[] = {
    {"INTEGER", QZASN_INTEGER, false, "signed 32-bit decimal"},
    {"OctetString", QZASN_OCTET_STR, false, "text, taken byte for byte"},
    {"HexString", QZASN_OCTET_STR, true, "hex bytes, e.g. \"0A 1B\" or \"0a1b\""},
    {"ObjectID", QZASN_OBJECT_ID, false, "object identifier, names or numbers"},
    {"IpAddress", QZASN_IPADDRESS, false, "dotted address a.b.c.d"},
    {"Counter", QZASN_COUNTER, false, "unsigned 32-bit decimal"},
    {"Gauge", QZASN_GAUGE, false, "unsigned 32-bit decimal"},
    {"TimeTicks", QZASN_TIMETICKS, false, "unsigned 32-bit decimal, hundredths of a second"},
    {"Opaque", QZASN_OPAQUE, true, "hex bytes"},
    {"NULL", QZASN_NULL, false, "ignored"},
};

bool readUnsigned(const char* s, uint32_t* out) {
    // strtoull would accept a minus sign and wrap the number around, so signs are refused before
    // it runs.
    if (!*s || *s == '-' || *s == '+' || *s == ' ') return false;
    // A successful conversion does not clear errno, so a stale value from an earlier call would
    // look like an overflow here.
    errno = 0;
    char* end;
    unsigned long long v = strtoull(s, &end, 10);
    if (*end || errno || v > 0xFFFFFFFFull) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool readSigned(const char* s, int32_t* out) {
    if (!*s || *s == ' ') return false;
    errno = 0;
    char* end;
    long long v = strtoll(s, &end, 10);
    if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// high holds the first digit of a byte until its partner arrives, or -1 between bytes. "0a 1B:ff"
// gives three bytes; "0a1" ends with a digit pending and is refused. Empty text is a valid value
// of no bytes.
bool readHex(const char* s, std::vector<uint8_t>* out) {
    int high = -1;
    for (; *s; ++s) {
        if (*s == ' ' || *s == ':' || *s == '\t') {
            if (high >= 0) return false;  // half a byte before a separator
            continue;
        }
        int v = hexValue(*s);
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            out->push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return high < 0;
}

void* copyOf(const void* p, size_t n) {
    // At least one byte is requested, so a null result means that memory ran out and not that the
    // value was empty.
    void* m = malloc(n ? n : 1);
    if (m && n) memcpy(m, p, n);
    return m;
}

}  // namespace

// Returns 0, or 1, 2 or 3 for a bad variable, type or value; running out of memory also gives 3.
// The caller supplies vb->oid with room for QZSNMP_MAX_SUBID_LEN arcs and, on success, owns the
// malloc'd value and must free it.
int QZmib_str_to_var(const char* variable, const char* type, const char* value, QZsnmpVarBind* vb) {
    if (!vb || !vb->oid || !variable) return 1;
    int count = QZSNMP_MAX_SUBID_LEN;
    if (QZmib_read_objid(variable, vb->oid, &count) != 0 || count < 2) return 1;
    // The identifier is stored before type and value are checked, so a return of 2 or 3 leaves oid
    // and oid_length changed, while type, val and val_len keep their old contents.
    vb->oid_length = static_cast<uint32_t>(count);
    const TypeKeyword* kw = nullptr;
    for (const TypeKeyword& k : kTypes)
        if (type && strcasecmp(type, k.keyword) == 0) kw = &k;
    if (!kw) return 2;
    if (!value) return 3;
    void* block = nullptr;
    uint32_t len = 0;
    switch (kw->tag) {
    case QZASN_INTEGER: {
        int32_t v;
        if (!readSigned(value, &v)) return 3;
        block = copyOf(&v, 4);
        len = 4;
        break;
    }
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS: {
        uint32_t v;
        if (!readUnsigned(value, &v)) return 3;
        block = copyOf(&v, 4);
        len = 4;
        break;
    }
    case QZASN_IPADDRESS: {
        in_addr a;
        if (inet_pton(AF_INET, value, &a) != 1) return 3;
        block = copyOf(&a.s_addr, 4);
        len = 4;
        break;
    }
    case QZASN_OBJECT_ID: {
        ObjectID o[QZSNMP_MAX_SUBID_LEN];
        int n = QZSNMP_MAX_SUBID_LEN;
        if (QZmib_read_objid(value, o, &n) != 0) return 3;
        block = copyOf(o, static_cast<size_t>(n) * sizeof(ObjectID));
        // The length is in sub-identifiers although the block was sized in bytes:
        // "enterprises.8072" gives 7.
        len = static_cast<uint32_t>(n);
        break;
    }
    case QZASN_NULL:
        break;
    default: {
        std::vector<uint8_t> bytes;
        if (kw->hex) {
            if (!readHex(value, &bytes)) return 3;
        } else {
            bytes.assign(value, value + strlen(value));
        }
        if (bytes.size() > 0xFFFF) return 3;
        block = copyOf(bytes.data(), bytes.size());
        len = static_cast<uint32_t>(bytes.size());
        break;
    }
    }
    // NULL is the one type without a block; its value text is ignored but must still be a non-null
    // pointer.
    if (kw->tag != QZASN_NULL && !block) return 3;
    vb->type = kw->tag;
    vb->val.string = static_cast<uint8_t*>(block);
    vb->val_len = len;
    return 0;
}

void QZmib_dump_types() {
    fprintf(stderr, "Types of variables (not case-sensitive):\n");
    for (const TypeKeyword& k : kTypes) fprintf(stderr, "       %-12s %s\n", k.keyword, k.value);
}
