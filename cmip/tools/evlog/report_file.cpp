// The event log report file "ascii.log": one entry per logged event, every
// label from a table of numbered labels that a catalogue may replace.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qzeclient.h"
#include "qzevlog.h"
#include "qzsafefile.h"

// Appends one text entry per call to "ascii.log" in the working directory, with its captions taken
// from a label cache. The cache is filled from the built-in table or from the message catalogue
// behind this handle, where -1 means that none is open. write_event_report opens the file, prints
// the fixed fields and chooses between the trap layout and the plain information layout by the
// event type. The helpers write to the stream they are given and print little or nothing for
// absent data, so an incomplete event still gets an entry.
nl_catd ems_cat_fd = reinterpret_cast<nl_catd>(-1);

namespace {

struct Label {
    int number;
    const char* text;
};
// Position i here belongs to row i of log_labels_array. The numbers are neither contiguous nor
// sorted (10 stands before 8), so lookups compare the number.
const Label log_label_table[29] = {
    {1, "Qzentrix/UX Event Log Report"}, {2, "Object Class:"}, {3, "Object Instance:"}, {4, "Event Time:"},
    {5, "Event Type:"}, {6, "Event Info:"}, {7, "SNMP Specific Trap:"}, {10, "SNMP Time Ticks:"},
    {8, "SNMP Community Name:"}, {9, "SNMP Variable Bindings:"}, {21, "SNMP"}, {22, "COLD START"},
    {23, "WARM START"}, {24, "LINK DOWN"}, {25, "LINK UP"}, {26, "AUTHENTIFICATION FAILURE"},
    {27, "EGB NEIGHBOR LOSS"}, {28, "ENTERPRISE SPECIFIC"}, {29, "Unknown SNMP Trap"}, {31, "TRUE"},
    {32, "FALSE"}, {33, "*** None ***"}, {40, "%1$d/%2$d/%3$d"}, {43, "Universal Time:"}, {44, "Local Time:"},
    {45, "Local Time Difference:"}, {46, ";"}, {47, "/"}, {48, "="},
};
// Each row holds 29 characters and the terminator; a longer catalogue text is cut.
char log_labels_array[29][30];
bool g_loaded = false;

// Loads the cache on first use, so a caller need not have called load_report_labels. The result
// points into the cache and changes if the labels are loaded again; an unknown number gives an
// empty string.
const char* label(int number) {
    if (!g_loaded) load_report_labels();
    for (int i = 0; i < 29; i++)
        if (log_label_table[i].number == number) return log_labels_array[i];
    return "";
}

// The data has a length and need not end in a zero byte, so it is written with fwrite and not as a
// C string.
void counted(FILE* f, const uint8_t* p, int32_t n) {
    if (p && n > 0) std::fwrite(p, 1, static_cast<size_t>(n), f);
}

void arcs(FILE* f, const QZcObjectId& id) {
    for (int i = 0; id.id && i < id.length; i++) std::fprintf(f, i ? ".%u" : "%u", id.id[i]);
}

// Starts a new line and pads the label to 24 columns so that the values line up: "Object Class:"
// has 13 characters and gets 11 spaces. A catalogue label of 24 or more gets none, and its value
// follows directly.
void labelLine(FILE* f, int number) {
    const char* l = label(number);
    std::fprintf(f, "\n%s", l);
    for (size_t n = std::strlen(l); n < 24; n++) std::fputc(' ', f);
}

void ipv4(FILE* f, const uint8_t* a) { std::fprintf(f, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]); }

void hex(FILE* f, const uint8_t* p, int32_t n) {
    std::fputs("0x", f);
    for (int32_t i = 0; p && i < n; i++) std::fprintf(f, "%02x", p[i]);
}

void time(FILE* f, const QZcGenTime* t) {
    if (!t) {
        std::fputs(label(33), f);
        return;
    }
    // Two-digit years: 2024 gives 24 and 1970 gives 70, while 1900 and earlier stay as they are.
    // Nothing is zero-padded, so 2005 prints as 5.
    int year = t->year >= 2000 ? t->year - 2000 : (t->year >= 1901 && t->year <= 1999 ? t->year - 1900 : t->year);
    // Label 40 is the one format a catalogue may give; it must take the
    // three numbers and nothing else.
    const char* format = label(40);
    char date[64];
    // A text with other conversions would make snprintf read arguments that are not passed, so
    // anything but the exact built-in format is replaced by it.
    if (std::strcmp(format, "%1$d/%2$d/%3$d") != 0) format = "%1$d/%2$d/%3$d";
    // mon counts from 0, hence the + 1: 5 January 2024 prints as 24/1/5.
    std::snprintf(date, sizeof date, format, year, t->mon + 1, t->mday);
    std::fprintf(f, "%s ", date);
    if (!t->utc) {
        std::fprintf(f, "%s%d:%d:%d", label(44), t->hour, t->minute, t->sec);
        if (t->msec) std::fprintf(f, ":%d", t->msec);
    } else if (t->ofs_hour || t->ofs_min) {
        std::fprintf(f, "%s%d:%d:%d %s%d hr %d min", label(43), t->hour, t->minute, t->sec, label(45), t->ofs_hour,
                     t->ofs_min);
    } else {
        std::fprintf(f, "%s%d:%d:%d", label(43), t->hour, t->minute, t->sec);
    }
}

void objectSyntax(FILE* f, const QZcObjectSyntax& os) {
    switch (os.t) {
        case QZC_OS_ADDRESS: ipv4(f, os.u.address.u.ipAddress); return;
        case QZC_OS_COUNTER: std::fprintf(f, "%d", static_cast<int>(os.u.counter)); return;
        case QZC_OS_GAUGE: std::fprintf(f, "%d", static_cast<int>(os.u.gauge)); return;
        case QZC_OS_TICKS: std::fprintf(f, "%d", static_cast<int>(os.u.ticks)); return;
        case QZC_OS_NUMBER: std::fprintf(f, "%d", os.u.number); return;
        case QZC_OS_ARBITRARY:
        case QZC_OS_STRING: counted(f, os.u.string.value, os.u.string.length); return;
        case QZC_OS_OBJECT: arcs(f, os.u.object); return;
        default: return;
    }
}

void value(FILE* f, const QZcValue& v) {
    switch (v.t) {
        case QZC_VAL_OS: objectSyntax(f, v.u.os); return;
        case QZC_VAL_SYSID:
            if (v.u.sysid.t == QZC_SYSID_PROXY) std::fprintf(f, "%d", v.u.sysid.u.proxy);
            else if (v.u.sysid.t == QZC_SYSID_INET) ipv4(f, v.u.sysid.u.inetAddr);
            else if (v.u.sysid.t == QZC_SYSID_ADMIN) arcs(f, v.u.sysid.u.adminId);
            else counted(f, v.u.sysid.u.string.value, v.u.sysid.u.string.length);
            return;
        case QZC_VAL_ANY: hex(f, v.u.any.ptr, v.u.any.len); return;
        case QZC_VAL_UNIV: {
            const QZcASN1UnivType& u = v.u.univ;
            switch (u.t) {
                case QZC_UNIV_BOOLEAN: std::fputs(label(u.u.boolVal ? 31 : 32), f); return;
                case QZC_UNIV_BITSTRING: {
                    // The length is in bits and is rounded up to whole bytes: 12 bits give (12 +
                    // 7) / 8 = 2 bytes. Zero or a negative length gives none.
                    int32_t n = u.u.bitString.length > 0 ? (u.u.bitString.length + 7) / 8 : 0;
                    for (int32_t i = 0; u.u.bitString.value && i < n; i++)
                        std::fprintf(f, i ? " %x" : "%x", u.u.bitString.value[i]);
                    return;
                }
                case QZC_UNIV_REAL: std::fprintf(f, "%f", u.u.realVal); return;
                case QZC_UNIV_ENUMERATED: std::fprintf(f, "%d", u.u.enumVal); return;
                case QZC_UNIV_UTCTIME:
                case QZC_UNIV_GENTIME: time(f, u.u.timeVal); return;
                default:
                    // The remaining types from 0 to 15 are printed as counted strings; a type
                    // outside that range prints nothing.
                    if (u.t >= 0 && u.t <= 15) counted(f, u.u.string.value, u.u.string.length);
                    return;
            }
        }
        default: return;
    }
}

// Prints a name as type=value pairs, with label 46 between the pairs of one component and label 47
// between components, for example 1.2=a;1.3=b/1.4=c with the built-in labels. Both loops also stop
// at the array limits, whatever count the data carries.
void instance(FILE* f, const QZcObjectInstance* oi) {
    if (!oi) return;
    if (oi->t == QZC_OI_DN || oi->t == QZC_OI_LOCALDN) {
        for (int32_t i = 0; i < oi->u.dn.n && i < QZC_DN_MAX; i++) {
            if (i) std::fputs(label(47), f);
            const QZcRelativeDistinguishedName* r = oi->u.dn.v[i];
            for (int32_t k = 0; r && k < r->n && k < QZC_RDN_MAX; k++) {
                if (k) std::fputs(label(46), f);
                arcs(f, r->ava[k].attributeType);
                std::fputs(label(48), f);
                const QZcValue& v = r->ava[k].attributeValue;
                if (v.t == QZC_VAL_OS || v.t == QZC_VAL_SYSID || v.t == QZC_VAL_ANY || v.t == QZC_VAL_UNIV) value(f, v);
            }
        }
    } else if (oi->t == QZC_OI_NONSPECIFIC) {
        counted(f, oi->u.nonSpecificForm.value, oi->u.nonSpecificForm.length);
    }
}

// Missing information prints label 33, encoded bytes are shown in hex, and other bytes are written
// unchanged.
void information(FILE* f, const QZcAnyType* info) {
    labelLine(f, 6);
    if (!info || !info->ptr) {
        std::fputs(label(33), f);
    } else if (info->encoded) {
        char text[2 * 4096 + 32];
        std::fputs("0x", f);
        std::fputs(ems_bytes_to_hex(text, info->len, info->ptr), f);
    } else {
        counted(f, info->ptr, info->len);
    }
}

void trap(FILE* f, const QZcAgentTrap* t) {
    std::fprintf(f, "%s(", label(21));
    int g = t ? t->generic_trap : -1;
    // Generic traps 0 to 6 map to labels 22 to 28, so 2 gives 24, "LINK DOWN". A null trap is
    // treated as -1 and, like any other number out of range, gets label 29.
    std::fputs(label(g >= 0 && g <= 6 ? 22 + g : 29), f);
    std::fputs(")", f);
    if (!t) return;
    labelLine(f, 10);
    std::fprintf(f, "%d", static_cast<int>(t->time_stamp));
    labelLine(f, 7);
    std::fprintf(f, "%d", t->specific_trap);
    labelLine(f, 8);
    counted(f, t->community.value, t->community.length);
    labelLine(f, 9);
    for (int32_t i = 0; t->vbl && i < t->vbl->n && i < QZC_VARBIND_MAX; i++) {
        if (i) std::fputs(label(47), f);
        arcs(f, t->vbl->v[i]->name);
        std::fputs(label(48), f);
        objectSyntax(f, t->vbl->v[i]->value);
    }
}

}  // namespace

// May be called again after ems_cat_fd has changed, to refresh every label. The texts are copied,
// so later lookups do not go back to the catalogue.
extern "C" void load_report_labels(void) {
    bool open = ems_cat_fd != reinterpret_cast<nl_catd>(-1);
    for (int i = 0; i < 29; i++) {
        const char* t = open ? catgets(ems_cat_fd, 1, log_label_table[i].number, log_label_table[i].text)
                             : log_label_table[i].text;
        // An empty catalogue text also falls back to the built-in label, so no caption can be
        // lost.
        if (!t || !*t) t = log_label_table[i].text;
        std::snprintf(log_labels_array[i], sizeof log_labels_array[i], "%s", t);
    }
    g_loaded = true;
}

// The caller's buffer needs room for 30 bytes, the size of a cache row. An unknown number leaves
// the buffer untouched.
extern "C" void report_label(int number, char* text) {
    if (!g_loaded) load_report_labels();
    for (int i = 0; i < 29; i++)
        if (log_label_table[i].number == number) std::strcpy(text, log_labels_array[i]);
}

extern "C" void write_event_report(const QZcObject* object, const QZcEventType* type, const QZcGenTime* when,
                                   const QZcAnyType* info) {
    // Opened without following a link planted at the name.
    int fd = QZopenNoFollow("ascii.log", QZ_SAFE_APPEND, 0664);
    if (fd < 0) {
        ems_error(ems_state, 1, 501, EMS_KIND_SYSTEM, errno, "Cannot open event log file.  (QZe 501)");
        return;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        // errno is saved first because close may overwrite it before the error is reported.
        int e = errno;
        close(fd);
        ems_error(ems_state, 1, 502, EMS_KIND_SYSTEM, e, "Cannot fstat event log file. (QZe 502)");
        return;
    }
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    FILE* f = fdopen(fd, "a");
    if (!f) {
        int e = errno;
        close(fd);
        ems_error(ems_state, 1, 501, EMS_KIND_SYSTEM, e, "Cannot open event log file.  (QZe 501)");
        return;
    }
    // The size was taken before anything was written, so the title appears only at the top of an
    // empty file.
    if (st.st_size == 0) std::fprintf(f, "\n%s\n", label(1));
    for (int i = 0; i < 72; i++) std::fputc('-', f);
    labelLine(f, 2);
    if (object && object->oc && object->oc->t == QZC_GLOBAL_FORM) arcs(f, object->oc->u.globalForm);
    else if (object && object->oc && object->oc->t == QZC_LOCAL_FORM) std::fprintf(f, "%d", object->oc->u.localForm);
    labelLine(f, 3);
    instance(f, object ? object->oi : nullptr);
    labelLine(f, 4);
    time(f, when);
    labelLine(f, 5);
    if (type && type->t == QZC_LOCAL_FORM) {
        std::fprintf(f, "%d", type->u.localForm);
        information(f, info);
    } else if (type && type->t == QZC_SNMP_TRAP_FORM) {
        // Only information that is not encoded can be read as a trap structure. Encoded or missing
        // information passes null, and the entry then shows just the unknown-trap text.
        trap(f, info && !info->encoded ? reinterpret_cast<const QZcAgentTrap*>(info->ptr) : nullptr);
    } else {
        if (type && type->t == QZC_GLOBAL_FORM) arcs(f, type->u.globalForm);
        else if (!type) std::fputs(label(33), f);
        information(f, info);
    }
    std::fputs("\n", f);
    std::fclose(f);
}
