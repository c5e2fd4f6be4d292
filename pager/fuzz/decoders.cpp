/*
 * Turns the name of a kind into a function that runs one of the pager's readers on raw bytes. The
 * file readers get their input through inFile, with standard output silenced by a Quiet for the
 * length of the call, while a journal record is decoded straight from memory. The carriers and
 * journal functions also check the lengths of what was read and abort when one is broken.
 */
#include "decoders.h"

#include "answers.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nl_modem.h"
#include "page_journal.h"
#include "pager_config.h"

namespace {

// The readers print what they find wrong; the fuzzer wants none of it.
struct Quiet {
    // The flush comes first so that text already buffered still reaches the real output, whose
    // descriptor is then duplicated for the destructor.
    Quiet() { fflush(stdout); saved = dup(1); FILE* n = freopen("/dev/null", "w", stdout); (void)n; }
    // Flushing before dup2 sends the reader's leftover text to /dev/null rather than to the
    // restored output.
    ~Quiet() { fflush(stdout); dup2(saved, 1); close(saved); }
    int saved;
};

std::string inFile(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        char t[] = "/tmp/pagerfuzz.XXXXXX";
        const int fd = mkstemp(t);
        if (fd >= 0) close(fd);
        path = t;
    }
    // Each call reuses the same path, and "wb" truncates it, so no bytes of a longer earlier input
    // remain.
    FILE* f = fopen(path.c_str(), "wb");
    if (f != nullptr) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    return path;
}

int carriers(const uint8_t* d, size_t n) {
    Quiet q;
    NameList* l = nameListCreate();
    const int r = readCarriers(l, inFile(d, n).c_str());
    for (auto* c = static_cast<PagingCarrier*>(nameListFirst(l)); c != nullptr;
         c = static_cast<PagingCarrier*>(nameListNext(l)))
        if (strlen(c->name) == 0 || strlen(c->name) > 40) abort();
    // The list does not own its records, so they are freed here, before nameListDestroy takes away
    // the nodes that point to them.
    nameListWalk(l, [](void* x) {
        free(x);
        return 0;
    });
    nameListDestroy(l);
    return r;
}

int protocolsFile(const uint8_t* d, size_t n) {
    Quiet q;
    PagingProtocol p;
    return p.read("TAP", inFile(d, n).c_str());
}

int defaults(const uint8_t* d, size_t n) {
    Quiet q;
    return readPagerDefaultsFrom(inFile(d, n).c_str());
}

int modem(const uint8_t* d, size_t n) {
    Quiet q;
    return modem_read(inFile(d, n).c_str());
}

int journal(const uint8_t* d, size_t n) {
    PAGE_Q_ENTRY e;
    if (!pageJournalDecode(d, n, &e)) return 1;
    // Each limit is the array size less the closing zero, as with 1025 bytes for message. The
    // entry is looked at only after a successful decode, since it starts uninitialised.
    if (strlen(e.message) > 1024 || strlen(e.from) > 80 || strlen(e.person) > 40) abort();
    return 0;
}

}  // namespace

PagerDecodeOne pagerDecoder(const char* kind) {
    if (strcmp(kind, "carriers") == 0) return carriers;
    if (strcmp(kind, "protocols") == 0) return protocolsFile;
    if (strcmp(kind, "defaults") == 0) return defaults;
    if (strcmp(kind, "modem") == 0) return modem;
    if (strcmp(kind, "journal") == 0) return journal;
    if (strcmp(kind, "answers") == 0) return pagerAnswersDecodeOne;
    return nullptr;
}
