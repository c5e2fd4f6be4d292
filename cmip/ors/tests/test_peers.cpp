// The master and a second station (a network namespace of its own, a
// client of this station's pmd over TCP, listed in pmd.clients): what it
// asks in its own name is done, what it asks in another node's name is
// refused, its recent updates come one linked reply per line, and its
// download comes back to it equal to the database.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsf.h"
#include "pmd_fixture.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"
#include "require.h"
#include "station.h"

namespace {

using orstest::Answer;
using orstest::entryFields;
using orstest::Request;
using orstest::Value;

constexpr uint16_t kPmdPort = 17694;  // the fixture's services file
const std::string kSlaveInst = "1.3.6.1.4.1.59413.2.2.3.35=";

class Peers : public orstest::MasterTest {
protected:
    // In a child joined to the station: bound to this station's pmd over
    // TCP, it runs body and exits with its result.
    int fromStation(const qztest::Station& station, const std::string& server,
                    const std::function<int()>& body) {
        return qztest::inChild([&] {
            if (!station.join()) return 250;
            setenv("ZRSERVER", server.c_str(), 1);
            bind_ = QZcOpen(nullptr, "remote-registrar", nullptr, nullptr, &sd_);
            if (bind_ <= 0) return 251;
            return body();
        });
    }
    // pmd taking the station as its client over TCP, and the master, which
    // knows the station as remote.test.
    void startWith(const qztest::Station& station, const std::string& moreHosts = "") {
        qztest::writeFile("/usr/QZ/conf/pmd.clients", station.address() + "\n", 0644);
        addHosts(station.address() + " remote.test\n" + moreHosts);
        startAll();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::waitForTcpAddress(station.localAddress(), kPmdPort, 20000)) << log();
    }
    void slaveGetsEventsInOrder(const qztest::Station& station, bool ownPmd);
    void slaveOnStationGetsEventsInOrder(int index, bool ownPmd);
    // The CMIS error of a request from the station (0 none, 200 no answer).
    int errorOf(const Request& r) {
        Answer a = act(r);
        return !a.came ? 200 : a.error < 0 ? 0 : a.error;
    }
};

TEST_F(Peers, ASecondStationIsBelievedOnlyForItselfAndGetsItsUpdatesAndDownload) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station station(9);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    const std::string server = station.localAddress();
    startWith(station, "127.0.0.2 alias.test\n");
    ASSERT_FALSE(HasFatalFailure());

    const std::string me = me_;
    struct Case {
        const char* what;
        int action;
        std::vector<std::string> fields;
        std::string identity;
        int error;
    };
    const std::vector<Case> cases = {
        {"its own entry", 10, entryFields("r=1", "remote.test"), "QZADDOBJremote.test", 0},
        {"an entry in the master's name", 10, entryFields("r=2", "x.test"), "QZADDOBJ" + me, 2},
        {"an entry in a local registrar's name", 10, entryFields("r=3", "alias.test"), "XKQalias.test", 2},
        {"its own slave entry", 10, entryFields(kSlaveInst + "remote.test", "remote.test", "QZORS_M", ORS_SLAVE_CLASS),
         "SLAVEremote.test", 0},
        {"another node's slave entry", 10,
         entryFields(kSlaveInst + "alias.test", "alias.test", "QZORS_M", ORS_SLAVE_CLASS), "SLAVEalias.test", 2},
        {"a collection in the master's tool's name", 2, {}, "QZORSUTIL" + me, 2},
        {"a deletion of its own entry", 6, entryFields("r=1", "remote.test"), "QZADDOBJremote.test", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int got = fromStation(station, server, [&] {
            Value info = orstest::nineTexts(c.fields);
            Request r;
            r.action = c.action;
            r.info = c.fields.empty() ? nullptr : &info;
            r.identity = c.identity;
            return errorOf(r);
        });
        EXPECT_EQ(c.error, got) << log();
    }
    std::vector<std::string> live;
    for (const auto& e : orstest::liveEntries()) live.push_back(e.first);
    EXPECT_EQ((std::vector<std::string>{kSlaveInst + "remote.test"}), live) << "only what it asked as itself";

    // Its recent updates: one linked reply per line of the file, then the
    // close.
    const std::string database = qztest::readFile("/usr/QZ/conf/qzors");
    const size_t lines = static_cast<size_t>(std::count(database.begin(), database.end(), '\n')) - 1;
    int updates = fromStation(station, server, [&] {
        Value since = orstest::text("00000000");
        Request r;
        r.action = 4;
        r.info = &since;
        std::vector<Answer> got = actLinked(r);
        if (got.size() != lines + 1) return 230;
        for (size_t i = 0; i < lines; i++)
            if (!got[i].more || got[i].replyLine.empty() || database.find(got[i].replyLine) == std::string::npos)
                return 231;
        return got.back().more || !got.back().replyDer.empty() ? 232 : 0;
    });
    EXPECT_EQ(0, updates) << log();

    // Its download: the master connects back to the station's own address.
    int got = fromStation(station, server, [&] {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        socklen_t len = sizeof a;
        if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 2) != 0 ||
            getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return 240;
        char call[64];
        std::snprintf(call, sizeof call, "%04x:remote.test", ntohs(a.sin_port));
        Value info = orstest::sequence({orstest::counterValue(1), orstest::text(call)});
        Request r;
        r.action = 5;
        r.info = &info;
        if (errorOf(r) != 0) return 241;
        pollfd p{l, POLLIN, 0};
        if (poll(&p, 1, 30000) != 1) return 242;
        int c = accept(l, nullptr, nullptr);
        std::string bytes;
        char buf[8192];
        for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
        return bytes == database ? 0 : 243;
    });
    EXPECT_EQ(0, got) << log();
}

// The slave's daemon on the second station, registered there as
// "QZORS_M": after its slave entry is made it receives an NE event for an
// added entry, a DE event for its deletion and an NM event for a hand-over
// to it, in this order, from "MASTER" and this node. Its pmd is this
// station's (a client over TCP), or its own, which reaches this one's on a
// link (ownPmd).
void Peers::slaveGetsEventsInOrder(const qztest::Station& station, bool ownPmd) {
    const std::string server = station.localAddress();
    startWith(station);
    ASSERT_FALSE(HasFatalFailure());
    pid_t farPmd = -1;
    if (ownPmd) {
        station.writeFile("/usr/QZ/conf/pmd.clients", server + "\n", 0644);
        farPmd = station.start({qztest::binPath("pmd"), "-raw-request-port", "0", "-raw-trap-port", "0"});
        ASSERT_GT(farPmd, 0);
        ASSERT_TRUE(qztest::waitForTcpAddress(station.address(), kPmdPort, 20000))
            << station.readFile("/usr/QZ/log/pmd.log");
    }
    in_addr master{};
    inet_pton(AF_INET, server.c_str(), &master);
    const uint32_t toMaster = ownPmd ? master.s_addr : 0;
    const std::string me = me_;
    int toParent[2], toChild[2];
    ASSERT_EQ(0, pipe(toParent));
    ASSERT_EQ(0, pipe(toChild));
    // The client library knows a registration by the id its pmd gave, and
    // two pmds give the same ids: the child must not inherit this one's.
    QZcClose(bind_);
    bind_ = -1;
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        auto step = [&](char c) { (void)!write(toParent[1], &c, 1); };
        auto run = [&]() -> int {
            if (!station.join()) return 50;
            if (!ownPmd) setenv("ZRSERVER", server.c_str(), 1);
            QZcRcvHandle daemonSd = -1;
            int32_t daemon = QZcOpen(nullptr, "QZORS_M", nullptr, "QZCARPAANY", &daemonSd);
            bind_ = QZcOpen(nullptr, "remote-registrar", nullptr, nullptr, &sd_);
            if (daemon <= 0 || bind_ <= 0) return 51;
            Value slave = orstest::nineTexts(
                entryFields(kSlaveInst + "remote.test", "remote.test", "QZORS_M", ORS_SLAVE_CLASS));
            Request r;
            r.info = &slave;
            r.identity = "SLAVEremote.test";
            r.toIp = toMaster;
            if (errorOf(r) != 0) return 52;
            Value entry = orstest::nineTexts(entryFields("ev=1", "remote.test"));
            r.info = &entry;
            r.identity = "QZADDOBJremote.test";
            if (errorOf(r) != 0) return 53;
            r.action = 6;
            if (errorOf(r) != 0) return 54;
            step('h');  // the parent hands the master role over
            const int want[] = {7, 8, 9};
            for (int i = 0; i < 3; i++) {
                pollfd p{daemonSd, POLLIN, 0};
                if (poll(&p, 1, 30000) != 1) return 60 + i;
                std::vector<unsigned char> msg(1 << 20), dec(1 << 20);
                QZcPDUCntl cntl{};
                if (QZcReceive(daemonSd, 0, &cntl, static_cast<int32_t>(msg.size()), msg.data()) <= 0) return 70 + i;
                QZcObject* obj = nullptr;
                bool mode = true;
                QZcActionType* type = nullptr;
                QZcOpParmsPair vv[3] = {{2, nullptr}, {1, nullptr}, {0, nullptr}};
                if (QZcActionInd(msg.data(), &cntl, dec.data(), static_cast<int32_t>(dec.size()), &obj, &mode, &type,
                                 vv) < 0)
                    return 80 + i;
                if (!type || type->t != QZC_LOCAL_FORM || type->u.localForm != want[i] || mode) return 90 + i;
                auto* ac = reinterpret_cast<QZcExternal*>(vv[1].variable);
                if (!ac || std::string(reinterpret_cast<char*>(ac->data)) != "MASTER" + me) return 100 + i;
            }
            return 0;
        };
        int rc = run();
        step(static_cast<char>(rc));
        _exit(rc);
    }
    close(toParent[1]);
    close(toChild[0]);
    auto logs = [&] {
        return log() + "\npmd here:\n" + pmdtest::pmdLog() + "\npmd there:\n" +
               station.readFile("/usr/QZ/log/pmd.log");
    };
    char c = 0;
    pollfd p{toParent[0], POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 90000)) << logs();
    ASSERT_EQ(1, read(toParent[0], &c, 1));
    if (c == 'h') {
        bind_ = QZcOpen(nullptr, "orstester", nullptr, nullptr, &sd_);
        ASSERT_GT(bind_, 0) << logs();
        Value to = orstest::text("remote.test");
        Request h;
        h.action = 9;
        h.info = &to;
        h.identity = "QZORSUTIL" + me_;
        EXPECT_EQ(-1, act(h).error) << log();
    }
    int st = qztest::waitExit(child, 60000);
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(0, WEXITSTATUS(st)) << logs();
    close(toParent[0]);
    close(toChild[1]);
    if (farPmd > 0) qztest::stopProgram(farPmd);
}

void Peers::slaveOnStationGetsEventsInOrder(int index, bool ownPmd) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station station(index);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    slaveGetsEventsInOrder(station, ownPmd);
}

TEST_F(Peers, TheSecondStationsDaemonReceivesNeDeAndNmInOrder) { slaveOnStationGetsEventsInOrder(10, false); }

TEST_F(Peers, TheSecondStationsDaemonBehindItsOwnPmdReceivesNeDeAndNmInOrder) {
    slaveOnStationGetsEventsInOrder(12, true);
}

}  // namespace
