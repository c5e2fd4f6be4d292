// The master's long replies behind pmd: the recent updates as one linked
// reply per line and a close, and downloads streamed to a slave's listening
// socket: equal to the database, the same bytes for overlapping ones,
// refused for a call-back to another station or a node without a slave
// entry, and ended for a slave that stops reading while others are served.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "qztest.h"

namespace {

using orstest::Answer;
using orstest::entryFields;
using orstest::Request;
using orstest::Value;

constexpr int kUpdates = 4, kDownload = 5;
const char* kDb = "/usr/QZ/conf/qzors";
const char* kSnapshot = "/usr/QZ/conf/qzorsdnld";
const std::string kSlaveInst = "1.3.6.1.4.1.59413.2.2.3.35=alias.test";

// A slave's listening socket on its own address.
struct Listener {
    int fd = -1;
    uint16_t port = 0;
    explicit Listener(const char* addr, int rcvbuf = 0) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (rcvbuf) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, addr, &a.sin_addr);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~Listener() {
        if (fd >= 0) close(fd);
    }
    // The master's connection, waited for.
    int accepted(int ms = 30000) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) == 1 ? accept(fd, nullptr, nullptr) : -1;
    }
};

// At most n bytes (all of them to the end when n is 0), waited for.
std::string readFrom(int fd, size_t n = 0) {
    std::string out;
    char buf[8192];
    while (n == 0 || out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) != 1) break;
        size_t want = n ? std::min(sizeof buf, n - out.size()) : sizeof buf;
        ssize_t r = read(fd, buf, want);
        if (r <= 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

std::string callBack(uint16_t port, const std::string& host) {
    char b[16];
    std::snprintf(b, sizeof b, "%04x:", port);
    return b + host;
}

class Transactions : public orstest::MasterTest {
protected:
    void SetUp() override {
        MasterTest::SetUp();
        if (HasFatalFailure()) return;
        addHosts("127.0.0.2 alias.test\n127.0.0.3 other.test\n192.0.2.7 far.test\n");
    }
    Answer download(const std::string& call, uint32_t network = 1) {
        Value info = orstest::sequence({orstest::counterValue(network), orstest::text(call)});
        Request r;
        r.action = kDownload;
        r.info = &info;
        return act(r);
    }
    // A database of some megabytes, written whole before the start; the
    // master mends its header from the lines.
    static void writeLargeDatabase(int lines) {
        std::string file = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
        for (int i = 0; i < lines; i++) {
            QZsOrsEntry e;
            e.objectClass = "1.2.3.4";
            e.objectInstance = "big=" + std::to_string(i) + std::string(40, 'x');
            e.operations = "YYYYYYYYYYY";
            e.agent = "AGENT";
            e.targetHost = e.hostName = "big.test";
            std::string line;
            int err = 0;
            ORSfrw::FormatLine('0', "5e000001", e, &line, &err);
            file += line;
        }
        qztest::writeFile(kDb, file, 0640);
    }
    // A confirmed delete of the entry with these fields, by identity.
    void deleteOk(const std::vector<std::string>& fields, const std::string& identity) {
        Value del = orstest::nineTexts(fields);
        Request d;
        d.action = 6;
        d.info = &del;
        d.identity = identity;
        ASSERT_EQ(-1, act(d).error);
    }
    // The file's lines after its header, each with its line end.
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::string f = qztest::readFile(kDb);
        size_t at = f.find('\n') + 1;
        while (at < f.size()) {
            size_t end = f.find('\n', at);
            out.push_back(f.substr(at, end - at + 1));
            at = end + 1;
        }
        return out;
    }
};

TEST_F(Transactions, UpdatesAreOneLinkedReplyPerLineThenTheClose) {
    startAll();
    ASSERT_FALSE(HasFatalFailure());
    const std::string id = "QZADDOBJ" + me_;
    createOk(entryFields("u=1", "u.test"), id);
    createOk(entryFields("u=2", "u.test"), id);
    deleteOk(entryFields("u=1", "u.test"), id);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> file = lines();
    ASSERT_EQ(3u, file.size()) << "the master entry and two";

    struct Case {
        const char* what;
        std::string since;
    } cases[] = {
        {"since the start of time", "00000000"},
        {"since the second of the last change, which is sent again", file.back().substr(2, 8)},
        {"since a time to come", "ffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lines changed in that second or later (all of them end the
        // file: a change is an append or a later deletion).
        std::vector<std::string> changed;
        for (const std::string& l : file)
            if (l.substr(2, 8) >= c.since) changed.push_back(l);
        Value since = orstest::text(c.since);
        Request r;
        r.action = kUpdates;
        r.info = &since;
        std::vector<Answer> got = actLinked(r);
        ASSERT_FALSE(got.empty());
        ASSERT_EQ(changed.size() + 1, got.size());
        for (size_t i = 0; i < changed.size(); i++) {
            EXPECT_TRUE(got[i].more);
            EXPECT_EQ(kUpdates, got[i].actionType);
            EXPECT_TRUE(got[i].object);
            const std::string& want = changed[i];
            EXPECT_EQ(want, got[i].replyLine);
            EXPECT_EQ(want[0] == '0' ? 1 : 0, got[i].replyLive);
        }
        if (c.since == "00000000") {
            // The reply as an independent reader sees it: the line and its flag.
            const std::string out = orstest::asn1parse(got[0].replyDer);
            EXPECT_NE(std::string::npos, out.find("SEQUENCE")) << out;
            EXPECT_NE(std::string::npos, out.find("OCTET STRING")) << out;
            EXPECT_NE(std::string::npos, out.find("BOOLEAN")) << out;
        }
        const Answer& close = got.back();
        EXPECT_TRUE(close.came);
        EXPECT_FALSE(close.more);
        EXPECT_EQ(-1, close.error);
        EXPECT_TRUE(close.replyDer.empty());
        EXPECT_TRUE(close.object);
    }

    // What the information must be.
    Value tooLong = orstest::text("000000000000");
    Value noNul = orstest::rawOctets("");
    Value aCounter = orstest::counterValue(0);
    struct Bad {
        const char* what;
        const Value* info;
        int error;
    } bad[] = {
        {"a since-time of twelve characters", &tooLong, 15},
        {"an empty OCTET STRING", &noNul, 15},
        {"a Counter", &aCounter, 15},
        {"no information", nullptr, 15},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        Request r;
        r.action = kUpdates;
        r.info = b.info;
        Answer a = act(r);
        ASSERT_TRUE(a.came);
        EXPECT_EQ(b.error, a.error);
    }
    // Unconfirmed: nothing starts and nothing is sent; the next answer is
    // the get's.
    Value since = orstest::text("00000000");
    Request quiet;
    quiet.action = kUpdates;
    quiet.info = &since;
    quiet.confirmed = false;
    act(quiet);
    Answer g = get(nullptr);
    EXPECT_TRUE(g.came);
    EXPECT_EQ(-1, g.error);
}

TEST_F(Transactions, ALongRunOfUpdatesArrivesWholeInFileOrder) {
    // Runs longer than the master sends in one turn of its loop, and a short
    // one, with deletions among them: every line once, in the file's order.
    writeLargeDatabase(150);
    startAll();
    ASSERT_FALSE(HasFatalFailure());
    const std::string id = "QZADDOBJ" + me_;
    for (int i = 0; i < 70; i++) createOk(entryFields("l=" + std::to_string(i), "l.test"), id);
    for (int i = 0; i < 70; i += 3) {
        deleteOk(entryFields("l=" + std::to_string(i), "l.test"), id);
        ASSERT_FALSE(HasFatalFailure());
    }
    const std::vector<std::string> file = lines();
    const std::string last = file.back().substr(2, 8);
    for (const std::string& since : {std::string("00000000"), last}) {
        SCOPED_TRACE(since);
        std::vector<std::string> changed;
        for (const std::string& l : file)
            if (l.substr(2, 8) >= since) changed.push_back(l);
        Value info = orstest::text(since);
        Request r;
        r.action = kUpdates;
        r.info = &info;
        std::vector<Answer> got = actLinked(r);
        ASSERT_EQ(changed.size() + 1, got.size());
        for (size_t i = 0; i < changed.size(); i++) {
            ASSERT_TRUE(got[i].more) << i;
            ASSERT_EQ(changed[i], got[i].replyLine) << i;
            ASSERT_EQ(changed[i][0] == '0' ? 1 : 0, got[i].replyLive) << i;
        }
        EXPECT_FALSE(got.back().more);
        EXPECT_EQ(-1, got.back().error);
    }
}

TEST_F(Transactions, DownloadsEqualTheSnapshotAndOverlappingOnesSendTheSameBytes) {
    // More than the sockets hold, so that the first is still running when
    // the second starts.
    writeLargeDatabase(40000);
    startAll();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 30; i++) createOk(entryFields("d=" + std::to_string(i), "d.test"), "QZADDOBJ" + me_);
    createOk(entryFields(kSlaveInst, "alias.test", "QZORS_M", ORS_SLAVE_CLASS), "SLAVEalias.test");
    const std::string before = qztest::readFile(kDb);

    Listener one("127.0.0.2", 4096), two("127.0.0.2", 4096);
    ASSERT_GT(one.port, 0);
    ASSERT_GT(two.port, 0);
    Answer a1 = download(callBack(one.port, "alias.test"));
    ASSERT_EQ(-1, a1.error) << log();
    EXPECT_TRUE(a1.object);
    int c1 = one.accepted();
    ASSERT_GE(c1, 0);
    std::string got1 = readFrom(c1, 1000);
    // The database changes while the first runs: the second, overlapping
    // it, sends the first one's snapshot all the same.
    createOk(entryFields("late=1", "d.test"), "QZADDOBJ" + me_);
    ASSERT_NE(before, qztest::readFile(kDb));
    Answer a2 = download(callBack(two.port, "alias.test"));
    ASSERT_EQ(-1, a2.error) << log();
    int c2 = two.accepted();
    ASSERT_GE(c2, 0);
    struct stat st {};
    ASSERT_EQ(0, stat(kSnapshot, &st)) << "the snapshot stands while they run";
    EXPECT_EQ(0640u, st.st_mode & 0777) << "it holds the agents' passwords";
    got1 += readFrom(c1);
    std::string got2 = readFrom(c2);
    close(c1);
    close(c2);
    qztest::writeFile("/tmp/before", before);
    qztest::writeFile("/tmp/got1", got1);
    qztest::writeFile("/tmp/got2", got2);
    for (const char* f : {"/tmp/got1", "/tmp/got2"}) {
        auto r = qztest::runProgram({"/usr/bin/cmp", "/tmp/before", f});
        EXPECT_EQ(0, r.exitCode()) << f << ": " << r.out << r.err;
    }
    EXPECT_TRUE(qztest::eventually([] { return access(kSnapshot, F_OK) != 0; }, 30000))
        << "the snapshot goes with the last download";
}

TEST_F(Transactions, DownloadsAreRefusedUnlessTheRequesterIsTheSlaveItNames) {
    startAll();
    ASSERT_FALSE(HasFatalFailure());
    createOk(entryFields(kSlaveInst, "alias.test", "QZORS_M", ORS_SLAVE_CLASS), "SLAVEalias.test");
    Listener l("127.0.0.2");
    ASSERT_GT(l.port, 0);
    Value text = orstest::text(callBack(l.port, "alias.test"));
    struct Case {
        const char* what;
        std::string call;
        uint32_t network;
        int error;
    } cases[] = {
        {"a slave on the OSI network", callBack(l.port, "alias.test"), 2, 104},
        {"a call-back to another station", callBack(l.port, "far.test"), 1, 104},
        {"a node of this station without a slave entry", callBack(l.port, "other.test"), 1, 104},
        {"a host that does not resolve", callBack(l.port, "nowhere.invalid"), 1, 104},
        {"a port that is not hexadecimal", "zz:alias.test", 1, 104},
        {"no port at all", ":alias.test", 1, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = download(c.call, c.network);
        ASSERT_TRUE(a.came) << log();
        EXPECT_EQ(c.error, a.error);
    }
    Request r;
    r.action = kDownload;
    r.info = &text;
    Answer shape = act(r);
    EXPECT_EQ(15, shape.error) << "a Text alone is not a download's information";
    pollfd p{l.fd, POLLIN, 0};
    EXPECT_EQ(0, poll(&p, 1, 0)) << "no refused download connected";
    EXPECT_NE(0, access(kSnapshot, F_OK));
}

TEST_F(Transactions, ASlaveThatStopsReadingIsEndedWhileOthersAreServed) {
    writeLargeDatabase(60000);
    startAll({}, {"QZORS_DOWNLOAD_IDLE=2"});
    ASSERT_FALSE(HasFatalFailure());
    createOk(entryFields(kSlaveInst, "alias.test", "QZORS_M", ORS_SLAVE_CLASS), "SLAVEalias.test");
    const size_t whole = qztest::readFile(kDb).size();

    Listener silent("127.0.0.2", 4096);
    ASSERT_GT(silent.port, 0);
    ASSERT_EQ(-1, download(callBack(silent.port, "alias.test")).error) << log();
    int c = silent.accepted();
    ASSERT_GE(c, 0);
    // Other clients are served while the download waits to write.
    for (int i = 0; i < 3; i++) {
        Answer g = get(nullptr);
        ASSERT_TRUE(g.came);
        EXPECT_EQ(-1, g.error);
    }
    createOk(entryFields("meanwhile=1", "m.test"), "QZADDOBJ" + me_);
    // The master gives up on it: the snapshot goes.
    ASSERT_TRUE(qztest::eventually([] { return access(kSnapshot, F_OK) != 0; }, 60000)) << log();
    std::string got = readFrom(c);
    close(c);
    EXPECT_LT(got.size(), whole) << "the download was ended before its end";
}

}  // namespace
