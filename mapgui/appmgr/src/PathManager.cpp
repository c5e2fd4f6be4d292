#include "appmgr/PathManager.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/Helpers.h"
#include "qztl.h"

PathManager* pathmgr = nullptr;

namespace {

struct Row {
    int kind;
    const char* directory;
    const char* variable;
};

const Row kRows[7] = {
    {helpPath, "/usr/QZ/help", "QZwHelpDir"},
    {registrationPath, "/usr/QZ/registration", "QZwRegDir"},
    {symbolPath, "/usr/QZ/symbols", "QZwSymDir"},
    {bitmapPath, "/usr/QZ/bitmaps", "QZwBitmapDir"},
    {fieldPath, "/usr/QZ/fields", "QZwFieldDir"},
    {socketPath, "/usr/QZ/sockets", "QZwSocketDir"},
    {backgroundPath, "/usr/QZ/background", "QZwBGraphicDir"},
};

const void* keyOf(int kind) { return reinterpret_cast<const void*>(static_cast<intptr_t>(kind)); }

}  // namespace

PathManager::PathManager() : _Hash(10, 3, 3, 0.333f) {
    const char* lang = getenv("LANG");
    std::string language = lang && *lang ? lang : "C";
    for (int i = 0; i < 7; ++i) {
        PathEntry& e = rows[i];
        e.kind = kRows[i].kind;
        e.defaultDirectory = kRows[i].directory;
        e.variable = kRows[i].variable;
        const char* set = getenv(e.variable);
        std::string dir;
        if (set) {
            dir = set;
        } else {
            dir = std::string(e.defaultDirectory) + "/" + language;
            if (language != "C" && access(dir.c_str(), R_OK | X_OK) != 0) {
                QZuLogS(80, 1, "qzw", 6, 0, "Directory %s not accessible.", dir.c_str());
                dir = std::string(e.defaultDirectory) + "/C";
                QZuLogS(80, 1, "qzw", 6, 0, "Defaulting to %s.", dir.c_str());
            }
        }
        e.directory = copyString(dir.c_str());
        insert(keyOf(e.kind), &e);
    }
}

PathManager::~PathManager() {
    clear();
    for (PathEntry& e : rows) {
        deleteString(e.directory);
        e.directory = nullptr;
    }
}

unsigned long PathManager::hash(const void* key) { return static_cast<unsigned long>(reinterpret_cast<intptr_t>(key)); }

int PathManager::keyCmp(const void* tabKey, const void* searchKey) {
    intptr_t a = reinterpret_cast<intptr_t>(tabKey), b = reinterpret_cast<intptr_t>(searchKey);
    return a < b ? -1 : a > b ? 1 : 0;
}

const char* PathManager::directory(int kind) {
    _HashItem* item = find(keyOf(kind));
    return item ? static_cast<PathEntry*>(item->data())->directory : nullptr;
}

const char* PathManager::path(int kind, const char* file) {
    const char* dir = directory(kind);
    if (!dir) return nullptr;
    if (!file) file = "";
    size_t dl = strlen(dir), fl = strlen(file);
    // Never written past the buffer: a composition that does not fit is refused.
    if (dl + 1 + fl + 1 > sizeof buffer) return nullptr;
    memcpy(buffer, dir, dl);
    buffer[dl] = '/';
    memcpy(buffer + dl + 1, file, fl + 1);
    return buffer;
}
