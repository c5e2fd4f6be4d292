// The OID table "oid_to_sym": symbol types by a node's system object id.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzlookup.h"
#include "topo_symtypes.h"

namespace {

// Loaded by the first lookup and kept until freeOidToSym. While it is null, each lookup tries the
// load again.
OidNode oidTree = nullptr;

// "%s/%s/%s" of the configuration directory, the language (the default
// language when the asked one has no readable directory) and the file.
void languagePath(char* buffer, const char* file) {
    const char* lang = symbolLanguage();
    char dir[TOPO_SYM_PATH_MAX];
    if (strcmp(lang, "C") != 0) {
        int n = snprintf(dir, sizeof dir, "%s/%s", _QZconfDirName(), lang);
        // Only the directory is tested: a language directory that exists but lacks the file does
        // not fall back to "C".
        if (n < 0 || n >= static_cast<int>(sizeof dir) || access(dir, R_OK | X_OK) != 0) lang = "C";
    }
    int n = snprintf(buffer, TOPO_SYM_PATH_MAX, "%s/%s/%s", _QZconfDirName(), lang, file);
    // A path that does not fit becomes an empty string, which the loaders take as no file. The
    // buffer must hold TOPO_SYM_PATH_MAX bytes.
    if (n < 0 || n >= TOPO_SYM_PATH_MAX) buffer[0] = '\0';
}

}  // namespace

void oidToSymPath(char* buffer) {
    languagePath(buffer, "oid_to_sym");
}

void ifToSymPath(char* buffer) {
    languagePath(buffer, "if_to_sym");
}

// A missing class or type gets its own default, so a line with only the class "Router" yields
// "Router:Generic". The tree's data is allocated here and released through oidToSymFreeData.
void* oidToSymMakeData(int nfields, char** fields, int /*lineno*/) {
    const char* cls = nfields >= 2 && fields[1] != nullptr ? fields[1] : "Computer";
    const char* type = nfields >= 3 && fields[2] != nullptr ? fields[2] : "Generic";
    size_t len = strlen(cls) + strlen(type) + 2;
    char* text = static_cast<char*>(malloc(len));
    if (text != nullptr) snprintf(text, len, "%s:%s", cls, type);
    return text;
}

void oidToSymFreeData(void* text) {
    free(text);
}

OidNode loadOidToSym(void) {
    char path[TOPO_SYM_PATH_MAX];
    oidToSymPath(path);
    if (path[0] == '\0') return nullptr;
    return loadOidFile(nullptr, path, oidToSymMakeData, oidToSymFreeData);
}

const char* lookupOidToSym(const Objid_t* subids, int count) {
    if (oidTree == nullptr) {
        oidTree = loadOidToSym();
        if (oidTree == nullptr) return nullptr;
    }
    return static_cast<const char*>(findOidData(oidTree, subids, count));
}

void freeOidToSym(void) {
    freeOidTree(oidTree, oidToSymFreeData);
    oidTree = nullptr;
}
