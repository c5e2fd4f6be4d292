// The highest rate kept, by the median of the runs at the rates that decide
// it: a run that goes the other way by chance moves neither the verdict nor
// the median, a side that keeps the top of the ladder is tried above it,
// and one that keeps nothing of it below it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "../kept_rate.h"

namespace {

struct Case {
    const char* what;
    std::vector<double> ladder;
    double capacity;  // a run keeps every rate up to this
    // Runs that go the other way: (rate, its n-th run there, from 1).
    std::vector<std::pair<double, int>> flukes;
    double kept;       // the verdict
    double median;     // of the figure
    double spread;     // of the figure
    bool atTheTop;
    int runs;          // run in all
};

TEST(KeptRate, TheMedianRunDecidesAndTheFigureShowsTheSpread) {
    unsetenv("QZBENCH_QUICK");
    const std::vector<double> ladder = {2500, 5000, 10000, 20000};
    const Case cases[] = {
        {"a steady side: the rate under the first not kept", ladder, 12000, {}, 10000, 10000, 0, false, 3 + 2 + 1},
        {"one run short at a rate kept: still kept", ladder, 12000, {{5000, 1}}, 10000, 10000, 0, false, 1 + 3 + 2 + 2},
        {"one lucky run above: the median run's rate", ladder, 12000, {{20000, 1}}, 10000, 10000, 1.0, false,
         3 + 1 + 2 + 1 + 2},
        {"the top kept: tried above it to the highest", ladder, 1e9, {}, 45000, 45000, 0, true, 6 + 1},
        {"nothing kept: tried below by halves", ladder, 700, {}, 625, 625, 0, false, 2 + 2 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qzbench::KeptRate k(c.ladder, 3, 100, 50000);
        std::map<double, int> at;
        int runs = 0;
        qzbench::findInTurns({&k}, [&](size_t, double rate) {
            ++runs;
            bool kept = rate <= c.capacity;
            for (const auto& f : c.flukes)
                if (f.first == rate && f.second == at[rate] + 1) kept = !kept;
            ++at[rate];
            return kept;
        });
        EXPECT_EQ(k.kept(), c.kept);
        EXPECT_EQ(k.figure().median(), c.median);
        EXPECT_DOUBLE_EQ(k.figure().spread(), c.spread);
        EXPECT_EQ(k.keptTheHighest(), c.atTheTop);
        EXPECT_EQ(runs, c.runs);
    }
}

}  // namespace
