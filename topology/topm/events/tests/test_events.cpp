// Topology events through a running trapd: what each sender puts on the
// channel and what the receiver makes of it, the senders' edge cases, the
// receiver's routing and its refusal of undecodable events.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "qztest.h"
#include "topm_event.h"
#include "topo_util.h"

namespace {

// ---- what a receiver's callbacks saw ---------------------------------------------------

const char* const kSlotNames[] = {
    "newIfEvent", "delIfEvent", "ifUpEvent", "ifDownEvent", "ifUser1Event", "ifUser2Event", "ifMngdEvent",
    "ifUMngdEvent", "ifUnreachEvent", "changeIfSegEvent", "ifFlagsChangedEvent", "ifDescChangedEvent",
    "newNodeEvent", "delNodeEvent", "nodeNameChangedEvent", "nodeUpEvent", "nodeDownEvent", "nodeMargEvent",
    "nodeMngdEvent", "nodeUMngdEvent", "routerDownEvent", "routerUnreachEvent", "routerUpEvent", "routerMargEvent",
    "nodeOIDChangedEvent", "nodeFlagsChangedEvent", "newSegEvent", "delSegEvent", "segUpEvent", "segDownEvent",
    "segMargEvent", "segMngdEvent", "segUMngdEvent", "segFlagsChangedEvent", "newNetEvent", "delNetEvent",
    "netUpEvent", "netDownEvent", "netMargEvent", "netUnreachEvent", "netReachAgainEvent", "netMngdEvent",
    "netUMngdEvent", "netFlagsChangedEvent", "ignoreEvent", "snmpEvent", "cnatNormalizedEvent", "evAckEvent",
    "evUnackEvent"};
// The names stand in the order of topoEventSwitch's members, because record<I> reports
// kSlotNames[I] for the member at position I. The assertion below compares sizes alone: two
// swapped names would pass it and credit one callback's events to the other.
constexpr int kSlots = sizeof kSlotNames / sizeof kSlotNames[0];
static_assert(kSlots * sizeof(topoEventFunc) == sizeof(topoEventSwitch), "one name per slot");

// Copies what one callback saw into strings and numbers of its own, so that a test can compare
// them after the callback has returned and the event's buffers are used again or gone.
struct Seen {
    std::string callback;
    qzwevent_t id = 0;
    unsigned newstatus = 0;
    std::string objname, descr, data, db;
    std::vector<std::string> extras;
    TopoObjectId netid = 0, segid = 0, nodeid = 0, ifid = 0;
    flag_t newFlags = 0, oldFlags = 0;
    std::string oid;
    ipAddr_t ipaddr = 0;
};

// Shared by all record<I> functions, since a slot holds a plain function pointer with no room for
// a test's state. SetUp empties it, and the EventDecoding tests, which have no fixture, empty it
// themselves before they decode.
std::vector<Seen> seen;
// Returned by each recording callback. A test sets it below zero to see how a callback's failure
// reaches the caller; SetUp puts it back to 0.
int callbackResult = 0;

// The data words as sent: decoding splits them in place at the blanks.
std::string rawVar(const SnmpVarBindEMS& v) {
    // Takes the length from val_len and not from a terminator, because the zero bytes put in at
    // the blanks would end the string early: "900000000", a zero byte and "12" have length 12 and
    // come out as "900000000 12".
    std::string s(reinterpret_cast<const char*>(v.val.string), static_cast<size_t>(v.val_len));
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

// The slot number is a template argument, so each slot gets a function of its own that knows its
// name.
template <int I>
int record(eventCallbackInfo* info) {
    Seen s;
    s.callback = kSlotNames[I];
    s.id = info->sti->specific;
    s.newstatus = info->newstatus;
    s.netid = info->netid;
    s.segid = info->segid;
    s.nodeid = info->nodeid;
    s.ifid = info->ifid;
    s.newFlags = info->new_flags;
    s.oldFlags = info->old_flags;
    s.ipaddr = info->ipaddr;
    for (int i = 0; i < info->new_oid_len; ++i) s.oid += (i ? "." : "") + std::to_string(info->new_oid[i]);
    const SnmpVarBindEMS* v = info->snmpvars;
    // Index 0 is the source number, and 1 to 4 are object name, description, data and database.
    // With fewer than five variables the texts stay empty, so no variable the trap does not hold
    // is read.
    if (info->sti->vars >= 5) {
        s.objname = rawVar(v[1]);
        s.descr = rawVar(v[2]);
        s.data = rawVar(v[3]);
        s.db = rawVar(v[4]);
        for (int i = 5; i < info->sti->vars; ++i) s.extras.push_back(rawVar(v[i]));
    }
    seen.push_back(s);
    return callbackResult;
}

// Expands to record<0>, record<1> and so on, and copies the pointers over the switch in that
// order. The copy takes sizeof sw bytes, so the sequence must hold kSlots numbers, as everySlot
// passes: a shorter one would make memcpy read past fns.
template <int... I>
topoEventSwitch makeSwitch(std::integer_sequence<int, I...>) {
    topoEventFunc fns[] = {record<I>...};
    topoEventSwitch sw;
    memcpy(&sw, fns, sizeof sw);
    return sw;
}

topoEventSwitch everySlot() { return makeSwitch(std::make_integer_sequence<int, kSlots>{}); }

// The data words with the send time replaced by "T".
std::string withoutTime(const std::string& data, bool isInterface) {
    std::vector<std::string> w;
    size_t p = 0;
    // With <= an empty last word is kept: "a " gives "a" and "". Empty data give one empty word,
    // which turns into "T".
    while (p <= data.size()) {
        size_t q = data.find(' ', p);
        if (q == std::string::npos) q = data.size();
        w.push_back(data.substr(p, q - p));
        p = q + 1;
    }
    size_t at = isInterface ? 1 : 0;
    if (w.size() > at) w[at] = "T";
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) out += (i ? " " : "") + w[i];
    return out;
}

// ---- records ------------------------------------------------------------------------------

struct Topology {
    Network net;
    Segment seg;
    NodeInfo node;
    IfInfo if1, if2;

    Topology() {
        net = newNetwork("campusnet", 0);
        net->net_obj.obj_id = 12;
        net->net_obj.obj_addr = htonl(0x0A010000);
        net->net_mask = htonl(0xFFFF0000);
        seg = newSegment("seg1", 0);
        seg->seg_obj.obj_id = 13;
        seg->seg_net = net;
        node = newNode("hostb", 2, 0, 0);
        node->node_obj.obj_id = 7;
        if1 = newInterface("eth0", 6, 2, htonl(0x0A010203), htonl(0xFFFF0000), 0, nullptr, 0);
        if1->if_obj.obj_id = 9;
        if2 = newInterface("eth1", 6, 2, htonl(0x0A010204), htonl(0xFFFF0000), 0, nullptr, 0);
        if2->if_obj.obj_id = 10;
        attachInterface(node, if1);
        attachInterface(node, if2);
        if1->if_net = net;
        if1->if_seg = seg;
        if1->if_segid = 13;
        clear();
    }
    // The node goes first, while the network and the segment that if1 points to still exist. The
    // interfaces are attached to the node and get no call of their own.
    ~Topology() {
        freeNode(node);
        freeSegment(seg);
        freeNetwork(net);
    }
    // Drops the pending changes and takes the current flags as the old ones, so that the next step
    // starts as if all had been reported. Status, names, links and the flags themselves stay, so
    // later steps build on what earlier ones set.
    void clear() {
        for (Obj o : {&net->net_obj, &seg->seg_obj, &node->node_obj, &if1->if_obj, &if2->if_obj}) {
            o->obj_mflags = o->obj_mflags2 = 0;
            o->obj_oflags = o->obj_flags;
        }
    }
};

// ---- a running trapd with a receiving and a sending channel -----------------------------

class Events : public ::testing::Test {
protected:
    // Sets up a trapd of the test's own on free loopback ports, then a receiving and a sending
    // channel on its socket. A failed ASSERT leaves SetUp at once; googletest then skips the test
    // body but still calls TearDown.
    void SetUp() override {
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF));
        tcpPort_ = qztest::freeLoopbackPort();
        // The test of the TCP channel names a server but no port; this entry gives the service the
        // same port that trapd is started with through -t.
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrtrapd-client " + std::to_string(tcpPort_) + "/tcp\n"));
        uint16_t udp = qztest::freeLoopbackPort();
        pid_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(udp), "-b", "127.0.0.1", "-t",
                                     std::to_string(tcpPort_)});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
        ASSERT_GT(open_event(&rx_, 27, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
        ASSERT_GT(open_event(&tx_, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
        th_.dbname = const_cast<char*>("campus");
        th_.ei = &tx_;
        th_.gflags = TOPO_GF_SEND_EVENTS;
        rxTh_.dbname = const_cast<char*>("campus");
        sw_ = everySlot();
        seen.clear();
        callbackResult = 0;
    }
    // Also runs after a SetUp that stopped early, when pid_ may still be -1: then there is no
    // program to stop.
    void TearDown() override {
        close_event(&rx_);
        close_event(&tx_);
        if (pid_ > 0) qztest::stopProgram(pid_);
    }

    // Runs the senders in a child process on a channel of its own (a
    // receiver drops its own process's events, and a channel's events carry
    // the process that opened it); the child's result is its exit status.
    int sendFromChild(const std::function<int()>& f) {
        // The child works on a copy of the fixture. Opening tx_ again there leaves the parent's
        // record alone, and th_ sends on the new channel, as it points to tx_. What f changes,
        // th_.gflags for one, is gone when the child ends. Status 98 means the channel did not
        // open.
        return qztest::inChild([&] {
            if (open_event(&tx_, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET) <= 0) return 98;
            int r = f();
            // An exit status cannot be negative, so failures are moved to 101 and up: -1 becomes
            // 101 and -3 becomes 103. Zero and positive results pass as they are.
            return r < 0 ? 100 - r : r;
        });
    }

    // Handles one event when one arrives in time: topmHandleEvent's result,
    // or 99 when none came.
    int handleOne(topoEventSwitch* sw, int timeoutMs = 10000) {
        pollfd p{rx_.sd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return 99;
        return topmHandleEvent(&rxTh_, &rx_, sw);
    }

    // Sends a marker event from a child and handles events up to it: what
    // came before the marker.
    std::vector<Seen> upToMarker() {
        // The marker works because the test counts on trapd passing events on in the order they
        // came. Its id belongs to no topology event, so it reaches ignoreEvent, and it goes under
        // "campus": a handle with another database name would never see it.
        sendFromChild([&] { return send_event_ex(&tx_, 0x03840099, "marker", "", "1 1", "campus", "", "", ""); });
        std::vector<Seen> out;
        // The bound counts events received, dropped ones included, and keeps a run without a
        // marker from going on for ever. A silent channel ends it sooner, with 99 after the
        // timeout.
        for (int i = 0; i < 200; ++i) {
            size_t before = seen.size();
            int r = handleOne(&sw_);
            if (r == 99) break;
            // A dropped event leaves seen as it was. Comparing the sizes first keeps back() off an
            // empty vector and an older entry from being tested twice.
            if (seen.size() > before && seen.back().id == 0x03840099) {
                seen.pop_back();
                break;
            }
        }
        // out is empty here, so the swap hands the events over and leaves seen empty for the next
        // round.
        out.swap(seen);
        return out;
    }

    pid_t pid_ = -1;
    uint16_t tcpPort_ = 0;
    event_infoEMS rx_{}, tx_{};
    topoHandle_struct th_{};
    topoHandle_struct rxTh_{};
    topoEventSwitch sw_{};
};

// ---- the catalogue, one row per event -----------------------------------------------------

struct Row {
    const char* what;
    std::function<int(TopoHandle, Topology&)> send;
    qzwevent_t id;
    std::string text;
    std::string data;  // send time as "T"
    std::string callback;
    // The status the receiver reports, which is not always the one set on the record: a network
    // reachable again with status 2 is reported as 1, and a layer-two event follows node_l2status.
    // Events that are not about a status have 0.
    unsigned newstatus;
};

// Replaces the change bits and the flags, so a call without flags clears them. The old flags are
// left alone; new and old flags become the last words of a flags event, so
// TOPO_UNREACHABLE_NETWORK over none gives "T 12 64 0".
int netChange(TopoHandle th, Topology& t, flag_t mask, TopoStatusType status = 0, flag_t flags = 0) {
    t.net->net_obj.obj_mflags = mask;
    if (status) t.net->net_obj.obj_status = status;
    t.net->net_obj.obj_flags = flags;
    return sendNetEvents(th, t.net);
}

int segChange(TopoHandle th, Topology& t, flag_t mask, TopoStatusType status = 0, flag_t flags = 0) {
    t.seg->seg_obj.obj_mflags = mask;
    if (status) t.seg->seg_obj.obj_status = status;
    t.seg->seg_obj.obj_flags = flags;
    return sendSegEvents(th, t.seg);
}

int nodeChange(TopoHandle th, Topology& t, flag_t mask, TopoStatusType status = 0, flag_t flags = 0,
               flag_t mask2 = 0) {
    t.node->node_obj.obj_mflags = mask;
    t.node->node_obj.obj_mflags2 = mask2;
    if (status) t.node->node_obj.obj_status = status;
    t.node->node_obj.obj_flags = flags;
    return sendNodeEvents(th, t.node);
}

// One change of the first interface, sent through its node.
int ifChange(TopoHandle th, Topology& t, flag_t mask, TopoStatusType status = 0, flag_t flags = 0) {
    // Both masks are needed: the interface's bit says what changed, and TOPO_CHG_NODE_IFLIST on
    // the node makes sendNodeEvents look at its interfaces. As the node's mask holds that bit
    // alone, the node adds no event of its own.
    t.if1->if_obj.obj_mflags = mask;
    if (status) t.if1->if_obj.obj_status = status;
    t.if1->if_obj.obj_flags = flags;
    t.node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    return sendNodeEvents(th, t.node);
}

std::vector<Row> catalogue() {
    using T = Topology;
    using H = TopoHandle;
    // The rows run in this order on one Topology, and clear() between them resets no more than the
    // change bits and old flags. So the row that renames if1 to "eth 0" makes the later interface
    // rows expect "eth" in their texts, not "eth0". Rows cannot be moved or left out without
    // checking what the ones behind them rely on.
    std::vector<Row> rows = {
        // Networks.
        {"net added", [](H h, T& t) { return netChange(h, t, TOPO_CHG_NEW | TOPO_CHG_STATUS); }, TOPM_EV_NET_ADDED,
         "Network campusnet Added.", "T 12", "newNetEvent", 0},
        {"net deleted", [](H h, T& t) { return netChange(h, t, TOPO_CHG_DELETED); }, TOPM_EV_NET_DELETED,
         "Network campusnet Deleted.", "T 12", "delNetEvent", 0},
        {"net managed", [](H h, T& t) { return netChange(h, t, TOPO_CHG_STATUS, 1); }, TOPM_EV_NET_MANAGED,
         "Network campusnet Managed.", "T 12", "netMngdEvent", 1},
        {"net up", [](H h, T& t) { return netChange(h, t, TOPO_CHG_STATUS, 2); }, TOPM_EV_NET_UP,
         "Network campusnet Up.", "T 12", "netUpEvent", 2},
        {"net marginal", [](H h, T& t) { return netChange(h, t, TOPO_CHG_STATUS, 3); }, TOPM_EV_NET_MARGINAL,
         "Network campusnet Marginal.", "T 12", "netMargEvent", 3},
        {"net down", [](H h, T& t) { return netChange(h, t, TOPO_CHG_STATUS, 4); }, TOPM_EV_NET_DOWN,
         "Network campusnet Down.", "T 12", "netDownEvent", 4},
        {"net unmanaged", [](H h, T& t) { return netChange(h, t, TOPO_CHG_STATUS, 5); }, TOPM_EV_NET_UNMANAGED,
         "Network campusnet Unmanaged.", "T 12", "netUMngdEvent", 5},
        {"net flags", [](H h, T& t) { return netChange(h, t, TOPO_CHG_FLAGS, 0, TOPO_UNREACHABLE_NETWORK); },
         TOPM_EV_NET_FLAGS, "Network campusnet has new flags:  UNREACHABLE_NETWORK", "T 12 64 0",
         "netFlagsChangedEvent", 0},
        {"net unreachable",
         [](H h, T& t) { return netChange(h, t, TOPO_CHG_NET_UNREACHABLE, 9, TOPO_UNREACHABLE_NETWORK); },
         TOPM_EV_NET_UNREACHABLE, "Network campusnet is Unreachable, mask(255.255.0.0)", "T 12", "netUnreachEvent",
         9},
        {"net reachable", [](H h, T& t) { return netChange(h, t, TOPO_CHG_NET_UNREACHABLE, 2, 0); },
         TOPM_EV_NET_REACHABLE, "Network campusnet is Reachable again, mask(255.255.0.0)", "T 12",
         "netReachAgainEvent", 1},
        // Segments.
        {"seg added", [](H h, T& t) { return segChange(h, t, TOPO_CHG_NEW); }, TOPM_EV_SEG_ADDED,
         "Segment seg1 Added.", "T 13", "newSegEvent", 0},
        {"seg deleted", [](H h, T& t) { return segChange(h, t, TOPO_CHG_DELETED); }, TOPM_EV_SEG_DELETED,
         "Segment seg1 Deleted.", "T 13", "delSegEvent", 0},
        {"seg managed", [](H h, T& t) { return segChange(h, t, TOPO_CHG_STATUS, 1); }, TOPM_EV_SEG_MANAGED,
         "Segment seg1 Managed.", "T 13", "segMngdEvent", 1},
        {"seg up", [](H h, T& t) { return segChange(h, t, TOPO_CHG_STATUS, 2); }, TOPM_EV_SEG_UP, "Segment seg1 Up.",
         "T 13", "segUpEvent", 2},
        {"seg marginal", [](H h, T& t) { return segChange(h, t, TOPO_CHG_STATUS, 3); }, TOPM_EV_SEG_MARGINAL,
         "Segment seg1 Marginal.", "T 13", "segMargEvent", 3},
        {"seg down", [](H h, T& t) { return segChange(h, t, TOPO_CHG_STATUS, 4); }, TOPM_EV_SEG_DOWN,
         "Segment seg1 Down.", "T 13", "segDownEvent", 4},
        {"seg unmanaged", [](H h, T& t) { return segChange(h, t, TOPO_CHG_STATUS, 5); }, TOPM_EV_SEG_UNMANAGED,
         "Segment seg1 Unmanaged.", "T 13", "segUMngdEvent", 5},
        {"seg flags", [](H h, T& t) { return segChange(h, t, TOPO_CHG_FLAGS, 0, TOPO_BUS_SEG); }, TOPM_EV_SEG_FLAGS,
         "Flags for Segment seg1 changed to  BUS_SEG", "T 13 16 0", "segFlagsChangedEvent", 0},
        // Nodes.
        {"node added", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_NEW); }, TOPM_EV_NODE_ADDED, "Node Added.",
         "T 7", "newNodeEvent", 0},
        {"node deleted", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_DELETED); }, TOPM_EV_NODE_DELETED,
         "Node Deleted.", "T 7", "delNodeEvent", 0},
        {"node name", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_NAME); }, TOPM_EV_NODE_NAME,
         "System Name Changed", "T 7 hostb", "nodeNameChangedEvent", 0},
        {"node managed", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 1); }, TOPM_EV_NODE_MANAGED,
         "Node managed.", "T 7", "nodeMngdEvent", 1},
        {"node up", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 2); }, TOPM_EV_NODE_UP, "Node Up.",
         "T 7", "nodeUpEvent", 2},
        {"node marginal", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 3); }, TOPM_EV_NODE_MARGINAL,
         "Node marginal.", "T 7", "nodeMargEvent", 3},
        {"node down", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 4); }, TOPM_EV_NODE_DOWN,
         "Node Down.", "T 7", "nodeDownEvent", 4},
        {"gateway down, reported", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 4, TOPO_GATEWAY); },
         TOPM_EV_NODE_DOWN, "Node Down.", "T 7", "nodeDownEvent", 4},
        {"router down",
         [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 4, TOPO_GATEWAY | 0x20000 | 0x40000); },
         TOPM_EV_ROUTER_DOWN, "Router Down.", "T 7", "routerDownEvent", 4},
        {"node unmanaged", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 5); }, TOPM_EV_NODE_UNMANAGED,
         "Node unmanaged.", "T 7", "nodeUMngdEvent", 5},
        {"router unreachable", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 9); },
         TOPM_EV_ROUTER_UNREACHABLE, "Router hostb Unreachable.", "T 7", "routerUnreachEvent", 9},
        {"layer-2 up", [](H h, T& t) { t.node->node_l2status = 2; return nodeChange(h, t, TOPO_CHG_NODE_L2STATUS, 2); },
         TOPM_EV_L2_UP, "Layer 2 Device Up.", "T 7", "nodeUpEvent", 2},
        {"layer-2 unset is up",
         [](H h, T& t) { t.node->node_l2status = 0; return nodeChange(h, t, TOPO_CHG_NODE_L2STATUS, 2); },
         TOPM_EV_L2_UP, "Layer 2 Device Up.", "T 7", "nodeUpEvent", 2},
        {"layer-2 down",
         [](H h, T& t) { t.node->node_l2status = 4; return nodeChange(h, t, TOPO_CHG_NODE_L2STATUS, 2); },
         TOPM_EV_L2_DOWN, "Layer 2 Device Down.", "T 7", "nodeDownEvent", 4},
        {"layer-2 marginal",
         [](H h, T& t) { t.node->node_l2status = 3; return nodeChange(h, t, TOPO_CHG_NODE_L2STATUS, 2); },
         TOPM_EV_L2_MARGINAL, "Layer 2 Device Marginal.", "T 7", "nodeMargEvent", 3},
        {"object identifier",
         [](H h, T& t) {
             const asnObjid_t oid[] = {1, 3, 6, 1, 4, 1, 99, 1};
             memcpy(t.node->node_sysobjid, oid, sizeof oid);
             t.node->node_sysobjid_len = 8;
             return nodeChange(h, t, TOPO_CHG_NODE_SYSOBJID);
         },
         TOPM_EV_NODE_OID, "Object Identifier Changed to 1.3.6.1.4.1.99.1", "T 7 1.3.6.1.4.1.99.1",
         "nodeOIDChangedEvent", 0},
        {"node flags", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_FLAGS, 0, TOPO_CONNECTOR); },
         TOPM_EV_NODE_FLAGS, "Node flags changed to  CONNECTOR", "T 7 16 0", "nodeFlagsChangedEvent", 0},
        {"system description",
         [](H h, T& t) { setString(&t.node->node_sysdescr, "box"); return nodeChange(h, t, TOPO_CHG_NODE_SYSDESCR); },
         TOPM_EV_SYSDESCR, "System Description Changed to \"box\"", "T 7 box", "ignoreEvent", 0},
        {"system location",
         [](H h, T& t) {
             setString(&t.node->node_syslocation, "attic");
             return nodeChange(h, t, TOPO_CHG_NODE_SYSLOCATION);
         },
         TOPM_EV_SYSLOCATION, "System Location Changed to \"attic\"", "T 7 attic", "ignoreEvent", 0},
        {"system contact",
         [](H h, T& t) {
             setString(&t.node->node_syscontact, "ops");
             return nodeChange(h, t, TOPO_CHG_NODE_SYSCONTACT);
         },
         TOPM_EV_SYSCONTACT, "System Contact Changed to \"ops\"", "T 7 ops", "ignoreEvent", 0},
        {"now a gateway",
         [](H h, T& t) { t.node->node_ipforwarding = 1; return nodeChange(h, t, TOPO_CHG_NODE_IPFORWARDING); },
         TOPM_EV_FORWARDING, "Forwarding Status Changed -- Now a Gateway", "T 7 1", "ignoreEvent", 0},
        {"now a host",
         [](H h, T& t) { t.node->node_ipforwarding = 2; return nodeChange(h, t, TOPO_CHG_NODE_IPFORWARDING); },
         TOPM_EV_FORWARDING, "Forwarding Status Changed -- Now a Host", "T 7 2", "ignoreEvent", 0},
        {"now unknown",
         [](H h, T& t) { t.node->node_ipforwarding = 7; return nodeChange(h, t, TOPO_CHG_NODE_IPFORWARDING); },
         TOPM_EV_FORWARDING, "Forwarding Status Changed -- Now Unknown", "T 7 7", "ignoreEvent", 0},
        {"SNMP address",
         [](H h, T& t) { t.node->node_snmpaddr = htonl(0xC0A80001); return nodeChange(h, t, TOPO_CHG_NODE_SNMPADDR); },
         TOPM_EV_SNMPADDR, "SNMP Address Changed to \"192.168.0.1\"", "T 7 " + std::to_string(int32_t(htonl(0xC0A80001))),
         "ignoreEvent", 0},
        {"MPLS on",
         [](H h, T& t) { t.node->node_flags2 = TOPO_F2_MPLS; return nodeChange(h, t, TOPO_CHG_NODE_MPLS); },
         TOPM_EV_MPLS_ON, "MPLS support enabled", "T 7", "ignoreEvent", 0},
        {"MPLS off", [](H h, T& t) { t.node->node_flags2 = 0; return nodeChange(h, t, TOPO_CHG_NODE_MPLS); },
         TOPM_EV_MPLS_OFF, "MPLS support disabled", "T 7", "ignoreEvent", 0},
        {"ZVQ system name",
         [](H h, T& t) {
             // The bit goes into the second change word and the first stays 0, which eventsWanted
             // must still accept as a change.
             setString(&t.node->node_zvqsystemname, "SYS1");
             return nodeChange(h, t, 0, 0, 0, TOPO_CHG2_ZVQSYSTEMNAME);
         },
         TOPM_EV_ZVQ_SYSNAME, "ZVQ System Name Changed to \"SYS1\"", "T 7 SYS1", "ignoreEvent", 0},
        {"ZVQ Clustrel name",
         [](H h, T& t) {
             setString(&t.node->node_zvqclustrelname, "PLEX");
             return nodeChange(h, t, 0, 0, 0, TOPO_CHG2_ZVQCLUSTRELNAME);
         },
         TOPM_EV_ZVQ_CLUSTREL, "ZVQ Clustrel Name Changed to \"PLEX\"", "T 7 PLEX", "ignoreEvent", 0},
        {"ZVQ proc name",
         [](H h, T& t) {
             setString(&t.node->node_zvqprocname, "TCPIP");
             return nodeChange(h, t, 0, 0, 0, TOPO_CHG2_ZVQPROCNAME);
         },
         TOPM_EV_ZVQ_PROCNAME, "ZVQ Proc Name Changed to \"TCPIP\"", "T 7 TCPIP", "ignoreEvent", 0},
        // Interfaces.
        {"if added", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_NEW | TOPO_CHG_STATUS); }, TOPM_EV_IF_ADDED,
         "Interface eth0 Added", "10.1.2.3 T 7 9", "newIfEvent", 0},
        {"if deleted", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_DELETED); }, TOPM_EV_IF_DELETED,
         "Interface eth0 Deleted", "10.1.2.3 T 7 9", "delIfEvent", 0},
        {"if managed", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 1); }, TOPM_EV_IF_MANAGED,
         "Interface eth0 managed.", "10.1.2.3 T 7 9", "ifMngdEvent", 1},
        {"if up", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 2); }, TOPM_EV_IF_UP, "Interface eth0 up.",
         "10.1.2.3 T 7 9", "ifUpEvent", 2},
        {"if down", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 4); }, TOPM_EV_IF_DOWN,
         "Interface eth0 down.", "10.1.2.3 T 7 9", "ifDownEvent", 4},
        {"compound ports down", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 4, 0x60); }, TOPM_EV_IF_DOWN,
         "Interface eth0 marginal.", "10.1.2.3 T 7 9", "ifDownEvent", 4},
        {"if unmanaged", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 5); }, TOPM_EV_IF_UNMANAGED,
         "Interface eth0 unmanaged.", "10.1.2.3 T 7 9", "ifUMngdEvent", 5},
        {"if administratively down", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 7); }, TOPM_EV_IF_USER1,
         "Interface eth0 Administrative Down.", "10.1.2.3 T 7 9", "ifUser1Event", 7},
        {"if user 2", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 8); }, TOPM_EV_IF_USER2,
         "Interface eth0 Set to User 2 Status.", "10.1.2.3 T 7 9", "ifUser2Event", 8},
        {"if unreachable", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_STATUS, 9); }, TOPM_EV_IF_UNREACHABLE,
         "Interface eth0 Unreachable.", "10.1.2.3 T 7 9", "ifUnreachEvent", 9},
        {"if flags", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_FLAGS, 0, TOPO_DONT_PING); }, TOPM_EV_IF_FLAGS,
         "Flags for Interface eth0 changed to \" CONNECTED DONT_PING\"", "10.1.2.3 T 7 9 8192 0", "ifFlagsChangedEvent", 0},
        {"if description",
         [](H h, T& t) { setString(&t.if1->if_obj.obj_name, "eth\t0"); return ifChange(h, t, TOPO_CHG_NAME); },
         // The label was taken before the tab became a blank: not printable, so
         // the address.
         TOPM_EV_IF_DESCR, "Interface Descriptor for 10.1.2.3 changed to \"eth 0\".", "10.1.2.3 T 7 9 eth 0",
         "ifDescChangedEvent", 0},
        {"if link address",
         [](H h, T& t) {
             const Octet lla[] = {0x00, 0x00, 0xC0, 0xFF, 0xEE, 0x01};
             memcpy(t.if1->if_physaddr, lla, 6);
             t.if1->if_physaddr_len = 6;
             return ifChange(h, t, TOPO_CHG_IF_LLA);
         },
         TOPM_EV_IF_LLA, "Link Address For eth Changed to 0x0000C0FFEE01", "10.1.2.3 T 7 9 0x0000C0FFEE01",
         "ignoreEvent", 0},
        {"if mask",
         [](H h, T& t) { t.if1->if_mask = htonl(0xFFFFFF00); return ifChange(h, t, TOPO_CHG_IF_MASK); },
         TOPM_EV_IF_MASK, "Network Mask for eth Changed to 255.255.255.0, see rizeri trace for details",
         "10.1.2.3 T 7 9 255.255.255.0", "ignoreEvent", 0},
        {"if type", [](H h, T& t) { t.if1->if_iftype = 6; return ifChange(h, t, TOPO_CHG_IF_IFTYPE); },
         TOPM_EV_IF_TYPE, std::string("Interface Type for eth Changed to ") + ifTypeName(6) + ".", "10.1.2.3 T 7 9 6",
         "ignoreEvent", 0},
        {"if segment", [](H h, T& t) { return ifChange(h, t, TOPO_CHG_IF_SEGID); }, TOPM_EV_IF_SEGMENT,
         "Interface eth Transferred to Segment seg1.", "10.1.2.3 T 7 9 13", "changeIfSegEvent", 0},
        {"if segment by id",
         [](H h, T& t) {
             // Without a segment record the sender has no name to give, so the text falls back to
             // the id, 44.
             t.if1->if_seg = nullptr;
             t.if1->if_segid = 44;
             return ifChange(h, t, TOPO_CHG_IF_SEGID);
         },
         TOPM_EV_IF_SEGMENT, "Interface eth Transferred to Segment 44.", "10.1.2.3 T 7 9 44", "changeIfSegEvent", 0},
        {"if no segment",
         [](H h, T& t) {
             // if_seg is still null from the row before. With an id of 0 as well, the interface
             // counts as connected to no segment.
             t.if1->if_segid = 0;
             return ifChange(h, t, TOPO_CHG_IF_SEGID);
         },
         TOPM_EV_IF_SEGMENT, "Interface eth no longer connected to segment.", "10.1.2.3 T 7 9 0", "changeIfSegEvent",
         0},
        // Router roles, once switched on.
        {"router up",
         [](H h, T& t) {
             // The switch outlasts this row: the next one expects a router event without turning
             // it on again. "gateway down, reported" expects a node event for a gateway, so it
             // stands earlier. As the rows run in a child, the other tests do not see the switch.
             enableRouterEvents();
             return nodeChange(h, t, TOPO_CHG_STATUS, 2, TOPO_GATEWAY);
         },
         TOPM_EV_ROUTER_UP, "Router Up.", "T 7", "routerUpEvent", 2},
        {"router marginal", [](H h, T& t) { return nodeChange(h, t, TOPO_CHG_STATUS, 3, TOPO_GATEWAY); },
         TOPM_EV_ROUTER_MARGINAL, "Router marginal.", "T 7", "routerMargEvent", 3},
        // Sent by other programs.
        {"address translation normalized",
         [](H h, T&) { return send_event_ex(h->ei, TOPM_EV_CNAT_NORMALIZED, "hostb", "cnat", "5 7", "campus", "", "", ""); },
         TOPM_EV_CNAT_NORMALIZED, "cnat", "T 7", "cnatNormalizedEvent", 0},
        {"acknowledged",
         [](H h, T&) { return send_event_ex(h->ei, TOPM_EV_ACK, "", "ack", "any words", "campus", "", "", ""); },
         TOPM_EV_ACK, "ack", "T words", "evAckEvent", 0},
        {"unacknowledged",
         [](H h, T&) { return send_event_ex(h->ei, TOPM_EV_UNACK, "", "unack", "x", "campus", "", "", ""); },
         TOPM_EV_UNACK, "unack", "T", "evUnackEvent", 0},
    };
    return rows;
}

TEST_F(Events, EachEventOfTheCatalogueFromSenderToCallback) {
    std::vector<Row> rows = catalogue();
    int status = sendFromChild([&] {
        Topology t;
        for (size_t i = 0; i < rows.size(); ++i) {
            // One more than the index, since 0 means success: a failure of the first row gives
            // status 1, and the message below turns it back with rows[status - 1].
            if (rows[i].send(&th_, t) < 0) return static_cast<int>(i) + 1;
            t.clear();
        }
        return 0;
    });
    // The range check keeps a status that stands for no row, such as 98, from indexing rows; it
    // prints "?" instead.
    ASSERT_EQ(0, status) << "row " << (status > 0 && status <= int(rows.size()) ? rows[status - 1].what : "?")
                         << " failed to send";
    std::vector<Seen> got = upToMarker();
    ASSERT_EQ(rows.size(), got.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const Seen& s = got[i];
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.id, s.id);
        EXPECT_EQ(r.text, s.descr);
        bool isIf = s.data.rfind("10.", 0) == 0;
        EXPECT_EQ(r.data, withoutTime(s.data, isIf));
        EXPECT_EQ(r.callback, s.callback);
        EXPECT_EQ(r.newstatus, s.newstatus);
        EXPECT_EQ("campus", s.db);
    }
}

// What the decoders fill in beyond the callback and status.
TEST_F(Events, DecodedIdsFlagsAddressesAndObjectIdentifier) {
    ASSERT_EQ(0, sendFromChild([&] {
        Topology t;
        // 66 is 64 and 2. This event is expected to carry 66 and 0 as new and old flags; the next
        // line sets the old flags to 2, so that the second one carries 66 and 2.
        int r = netChange(&th_, t, TOPO_CHG_FLAGS, 0, 66);
        t.net->net_obj.obj_oflags = 2;
        // OR keeps a failure: a negative number has its top bit set, which no later result can
        // clear, so r < 0 at the end tells that some send failed.
        r |= netChange(&th_, t, TOPO_CHG_FLAGS, 0, 66);
        r |= send_event_ex(&tx_, TOPM_EV_IF_FLAGS, "hostb", "", "10.1.2.3 900000000 7 9 3 1", "campus", "", "", "");
        // Written by hand, since the senders write ids in decimal; 0x0e must be read as
        // hexadecimal and arrive as segment 14.
        r |= send_event_ex(&tx_, TOPM_EV_IF_SEGMENT, "hostb", "", "10.1.2.3 900000000 7 9 0x0e", "campus", "", "", "");
        r |= send_event_ex(&tx_, TOPM_EV_NODE_OID, "hostb", "", "900000000 7 1.3.6.1.4.1.99.12.1", "campus", "", "",
                           "");
        r |= send_event_ex(&tx_, TOPM_EV_SEG_UP, "", "", "900000000 13", "campus", "", "", "");
        return r < 0 ? 1 : 0;
    }));
    std::vector<Seen> got = upToMarker();
    std::string callbacks;
    for (const auto& g : got) callbacks += g.callback + " ";
    ASSERT_EQ(6u, got.size()) << callbacks;
    EXPECT_EQ(12u, got[0].netid);
    EXPECT_EQ(66u, got[0].newFlags);
    EXPECT_EQ(0u, got[0].oldFlags);
    EXPECT_EQ(66u, got[1].newFlags);
    EXPECT_EQ(2u, got[1].oldFlags);
    EXPECT_EQ(htonl(0x0A010203), got[2].ipaddr);
    EXPECT_EQ(7u, got[2].nodeid);
    EXPECT_EQ(9u, got[2].ifid);
    EXPECT_EQ(3u, got[2].newFlags);
    EXPECT_EQ(1u, got[2].oldFlags);
    EXPECT_EQ(14u, got[3].segid);
    EXPECT_EQ("1.3.6.1.4.1.99.12.1", got[4].oid);
    EXPECT_EQ(7u, got[4].nodeid);
    EXPECT_EQ(13u, got[5].segid);
    // The data words hold a time and an id but no status; the 2 follows from which event it is.
    EXPECT_EQ(2u, got[5].newstatus);
}

// ---- the senders' edge cases ---------------------------------------------------------------

TEST_F(Events, NodeStatusEventsCarryTheAddressList) {
    ASSERT_EQ(0, sendFromChild([&] {
        Topology t;
        int r = 0;
        // Up, down, marginal and managed, in this order, so that got[0] to got[2] are the ones
        // with an address list and got[3] the one without.
        for (TopoStatusType s : {2u, 4u, 3u, 1u}) {
            r |= nodeChange(&th_, t, TOPO_CHG_STATUS, s);
            t.clear();
        }
        NodeInfo bare = newNode("bare", 2, 0, 0);
        bare->node_obj.obj_id = 8;
        bare->node_obj.obj_mflags = TOPO_CHG_STATUS;
        r |= sendNodeEvents(&th_, bare);
        freeNode(bare);
        return r < 0 ? 1 : 0;
    }));
    std::vector<Seen> got = upToMarker();
    ASSERT_EQ(5u, got.size());
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(3u, got[i].extras.size()) << i;
        EXPECT_EQ("hostb", got[i].extras[0]);
        EXPECT_EQ("", got[i].extras[1]);
        EXPECT_EQ("['10.1.2.3','10.1.2.4']", got[i].extras[2]);
    }
    // Managed has no list; a node without interfaces has an empty one.
    EXPECT_EQ("", got[3].extras[2]);
    EXPECT_EQ("[]", got[4].extras[2]);
}

TEST_F(Events, LayerTwoEventsNameTheFirstInterfacesNetwork) {
    ASSERT_EQ(0, sendFromChild([&] {
        Topology t;
        t.node->node_l2status = 4;
        int r = nodeChange(&th_, t, TOPO_CHG_NODE_L2STATUS, 2);
        t.clear();
        t.if1->if_net = nullptr;
        r |= nodeChange(&th_, t, TOPO_CHG_NODE_L2STATUS, 2);
        return r < 0 ? 1 : 0;
    }));
    std::vector<Seen> got = upToMarker();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ((std::vector<std::string>{"hostb", "", "", "10.1.0.0", "255.255.0.0"}), got[0].extras);
    // A single blank stands in for a missing address and mask, so the event keeps its five extras
    // and each stays at its index.
    EXPECT_EQ((std::vector<std::string>{"hostb", "", "", " ", " "}), got[1].extras);
}

TEST_F(Events, InterfaceAndSegmentEventsNameTheirObjects) {
    ASSERT_EQ(0, sendFromChild([&] {
        Topology t;
        int r = ifChange(&th_, t, TOPO_CHG_STATUS, 2);
        t.clear();
        r |= segChange(&th_, t, TOPO_CHG_STATUS, 2);
        t.clear();
        r |= netChange(&th_, t, TOPO_CHG_STATUS, 2);
        return r < 0 ? 1 : 0;
    }));
    std::vector<Seen> got = upToMarker();
    ASSERT_EQ(3u, got.size());
    // An interface event goes under the name of its node and not of the interface, whose address
    // and id travel as extras.
    EXPECT_EQ("hostb", got[0].objname);
    EXPECT_EQ((std::vector<std::string>{"no_selectionname", "10.1.2.3", "9"}), got[0].extras);
    // The segment's event names the network that seg_net points to; "seg1" does not appear as the
    // object name.
    EXPECT_EQ("campusnet", got[1].objname);
    EXPECT_EQ((std::vector<std::string>{"no_selectionname", "", ""}), got[1].extras);
    EXPECT_EQ("campusnet", got[2].objname);
    EXPECT_EQ((std::vector<std::string>{"10.1.0.0", "", ""}), got[2].extras);
}

TEST_F(Events, WhatIsSentAndWhatIsNot) {
    std::string errFile = "/tmp/sender-stderr";
    int status = sendFromChild([&] {
        if (!freopen(errFile.c_str(), "w", stderr)) return 90;
        setvbuf(stderr, nullptr, _IONBF, 0);
        Topology t;
        std::vector<int> r;
        // Events off and no 0x2000: nothing.
        th_.gflags = 0;
        r.push_back(netChange(&th_, t, TOPO_CHG_STATUS, 2));
        // The same change as in the call before now goes out although the handle's flag is still
        // off: 0x2000 in the record's own change word is enough for eventsWanted.
        t.net->net_obj.obj_mflags = TOPO_CHG_STATUS | 0x2000;
        r.push_back(sendNetEvents(&th_, t.net));  // 1: net up
        th_.gflags = TOPO_GF_SEND_EVENTS;
        t.clear();
        // A new network whose status changed too: only added.
        r.push_back(netChange(&th_, t, TOPO_CHG_NEW | TOPO_CHG_STATUS | TOPO_CHG_FLAGS, 4));  // 2: added
        t.clear();
        // Removed: deleted once.
        t.net->net_obj.obj_oflags = 0;
        r.push_back(netChange(&th_, t, TOPO_CHG_FLAGS, 0, TOPO_REMOVED));  // 3: deleted
        r.push_back(netChange(&th_, t, TOPO_CHG_FLAGS, 0, TOPO_REMOVED));  // nothing
        t.clear();
        // A gateway down with 0x20000 and without 0x40000: nothing.
        r.push_back(nodeChange(&th_, t, TOPO_CHG_STATUS, 4, TOPO_GATEWAY | 0x20000));
        // Layer-2 status 1 is invalid; a gateway or an unmanaged node sends none.
        t.node->node_l2status = 1;
        r.push_back(nodeChange(&th_, t, TOPO_CHG_NODE_L2STATUS, 2));
        // node_l2status is still the invalid 1 in this call and the next. Their result of 0 shows
        // that a gateway and an unmanaged node are passed over before the value is checked.
        r.push_back(nodeChange(&th_, t, TOPO_CHG_NODE_L2STATUS, 2, TOPO_GATEWAY));
        r.push_back(nodeChange(&th_, t, TOPO_CHG_NODE_L2STATUS, 5));
        // A node status out of range.
        r.push_back(nodeChange(&th_, t, TOPO_CHG_STATUS, 12));
        t.clear();
        // An interface without a node.
        IfInfo lone = newInterface("lone", 6, 2, 0, 0, 0, nullptr, 0);
        lone->if_obj.obj_mflags = TOPO_CHG_STATUS;
        // A status change is due, but there is no node to send it for. Nothing goes out, and that
        // counts as success, not as a failure.
        r.push_back(sendIfEvents(&th_, lone));
        freeInterface(lone);
        // A removed interface without address, link address or segment:
        // "Connection Deleted", once.
        t.if2->if_obj.obj_addr = 0;
        t.if1->if_obj.obj_mflags = 0;
        t.if2->if_obj.obj_flags = TOPO_REMOVED;
        t.if2->if_obj.obj_mflags = TOPO_CHG_FLAGS;
        t.node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
        r.push_back(sendNodeEvents(&th_, t.node));  // 4: connection deleted
        t.if2->if_obj.obj_mflags = TOPO_CHG_FLAGS;
        r.push_back(sendNodeEvents(&th_, t.node));  // nothing
        std::string out;
        for (int v : r) out += std::to_string(v) + " ";
        // One exit status cannot carry thirteen results, so they go through the redirected stderr
        // as a line that the parent looks for.
        fprintf(stderr, "results %s\n", out.c_str());
        return 0;
    });
    ASSERT_EQ(0, status);
    std::vector<Seen> got = upToMarker();
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ("netUpEvent", got[0].callback);
    EXPECT_EQ("newNetEvent", got[1].callback);
    EXPECT_EQ("delNetEvent", got[2].callback);
    EXPECT_EQ("delIfEvent", got[3].callback);
    EXPECT_EQ("Connection Deleted", got[3].descr);
    std::string err = qztest::readFile(errFile);
    EXPECT_NE(std::string::npos,
              err.find("Received request to send Node Layer 2 Status event with an unknown or invalid layer 2 status "
                       "value (1)\n"));
    EXPECT_NE(std::string::npos,
              err.find("Received request to send Node Status event with an unknown or invalid status value (12)\n"));
    // In the order of the calls: the first -1 is layer-two status 1, the second node status 12.
    // The other calls return 0 whether or not they sent something, which is why the events are
    // counted as well.
    EXPECT_NE(std::string::npos, err.find("results 0 0 0 0 0 0 -1 0 0 -1 0 0 0 \n")) << err;
}

// An interface of status 3 or 6 has no status event; its other events and
// its node's still go.
TEST_F(Events, AnInterfaceStatusWithoutEventDoesNotSilenceTheNode) {
    std::string errFile = "/tmp/sender-stderr";
    int status = sendFromChild([&] {
        if (!freopen(errFile.c_str(), "w", stderr)) return 90;
        setvbuf(stderr, nullptr, _IONBF, 0);
        Topology t;
        int sum = 0;
        for (TopoStatusType s : {3u, 6u}) {
            t.if1->if_obj.obj_status = s;
            // In the second round clear() has made the old flags equal to these, and the flags
            // event is still expected: the change bit decides, not a comparison of the two.
            t.if1->if_obj.obj_flags = TOPO_DONT_PING;
            t.if1->if_obj.obj_mflags = TOPO_CHG_STATUS | TOPO_CHG_FLAGS;
            t.if2->if_obj.obj_status = 4;
            // if2 comes behind if1 and has a valid status. Its event shows that the refused status
            // of if1 does not end the walk over the node's interfaces.
            t.if2->if_obj.obj_mflags = TOPO_CHG_STATUS;
            t.node->node_obj.obj_status = 2;
            t.node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST | TOPO_CHG_STATUS;
            sum += sendNodeEvents(&th_, t.node) == 0 ? 0 : 1;
            t.clear();
        }
        return sum;
    });
    ASSERT_EQ(0, status);
    std::vector<Seen> got = upToMarker();
    std::vector<std::string> callbacks;
    for (const auto& s : got) callbacks.push_back(s.callback);
    EXPECT_EQ((std::vector<std::string>{"ifFlagsChangedEvent", "ifDownEvent", "nodeUpEvent", "ifFlagsChangedEvent",
                                        "ifDownEvent", "nodeUpEvent"}),
              callbacks);
    std::string err = qztest::readFile(errFile);
    EXPECT_NE(std::string::npos,
              err.find("Received request to send Interface Status event with an unknown or invalid status value (3)\n"));
    EXPECT_NE(std::string::npos,
              err.find("Received request to send Interface Status event with an unknown or invalid status value (6)\n"));
}

// An unreachable segment has no status event, as a network has none; its
// flags event of the same update still goes.
TEST_F(Events, AnUnreachableSegmentKeepsItsFlagsEvent) {
    ASSERT_EQ(0, sendFromChild([&] {
        Topology t;
        // Both bits are set in one call; the status part yields nothing and must neither fail the
        // call nor keep the walk from the flags part.
        return segChange(&th_, t, TOPO_CHG_STATUS | TOPO_CHG_FLAGS, 9, TOPO_STAR_SEG) == 0 ? 0 : 1;
    }));
    std::vector<Seen> got = upToMarker();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("segFlagsChangedEvent", got[0].callback);
    EXPECT_EQ("Flags for Segment seg1 changed to  STAR_SEG", got[0].descr);
}

TEST_F(Events, AFailedSendIsTriedAgainAtTheNextUpdate) {
    Topology t;
    event_infoEMS closed{};
    // With sd at -1 the sends are expected to fail, while eventsWanted still lets them start: it
    // checks that a channel is set on the handle, not that it works.
    closed.sd = -1;
    topoHandle_struct dead = th_;
    dead.ei = &closed;
    EXPECT_EQ(-1, netChange(&dead, t, TOPO_CHG_FLAGS, 0, 0x40));
    // The old flags must not take over 0x40 after a failed send. If they did, the record would say
    // the change had been reported.
    EXPECT_EQ(0u, t.net->net_obj.obj_oflags);
    t.net->net_obj.obj_oflags = 0;
    EXPECT_EQ(-1, netChange(&dead, t, TOPO_CHG_FLAGS, 0, TOPO_REMOVED));
    EXPECT_EQ(0u, t.net->net_obj.obj_oflags);
    // Sent through the node: the failure of an interface event must come back as the result of
    // sendNodeEvents.
    EXPECT_EQ(-1, ifChange(&dead, t, TOPO_CHG_STATUS, 2));
}

TEST(EventsNoChannel, NothingDueOrNoChannelIsSuccess) {
    Topology t;
    // No channel is set on this handle: the network has a change pending, yet eventsWanted is
    // false and the result is 0. The segment and the node have no change at all.
    topoHandle_struct th{};
    th.gflags = TOPO_GF_SEND_EVENTS;
    t.net->net_obj.obj_mflags = TOPO_CHG_STATUS;
    EXPECT_EQ(0, sendNetEvents(&th, t.net));
    EXPECT_EQ(0, sendSegEvents(&th, t.seg));
    EXPECT_EQ(0, sendNodeEvents(&th, t.node));
    // Needs no handle and no channel. The caller owns the returned string and releases it with
    // free().
    char* list = formatNodeAddressList(t.node);
    EXPECT_STREQ("['10.1.2.3','10.1.2.4']", list);
    free(list);
}

TEST_F(Events, RegionEventsGoUnderABlankDatabaseName) {
    ASSERT_EQ(0, sendFromChild([&] {
        Topology t;
        int r = sendIfRegionEvent(&th_, t.if1, 4);
        r |= sendIfRegionEvent(&th_, t.if1, 1);
        return r < 0 ? 1 : 0;
    }));
    // Nobody's database: the receiver drops them.
    EXPECT_TRUE(upToMarker().empty());
    // From here the handle takes the blank name and would drop upToMarker's marker, which goes
    // under "campus"; so the event is fetched with handleOne.
    rxTh_.dbname = const_cast<char*>(" ");
    ASSERT_EQ(0, sendFromChild([&] {
        Topology t;
        return sendIfRegionEvent(&th_, t.if1, 4) < 0 ? 1 : 0;
    }));
    ASSERT_EQ(0, handleOne(&sw_));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("ifDownEvent", seen[0].callback);
    EXPECT_EQ("Interface eth0 has no connectivity in unreachable region", seen[0].descr);
}

// ---- the receiver's routing ------------------------------------------------------------

TEST_F(Events, OwnEventsAndOtherDatabasesAreDropped) {
    // This process opened both channels, so the event comes back as its own. It is received all
    // the same, which gives 0 and not 99; the empty seen is what shows that it was dropped.
    ASSERT_EQ(0, send_event_ex(&tx_, TOPM_EV_NET_ADDED, "n", "own", "900000000 12", "campus", "", "", ""));
    EXPECT_EQ(0, handleOne(&sw_));
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(0, sendFromChild([&] {
        return send_event_ex(&tx_, TOPM_EV_NET_ADDED, "n", "other", "900000000 12", "elsewhere", "", "", "") < 0;
    }));
    EXPECT_EQ(0, handleOne(&sw_));
    EXPECT_TRUE(seen.empty());
}

TEST_F(Events, EventsWithoutCallbackGoToIgnoreOrSnmpEvent) {
    auto sendIds = [&](std::vector<qzwevent_t> ids) {
        return sendFromChild([&] {
            for (qzwevent_t id : ids)
                if (send_event_ex(&tx_, id, "hostb", "", "900000000 7", "campus", "", "", "") < 0) return 1;
            return 0;
        });
    };
    // No nodeDownEvent: snmpEvent gets node down.
    topoEventSwitch sw = sw_;
    // With this slot empty, an event the decoder knows has no callback. ignoreEvent is still set
    // but is passed over, and snmpEvent gets the event.
    sw.nodeDownEvent = nullptr;
    ASSERT_EQ(0, sendIds({TOPM_EV_NODE_DOWN}));
    EXPECT_EQ(0, handleOne(&sw));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("snmpEvent", seen[0].callback);
    seen.clear();

    // An id of the enterprise that is no topology event: ignoreEvent when
    // set, else snmpEvent; the two excluded ids always snmpEvent.
    ASSERT_EQ(0, sendIds({0x03840099, 0x03840099, TOPM_EV_NOT_TOPO_1, TOPM_EV_NOT_TOPO_2}));
    EXPECT_EQ(0, handleOne(&sw));
    sw.ignoreEvent = nullptr;
    EXPECT_EQ(0, handleOne(&sw));
    // sw_ still has ignoreEvent, so getting snmpEvent here shows that the two excluded ids do not
    // go there.
    EXPECT_EQ(0, handleOne(&sw_));
    EXPECT_EQ(0, handleOne(&sw_));
    std::vector<std::string> callbacks;
    for (const auto& s : seen) callbacks.push_back(s.callback);
    EXPECT_EQ((std::vector<std::string>{"ignoreEvent", "snmpEvent", "snmpEvent", "snmpEvent"}), callbacks);
    seen.clear();

    // Neither set: handled as nothing; a failing callback gives -1.
    sw.snmpEvent = nullptr;
    ASSERT_EQ(0, sendIds({0x03840099, TOPM_EV_NODE_UP, TOPM_EV_NODE_DOWN}));
    // sw now lacks nodeDownEvent, ignoreEvent and snmpEvent, so nobody takes this id, and that is
    // success.
    EXPECT_EQ(0, handleOne(&sw));
    callbackResult = -5;
    // The callback's -5 is not passed on; topmHandleEvent gives -1 for it.
    EXPECT_EQ(-1, handleOne(&sw));
    // Slot 45 is snmpEvent in kSlotNames. Node down falls to it once nodeDownEvent is gone, and
    // its failure becomes -1 just as that of an event's own callback.
    sw_.snmpEvent = record<45>;
    sw_.nodeDownEvent = nullptr;
    EXPECT_EQ(-1, handleOne(&sw_));
}

TEST_F(Events, NothingToReceiveIsStatus19) {
    close_event(&tx_);
    event_infoEMS gone{};
    gone.sd = -1;
    topo_errstat = 0;
    // -3 keeps this case apart from -1 for a failing callback and from decodeTopoEvent's -2 for an
    // undecodable event.
    EXPECT_EQ(-3, topmHandleEvent(&rxTh_, &gone, &sw_));
    EXPECT_EQ(TOPO_E_EVRECV, topo_errstat);
    EXPECT_EQ(TOPO_E_EVRECV, rxTh_.errstat);
}

// ---- undecodable events -------------------------------------------------------------------

struct BadEvent {
    const char* what;
    qzwevent_t id;
    const char* data;
    // The count the trap claims. The texts at index 1 to 4 are filled in either way, so "four
    // variables", with otherwise good data, is refused for its count alone.
    int vars;
};

TEST(EventDecoding, UndecodableEventsAreStatus18) {
    const BadEvent bad[] = {
        {"four variables", TOPM_EV_NET_ADDED, "900000000 12", 4},
        {"zero network id", TOPM_EV_NET_ADDED, "900000000 0", 5},
        {"letters after the id", TOPM_EV_SEG_UP, "900000000 12x", 5},
        {"one word", TOPM_EV_NODE_ADDED, "900000000", 5},
        {"flags without old flags", TOPM_EV_NET_FLAGS, "900000000 12 64", 5},
        {"node flags, three words", TOPM_EV_NODE_FLAGS, "900000000 7 1", 5},
        {"zero interface id", TOPM_EV_IF_UP, "10.1.2.3 900000000 7 0", 5},
        {"zero node id", TOPM_EV_IF_ADDED, "10.1.2.3 900000000 0 9", 5},
        {"interface, three words", TOPM_EV_IF_DELETED, "10.1.2.3 900000000 7", 5},
        {"interface flags, five words", TOPM_EV_IF_FLAGS, "10.1.2.3 900000000 7 9 3", 5},
        {"identifier with a letter", TOPM_EV_NODE_OID, "900000000 7 1.3.6.a.1", 5},
        {"identifier of 33 sub-identifiers", TOPM_EV_NODE_OID,
         "900000000 7 1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31.32.33", 5},
        {"empty data", TOPM_EV_NODE_NAME, "", 5},
    };
    topoEventSwitch sw = everySlot();
    for (const BadEvent& b : bad) {
        SCOPED_TRACE(b.what);
        snmp_trap_infoEMS trap{};
        trap.specific = b.id;
        trap.vars = b.vars;
        // New for each row, because decoding writes into the values; zeroed, so that index 0,
        // which the loop below leaves out, is empty.
        std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
        const char* texts[] = {"", "hostb", "d", b.data, "campus"};
        for (int i = 1; i < 5; ++i) {
            vars[i].val_len = static_cast<int>(strlen(texts[i]));
            memcpy(vars[i].val.string, texts[i], strlen(texts[i]));
        }
        topoHandle_struct th{};
        th.dbname = const_cast<char*>("campus");
        eventCallbackInfo info{};
        info.sti = &trap;
        info.snmpvars = vars.data();
        info.th = &th;
        seen.clear();
        topo_errstat = 0;
        // A value other than 0, so that the check below sees the decoder set it to 0.
        topo_errno = -1;
        EXPECT_EQ(-2, decodeTopoEvent(&sw, &info));
        EXPECT_EQ(TOPO_E_EVDECODE, topo_errstat);
        EXPECT_EQ(0, topo_errno);
        EXPECT_EQ(TOPO_E_EVDECODE, th.errstat);
        // No callback may run on an event that was refused, not even ignoreEvent or snmpEvent.
        EXPECT_TRUE(seen.empty());
    }
}

TEST(EventDecoding, LongVariablesAreCutAndDataSplitInPlace) {
    // An array and not a pointer to a literal, because splitting writes zero bytes into the text.
    char text[] = "  a  b c ";
    char* words[2];
    // Leading and doubled blanks make no empty words. The text has three words and the array two
    // places, so "c" is left out and the result is 2.
    EXPECT_EQ(2, splitEventData(text, words, 2));
    EXPECT_STREQ("a", words[0]);
    EXPECT_STREQ("b", words[1]);

    snmp_trap_infoEMS trap{};
    trap.specific = TOPM_EV_NODE_NAME;
    trap.vars = 5;
    std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
    // 12 characters and 600 letters, 612 in all, so that the copy below can take QZE_MAX_VALUE
    // bytes without running past the string and the value holds no zero byte.
    std::string data = "900000000 7 " + std::string(600, 'n');
    vars[3].val_len = 600;  // beyond the value's room: cut to 511
    memcpy(vars[3].val.string, data.data(), QZE_MAX_VALUE);
    vars[4].val_len = 6;
    memcpy(vars[4].val.string, "campus", 6);
    topoHandle_struct th{};
    th.dbname = const_cast<char*>("campus");
    eventCallbackInfo info{};
    info.sti = &trap;
    info.snmpvars = vars.data();
    info.th = &th;
    topoEventSwitch sw = everySlot();
    seen.clear();
    ASSERT_EQ(0, decodeTopoEvent(&sw, &info));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(7u, seen[0].nodeid);
    // 511 also shows that info.data does not end at the first blank, which would give 9.
    EXPECT_EQ(511u, strlen(info.data));
}

// ---- the channel ----------------------------------------------------------------------------

TEST_F(Events, TheChannelOpensOnTheSocketOrOverTcp) {
    // No server: trapd's socket; the process-wide record is handed back.
    EventInfo ei = nullptr;
    int fd = topmEventOpen("campus", nullptr, &ei, 27);
    ASSERT_GT(fd, 0);
    ASSERT_NE(nullptr, ei);
    EXPECT_EQ(QZE_ADDR_SOCKET, ei->trans);
    EXPECT_EQ(fd, ei->sd);
    topmEventClose(ei);

    // A caller's record and a server: TCP to it.
    event_infoEMS mine{};
    // A pointer that is not null on entry names the caller's own record, which must be filled in
    // place and not swapped for the process-wide one.
    EventInfo mp = &mine;
    ASSERT_GT(topmEventOpen("campus", "127.0.0.1", &mp, 27), 0);
    EXPECT_EQ(&mine, mp);
    EXPECT_EQ(QZE_ADDR_TCP, mine.trans);
    topmEventClose(&mine);

    // The socket gone: the default server over TCP.
    setenv("ZRSERVER", "127.0.0.1", 1);
    // Moving the socket away makes the first way fail while trapd keeps running, so that its TCP
    // port can still answer.
    ASSERT_EQ(0, rename(QZ_TRAPD_SOCKET, "/usr/QZ/sockets/trapd.moved"));
    event_infoEMS fallback{};
    EventInfo fp = &fallback;
    ASSERT_GT(topmEventOpen(nullptr, nullptr, &fp, 27), 0);
    EXPECT_EQ(QZE_ADDR_TCP, fallback.trans);
    topmEventClose(&fallback);
    ASSERT_EQ(0, rename("/usr/QZ/sockets/trapd.moved", QZ_TRAPD_SOCKET));

    // Nothing answers: -1 and the caller's pointer untouched.
    qztest::stopProgram(pid_);
    // Keeps TearDown from stopping the same program a second time.
    pid_ = -1;
    EventInfo none = nullptr;
    EXPECT_EQ(-1, topmEventOpen("campus", "127.0.0.1", &none, 27));
    EXPECT_EQ(nullptr, none);
}

}  // namespace
