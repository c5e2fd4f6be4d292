// Whatever kills zrpagerd, a page it took out of the queue ends with an
// outcome line or is queued again; only a kill past the carrier's ACK may
// deliver it a second time.
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "line_fixture.h"
#include "page_journal.h"
#include "pager_exit.h"
#include "squatter.h"

namespace {

using pagertest::Page;
using pagertest::queue;

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<PAGE_Q_ENTRY> queued() {
    std::vector<PAGE_Q_ENTRY> out;
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    if (q == nullptr) return out;
    page_q_each(q, [&](const PAGE_Q_ENTRY& e) { out.push_back(e); });
    page_q_detach(q);
    return out;
}

bool segmentListed() {
    struct shmid_ds ds {};
    return shmctl(qztest::recordedIpcId(PAGE_Q_RECORD ".shm"), IPC_STAT, &ds) == 0;
}

struct Kill {
    const char* name;
    const char* script;     // the peer's
    const char* waitIn;     // "transcript" or "log"
    const char* waitFor;    // the text that marks the moment
    int blocksAfterRerun;   // blocks the carrier got in all
};

void PrintTo(const Kill& k, std::ostream* os) { *os << k.name; }

class KilledDaemon : public pagertest::LineFixture<::testing::TestWithParam<Kill>> {};

TEST_P(KilledDaemon, LosesNoPageAndDeliversTwiceOnlyPastTheAck) {
    const Kill& k = GetParam();
    queue({{"1234@Metro", "1234", "1234", "Metro", "abc"}});
    startPeer(k.script);
    // Real pauses: the kill lands inside the moment it waits for.
    const pid_t daemon = startDaemon("100");
    ASSERT_GT(daemon, 0);
    const std::string mark = k.waitFor;
    const bool inLog = std::string(k.waitIn) == "log";
    ASSERT_TRUE(qztest::eventually(
        [&] { return (inLog ? log() : transcript()).find(mark) != std::string::npos; }, 60000))
        << transcript() << log();
    kill(daemon, SIGKILL);
    int status;
    waitpid(daemon, &status, 0);

    EXPECT_TRUE(segmentListed()) << "the queue is gone while a page may wait";
    // The next daemon (as the front starts one) puts the page back and
    // delivers it, or finds nothing left to do.
    const pid_t again = startDaemon("5");
    ASSERT_GT(again, 0);
    EXPECT_EQ(0, WEXITSTATUS(qztest::waitExit(again, 120000))) << log();
    const std::string all = log();
    EXPECT_EQ(1, count(all, "SUCCEEDED")) << all;
    EXPECT_EQ(k.blocksAfterRerun, count(transcript(), "block 1234 abc")) << transcript();
    EXPECT_TRUE(queued().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, KilledDaemon,
    ::testing::Values(Kill{"AfterTheTakeOut", "{}", "transcript", "init", 1},
                      Kill{"AfterDialling", "{}", "transcript", "dial 95550100 CONNECT", 1},
                      Kill{"AfterTheCarriersAck", "{}", "transcript", "acked", 2},
                      Kill{"AfterLogging", "{\"hold_end\": true}", "log", "SUCCEEDED", 1}),
    [](const ::testing::TestParamInfo<Kill>& i) { return std::string(i.param.name); });

class StoppedDaemon : public pagertest::LineFixture<::testing::Test> {};

// SIGTERM while a page is in hand puts it back as it was: no try counted,
// the queue kept although the daemon created it.
TEST_F(StoppedDaemon, SigtermMidDeliveryRequeuesWithUnchangedTries) {
    queue({{"1234@Metro", "1234", "1234", "Metro", "abc", 0, 1}});
    startPeer("{}");
    const pid_t daemon = startDaemon("100");
    ASSERT_GT(daemon, 0);
    ASSERT_TRUE(qztest::eventually([&] { return transcript().find("logon secret") != std::string::npos; }, 60000));
    kill(daemon, SIGTERM);
    const int status = qztest::waitExit(daemon, 30000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    const std::vector<PAGE_Q_ENTRY> left = queued();
    ASSERT_EQ(1u, left.size()) << log();
    EXPECT_EQ(1, left[0].tries);
    EXPECT_STREQ("abc", left[0].message);
    EXPECT_EQ(0, count(log(), "SUCCEEDED"));
}

// The queue was filled behind the daemon's back while it held a page: the
// page cannot go back, so the daemon ends with it in its journal, and the
// next daemon (or the front) queues it again once there is room, before it
// takes any page.
TEST_F(StoppedDaemon, APageThatCannotGoBackStaysInTheJournal) {
    queue({{"1234@Metro", "1234", "1234", "Metro", "held", 0, 0}});
    startPeer("{}");
    const pid_t daemon = startDaemon("100");
    ASSERT_GT(daemon, 0);
    ASSERT_TRUE(qztest::eventually([&] { return transcript().find("logon secret") != std::string::npos; }, 60000));
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    ASSERT_NE(nullptr, q);
    PAGE_Q_PERSON filler{};
    strcpy(filler.person, "5551212");
    strcpy(filler.direct_number, "5551212");
    int first = 0;
    for (int id; (id = page_q_enq(__LINE__, "test", q, &filler, "1", 0, "tester", 0, 0)) > 0;)
        if (first == 0) first = id;
    kill(daemon, SIGTERM);
    const int status = qztest::waitExit(daemon, 30000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(PAGER_EXIT_PAGE_KEPT, WEXITSTATUS(status)) << log();
    EXPECT_NE(std::string::npos, log().find("its journal keeps it for the next daemon")) << log();
    EXPECT_EQ(0, count(log(), "FAILED")) << log();

    ASSERT_EQ(0, page_q_del(__LINE__, "test", q, first));
    EXPECT_EQ(1, pageJournalRecover(q, PAGE_JOURNAL_DIR));
    int back = 0;
    page_q_each(q, [&](const PAGE_Q_ENTRY& e) { back += strcmp(e.message, "held") == 0 ? 1 : 0; });
    EXPECT_EQ(1, back);
    page_q_destroy(q);
}

}  // namespace
