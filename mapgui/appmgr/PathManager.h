// Where the map program finds its registration files, symbol and field
// definitions, bitmaps, help, sockets and background pictures: one directory
// per kind, from its environment variable or from a default with the
// operator's language appended, resolved once at start-up.
#pragma once

#include "qzhash.h"

// Directory kinds.
enum PathKind {
    helpPath = 1,
    registrationPath = 2,
    symbolPath = 3,
    bitmapPath = 4,
    fieldPath = 5,
    socketPath = 6,
    backgroundPath = 7
};

// One row of the manager's table.
struct PathEntry {
    int kind = 0;
    const char* defaultDirectory = nullptr;
    const char* variable = nullptr;
    int reserved = 0;
    char* directory = nullptr;   // resolved, owned by the manager
};

constexpr unsigned kPathBufferSize = 8192;

class PathManager : public _Hash {
public:
    PathManager();
    ~PathManager() override;

    // The resolved directory of the kind; null for an unknown kind.
    const char* directory(int kind);
    // The directory, "/" and the file name, in the manager's buffer (valid
    // until the next call); null for an unknown kind or when the composition
    // would not fit the buffer.
    const char* path(int kind, const char* file);

    unsigned long hash(const void* key) override;
    int keyCmp(const void* tabKey, const void* searchKey) override;

    PathEntry rows[7]{};
    char buffer[kPathBufferSize]{};
};

// The program's path manager (made by the start-up's path-manager step).
extern PathManager* pathmgr;
