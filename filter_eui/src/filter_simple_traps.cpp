// The trap lines of the trap selection: their order, the ALL enterprise's
// lines and the specific numbers the operator types.
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "filter_simple.h"
#include "regexp_check.h"

namespace {

// The leading integer of a word, 0 without one, as the ordering reads it.
long leadingNumber(const std::string& word) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // A word such as "*" has no digits and counts as 0, which puts the any-specific line ahead of
    // "6 42".
    return end == word.c_str() ? 0 : v;
}

// Splits off the first two blank-separated words. A missing word comes back empty, because npos is
// carried through each later search instead of being used as an offset.
void words(const std::string& line, std::string& first, std::string& second) {
    size_t a = line.find_first_not_of(' ');
    size_t b = a == std::string::npos ? a : line.find(' ', a);
    first = a == std::string::npos ? "" : line.substr(a, b == std::string::npos ? b : b - a);
    size_t c = b == std::string::npos ? b : line.find_first_not_of(' ', b);
    size_t d = c == std::string::npos ? c : line.find(' ', c);
    second = c == std::string::npos ? "" : line.substr(c, d == std::string::npos ? d : d - c);
}

// Compares generics first and specifics second, as numbers and not as text, so specific 9 comes
// before 10.
bool greater(const std::string& a, const std::string& b) {
    std::string ga, sa, gb, sb;
    words(a, ga, sa);
    words(b, gb, sb);
    long g1 = leadingNumber(ga), g2 = leadingNumber(gb);
    if (g1 != g2) return g1 > g2;
    return leadingNumber(sa) > leadingNumber(sb);
}

}  // namespace

std::vector<std::string> simpleAllTrapLines() {
    std::vector<std::string> lines;
    for (int g = 0; g <= 5; ++g) lines.push_back(simpleTrapLine(g, nullptr));
    lines.push_back(simpleTrapLine(6, "*"));
    return lines;
}

bool simpleIsAnySpecificLine(const std::string& line) {
    std::string g, s;
    words(line, g, s);
    return g == "6" && s == "*";
}

int simpleTrapGeneric(const std::string& line) {
    std::string g, s;
    words(line, g, s);
    // -1 marks a line that does not start with a number, such as an empty one.
    if (g.empty() || !std::isdigit(static_cast<unsigned char>(g[0]))) return -1;
    return static_cast<int>(leadingNumber(g));
}

// Expects lines already in order. It stops at the first line that is strictly greater, so a line
// goes after its equals, and returns the index it was put at.
size_t simpleInsertTrapLine(std::vector<std::string>& lines, const std::string& line) {
    size_t at = 0;
    while (at < lines.size() && !greater(lines[at], line)) ++at;
    lines.insert(lines.begin() + static_cast<long>(at), line);
    return at;
}

SimpleTypedTrap simpleTypedTrap(const std::string& typed, std::string& line) {
    const size_t a = typed.find_first_not_of(' ');
    if (a == std::string::npos) return SimpleTypedTrap::Invalid;
    const size_t b = typed.find_last_not_of(' ');
    const std::string word = typed.substr(a, b - a + 1);
    // Ten digits are enough for the largest 32-bit value and keep strtoull far from overflow.
    // 4294967295 is a number; 4294967296 goes on to the pattern check below.
    bool digits = word.size() <= 10;
    for (char c : word) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits && std::strtoull(word.c_str(), nullptr, 10) <= UINT32_MAX) {
        // Going through the number drops leading zeros, so "007" and "7" give the same line.
        line = simpleTrapLine(6, std::to_string(std::strtoull(word.c_str(), nullptr, 10)).c_str());
        return SimpleTypedTrap::Number;
    }
    // Blanks inside the word are refused because trap lines are split at blanks, and only the
    // first part would be read back.
    if (word.find_first_of(" \t") != std::string::npos || regexp_check_string(word.c_str()) != 0)
        return SimpleTypedTrap::Invalid;
    line = simpleTrapLine(6, word.c_str());
    return SimpleTypedTrap::Pattern;
}
