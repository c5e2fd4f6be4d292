// An import file's bytes, line by line through the field splitter, under the
// checked-in corpus and seeded mutations of it.
#include <cstdint>
#include <string>

#include "corpus_replay.h"
#include "importline.h"

namespace {

int splitFile(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    bool heading = true;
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

}  // namespace

int main(int argc, char** argv) { return qztest::corpusReplayMain(argc, argv, splitFile); }
