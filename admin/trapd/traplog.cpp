#include "traplog.h"

#include <cstdio>

#include "qzescape.h"

namespace {

std::string word(const std::string& s) {
    std::string w = s.empty() ? "-" : QZescapeText(s.data(), s.size());
    for (char& c : w)
        if (c == ' ') c = '_';
    return w;
}

}  // namespace

std::string trapLogLine(time_t when, int category, const std::string& host,
                        const std::string& source, const std::string& description) {
    char date[64] = "";
    struct tm tmv{};
    localtime_r(&when, &tmv);
    strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &tmv);
    // The category keeps its two columns; the configuration numbers them 0 to 63.
    if (category < 0 || category > 99) category = 99;
    char head[96];
    snprintf(head, sizeof head, "%10lld %2d %-24.24s ", static_cast<long long>(when), category,
             date);
    std::string line = head;
    line.resize(kTrapLogHostColumn, ' ');
    line += word(host);
    line += ' ';
    line += word(source);
    line += ' ';
    // What a peer put into its trap can neither start a line of its own nor
    // reach the terminal of whoever reads the log.
    line += QZescapeText(description.data(), description.size());
    line += '\n';
    return line;
}
