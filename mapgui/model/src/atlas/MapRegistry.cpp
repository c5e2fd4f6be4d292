// The map registry: one object of the shared object database that tells which
// host each map belongs to, so that two stations never work on two different
// maps of one name. Also the program's small error-text helpers.
#include "model/MapRegistry.h"

#include <errno.h>
#include <malloc.h>
#include <netdb.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "qzhost.h"
#include "qzlookup.h"
#include "qztl.h"
#include "qzwdb.h"

namespace {

// Keeps the registry as text entries of the form "map host" in a list field and answers questions
// about them. Callers fetch the list with getMapdbList, pass that value with its object and field
// ids to the check, find, add, remove or set functions, and the changing ones edit the value in
// memory before storing the whole list through writeValue. Every reader of an entry goes through
// splitEntry, and the station's own entry is built by mapdbEntry. Host names are compared as text
// first and by address only when the texts differ.
constexpr const char* kRegistryName = "mapdb";
constexpr const char* kListField = "mapdbList";
constexpr const char* kStampField = "mapdbTimeStamp";
// Entries are read back into 256-byte buffers: a longer part is no entry.
constexpr size_t kPartMax = 255;

// A separate flag is needed because 0 is itself a possible stamp, the one returned when nothing
// can be read.
bool haveStamp = false;
long cachedStamp = 0;

// The two words of an entry, or false when it has not two words that fit.
bool splitEntry(const char* entry, std::string* map, std::string* host) {
    // The outputs are written only when both words were found, so a caller's strings stay
    // untouched on failure. Either output may be null. Text after the second word is ignored:
    // "alpha box1 old" gives "alpha" and "box1".
    if (!entry) return false;
    const char* p = entry;
    std::string words[2];
    for (auto& w : words) {
        while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n') ++p;
        // An empty word means the text ended early, as with "alpha" alone. A word of 255
        // characters passes, one of 256 rejects the whole entry.
        if (p == start || static_cast<size_t>(p - start) > kPartMax) return false;
        w.assign(start, p);
    }
    if (map) *map = words[0];
    if (host) *host = words[1];
    return true;
}

// The canonical name of a host when it resolves, else the name itself.
std::string canonical(const std::string& name) {
    if (struct hostent* h = gethostbyname_new(name.c_str()))
        if (h->h_name) return h->h_name;
    return name;
}

// The first address a host resolves to, or empty when it does not resolve.
std::string firstAddress(const std::string& name) {
    struct hostent* h = gethostbyname_new(name.c_str());
    if (!h || !h->h_addr_list || !h->h_addr_list[0]) return {};
    return std::string(h->h_addr_list[0], static_cast<size_t>(h->h_length));
}

// 1 same host, 0 different, -1 when either name does not resolve.
int sameHost(const std::string& a, const std::string& b) {
    // Equal names count as the same host even when they do not resolve.
    if (a == b) return 1;
    std::string x = firstAddress(a);
    std::string y = firstAddress(b);
    if (x.empty() || y.empty()) return -1;
    return x == y ? 1 : 0;
}

// This station's host as new entries carry it; false when the local host name
// cannot be read.
bool stationHost(std::string* out) {
    // Outside QZDefMode a non-empty default server name takes precedence. A null or empty one
    // falls through to the local host name.
    if (!QZDefMode()) {
        if (char* server = QZDefaultServerName()) {
            std::string s = server;
            free(server);
            if (!s.empty()) {
                *out = canonical(s);
                return true;
            }
        }
    }
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero fill still terminates a name that was
    // cut off.
    if (gethostname(name, sizeof name - 1) != 0) {
        printSystemError("Error getting hostname");
        return false;
    }
    *out = canonical(name);
    return true;
}

char* dupString(const std::string& s) {
    return strdup(s.c_str());
}

// Null stands for both a missing value and one that is not a list, so callers need a single test.
QZwListFieldValue* listOf(QZwFieldValue* value) {
    if (!value || !value->is_list) return nullptr;
    return value->un.list_val;
}

// A value handed out by the library is one block that carries its own list and
// texts; only what lies outside that block is a block of its own to release.
void releaseInner(QZwFieldValue* value, void* p) {
    const char* begin = reinterpret_cast<const char*>(value);
    // The range test relies on value being the start of a heap block. Texts and arrays put in by
    // the functions below lie outside it and are freed here; pointers into the block are left for
    // the release of the value itself.
    const char* end = begin + malloc_usable_size(value);
    const char* q = static_cast<const char*>(p);
    if (p && !(q >= begin && q < end)) free(p);
}

// Returns 0 for success and 1 for failure, which the changing functions pass straight on as their
// own result.
int writeValue(QZwObjectId objectId, QZwFieldId fieldId, QZwFieldValue* value) {
    if (QZwDbSetFieldValue(objectId, fieldId, value) < 0) {
        printMapError("Error setting field value");
        return 1;
    }
    return 0;
}

}  // namespace

// The bits combine, so a caller can tell a missing object from a missing field; 0 means both
// exist. The ids are handed out even on failure, with 0 for the one not found.
int getMapdbIds(QZwObjectId* objectId, QZwFieldId* fieldId) {
    int bits = 0;
    QZwObjectId o = QZwDbSelectionNameToObjectId(kRegistryName);
    QZwFieldId f = QZwDbFieldNameToFieldId(kListField);
    if (!o) bits |= mapdbNoObject;
    if (!f) bits |= mapdbNoField;
    if (objectId) *objectId = o;
    if (fieldId) *fieldId = f;
    return bits;
}

// The field id is looked up first, so no object is created when the stamp field is unknown. The
// new object gets a time stamp but no list; the first mapdbAddMap writes that.
QZwObjectId createMapdbObject() {
    QZwFieldId stamp = QZwDbFieldNameToFieldId(kStampField);
    if (!stamp) return 0;
    QZwObjectId id = QZwDbCreateObjectBySelectionName(kRegistryName);
    if (!id) return 0;
    if (QZwDbSetFieldIntegerValue(id, stamp, static_cast<int>(time(nullptr))) < 0) return 0;
    return id;
}

// Null covers a missing object, a missing field and a value that is not a list. Otherwise the
// value stays allocated for the caller to release.
QZwFieldValue* getMapdbList() {
    QZwObjectId o = 0;
    QZwFieldId f = 0;
    if (getMapdbIds(&o, &f) != 0) return nullptr;
    QZwFieldValue* v = QZwDbGetFieldValue(o, f);
    if (v && !v->is_list) {
        QZwDbFreeFieldValue(v);
        return nullptr;
    }
    return v;
}

// The host buffer, if given, must hold 256 bytes. The returned text is the caller's to free. A
// null map name yields an entry with the host alone, which splitEntry rejects.
char* mapdbEntry(const char* mapName, char* host) {
    std::string h;
    if (!stationHost(&h)) return nullptr;
    if (host) snprintf(host, 256, "%s", h.c_str());
    std::string entry = std::string(mapName ? mapName : "") + " " + h;
    return dupString(entry);
}

// Returns 1 when this station may use the map and 0 when it may not. An unregistered map is
// allowed, while an unreadable station name or a registered host that cannot be resolved refuses
// it.
int mapdbCheckHost(const char* mapName, QZwFieldValue* value, QZwObjectId, QZwFieldId) {
    char hostBuf[256];
    char* entry = mapdbEntry(mapName, hostBuf);
    if (!entry) return 0;
    free(entry);
    QZwListFieldValue* list = listOf(value);
    if (!list || !mapName) return 1;
    std::string here = hostBuf;
    int answer = 1;
    for (int i = 0; i < list->count; ++i) {
        std::string map, host;
        if (!splitEntry(list->list[i].un.string_val, &map, &host) || map != mapName) continue;
        // An entry naming this station does not settle the matter, since a later one may name
        // another host. With "alpha box1" and "alpha box2", box1 skips the first and is refused by
        // the second if the addresses differ.
        if (host == here) continue;
        int same = sameHost(host, here);
        answer = same == 1 ? 1 : 0;
        break;
    }
    return answer;
}

// Stricter than mapdbCheckHost: no list or no entry gives 0. The first entry for the map decides
// alone, and a host that does not resolve counts as not here.
int mapdbIsRegisteredHere(const char* mapName, QZwFieldValue* value) {
    QZwListFieldValue* list = listOf(value);
    if (!list || !mapName) return 0;
    std::string here;
    if (!stationHost(&here)) return 0;
    for (int i = 0; i < list->count; ++i) {
        std::string map, host;
        if (!splitEntry(list->list[i].un.string_val, &map, &host) || map != mapName) continue;
        return sameHost(host, here) == 1 ? 1 : 0;
    }
    return 0;
}

// The first matching entry wins; the returned copy is the caller's to free.
char* mapdbFindHost(const char* mapName, QZwFieldValue* value) {
    QZwListFieldValue* list = listOf(value);
    if (!list || !mapName) return nullptr;
    for (int i = 0; i < list->count; ++i) {
        std::string map, host;
        if (splitEntry(list->list[i].un.string_val, &map, &host) && map == mapName) return dupString(host);
    }
    return nullptr;
}

int mapdbAddMap(const char* mapName, QZwFieldValue* value, QZwObjectId objectId, QZwFieldId fieldId) {
    char hostBuf[256];
    char* entry = mapdbEntry(mapName, hostBuf);
    if (!entry) return 1;
    // A name the registry could not read back would register nothing.
    if (!splitEntry(entry, nullptr, nullptr) || strchr(mapName, ' ')) {
        free(entry);
        return 1;
    }
    if (QZwListFieldValue* list = listOf(value)) {
        for (int i = 0; i < list->count; ++i) {
            const char* e = list->list[i].un.string_val;
            // Adding the same map for the same host again succeeds without writing.
            if (e && strcmp(e, entry) == 0) {
                free(entry);
                return 0;
            }
        }
        auto* grown = static_cast<QZwListFieldEntry*>(
            calloc(static_cast<size_t>(list->count + 1), sizeof(QZwListFieldEntry)));
        if (!grown) {
            free(entry);
            printSystemError("Cannot allocate memory");
            return 1;
        }
        // Only the pointers are copied; the texts stay where they are and must not be released
        // along with the old array.
        if (list->count > 0) memcpy(grown, list->list, sizeof(QZwListFieldEntry) * static_cast<size_t>(list->count));
        releaseInner(value, list->list);
        list->list = grown;
        list->list[list->count].un.string_val = entry;   // the value owns it now
        ++list->count;
        return writeValue(objectId, fieldId, value);
    }
    // With no list to extend, a one-entry value is built on the stack and stored. The caller's
    // value is not changed, and the entry is freed only after the write that reads it.
    QZwListFieldEntry one = {};
    one.un.string_val = entry;
    QZwListFieldValue items = {1, &one};
    QZwFieldValue fresh = {};
    fresh.is_list = 1;
    fresh.field_type = qzwStringField;
    fresh.un.list_val = &items;
    int result = writeValue(objectId, fieldId, &fresh);
    free(entry);
    return result;
}

// Without allHosts only the exact text of this station's entry is dropped, so the same map under
// another spelling of the host stays. Returns 0 when there is no list or map name, but 1 when no
// entry matched.
int mapdbRemoveMap(const char* mapName, QZwFieldValue* value, QZwObjectId objectId, QZwFieldId fieldId,
                   int allHosts) {
    char hostBuf[256];
    char* entry = mapdbEntry(mapName, hostBuf);
    if (!entry) return 1;
    QZwListFieldValue* list = listOf(value);
    if (!list || !mapName) {
        free(entry);
        return 0;
    }
    // Sized for the case that everything is kept, and at least one element, because calloc of zero
    // elements may return null and look like a failure.
    auto* kept = static_cast<QZwListFieldEntry*>(
        calloc(static_cast<size_t>(list->count > 0 ? list->count : 1), sizeof(QZwListFieldEntry)));
    if (!kept) {
        free(entry);
        printSystemError("Cannot allocate memory");
        return 1;
    }
    int n = 0;
    std::vector<char*> dropped;
    for (int i = 0; i < list->count; ++i) {
        char* e = list->list[i].un.string_val;
        bool drop;
        if (allHosts) {
            std::string map;
            drop = splitEntry(e, &map, nullptr) && map == mapName;
        } else {
            drop = e && strcmp(e, entry) == 0;
        }
        if (drop)
            dropped.push_back(e);
        else
            kept[n++] = list->list[i];
    }
    free(entry);
    if (dropped.empty()) {
        free(kept);
        return 1;
    }
    // Dropped texts and the old array are released only once a match is certain; until then the
    // value is unchanged.
    for (char* e : dropped) releaseInner(value, e);
    releaseInner(value, list->list);
    list->list = kept;
    list->count = n;
    return writeValue(objectId, fieldId, value);
}

// A null mapName moves every readable entry to newHost. Entries that cannot be split are left as
// they are, and the list is written even when none matched.
int mapdbSetHost(const char* newHost, const char* mapName, QZwFieldValue* value, QZwObjectId objectId,
                 QZwFieldId fieldId) {
    QZwListFieldValue* list = listOf(value);
    if (!list || !newHost) return 1;
    for (int i = 0; i < list->count; ++i) {
        std::string map;
        if (!splitEntry(list->list[i].un.string_val, &map, nullptr)) continue;
        if (mapName && map != mapName) continue;
        char* replaced = dupString(map + " " + newHost);
        if (!replaced) {
            printSystemError("Cannot allocate memory");
            return 1;
        }
        // The old text goes only after its replacement exists, so a failed allocation never leaves
        // an entry dangling.
        releaseInner(value, list->list[i].un.string_val);
        list->list[i].un.string_val = replaced;
    }
    return writeValue(objectId, fieldId, value);
}

char* mapdbEntryMapName(const char* entry) {
    std::string map;
    return splitEntry(entry, &map, nullptr) ? dupString(map) : nullptr;
}

char* mapdbEntryHost(const char* entry) {
    std::string host;
    return splitEntry(entry, nullptr, &host) ? dupString(host) : nullptr;
}

// An objectId of 0 means look up the registry object by name. A result of 0 means no readable
// integer stamp.
long readMapdbTimeStamp(QZwObjectId objectId) {
    QZwFieldId stamp = QZwDbFieldNameToFieldId(kStampField);
    if (!stamp) return 0;
    if (!objectId) objectId = QZwDbSelectionNameToObjectId(kRegistryName);
    if (!objectId) return 0;
    QZwFieldValue* v = QZwDbGetFieldValue(objectId, stamp);
    if (!v) return 0;
    long result = (!v->is_list && v->field_type == qzwIntField) ? v->un.int_val : 0;
    QZwDbFreeFieldValue(v);
    return result;
}

// Reads the database once per process, and even a failed read, giving 0, is remembered. Use
// readMapdbTimeStamp to see a later change.
long getMapdbTimeStamp() {
    if (!haveStamp) {
        cachedStamp = readMapdbTimeStamp(0);
        haveStamp = true;
    }
    return cachedStamp;
}

// The plain local name is used, not the canonical one: host "box1" gives "default_box1". Both
// paths return a heap copy for the caller to free.
char* defaultMapNameForHost() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return strdup(defaultMapName());
    return dupString(std::string("default_") + name);
}

void printError(const char* text) {
    if (!text) text = "";
    QZuLogS(80, 4, "qzw", 5, 0, "%s", text);
    fprintf(stderr, "%s\n", text);
}

void printSystemError(const char* text) {
    // Saved before anything else, since later library calls may overwrite errno.
    int err = errno;
    if (!text) text = "";
    char buf[1024];
    const char* why = (err > 0) ? strerror(err) : nullptr;
    // The reason is added only when the system knows the number: 2 gives "text: System Error
    // Number 2 - No such file or directory", while 0 gives the number alone.
    if (why && strncmp(why, "Unknown error", 13) != 0)
        snprintf(buf, sizeof buf, "%s: System Error Number %d - %s", text, err, why);
    else
        snprintf(buf, sizeof buf, "%s: System Error Number %d", text, err);
    printError(buf);
}

// Returns the library's error number, or 0 when it reports none and only the text is printed.
int printMapError(const char* text) {
    if (!text) text = "";
    int err = QZwError();
    if (err) {
        char buf[1024];
        const char* why = QZwErrorMsg(err);
        snprintf(buf, sizeof buf, "%s: QZw Error Number %d - %s", text, err, why ? why : "");
        printError(buf);
    } else {
        printError(text);
    }
    return err;
}
