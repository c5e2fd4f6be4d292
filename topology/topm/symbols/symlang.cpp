// The language directory of the symbol-type files.
#include <cstdlib>
#include <cstring>

#include "topo_symtypes.h"

const char* symbolLanguage(void) {
    const char* lang = getenv("LANG");
    if (lang == nullptr || lang[0] == '\0') return "C";
    // The language becomes a path component: anything that could step out
    // of the configuration directory reads the default language instead.
    if (strchr(lang, '/') != nullptr || strstr(lang, "..") != nullptr) return "C";
    if (strlen(lang) > 255) return "C";
    return lang;
}
