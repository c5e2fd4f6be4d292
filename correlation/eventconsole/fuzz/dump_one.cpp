#include "dump_one.h"

#include <set>
#include <sstream>
#include <string>

#include "correlated_event.h"
#include "event_dump.h"

int dumpOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> origins;
    dumpOrigins(text, &origins);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        dumpLineHost(line);
        correlatedLineOrigin(line);
        correlatedLineResult(line);
    }
    return 0;
}
