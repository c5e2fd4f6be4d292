// The help map reader over a checked-in corpus and seeded mutations of it:
// each input becomes the help directory's "dhelpmap" and a few topics are
// looked up, so the sanitizers see damaged and over-long lines every build.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "corpus_replay.h"
#include "widgets/Help.h"

namespace {

std::string directory;

int lookupAll(const uint8_t* data, size_t size) {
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
        memset(page, 0x55, sizeof page);
        if (lookupWebHelp(topic, page) == 0) {
            if (strnlen(page, sizeof page) >= sizeof page) abort();   // unterminated page name
            ++found;
        }
    }
    return found > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/helpmap.XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    directory = tmpl;
    setenv("QZwHelpDir", tmpl, 1);
    int rc = qztest::corpusReplayMain(argc, argv, lookupAll);
    unlink((directory + "/dhelpmap").c_str());
    rmdir(tmpl);
    return rc;
}
