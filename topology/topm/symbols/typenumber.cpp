// The type-number table "xkq_to_qzw": symbol types by obj_xkqtype.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzlinereader.h"
#include "qzlookup.h"
#include "topo_symtypes.h"

namespace {

struct TypeNumberEntry {
    TypeNumberEntry* next;
    uint32_t number;
    char* text;
};

// Newest entry first, so when a number occurs twice in the file, the later line wins.
TypeNumberEntry* table = nullptr;
// Set only after a complete read; an empty table with this set is a valid result and is not read
// again.
bool tableRead = false;

void dropTable() {
    while (table != nullptr) {
        TypeNumberEntry* next = table->next;
        free(table->text);
        free(table);
        table = next;
    }
}

}  // namespace

FILE* openTypeNumberFile(const char* fileName) {
    if (fileName == nullptr) fileName = "xkq_to_qzw";
    FILE* f = fopen(fileName, "r");
    // An absolute name gets no second try under the configuration directory; the result may be
    // null.
    if (f != nullptr || fileName[0] == '/') return f;
    char path[TOPO_SYM_PATH_MAX];
    int n = snprintf(path, sizeof path, "%s/%s/%s", _QZconfDirName(), symbolLanguage(), fileName);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return nullptr;
    return fopen(path, "r");
}

// Splits the line in place, so text points into the caller's buffer and must be copied before that
// is reused. "0x10 Network:Bus" gives 16 and "Network:Bus", since base 0 lets the prefix choose
// the radix. A line without white space is refused.
int parseTypeNumberLine(char* line, uint32_t* number, char** text) {
    if (line == nullptr || number == nullptr || text == nullptr) return -1;
    char* cut = line;
    while (*cut != '\0' && !isspace(static_cast<unsigned char>(*cut))) ++cut;
    if (*cut == '\0') return -1;
    *cut++ = '\0';
    while (*cut != '\0' && isspace(static_cast<unsigned char>(*cut))) ++cut;
    *number = static_cast<uint32_t>(strtoul(line, nullptr, 0));
    *text = cut;
    return 0;
}

int addTypeNumberEntry(uint32_t number, const char* text) {
    auto* e = static_cast<TypeNumberEntry*>(malloc(sizeof(TypeNumberEntry)));
    char* copy = strdup(text != nullptr ? text : "");
    // Either allocation may have failed alone; free accepts null, so both are released without
    // further tests.
    if (e == nullptr || copy == nullptr) {
        free(e);
        free(copy);
        return -1;
    }
    e->number = number;
    e->text = copy;
    e->next = table;
    table = e;
    return 0;
}

int loadTypeNumberTable(const char* fileName) {
    FILE* f = openTypeNumberFile(fileName);
    if (f == nullptr) return -1;
    char buf[QZ_LINE_BUFSIZE];
    int result = 0;
    char* line;
    while ((line = getLine(f, buf, nullptr)) != nullptr) {
        uint32_t number = 0;
        char* text = nullptr;
        // One bad line ends the load with -1. Entries added before it stay in the table, and
        // typeNumberSymbol drops them.
        if (parseTypeNumberLine(line, &number, &text) != 0 || addTypeNumberEntry(number, text) != 0) {
            result = -1;
            break;
        }
    }
    fclose(f);
    return result;
}

// The returned text belongs to the table and is valid until freeTypeNumberTable. Null means either
// an unlisted number or a failed read, and the callers in both cases go on to their next rule.
const char* typeNumberSymbol(uint32_t number) {
    if (!tableRead) {
        if (loadTypeNumberTable(nullptr) != 0) {
            // A half-read table answers nothing; the next lookup reads again.
            dropTable();
            return nullptr;
        }
        tableRead = true;
    }
    for (TypeNumberEntry* e = table; e != nullptr; e = e->next)
        if (e->number == number) return e->text;
    return nullptr;
}

void freeTypeNumberTable(void) {
    dropTable();
    tableRead = false;
}
