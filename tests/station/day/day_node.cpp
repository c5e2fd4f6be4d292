/*
 * Stores one node in the station's topology and reads the topology back as text. The three
 * functions offered to callers hand their work to inOwnProcess, which runs it in a child process
 * with the object database open and returns the child's text through a pipe. Results and errors
 * travel in that same string, so a caller tells them apart by content; for addNode, empty means
 * stored. addNode and topologyCounts use the topology client, while topologyPrinted opens a store
 * directly and captures what the printers write.
 */
#include "day_node.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>

#include "qztest.h"
#include "qzwdb.h"

#include "topm_clnt.h"
#include "topo_events.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_print.h"
#include "topo_records.h"

namespace operatorday {

namespace {

// The first failure fills why, and each later stage runs only while why is empty, so nothing is
// stored after an error. What earlier stages stored is not taken back.
std::string storeNode(const std::string& name, const in_addr& a) {
    const uint32_t mask = htonl(0xFFFFFF00);
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    if (th == nullptr) return "no topology daemon";
    std::string why;
    Network net = allocNetworkByNumber(th, a.s_addr & mask, mask, (name + "-net").c_str());
    Segment seg = nullptr;
    NodeInfo node = nullptr;
    if (net == nullptr) {
        why = "no network: " + std::string(topoErrorText(th));
    } else {
        net->net_obj.obj_status = TOPO_STATUS_UP;
        net->net_ifcnt = 1;
        net->net_segcnt = 1;
        if (updateNetwork(th, net) != 0) why = "network: " + std::string(topoErrorText(th));
    }
    if (why.empty()) {
        seg = allocSegment(th, (name + "-seg").c_str(), TOPO_BUS_SEG);
        if (seg == nullptr) {
            why = "no segment";
        } else {
            // The segment refers to its network by object id, so the network has to be stored
            // first.
            seg->seg_netid = net->net_obj.obj_id;
            seg->seg_ifcnt = 1;
            seg->seg_obj.obj_status = TOPO_STATUS_UP;
            if (updateSegment(th, seg) != 0) why = "segment: " + std::string(topoErrorText(th));
        }
    }
    if (why.empty()) {
        node = allocNode(th, name.c_str(), TOPO_STATUS_UP, 0, 0);
        if (node == nullptr ||
            allocNodeInterface(th, node, "eth0", 6, 2, a.s_addr, mask, 0, nullptr, 0) == nullptr)
            why = "no node";
        else if (updateNodeInfo(th, node) != 0)
            why = "node: " + std::string(topoErrorText(th));
    }
    // The topology's summary counts what was stored, as a discovery keeps
    // it; made with the first node when there is none yet.
    if (why.empty()) {
        TopoInfo ti = getTopologyInfo(th);
        if (ti == nullptr) ti = allocTopoInfo(th);
        if (ti == nullptr) {
            why = "no topology summary";
        } else {
            // Each count grows by one, matching the single network, segment, node and interface
            // made above; more objects per call would need matching steps here.
            ++ti->topo_netcnt;
            ++ti->topo_segcnt;
            ++ti->topo_nodecnt;
            ++ti->topo_ifcnt;
            if (updateTopoInfo(th, ti) < 0) why = "summary: " + std::string(topoErrorText(th));
            freeTopoInfo(ti);
        }
    }
    // Reached on success and on failure alike: objects whose stage never ran are still null and
    // are skipped, and the handle is closed last.
    if (node != nullptr) freeNode(node);
    if (seg != nullptr) freeSegment(seg);
    if (net != nullptr) freeNetwork(net);
    closeTopologyHandle(th);
    return why;
}

// The answer of f, run in a process of its own that opened the object
// database (the topology client needs it, and it stays open for the
// process's life), through a pipe.
std::string inOwnProcess(const std::function<std::string()>& f) {
    int answer[2];
    if (pipe(answer) != 0) return "no pipe";
    const int status = qztest::inChild([&] {
        close(answer[0]);
        const std::string text = QZwDbInit() < 0 ? std::string("no object database") : f();
        const bool sent = write(answer[1], text.data(), text.size()) == ssize_t(text.size());
        close(answer[1]);
        return sent ? 0 : 1;
    });
    // The parent's copy of the write end must be closed before reading; while it is open, read
    // would wait for more instead of reporting the end.
    close(answer[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(answer[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(answer[0]);
    // An error that f returns as text still comes with status 0 and is passed on unchanged; the
    // prefix marks a child that itself ended badly.
    return status == 0 ? text : "the process ended with " + std::to_string(status) + ": " + text;
}

}  // namespace

std::string addNode(const std::string& name, const std::string& address) {
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return "not an address: " + address;
    return inOwnProcess([&] { return storeNode(name, a); });
}

std::string topologyCounts() {
    return inOwnProcess([] {
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        if (th == nullptr) return std::string("no topology daemon");
        TopoInfo ti = getTopologyInfo(th);
        std::string counts = "no topology summary";
        if (ti != nullptr) {
            counts = "gateways " + std::to_string(ti->topo_gwcnt) + ", networks " + std::to_string(ti->topo_netcnt) +
                     ", segments " + std::to_string(ti->topo_segcnt) + ", nodes " + std::to_string(ti->topo_nodecnt) +
                     ", interfaces " + std::to_string(ti->topo_ifcnt);
            freeTopoInfo(ti);
        }
        closeTopologyHandle(th);
        return counts;
    });
}

std::string topologyPrinted(bool relational) {
    return inOwnProcess([relational] {
        TopoHandle th = openTopologyDatabase(relational ? TOPO_DB_QDL : TOPO_DB_NDBM, nullptr, nullptr);
        if (th == nullptr) return std::string("the store does not open: ") + topoErrorText(nullptr);
        // The printers write on standard output: a file of the process's own
        // takes it.
        char name[] = "/tmp/day-topology-XXXXXX";
        // Standard output is redirected for the child alone, so the caller's own output is
        // untouched.
        const int file = mkstemp(name);
        if (file < 0 || dup2(file, STDOUT_FILENO) < 0) return std::string("no file for the listing");
        // The file loses its name at once but stays usable through the open descriptors, so
        // nothing is left in /tmp however the process ends.
        unlink(name);
        std::string text;
        if (TopoInfo ti = getTopologyInfo(th)) {
            text = "gateways " + std::to_string(ti->topo_gwcnt) + ", networks " + std::to_string(ti->topo_netcnt) +
                   ", segments " + std::to_string(ti->topo_segcnt) + ", nodes " + std::to_string(ti->topo_nodecnt) +
                   ", interfaces " + std::to_string(ti->topo_ifcnt) + "\n";
            freeTopoInfo(ti);
        }
        for (Wrapper (*lister)(TopoHandle) : {listNetworks, listSegments, listNodes}) {
            Wrapper list = lister(th);
            if (list == nullptr) continue;
            printObjectList(list, 0);
            wrapperListFreeAll(list);
        }
        // The printed text may still sit in the stdio buffer; without the flush the read below
        // would miss it.
        fflush(stdout);
        closeTopologyHandle(th);
        char buf[4096];
        // After dup2 both descriptors share one file offset, which the printing left at the end,
        // so it has to go back to the start.
        lseek(file, 0, SEEK_SET);
        for (ssize_t n; (n = read(file, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        return text;
    });
}

}  // namespace operatorday
