// Where pmd sends an operation: by local address, by destination name, by
// this station's address or name through qzors, event reports to every
// other CMIS registration; and the error report when nothing fits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "pmd_fixture.h"
#include "orsc.h"
#include "orsf.h"
#include "qztest.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;
using pmdwire::Op;
using pmdwire::ReadRsp;

class Routing : public PmdTest {};

TEST_F(Routing, EachDestinationFormReachesItsRegistrationOrGivesItsReason) {
    start();
    int m = -1, agent = -1, other = -1;
    Link lm = reg("manager", &m);
    Link la = reg("the-agent", &agent);
    Link lo = reg("bystander", &other);
    ASSERT_GT(m, 0);
    ASSERT_GT(agent, 0);
    ASSERT_GT(other, 0);
    char host[256] = {0};
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    struct Case {
        const char* what;
        Op op;
        int reason;   // 0: the agent gets it
    };
    auto to = [&](auto fill) {
        Op o;
        o.appId = m;
        fill(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"local address", to([&](Op& o) { o.toAppId = agent; }), 0},
        {"local address nobody holds", to([&](Op& o) { o.toAppId = 32000; }), -2},
        {"destination name", to([&](Op& o) { o.toName = "the-agent"; }), 0},
        {"destination name nobody opened", to([&](Op& o) { o.toName = "no-such-agent"; }), -2},
        {"another station's node name", to([&](Op& o) { o.toNode = "far.example.org"; }), -4},
        {"another station's address", to([&](Op& o) {
             o.toIp = true;
             o.ip = inet_addr("192.0.2.7");
         }), -6},
        {"this station's name, object in no qzors entry", to([&](Op& o) {
             o.toNode = host;
             o.objectClass = "1.3.6.1.4.1.9999.1";
         }), -6},
        {"this station's address, object in no qzors entry", to([&](Op& o) {
             o.toIp = true;
             o.ip = inet_addr("127.0.0.1");
             o.objectClass = "1.3.6.1.4.1.9999.1";
         }), -6},
        {"no destination at all, object in no qzors entry", to([&](Op& o) { o.objectClass = "1.3.6.1.4.1.9999.1"; }),
         -6},
        // The name another station's application gives with this station's
        // address or name (an event report has no object to route by).
        {"this station's address and a destination name", to([&](Op& o) {
             o.toIp = true;
             o.ip = inet_addr("127.0.0.1");
             o.toName = "the-agent";
             o.objectClass = "1.3.6.1.4.1.9999.1";
         }), 0},
        {"this station's name and a destination name", to([&](Op& o) {
             o.toNode = host;
             o.toName = "the-agent";
         }), 0},
        {"this station's address and a name nobody opened", to([&](Op& o) {
             o.toIp = true;
             o.ip = inet_addr("127.0.0.1");
             o.toName = "no-such-agent";
         }), -2},
    };
    int tid = 100;
    for (const Case& c : cases) {
        Op op = c.op;
        op.tid = ++tid;
        ASSERT_TRUE(lm.send(pmdwire::operationReq(op))) << c.what;
        ReadRsp r;
        if (c.reason == 0) {
            ASSERT_TRUE(la.read(&r)) << c.what << "\n" << log();
            EXPECT_EQ(2, r.mode) << c.what;
            EXPECT_EQ(m, r.sourceAppId) << c.what;
            EXPECT_FALSE(r.error) << c.what;
            // Answered, so the exchange does not stay open.
            Op rsp;
            rsp.appId = agent;
            rsp.tid = r.tid;
            rsp.mode = 3;
            ASSERT_TRUE(la.send(pmdwire::operationReq(rsp)));
            ASSERT_TRUE(lm.read(&r)) << c.what;
            EXPECT_EQ(tid, r.tid) << c.what;
            EXPECT_FALSE(r.error) << c.what;
        } else {
            ASSERT_TRUE(lm.read(&r)) << c.what << "\n" << log();
            EXPECT_EQ(4, r.mode) << c.what;
            EXPECT_EQ(tid, r.tid) << c.what;
            EXPECT_EQ(1, r.link) << c.what;
            ASSERT_TRUE(r.error) << c.what;
            EXPECT_EQ(0, r.errorSource) << c.what;
            EXPECT_EQ(c.reason, r.errorReason) << c.what;
        }
    }
    EXPECT_TRUE(lo.quietFor(200)) << "the bystander got something";
    EXPECT_TRUE(la.quietFor(0));
}

TEST_F(Routing, IndicationAndConfirmationCarryBothSidesForms) {
    start();
    int m = -1, v2 = -1, v3 = -1;
    Link lm = reg("manager", &m);
    Link l2 = reg("agent-v2", &v2);
    Link l3 = reg("agent-xmp", &v3, "", 3);
    struct Case {
        Link* agent;
        int id;
        int peitype;   // as the receiver takes it
    };
    for (Case c : {Case{&l2, v2, 1}, Case{&l3, v3, 3}}) {
        Op op;
        op.appId = m;
        op.tid = 77;
        op.op = 3;   // action
        op.toAppId = c.id;
        op.contents = {0xA1, 0x03, 0x02, 0x01, 0x07};
        ASSERT_TRUE(lm.send(pmdwire::operationReq(op)));
        ReadRsp ind;
        ASSERT_TRUE(c.agent->read(&ind));
        EXPECT_EQ(2, ind.mode);
        EXPECT_EQ(1, ind.conf);
        EXPECT_EQ(3, ind.op);
        EXPECT_EQ(1, ind.link);
        EXPECT_EQ(2, ind.protocol);   // CMIS
        EXPECT_EQ(c.peitype, ind.peitype);
        EXPECT_EQ(0x4001, ind.sourceKind);
        EXPECT_EQ(m, ind.sourceAppId);
        EXPECT_EQ((std::vector<int>{1, 3, 6, m}), ind.directRef);
        EXPECT_EQ(op.contents, ind.contents);
        EXPECT_EQ(int(op.contents.size()), ind.length);
        Op rsp;
        rsp.appId = c.id;
        rsp.tid = ind.tid;
        rsp.mode = 3;
        rsp.op = 3;
        rsp.contents = {0xA2, 0x00};
        ASSERT_TRUE(c.agent->send(pmdwire::operationReq(rsp)));
        ReadRsp cnf;
        ASSERT_TRUE(lm.read(&cnf));
        EXPECT_EQ(4, cnf.mode);
        EXPECT_EQ(77, cnf.tid);
        EXPECT_EQ(1, cnf.peitype);    // the manager is version 2
        EXPECT_EQ(c.id, cnf.sourceAppId);
        EXPECT_EQ((std::vector<int>{1, 3, 6, c.id}), cnf.directRef);
        EXPECT_EQ(rsp.contents, cnf.contents);
    }
    // SNMP contents keep their kind and their version and community.
    Op snmp;
    snmp.appId = m;
    snmp.tid = 5;
    snmp.toAppId = v3;
    snmp.peitype = 2;
    snmp.snmp = true;
    snmp.snmpVersion = 0;
    snmp.community = "qzread";
    ASSERT_TRUE(lm.send(pmdwire::operationReq(snmp)));
    ReadRsp ind;
    ASSERT_TRUE(l3.read(&ind));
    EXPECT_EQ(2, ind.peitype);
    EXPECT_EQ(1, ind.protocol);
    EXPECT_TRUE(ind.snmp);
    EXPECT_EQ("qzread", ind.community);
}

TEST_F(Routing, EventReportWithoutDestinationReachesEveryOtherCmisRegistration) {
    start();
    int agent = -1, m1 = -1, m2 = -1, raw = -1;
    Link la = reg("agent", &agent);
    Link l1 = reg("manager-1", &m1);
    Link l2 = reg("manager-2", &m2, "", 3);
    Link lr = reg("raw", &raw, "QZCRAWSNMPREQ");
    ASSERT_GT(raw, 0);
    Op ev;
    ev.appId = agent;
    ev.op = 0;
    ev.conf = 2;
    ev.hasTid = true;
    ev.tid = 12;
    ASSERT_TRUE(la.send(pmdwire::operationReq(ev)));
    for (Link* l : {&l1, &l2}) {
        ReadRsp r;
        ASSERT_TRUE(l->read(&r)) << log();
        EXPECT_EQ(2, r.mode);
        EXPECT_EQ(0, r.op);
        EXPECT_EQ(2, r.conf);
        EXPECT_EQ(agent, r.sourceAppId);
    }
    EXPECT_TRUE(la.quietFor(200)) << "the sender got its own report";
    EXPECT_TRUE(lr.quietFor(0)) << "a raw SNMP registration got a CMIS report";
    int status = 0;
    EXPECT_EQ(0, control(la, agent, 2, &status)) << "an unconfirmed report left exchanges open";
    // Forwarded to one association, it reaches that registration alone.
    ev.assocId = m2;
    ASSERT_TRUE(la.send(pmdwire::operationReq(ev)));
    ReadRsp r;
    ASSERT_TRUE(l2.read(&r)) << log();
    EXPECT_EQ(0, r.op);
    EXPECT_TRUE(l1.quietFor(200)) << "a registration the report was not forwarded to got it";
}

// A confirmed report without destination goes to every registration, but it
// is one question to its sender: the first answer confirms it, once, and the
// exchanges still open at the registrations that take no reports close with
// it, so that they never pile up against the sender.
TEST_F(Routing, AConfirmedReportToEveryRegistrationIsConfirmedOnceAndLeavesNothingOpen) {
    start();
    int agent = -1, taker = -1, other = -1;
    Link la = reg("agent", &agent);
    Link lt = reg("event-log", &taker);
    Link lo = reg("no-reports", &other);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Op ev;
        ev.appId = agent;
        ev.op = 0;
        ev.conf = 1;
        ev.hasTid = true;
        ev.tid = 40 + round;
        ASSERT_TRUE(la.send(pmdwire::operationReq(ev)));
        ReadRsp atTaker, atOther;
        ASSERT_TRUE(lt.read(&atTaker)) << log();
        ASSERT_TRUE(lo.read(&atOther)) << log();
        Op rsp;
        rsp.appId = taker;
        rsp.tid = atTaker.tid;
        rsp.mode = 3;
        rsp.op = 0;
        ASSERT_TRUE(lt.send(pmdwire::operationReq(rsp)));
        ReadRsp cnf;
        ASSERT_TRUE(la.read(&cnf)) << log();
        EXPECT_EQ(4, cnf.mode);
        EXPECT_EQ(40 + round, cnf.tid);
        EXPECT_EQ(taker, cnf.sourceAppId);
        int status = 0;
        EXPECT_EQ(0, control(la, agent, 2, &status)) << "exchanges left open at the registration that did not answer";
        // A late answer of the other finds no exchange: no second confirmation.
        rsp.appId = other;
        rsp.tid = atOther.tid;
        ASSERT_TRUE(lo.send(pmdwire::operationReq(rsp)));
        EXPECT_TRUE(la.quietFor(200)) << "the sender was answered twice";
    }
}

// A registration file as the registration service writes it: a header, then
// one line per object, deleted ('1') and live ('0').
std::string orsHeader() {
    return "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
}

std::string orsEntry(char status, const std::string& oc, const std::string& oi, const std::string& agent) {
    return std::string(1, status) + ":5e000000:" + oc + ":" + oi +
           ":YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:" + agent + "::127.0.0.1:localhost:\n";
}

constexpr const char* kOrs = "/usr/QZ/conf/qzors";
const std::string kA = "1.3.6.1.4.1.59413.7.1";
const std::string kB = "1.3.6.1.4.1.59413.7.2";
const std::string kC = "1.3.6.1.4.1.59413.7.3";

std::string orsFixture() {
    return orsHeader() +
           orsEntry('1', kA, "inst-1", "gone-agent") +     // deleted: never used, though registered
           orsEntry('0', kA, "inst-1", "agent-one") +
           "not an entry\n" +
           orsEntry('0', kA, "*", "agent-any") +
           orsEntry('0', kA, "inst-2", "agent-two") +      // behind the "*" entry
           orsEntry('0', kB, "2.5.4.3=core-router,2.5.4.11=lab", "agent-dn") +
           orsEntry('0', kC, "*", "not-registered") +
           orsEntry('0', kB, "no-agent", "");
}

// Where an operation routed by its object lands: the agent's name, or the
// error reason the manager got.
class ByObject : public PmdTest {
protected:
    void SetUp() override {
        PmdTest::SetUp();
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf"));
        qztest::writeFile(kOrs, orsFixture());
        start();
        lm_ = reg("manager", &m_);
        ASSERT_GT(m_, 0);
        for (const char* name : {"gone-agent", "agent-one", "agent-any", "agent-two", "agent-dn", "QZORS_M"}) {
            int id = -1;
            agents_.push_back({name, reg(name, &id), id});
            ASSERT_GT(id, 0) << name;
        }
    }

    std::string route(Op op) {
        op.appId = m_;
        op.tid = ++tid_;
        if (!lm_.send(pmdwire::operationReq(op))) return "(send failed)";
        // Whoever gets it answers, so that no exchange stays open.
        std::vector<pollfd> fds;
        fds.push_back({lm_.fd(), POLLIN, 0});
        for (const Agent& a : agents_) fds.push_back({a.link.fd(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 20000) <= 0) return "(nothing arrived)";
        ReadRsp r;
        if (fds[0].revents != 0) {
            if (!lm_.read(&r)) return "(unreadable)";
            if (!r.error || r.tid != tid_ || r.mode != 4) return "(not an error report)";
            return "reason " + std::to_string(r.errorReason);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Agent& a = agents_[i - 1];
            if (!a.link.read(&r) || r.mode != 2 || r.sourceAppId != m_) return "(bad indication at " + a.name + ")";
            Op rsp;
            rsp.appId = a.id;
            rsp.tid = r.tid;
            rsp.mode = 3;
            if (!a.link.send(pmdwire::operationReq(rsp)) || !lm_.read(&r) || r.tid != tid_ || r.error)
                return "(no confirmation from " + a.name + ")";
            return a.name;
        }
        return "(nothing readable)";
    }

    static Op object(const std::string& oc, const std::string& oi) {
        Op op;
        op.objectClass = oc;
        op.objectInstance = oi;
        return op;
    }

    struct Agent {
        std::string name;
        Link link;
        int id;
    };
    Link lm_;
    int m_ = -1;
    int tid_ = 0;
    std::vector<Agent> agents_;
};

TEST_F(ByObject, TheFirstLiveEntryOfTheRegistrationFileNamesTheAgent) {
    char host[256] = {0};
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    struct Case {
        const char* what;
        Op op;
        std::string want;
    };
    auto viaAddress = [](Op op) {
        op.toIp = true;
        op.ip = inet_addr("127.0.0.1");
        return op;
    };
    auto viaName = [&](Op op) {
        op.toNode = host;
        return op;
    };
    Op dn = object(kB, "");
    dn.instanceDn = {{"2.5.4.3", "core-router"}, {"2.5.4.11", "lab"}};
    Op otherDn = dn;
    otherDn.instanceDn[1].second = "production";
    const std::vector<Case> cases = {
        {"instance of a live entry, a deleted one before it", object(kA, "inst-1"), "agent-one"},
        {"any other instance takes the \"*\" entry", object(kA, "inst-9"), "agent-any"},
        {"an instance whose own entry stands behind \"*\"", object(kA, "inst-2"), "agent-any"},
        {"no instance at all", object(kA, ""), "agent-any"},
        {"a distinguished name as attribute=value text", dn, "agent-dn"},
        {"another distinguished name", otherDn, "reason -6"},
        {"an instance no entry of its class holds", object(kB, "inst-1"), "reason -6"},
        {"an entry whose agent has not registered", object(kC, "x"), "reason -6"},
        {"an entry without agent name", object(kB, "no-agent"), "reason -6"},
        {"a class in no entry", object("1.3.6.1.4.1.59413.7", "inst-1"), "reason -6"},
        {"this station's address", viaAddress(object(kA, "inst-1")), "agent-one"},
        {"this station's name", viaName(object(kA, "inst-1")), "agent-one"},
        // The registration service's objects, in no entry: its daemon's.
        {"the registration master's object", object("1.3.6.1.4.1.59413.2.2.2.19", ""), "QZORS_M"},
        {"a registration slave's object", viaName(object("1.3.6.1.4.1.59413.2.2.2.18", "x")), "QZORS_M"},
        {"a class beside them", object("1.3.6.1.4.1.59413.2.2.2.17", ""), "reason -6"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, route(c.op)) << c.what << "\n" << log();
}

// The file as its writers change it: lines appended and deleted in place
// under a header whose sum agrees, each change seen at the next operation;
// an edit in place that leaves the header as it was is seen too, once the
// file is next read whole.
TEST_F(ByObject, AppendsDeletionsAndEditsInPlaceAreSeen) {
    std::vector<std::string> lines = {orsEntry('0', kC, "i-1", "agent-one")};
    auto write = [&] {
        uint16_t sum = 0;
        std::string body;
        for (const std::string& l : lines) {
            body += l;
            if (l[0] == '0') sum = static_cast<uint16_t>(sum + ORSf::calc_csum(l));
        }
        char head[8];
        std::snprintf(head, sizeof head, "%04x", sum);
        qztest::writeFile(kOrs, head + orsHeader().substr(4) + body);
    };
    write();
    EXPECT_EQ("agent-one", route(object(kC, "i-1")));
    lines.push_back(orsEntry('0', kC, "i-2", "agent-two"));
    write();
    EXPECT_EQ("agent-two", route(object(kC, "i-2")));
    lines[0][0] = '1';
    write();
    EXPECT_EQ("reason -6", route(object(kC, "i-1")));
    EXPECT_EQ("agent-two", route(object(kC, "i-2")));
    // Another agent's name of the same length, the header left alone.
    std::string text = qztest::readFile(kOrs);
    text.replace(text.find("agent-two"), 9, "agent-any");
    qztest::writeFile(kOrs, text);
    EXPECT_TRUE(qztest::eventually([&] { return route(object(kC, "i-2")) == "agent-any"; }, 30000)) << log();
}

// A flush of the registration cache in any process (qzors -f, regsvcd when
// its file changed whole) writes the flush stamp: pmd's cache forgets what
// it held at its next look-up, even of a file whose every trace of the change
// was put back (an edit in place, its size, its time and its header kept).
TEST_F(ByObject, AFlushAnywhereIsSeenAtTheNextOperation) {
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, kOrs, old, 0));
    ASSERT_EQ("agent-one", route(object(kA, "inst-1")));
    struct stat before {}, after {};
    ASSERT_EQ(0, stat(kOrs, &before));
    std::string text = qztest::readFile(kOrs);
    text.replace(text.find("agent-one"), 9, "agent-two");
    qztest::writeFile(kOrs, text);
    const timespec kept[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(0, utimensat(AT_FDCWD, kOrs, kept, 0));
    ASSERT_EQ(0, stat(kOrs, &after));
    ASSERT_EQ(before.st_ino, after.st_ino);
    ASSERT_EQ(before.st_size, after.st_size);
    ORSc elsewhere;
    elsewhere.Flush();
    EXPECT_EQ("agent-two", route(object(kA, "inst-1"))) << log();
    // And again at the next flush.
    text.replace(text.find("agent-two"), 9, "agent-any");
    qztest::writeFile(kOrs, text);
    ASSERT_EQ(0, utimensat(AT_FDCWD, kOrs, kept, 0));
    elsewhere.Flush();
    EXPECT_EQ("agent-any", route(object(kA, "inst-1"))) << log();
}

TEST_F(ByObject, TheFileIsTakenAsItStandsAtEachOperation) {
    ASSERT_EQ("agent-one", route(object(kA, "inst-1")));
    // A file unchanged for long, then rewritten in place to the same size:
    // the deletion shows at once.
    std::string text = orsFixture();
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, kOrs, old, 0));
    ASSERT_EQ("agent-one", route(object(kA, "inst-1")));
    struct stat before {}, after {};
    ASSERT_EQ(0, stat(kOrs, &before));
    text[text.find("0:5e000000:" + kA + ":inst-1:")] = '1';
    qztest::writeFile(kOrs, text);
    ASSERT_EQ(0, stat(kOrs, &after));
    ASSERT_EQ(before.st_ino, after.st_ino);
    ASSERT_EQ(before.st_size, after.st_size);
    EXPECT_EQ("agent-any", route(object(kA, "inst-1")));

    // A link in its place is not followed; no file routes nothing by object.
    ASSERT_EQ(0, rename(kOrs, "/usr/QZ/conf/qzors.real"));
    ASSERT_EQ(0, symlink("/usr/QZ/conf/qzors.real", kOrs));
    EXPECT_EQ("reason -6", route(object(kA, "inst-9")));
    ASSERT_EQ(0, unlink(kOrs));
    EXPECT_EQ("reason -6", route(object(kA, "inst-9")));
    ASSERT_EQ(0, rename("/usr/QZ/conf/qzors.real", kOrs));
    EXPECT_EQ("agent-any", route(object(kA, "inst-9")));
    // Routing by address still works with or without the file.
    Op direct;
    direct.toName = "agent-two";
    EXPECT_EQ("agent-two", route(direct));
}

}  // namespace
