// qzevlogd on a full disk under trapd's stream: the traps the event log
// cannot take are held and logged, each once and in order, when there is
// room again, and one line of the daemon's says how many were held.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qzevlogd_trapd_fixture.h"
#include "qzsnmp_trapstream.h"
#include "small_disk.h"
#include "trap_datagram.h"

namespace {

using qzevlogtest::kDaemonLog;

class QzevlogdOnAFullDisk : public qzevlogtest::QzevlogdWithTrapd {
protected:
    void trap(int specific) {
        // Larger than the page left free: none goes in.
        const std::string d = v1TrapOfAnySize(specific, std::string(6000, 't'));
        ASSERT_FALSE(d.empty());
        fromHere("127.0.0.1", d);
    }
};

// Held, the traps come out when there is room, each once and in order; a
// daemon killed meanwhile gets them from trapd's stream at its next start,
// each at least once (those it logged just before may come again).
TEST_F(QzevlogdOnAFullDisk, TrapsThatCameWhileItWasFullAreLoggedOnceThereIsRoom) {
    const struct {
        const char* what;
        bool killed;  // killed while it holds them; else room comes while it runs
        std::vector<std::string> env;
    } cases[] = {
        {"room while it runs", false, {}},
        {"killed while it holds them", true, {}},
        // Ten of the sixty held, the rest taken again from trapd's stream.
        {"past the bound of what it holds", false, {"QZEVLOGD_HELD_BYTES=65536"}},
    };
    int specific = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::SmallDisk disk("/usr/QZ/databases/qzevlog", "1m");
        ASSERT_TRUE(disk.mounted()) << disk.why();
        unlink(kDaemonLog);
        startReading({}, c.env);
        std::vector<std::string> want;
        auto logged = [&](size_t n) {
            std::vector<std::string> got;
            qztest::eventually(
                [&] {
                    got = get();
                    return got.size() >= n;
                },
                60000);
            return got;
        };
        auto send = [&] {
            trap(++specific);
            want.push_back("trap " + std::to_string(specific));
        };
        // What the log holds, each trap once where a kill may have doubled it.
        auto seen = [&](const std::vector<std::string>& got) {
            if (!c.killed) return got;
            std::vector<std::string> once;
            for (const std::string& t : got)
                if (std::find(once.begin(), once.end(), t) == once.end()) once.push_back(t);
            return once;
        };
        auto trapdLines = [] {
            const std::string l = qztest::readFile("/usr/QZ/log/trapd.log");
            return std::count(l.begin(), l.end(), '\n');
        };
        send();
        ASSERT_EQ(logged(1), want) << qztest::readFile(kDaemonLog);
        // One page left: room for the stream's place, none for a trap.
        qztest::writeFile(disk.path("spare"), std::string(4096, 's'), 0600);
        ASSERT_TRUE(disk.fill());
        unlink(disk.path("spare").c_str());
        const long sent = trapdLines() + 60;
        for (int i = 0; i < 60; ++i) send();
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile(kDaemonLog).find("traps are held until it can") != std::string::npos; },
            60000))
            << qztest::readFile(kDaemonLog);
        // Each taken from trapd's stream while full: trapd passes a trap on
        // as it writes its line, and the daemon takes what came before the
        // next look.
        ASSERT_TRUE(qztest::eventually([&] { return trapdLines() >= sent; }, 30000))
            << qztest::readFile("/usr/QZ/log/trapd.log");
        if (c.killed) {
            ASSERT_EQ(0, kill(daemon_, SIGKILL));
            qztest::waitExit(daemon_, 60000);
            daemon_ = -1;
            disk.room();
            startReading({}, c.env, 2);
        } else {
            disk.room();
            ASSERT_TRUE(qztest::eventually(
                [] { return qztest::readFile(kDaemonLog).find("were held and logged late") != std::string::npos; },
                60000))
                << qztest::readFile(kDaemonLog);
        }
        EXPECT_EQ(seen(logged(want.size())), want) << qztest::readFile(kDaemonLog);
        EXPECT_EQ(!c.env.empty(), qztest::readFile(kDaemonLog).find("more are taken again from trapd's stream") !=
                                      std::string::npos)
            << qztest::readFile(kDaemonLog);
        // And after a restart, none again.
        ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(daemon_)));
        daemon_ = -1;
        startReading({}, c.env, c.killed ? 3 : 2);
        const size_t before = logged(want.size()).size();
        send();
        const std::vector<std::string> got = logged(before + 1);
        EXPECT_EQ(before + 1, got.size());
        EXPECT_EQ(seen(got), want) << qztest::readFile(kDaemonLog);
        ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(daemon_)));
        daemon_ = -1;
    }
}

}  // namespace
