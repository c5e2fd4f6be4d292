/*
 * Reads the same octets several ways: as a network buffer and an address record for each family in
 * kNsapFamilies, as text, and as the two packed forms. Two properties can abort: a readable buffer
 * or record must match itself, and a written text must settle in checkSettles. The other calls are
 * made only for what they read and write, so their answers are dropped. The exception is the
 * string conversion of the O form, whose code becomes the result.
 */
#include "addr_one.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nsap_family.h"

namespace {

using Family = qzc::NsapFamily;

// Takes a T from the front of the input by copy, so data needs no alignment. Input shorter than T
// leaves the remaining octets zero, and longer input is cut.
template <class T>
T from(const uint8_t* data, size_t size) {
    T t;
    std::memset(&t, 0, sizeof t);
    std::memcpy(&t, data, std::min(size, sizeof t));
    return t;
}

// A text read and written is in its written form after at most two rounds
// (the first may drop leading zeros or an empty field): a further round must
// give it back unchanged.
void checkSettles(const Family& f, const char* text) {
    unsigned char b[QZC_NBUF_SIZE];
    char rounds[3][256];
    const char* in = text;
    for (auto& out : rounds) {
        // A refusal in any round ends the check without a verdict; only a text that gets through
        // all three rounds is compared.
        if (f.string2nbuf(in, b) != 0 || f.nbuf2string(b, out, sizeof out) != 0) return;
        in = out;
    }
    if (std::strcmp(rounds[1], rounds[2]) != 0) abort();
}

void network(const Family& f, const uint8_t* data, size_t size) {
    unsigned char nbuf[QZC_NBUF_SIZE];
    std::memset(nbuf, 0, sizeof nbuf);
    std::memcpy(nbuf, data, std::min(size, sizeof nbuf));
    char text[256];
    NSAPaddr rec;
    f.nbufclassify(nbuf);
    if (f.nbuf2naddr(nbuf, &rec) == 0) {
        // A buffer that reads is its own address.
        if (f.nbufmatch(nbuf, nbuf) != 2 || f.naddrmatch(&rec, &rec) != 2) abort();
        f.naddr2string(&rec, text, sizeof text);
    }
    if (f.nbuf2string(nbuf, text, sizeof text) == 0) checkSettles(f, text);

    // The same octets as an address record from elsewhere.
    NSAPaddr lying = from<NSAPaddr>(data, size);
    // The stack is forced to this family's, so the record reaches its code whatever the input
    // held; the other fields stay arbitrary.
    lying.na_stack = f.stack;
    unsigned char out[QZC_NBUF_SIZE];
    f.naddr2nbuf(&lying, out);
    f.naddr2string(&lying, text, sizeof text);
    f.naddrmatch(&lying, &rec);
}

template <class Form>
int packed(Form p, int (*toString)(const Form*, char*, int, char*, int, char*, int, char*, int),
           int (*toPaddr)(const Form*, PSAPaddr*), int (*match)(const Form*, const Form*, int, int),
           int (*classify)(const Form*)) {
    char psel[64], ssel[64], tsel[64], nsap[256];
    int rc = toString(&p, psel, sizeof psel, ssel, sizeof ssel, tsel, sizeof tsel, nsap, sizeof nsap);
    PSAPaddr pa;
    std::memset(&pa, 0, sizeof pa);
    if (toPaddr(&p, &pa) == 0) {
        char text[512];
        paddr2string(&pa, text, sizeof text);
    }
    classify(&p);
    // Matches the form against itself under all four settings of the two flags.
    for (int sel = 0; sel < 2; ++sel)
        for (int ns = 0; ns < 2; ++ns) match(&p, &p, sel, ns);
    return rc;
}

void text(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4096));
    // Cuts the string at its first NUL, which is all that the C string calls below would see.
    s = s.c_str();
    PSAPaddr pa;
    std::memset(&pa, 0, sizeof pa);
    if (string2paddr(s.c_str(), &pa) == 0) {
        char out[512];
        paddr2string(&pa, out, sizeof out);
    }
    for (const Family* f : qzc::kNsapFamilies) {
        NSAPaddr rec;
        char out[256];
        if (f->string2naddr(s.c_str(), &rec) == 0) f->naddr2string(&rec, out, sizeof out);
        checkSettles(*f, s.c_str());
    }
    _Paddr_type o;
    std::memset(&o, 0, sizeof o);
    // The one text serves as all three selectors and as the network part.
    string2compO(s.c_str(), s.c_str(), s.c_str(), s.c_str(), &o);
}

}  // namespace

int addrDecodeOne(const uint8_t* data, size_t size) {
    for (const Family* f : qzc::kNsapFamilies) network(*f, data, size);
    text(data, size);
    int rc = packed(from<_Paddr_type>(data, size), compO2string, compO2paddr, compOmatch, compOclassify);
    packed(from<PSERVERPresentationAddress>(data, size), compP2string, compP2paddr, compPmatch, compPclassify);
    return rc;
}
