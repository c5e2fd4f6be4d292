// Rounds sized by their spread: they stop once the figures measured in them,
// and their ratios, agree within the trusted spread after the fewest
// rounds, and go on to the cap while they do not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../figures.h"

namespace {

// Runs rounds of at most `cap`, adding values[i % size] to each figure in
// turn; the rounds run.
int roundsRun(int cap, const std::vector<std::vector<double>>& values) {
    std::vector<qzbench::Figure> figures(values.size());
    int turn = 0;
    std::vector<std::function<void()>> measurements;
    for (size_t f = 0; f < values.size(); ++f)
        measurements.push_back([&, f] { figures[f].add(values[f][size_t(turn) % values[f].size()]); });
    int rounds = 0;
    for (qzbench::Rounds r(cap); r.next(); ++turn) {
        for (auto& m : measurements) m();
        rounds = r.done();
    }
    // inTurns runs the same number.
    std::vector<qzbench::Figure> again(values.size());
    int turn2 = 0, calls = 0;
    qzbench::inTurns(cap, {[&] {
        for (size_t f = 0; f < values.size(); ++f) again[f].add(values[f][size_t(turn2) % values[f].size()]);
        ++turn2;
        ++calls;
    }});
    EXPECT_EQ(calls, rounds);
    return rounds;
}

TEST(Rounds, StopOnceTheFiguresAgreeAndGoOnToTheCapWhileTheyDoNot) {
    unsetenv("QZBENCH_QUICK");
    struct Case {
        const char* what;
        int cap;
        std::vector<std::vector<double>> values;
        int rounds;
    } cases[] = {
        {"steady figures stop at the fewest rounds", 9, {{100, 101, 99}, {50, 50, 51}}, qzbench::kMinRounds},
        {"a cap under the fewest rounds is the cap", 2, {{100}, {50}}, 2},
        {"a figure that swings runs to the cap", 9, {{100, 200, 100, 150}, {50}}, 9},
        {"steady figures whose ratio swings run to the cap", 9, {{100, 115, 100, 115}, {115, 100, 115, 100}}, 9},
        {"one wild round keeps them going to the cap", 9, {{100, 300, 100, 101, 100, 101, 100, 101, 100}, {50}}, 9},
        {"no figure at all stops at the fewest rounds", 9, {}, qzbench::kMinRounds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(roundsRun(c.cap, c.values), c.rounds);
    }
}

TEST(Rounds, AQuickRunIsOneRound) {
    setenv("QZBENCH_QUICK", "1", 1);
    EXPECT_EQ(roundsRun(9, {{100, 300}, {50}}), 1);
    unsetenv("QZBENCH_QUICK");
}

// A figure that goes away in the middle of the rounds is no longer looked
// at, and one copied is looked at by itself, not through its copy.
TEST(Rounds, FiguresThatGoAwayDuringTheRoundsAreLeftOut) {
    unsetenv("QZBENCH_QUICK");
    qzbench::Figure kept;
    int rounds = 0;
    for (qzbench::Rounds r(9); r.next(); ++rounds) {
        kept.add(100);
        qzbench::Figure passing;
        passing.add(rounds % 2 ? 100 : 300);
        qzbench::Figure copy = kept;
        copy.add(rounds % 2 ? 1 : 1000);
    }
    EXPECT_EQ(rounds, qzbench::kMinRounds);
    EXPECT_EQ(kept.rounds(), size_t(qzbench::kMinRounds));
}

}  // namespace
