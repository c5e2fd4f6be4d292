#include "decode_mount_line.h"

#include <string>

#include "mountedelsewhere.h"

int mountLineDecodeOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Every line of the input, as the walker reads a table.
    size_t from = 0, points = 0;
    while (from <= text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (!mountPointOf(text.substr(from, end - from)).empty()) ++points;
        from = end + 1;
    }
    return points ? 0 : 1;
}
