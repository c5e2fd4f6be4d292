#include "lines_one.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "traplinereader.h"

// Reads the bytes as sqltrapload reads its copy of the log and checks what
// the loader relies on: no line longer than one read, no stored text longer
// than the table takes, the description a tail of its line.
int trapLinesOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 1;
    std::string line;
    bool blank = false;
    int usable = 0;
    while (sqltrap::readTrapLogLine(in, &line, &blank)) {
        if (line.size() > sqltrap::kMaxLineRead) abort();
        if (blank && !line.empty()) abort();
        sqltrap::TrapLine t = sqltrap::parseTrapLine(line);
        if (!t.usable) continue;
        ++usable;
        if (t.hostName.size() > sqltrap::kMaxStoredText || t.description.size() > sqltrap::kMaxStoredText) abort();
        if (t.hostName.find(' ') != std::string::npos || t.trapSource.find(' ') != std::string::npos) abort();
        if (!t.descriptionCut && !t.description.empty() &&
            line.compare(line.size() - t.description.size(), std::string::npos, t.description) != 0)
            abort();
        if (t.descriptionCut && line.find(t.description) == std::string::npos) abort();
    }
    fclose(in);
    return usable > 0 ? 0 : 1;
}
