// zrlockd and the engine's lock client, for real: the daemon started from
// /usr/QZ/bin, clients in processes of their own, a second station over TCP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gone_peer.h"
#include "qztest.h"
#include "semtable.h"
#include "station.h"
#include "zrlock.h"
#include "zrotphone.h"
#include "require.h"

namespace {

constexpr unsigned kQzGid = 4343;
constexpr uint16_t kPort = 17670;

pid_t forkDo(const std::function<int()>& f) {
    fflush(nullptr);
    pid_t p = fork();
    if (p == 0) _exit(f());
    return p;
}

int exitOf(pid_t p) {
    int st = qztest::waitExit(p, 60000);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A pipe that carries one byte at a time between the test and a child.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(0, pipe(fd)); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
    void put(char c = 1) { EXPECT_EQ(1, write(fd[1], &c, 1)); }
    bool put1(char c = 1) { return write(fd[1], &c, 1) == 1; }
    // A byte within timeoutMs (0: only one already there).
    bool get(int timeoutMs) {
        pollfd p{fd[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};

// A raw connection to the daemon's socket.
int rawConnect() {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    strcpy(sa.sun_path, ZRLOCK_SOCKET);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A raw connection to the daemon's TCP service on loopback.
int rawConnectTcp() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPort);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool rawSend(int fd, const LockMsg& m) {
    char block[ZRLOCK_MSG_SIZE];
    return zrLockEncode(&m, block) && write(fd, block, sizeof block) == ZRLOCK_MSG_SIZE;
}

// The reply on a raw connection; false at its end or after the time-out.
bool rawReply(int fd, LockMsg* out, int timeoutMs = 20000) {
    char block[ZRLOCK_MSG_SIZE];
    size_t have = 0;
    while (have < sizeof block) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        ssize_t n = read(fd, block + have, sizeof block - have);
        if (n <= 0) return false;
        have += size_t(n);
    }
    if (!zrLockDecode(block, out)) return false;
    freeLockMsgName(&out->name);
    return true;
}

// Opens the names on a raw connection, a batch of requests at a time: their
// numbers (0 where refused), or fewer when the line failed.
std::vector<int> rawOpenAll(int fd, const std::vector<std::string>& names) {
    std::vector<int> ids;
    const size_t kBatch = 256;
    for (size_t at = 0; at < names.size(); at += kBatch) {
        const size_t end = std::min(names.size(), at + kBatch);
        for (size_t i = at; i < end; ++i)
            if (!rawSend(fd, LockMsg{const_cast<char*>(names[i].c_str()), ZRLOCK_OPEN, 0, 0})) return ids;
        for (size_t i = at; i < end; ++i) {
            LockMsg r{};
            if (!rawReply(fd, &r) || r.command != ZRLOCK_OPEN) return ids;
            ids.push_back(r.id);
        }
    }
    return ids;
}

// A command that the daemon answers with a number, on a raw connection
// (after everything sent on it before); -1 when the line failed.
int rawCommand(int fd, int command) {
    LockMsg r{};
    if (!rawSend(fd, LockMsg{nullptr, command, 0, 0}) || !rawReply(fd, &r)) return -1;
    return r.id;
}

bool rawCloseAll(int fd, const std::vector<int>& ids) {
    for (int id : ids)
        if (!rawSend(fd, LockMsg{nullptr, ZRLOCK_CLOSE, 0, id})) return false;
    return true;
}

// Becomes a user of its own uid whose only group besides is qz.
bool becomeMemberOfQz(uid_t uid) {
    const gid_t groups[] = {kQzGid};
    return setgroups(1, groups) == 0 && setresgid(uid, uid, uid) == 0 && setresuid(uid, uid, uid) == 0;
}

bool readWhole(int fd, void* to, size_t n, int timeoutMs) {
    char* p = static_cast<char*>(to);
    while (n > 0) {
        pollfd w{fd, POLLIN, 0};
        if (poll(&w, 1, timeoutMs) <= 0) return false;
        ssize_t got = read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return false;
    char c;
    return read(fd, &c, 1) == 0;
}

// Lock requests waiting in the daemon's lines (command 11).
int waitingRequests() {
    _phone phone;
    _phoneline* line = nullptr;
    int n = zrSemaphoreCommand(nullptr, &phone, &line);
    delete line;
    return n;
}

class Zrlockd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrlockd " + std::to_string(kPort) + "/tcp\n"));
        unsetenv("ZRSERVER");
    }
    void TearDown() override { stop(); }
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(ZRLOCK_SOCKET, 20000)) << log();
    }
    void stop() {
        if (pid_ <= 0) return;
        int st = qztest::stopProgram(pid_);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "zrlockd ended with status " << st << "\n" << log();
        pid_ = -1;
    }
    std::string log() { return qztest::readFile("/usr/QZ/log/zrlockd.log"); }

    // A child that opens and locks the semaphore, says so on granted, then
    // waits for release before unlocking.
    pid_t holder(const std::string& name, Pipe& granted, Pipe& release, const std::function<bool()>& prepare = {}) {
        return forkDo([&, name] {
            if (prepare && !prepare()) return 10;
            _phone phone;
            _phoneline* line = nullptr;
            int id = zrOpenSemaphore(name.c_str(), &phone, &line);
            if (id == 0 || line == nullptr) return 11;
            if (zrLockSemaphore(id, line) != 1) return 12;
            if (!granted.put1()) return 13;
            if (!release.get(60000)) return 14;
            if (zrUnlockSemaphore(id, line) != 1) return 15;
            zrCloseSemaphore(id, line);
            delete line;
            return 0;
        });
    }

    pid_t pid_ = -1;
};

TEST_F(Zrlockd, SocketIsForGroupQz) {
    start();
    struct stat st;
    // The group is given right after the socket starts listening.
    ASSERT_TRUE(qztest::eventually([&] { return lstat(ZRLOCK_SOCKET, &st) == 0 && st.st_gid == kQzGid; }, 20000));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(0660u, st.st_mode & 0777);
    EXPECT_EQ(kQzGid, st.st_gid) << log();
}

TEST_F(Zrlockd, LocalClientsAreRootOrGroupQz) {
    start();
    ASSERT_TRUE(qztest::eventually(
        [] {
            struct stat st;
            return lstat(ZRLOCK_SOCKET, &st) == 0 && st.st_gid == kQzGid;
        },
        20000));
    auto openAs = [](std::vector<gid_t> groups) {
        return qztest::inChild([groups] {
            const uid_t nobody = 65534;
            if (setgroups(groups.size(), groups.data()) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0)
                return 10;
            _phone phone;
            _phoneline* line = nullptr;
            int id = zrOpenSemaphore("map", &phone, &line);
            delete line;
            return id != 0 ? 1 : 0;
        });
    };
    EXPECT_EQ(1, openAs({kQzGid}));
    EXPECT_EQ(0, openAs({}));
}

TEST_F(Zrlockd, SecondLockerWaitsUntilTheFirstUnlocks) {
    start();
    Pipe aGranted, aRelease, bGranted, bRelease;
    pid_t a = holder("map:default", aGranted, aRelease);
    ASSERT_TRUE(aGranted.get(20000));
    pid_t b = holder("map:default", bGranted, bRelease);
    ASSERT_TRUE(qztest::eventually([] { return waitingRequests() == 1; }, 20000));
    EXPECT_FALSE(bGranted.get(0)) << "granted while the first still held it";
    aRelease.put();
    EXPECT_TRUE(bGranted.get(20000));
    EXPECT_EQ(0, exitOf(a));
    bRelease.put();
    EXPECT_EQ(0, exitOf(b));
    EXPECT_EQ(0, waitingRequests());
}

TEST_F(Zrlockd, HolderKilledReleasesTheLock) {
    start();
    Pipe aGranted, aRelease, bGranted, bRelease, cGranted, cRelease;
    pid_t a = holder("topo", aGranted, aRelease);
    ASSERT_TRUE(aGranted.get(20000));
    pid_t b = holder("topo", bGranted, bRelease);
    ASSERT_TRUE(qztest::eventually([] { return waitingRequests() == 1; }, 20000));
    pid_t c = holder("topo", cGranted, cRelease);
    ASSERT_TRUE(qztest::eventually([] { return waitingRequests() == 2; }, 20000));
    kill(a, SIGKILL);
    qztest::waitExit(a, 20000);
    // First come, first served: b before c.
    EXPECT_TRUE(bGranted.get(20000));
    EXPECT_FALSE(cGranted.get(0));
    kill(b, SIGKILL);
    qztest::waitExit(b, 20000);
    EXPECT_TRUE(cGranted.get(20000));
    cRelease.put();
    EXPECT_EQ(0, exitOf(c));
}

TEST_F(Zrlockd, SecondStationLocksOverTcp) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station station(5);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    qztest::writeFile("/usr/QZ/conf/zrlockd.clients", "# the client station\n" + station.address() + "\n", 0644);
    start();
    ASSERT_TRUE(qztest::waitForTcpAddress(station.localAddress(), kPort, 20000)) << log();
    std::string server = station.localAddress();

    Pipe sGranted, sRelease, lGranted, lRelease;
    pid_t remote = holder("map:default", sGranted, sRelease, [&] {
        if (!station.join()) return false;
        return setenv("ZRSERVER", server.c_str(), 1) == 0;
    });
    ASSERT_TRUE(sGranted.get(20000)) << log();
    pid_t local = holder("map:default", lGranted, lRelease);
    ASSERT_TRUE(qztest::eventually([] { return waitingRequests() == 1; }, 20000));
    EXPECT_FALSE(lGranted.get(0));
    sRelease.put();
    EXPECT_TRUE(lGranted.get(20000));
    EXPECT_EQ(0, exitOf(remote));
    lRelease.put();
    EXPECT_EQ(0, exitOf(local));
}

TEST_F(Zrlockd, UnlistedStationIsRefused) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station station(6);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    qztest::writeFile("/usr/QZ/conf/zrlockd.clients", "10.99.6.9\n", 0644);
    start();
    std::string server = station.localAddress();
    int st = qztest::inChild([&] {
        if (!station.join()) return 10;
        setenv("ZRSERVER", server.c_str(), 1);
        _phone phone;
        _phoneline* line = nullptr;
        int id = zrOpenSemaphore("map", &phone, &line);
        delete line;
        return id == 0 ? 0 : 11;
    });
    EXPECT_EQ(0, st);
}

TEST_F(Zrlockd, NamesOpenedAndReleasedLeaveTheTableUsable) {
    start();
    int fd = rawConnect();
    ASSERT_GE(fd, 0);
    // More names than the table holds, each released before the next batch.
    const int kNames = 70000, kBatch = 1000;
    for (int at = 0; at < kNames; at += kBatch) {
        std::vector<std::string> names;
        for (int i = at; i < at + kBatch; ++i) names.push_back("name-" + std::to_string(i));
        std::vector<int> ids = rawOpenAll(fd, names);
        ASSERT_EQ(size_t(kBatch), ids.size()) << log();
        ASSERT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
        ASSERT_EQ(0u, std::count(ids.begin(), ids.end(), 0)) << "refused after " << at << " names\n" << log();
        ASSERT_TRUE(rawCloseAll(fd, ids));
    }
    EXPECT_EQ(0, rawCommand(fd, ZRLOCK_COMMAND_ON));
    close(fd);
    // The table still serves the client as at the start.
    _phone phone;
    _phoneline* line = nullptr;
    int id = zrOpenSemaphore("map:default", &phone, &line);
    EXPECT_NE(0, id);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(1, zrLockSemaphore(id, line));
    EXPECT_EQ(1, zrUnlockSemaphore(id, line));
    delete line;
}

TEST_F(Zrlockd, AFullTableRefusesNewNamesAndReusesNoLiveNumber) {
    start();
    // Users of their own, each with its whole share of names open.
    const int kPeers = SemTable::kMaxSemaphores / SemTable::kMaxPerPeer;
    const size_t kShare = SemTable::kMaxPerPeer;
    struct Peer {
        Pipe numbers, release;
        pid_t pid = -1;
        std::vector<int> ids;
    };
    std::vector<Peer> peers(kPeers);
    for (int k = 0; k < kPeers; ++k) {
        Peer& p = peers[size_t(k)];
        p.pid = forkDo([&p, k] {
            const size_t kShare = SemTable::kMaxPerPeer;
            if (!becomeMemberOfQz(uid_t(31000 + k))) return 10;
            int fd = rawConnect();
            if (fd < 0) return 11;
            std::vector<std::string> names;
            for (size_t i = 0; i < kShare; ++i) names.push_back("peer" + std::to_string(k) + "-" + std::to_string(i));
            std::vector<int> ids = rawOpenAll(fd, names);
            if (ids.size() != kShare) return 12;
            // Over its share: refused, whatever the table still holds.
            std::vector<int> over = rawOpenAll(fd, {"peer" + std::to_string(k) + "-over"});
            if (over.size() != 1 || over[0] != 0) return 13;
            if (write(p.numbers.fd[1], ids.data(), ids.size() * sizeof(int)) != ssize_t(ids.size() * sizeof(int)))
                return 14;
            if (!p.release.get(120000)) return 15;
            close(fd);
            return 0;
        });
    }
    std::set<int> live;
    for (Peer& p : peers) {
        p.ids.resize(kShare);
        ASSERT_TRUE(readWhole(p.numbers.fd[0], p.ids.data(), kShare * sizeof(int), 60000)) << log();
        for (int id : p.ids) {
            ASSERT_NE(0, id);
            ASSERT_TRUE(live.insert(id).second) << "number " << id << " handed out twice";
        }
    }
    int fd = rawConnect();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(SemTable::kMaxSemaphores, rawCommand(fd, ZRLOCK_COMMAND_ON));
    // Full: a new name is refused, with a word in the log; a name in use is
    // still had.
    EXPECT_EQ(std::vector<int>{0}, rawOpenAll(fd, {"one more"}));
    EXPECT_TRUE(qztest::eventually([&] { return log().find("table of names is full") != std::string::npos; }, 20000))
        << log();
    EXPECT_EQ(std::vector<int>{peers[1].ids[7]}, rawOpenAll(fd, {"peer1-7"}));

    // The first user goes: its names go with it, and the new name gets a
    // number that no live name has.
    kill(peers[0].pid, SIGKILL);
    qztest::waitExit(peers[0].pid, 20000);
    for (int id : peers[0].ids) live.erase(id);
    ASSERT_TRUE(qztest::eventually(
        [&] { return rawCommand(fd, ZRLOCK_COMMAND_ON) == SemTable::kMaxSemaphores - int(kShare); }, 20000));
    std::vector<int> got = rawOpenAll(fd, {"one more"});
    ASSERT_EQ(1u, got.size());
    EXPECT_NE(0, got[0]);
    EXPECT_EQ(0u, live.count(got[0])) << got[0];
    close(fd);
    for (size_t k = 1; k < peers.size(); ++k) {
        peers[k].release.put();
        EXPECT_EQ(0, exitOf(peers[k].pid)) << "peer " << k;
    }
}

// Over TCP from this station a user is the owner of its socket, not the
// address every local user shares.
TEST_F(Zrlockd, LocalUsersOverTcpHaveSharesOfTheirOwn) {
    // Over TCP the daemon knows a peer only by its uid, so the two users are
    // of group qz by the password file, as operators' accounts are.
    ASSERT_TRUE(qztest::overlayFile("/etc/passwd", qztest::readFile("/etc/passwd") +
                                                       "lockop1:x:32001:" + std::to_string(kQzGid) + "::/:/bin/false\n"
                                                       "lockop2:x:32002:" + std::to_string(kQzGid) + "::/:/bin/false\n"));
    start();
    ASSERT_TRUE(qztest::waitForTcpPort(kPort, 20000)) << log();
    Pipe full, release;
    pid_t first = forkDo([&] {
        if (!becomeMemberOfQz(32001)) return 10;
        int fd = rawConnectTcp();
        if (fd < 0) return 11;
        std::vector<std::string> names;
        for (int i = 0; i < SemTable::kMaxPerPeer + 1; ++i) names.push_back("first-" + std::to_string(i));
        std::vector<int> ids = rawOpenAll(fd, names);
        if (ids.size() != names.size() || std::count(ids.begin(), ids.end(), 0) != 1 || ids.back() != 0) return 12;
        if (!full.put1() || !release.get(60000)) return 13;
        close(fd);
        return 0;
    });
    ASSERT_TRUE(full.get(60000)) << log();
    EXPECT_EQ(0, qztest::inChild([] {
        if (!becomeMemberOfQz(32002)) return 10;
        int fd = rawConnectTcp();
        if (fd < 0) return 11;
        std::vector<int> ids = rawOpenAll(fd, {"second"});
        return ids.size() == 1 && ids[0] != 0 ? 0 : 12;
    })) << log();
    release.put();
    EXPECT_EQ(0, exitOf(first));
}

// nobody opens a name over loopback TCP and closes before zrlockd has
// accepted: its socket is then an orphan the kernel tells as root's, yet the
// connection is refused at accept as any peer's whose user cannot be told,
// and nothing it sent is read.
TEST_F(Zrlockd, APeerGoneBeforeItsAcceptIsRefused) {
    start();
    // Listening, told without connecting: a probe gone by its accept would
    // be a gone peer itself.
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::listeningAddresses(kPort).empty(); }, 20000)) << log();
    // A command zrlockd does not know, then an open: served, the first
    // would be logged (and close the connection).
    char block[2 * ZRLOCK_MSG_SIZE];
    LockMsg unknown{const_cast<char*>("gone-name"), 77, 0, 0};
    LockMsg open{const_cast<char*>("gone-name"), ZRLOCK_OPEN, 0, 0};
    ASSERT_TRUE(zrLockEncode(&unknown, block));
    ASSERT_TRUE(zrLockEncode(&open, block + ZRLOCK_MSG_SIZE));
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, kPort, std::string(block, sizeof block), {}, "127.0.0.7"));
    // Root's connection comes after it: answered, the other has been decided.
    int fd = rawConnectTcp();
    ASSERT_GE(fd, 0);
    std::vector<int> ids = rawOpenAll(fd, {"after"});
    close(fd);
    ASSERT_EQ(1u, ids.size()) << log();
    const std::regex refused("127\\.0\\.0\\.7 port [0-9]+: a local peer whose user cannot be told; refused");
    EXPECT_TRUE(std::regex_search(log(), refused)) << log();
    EXPECT_EQ(std::string::npos, log().find("unknown command 77")) << log();
}

TEST_F(Zrlockd, PlantedLinksAtItsFilesAreRefusedAndTheirTargetsKept) {
    struct Case {
        const char* path;
        const char* target;  // what the target holds: followed, it would count
    };
    // A client file that, followed, would list a station (and open the TCP
    // service to every address); a log and a pid file that would be written.
    const Case cases[] = {{"/usr/QZ/conf/zrlockd.clients", "10.77.0.1\n"},
                          {"/usr/QZ/pids/zrlockd.pid", "kept\n"},
                          {"/usr/QZ/log/zrlockd.log", "kept\n"}};
    const std::string target = "/tmp/planted-target";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        qztest::writeFile(target, c.target, 0644);
        unlink(c.path);
        ASSERT_EQ(0, symlink(target.c_str(), c.path));
        start();
        // It serves all the same.
        _phone phone;
        _phoneline* line = nullptr;
        int id = zrOpenSemaphore("map", &phone, &line);
        EXPECT_NE(0, id) << log();
        delete line;
        EXPECT_EQ(std::set<std::string>{"0100007F"}, qztest::listeningAddresses(kPort));
        stop();
        EXPECT_EQ(c.target, qztest::readFile(target));
        struct stat st;
        ASSERT_EQ(0, lstat(c.path, &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        unlink(c.path);
    }
}

TEST_F(Zrlockd, NameLengthLimit) {
    start();
    _phone phone;
    _phoneline* line = nullptr;
    int id = zrOpenSemaphore(std::string(252, 'n').c_str(), &phone, &line);
    EXPECT_NE(0, id);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(1, zrLockSemaphore(id, line));
    EXPECT_EQ(1, zrUnlockSemaphore(id, line));

    _phone phone2;
    _phoneline* longer = reinterpret_cast<_phoneline*>(1);
    EXPECT_EQ(0, zrOpenSemaphore(std::string(253, 'n').c_str(), &phone2, &longer));
    EXPECT_EQ(nullptr, longer);
    // Nothing new reached the daemon: the one name open is the first line's.
    _phoneline* cmd = nullptr;
    EXPECT_EQ(1, zrSemaphoreCommand(&phone2, &phone2, &cmd));
    delete cmd;
    delete line;

    // The encoder's own limit: 253 characters do not fit a block.
    LockMsg m{const_cast<char*>(std::string(253, 'x').c_str()), 0, 0, 0};
    std::string keep(253, 'x');
    m.name = &keep[0];
    char block[ZRLOCK_MSG_SIZE];
    EXPECT_EQ(0, zrLockEncode(&m, block));
    keep.resize(252);
    m.name = &keep[0];
    EXPECT_EQ(1, zrLockEncode(&m, block));
}

TEST_F(Zrlockd, MalformedMessagesCloseOnlyTheirConnection) {
    start();
    // A holder on a connection of its own, and a waiter behind it.
    int holderFd = rawConnect();
    ASSERT_GE(holderFd, 0);
    ASSERT_TRUE(rawSend(holderFd, LockMsg{const_cast<char*>("s"), ZRLOCK_OPEN, 0, 0}));
    LockMsg r{};
    ASSERT_TRUE(rawReply(holderFd, &r));
    int id = r.id;
    ASSERT_NE(0, id);
    ASSERT_TRUE(rawSend(holderFd, LockMsg{nullptr, ZRLOCK_LOCK, 0, id}));
    ASSERT_TRUE(rawReply(holderFd, &r));
    ASSERT_EQ(ZRLOCK_GRANTED, r.command);

    struct Bad {
        const char* what;
        std::string bytes;
    };
    std::string tooLong(ZRLOCK_MSG_SIZE, '\0');
    tooLong[2] = 1;  // name length 256
    std::string huge(ZRLOCK_MSG_SIZE, '\xff');
    std::string unknown(ZRLOCK_MSG_SIZE, '\0');
    unknown[7] = 99;  // command 99
    for (const Bad& bad : {Bad{"name over 255", tooLong}, Bad{"all ones", huge}, Bad{"unknown command", unknown}}) {
        int fd = rawConnect();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ZRLOCK_MSG_SIZE, write(fd, bad.bytes.data(), bad.bytes.size())) << bad.what;
        EXPECT_TRUE(closedByPeer(fd)) << bad.what;
        close(fd);
    }
    // The holder still holds, and its connection still works.
    EXPECT_EQ(0, waitingRequests());
    ASSERT_TRUE(rawSend(holderFd, LockMsg{nullptr, ZRLOCK_LOCK, 0, id}));
    ASSERT_TRUE(rawReply(holderFd, &r));
    EXPECT_EQ(ZRLOCK_GRANTED, r.command);

    // A holder that sends garbage loses its connection and so its lock.
    Pipe granted, release;
    pid_t waiter = holder("s", granted, release);
    ASSERT_TRUE(qztest::eventually([] { return waitingRequests() == 1; }, 20000));
    ASSERT_EQ(ZRLOCK_MSG_SIZE, write(holderFd, huge.data(), huge.size()));
    EXPECT_TRUE(closedByPeer(holderFd));
    close(holderFd);
    EXPECT_TRUE(granted.get(20000));
    release.put();
    EXPECT_EQ(0, exitOf(waiter));
}

TEST_F(Zrlockd, LockOfAnUnknownSemaphoreIsNotGranted) {
    start();
    _phone phone;
    _phoneline* line = nullptr;
    int id = zrOpenSemaphore("known", &phone, &line);
    ASSERT_NE(0, id);
    EXPECT_EQ(0, zrLockSemaphore(id + 100, line));
    // A number is no key: a line that has not opened the name is not granted it.
    int other = rawConnect();
    ASSERT_GE(other, 0);
    LockMsg r{};
    ASSERT_TRUE(rawSend(other, LockMsg{nullptr, ZRLOCK_LOCK, 0, id}));
    ASSERT_TRUE(rawReply(other, &r));
    EXPECT_NE(ZRLOCK_GRANTED, r.command);
    EXPECT_EQ(1, zrLockSemaphore(id, line));
    EXPECT_EQ(1, rawCommand(other, ZRLOCK_COMMAND_ON));
    // The name goes with its last user.
    delete line;
    EXPECT_TRUE(qztest::eventually([&] { return rawCommand(other, ZRLOCK_COMMAND_ON) == 0; }, 20000));
    close(other);
}

TEST_F(Zrlockd, NoDaemonOrNoServiceFailsWithoutALine) {
    _phone phone;
    _phoneline* line = reinterpret_cast<_phoneline*>(1);
    EXPECT_EQ(0, zrOpenSemaphore("map", &phone, &line));
    EXPECT_EQ(nullptr, line);
    // Another server whose service is unknown here.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "other 1/tcp\n"));
    setenv("ZRSERVER", "127.0.0.1", 1);
    line = reinterpret_cast<_phoneline*>(1);
    EXPECT_EQ(0, zrOpenSemaphore("map", &phone, &line));
    EXPECT_EQ(nullptr, line);
    EXPECT_EQ(0, zrLockSemaphore(1, nullptr));
    EXPECT_EQ(0, zrUnlockSemaphore(1, nullptr));
}

TEST_F(Zrlockd, UnlockAndCloseDoNotWaitForAnAnswer) {
    // A listener that takes the connection and never answers.
    _phone server;
    ASSERT_GE(server.advertise(ZRLOCK_SOCKET, 5), 0);
    _phone client;
    _phoneline* line = client.call(ZRLOCK_SOCKET);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(1, zrUnlockSemaphore(3, line));
    zrCloseSemaphore(3, line);
    _phoneline* peer = server.answer();
    ASSERT_NE(nullptr, peer);
    char block[ZRLOCK_MSG_SIZE];
    ASSERT_GT(peer->receive(ZRLOCK_MSG_SIZE, block), 0);
    LockMsg m{};
    ASSERT_TRUE(zrLockDecode(block, &m));
    EXPECT_EQ(ZRLOCK_UNLOCK, m.command);
    EXPECT_EQ(3, m.id);
    EXPECT_EQ(line->id(), m.sock);
    EXPECT_STREQ("", m.name);
    freeLockMsgName(&m.name);
    ASSERT_GT(peer->receive(ZRLOCK_MSG_SIZE, block), 0);
    ASSERT_TRUE(zrLockDecode(block, &m));
    EXPECT_EQ(ZRLOCK_CLOSE, m.command);
    freeLockMsgName(&m.name);
    delete peer;
    delete line;
}

TEST(LockMsgWire, LayoutOfABlock) {
    LockMsg m{const_cast<char*>("abcde"), ZRLOCK_LOCK, 7, 0x01020304};
    char block[ZRLOCK_MSG_SIZE];
    ASSERT_EQ(1, zrLockEncode(&m, block));
    const unsigned char want[] = {0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e', 0, 0, 0,
                                  0, 0, 0, 2, 0,   0,   0,   7,   1,   2, 3, 4};
    EXPECT_EQ(0, memcmp(want, block, sizeof want));
    for (size_t i = sizeof want; i < sizeof block; ++i) ASSERT_EQ(0, block[i]) << i;
    LockMsg back{};
    ASSERT_EQ(1, zrLockDecode(block, &back));
    EXPECT_STREQ("abcde", back.name);
    EXPECT_EQ(7, back.sock);
    freeLockMsgName(&back.name);
    EXPECT_EQ(nullptr, back.name);
}

}  // namespace
