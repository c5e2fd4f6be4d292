// Who may reach zrcold and who may change its collections: on this host root
// and members of group qz change them and every other user only reads; client
// stations in their own network reach the daemon only when they are listed,
// and change collections only when listed read-write.
#include <arpa/inet.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gone_peer.h"
#include "qzpeers.h"
#include "station.h"
#include "zrcold_fixture.h"
#include "require.h"

namespace {

using zrcoldtest::expectInfo;
using zrcoldtest::replyCode;
using Zrcold = zrcoldtest::Zrcold;

constexpr uid_t kNobody = 65534;

using qztest::inChild;

// f as the machine's nobody, with no supplementary group.
int asNobody(const std::function<int()>& f) {
    return inChild([&] {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            return 90;
        return f();
    });
}

// The code of a change request through the API: 0 when done.
int outcome(int rc) { return rc == 0 ? 0 : zrCollectionError(); }

TEST_F(Zrcold, OnlyRootAndGroupQzChangeCollectionsOverLoopback) {
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));

    std::string crowd;  // a group entry longer than a first guess of its size
    for (int i = 0; i < 2000; ++i) crowd += "operator" + std::to_string(i) + ",";
    struct Case {
        const char* who;
        std::string qzMembers;  // the group file's member list of qz
        int code;               // of every change
    } cases[] = {
        {"nobody, outside group qz", "", ZRCOL_QZW_ERROR},
        {"nobody as a member of qz", "nobody", 0},
        {"nobody among many members of qz", crowd + "nobody", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711, c.qzMembers));
        zrCollectionDone();  // the child opens a connection of its own
        int status = asNobody([] {
            if (zrCollectionOpen() < 0) return 91;
            // Reading is every local user's.
            char* desc = nullptr;
            char* rule = nullptr;
            if (zrCollectionGetInfo("routers", &desc, &rule) != 0) return 92;
            free(desc);
            free(rule);
            int add = outcome(zrCollectionAdd("theirs", "", "ifcount > 2", 0));
            int modify = outcome(zrCollectionModify(add == 0 ? "theirs" : "routers", "changed", "ifcount > 3"));
            int remove = outcome(zrCollectionDelete(add == 0 ? "theirs" : "routers", 1));
            // The same answer to all three, or a code no case expects.
            return add == modify && modify == remove ? add : 93;
        });
        EXPECT_EQ(c.code, status);
        ASSERT_GE(zrCollectionOpen(), 0);
        expectInfo("routers", "the routers", "isRouter = true");
    }
    zrCollectionList* all = zrCollectionListCollections();
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(1, all->count);
    zrCollectionFreeList(all);
}

// One request in the line frame the channel sends it in.
std::string framed(_APiMsg& m) {
    std::vector<char> wire;
    EXPECT_EQ(0, m.encodeWire(wire));
    const uint32_t length = htonl(uint32_t(wire.size()));
    return std::string(reinterpret_cast<const char*>(&length), 4) + std::string(wire.begin(), wire.end());
}

// nobody opens a channel and adds a collection over loopback TCP, then
// closes before zrcold has accepted it: what the kernel keeps of its socket
// is told as root's, yet the addition is refused as a local peer's that is
// not known to be root or of group qz.
TEST_F(Zrcold, AChangeOfAPeerGoneBeforeItsAcceptIsRefused) {
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
    zrCollectionDone();
    _APiMsg open(ZRCOL_MSG_OPEN);
    open.setParameter(0, dynamicParm);
    _APiMsg add(ZRCOL_MSG_ADD);
    add.setParameter("theirs", dynamicParm);
    add.setParameter("", dynamicParm);
    add.setParameter("ifcount > 2", dynamicParm);
    add.setParameter(0, dynamicParm);
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, port_, framed(open) + framed(add)));
    // Root's channel comes after it: the other's requests, waiting at its
    // accept, are read in the daemon's next round, before root's first.
    ASSERT_GE(zrCollectionOpen(), 0);
    char* desc = nullptr;
    char* rule = nullptr;
    EXPECT_NE(0, zrCollectionGetInfo("theirs", &desc, &rule)) << (rule ? rule : "");
    free(desc);
    free(rule);
    zrCollectionList* all = zrCollectionListCollections();
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(1, all->count);
    zrCollectionFreeList(all);
}

// A daemon with client stations on a link of their own (stations 1 to 3 at
// 10.99.<n>.2, this side 10.99.<n>.1) and the station file `clients` (none
// when empty).
class ZrcoldStations : public zrcoldtest::Zrcold {
protected:
    explicit ZrcoldStations(std::string clients) : clients_(std::move(clients)) {}
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        for (int i = 1; i <= 3; ++i) {
            stations_.emplace_back(new qztest::Station(i));
            QZTEST_REQUIRE(stations_.back()->ok(), "a client station", stations_.back()->error());
        }
        if (!clients_.empty()) qztest::writeFile("/usr/QZ/conf/zrcold.clients", clients_, 0644);
        zrcoldtest::Zrcold::SetUp();
        ASSERT_GE(zrCollectionOpen(), 0);
        ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
    }

    // What a client on station n achieves, as the child's exit status: 1 no
    // connection, 2 connected but closed without an answer, 3 could not
    // read, 10 + the code of its attempt to add a collection.
    int fromStation(int n) {
        const qztest::Station& st = *stations_[size_t(n - 1)];
        const std::string server = st.localAddress();
        const int port = htons(port_);
        return inChild([&] {
            if (!st.join()) return 90;
            _MsgChannel ch;
            if (!ch.call(server.c_str(), port)) return 1;
            _APiMsg open(ZRCOL_MSG_OPEN);
            open.setParameter(0, dynamicParm);
            if (open.send(&ch) < 0 || replyCode(ch, open) != 0) return 2;
            _APiMsg info(ZRCOL_MSG_GETINFO);
            info.setParameter("routers", dynamicParm);
            if (info.send(&ch) < 0 || replyCode(ch, info) != 0) return 3;
            _APiMsg add(ZRCOL_MSG_ADD);
            add.setParameter("remote", dynamicParm);
            add.setParameter("", dynamicParm);
            add.setParameter("ifcount > 2", dynamicParm);
            add.setParameter(0, dynamicParm);
            int code = add.send(&ch) < 0 ? -1 : replyCode(ch, add);
            return code < 0 ? 4 : 10 + code;
        });
    }

    std::string clients_;
    std::vector<std::unique_ptr<qztest::Station>> stations_;
};

class ZrcoldNoStations : public ZrcoldStations {
protected:
    ZrcoldNoStations() : ZrcoldStations("") {}
};

class ZrcoldListedStations : public ZrcoldStations {
protected:
    ZrcoldListedStations()
        : ZrcoldStations("# stations of the operators\n10.99.1.2 read-only\n10.99.3.2   read-write  # the lab\n"
                         "10.99.2.2 read-mostly\n") {}
};

TEST_F(ZrcoldNoStations, ListensOnLoopbackOnly) {
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(1, fromStation(n)) << "station " << n;
    expectInfo("routers", "the routers", "isRouter = true");
}

TEST_F(ZrcoldListedStations, ServesListedStationsAsListedAndRefusesOthers) {
    struct Case {
        int station;
        int outcome;
    } cases[] = {
        {1, 10 + ZRCOL_QZW_ERROR},  // read-only: reads, cannot add
        {2, 2},                     // not listed: closed at accept
        {3, 10},                    // read-write: adds
    };
    for (const Case& c : cases) EXPECT_EQ(c.outcome, fromStation(c.station)) << "station " << c.station;
    // The line zrcold could not take (station 2's) is named with its line.
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/zrcold.log")
                                     .find("/usr/QZ/conf/zrcold.clients:4: not a station line; skipped"))
        << qztest::readFile("/usr/QZ/log/zrcold.log");
    zrCollectionList* all = zrCollectionListCollections();
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(2, all->count);  // routers, and the read-write station's
    zrCollectionFreeList(all);
}

// The owner of a loopback peer's socket, as the socket table tells it, for
// each way a daemon may listen and a client connect.
TEST(LoopbackPeerUid, IsTheOwnerOfTheClientsSocket) {
    struct Case {
        const char* what;
        int listenFamily;
        const char* clientAddress;
    } cases[] = {
        {"IPv4", AF_INET, "127.0.0.1"},
        {"IPv4 client of an IPv6 socket", AF_INET6, "127.0.0.1"},
        {"IPv6", AF_INET6, "::1"},
        {"dual-stack client of an IPv4 socket", AF_INET, "::ffff:127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int l = socket(c.listenFamily, SOCK_STREAM, 0);
        if (l < 0 && errno == EAFNOSUPPORT) continue;  // a machine without IPv6
        ASSERT_GE(l, 0);
        sockaddr_storage sa{};
        socklen_t len;
        if (c.listenFamily == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&sa);
            in->sin_family = AF_INET;
            in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof *in;
        } else {
            int off = 0;
            setsockopt(l, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&sa);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_any;
            len = sizeof *in6;
        }
        ASSERT_EQ(0, bind(l, reinterpret_cast<sockaddr*>(&sa), len));
        ASSERT_EQ(0, listen(l, 4));
        ASSERT_EQ(0, getsockname(l, reinterpret_cast<sockaddr*>(&sa), &len));
        const uint16_t port = ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);  // same place in both
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        fflush(stdout);
        fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(90);
            bool v6 = std::strchr(c.clientAddress, ':') != nullptr;
            int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
            sockaddr_storage to{};
            if (v6) {
                auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
                in6->sin6_family = AF_INET6;
                in6->sin6_port = htons(port);
                inet_pton(AF_INET6, c.clientAddress, &in6->sin6_addr);
            } else {
                auto* in = reinterpret_cast<sockaddr_in*>(&to);
                in->sin_family = AF_INET;
                in->sin_port = htons(port);
                inet_pton(AF_INET, c.clientAddress, &in->sin_addr);
            }
            bool connected =
                connect(fd, reinterpret_cast<sockaddr*>(&to), v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in)) == 0;
            char b = 0;
            ssize_t r = write(ready[1], connected ? "c" : "x", 1);
            if (!connected) _exit(0);
            r = read(fd, &b, 1);  // held until the test has looked
            (void)r;
            _exit(0);
        }
        close(ready[1]);
        char b = 0;
        ASSERT_EQ(1, read(ready[0], &b, 1));
        close(ready[0]);
        if (b != 'c') {  // no ::1 here
            close(l);
            waitpid(child, nullptr, 0);
            continue;
        }
        int fd = accept(l, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        uid_t uid = 0;
        EXPECT_TRUE(QZloopbackPeerUid(fd, &uid));
        EXPECT_EQ(kNobody, uid);
        EXPECT_FALSE(QZuidIsTrusted(uid));
        close(fd);
        close(l);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// A station file that anyone but root could have written lists nobody.
TEST(ZrcoldStationFile, OnlyARootOwnedFileWritableByRootAloneCounts) {
    const std::string path = "/tmp/stations";
    struct Case {
        const char* what;
        unsigned mode;
        uid_t owner;
        bool link;
        bool listed;
    } cases[] = {
        {"root, 0644", 0644, 0, false, true},
        {"root, 0600", 0600, 0, false, true},
        {"root, group-writable", 0664, 0, false, false},
        {"root, world-writable", 0646, 0, false, false},
        {"owned by nobody", 0644, kNobody, false, false},
        {"a link to a good file", 0644, 0, true, false},
    };
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.3", &peer.sin_addr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path.c_str());
        unlink((path + ".real").c_str());
        const std::string file = c.link ? path + ".real" : path;
        qztest::writeFile(file, "10.1.2.3 read-write\n", c.mode);
        ASSERT_EQ(0, chmod(file.c_str(), c.mode));
        ASSERT_EQ(0, chown(file.c_str(), c.owner, 0));
        if (c.link) {
            ASSERT_EQ(0, symlink(file.c_str(), path.c_str()));
        }
        QZstationList list;
        std::string why;
        EXPECT_EQ(c.listed, list.load(path, true, &why));
        EXPECT_EQ(c.listed, list.find(reinterpret_cast<sockaddr*>(&peer)) != nullptr);
        if (!c.listed) {
            EXPECT_FALSE(why.empty());
        }
    }
}

}  // namespace
