// A trap storm never holds up a node's colour: 20,000 traps at 2,000 a
// second from 500 agents that no name is known for, with a resolver that
// never answers, go to the real trapd; in their middle a node's agent
// reports it down with snmptrap, and through dadi, xxmd and XX Map the
// node's symbol in the real map program turns red on the screen within a
// second of the trap's sending.
#include "station/xxmap_station.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "qzsnmp_trapstream.h"
#include "require.h"
#include "station.h"
#include "station/operator_input.h"
#include "trap_datagram.h"
#include "trap_storm.h"

namespace {

using namespace xxmapstation;

const std::string kHome = "Root";
const std::string kTrapLog = "/usr/QZ/log/trapd.log";
constexpr uint16_t kTrapPort = 1162;
constexpr int kAgents = 500, kTraps = 20000, kPerSecond = 2000, kMiddle = 10000;
// What the station promises: a status trap colours its node within a
// second of its sending, whatever the storm around it.
constexpr int64_t kColourBoundNs = 1000000000;

// The vertex table's columns, 1.3.6.1.4.1.2.5.3.1.1.1.<column>.
std::string vertexColumn(int column) { return ".1.3.6.1.4.1.2.5.3.1.1.1." + std::to_string(column); }

size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

class XxmapStorm : public XxmapStation {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a network namespace of the test's own", why);
        // A name server that never answers, before any daemon starts, so
        // that each has it from its first lookup; the station then writes
        // its hosts file, which knows none of the agents.
        silent_ = qztest::silentResolver("127.0.0.1 localhost\n", &why);
        QZTEST_REQUIRE(silent_ >= 0, "a resolver that never answers", why);
        XxmapStation::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(agents_.add(kAgents, &why)) << why;
        mkdir("/usr/QZ/conf/C", 0755);
        const std::string conf = qztest::readFile(std::string(QZ_SOURCE_DIR) + "/admin/trapd/trapd.conf");
        ASSERT_FALSE(conf.empty());
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", conf);
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(kTrapPort), "-b", "127.0.0.1",
                                       "-t", "0"});
        ASSERT_GT(trapd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
        // dadi came first and subscribes again until trapd answers; a trap
        // sent before that would not reach it.
        ASSERT_TRUE(qztest::eventually(
            [] {
                return qztest::readFile("/usr/QZ/log/dadi.log").find("topology traps from trapd: subscribed") !=
                       std::string::npos;
            },
            30000))
            << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void TearDown() override {
        hands_.reset();
        if (trapd_ > 0) {
            const int st = qztest::stopProgram(trapd_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "trapd ended with status " << st;
        }
        XxmapStation::TearDown();
        if (silent_ >= 0) close(silent_);
    }

    // The map open, the operator at the display, the graph "Net" (the one
    // symbol on the root submap) opened in the main window; its drawing.
    void sitDownAtNet(FoundWidget* drawing) {
        ASSERT_NO_FATAL_FAILURE(openMap());
        hands_.reset(new OperatorInput(xvfb_.display()));
        ASSERT_TRUE(hands_->ok());
        hands_->ignoreShell("COPYRIGHT INFORMATION");
        FoundWidget root;
        std::vector<Point> net;
        ASSERT_TRUE(qztest::eventually(
            [&] { return hands_->submapDrawing(kHome, &root) && (net = look(root, "green")).size() == 1; },
            60000))
            << net.size() << " green symbols on " << kHome;
        hands_->click(net[0], 1, 2);
        ASSERT_TRUE(qztest::eventually(
            [&] {
                RemoteShell main;
                return hands_->mainWindow("Net", &main) && hands_->submapDrawing("Net", drawing);
            },
            30000))
            << describeShells(hands_->shells(), {});
        ASSERT_TRUE(qztest::eventually([&] { return look(*drawing, "green").size() == 1; }, 30000));
    }

    // The patches of the colour on the drawing, its shell raised first: what
    // covers a window is not in its image.
    std::vector<Point> look(const FoundWidget& drawing, const std::string& colour) {
        XRaiseWindow(hands_->display(), drawing.shell.window);
        XSync(hands_->display(), False);
        return hands_->patches(drawing.widget, colour);
    }

    void keep(const std::string& step) {
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xxmap-storm-" + step + ".png"));
    }

    int silent_ = -1;
    pid_t trapd_ = -1;
    qztest::LoopbackAgents agents_;
    std::unique_ptr<OperatorInput> hands_;
};

TEST_F(XxmapStorm, AStatusTrapInTheMiddleOfAStormColoursItsNodeWithinASecond) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, "alpha", nullptr, "alpha", nullptr,
                                STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    FoundWidget net;
    ASSERT_NO_FATAL_FAILURE(sitDownAtNet(&net));
    ASSERT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=2"));
    ASSERT_TRUE(look(net, "red").empty());
    keep("before");

    // The storm, each agent sending from its own address and naming it as
    // the agent, on a thread of its own; it tells how far it has come.
    std::atomic<int> at{-1}, sent{-1};
    const int64_t start = qztest::monotonicNs() + 10000000;
    std::thread storm([&] {
        sent = qztest::sendPaced(kTraps, kPerSecond, start, [&](int i) {
            at = i;
            const size_t from = size_t(i % kAgents);
            return agents_.sendFrom(from, kTrapPort,
                                    v1TrapDatagram(99, 7, "storm " + std::to_string(i), agents_.address(from)));
        });
    });
    // The middle comes five seconds in: the wait on the storm's own count
    // allows far longer than that.
    const bool middle = qztest::eventually([&] { return at.load() >= kMiddle; }, 60000);

    // Then the node's agent (this station) reports it down: disabled,
    // failed.
    int64_t sentAt = 0, seenAt = 0;
    int stormAtSeen = -1;
    qztest::RunResult down;
    bool red = false;
    if (middle) {
        sentAt = qztest::monotonicNs();
        down = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(kTrapPort),
                                   ".1.3.6.1.4.1.2.5.3", "127.0.0.1", "6", std::to_string(0x70000002), "100",
                                   vertexColumn(2), "i", "6", vertexColumn(3), "s", "alpha", vertexColumn(10), "i", "1",
                                   vertexColumn(12), "i", "2"},
                                  "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        // The colour is read from the screen itself: each look is one image
        // of the submap's drawing from the X server, and the time is taken
        // after the look that first shows red. The measurement so holds the
        // whole delay and, over it, at most one look and one pause between
        // looks (5 ms), and the start of snmptrap itself before its trap
        // goes: it can only make the delay seem longer, never shorter.
        red = qztest::eventually(
            [&] {
                const bool shows = look(net, "red").size() == 1;
                if (shows) {
                    seenAt = qztest::monotonicNs();
                    stormAtSeen = at.load();
                }
                return shows;
            },
            60000);
    }
    storm.join();
    keep("status-in-storm");
    ASSERT_TRUE(middle) << "the storm never reached its middle, only trap " << at.load();
    EXPECT_EQ(kTraps, sent.load()) << "the storm stopped at trap " << sent.load();
    ASSERT_EQ(0, down.exitCode()) << down.err;
    ASSERT_TRUE(red) << "the node never turned red";
    EXPECT_LT(stormAtSeen, kTraps - 1) << "the storm was over before the node turned red";
    // Kept in the log of every run, so that a shrinking margin shows
    // before the bound fails.
    std::fprintf(stderr, "the node turned red %lld ms after its trap was sent\n",
                 static_cast<long long>((seenAt - sentAt) / 1000000));
    EXPECT_LT(seenAt - sentAt, kColourBoundNs)
        << "the node turned red " << (seenAt - sentAt) / 1000000 << " ms after its trap was sent";
    EXPECT_TRUE(look(net, "green").empty());
    EXPECT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=4"));

    // trapd logged every trap of the storm, and the status trap.
    EXPECT_TRUE(qztest::eventually([] { return lineCount(qztest::readFile(kTrapLog)) >= size_t(kTraps) + 1; }, 30000))
        << lineCount(qztest::readFile(kTrapLog));
    EXPECT_EQ(size_t(kTraps) + 1, lineCount(qztest::readFile(kTrapLog)));
}

}  // namespace
