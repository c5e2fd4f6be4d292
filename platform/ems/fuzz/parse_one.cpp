#include "parse_one.h"

#include <string>
#include <vector>

#include "qzcmapi.h"
#include "qzems.h"

int emsParseOne(const uint8_t* data, size_t size) {
    // The parser reads a zero-terminated text: octets after a zero are not its.
    std::string text(reinterpret_cast<const char*>(data), size);
    QZcFilter* f = nullptr;
    QZeFilterError err;
    if (QZeDefineFilter(text.c_str(), &f, &err) != 0) return 1;
    std::vector<uint64_t> buf(1024);
    QZcAttribute* attr = nullptr;
    int n = QZeCnvFilter(f, buf.data(), static_cast<int>(buf.size() * 8), &attr);
    if (n == QZE_ROOM) {
        buf.assign(1 << 17, 0);
        n = QZeCnvFilter(f, buf.data(), static_cast<int>(buf.size() * 8), &attr);
    }
    QZeFreeFilter(f);
    if (n <= 0 || !attr) __builtin_trap();  // a parsed filter always converts
    std::vector<unsigned char> out(1 << 16);
    if (QZcEncode(&attr->attributeValue, out.data(), static_cast<int>(out.size())) <= 0) __builtin_trap();
    return 0;
}
