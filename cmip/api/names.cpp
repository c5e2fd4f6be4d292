// PSERVER names as text. Every piece is written whole or not at all: a piece
// that does not fit the room left ends the routine with -134, so nothing is
// ever written past the room.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "qzcnames.h"

namespace {

constexpr int kFailed = QZC_NAME_FAILED;

// The caller's cursor and the room left behind it.
class Out {
public:
    // Cursor and room are the caller's own variables, so each piece moves them at once and the
    // next writer goes on where the last one stopped. After a failure they stand behind the pieces
    // already written; nothing is rolled back.
    Out(char** cursor, size_t* room) : cursor_(cursor), room_(room) {}
    bool usable() const { return cursor_ && *cursor_ && room_; }
    // The test comes before the copy, so a refused piece leaves cursor and room as they were. A
    // piece exactly as long as the room is accepted and leaves 0. No terminator is written here.
    bool put(const void* bytes, size_t n) {
        if (n > *room_) return false;
        std::memcpy(*cursor_, bytes, n);
        *cursor_ += n;
        *room_ -= n;
        return true;
    }
    bool put(const char* text) { return put(text, std::strlen(text)); }
    // The text is built in a local buffer first, because vsnprintf also writes a terminator, for
    // which the caller's room has no place. The attribute counts from 2 because the hidden this is
    // argument 1.
    bool format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char piece[64];
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(piece, sizeof piece, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted, so 64 or more means the piece was cut; it is
        // refused rather than written short.
        return n >= 0 && static_cast<size_t>(n) < sizeof piece && put(piece, static_cast<size_t>(n));
    }
    bool unsignedNumber(uint32_t v) { return format("%u", v); }
    // Each octet is a piece of its own, two lower-case digits. With three octets and room for 5
    // characters, two octets (4 characters) are written and the third fails. A length of 0
    // succeeds with no text, even with a null pointer.
    bool hex(const unsigned char* octets, int32_t n) {
        if (n < 0 || (n > 0 && !octets)) return false;
        for (int32_t i = 0; i < n; ++i)
            if (!format("%.2x", octets[i])) return false;
        return true;
    }
    bool hex(const octstgv& o) { return hex(o.value, o.length); }
    // Reads four octets without looking at a length, so the caller must have them. The address is
    // one piece: it appears whole or not at all.
    bool dotted(const unsigned char* four) { return format("%u.%u.%u.%u", four[0], four[1], four[2], four[3]); }

private:
    char** cursor_;
    size_t* room_;
};

int result(bool written) { return written ? 0 : kFailed; }

// A 16-bit number widened with its sign and printed unsigned: -1 is 4294967295.
uint32_t widened(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

// An identifier without numbers is a failure, not an empty text.
int writeOid(const objid* o, Out& out) {
    if (!o || o->length == 0 || o->length > QZC_OID_MAX) return kFailed;
    // The dot travels in the same piece as the number after it: 1.3.6 goes out as "1", ".3", ".6".
    // Running out of room therefore never leaves a dot at the end.
    for (int i = 0; i < o->length; ++i)
        if (!out.format("%s%u", i ? "." : "", static_cast<uint32_t>(o->id[i]))) return kFailed;
    return 0;
}

// The contents of an ANY that holds exactly one universal primitive element
// of a string-like or numeric type (tags 1 to 15 and 18 to 27) with a length
// in the short form or in one or two octets; false for anything else.
bool primitiveContents(const any_type& any, const unsigned char** contents, int32_t* n) {
    if (any.len < 2 || !any.ptr) return false;
    unsigned tag = any.ptr[0];
    if (!((tag >= 1 && tag <= 15) || (tag >= 18 && tag <= 27))) return false;
    uint32_t len = any.ptr[1];
    int32_t header = 2;
    // Example: the length octets 82 01 00 give len = 1 << 8 | 0 = 256 and header = 4. The check on
    // any.len keeps the loop from reading behind the element.
    if (len == 0x81 || len == 0x82) {
        int octets = len == 0x81 ? 1 : 2;
        if (any.len < 2 + octets) return false;
        len = 0;
        for (int i = 0; i < octets; ++i) len = len << 8 | any.ptr[2 + i];
        header += octets;
    } else if (len > 0x7F) {
        // 0x80, the indefinite length, and lengths of three or more octets end here.
        return false;
    }
    // The contents must fill the rest exactly. For 04 03 61 62 63 this is 5 - 2 == 3; one more
    // octet behind them makes the whole ANY count as not primitive.
    if (static_cast<uint32_t>(any.len - header) != len) return false;
    *contents = any.ptr + header;
    *n = static_cast<int32_t>(len);
    return true;
}

// The octets go out raw, not as hexadecimal, and may include zeros, so the end of the text is
// known from the moved cursor. With flags 1 a primitive element loses its tag and length; anything
// else is written with its full encoding.
int writeAny(int flags, const any_type& any, Out& out) {
    if (any.len < 0 || (any.len > 0 && !any.ptr)) return kFailed;
    const unsigned char* contents;
    int32_t n;
    if (flags == 1 && primitiveContents(any, &contents, &n)) return result(out.put(contents, static_cast<size_t>(n)));
    return result(out.put(any.ptr, static_cast<size_t>(any.len)));
}

int writeBits(const bits& b, Out& out) {
    int32_t n = b.v.length;
    if (n < 0 || (n > 0 && !b.v.data) || b.residue < 0 || b.residue > 7) return kFailed;
    for (int32_t i = 0; i < n; ++i) {
        // The residue counts the unused bits of the last octet only. Two octets with residue 3
        // give 8 + 5 = 13 characters.
        int used = i == n - 1 ? 8 - b.residue : 8;
        // The highest bit comes first: a single octet 0xA0 with residue 5 gives "101".
        for (int bit = 0; bit < used; ++bit)
            if (!out.put(b.v.data[i] & (0x80 >> bit) ? "1" : "0")) return kFailed;
    }
    return 0;
}

int writeText(const char* text, Out& out) { return text ? result(out.put(text)) : kFailed; }

// Reads v.cmotSysId without looking at value.t. writeValue has chosen by that code before it
// calls; cmotid2str has not, so its caller must pass a value that holds this member.
int writeCmot(const PSERVERAttributeValue& value, Out& out) {
    const auto& c = value.v.cmotSysId;
    switch (c.t) {
    case 0x4000: return result(out.hex(c.v.arbitrary));
    case 0x4001: return result(out.unsignedNumber(widened(c.v.proxyIndex)));
    case 0x4002: return result(out.dotted(c.v.inetAddr.value));
    case 0x4003: return result(out.hex(c.v.domainName));
    case 0x4004: return result(out.hex(c.v.mac802Addr));
    case 0x4005: return result(out.hex(c.v.x121Addr));
    case 0x4006: return result(out.hex(c.v.nsap));
    case 0x4007: return result(out.hex(c.v.netbiosName));
    case 0x4008: return result(out.hex(c.v.snaName));
    case 0x4009: return writeOid(&c.v.adminId, out);
    default: return kFailed;
    }
}

// The codes equal the ASN.1 universal tag numbers. The null type, 5, succeeds without writing
// anything.
int writeFullSmi(const PSERVERFullSmi* smi, Out& out) {
    if (!smi) return kFailed;
    switch (smi->t) {
    case 2: return result(out.unsignedNumber(static_cast<uint32_t>(smi->v.smiInt)));
    case 3: return writeBits(smi->v.smiBitstring, out);
    case 4: return result(out.hex(smi->v.smiOctstring));
    case 5: return 0;
    case 6: return writeOid(&smi->v.smiObjectId, out);
    case 19: return writeText(smi->v.smiPrintStr, out);
    case 22: return writeText(smi->v.smiIa5Str, out);
    default: return kFailed;
    }
}

// flags matters only for an ANY. Signed numbers print unsigned, so -1 becomes 4294967295, and a
// null value leaves nothing after the "=" that writeRdn has written.
int writeValue(int flags, const PSERVERAttributeValue& value, Out& out) {
    switch (value.t) {
    case 2: return result(out.unsignedNumber(static_cast<uint32_t>(value.v.snumber)));
    case 0x2001: return result(out.unsignedNumber(value.v.counter));
    case 0x2002: return result(out.unsignedNumber(value.v.gauge));
    case 0x2003: return result(out.unsignedNumber(value.v.ticks));
    case 4: return result(out.hex(value.v.sstring));
    case 0x2004: return result(out.hex(value.v.arbitrary));
    case 5: return 0;
    case 6: return writeOid(&value.v.object, out);
    case 0x2000: return result(out.dotted(value.v.internet.value));
    case 0x4000: return writeAny(flags, value.v.av, out);
    case 0x4002: return writeCmot(value, out);
    case 0x4003: return writeFullSmi(value.v.fullsmi, out);
    default: return kFailed;  // wycksmi, real and unknown codes have no text
    }
}

int writeRdn(int flags, const PSERVERRelativeDistinguishedName* rdn, Out& out) {
    if (!rdn || rdn->n <= 0 || rdn->n > static_cast<int>(std::size(rdn->v))) return kFailed;
    for (int i = 0; i < rdn->n; ++i) {
        const PSERVERAttributeValueAssertion& ava = rdn->v[i];
        if (i && !out.put(";")) return kFailed;
        if (writeOid(&ava.attributeType, out) != 0 || !out.put("=")) return kFailed;
        if (writeValue(flags, ava.attributeValue, out) != 0) return kFailed;
    }
    return 0;
}

int writeRdnSeq(int flags, const PSERVERRDNSequence* seq, Out& out) {
    // n is held against the size of the array before any element is read. A null element is
    // refused by writeRdn.
    if (!seq || seq->n < 0 || seq->n > static_cast<int>(std::size(seq->v))) return kFailed;
    for (int i = 0; i < seq->n; ++i) {
        if (i && !out.put("/")) return kFailed;
        if (writeRdn(flags, seq->v[i], out) != 0) return kFailed;
    }
    return 0;
}

// The bits of m say which optional parts are present, and an absent part leaves no empty place.
// Form 2 with title 1.3.6, m = 0x6, qualifier 5 and apInvoc -1 gives "1.3.6/5/4294967295". Form 1
// passes flags 0, so ANY values keep their tag and length.
int writeTitle(const PSERVERAETitle& title, Out& out) {
    switch (title.t) {
    case 0x4001: {
        const auto& f = title.v.form1;
        if (writeRdnSeq(0, &f.apTitle, out) != 0) return kFailed;
        if (f.m & 0x2 && (!out.put("/") || writeRdn(0, f.aeQualifier, out) != 0)) return kFailed;
        if (f.m & 0x4 && (!out.put("/") || !out.unsignedNumber(widened(f.apInvoc)))) return kFailed;
        if (f.m & 0x8 && (!out.put("/") || !out.unsignedNumber(widened(f.aeInvoc)))) return kFailed;
        return 0;
    }
    case 0x4002: {
        const auto& f = title.v.form2;
        if (writeOid(&f.apTitle, out) != 0) return kFailed;
        if (f.m & 0x2 && (!out.put("/") || !out.unsignedNumber(widened(f.aeQualifier)))) return kFailed;
        if (f.m & 0x4 && (!out.put("/") || !out.unsignedNumber(widened(f.apInvoc)))) return kFailed;
        if (f.m & 0x8 && (!out.put("/") || !out.unsignedNumber(widened(f.aeInvoc)))) return kFailed;
        return 0;
    }
    default: return kFailed;
    }
}

}  // namespace

// Here room is the size of the whole buffer, and the text is terminated even on failure, when it
// holds the pieces that fitted. A null title gives an empty text and the failure code.
int title2str(const PSERVERAETitle* aetitle, char* strbuf, size_t room) {
    if (!strbuf || room == 0) return kFailed;
    // One octet stays for the terminator, which is written either way.
    char* cursor = strbuf;
    size_t left = room - 1;
    Out out(&cursor, &left);
    int rc = aetitle ? writeTitle(*aetitle, out) : kFailed;
    *cursor = '\0';
    return rc;
}

// Unlike title2str, this moves the caller's cursor and room and writes no terminator, so calls can
// be chained into one buffer. usable() must come first, since put dereferences both pointers.
int rdnseq2str(int flags, const PSERVERRDNSequence* seq, char** strbuf, size_t* room) {
    Out out(strbuf, room);
    return out.usable() ? writeRdnSeq(flags, seq, out) : kFailed;
}

int rdn2str(int flags, const PSERVERRelativeDistinguishedName* rdn, char** strbuf, size_t* room) {
    Out out(strbuf, room);
    return out.usable() ? writeRdn(flags, rdn, out) : kFailed;
}

// The first argument is ignored: no type handled by writeFullSmi depends on flags.
int fullsmi2str(int, const PSERVERFullSmi* fullsmi, char** strbuf, size_t* room) {
    Out out(strbuf, room);
    return out.usable() ? writeFullSmi(fullsmi, out) : kFailed;
}

int cmotid2str(int, const PSERVERAttributeValue* att_value, char** strbuf, size_t* room) {
    Out out(strbuf, room);
    return out.usable() && att_value ? writeCmot(*att_value, out) : kFailed;
}

int oid2str(int, const objid* obj_id, char** str_buf, size_t* room) {
    Out out(str_buf, room);
    return out.usable() ? writeOid(obj_id, out) : kFailed;
}
