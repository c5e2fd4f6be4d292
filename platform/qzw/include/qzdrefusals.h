// What a daemon turns away is said without a flood of its own: the first of
// each kind in an interval is logged as it comes, the rest of that kind as one
// count when report() is called (each interval, and at the end). Past a bound
// of kinds the others are counted together, so that a peer varying what it
// sends costs the log a few dozen lines an interval, never one a refusal.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QZdRefusals {
public:
    using Log = std::function<void(const std::string& line)>;
    // The line for `more` refusals of `kind` after the first; kind is empty
    // for the refusals of the kinds past the bound.
    using More = std::function<std::string(const std::string& kind, unsigned long long more)>;

    QZdRefusals(Log log, More more, size_t kinds = 32) : log_(std::move(log)), more_(std::move(more)), kinds_(kinds) {}

    // Senders a count names by name; the rest it counts together.
    static constexpr size_t kNamedSenders = 4;

    // kind: what the later count is of; firstLine: the line logged for the
    // first refusal of that kind in the interval; sender: who sent it (an
    // address, a user), as the count is to name it; empty: not known.
    void note(const std::string& kind, const std::string& firstLine, const std::string& sender = std::string());
    void report();

private:
    Log log_;
    More more_;
    size_t kinds_;
    struct Counted {
        unsigned long long more = 0;                                    // after the first
        std::vector<std::pair<std::string, unsigned long long>> named;  // senders of those, in order of coming
        unsigned long long fromOthers = 0;                              // of senders past the named ones
        void add(const std::string& sender);
        std::string senders() const;  // "; from A (3), B (1) and 5 from others", or empty
    };
    std::map<std::string, Counted> seen_;  // kinds of this interval
    Counted others_;                       // refusals of kinds past the bound
};
