// Full distinguished names to and from the object database's "OSI Name" and
// "Syntax List" pair. The text is read by a small state machine over its
// characters; values are read and written by their syntax codes.
#include "qzcdnstr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qzcapitrace.h"
#include "qzcsession.h"
#include "qzstr.h"
#include "qztl.h"
#include "qzwcat.h"
#include "qzwdb.h"

namespace {

constexpr int kLogSubsystem = QZC_TRACE_SUBSYSTEM;

int fail(int code) {
    convErr = code;
    return code;
}

int formatError() {
    QZuLogS(kLogSubsystem, QZTL_ERROR, "nocatfile", 1, 0, "Unknown OSI Name format; processing stopped.\n");
    return fail(-5);
}

int unsupportedSyntax() {
    QZuLogS(kLogSubsystem, QZTL_ERROR, "nocatfile", 1, 0, "Unsupported syntax type.\n");
    return fail(-7);
}

// ---- the syntax codes ---------------------------------------------------------------

enum Form { kNone, kBool, kEnum, kUnivString, kInet, kCounter, kGauge, kTicks, kNumber, kIpAddress, kNull, kObject, kOctets };

struct Syntax {
    Form form;
    int kind;  // the universal string kind of kUnivString
};

Syntax syntaxOf(int code) {
    switch (code) {
        case QZC_SYN_BOOLEAN: return {kBool, 0};
        case QZC_SYN_CHARSTRING: return {kUnivString, QZC_UNIV_CHARSTRING};
        case QZC_SYN_SYSID_INET: return {kInet, 0};
        case QZC_SYN_COUNTER: return {kCounter, 0};
        case QZC_SYN_ENUMERATED: return {kEnum, 0};
        case QZC_SYN_GAUGE: return {kGauge, 0};
        case QZC_SYN_GENERAL: return {kUnivString, QZC_UNIV_GENERAL};
        case QZC_SYN_GRAPHIC: return {kUnivString, QZC_UNIV_GRAPHIC};
        case QZC_SYN_IA5: return {kUnivString, QZC_UNIV_IA5};
        case QZC_SYN_NUMBER:
        case QZC_SYN_NUMBER_ALT: return {kNumber, 0};
        case QZC_SYN_IPADDRESS: return {kIpAddress, 0};
        case QZC_SYN_NULL: return {kNull, 0};
        case QZC_SYN_NUMERIC: return {kUnivString, QZC_UNIV_NUMERIC};
        case QZC_SYN_OBJECT: return {kObject, 0};
        case QZC_SYN_OCTETS: return {kOctets, 0};
        case QZC_SYN_PRINTABLE: return {kUnivString, QZC_UNIV_PRINTABLE};
        case QZC_SYN_TELETEX: return {kUnivString, QZC_UNIV_TELETEX};
        case QZC_SYN_TICKS: return {kTicks, 0};
        case QZC_SYN_VIDEOTEX: return {kUnivString, QZC_UNIV_VIDEOTEX};
        case QZC_SYN_VISIBLE: return {kUnivString, QZC_UNIV_VISIBLE};
        default: return {kNone, 0};
    }
}

// ---- parsing ------------------------------------------------------------------------

// What the last parse returned, and every heap record it made, so that the
// next parse can let them go.
struct ParseStore {
    char name[QZC_DN_PARSE_AREA + 1];
    QZcObjectClass oc;
    QZcObjectInstance oi;
    QZcObject object;
    // A name makes at most one class, 16 RDNs, 65 types and 64 values.
    void* heap[1 + QZC_DN_MAX + 2 * QZC_DN_SYNTAX_MAX + 8];
    int kept;
};
ParseStore parsed;

void* keep(void* p) {
    if (!p) return p;
    // The count above bounds a parse; should it ever be passed, the record
    // is refused as if memory had run out rather than written past the list.
    if (parsed.kept == static_cast<int>(sizeof parsed.heap / sizeof parsed.heap[0])) {
        std::free(p);
        return nullptr;
    }
    parsed.heap[parsed.kept++] = p;
    return p;
}

void releaseParse() {
    for (int i = 0; i < parsed.kept; ++i) std::free(parsed.heap[i]);
    parsed.kept = 0;
    std::memset(&parsed.oc, 0, sizeof parsed.oc);
    std::memset(&parsed.oi, 0, sizeof parsed.oi);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The signed decimal number the text begins with, modulo 2^32; no digits: 0.
uint32_t decimalOf(const char* p) {
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t v = 0;
    for (; isDigit(*p); ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
    return negative ? 0u - v : v;
}

// Four parts, each the low octet of its number; parts that are missing are 0,
// text after a fourth dot is not read.
void transIpAddr(uint8_t* ipval, const char* value_str) {
    const char* p = value_str;
    for (int i = 0; i < 4; ++i) {
        ipval[i] = static_cast<uint8_t>(decimalOf(p));
        const char* dot = i_find(const_cast<char*>(p), '.');
        p = dot ? dot + 1 : p + std::strlen(p);
    }
}

// Pairs of exactly two hexadecimal digits; an odd last digit is not read.
int hexToOctets(const char* val, QZcObjectSyntax* os) {
    const size_t n = std::strlen(val) / 2;
    uint8_t* octets = static_cast<uint8_t*>(keep(o_malloc(n ? n : 1)));
    if (!octets) return fail(-4);
    for (size_t i = 0; i < n; ++i) {
        int hi = hexDigit(val[2 * i]), lo = hexDigit(val[2 * i + 1]);
        if (hi < 0 || lo < 0) return formatError();
        octets[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    os->u.string.length = static_cast<int32_t>(n);
    os->u.string.value = octets;
    return 0;
}

int fillValue(int code, const char* text, QZcAttributeValue* v) {
    std::memset(v, 0, sizeof *v);
    const Syntax s = syntaxOf(code);
    QZcObjectSyntax& os = v->u.os;
    switch (s.form) {
        case kNone: return unsupportedSyntax();
        case kBool:
            v->t = QZC_VAL_UNIV;
            v->u.univ.t = QZC_UNIV_BOOLEAN;
            v->u.univ.u.boolVal = static_cast<uint8_t>(decimalOf(text));
            return 0;
        case kEnum:
            v->t = QZC_VAL_UNIV;
            v->u.univ.t = QZC_UNIV_ENUMERATED;
            v->u.univ.u.enumVal = static_cast<int16_t>(static_cast<uint16_t>(decimalOf(text)));
            return 0;
        case kUnivString: {
            const size_t n = std::strlen(text);
            uint8_t* octets = static_cast<uint8_t*>(keep(o_malloc(n ? n : 1)));
            if (!octets) return fail(-4);
            std::memcpy(octets, text, n);
            v->t = QZC_VAL_UNIV;
            v->u.univ.t = s.kind;
            v->u.univ.u.string.length = static_cast<int32_t>(n);
            v->u.univ.u.string.value = octets;
            return 0;
        }
        case kInet:
            v->t = QZC_VAL_SYSID;
            v->u.sysid.t = QZC_SYSID_INET;
            transIpAddr(v->u.sysid.u.inetAddr, text);
            return 0;
        case kIpAddress:
            v->t = QZC_VAL_OS;
            os.t = QZC_OS_ADDRESS;
            os.u.address.t = QZC_NETADDR_IP;
            transIpAddr(os.u.address.u.ipAddress, text);
            return 0;
        default: break;
    }
    v->t = QZC_VAL_OS;
    switch (s.form) {
        case kCounter: os.t = QZC_OS_COUNTER; os.u.counter = decimalOf(text); return 0;
        case kGauge: os.t = QZC_OS_GAUGE; os.u.gauge = decimalOf(text); return 0;
        case kTicks: os.t = QZC_OS_TICKS; os.u.ticks = decimalOf(text); return 0;
        case kNumber: os.t = QZC_OS_NUMBER; os.u.number = static_cast<int32_t>(decimalOf(text)); return 0;
        case kNull: os.t = QZC_OS_EMPTY; return 0;
        case kObject:
            os.t = QZC_OS_OBJECT;
            if (StringToQZcObjId(text, &os.u.object) < 0) return convErr;
            if (!keep(os.u.object.id)) return fail(-4);
            return 0;
        case kOctets: os.t = QZC_OS_STRING; return hexToOctets(text, &os);
        default: return unsupportedSyntax();
    }
}

// Token classes of the machine's characters.
int token(int c) {
    switch (c) {
        case '/': return 0;
        case '=': return 1;
        case ',': return 2;
        case '"': return 3;
        case '\0': return 4;
        default: return 5;
    }
}

// Next states by state and token class; -1 is a character out of place.
constexpr signed char kNext[11][6] = {
    {1, -1, -1, -1, -1, -1},  // 0 before the first RDN
    {-1, -1, -1, -1, -1, 2},  // 1 an RDN starts
    {-1, 3, -1, -1, -1, 2},   // 2 in a type
    {-1, -1, -1, 4, -1, 6},   // 3 after the equals sign
    {-1, -1, -1, 5, -1, -1},  // 4 a quoted value, on its closing quote
    {7, -1, 7, -1, 7, -1},    // 5 after the closing quote
    {7, -1, 7, -1, 7, 6},     // 6 in a plain value
    {9, -1, 8, -1, 9, -1},    // 7 a value ends
    {-1, -1, -1, -1, -1, 2},  // 8 after a comma
    {1, -1, -1, -1, 10, -1},  // 9 an RDN ends
    {-1, -1, -1, -1, -1, -1}, // 10 the end
};

struct SyntaxList {
    int count;
    const QZwListFieldEntry* entries;
};

int readSyntaxList(const QZwFieldBinding* fb, SyntaxList* out) {
    *out = {0, nullptr};
    if (!fb || !fb->field_val) return 0;
    const QZwFieldValue* v = fb->field_val;
    if (!v->is_list || v->field_type != qzwIntField) return unsupportedSyntax();
    const QZwListFieldValue* list = v->un.list_val;
    if (!list) return 0;
    if (list->count < 0 || list->count > QZC_DN_SYNTAX_MAX || (list->count > 0 && !list->list))
        return unsupportedSyntax();
    *out = {list->count, list->list};
    return 0;
}

int parseStringDN(QZwFieldBinding* fdn_fb, QZwFieldBinding* syntax_fb) {
    parsed.object.oc = &parsed.oc;
    parsed.object.oi = &parsed.oi;
    parsed.oc.t = QZC_GLOBAL_FORM;
    parsed.oi.t = QZC_OI_DN;
    const QZwFieldValue* nv = fdn_fb ? fdn_fb->field_val : nullptr;
    if (!nv || nv->is_list || nv->field_type != qzwStringField || !nv->un.string_val) return formatError();
    const size_t len = strnlen(nv->un.string_val, QZC_DN_PARSE_AREA + 1);
    if (len > static_cast<size_t>(QZC_DN_PARSE_AREA)) return formatError();
    std::memcpy(parsed.name, nv->un.string_val, len);
    parsed.name[len] = '\0';
    SyntaxList syntax;
    if (int rc = readSyntaxList(syntax_fb, &syntax)) return rc;

    char* colon = _QZstrchr(parsed.name, ':');
    if (!colon) return formatError();
    *colon = '\0';
    if (StringToQZcObjId(parsed.name, &parsed.oc.u.globalForm) < 0) return convErr;
    if (!keep(parsed.oc.u.globalForm.id)) return fail(-4);

    const char* p = colon + 1;
    const char* const end = parsed.name + len;
    int state = 0, rdns = 0, avas = 0, used = 0;
    QZcRelativeDistinguishedName* rdn = nullptr;
    const char* typeStart = nullptr;
    const char* valueStart = nullptr;
    size_t valueLen = 0;
    for (;;) {
        const int next = kNext[state][token(static_cast<unsigned char>(*p))];
        if (next < 0) return formatError();
        state = next;
        switch (state) {
            case 1:
                if (rdns == QZC_DN_MAX) return formatError();
                rdn = static_cast<QZcRelativeDistinguishedName*>(keep(o_malloc(sizeof *rdn)));
                if (!rdn) return fail(-4);
                std::memset(rdn, 0, sizeof *rdn);
                parsed.oi.u.dn.v[rdns] = rdn;
                typeStart = nullptr;
                break;
            case 2:
                if (!typeStart) typeStart = p;
                break;
            case 3: {
                if (avas == QZC_RDN_MAX) return formatError();
                const std::string type(typeStart, p);
                QZcObjectId& t = rdn->ava[avas].attributeType;
                if (StringToQZcObjId(type.c_str(), &t) < 0) return convErr;
                if (!keep(t.id)) return fail(-4);
                valueStart = nullptr;
                valueLen = 0;
                break;
            }
            case 4: {
                // The count must be four hexadecimal digits and the counted
                // characters must lie inside the text.
                unsigned n = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int d = p + i < end ? hexDigit(p[i]) : -1;
                    if (d < 0) return formatError();
                    n = n << 4 | static_cast<unsigned>(d);
                }
                valueStart = p + 5;
                if (n > static_cast<size_t>(end - valueStart)) return formatError();
                valueLen = n;
                p = valueStart + n;
                break;
            }
            case 6:
                if (!valueStart) valueStart = p;
                ++valueLen;
                break;
            case 7: {
                const std::string text(valueStart, valueLen);
                if (used == syntax.count) {
                    ++avas;
                    return unsupportedSyntax();
                }
                const int rc = fillValue(syntax.entries[used++].un.int_val, text.c_str(), &rdn->ava[avas].attributeValue);
                ++avas;
                if (rc < 0) return convErr;
                break;
            }
            case 8:
                typeStart = nullptr;
                break;
            case 9:
                rdn->n = avas;
                ++rdns;
                avas = 0;
                break;
            case 10:
                parsed.oi.u.dn.n = rdns;
                return 0;
            default: break;
        }
        if (state != 4 && state != 7 && state != 9 && *p) ++p;
    }
}

// ---- printing -----------------------------------------------------------------------

struct PrintStore {
    char name[QZC_DN_PRINT_AREA + 1];
    QZwFieldBinding nameBinding, syntaxBinding;
    QZwFieldValue nameValue, syntaxValue;
    QZwListFieldValue list;
    QZwListFieldEntry entries[QZC_DN_SYNTAX_MAX];
};
PrintStore printed;

std::string oidText(const QZcObjectId& oid) {
    if (oid.length > 0 && !oid.id) return "";
    std::string out(QZcOidTextRoom(oid.length), '\0');
    QZcObjIdToString(&oid, &out[0]);
    out.resize(std::strlen(out.c_str()));
    return out;
}

int octetsText(int32_t length, const uint8_t* value, bool quoted, std::string* out) {
    if (length < 0 || (length > 0 && !value)) return unsupportedSyntax();
    if (quoted) {
        if (std::memchr(value, '\0', static_cast<size_t>(length))) return unsupportedSyntax();
        if (length > QZC_DN_VALUE_AREA - 6) return formatError();
        char head[8];
        std::snprintf(head, sizeof head, "%s%04x", "\"", static_cast<unsigned>(length));
        *out = head;
        out->append(reinterpret_cast<const char*>(value), static_cast<size_t>(length));
        *out += '"';
        return 0;
    }
    // A plain value may not be empty: an empty octet string has no text.
    if (length == 0) return unsupportedSyntax();
    if (length > QZC_DN_VALUE_AREA / 2) return formatError();
    char pair[3];
    for (int32_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", value[i]);
        *out += pair;
    }
    return 0;
}

std::string dotted(const uint8_t* a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return buf;
}

int valueText(const QZcAttributeValue& v, int code, std::string* out) {
    char buf[16];
    const Syntax s = syntaxOf(code);
    switch (s.form) {
        case kBool: std::snprintf(buf, sizeof buf, "%d", v.u.univ.u.boolVal); break;
        case kEnum: std::snprintf(buf, sizeof buf, "%d", v.u.univ.u.enumVal); break;
        case kCounter: std::snprintf(buf, sizeof buf, "%u", v.u.os.u.counter); break;
        case kGauge: std::snprintf(buf, sizeof buf, "%u", v.u.os.u.gauge); break;
        case kTicks: std::snprintf(buf, sizeof buf, "%u", v.u.os.u.ticks); break;
        case kNumber: std::snprintf(buf, sizeof buf, "%d", v.u.os.u.number); break;
        case kNull: std::snprintf(buf, sizeof buf, "0"); break;
        case kInet: *out = dotted(v.u.sysid.u.inetAddr); return 0;
        case kIpAddress: *out = dotted(v.u.os.u.address.u.ipAddress); return 0;
        case kUnivString: return octetsText(v.u.univ.u.string.length, v.u.univ.u.string.value, true, out);
        case kOctets: return octetsText(v.u.os.u.string.length, v.u.os.u.string.value, false, out);
        case kObject:
            // Neither an empty identifier nor a broken one has a text.
            if (v.u.os.u.object.length == 0 || !v.u.os.u.object.id) return unsupportedSyntax();
            *out = oidText(v.u.os.u.object);
            return out->size() > static_cast<size_t>(QZC_DN_VALUE_AREA) ? formatError() : 0;
        case kNone: return unsupportedSyntax();
    }
    *out = buf;
    return 0;
}

int unknownForm() {
    QZuLogS(kLogSubsystem, QZTL_WARNING, "nocatfile", 1, 0, "Received unknown OSI name format; ignoring.\n");
    return fail(-6);
}

int printDn(const QZcObject* object, std::string* out, int* count) {
    if (!object || !object->oc || object->oc->t != QZC_GLOBAL_FORM) return unknownForm();
    const QZcObjectId& cls = object->oc->u.globalForm;
    if (cls.length > 0 && !cls.id) return unknownForm();
    const QZcObjectInstance* oi = object->oi;
    if (!oi || oi->t != QZC_OI_DN || oi->u.dn.n < 1 || oi->u.dn.n > QZC_DN_MAX) return unknownForm();
    *out = oidText(cls) + ":";
    for (int r = 0; r < oi->u.dn.n; ++r) {
        const QZcRelativeDistinguishedName* rdn = oi->u.dn.v[r];
        if (!rdn || rdn->n < 1 || rdn->n > QZC_RDN_MAX) return unknownForm();
        *out += '/';
        for (int a = 0; a < rdn->n; ++a) {
            const QZcAttributeValueAssertion& ava = rdn->ava[a];
            if (a) *out += ',';
            // An empty type would not read back.
            if (ava.attributeType.length == 0 || !ava.attributeType.id) return unsupportedSyntax();
            if (*count == QZC_DN_SYNTAX_MAX) return unsupportedSyntax();
            const int code = QZcSyntaxCodeOf(&ava.attributeValue);
            if (code == 0) return unsupportedSyntax();
            *out += oidText(ava.attributeType);
            *out += '=';
            std::string text;
            if (int rc = valueText(ava.attributeValue, code, &text)) return rc;
            if (text.size() > static_cast<size_t>(QZC_DN_VALUE_AREA)) return formatError();
            *out += text;
            if (out->size() > static_cast<size_t>(QZC_DN_PRINT_AREA)) return formatError();
            printed.entries[*count].un.int_val = code;
            printed.entries[*count].selected = 0;
            ++*count;
        }
    }
    if (out->size() > static_cast<size_t>(QZC_DN_PRINT_AREA)) return formatError();
    return 0;
}

// The binding of the field the map library's message names, with an empty
// value of its form; false (logged) when the database has no such field.
bool bindField(QZwFieldBinding& binding, QZwFieldValue& value, int msgNum, const char* name, const char* missing,
               bool list, int type) {
    const QZwFieldId id = QZwDbFieldNameToFieldId(_qzwstringMsg(1, msgNum, name));
    if (id == 0) {
        QZuLogS(kLogSubsystem, QZTL_ERROR, "nocatfile", 1, 0, "%s", missing);
        return false;
    }
    binding.field_id = id;
    binding.field_val = &value;
    value = QZwFieldValue{};
    value.is_list = list ? 1 : 0;
    value.field_type = type;
    return true;
}

int printStringDN(QZcObject* object, QZwFieldBinding** f_fb, QZwFieldBinding** s_fb) {
    printed.name[0] = '\0';
    printed.list.count = 0;
    printed.list.list = printed.entries;
    if (f_fb) *f_fb = &printed.nameBinding;
    if (!bindField(printed.nameBinding, printed.nameValue, 167, "OSI Name",
                   "Cannot retrieve Field Id for OSI Name field.\n", false, qzwStringField))
        return fail(-3);
    printed.nameValue.un.string_val = printed.name;
    if (s_fb) *s_fb = &printed.syntaxBinding;
    if (!bindField(printed.syntaxBinding, printed.syntaxValue, 168, "Syntax List",
                   "Cannot retrieve Field Id for OSI Name Syntax List field.\n", true, qzwIntField))
        return fail(-3);
    printed.syntaxValue.un.list_val = &printed.list;

    std::string text;
    int count = 0;
    if (int rc = printDn(object, &text, &count)) return rc;
    std::memcpy(printed.name, text.c_str(), text.size() + 1);
    printed.list.count = count;
    return 0;
}

}  // namespace

int QZcSyntaxCodeOf(const QZcAttributeValue* v) {
    if (!v) return 0;
    switch (v->t) {
        case QZC_VAL_UNIV:
            switch (v->u.univ.t) {
                case QZC_UNIV_BOOLEAN: return QZC_SYN_BOOLEAN;
                case QZC_UNIV_CHARSTRING: return QZC_SYN_CHARSTRING;
                case QZC_UNIV_ENUMERATED: return QZC_SYN_ENUMERATED;
                case QZC_UNIV_GENERAL: return QZC_SYN_GENERAL;
                case QZC_UNIV_GRAPHIC: return QZC_SYN_GRAPHIC;
                case QZC_UNIV_IA5: return QZC_SYN_IA5;
                case QZC_UNIV_NUMERIC: return QZC_SYN_NUMERIC;
                case QZC_UNIV_PRINTABLE: return QZC_SYN_PRINTABLE;
                case QZC_UNIV_TELETEX: return QZC_SYN_TELETEX;
                case QZC_UNIV_VIDEOTEX: return QZC_SYN_VIDEOTEX;
                case QZC_UNIV_VISIBLE: return QZC_SYN_VISIBLE;
                default: return 0;
            }
        case QZC_VAL_SYSID: return v->u.sysid.t == QZC_SYSID_INET ? QZC_SYN_SYSID_INET : 0;
        case QZC_VAL_OS:
            switch (v->u.os.t) {
                case QZC_OS_ADDRESS: return v->u.os.u.address.t == QZC_NETADDR_IP ? QZC_SYN_IPADDRESS : 0;
                case QZC_OS_COUNTER: return QZC_SYN_COUNTER;
                case QZC_OS_GAUGE: return QZC_SYN_GAUGE;
                case QZC_OS_TICKS: return QZC_SYN_TICKS;
                case QZC_OS_NUMBER: return QZC_SYN_NUMBER;
                case QZC_OS_STRING: return QZC_SYN_OCTETS;
                case QZC_OS_OBJECT: return QZC_SYN_OBJECT;
                case QZC_OS_EMPTY: return QZC_SYN_NULL;
                default: return 0;
            }
        default: return 0;
    }
}

QZcObject* StringDnToQZcObject(QZwFieldBinding* fdn_fb, QZwFieldBinding* syntax_fb, int* error) {
    releaseParse();
    const int rc = parseStringDN(fdn_fb, syntax_fb);
    if (error) *error = rc;
    return rc == 0 ? &parsed.object : nullptr;
}

int QZcObjectToStringDn(QZcObject* object, QZwFieldBinding** f_fb, QZwFieldBinding** s_fb, int* error) {
    const int rc = printStringDN(object, f_fb, s_fb);
    if (rc != 0) {
        printed.name[0] = '\0';
        printed.list.count = 0;
        if (error) *error = rc;
    }
    return rc;
}
