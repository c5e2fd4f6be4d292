// XX Map after its map program stopped and started again, against the real
// map program, zrlockd, dadi and xxmd: the XX Map the new run starts shows
// the statuses the manager holds from its start, however often the map
// program went before, and on a map opened read-only it follows the
// statuses alone.
#include "station/xxmap_station.h"

namespace {

using namespace xxmapstation;

// Well under the half minute a restarted XX Map once went deaf for: a
// change that takes longer to reach it is the fault, not a slow machine.
constexpr int kPromptMs = 10000;

class XxmapRestart : public XxmapStation {
protected:
    // The first line XX Map shows that starts so; empty when none does.
    static std::string shownLine(const std::string& prefix) {
        for (const std::string& l : shown())
            if (l.compare(0, prefix.size(), prefix) == 0) return l;
        return "";
    }
    static std::string statusOf(const std::string& prefix) {
        const std::string l = shownLine(prefix);
        const size_t at = l.find(" status=");
        return at == std::string::npos ? "" : l.substr(at + 8);
    }
    static ::testing::AssertionResult shownWithin(const std::string& prefix, int ms) {
        if (qztest::eventually([&] { return !shownLine(prefix).empty(); }, ms)) return ::testing::AssertionSuccess();
        std::string all;
        for (const std::string& l : shown()) all += l + "\n";
        return ::testing::AssertionFailure() << "never shown: " << prefix << "\n" << all;
    }
    // A root graph with one vertex.
    static void buildNet() {
        changeTopology([] {
            vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, "alpha", nullptr, "Alpha", nullptr,
                                    STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
    }
    // The map program ended, and its XX Map with it; the probe's log of
    // that run gone, so that a new run's readiness is its own.
    void closeMap() {
        endRun();
        ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kDir + "/status") == "0\n"; }, 30000))
            << "the earlier XX Map ended with its map program";
        unlink((kDir + "/status").c_str());
        unlink((kDir + "/probe.log").c_str());
    }
    static void relabel(const std::string& label) {
        changeTopology([&] {
            vadoChangeVertexLabel(kEthernet, "alpha", label.c_str());
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
    }
};

// Each run's XX Map is a new application of xxmd's, the one before gone
// with its map program. A status changed as the new one starts, before it
// listens, reaches it all the same: its start takes the statuses the
// objects hold. Once it is seen listening, a label change follows at once.
TEST_F(XxmapRestart, AStatusChangedAsANewXxMapStartsReachesIt) {
    buildNet();
    openMap();
    ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    relabel("Alpha 0");
    ASSERT_TRUE(shownWithin("symbol /Net/Alpha 0 ", kPromptMs));
    for (int run = 1; run <= 3; run++) {
        reopenMap();
        const bool critical = run % 2 == 1;
        changeTopology([&] {
            vadoChangeVertexStatus(kEthernet, "alpha", critical ? STATUS_CRITICAL : STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const std::string now = statusOf("symbol /Net/Alpha");
                return !now.empty() && (now == "2") != critical;
            },
            kPromptMs))
            << "run " << run << ": " << shownLine("symbol /Net/Alpha");
        relabel("Alpha " + std::to_string(run));
        EXPECT_TRUE(shownWithin("symbol /Net/Alpha " + std::to_string(run) + " ", kPromptMs)) << "run " << run;
    }
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// A label changed while no XX Map listened (the map program gone, its
// next one not yet started) came as a notification to nobody: the next XX
// Map's start brings the labels in step with the manager's rows, as it does
// the statuses, rather than keeping what the saved map showed.
TEST_F(XxmapRestart, ALabelChangedWhileNoXxMapListenedIsShownAtTheNextStart) {
    buildNet();
    openMap();
    ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    ASSERT_NO_FATAL_FAILURE(closeMap());
    relabel("Alpha Two");
    openMap();
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha Two type=Cards:Generic status=2"));
    EXPECT_EQ("", shownLine("symbol /Net/Alpha type="));
    // Still followed live afterwards.
    relabel("Alpha Three");
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha Three type=Cards:Generic status=2"));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// The map opened read-only: XX Map there follows the statuses and leaves
// alone what the map would refuse it (a label change, which would log the
// map's refusal).
TEST_F(XxmapRestart, AReadOnlyMapTakesStatusChangesAlone) {
    buildNet();
    openMap();
    ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    ASSERT_NO_FATAL_FAILURE(closeMap());
    ASSERT_TRUE(startAndLogIn({"-ro"}, "alice,ops", kPassword));
    ASSERT_TRUE(errEventually("opened map 'default' as Read-Only.")) << err();
    ASSERT_TRUE(qztest::eventually([] { return report().find("ready app=XXQ Probe") != std::string::npos; }, 60000))
        << report();
    ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    // A first status shown: XX Map listens, and takes what follows as
    // notifications.
    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_MARGINAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    ASSERT_TRUE(qztest::eventually([] { return statusOf("symbol /Net/Alpha ") != "2"; }, 60000));
    const std::string marginal = statusOf("symbol /Net/Alpha ");
    changeTopology([] {
        vadoChangeVertexLabel(kEthernet, "alpha", "Alpha Two");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            const std::string now = statusOf("symbol /Net/Alpha ");
            return !now.empty() && now != marginal;
        },
        kPromptMs));
    EXPECT_NE("", shownLine("symbol /Net/Alpha type=")) << "the label stayed";
    EXPECT_EQ("", shownLine("symbol /Net/Alpha Two "));
    EXPECT_EQ(std::string::npos, qztest::readFile(kLogFile).find("Map is read-only"))
        << "XX Map tried a change on a read-only map\n"
        << qztest::readFile(kLogFile);
}

}  // namespace
