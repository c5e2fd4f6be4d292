/*
 * Message helpers for the start-up: text looks a message up, format fills it in, and log and say
 * send the finished string to the log or to stderr.
 */
#include "StartText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "qzcat.h"
#include "qztl.h"

namespace start {

const char* const catalogue = "qzw";

std::string text(int number, const char* defaultText) {
    const char* t = _qzwMsg(9, number, defaultText);
    return t ? std::string(t) : std::string(defaultText);
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and ap stays fresh for the
    // second pass.
    va_copy(copy, ap);
    char small[512];
    int n = vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) {
        va_end(ap);
        return std::string();
    }
    // n leaves out the terminating null: 511 characters still fit in small, 512 need the vector of
    // 513 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(ap);
        return std::string(small);
    }
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    vsnprintf(buf.data(), buf.size(), fmt, ap);
    va_end(ap);
    return std::string(buf.data());
}

void log(int level, const std::string& line) {
    // The line goes in as an argument, so a percent sign in it is not read as a format.
    QZuLogS(subsystem, static_cast<unsigned>(level), catalogue, 0, 0, "%s", line.c_str());
}

void say(const std::string& line) { fputs(line.c_str(), stderr); }

}  // namespace start
