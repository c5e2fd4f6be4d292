// The highest rate a side keeps, of a ladder of rates, found by runs that
// may go either way near the rate a side just keeps (a loaded machine takes
// the CPU from a daemon for a moment, a tail ends a little past its limit).
// A side climbs the ladder one run a rate; at the first rate it does not
// keep, and at each rate next to it whose verdict is wanted, it runs until
// that rate has `runs` runs, and the rate is kept when most of them kept
// it: the median run. The climb goes on above a rate that most runs kept
// and down below one that most did not, so that the figure is the highest
// rate the median run keeps, with the next rate up not kept by it. A rate's
// runs stop once most of them have gone one way (the rest could not turn
// it). A side that keeps the top rate goes on up by half as much again, to
// `highest`, so that no figure is the ladder's own top; one that does not
// keep the lowest rate goes down by halves to `lowest`.
//
// The runs of both sides take turns (KeptRates::find), so that a slow phase
// of the machine slows both. The figure of a side has one value for each
// of the runs at its deciding rates: the highest of those rates its n-th
// run kept (the rate's verdict where its runs stopped before the n-th), so
// its median is the median run's and its spread says how far the runs went
// apart.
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
    KeptRate(std::vector<double> rates, int runs, double lowest, double highest)
        : rates_(std::move(rates)), runs_(qzbench::rounds(runs)), lowest_(lowest), highest_(highest) {
        std::sort(rates_.begin(), rates_.end());
    }

    bool done() const { return done_; }
    // The rate the next run is at.
    double next() const { return rates_[at_]; }

    // The outcome of a run at next().
    void took(bool kept) {
        const double rate = rates_[at_];
        std::vector<bool>& r = results_[rate];
        r.push_back(kept);
        if (!deciding_) {
            if (kept && (at_ + 1 < rates_.size() || higher())) {
                ++at_;
                return;
            }
            // The first rate not kept (or the highest one kept): from here
            // on each rate is decided by its runs.
            deciding_ = true;
        }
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

    // The figure: one value for each run at the deciding rates (see above).
    Figure figure() const {
        Figure f;
        for (int n = 0; n < runs_; ++n) {
            double best = 0;
            for (const auto& [rate, r] : results_) {
                const auto d = decided_.find(rate);
                if (d == decided_.end()) {
                    // Climbed past in one run: kept.
                    if (r.size() == 1 && r[0]) best = std::max(best, rate);
                    continue;
                }
                if (n < int(r.size()) ? bool(r[size_t(n)]) : d->second) best = std::max(best, rate);
            }
            f.add(best);
        }
        return f;
    }
    double kept() const { return kept_; }
    // Whether the side kept the highest rate it could be given: its figure
    // is then no more than a bound under its own.
    bool keptTheHighest() const { return done_ && kept_ > 0 && kept_ == rates_.back(); }
    int runs() const { return runs_; }

private:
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
