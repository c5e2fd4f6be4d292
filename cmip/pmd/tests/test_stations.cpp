// Two stations, each with its own pmd, each listing the other in
// pmd.clients: what a client here sends to the other station (by its
// address, its name, or a qzors entry whose target host it is) reaches the
// registration there through the other pmd and comes back; each side is
// told the other station's address as its socket named it; what cannot be
// delivered comes back to its sender as an error report.
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "orsf.h"
#include "pmd_fixture.h"
#include "qztest.h"
#include "require.h"
#include "station.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;
using pmdwire::Op;
using pmdwire::ReadRsp;

const std::string kMasterClass = "1.3.6.1.4.1.59413.2.2.2.19";
const std::string kSlaveClass = "1.3.6.1.4.1.59413.2.2.2.18";
const std::string kRemoteClass = "1.3.6.1.4.1.59413.7.9";
const std::string kNamedClass = "1.3.6.1.4.1.59413.7.10";

uint32_t ipOf(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a.s_addr;
}

std::string dotted(uint32_t addr) {
    char b[INET_ADDRSTRLEN] = {0};
    in_addr a{};
    a.s_addr = addr;
    inet_ntop(AF_INET, &a, b, sizeof b);
    return b;
}

// One line from fd within ms ("" at the end or the time-out).
std::string lineFrom(int fd, int ms) {
    std::string line;
    char c = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) != 1 || read(fd, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line += c;
    }
}

std::string orsLine(const std::string& oc, const std::string& agent, const std::string& target) {
    return "0:5e000000:" + oc + ":*:YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:" + agent + "::" + target + ":" + target +
           ":\n";
}

class Stations : public PmdTest {
protected:
    void SetUp() override {
        PmdTest::SetUp();
        if (HasFatalFailure()) return;
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        station_.reset(new qztest::Station(11, "far-station"));
        QZTEST_REQUIRE(station_->ok(), "a second station", station_->error());
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n" + station_->address() +
                                                          " far-station far.test\n"));
        // Here: the far station listed, and two entries whose managers run
        // there, one naming it by address and one by name.
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf"));
        qztest::writeFile("/usr/QZ/conf/pmd.clients", station_->address() + "\n", 0644);
        std::vector<std::string> lines = {orsLine(kRemoteClass, "remote-agent", station_->address()),
                                          orsLine(kNamedClass, "remote-agent", "far.test")};
        uint16_t sum = 0;
        std::string body;
        for (const std::string& l : lines) {
            body += l;
            sum = static_cast<uint16_t>(sum + ORSf::calc_csum(l));
        }
        char head[8];
        std::snprintf(head, sizeof head, "%04x", sum);
        qztest::writeFile("/usr/QZ/conf/qzors", head + (":00000000:00000000:" + std::string(256, ' ') + ":\n") + body,
                          0644);
        station_->writeFile("/usr/QZ/conf/pmd.clients", station_->localAddress() + "\n", 0644);
        start({"-link-connect-timeout", "20000"});
        if (HasFatalFailure()) return;
        startFar();
        if (HasFatalFailure()) return;
        manager_ = reg("manager", &managerId_);
        ASSERT_GT(managerId_, 0);
        startAgent("QZORS_M");
        startAgent("remote-agent");
    }
    void TearDown() override {
        for (Agent& a : agents_) {
            kill(a.pid, SIGKILL);
            qztest::waitExit(a.pid, 20000);
            close(a.lines);
        }
        agents_.clear();
        stopFar();
        PmdTest::TearDown();
        station_.reset();
    }

    void startFar() {
        farPmd_ = station_->start({qztest::binPath("pmd"), "-raw-request-port", "0", "-raw-trap-port", "0"});
        ASSERT_GT(farPmd_, 0);
        ASSERT_TRUE(qztest::waitForTcpAddress(station_->address(), kPort, 20000)) << farLog();
    }
    void stopFar() {
        if (farPmd_ > 0) qztest::stopProgram(farPmd_);
        farPmd_ = -1;
    }
    std::string farLog() const { return station_->readFile("/usr/QZ/log/pmd.log"); }

    // A registration of the far station: it tells each indication's
    // operation and source on its pipe ("op kind address"; a cancel-get
    // adds whether it names the get-next it kept) and answers all but sets
    // and get-nexts, which it keeps.
    void startAgent(const std::string& name) {
        int p[2];
        ASSERT_EQ(0, pipe(p));
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(p[0]);
            FILE* out = fdopen(p[1], "w");
            if (!station_->join()) _exit(50);
            Link l = Link::unix(kSocket);
            int id = l.ok() ? l.open(name) : -1;
            std::fprintf(out, "%d\n", id);
            std::fflush(out);
            if (id <= 0) _exit(51);
            int kept = -1;
            for (;;) {
                ReadRsp r;
                if (!l.read(&r, 600000)) _exit(0);
                // A user of another station is no user here: none is told.
                std::fprintf(out, "%d %d %s%s%s\n", r.op, r.sourceKind, dotted(r.sourceIp).c_str(),
                             r.op != 13 ? "" : r.cancelGetId == kept ? " the kept get" : " another get",
                             r.hasSenderUid ? (" uid " + std::to_string(r.senderUid)).c_str() : "");
                std::fflush(out);
                if (r.op == 6) kept = r.tid;
                if (r.op == 2 || r.op == 6) continue;
                Op rsp;
                rsp.appId = id;
                rsp.tid = r.tid;
                rsp.mode = 3;
                rsp.op = r.op;
                if (!l.send(pmdwire::operationReq(rsp))) _exit(52);
            }
        }
        close(p[1]);
        ASSERT_GT(pid, 0);
        agents_.push_back({name, pid, p[0]});
        std::string id = lineFrom(p[0], 20000);
        ASSERT_FALSE(id.empty() || id[0] == '-') << name << " did not register there\n" << farLog();
    }

    // The manager's request and its confirmation (tid -1 when none came).
    ReadRsp ask(Op op, int timeoutMs = 30000) {
        op.appId = managerId_;
        op.tid = ++tid_ % 2000;
        ReadRsp r;
        if (!manager_.send(pmdwire::operationReq(op)) || !manager_.read(&r, timeoutMs)) r.tid = -1;
        return r;
    }
    // What the named agent saw of the last indication ("" when nothing).
    std::string seenBy(const std::string& name, int ms = 20000) {
        for (Agent& a : agents_)
            if (a.name == name) return lineFrom(a.lines, ms);
        return "";
    }

    struct Agent {
        std::string name;
        pid_t pid;
        int lines;
    };
    std::unique_ptr<qztest::Station> station_;
    pid_t farPmd_ = -1;
    Link manager_;
    int managerId_ = -1;
    int tid_ = 0;
    std::vector<Agent> agents_;
};

Op toAddress(const std::string& address, const std::string& oc) {
    Op o;
    o.toIp = true;
    o.ip = ipOf(address);
    o.objectClass = oc;
    return o;
}

Op toNode(const std::string& node, const std::string& oc) {
    Op o;
    o.toNode = node;
    o.objectClass = oc;
    return o;
}

Op byObject(const std::string& oc) {
    Op o;
    o.objectClass = oc;
    return o;
}

// Each way of naming the far station reaches its registration through its
// pmd; the registration there is told this station's address, the manager
// here the far station's, whatever either message says.
TEST_F(Stations, EachWayOfNamingTheOtherStationReachesItsRegistrationAndBack) {
    const std::string far = station_->address();
    const std::string here = station_->localAddress();
    struct Case {
        const char* what;
        Op op;
        const char* agent;  // who there gets it; null: nobody
        int reason;         // of the error report, 0 none
    };
    const std::vector<Case> cases = {
        {"its address, the registration service's master object", toAddress(far, kMasterClass), "QZORS_M", 0},
        {"its name, the registration service's slave object", toNode("far-station", kSlaveClass), "QZORS_M", 0},
        {"a qzors entry whose target host is its address", byObject(kRemoteClass), "remote-agent", 0},
        {"a qzors entry whose target host is its name", byObject(kNamedClass), "remote-agent", 0},
        {"its address, an object nobody there serves", toAddress(far, "1.3.6.1.4.1.59413.7.77"), nullptr, -6},
        {"an address no station list holds", toAddress("10.99.11.3", kMasterClass), nullptr, -6},
        {"a name no hosts entry holds", toNode("nowhere.test", kMasterClass), nullptr, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadRsp r = ask(c.op);
        ASSERT_NE(-1, r.tid) << "no confirmation\n" << log() << "\nfar:\n" << farLog();
        EXPECT_EQ(tid_ % 2000, r.tid);
        EXPECT_EQ(4, r.mode);
        EXPECT_EQ(c.reason != 0, r.error);
        if (c.reason != 0) {
            EXPECT_EQ(c.reason, r.errorReason);
        }
        if (c.agent != nullptr) {
            EXPECT_EQ("1 " + std::to_string(0x4000) + " " + here, seenBy(c.agent));
            EXPECT_EQ(0x4000, r.sourceKind);
            EXPECT_EQ(far, dotted(r.sourceIp));
            EXPECT_FALSE(r.hasSenderUid) << "a user of the other station told as one of this";
        } else if (c.reason == -6 && std::string(c.what).find("nobody there") != std::string::npos) {
            // The far pmd's own report, told as from the far station.
            EXPECT_EQ(far, dotted(r.sourceIp));
        }
    }
    for (const Agent& a : agents_) EXPECT_EQ("", lineFrom(a.lines, 0)) << a.name << " got more than was sent to it";
}

// A get-next that waits at the other station is cancelled there: the
// registration is told the cancel under its own id for the get.
TEST_F(Stations, AGetWaitingAtTheOtherStationIsCancelledThere) {
    const std::string here = station_->localAddress();
    Op get = toAddress(station_->address(), kMasterClass);
    get.op = 6;
    get.appId = managerId_;
    get.tid = 40;
    ASSERT_TRUE(manager_.send(pmdwire::operationReq(get)));
    ASSERT_EQ("6 " + std::to_string(0x4000) + " " + here, seenBy("QZORS_M")) << log();
    Op cancel;
    cancel.op = 13;
    cancel.cancelGetId = 40;
    ReadRsp r = ask(cancel);
    ASSERT_NE(-1, r.tid) << log();
    EXPECT_FALSE(r.error) << r.errorReason;
    EXPECT_EQ("13 " + std::to_string(0x4000) + " " + here + " the kept get", seenBy("QZORS_M"));
}

// A link that ends answers what waited on it with error reports; a station
// whose pmd is down gets one at once; once it is back, a new link serves.
TEST_F(Stations, ALostLinkAnswersItsWaitingSendersAndIsMadeAgain) {
    const std::string far = station_->address();
    Op set = toAddress(far, kMasterClass);
    set.op = 2;  // kept by the agent: waits on the link
    set.appId = managerId_;
    set.tid = 77;
    ASSERT_TRUE(manager_.send(pmdwire::operationReq(set)));
    ASSERT_EQ("2 " + std::to_string(0x4000) + " " + station_->localAddress(), seenBy("QZORS_M")) << log();
    stopFar();
    ReadRsp r;
    ASSERT_TRUE(manager_.read(&r, 60000)) << log();
    EXPECT_EQ(77, r.tid);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(-1, r.errorReason);

    r = ask(toAddress(far, kMasterClass));
    ASSERT_NE(-1, r.tid) << log();
    EXPECT_TRUE(r.error);
    EXPECT_EQ(-1, r.errorReason) << "no pmd there";

    startFar();
    ASSERT_FALSE(HasFatalFailure());
    // The agents went with their pmd: one registers again.
    for (Agent& a : agents_) {
        kill(a.pid, SIGKILL);
        qztest::waitExit(a.pid, 20000);
        close(a.lines);
    }
    agents_.clear();
    startAgent("QZORS_M");
    ASSERT_FALSE(HasFatalFailure());
    r = ask(toAddress(far, kMasterClass));
    ASSERT_NE(-1, r.tid) << log();
    EXPECT_FALSE(r.error) << r.errorReason << "\n" << log();
    EXPECT_EQ(far, dotted(r.sourceIp));
}

}  // namespace
