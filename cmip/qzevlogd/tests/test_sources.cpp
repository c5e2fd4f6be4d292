// qzevlogd against traps from a host of another network (a second network
// namespace) through trapd: big traps keep the network's part of the log
// within its byte bound, on disk and in what a get sees, and a flood of small
// ones, from there or from a local user, never pushes out the station's own
// events (its event reports, root's events on trapd's event channel, and the
// traps of an agent root lists).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qzevlogd_trapd_fixture.h"
#include "qzsnmp_trapstream.h"
#include "qzwevent.h"
#include "require.h"
#include "station.h"
#include "trap_datagram.h"

namespace {

using qzevlogtest::kDaemonLog;
using qzevlogtest::kOther;

const char kNetworkFile[] = "/usr/QZ/databases/qzevlog/network";
const char kStationFile[] = "/usr/QZ/databases/qzevlog/events";
const char kAgentsFile[] = "/usr/QZ/conf/qzevlogd.agents";
constexpr long kBytes = 1L << 20;

long fileSize(const char* path) {
    struct stat st {};
    return lstat(path, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// What the event log takes on disk, both parts.
long logBytes() { return fileSize(kStationFile) + fileSize(kNetworkFile); }

class QzevlogdFromTheNetwork : public qzevlogtest::QzevlogdWithTrapd {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        remote_ = std::make_unique<qztest::Station>(1);
        QZTEST_REQUIRE(remote_->ok(), "a second network namespace", remote_->error());
        qzevlogtest::QzevlogdWithTrapd::SetUp();
    }
    // Sends the datagrams to trapd from a process of the station, to the
    // address the station reaches this one at: 0 when each went whole.
    int fromStation(const qztest::Station& station, const std::vector<std::string>& datagrams) {
        const std::string to = station.localAddress();
        const uint16_t port = trapPort_;
        fflush(stdout);
        fflush(stderr);
        const pid_t peer = fork();
        if (peer < 0) return -1;
        if (peer == 0) {
            if (!station.join()) _exit(90);
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(port);
            sa.sin_addr.s_addr = inet_addr(to.c_str());
            for (const std::string& d : datagrams)
                if (sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != ssize_t(d.size()))
                    _exit(91);
            _exit(0);
        }
        int status = -1;
        if (waitpid(peer, &status, 0) != peer || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    // Waits until a get shows the event.
    std::vector<std::string> getOnceItHas(const std::string& what) {
        std::vector<std::string> got;
        qztest::eventually(
            [&] {
                got = get();
                return std::find(got.begin(), got.end(), what) != got.end();
            },
            60000);
        EXPECT_NE(std::find(got.begin(), got.end(), what), got.end()) << what << "\n" << qztest::readFile(kDaemonLog);
        return got;
    }
    std::unique_ptr<qztest::Station> remote_;
};

TEST_F(QzevlogdFromTheNetwork, BigTrapsOfARemoteHostStayWithinTheByteBound) {
    startReading({}, {"QZEVLOGD_EVENTS_BYTES=" + std::to_string(kBytes)});
    ASSERT_EQ(answerError(report("the station's own", kOther, 2001, true)), 0);
    // 150 traps of 30 kB, 4.5 MB, against a bound of 1 MiB of records: one
    // at a time, each once the log's file has changed by it, so that none
    // is lost on the way.
    const int kTraps = 150;
    long largest = 0;
    for (int i = 1; i <= kTraps; i++) {
        const long before = logBytes();
        ASSERT_EQ(fromStation(*remote_, {v1TrapOfAnySize(i, std::string(30000, 'b'))}), 0);
        ASSERT_TRUE(qztest::eventually([&] { return logBytes() != before; }, 60000))
            << "trap " << i << "\n" << qztest::readFile(kDaemonLog);
        largest = std::max(largest, logBytes());
    }
    // The network's file turns over before it holds twice the bound; the
    // station's holds its one event.
    EXPECT_LT(largest, 2 * kBytes + 64 * 1024);
    EXPECT_LT(fileSize(kStationFile), 4096);

    const std::vector<std::string> got = getOnceItHas("trap " + std::to_string(kTraps));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "the station's own");
    // What a 1 MiB bound holds of 30 kB traps: the latest, in order.
    const int kept = static_cast<int>(got.size()) - 1;
    EXPECT_GE(kept, 30);
    EXPECT_LE(kept, 35);
    std::vector<std::string> latest;
    for (int i = kTraps - kept + 1; i <= kTraps; i++) latest.push_back("trap " + std::to_string(i));
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), latest);
}

TEST_F(QzevlogdFromTheNetwork, FloodsFromTheNetworkAndFromLocalUsersLeaveTheStationsEvents) {
    // A second host of the network, whose agent root lists: its traps are
    // kept with the station's.
    qztest::Station listed(2);
    QZTEST_REQUIRE(listed.ok(), "a second network namespace", listed.error());
    qztest::writeFile(kAgentsFile, "# the backbone\n" + listed.address() + "\n", 0644);
    startReading({"-m", "40"});
    ASSERT_EQ(answerError(report("mine 1", kOther, 2001, true)), 0);
    // Root's event on trapd's event channel.
    event_infoEMS channel{};
    ASSERT_GT(open_event(&channel, 1, nullptr, QZE_ADDR_HOST), 0) << strerror(errno);
    ASSERT_EQ(send_event(&channel, 501, "here", "root's own event", "", ""), 0);
    ASSERT_EQ(QZeWaitHandled(&channel), 0);
    close_event(&channel);
    getOnceItHas("trap 501");
    ASSERT_EQ(fromStation(listed, {v1TrapDatagram(77, 503, "listed")}), 0);
    getOnceItHas("trap 503");
    ASSERT_EQ(answerError(report("mine 2", kOther, 2001, true)), 0);
    // None of them went to the network's part: its file holds its header alone.
    EXPECT_EQ(fileSize(kNetworkFile), 8);

    // A trap by UDP to an address of the station's own is no event of the
    // station, even from root.
    fromHere(remote_->localAddress(), v1TrapDatagram(77, 502, "to an address of the station's own"));
    getOnceItHas("trap 502");
    // Twice the bound of traps from the user nobody to the loopback address,
    // then twice the bound from the network, in bursts trapd's socket takes
    // whole.
    const uint16_t port = trapPort_;
    for (int burst = 0; burst < 4; burst++) {
        const int first = 1000 + burst * 20;
        const int sent = qztest::inChild([&] {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 90;
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(port);
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int i = first; i < first + 20; i++) {
                const std::string d = v1TrapDatagram(77, i, "local flood");
                if (sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != ssize_t(d.size()))
                    return 91;
            }
            return 0;
        });
        ASSERT_EQ(sent, 0);
        getOnceItHas("trap " + std::to_string(first + 19));
    }
    for (int burst = 0; burst < 4; burst++) {
        std::vector<std::string> traps;
        for (int i = 0; i < 20; i++) traps.push_back(v1TrapDatagram(77, 1080 + burst * 20 + i, "flood"));
        ASSERT_EQ(fromStation(*remote_, traps), 0);
        getOnceItHas("trap " + std::to_string(1080 + burst * 20 + 19));
    }
    const std::vector<std::string> got = get();
    const std::vector<std::string> station(got.begin(), got.begin() + std::min<size_t>(4, got.size()));
    EXPECT_EQ(station, (std::vector<std::string>{"mine 1", "trap 501", "trap 503", "mine 2"}));
    // The network's part keeps its own latest, as many as the bound.
    std::vector<std::string> latest;
    for (int i = 1159 - 39; i <= 1159; i++) latest.push_back("trap " + std::to_string(i));
    EXPECT_EQ(std::vector<std::string>(got.begin() + std::min<size_t>(4, got.size()), got.end()), latest);
}

TEST(QzevlogdSettings, AByteBoundOutsideItsRangeIsRefused) {
    for (const char* bad : {"QZEVLOGD_EVENTS_BYTES=1000", "QZEVLOGD_EVENTS_BYTES=lots"}) {
        qztest::RunResult r = qztest::runProgram({qztest::binPath("qzevlogd")}, "", {bad});
        EXPECT_EQ(r.exitCode(), 1) << bad;
        EXPECT_NE(r.err.find("qzevlogd: QZEVLOGD_EVENTS_BYTES must be 1048576 to "), std::string::npos) << r.err;
    }
}

}  // namespace
