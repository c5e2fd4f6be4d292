/*
 * Runs the string reader and then the table loader over the same bytes, with the log sent to
 * /dev/null, and returns 0 only when at least one string was read and the table loaded.
 */
#include "decode_one.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue.h"
#include "ulvolog.h"
#include "ulvotable.h"

namespace {

class TableFromBytes : public ZrUlvoTable {
public:
    TableFromBytes(const uint8_t* data, size_t size) : ZrUlvoTable("fuzz.xlate", false) {
        // The stream is read-only, so the cast does not lead to writes into the input.
        if (size) setFile(fmemopen(const_cast<uint8_t*>(data), size, "r"));
    }
};

}  // namespace

int ulvoDecodeOne(const uint8_t* data, size_t size) {
    static FILE* sink = fopen("/dev/null", "w");
    ulvo::useLog(sink);
    if (size == 0) return 1;
    // Byte 0 gives 1 and byte 255 gives 256. A chunk of 0 would look like the peer's close.
    size_t chunk = size_t(data[0]) + 1;
    const uint8_t* p = data + 1;
    size_t left = size - 1;
    UlvoStringReader reader([&](char* b, size_t cap) -> ssize_t {
        size_t n = std::min(std::min(chunk, cap), left);
        memcpy(b, p, n);
        p += n;
        left -= n;
        return static_cast<ssize_t>(n);
    });
    std::string line;
    int strings = 0;
    while (reader.readString(&line) > 0) {
        ulvoTrimRight(line);
        ++strings;
    }
    TableFromBytes table(data + 1, size - 1);
    bool loaded = table.loadTable();
    table.close();
    return loaded && strings > 0 ? 0 : 1;
}
