// What nonipd turns away is said without a flood of its own: the first
// event of each kind in an interval is logged as it comes, the rest as one
// count when report() is called (each interval, and at the end).
#pragma once

#include <functional>
#include <map>
#include <string>

class RefusalLog {
public:
    using Log = std::function<void(const std::string&)>;
    explicit RefusalLog(Log log) : log_(std::move(log)) {}

    // kind: what the later count says of the events ("not from the
    // station's own topology"); text: the line of the first one.
    void note(const std::string& kind, const std::string& text);
    void report();

private:
    Log log_;
    std::map<std::string, unsigned long long> more_;  // the kinds seen this interval
};
