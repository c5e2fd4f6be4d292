// The daemons' refusal log: a line for the first of each kind, one count for
// the rest of it, and a bound on the kinds told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzdrefusals.h"

namespace {

struct Said {
    std::vector<std::string> lines;
    QZdRefusals log(size_t kinds = 32) {
        return QZdRefusals([this](const std::string& s) { lines.push_back(s); },
                           [](const std::string& kind, unsigned long long more) {
                               return std::to_string(more) + " more " + (kind.empty() ? "of other kinds" : kind);
                           },
                           kinds);
    }
};

TEST(QZdRefusals, FirstOfEachKindAtOnceTheRestAsOneCount) {
    Said said;
    QZdRefusals r = said.log();
    r.note("from elsewhere", "first from elsewhere");
    r.note("from elsewhere", "second from elsewhere");
    r.note("twice", "first twice");
    r.note("from elsewhere", "third from elsewhere");
    r.report();
    // An interval with one of a kind has no count; the next starts afresh.
    r.note("twice", "again twice");
    r.report();
    r.report();
    EXPECT_EQ((std::vector<std::string>{"first from elsewhere", "first twice", "2 more from elsewhere", "again twice"}),
              said.lines);
}

TEST(QZdRefusals, KindsPastTheBoundAreCountedTogether) {
    Said said;
    QZdRefusals r = said.log(2);
    for (int i = 0; i < 1000; ++i) r.note("kind " + std::to_string(i % 100), "line " + std::to_string(i));
    r.report();
    EXPECT_EQ((std::vector<std::string>{"line 0", "line 1", "9 more kind 0", "9 more kind 1", "980 more of other kinds"}),
              said.lines);
}

}  // namespace
