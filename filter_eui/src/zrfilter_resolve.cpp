// Resolving a rule's content: host names become their addresses, logged
// times local to this station become UTC, and references to other rules
// become those rules' content.
#include "zrfilter_resolve.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qzhost.h"
#include "zrfilter_text.h"
#include "zrfilterapi.h"

namespace zrfilter {
namespace {

bool hostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'; }

// Copies the text through and replaces each host name that follows the keyword; everything else,
// operators and blanks included, is kept.
int resolveHosts(const std::string& in, std::string* out) {
    static const std::string kw = "IP_ADDR";
    size_t pos = 0;
    out->clear();
    for (;;) {
        size_t at = findText(in, kw, pos);
        if (at == std::string::npos) break;
        size_t v = at + kw.size();
        while (v < in.size() && !std::isalnum(static_cast<unsigned char>(in[v]))) ++v;
        out->append(in, pos, v - pos);
        pos = v;
        if (v >= in.size()) break;
        // A value that starts with a digit is taken as an address already. pos stands at the
        // value, so the next append copies it unchanged.
        if (!std::isalpha(static_cast<unsigned char>(in[v]))) continue;
        size_t e = v;
        while (e < in.size() && hostChar(in[e])) ++e;
        std::string name = in.substr(v, e - v);
        struct hostent* h = gethostbyname_new(name.c_str());
        // Only IPv4 addresses can be written into the rule; a name without one fails the whole
        // resolve.
        if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) return ZRFILTER_HOST;
        for (int i = 0; h->h_addr_list[i]; ++i) {
            char dotted[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, h->h_addr_list[i], dotted, sizeof dotted);
            if (i) *out += " || IP_ADDR=";
            *out += dotted;
        }
        pos = e;
    }
    out->append(in, pos, std::string::npos);
    return ZRFILTER_OK;
}

// A logged time of this station in UTC, or false.
bool timeToUtc(const std::string& text, struct tm* utc) {
    int day, month, year, hour, minute, second;
    char tail;
    // The extra %c catches trailing text: with anything after the seconds sscanf returns 7 and the
    // time is refused.
    if (std::sscanf(text.c_str(), "%d:%d:%d:%d:%d:%d%c", &day, &month, &year, &hour, &minute, &second, &tail) != 6)
        return false;
    if (year < 0) return false;
    // Two digits: 96 to 99 are the 1990s, the rest of them this century; a
    // year of 1900 or more is taken as written.
    int full = year < 96 ? 2000 + year : year < 1900 ? 1900 + year : year;
    // The ranges are checked first because mktime would accept 31 April and quietly make it 1 May.
    if (month < 1 || month > 12 || day < 1 || day > zrFilterDaysInMonth(month, full)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    struct tm local{};
    local.tm_mday = day;
    local.tm_mon = month - 1;
    local.tm_year = full - 1900;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime find out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    time_t t = std::mktime(&local);
    if (t == static_cast<time_t>(-1)) return false;
    return gmtime_r(&t, utc) != nullptr;
}

int resolveTimes(const std::string& in, std::string* out) {
    static const std::string kw = "LOGGED_TIME";
    size_t pos = 0;
    out->clear();
    for (;;) {
        size_t at = findText(in, kw, pos);
        if (at == std::string::npos) break;
        // The loop's second test of in[v] is needed because strchr also matches a zero byte, as it
        // finds the string's own terminator.
        size_t v = at + kw.size();
        while (v < in.size() && std::strchr(" =<>\n", in[v]) && in[v]) ++v;
        out->append(in, pos, v - pos);
        size_t e = v;
        while (e < in.size() && (std::isdigit(static_cast<unsigned char>(in[e])) || in[e] == ':')) ++e;
        struct tm utc;
        // A keyword without a time gives an empty string here, which fails like a malformed one.
        if (!timeToUtc(in.substr(v, e - v), &utc)) return ZRFILTER_TIME;
        char fields[128];
        // The fields are written as struct tm holds them, with months from 0 and years from 1900:
        // June 2024 comes out as 05 and 124.
        std::snprintf(fields, sizeof fields, "%.2d:%.2d:%.2d:%.2d:%.2d:%.2d", utc.tm_mday, utc.tm_mon, utc.tm_year,
                      utc.tm_hour, utc.tm_min, utc.tm_sec);
        *out += fields;
        pos = e;
    }
    out->append(in, pos, std::string::npos);
    return ZRFILTER_OK;
}

bool blankOrLf(char c) { return c == ' ' || c == '\n'; }

// Past the keyword at p and the next "=" (a line feed before it stops there).
size_t skipPastEquals(const std::string& s, size_t p) {
    while (p < s.size() && s[p] != '=' && s[p] != '\n') ++p;
    return p < s.size() && s[p] == '=' ? p + 1 : p;
}

// Leaves *p on the character that ended the word, so the caller can check what follows. The word
// may be empty.
std::string readWord(const std::string& s, size_t* p) {
    while (*p < s.size() && blankOrLf(s[*p])) ++*p;
    size_t from = *p;
    while (*p < s.size() && !std::strchr(" ()|&!\n", s[*p])) ++*p;
    return s.substr(from, *p - from);
}

int resolveReferences(const std::string& in, int depth, std::string* out) {
    static const std::string kName = "FilterName", kFile = "FilterFile";
    size_t pos = 0;
    out->clear();
    for (;;) {
        size_t n = findText(in, kName, pos), f = findText(in, kFile, pos);
        // A reference needs both keywords; once either is absent from the rest, that rest is
        // copied unchanged.
        if (n == std::string::npos || f == std::string::npos) break;
        size_t first = n < f ? n : f;
        out->append(in, pos, first - pos);
        // The pair may come in either order, so the two words are assigned to rule and file only
        // after both are read.
        bool nameFirst = n < f;
        size_t p = skipPastEquals(in, first);
        std::string one = readWord(in, &p);
        while (p < in.size() && blankOrLf(in[p])) ++p;
        // The two halves must be joined by "&"; any other text between them is a format error.
        if (p >= in.size() || in[p] != '&') return ZRFILTER_REFERENCE_FORMAT;
        while (p < in.size() && (blankOrLf(in[p]) || in[p] == '&')) ++p;
        const std::string& other = nameFirst ? kFile : kName;
        if (in.compare(p, other.size(), other) != 0) return ZRFILTER_REFERENCE_FORMAT;
        p = skipPastEquals(in, p);
        std::string two = readWord(in, &p);
        const std::string& rule = nameFirst ? one : two;
        const std::string& file = nameFirst ? two : one;
        std::string content, resolved;
        bool hasDescription = false;
        // The depth limit ends rules that refer to themselves or to each other in a circle; at the
        // limit the file is not even read.
        int st = depth >= kMaxReferenceDepth ? ZRFILTER_REFERENCE
                                             : readRule(rule, file.c_str(), &content, nullptr, &hasDescription);
        if (st == ZRFILTER_OK) st = resolve(content + "\n", depth + 1, &resolved);
        // Running out of memory keeps its status. Any other failure inside the referenced rule,
        // such as an unknown host, is reported as a reference error.
        if (st == ZRFILTER_MEMORY) return st;
        if (st != ZRFILTER_OK) return ZRFILTER_REFERENCE;
        if (!resolved.empty()) resolved.pop_back();  // the blank of the final line feed
        *out += resolved;
        while (p < in.size() && !std::strchr("|&!()\n", in[p])) ++p;
        // Continues at the next operator, parenthesis or line feed, dropping what was left of the
        // reference.
        pos = p;
    }
    out->append(in, pos, std::string::npos);
    return ZRFILTER_OK;
}

}  // namespace

int resolve(const std::string& text, int depth, std::string* out) {
    std::string hosts, times;
    int st = resolveHosts(text, &hosts);
    if (st == ZRFILTER_OK) st = resolveTimes(hosts, &times);
    // References come last because readRule's content is resolved by its own resolve() call.
    // Inserted earlier, its times would be converted to UTC twice.
    if (st == ZRFILTER_OK) st = resolveReferences(times, depth, out);
    if (st != ZRFILTER_OK) return st;
    // Makes the result a single line. Callers that appended a line feed remove one trailing blank
    // for it.
    for (char& c : *out)
        if (c == '\n') c = ' ';
    return ZRFILTER_OK;
}

}  // namespace zrfilter

int zrFilterDaysInMonth(int month, int year) {
    switch (month) {
    case 2:
        // The century rule applies only after 1700: 1900 has 28 days, 2000 has 29, and 1700 counts
        // as a leap year.
        if (year % 4 != 0 || (year > 1700 && year % 100 == 0 && year % 400 != 0)) return 28;
        return 29;
    case 4: case 6: case 9: case 11:
        return 30;
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    default:
        // With 0 days no day of an invalid month can pass a range check.
        return 0;
    }
}
