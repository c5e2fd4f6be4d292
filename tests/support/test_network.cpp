/*
 * Builds a routed network out of Linux namespaces with ip, unshare and nsenter, and runs an SNMP
 * agent in each router and host. The constructor goes through setUp in a fixed order: holder
 * processes, links and routes, then agents, since each stage needs the one before. Later work in a
 * node, from link commands to traps, enters the namespaces of that node's holder process by its
 * pid. dir_ ties the parts together: it has a directory for each node with the ready mark, the
 * agent's configuration and its log. tearDown undoes it in reverse, also after a setUp that failed
 * midway.
 */
#include "test_network.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace qztest {

namespace {

const char kIp[] = "/usr/sbin/ip";

// A node's namespaces live as long as this shell does; it names the node
// inside its own UTS namespace, and a router forwards.
const char kHolder[] = R"(set -eu
echo "$QZ_NODE_NAME" >/proc/sys/kernel/hostname
[ "$QZ_NODE_FORWARDS" = 0 ] || echo 1 >/proc/sys/net/ipv4/ip_forward
/usr/sbin/ip link set lo up
: >"$QZ_NODE_DIR/ready"
exec sleep infinity
)";

// Pads to two digits but does not cut: 7 gives "07" and 150 gives "150", so the names of up to 200
// hosts stay distinct.
std::string two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// "0A4D0002"-style as /proc/net/udp shows a bound address and port.
std::string procNetAddress(const std::string& address, int port) {
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return "";
    char b[32];
    std::snprintf(b, sizeof b, "%08X:%04X", static_cast<unsigned>(a.s_addr), port);
    return b;
}

// Two processes share a network namespace exactly when these link texts are equal. Empty when the
// process has gone or its link cannot be read. readlink adds no terminator, hence the explicit
// length.
std::string netNamespaceOf(pid_t pid) {
    char b[128];
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), b, sizeof b - 1);
    if (n <= 0) return "";
    return std::string(b, size_t(n));
}

std::string describe(const std::vector<std::string>& argv, const RunResult& r) {
    std::string s;
    for (const std::string& a : argv) s += (s.empty() ? "" : " ") + a;
    return s + ": " + (r.err.empty() ? r.out + " status " + std::to_string(r.status) : r.err);
}

}  // namespace

// setUp returns at its first failure with whatever it had made by then, and tearDown removes that.
// tearDown leaves error_ alone, so the reason can still be read afterwards.
TestNetwork::TestNetwork(int hosts, AgentSetups setups) {
    ok_ = setUp(hosts, setups);
    if (!ok_) tearDown();
}

TestNetwork::~TestNetwork() { tearDown(); }

// The pointers lead into the two vectors, which stop growing before setUp starts the first holder.
// They hold until tearDown clears the vectors.
std::vector<const TestNetwork::Node*> TestNetwork::nodes() const {
    std::vector<const Node*> all;
    for (const Node& n : routers_) all.push_back(&n);
    for (const Node& n : hosts_) all.push_back(&n);
    return all;
}

// Looks at routers and hosts only. Stations are not found here, which is why addStation checks
// their names itself.
const TestNetwork::Node* TestNetwork::find(const std::string& name) const {
    for (const Node* n : nodes())
        if (n->name == name) return n;
    return nullptr;
}

std::vector<const TestNetwork::Node*> TestNetwork::hostsOf(int router) const {
    std::vector<const Node*> mine;
    for (const Node& n : hosts_)
        if (n.router == router) mine.push_back(&n);
    return mine;
}

const TestNetwork::Node* TestNetwork::addStation(const std::string& name, int router) {
    if (!ok_ || router < 1 || router > int(routers_.size())) {
        error_ = "a station joins a test network that is up, on one of its routers' LANs";
        return nullptr;
    }
    // The name is the router's link to it as well.
    bool taken = find(name) != nullptr;
    // The stations already on this LAN give the next address: the first gets .201 and the fiftieth
    // .250. Hosts end at .101 even in a network of 200, so the two ranges do not meet.
    int before = 0;
    for (const Node& s : stations_) {
        taken = taken || s.name == name;
        before += s.router == router ? 1 : 0;
    }
    // The name becomes an interface name, which Linux limits to 15 characters, a directory under
    // dir_ and a word in a line of ip commands, so a slash or a space would break one of these.
    if (name.empty() || name.size() > 15 || name.find_first_of("/ ") != std::string::npos || taken || before >= 50) {
        error_ = "no station \"" + name + "\": a new name of at most 15 characters, at most 50 stations a LAN";
        return nullptr;
    }
    Node n;
    n.name = name;
    n.router = router;
    n.address = "10.77." + std::to_string(router) + "." + std::to_string(201 + before);
    n.link = name;
    if (!startHolder(n, false)) return nullptr;
    // Held from here, so that tearDown ends it however the rest goes.
    stations_.push_back(n);
    // A station that fails from here on stays in the list, so its name and its address remain
    // taken. ok_ does not change either: the rest of the network goes on.
    Node& station = stations_.back();
    bool gone = false;
    if (!eventually(
            [&] {
                // A dead holder also ends the wait, so a failure shows at once and not after 20
                // seconds; gone tells the two endings apart. Until the ready file exists the
                // holder may still be in the caller's namespaces, and a link sent to its pid would
                // land there.
                gone = !processAlive(station.holder);
                return gone || access((dir_ + "/" + name + "/ready").c_str(), F_OK) == 0;
            },
            20000) ||
        gone) {
        error_ = "the namespaces of " + name + " could not be made (unshare --net --uts)";
        return nullptr;
    }
    const std::string gateway = "10.77." + std::to_string(router) + ".1";
    // The router's batch makes both ends of the link and puts the far one into the station's
    // namespace as eth0. The second batch needs that eth0, so it runs only if the first succeeded.
    if (!batch(&routers_[size_t(router - 1)], "link add " + name + " type veth peer name eth0 netns " +
                                                  std::to_string(station.holder) + "\nlink set " + name +
                                                  " master lan\nlink set " + name + " up\n") ||
        !batch(&station, "addr add " + station.address + "/24 dev eth0\nlink set eth0 up\nroute add default via " +
                             gateway + "\n"))
        return nullptr;
    // A deque keeps its elements in place when it grows at the end, so this pointer outlasts later
    // addStation calls, until tearDown.
    return &station;
}

std::vector<std::string> TestNetwork::netSnmpEnv(const std::string& dir) const {
    return {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=" + (dir.empty() ? dir_ : dir)};
}

std::vector<std::string> TestNetwork::enter(const Node& node, const std::vector<std::string>& argv) const {
    // Only the network and host name change: paths and pids mean the same inside a node as
    // outside. nsenter replaces itself with the program, so the pid started is the program's. The
    // "--" keeps the program's own options from being read as nsenter's.
    std::vector<std::string> out = {"/usr/bin/nsenter", "-t", std::to_string(node.holder), "-n", "-u", "--"};
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

pid_t TestNetwork::start(const Node& node, const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv) const {
    return startProgram(enter(node, argv), extraEnv);
}

RunResult TestNetwork::run(const Node& node, const std::vector<std::string>& argv, const std::string& input,
                           const std::vector<std::string>& extraEnv, int timeoutMs) const {
    return runProgram(enter(node, argv), input, extraEnv, timeoutMs);
}

pid_t TestNetwork::fork(const Node& node, const std::function<int()>& f) const {
    const std::string net = "/proc/" + std::to_string(node.holder) + "/ns/net";
    // Output still buffered would be copied into the child, and a flush in f would write it a
    // second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int fd = open(net.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(10);
    close(fd);
    // _exit runs no destructors or exit handlers in the child, where the destructor of a copied
    // TestNetwork would stop the parent's nodes. It does not flush stdio either, so f must flush
    // what it prints.
    _exit(f());
}

int TestNetwork::listenOn(const Node& node, uint16_t* port) const {
    // A namespace joined is the joining thread's alone: a thread of its own
    // joins the node's and makes the socket there, which stays in it.
    int fd = -1;
    // The join right after makes it sound for the thread to write fd and *port by reference, and
    // the caller's own thread keeps its namespace.
    std::thread([&] {
        const int ns = open(("/proc/" + std::to_string(node.holder) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0) return;
        const bool joined = setns(ns, CLONE_NEWNET) == 0;
        close(ns);
        if (!joined || (fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) < 0) return;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        // The port in at is still zero, so bind lets the kernel pick a free one and getsockname
        // reads it back into at.
        socklen_t len = sizeof at;
        if (inet_pton(AF_INET, node.address.c_str(), &at.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        *port = ntohs(at.sin_port);
    }).join();
    // The caller owns the descriptor and closes it. On -1 *port has not been written.
    return fd;
}

RunResult TestNetwork::trap(const Node& node, const std::string& enterprise, int generic, int specific,
                            const std::vector<std::string>& bindings, const std::string& to) const {
    // A router also has an address on its LAN, so --clientaddr pins the source to the same address
    // the trap names as its agent. A given destination must carry its own port, as ":162" is added
    // only to the default.
    std::vector<std::string> argv = {"/usr/bin/snmptrap",
                                     "-v1",
                                     "-c",
                                     node.community,
                                     "--clientaddr=" + node.address,
                                     to.empty() ? std::string(kStationAddress) + ":162" : to,
                                     enterprise,
                                     node.address,
                                     std::to_string(generic),
                                     std::to_string(specific),
                                     ""};
    argv.insert(argv.end(), bindings.begin(), bindings.end());
    // A v1 trap is not acknowledged, so exit code 0 says that it was sent and not that it arrived.
    return run(node, argv, "", netSnmpEnv(), 20000);
}

RunResult TestNetwork::setLink(const Node& host, bool up) const {
    // Routers have number 0 and are turned away here with nothing run. Router numbers start at 1
    // and the vector at 0, hence the minus one below.
    if (host.router < 1 || host.router > int(routers_.size())) return RunResult{};
    return run(routers_[size_t(host.router - 1)], {kIp, "link", "set", host.link, up ? "up" : "down"});
}

RunResult TestNetwork::flap(const Node& host, bool up, const std::string& to) const {
    // The trap goes out only once the link has really changed. The router sends it, as its way to
    // the station does not cross the host's link.
    RunResult set = setLink(host, up);
    if (set.exitCode() != 0) return set;
    const Node& router = routers_[size_t(host.router - 1)];
    // A host whose linkIndex is 7, going down, gives trap 2 with three bindings, each OID ending
    // in .7: the index 7, then the two states, both 2.
    const std::string i = std::to_string(host.linkIndex), status = up ? "1" : "2";
    return trap(router, "1.3.6.1.6.3.1.1.5", up ? 3 : 2, 0,
                {"1.3.6.1.2.1.2.2.1.1." + i, "i", i, "1.3.6.1.2.1.2.2.1.7." + i, "i", status,
                 "1.3.6.1.2.1.2.2.1.8." + i, "i", status},
                to);
}

bool TestNetwork::startHolder(Node& node, bool forwards) {
    const std::string dir = dir_ + "/" + node.name;
    if (mkdir(dir.c_str(), 0755) != 0) {
        error_ = "cannot make " + dir;
        return false;
    }
    // unshare, the shell and sleep follow one another by exec in one process, so this pid holds
    // the namespaces throughout. It is returned before they exist: callers wait for the ready file
    // before using the node.
    node.holder = startProgram({"/usr/bin/unshare", "--net", "--uts", "/bin/sh", "-c", kHolder},
                               {"QZ_NODE_NAME=" + node.name, "QZ_NODE_DIR=" + dir,
                                std::string("QZ_NODE_FORWARDS=") + (forwards ? "1" : "0")});
    if (node.holder < 0) error_ = "fork failed";
    return node.holder > 0;
}

// ip -batch in the node's namespaces (the caller's for none).
bool TestNetwork::batch(const Node* node, const std::string& commands) {
    std::vector<std::string> argv = {kIp, "-batch", "-"};
    if (node) argv = enter(*node, argv);
    // ip stops at the first line that fails, and the lines before it stay in effect. Callers leave
    // the undoing to tearDown.
    const RunResult r = runProgram(argv, commands, {}, 20000);
    if (r.exitCode() == 0) return true;
    error_ = describe(argv, r) + "\n" + commands;
    return false;
}

bool TestNetwork::setUp(int hosts, const AgentSetups& setups) {
    if (hosts < 2 || hosts > 200) {
        error_ = "a test network has 2 to 200 hosts";
        return false;
    }
    if (!getenv("QZ_ISOLATED") || geteuid() != 0) {
        error_ = "the test network needs root in a private network namespace (tools/qz-isolate)";
        return false;
    }
    dir_ = makeTempDir("qznet");
    for (int r = 1; r <= 2; ++r) {
        Node n;
        n.name = "router" + std::to_string(r);
        n.address = "10.77.0." + std::to_string(1 + r);
        n.community = "qz-" + n.name;
        routers_.push_back(n);
    }
    // An odd host goes to router1: of 5 hosts, 3 are on the first LAN and 2 on the second.
    // Numbering starts over on each LAN at .2, so host04 is then 10.77.2.2.
    const int first = (hosts + 1) / 2;
    for (int i = 1; i <= hosts; ++i) {
        Node n;
        n.name = "host" + two(i);
        n.router = i <= first ? 1 : 2;
        const int j = i <= first ? i : i - first;
        n.address = "10.77." + std::to_string(n.router) + "." + std::to_string(1 + j);
        n.community = "qz-" + n.name;
        n.link = n.name;
        hosts_.push_back(n);
    }
    for (Node& n : routers_)
        if (!startHolder(n, true)) return false;
    for (Node& n : hosts_)
        if (!startHolder(n, false)) return false;
    bool gone = false;
    // The holders were all started beforehand, so they get ready side by side and share one 20
    // second limit.
    const bool ready = eventually(
        [&] {
            for (const Node* n : nodes()) {
                if (!processAlive(n->holder)) gone = true;
                if (gone) return true;
                if (access((dir_ + "/" + n->name + "/ready").c_str(), F_OK) != 0) return false;
            }
            return true;
        },
        20000);
    if (!ready || gone) {
        error_ = "a node's namespaces could not be made (unshare --net --uts)";
        return false;
    }

    // The station's side: the bridge, a link to each router, a route to
    // each router's LAN.
    std::string station = std::string("link add ") + kBridge + " type bridge\n" + "link set " + kBridge + " up\n" +
                          "addr add " + kStationAddress + "/24 dev " + kBridge + "\n";
    for (size_t r = 0; r < routers_.size(); ++r) {
        const std::string here = "qzr" + std::to_string(r + 1);
        station += "link add " + here + " type veth peer name eth0 netns " + std::to_string(routers_[r].holder) +
                   "\nlink set " + here + " master " + kBridge + "\nlink set " + here + " up\n";
        station += "route add 10.77." + std::to_string(r + 1) + ".0/24 via " + routers_[r].address + "\n";
    }
    // Set before the batch runs, because a batch that fails halfway may already have made the
    // bridge, and tearDown deletes it only when this is set.
    bridgeMade_ = true;
    if (!batch(nullptr, station)) return false;
    for (size_t r = 0; r < routers_.size(); ++r) {
        const Node& router = routers_[r];
        const std::string lan = "10.77." + std::to_string(r + 1) + ".";
        std::string cmds = "addr add " + router.address + "/24 dev eth0\nlink set eth0 up\n" +
                           "link add lan type bridge\nlink set lan up\naddr add " + lan + "1/24 dev lan\n";
        for (const Node* h : hostsOf(int(r + 1)))
            cmds += "link add " + h->link + " type veth peer name eth0 netns " + std::to_string(h->holder) +
                    "\nlink set " + h->link + " master lan\nlink set " + h->link + " up\n";
        for (size_t o = 0; o < routers_.size(); ++o)
            if (o != r) cmds += "route add 10.77." + std::to_string(o + 1) + ".0/24 via " + routers_[o].address + "\n";
        if (!batch(&router, cmds)) return false;
        // Each host's link by its ifIndex, as the router's agent numbers it.
        const RunResult links = run(router, {kIp, "-o", "link", "show"});
        std::istringstream in(links.out);
        for (std::string line; std::getline(in, line);) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            // From "5: host01@if2: <...", colon is 1, the name runs from position 3 up to the "@",
            // and atoi stops at the first colon with 5.
            const std::string name = line.substr(colon + 2, line.find_first_of("@:", colon + 2) - colon - 2);
            for (Node& h : hosts_)
                if (h.router == int(r + 1) && h.link == name) h.linkIndex = std::atoi(line.c_str());
        }
    }
    for (Node& h : hosts_) {
        if (h.linkIndex <= 0) {
            error_ = "no link of " + routers_[size_t(h.router - 1)].name + " to " + h.name;
            return false;
        }
        if (!batch(&h, "addr add " + h.address + "/24 dev eth0\nlink set eth0 up\nroute add default via 10.77." +
                           std::to_string(h.router) + ".1\n"))
            return false;
    }

    // The agents, each on its own address only.
    std::vector<Node*> all;
    for (Node& n : routers_) all.push_back(&n);
    for (Node& n : hosts_) all.push_back(&n);
    for (Node* n : all) {
        const std::string dir = dir_ + "/" + n->name;
        // The callback sees the node with its address, holder and link index filled in, but snmpd
        // still -1. The disk's path is passed whether or not there will be a disk.
        const AgentSetup setup = setups ? setups(*n, disk(*n)) : AgentSetup{};
        if (setup.diskKiB > 0) {
            const std::string at = disk(*n);
            const RunResult made = mkdir(at.c_str(), 0755) == 0
                                       ? runProgram({"/bin/mount", "-t", "tmpfs", "-o",
                                                     "size=" + std::to_string(setup.diskKiB) + "k,mode=0755",
                                                     "qznet-disk", at},
                                                    "", {}, 20000)
                                       : RunResult{};
            if (made.exitCode() != 0) {
                error_ = "no disk for " + n->name + " at " + at + ": " + made.err;
                return false;
            }
            // Listed only once mounted, so tearDown unmounts just the disks that exist.
            disks_.push_back(at);
        }
        writeFile(dir + "/snmpd.conf", "agentAddress udp:" + n->address + ":161\n" + "rocommunity " + n->community +
                                           " default\n" + "sysName " + n->name + "\n" +
                                           "sysLocation " + (n->router ? "LAN " + std::to_string(n->router) :
                                                                         std::string("backbone")) +
                                           "\nsysContact root\n" + setup.config);
        // With -f the agent stays in the foreground, so the pid kept is the one to watch and stop.
        // With -C it reads no configuration but the file given, and the machine's own stays out of
        // the test.
        n->snmpd = start(*n, {"/usr/sbin/snmpd", "-f", "-C", "-c", dir + "/snmpd.conf", "-Lf", dir + "/snmpd.log"},
                         netSnmpEnv(dir));
        if (n->snmpd < 0) {
            error_ = "fork failed";
            return false;
        }
    }
    for (Node* n : all) {
        // A running agent may not be listening yet, and requests sent too early would be lost. The
        // agent counts as up once its address and port show in the UDP table of its own namespace,
        // read through the holder's pid.
        const std::string bound = procNetAddress(n->address, 161);
        const std::string table = "/proc/" + std::to_string(n->holder) + "/net/udp";
        bool died = false;
        if (!eventually(
                [&] {
                    died = !processAlive(n->snmpd);
                    return died || readFile(table).find(bound) != std::string::npos;
                },
                20000) ||
            died) {
            // The log is copied into the error now because tearDown deletes the directory.
            error_ = "snmpd of " + n->name + " did not start: " + readFile(dir_ + "/" + n->name + "/snmpd.log");
            return false;
        }
    }
    return true;
}

void TestNetwork::tearDown() {
    std::vector<Node*> all;
    for (Node& n : routers_) all.push_back(&n);
    for (Node& n : hosts_) all.push_back(&n);
    // All agents are signalled before the first is waited for, so they shut down together and the
    // waits below do not add up.
    for (Node* n : all)
        if (n->snmpd > 0) kill(n->snmpd, SIGTERM);
    for (Node* n : all)
        if (n->snmpd > 0) {
            stopProgram(n->snmpd, SIGTERM, 3000);
            n->snmpd = -1;
        }
    // Stations join only for the second round: they have no agent, just a holder to end.
    for (Node& n : stations_) all.push_back(&n);
    for (Node* n : all)
        if (n->holder > 0) {
            stopProgram(n->holder, SIGKILL, 0);
            n->holder = -1;
        }
    if (bridgeMade_) {
        runProgram({kIp, "link", "del", kBridge}, "", {}, 20000);
        bridgeMade_ = false;
    }
    // A namespace goes, and its links with it, a moment after its last process.
    eventually([] { return leftovers().empty(); }, 10000);
    // An agent still running could keep its disk busy, so this follows the stops. It comes before
    // the rm because a mount point cannot be removed while something is mounted on it.
    for (const std::string& d : disks_) runProgram({"/bin/umount", d}, "", {}, 20000);
    disks_.clear();
    if (!dir_.empty()) {
        runProgram({"/bin/rm", "-rf", dir_});
        dir_.clear();
    }
    // From here on, Node pointers handed out by nodes(), find, hostsOf and addStation are
    // dangling.
    routers_.clear();
    hosts_.clear();
    stations_.clear();
    ok_ = false;
}

std::vector<std::string> TestNetwork::leftovers() {
    std::vector<std::string> left;
    const RunResult links = runProgram({kIp, "-o", "link", "show"}, "", {}, 20000);
    std::istringstream in(links.out);
    // The leading space ties the match to the start of a name, and lines that give qznet0 as their
    // master match too. What is kept ends at the ">" that closes the link's flags.
    for (std::string line; std::getline(in, line);)
        if (line.find(std::string(" ") + kBridge) != std::string::npos || line.find(" qzr") != std::string::npos)
            left.push_back("link: " + line.substr(0, line.find('>') + 1));
    const std::string mine = netNamespaceOf(getpid());
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            // Entries of /proc that are not processes do not start with a digit, so atoi gives 0
            // and they are skipped.
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            const std::string ns = netNamespaceOf(pid);
            const std::string cmd = readFile("/proc/" + std::to_string(pid) + "/cmdline");
            // A holder shows by its foreign namespace, as its command line is just sleep. The
            // command line is checked too because the namespace of a process can be unreadable,
            // and an empty one does not count as foreign.
            if ((!ns.empty() && ns != mine) || cmd.find("/qznet") != std::string::npos)
                left.push_back("process " + std::to_string(pid) + " " + executableOf(pid) + " in " + ns);
        }
        closedir(d);
    }
    return left;
}

}  // namespace qztest
