// Whom trapd believes: station events only from the local event channel of
// root or group qz; a trap of the station's enterprise from anybody else is an
// ordinary trap from where it really came. Client stations reach the trap
// stream only when listed.
#include <grp.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "qzsnmp_addr.h"
#include "qzwevent.h"
#include "station.h"
#include "trapd_fixture.h"
#include "require.h"

namespace {

// Serves as group id too: the first test passes a case's uid to setresgid as well as to setresuid.
constexpr uid_t kNobody = 65534;
// A number of the test's own: overlayGroup ties it to the name qz before trapd starts, and the
// sender in the second case carries it as a supplementary group.
constexpr gid_t kQz = 4711;

using qztest::inChild;

// One trap as it left trapd on both ways out: the stream record's header, the agent decoded from
// its message, and the fields of its log line.
struct Seen {
    trap_headerEMS header{};
    uint32_t agent = 0;
    LogFields log;
};

class TrapdPeers : public TrapdTest {
protected:
    // Returns once the event channel accepts connections, so a StreamReader may be opened right
    // after it. The UDP port is the fixture's; extra holds the options that differ between tests.
    void start(const std::vector<std::string>& extra) {
        std::vector<std::string> argv = {qztest::binPath("trapd"), "-p", std::to_string(udpPort_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        pid_ = qztest::startProgram(argv);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    }
    // Sets pid_ back to -1, so a second call does nothing and start() can follow within the same
    // test.
    void stop() {
        if (pid_ > 0) qztest::stopProgram(pid_);
        pid_ = -1;
    }

    // The next record of reader, and the log line written for it.
    bool next(StreamReader& reader, Seen* out) {
        StreamRecord rec;
        if (!reader.next(&rec)) return false;
        out->header = rec.header;
        snmp_trap_infoEMS trap{};
        std::vector<SnmpVarBindEMS> vars(8);
        // Must match the size of vars, since the decoder is handed only a bare pointer to the
        // array.
        trap.maxvars = 8;
        if (QZeDecodeTrap(reinterpret_cast<const uint8_t*>(rec.message.data()), int(rec.message.size()), &trap,
                          vars.data()) != 0)
            return false;
        out->agent = trap.agent;
        std::vector<std::string> lines;
        // The stream record can arrive before its line is in the log, so this waits until the log
        // has grown past the lines already used. With logged_ at 1 it waits for a second line and
        // then takes lines[1].
        if (!qztest::eventually([&] { return (lines = logLines()).size() > logged_; }, 20000)) return false;
        return splitLogLine(lines[logged_++], &out->log);
    }

    // Log lines already paired with a record. The pairing is by position, so it holds only while
    // each trap gives one record and one line in the same order, and each is taken through next().
    size_t logged_ = 0;
};

TEST_F(TrapdPeers, StationEventsOnlyFromRootOrGroupQzOnTheEventChannel) {
    ASSERT_TRUE(qztest::overlayGroup("qz", kQz));
    start({"-b", "127.0.0.1", "-t", "0"});
    StreamReader reader;
    ASSERT_TRUE(reader.connected());

    struct Case {
        const char* who;
        uid_t uid;
        std::vector<gid_t> groups;
        bool stationEvent;
    } cases[] = {
        {"root", 0, {0}, true},
        {"nobody in group qz", kNobody, {kQz}, true},
        {"nobody", kNobody, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // The identity is changed in a child, so the test process keeps root's rights for the next
        // case. Status 90 means the identity was not taken on, 91 the channel not opened, 92 the
        // event not sent.
        int status = inChild([&] {
            // Groups go first, then the gid, then the uid: once the uid is no longer root's, the
            // process may not change its groups. An empty list drops the groups inherited from
            // root, without which plain nobody would not be a stranger to them.
            if (setgroups(c.groups.size(), c.groups.data()) != 0 || setresgid(c.uid, c.uid, c.uid) != 0 ||
                setresuid(c.uid, c.uid, c.uid) != 0)
                return 90;
            event_infoEMS tx{};
            if (open_event(&tx, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET) <= 0) return 91;
            // An event claiming to come from elsewhere.
            tx.agent = addr("192.0.2.77");
            if (send_event(&tx, kNodeUp, "server7", "Node up", "900000000 12", "qzentrix") != 0) return 92;
            close_event(&tx);
            return 0;
        });
        ASSERT_EQ(0, status);
        Seen s;
        ASSERT_TRUE(next(reader, &s));
        if (c.stationEvent) {
            // For a station event src is the small source number given to open_event; for an
            // ordinary trap, as below, the same field holds the sender's IPv4 address and pid
            // stays 0.
            EXPECT_EQ(14u, s.header.src);
            EXPECT_NE(0, s.header.pid);
            EXPECT_EQ("server7", s.log.host);
            EXPECT_EQ("a", s.log.source);  // the letter of source 14
        } else {
            EXPECT_EQ(addr("127.0.0.1"), s.header.src);
            EXPECT_EQ(0, s.header.pid);
            EXPECT_EQ(addr("127.0.0.1"), s.agent);  // where it came from, not what it claimed
            // Compared with what the lookup gives on this host, not with fixed text, so the check
            // holds whether loopback has a name here or not.
            EXPECT_EQ(QZsnmpHostName(addr("127.0.0.1")), s.log.host);
            EXPECT_EQ("d", s.log.source);  // its format's, as for any trap
        }
    }
    EXPECT_TRUE(trapdAlive());
}

TEST_F(TrapdPeers, SpoofedStationEventByUdpIsAnOrdinaryTrapFromItsRealAddress) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station station(1);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    start({"-t", "0"});  // traps on every address
    StreamReader reader;
    ASSERT_TRUE(reader.connected());

    const std::string server = station.localAddress();
    // It claims to be this station's own event, from this station's address.
    const std::string spoof = nodeUpEvent("server7", addr(server.c_str()));
    struct Case {
        const char* from;
        bool remote;
        std::string address;
    } cases[] = {
        {"a peer in another network", true, station.address()},
        {"a local sender", false, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        if (c.remote) {
            const uint16_t port = udpPort_;
            // Only the child joins the other station's network; the test process stays where trapd
            // and the stream reader are. 90 means it could not join, 91 that the datagram did not
            // go out whole.
            ASSERT_EQ(0, inChild([&] {
                if (!station.join()) return 90;
                int fd = socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = addr(server.c_str());
                return sendto(fd, spoof.data(), spoof.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                               ssize_t(spoof.size())
                           ? 0
                           : 91;
            }));
        } else {
            sendDatagram(spoof);
        }
        Seen s;
        ASSERT_TRUE(next(reader, &s));
        EXPECT_EQ(addr(c.address.c_str()), s.header.src);
        EXPECT_EQ(0, s.header.pid);
        EXPECT_EQ(addr(c.address.c_str()), s.agent);
        EXPECT_EQ(QZsnmpHostName(addr(c.address.c_str())), s.log.host);
        EXPECT_EQ("d", s.log.source);
    }
    EXPECT_TRUE(trapdAlive());
}

TEST_F(TrapdPeers, TrapStreamServiceServesListedStationsOnly) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    std::vector<std::unique_ptr<qztest::Station>> stations;
    for (int i = 1; i <= 2; ++i) {
        stations.emplace_back(new qztest::Station(i));
        QZTEST_REQUIRE(stations.back()->ok(), "a second station", stations.back()->error());
    }
    // Chosen once and used for both runs of trapd, so the two results for station 1 differ by the
    // station list and not by the port.
    const uint16_t tcpPort = qztest::freeLoopbackPort();
    const std::string trap = nodeUpEvent("server7", addr("192.0.2.9"));

    // A reader on station n, as the child's exit status: 1 no connection, 2
    // closed by trapd, 3 no trap within the time-out, 0 it read the trap sent
    // once it was registered.
    auto readerOn = [&](int n) {
        const qztest::Station& st = *stations[size_t(n - 1)];
        const std::string server = st.localAddress();
        // Carries one byte from child to parent when the ACK has come. The trap is sent only after
        // that, as one sent earlier could pass before the reader was registered.
        int ready[2];
        if (pipe(ready) != 0) return -1;
        fflush(stdout);
        fflush(stderr);
        pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            close(ready[0]);
            if (!st.join()) _exit(90);
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(tcpPort);
            to.sin_addr.s_addr = addr(server.c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) _exit(1);
            // A HELLO asking for the stream; its ACK says trapd has us.
            trap_headerEMS hello{};
            hello.status = QZ_TRAPSTREAM_HELLO;
            hello.target = QZ_TRAPSTREAM_RECEIVES;
            if (write(fd, &hello, sizeof hello) != ssize_t(sizeof hello)) _exit(2);
            QZtrapStreamReader in;
            bool acked = false;
            for (;;) {
                while (!in.complete()) {
                    pollfd p{fd, POLLIN, 0};
                    // The 20 seconds run anew for each wait, not for the whole exchange.
                    if (poll(&p, 1, 20000) <= 0) _exit(3);
                    uint8_t buf[4096];
                    // Asks for no more than the record still wants, at most one buffer at a time,
                    // so no bytes of the following record are read and then lost.
                    size_t want = in.wanted() < sizeof buf ? in.wanted() : sizeof buf;
                    ssize_t got = read(fd, buf, want);
                    // The end expected for a station that is not listed: its connect succeeds,
                    // then trapd closes the connection.
                    if (got <= 0) _exit(2);
                    if (in.feed(buf, size_t(got)) < 0) _exit(4);
                }
                // Taken before release(), which gives up the finished record so that the loop can
                // gather the next one.
                int32_t status = in.header().status;
                in.release();
                // Only the first ACK is reported, and a trap counts only after it; records of
                // other kinds are passed over.
                if (status == QZ_TRAPSTREAM_ACK && !acked) {
                    acked = true;
                    if (write(ready[1], "r", 1) != 1) _exit(5);
                } else if (status == QZ_TRAPSTREAM_TRAP && acked) {
                    _exit(0);
                }
            }
        }
        // With the parent's copy of the write end closed, the read below sees end of file if the
        // child exits before its ACK. Otherwise it would wait forever; no trap is sent in that
        // case.
        close(ready[1]);
        char c = 0;
        if (read(ready[0], &c, 1) == 1) sendDatagram(trap);
        close(ready[0]);
        int status = 0;
        // A child killed by a signal has no exit status and gives -1, which matches none of the
        // expected results.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    };

    // Without listed stations the service is for this host alone.
    start({"-t", std::to_string(tcpPort)});
    EXPECT_EQ(1, readerOn(1));
    stop();

    // Written while trapd is stopped, so the next start finds it. It lists one station, and the
    // line beginning with # is a comment.
    qztest::writeFile("/usr/QZ/conf/trapd.clients", "# the operators' station\n10.99.1.2\n", 0644);
    start({"-t", std::to_string(tcpPort)});
    EXPECT_EQ(0, readerOn(1));
    // 2 and not 1: with a list in place the port can be reached from other stations, and the one
    // not listed is turned away after connecting.
    EXPECT_EQ(2, readerOn(2));
    EXPECT_TRUE(trapdAlive());
}

// A line of trapd.clients that names no station is logged with its line,
// and trapd serves all the same.
TEST_F(TrapdPeers, AGarbageLineOfTheStationListIsLoggedWithItsLine) {
    const char kErr[] = "/tmp/trapd-peers.err";
    // The good line comes first, so the number 2 expected in the message shows that lines are
    // counted from 1.
    qztest::writeFile("/usr/QZ/conf/trapd.clients", "10.99.1.2\nthis is no station\n", 0644);
    startTrapd(kErr);
    EXPECT_TRUE(qztest::eventually(
        [&] {
            return qztest::readFile(kErr).find("/usr/QZ/conf/trapd.clients:2: not a station line; skipped") !=
                   std::string::npos;
        },
        20000))
        << qztest::readFile(kErr);
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    // A trap passing through to the reader shows that the bad line stopped neither the start nor
    // the service.
    sendDatagram(nodeUpEvent("server7", addr("192.0.2.9")));
    StreamRecord rec;
    EXPECT_TRUE(reader.next(&rec));
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
