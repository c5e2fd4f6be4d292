// The layer-2 table: which system object ids, at which addresses, name
// layer-2 devices.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "topo_print.h"

namespace {

L2OidEntry* table = nullptr;
// Points at the link the next entry goes into, so the list keeps the order of the configuration
// lines, which decides which match is found first.
L2OidEntry** tail = &table;
bool loaded = false;

// Copies the field [from, to) into out (size bytes), cut to fit.
void field(const char* from, const char* to, char* out, size_t size) {
    size_t n = static_cast<size_t>(to - from);
    if (n >= size) n = size - 1;
    memcpy(out, from, n);
    out[n] = '\0';
}

void invalid(const char* line) {
    fprintf(stderr, "Invalid entry in L2 OIDs configuration file; wrong number of fields:\n   %s\n", line);
}

// An entry has six fields between five bars; the third, fourth and fifth are used. Blank lines and
// those starting with # are skipped. The line is cut at its newline in place.
void parseLine(char* line) {
    line[strcspn(line, "\r\n")] = '\0';
    const char* p = line + strspn(line, " \t");
    if (*p == '#' || *p == '\0') return;
    int bars = 0;
    for (const char* c = line; *c; ++c)
        if (*c == '|') ++bars;
    if (bars != 5) {
        invalid(line);
        return;
    }
    const char* starts[6];
    const char* ends[6];
    const char* c = line;
    for (int i = 0; i < 6; ++i) {
        starts[i] = c;
        while (*c != '\0' && *c != '|') ++c;
        ends[i] = c;
        if (*c == '|') ++c;
    }
    // Zeroed memory leaves the next link null, so the list is properly ended as soon as the entry
    // is hooked in.
    auto* e = static_cast<L2OidEntry*>(calloc(1, sizeof(L2OidEntry)));
    if (e == nullptr) {
        fprintf(stderr, "Unable to allocate memory; exiting.\n");
        exit(1);
    }
    field(starts[2], ends[2], e->oid, sizeof e->oid);
    field(starts[3], ends[3], e->pattern, sizeof e->pattern);
    // Exactly one capital N means no; any other content, including an empty field, counts as layer
    // 2.
    e->isLayer2 = (ends[4] - starts[4] == 1 && *starts[4] == 'N') ? 0 : 1;
    *tail = e;
    tail = &e->next;
}

}  // namespace

void loadL2OidTable(void) {
    if (loaded) return;
    // Set before the file is opened, so a missing file is reported once and not tried again for
    // each node.
    loaded = true;
    FILE* f = fopen(TOPO_L2_OIDS_FILE, "r");
    if (f == nullptr) {
        fprintf(stderr, "Cannot open KSL2 OID configuration file %s\n", TOPO_L2_OIDS_FILE);
        return;
    }
    char line[256];
    while (fgets(line, sizeof line, f) != nullptr) {
        size_t len = strlen(line);
        // A full buffer without a newline means that fgets stopped in the middle of a line.
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            // Longer than a line may be: the whole line is refused, never
            // read in pieces.
            int ch;
            while ((ch = fgetc(f)) != EOF && ch != '\n') {
            }
            invalid(line);
            continue;
        }
        parseLine(line);
    }
    fclose(f);
}

int matchAddressPattern(const char* address, const char* pattern) {
    if (address == nullptr || pattern == nullptr) return 0;
    if (strcmp(pattern, "*") == 0) return 1;
    size_t plen = strlen(pattern);
    // What stands before the first wildcard is compared, and anything after it is ignored: 10.1.*
    // becomes the prefix 10.1. and matches 10.1.2.3.
    size_t cut = strcspn(pattern, "?*");
    if (cut < 15 && cut < plen) plen = cut;
    size_t alen = strlen(address);
    size_t n = plen < alen ? plen : alen;
    return strncmp(address, pattern, n) == 0 ? 1 : 0;
}

L2OidEntry* findL2OidEntry(const char* oid, const char* address) {
    if (oid == nullptr) oid = "";
    for (L2OidEntry* e = table; e != nullptr; e = e->next) {
        if (!matchAddressPattern(address, e->pattern)) continue;
        // Ids in the table start with a dot while the caller's have none, so .1.3.6 matches 1.3.6.
        // The first fitting entry wins, so a line with * as its id hides later lines for the same
        // addresses.
        if (strcmp(e->oid, "*") == 0 || (e->oid[0] == '.' && strcmp(e->oid + 1, oid) == 0)) return e;
    }
    return nullptr;
}
