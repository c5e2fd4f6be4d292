// The alerts of trap formats: kept beside the formats they belong to, loaded
// with them and written to their own file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qzfdio.h"
#include "qzwholefile.h"
#include "qzwtrapconf.h"
#include "trapconf_internal.h"

namespace {

// Keeps the parts of alerts in a map by alert number and ties an alert to its trap format through
// two marks on the trap_info, alert_defined and alert_id. loadAlerts fills the map from the text
// file and insert_malloc_alert_record adds to it from a caller's list; both go through attach,
// which numbers the alert and sets the marks. QZtralertParts follows the number back to the C
// list, and write_tralertspec_file walks the trap formats to write their alerts out. The formats
// must therefore be in memory before their alerts are loaded.
struct Part {
    int kind = 0;
    int alertType = 0;
    std::vector<int> codes;
    std::vector<alert_detail> details;
};

// The alerts by the alert_id of their format, each also in the C form that
// QZtralertParts hands out.
struct Alert {
    std::vector<Part> parts;
    // Built by buildList from parts and freed by freeAlerts. The struct has no destructor, so an
    // Alert can be moved into gAlerts without its list being freed on the way.
    alert_part* list = nullptr;
};

std::string gAlertFile = QZ_TRALERTD_CONF;
std::map<int, Alert> gAlerts;
// Numbers only go up, so a format still marked with the number of a freed alert finds nothing in
// gAlerts rather than another format's alert.
int gNextId = 1;
char gAlertError[512];

// The nodes and their details must come from malloc or calloc. A null list is accepted.
void freeList(alert_part* p)
{
    while (p) {
        alert_part* next = p->next;
        std::free(p->details);
        std::free(p);
        p = next;
    }
}

// The C form of the parts; null when memory runs out.
alert_part* buildList(const std::vector<Part>& parts)
{
    alert_part* head = nullptr;
    // tail points at the link to fill next, which keeps the parts in order. calloc leaves next
    // null, so the list is properly ended after each step.
    alert_part** tail = &head;
    for (const Part& p : parts) {
        auto* a = static_cast<alert_part*>(std::calloc(1, sizeof(alert_part)));
        if (!a) {
            freeList(head);
            return nullptr;
        }
        *tail = a;
        tail = &a->next;
        a->kind = p.kind;
        a->alert_type = p.alertType;
        a->code_count = static_cast<int>(p.codes.size());
        for (size_t i = 0; i < p.codes.size(); ++i)
            a->codes[i] = p.codes[i];
        if (!p.details.empty()) {
            a->details = static_cast<alert_detail*>(
                std::malloc(p.details.size() * sizeof(alert_detail)));
            // The node is already linked in here, so freeing from head frees it too.
            if (!a->details) {
                freeList(head);
                return nullptr;
            }
            std::memcpy(a->details, p.details.data(), p.details.size() * sizeof(alert_detail));
            a->detail_count = static_cast<int>(p.details.size());
        }
    }
    return head;
}

bool attach(trap_info* t, std::vector<Part> parts)
{
    Alert a;
    a.parts = std::move(parts);
    a.list = buildList(a.parts);
    // An alert without parts gives a null list as well, so null means out of memory only when
    // there were parts to build.
    if (!a.list && !a.parts.empty())
        return false;
    int id = gNextId++;
    gAlerts[id] = std::move(a);
    // Marked only after the entry is stored: when buildList fails, the format stays as it was.
    t->alert_defined = 1;
    t->alert_id = id;
    return true;
}

bool readHex(const std::string& w, int* v)
{
    // Eight hex digits are the 32 bits of an int: ffffffff becomes -1, and the writer prints -1 as
    // ffffffff again.
    if (w.empty() || w.size() > 8)
        return false;
    for (char c : w) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    *v = static_cast<int>(std::strtoul(w.c_str(), nullptr, 16));
    return true;
}

// The label is checked besides the numbers, so an alert does not go to a differently named format
// that now has the same trap numbers.
trap_info* formatOf(const std::string& oid, int generic, long long specific,
                    const std::string& label)
{
    ObjectID id[QZE_MAX_OID];
    int len = 0;
    if (!qztc::parseBracedOid(oid, id, &len) || specific < 0 || specific > UINT32_MAX)
        return nullptr;
    enterprise_info* e = find_enterprise(id, len, nullptr);
    trap_info* t = e ? findExactTrapRecord(e, generic, static_cast<uint32_t>(specific), 0) : nullptr;
    return t && label == t->label ? t : nullptr;
}

}  // namespace

namespace qztc {

void freeAlerts()
{
    for (auto& a : gAlerts)
        freeList(a.second.list);
    gAlerts.clear();
}

void loadAlerts()
{
    // The marks on the formats are not cleared here. read_trapspec_file calls this right after
    // installing newly read formats, whose marks are still zero.
    freeAlerts();
    std::ifstream in(gAlertFile);
    std::string line;
    trap_info* current = nullptr;
    bool skipping = false;
    std::vector<Part> parts;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key.empty() || key[0] == '#')
            continue;
        if (key == "ALERT") {
            std::string oid, label;
            int generic = -1;
            long long specific = -1;
            w >> oid >> generic >> specific >> label;
            // A short ALERT line leaves the stream failed, and its block is skipped like that of a
            // missing format.
            current = w ? formatOf(oid, generic, specific, label) : nullptr;
            // An alert of a format that is gone, or a second one, is dropped.
            skipping = !current || current->alert_defined;
            parts.clear();
        } else if (key == "PART" && !skipping && current) {
            Part p;
            w >> p.kind >> p.alertType;
            std::string code;
            int v;
            // The codes end at the first word that is not hex, or when the part is full.
            while (w >> code && readHex(code, &v) && p.codes.size() < QZTC_ALERT_CODES)
                p.codes.push_back(v);
            parts.push_back(p);
        } else if (key == "DETAIL" && !skipping && current && !parts.empty()) {
            std::string code;
            alert_detail d{};
            w >> code;
            if (!readHex(code, &d.code))
                continue;
            std::string message;
            // The message is the rest of the line with its inner blanks; ws drops the blanks
            // before it.
            std::getline(w >> std::ws, message);
            std::snprintf(d.message, sizeof d.message, "%s", message.c_str());
            parts.back().details.push_back(d);
        } else if (key == "END" && current) {
            // The alert is stored at END and not before, so a block cut off by the end of the file
            // or by another ALERT line leaves nothing behind.
            if (!skipping)
                attach(current, parts);
            current = nullptr;
            parts.clear();
        }
    }
}

}  // namespace qztc

void QZtralertSetFile(const char* path) { gAlertFile = path && *path ? path : QZ_TRALERTD_CONF; }

// Doubles percent signs and turns control characters into blanks, so "90%" followed by a line
// break becomes "90%% ". result must have room for QZTC_ALERT_MESSAGE bytes. A message that does
// not fit is cut, still ended by a null, and gives -1.
int makeFormatString(const char* message, char* result)
{
    size_t n = 0;
    int status = 0;
    for (const char* p = message ? message : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // A doubled sign goes in whole or not at all, as half of one would read as the start of a
        // conversion.
        size_t need = c == '%' ? 2 : 1;
        if (n + need >= QZTC_ALERT_MESSAGE) {
            status = -1;
            break;
        }
        if (c == '%')
            result[n++] = '%';
        result[n++] = c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
    }
    result[n] = 0;
    return status;
}

// Returns 0 when the alert is attached, 1 when the format already has one, which stays unchanged,
// and -1 when the format is not found, its label differs or buildList fails. The parts are copied,
// so the caller keeps its own list.
int insert_malloc_alert_record(enterprise_info* enterprise, const char* label, int generic,
                               uint32_t specific, const alert_part* parts)
{
    trap_info* t = enterprise ? findExactTrapRecord(enterprise, generic, specific, 0) : nullptr;
    if (!t || !label || std::strcmp(t->label, label) != 0)
        return -1;
    if (t->alert_defined && gAlerts.count(t->alert_id))
        return 1;
    std::vector<Part> copy;
    for (const alert_part* p = parts; p; p = p->next) {
        Part c;
        c.kind = p->kind;
        c.alertType = p->alert_type;
        for (int i = 0; i < p->code_count && i < QZTC_ALERT_CODES; ++i)
            c.codes.push_back(p->codes[i]);
        for (int i = 0; i < p->detail_count; ++i)
            c.details.push_back(p->details[i]);
        copy.push_back(c);
    }
    return attach(t, std::move(copy)) ? 0 : -1;
}

// The list still belongs to gAlerts and lasts until freeAlerts, which a reload calls, so it must
// not be passed to free_alert_parts. An alert without parts gives null too.
const alert_part* QZtralertParts(const trap_info* trap)
{
    if (!trap || !trap->alert_defined)
        return nullptr;
    auto it = gAlerts.find(trap->alert_id);
    return it == gAlerts.end() ? nullptr : it->second.list;
}

void free_alert_parts(alert_part* parts) { freeList(parts); }

int write_tralertspec_file(char** errorText)
{
    // Set before anything can fail, so the caller finds there whatever message is put into
    // gAlertError later.
    if (errorText)
        *errorText = gAlertError;
    gAlertError[0] = 0;
    std::string lockPath = gAlertFile + ".lock";
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock < 0) {
        std::snprintf(gAlertError, sizeof gAlertError, "Cannot open %s: %s", lockPath.c_str(),
                      std::strerror(errno));
        return -1;
    }
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // This does not wait for the lock. The lock belongs to the open file, so the close on each way
    // out below gives it up.
    if (fcntl(lock, F_OFD_SETLK, &fl) < 0) {
        std::snprintf(gAlertError, sizeof gAlertError, "%s is being changed by another process",
                      gAlertFile.c_str());
        close(lock);
        return -2;
    }

    std::ostringstream out;
    out << "# Alerts of tralertd. Changed with alertdefadd and alertdefdel.\n";
    // Walking the formats rather than gAlerts leaves out an alert whose format has been deleted.
    for (enterprise_info* e = enterprise_list_head; e; e = e->next) {
        for (trap_info* t = e->traps; t; t = t->next) {
            if (!t->alert_defined || !gAlerts.count(t->alert_id))
                continue;
            out << "ALERT {" << oid_to_string(e->oid, e->oid_len) << "} " << t->generic << " "
                << t->specific << " " << t->label << "\n";
            for (const Part& p : gAlerts[t->alert_id].parts) {
                out << "PART " << p.kind << " " << p.alertType;
                for (int c : p.codes)
                    out << " " << std::hex << c << std::dec;
                out << "\n";
                for (const alert_detail& d : p.details) {
                    char message[QZTC_ALERT_MESSAGE];
                    // Kept on one line whatever a caller stored.
                    std::snprintf(message, sizeof message, "%s", d.message);
                    for (char* m = message; *m; ++m) {
                        if (*m == '\n' || *m == '\r')
                            *m = ' ';
                    }
                    out << "DETAIL " << std::hex << d.code << std::dec << " " << message << "\n";
                }
            }
            out << "END\n";
        }
    }

    std::string data = out.str();
    if (!QZreplaceWholeText(gAlertFile, data, 0644)) {
        std::snprintf(gAlertError, sizeof gAlertError, "Cannot write %s: %s", gAlertFile.c_str(),
                      std::strerror(errno));
        close(lock);
        return -1;
    }
    close(lock);
    return 0;
}
