// Which lines of a log a flood of one kind leaves written: the first of each
// kind in an interval, then one count; distinct lines of a program each
// their own kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzlinekinds.h"

namespace {

using Clock = QZlineKinds::Clock;

struct Line {
    int site;  // which call of the program writes it
    const char* format;
    std::string text;
};

// All lines of a case are offered at the same instant t0, so the interval cannot run out during
// the flood however slowly the test runs. A kind offered 100 times gives one written line and a
// count of 99; two lines that share a kind are offered 200 times and give a count of 199. A bare
// "%s" says nothing of the line, so there the text tells kinds apart, its numbers left out: "pid
// 12 refused" and "pid 345 refused" are one kind.
TEST(LineKinds, AFloodOfOneKindIsItsFirstLineAndOneCount) {
    const char* const refused = "request from %s refused";
    const char* const passed = "%s";
    struct Case {
        const char* what;
        std::vector<Line> lines;  // each written 100 times in turn
        size_t written;           // lines written in the interval
        std::vector<unsigned long long> counts;
    } cases[] = {
        {"one call, one format", {{1, refused, "request from uid 1 refused"}}, 1, {99}},
        {"one call, its peers' numbers", {{1, refused, "request from uid 1 refused"}, {1, refused, "request from uid 2 refused"}},
         1, {199}},
        {"two calls of the same format", {{1, refused, "a"}, {2, refused, "b"}}, 2, {99, 99}},
        {"texts passed on, each its own", {{1, passed, "no station file"}, {1, passed, "a station twice"}}, 2, {99, 99}},
        {"texts passed on, differing in numbers", {{1, passed, "pid 12 refused"}, {1, passed, "pid 345 refused"}}, 1, {199}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, so no kind or count carries over from the case before.
        QZlineKinds kinds;
        const Clock::time_point t0 = Clock::now();
        size_t written = 0;
        for (int round = 0; round < 100; ++round)
            for (const Line& l : c.lines)
                written += kinds.admit(QZlineKinds::kindOf(reinterpret_cast<const void*>(uintptr_t(l.site)), l.format,
                                                           l.text.c_str()),
                                       [&] { return QZlineKinds::whatOf(l.format, l.text.c_str()); }, 0, t0);
        EXPECT_EQ(c.written, written);
        std::vector<unsigned long long> counts;
        // The time is passed in, so the test needs no sleep. The two calls pin the default
        // interval: nothing is due at 9 seconds, and at exactly 10 the counts are.
        kinds.due(t0 + std::chrono::seconds(9), [&](unsigned long long n, const std::string&, uint64_t) { counts.push_back(n); });
        EXPECT_TRUE(counts.empty()) << "before the interval's end";
        kinds.due(t0 + std::chrono::seconds(10), [&](unsigned long long n, const std::string&, uint64_t) { counts.push_back(n); });
        EXPECT_EQ(c.counts, counts);
        // The next interval's first line is written again.
        const Line& l = c.lines.front();
        // The text callback may answer an empty string here, as no count is asked for after this
        // line.
        EXPECT_TRUE(kinds.admit(QZlineKinds::kindOf(reinterpret_cast<const void*>(uintptr_t(l.site)), l.format,
                                                    l.text.c_str()),
                                [] { return std::string(); }, 0, t0 + std::chrono::seconds(11)));
    }
}

TEST(LineKinds, ABurstOfAKindIsWrittenBeforeItsCount) {
    // The third argument is the burst: of 100 lines the first 8 are written and the other 92
    // counted.
    QZlineKinds kinds(std::chrono::seconds(10), 64, 8);
    const Clock::time_point t0 = Clock::now();
    int written = 0;
    for (int i = 0; i < 100; ++i) written += kinds.admit(7, [] { return std::string("kind"); }, 0, t0);
    EXPECT_EQ(8, written);
    unsigned long long counted = 0;
    // Unlike due(), all() takes no time and reports the counts though the interval has not ended.
    kinds.all([&](unsigned long long n, const std::string&, uint64_t) { counted += n; });
    EXPECT_EQ(92u, counted);
}

TEST(LineKinds, KindsPastTheBoundAreCountedTogether) {
    QZlineKinds kinds(std::chrono::seconds(10), 4);
    const Clock::time_point t0 = Clock::now();
    int written = 0;
    // Sites 1 to 4 fill the bound and get their one line written each. Sites 5 to 10 find no
    // place, so none of their lines is written and they add up to the one count of 6.
    for (uintptr_t site = 1; site <= 10; ++site)
        written += kinds.admit(site, [] { return std::string("kind"); }, 0, t0);
    EXPECT_EQ(4, written);
    std::vector<std::string> whats;
    std::vector<unsigned long long> counts;
    kinds.all([&](unsigned long long n, const std::string& what, uint64_t) {
        counts.push_back(n);
        whats.push_back(what);
    });
    EXPECT_EQ(std::vector<unsigned long long>{6}, counts);
    // The shared count comes with an empty text, since it stands for no single kind. The four
    // kinds within the bound held nothing back and so are not reported.
    EXPECT_EQ(std::vector<std::string>{""}, whats);
}

}  // namespace
