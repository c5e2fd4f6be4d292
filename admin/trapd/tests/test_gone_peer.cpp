// A peer of trapd's TCP door that has gone by the time trapd accepts it: its
// socket is then an orphan the kernel tells as root's, yet its records are
// only ever ordinary traps from where they came, never station events.
#include <grp.h>

#include <cstdlib>

#include "gone_peer.h"
#include "qzwevent.h"
#include "trapd_fixture.h"

namespace {

constexpr gid_t kQz = 4711;

std::string header(int32_t status, int32_t len, uint32_t src) {
    trap_headerEMS h{};
    h.status = status;
    h.len = len;
    h.src = src;
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

// What a sending channel of source 14 puts on its connection: its HELLO,
// then a node-up event naming the node "server7" and claiming an agent.
std::string stationEventChannel() {
    const std::string event = nodeUpEvent("server7", addr("192.0.2.77"));
    return header(QZ_TRAPSTREAM_HELLO, 0, 14) + header(QZ_TRAPSTREAM_TRAP, int32_t(event.size()), 14) + event;
}

class TrapdGonePeer : public TrapdTest {
protected:
    // The next record a reader gets, with the host of its log line.
    bool next(StreamReader& reader, StreamRecord* rec, LogFields* log) {
        if (!reader.next(rec)) return false;
        std::vector<std::string> lines;
        if (!qztest::eventually([&] { return (lines = logLines()).size() > logged_; }, 20000)) return false;
        return splitLogLine(lines[logged_++], log);
    }
    size_t logged_ = 0;
};

TEST_F(TrapdGonePeer, ARecordOfAPeerGoneBeforeItsAcceptIsNoStationEvent) {
    ASSERT_TRUE(qztest::overlayGroup("qz", kQz, "nobody"));
    const uint16_t tcp = qztest::freeLoopbackPort();
    pid_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(udpPort_), "-b", "127.0.0.1", "-t",
                                 std::to_string(tcp)});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    ASSERT_TRUE(qztest::waitForTcpPort(tcp, 20000));
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    // Root's own event, which the reader gets once trapd has taken it in.
    event_infoEMS tx{};
    ASSERT_GT(open_event(&tx, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
    ASSERT_EQ(0, send_event(&tx, kNodeUp, "server7", "Node up", "900000000 12", "qzentrix"));
    close_event(&tx);
    StreamRecord rec;
    LogFields log;
    ASSERT_TRUE(next(reader, &rec, &log));
    ASSERT_EQ(14u, rec.header.src);
    ASSERT_EQ("server7", log.host);

    // Whether of group qz or not, a peer that cannot be told is no operator.
    const std::vector<std::vector<unsigned>> crowds = {{}, {kQz}};
    for (const auto& groups : crowds) {
        SCOPED_TRACE(groups.empty() ? "nobody" : "nobody in group qz");
        ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, tcp, stationEventChannel(), groups));
        ASSERT_TRUE(next(reader, &rec, &log));
        EXPECT_EQ(addr("127.0.0.1"), rec.header.src);
        EXPECT_EQ(0, rec.header.pid);
        EXPECT_NE("server7", log.host);
        EXPECT_EQ("d", log.source);  // its format's, as for any trap
    }
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
