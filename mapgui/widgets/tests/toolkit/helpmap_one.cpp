/*
 * Writes each input over the same file and looks up four topics in it, with the directory's path
 * shared through one global string. Preparation has to come first, because the path is built from
 * that string. Cleaning up empties it, so both ends can be called again.
 */
#include "helpmap_one.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "widgets/Help.h"

namespace {
std::string directory;
}  // namespace

bool helpMapPrepare() {
    if (!directory.empty()) return true;
    char tmpl[] = "/tmp/helpmap.XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    directory = tmpl;
    setenv("QZwHelpDir", tmpl, 1);
    return true;
}

int helpMapOne(const uint8_t* data, size_t size) {
    std::string path = directory + "/dhelpmap";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 1;
    fwrite(data, 1, size, f);
    fclose(f);
    int found = 0;
    // The first word of the input too, so that mutations keep hitting a match.
    std::string first(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    first = first.substr(0, first.find_first_of(" \t\r\n"));
    for (const char* topic : {"security/pager", "a", "", first.c_str()}) {
        char page[200];
        // The nonzero fill makes a missing terminator visible: without it, leftover zeros could
        // end the name by chance.
        memset(page, 0x55, sizeof page);
        if (lookupWebHelp(topic, page) == 0) {
            if (strnlen(page, sizeof page) >= sizeof page) abort();   // unterminated page name
            ++found;
        }
    }
    return found > 0 ? 0 : 1;
}

void helpMapCleanUp() {
    if (directory.empty()) return;
    unlink((directory + "/dhelpmap").c_str());
    rmdir(directory.c_str());
    directory.clear();
}
