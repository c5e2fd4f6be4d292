// The manager's sessions on the daemon skeleton, for real: a daemon of the
// dispatcher (forked from the test, its handlers echoing updates as
// notifications) and applications over its local socket, through the
// client library and through raw lines where the test must say what a
// client library would not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtmdispatcher.h"
#include "gtmdn.h"
#include "echodispatcher.h"
#include "forkdaemon.h"
#include "sessionentries.h"
#include "qztest.h"
#include "zrotpackets.h"
#include "zrotsession.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";

using gtmtest::subscription;
using gtmtest::vertex;

// A raw line of the protocol.
struct RawLine {
    int fd = -1;
    ~RawLine() {
        if (fd >= 0) close(fd);
    }
    bool connect(int rcvbuf = 0) {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, kSocket, sizeof a.sun_path - 1);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void word(uint32_t kind, uint32_t id) {
        uint32_t w = htonl((kind << 28) | id);
        ASSERT_EQ(4, write(fd, &w, 4));
    }
    // The reply word, or -1 when the line ended first.
    long readWord() {
        uint32_t w;
        return readExactly(&w, 4) ? static_cast<long>(ntohl(w)) : -1;
    }
    bool readExactly(void* p, size_t n) {
        size_t got = 0;
        while (got < n) {
            pollfd pf = {fd, POLLIN, 0};
            if (poll(&pf, 1, 20000) <= 0) return false;
            ssize_t r = read(fd, static_cast<char*>(p) + got, n - got);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
    bool send(Entry& e) {
        std::vector<char> packets;
        Entry* one = &e;
        if (!gtmPackEntries(&one, 1, gtmNoCommand, packets)) return false;
        return write(fd, packets.data(), packets.size()) == static_cast<ssize_t>(packets.size());
    }
    // Whether the daemon closed the line (end of stream after what was
    // sent), draining what comes before.
    bool ended() {
        char buf[4096];
        for (;;) {
            pollfd pf = {fd, POLLIN, 0};
            if (poll(&pf, 1, 20000) <= 0) return false;
            ssize_t r = read(fd, buf, sizeof buf);
            if (r <= 0) return true;
        }
    }
};

// An application opened by hand: its id, both lines.
struct RawAppl {
    RawLine get, notif;
    long id = -1;
    bool open(uint32_t askedId, int rcvbuf = 0) {
        if (!get.connect(rcvbuf)) return false;
        get.word(PDU_OPEN_GET, askedId);
        long w = get.readWord();
        if (w < 0 || ((w >> 28) & 7) != PDU_OPEN_GET_REPLY) return false;
        id = w & 0xFFFFF;
        if (!notif.connect(rcvbuf)) return false;
        notif.word(PDU_OPEN_NOTIF, static_cast<uint32_t>(id));
        long n = notif.readWord();
        return n == static_cast<long>((PDU_OPEN_NOTIF_REPLY << 28) | static_cast<uint32_t>(id));
    }
};

class Dispatcher : public ::testing::Test {
protected:
    void TearDown() override {
        if (pid_ > 0) {
            int st = qztest::stopProgram(pid_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << qztest::readFile("/usr/QZ/log/gtmsrv.log");
        }
    }
    void start(unsigned bufferLen = 1000) {
        pid_ = gtmtest::forkDaemon("gtmsrv", [bufferLen](std::shared_ptr<void>&) {
            _trapBufferLen = bufferLen;
            gtmtest::EchoDispatcher* disp = new gtmtest::EchoDispatcher;
            disp->partnerDeadlineMs = 2000;
            return disp;
        });
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/gtmsrv.log");
    }
    std::unique_ptr<TopoMgrSessionAppl> session(applTypeType type = noDataStorageAppl) {
        std::unique_ptr<TopoMgrSessionAppl> s(new TopoMgrSessionAppl(type, nullptr, -1, nullptr));
        EXPECT_EQ(0, GtmGetError());
        return s;
    }
    // A query's round trip: what the session sent before it was handled.
    void sync(TopoMgrSessionAppl& s) {
        TopoTables t(&s);
        EntryLst result;
        Entry q = vertex("", gtmGet);
        ASSERT_EQ(0, t.queryEntry(q, result, gtmQueryTable));
    }
    // The names of the notifications a session has received, waiting for n.
    std::vector<std::string> notifications(TopoMgrSessionAppl& s, size_t n) {
        std::vector<std::string> names;
        qztest::eventually([&] {
            EntryLst* got = nullptr;
            if (s.recvNotif(got) == 0 && got != nullptr) {
                got->reset();
                for (Entry* e; (e = (*got)++) != nullptr;) {
                    OctetString* v = e->getRow().vertexEntry.vertexName;
                    names.push_back(v != nullptr ? std::string(v->getStrPtr(), v->getLen()) : "");
                }
            }
            delete got;
            return names.size() >= n;
        }, 20000);
        return names;
    }
    pid_t pid_ = -1;
};

TEST_F(Dispatcher, OrdinaryApplicationsGetIdsInTurnAndSpecialOnesShareOne) {
    start();
    auto a = session();
    auto b = session();
    auto special = session(specialAppl);
    EXPECT_EQ(36u, a->getApplId());
    EXPECT_EQ(37u, b->getApplId());
    EXPECT_EQ(1u, special->getApplId());
    auto special2 = session(specialAppl);
    EXPECT_EQ(1u, special2->getApplId());
}

// The first words a line may not carry: each closes that line alone, and
// a session opened after them works.
TEST_F(Dispatcher, ABadFirstWordClosesItsLineAlone) {
    start();
    auto live = session();
    Entry sub = subscription();
    ASSERT_EQ(0, live->setNotif(sub));
    sync(*live);
    struct Case {
        const char* what;
        uint32_t kind, id;
    } cases[] = {
        {"a get line asking for an id of its own", PDU_OPEN_GET, 40},
        {"a notification line with id 0", PDU_OPEN_NOTIF, 0},
        {"a notification line no get line waits for", PDU_OPEN_NOTIF, 77},
        {"a kind the protocol lacks", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawLine l;
        ASSERT_TRUE(l.connect());
        l.word(c.kind, c.id);
        EXPECT_TRUE(l.ended());
    }
    {
        // Closed before its first word was whole.
        RawLine l;
        ASSERT_TRUE(l.connect());
        ASSERT_EQ(2, write(l.fd, "\x10\x00", 2));
    }
    RawAppl fresh;
    ASSERT_TRUE(fresh.open(0));
    EXPECT_EQ(37, fresh.id) << "the refused lines took no id";
    Entry e = vertex("after", gtmCreate);
    ASSERT_TRUE(fresh.notif.send(e));
    EXPECT_EQ((std::vector<std::string>{"after"}), notifications(*live, 1));
}

// A get line is paired only with a notification line of its own peer:
// a second process asking for the special id with its get line opened
// later takes its own, not the first waiting one.
TEST_F(Dispatcher, TwoSpecialApplicationsStartingTogetherGetTheirOwnLines) {
    start();
    RawLine mine;
    ASSERT_TRUE(mine.connect());
    mine.word(PDU_OPEN_GET, 1);
    ASSERT_EQ(static_cast<long>((PDU_OPEN_GET_REPLY << 28) | 1u), mine.readWord());
    int toChild[2], fromChild[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(fromChild));
    pid_t child = fork();
    if (child == 0) {
        RawAppl other;
        char ok = other.open(1) ? 'y' : 'n';
        (void)!write(fromChild[1], &ok, 1);
        char done;
        (void)!read(toChild[0], &done, 1);
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(1, read(fromChild[0], &ok, 1));
    EXPECT_EQ('y', ok);
    RawLine notif;
    ASSERT_TRUE(notif.connect());
    notif.word(PDU_OPEN_NOTIF, 1);
    EXPECT_EQ(static_cast<long>((PDU_OPEN_NOTIF_REPLY << 28) | 1u), notif.readWord())
        << "the other process took this one's get line";
    (void)!write(toChild[1], "x", 1);
    int st;
    waitpid(child, &st, 0);
    // The pair answers on its own get line.
    Entry q = vertex("", gtmGet);
    ASSERT_TRUE(notif.send(q));
    char packet[PDU_PACKET_SIZE];
    EXPECT_TRUE(mine.readExactly(packet, sizeof packet));
}

TEST_F(Dispatcher, AnApplicationThatClosedItsGetLineStillGetsNotifications) {
    start();
    RawAppl half;
    ASSERT_TRUE(half.open(0));
    Entry sub = subscription();
    ASSERT_TRUE(half.notif.send(sub));
    Entry q = vertex("", gtmGet);
    ASSERT_TRUE(half.notif.send(q));
    char answer[PDU_PACKET_SIZE];
    ASSERT_TRUE(half.get.readExactly(answer, sizeof answer));
    close(half.get.fd);
    half.get.fd = -1;
    auto sender = session();
    Entry e = vertex("heard", gtmCreate);
    ASSERT_EQ(0, sender->send7603Trap(e));
    char packet[PDU_PACKET_SIZE];
    EXPECT_TRUE(half.notif.readExactly(packet, sizeof packet));
}

TEST_F(Dispatcher, AGetLineWhosePartnerNeverComesIsClosed) {
    start();
    RawLine l;
    ASSERT_TRUE(l.connect());
    l.word(PDU_OPEN_GET, 0);
    ASSERT_GT(l.readWord(), 0);
    EXPECT_TRUE(l.ended());
}

TEST_F(Dispatcher, BytesThatAreNotPacketsEndOneSessionOnly) {
    start();
    auto watcher = session();
    Entry sub = subscription();
    ASSERT_EQ(0, watcher->setNotif(sub));
    sync(*watcher);
    RawAppl bad;
    ASSERT_TRUE(bad.open(0));
    std::string garbage(PDU_PACKET_SIZE, '\x5a');
    garbage[0] = 0;  // no opening word's kind
    ASSERT_EQ(static_cast<ssize_t>(garbage.size()), write(bad.notif.fd, garbage.data(), garbage.size()));
    EXPECT_TRUE(bad.notif.ended());
    auto sender = session();
    Entry e = vertex("still", gtmCreate);
    ASSERT_EQ(0, sender->send7603Trap(e));
    EXPECT_EQ((std::vector<std::string>{"still"}), notifications(*watcher, 1));
}

// Only the kinds subscribed to arrive, and a query is answered to its
// asker.
TEST_F(Dispatcher, NotificationsFollowEachSessionsSubscription) {
    start();
    auto creations = session();
    auto deletions = session();
    auto none = session();
    Entry c = subscription(0x1);  // new vertices only
    ASSERT_EQ(0, creations->setNotif(c));
    Entry d = subscription(0x2);
    ASSERT_EQ(0, deletions->setNotif(d));
    sync(*creations);
    sync(*deletions);
    auto sender = session();
    for (auto n : {gtmCreate, gtmDelete, gtmAVC}) {
        Entry e = vertex(std::to_string(n), n);
        ASSERT_EQ(0, sender->send7603Trap(e));
    }
    sync(*sender);
    // A marker both want, sent last: when it arrived, all before it did.
    Entry both = subscription(0x3);
    ASSERT_EQ(0, creations->setNotif(both));
    sync(*creations);
    Entry last = vertex("last", gtmDelete);
    ASSERT_EQ(0, sender->send7603Trap(last));
    EXPECT_EQ((std::vector<std::string>{"1", "last"}), notifications(*creations, 2));
    EXPECT_EQ((std::vector<std::string>{"2", "last"}), notifications(*deletions, 2));
    EntryLst* got = nullptr;
    EXPECT_EQ(0, none->recvNotif(got));
    EXPECT_EQ(0, got != nullptr ? got->length() : 0);
    delete got;

    TopoTables t(none.get());
    EntryLst result;
    Entry q = vertex("", gtmGet);
    ASSERT_EQ(0, t.queryEntry(q, result, gtmQueryTable));
    ASSERT_EQ(1, result.length());
    result.reset();
    OctetString* name = result()->getRow().vertexEntry.vertexName;
    EXPECT_EQ("appl " + std::to_string(none->getApplId()), std::string(name->getStrPtr(), name->getLen()));
}

// An ordinary application that does not read is told and dropped once the
// notifications waiting for ordinary applications reach the cap; a special
// one is not.
TEST_F(Dispatcher, AnOrdinaryApplicationPastTheBufferIsToldAndEnded) {
    start(5);
    RawAppl slow, special;
    ASSERT_TRUE(slow.open(0, 2048));
    ASSERT_TRUE(special.open(1, 2048));
    Entry sub = subscription();
    ASSERT_TRUE(slow.notif.send(sub));
    ASSERT_TRUE(special.notif.send(sub));
    // The subscriptions are handled before the sender's first update.
    Entry q0 = vertex("", gtmGet);
    char answer0[PDU_PACKET_SIZE];
    ASSERT_TRUE(slow.notif.send(q0));
    ASSERT_TRUE(slow.get.readExactly(answer0, sizeof answer0));
    ASSERT_TRUE(special.notif.send(q0));
    ASSERT_TRUE(special.get.readExactly(answer0, sizeof answer0));
    auto sender = session();
    std::string label(200, 'x');
    bool ended = false;
    for (int i = 0; i < 20000 && !ended; i++) {
        Entry e = vertex(label + std::to_string(i), gtmAVC);
        ASSERT_EQ(0, sender->send7603Trap(e));
        if (i % 200 == 199) {
            pollfd pf = {slow.get.fd, POLLIN, 0};
            ended = poll(&pf, 1, 0) > 0;
        }
    }
    ASSERT_TRUE(ended) << "the slow application was never told";
    char told[PDU_PACKET_SIZE], expected[PDU_PACKET_SIZE];
    ASSERT_TRUE(slow.get.readExactly(told, sizeof told));
    errorPacket(gtmCode(GTM_BUFFER_FULL), expected);
    EXPECT_EQ(0, std::memcmp(told, expected, sizeof told));
    EXPECT_TRUE(slow.get.ended());
    // The special application's session still answers.
    Entry q = vertex("", gtmGet);
    ASSERT_TRUE(special.notif.send(q));
    char answer[PDU_PACKET_SIZE];
    EXPECT_TRUE(special.get.readExactly(answer, sizeof answer));
}

}  // namespace
