// A small routed network for end-to-end tests and benchmarks. The calling
// process's network namespace (the station's) holds a bridge, qznet0, with
// the station at 10.77.0.1/24. Two routers hang on it (router1 at
// 10.77.0.2, router2 at 10.77.0.3), each a network and host-name namespace
// of its own forwarding between the bridge and a LAN of its own
// (10.77.<r>.0/24, the router at .1); the hosts sit on their router's LAN
// (host01 at 10.77.1.2, ...), half on each, and are reached only through
// it. Every node runs Debian's snmpd on its own address with its own
// community and sysName, and sends traps with snmptrap from its own address.
// A node's agent may be given more of its configuration (its system object
// id, the notifications it sends by itself) and a small disk of its own, a
// tmpfs it watches, mounted before the agent starts.
//
// Nothing outlives the object: its destructor stops the agents and the
// namespaces' holders and deletes the bridge; leftovers() lists what would
// be left of it. It needs root in a private network namespace (the tests'
// and the benchmarks' isolation): it refuses to change the machine's own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"

namespace qztest {

class TestNetwork {
public:
    struct Node {
        std::string name;       // the host name and sysName: "router1", "host07"
        std::string address;    // the address it sends from and snmpd listens on
        std::string community;  // snmpd's read community and the traps' community
        int router = 0;         // its router's number; 0 for a router
        std::string link;       // a host: its router's link to it ("host07"); empty for a router
        int linkIndex = 0;      // a host: that link's ifIndex in its router
        pid_t holder = -1;      // the process holding its namespaces
        pid_t snmpd = -1;
    };

    // What a node's agent is given beyond its address, community and names.
    struct AgentSetup {
        std::string config;  // more lines of its snmpd.conf
        int diskKiB = 0;     // a disk of its own of that size, mounted at disk(node); none when 0
    };
    // Made for each node before its agent starts; disk is where its disk,
    // when it has one, is mounted.
    using AgentSetups = std::function<AgentSetup(const Node& node, const std::string& disk)>;

    static constexpr const char* kBridge = "qznet0";
    static constexpr const char* kStationAddress = "10.77.0.1";

    // hosts (2..200) are dealt out to the two routers, the first half to
    // router1. Comes up whole or not at all: ok() says which.
    explicit TestNetwork(int hosts = 20, AgentSetups setups = {});
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    const std::vector<Node>& routers() const { return routers_; }
    const std::vector<Node>& hosts() const { return hosts_; }
    // Routers, then hosts.
    std::vector<const Node*> nodes() const;
    const Node* find(const std::string& name) const;
    // A router's hosts, in order.
    std::vector<const Node*> hostsOf(int router) const;
    // Where the node's own disk is mounted (its setup gave it one).
    std::string disk(const Node& node) const { return dir_ + "/" + node.name + "/disk"; }

    // A station of the network that runs no agent (a client station: a
    // network and host-name namespace of its own and nothing started in
    // it), on the router's LAN at 10.77.<router>.<201 + the LAN's stations
    // before it>, reached through that router as its hosts are. It is none
    // of nodes(). Null when it could not be set up; error() says why.
    const Node* addStation(const std::string& name, int router);
    const std::deque<Node>& stations() const { return stations_; }

    // A program inside the node's network and host-name namespaces; the pid
    // is the program's own (stop it with stopProgram).
    pid_t start(const Node& node, const std::vector<std::string>& argv,
                const std::vector<std::string>& extraEnv = {}) const;
    RunResult run(const Node& node, const std::vector<std::string>& argv, const std::string& input = "",
                  const std::vector<std::string>& extraEnv = {}, int timeoutMs = 30000) const;
    // Runs f in a forked child that has joined the node's network namespace
    // (a sender of datagrams from the node's own address). The child's pid,
    // -1 when fork failed; it exits with f's status, or 10 when the
    // namespace could not be joined.
    pid_t fork(const Node& node, const std::function<int()>& f) const;

    // A TCP socket listening on the node's address, made inside its network
    // namespace (a server of the node's own that the station reaches across
    // the network); its port in *port. -1 when it could not be made.
    int listenOn(const Node& node, uint16_t* port) const;

    // snmptrap -v1 from the node to the station (port 162 unless given):
    // enterprise, the node's address as the agent, generic, specific, then
    // the bindings as snmptrap takes them (OID TYPE VALUE ...).
    RunResult trap(const Node& node, const std::string& enterprise, int generic, int specific,
                   const std::vector<std::string>& bindings = {}, const std::string& to = "") const;
    // The host's link at its router set down or up for real, and nothing
    // more: a router whose agent watches its links tells it itself.
    RunResult setLink(const Node& host, bool up) const;
    // The link set, then the router's linkDown or linkUp trap for it (its
    // ifIndex bound) sent with snmptrap.
    RunResult flap(const Node& host, bool up, const std::string& to = "") const;

    // The environment net-snmp's tools get here: no MIBs read, the
    // persistent files kept in the network's own directory.
    std::vector<std::string> netSnmpEnv(const std::string& dir = "") const;

    // Stops everything; the destructor calls it too.
    void tearDown();

    // What of any test network is left in the calling process's network
    // namespace and among its processes: its links, processes in other
    // network namespaces, its agents. Empty when nothing is.
    static std::vector<std::string> leftovers();

private:
    bool setUp(int hosts, const AgentSetups& setups);
    bool startHolder(Node& node, bool forwards);
    std::vector<std::string> enter(const Node& node, const std::vector<std::string>& argv) const;
    bool batch(const Node* node, const std::string& commands);

    std::string dir_;
    std::vector<Node> routers_, hosts_;
    // Kept where they were made: callers hold pointers to them.
    std::deque<Node> stations_;
    // The nodes' disks mounted, unmounted before the directory goes.
    std::vector<std::string> disks_;
    bool ok_ = false;
    bool bridgeMade_ = false;
    std::string error_;
};

}  // namespace qztest
