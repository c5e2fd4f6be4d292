// The line counter of the benchmarks that count what a daemon wrote: a file
// that turns over, as the station's kept files do, is counted whole however
// often it turned over between two counts, and nothing is counted twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../line_counter.h"
#include "qztest.h"

namespace {

// Appends lines to a file that becomes "<path>.1" at `perFile` lines, the
// older generations moving up and the oldest past `kept` going, as the
// station's kept files turn over.
class KeptWriter {
public:
    KeptWriter(std::string path, int perFile, int kept) : path_(std::move(path)), perFile_(perFile), kept_(kept) {}
    void lines(int n) {
        for (int i = 0; i < n; ++i) {
            if (inFile_ == perFile_) turnOver();
            FILE* f = std::fopen(path_.c_str(), "a");
            ASSERT_NE(f, nullptr);
            std::fprintf(f, "line %d of the run\n", written_++);
            std::fclose(f);
            ++inFile_;
        }
    }
    int written() const { return written_; }

private:
    void turnOver() {
        std::remove((path_ + "." + std::to_string(kept_)).c_str());
        for (int g = kept_ - 1; g >= 1; --g)
            std::rename((path_ + "." + std::to_string(g)).c_str(), (path_ + "." + std::to_string(g + 1)).c_str());
        std::rename(path_.c_str(), (path_ + ".1").c_str());
        inFile_ = 0;
    }
    std::string path_;
    int perFile_, kept_, inFile_ = 0, written_ = 0;
};

TEST(LineCounter, FollowsAFileThatTurnsOverBetweenCounts) {
    const std::string dir = qztest::makeTempDir("linecounter");
    struct Case {
        const char* what;
        int perFile, kept;
        std::vector<int> bursts;  // lines written between two counts
    } cases[] = {
        {"no turn-over", 1000, 4, {10, 0, 25}},
        {"once between counts", 10, 4, {7, 8, 9, 10}},
        {"several times between counts", 10, 4, {5, 37, 1, 30}},
        {"as many times as generations are kept", 10, 3, {2, 30, 29}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/log" + std::to_string(n++);
        KeptWriter w(path, c.perFile, c.kept);
        LineCounter counter(path.c_str());
        EXPECT_EQ(counter.count(), 0) << "a file not there yet has no lines";
        for (int burst : c.bursts) {
            w.lines(burst);
            EXPECT_EQ(counter.count(), w.written());
        }
        EXPECT_EQ(counter.count(), w.written()) << "a count with nothing new adds nothing";
    }
}

// Counting from the middle of a run: what was there at the first count is
// counted at once, never again when it turns over.
TEST(LineCounter, LinesBeforeTheFirstCountAreCountedOnce) {
    const std::string dir = qztest::makeTempDir("linecounter");
    const std::string path = dir + "/log";
    KeptWriter w(path, 10, 4);
    w.lines(25);
    LineCounter counter(path.c_str());
    const long before = counter.count();
    EXPECT_EQ(before, 25);
    w.lines(18);
    EXPECT_EQ(counter.count() - before, 18);
}

}  // namespace
