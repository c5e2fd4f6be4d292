// Octet strings typed on the console or read from a file, and their print.
#include <cstring>

#include "gtmobjset.h"

namespace {
constexpr int kLineBuffer = 256;  // with the newline
}

bool readOctetStringLine(FILE* stream, OctetString& out) {
    GtmInTrace("OctetString: constructor");
    out.clear();
    if (stream == stdin) {
        fputs("Type: <octetString>\n", stdout);
        fflush(stdout);
    }
    // The line is read as it comes: nothing buffered is dropped, and the end
    // of the stream ends it like a newline would.
    char line[kLineBuffer];
    int kept = 0;
    bool dropped = false;
    bool any = false;
    int c;
    while ((c = getc(stream)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (kept < kLineBuffer - 1) line[kept++] = static_cast<char>(c);
        else dropped = true;
    }
    if (dropped)
        fprintf(stderr, "warning: a line longer than %d characters was cut to its first %d\n", kLineBuffer - 1,
                kLineBuffer - 1);
    if (kept == 0) {
        GtmError(0, "OctetString: constructor");
    } else if (out.setOct(line, static_cast<unsigned int>(kept)) != 0) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: constructor");
    }
    GtmOutTrace("OctetString: constructor");
    return any;
}

void printOctetString(const OctetString* s, FILE* stream) {
    GtmInTrace("OctetString: print");
    if (s == nullptr) {
        fputs("Octet String = NULL\n", stream);
    } else {
        fprintf(stream, "Octet Length: %d\n", static_cast<int>(s->getLen()));
        fputs("Octet String: ", stream);
        const char* p = s->getStrPtr();
        for (unsigned int i = 0; i < s->getLen(); ++i) fputc(p[i] != '\0' ? p[i] : ' ', stream);
        fputs("\n", stream);
    }
    GtmOutTrace("OctetString: print");
}
