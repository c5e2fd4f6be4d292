/*
 * Writes events as single log lines and reads two fields back out of such a line. Both kinds of
 * line begin with the same fixed-width head, so the host starts at a known column. Names pass
 * through word, which leaves no blank inside them, so a blank can mark where the next field
 * begins. The two readers rely on this layout and accept their key only behind the head.
 */
#include "correlated_event.h"

#include <cstdio>

#include "qzescape.h"

namespace {

// The host begins here, as in the trap log.
const size_t kHostColumn = 39;
// Above the trap configuration's categories (0 to 63): no trap format's.
const int kCategory = 99;

// An empty text becomes "-" so that its place in the line is not lost, and "a b" becomes "a_b".
std::string word(const std::string& s) {
    std::string w = s.empty() ? "-" : QZescapeText(s.data(), s.size());
    for (char& c : w)
        if (c == ' ') c = '_';
    return w;
}

const char* kindName(int kind) {
    switch (kind) {
    case 1: return "forward";
    case 2: return "resolve";
    case 4: return "override";
    default: return nullptr;
    }
}

}  // namespace

namespace {

// Time, category and date, to the host's column.
std::string headOf(time_t when) {
    char date[64] = "";
    struct tm tmv {};
    localtime_r(&when, &tmv);
    strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &tmv);
    char head[96];
    // 10 + 1 + 2 + 1 + 24 + 1 = 39 characters, which is kHostColumn; the resize pads or cuts other
    // lengths to it.
    snprintf(head, sizeof head, "%10lld %2d %-24.24s ", static_cast<long long>(when), kCategory, date);
    std::string line = head;
    line.resize(kHostColumn, ' ');
    return line;
}

}  // namespace

std::string consoleNoteLine(time_t when, const std::string& node, const std::string& text) {
    return headOf(when) + word(node) + " - " + text + "\n";
}

std::string correlatedLine(const CorrelatedEvent& e) {
    std::string line = headOf(e.when);
    const char* kind = kindName(e.kind);
    line += word(e.node) + " C correlated " + (kind ? std::string(kind) : "kind" + std::to_string(e.kind));
    line += " ruleset=" + word(e.ruleSet) + " cid=" + std::to_string(e.cid) + " origin=" + word(e.origin);
    line += " severity=" + std::to_string(e.severity) + " status=" + std::to_string(e.status);
    if (e.hasCausing) line += " causing=" + std::to_string(e.causing);
    if (e.hasCaused) line += " caused=" + std::to_string(e.caused);
    if (!e.enterprise.empty())
        line += " enterprise=" + word(e.enterprise) + " generic=" + std::to_string(e.generic) +
                " specific=" + std::to_string(e.specific);
    if (e.result != 0) line += " result=" + std::to_string(e.result);
    line += '\n';
    return line;
}

uint64_t correlatedLineResult(const std::string& line) {
    const std::string key = " result=";
    // The result is written as the last field, so the search runs from the end.
    const size_t at = line.rfind(key);
    if (at == std::string::npos || at < kHostColumn) return 0;
    uint64_t n = 0;
    size_t i = at + key.size();
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(line[i] - '0');
        // Checked before multiplying, because n * 10 + digit past 64 bits would wrap to a wrong
        // number; such a line gives 0.
        if (n > (~uint64_t(0) - digit) / 10) return 0;
        n = n * 10 + digit;
    }
    const bool ends = i == line.size() || line[i] == '\n';
    // No digits, or anything but a line end after them, gives 0 as well: "result=12x" is not read
    // as 12.
    return ends && i > at + key.size() ? n : 0;
}

std::string correlatedLineOrigin(const std::string& line) {
    const std::string key = " origin=";
    size_t at = line.find(key, kHostColumn);
    if (at == std::string::npos) return "";
    at += key.size();
    size_t end = line.find(' ', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}
