// Look-ups of received traps in the trap configuration: which format applies,
// the category, the source letter and the formatted text.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "qzhost.h"
#include "qzwtrapconf.h"

namespace {

// The letters of the event sources, by source number from 1.
const char kSourceLetters[] = "ANMTdDSOELtCIaVnsrPGox";

// agent is in network byte order. An empty node list means the format holds for all agents, and
// returning at once also spares the host name look-up. Otherwise one entry has to equal the dotted
// address or, in upper or lower case, the whole resolved name.
bool appliesToAgent(const trap_info* t, uint32_t agent) {
    if (t->node_count <= 0) return true;
    char dotted[INET_ADDRSTRLEN] = "";
    in_addr a{};
    a.s_addr = agent;
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    std::string name;
    if (hostent* he = gethostbyaddr_new(&agent, 4, AF_INET)) name = he->h_name ? he->h_name : "";
    for (int i = 0; i < t->node_count; ++i) {
        const char* n = t->nodes[i];
        if (!n) continue;
        if (std::strcmp(n, dotted) == 0 || (!name.empty() && strcasecmp(n, name.c_str()) == 0))
            return true;
    }
    return false;
}

// The specific number counts for generic 6 alone: a format with generic 3 matches a trap with
// generic 3 whatever their specific numbers are. findExactTrapRecord follows the same rule.
bool numbersMatch(const trap_info* t, int generic, int specific) {
    return t->generic == generic && (generic != 6 || t->specific == uint32_t(specific));
}

// An enterprise is a prefix of itself. The length test comes first so that memcmp stays within the
// len numbers of oid.
bool isPrefix(const enterprise_info* e, const ObjectID* oid, int len) {
    return e->oid_len <= len && std::memcmp(e->oid, oid, sizeof(ObjectID) * size_t(e->oid_len)) == 0;
}

trap_info* lookup(const ObjectID* oid, int len, int generic, int specific, uint32_t agent,
                  bool checkAgent) {
    if (!oid || len <= 0) return nullptr;
    auto ok = [&](const trap_info* t) {
        return numbersMatch(t, generic, specific) && (!checkAgent || appliesToAgent(t, agent));
    };
    // The enterprise itself, else the most specific enterprise above it.
    trap_info* best = nullptr;
    int bestLen = -1;
    for (enterprise_info* e = enterprise_list_head; e; e = e->next) {
        if (!isPrefix(e, oid, len) || e->oid_len <= bestLen) continue;
        for (trap_info* t = e->traps; t; t = t->next)
            if (ok(t)) {
                best = t;
                bestLen = e->oid_len;
                break;
            }
    }
    if (best) return best;
    // The generic traps mean the same whoever sends them.
    if (generic >= 0 && generic <= 5)
        for (enterprise_info* e = enterprise_list_head; e; e = e->next)
            for (trap_info* t = e->traps; t; t = t->next)
                if (ok(t)) return t;
    // A trap of generic 6 ends here when neither its enterprise nor one above has the format,
    // since a specific number has a meaning only within its enterprise.
    return nullptr;
}

// Appends to a caller's buffer of cap bytes and cuts what does not fit. The text is ended by a
// null from the start and after each add; with cap 0 nothing is written.
class Text {
public:
    Text(char* buf, size_t cap) : buf_(buf), cap_(cap) {
        if (cap_) buf_[0] = 0;
    }
    void add(const char* s, size_t n) {
        // One byte is kept for the null: with cap 4, "abcd" is stored as "abc".
        for (size_t i = 0; i < n && used_ + 1 < cap_; ++i) buf_[used_++] = s[i];
        if (cap_) buf_[used_] = 0;
    }
    void add(const std::string& s) { add(s.data(), s.size()); }

private:
    char* buf_;
    size_t cap_;
    size_t used_ = 0;
};

std::string dotted(uint32_t addr) {
    char b[INET_ADDRSTRLEN] = "";
    in_addr a{};
    a.s_addr = addr;
    inet_ntop(AF_INET, &a, b, sizeof b);
    return b;
}

std::string valueText(const SnmpVarBindEMS& v) {
    char b[32];
    switch (v.type) {
    case 0x02:
        snprintf(b, sizeof b, "%d", v.val.integer);
        return b;
    case 0x41:
    case 0x42:
    case 0x43:
        // Printed as unsigned, so a value whose int form is -1 comes out as 4294967295.
        snprintf(b, sizeof b, "%u", static_cast<uint32_t>(v.val.integer));
        return b;
    case 0x40:
        if (v.val_len == 4) {
            // memcpy needs no alignment and keeps the byte order, which dotted takes as it stands.
            uint32_t a;
            std::memcpy(&a, v.val.string, 4);
            return dotted(a);
        }
        return "";
    case 0x04:
    case 0x44: {
        int n = v.val_len < QZE_MAX_VALUE ? v.val_len : QZE_MAX_VALUE;
        // One byte that is neither printable nor a tab turns the whole value into hex: the bytes
        // 00 and 1f give 0x001f.
        bool printable = true;
        for (int i = 0; i < n; ++i)
            if (!isprint(v.val.string[i]) && v.val.string[i] != '\t') printable = false;
        if (printable) return std::string(reinterpret_cast<const char*>(v.val.string), size_t(n));
        std::string hex = "0x";
        for (int i = 0; i < n; ++i) {
            snprintf(b, sizeof b, "%02x", v.val.string[i]);
            hex += b;
        }
        return hex;
    }
    case 0x06:
        // For this type val_len is taken as a count of identifier numbers, not of bytes.
        return oid_to_string(v.val.objid, v.val_len);
    default:
        return "";
    }
}

// With the variables "up" and 7, the format "$1=$2 ($#)" becomes "up=7 (2)". A dollar sign at the
// very end is copied as it is.
void expand(const trap_info* t, const snmp_trap_infoEMS* trap, const SnmpVarBindEMS* vars,
            Text& out) {
    const char* f = t->format ? t->format : "";
    // Without vars the trap is treated as having no variables, whatever its own count says.
    int nvars = vars ? trap->vars : 0;
    char num[32];
    for (const char* p = f; *p; ++p) {
        if (*p != '$' || !p[1]) {
            out.add(p, 1);
            continue;
        }
        ++p;
        // The whole run of digits is the number, so $12 is variable 12 and not variable 1 followed
        // by a 2. Adding up stops once n reaches 100000, which keeps it from overflowing, and the
        // digits left are passed over. A number outside 1 to nvars adds nothing.
        if (isdigit(static_cast<unsigned char>(*p))) {
            long n = 0;
            while (isdigit(static_cast<unsigned char>(*p)) && n < 100000) n = n * 10 + (*p++ - '0');
            while (isdigit(static_cast<unsigned char>(*p))) ++p;
            // The loop's own step then lands on the first character after the digits.
            --p;
            if (n >= 1 && n <= nvars) out.add(valueText(vars[n - 1]));
            continue;
        }
        switch (*p) {
        case '*':
            for (int i = 0; i < nvars; ++i) {
                if (i) out.add(" ", 1);
                out.add(valueText(vars[i]));
            }
            break;
        case '#':
            snprintf(num, sizeof num, "%d", nvars);
            out.add(num, strlen(num));
            break;
        case 'A':
            out.add(dotted(trap->agent));
            break;
        case 'E':
            out.add(oid_to_string(trap->enterprise, trap->elen));
            break;
        case 'e':
            out.add(t->enterprise && t->enterprise->name ? t->enterprise->name : "");
            break;
        case 'G':
            snprintf(num, sizeof num, "%d", trap->generic);
            out.add(num, strlen(num));
            break;
        case 'S':
            snprintf(num, sizeof num, "%d", trap->specific);
            out.add(num, strlen(num));
            break;
        case 'T':
            snprintf(num, sizeof num, "%u", trap->time);
            out.add(num, strlen(num));
            break;
        case 'C': {
            int n = trap->clen < QZE_MAX_COMMUNITY ? trap->clen : QZE_MAX_COMMUNITY;
            out.add(trap->community, size_t(n > 0 ? n : 0));
            break;
        }
        case 'N':
            out.add(t->label);
            break;
        case '$':
            out.add("$", 1);
            break;
        default:  // not a substitution: kept as written
            out.add(p - 1, 2);
            break;
        }
    }
}

}  // namespace

// Returns the category, or -1 when no format applies. QZtrapconfRefusal also lets a format have
// category -1, so formatIndex is the clearer sign: it is -1 only without a format. text needs room
// for QZTC_FORMAT_TEXT bytes and is emptied first, so it holds no old text after a failure.
int trp_format(int what, const snmp_trap_infoEMS* trap, char* text, const SnmpVarBindEMS* vars,
               int* formatIndex, int substitute) {
    if (formatIndex) *formatIndex = -1;
    if (text) text[0] = 0;
    if (!trap) return -1;
    int elen = trap->elen < QZE_MAX_OID ? trap->elen : QZE_MAX_OID;
    trap_info* t = lookup(trap->enterprise, elen, trap->generic, trap->specific, trap->agent, true);
    if (!t) return -1;
    if (formatIndex) *formatIndex = t->index;
    if ((what & 1) && text) {
        Text out(text, QZTC_FORMAT_TEXT);
        if (substitute)
            expand(t, trap, vars, out);
        else
            out.add(t->format ? t->format : "");
    }
    return t->category;
}

// formatIndex is a hint that is tried first. Formats are renumbered when the lists change, so an
// older index may name another format by now; it is accepted only if the trap numbers agree, and
// otherwise the enterprise decides. Node lists are not looked at.
int find_trap_format(const ObjectID* enterprise, int len, int generic, int specific,
                     trap_info** entry, enterprise_info** other, int formatIndex) {
    trap_info* found = nullptr;
    if (formatIndex >= 0) {
        for (enterprise_info* e = enterprise_list_head; e && !found; e = e->next)
            for (trap_info* t = e->traps; t; t = t->next)
                if (t->index == formatIndex) {
                    if (numbersMatch(t, generic, specific)) found = t;
                    break;
                }
    }
    if (!found) found = lookup(enterprise, len, generic, specific, 0, false);
    if (entry) *entry = found;
    if (other) *other = found ? found->enterprise : nullptr;
    return found ? 1 : 0;
}

// When isTrapWyck accepts the trap, the letter comes from the first variable, provided there are
// at least five and the first is an integer from 1 to 21: 1 gives 'A'. Failing that, such a trap
// gets 'd'. Other traps take the letter of their format, or '-' without one.
char QZtrapSourceLetter(const snmp_trap_infoEMS* trap, const SnmpVarBindEMS* vars,
                        const trap_info* format) {
    if (trap && isTrapWyck(trap->generic, trap->specific, trap->enterprise)) {
        if (vars && trap->vars >= 5 && vars[0].type == 0x02 && vars[0].val.integer >= 1 &&
            vars[0].val.integer <= 21)
            return kSourceLetters[vars[0].val.integer - 1];
        return 'd';
    }
    return format && format->source ? format->source : '-';
}
