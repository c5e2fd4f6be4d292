#include <cctype>
#include <cstring>

#include "model/Startup.h"

// A map name becomes a directory of the map database: nothing that walks out
// of it or that the map tools could not name on a command line.
int invalidMapName(const char* name) {
    if (!name || !*name) return 0;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return 1;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80 || !(isalnum(c) || c == '_' || c == '.')) return 1;
    }
    return 0;
}
