// The highest rate a side keeps, of a ladder of rates, found by runs that
// may go either way near the rate a side just keeps (a loaded machine takes
// the CPU from a daemon for a moment, a tail ends a little past its limit).
// A side climbs the ladder one run a rate; at the first rate it does not
// keep, and at each rate next to it whose verdict is wanted, it runs until
// that rate has `runs` runs, and the rate is kept when most of them kept
// it: the median run. The climb goes on above a rate that most runs kept
// and down below one that most did not, so that the verdict is the highest
// rate most of its runs keep, with the next rate up not kept by most of its
// own. A rate's runs stop once most of them have gone one way (the rest
// could not turn it), so a rate may be decided by two runs. A side that
// keeps the top rate goes on up by half as much again, to `highest`, so
// that no figure is the ladder's own top; one that does not keep the lowest
// rate goes down by halves to `lowest`.
//
// A search may be told that its climb only probes (`probes`): the runs of
// the climb then say only where to start deciding, and the caller may make
// them short (probing() says which run is one); their outcomes enter no
// verdict and no figure, and the first rate a probe does not keep (or the
// highest it kept) is decided by whole runs from its first. The climb to a
// fast side's rate is most of a search's runs, and none of them is a
// figure.
//
// The runs of both sides take turns (findInTurns), so that a slow phase of
// the machine slows both. The figure of a side is its verdict, with the
// spread of the runs it came from: the runs at the kept rate and at the
// next rate up, each one value, the rate that run alone would give in a
// climb (a run at the kept rate that kept it: that rate, one that did not:
// the rate below; a run at the rate above that kept it: that rate, one that
// did not: the kept rate). Most runs at the kept rate kept it and most at
// the rate above did not, so most values are the kept rate and the median
// is the verdict; the lucky or short runs show in the spread and never move
// the median, and the figure says how many runs it holds. No value is made
// of runs at different rates.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "figures.h"

namespace qzbench {

class KeptRate {
public:
    // climbFrom: the climb starts at the lowest rate of the ladder at or
    // above it; the rates below stay on the ladder for the decisions going
    // down. Where every side keeps them, their probes would decide nothing.
    KeptRate(std::vector<double> rates, int runs, double lowest, double highest, bool probes = false,
             double climbFrom = 0)
        : rates_(std::move(rates)), runs_(qzbench::rounds(runs)), lowest_(lowest), highest_(highest), probes_(probes) {
        std::sort(rates_.begin(), rates_.end());
        while (at_ + 1 < rates_.size() && rates_[at_] < climbFrom) ++at_;
    }

    bool done() const { return done_; }
    // The rate the next run is at.
    double next() const { return rates_[at_]; }
    // Whether the next run is a probe of the climb (see above).
    bool probing() const { return probes_ && !deciding_; }

    // The outcome of a run at next().
    void took(bool kept) {
        const double rate = rates_[at_];
        const bool probe = probing();
        if (!probe) results_[rate].push_back(kept);
        if (!deciding_) {
            if (kept && (at_ + 1 < rates_.size() || higher())) {
                ++at_;
                return;
            }
            // The first rate not kept (or the highest one kept): from here
            // on each rate is decided by its runs.
            deciding_ = true;
            if (probe) return;
        }
        const std::vector<bool>& r = results_[rate];
        const long yes = std::count(r.begin(), r.end(), true), no = long(r.size()) - yes;
        if (2 * yes <= runs_ && 2 * no < runs_) return;
        decided_[rate] = 2 * yes > runs_;
        if (decided_[rate]) {
            // Kept: decided once the next rate up is not, or there is none.
            if ((at_ + 1 == rates_.size() && !higher()) || isDecided(rates_[at_ + 1], false)) return finish(rate);
            ++at_;
        } else if (at_ > 0) {
            if (isDecided(rates_[at_ - 1], true)) return finish(rates_[at_ - 1]);
            --at_;
        } else if (rates_[0] / 2 >= lowest_) {
            rates_.insert(rates_.begin(), rates_[0] / 2);
        } else {
            finish(0);
        }
    }

    // The figure: the verdict, with one value for each run at the rates
    // that decide it (see above).
    Figure figure() const {
        Figure f;
        if (!done_) return f;
        const size_t k = keptAt();
        const double below = k == npos ? 0 : k > 0 ? rates_[k - 1] : (kept_ / 2 >= lowest_ ? kept_ / 2 : 0);
        if (k != npos)
            for (bool r : runsAt(kept_)) f.add(r ? kept_ : below);
        const size_t up = k == npos ? 0 : k + 1;
        if (up < rates_.size())
            for (bool r : runsAt(rates_[up])) f.add(r ? rates_[up] : kept_);
        return f;
    }
    double kept() const { return kept_; }
    // Whether the side kept the highest rate it could be given: its figure
    // is then no more than a bound under its own.
    bool keptTheHighest() const { return done_ && kept_ > 0 && kept_ == rates_.back(); }
    int runs() const { return runs_; }

private:
    static constexpr size_t npos = size_t(-1);
    // Where the kept rate is on the ladder (npos: none was kept).
    size_t keptAt() const {
        const auto i = std::find(rates_.begin(), rates_.end(), kept_);
        return kept_ > 0 && i != rates_.end() ? size_t(i - rates_.begin()) : npos;
    }
    std::vector<bool> runsAt(double rate) const {
        const auto r = results_.find(rate);
        return r == results_.end() ? std::vector<bool>() : r->second;
    }
    // A rate above the top, half as much again, while within the highest.
    bool higher() {
        const double next = rates_.back() * 1.5;
        if (next > highest_) return false;
        rates_.push_back(next);
        return true;
    }
    bool isDecided(double rate, bool kept) const {
        const auto d = decided_.find(rate);
        return d != decided_.end() && d->second == kept;
    }
    void finish(double kept) {
        kept_ = kept;
        done_ = true;
    }

    std::vector<double> rates_;
    int runs_;
    double lowest_, highest_;
    bool probes_;
    size_t at_ = 0;
    bool deciding_ = false;
    bool done_ = false;
    double kept_ = 0;
    std::map<double, std::vector<bool>> results_;
    std::map<double, bool> decided_;
};

// The line that follows a side's figure when it kept the highest rate tried.
inline void warnIfAtTheTop(const char* side, const KeptRate& k) {
    if (k.keptTheHighest())
        std::printf("warning %s: kept the highest rate tried, %.0f traps/s: its figure is a bound under its own\n", side,
                    k.kept());
}

// Our figure over the anchor's: the ratio of the verdicts, with one value
// for each run of either side at its deciding rates, that run's value (see
// KeptRate::figure) over the other side's verdict. Most of each side's
// values are its verdict, so most of these are the verdicts' ratio, its
// median; the spread says how far one run of either side going the other
// way moves it. Empty when the anchor kept no rate.
inline Figure keptRatio(const KeptRate& ours, const KeptRate& theirs) {
    Figure r;
    if (theirs.kept() <= 0) return r;
    const Figure o = ours.figure(), t = theirs.figure();
    for (double v : o.values()) r.add(v / theirs.kept());
    for (double v : t.values())
        if (v > 0) r.add(ours.kept() / v);
    return r;
}

// Both sides' searches, their runs in turns: run(side, rate) is one run of
// a side at a rate, true when the side kept it.
inline void findInTurns(std::vector<KeptRate*> sides, const std::function<bool(size_t, double)>& run) {
    for (bool any = true; any;) {
        any = false;
        for (size_t i = 0; i < sides.size(); ++i)
            if (!sides[i]->done()) {
                sides[i]->took(run(i, sides[i]->next()));
                any = true;
            }
    }
}

}  // namespace qzbench
