/*
 * Points the gtm error trace at a file in a fresh temporary directory while the object lives, and
 * returns on request the lines added since the previous request.
 */
#include "gtmreports.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "qztest.h"
#include "zrotgtm.h"

GtmReports::GtmReports() {
    std::string base = qztest::makeTempDir("gtmreports") + "/gtm";
    trace_ = base + ".trace";
    OpenGtmError(base.c_str(), 0);
    GtmError(0, "");
}

GtmReports::~GtmReports() {
    CloseGtmError();
    GtmError(0, "");
}

std::vector<std::string> GtmReports::take() {
    fflush(nullptr);  // a forwarded error's line is not flushed by its writer
    std::ifstream in(trace_);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    // read_ counts the bytes already handed out, so an unchanged file gives an empty list.
    if (all.size() <= read_) return out;
    std::istringstream lines(all.substr(read_));
    read_ = all.size();
    for (std::string l; std::getline(lines, l);) {
        // "<date> <time> <routine>: <text>"
        size_t a = l.find(' ');
        size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
        // The text starts after the second space: "d t f: x" gives "f: x". A line with fewer than
        // two spaces is kept whole.
        out.push_back(b == std::string::npos ? l : l.substr(b + 1));
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}
