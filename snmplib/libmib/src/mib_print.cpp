// Variable bindings as text: "<name> : <Type> <value>".

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "mib_file.h"
#include "qzmib.h"

// Nonzero makes format write an OCTET STRING as hex even when it is printable; the other types
// ignore it.
int useStrictHex = 0;

namespace {

// A number in decimal at the end of out, without a string of its own: a walk
// prints some of these for every binding.
template <class T>
void appendNumber(std::string& out, T v) {
    // Twenty characters hold the longest 64-bit decimal, sign included. to_chars writes no
    // terminator, so the text is appended up to r.ptr.
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

// The deepest named node with the rest of the arcs in numbers.
void shortName(std::string& out, const ObjectID* oid, int count) {
    const qzmib::MibTree& t = qzmib::mappedTree();
    int named = 0;
    const char* name = nullptr;
    uint32_t at = t.empty() ? qzmib::kNoNode : 0;
    for (int i = 0; i < count && at != qzmib::kNoNode; ++i) {
        at = t.child(at, oid[i]);
        if (at != qzmib::kNoNode && t.name(at)) {
            name = t.name(at);
            named = i + 1;
        }
    }
    if (name) out += name;
    for (int i = named; i < count; ++i) {
        out += '.';
        appendNumber(out, oid[i]);
    }
}

void hexBytes(std::string& out, const uint8_t* p, uint32_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    out.reserve(out.size() + 3 * static_cast<size_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += kDigits[p[i] >> 4];
        out += kDigits[p[i] & 15];
    }
}

// Empty input counts as printable and so prints as a pair of quotes, while a single zero byte does
// not and prints as "Hex: 00". Bytes above 0x7E go to hex too.
bool printable(const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t c = p[i];
        // A trailing terminator, as some agents send, still reads as text.
        if (c == 0 && i + 1 == n && n > 1) continue;
        if (c < 0x20 || c > 0x7E) return false;  // one line per variable
    }
    return true;
}

void format(std::string& out, const QZsnmpVarBind* vb) {
    shortName(out, vb->oid, static_cast<int>(vb->oid_length));
    out += " : ";
    const uint8_t* s = vb->val.string;
    uint32_t n = vb->val_len;
    uint32_t u = 0;
    bool integerKind = vb->type == QZASN_INTEGER || vb->type == QZASN_UINTEGER || vb->type == QZASN_COUNTER ||
                       vb->type == QZASN_GAUGE || vb->type == QZASN_TIMETICKS;
    bool haveWord = integerKind && vb->val.integer != nullptr;
    // Four bytes are read whatever val_len says, so a non-null integer value must point to at
    // least four. The signed reading is made later by the cast: 0xFFFFFFFB prints as -5.
    if (haveWord) memcpy(&u, vb->val.integer, 4);
    switch (vb->type) {
    case QZASN_INTEGER:
        out += "INTEGER ";
        if (haveWord) appendNumber(out, static_cast<int32_t>(u));
        else out += '?';
        break;
    case QZASN_UINTEGER:
        out += "UINTEGER ";
        appendNumber(out, u);
        break;
    case QZASN_COUNTER:
        out += "Counter ";
        appendNumber(out, u);
        break;
    case QZASN_GAUGE:
        out += "Gauge ";
        appendNumber(out, u);
        break;
    case QZASN_TIMETICKS:
        out += "TimeTicks ";
        appendNumber(out, u);
        break;
    case QZASN_IPADDRESS: {
        char a[INET_ADDRSTRLEN] = "?";
        if (s) inet_ntop(AF_INET, s, a, sizeof a);
        out += "IpAddress ";
        out += a;
        break;
    }
    case QZASN_OBJECT_ID:
        out += "OBJECT IDENTIFIER ";
        // For this type val_len counts sub-identifiers, not bytes.
        out += QZmibGetNumericObjidStr(vb->val.objid, static_cast<int>(n));
        break;
    case QZASN_NULL:
        out += "NULL";
        break;
    case QZASN_OCTET_STR:
        out += "OCTET STRING ";
        if (!useStrictHex && printable(s, n)) {
            out += '"';
            for (uint32_t i = 0; i < n; ++i) {
                if (s[i] == 0 && i + 1 == n) break;
                if (s[i] == '"' || s[i] == '\\') out += '\\';
                out += static_cast<char>(s[i]);
            }
            out += '"';
        } else {
            out += "Hex:";
            if (n) out += ' ';
            hexBytes(out, s, n);
        }
        break;
    case QZASN_OPAQUE:
        out += "Opaque Hex:";
        if (n) out += ' ';
        hexBytes(out, s, n);
        break;
    default: {
        char b[16];
        // With two hex digits the text takes 14 characters and a terminator, which fits b.
        snprintf(b, sizeof b, "Type 0x%02X Hex:", vb->type);
        out += b;
        if (n) out += ' ';
        hexBytes(out, s, n);
    }
    }
}

}  // namespace

// Returns the length of the whole text without its terminator, even when buf was too small, so a
// caller can detect a cut or measure with a null buf. With size 8 the first 7 characters are kept.
// A null vb gives empty text and 0.
int QZmib_sprint_variable(char* buf, size_t size, const QZsnmpVarBind* vb, int) {
    std::string s;
    if (vb) format(s, vb);
    if (buf && size > 0) {
        size_t k = s.size() < size - 1 ? s.size() : size - 1;
        memcpy(buf, s.data(), k);
        buf[k] = '\0';
    }
    return static_cast<int>(s.size());
}

void QZmib_print_variable(const QZsnmpVarBind* vb, int) {
    // One text per thread, reused: printing a binding allocates nothing once
    // the text has grown to the longest line.
    static thread_local std::string s;
    s.clear();
    if (vb) format(s, vb);
    // The newline joins the text first so that a single fwrite hands over the whole line.
    s += '\n';
    fwrite(s.data(), 1, s.size(), stdout);
}
