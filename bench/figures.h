// Repeated measurements and how far to trust them. One measurement of a
// rate moves with whatever else the machine does at that moment, so a
// benchmark measures its figure and its anchor several times, in turns (a
// slow phase of the machine then slows both), and reports the median with
// the spread of the rounds: (max - min) / median. A spread past the limit is
// said in the output: that figure is not to be quoted.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qzbench {

// A spread wider than this, of the median, is too wide to trust.
constexpr double kTrustedSpread = 0.20;

// The fewest rounds after which repeated rounds may stop: what a figure
// needs to be trusted at all.
constexpr int kMinRounds = 3;

class Figure;

namespace detail {
// The figures that took a value in the rounds being run (see Rounds), so
// that the rounds can stop once each of them, and each one's ratio to
// another, is within the trusted spread. A figure that goes away in the
// middle of them takes itself off.
struct Touched {
    std::vector<const Figure*> figures;
};
inline Touched*& touched() {
    static Touched* current = nullptr;
    return current;
}
}  // namespace detail

class Figure {
public:
    Figure() = default;
    Figure(const Figure& o) : values_(o.values_) {}
    Figure& operator=(const Figure& o) {
        values_ = o.values_;
        return *this;
    }
    ~Figure() {
        if (detail::Touched* t = detail::touched())
            t->figures.erase(std::remove(t->figures.begin(), t->figures.end(), this), t->figures.end());
    }
    void add(double value) {
        values_.push_back(value);
        if (detail::Touched* t = detail::touched())
            if (std::find(t->figures.begin(), t->figures.end(), this) == t->figures.end()) t->figures.push_back(this);
    }
    size_t rounds() const { return values_.size(); }
    const std::vector<double>& values() const { return values_; }
    double median() const {
        if (values_.empty()) return 0;
        std::vector<double> v = values_;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double spread() const {
        double m = median();
        if (values_.size() < 2 || m == 0) return 0;
        auto [lo, hi] = std::minmax_element(values_.begin(), values_.end());
        return (*hi - *lo) / m;
    }
    bool trusted() const { return rounds() >= 3 && spread() <= kTrustedSpread; }

    // Each round's value added to the other's of the same round.
    Figure plus(const Figure& other) const {
        Figure r;
        for (size_t i = 0; i < values_.size() && i < other.values_.size(); ++i) r.add(values_[i] + other.values_[i]);
        return r;
    }

    // Each round's value divided by the other's of the same round.
    Figure over(const Figure& other) const {
        Figure r;
        for (size_t i = 0; i < values_.size() && i < other.values_.size(); ++i)
            if (other.values_[i] != 0) r.add(values_[i] / other.values_[i]);
        return r;
    }

    // "<median><unit> (median of N, spread S%)", or the one value and "one run".
    std::string text(const char* format = "%.0f", const char* unit = "") const {
        char value[64], tail[96];
        std::snprintf(value, sizeof value, format, median());
        if (rounds() < 2)
            std::snprintf(tail, sizeof tail, " (one run)");
        else
            std::snprintf(tail, sizeof tail, " (median of %zu, spread %.0f%%)", rounds(), spread() * 100);
        return std::string(value) + unit + tail;
    }

private:
    std::vector<double> values_;
};

// QZBENCH_QUICK set (and not "0"): one short round of everything, so that a
// test run shows each benchmark still works; its figures are not to be read.
inline bool quick() {
    const char* q = std::getenv("QZBENCH_QUICK");
    return q != nullptr && *q != '\0' && std::strcmp(q, "0") != 0;
}

// The rounds to take: `wanted`, or one in a quick run.
inline int rounds(int wanted) { return quick() ? 1 : wanted; }

// Rounds sized by their spread: at most `wanted` (one in a quick run), and
// no more once kMinRounds are done and every figure that took a value in
// them is trusted, and so is each one's ratio to each other one (the goals'
// ratios are of figures measured in the same rounds). A benchmark that
// runs its own rounds writes
//     for (qzbench::Rounds r(5); r.next();) { ... }
// Rounds of one benchmark are not nested.
class Rounds {
public:
    explicit Rounds(int wanted) : cap_(qzbench::rounds(wanted)) {
        previous_ = detail::touched();
        detail::touched() = &touched_;
    }
    ~Rounds() { detail::touched() = previous_; }
    Rounds(const Rounds&) = delete;
    Rounds& operator=(const Rounds&) = delete;

    // Whether to run another round (the first call: the first round).
    bool next() {
        if (done_ >= cap_ || (done_ >= kMinRounds && settled())) return false;
        ++done_;
        return true;
    }
    int done() const { return done_; }

private:
    bool settled() const {
        const std::vector<const Figure*>& f = touched_.figures;
        for (size_t i = 0; i < f.size(); ++i) {
            if (!f[i]->trusted()) return false;
            for (size_t j = i + 1; j < f.size(); ++j) {
                Figure ratio = f[i]->over(*f[j]);
                if (ratio.rounds() >= size_t(kMinRounds) && !ratio.trusted()) return false;
            }
        }
        return true;
    }

    int cap_;
    int done_ = 0;
    detail::Touched touched_;
    detail::Touched* previous_ = nullptr;
};

// Runs each measurement once per round, in turns, for as many rounds as
// Rounds gives: at most `rounds` (once in a quick run), fewer when the
// figures agree sooner.
inline void inTurns(int rounds, const std::vector<std::function<void()>>& measurements) {
    for (Rounds r(rounds); r.next();)
        for (const auto& m : measurements) m();
}

// The line that follows a figure whose rounds disagree too much.
inline void warnIfUntrusted(const char* what, const Figure& f) {
    if (f.rounds() >= 2 && !f.trusted())
        std::printf("warning %s: spread %.0f%% of the median is too wide, not to be trusted (limit %.0f%%)\n", what,
                    f.spread() * 100, kTrustedSpread * 100);
}

// A goal: the ratio ours / anchor (rounds in turns) held to a bound.
struct Goal {
    const char* what;          // what is measured, for the table
    const char* unit;          // of the anchor's and our figure
    const char* format;        // of the anchor's and our figure
    bool atMost;               // the ratio must stay at or under `bound` (else reach it)
    double bound;
};

// The goal's line, which tools/run-benchmarks.sh gathers into the table of
// every benchmark's goals (with the figure lines below):
//   goal | what | anchor | ours | ratio (median) | spread | bound | verdict
// Fields never hold a '|'. Returns whether the goal was met.
inline bool goalLine(const Goal& g, const Figure& anchor, const Figure& ours, const Figure& ratio) {
    double m = ratio.median();
    bool met = ratio.rounds() > 0 && (g.atMost ? m <= g.bound : m >= g.bound);
    char bound[48];
    std::snprintf(bound, sizeof bound, "%s %.2fx", g.atMost ? "at most" : "at least", g.bound);
    std::printf("goal | %s | anchor %s | ours %s | %.2fx of %zu | spread %.0f%% | %s | %s%s\n", g.what,
                anchor.text(g.format, g.unit).c_str(), ours.text(g.format, g.unit).c_str(), m, ratio.rounds(),
                ratio.spread() * 100, bound, met ? "met" : "goal not met",
                quick() ? " (quick run: not a figure)" : (ratio.trusted() ? "" : " (spread too wide to trust)"));
    return met;
}

// The line of a goal held to a bound of its own (a time, a size), without an
// anchor; `ours` is the figure the bound applies to, in the goal's unit. The
// anchor and ratio fields say so, so the table keeps its columns.
inline bool boundLine(const Goal& g, const Figure& ours) {
    double m = ours.median();
    bool met = ours.rounds() > 0 && (g.atMost ? m <= g.bound : m >= g.bound);
    char value[48], bound[80];
    std::snprintf(value, sizeof value, g.format, g.bound);
    std::snprintf(bound, sizeof bound, "%s %s%s", g.atMost ? "at most" : "at least", value, g.unit);
    std::printf("goal | %s | no anchor (a bound of its own) | ours %s | - | spread %.0f%% | %s | %s%s\n", g.what,
                ours.text(g.format, g.unit).c_str(), ours.spread() * 100, bound, met ? "met" : "goal not met",
                quick() ? " (quick run: not a figure)" : (ours.trusted() ? "" : " (spread too wide to trust)"));
    return met;
}

// The line of a figure set beside its anchor with no goal stated for it, in
// the goal lines' columns, so that the run's table shows it too.
inline void figureLine(const char* what, const char* unit, const char* format, const Figure& anchor,
                       const Figure& ours, const Figure& ratio) {
    std::printf("figure | %s | anchor %s | ours %s | %.2fx of %zu | spread %.0f%% | no goal stated | -%s\n", what,
                anchor.text(format, unit).c_str(), ours.text(format, unit).c_str(), ratio.median(), ratio.rounds(),
                ratio.spread() * 100,
                quick() ? " (quick run: not a figure)" : (ratio.trusted() ? "" : " (spread too wide to trust)"));
}

// The line of a figure measured on both sides that bears no ratio (one the
// conditions set, not the sides), in the same columns.
inline void figurePairLine(const char* what, const char* unit, const char* format, const Figure& anchor,
                           const Figure& ours) {
    const bool trusted = ours.trusted() && anchor.trusted();
    std::printf("figure | %s | anchor %s | ours %s | no ratio | spread %.0f%% and %.0f%% | no goal stated | -%s\n", what,
                anchor.text(format, unit).c_str(), ours.text(format, unit).c_str(), anchor.spread() * 100,
                ours.spread() * 100, quick() ? " (quick run: not a figure)" : (trusted ? "" : " (spread too wide to trust)"));
}

// The line of a figure that has no anchor and no goal, in the same columns.
inline void figureAloneLine(const char* what, const char* unit, const char* format, const Figure& ours) {
    std::printf("figure | %s | no anchor | ours %s | - | spread %.0f%% | no goal stated | -%s\n", what,
                ours.text(format, unit).c_str(), ours.spread() * 100,
                quick() ? " (quick run: not a figure)" : (ours.trusted() ? "" : " (spread too wide to trust)"));
}

// The same, with the reason no anchor stands beside the figure (no '|').
inline void figureAloneLine(const char* what, const char* unit, const char* format, const Figure& ours,
                            const char* whyNoAnchor) {
    std::printf("figure | %s | no anchor: %s | ours %s | - | spread %.0f%% | no goal stated | -%s\n", what,
                whyNoAnchor, ours.text(format, unit).c_str(), ours.spread() * 100,
                quick() ? " (quick run: not a figure)" : (ours.trusted() ? "" : " (spread too wide to trust)"));
}

// A figure beside its anchor with the reason no goal is stated for it, in
// the goal lines' columns (no '|' in the reason).
inline void figureLine(const char* what, const char* unit, const char* format, const Figure& anchor,
                       const Figure& ours, const Figure& ratio, const char* whyNoGoal) {
    std::printf("figure | %s | anchor %s | ours %s | %.2fx of %zu | spread %.0f%% | no goal: %s | -%s\n", what,
                anchor.text(format, unit).c_str(), ours.text(format, unit).c_str(), ratio.median(), ratio.rounds(),
                ratio.spread() * 100, whyNoGoal,
                quick() ? " (quick run: not a figure)" : (ratio.trusted() ? "" : " (spread too wide to trust)"));
}

}  // namespace qzbench
