// The trap configuration in memory, its file and its write lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "qzfdio.h"
#include "qzwholefile.h"
#include "qzwtrapconf.h"
#include "trapconf_internal.h"

// Holds the trap configuration as a linked list of enterprises, each with a linked list of its
// trap formats, besides the category names and leading comments. A Loader parses a file line by
// line into lists of its own, and install swaps them in for the global ones, so a refused file
// leaves the configuration in place. Other changes are made to the lists in memory. Saving them
// takes lockTrapdConfFile, then write_trapspec_file, which reads its own output back before
// putting it in place, then unlockTrapdConfFile.
char EMScategories[QZTC_MAX_CATEGORIES][QZTC_CATEGORY_NAME];
enterprise_info* enterprise_list_head = nullptr;

static_assert(sizeof(void*) != 8 || offsetof(trap_info, alert_defined) == 756,
              "the alert tools find the alert mark at byte 756");
static_assert(sizeof(void*) != 8 || offsetof(trap_info, alert_id) == 796,
              "the alert tools find the alert word at byte 796");

namespace {

std::string gFile = QZ_TRAPD_CONF;
// The comment lines before the first other line of the file. They are written back at the top;
// later comments are not kept.
std::vector<std::string> gLeadingComments;
// Each thread's own: a daemon reads a new file on a thread of its own while
// its loop goes on with the configuration in place.
thread_local char gError[512];
thread_local std::string gReading;  // the file being read, which errors name

char* dupText(const char* s) {
    if (!s) return nullptr;
    return strdup(s);
}

// A null entry becomes an empty text. The result is null for an empty list or when the array
// cannot be allocated.
char** dupList(char** list, int n) {
    if (!list || n <= 0) return nullptr;
    char** out = static_cast<char**>(calloc(static_cast<size_t>(n), sizeof(char*)));
    if (!out) return nullptr;
    for (int i = 0; i < n; ++i) out[i] = dupText(list[i] ? list[i] : "");
    return out;
}

void freeList(char** list, int n) {
    if (!list) return;
    for (int i = 0; i < n; ++i) free(list[i]);
    free(list);
}

// Frees what the format owns but does not take it out of its list; that is up to the caller.
void freeTrap(trap_info* t) {
    freeList(t->nodes, t->node_count);
    free(t->format);
    free(t->command);
    free(t->display);
    free(t->description);
    free(t->event_class);
    freeList(t->slot_names, t->slot_count);
    freeList(t->slot_values, t->slot_count);
    free(t);
}

// Frees the whole chain from e on, with the formats of each enterprise.
void freeEnterprises(enterprise_info* e) {
    while (e) {
        enterprise_info* next = e->next;
        for (trap_info* t = e->traps; t;) {
            trap_info* tn = t->next;
            freeTrap(t);
            t = tn;
        }
        free(e->name);
        free(e);
        e = next;
    }
}

bool sameOid(const enterprise_info* e, const ObjectID* oid, int len) {
    return e->oid_len == len && std::memcmp(e->oid, oid, sizeof(ObjectID) * size_t(len)) == 0;
}

// Numbers the formats in list order: trp_format's format index.
void renumber() {
    // Has to run after formats are added, removed or replaced. With 2 formats in the first
    // enterprise and 3 in the second, the indexes are 0, 1 and 2, 3, 4; deleting the first format
    // moves the others down by one, so an index kept from before may name another format.
    int i = 0;
    for (enterprise_info* e = enterprise_list_head; e; e = e->next)
        for (trap_info* t = e->traps; t; t = t->next) t->index = i++;
}

// ---- reading ---------------------------------------------------------------------

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

// A quoted text at pos (pos moves past it); false when there is none.
bool quoted(const std::string& line, size_t* pos, std::string* out) {
    // A quotation mark inside the text cannot be escaped, which is why withoutQuotes replaces it
    // before writing. On false, pos and out are left as they were.
    size_t p = line.find_first_not_of(" \t", *pos);
    if (p == std::string::npos || line[p] != '"') return false;
    size_t q = line.find('"', p + 1);
    if (q == std::string::npos) return false;
    *out = line.substr(p + 1, q - p - 1);
    *pos = q + 1;
    return true;
}

// The text after the first word, leading blanks dropped.
std::string rest(const std::string& line) {
    // "FORMAT   a b" gives "a b", and a line of one word gives an empty text.
    size_t p = line.find_first_of(" \t");
    if (p == std::string::npos) return "";
    p = line.find_first_not_of(" \t", p);
    return p == std::string::npos ? "" : line.substr(p);
}

// Takes s only if the whole of it is a decimal number from lo to hi, both included.
bool parseNumber(const std::string& s, long long lo, long long hi, long long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so an old value has
    // to go first.
    errno = 0;
    long long v = strtoll(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Returns false so that a parser can note the error and give up in one statement.
bool setError(int lineNo, const char* what) {
    snprintf(gError, sizeof gError, "%s line %d: %s", gReading.c_str(), lineNo, what);
    return false;
}

// Parses one file. state tells whether the next line belongs to the body of a format, to a slot
// mapping or to a description, and cur is the format such lines add to. The destructor frees
// whatever head still holds, so a refused or merely checked file leaves no lists behind.
struct Loader {
    enterprise_info* head = nullptr;
    enterprise_info** tail = &head;
    char categories[QZTC_MAX_CATEGORIES][QZTC_CATEGORY_NAME] = {};
    std::vector<std::string> comments;
    trap_info* cur = nullptr;
    enum { Body, Slots, Desc } state = Body;
    std::string desc;
    // Set by the first line that is neither blank nor a comment; from then on comments are
    // dropped.
    bool seenOther = false;

    ~Loader() { freeEnterprises(head); }

    // Finds the enterprise or appends a new one. A format line passes no name, so an enterprise
    // first met there is named by its dotted identifier until an ENTERPRISE line names it.
    enterprise_info* enterprise(const ObjectID* oid, int len, const char* name) {
        for (enterprise_info* e = head; e; e = e->next)
            if (sameOid(e, oid, len)) {
                if (name) {
                    free(e->name);
                    e->name = dupText(name);
                }
                return e;
            }
        enterprise_info* e = static_cast<enterprise_info*>(calloc(1, sizeof *e));
        if (!e) return nullptr;
        std::memcpy(e->oid, oid, sizeof(ObjectID) * size_t(len));
        e->oid_len = len;
        e->name = dupText(name ? name : oid_to_string(oid, len));
        *tail = e;
        tail = &e->next;
        return e;
    }

    bool line(const std::string& raw, int n) {
        std::string l = raw;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // Tested before the line is split or checked for comments, because blank lines and lines
        // with # are part of a description.
        if (state == Desc) {
            if (l.compare(0, 5, "EDESC") == 0) {
                // Each line was added with a line break after it; the break after the last line is
                // not part of the text.
                if (!desc.empty() && desc.back() == '\n') desc.pop_back();
                free(cur->description);
                cur->description = dupText(desc.c_str());
                state = Body;
            } else {
                desc += l + "\n";
            }
            return true;
        }
        std::vector<std::string> w = words(l);
        if (w.empty()) return true;
        if (w[0][0] != '#') seenOther = true;
        // Checked ahead of the slot state, so a # line inside a slot mapping is a comment too.
        // That is why a slot name may not begin with #.
        if (w[0][0] == '#') {
            if (!seenOther) comments.push_back(l);
            return true;
        }
        if (state == Slots) {
            if (w[0].compare(0, 16, "END_SLOT_MAPPING") == 0) {
                state = Body;
                return true;
            }
            std::string value = rest(l);
            if (!addSlot(w[0].c_str(), value.c_str())) return setError(n, "out of memory");
            return true;
        }
        if (w[0] == "VERSION") return true;
        if (w[0] == "CATEGORY") {
            long long num;
            std::string name;
            // For CATEGORY 3 "Error events", pos and end enclose the 3, and quoted goes on from
            // end to take the name with its blank.
            size_t pos = l.find("CATEGORY") + 8;
            pos = l.find_first_not_of(" \t", pos);
            size_t end = pos == std::string::npos ? pos : l.find_first_of(" \t", pos);
            if (w.size() < 3 || end == std::string::npos ||
                !parseNumber(l.substr(pos, end - pos), 0, QZTC_MAX_CATEGORIES - 1, &num) ||
                !quoted(l, &end, &name) || name.size() >= size_t(QZTC_CATEGORY_NAME))
                return setError(n, "a category needs a number from 0 to 63 and a quoted name");
            // The name was checked to be shorter than QZTC_CATEGORY_NAME, so it fits with its
            // null. A second line for the same number replaces the first.
            std::strcpy(categories[num], name.c_str());
            return true;
        }
        if (w[0] == "ENTERPRISE") {
            // The name may contain blanks, so it is taken by its quotation marks and not by words.
            // Exactly one word, the identifier, must follow it.
            size_t pos = l.find("ENTERPRISE") + 10;
            std::string name;
            ObjectID oid[QZE_MAX_OID];
            int len = 0;
            std::vector<std::string> after;
            if (!quoted(l, &pos, &name) || (after = words(l.substr(pos))).size() != 1 ||
                !qztc::parseBracedOid(after[0], oid, &len))
                return setError(n, "an enterprise needs a quoted name and a {dotted identifier}");
            if (!enterprise(oid, len, name.c_str())) return setError(n, "out of memory");
            return true;
        }
        // A format line is known by its shape and tested before the words below, so a trap may
        // itself be labelled NODES or DISPLAY.
        if (w.size() >= 8 && w[1].size() > 2 && w[1].front() == '{') return format(l, w, n);
        if (!cur) return setError(n, "not a trap format, category or enterprise");
        if (w[0] == "NODES") {
            // Spare room left by an earlier NODES line is not recorded, so the array is taken as
            // full and grown again. Several NODES lines add up.
            int allocated = cur->node_count;
            for (size_t i = 1; i < w.size(); ++i)
                if (trpFmtAddSourceToList(&cur->nodes, &allocated, &cur->node_count, w[i].c_str()))
                    return setError(n, "out of memory");
        } else if (w[0] == "FORMAT") {
            // A repeated line replaces the earlier text. The first time, free gets a null pointer,
            // which it ignores.
            free(cur->format);
            cur->format = dupText(rest(l).c_str());
        } else if (w[0] == "COMMAND") {
            free(cur->command);
            cur->command = dupText(rest(l).c_str());
        } else if (w[0] == "DISPLAY") {
            free(cur->display);
            cur->display = dupText(rest(l).c_str());
        } else if (w[0] == "EVENT_CLASS") {
            free(cur->event_class);
            cur->event_class = dupText(rest(l).c_str());
        } else if (w[0] == "BEGIN_SLOT_MAPPING") {
            state = Slots;
        } else if (w[0] == "SDESC") {
            state = Desc;
            desc.clear();
        } else {
            return setError(n, "unknown line in a trap format");
        }
        return true;
    }

    bool addSlot(const char* name, const char* value) {
        int n = cur->slot_count + 1;
        // Each array pointer is stored as soon as realloc succeeds, because the old block may be
        // gone by then. slot_count goes up last, so after a failure it counts just the entries
        // that both arrays have.
        char** names = static_cast<char**>(realloc(cur->slot_names, sizeof(char*) * size_t(n)));
        if (!names) return false;
        cur->slot_names = names;
        char** values = static_cast<char**>(realloc(cur->slot_values, sizeof(char*) * size_t(n)));
        if (!values) return false;
        cur->slot_values = values;
        names[n - 1] = dupText(name);
        values[n - 1] = dupText(value);
        cur->slot_count = n;
        return true;
    }

    // The line "linkOff {1.3.6.1.4} 6 12 3 A 2 1" is specific trap 12 of enterprise 1.3.6.1.4, in
    // category 3, with source A, severity 2 and status type 1.
    bool format(const std::string& l, const std::vector<std::string>& w, int n) {
        ObjectID oid[QZE_MAX_OID];
        int len = 0;
        long long generic, specific, category, severity, status;
        if (!qztc::parseBracedOid(w[1], oid, &len) ||
            !parseNumber(w[2], INT32_MIN, INT32_MAX, &generic) ||
            !parseNumber(w[3], 0, 0xFFFFFFFFLL, &specific) ||
            !parseNumber(w[4], INT32_MIN, INT32_MAX, &category) || w[5].size() != 1 ||
            !parseNumber(w[6], INT32_MIN, INT32_MAX, &severity) ||
            !parseNumber(w[7], INT32_MIN, INT32_MAX, &status))
            return setError(n, "malformed trap format line");
        QZtrapFormatFields f;
        f.label = w[0].c_str();
        f.oid = oid;
        f.oidLen = len;
        f.generic = int(generic);
        f.category = int(category);
        f.source = w[5][0];
        f.severity = int(severity);
        f.statusType = int(status);
        // Comes before enterprise(), so a refused line adds nothing to the lists. It also bounds
        // the length of the label that strcpy copies below.
        if (const char* why = QZtrapconfRefusal(f)) return setError(n, why);
        enterprise_info* e = enterprise(oid, len, nullptr);
        if (!e) return setError(n, "out of memory");
        trap_info* t = static_cast<trap_info*>(calloc(1, sizeof *t));
        if (!t) return setError(n, "out of memory");
        // Appended at the end to keep the order of the file, which decides the index and which of
        // two formats with the same numbers is found first.
        trap_info** tt = &e->traps;
        while (*tt) tt = &(*tt)->next;
        *tt = t;
        t->enterprise = e;
        std::strcpy(t->label, w[0].c_str());
        t->generic = int(generic);
        t->specific = uint32_t(specific);
        t->category = int(category);
        t->source = w[5][0];
        t->severity = int(severity);
        t->status_type = int(status);
        // Words after the status type are carried through untouched.
        std::string more;
        // Steps over the eight words already read. What is left of the line keeps its inner blanks
        // and is cut to the size of extra.
        std::istringstream in(l);
        std::string s;
        for (int i = 0; i < 8 && in >> s; ++i) {
        }
        std::getline(in, more);
        size_t p = more.find_first_not_of(" \t");
        more = p == std::string::npos ? "" : more.substr(p);
        snprintf(t->extra, sizeof t->extra, "%s", more.c_str());
        // The lines that follow add to this format until the next format line.
        cur = t;
        state = Body;
        return true;
    }
};

// One line of text: the file is line-oriented, so line breaks in a value
// would start lines of their own.
std::string oneLine(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

// The reader ends a quoted text at the next quotation mark, so one inside a name becomes an
// apostrophe.
std::string withoutQuotes(const char* s) {
    std::string out = oneLine(s);
    for (char& c : out)
        if (c == '"') c = '\'';
    return out;
}

// The reader splits at blanks, so "a b" is written as a_b. An empty word becomes "-", which keeps
// the words after it in their places.
std::string oneWord(const char* s) {
    std::string out = oneLine(s);
    for (char& c : out)
        if (c == ' ' || c == '\t') c = '_';
    return out.empty() ? "-" : out;
}

}  // namespace

namespace qztc {

bool parseBracedOid(const std::string& text, ObjectID* oid, int* len) {
    if (text.size() < 3 || text.front() != '{' || text.back() != '}') return false;
    return parseDottedOid(text.substr(1, text.size() - 2), oid, len);
}

// Takes 2 to QZE_MAX_OID numbers of 32 bits, with an optional leading dot. oid must have room for
// QZE_MAX_OID numbers; after a refusal, oid and len may hold the numbers read so far.
bool parseDottedOid(const std::string& text, ObjectID* oid, int* len) {
    *len = 0;
    size_t i = text.size() && text[0] == '.' ? 1 : 0;
    if (i >= text.size()) return false;
    // With <=, a dot at the end gives one more, empty part, which parseNumber refuses: in "1.3." i
    // reaches 4, the length of the text. In "1.3" it reaches 4 with a length of 3, and the loop
    // ends with two numbers.
    while (i <= text.size()) {
        size_t dot = text.find('.', i);
        if (dot == std::string::npos) dot = text.size();
        std::string part = text.substr(i, dot - i);
        long long v;
        if (*len >= QZE_MAX_OID || !parseNumber(part, 0, 0xFFFFFFFFLL, &v)) return false;
        oid[(*len)++] = ObjectID(v);
        i = dot + 1;
    }
    return *len >= 2;
}

}  // namespace qztc

// A null or empty path means the default. The configuration in memory stays as it is, and
// write_trapspec_file no longer accepts a lock taken under a different name.
void QZtrapconfSetFile(const char* path) { gFile = path && *path ? path : QZ_TRAPD_CONF; }
// The pointer holds until the next QZtrapconfSetFile.
const char* QZtrapconfFile() { return gFile.c_str(); }

namespace {

// Reads a file into ld as trapd reads its configuration: 0, -1 unreadable,
// -2 a line refused (gError names the file and line).
int loadFile(const std::string& path, Loader* ld) {
    gError[0] = 0;
    std::ifstream in(path);
    if (!in) {
        snprintf(gError, sizeof gError, "Cannot read %s: %s", path.c_str(), strerror(errno));
        return -1;
    }
    gReading = path;
    std::string l;
    int n = 0;
    int rc = 0;
    // Stops at the first refused line, so gError describes that one. ld may be partly filled by
    // then, and its owner throws it away.
    while (rc == 0 && std::getline(in, l))
        if (!ld->line(l, ++n)) rc = -2;
    // An open block takes the lines after it as text or slots, so formats could be lost in it
    // unnoticed if the file were accepted.
    if (rc == 0 && ld->state != Loader::Body) {
        setError(n, ld->state == Loader::Desc ? "SDESC without EDESC" : "slot mapping not ended");
        rc = -2;
    }
    return rc;
}

// What a loader read takes the place of the configuration in memory.
void install(Loader* ld) {
    // Pointers to enterprises and formats taken earlier are no longer valid after this. No lock
    // guards the lists, so no other thread may be using them meanwhile.
    freeEnterprises(enterprise_list_head);
    enterprise_list_head = ld->head;
    // The lists have changed owner; without this the Loader's destructor would free the
    // configuration now in use.
    ld->head = nullptr;
    std::memcpy(EMScategories, ld->categories, sizeof EMScategories);
    gLeadingComments = ld->comments;
    renumber();
}

}  // namespace

// Carries a finished read from QZtrapconfReadFile to QZtrapconfInstall or QZtrapconfDiscard,
// either of which deletes it.
struct QZtrapconfRead {
    Loader ld;
};

// Leaves the configuration in place alone. The error text is copied into why because gError
// belongs to the reading thread, and another thread would see its own.
QZtrapconfRead* QZtrapconfReadFile(const char* path, std::string* why) {
    auto* r = new (std::nothrow) QZtrapconfRead;
    if (r == nullptr) {
        if (why) *why = "out of memory";
        return nullptr;
    }
    if (loadFile(path ? path : "", &r->ld) != 0) {
        if (why) *why = gError;
        delete r;
        return nullptr;
    }
    return r;
}

// Deletes read, which must not be used again. The alerts are dropped and not loaded anew, unlike
// in read_trapspec_file.
void QZtrapconfInstall(QZtrapconfRead* read) {
    if (read == nullptr) return;
    install(&read->ld);
    // The alerts were marked on the formats just freed.
    qztc::freeAlerts();
    delete read;
}

void QZtrapconfDiscard(QZtrapconfRead* read) { delete read; }

// Parses into a Loader that is thrown away, so the configuration in memory does not change. A null
// path means the current file, and the result is that of loadFile.
int QZtrapconfCheckFile(const char* path, char** errorText) {
    if (errorText) *errorText = gError;
    Loader ld;
    return loadFile(path ? path : gFile, &ld);
}

const char* QZtrapconfLastError() { return gError; }

int read_trapspec_file(char** errorText) {
    if (errorText) *errorText = gError;
    Loader ld;
    // On failure the old configuration and its alerts stay in use.
    if (int rc = loadFile(gFile, &ld)) return rc;
    install(&ld);
    // Comes after install, since loadAlerts looks up the formats of the alerts in the new lists.
    qztc::loadAlerts();
    return 0;
}

void free_enterprise_info(enterprise_info* e) {
    if (!e) return;
    // Cuts the enterprise off from those after it, which freeEnterprises would free as well. The
    // caller must already have taken e out of the list.
    e->next = nullptr;
    freeEnterprises(e);
}

void QZtrapconfFree() {
    freeEnterprises(enterprise_list_head);
    enterprise_list_head = nullptr;
    gLeadingComments.clear();
    qztc::freeAlerts();
}

// ---- the lock and writing ---------------------------------------------------------

struct TrapdConfLock {
    int fd;
    // The configuration file the lock was taken for, which write_trapspec_file compares with the
    // current one.
    std::string file;
};

TrapdConfLock* lockTrapdConfFile(char** errorText) {
    if (errorText) *errorText = gError;
    // The lock lies on a file of its own, because a write puts a new file in the place of the
    // configuration, and a lock on the old one would not hold for the new.
    std::string path = gFile + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        snprintf(gError, sizeof gError, "Cannot open the lock file %s: %s", path.c_str(),
                 strerror(errno));
        return nullptr;
    }
    // A lock of the open file, not of the process: a second lock taken in the
    // same process is refused too.
    struct flock fl{};
    // The other members stay zero: start and length 0 cover the whole file, and this kind of lock
    // requires l_pid to be 0.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Does not wait: a lock held elsewhere is reported at once.
    if (fcntl(fd, F_OFD_SETLK, &fl) < 0) {
        // Kept because close may change errno.
        int e = errno;
        close(fd);
        if (e == EAGAIN || e == EACCES)
            snprintf(gError, sizeof gError, "%s is being changed by another process",
                     gFile.c_str());
        else
            snprintf(gError, sizeof gError, "Cannot lock %s: %s", gFile.c_str(), strerror(e));
        return nullptr;
    }
    TrapdConfLock* lock = new (std::nothrow) TrapdConfLock{fd, gFile};
    if (!lock) {
        close(fd);
        snprintf(gError, sizeof gError, "out of memory");
    }
    return lock;
}

void unlockTrapdConfFile(TrapdConfLock* lock) {
    if (!lock) return;
    // Closing the descriptor gives up the lock. The lock file itself stays for the next use.
    close(lock->fd);
    delete lock;
}

namespace {

// The file's text for a configuration: what write_trapspec_file writes.
std::string fileText(enterprise_info* head, const char (*categories)[QZTC_CATEGORY_NAME],
                     const std::vector<std::string>& comments) {
    std::ostringstream out;
    // The default heading is used when there are no leading comments. Once read back, it is itself
    // the leading comments.
    if (comments.empty()) {
        out << "# Trap formats of the trap daemon trapd. Changed with trapdefadd and\n"
               "# trapdefdel; the daemon rereads the file when told of a change.\n";
    } else {
        for (const std::string& c : comments) out << c << "\n";
    }
    out << "VERSION 1\n";
    // Numbers without a name are left out, and the others keep theirs because each line carries
    // its number. strnlen bounds a name that fills its array without a null.
    for (int i = 0; i < QZTC_MAX_CATEGORIES; ++i)
        if (categories[i][0])
            out << "CATEGORY " << i << " \""
                << withoutQuotes(std::string(categories[i], strnlen(categories[i],
                                                                       QZTC_CATEGORY_NAME - 1))
                                     .c_str())
                << "\"\n";
    // Enterprises come before the formats and in list order, so that reading back restores their
    // names, their order and those that have no formats.
    for (enterprise_info* e = head; e; e = e->next)
        out << "ENTERPRISE \"" << withoutQuotes(e->name) << "\" {"
            << oid_to_string(e->oid, e->oid_len) << "}\n";
    for (enterprise_info* e = head; e; e = e->next) {
        for (trap_info* t = e->traps; t; t = t->next) {
            // Eight words in the order that Loader::format expects. A missing or blank source
            // becomes '-', since the reader wants a word of one character there.
            out << "\n"
                << oneWord(t->label) << " {" << oid_to_string(e->oid, e->oid_len) << "} "
                << t->generic << " " << t->specific << " " << t->category << " "
                << (t->source && t->source != ' ' ? t->source : '-') << " " << t->severity
                << " " << t->status_type;
            if (t->extra[0]) out << " " << oneLine(t->extra);
            out << "\n";
            if (t->node_count > 0) {
                out << "NODES";
                for (int i = 0; i < t->node_count; ++i) out << " " << oneWord(t->nodes[i]);
                out << "\n";
            }
            // Written even when empty, so that an empty format does not come back as a missing
            // one. The next three texts are left out when empty.
            if (t->format) out << "FORMAT " << oneLine(t->format) << "\n";
            if (t->command && *t->command) out << "COMMAND " << oneLine(t->command) << "\n";
            if (t->display && *t->display) out << "DISPLAY " << oneLine(t->display) << "\n";
            if (t->event_class && *t->event_class)
                out << "EVENT_CLASS " << oneLine(t->event_class) << "\n";
            if (t->slot_count > 0) {
                out << "BEGIN_SLOT_MAPPING\n";
                for (int i = 0; i < t->slot_count; ++i)
                    out << oneWord(t->slot_names[i]) << " " << oneLine(t->slot_values[i]) << "\n";
                out << "END_SLOT_MAPPING\n";
            }
            if (t->description) {
                out << "SDESC\n";
                // A description line that began with EDESC would end the block early.
                std::istringstream d(t->description);
                std::string dl;
                while (std::getline(d, dl)) {
                    // With the blank in front, the line no longer matches the reader's test for
                    // the end of the block. The blank stays in the text when it is read back.
                    if (dl.compare(0, 5, "EDESC") == 0) dl = " " + dl;
                    out << dl << "\n";
                }
                out << "EDESC\n";
            }
        }
    }

    return out.str();
}

bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// What a reader of the file must find again of every format written: a
// format lost to a comment or keyword, a slot mapping cut short or a field
// read otherwise makes the file a different configuration. The free texts
// (format, command, description, ...) are left out: the file keeps them on
// one line with leading blanks dropped, which changes no meaning.
const char* differs(const enterprise_info* mem, const enterprise_info* read) {
    // Walking both lists in step works because the file keeps the order of enterprises and
    // formats.
    for (; mem && read; mem = mem->next, read = read->next) {
        if (!sameOid(read, mem->oid, mem->oid_len)) return "an enterprise reads back differently";
        // The name in memory gets the same replacement as on writing, so a quotation mark that
        // became an apostrophe is no difference.
        if (!sameText(withoutQuotes(mem->name).c_str(), read->name))
            return "an enterprise name reads back differently";
        const trap_info* t = mem->traps;
        const trap_info* r = read->traps;
        for (; t && r; t = t->next, r = r->next) {
            // The label is compared as it is and not through oneWord: a label "a b" is written as
            // a_b and so makes the write fail. The counts reveal entries the reader dropped, such
            // as a slot name taken for a comment.
            if (std::strcmp(t->label, r->label) != 0 || t->generic != r->generic ||
                t->specific != r->specific || t->category != r->category ||
                t->severity != r->severity || t->status_type != r->status_type ||
                t->node_count != r->node_count || t->slot_count != r->slot_count ||
                (t->source && t->source != ' ' ? t->source : '-') != r->source)
                return "a trap format reads back differently";
            for (int i = 0; i < t->slot_count; ++i)
                if (!sameText(oneWord(t->slot_names[i]).c_str(), r->slot_names[i]))
                    return "a slot mapping reads back differently";
        }
        if (t || r) return "the trap formats of an enterprise read back differently";
    }
    return mem || read ? "the enterprises read back differently" : nullptr;
}

}  // namespace

// Returns 0 when the file is in place, -1 when it cannot be written or put in place, -2 when the
// lock does not hold for the current file, and -3 when the text written is refused or reads back
// differently. The lists in memory stay as they are in each case.
int write_trapspec_file(TrapdConfLock* lock) {
    if (!lock || lock->file != gFile) return -2;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Asks whether a lock held through another open file stands in the way; F_UNLCK means that
    // none does. A lock held through lock->fd itself does not show up here.
    if (fcntl(lock->fd, F_OFD_GETLK, &fl) < 0 || fl.l_type != F_UNLCK) return -2;

    std::string data = fileText(enterprise_list_head, EMScategories, gLeadingComments);
    QZwholeFile whole;
    if (!whole.begin(gFile, 0644)) {
        snprintf(gError, sizeof gError, "Cannot write beside %s: %s", gFile.c_str(),
                 strerror(errno));
        return -1;
    }
    if (!QZwriteFull(whole.fd(), data.data(), data.size())) {
        snprintf(gError, sizeof gError, "Cannot write %s: %s", whole.pending().c_str(), strerror(errno));
        return -1;
    }
    // The file goes into place only once trapd's own reader has taken it
    // and found in it what was meant: a refused line would leave trapd and
    // every trap tool without a configuration.
    Loader back;
    int rc = loadFile(whole.pending().c_str(), &back);
    if (rc == 0) {
        if (const char* why = differs(enterprise_list_head, back.head)) {
            snprintf(gError, sizeof gError, "%s", why);
            rc = -3;
        }
    } else {
        rc = -3;
    }
    if (rc == 0 && !whole.commit()) {
        snprintf(gError, sizeof gError, "Cannot put %s in place: %s", gFile.c_str(), strerror(errno));
        rc = -1;
    }
    return rc;
}

// ---- enterprises and formats ---------------------------------------------------------

enterprise_info* insert_enterprise(const ObjectID* oid, int len, const char* name) {
    if (!oid || len < 1 || len > QZE_MAX_OID) return nullptr;
    enterprise_info** tail = &enterprise_list_head;
    for (; *tail; tail = &(*tail)->next) {
        // A known identifier gives the existing record, renamed if a name is passed, so pointers
        // to it stay valid and no second one is made.
        if (sameOid(*tail, oid, len)) {
            if (name) {
                // Copied before the old name is freed, so the old name survives when memory runs
                // out.
                char* n = dupText(name);
                if (!n) return nullptr;
                free((*tail)->name);
                (*tail)->name = n;
            }
            return *tail;
        }
    }
    enterprise_info* e = static_cast<enterprise_info*>(calloc(1, sizeof *e));
    if (!e) return nullptr;
    std::memcpy(e->oid, oid, sizeof(ObjectID) * size_t(len));
    e->oid_len = len;
    e->name = dupText(name ? name : oid_to_string(oid, len));
    // The record is linked into the list only once complete, so here it can simply be freed.
    if (!e->name) {
        free(e);
        return nullptr;
    }
    *tail = e;
    return e;
}

// place, when given, gets the same result, null included.
enterprise_info* find_enterprise(const ObjectID* oid, int len, enterprise_info** place) {
    enterprise_info* found = nullptr;
    if (oid && len > 0)
        for (enterprise_info* e = enterprise_list_head; e && !found; e = e->next)
            if (sameOid(e, oid, len)) found = e;
    if (place) *place = found;
    return found;
}

// The text lies in one buffer per thread, which the next call on that thread overwrites, so it has
// to be used or copied before. A null or empty identifier gives an empty text.
char* oid_to_string(const ObjectID* oid, int len) {
    // A 32-bit number takes up to 10 digits and a dot, hence 11 characters each, and one more for
    // the final null.
    static thread_local char buf[QZE_MAX_OID * 11 + 1];
    buf[0] = 0;
    size_t used = 0;
    for (int i = 0; oid && i < len && i < QZE_MAX_OID; ++i)
        used += size_t(snprintf(buf + used, sizeof buf - used, i ? ".%u" : "%u", oid[i]));
    return buf;
}

// Nothing here keeps labels unique; the first one in list order is found.
trap_info* nameToExactTrap(const char* label) {
    if (!label) return nullptr;
    for (enterprise_info* e = enterprise_list_head; e; e = e->next)
        for (trap_info* t = e->traps; t; t = t->next)
            if (std::strcmp(t->label, label) == 0) return t;
    return nullptr;
}

int nameToTrapAndEnterprise(const char* label, trap_info** trap, enterprise_info** enterprise) {
    trap_info* t = nameToExactTrap(label);
    if (trap) *trap = t;
    if (enterprise) *enterprise = t ? t->enterprise : nullptr;
    return t ? 0 : -1;
}

// Looks in this enterprise alone, not in those above it as lookup does for received traps. The
// specific number is compared only for generic 6.
trap_info* findExactTrapRecord(enterprise_info* enterprise, int generic, uint32_t specific,
                               int /*flags*/) {
    if (!enterprise) return nullptr;
    for (trap_info* t = enterprise->traps; t; t = t->next)
        if (t->generic == generic && (generic != 6 || t->specific == specific)) return t;
    return nullptr;
}

namespace {
// Takes null and returns -1 for it, so the delete functions can pass on the result of a search
// directly.
int unlinkTrap(trap_info* victim) {
    if (!victim) return -1;
    // tt points at the link that leads to the format, so the first one in the list needs no case
    // of its own.
    for (trap_info** tt = &victim->enterprise->traps; *tt; tt = &(*tt)->next) {
        if (*tt == victim) {
            *tt = victim->next;
            freeTrap(victim);
            renumber();
            return 0;
        }
    }
    return -1;
}
}  // namespace

int delete_trap_record(enterprise_info* enterprise, int generic, uint32_t specific) {
    return unlinkTrap(findExactTrapRecord(enterprise, generic, specific, 0));
}

int deleteTrapRecord(const char* label) { return unlinkTrap(nameToExactTrap(label)); }

// Appends a format made of copies, so the caller keeps its own texts and lists. It looks for no
// format with the same label or numbers and does not apply QZtrapconfRefusal; both are for the
// caller to do first.
trap_info* insertMallocTrapRecord(enterprise_info* enterprise, const char* label, int generic,
                                  uint32_t specific, char** nodes, int nodeCount, int category,
                                  char source, const char* format, const char* command,
                                  const char* display, const char* description, int severity,
                                  int statusType, int reserved, const char* eventClass,
                                  int slotCount, char** slotNames, char** slotValues) {
    if (!enterprise || !label || !*label) return nullptr;
    trap_info* t = static_cast<trap_info*>(calloc(1, sizeof *t));
    if (!t) return nullptr;
    t->enterprise = enterprise;
    snprintf(t->label, sizeof t->label, "%.*s", QZTC_MAX_LABEL - 1, label);
    t->generic = generic;
    // Other generic numbers are matched without the specific one, so it is stored as 0 for them.
    t->specific = generic == 6 ? specific : 0;
    t->category = category;
    t->source = source;
    t->severity = severity;
    t->status_type = statusType;
    t->reserved = reserved;
    if (nodeCount > 0 && nodes) {
        t->nodes = dupList(nodes, nodeCount);
        // The count follows the array, so a loop over node_count does not run on a missing list.
        t->node_count = t->nodes ? nodeCount : 0;
    }
    t->format = dupText(format);
    t->command = dupText(command);
    t->display = dupText(display);
    t->description = dupText(description);
    t->event_class = dupText(eventClass);
    if (slotCount > 0 && slotNames && slotValues) {
        t->slot_names = dupList(slotNames, slotCount);
        t->slot_values = dupList(slotValues, slotCount);
        t->slot_count = t->slot_names && t->slot_values ? slotCount : 0;
    }
    trap_info** tt = &enterprise->traps;
    while (*tt) tt = &(*tt)->next;
    *tt = t;
    renumber();
    return t;
}

// Returns 0, or -1 with the entries so far still usable. The list must be null or come from
// malloc, since realloc grows it, and allocated must not be more than its real room.
int trpFmtAddSourceToList(char*** list, int* allocated, int* count, const char* node) {
    if (!list || !allocated || !count || !node) return -1;
    if (*count >= *allocated) {
        // The room goes from 8 to 16, 32 and so on, so not each added node needs a realloc.
        int want = *allocated > 0 ? *allocated * 2 : 8;
        char** grown = static_cast<char**>(realloc(*list, sizeof(char*) * size_t(want)));
        if (!grown) return -1;
        *list = grown;
        *allocated = want;
    }
    char* copy = dupText(node);
    if (!copy) return -1;
    (*list)[(*count)++] = copy;
    return 0;
}
