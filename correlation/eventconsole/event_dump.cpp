#include "event_dump.h"

namespace {

// The host begins after "%10lld %2d %-24.24s ".
const size_t kHostColumn = 39;

}  // namespace

bool dumpOrigins(const std::string& condition, std::set<std::string>* out) {
    size_t open = condition.find('(');
    if (condition.compare(0, 9, "origin in") != 0 || open == std::string::npos) return false;
    size_t i = open + 1;
    while (i < condition.size()) {
        while (i < condition.size() && (condition[i] == ' ' || condition[i] == ',')) ++i;
        if (i < condition.size() && condition[i] == ')') return true;
        if (i >= condition.size() || condition[i] != '\'') return false;
        std::string value;
        for (++i;; ++i) {
            if (i >= condition.size()) return false;
            if (condition[i] == '\'') {
                if (i + 1 < condition.size() && condition[i + 1] == '\'') {
                    value += '\'';
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            value += condition[i];
        }
        out->insert(value);
    }
    return false;
}

std::string dumpLineHost(const std::string& line) {
    if (line.size() <= kHostColumn) return "";
    size_t end = line.find(' ', kHostColumn);
    return line.substr(kHostColumn, end == std::string::npos ? std::string::npos : end - kHostColumn);
}
