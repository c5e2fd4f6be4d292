// The highest rate kept, by the median of the runs at the rates that decide
// it: a run that goes the other way by chance moves neither the verdict nor
// the median, a side that keeps the top of the ladder is tried above it,
// and one that keeps nothing of it below it. The figure is the verdict and
// holds the runs it came from, no more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "../kept_rate.h"

namespace {

// Runs that go the other way: (rate, its n-th run there, from 1).
using Flukes = std::vector<std::pair<double, int>>;

struct Case {
    const char* what;
    double capacity;  // a run keeps every rate up to this
    Flukes flukes;
    double kept;       // the verdict
    double median;     // of the figure
    double spread;     // of the figure
    size_t values;     // the figure's: the runs at the deciding rates
    bool atTheTop;
    int runs;          // run in all
};

// A side that keeps every rate up to its capacity, but for its flukes.
struct Simulated {
    double capacity;
    Flukes flukes;
    std::map<double, int> at;
    bool run(double rate) {
        bool kept = rate <= capacity;
        for (const auto& f : flukes)
            if (f.first == rate && f.second == at[rate] + 1) kept = !kept;
        ++at[rate];
        return kept;
    }
};

const std::vector<double> kLadder = {2500, 5000, 10000, 20000};

TEST(KeptRate, TheMedianRunDecidesAndTheFigureShowsTheSpread) {
    unsetenv("QZBENCH_QUICK");
    const Case cases[] = {
        {"a steady side: the rate under the first not kept", 12000, {}, 10000, 10000, 0, 2 + 2, false, 3 + 2 + 1},
        {"one run short at a rate kept: still kept", 12000, {{5000, 1}}, 10000, 10000, 0, 2 + 2, false,
         1 + 3 + 2 + 2},
        {"one lucky run above: the median run's rate", 12000, {{20000, 1}}, 10000, 10000, 1.0, 2 + 3, false,
         3 + 1 + 2 + 1 + 2},
        // Each lucky run is the n-th of its rate, so a value built for each
        // run number from the runs at every rate would take both.
        {"two lucky runs at two rates above a capacity of 5,000", 5000, {{10000, 1}, {20000, 2}}, 5000, 5000, 1.0,
         2 + 3, false, 2 + 1 + 3 + 2 + 1},
        {"two lucky runs at two rates above a capacity of 10,000", 10000, {{20000, 1}, {30000, 2}}, 10000, 10000, 1.0,
         2 + 3, false, 3 + 1 + 3 + 2 + 1},
        // Decided after two runs: a figure of two, not a median of three.
        {"the top kept: tried above it to the highest", 1e9, {}, 45000, 45000, 0, 2, true, 6 + 1},
        {"nothing kept: tried below by halves", 700, {}, 625, 625, 0, 2 + 2, false, 2 + 2 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qzbench::KeptRate k(kLadder, 3, 100, 50000);
        Simulated side{c.capacity, c.flukes, {}};
        int runs = 0;
        qzbench::findInTurns({&k}, [&](size_t, double rate) {
            ++runs;
            return side.run(rate);
        });
        EXPECT_EQ(k.kept(), c.kept);
        const qzbench::Figure f = k.figure();
        EXPECT_EQ(f.median(), c.median);
        EXPECT_DOUBLE_EQ(f.spread(), c.spread);
        EXPECT_EQ(f.rounds(), c.values);
        EXPECT_EQ(k.keptTheHighest(), c.atTheTop);
        EXPECT_EQ(runs, c.runs);
    }
}

// A climb of probes: the probes only find where to decide, so a probe that
// goes the other way by chance shows in no verdict, value or spread, and
// each deciding rate has its whole runs from its first.
TEST(KeptRate, TheClimbsProbesDecideNothing) {
    unsetenv("QZBENCH_QUICK");
    struct ProbeCase {
        const char* what;
        double capacity;
        Flukes flukes;  // the n-th run at a rate, probes counted
        double kept;
        size_t values;
        int probes, runs;
        double climbFrom = 0;
    };
    const ProbeCase cases[] = {
        {"a steady side", 12000, {}, 10000, 2 + 2, 4, 4 + 2 + 2},
        {"a lucky probe above: not in the figure", 12000, {{20000, 1}}, 10000, 2 + 2, 5, 5 + 2 + 2 + 2},
        {"a probe short at a rate kept: decided by whole runs", 12000, {{5000, 1}}, 10000, 2 + 2, 2,
         2 + 2 + 2 + 2},
        // The verdicts of a climb from the bottom, with fewer probes.
        {"a climb from 10,000: the rates below are not probed", 12000, {}, 10000, 2 + 2, 2, 2 + 2 + 2, 10000},
        {"a climb from above the capacity: decided going down", 7000, {}, 5000, 2 + 2, 1, 1 + 2 + 2, 10000},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        qzbench::KeptRate k(kLadder, 3, 100, 50000, true, c.climbFrom);
        Simulated side{c.capacity, c.flukes, {}};
        int runs = 0, probes = 0;
        qzbench::findInTurns({&k}, [&](size_t, double rate) {
            ++runs;
            probes += k.probing();
            return side.run(rate);
        });
        EXPECT_EQ(k.kept(), c.kept);
        const qzbench::Figure f = k.figure();
        EXPECT_EQ(f.median(), c.kept);
        EXPECT_DOUBLE_EQ(f.spread(), 0);
        EXPECT_EQ(f.rounds(), c.values);
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(runs, c.runs);
    }
}

// The ratio of two sides found in turns is the verdicts' ratio; each side's
// lucky run shows in its spread, and it holds every run of both.
TEST(KeptRate, TheRatioIsOfTheVerdictsWithTheRunsOfBoth) {
    unsetenv("QZBENCH_QUICK");
    qzbench::KeptRate ours(kLadder, 3, 100, 50000), theirs(kLadder, 3, 100, 50000);
    Simulated sides[2] = {{12000, {{20000, 1}}, {}}, {5000, {{10000, 1}, {20000, 2}}, {}}};
    qzbench::findInTurns({&ours, &theirs}, [&](size_t i, double rate) { return sides[i].run(rate); });
    ASSERT_EQ(ours.kept(), 10000);
    ASSERT_EQ(theirs.kept(), 5000);
    const qzbench::Figure r = qzbench::keptRatio(ours, theirs);
    EXPECT_EQ(r.median(), 2.0);
    // From ours' lucky run (20,000 / 5,000) to theirs' (10,000 / 10,000).
    EXPECT_DOUBLE_EQ(r.spread(), (4.0 - 1.0) / 2.0);
    EXPECT_EQ(r.rounds(), 5u + 5u);

    qzbench::KeptRate none(kLadder, 1, 2000, 50000);
    qzbench::findInTurns({&none}, [](size_t, double) { return false; });
    EXPECT_EQ(none.kept(), 0);
    EXPECT_EQ(qzbench::keptRatio(ours, none).rounds(), 0u);
}

}  // namespace
