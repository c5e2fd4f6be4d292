// The Trap messages of the event channel: events encoded as SNMPv1 traps, and
// any trap off the stream decoded into the fixed-size receive records.
//
// libqzw keeps its own small codec rather than linking the SNMP library, which
// itself builds on libqzw's services; the stream's messages are plain RFC 1157
// Trap messages either way. Every length is checked against the bytes that
// remain before anything is read.
#include <climits>
#include <cstring>
#include <string>

#include "qzwevent.h"

namespace {

// ---- decoding ------------------------------------------------------------------

struct Cursor {
    const uint8_t* p;
    size_t left;
};

// One element: its tag and contents. False when the header or the contents
// run past the bytes that remain.
bool element(Cursor& c, uint8_t* tag, Cursor* contents) {
    if (c.left < 2) return false;
    *tag = c.p[0];
    size_t len = c.p[1];
    size_t hdr = 2;
    if (len & 0x80) {
        size_t n = len & 0x7F;
        if (n == 0 || n > 3 || c.left < 2 + n) return false;  // no indefinite or huge lengths
        len = 0;
        for (size_t i = 0; i < n; ++i) len = (len << 8) | c.p[2 + i];
        hdr += n;
    }
    if (len > c.left - hdr) return false;
    contents->p = c.p + hdr;
    contents->left = len;
    c.p += hdr + len;
    c.left -= hdr + len;
    return true;
}

bool expect(Cursor& c, uint8_t want, Cursor* contents) {
    uint8_t tag = 0;
    return element(c, &tag, contents) && tag == want;
}

// A two's-complement integer of at most 32 significant bits; one more
// leading zero byte is allowed for unsigned values of the application types.
bool integer(const Cursor& v, int32_t* out) {
    if (v.left == 0 || v.left > 5) return false;
    if (v.left == 5 && v.p[0] != 0) return false;
    uint32_t x = (v.p[0] & 0x80) && v.left < 5 ? 0xFFFFFFFFu : 0;
    for (size_t i = 0; i < v.left; ++i) x = (x << 8) | v.p[i];
    std::memcpy(out, &x, sizeof x);
    return true;
}

// Sub-identifiers into out (capacity cap); those beyond cap are dropped, and
// *n is the number stored.
bool objid(const Cursor& v, ObjectID* out, int cap, int* n) {
    *n = 0;
    if (v.left == 0) return false;
    uint32_t sub = 0;
    bool first = true;
    int digits = 0;
    for (size_t i = 0; i < v.left; ++i) {
        uint8_t b = v.p[i];
        if (digits == 0 && b == 0x80) return false;  // non-minimal encoding
        if (sub > (UINT32_MAX >> 7)) return false;   // would overflow 32 bits
        sub = (sub << 7) | (b & 0x7F);
        ++digits;
        if (b & 0x80) continue;
        if (first) {
            uint32_t a = sub < 80 ? sub / 40 : 2;
            uint32_t rest = sub - a * 40;
            if (*n < cap) out[(*n)++] = a;
            if (*n < cap) out[(*n)++] = rest;
            first = false;
        } else if (*n < cap) {
            out[(*n)++] = sub;
        }
        sub = 0;
        digits = 0;
    }
    return digits == 0;  // the last sub-identifier must be complete
}

int clampCap(int requested, int max) { return requested <= 0 || requested > max ? max : requested; }

bool decodeBinding(Cursor seq, SnmpVarBindEMS* vb) {
    Cursor name{}, value{};
    if (!expect(seq, 0x06, &name)) return false;
    if (!objid(name, vb->oid, QZE_MAX_OID, &vb->oid_length)) return false;
    uint8_t tag = 0;
    if (!element(seq, &tag, &value) || seq.left != 0) return false;
    vb->type = tag;
    vb->val_len = 0;
    switch (tag) {
    case 0x02:  // INTEGER
    case 0x41:  // Counter
    case 0x42:  // Gauge
    case 0x43:  // TimeTicks
        if (!integer(value, &vb->val.integer)) return false;
        vb->val_len = 1;
        break;
    case 0x04:  // OCTET STRING
    case 0x40:  // IpAddress
    case 0x44: {  // Opaque
        if (tag == 0x40 && value.left != 4) return false;
        size_t n = value.left < size_t(QZE_MAX_VALUE) ? value.left : size_t(QZE_MAX_VALUE);
        std::memcpy(vb->val.string, value.p, n);
        vb->val_len = static_cast<int>(n);
        break;
    }
    case 0x06:
        if (!objid(value, vb->val.objid, QZE_MAX_VALUE / int(sizeof(ObjectID)), &vb->val_len))
            return false;
        break;
    case 0x05:
        if (value.left != 0) return false;
        break;
    default:
        // A type these records cannot hold: the binding keeps its name and tag
        // with an empty value.
        break;
    }
    return true;
}

// ---- encoding ------------------------------------------------------------------

void putLength(std::string& out, size_t len) {
    if (len < 0x80) {
        out += char(len);
    } else if (len <= 0xFF) {
        out += char(0x81);
        out += char(len);
    } else {
        out += char(0x82);
        out += char(len >> 8);
        out += char(len & 0xFF);
    }
}

std::string wrap(uint8_t tag, const std::string& contents) {
    std::string out;
    out += char(tag);
    putLength(out, contents.size());
    return out + contents;
}

std::string encInt(uint8_t tag, int32_t v) {
    uint8_t b[4];
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(u >> (24 - 8 * i));
    int start = 0;
    // Drop leading bytes that only repeat the sign.
    while (start < 3 && ((b[start] == 0 && !(b[start + 1] & 0x80)) ||
                         (b[start] == 0xFF && (b[start + 1] & 0x80))))
        ++start;
    return wrap(tag, std::string(reinterpret_cast<char*>(b + start), size_t(4 - start)));
}

std::string encOid(const ObjectID* o, int n) {
    std::string c;
    c += char(o[0] * 40 + o[1]);
    for (int i = 2; i < n; ++i) {
        uint8_t tmp[5];
        int k = 0;
        uint32_t v = o[i];
        do {
            tmp[k++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v);
        while (k > 1) c += char(tmp[--k] | 0x80);
        c += char(tmp[0]);
    }
    return wrap(0x06, c);
}

}  // namespace

int QZeDecodeTrap(const uint8_t* msg, int len, snmp_trap_infoEMS* trap, SnmpVarBindEMS* vars) {
    if (!msg || len <= 0 || !trap) return -1;
    Cursor all{msg, size_t(len)}, m{}, f{};
    if (!expect(all, 0x30, &m)) return -1;
    int32_t version = 0;
    if (!expect(m, 0x02, &f) || !integer(f, &version)) return -1;
    Cursor community{};
    if (!expect(m, 0x04, &community)) return -1;
    Cursor pdu{};
    if (!expect(m, 0xA4, &pdu)) return -1;

    int ccap = clampCap(trap->clen, QZE_MAX_COMMUNITY);
    int ecap = clampCap(trap->elen, QZE_MAX_OID);
    int vcap = vars && trap->maxvars > 0 ? trap->maxvars : 0;

    size_t cn = community.left < size_t(ccap) ? community.left : size_t(ccap);
    std::memcpy(trap->community, community.p, cn);
    trap->clen = static_cast<int>(cn);

    if (!expect(pdu, 0x06, &f) || !objid(f, trap->enterprise, ecap, &trap->elen)) return -1;
    if (!expect(pdu, 0x40, &f) || f.left != 4) return -1;
    std::memcpy(&trap->agent, f.p, 4);
    int32_t w = 0;
    if (!expect(pdu, 0x02, &f) || !integer(f, &w)) return -1;
    trap->generic = w;
    if (!expect(pdu, 0x02, &f) || !integer(f, &w)) return -1;
    trap->specific = w;
    if (!expect(pdu, 0x43, &f) || !integer(f, &w)) return -1;
    trap->time = static_cast<uint32_t>(w);
    Cursor list{};
    if (!expect(pdu, 0x30, &list)) return -1;

    int n = 0;
    SnmpVarBindEMS scratch;
    while (list.left > 0) {
        Cursor one{};
        if (!expect(list, 0x30, &one)) return -1;
        SnmpVarBindEMS* vb = n < vcap ? &vars[n] : &scratch;
        std::memset(vb, 0, sizeof *vb);
        if (!decodeBinding(one, vb)) return -1;
        if (n < vcap) ++n;
    }
    trap->vars = n;
    trap->maxvars = n;
    return 0;
}

int QZeEncodeEvent(uint8_t* out, int cap, int sourceNumber, int eventId, uint32_t agent,
                   uint32_t timeTicks, const char* const* strings, int n) {
    if (!out || cap <= 0 || n < 0) return -1;
    ObjectID name[QZ_EVENT_ENTERPRISE_LEN + 2];
    std::memcpy(name, QZ_EVENT_ENTERPRISE, sizeof QZ_EVENT_ENTERPRISE);
    name[QZ_EVENT_ENTERPRISE_LEN] = 1;
    std::string bindings;
    for (int i = 0; i <= n; ++i) {
        name[QZ_EVENT_ENTERPRISE_LEN + 1] = ObjectID(i + 1);
        std::string value;
        if (i == 0) {
            value = encInt(0x02, sourceNumber);
        } else {
            const char* s = strings ? strings[i - 1] : nullptr;
            size_t len = s ? strnlen(s, QZE_MAX_VALUE) : 0;
            value = wrap(0x04, std::string(s ? s : "", len));
        }
        bindings += wrap(0x30, encOid(name, QZ_EVENT_ENTERPRISE_LEN + 2) + value);
    }
    uint8_t addr[4];
    std::memcpy(addr, &agent, 4);
    std::string pdu = encOid(QZ_EVENT_ENTERPRISE, QZ_EVENT_ENTERPRISE_LEN) +
                      wrap(0x40, std::string(reinterpret_cast<char*>(addr), 4)) +
                      encInt(0x02, 6) + encInt(0x02, eventId) +
                      encInt(0x43, static_cast<int32_t>(timeTicks)) + wrap(0x30, bindings);
    if (pdu.size() > 0xFF00) return -1;
    std::string msg = wrap(0x30, encInt(0x02, 0) + wrap(0x04, "public") + wrap(0xA4, pdu));
    if (msg.size() > size_t(cap)) return -1;
    std::memcpy(out, msg.data(), msg.size());
    return static_cast<int>(msg.size());
}
