/*
 * Cuts the bytes at each newline and runs each line through SplitImportLine twice, once per
 * delimiter, dropping the results.
 */
#include "importfile_one.h"

#include <string>

#include "importline.h"

int importFileOne(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    bool heading = true;
    // Equality is let in so that empty input still gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (char delimiter : {',', ';'}) SplitImportLine(line, delimiter, heading);
        heading = false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}
