/*
 * Builds a small fixed topology in memory, writes it to a store through a handle, and turns the
 * contents of a store back into text that can be compared. The builder functions return freshly
 * made records that the two store functions update into the handle and then free, stopping the
 * updates at the first failure. The dump functions go the other way: they list the records, sort
 * them by id so that the store's own order does not show, and print or format them. Both store
 * functions change the handle's gflags for the length of their run and put them back. The ids,
 * counts and cross references are written by hand in several builders, so a change to one record
 * usually needs a matching change in others.
 */
#include "conv_fixture.h"

#include "topo_format.h"
#include "topo_lists.h"
#include "topo_print.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace convtest {

namespace {

// The times set by the builders are offsets from this constant or zero, so they do not depend on
// the clock.
const TimeStamp kBase = 1000000000;  // Sun Sep  9 01:46:40 2001 UTC

// A text of the given length that is not one repeated character, so a cut
// in the wrong place shows.
std::string limitText(const std::string& head, size_t n) {
    // The letter follows from the position: limitText("bus-", 254) goes on with 'e' at index 4 and
    // ends with 't' at index 253, so two texts cut at different places differ at their ends.
    std::string s = head;
    while (s.size() < n) s += static_cast<char>('a' + s.size() % 26);
    // Matters only for a head longer than n, which is cut; otherwise the loop has already stopped
    // at exactly n.
    s.resize(n);
    return s;
}

// The result is in network byte order, the same order ip() expects when it prints an address.
uint32_t addr(const char* dotted) { return inet_addr(dotted); }

// Gives a record its id and three distinct times, so that two swapped time columns would show. It
// overwrites obj_stime, so a builder that wants an unset time must clear it after this call.
void commonFields(Obj o, TopoObjectId id, TimeStamp at) {
    o->obj_id = id;
    o->obj_ctime = at;
    o->obj_mtime = at + 3600;
    o->obj_stime = at + 60;
}

// The counts come from the header's constants and are not computed from the builders, so both have
// to be changed together. The negative scale checks that the sign survives.
TopoInfo fixtureSummary() {
    TopoInfo ti = newTopoInfo();
    commonFields(&ti->topo_obj, 1, kBase);
    ti->topo_obj.obj_flags = 0x2;
    ti->topo_obj.obj_xkqtype = 5;
    ti->topo_obj.obj_extra[0] = 7;
    ti->topo_obj.obj_extra[1] = 8;
    ti->topo_netcnt = kNets;
    ti->topo_segcnt = kSegs;
    ti->topo_nodecnt = kNodes;
    ti->topo_ifcnt = kIfs;
    ti->topo_gwcnt = 1;
    ti->topo_scale_x = 100;
    ti->topo_scale_y = -200;
    return ti;
}

// The first network fills its texts to the column limits and sets nearly every field; the second
// carries an empty comment, a null label and a zero time. The caller owns both records.
std::vector<Network> fixtureNetworks() {
    Network a = newNetworkByNumber(addr("10.1.0.0"), addr("255.255.0.0"),
                                   limitText("labnet-", kNetNameLimit).c_str());
    commonFields(&a->net_obj, 101, kBase + 100);
    a->net_obj.obj_status = TOPO_STATUS_UP;
    a->net_obj.obj_flags = TOPO_USE_XY;
    a->net_obj.obj_x = 120;
    a->net_obj.obj_y = -40;
    a->net_obj.obj_xkqtype = 17;
    a->net_obj.obj_extra[0] = 11;
    a->net_obj.obj_extra[1] = 12;
    setString(&a->net_obj.obj_comments, limitText("net comments ", kNetCommentsLimit).c_str());
    setString(&a->net_obj.obj_label, limitText("net label ", kLabelLimit).c_str());
    // Counts interfaces 3021, 3011, 3031 and 3032, which fixtureNodes puts on network 101.
    a->net_ifcnt = 4;
    a->net_segcnt = 2;
    // Segment numbers 1 and 2 are taken on this network by the bus and the star, so 3 is the next
    // one free.
    a->net_nextsegid = 3;
    // The object id of the bus from fixtureSegments, not its number within the network.
    a->net_defsegid = 201;
    a->net_scale_x = 3;
    a->net_scale_y = 4;
    a->net_rootdev = addr("10.1.0.1");

    Network b = newNetworkByNumber(addr("192.168.7.0"), addr("255.255.255.0"), "backbone");
    commonFields(&b->net_obj, 102, kBase + 200);
    // Has to come after commonFields, which has just set this time to a minute past the creation
    // time.
    b->net_obj.obj_stime = 0;
    b->net_obj.obj_status = TOPO_STATUS_DOWN;
    b->net_obj.obj_flags = TOPO_SERIAL_NETWORK;
    // An empty and a null text side by side: a full field dump shows them differently, a keptOnly
    // dump shows both as empty.
    setString(&b->net_obj.obj_comments, "");
    setString(&b->net_obj.obj_label, nullptr);
    b->net_ifcnt = 1;
    b->net_segcnt = 1;
    b->net_nextsegid = 2;
    return {a, b};
}

// The id is the object's id across the topology, while number counts within one network: the bus
// and the serial segment are both number 1, on networks 101 and 102.
Segment segment(TopoObjectId id, const std::string& name, flag_t kind, TopoObjectId net, segid_t number) {
    Segment s = newSegment(name.c_str(), kind);
    // Adding the id gives each segment its own times; segment 201 is created at kBase + 501.
    commonFields(&s->seg_obj, id, kBase + 300 + id);
    s->seg_netid = net;
    s->seg_segid = number;
    return s;
}

std::vector<Segment> fixtureSegments() {
    Segment bus = segment(201, limitText("bus-", kNetNameLimit), TOPO_BUS_SEG, 101, 1);
    bus->seg_obj.obj_status = TOPO_STATUS_MARGINAL;
    // The two interfaces are the gateway's 3021 and the host's 3032.
    bus->seg_ifcnt = 2;
    setString(&bus->seg_obj.obj_comments, limitText("bus comments ", kNetCommentsLimit).c_str());
    setString(&bus->seg_obj.obj_label, limitText("bus label ", kLabelLimit).c_str());
    bus->seg_obj.obj_x = -5;
    bus->seg_obj.obj_y = 6;
    bus->seg_obj.obj_extra[0] = 21;

    Segment star = segment(202, "labnet.Segment2", TOPO_STAR_SEG, 101, 2);
    star->seg_obj.obj_status = TOPO_STATUS_UP;
    star->seg_ifcnt = 2;
    // Must stay the id of the hub's port, built as interface 3011 in fixtureNodes.
    star->seg_hubifid = 3011;
    star->seg_obj.obj_xkqtype = 9;

    Segment serial = segment(203, "backbone.Segment1", TOPO_SERIAL_SEG, 102, 1);
    serial->seg_obj.obj_stime = 0;
    serial->seg_ifcnt = 1;
    setString(&serial->seg_obj.obj_comments, "");
    return {bus, star, serial};
}

// A null address or mask is passed on as 0, which stands for an unset one. The node is not given
// here; the interface joins one through attachInterface.
IfInfo interface(TopoObjectId id, const char* descr, const char* address, const char* mask, int llaLen,
                 TopoObjectId seg, TopoObjectId net, flag_t flags) {
    // Only the low byte of the id goes into the link address: 3021 is 0xbcd, so the last octet is
    // 0xcd. Ids that differ by a multiple of 256 share an address, which in storeUniform happens
    // every 64 nodes. With llaLen 0 the bytes are passed but none of them count.
    Octet lla[6] = {0x08, 0x00, 0x2b, 0x01, 0x02, static_cast<Octet>(id)};
    IfInfo i = newInterface(descr, 6, TOPO_STATUS_UP, address ? addr(address) : 0, mask ? addr(mask) : 0, llaLen,
                            lla, 1);
    commonFields(&i->if_obj, id, kBase + 1000 + id);
    // Or-ed in, so flags that newInterface may have set are kept.
    i->if_obj.obj_flags |= flags;
    i->if_segid = seg;
    i->if_netid = net;
    i->if_segchangetime = kBase + 5000 + id;
    // The last digit of the id numbers the interface within its node: 3021 gives 1 and 3032 gives
    // 2. Up to ten consecutive ids stay distinct.
    i->if_ifnumber = static_cast<uint32_t>(id % 10);
    i->if_position = static_cast<uint32_t>(id % 10);
    i->if_timeout = 5;
    i->if_lastpoll = kBase + 7000;
    i->if_maskpoll = kBase + 8000;
    // Each slot gets its own value, so a poll time stored in the wrong slot shows in the dump.
    for (int k = 0; k < TOPO_NUM_POLLS; k++) i->if_polls[k] = static_cast<uint32_t>(kBase + 9000 + k);
    i->if_badpolls = 2;
    i->if_llafrom = 1;
    i->if_maskfrom = 2;
    i->if_portclass = 3;
    i->if_obj.obj_extra[0] = 100000000;  // speed
    return i;
}

// Returns a node without interfaces. The flags go straight to newNode, and the times are spread by
// id as for segments.
NodeInfo node(TopoObjectId id, const std::string& name, flag_t flags) {
    NodeInfo n = newNode(name.c_str(), TOPO_STATUS_UP, flags, 1);
    commonFields(&n->node_obj, id, kBase + 2000 + id);
    return n;
}

// The node and interface ids here are referred to by the network counts, the segment counts and
// the star's hub interface, so they cannot be renumbered alone.
std::vector<NodeInfo> fixtureNodes() {
    // The gateway: every text at its column's limit, on both networks.
    NodeInfo gw = node(302, limitText("gateway-", kNodeTextLimit), TOPO_GATEWAY | TOPO_CONNECTOR);
    setString(&gw->node_sysdescr, limitText("descr ", kNodeTextLimit).c_str());
    setString(&gw->node_syslocation, limitText("location ", kNodeTextLimit).c_str());
    setString(&gw->node_syscontact, nullptr);
    setString(&gw->node_zvqsystemname, limitText("system ", kNodeTextLimit).c_str());
    setString(&gw->node_zvqclustrelname, "");
    setString(&gw->node_zvqprocname, nullptr);
    setString(&gw->node_obj.obj_comments, limitText("node comments ", kNodeTextLimit).c_str());
    setString(&gw->node_obj.obj_label, limitText("node label ", kLabelLimit).c_str());
    // The last number is the largest a signed 32-bit integer holds, so a narrower column or a lost
    // digit would show. The dump prints this as 1.3.6.1.4.1.99.1.2147483647.
    const asnObjid_t oid[] = {1, 3, 6, 1, 4, 1, 99, 1, 2147483647u};
    gw->node_sysobjid_len = sizeof oid / sizeof oid[0];
    // The length must stay within TOPO_MAX_OID, the bound nodeFields also reads by.
    std::copy(oid, oid + gw->node_sysobjid_len, gw->node_sysobjid);
    gw->node_ipforwarding = 1;
    gw->node_snmpaddr = addr("10.1.0.1");
    gw->node_snmptimeout = 30;
    gw->node_atcycletime = 600;
    gw->node_initpoll = kBase + 10;
    gw->node_configpoll = kBase + 20;
    gw->node_atpoll = kBase + 30;
    gw->node_topopoll = kBase + 40;
    for (int k = 0; k < TOPO_NUM_POLLS; k++) gw->node_polls[k] = static_cast<uint32_t>(kBase + 50 + k);
    gw->node_rootport = 4;
    gw->node_vendor = 2;
    gw->node_agent = 1;
    gw->node_l2status = TOPO_STATUS_UP;
    gw->node_flags2 = TOPO_F2_HAS_SERIAL;
    gw->node_obj.obj_x = 10;
    gw->node_obj.obj_y = 20;
    gw->node_obj.obj_xkqtype = 33;
    IfInfo g1 = interface(3021, limitText("eth0 ", kNodeTextLimit).c_str(), "10.1.0.1", "255.255.0.0", 6, 201, 101, 0);
    setString(&g1->if_alias, limitText("uplink ", kAliasLimit).c_str());
    setString(&g1->if_obj.obj_comments, limitText("if comments ", kNodeTextLimit).c_str());
    setString(&g1->if_obj.obj_label, limitText("if label ", kLabelLimit).c_str());
    // The neighbor is the host built below, through its first interface.
    g1->if_neighbornode = 303;
    g1->if_neighborif = 3031;
    g1->if_boolfields = TOPO_IFB_DORMANT;
    IfInfo g2 = interface(3022, "serial0", "192.168.7.1", "255.255.255.0", 0, 203, 102, TOPO_SERIAL_SEG);
    // From here on the interface is reached through its node; the store functions free the node
    // alone and no interface separately.
    attachInterface(gw, g1);
    attachInterface(gw, g2);

    // The star segment's hub.
    NodeInfo hub = node(301, "hub.example", TOPO_STAR_HUB);
    setString(&hub->node_sysdescr, "");
    IfInfo h1 = interface(3011, "port1", "10.1.2.1", "255.255.0.0", 6, 202, 101, TOPO_SEGMENT_HUB | TOPO_STAR_SEG);
    attachInterface(hub, h1);

    // A host on the star and the bus; its second interface has no address
    // and no link address.
    NodeInfo host = node(303, "host.example", 0);
    host->node_obj.obj_status = TOPO_STATUS_MARGINAL;
    IfInfo s1 = interface(3031, "en0", "10.1.2.7", "255.255.0.0", 6, 202, 101, TOPO_STAR_SEG);
    s1->if_obj.obj_status = TOPO_STATUS_DOWN;
    IfInfo s2 = interface(3032, "en1", nullptr, nullptr, 0, 201, 101, TOPO_BUS_SEG);
    // Takes away the name "en1" given above, so that one interface has a null name.
    setString(&s2->if_obj.obj_name, nullptr);
    attachInterface(host, s1);
    attachInterface(host, s2);

    // A node with no interface at all.
    NodeInfo lone = node(304, "lone.example", 0);
    lone->node_obj.obj_status = TOPO_STATUS_UNMANAGED;
    // Cleared after node() has set it, to have a node with an unset time as well.
    lone->node_obj.obj_stime = 0;
    // The ids run 302, 301, 303, 304, so the nodes are not stored in id order and a dump has to
    // sort them.
    return {gw, hub, host, lone};
}

// Works for any record pointer topoObj accepts, here Obj and IfInfo. The sort is not stable, so
// the order is only fixed while ids are unique within the list.
template <typename T>
void byId(std::vector<T>& records) {
    std::sort(records.begin(), records.end(), [](T a, T b) { return topoObj(a)->obj_id < topoObj(b)->obj_id; });
}

// The list is a ring whose head carries no record: the walk starts behind the head and ends on
// coming back to it. A null list gives an empty vector. The vector holds the list's own pointers,
// not copies, so the list may be freed only after the last use of them.
std::vector<Obj> listedById(Wrapper list) {
    std::vector<Obj> out;
    if (list)
        for (Wrapper w = list->next; w != list; w = w->next) out.push_back(static_cast<Obj>(w->first));
    byId(out);
    return out;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// The quotes keep a null pointer apart from a text that reads null: the first gives null, the
// second "null" in quotes. emit relies on this.
std::string str(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }
std::string num(long long v) { return std::to_string(v); }
std::string ip(ipAddr_t a) {
    struct in_addr in;
    in.s_addr = a;
    // inet_ntoa reuses one static buffer; the conversion to std::string copies it before the next
    // call can overwrite it.
    return inet_ntoa(in);
}

// Adds the fields that every kind of record shares, ahead of the kind's own. The keys become part
// of the dump lines, and those a kind adds later must not repeat them.
void common(Fields& f, Obj o) {
    f.push_back({"name", str(o->obj_name)});
    f.push_back({"ctime", num(o->obj_ctime)});
    f.push_back({"mtime", num(o->obj_mtime)});
    f.push_back({"stime", num(o->obj_stime)});
    f.push_back({"status", num(o->obj_status)});
    f.push_back({"flags", num(o->obj_flags)});
    f.push_back({"addr", ip(o->obj_addr)});
    f.push_back({"extra0", num(o->obj_extra[0])});
    f.push_back({"extra1", num(o->obj_extra[1])});
    f.push_back({"x", num(o->obj_x)});
    f.push_back({"y", num(o->obj_y)});
    f.push_back({"comments", str(o->obj_comments)});
    f.push_back({"label", str(o->obj_label)});
    f.push_back({"xkqtype", num(o->obj_xkqtype)});
}

Fields summaryFields(TopoInfo t) {
    Fields f;
    common(f, &t->topo_obj);
    f.push_back({"netcnt", num(t->topo_netcnt)});
    f.push_back({"segcnt", num(t->topo_segcnt)});
    f.push_back({"nodecnt", num(t->topo_nodecnt)});
    f.push_back({"ifcnt", num(t->topo_ifcnt)});
    f.push_back({"gwcnt", num(t->topo_gwcnt)});
    f.push_back({"scale_x", num(t->topo_scale_x)});
    f.push_back({"scale_y", num(t->topo_scale_y)});
    return f;
}

Fields networkFields(Network n) {
    Fields f;
    common(f, &n->net_obj);
    f.push_back({"mask", ip(n->net_mask)});
    f.push_back({"ifcnt", num(n->net_ifcnt)});
    f.push_back({"segcnt", num(n->net_segcnt)});
    f.push_back({"nextsegid", num(n->net_nextsegid)});
    f.push_back({"defsegid", num(n->net_defsegid)});
    f.push_back({"scale_x", num(n->net_scale_x)});
    f.push_back({"scale_y", num(n->net_scale_y)});
    f.push_back({"rootdev", ip(n->net_rootdev)});
    return f;
}

Fields segmentFields(Segment s) {
    Fields f;
    common(f, &s->seg_obj);
    f.push_back({"netid", num(s->seg_netid)});
    f.push_back({"segid", num(s->seg_segid)});
    f.push_back({"ifcnt", num(s->seg_ifcnt)});
    f.push_back({"hubifid", num(s->seg_hubifid)});
    return f;
}

// Covers the node's own fields only; fieldDump writes its interfaces as separate records.
Fields nodeFields(NodeInfo n) {
    Fields f;
    common(f, &n->node_obj);
    f.push_back({"sysdescr", str(n->node_sysdescr)});
    f.push_back({"syslocation", str(n->node_syslocation)});
    f.push_back({"syscontact", str(n->node_syscontact)});
    f.push_back({"ifcnt", num(n->node_ifcnt)});
    std::string oid;
    // Bounded by the array size as well as the stored length, so a length read back wrong cannot
    // run past the array. A length of 0 leaves the value empty.
    for (uint32_t k = 0; k < n->node_sysobjid_len && k < TOPO_MAX_OID; k++)
        oid += (k ? "." : "") + num(n->node_sysobjid[k]);
    f.push_back({"sysobjid", oid});
    f.push_back({"ipforwarding", num(n->node_ipforwarding)});
    f.push_back({"snmpstate", num(n->node_snmpstate)});
    f.push_back({"snmpaddr", ip(n->node_snmpaddr)});
    f.push_back({"snmptimeout", num(n->node_snmptimeout)});
    f.push_back({"atcycletime", num(n->node_atcycletime)});
    f.push_back({"initpoll", num(n->node_initpoll)});
    f.push_back({"configpoll", num(n->node_configpoll)});
    f.push_back({"atpoll", num(n->node_atpoll)});
    f.push_back({"topopoll", num(n->node_topopoll)});
    for (int k = 0; k < TOPO_NUM_POLLS; k++) f.push_back({"poll" + num(k), num(n->node_polls[k])});
    f.push_back({"rootport", num(n->node_rootport)});
    f.push_back({"vendor", num(n->node_vendor)});
    f.push_back({"agent", num(n->node_agent)});
    f.push_back({"l2status", num(n->node_l2status)});
    f.push_back({"flags2", num(n->node_flags2)});
    f.push_back({"zvqsystemname", str(n->node_zvqsystemname)});
    f.push_back({"zvqclustrelname", str(n->node_zvqclustrelname)});
    f.push_back({"zvqprocname", str(n->node_zvqprocname)});
    return f;
}

Fields interfaceFields(IfInfo i) {
    Fields f;
    common(f, &i->if_obj);
    f.push_back({"mask", ip(i->if_mask)});
    f.push_back({"ifnumber", num(i->if_ifnumber)});
    f.push_back({"iftype", num(i->if_iftype)});
    // Two hex digits are written per octet and each write overwrites the previous terminator, so
    // interface 3021 gives 08002b0102cd. Without octets the initial empty string remains.
    char lla[3 * TOPO_LLA_SPACE + 1] = "";
    for (uint32_t k = 0; k < i->if_physaddr_len && k < TOPO_LLA_SPACE; k++)
        snprintf(lla + 2 * k, sizeof lla - 2 * k, "%02x", i->if_physaddr[k]);
    f.push_back({"physaddr", lla});
    f.push_back({"segid", num(i->if_segid)});
    f.push_back({"segchangetime", num(i->if_segchangetime)});
    f.push_back({"netid", num(i->if_netid)});
    f.push_back({"nodeid", num(i->if_nodeid)});
    f.push_back({"position", num(i->if_position)});
    f.push_back({"neighbornode", num(i->if_neighbornode)});
    f.push_back({"neighborif", num(i->if_neighborif)});
    f.push_back({"snmpstate", num(i->if_snmpstate)});
    f.push_back({"timeout", num(i->if_timeout)});
    f.push_back({"lastpoll", num(i->if_lastpoll)});
    f.push_back({"maskpoll", num(i->if_maskpoll)});
    for (int k = 0; k < TOPO_NUM_POLLS; k++) f.push_back({"poll" + num(k), num(i->if_polls[k])});
    f.push_back({"badpolls", num(i->if_badpolls)});
    f.push_back({"llafrom", num(i->if_llafrom)});
    f.push_back({"maskfrom", num(i->if_maskfrom)});
    f.push_back({"portclass", num(i->if_portclass)});
    f.push_back({"boolfields", num(i->if_boolfields)});
    f.push_back({"alias", str(i->if_alias)});
    return f;
}

// "<kind>.<field>" of every field the relational tables do not keep. The
// node list reads neither the interface's alias nor its boolean fields back,
// though the interface rows hold them.
const std::set<std::string>& dropped() {
    // Each name must equal the kind passed to emit, a dot, and the key used in nodeFields or
    // interfaceFields; a misspelt one would simply match nothing. clearDropped has to cover the
    // same fields.
    static const std::set<std::string> names = {"node.vendor",         "node.agent",       "node.l2status",
                                                "node.flags2",         "interface.alias",  "interface.boolfields"};
    return names;
}

// The same fields cleared in a record, so that the engine prints it as it
// comes back from the relational store.
void clearDropped(Obj o) {
    // Networks and segments have nothing in the dropped set, and interfaces are reached through
    // their node. The check also guards the cast, which is only valid for a node record.
    if (o->obj_ttype != TOPO_NODE) return;
    NodeInfo n = reinterpret_cast<NodeInfo>(o);
    n->node_vendor = 0;
    n->node_agent = 0;
    n->node_l2status = 0;
    n->node_flags2 = 0;
    // Changes only the record in memory; nothing is written back to the store.
    for (IfInfo i = n->node_ifs; i; i = i->if_next) {
        setString(&i->if_alias, nullptr);
        i->if_boolfields = 0;
    }
}

// keptOnly: the dropped fields left out, and an absent text shown as the
// empty one (the tables keep no difference between the two).
void emit(std::ostringstream& out, const char* kind, TopoObjectId id, const Fields& fields, bool keptOnly) {
    for (const auto& f : fields) {
        // The set is keyed by kind and field together, so leaving out node.flags2 does not touch a
        // like-named field of another kind.
        if (keptOnly && dropped().count(std::string(kind) + "." + f.first)) continue;
        // Compares with the unquoted null, which only str() yields for a null pointer, so a real
        // text is never replaced.
        std::string value = keptOnly && f.second == "null" ? "\"\"" : f.second;
        out << kind << ' ' << id << ' ' << f.first << '=' << value << '\n';
    }
}

}  // namespace

// Writes the summary first, then networks, segments and nodes, so that a record comes after those
// it refers to as its network or segment.
std::string storeFixture(TopoHandle th) {
    // The caller's flags are saved here and restored at the single exit, on failure too.
    flag_t saved = th->gflags;
    th->gflags |= TOPO_GF_KEEP_TIMES;
    std::string failed;
    TopoInfo ti = fixtureSummary();
    if (updateTopoInfo(th, ti) < 0) failed = "summary";
    freeTopoInfo(ti);
    for (Network n : fixtureNetworks()) {
        // Once something has failed no further update runs, but the loops go on because every
        // record already built still has to be freed.
        if (failed.empty() && updateNetwork(th, n) < 0) failed = "network " + num(n->net_obj.obj_id);
        freeNetwork(n);
    }
    for (Segment s : fixtureSegments()) {
        if (failed.empty() && updateSegment(th, s) < 0) failed = "segment " + num(s->seg_obj.obj_id);
        freeSegment(s);
    }
    for (NodeInfo n : fixtureNodes()) {
        if (failed.empty() && updateNodeInfo(th, n) < 0) failed = "node " + num(n->node_obj.obj_id);
        freeNode(n);
    }
    th->gflags = saved;
    // No update has run since the failing one, so the handle's error text belongs to the record
    // named, as in "network 102: " and the text.
    if (!failed.empty()) failed += ": " + std::string(topoErrorText(th));
    return failed;
}

// Ids are laid out in fixed ranges: network 10, segments 20 to 29, and nodes from 100000. Unlike
// storeFixture it makes each segment and node just before storing it, so a loop can stop at a
// failure with nothing left to free.
std::string storeUniform(TopoHandle th, int nodes) {
    flag_t saved = th->gflags;
    th->gflags |= TOPO_GF_KEEP_TIMES;
    std::string failed;
    TopoInfo ti = newTopoInfo();
    commonFields(&ti->topo_obj, 1, kBase);
    if (updateTopoInfo(th, ti) < 0) failed = "summary";
    freeTopoInfo(ti);
    Network net = newNetworkByNumber(addr("10.0.0.0"), addr("255.0.0.0"), nullptr);
    commonFields(&net->net_obj, 10, kBase);
    if (failed.empty() && updateNetwork(th, net) < 0) failed = "network";
    freeNetwork(net);
    for (int s = 0; failed.empty() && s < 10; s++) {
        Segment seg = segment(static_cast<TopoObjectId>(20 + s), "seg" + num(s), TOPO_BUS_SEG, 10,
                              static_cast<segid_t>(s + 1));
        if (updateSegment(th, seg) < 0) failed = "segment " + num(s);
        freeSegment(seg);
    }
    for (int k = 0; failed.empty() && k < nodes; k++) {
        // Steps of 4 leave room for the three interfaces: node 1 is 100004 and its interfaces are
        // 100005 to 100007.
        TopoObjectId id = static_cast<TopoObjectId>(100000 + 4 * k);
        NodeInfo n = node(id, "node" + num(k) + ".example", 0);
        for (int j = 0; j < 3; j++) {
            std::string address = "10.0." + num(k / 250) + "." + num((k % 250) * 1 + 1);
            // Only the first interface has an address. The segments rotate, so the three
            // interfaces of node 9 are on 29, 20 and 21.
            IfInfo i = interface(id + 1 + static_cast<TopoObjectId>(j), ("en" + num(j)).c_str(),
                                 j == 0 ? address.c_str() : nullptr, "255.0.0.0", 6,
                                 static_cast<TopoObjectId>(20 + (k + j) % 10), 10, 0);
            attachInterface(n, i);
        }
        if (updateNodeInfo(th, n) < 0) failed = "node " + num(k);
        freeNode(n);
    }
    th->gflags = saved;
    if (!failed.empty()) failed += ": " + std::string(topoErrorText(th));
    return failed;
}

// printObject writes to standard output, so the whole run happens under googletest's capture.
// Captures of one stream cannot be nested, and every path must reach the end, where the capture is
// closed.
std::string printDump(TopoHandle th, bool keptOnly) {
    testing::internal::CaptureStdout();
    TopoInfo ti = getTopologyInfo(th);
    if (ti) printObject(&ti->topo_obj, 0);
    freeTopoInfo(ti);
    for (Wrapper (*lister)(TopoHandle) : {listNetworks, listSegments, listNodes}) {
        Wrapper list = lister(th);
        for (Obj o : listedById(list)) {
            // Has to happen before printing, and on the listed record itself, since printObject
            // takes no list of fields to leave out.
            if (keptOnly) clearDropped(o);
            printObject(o, 0);
        }
        wrapperListFreeAll(list);
    }
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Formats the records itself instead of using printObject, so a difference between two stores
// shows as a single line naming kind, id and field. A store without a summary gives no summary
// lines.
std::string fieldDump(TopoHandle th, bool keptOnly) {
    std::ostringstream out;
    TopoInfo ti = getTopologyInfo(th);
    if (ti) emit(out, "summary", ti->topo_obj.obj_id, summaryFields(ti), keptOnly);
    freeTopoInfo(ti);
    Wrapper list = listNetworks(th);
    for (Obj o : listedById(list)) emit(out, "network", o->obj_id, networkFields(reinterpret_cast<Network>(o)), keptOnly);
    wrapperListFreeAll(list);
    list = listSegments(th);
    for (Obj o : listedById(list)) emit(out, "segment", o->obj_id, segmentFields(reinterpret_cast<Segment>(o)), keptOnly);
    wrapperListFreeAll(list);
    list = listNodes(th);
    for (Obj o : listedById(list)) {
        NodeInfo n = reinterpret_cast<NodeInfo>(o);
        emit(out, "node", o->obj_id, nodeFields(n), keptOnly);
        // The node's chain of interfaces may come back in another order from another store, so it
        // is copied out and sorted by id too.
        std::vector<IfInfo> ifs;
        for (IfInfo i = n->node_ifs; i; i = i->if_next) ifs.push_back(i);
        byId(ifs);
        for (IfInfo i : ifs) emit(out, "interface", i->if_obj.obj_id, interfaceFields(i), keptOnly);
    }
    wrapperListFreeAll(list);
    return out.str();
}

// The names come out in alphabetical order, as the set keeps them.
std::string droppedFields() {
    std::string out;
    for (const auto& name : dropped()) out += name + "\n";
    return out;
}

}  // namespace convtest
