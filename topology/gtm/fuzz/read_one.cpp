#include "read_one.h"

#include <cstdio>

#include "gtmentryconsole.h"

int gtmEntryReadOne(const uint8_t* data, size_t size) {
    // The constructor's banner and the prints go nowhere.
    static FILE* sink = [] {
        // A failed redirection only leaves the banner on the terminal.
        FILE* quiet = freopen("/dev/null", "w", stdout);
        (void)quiet;
        return fopen("/dev/null", "w");
    }();
    if (size == 0) return 1;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (in == nullptr) return 1;
    Entry e;
    int rc = -1;
    EntryConsole::construct(e, in, rc);
    fclose(in);
    if (rc == 0) {
        EntryConsole::print(e, sink);
        EntryConsole::printForTestSend(e, sink, false);
    }
    return rc == 0 ? 0 : 1;
}
