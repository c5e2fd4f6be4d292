// The GUI library's own message catalogue "util_lib.cat".
#include <clocale>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "widgets/Dialogs.h"

namespace {

constexpr int kSets = 51;   // set numbers 0 to 50

bool opened = false;
nl_catd catalogue = reinterpret_cast<nl_catd>(-1);
int capacity[kSets];
char** texts[kSets];

struct ErrnoKeeper {
    int saved = errno;
    ~ErrnoKeeper() { errno = saved; }
};

}  // namespace

char* _util_libMsg(int set, int number, const char* defaultText) {
    ErrnoKeeper keep;
    if (!opened) {
        setlocale(LC_MESSAGES, "");
        catalogue = catopen("util_lib.cat", 0);
        opened = true;
    }
    // Sets outside the cache and numbers that cannot index it get the
    // default rather than an access beyond the tables.
    if (number <= 0 || set < 0 || set >= kSets || number > INT_MAX - 10) return const_cast<char*>(defaultText);
    if (number >= capacity[set]) {
        int grown = number / 10 * 10 + 10;
        auto* table = static_cast<char**>(realloc(texts[set], sizeof(char*) * static_cast<size_t>(grown)));
        if (!table) {
            // Texts already handed out stay where they are.
            capacity[set] = 0;
            return const_cast<char*>(defaultText);
        }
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

nl_catd GetUtilCatalog() { return catalogue; }
