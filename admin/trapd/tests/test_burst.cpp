// A burst of traps while trapd cannot read (stopped, as a slow disk or a
// busy moment stops it) waits in its socket and reaches the trap log whole.
#include <csignal>

#include "qzwevent.h"
#include "trapd_fixture.h"

namespace {

TEST_F(TrapdTest, ABurstWhileTrapdIsHeldUpIsLoggedWhole) {
    startTrapd();
    const char* strings[] = {"burst", "Node up", "900000000 12", "qzentrix"};
    uint8_t buf[4096];
    const int n = QZeEncodeEvent(buf, sizeof buf, 14, 58916864, htonl(INADDR_LOOPBACK), 5, strings, 4);
    ASSERT_GT(n, 0);
    const std::string event(reinterpret_cast<char*>(buf), size_t(n));
    ASSERT_EQ(0, kill(pid_, SIGSTOP));
    constexpr size_t kBurst = 4000;
    for (size_t i = 0; i < kBurst; ++i) sendDatagram(event);
    ASSERT_EQ(0, kill(pid_, SIGCONT));
    EXPECT_TRUE(qztest::eventually([&] { return logLines().size() >= kBurst; }, 20000)) << logLines().size();
    EXPECT_EQ(kBurst, logLines().size());
}

}  // namespace
