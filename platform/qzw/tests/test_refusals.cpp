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

TEST(QZdRefusals, ACountNamesAFewSendersWithTheirNumbersThenTheRest) {
    Said said;
    QZdRefusals r = said.log(1);
    r.note("junk", "first junk", "10.0.0.1");
    for (int i = 0; i < 500; ++i) r.note("junk", "more junk", "10.0.0.1");
    r.note("junk", "more junk", "10.9.9.9");
    r.report();
    for (int i = 0; i < 7; ++i) r.note("junk", "junk", "10.0.0." + std::to_string(i));
    r.note("junk", "junk");  // a sender not known
    // Past the bound of kinds: counted together, senders named the same way.
    r.note("other", "other", "10.5.5.5");
    r.note("other", "other", "10.5.5.5");
    r.report();
    EXPECT_EQ((std::vector<std::string>{
                  "first junk", "501 more junk; from 10.0.0.1 (500) and 10.9.9.9 (1)", "junk",
                  "7 more junk; from 10.0.0.1 (1), 10.0.0.2 (1), 10.0.0.3 (1), 10.0.0.4 (1) and 3 from others",
                  "2 more of other kinds; from 10.5.5.5 (2)"}),
              said.lines);
}

}  // namespace
