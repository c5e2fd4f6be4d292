// The self-checked decode of one input (decode_one.h).
#include "decode_one.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzcmapi.h"

int qzcmapiDecodeOne(const uint8_t* data, size_t size) {
    // Larger inputs are refused, so the casts to int below cannot overflow: out holds at most
    // 1,048,576 + 65,536 = 1,114,112 octets.
    if (size > (1u << 20)) return 1;
    // An exact-size copy, so that the sanitizer sees any read past the input.
    std::vector<uint8_t> in(data, data + size);
    std::vector<unsigned char> buf(64 * 1024);
    int used = QZcDecode(in.data(), static_cast<int>(in.size()), buf.data(), static_cast<int>(buf.size()));
    if (used == QZC_MAPI_DECODE_ROOM) return 1;
    if (used < 0) return 1;
    if (used > static_cast<int>(buf.size())) std::abort();
    // The decoded record sits at the start of buf and its pointers lead into buf, so buf must stay
    // unchanged until the encode is done.
    const QZcValue* v = reinterpret_cast<const QZcValue*>(buf.data());
    std::vector<unsigned char> out(size + 64 * 1024);
    int n = QZcEncode(v, out.data(), static_cast<int>(out.size()));
    if (n < 0) {
        std::fprintf(stderr, "a decoded value does not encode: %d\n", n);
        std::abort();
    }
    std::vector<unsigned char> buf2(64 * 1024);
    int used2 = QZcDecode(out.data(), n, buf2.data(), static_cast<int>(buf2.size()));
    // Unlike in the first decode, running out of room aborts here too.
    if (used2 < 0) {
        std::fprintf(stderr, "our own encoding does not decode: %d\n", used2);
        std::abort();
    }
    std::vector<unsigned char> out2(static_cast<size_t>(n) + 16);
    int n2 = QZcEncode(reinterpret_cast<const QZcValue*>(buf2.data()), out2.data(), static_cast<int>(out2.size()));
    // The input itself is not compared, since BER allows several length forms: 05 and 81 05 both
    // mean five. A negative or different n2 ends the test before memcmp.
    if (n2 != n || std::memcmp(out.data(), out2.data(), static_cast<size_t>(n)) != 0) {
        std::fprintf(stderr, "the second writing differs from the first\n");
        std::abort();
    }
    return 0;
}
