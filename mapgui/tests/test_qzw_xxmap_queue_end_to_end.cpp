// The XX Map symbol creation queue against the real map program: a map
// application over the symbol classes (xxmap_queue_probe), started by the
// program from its registration, queues icons and connections on the open
// map's root submap and lists what the map holds. The queue is sent at its
// length trigger, by the timer once it stops growing, or when asked; a
// connection travels in the batch of the icons it joins, and a connection
// whose icon was cancelled is cancelled with it.
#include "station/qzw_station.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "station/map_app.h"

namespace {

using namespace qzwstation;

const std::string kDir = "/tmp/xxmap";
const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";

class QueueStation : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/47-xxmap-fields.sh"}, "", {"PREFIX=/usr/QZ"},
            120000);
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
        ASSERT_EQ(0, mkdir(kDir.c_str(), 0755)) << strerror(errno);
        qztest::writeFile("/usr/QZ/registration/C/xxq_probe.reg",
                          qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/xxmap/xxq_probe.reg"));
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZW_TEST_MAPAPP_DIR) + ":" + savedPath_).c_str(), 1);
        ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword));
        ASSERT_TRUE(errEventually(kReport)) << err();
        ASSERT_TRUE(qztest::eventually([] { return report().find("ready app=XXQ Probe") != std::string::npos; },
                                       60000))
            << report();
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "--- probe\n%s", report().c_str());
        setenv("PATH", savedPath_.c_str(), 1);
        Operator::TearDown();
    }

    static std::string report() { return qztest::readFile(kDir + "/probe.log"); }

    // One step's lines, its "done" line left out; empty when it did not end.
    std::vector<std::string> step(const std::string& line) {
        std::vector<std::string> out = mapapp::MapApp("probe", kDir).step(line);
        if (!out.empty()) out.pop_back();
        return out;
    }

    // The map's symbols of the probe, sorted, and the queue's length last.
    std::vector<std::string> listing() {
        std::vector<std::string> l = step("list");
        if (l.empty()) return l;
        std::sort(l.begin(), l.end() - 1);
        return l;
    }

    std::string savedPath_;
};

TEST_F(QueueStation, IconsWaitForTheTriggerAndGoInOneBatch) {
    step("config 3 600000");
    EXPECT_EQ(std::vector<std::string>{"queued a index=0"}, step("icon a"));
    EXPECT_EQ(std::vector<std::string>{"queued b index=1"}, step("icon b"));
    EXPECT_EQ(std::vector<std::string>{"count=0 queued=2"}, listing()) << "below the trigger nothing is sent";
    // The third request reaches the trigger: the call sends the batch and
    // answers -1, the queue having gone with it.
    EXPECT_EQ(std::vector<std::string>{"queued c index=-1"}, step("icon c"));
    EXPECT_EQ((std::vector<std::string>{"symbol a", "symbol b", "symbol c", "count=3 queued=0"}), listing());
}

TEST_F(QueueStation, AQuietQueueIsSentByTheTimer) {
    // Far from the trigger, a short first delay: the tick after it that
    // finds the queue no longer growing sends it.
    step("config 100 200");
    step("icon a");
    step("icon b");
    EXPECT_TRUE(qztest::eventually(
        [&] { return listing() == std::vector<std::string>{"symbol a", "symbol b", "count=2 queued=0"}; }, 30000))
        << report();
}

TEST_F(QueueStation, AConnectionTravelsWithItsQueuedIconsAndGoesWithACancelledOne) {
    step("config 100 600000");
    step("icon a");
    step("icon b");
    EXPECT_EQ(std::vector<std::string>{"queued ab index=2"}, step("conn ab a b"));
    step("icon c");
    step("icon d");
    step("conn cd c d");
    step("cancel c");
    step("flush");
    EXPECT_EQ((std::vector<std::string>{"symbol a", "symbol ab from=a to=b", "symbol b", "symbol d",
                                        "count=4 queued=0"}),
              listing());
}

}  // namespace
