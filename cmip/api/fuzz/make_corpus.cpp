// Writes the seed corpus of the address readers: packed O and P forms,
// network buffers and address texts of every kind, each from our own writers.
// Run again when a layout changes:
//   cmip_addr_make_corpus cmip/api/fuzz/corpus
#include <cstdio>
#include <cstring>
#include <string>

#include "qzcaddr.h"

namespace {

std::string dir;

void save(const std::string& name, const void* p, size_t n) {
    FILE* f = fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return;
    fwrite(p, 1, n, f);
    fclose(f);
}

struct Case {
    const char* name;
    const char* psel;
    const char* ssel;
    const char* tsel;
    const char* nsap;
};

const Case kCases[] = {
    {"tcp", "0x0102", "SSEL123", "\"ts", "T10.1.2.3+102"},
    {"tcp-community", "", "", "", "T192.168.0.1+65535@5"},
    {"x25", "p", "0x01020304050607", "t", "X12345+PID+01020304+FAC+0A0B"},
    {"x25-long-dte", "", "", "", "X1234567890123456@7"},
    {"isdn", "0x01", "s", "", "I4930123456+12@51"},
    {"isdn-long-sub", "", "", "", "I123456789012345+12345678901234567890123"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    dir = argv[1];
    for (const Case& c : kCases) {
        _Paddr_type o;
        memset(&o, 0, sizeof o);
        if (string2compO(c.psel, c.ssel, c.tsel, c.nsap, &o) != 0) {
            fprintf(stderr, "could not pack %s\n", c.name);
            return 1;
        }
        save(std::string("o-") + c.name, &o, sizeof o);
        PSERVERPresentationAddress p;
        memset(&p, 0, sizeof p);
        compO2compP(&o, &p);
        save(std::string("p-") + c.name, &p, sizeof p);
        // Parts 3 and 4 (tsuf, nsuf) hold the network buffer.
        unsigned char nbuf[QZC_NBUF_SIZE];
        memcpy(nbuf, o.tsuf, 16);
        memcpy(nbuf + 16, o.nsuf, 16);
        save(std::string("nbuf-") + c.name, nbuf, sizeof nbuf);
        std::string text = std::string(c.psel) + "," + c.ssel + "," + c.tsel + "," + c.nsap;
        save(std::string("text-") + c.name, text.c_str(), text.size());
    }
    return 0;
}
