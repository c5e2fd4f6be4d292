// The route check node against routers that are real SNMP agents: Debian's
// snmpd, one per router address (127.0.<n>.1, all on one port), each serving
// its own ipAddrTable, ipRouteTable and ifTable through a pass_persist table,
// so that every case (a loop, a broadcast next hop, an interface down) is a
// table of its own. A router address with no agent never answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agentaddr.h"
#include "checkroutednode.h"
#include "corrstore.h"
#include "engine_fixture.h"
#include "qztest.h"
#include "require.h"
#include "snmpd_fixture.h"
#include "station.h"
#include "zrtoken.h"

namespace {

using zrtest::Probe;

struct Addr {
    std::string address;
    int ifIndex;
    std::string mask;
};
struct Route {
    std::string dest;
    int ifIndex;
    std::string nextHop;
};
struct If {
    int index;
    std::string descr;
    int status;
};
struct Router {
    std::vector<Addr> addrs;
    std::vector<Route> routes;
    std::vector<If> ifs;
};

class CheckRoute : public ::testing::Test {
protected:
    void SetUp() override {
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        hosts_ = std::string("127.0.0.1 localhost\n127.0.9.1 ") + host + "\n";
        for (int n = 1; n <= 8; ++n)
            hosts_ += "127.0." + std::to_string(n) + ".1 r" + std::to_string(n) + "\n";
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", hosts_));
        port_ = qzsnmptest::freeLoopbackUdpPort();
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        for (pid_t p : agents_) qztest::stopProgram(p);
    }

    // Starts router n's agent on 127.0.n.1 with the tables given.
    void router(int n, const Router& r) {
        const std::string dir = qztest::makeTempDir("router" + std::to_string(n));
        std::string rows;
        auto add = [&rows](const std::string& oid, const char* type, const std::string& value) {
            rows += oid + " " + type + " " + value + "\n";
        };
        for (const Addr& a : r.addrs) {
            add(".1.3.6.1.2.1.4.20.1.1." + a.address, "ipaddress", a.address);
            add(".1.3.6.1.2.1.4.20.1.2." + a.address, "integer", std::to_string(a.ifIndex));
            add(".1.3.6.1.2.1.4.20.1.3." + a.address, "ipaddress", a.mask);
        }
        for (const Route& rt : r.routes) {
            add(".1.3.6.1.2.1.4.21.1.1." + rt.dest, "ipaddress", rt.dest);
            add(".1.3.6.1.2.1.4.21.1.2." + rt.dest, "integer", std::to_string(rt.ifIndex));
            add(".1.3.6.1.2.1.4.21.1.7." + rt.dest, "ipaddress", rt.nextHop);
            add(".1.3.6.1.2.1.4.21.1.8." + rt.dest, "integer", "4");
        }
        for (const If& i : r.ifs) {
            add(".1.3.6.1.2.1.2.2.1.1." + std::to_string(i.index), "integer", std::to_string(i.index));
            add(".1.3.6.1.2.1.2.2.1.2." + std::to_string(i.index), "string", i.descr);
            add(".1.3.6.1.2.1.2.2.1.8." + std::to_string(i.index), "integer", std::to_string(i.status));
        }
        qztest::writeFile(dir + "/rows", rows);
        std::string conf = "rocommunity public 127.0.0.0/8\n";
        for (const char* base : {".1.3.6.1.2.1.4.20", ".1.3.6.1.2.1.4.21", ".1.3.6.1.2.1.2.2"})
            conf += std::string("pass_persist ") + base + " " + ROUTE_TABLES_PATH + " " + dir + "/rows\n";
        qztest::writeFile(dir + "/snmpd.conf", conf);
        const std::string address = "127.0." + std::to_string(n) + ".1";
        // The agent's own modules for these tables are left out: the
        // helper's rows are the router's.
        const std::string cmd = "exec /usr/sbin/snmpd -I -ipAddrTable,ip,ifTable,interfaces,var_route,"
                                "ipCidrRouteTable,inetCidrRouteTable -f -Lo -C -c " + dir + "/snmpd.conf -p " + dir +
                                "/snmpd.pid udp:" + address + ":" + std::to_string(port_) + " >>" + dir +
                                "/snmpd.log 2>&1";
        pid_t pid = qztest::startProgram({"/bin/sh", "-c", cmd}, {"SNMP_PERSISTENT_DIR=" + dir + "/persist"});
        ASSERT_GT(pid, 0);
        agents_.push_back(pid);
        const std::string probe = r.addrs.empty() ? ".1.3.6.1.2.1.4.20.1" : ".1.3.6.1.2.1.4.20.1.1." + r.addrs[0].address;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                qztest::RunResult g = qztest::runProgram(
                    {"/usr/bin/snmpget", "-v1", "-c", "public", "-r", "0", "-t", "0.3", "-On",
                     address + ":" + std::to_string(port_), probe},
                    "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=" + dir + "/tool"});
                return g.exitCode() == 0 && g.out.find(probe) != std::string::npos;
            },
            20000))
            << qztest::readFile(dir + "/snmpd.log");
    }

    // One search from the start to the destination texts (bindings 1 and 2).
    bool search(const std::string& start, const std::string& dest, bool passOnUp = true, int* hits = nullptr,
                const char* source = "1", const std::string& data = "") {
        zrtest::Event ev(trapWith({start, dest}));
        zrtest::Held<CheckRouteDnode> n;
        if (!data.empty()) n->load(zrString(data.c_str()));
        n->setSource(source);
        n->setDest("2");
        n->setCommunity("public");
        n->setRetries(1);
        n->setRemotePort(port_);
        n->setPassOnUp(passOnUp);
        auto* probe = new Probe;
        n->Append_dnode(probe);
        bool passed = n->resolve(ev.data());
        EXPECT_EQ(probe->hits, passed ? 1 : 0);
        if (hits) *hits = probe->hits;
        return passed;
    }
    static QZsnmpPdu* trapWith(const std::vector<std::string>& texts) {
        QZsnmpPdu* pdu = zrtest::makePdu(zrtest::TrapFields{});
        for (const std::string& t : texts) zrtest::addBinding(pdu, 0x04, t);
        return pdu;
    }

    std::string hosts_;
    uint16_t port_ = 0;
    std::vector<pid_t> agents_;
};

const If kUp{1, "eth0", 1};
const std::string kMask8 = "255.0.0.0";

// A router on 127.0.n.1/8 (interface 1) whose other routes go to the next
// router.
Router via(int n, const std::string& dest, int next) {
    const std::string self = "127.0." + std::to_string(n) + ".1";
    return Router{{{self, 1, kMask8}}, {{dest, 1, "127.0." + std::to_string(next) + ".1"}}, {kUp}};
}

TEST_F(CheckRoute, FoundAtTheFirstRouterAndOnAnAttachedNetwork) {
    router(1, Router{{{"127.0.1.1", 1, kMask8}, {"10.5.1.1", 2, "255.255.255.0"}},
                     {{"10.5.1.0", 2, "10.5.1.1"}},
                     {kUp, {2, "eth1", 1}}});
    zrtest::LogCapture log;
    zrtest::MaskScope mask(AOT_RESOLVE);
    EXPECT_TRUE(search("r1", "10.5.1.1"));
    EXPECT_TRUE(log.has("found destination address 10.5.1.1"));
    EXPECT_TRUE(search("r1", "10.5.1.9"));
    EXPECT_TRUE(log.has("reached the last hop in the route to 10.5.1.9"));
    // Outside the attached network, no route.
    EXPECT_FALSE(search("r1", "10.6.0.1"));
    EXPECT_TRUE(log.has("ERROR: No route found via SNMP from r1 (127.0.1.1)"));
}

TEST_F(CheckRoute, SeveralHopsDefaultRouteAndInterfaceDown) {
    router(1, via(1, "10.7.0.0", 2));
    // Only a default route.
    router(2, via(2, "0.0.0.0", 3));
    router(3, Router{{{"127.0.3.1", 1, kMask8}, {"10.7.3.1", 2, "255.255.0.0"}},
                     {{"10.7.0.0", 2, "10.7.3.1"}},
                     {kUp, {2, "eth1", 2}}});
    zrtest::LogCapture log;
    zrtest::MaskScope mask(AOT_RESOLVE);
    EXPECT_TRUE(search("127.0.1.1", "10.7.3.50"));
    EXPECT_TRUE(log.has("next hop is 127.0.2.1 r2"));
    EXPECT_TRUE(log.has("next hop is 127.0.3.1 r3"));
    EXPECT_TRUE(log.has("WARNING: r3: Interface eth1 not up! Status = 2"));
    // The destination as a number, as "Origin" holds it.
    EXPECT_TRUE(search("r1", std::to_string(AgentAddress("10.7.3.50").value())));
}

TEST_F(CheckRoute, RoutingLoop) {
    router(1, via(1, "10.9.0.0", 2));
    router(2, via(2, "10.9.0.0", 1));
    zrtest::LogCapture log;
    EXPECT_FALSE(search("r1", "10.9.1.1"));
    EXPECT_TRUE(log.has("checkroute ERROR: Routing loop detected at r1."));
}

TEST_F(CheckRoute, BroadcastNextHopsAreSkipped) {
    // The /24 route's next hop is its subnet's broadcast; the default route's
    // is 0.0.0.0: both skipped with a warning, so no route.
    router(1, Router{{{"127.0.1.1", 1, kMask8}, {"10.8.1.1", 2, "255.255.255.0"}},
                     {{"10.8.2.0", 2, "10.8.1.255"}, {"0.0.0.0", 1, "0.0.0.0"}},
                     {kUp, {2, "eth1", 1}}});
    zrtest::LogCapture log;
    EXPECT_FALSE(search("r1", "10.8.2.7"));
    EXPECT_TRUE(log.has("WARNING: Next hop entry for IP address 10.8.2.0"));
    EXPECT_TRUE(log.has("is a broadcast address (10.8.1.255), ignoring entry."));
    EXPECT_TRUE(log.has("WARNING: Next hop entry for IP address 0.0.0.0 (the default route)"));
    EXPECT_TRUE(log.has("ERROR: No route found via SNMP from r1"));
}

TEST_F(CheckRoute, PassOnUpBothWaysAndUnknownEnds) {
    router(1, Router{{{"127.0.1.1", 1, kMask8}}, {}, {kUp}});
    int hits = 0;
    EXPECT_TRUE(search("r1", "127.0.1.1", true, &hits));
    EXPECT_FALSE(search("r1", "127.0.1.1", false, &hits));
    EXPECT_FALSE(search("r1", "10.1.1.1", true, &hits));
    EXPECT_TRUE(search("r1", "10.1.1.1", false, &hits));
    zrtest::LogCapture log;
    EXPECT_TRUE(search("r1", "no-such-host", false));
    EXPECT_TRUE(log.has("checkroute ERROR: Unknown ending host 2"));
    EXPECT_FALSE(search("nowhere", "127.0.1.1"));
    EXPECT_TRUE(log.has("checkroute ERROR: Unknown starting host 1"));
}

TEST_F(CheckRoute, ThisStationStartsAtTheManagementStation) {
    router(9, Router{{{"127.0.9.1", 1, kMask8}, {"10.4.4.4", 2, "255.255.255.0"}}, {}, {kUp}});
    EXPECT_TRUE(search("ignored", "10.4.4.4", true, nullptr, "This zorvane"));
}

// A node that starts a second search while the first is running.
class Nested : public Dnode {
public:
    explicit Nested(CheckRouteDnode* inner) : inner_(inner) { ZR_REF(inner_, "nested"); }
    ~Nested() override { ZR_UNREF(inner_, "nested"); }
    bool resolve(EventData* event) override {
        during = CheckRouteDnode::searching();
        answer = inner_->resolve(event);
        return false;
    }
    bool during = false;
    bool answer = true;

private:
    CheckRouteDnode* inner_;
};

TEST_F(CheckRoute, ASearchDuringASearchIsBypassed) {
    router(1, Router{{{"127.0.1.1", 1, kMask8}}, {}, {kUp}});
    zrtest::LogCapture log;
    zrtest::Event ev(trapWith({"r1", "127.0.1.1"}));
    zrtest::Held<CheckRouteDnode> outer;
    outer->setSource("1");
    outer->setDest("2");
    outer->setRemotePort(port_);
    outer->setCommunity("public");
    outer->setRetries(1);
    auto* inner = new CheckRouteDnode("1", "2");
    inner->setPassOnUp(false);
    auto* nested = new Nested(inner);
    outer->Append_dnode(nested);
    EXPECT_TRUE(outer->resolve(ev.data()));
    EXPECT_TRUE(nested->during);
    EXPECT_FALSE(nested->answer);
    EXPECT_TRUE(log.has("CheckRoute processing bypassed because a checkroute is already in progress"));
    EXPECT_FALSE(CheckRouteDnode::searching());
}

TEST_F(CheckRoute, TheTotalTimeEndsASearchAgainstSilentAgents) {
    // r5 has no agent. Each try of the node's own time-out (2 s, 3 tries)
    // would take 6 s; the search ends at its limit.
    CheckRouteDnode::setSearchTimeLimit(1000);
    zrtest::LogCapture log;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(search("r5", "10.1.1.1", true, nullptr, "1", "1 2 1 public 2 20 41216 0 silent"));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_TRUE(log.has("took longer than 1000 ms; stopping search.")) << log.text();

    // The same with the configured time-out, 5 s for r6, which has no agent either.
    qztest::RunResult conf =
        qztest::runProgram({qztest::binPath("xrdsnmpconf"), "-i"}, "127.0.6.1:public::50:1::161::::::::\n");
    ASSERT_EQ(0, conf.exitCode()) << conf.err;
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(search("r6", "10.1.1.1"));
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(4));
    const std::string text = log.text();
    EXPECT_NE(text.find("took longer than 1000 ms"), text.rfind("took longer than 1000 ms")) << text;
    CheckRouteDnode::setSearchTimeLimit(30000);
}

// Routers as second stations, each joined to the test by its veth pair, with
// snmpd on port 161 serving the station's real interface table; the address
// and route tables, which the routes between stations that are not linked
// to each other cannot make real, come from a pass_persist table. The last
// router has a second link, really down.
TEST(CheckRouteStations, SeveralHopsOverStationsWithTheirOwnInterfaces) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station r1(21, "router21"), r2(22, "router22"), r3(23, "router23");
    for (qztest::Station* st : {&r1, &r2, &r3}) QZTEST_REQUIRE(st->ok(), "a second station", st->error());
    ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n" + r1.address() + " router21\n" +
                                                      r2.address() + " router22\n" + r3.address() + " router23\n"));
    // The link's interface in a station, and its index.
    auto link = [](const qztest::Station& st, std::string* name) {
        // The station's own view: /sys here shows the test's network.
        qztest::RunResult r = st.run({"/bin/sh", "-c", "/usr/sbin/ip -o link show | while IFS=': @' read i n rest; "
                                                       "do [ \"$n\" = lo ] || { echo $n $i; break; }; done"});
        std::istringstream in(r.out);
        int index = 0;
        in >> *name >> index;
        return index;
    };
    std::string if1, if2, if3;
    const int ix1 = link(r1, &if1), ix2 = link(r2, &if2), ix3 = link(r3, &if3);
    ASSERT_TRUE(ix1 > 0 && ix2 > 0 && ix3 > 0);
    // Router 3: the destination network on its link, and a second link, down.
    for (const std::vector<std::string>& cmd :
         {std::vector<std::string>{"/usr/sbin/ip", "addr", "add", "10.7.3.1/16", "dev", if3},
          {"/usr/sbin/ip", "link", "add", "down0", "type", "veth", "peer", "name", "down1"},
          {"/usr/sbin/ip", "addr", "add", "10.8.9.1/24", "dev", "down0"}}) {
        qztest::RunResult r = r3.run(cmd);
        ASSERT_EQ(0, r.exitCode()) << cmd[1] << " " << cmd[2] << " " << if3 << ": " << r.out << r.err;
    }
    qztest::RunResult downIndex = r3.run({"/usr/sbin/ip", "-o", "link", "show", "down0"});
    const int ixDown = std::atoi(downIndex.out.c_str());
    ASSERT_GT(ixDown, 0);

    // The agent's ip group holds both address and route tables; both come
    // from the station's table file, the interfaces stay the agent's own.
    auto tables = [](const std::vector<Addr>& addrs, const std::vector<Route>& rows) {
        std::string out;
        for (const Addr& a : addrs) {
            out += ".1.3.6.1.2.1.4.20.1.1." + a.address + " ipaddress " + a.address + "\n";
            out += ".1.3.6.1.2.1.4.20.1.2." + a.address + " integer " + std::to_string(a.ifIndex) + "\n";
            out += ".1.3.6.1.2.1.4.20.1.3." + a.address + " ipaddress " + a.mask + "\n";
        }
        for (const Route& r : rows) {
            out += ".1.3.6.1.2.1.4.21.1.1." + r.dest + " ipaddress " + r.dest + "\n";
            out += ".1.3.6.1.2.1.4.21.1.2." + r.dest + " integer " + std::to_string(r.ifIndex) + "\n";
            out += ".1.3.6.1.2.1.4.21.1.7." + r.dest + " ipaddress " + r.nextHop + "\n";
            out += ".1.3.6.1.2.1.4.21.1.8." + r.dest + " integer 4\n";
        }
        return out;
    };
    const std::string mask30 = "255.255.255.252";
    r1.writeFile("/tmp/tables", tables({{r1.address(), ix1, mask30}},
                                       {{"10.7.0.0", ix1, r2.address()}, {"10.8.0.0", ix1, r2.address()}}));
    r2.writeFile("/tmp/tables", tables({{r2.address(), ix2, mask30}}, {{"0.0.0.0", ix2, r3.address()}}));
    r3.writeFile("/tmp/tables",
                 tables({{r3.address(), ix3, mask30}, {"10.7.3.1", ix3, "255.255.0.0"}, {"10.8.9.1", ixDown, "255.255.255.0"}},
                        {{"10.7.0.0", ix3, "10.7.3.1"}, {"10.8.9.0", ixDown, "10.8.9.1"}}));
    std::vector<pid_t> agents;
    for (qztest::Station* st : {&r1, &r2, &r3}) {
        st->writeFile("/tmp/snmpd.conf", std::string("rocommunity public\npass_persist .1.3.6.1.2.1.4.20 ") +
                                             ROUTE_TABLES_PATH + " /tmp/tables\npass_persist .1.3.6.1.2.1.4.21 " +
                                             ROUTE_TABLES_PATH + " /tmp/tables\n");
        agents.push_back(st->start({"/bin/sh", "-c",
                                    "exec /usr/sbin/snmpd -I -ip,var_route,ipCidrRouteTable,inetCidrRouteTable -f -Lo "
                                    "-C -c /tmp/snmpd.conf -p /tmp/snmpd.pid udp:161 >/tmp/snmpd.log 2>&1"},
                                   {"SNMP_PERSISTENT_DIR=/tmp/persist"}));
        const std::string address = st->address();
        ASSERT_TRUE(qztest::eventually(
            [&] {
                return qztest::runProgram({"/usr/bin/snmpget", "-v1", "-c", "public", "-r", "0", "-t", "0.3", "-On",
                                           address, ".1.3.6.1.2.1.4.20.1.1." + address},
                                          "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/tool"})
                           .exitCode() == 0;
            },
            20000))
            << st->readFile("/tmp/snmpd.log");
    }
    auto search = [&](const std::string& dest) {
        QZsnmpPdu* pdu = zrtest::makePdu(zrtest::TrapFields{});
        zrtest::addBinding(pdu, 0x04, r1.address());
        zrtest::addBinding(pdu, 0x04, dest);
        zrtest::Event ev(pdu);
        zrtest::Held<CheckRouteDnode> n("1", "2");
        n->setCommunity("public");
        n->setRetries(1);
        return n->resolve(ev.data());
    };
    zrtest::LogCapture log;
    zrtest::MaskScope mask(AOT_RESOLVE);
    EXPECT_TRUE(search("10.7.3.50")) << log.text();
    EXPECT_TRUE(log.has("next hop is " + r2.address() + " router22"));
    EXPECT_TRUE(log.has("next hop is " + r3.address() + " router23"));
    EXPECT_TRUE(log.has("reached the last hop in the route to 10.7.3.50"));
    // Over the link that is down: found, with the interface's own status.
    EXPECT_TRUE(search("10.8.9.5")) << log.text();
    EXPECT_TRUE(log.has("WARNING: router23: Interface down0 not up! Status = 2")) << log.text();
    // The destination is an address of the first router itself.
    EXPECT_TRUE(search(r1.address()));
    for (pid_t p : agents) qztest::stopProgram(p);
}

TEST(CheckRouteData, PortsHeldSwappedAndTheDataString) {
    zrtest::Held<CheckRouteDnode> n;
    EXPECT_STREQ(n->getLabel(), "untitled");
    EXPECT_EQ(n->remotePort(), 161);
    EXPECT_EQ(n->heldRemotePort(), 41216u);
    EXPECT_TRUE(n->passOnUp());
    EXPECT_EQ(n->retries(), 3);
    EXPECT_EQ(n->interval(), -1);
    zrTokenString d;
    for (const char* t : {"Origin", "dst", "0", "priv", "2", "30", "41216", "0", "path"}) d.addToken(t);
    ASSERT_EQ(0, n->load(d));
    EXPECT_EQ(n->remotePort(), 161);
    EXPECT_FALSE(n->passOnUp());
    n->setRemotePort(162);
    EXPECT_EQ(n->heldRemotePort(), 41472u);
    n->setRemotePort(161);
    zrTokenString back;
    n->store(back);
    EXPECT_EQ(zrString(back), zrString(d));
    Dnode* made = createDnodeOfKind(zrString("CheckRoute"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->asCheckRouteDnode(), made);
    ZR_REF(made, "test");
    ZR_UNREF(made, "test");
}

}  // namespace
