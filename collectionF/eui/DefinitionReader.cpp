/*
 * Takes one rule line apart by index arithmetic and fills a DefinitionView. readDefinition asks
 * definitionKind which shape the line has and passes it to the list reader, the attribute reader
 * or a plain trim of the text after the colon. The helpers keep no state between calls, and a
 * piece that is not found leaves its field at the default.
 */
#include "DefinitionReader.h"

#include <cctype>

#include "RuleBuilder.h"

namespace {

// isspace is undefined for negative values, so a char above 127 must go through unsigned char.
bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Without a colon the result is the line's length, so callers see an empty body and their substr
// stays in range.
size_t afterColon(const std::string& line) {
    size_t colon = line.find(':');
    return colon == std::string::npos ? line.size() : colon + 1;
}

void readNodeList(const std::string& line, DefinitionView& v) {
    size_t start = afterColon(line);
    int q = 0;
    for (size_t i = start; i < line.size(); ++i) q += line[i] == '\'' ? 1 : 0;
    // A first name right after the colon is taken as blank-delimited, as the
    // names after it are.
    char delim = ' ';
    size_t pos = start;
    while (pos + 1 < line.size()) {
        while (pos < line.size() && (blank(line[pos]) || line[pos] == '\'' || line[pos] == '"')) {
            // The last character skipped before a name decides what ends it: the same quote again,
            // or a blank.
            delim = blank(line[pos]) ? ' ' : line[pos];
            ++pos;
        }
        std::string name;
        bool toEnd = true;
        while (pos < line.size()) {
            char c = line[pos];
            bool ends = delim == ' ' ? blank(c) : c == delim;
            if (ends) {
                toEnd = false;
                break;
            }
            // With exactly two single quotes, one pair may enclose the whole list, so a blank also
            // ends a name inside it: 'a b' gives a and b.
            if (q == 2 && delim == '\'' && blank(c)) {
                toEnd = false;
                ++pos;
                break;
            }
            name += c;
            ++pos;
        }
        // If two blanks part a and b within one pair of quotes, the second blank resets delim, so
        // b is read to the end of the line together with the closing quote, which is cut here.
        if (q == 2 && toEnd && !name.empty()) name.pop_back();
        if (!name.empty()) v.nodes.push_back(name);
    }
    v.kind = 0;
}

// The value of an enumeration or string condition: its opening quote
// dropped, ended before the next single quote. The definition dialog writes
// an enumeration value without quotes, so only a quote is dropped; taking
// the first character whatever it is would cut the value's first letter.
std::string quotedValue(const std::string& value) {
    if (value.empty()) return value;
    std::string rest = value[0] == '\'' || value[0] == '"' ? value.substr(1) : value;
    size_t q = rest.find('\'');
    return q == std::string::npos ? rest : rest.substr(0, q);
}

void readAttribute(const std::string& line, DefinitionView& v) {
    v.kind = 1;
    size_t colon = afterColon(line);
    size_t opStart = std::string::npos, opEnd = std::string::npos;
    auto earlier = [&line, colon](size_t at, const char* chars) {
        return at > colon && std::string(chars).find(line[at - 1]) != std::string::npos ? at - 1 : at;
    };
    size_t at;
    // Looking for = first also catches >=, <= and !=; earlier then moves opStart back over the
    // leading character. The span is two characters for >= and one for a plain =.
    if ((at = line.find('=', colon)) != std::string::npos) {
        opEnd = at + 1;
        opStart = earlier(at, "!><");
    } else if ((at = line.find('~', colon)) != std::string::npos) {
        opEnd = at + 1;
        opStart = earlier(at, "!");
    } else if ((at = line.find('>', colon)) != std::string::npos || (at = line.find('<', colon)) != std::string::npos) {
        opStart = at;
        opEnd = at + 1;
    }
    if (opStart == std::string::npos) return;
    v.hasComparison = true;
    size_t first = colon;
    while (first < opStart && blank(line[first])) ++first;
    std::string name = first < opStart ? line.substr(first + 1, opStart - first - 1) : std::string();
    while (!name.empty() && blank(name.back())) name.pop_back();
    // The name is expected in quotes: its first character was skipped above and its last goes
    // here, so "abc" before the operator gives abc.
    if (!name.empty()) name.pop_back();
    v.field = name;
    std::string value = trimmed(line.substr(opEnd));
    size_t h = 0;
    while (h < line.size() && blank(line[h])) ++h;
    v.type = h < line.size() ? line[h] : 0;
    switch (v.type) {
    case 'B': v.boolTrue = !value.empty() && (value[0] == 'T' || value[0] == 't'); break;
    case 'I': v.value = value; break;
    case 'L':
    case 'S': v.value = quotedValue(value); break;
    default: break;
    }
    bool has = false;
    auto contains = [&line](char c) { return line.find(c) != std::string::npos; };
    if (contains('!')) {
        v.comparison = contains('~') ? "!~" : "!=";
        has = true;
    }
    // The span tells > from >=. A span of two without a ! can only be >= or <=.
    if (!has && opEnd - opStart == 1)
        v.comparison = contains('=') ? "=" : contains('~') ? "~" : contains('>') ? ">" : "<";
    else if (!has)
        v.comparison = contains('>') ? ">=" : "<=";
}

}  // namespace

DefinitionView readDefinition(const std::string& line) {
    DefinitionView v;
    switch (definitionKind(line)) {
    case defNodeList: readNodeList(line, v); break;
    case defSubnet:
        v.kind = 3;
        v.text = trimmed(line.substr(afterColon(line)));
        break;
    case defKohort:
        v.kind = 2;
        v.text = trimmed(line.substr(afterColon(line)));
        break;
    default: readAttribute(line, v); break;
    }
    return v;
}
