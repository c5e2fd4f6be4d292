// The interface-type table "if_to_sym": interface, segment and network
// symbol types and the segment style by SNMP interface type.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzlinereader.h"
#include "qzstr.h"
#include "qzwcat.h"
#include "topo_symtypes.h"

namespace {

// Ascending by iftype without duplicates: insertIfToSymEntry keeps that order and findIfToSym
// relies on it to stop early. The default line is held apart in defaultEntry, because its iftype
// is 0 while the listed types are positive.
IfToSymEntry* sorted = nullptr;
IfToSymEntry* defaultEntry = nullptr;
// Set before the first read, so a file that fails to open is not tried again until resetIfToSym
// clears this.
bool loaded = false;

constexpr int kFields = 8;

// The match is exact and case-sensitive; a missing or unknown name gives 0. The values lie within
// the 0x70 mask that segSymbolType applies to a segment's flags, so "STAR" gives 0x20, the star
// case there.
int styleOf(const char* field) {
    if (field == nullptr) return 0;
    struct {
        const char* name;
        int style;
    } const styles[] = {{"BUS", 0x10}, {"STAR", 0x20}, {"TOKEN", 0x30}, {"FDDI", 0x40}, {"SERIAL", 0x50}};
    for (const auto& s : styles)
        if (strcmp(field, s.name) == 0) return s.style;
    return 0;
}

bool present(const char* f) {
    return f != nullptr && f[0] != '\0';
}

// The joined symbol of two fields, or null when either is missing. False
// when memory ran out.
bool joinPair(const char* cls, const char* type, char** out) {
    *out = nullptr;
    // A missing half is not a failure: the symbol stays null and the caller keeps its entry.
    if (!present(cls) || !present(type)) return true;
    *out = joinSymbolType(cls, type);
    return *out != nullptr;
}

}  // namespace

char* joinSymbolType(const char* cls, const char* type) {
    if (cls == nullptr || type == nullptr) return nullptr;
    // The 2 covers the colon and the terminator: "Network" and "Bus" take 7 + 3 + 2 = 12 bytes,
    // which the caller must free.
    size_t len = strlen(cls) + strlen(type) + 2;
    char* text = static_cast<char*>(malloc(len));
    if (text != nullptr) snprintf(text, len, "%s:%s", cls, type);
    return text;
}

// Accepts a single asterisk with optional spaces around it: " * " gives 1, "*6" gives 0.
int isDefaultField(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    if (*text != '*') return 0;
    ++text;
    while (*text == ' ') ++text;
    return *text == '\0' ? 1 : 0;
}

void freeIfToSymEntry(IfToSymEntry* entry) {
    if (entry == nullptr) return;
    free(entry->ifSymbol);
    free(entry->segSymbol);
    free(entry->netSymbol);
    free(entry);
}

IfToSymEntry* makeIfToSymEntry(int nfields, char** fields) {
    auto field = [&](int i) -> const char* { return i < nfields ? fields[i] : nullptr; };
    auto* e = static_cast<IfToSymEntry*>(calloc(1, sizeof(IfToSymEntry)));
    if (e == nullptr) return nullptr;
    e->iftype = isDefaultField(field(0)) ? 0 : atoi(field(0) ? field(0) : "0");
    e->segStyle = styleOf(field(1));
    // calloc left all three pointers null, so the entry can be released whichever join fails.
    if (!joinPair(field(2), field(3), &e->ifSymbol) || !joinPair(field(4), field(5), &e->segSymbol) ||
        !joinPair(field(6), field(7), &e->netSymbol)) {
        freeIfToSymEntry(e);
        return nullptr;
    }
    return e;
}

// Takes ownership: a duplicate is freed here, so the caller must not touch the entry afterwards.
// With 6 and 23 listed, 9 stops at the link to 23 and goes in before it.
void insertIfToSymEntry(IfToSymEntry* entry) {
    IfToSymEntry** at = &sorted;
    while (*at != nullptr && (*at)->iftype < entry->iftype) at = &(*at)->next;
    if (*at != nullptr && (*at)->iftype == entry->iftype) {
        freeIfToSymEntry(entry);  // the first line for a type wins
        return;
    }
    entry->next = *at;
    *at = entry;
}

void parseIfToSym(FILE* file) {
    char buf[QZ_LINE_BUFSIZE];
    char* line;
    while ((line = getLine(file, buf, nullptr)) != nullptr) {
        char* fields[kFields] = {};
        int n = 0;
        for (char* tok = _QZstrtok(line, ":", 0); tok != nullptr && n < kFields; tok = _QZstrtok(nullptr, ":", 0))
            fields[n++] = tok;
        if (n == 0 || fields[0] == nullptr) continue;
        bool isDefault = isDefaultField(fields[0]) != 0;
        // atoi gives 0 for text that is no number, so such a line is dropped instead of being
        // stored under the default entry's 0.
        if (!isDefault && atoi(fields[0]) <= 0) continue;
        if (isDefault && defaultEntry != nullptr) continue;
        IfToSymEntry* e = makeIfToSymEntry(n, fields);
        if (e == nullptr) continue;
        if (isDefault)
            defaultEntry = e;
        else
            insertIfToSymEntry(e);
    }
    // A file without a default line still gets one: bus style and a bus segment symbol. Its
    // interface and network symbols stay null, which leaves those to the rules of ifSymbolType and
    // netSymbolType. The text is duplicated because freeIfToSymEntry frees it.
    if (defaultEntry == nullptr) {
        auto* e = static_cast<IfToSymEntry*>(calloc(1, sizeof(IfToSymEntry)));
        if (e == nullptr) return;
        e->segStyle = 0x10;
        e->segSymbol = strdup(_qzwstringMsg(1, 84, "Network:Bus"));
        if (e->segSymbol == nullptr) {
            free(e);
            return;
        }
        defaultEntry = e;
    }
}

void loadIfToSym(void) {
    char path[TOPO_SYM_PATH_MAX];
    ifToSymPath(path);
    if (path[0] == '\0') return;
    FILE* f = fopen(path, "r");
    if (f == nullptr) return;
    parseIfToSym(f);
    fclose(f);
}

IfToSymEntry* findIfToSym(int iftype) {
    if (!loaded) {
        loaded = true;
        loadIfToSym();
    }
    // With 6 and 23 listed, a search for 9 passes 6, stops at 23 and falls to the default entry.
    for (IfToSymEntry* e = sorted; e != nullptr && e->iftype <= iftype; e = e->next)
        if (e->iftype == iftype) return e;
    return defaultEntry;
}

int ifTypeSegStyle(int iftype, int* style) {
    if (style == nullptr) return 0;
    IfToSymEntry* e = findIfToSym(iftype);
    *style = e != nullptr ? e->segStyle : 0;
    return e != nullptr;
}

namespace {
// A result of 1 means an entry was found, yet the text may still be null when its line lacked
// those fields. The text belongs to the table and must not be freed by the caller.
int symbolOf(int iftype, const char** text, char* IfToSymEntry::*member) {
    if (text == nullptr) return 0;
    IfToSymEntry* e = findIfToSym(iftype);
    *text = e != nullptr ? e->*member : nullptr;
    return e != nullptr;
}
}  // namespace

int ifTypeIfSymbol(int iftype, const char** text) {
    return symbolOf(iftype, text, &IfToSymEntry::ifSymbol);
}

int ifTypeSegSymbol(int iftype, const char** text) {
    return symbolOf(iftype, text, &IfToSymEntry::segSymbol);
}

int ifTypeNetSymbol(int iftype, const char** text) {
    return symbolOf(iftype, text, &IfToSymEntry::netSymbol);
}

// Leaves defaultEntry and loaded alone, so later lookups get the default entry until resetIfToSym
// allows a new read.
void freeIfToSymTable(void) {
    while (sorted != nullptr) {
        IfToSymEntry* next = sorted->next;
        freeIfToSymEntry(sorted);
        sorted = next;
    }
}

void resetIfToSym(void) {
    freeIfToSymTable();
    freeIfToSymEntry(defaultEntry);
    defaultEntry = nullptr;
    loaded = false;
}
