/*
 * Reads the text inputs of the collection tools: a file of up to four lines, tab-separated dump
 * lines turned into colData records, and a named expression with its description, rewritten from
 * postfix to infix. Files are read in pieces of bounded size, and the texts built from them are
 * capped, so odd input cannot grow them without limit. The readers report through their output
 * arguments; only the dump line's parser returns whether its line was usable.
 */
#include "colreaders.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// A piece of a line: at most max characters, ending after a line feed.
bool readPiece(FILE* f, char* buffer, size_t size) { return std::fgets(buffer, int(size), f) != nullptr; }

// An empty line counts as skipped because its first character is the line feed, below 32. A line
// that starts with a space is not skipped.
bool skippedLine(const char* line) {
    unsigned char c = static_cast<unsigned char>(line[0]);
    return c < 32 || c > 127 || c == '#';
}

// A number that fills the whole field.
bool numeric(const std::string& field, double* value) {
    // An empty field is refused first, since strtod would stop at its end at once and it would
    // pass as 0. Text after the number, as in "12x", fails, and so do "inf", "nan" and values too
    // large for a double.
    if (field.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(field.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*value);
}

// The limits are tested before the cast, because converting a double outside the range of int32_t
// is undefined. Fractions are dropped towards zero: -3.9 gives -3.
int32_t truncated(double v) {
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// Reads only the leading digits, unlike truncated(): "1e3" gives 1 here and 1000 there. Text
// without a number gives 0.
int32_t integerOf(const std::string& field) {
    long v = std::strtol(field.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

}  // namespace

// A line longer than the buffer arrives in several pieces, and each piece takes one of the four
// places.
void readBangFile(FILE* f, BangFile* out) {
    out->lines = 0;
    char buffer[COL_LINE_MAX + 1];
    while (out->lines < 4 && readPiece(f, buffer, sizeof buffer)) {
        std::string l = buffer;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        out->line[out->lines++] = l;
    }
}

// The fields are date, host, value, start, stop and address. Nothing is written to rec until
// start, and stop if present, have proved numeric, so a refused line leaves the record as it was.
bool parseDumpLine(const char* line, const DumpLineMode& mode, ColDataRec* rec) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = line;; ++p) {
        if (*p == '\0' || *p == '\t' || *p == '\n') {
            // Empty fields are dropped, so tabs in a row count as one separator and the fields
            // after them move up.
            if (!field.empty()) fields.push_back(field);
            field.clear();
            if (*p == '\0') break;
        } else {
            field += *p;
        }
    }
    // A field the line does not have reads as empty text, which makes a missing start fail the
    // check below.
    auto at = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i < fields.size() ? fields[i] : none;
    };
    double start = 0, stop = 0;
    if (!numeric(at(3), &start)) return false;
    bool haveStop = fields.size() > 4;
    if (haveStop && !numeric(at(4), &stop)) return false;

    zrColSet(rec->collectTime, at(0).c_str());
    zrColSet(rec->hostName, at(1).c_str());
    double value = std::strtod(at(2).c_str(), nullptr);
    if (!std::isfinite(value)) value = 0;
    rec->floatValue = value;
    rec->stringValue[0] = '\0';
    if (mode.ipAddress) {
        struct in_addr a {};
        a.s_addr = uint32_t(std::strtoul(at(2).c_str(), nullptr, 10));
        zrColSet(rec->stringValue, inet_ntoa(a));
    }
    if (mode.general) {
        rec->startTicks = integerOf(at(3));
        rec->stopTicks = haveStop ? integerOf(at(4)) : 0;
    } else {
        // Here the date is rebuilt from stop in local time and replaces the line's own text, which
        // stays only when there is no stop.
        rec->startTicks = truncated(start);
        rec->stopTicks = haveStop ? truncated(stop) : 0;
        if (haveStop) {
            time_t when = rec->stopTicks;
            struct tm t {};
            localtime_r(&when, &t);
            if (!std::strftime(rec->collectTime, sizeof rec->collectTime, "%m/%d/%y %H:%M:%S", &t))
                rec->collectTime[0] = '\0';
        }
    }
    zrColSet(rec->ipAddr, at(5).c_str());
    return true;
}

// Keeps finished terms on a stack: "a b + c /" first becomes (a+b), then ((a+b)/c).
std::string postfixToInfix(const std::string& terms) {
    std::vector<std::string> stack;
    auto pop = [&]() {
        if (stack.empty()) return std::string();
        std::string top = stack.back();
        stack.pop_back();
        return top;
    };
    size_t i = 0;
    while (i < terms.size()) {
        while (i < terms.size() && (terms[i] == ' ' || terms[i] == '\t' || terms[i] == '\r' || terms[i] == '\n')) ++i;
        size_t from = i;
        while (i < terms.size() && terms[i] != ' ' && terms[i] != '\t' && terms[i] != '\r' && terms[i] != '\n') ++i;
        if (from == i) break;
        std::string term = terms.substr(from, i - from);
        if (term.find_first_of("*/+-") != std::string::npos) {
            // The right operand was pushed last, so it is popped first. A missing operand is empty
            // text, so a lone "+" gives "(+)".
            std::string a = pop();
            std::string b = pop();
            std::string joined = "(" + b + term + a + ")";
            // The result is cut to what the record keeps: a long chain of
            // operators cannot grow it without bound.
            if (joined.size() > 4096) joined.resize(4096);
            stack.push_back(joined);
        } else {
            stack.push_back(term);
        }
    }
    return stack.empty() ? std::string() : stack.back();
}

// Goes through the file once, in order: name line, description, expression. If the file ends
// early, found tells whether the name was met, and the parts not reached stay empty.
void readMibExpression(FILE* f, const char* expName, MibExpression* out) {
    out->description.clear();
    out->expression.clear();
    out->found = false;
    char buffer[COL_EXPR_PIECE_MAX + 1];
    const std::string name = expName ? expName : "";
    // Looking for the name line.
    while (readPiece(f, buffer, sizeof buffer)) {
        if (skippedLine(buffer)) continue;
        size_t n = std::strcspn(buffer, " \\\r\n");
        if (std::string(buffer, n) == name) {
            out->found = true;
            break;
        }
    }
    if (!out->found) return;
    // The description.
    bool more = true;
    bool haveLine = false;
    while (more && (haveLine = readPiece(f, buffer, sizeof buffer))) {
        if (skippedLine(buffer)) continue;
        const char* slash = std::strchr(buffer, '\\');
        std::string text = slash ? std::string(buffer, size_t(slash - buffer)) : std::string(buffer);
        // A carriage return before any backslash means that the description goes on; the first
        // piece without one is its last.
        if (text.find('\r') != std::string::npos) {
            size_t lf = text.find('\n');
            out->description += text.substr(0, lf);
        } else {
            out->description += text;
            more = false;
        }
        if (out->description.size() > 4096) out->description.resize(4096);
    }
    if (!haveLine) return;
    // The expression, over lines that end in a backslash.
    std::string terms;
    while (readPiece(f, buffer, sizeof buffer)) {
        const char* p = buffer;
        while (*p && (static_cast<unsigned char>(*p) <= 32 || static_cast<unsigned char>(*p) > 127)) ++p;
        const char* slash = std::strchr(p, '\\');
        terms += std::string(p, slash ? size_t(slash - p) : std::strlen(p));
        // The space keeps the last term of one line apart from the first of the next.
        terms += ' ';
        if (terms.size() > 65536) break;
        // A piece without a line feed is part of a longer line, so reading goes on even though no
        // backslash was seen.
        bool whole = std::strchr(buffer, '\n') != nullptr;
        if (!slash && whole) break;
    }
    out->expression = postfixToInfix(terms);
}
