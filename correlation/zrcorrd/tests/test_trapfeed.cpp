// The feed's count of what trapd's backlog no longer held, against a trapd
// played by the test over socket pairs: the feed's queue fills, it asks
// again from the first trap it dropped, and trapd answers in each of the
// ways it can. Every trap sent must be taken once or counted lost, never
// both.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../trapfeed.h"
#include "qzsnmp_trapresume.h"
#include "qztest.h"
#include "qzsnmp_trapstream.h"

namespace {

constexpr size_t kMessage = 100;

// A trap record whose message's last byte is its number.
std::string trap(int n) {
    trap_headerEMS h{};
    h.len = int32_t(kMessage);
    h.status = QZ_TRAPSTREAM_TRAP;
    std::string r(reinterpret_cast<const char*>(&h), sizeof h);
    r.append(kMessage - 1, 'x');
    r.push_back(char(n));
    return r;
}

std::string resumed(uint64_t next, uint64_t missed) {
    trap_headerEMS h{};
    h.len = QZ_TRAPSTREAM_RESUMED_LEN;
    h.status = QZ_TRAPSTREAM_RESUMED;
    std::string r(reinterpret_cast<const char*>(&h), sizeof h);
    r.append(reinterpret_cast<const char*>(&next), 8);
    r.append(reinterpret_cast<const char*>(&missed), 8);
    return r;
}

std::string traps(int first, int last) {
    std::string s;
    for (int n = first; n <= last; ++n) s += trap(n);
    return s;
}

void writeAll(int fd, const std::string& bytes) {
    ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size()));
}

// What trapd sends on the connection that asks again from trap 4 (traps
// 1-10 were sent, the queue took 1-3), up to trap until; the test then
// takes all that came (so that the traps after 10, which the feed would
// drop again in a full queue, find room) and trapd sends the rest.
// Traps 11 and 12 came after 10; trap 13 comes last, live.
struct Answer {
    const char* name;
    std::string before;
    int until;
    std::string after;
    uint64_t lost;  // of 4-10
};

void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

const Answer kAnswers[] = {
    {"the backlog held all from 8 on", resumed(8, 4) + traps(8, 10), 10, traps(11, 13), 4},
    {"the backlog held all", resumed(4, 0) + traps(4, 10), 10, traps(11, 13), 0},
    // Given live before the request was read (a loaded trapd ended the new
    // connection's wait first): the replay stops short of them and says
    // where it goes on.
    {"live before the answer, the backlog held all from 8 on",
     trap(11) + trap(12) + resumed(8, 4) + traps(8, 10) + resumed(13, 0), 10, trap(13), 4},
    // The backlog had gone past the traps given live as well: the answer
    // goes on after them and says only the dropped ones were missed.
    {"live before the answer, the backlog held none of the dropped", trap(11) + trap(12) + resumed(13, 7), 12,
     trap(13), 7},
    // trapd gives its backlog to root and group qz only: it goes on from
    // now and says nothing was missed.
    {"live before the answer, no backlog for this reader", trap(11) + trap(12) + resumed(13, 0), 12, trap(13), 7},
};

class FeedAsksAgain : public ::testing::TestWithParam<Answer> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/trapfeed.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override {
        for (int fd : peers_) close(fd);
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    // The feed's new connection: its trapd end waits for the test.
    int connect() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
        std::lock_guard<std::mutex> lock(mutex_);
        peers_.push_back(sv[1]);
        cond_.notify_all();
        return sv[0];
    }
    int peer(size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait_for(lock, std::chrono::seconds(30), [&] { return peers_.size() > i; });
        return peers_.size() > i ? peers_[i] : -1;
    }
    // Takes what the feed queued; the trap numbers taken, until trap stop.
    bool takeUntil(TrapFeed& feed, int stop, std::map<int, int>* taken, size_t atMost = ~size_t(0)) {
        for (int rounds = 0; rounds < 3000; ++rounds) {
            std::string rec;
            while (atMost > 0 && feed.take(&rec)) {
                trap_headerEMS h;
                std::memcpy(&h, rec.data(), sizeof h);
                if (h.status != QZ_TRAPSTREAM_TRAP) continue;
                --atMost;
                const int n = static_cast<unsigned char>(rec.back());
                ++(*taken)[n];
                if (n == stop) return true;
            }
            if (atMost == 0) return true;
            pollfd p{feed.wakeFd(), POLLIN, 0};
            poll(&p, 1, 10);
            feed.acknowledge();
        }
        return false;
    }
    std::string dir_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<int> peers_;
};

TEST_P(FeedAsksAgain, EachTrapIsTakenOnceOrCountedLost) {
    const Answer& a = GetParam();
    const size_t record = sizeof(trap_headerEMS) + kMessage;
    TrapFeed feed(4 * record, dir_ + "/zrcorrd.trapd", [this] { return connect(); });
    const int first = connect();
    ASSERT_GE(first, 0);
    // Standing in the socket before the feed reads: the queue takes 1-3
    // (and trapd's answer), drops 4 and leaves the rest to the backlog.
    writeAll(peer(0), resumed(1, 0) + traps(1, 10));
    std::string note;
    ASSERT_TRUE(feed.start(first, &note));
    ASSERT_TRUE(qztest::eventually([&] { return feed.leavingToBacklog(); }, 30000)) << "the queue dropped nothing";

    std::map<int, int> taken;
    // Two taken leave the queue half empty: the feed asks again.
    ASSERT_TRUE(takeUntil(feed, 0, &taken, 2));
    const int again = peer(1);
    ASSERT_GE(again, 0) << "the feed did not ask again";
    char request[sizeof(trap_headerEMS) + QZ_TRAPSTREAM_RESUME_LEN];
    const std::string expected = QZtrapResumeRequest(3);
    ASSERT_EQ(ssize_t(expected.size()), read(again, request, sizeof request));
    EXPECT_EQ(expected, std::string(request, expected.size())) << "asked again after trap 3";

    writeAll(again, a.before);
    ASSERT_TRUE(takeUntil(feed, a.until, &taken)) << a.name;
    writeAll(again, a.after);
    ASSERT_TRUE(takeUntil(feed, 13, &taken)) << a.name;
    EXPECT_EQ(a.lost, feed.lost()) << a.name;
    for (int n = 1; n <= 13; ++n) {
        const bool gone = n >= 4 && n < 4 + int(a.lost);
        EXPECT_EQ(gone ? 0 : 1, taken[n]) << a.name << ": trap " << n;
    }
    feed.stop();
}

INSTANTIATE_TEST_SUITE_P(Answers, FeedAsksAgain, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<Answer>& i) {
                             std::string n;
                             for (const char* c = i.param.name; *c; ++c)
                                 if (isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

}  // namespace
