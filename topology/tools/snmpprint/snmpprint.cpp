/*
 * Turns decoded SNMP data into text on a stdio stream, and textual object identifiers back into
 * numbers. print_message copies each variable binding it shows into a fixed-size MibVariable and
 * hands it to print_variable, which names it through the tree under root and chooses a printer:
 * the one the tree node carries, else the one for the value's type. read_objid goes down the same
 * tree in the other direction, through parse_subtree. Numbers the tree does not know pass through
 * as numbers both ways. The tree is constant, and no state is kept between calls.
 */
#include "snmpprint.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// Covers the SNMPv1 error-status values 0 to 5. The results are string literals, so the caller
// must not free them.
const char* errstring(int status) {
    switch (status) {
    case 0: return "No Error";
    case 1: return "Response message would have been too large.";
    case 2: return "There is no such variable name in this MIB.";
    case 3: return "The value given has the wrong type or length";
    case 4: return "This variable is read only";
    case 5: return "A general failure occured";
    default: return "Unknown Error";
    }
}

// The buffer comes without a size, so the caller must supply the room. The largest tick count is
// just over 497 days, and the longest text, such as "496 days, 23:59:59", needs 19 bytes with its
// terminator.
char* uptimeString(uint32_t timeticks, char* buffer) {
    uint32_t seconds = timeticks / 100;
    // Each unit is taken from the full count of seconds, so seconds may be reduced only after this
    // line. 183845 seconds give 2 days, 51 % 24 = 3 hours and 3064 % 60 = 4 minutes, then 5
    // seconds.
    uint32_t days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60;
    seconds %= 60;
    if (days == 0) sprintf(buffer, "%u:%02u:%02u", hours, minutes, seconds);
    else sprintf(buffer, days == 1 ? "%u day, %u:%02u:%02u" : "%u days, %u:%02u:%02u", days, hours, minutes, seconds);
    return buffer;
}

void print_rawobjid(FILE* out, const uint32_t* objid, int count) {
    for (int i = 0; i < count; ++i) fprintf(out, i ? ".%u" : "%u", objid[i]);
    fflush(out);
}

void print_hexstring(FILE* out, const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        fprintf(out, "%02X ", bytes[i]);
        // A line feed follows only a full row of 16; a shorter last row is left open for the
        // caller to end.
        if ((i + 1) % 16 == 0) fputc('\n', out);
    }
    fflush(out);
}

void print_asciistring(FILE* out, const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        fputc(isprint(bytes[i]) ? bytes[i] : '.', out);
        if ((i + 1) % 48 == 0) fputc('\n', out);
    }
    fflush(out);
}

namespace {

// Brings valueLength into 0 to MIB_VALUE_ROOM, so loops over value.bytes stay inside the array: -1
// gives 0 and 600 gives 512.
int valueBytes(const MibVariable* var) {
    return var->valueLength < 0 ? 0 : var->valueLength > MIB_VALUE_ROOM ? MIB_VALUE_ROOM : var->valueLength;
}

bool typed(FILE* out, const MibVariable* var, int type) {
    if (var->type == type) return true;
    fprintf(out, "Unexpected Type (%d)\n", var->type);
    return false;
}

// Accepts a null node, so callers can go on past the tree's edge without a check of their own.
const MibTreeNode* childWith(const MibTreeNode* node, uint32_t subid) {
    if (!node || !node->children) return nullptr;
    for (const MibTreeNode* const* c = node->children; *c; ++c)
        if ((*c)->subid == subid) return *c;
    return nullptr;
}

// The node of the identifier's last named component, or null when the
// tree does not name it whole.
const MibTreeNode* nodeOf(const uint32_t* objid, int count) {
    // node becomes null at the first number the tree lacks, while last keeps the node before it.
    // 1.3.6.1.2.1.1.3.0 thus gives sysUpTime with the final 0 unmatched, which is how an instance
    // finds its object's printer. Null comes back if not even the first number matches, or if
    // count is 0.
    const MibTreeNode* node = root;
    const MibTreeNode* last = nullptr;
    for (int i = 0; i < count && node; ++i) {
        node = childWith(node, objid[i]);
        if (node) last = node;
    }
    return last;
}

}  // namespace

void print_octet_string(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_OCTET_STR)) return;
    int n = valueBytes(var);
    bool printable = true;
    // One byte that does not print, a line feed included, turns the whole string to hex. An empty
    // string counts as printable.
    for (int i = 0; i < n; ++i) printable = printable && isprint(var->value.bytes[i]);
    if (printable) {
        fputs("OCTET STRING- (ascii):\t", out);
        print_asciistring(out, var->value.bytes, n);
    } else {
        fputs("OCTET STRING-   (hex):\t", out);
        print_hexstring(out, var->value.bytes, n);
    }
    fputc('\n', out);
}

void print_object_identifier(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_OBJECT_ID)) return;
    uint32_t objid[MIB_VALUE_ROOM / sizeof(uint32_t)];
    // The length is in bytes, and a remainder short of four is dropped: 10 bytes give 2 numbers.
    // At most 512 / 4 = 128 come out, which is what objid holds.
    int n = valueBytes(var) / static_cast<int>(sizeof(uint32_t));
    memcpy(objid, var->value.bytes, static_cast<size_t>(n) * sizeof(uint32_t));
    fputs("OBJECT IDENTIFIER:\t", out);
    print_objid(out, objid, n);
}

void print_timeticks(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_TIMETICKS)) return;
    char text[64];
    fprintf(out, "Timeticks: (%u) %s\n", var->value.unsignedValue, uptimeString(var->value.unsignedValue, text));
}

void print_integer(FILE* out, const MibVariable* var, const MibEnum* enums) {
    if (!typed(out, var, QZASN_INTEGER)) return;
    for (const MibEnum* e = enums; e && e->enumLabel; ++e) {
        if (e->enumValue == var->value.integer) {
            fprintf(out, "INTEGER: %s(%d)\n", e->enumLabel, var->value.integer);
            return;
        }
    }
    fprintf(out, "INTEGER: %d\n", var->value.integer);
}

void print_unsigned_short(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_INTEGER)) return;
    fprintf(out, "INTEGER: %u\n", var->value.unsignedValue);
}

void print_gauge(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_GAUGE)) return;
    fprintf(out, "Gauge: %u\n", var->value.unsignedValue);
}

void print_counter(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_COUNTER)) return;
    fprintf(out, "Counter: %u\n", var->value.unsignedValue);
}

void print_networkaddress(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_IPADDRESS)) return;
    fputs("Network Address:\t", out);
    for (int i = 0, n = valueBytes(var); i < n; ++i) fprintf(out, i ? ":%02X" : "%02X", var->value.bytes[i]);
    fputc('\n', out);
}

void print_ipaddress(FILE* out, const MibVariable* var, const MibEnum*) {
    if (!typed(out, var, QZASN_IPADDRESS)) return;
    const unsigned char* b = var->value.bytes;
    // Four bytes are read whatever valueLength says, so the maker of the variable must have set or
    // zeroed them.
    fprintf(out, "IpAddress:\t%d.%d.%d.%d\n", b[0], b[1], b[2], b[3]);
}

void print_asn_enum(FILE* out, const MibEnum* enums) {
    for (const MibEnum* e = enums; e && e->enumLabel; ++e) fprintf(out, "%s(%d) ", e->enumLabel, e->enumValue);
}

void sprint_objid(char* buffer, size_t size, const uint32_t* objid, int count) {
    std::string text;
    const MibTreeNode* node = root;
    // At the first number without a child, the inner loop writes all the remaining numbers and
    // takes i to count, which ends the outer loop too; no name is looked up again after a gap.
    for (int i = 0; i < count; ++i) {
        const MibTreeNode* child = childWith(node, objid[i]);
        if (child) {
            text += "." + std::string(child->treeLabel);
            node = child;
        } else {
            // Beyond the tree the numbers stand for themselves.
            for (; i < count; ++i) text += "." + std::to_string(objid[i]);
        }
    }
    snprintf(buffer, size, "%s", text.c_str());
}

void print_objid(FILE* out, const uint32_t* objid, int count) {
    char text[4096];
    sprint_objid(text, sizeof text, objid, count);
    fprintf(out, "%s\n", text);
}

MibPrinter printerFor(int type) {
    switch (type) {
    case QZASN_INTEGER: return print_integer;
    case QZASN_OCTET_STR: return print_octet_string;
    case QZASN_OBJECT_ID: return print_object_identifier;
    case QZASN_IPADDRESS: return print_ipaddress;
    case QZASN_COUNTER: return print_counter;
    case QZASN_GAUGE: return print_gauge;
    case QZASN_TIMETICKS: return print_timeticks;
    default: return nullptr;
    }
}

void print_variable(FILE* out, const MibVariable* var) {
    char name[4096];
    int count = var->nameLength < 0 ? 0 : var->nameLength > int(MIB_MAX_OID) ? int(MIB_MAX_OID) : var->nameLength;
    sprint_objid(name, sizeof name, var->name, count);
    const size_t prefix = strlen(RFC1066_MIB_text);
    // The dot after the prefix shows that whole components matched and that something is left to
    // print. The bare name of the mib node itself stays whole.
    const char* shown = strncmp(name, RFC1066_MIB_text, prefix) == 0 && name[prefix] == '.' ? name + prefix + 1 : name;
    fprintf(out, "Name: %s\n", shown);
    const MibTreeNode* node = nodeOf(var->name, count);
    // The tree's printer goes first even when the value has another type, and then reports the
    // mismatch itself. printerFor is asked only when the node found has no printer, as with
    // sysDescr.
    if (node && node->printer) {
        node->printer(out, var, node->enums);
    } else if (MibPrinter p = printerFor(var->type)) {
        p(out, var, nullptr);
    } else {
        fprintf(out, "Can't print contents of ASN type 0x%x\n", var->type);
    }
}

int parse_subtree(const MibTreeNode* node, const char* text, uint32_t* objid, int room) {
    // Tested before the room, so an identifier that fills the array exactly is accepted. A
    // trailing dot ends here as well: "ip." reads like "ip".
    if (!*text) return 0;
    if (room <= 0) {
        fputs("object identifier too long\n", stderr);
        return -1;
    }
    const char* end = strchr(text, '.');
    std::string part = end ? std::string(text, static_cast<size_t>(end - text)) : std::string(text);
    const MibTreeNode* next = nullptr;
    if (!part.empty() && isdigit(static_cast<unsigned char>(part[0]))) {
        for (char c : part)
            if (!isdigit(static_cast<unsigned char>(c))) return -1;
        unsigned long value = strtoul(part.c_str(), nullptr, 10);
        // 4294967296 is refused here instead of wrapping to 0 in the cast.
        if (value > UINT32_MAX) return -1;
        *objid = static_cast<uint32_t>(value);
        // next may be null: a number outside the tree is accepted, but from then on only numbers
        // can follow, as there is no child list to look a name up in.
        next = childWith(node, *objid);
    } else {
        // Names compare without regard to case; a negative number or an
        // unknown name ends the reading.
        for (const MibTreeNode* const* c = node && node->children ? node->children : nullptr; c && *c; ++c) {
            if (strcasecmp((*c)->treeLabel, part.c_str()) == 0) {
                next = *c;
                break;
            }
        }
        // An empty component, as in "ip..1", is refused here too, since no child has an empty
        // label.
        if (!next) return -1;
        *objid = next->subid;
    }
    if (!end) return 1;
    int rest = parse_subtree(next, end + 1, objid + 1, room - 1);
    return rest < 0 ? -1 : rest + 1;
}

int read_objid(const char* text, uint32_t* objid, int* count) {
    if (!text || !count) return 0;
    // *count is read as the room first and written only on success. After a failure objid may
    // still hold the numbers read so far.
    int room = *count, written = 0;
    const MibTreeNode* start = root;
    if (*text == '.') {
        ++text;
    } else {
        if (room < 6) {
            fputs("object identifier too long\n", stderr);
            return 0;
        }
        memcpy(objid, RFC1066_MIB, sizeof RFC1066_MIB);
        written = 6;
        start = rfc1066_mib;
    }
    int n = parse_subtree(start, text, objid + written, room - written);
    if (n < 0) return 0;
    *count = written + n;
    return 1;
}

void print_message(FILE* out, const QZsnmpPdu* pdu, int maxVariables) {
    const char* type = "Unknown";
    // 160 to 164 are 0xA0 to 0xA4, the BER tags of the SNMPv1 message kinds.
    switch (pdu->command) {
    case 160: type = "Get"; break;
    case 161: type = "GetNext"; break;
    case 162: type = "Get Response"; break;
    case 163: type = "Set"; break;
    case 164: type = "Trap"; break;
    default: break;
    }
    // The community is counted and not terminated, so the string is built with its length; a null
    // pointer gives an empty string.
    std::string community(reinterpret_cast<const char*>(pdu->community ? pdu->community : reinterpret_cast<const uint8_t*>("")),
                          pdu->community ? pdu->community_length : 0);
    fprintf(out, "Message type %s seen with community name %s (%d characters)\n", type, community.c_str(),
            static_cast<int>(community.size()));
    int count = 0;
    for (const QZsnmpVarBind* v = pdu->variables; v; v = v->next_variable) ++count;
    if (pdu->command == 164) {
        char text[4096], uptime[64];
        uint32_t enterprise[MIB_MAX_OID];
        int n = static_cast<int>(pdu->enterprise_length > static_cast<uint32_t>(MIB_MAX_OID) ? static_cast<uint32_t>(MIB_MAX_OID) : pdu->enterprise_length);
        // Assigning one number at a time converts to uint32_t whatever width ObjectID has.
        for (int i = 0; i < n; ++i) enterprise[i] = pdu->enterprise[i];
        sprint_objid(text, sizeof text, enterprise, n);
        // The bytes are shown in memory order, so agent_addr must be held in network order.
        const unsigned char* a = reinterpret_cast<const unsigned char*>(&pdu->agent_addr);
        fprintf(out, "enterpise: %s\n", text);
        fprintf(out, "agent: %d.%d.%d.%d - Generic trap type %d (Specific type %d)\n", a[0], a[1], a[2], a[3],
                pdu->generic_type, pdu->specific_type);
        fprintf(out, "uptime: (%u TimeTicks) %s\n", pdu->time, uptimeString(pdu->time, uptime));
    } else {
        fprintf(out, "reqid %d, errstat %d, errindex %d\n", pdu->request_id, pdu->error_status, pdu->error_index);
    }
    fprintf(out, "%d variable(s) found in message out of %d maximum allowed\n\n", count, maxVariables);
    // A response with an error ends after its reason; its variables are not printed.
    if (pdu->error_status != 0 && pdu->command != 164) {
        fprintf(out, "Error in packet.\nReason: %s\n", errstring(pdu->error_status));
        if (pdu->error_status == 2) {
            int i = 1;
            for (const QZsnmpVarBind* v = pdu->variables; v; v = v->next_variable, ++i) {
                // error_index counts from 1, so 0 selects nothing.
                if (i != pdu->error_index) continue;
                uint32_t name[MIB_MAX_OID];
                int n = static_cast<int>(v->oid_length > static_cast<uint32_t>(MIB_MAX_OID) ? static_cast<uint32_t>(MIB_MAX_OID) : v->oid_length);
                for (int k = 0; k < n; ++k) name[k] = v->oid[k];
                char text[4096];
                sprint_objid(text, sizeof text, name, n);
                fprintf(out, "This variable does not exist: %s\n", text);
            }
        }
        return;
    }
    int shown = 0;
    for (const QZsnmpVarBind* v = pdu->variables; v && shown < maxVariables; v = v->next_variable, ++shown) {
        // Zeroed for each variable, so a null value pointer prints as zeros or as nothing, not as
        // the previous variable's bytes.
        MibVariable var{};
        var.nameLength = static_cast<int>(v->oid_length > static_cast<uint32_t>(MIB_MAX_OID) ? static_cast<uint32_t>(MIB_MAX_OID) : v->oid_length);
        for (int k = 0; k < var.nameLength; ++k) var.name[k] = v->oid[k];
        var.type = v->type;
        if (v->type == QZASN_OCTET_STR || v->type == QZASN_IPADDRESS || v->type == QZASN_OPAQUE) {
            var.valueLength = static_cast<int>(v->val_len > static_cast<uint32_t>(MIB_VALUE_ROOM) ? static_cast<uint32_t>(MIB_VALUE_ROOM) : v->val_len);
            if (v->val.string) memcpy(var.value.bytes, v->val.string, static_cast<size_t>(var.valueLength));
        } else if (v->type == QZASN_OBJECT_ID) {
            // val_len counts numbers here, while valueLength counts bytes: 9 numbers become 36
            // bytes.
            uint32_t n = v->val_len > static_cast<uint32_t>(MIB_VALUE_ROOM / 4) ? static_cast<uint32_t>(MIB_VALUE_ROOM / 4) : v->val_len;
            for (uint32_t k = 0; k < n; ++k) {
                uint32_t sub = v->val.objid[k];
                memcpy(var.value.bytes + 4 * k, &sub, sizeof sub);
            }
            var.valueLength = static_cast<int>(n * 4);
        } else if (v->val.integer) {
            // The same 32 bits serve integers, counters, gauges and time ticks; the printer
            // decides whether to read them as signed.
            var.value.integer = *v->val.integer;
            var.valueLength = 4;
        }
        print_variable(out, &var);
        fputc('\n', out);
    }
}
