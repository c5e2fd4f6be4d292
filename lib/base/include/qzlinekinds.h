// What one kind of log line may cost a log: the first lines of a kind in an
// interval are written as they come (with the sender their text names), up
// to a burst, the rest of that interval's lines of the kind as one count
// when the interval ends. A kind is where the line is written and its
// format, so distinct lines of a program are unaffected, and a burst lets a
// program say the same thing of each of a few dozen things at once (each
// program it starts, each node), while a peer that causes the same line
// again and again costs the log a burst and a count an interval. Past a
// bound of kinds in an interval the others are counted together: a peer
// that varies what it sends cannot buy a line a message either.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class QZlineKinds {
public:
    using Clock = std::chrono::steady_clock;
    // Called for each kind whose interval ended with lines held back: how
    // many, what the kind is (its format, "" for the kinds past the bound),
    // and the tag it was first admitted with.
    using Count = std::function<void(unsigned long long more, const std::string& what, uint64_t tag)>;

    explicit QZlineKinds(std::chrono::milliseconds interval = std::chrono::seconds(10), size_t kinds = 64,
                         unsigned burst = 1)
        : interval_(interval), kinds_(kinds), burst_(burst) {}

    // The kind of a line written at `site` with `format`. A format that is
    // no more than a conversion passing a text on ("%s") says nothing of the
    // line: the text then stands for it, its digits left out, so that the
    // notes a program passes through stay lines of their own while a count
    // in a peer's line does not make a new kind.
    static uint64_t kindOf(const void* site, const char* format, const char* text);
    // What a count line names the kind by: the format, or the text standing for it.
    static std::string whatOf(const char* format, const char* text);

    // True when the line is to be written (among the first `burst` of its
    // kind in its interval); false when it is counted. tag and what are kept with a
    // kind's first line, for its count.
    bool admit(uint64_t kind, const std::function<std::string()>& what, uint64_t tag, Clock::time_point now);
    // The counts of the intervals that ended by now; the kinds whose
    // interval ended are forgotten.
    void due(Clock::time_point now, const Count& count);
    // Every count held, at the end of the log's writer.
    void all(const Count& count) { due(Clock::time_point::max(), count); }

    // Whether lines are counted that no count has told of yet.
    bool holdsCounts();

    std::chrono::milliseconds interval() const { return interval_; }

private:
    struct Held {
        Clock::time_point since;
        unsigned written = 1;
        unsigned long long more = 0;
        std::string what;
        uint64_t tag = 0;
    };
    std::chrono::milliseconds interval_;
    size_t kinds_;
    unsigned burst_;
    std::mutex lock_;  // a log may be written by several threads
    std::unordered_map<uint64_t, Held> held_;
    Held others_;
    bool othersOpen_ = false;
};
