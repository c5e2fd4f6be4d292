// The gate of topology traps on its own: which agent line decides for a
// sender, and that a crowd of senders never grows its counters past their
// bound while every refusal is still counted.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "gtmtrapgate.h"
#include "qztest.h"

namespace {

const char* const kList = "/usr/QZ/conf/dadi.agents";

in_addr ip(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a;
}

bool admits(TopoTrapGate& g, const std::string& sender, const std::string& community, bool adds = true) {
    in_addr a = ip(sender);
    return g.admit(&a, reinterpret_cast<const uint8_t*>(community.data()), community.size(), adds);
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(TopoAgentList, TheFirstLineWhoseNetworkHoldsTheSenderDecides) {
    qztest::writeFile(kList,
                      "# agents\n"
                      "10.1.2.3   secret     # one host with a community\n"
                      "10.1.0.0/16\n"
                      "10.2.0.0/33\n"
                      "10.3.0.1 a b\n"
                      "not-an-address\n"
                      "0.0.0.0/0  any-community\n",
                      0644);
    TopoAgentList list;
    std::string why;
    std::vector<std::string> notes;
    ASSERT_TRUE(list.load(kList, &why, &notes)) << why;
    EXPECT_EQ((std::vector<std::string>{std::string(kList) + ":4: not an agent line; skipped",
                                        std::string(kList) + ":5: not an agent line; skipped",
                                        std::string(kList) + ":6: not an agent line; skipped"}),
              notes);
    TopoTrapGate gate(list, TopoTrapLimits{});
    struct Case {
        const char* sender;
        const char* community;
        bool applied;
    } cases[] = {
        {"10.1.2.3", "secret", true},   {"10.1.2.3", "public", false},  {"10.1.2.3", "secret2", false},
        {"10.1.2.3", "", false},        {"10.1.9.9", "public", true},   {"10.1.9.9", "", true},
        {"192.0.2.1", "public", false}, {"192.0.2.1", "any-community", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.applied, admits(gate, c.sender, c.community)) << c.sender << " " << c.community;
    EXPECT_EQ("10.1.2.3 with a community, 10.1.0.0/16, 0.0.0.0/0 with a community", list.describe());
}

TEST(TopoAgentList, WithoutAFileTheStationsOwnAddressesAreTheAgents) {
    unlink(kList);
    TopoAgentList list;
    std::string why;
    ASSERT_TRUE(list.load(kList, &why)) << why;
    EXPECT_FALSE(list.fromFile());
    TopoTrapGate gate(list, TopoTrapLimits{});
    EXPECT_TRUE(admits(gate, "127.0.0.1", "any"));
    EXPECT_TRUE(admits(gate, "127.3.4.5", ""));
    EXPECT_FALSE(admits(gate, "192.0.2.1", "public"));
}

TEST(TopoTrapGate, ACrowdOfSendersIsCountedWithinBoundedCounters) {
    qztest::writeFile(kList, "10.200.0.0/16\n", 0644);
    TopoAgentList list;
    ASSERT_TRUE(list.load(kList, nullptr));
    TopoTrapLimits limits;
    limits.addRate = 1;
    TopoTrapGate gate(list, limits);
    const int senders = 3000;
    testing::internal::CaptureStderr();
    // Twice each, from addresses nobody listed.
    for (int round = 0; round < 2; round++)
        for (int i = 0; i < senders; i++)
            EXPECT_FALSE(admits(gate, "10.9." + std::to_string(i / 250) + "." + std::to_string(i % 250), "public"));
    // Listed ones past the bucket bound: those within it get their first
    // trap, the rest share one bucket.
    int applied = 0;
    for (int round = 0; round < 2; round++)
        for (size_t i = 0; i < TopoTrapGate::kMaxBuckets + 100; i++)
            applied += admits(gate, "10.200." + std::to_string(i / 250) + "." + std::to_string(i % 250), "x");
    gate.report();
    std::string log = testing::internal::GetCapturedStderr();
    // The gate counts 1,024 senders one by one; the daemons' log writer
    // then keeps each of its lines to a burst an interval and counts the
    // rest, so a crowd of (forgeable) senders costs the log a few lines.
    EXPECT_GE(occurrences(log, "refused a topology trap from "), 1u);
    EXPECT_LE(occurrences(log, "refused a topology trap from "), 40u);
    EXPECT_LE(occurrences(log, " more topology traps from "), 40u);
    EXPECT_GE(size_t(applied), TopoTrapGate::kMaxBuckets);
    EXPECT_LE(gate.trackedSenders(), TopoTrapGate::kMaxBuckets + TopoTrapGate::kMaxCountedSenders);
    const unsigned long long refused = 2ull * senders + (2ull * (TopoTrapGate::kMaxBuckets + 100) - applied);
    EXPECT_EQ(refused, gate.refusedTotal());
    // The senders past the bound are one count, not forgotten.
    const unsigned long long others = refused - 2ull * TopoTrapGate::kMaxCountedSenders;
    EXPECT_NE(std::string::npos, log.find("refused " + std::to_string(others) +
                                          " topology traps from senders past the 1024 counted one by one"))
        << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    // A new interval of the gate refuses the sender again; its line is the
    // writer's to count, its burst spent.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(admits(gate, "10.9.0.0", "public"));
    EXPECT_EQ(0u, occurrences(testing::internal::GetCapturedStderr(), "refused a topology trap from 10.9.0.0: not a listed agent"));
}

TEST(TopoTrapGate, DeletionsPassTheCapAndTheRate) {
    TopoAgentList list;
    list.useStationAddresses();
    TopoTrapLimits limits;
    limits.objectCap = 2;
    limits.addRate = 1000;
    TopoTrapGate gate(list, limits);
    Entry made;
    made.setNotifId(gtmCreate);
    gate.noteNotification(made);
    EXPECT_TRUE(admits(gate, "127.0.0.1", ""));
    // The trap just admitted is counted before the model tells of it.
    EXPECT_FALSE(admits(gate, "127.0.0.1", ""));
    EXPECT_TRUE(admits(gate, "127.0.0.1", "", false));
    gate.startPass();
    gate.noteNotification(made);
    Entry gone;
    gone.setNotifId(gtmDelete);
    gate.noteNotification(gone);
    EXPECT_EQ(1u, gate.modelObjects());
    EXPECT_TRUE(admits(gate, "127.0.0.1", ""));
}

}  // namespace
