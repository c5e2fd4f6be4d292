// The time from a trap to what the operator sees: router1 sends, from its
// own namespace, the topology trap that fails its vertex, and the time runs
// until every pixel of a square in router1's symbol on the operator's map
// is red (trapd, dadi, xxmd, XX Map and the map program on its Xvfb, the
// station installed and started as make run does). Meanwhile router2's ten
// hosts, each from its own namespace, send link-down and link-up traps at
// the storm's rate in all. The anchor is the same trap under the same storm
// into net-snmp's snmptrapd piped into SEC, whose rule writes a line for it:
// the time until that line is there. The sides take turns in each round;
// each round's figure is the median of its samples, and the median and
// spread of the rounds are shown, with the ratio. Goal: at 1,000 traps a
// second, ours at most 1.5 times the anchor's time (about 1.15 times it as
// the station is: the map's red a third later than that fails).
//
// usage: bench_trap_to_colour [SAMPLES] [ROUNDS] [RATE]
//        (defaults 10 samples a side and round, 3 rounds, 1000 traps/s)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "eventpducodec.h"
#include "lan_traps.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qztest.h"
#include "station/operator_input.h"
#include "test_network.h"
#include "station_watch.h"
#include "trap_bytes.h"
#include "zrotsession.h"

namespace {

using lantraps::TestNetwork;
using qzwstation::OperatorInput;
using qzwstation::Point;
using qzbench::fileSize;
using qzbench::medianOf;
using qzbench::now;
using qzbench::sendFrom;
using qzbench::stationPort;
using qzbench::when;

const std::string kRoot = "/usr/QZ";
const std::string kWork = "/tmp/trapcolour";
const std::string kSecOut = kWork + "/sec.out";
constexpr uint16_t kTrapdPort = 162;
constexpr uint16_t kAnchorPort = 1162;

// snmptrapd prints each trap as "trap <enterprise> <generic> <specific>
// <agent> <bindings>"; the rule writes router1's failing state trap.
const char kSecRules[] =
    "type=Single\nptype=RegExp\n"
    "pattern=^trap \\.?1\\.3\\.6\\.1\\.4\\.1\\.2\\.5\\.3 6 \\.?1879048194 \\S+ .*\"router1\"\n"
    "desc=router1 state\naction=write /tmp/trapcolour/sec.out $0\n";

// An SNMPv1 trap from the node as snmptrap sends it: integer and string
// bindings in order.
struct Binding {
    std::vector<ObjectID> oid;
    int32_t integer = 0;
    std::string text;
    bool isText = false;
};

std::vector<ObjectID> dotted(const std::string& s) {
    std::vector<ObjectID> out;
    for (const char* p = s.c_str(); *p != '\0';) {
        char* end = nullptr;
        out.push_back(ObjectID(strtoul(p, &end, 10)));
        p = *end == '.' ? end + 1 : end;
    }
    return out;
}

std::string encodeTrap(const TestNetwork::Node& node, const std::string& enterprise, int generic, int specific,
                       std::vector<Binding> bindings) {
    std::vector<ObjectID> ent = dotted(enterprise);
    std::vector<QZsnmpVarBind> vbs(bindings.size());
    for (size_t i = 0; i < bindings.size(); ++i) {
        QZsnmpVarBind& v = vbs[i];
        v.next_variable = i + 1 < bindings.size() ? &vbs[i + 1] : nullptr;
        v.oid = bindings[i].oid.data();
        v.oid_length = uint32_t(bindings[i].oid.size());
        if (bindings[i].isText) {
            v.type = QZASN_OCTET_STR;
            v.val.string = reinterpret_cast<uint8_t*>(&bindings[i].text[0]);
            v.val_len = uint32_t(bindings[i].text.size());
        } else {
            v.type = QZASN_INTEGER;
            v.val.integer = &bindings[i].integer;
            v.val_len = sizeof(int32_t);
        }
    }
    QZsnmpPdu pdu{};
    pdu.enterprise = ent.data();
    pdu.enterprise_length = uint32_t(ent.size());
    pdu.generic_type = generic;
    pdu.specific_type = specific;
    pdu.variables = vbs.empty() ? nullptr : vbs.data();
    return qzbench::trapFrom(node, pdu);
}

Binding integer(const std::string& oid, int32_t v) { return Binding{dotted(oid), v, "", false}; }
Binding text(const std::string& oid, const std::string& v) { return Binding{dotted(oid), 0, v, true}; }

// router1's vertex failed or up, as lantraps::sendState sends it.
std::string stateTrap(const TestNetwork::Node& router, bool up) {
    using lantraps::column;
    return encodeTrap(router, lantraps::kTopology, 6, lantraps::VERTEX_STATE,
                      {integer(column("1.1", 2), lantraps::kEthernet), text(column("1.1", 3), router.name),
                       integer(column("1.1", 10), up ? 2 : 1), integer(column("1.1", 11), 2),
                       integer(column("1.1", 12), up ? 0 : 2)});
}

std::string linkTrap(const TestNetwork::Node& host, int generic) {
    return encodeTrap(host, "1.3.6.1.6.3.1.1.5", generic, 0, {integer("1.3.6.1.2.1.2.2.1.1.1", 1)});
}

// In a host's namespace until killed: its link traps to both sides, down
// and up in turn, at the rate, a millisecond's share at a time.
int storm(const std::string& down, const std::string& up, double rate) {
    const sockaddr_in ours = stationPort(kTrapdPort), anchor = stationPort(kAnchorPort);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 1;
    const double t0 = now();
    for (long sent = 0;;) {
        const double wait = t0 + double(sent) / rate - now();
        if (wait > 0) {
            timespec ts{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
            nanosleep(&ts, nullptr);
        }
        const long due = long((now() - t0) * rate) + 1;
        for (; sent < due; ++sent) {
            const std::string& d = sent % 2 ? up : down;
            sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&ours), sizeof ours);
            sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&anchor), sizeof anchor);
        }
    }
}

std::vector<Point> patchesOn(OperatorInput& hands, const std::string& submap, const std::string& colour) {
    qzwstation::FoundWidget drawing;
    if (!hands.submapDrawing(submap, &drawing)) return {};
    XRaiseWindow(hands.display(), drawing.shell.window);
    XSync(hands.display(), False);
    return hands.patches(drawing.widget, colour);
}

int fail(const std::string& why) {
    fprintf(stderr, "bench_trap_to_colour: %s\n", why.c_str());
    return 1;
}

int run(int samples, int rounds, double rate) {
    if (system(("rm -rf " + kWork + " && mkdir -p " + kWork).c_str()) != 0) return fail("cannot make " + kWork);
    TestNetwork net;
    if (!net.ok()) return fail("the test network: " + net.error());
    const std::string tools = std::string(QZ_SOURCE_DIR) + "/tools/";
    qztest::RunResult r = qztest::runScript(tools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 300000);
    if (r.exitCode() != 0) return fail("install: " + r.out + r.err);
    // dadi applies the topology traps of the devices the administrator
    // listed, read at its start.
    lantraps::listAgents(net);
    // The open monitor's server, started with the station, shows its
    // applications' graph on the root submap, where this benchmark opens the
    // LAN by its one green symbol; it plays no part in a trap's way to the
    // map, so the benchmark's station runs without it.
    {
        std::string suf = qztest::readFile(kRoot + "/conf/qzsuf");
        const size_t line = suf.find("0:extmond:");
        const size_t start = line == std::string::npos ? line : suf.find(":QZs_YES_START:", line);
        if (start == std::string::npos || start > suf.find('\n', line))
            return fail("no start-up line of extmond in " + kRoot + "/conf/qzsuf");
        suf.replace(start, 15, ":QZs_NO_START:");
        qztest::writeFile(kRoot + "/conf/qzsuf", suf, 0644);
    }
    r = qztest::runScript(tools + "run-station.sh", {kRoot}, {}, 300000);
    const size_t at = r.out.find("Xvfb :");
    if (r.exitCode() != 0 || at == std::string::npos) return fail("start: " + r.out + r.err);
    const std::string display = r.out.substr(at + 5, r.out.find(',', at) - at - 5);
    setenv("XAUTHORITY", (kRoot + "/pids/qzw_run.xauth").c_str(), 1);
    OperatorInput hands(display);
    if (!hands.ok()) return fail("cannot open " + display);

    // The anchor: snmptrapd's lines into SEC, line by line.
    const pid_t anchor = qzbench::startSecAnchor(kWork, kAnchorPort, kSecRules);
    if (anchor <= 0) return fail("cannot start snmptrapd and SEC");

    // The LAN on the map, opened by the operator.
    const TestNetwork::Node& router1 = net.routers()[0];
    std::vector<const TestNetwork::Node*> lan{&router1};
    for (const TestNetwork::Node* h : net.hostsOf(1)) lan.push_back(h);
    auto graphs = [] {
        TopoMgrSessionAppl s(noDataStorageAppl, "/usr/QZ/sockets/gtm.socket", -1, nullptr);
        if (GtmGetError() != 0) return -1;
        TopoTables t(&s);
        Entry q;
        q.setTableId(graphTableId);
        q.setNotifId(gtmGet);
        EntryLst result;
        int rc = t.queryEntry(q, result, gtmQueryTable);
        // The LAN's graph alone, whatever else the station keeps.
        int n = 0;
        result.reset();
        for (Entry* e = ++result; e; e = ++result) {
            const OctetString* name = e->getRow().graphEntry.graphName;
            if (name != nullptr && name->getStrPtr() != nullptr &&
                std::string(name->getStrPtr(), name->getLen()).rfind("lan", 0) == 0)
                n++;
        }
        result.freeUp();
        return rc != 0 ? -1 : n;
    };
    if (!qztest::eventually([&] { return lantraps::sendLan(net, router1).exitCode() == 0 && graphs() == 1; }, 60000))
        return fail("dadi never held the LAN: " + qztest::readFile(kRoot + "/log/dadi.log"));
    int index = 0;
    for (const TestNetwork::Node* n : lan)
        if (!lantraps::sendVertexAndMember(net, *n, ++index)) return fail("cannot send " + n->name + "'s traps");
    std::vector<Point> symbols;
    if (!qztest::eventually([&] { return (symbols = patchesOn(hands, "Root", "green")).size() == 1; }, 60000))
        return fail("the LAN was never drawn on the root submap");
    hands.click(symbols[0], 1, 2);
    if (!qztest::eventually([&] { return patchesOn(hands, "LAN 1", "green").size() == lan.size(); }, 60000))
        return fail("the LAN 1 submap never showed its members");
    const std::string down = stateTrap(router1, false), up = stateTrap(router1, true);
    if (sendFrom(net, router1, down, kTrapdPort) < 0 ||
        !qztest::eventually([&] { return (symbols = patchesOn(hands, "LAN 1", "red")).size() == 1; }, 30000))
        return fail("router1's symbol never turned red");
    qzbench::reapSenders();
    const Point router = symbols[0];
    Display* dpy = hands.display();
    auto back = [&] {
        const bool green = sendFrom(net, router1, up, kTrapdPort) >= 0 &&
                           when([&] { return lantraps::squareOf(dpy, router, 4, "green"); }) >= 0;
        qzbench::reapSenders();
        return green;
    };
    if (!back()) return fail("router1's symbol never turned green again");

    // The storm, from router2's hosts.
    std::vector<pid_t> senders;
    const std::vector<const TestNetwork::Node*> stormers = net.hostsOf(2);
    for (const TestNetwork::Node* h : stormers) {
        const std::string d = linkTrap(*h, 2), u = linkTrap(*h, 3);
        const double share = rate / double(stormers.size());
        senders.push_back(net.fork(*h, [d, u, share] { return storm(d, u, share); }));
    }
    sleep(2);

    qzbench::Figure ours, theirs;
    bool lost = false;
    qzbench::inTurns(rounds, {
        [&] {
            std::vector<double> ms;
            for (int i = 0; i < samples && !lost; ++i) {
                const double sent = sendFrom(net, router1, down, kTrapdPort);
                const double seen = when([&] { return lantraps::squareOf(dpy, router, 4, "red"); });
                qzbench::reapSenders();
                if (sent < 0 || seen < 0 || !back()) lost = true;
                else ms.push_back((seen - sent) * 1000);
            }
            ours.add(medianOf(ms));
        },
        [&] {
            std::vector<double> ms;
            for (int i = 0; i < samples && !lost; ++i) {
                const long before = fileSize(kSecOut);
                const double sent = sendFrom(net, router1, down, kAnchorPort);
                const double seen = when([&] { return fileSize(kSecOut) > before; });
                qzbench::reapSenders();
                if (sent < 0 || seen < 0) lost = true;
                else ms.push_back((seen - sent) * 1000);
            }
            theirs.add(medianOf(ms));
        },
    });
    for (pid_t p : senders) qztest::stopProgram(p, SIGKILL);
    qztest::stopProgram(anchor);
    qztest::runProgram({kRoot + "/bin/qzstop"}, "", {}, 60000);
    qztest::runProgram({kRoot + "/bin/tracectl", "-sp"}, "", {}, 60000);
    if (lost) return fail("a sample never arrived");

    printf("trap to colour at %.0f traps/s, %d samples a side and round\n", rate, samples);
    printf("anchor (snmptrapd piped into SEC, the trap to its rule's line): %s\n", theirs.text("%.1f", " ms").c_str());
    printf("ours (trapd, dadi, xxmd, XX Map, the map program, the trap to red pixels): %s\n",
           ours.text("%.1f", " ms").c_str());
    printf("ratio ours/anchor: %s\n", ours.over(theirs).text("%.2f").c_str());
    qzbench::warnIfUntrusted("anchor", theirs);
    qzbench::warnIfUntrusted("ours", ours);
    qzbench::goalLine({"trap to red pixels on the map / snmptrapd into SEC to its line, under a link storm", " ms",
                       "%.1f", true, 1.5},
                      theirs, ours, ours.over(theirs));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    const int samples = argc > 1 ? atoi(argv[1]) : 10;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    const double rate = argc > 3 ? atof(argv[3]) : 1000;
    if (samples < 1 || rounds < 1 || rate <= 0) {
        fputs("usage: bench_trap_to_colour [SAMPLES] [ROUNDS] [RATE]\n", stderr);
        return 2;
    }
    return run(samples, rounds, rate);
}
