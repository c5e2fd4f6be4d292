#include "apply_check.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "xrdshpmon_msg.h"

namespace {

std::string text(int n, const char* fallback) { return _xkq_libMsg(1, n, fallback); }

// As a decimal conversion reads a field: leading blanks and a sign, digits,
// the rest ignored; 0 when there is no number. A number beyond an int is no
// percentage either (and is said as the largest one).
long leadingNumber(const std::string& s, bool* found) {
    const char* start = s.c_str();
    char* end = nullptr;
    errno = 0;
    long v = strtol(start, &end, 10);
    *found = end != start;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return v;
}

bool threshold(const std::string& field, int rangeText, const char* rangeFallback, int* out, std::string* messages) {
    bool found;
    long v = leadingNumber(field, &found);
    if (v >= 1 && v <= 100) {
        *out = static_cast<int>(v);
        return true;
    }
    *messages += text(rangeText, rangeFallback) + "     '" + std::to_string(v) +
                 text(19, "' is not a valid percentage.\n");
    return false;
}

}  // namespace

bool checkApplyInput(const std::string& fsText, const std::string& pagingText, const std::string& pollingText,
                     ApplyValues* out, std::string* messages) {
    ApplyValues v;
    if (!threshold(fsText, 18, "Disk threshold must be between 1 and 100.\n", &v.fsThreshold, messages)) return false;
    if (!threshold(pagingText, 20, "Paging threshold must be between 1 and 100.\n", &v.pagingThreshold, messages))
        return false;

    // "%d %c": a number, optional blanks, one unit character.
    bool found;
    long count = leadingNumber(pollingText, &found);
    if (!found || count <= 0) {
        *messages += text(21, "Polling interval must be greater than zero.\n");
        return false;
    }
    size_t p = pollingText.find_first_not_of(" \t\n");
    p = pollingText.find_first_not_of("+-", p);
    p = pollingText.find_first_not_of("0123456789", p);
    p = p == std::string::npos ? p : pollingText.find_first_not_of(" \t\n", p);
    char unit = p == std::string::npos ? 's' : pollingText[p];
    long factor;
    switch (tolower(static_cast<unsigned char>(unit))) {
    case 's': factor = 1; break;
    case 'm': factor = 60; break;
    case 'h': factor = 3600; break;
    case 'd': factor = 86400; break;
    case 'w': factor = 604800; break;
    default:
        *messages += text(22, "Unknown time unit '") + std::string(1, unit) + "'\n";
        return false;
    }
    // A count of seconds the monitor cannot hold is no interval.
    if (count > INT_MAX / factor) {
        *messages += text(21, "Polling interval must be greater than zero.\n");
        return false;
    }
    v.pollingRate = static_cast<int>(count * factor);
    if (tolower(static_cast<unsigned char>(unit)) != 's')
        *messages += text(23, "Converted ") + pollingText + text(31, " to ") + std::to_string(v.pollingRate) +
                     text(32, " seconds.\n");
    *out = v;
    return true;
}
