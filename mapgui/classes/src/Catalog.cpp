#include "classes/Catalog.h"

#include <clocale>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSets = 51;   // set numbers 0 to 50

bool firstUse = true;
nl_catd catalogue = reinterpret_cast<nl_catd>(-1);
int capacity[kSets];
char** texts[kSets];

// Keeps errno as the caller had it on every way out.
struct ErrnoKeeper {
    int saved = errno;
    ErrnoKeeper() { errno = 0; }
    ~ErrnoKeeper() { errno = saved; }
};

}  // namespace

char* catalogMessage(int set, int number, const char* defaultText) {
    ErrnoKeeper keep;
    if (firstUse) {
        setlocale(LC_MESSAGES, "");
        catalogue = catopen("eui.cat", 0);
        firstUse = false;
        for (int i = 0; i < kSets; ++i) {
            capacity[i] = 0;
            texts[i] = nullptr;
        }
    }
    // Outside the tables: the default, never an access beyond them.
    if (number <= 0 || set < 0 || set >= kSets) return const_cast<char*>(defaultText);
    if (number >= capacity[set]) {
        if (number > 0x7fffffff - 10) return const_cast<char*>(defaultText);
        int grown = number / 10 * 10 + 10;
        auto* table = static_cast<char**>(realloc(texts[set], sizeof(char*) * static_cast<size_t>(grown)));
        // A failed growth keeps the table: texts already handed out live
        // until exit.
        if (!table) return const_cast<char*>(defaultText);
        for (int i = capacity[set]; i < grown; ++i) table[i] = nullptr;
        texts[set] = table;
        capacity[set] = grown;
    }
    char*& slot = texts[set][number];
    if (!slot) {
        const char* text = catgets(catalogue, set, number, defaultText);
        if (!text) text = defaultText;
        size_t n = strlen(text) + 1;
        auto* copy = static_cast<char*>(malloc(n));
        if (!copy) return const_cast<char*>(defaultText);
        memcpy(copy, text, n);
        slot = copy;
    }
    return slot;
}

nl_catd catalogHandle() { return catalogue; }
