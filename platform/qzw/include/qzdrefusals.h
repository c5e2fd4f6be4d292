// What a daemon turns away is said without a flood of its own: the first of
// each kind in an interval is logged as it comes, the rest of that kind as one
// count when report() is called (each interval, and at the end). Past a bound
// of kinds the others are counted together, so that a peer varying what it
// sends costs the log a few dozen lines an interval, never one a refusal.
#pragma once

#include <functional>
#include <map>
#include <string>

class QZdRefusals {
public:
    using Log = std::function<void(const std::string& line)>;
    // The line for `more` refusals of `kind` after the first; kind is empty
    // for the refusals of the kinds past the bound.
    using More = std::function<std::string(const std::string& kind, unsigned long long more)>;

    QZdRefusals(Log log, More more, size_t kinds = 32) : log_(std::move(log)), more_(std::move(more)), kinds_(kinds) {}

    // kind: what the later count is of; firstLine: the line logged for the
    // first refusal of that kind in the interval.
    void note(const std::string& kind, const std::string& firstLine);
    void report();

private:
    Log log_;
    More more_;
    size_t kinds_;
    std::map<std::string, unsigned long long> seen_;  // kinds of this interval, with the count after the first
    unsigned long long others_ = 0;                   // refusals of kinds past the bound
};
