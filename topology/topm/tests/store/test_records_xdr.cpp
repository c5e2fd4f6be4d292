// The XDR form of the topology records: round trips at the limits of every
// field, the exact bytes of each version, hand-made older versions, and the
// failures (version mismatches, limits, foreign interfaces, bad kinds).
#include "store_fixture.h"

#include <climits>

using namespace topmtest;

namespace {

// The longest string the records accept; one character more makes encoding fail, as the limits
// test further down shows.
const std::string kLong = repeat('s', TOPO_MAX_STRING);

// Overwrites the string pointers without freeing them, so a caller whose record already has a name
// must free it first. The strings are heap copies owned by the record. The kind is not set here.
void fillCommon(Obj o, TopoObjectId id) {
    o->obj_id = id;
    o->obj_name = strdup(kLong.c_str());
    o->obj_ctime = INT32_MIN;
    o->obj_mtime = INT32_MAX;
    o->obj_stime = -1;
    o->obj_status = 0xFFFFFFFFu;
    o->obj_flags = 0xFFFFFFFFu;
    o->obj_addr = 0xFFFFFFFFu;
    // The two extras differ, so an exchange of their places would be noticed.
    o->obj_extra[0] = 0xFFFFFFFFu;
    o->obj_extra[1] = 0;
    o->obj_x = INT_MIN;
    o->obj_y = INT_MAX;
    o->obj_comments = strdup(kLong.c_str());
    // An empty string is not a missing one: it must come back as an empty string, and the string
    // comparison fails if it comes back null.
    o->obj_label = strdup("");
    o->obj_xkqtype = 0xFFFFFFFFu;
    // Run-time fields never travel.
    o->obj_mflags = 0xFFFFFFFFu;
    o->obj_mflags2 = 0xFFFFFFFFu;
    o->obj_oflags = 0xFFFFFFFFu;
    o->obj_ptr = o;
    o->obj_counts[3] = 7;
}

// Callers pass false for named when the record cannot carry strings, as with the summary. The
// other fields are compared either way.
void expectCommon(Obj got, Obj want, bool named = true) {
    EXPECT_EQ(got->obj_id, want->obj_id);
    if (named) {
        EXPECT_STREQ(got->obj_name, want->obj_name);
        EXPECT_STREQ(got->obj_comments, want->obj_comments);
        EXPECT_STREQ(got->obj_label, want->obj_label);
    }
    EXPECT_EQ(got->obj_ctime, want->obj_ctime);
    EXPECT_EQ(got->obj_mtime, want->obj_mtime);
    EXPECT_EQ(got->obj_stime, want->obj_stime);
    EXPECT_EQ(got->obj_status, want->obj_status);
    // Flags lose their upper half on the way: 0xFFFFFFFF goes in and 0xFFFF comes out.
    EXPECT_EQ(got->obj_flags, want->obj_flags & 0xFFFFu);
    EXPECT_EQ(got->obj_addr, want->obj_addr);
    EXPECT_EQ(got->obj_extra[0], want->obj_extra[0]);
    EXPECT_EQ(got->obj_extra[1], want->obj_extra[1]);
    EXPECT_EQ(got->obj_x, want->obj_x);
    EXPECT_EQ(got->obj_y, want->obj_y);
    EXPECT_EQ(got->obj_xkqtype, want->obj_xkqtype);
    // fillCommon gave these run-time fields other values, so zeros here prove that they were
    // neither written nor read.
    EXPECT_EQ(got->obj_mflags, 0u);
    EXPECT_EQ(got->obj_mflags2, 0u);
    EXPECT_EQ(got->obj_oflags, 0u);
    EXPECT_EQ(got->obj_ptr, nullptr);
    EXPECT_EQ(got->obj_counts[3], 0u);
}

// Builds the interface by hand instead of through the constructor, so that each field holds a
// value chosen here. The result is zeroed first and belongs to the caller.
IfInfo interfaceAtLimits(TopoObjectId id, TopoObjectId nodeid) {
    IfInfo p = static_cast<IfInfo>(calloc(1, sizeof(ifInfo_struct)));
    p->if_obj.obj_ttype = TOPO_IF;
    fillCommon(&p->if_obj, id);
    p->if_mask = 0xFFFFFFFFu;
    p->if_ifnumber = 0xFFFFFFFFu;
    p->if_iftype = 0xFFFFFFFFu;
    p->if_physaddr_len = TOPO_MAX_LLA;
    // Counts down from 0xFF, so the octets differ from one another and a shifted or reversed
    // address fails the comparison.
    for (int i = 0; i < TOPO_MAX_LLA; ++i) p->if_physaddr[i] = static_cast<Octet>(0xFF - i);
    p->if_segid = 0xFFFFFFFFu;
    p->if_segchangetime = INT32_MAX;
    // Neighbouring ids get slightly different values, here one less than the segment id, so that
    // two swapped fields do not compare as equal.
    p->if_netid = 0xFFFFFFFEu;
    p->if_nodeid = nodeid;
    p->if_position = 0xFFFFFFFFu;
    p->if_neighbornode = 1;
    p->if_neighborif = 0xFFFFFFFFu;
    p->if_snmpstate = 0xFFFFFFFFu;
    p->if_timeout = INT32_MIN;
    p->if_lastpoll = INT32_MAX;
    p->if_maskpoll = INT32_MIN;
    for (int i = 0; i < TOPO_NUM_POLLS; ++i) p->if_polls[i] = 0xFFFFFFFFu - static_cast<uint32_t>(i);
    p->if_badpolls = 0xFFFFFFFFu;
    // The next three fields differ by one each, because their order in the bytes is not their
    // order in this function: the port class travels before the mask source.
    p->if_llafrom = 0xFFFFFFFFu;
    p->if_maskfrom = 0xFFFFFFFEu;
    p->if_portclass = 0xFFFFFFFDu;
    p->if_next_ifid = 0xFFFFFFFFu;
    p->if_boolfields = 0xFFFFFFFFu;
    p->if_alias = strdup(kLong.c_str());
    return p;
}

// Checks what travels in an interface record. The links to the node and to neighbours in the chain
// are left to the caller, as a single interface has none.
void expectInterface(IfInfo got, IfInfo want) {
    expectCommon(&got->if_obj, &want->if_obj);
    EXPECT_EQ(got->if_obj.obj_ttype, TOPO_IF);
    EXPECT_EQ(got->if_mask, want->if_mask);
    EXPECT_EQ(got->if_ifnumber, want->if_ifnumber);
    EXPECT_EQ(got->if_iftype, want->if_iftype);
    // Must stop here on a mismatch, since the expected length decides how many octets the next
    // line compares.
    ASSERT_EQ(got->if_physaddr_len, want->if_physaddr_len);
    EXPECT_EQ(0, memcmp(got->if_physaddr, want->if_physaddr, want->if_physaddr_len));
    EXPECT_EQ(got->if_segid, want->if_segid);
    EXPECT_EQ(got->if_segchangetime, want->if_segchangetime);
    EXPECT_EQ(got->if_netid, want->if_netid);
    EXPECT_EQ(got->if_nodeid, want->if_nodeid);
    EXPECT_EQ(got->if_position, want->if_position);
    EXPECT_EQ(got->if_neighbornode, want->if_neighbornode);
    EXPECT_EQ(got->if_neighborif, want->if_neighborif);
    EXPECT_EQ(got->if_snmpstate, want->if_snmpstate);
    EXPECT_EQ(got->if_timeout, want->if_timeout);
    EXPECT_EQ(got->if_lastpoll, want->if_lastpoll);
    EXPECT_EQ(got->if_maskpoll, want->if_maskpoll);
    EXPECT_EQ(0, memcmp(got->if_polls, want->if_polls, sizeof got->if_polls));
    EXPECT_EQ(got->if_badpolls, want->if_badpolls);
    EXPECT_EQ(got->if_llafrom, want->if_llafrom);
    EXPECT_EQ(got->if_maskfrom, want->if_maskfrom);
    EXPECT_EQ(got->if_portclass, want->if_portclass);
    EXPECT_EQ(got->if_next_ifid, want->if_next_ifid);
    EXPECT_EQ(got->if_boolfields, want->if_boolfields);
    EXPECT_STREQ(got->if_alias, want->if_alias);
}

// Builds a node with the given number of interfaces, numbered from 1000. With 0 the chain stays
// null and the count 0, which is a valid record too.
NodeInfo nodeAtLimits(TopoObjectId id, int interfaces) {
    NodeInfo n = static_cast<NodeInfo>(calloc(1, sizeof(nodeinfo_struct)));
    n->node_obj.obj_ttype = TOPO_NODE;
    fillCommon(&n->node_obj, id);
    n->node_sysdescr = strdup(kLong.c_str());
    // The three texts cover a missing string, one of a single character, which needs padding to a
    // word in XDR, and one at the limit.
    n->node_syslocation = nullptr;
    n->node_syscontact = strdup("x");
    n->node_sysobjid_len = TOPO_MAX_OID;
    // Descending values make each element of the identifier unique: 0xFFFFFFFF, 0xFFFFFFFE and so
    // on.
    for (int i = 0; i < TOPO_MAX_OID; ++i) n->node_sysobjid[i] = 0xFFFFFFFFu - static_cast<uint32_t>(i);
    n->node_ipforwarding = 0xFFFFFFFFu;
    n->node_snmpstate = 0xFFFFFFFFu;
    n->node_snmpaddr = 0xFFFFFFFFu;
    n->node_snmptimeout = INT32_MIN;
    n->node_atcycletime = INT32_MAX;
    n->node_initpoll = INT32_MIN;
    n->node_configpoll = INT32_MAX;
    n->node_atpoll = -1;
    n->node_topopoll = 0;
    for (int i = 0; i < TOPO_NUM_POLLS; ++i) n->node_polls[i] = 0x80000000u + static_cast<uint32_t>(i);
    n->node_rootport = 0xFFFFFFFFu;
    n->node_first_ifid = 0xFFFFFFFFu;
    n->node_vendor = INT32_MIN;
    n->node_agent = INT32_MAX;
    n->node_l2status = 0xFFFFFFFFu;
    n->node_flags2 = 0xFFFFFFFFu;
    n->node_zvqsystemname = strdup(kLong.c_str());
    n->node_zvqclustrelname = strdup("c");
    n->node_zvqprocname = nullptr;
    IfInfo last = nullptr;
    for (int i = 0; i < interfaces; ++i) {
        // The interface must name this node's id, because a reader refuses an interface that
        // belongs to another node.
        IfInfo p = interfaceAtLimits(1000 + static_cast<TopoObjectId>(i), id);
        // The chain is linked both ways by hand; only the first interface goes into the node, the
        // later ones hang on their predecessor.
        p->if_prev = last;
        if (last)
            last->if_next = p;
        else
            n->node_ifs = p;
        last = p;
        // The count has to keep up with the chain, or the encoder refuses to write the node.
        n->node_ifcnt++;
    }
    return n;
}

// ---- hand-made bytes ----------------------------------------------------------------------

struct CommonVals {
    // The default id 7 is the node id that the hand-made interface bodies name, so a node built
    // from the defaults accepts them.
    uint32_t id = 7;
    // The texts are borrowed pointers: what they point to must live until the bytes have been
    // written.
    const char* name = "n";
    int32_t ctime = 100, mtime = 200, stime = 300;
    uint32_t xkq = 9, status = 2, flags = 0x2345, addr = 0x0A000001;
    uint32_t e0 = 10, e1 = 11;
    // Null stands for a string that is absent, which optStr writes differently from an empty one.
    const char* comments = nullptr;
    const char* label = "L";
    int32_t x = -5, y = 6;
};

Xdr& optStr(Xdr& w, const char* s) { return s ? w.str(s) : w.none(); }

// Writes the common part in its version 2, and the leading 2 is that version, separate from the
// version of the record around it. The extras go out as a counted array, so a count of 2 precedes
// them.
Xdr& commonV2(Xdr& w, const CommonVals& c) {
    w.u(2).u(c.id);
    optStr(w, c.name).i(c.ctime).i(c.mtime).i(c.stime).u(c.xkq).u(c.status).u(c.flags).u(c.addr).words({c.e0, c.e1});
    optStr(w, c.comments);
    optStr(w, c.label).i(c.x).i(c.y);
    return w;
}

// The interface body of versions 3 to 6.
Xdr& ifBody(Xdr& w, TopoObjectId nodeid) {
    // The values differ where neighbouring fields could be confused, such as 40 for the segment
    // and 50 for the network. The last four are bad polls 2, address source 3, port class 4 and
    // mask source 5.
    return w.u(0xFFFFFF00).u(3).u(6).opaque({1, 2, 3, 4, 5, 6}).u(40).u(50).u(nodeid).u(1).u(60).u(61).u(5).i(30).i(400)
        .i(500).words({1, 2, 3, 4, 5}).u(2).u(3).u(4).u(5);
}

// The counterpart of ifBody: its constants must change together with those written there. A failed
// ASSERT leaves this function but not the test that called it.
void expectIfBody(IfInfo p, TopoObjectId nodeid) {
    EXPECT_EQ(p->if_mask, 0xFFFFFF00u);
    EXPECT_EQ(p->if_ifnumber, 3u);
    EXPECT_EQ(p->if_iftype, 6u);
    ASSERT_EQ(p->if_physaddr_len, 6u);
    EXPECT_EQ(p->if_physaddr[5], 6);
    EXPECT_EQ(p->if_segid, 40u);
    EXPECT_EQ(p->if_netid, 50u);
    EXPECT_EQ(p->if_nodeid, nodeid);
    EXPECT_EQ(p->if_position, 1u);
    EXPECT_EQ(p->if_neighbornode, 60u);
    EXPECT_EQ(p->if_neighborif, 61u);
    EXPECT_EQ(p->if_snmpstate, 5u);
    EXPECT_EQ(p->if_timeout, 30);
    EXPECT_EQ(p->if_lastpoll, 400);
    EXPECT_EQ(p->if_maskpoll, 500);
    EXPECT_EQ(p->if_polls[4], 5u);
    EXPECT_EQ(p->if_badpolls, 2u);
    EXPECT_EQ(p->if_llafrom, 3u);
    EXPECT_EQ(p->if_portclass, 4u);  // port class comes before the mask source
    EXPECT_EQ(p->if_maskfrom, 5u);
}

// The body shared by the node versions, from the description to the polls. The flag adds the word
// that version 2 has after the object identifier.
Xdr nodeBody(bool withDiscardedWord) {
    Xdr w;
    w.str("descr").none().str("contact").words({1, 3, 6, 1, 4, 1, 9});
    // Its value differs from the 1 that follows, so a reader that fails to skip it would take
    // 0xDEAD for the forwarding field and shift the rest.
    if (withDiscardedWord) w.u(0xDEAD);
    w.u(1).u(2).u(0x0A000001).i(3).i(4).i(5).i(6).i(7).i(8).u(9).words({10, 11, 12, 13, 14});
    return w;
}

// Expects the same values with or without the discarded word, since a reader must drop that word
// without storing it.
void expectNodeBody(NodeInfo n) {
    EXPECT_STREQ(n->node_sysdescr, "descr");
    EXPECT_EQ(n->node_syslocation, nullptr);
    EXPECT_STREQ(n->node_syscontact, "contact");
    ASSERT_EQ(n->node_sysobjid_len, 7u);
    EXPECT_EQ(n->node_sysobjid[6], 9u);
    EXPECT_EQ(n->node_ipforwarding, 1u);
    EXPECT_EQ(n->node_snmpstate, 2u);
    EXPECT_EQ(n->node_snmpaddr, 0x0A000001u);
    EXPECT_EQ(n->node_snmptimeout, 3);
    EXPECT_EQ(n->node_atcycletime, 4);
    EXPECT_EQ(n->node_initpoll, 5);
    EXPECT_EQ(n->node_configpoll, 6);
    EXPECT_EQ(n->node_atpoll, 7);
    EXPECT_EQ(n->node_topopoll, 8);
    EXPECT_EQ(n->node_rootport, 9u);
    EXPECT_EQ(n->node_polls[0], 10u);
    EXPECT_EQ(n->node_polls[4], 14u);
}

// An interface of version 6 for node 7.
Xdr interfaceV6(TopoObjectId id, TopoObjectId nodeid, TopoObjectId next) {
    CommonVals c;
    c.id = id;
    c.name = "eth";
    Xdr w;
    w.u(6);
    commonV2(w, c);
    ifBody(w, nodeid).u(next).i(77).str("alias").u(5);
    return w;
}

class RecordsXdr : public ::testing::Test {
protected:
    // Decoding works without a handle and reports through the global error state, so that is
    // cleared to keep one test's error from passing as the next one's.
    void SetUp() override {
        topmfake::neighbours().reset();
        topoSetError(nullptr, 0, 0);
    }
};

}  // namespace

// ---- round trips at the limits ----------------------------------------------------------------

TEST_F(RecordsXdr, EveryKindRoundTripsWithEveryFieldAtItsLimits) {
    TopoInfo ti = newTopoInfo();
    fillCommon(&ti->topo_obj, 0xFFFFFFFFu);
    // A summary that carries any of these strings is refused on encoding, so the ones from
    // fillCommon are freed and set to null.
    free(ti->topo_obj.obj_name);
    free(ti->topo_obj.obj_comments);
    free(ti->topo_obj.obj_label);
    ti->topo_obj.obj_name = ti->topo_obj.obj_comments = ti->topo_obj.obj_label = nullptr;
    ti->topo_netcnt = 0xFFFFFFFFu;
    ti->topo_segcnt = 0;
    ti->topo_nodecnt = 1;
    ti->topo_ifcnt = 0xFFFFFFFEu;
    ti->topo_gwcnt = 0x80000000u;
    ti->topo_scale_x = INT_MIN;
    ti->topo_scale_y = INT_MAX;
    TopoInfo ti2 = decodeWith<TopoInfo>(decodeTopoInfo, encodeWith(encodeTopoInfo, ti));
    ASSERT_NE(ti2, nullptr) << topoErrorText(nullptr);
    expectCommon(&ti2->topo_obj, &ti->topo_obj, false);
    EXPECT_EQ(ti2->topo_obj.obj_ttype, TOPO_TOPINFO);
    EXPECT_EQ(ti2->topo_netcnt, ti->topo_netcnt);
    EXPECT_EQ(ti2->topo_segcnt, ti->topo_segcnt);
    EXPECT_EQ(ti2->topo_nodecnt, ti->topo_nodecnt);
    EXPECT_EQ(ti2->topo_ifcnt, ti->topo_ifcnt);
    EXPECT_EQ(ti2->topo_gwcnt, ti->topo_gwcnt);
    EXPECT_EQ(ti2->topo_scale_x, ti->topo_scale_x);
    EXPECT_EQ(ti2->topo_scale_y, ti->topo_scale_y);
    // The lists hanging on a summary are run-time data; the reader leaves them empty.
    EXPECT_EQ(ti2->topo_nets, nullptr);
    freeTopoInfo(ti);
    freeTopoInfo(ti2);

    Network net = newNetwork("", 0);
    // The constructor made a name of its own, which fillCommon would overwrite and so leak.
    free(net->net_obj.obj_name);
    fillCommon(&net->net_obj, 1);
    net->net_mask = 0xFFFFFFFFu;
    net->net_ifcnt = 0xFFFFFFFFu;
    net->net_segcnt = 0xFFFFFFFEu;
    net->net_nextsegid = 0xFFFFFFFDu;
    net->net_defsegid = 0xFFFFFFFCu;
    net->net_scale_x = INT_MIN;
    net->net_scale_y = INT_MAX;
    net->net_rootdev = 0xFFFFFFFBu;
    // Set to a value other than zero just to show that it does not travel: the decoded network
    // must have 0 here.
    net->net_old_ifcnt = 5;
    Network net2 = decodeWith<Network>(decodeNetwork, encodeWith(encodeNetwork, net));
    ASSERT_NE(net2, nullptr) << topoErrorText(nullptr);
    expectCommon(&net2->net_obj, &net->net_obj);
    EXPECT_EQ(net2->net_obj.obj_ttype, TOPO_NETWORK);
    EXPECT_EQ(net2->net_mask, net->net_mask);
    EXPECT_EQ(net2->net_ifcnt, net->net_ifcnt);
    EXPECT_EQ(net2->net_segcnt, net->net_segcnt);
    EXPECT_EQ(net2->net_nextsegid, net->net_nextsegid);
    EXPECT_EQ(net2->net_defsegid, net->net_defsegid);
    EXPECT_EQ(net2->net_scale_x, net->net_scale_x);
    EXPECT_EQ(net2->net_scale_y, net->net_scale_y);
    EXPECT_EQ(net2->net_rootdev, net->net_rootdev);
    EXPECT_EQ(net2->net_old_ifcnt, 0u);
    freeNetwork(net);
    freeNetwork(net2);

    Segment seg = newSegment("", 0);
    free(seg->seg_obj.obj_name);
    fillCommon(&seg->seg_obj, 0x80000000u);
    seg->seg_netid = 0xFFFFFFFFu;
    // Four descending values, so each of the four segment words can be told from the others.
    seg->seg_segid = 0xFFFFFFFEu;
    seg->seg_ifcnt = 0xFFFFFFFDu;
    seg->seg_hubifid = 0xFFFFFFFCu;
    Segment seg2 = decodeWith<Segment>(decodeSegment, encodeWith(encodeSegment, seg));
    ASSERT_NE(seg2, nullptr) << topoErrorText(nullptr);
    expectCommon(&seg2->seg_obj, &seg->seg_obj);
    EXPECT_EQ(seg2->seg_netid, seg->seg_netid);
    EXPECT_EQ(seg2->seg_segid, seg->seg_segid);
    EXPECT_EQ(seg2->seg_ifcnt, seg->seg_ifcnt);
    EXPECT_EQ(seg2->seg_hubifid, seg->seg_hubifid);
    freeSegment(seg);
    freeSegment(seg2);

    // An interface on its own may name any node; the owner is checked when it is read as part of a
    // node.
    IfInfo ifp = interfaceAtLimits(0xFFFFFFFFu, 3);
    IfInfo ifp2 = decodeWith<IfInfo>(decodeIfInfo, encodeWith(encodeIfInfo, ifp));
    ASSERT_NE(ifp2, nullptr) << topoErrorText(nullptr);
    expectInterface(ifp2, ifp);
    // Both the hand-made and the decoded interface stand alone, with no node to release them.
    freeInterfaceCopy(ifp);
    freeInterfaceCopy(ifp2);

    NodeInfo node = nodeAtLimits(0xFFFFFFFFu, 3);
    NodeInfo node2 = decodeWith<NodeInfo>(decodeNodeInfo, encodeWith(encodeNodeInfo, node));
    ASSERT_NE(node2, nullptr) << topoErrorText(nullptr);
    expectCommon(&node2->node_obj, &node->node_obj);
    EXPECT_STREQ(node2->node_sysdescr, node->node_sysdescr);
    EXPECT_EQ(node2->node_syslocation, nullptr);
    EXPECT_STREQ(node2->node_syscontact, "x");
    ASSERT_EQ(node2->node_sysobjid_len, static_cast<uint32_t>(TOPO_MAX_OID));
    // Compares the whole array, which matches the length just checked because the identifier is
    // filled to its limit.
    EXPECT_EQ(0, memcmp(node2->node_sysobjid, node->node_sysobjid, sizeof node->node_sysobjid));
    EXPECT_EQ(node2->node_ipforwarding, node->node_ipforwarding);
    EXPECT_EQ(node2->node_snmpstate, node->node_snmpstate);
    EXPECT_EQ(node2->node_snmpaddr, node->node_snmpaddr);
    EXPECT_EQ(node2->node_snmptimeout, node->node_snmptimeout);
    EXPECT_EQ(node2->node_atcycletime, node->node_atcycletime);
    EXPECT_EQ(node2->node_initpoll, node->node_initpoll);
    EXPECT_EQ(node2->node_configpoll, node->node_configpoll);
    EXPECT_EQ(node2->node_atpoll, node->node_atpoll);
    EXPECT_EQ(node2->node_topopoll, node->node_topopoll);
    EXPECT_EQ(0, memcmp(node2->node_polls, node->node_polls, sizeof node->node_polls));
    EXPECT_EQ(node2->node_rootport, node->node_rootport);
    EXPECT_EQ(node2->node_first_ifid, node->node_first_ifid);
    EXPECT_EQ(node2->node_vendor, node->node_vendor);
    EXPECT_EQ(node2->node_agent, node->node_agent);
    EXPECT_EQ(node2->node_l2status, node->node_l2status);
    EXPECT_EQ(node2->node_flags2, node->node_flags2);
    EXPECT_STREQ(node2->node_zvqsystemname, node->node_zvqsystemname);
    EXPECT_STREQ(node2->node_zvqclustrelname, "c");
    EXPECT_EQ(node2->node_zvqprocname, nullptr);
    // Stops on a wrong count, because the loop below advances the expected chain without testing
    // it for null.
    ASSERT_EQ(node2->node_ifcnt, 3u);
    IfInfo prev = nullptr;
    IfInfo want = node->node_ifs;
    for (IfInfo got = node2->node_ifs; got; got = got->if_next, want = want->if_next) {
        expectInterface(got, want);
        // Neither the back link nor the node pointer is in the bytes; the reader has to rebuild
        // both while it appends each interface.
        EXPECT_EQ(got->if_prev, prev);
        EXPECT_EQ(got->if_node, node2);
        prev = got;
    }
    freeNodeCopy(node);
    freeNodeCopy(node2);
}

TEST_F(RecordsXdr, AnyRecordTravelsWithItsKindFirst) {
    NodeInfo node = nodeAtLimits(5, 2);
    Bytes b = encodeWith(encodeObject, node);
    ASSERT_GE(b.size(), 8u);
    // The first word is the kind, 3 for a node, and the second the record's own version, 7. The
    // kind is what lets the reader choose the routine.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0, 0, 0, 3, 0, 0, 0, 7}));
    Obj back = decodeWith<Obj>(decodeObject, b);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->obj_ttype, TOPO_NODE);
    // Casting the common part back to the node relies on its being the first member of the record.
    EXPECT_EQ(reinterpret_cast<NodeInfo>(back)->node_ifcnt, 2u);
    freeObject(back);
    freeNodeCopy(node);

    // Kind 5 (or any other unknown kind) is refused.
    for (uint32_t kind : {5u, 6u, 0xFFFFFFFFu}) {
        Xdr w;
        // The word after the kind is a version that several record types know, so the refusal must
        // rest on the kind.
        w.u(kind).u(3);
        // Cleared on each round, so the error found afterwards belongs to this decode and not to
        // the round before.
        topoSetError(nullptr, 0, 0);
        EXPECT_EQ(decodeWith<Obj>(decodeObject, w.bytes()), nullptr) << kind;
        EXPECT_EQ(topo_errstat, TOPO_E_XDR);
    }
}

// ---- exact bytes of the versions written --------------------------------------------------------

TEST_F(RecordsXdr, EachKindWritesItsNewestVersionAsSpecifiedBytes) {
    CommonVals c;
    // Captures c by reference, so a later assignment to c changes what the next call fills in; the
    // interface further down depends on that. The comments stay unset and are therefore expected
    // as an absent string.
    auto setCommon = [&c](Obj o) {
        o->obj_id = c.id;
        setString(&o->obj_name, c.name);
        o->obj_ctime = c.ctime;
        o->obj_mtime = c.mtime;
        o->obj_stime = c.stime;
        o->obj_xkqtype = c.xkq;
        o->obj_status = c.status;
        // The expected bytes use 0x2345 from CommonVals, which is 0x12345 without its upper
        // sixteen bits.
        o->obj_flags = 0x00012345;  // the high half is not written
        o->obj_addr = c.addr;
        o->obj_extra[0] = c.e0;
        o->obj_extra[1] = c.e1;
        setString(&o->obj_label, c.label);
        o->obj_x = c.x;
        o->obj_y = c.y;
    };

    Network net = newNetwork("", 0);
    setCommon(&net->net_obj);
    net->net_mask = 0xFFFF0000;
    net->net_ifcnt = 3;
    net->net_segcnt = 2;
    net->net_nextsegid = 4;
    net->net_defsegid = 8;
    // The root device is written before the two scales.
    net->net_rootdev = 0x0A000002;
    net->net_scale_x = 100;
    net->net_scale_y = -100;
    Xdr wn;
    // Two versions stand in a row: 3 for the network, then the 2 that commonV2 writes for the
    // common part.
    wn.u(3);
    commonV2(wn, c).u(0xFFFF0000).u(3).u(2).u(4).u(8).u(0x0A000002).i(100).i(-100);
    EXPECT_EQ(encodeWith(encodeNetwork, net), wn.bytes());
    freeNetwork(net);

    Segment seg = newSegment("", 0);
    setCommon(&seg->seg_obj);
    seg->seg_netid = 1;
    seg->seg_segid = 2;
    seg->seg_ifcnt = 3;
    seg->seg_hubifid = 4;
    Xdr ws;
    ws.u(3);
    commonV2(ws, c).u(1).u(2).u(3).u(4);
    EXPECT_EQ(encodeWith(encodeSegment, seg), ws.bytes());
    freeSegment(seg);

    TopoInfo ti = newTopoInfo();
    // A copy without name and label, because a summary may not carry strings; the remaining values
    // are the shared ones.
    CommonVals tc = c;
    tc.name = nullptr;
    tc.label = nullptr;
    ti->topo_obj.obj_id = tc.id;
    ti->topo_obj.obj_ctime = tc.ctime;
    ti->topo_obj.obj_mtime = tc.mtime;
    ti->topo_obj.obj_stime = tc.stime;
    ti->topo_obj.obj_xkqtype = tc.xkq;
    ti->topo_obj.obj_status = tc.status;
    // Adds a bit above the lower sixteen, which must be missing from the expected bytes.
    ti->topo_obj.obj_flags = 0x40000 | tc.flags;
    ti->topo_obj.obj_addr = tc.addr;
    ti->topo_obj.obj_extra[0] = tc.e0;
    ti->topo_obj.obj_extra[1] = tc.e1;
    ti->topo_obj.obj_x = tc.x;
    ti->topo_obj.obj_y = tc.y;
    ti->topo_netcnt = 1;
    ti->topo_segcnt = 2;
    ti->topo_nodecnt = 3;
    ti->topo_ifcnt = 4;
    ti->topo_gwcnt = 5;
    ti->topo_scale_x = 6;
    ti->topo_scale_y = 7;
    Xdr wt;
    // After the common part come the five counts, networks first and gateways last, and then the
    // scales as signed numbers.
    wt.u(3);
    commonV2(wt, tc).u(1).u(2).u(3).u(4).u(5).i(6).i(7);
    EXPECT_EQ(encodeWith(encodeTopoInfo, ti), wt.bytes());
    freeTopoInfo(ti);

    // A node of version 7 with one interface of version 6.
    NodeInfo node = newNode("", 0, 0, 0);
    setCommon(&node->node_obj);
    setString(&node->node_sysdescr, "descr");
    setString(&node->node_syscontact, "contact");
    const uint32_t oid[] = {1, 3, 6, 1, 4, 1, 9};
    memcpy(node->node_sysobjid, oid, sizeof oid);
    node->node_sysobjid_len = 7;
    node->node_ipforwarding = 1;
    node->node_snmpstate = 2;
    node->node_snmpaddr = 0x0A000001;
    node->node_snmptimeout = 3;
    node->node_atcycletime = 4;
    node->node_initpoll = 5;
    node->node_configpoll = 6;
    node->node_atpoll = 7;
    node->node_topopoll = 8;
    node->node_rootport = 9;
    for (uint32_t i = 0; i < 5; ++i) node->node_polls[i] = 10 + i;
    node->node_first_ifid = 70;
    node->node_vendor = 2;
    node->node_agent = 1;
    node->node_l2status = 4;
    setString(&node->node_zvqsystemname, "sys");
    setString(&node->node_zvqprocname, "proc");
    node->node_flags2 = 0x80000042;
    // The constructor supplies the type, mask, six address octets and the state 5; what it does
    // not cover is set by hand below.
    IfInfo ifp = newInterface("eth", 6, 0, 0, 0xFFFFFF00, 6, (const Octet*)"\1\2\3\4\5\6", 5);
    // Must be copied before c is replaced by the interface's values, as the expected node bytes
    // are built from it at the end.
    const CommonVals nc = c;  // the node's common part
    CommonVals ic = c;
    ic.id = 70;
    ic.name = "eth";
    // From here on setCommon fills in the interface: id 70 and name eth instead of the node's.
    c = ic;
    setCommon(&ifp->if_obj);
    ifp->if_ifnumber = 3;
    ifp->if_segid = 40;
    ifp->if_netid = 50;
    ifp->if_position = 1;
    ifp->if_neighbornode = 60;
    ifp->if_neighborif = 61;
    ifp->if_timeout = 30;
    ifp->if_lastpoll = 400;
    ifp->if_maskpoll = 500;
    for (uint32_t i = 0; i < 5; ++i) ifp->if_polls[i] = i + 1;
    ifp->if_badpolls = 2;
    ifp->if_llafrom = 3;
    ifp->if_portclass = 4;
    ifp->if_maskfrom = 5;
    // Zero ends the stored chain; with a second interface its id would stand here, as 71 does in
    // the two-interface tests.
    ifp->if_next_ifid = 0;
    ifp->if_segchangetime = 77;
    setString(&ifp->if_alias, "alias");
    ifp->if_boolfields = 5;
    node->node_obj.obj_id = 7;
    // Nothing above sets the interface's node id, yet the expected bytes contain 7, so attaching
    // has to fill it in along with the count of 1.
    attachInterface(node, ifp);
    Xdr wnode;
    wnode.u(7);
    // Between the body and the interfaces stand the id of the first interface, 70, and their
    // number, 1. Each interface then brings its own version word.
    commonV2(wnode, nc).raw(nodeBody(false).bytes()).u(70).u(1).raw(interfaceV6(70, 7, 0).bytes());
    // What newer versions added follows the interfaces: vendor, agent, layer 2 status, three
    // optional strings and the second flag word. The middle string was not set and so is absent.
    wnode.i(2).i(1).u(4).str("sys").none().str("proc").u(0x80000042);
    EXPECT_EQ(encodeWith(encodeNodeInfo, node), wnode.bytes());

    // The older generation writes node version 5 with interfaces of version 5.
    Xdr wnode1;
    // The 5 here is the node's version, the 5 that closes the next line the interface's.
    wnode1.u(5);
    commonV2(wnode1, nc).raw(nodeBody(false).bytes()).u(70).u(1).u(5);
    commonV2(wnode1, ic);
    // Version 5 ends with the segment change time. The alias and boolean fields set on the same
    // interface are dropped, not refused.
    ifBody(wnode1, 7).u(0).i(77);
    // The older node ends after vendor and agent; status, names and second flags are left out in
    // the same way.
    wnode1.i(2).i(1);
    EXPECT_EQ(encodeWith(encodeNodeInfo1, node), wnode1.bytes());
    freeNode(node);
}

// ---- older versions -------------------------------------------------------------------------

TEST_F(RecordsXdr, OlderSummaryNetworkAndSegmentVersionsRead) {
    // Summary version 2.
    Xdr t2;
    // This version has no separate common part: id, two times and flags are followed by the counts
    // of networks, segments, nodes and gateways, then the extras.
    t2.u(2).u(9).i(10).i(20).u(0x12345).u(1).u(2).u(3).u(4).words({5, 6});
    TopoInfo ti = decodeWith<TopoInfo>(decodeTopoInfo, t2.bytes());
    ASSERT_NE(ti, nullptr) << topoErrorText(nullptr);
    EXPECT_EQ(ti->topo_obj.obj_id, 9u);
    EXPECT_EQ(ti->topo_obj.obj_ctime, 10);
    EXPECT_EQ(ti->topo_obj.obj_mtime, 20);
    // The upper bits are dropped from old records as well: 0x12345 reads as 0x2345.
    EXPECT_EQ(ti->topo_obj.obj_flags, 0x2345u);
    EXPECT_EQ(ti->topo_netcnt, 1u);
    EXPECT_EQ(ti->topo_segcnt, 2u);
    EXPECT_EQ(ti->topo_nodecnt, 3u);
    EXPECT_EQ(ti->topo_gwcnt, 4u);
    EXPECT_EQ(ti->topo_obj.obj_extra[1], 6u);
    // There is no interface count in this version, so the field must be 0 and not take over the
    // gateway count beside it.
    EXPECT_EQ(ti->topo_ifcnt, 0u);
    EXPECT_EQ(ti->topo_scale_x, 0);
    EXPECT_EQ(ti->topo_obj.obj_name, nullptr);
    EXPECT_EQ(ti->topo_obj.obj_stime, 0);
    EXPECT_EQ(ti->topo_obj.obj_status, 0u);
    EXPECT_EQ(ti->topo_obj.obj_addr, 0u);
    freeTopoInfo(ti);

    // Network version 2.
    Xdr n2;
    // The fields run id, name, three times, status, flags, address and mask, then the words 4 to 8
    // and the extras. There is no version word for a common part, nor any scale or position.
    n2.u(2).u(11).str("net").i(1).i(2).i(3).u(2).u(0x10040).u(0x0A000000).u(0xFF000000).u(4).u(5).u(6).u(7).u(8)
        .words({9, 10});
    Network net = decodeWith<Network>(decodeNetwork, n2.bytes());
    ASSERT_NE(net, nullptr) << topoErrorText(nullptr);
    EXPECT_EQ(net->net_obj.obj_id, 11u);
    EXPECT_STREQ(net->net_obj.obj_name, "net");
    EXPECT_EQ(net->net_obj.obj_stime, 3);
    EXPECT_EQ(net->net_obj.obj_status, 2u);
    // 0x10040 loses bit 16 and leaves 0x40.
    EXPECT_EQ(net->net_obj.obj_flags, 0x40u);
    EXPECT_EQ(net->net_obj.obj_addr, 0x0A000000u);
    EXPECT_EQ(net->net_mask, 0xFF000000u);
    EXPECT_EQ(net->net_ifcnt, 4u);
    EXPECT_EQ(net->net_segcnt, 5u);
    EXPECT_EQ(net->net_nextsegid, 6u);
    EXPECT_EQ(net->net_defsegid, 7u);
    EXPECT_EQ(net->net_rootdev, 8u);
    EXPECT_EQ(net->net_obj.obj_extra[0], 9u);
    EXPECT_EQ(net->net_scale_x, 0);
    EXPECT_EQ(net->net_scale_y, 0);
    EXPECT_EQ(net->net_obj.obj_x, 0);
    EXPECT_EQ(net->net_obj.obj_comments, nullptr);
    EXPECT_EQ(net->net_obj.obj_label, nullptr);
    freeNetwork(net);

    // Segment version 2 (no address in its common part).
    Xdr s2;
    // After the flags 0x30 comes the network id 11 at once. A reader that expected an address
    // there would take 11 for it and shift the four segment words.
    s2.u(2).u(12).str("seg").i(1).i(2).i(3).u(4).u(0x30).u(11).u(3).u(9).u(70).words({1, 2});
    Segment seg = decodeWith<Segment>(decodeSegment, s2.bytes());
    ASSERT_NE(seg, nullptr) << topoErrorText(nullptr);
    EXPECT_EQ(seg->seg_obj.obj_id, 12u);
    EXPECT_EQ(seg->seg_obj.obj_status, 4u);
    EXPECT_EQ(seg->seg_obj.obj_flags, 0x30u);
    EXPECT_EQ(seg->seg_obj.obj_addr, 0u);
    EXPECT_EQ(seg->seg_netid, 11u);
    EXPECT_EQ(seg->seg_segid, 3u);
    EXPECT_EQ(seg->seg_ifcnt, 9u);
    EXPECT_EQ(seg->seg_hubifid, 70u);
    EXPECT_EQ(seg->seg_obj.obj_extra[1], 2u);
    freeSegment(seg);

    // A common part of version 1: a string where the symbol type stands.
    Xdr n3;
    // The 3 is the network's version and the 1 the common part's. The text takes the place of the
    // number, has to be read past, and leaves the symbol type at 0.
    n3.u(3).u(1).u(13).str("net13").i(1).i(2).i(3).str("Network:IP").u(2).u(0).u(0).words({0, 0}).none().none()
        .i(0).i(0);
    // The fourth word is the next segment id, 1. Finding it in its place shows that the text
    // before was consumed with its full length and padding.
    n3.u(0).u(0).u(0).u(1).u(0).u(0).i(0).i(0);
    net = decodeWith<Network>(decodeNetwork, n3.bytes());
    ASSERT_NE(net, nullptr) << topoErrorText(nullptr);
    EXPECT_EQ(net->net_obj.obj_xkqtype, 0u);
    EXPECT_STREQ(net->net_obj.obj_name, "net13");
    EXPECT_EQ(net->net_nextsegid, 1u);
    freeNetwork(net);
}

TEST_F(RecordsXdr, OlderInterfaceVersionsRead) {
    // Version 3: its own common part (name first), extras after the body.
    Xdr i3;
    // The name comes before the id here, while the shared common part has them the other way
    // round. The address still closes this part.
    i3.u(3).str("eth3").u(70).i(1).i(2).i(3).u(2).u(0x12100).u(0x0A000001);
    // The extras follow the body as a counted array, and the id of the next interface, 71, comes
    // last.
    ifBody(i3, 7).words({100, 0}).u(71);
    IfInfo p = decodeWith<IfInfo>(decodeIfInfo, i3.bytes());
    ASSERT_NE(p, nullptr) << topoErrorText(nullptr);
    EXPECT_STREQ(p->if_obj.obj_name, "eth3");
    EXPECT_EQ(p->if_obj.obj_id, 70u);
    // Sixteen bits remain: 0x12100 becomes 0x2100.
    EXPECT_EQ(p->if_obj.obj_flags, 0x2100u);
    EXPECT_EQ(p->if_obj.obj_addr, 0x0A000001u);
    expectIfBody(p, 7);
    EXPECT_EQ(p->if_obj.obj_extra[0], 100u);
    EXPECT_EQ(p->if_next_ifid, 71u);
    EXPECT_EQ(p->if_segchangetime, 0);
    EXPECT_EQ(p->if_alias, nullptr);
    freeInterfaceCopy(p);

    CommonVals c;
    c.id = 70;
    // The two versions differ by a single word at the end, the segment change time, which stays 0
    // for version 4.
    for (uint32_t version : {4u, 5u}) {
        Xdr w;
        w.u(version);
        commonV2(w, c);
        ifBody(w, 7).u(72);
        if (version == 5) w.i(99);
        p = decodeWith<IfInfo>(decodeIfInfo, w.bytes());
        ASSERT_NE(p, nullptr) << version << topoErrorText(nullptr);
        EXPECT_EQ(p->if_obj.obj_xkqtype, 9u);
        EXPECT_STREQ(p->if_obj.obj_label, "L");
        expectIfBody(p, 7);
        EXPECT_EQ(p->if_next_ifid, 72u);
        EXPECT_EQ(p->if_segchangetime, version == 5 ? 99 : 0);
        // Fields that a version does not have come back as null or 0, so callers need not know
        // which version was read.
        EXPECT_EQ(p->if_alias, nullptr);
        EXPECT_EQ(p->if_boolfields, 0u);
        freeInterfaceCopy(p);
        // The older generation reads them alike.
        p = decodeWith<IfInfo>(decodeIfInfo1, w.bytes());
        ASSERT_NE(p, nullptr);
        freeInterfaceCopy(p);
    }
    // ... but not version 6.
    EXPECT_EQ(decodeWith<IfInfo>(decodeIfInfo1, interfaceV6(70, 7, 0).bytes()), nullptr);
}

TEST_F(RecordsXdr, OlderNodeVersionsRead) {
    CommonVals c;
    // The same interface bytes serve each node version below: an interface is read by its own
    // version word, whatever the version of the node around it.
    Xdr i4;  // one interface of version 4 for node 7
    i4.u(4);
    CommonVals ic;
    ic.id = 70;
    commonV2(i4, ic);
    ifBody(i4, 7).u(0);

    // Version 2: its own common part, a discarded word after the object id.
    Xdr n2;
    // The name precedes the id, and no address follows the flags 0x30. The extras 4 and 5 come
    // after the body, then the first interface's id, the count and the interface itself.
    n2.u(2).str("host").u(7).i(1).i(2).i(3).u(2).u(0x30).raw(nodeBody(true).bytes()).words({4, 5}).u(70).u(1)
        .raw(i4.bytes());
    NodeInfo n = decodeWith<NodeInfo>(decodeNodeInfo, n2.bytes());
    ASSERT_NE(n, nullptr) << topoErrorText(nullptr);
    EXPECT_STREQ(n->node_obj.obj_name, "host");
    EXPECT_EQ(n->node_obj.obj_id, 7u);
    EXPECT_EQ(n->node_obj.obj_flags, 0x30u);
    expectNodeBody(n);
    EXPECT_EQ(n->node_obj.obj_extra[1], 5u);
    EXPECT_EQ(n->node_first_ifid, 70u);
    ASSERT_EQ(n->node_ifcnt, 1u);
    // The owner is set on reading for old versions too, as the bytes carry just the id.
    EXPECT_EQ(n->node_ifs->if_node, n);
    EXPECT_EQ(n->node_vendor, 0);
    freeNode(n);

    // Versions 3 to 6.
    for (uint32_t version : {3u, 4u, 5u, 6u}) {
        Xdr w;
        w.u(version);
        commonV2(w, c).raw(nodeBody(false).bytes()).u(70).u(1).raw(i4.bytes());
        // The two texts stand where later versions have numbers. They must be read past
        // completely, or the record would not decode.
        if (version == 4) w.str("Zentra").str("Nobody's Agent");
        // From version 5 the vendor and agent are numbers, 3 and 2 here, and are taken over
        // unchanged.
        if (version >= 5) w.i(3).i(2);
        // Version 6 adds one word, the layer 2 status 4, to what version 5 has.
        if (version >= 6) w.u(4);
        n = decodeWith<NodeInfo>(decodeNodeInfo, w.bytes());
        ASSERT_NE(n, nullptr) << version << ": " << topoErrorText(nullptr);
        expectNodeBody(n);
        EXPECT_EQ(n->node_obj.obj_xkqtype, 9u);
        ASSERT_EQ(n->node_ifcnt, 1u);
        EXPECT_EQ(n->node_ifs->if_obj.obj_id, 70u);
        // Version 4 names the vendor (the third constant: 2) and an agent
        // that is not among the constants (0).
        EXPECT_EQ(n->node_vendor, version == 4 ? 2 : version >= 5 ? 3 : 0) << version;
        EXPECT_EQ(n->node_agent, version >= 5 ? 2 : 0) << version;
        EXPECT_EQ(n->node_l2status, version >= 6 ? 4u : 0u);
        EXPECT_EQ(n->node_flags2, 0u);
        EXPECT_EQ(n->node_zvqsystemname, nullptr);
        freeNode(n);
        // The older reader stops at version 5, the version its own writer produces; 6 must fail
        // although its extra word comes last.
        if (version <= 5) {
            n = decodeWith<NodeInfo>(decodeNodeInfo1, w.bytes());
            ASSERT_NE(n, nullptr) << version;
            freeNode(n);
        } else {
            EXPECT_EQ(decodeWith<NodeInfo>(decodeNodeInfo1, w.bytes()), nullptr);
        }
    }
}

// ---- failures -----------------------------------------------------------------------------------

TEST_F(RecordsXdr, UnknownVersionsFailWithTheKindsError) {
    struct Case {
        const char* what;
        // The wrappers for all kinds share this shape, which lets one table drive them with a
        // version just above or below what each knows.
        void* (*decode)(char*, int);
        uint32_t version;
    };
    const Case cases[] = {
        {"node 8", decodeNodeInfo, 8},         {"node 1", decodeNodeInfo, 1},
        {"node 0", decodeNodeInfo, 0},         {"interface 7", decodeIfInfo, 7},
        {"interface 2", decodeIfInfo, 2},      {"network 4", decodeNetwork, 4},
        {"network 1", decodeNetwork, 1},       {"segment 4", decodeSegment, 4},
        {"summary 4", decodeTopoInfo, 4},      {"summary 1", decodeTopoInfo, 1},
        {"older node 6", decodeNodeInfo1, 6},  {"older interface 6", decodeIfInfo1, 6},
    };
    for (const Case& c : cases) {
        Xdr w;
        // The 200 zero bytes behind the version leave plenty to read, so a failure cannot be
        // blamed on a short buffer.
        w.u(c.version).raw(Bytes(200, 0));
        topoSetError(nullptr, 0, 0);
        EXPECT_EQ(decodeWith<void*>(c.decode, w.bytes()), nullptr) << c.what;
        EXPECT_EQ(topo_errstat, TOPO_E_XDR) << c.what;
    }
    // The common part knows versions 1 and 2 only.
    for (uint32_t version : {0u, 3u}) {
        Xdr w;
        // The network version 3 is valid; the second word is the common part's version and the one
        // at fault.
        w.u(3).u(version).raw(Bytes(200, 0));
        topoSetError(nullptr, 0, 0);
        EXPECT_EQ(decodeWith<Network>(decodeNetwork, w.bytes()), nullptr) << version;
        EXPECT_EQ(topo_errstat, TOPO_E_XDR);
    }
}

TEST_F(RecordsXdr, OnlyTheLowSixteenFlagBitsAreStored) {
    Network net = makeNetwork(1, "n");
    // Only the flags matter here: bit 16 is set above the pattern 0x2345 and must be gone after
    // the round trip.
    net->net_obj.obj_flags = 0x00012345;
    Network back = decodeWith<Network>(decodeNetwork, encodeWith(encodeNetwork, net));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->net_obj.obj_flags, 0x2345u);
    freeNetwork(back);
    // Bits above 15 in the stored bytes do not come back either.
    Xdr w;
    CommonVals c;
    // Puts the upper bits into the bytes directly, which the encoder would not do, so the reader's
    // own mask is tested: 0xFFFFFFFF must read as 0xFFFF.
    c.flags = 0xFFFFFFFFu;
    w.u(3);
    commonV2(w, c).u(0).u(0).u(0).u(1).u(0).u(0).i(0).i(0);
    back = decodeWith<Network>(decodeNetwork, w.bytes());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->net_obj.obj_flags, 0xFFFFu);
    freeNetwork(back);
    freeNetwork(net);
}

TEST_F(RecordsXdr, RecordsBeyondTheStoredLimitsFailInBothDirections) {
    // Encoding.
    Network net = makeNetwork(1, repeat('n', TOPO_MAX_STRING + 1).c_str());
    // A failed encoding shows up as an empty result, with the reason in the global error state.
    EXPECT_TRUE(encodeWith(encodeNetwork, net).empty());
    EXPECT_EQ(topo_errstat, TOPO_E_XDR);
    // One character less is exactly the limit, and the same record is then accepted.
    setString(&net->net_obj.obj_name, repeat('n', TOPO_MAX_STRING).c_str());
    EXPECT_FALSE(encodeWith(encodeNetwork, net).empty());
    freeNetwork(net);

    IfInfo ifp = interfaceAtLimits(1, 2);
    // Just the length is raised; the encoder must refuse on it before writing the octets.
    ifp->if_physaddr_len = TOPO_MAX_LLA + 1;
    EXPECT_TRUE(encodeWith(encodeIfInfo, ifp).empty());
    freeInterfaceCopy(ifp);

    NodeInfo node = nodeAtLimits(2, 0);
    // A node without interfaces, so that the identifier's length is the one thing to refuse.
    node->node_sysobjid_len = TOPO_MAX_OID + 1;
    EXPECT_TRUE(encodeWith(encodeNodeInfo, node).empty());
    freeNodeCopy(node);

    // A summary with a name, comments or label is refused.
    TopoInfo ti = newTopoInfo();
    setString(&ti->topo_obj.obj_label, "x");
    EXPECT_TRUE(encodeWith(encodeTopoInfo, ti).empty());
    // Removing the label makes the same summary acceptable again, which ties the refusal to the
    // string.
    setString(&ti->topo_obj.obj_label, nullptr);
    EXPECT_FALSE(encodeWith(encodeTopoInfo, ti).empty());
    freeTopoInfo(ti);

    // Decoding: a string of 257, a link address of 31, an identifier of 33,
    // fixed arrays with more elements than the record has.
    CommonVals c;
    std::string longName = repeat('n', TOPO_MAX_STRING + 1);
    // Points into longName, which therefore has to outlive the writing below.
    c.name = longName.c_str();
    Xdr ws;
    ws.u(3);
    commonV2(ws, c).u(1).u(2).u(3).u(4);
    EXPECT_EQ(decodeWith<Segment>(decodeSegment, ws.bytes()), nullptr);

    Xdr wl;
    CommonVals ic;
    wl.u(4);
    // Three words, the mask, interface number and type, lead up to the address. Nothing follows
    // it, as the reader must already stop at its length.
    commonV2(wl, ic).u(0).u(0).u(0).opaque(Bytes(31, 1));
    EXPECT_EQ(decodeWith<IfInfo>(decodeIfInfo, wl.bytes()), nullptr);

    Xdr wo;
    wo.u(3);
    // Three absent strings stand before the identifier, whose count 33 is one above the limit.
    commonV2(wo, ic).none().none().none().words(std::vector<uint32_t>(33, 1));
    EXPECT_EQ(decodeWith<NodeInfo>(decodeNodeInfo, wo.bytes()), nullptr);

    Xdr we;
    // The common part is written out by hand here because commonV2 writes two extras. The count 3
    // must be refused even though its elements are all present.
    we.u(3).u(2).u(1).none().i(0).i(0).i(0).u(0).u(0).u(0).u(0).words({1, 2, 3});
    EXPECT_EQ(decodeWith<Segment>(decodeSegment, we.bytes()), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_XDR);
}

TEST_F(RecordsXdr, NodeWhoseSecondInterfaceNamesAnotherNodeFails) {
    CommonVals c;  // node 7
    Xdr w;
    w.u(7);
    // Announces two interfaces, beginning with 70.
    commonV2(w, c).raw(nodeBody(false).bytes()).u(70).u(2);
    // The first interface names node 7 and is accepted; the second names node 8, so the reading
    // fails after one interface is already attached.
    w.raw(interfaceV6(70, 7, 71).bytes()).raw(interfaceV6(71, 8, 0).bytes());
    w.i(0).i(0).u(0).none().none().none().u(0);
    // Through the XDR routine itself, to see what stays behind.
    Bytes bytes = w.bytes();
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char*>(bytes.data()), static_cast<u_int>(bytes.size()), XDR_DECODE);
    // A null pointer on decoding asks the routine to allocate the record, as XDR routines do for
    // pointers.
    NodeInfo node = nullptr;
    topoSetError(nullptr, 0, 0);
    EXPECT_FALSE(xdr_nodeinfo(&x, &node));
    xdr_destroy(&x);
    EXPECT_EQ(topo_errstat, TOPO_E_XDR);
    // The partial record is left to the caller, with the accepted interface linked and owned, so
    // it can be freed like a whole one.
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->node_ifs, nullptr);
    EXPECT_EQ(node->node_ifs->if_obj.obj_id, 70u);
    EXPECT_EQ(node->node_ifs->if_node, node);
    freeNode(node);
    // The wrapper hands back nothing.
    EXPECT_EQ(decodeWith<NodeInfo>(decodeNodeInfo, bytes), nullptr);

    // The same node with its second interface its own decodes.
    Xdr ok;
    ok.u(7);
    commonV2(ok, c).raw(nodeBody(false).bytes()).u(70).u(2);
    // The one difference from the failing bytes is the owner of interface 71, now 7.
    ok.raw(interfaceV6(70, 7, 71).bytes()).raw(interfaceV6(71, 7, 0).bytes());
    ok.i(0).i(0).u(0).none().none().none().u(0);
    node = decodeWith<NodeInfo>(decodeNodeInfo, ok.bytes());
    ASSERT_NE(node, nullptr) << topoErrorText(nullptr);
    EXPECT_EQ(chainOf(node), (std::vector<TopoObjectId>{70, 71}));
    EXPECT_EQ(node->node_ifs->if_next->if_prev, node->node_ifs);
    freeNode(node);
}

TEST_F(RecordsXdr, NodeWhoseCountDisagreesWithItsChainIsNotWritten) {
    NodeInfo node = nodeAtLimits(4, 2);
    // One more than the chain holds: written like this, a reader would look for a third interface
    // in the bytes that follow.
    node->node_ifcnt = 3;
    EXPECT_TRUE(encodeWith(encodeNodeInfo, node).empty());
    // One fewer is refused too, rather than dropping the second interface from the stored node.
    node->node_ifcnt = 1;
    EXPECT_TRUE(encodeWith(encodeNodeInfo, node).empty());
    EXPECT_EQ(topo_errstat, TOPO_E_XDR);
    node->node_ifcnt = 2;
    EXPECT_FALSE(encodeWith(encodeNodeInfo, node).empty());
    freeNodeCopy(node);
}

TEST_F(RecordsXdr, TruncatedRecordsFailAtEveryLength) {
    NodeInfo node = nodeAtLimits(4, 2);
    Bytes full = encodeWith(encodeNodeInfo, node);
    ASSERT_FALSE(full.empty());
    // Steps of three give lengths such as 3, 6, 9 and 12, so cuts fall inside a word as well as on
    // its edge. Cut 0 is the empty buffer, and the full length is left out, as it would decode.
    for (size_t cut = 0; cut < full.size(); cut += 3) {
        Bytes part(full.begin(), full.begin() + static_cast<long>(cut));
        EXPECT_EQ(decodeWith<NodeInfo>(decodeNodeInfo, part), nullptr) << cut;
    }
    freeNodeCopy(node);
}

TEST_F(RecordsXdr, MissingRecordPointerIsANullPointerError) {
    XDR x;
    char buf[16] = {};
    // The direction matters: when decoding, a null record is allocated, while encoding has nothing
    // to write from.
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    // Here the pointer to the record pointer is itself missing; the case below passes a valid one
    // that holds null. Both must give the same error.
    EXPECT_FALSE(xdr_network(&x, nullptr));
    EXPECT_EQ(topo_errstat, TOPO_E_NULLPTR);
    Obj none = nullptr;
    EXPECT_FALSE(xdr_obj(&x, &none));
    EXPECT_EQ(topo_errstat, TOPO_E_NULLPTR);
    xdr_destroy(&x);
}

// ---- the store's reader against an XDR stream -----------------------------------------------------

// The store reads its records straight from their bytes; whatever the bytes,
// it must read what an XDR stream reads from them: the same record (which
// writes the same bytes again), or nothing. Each kind's record at its limits
// is read cut at every length and with each of its words replaced in turn.
TEST_F(RecordsXdr, StoredBytesReadAsAnXdrStreamReadsThem) {
    // A table row joins two ways of reading one kind, the direct reader and the XDR routine, with
    // the encoder that makes their results comparable.
    struct Kind {
        const char* name;
        void* (*read)(char*, int);
        bool_t (*routine)(XDR*, void*);
        int (*encode)(void*, char**, int*);
        void* record;
    };
    // The summary keeps its strings unset, since it could not be encoded with them.
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ti->topo_ifcnt = 9;
    Network net = newNetwork("net", 0);
    net->net_obj.obj_id = 2;
    Segment seg = newSegment("seg", TOPO_BUS_SEG);
    seg->seg_obj.obj_id = 3;
    NodeInfo node = nodeAtLimits(4, 2);
    IfInfo ifp = interfaceAtLimits(5, 4);
    // A separate node for the older writer, whose bytes differ in both the node's and the
    // interface's version.
    NodeInfo older = nodeAtLimits(6, 1);
    // The XDR routines take pointers to different record types; the cast gives them one type, so
    // that they fit into the table.
    auto routine = [](auto proc) { return reinterpret_cast<bool_t (*)(XDR*, void*)>(proc); };
    const Kind kinds[] = {
        {"summary", decodeTopoInfo, routine(xdr_topoinfo), encodeTopoInfo, ti},
        {"network", decodeNetwork, routine(xdr_network), encodeNetwork, net},
        {"segment", decodeSegment, routine(xdr_segment), encodeSegment, seg},
        {"node", decodeNodeInfo, routine(xdr_nodeinfo), encodeNodeInfo, node},
        {"interface", decodeIfInfo, routine(xdr_if_info), encodeIfInfo, ifp},
        {"older node", decodeNodeInfo1, routine(xdr_nodeinfo1), encodeNodeInfo1, older},
    };
    // Both readings of the same bytes: empty when a side reads nothing, else
    // what the record read writes again.
    auto reread = [](const Kind& k, Bytes bytes, bool stream) {
        Bytes copy = bytes;
        // The additional byte gives even an empty case a real buffer. The length below leaves it
        // out, so the readers are not told about it.
        copy.push_back(0);
        char* data = reinterpret_cast<char*>(copy.data());
        int length = static_cast<int>(bytes.size());
        void* rec = stream ? _QZ_decodeit_xdr(data, length, reinterpret_cast<xdrproc_t>(k.routine))
                           : k.read(data, length);
        // The flag keeps a failed read apart from a record that was read but could not be written
        // again, which would also give empty bytes.
        if (rec == nullptr) return std::make_pair(false, Bytes{});
        // Records hold pointers that differ from one reading to the next, so they are compared
        // through the bytes they write.
        Bytes again = encodeWith(k.encode, rec);
        freeObject(static_cast<Obj>(rec));
        return std::make_pair(true, again);
    };
    // Small numbers disturb versions, counts and the presence words of strings; 0x100 and the
    // value after it lie on both sides of the string limit; the last two are huge as lengths and
    // negative as signed numbers.
    const uint32_t kWords[] = {0, 1, 2, 3, 0x100, TOPO_MAX_STRING + 1, 0x80000000u, 0xFFFFFFFFu};
    for (const Kind& k : kinds) {
        Bytes full = encodeWith(k.encode, k.record);
        ASSERT_FALSE(full.empty()) << k.name;
        std::vector<Bytes> cases;
        // Runs up to and including the full size, so the untouched record is one of the cases.
        for (size_t cut = 0; cut <= full.size(); ++cut) cases.emplace_back(full.begin(), full.begin() + long(cut));
        for (size_t at = 0; at + 4 <= full.size(); at += 4)
            for (uint32_t w : kWords) {
                Bytes b = full;
                // XDR words are big-endian, so the top byte goes first: 0x100 is written as 0, 0,
                // 1, 0.
                for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(w >> (24 - 8 * i));
                cases.push_back(b);
            }
        // Counts the cases that could be read. Cuts mostly fail and replaced words supply the
        // rest: a record of 400 bytes gives 401 cuts and 100 times 8 replacements, 1201 cases, of
        // which more than 400 must read.
        int read = 0;
        for (const Bytes& b : cases) {
            auto direct = reread(k, b, false);
            auto stream = reread(k, b, true);
            // Stops at the first difference, and the pair compares both whether the record was
            // read and what it writes.
            ASSERT_EQ(direct, stream) << k.name << ", " << b.size() << " bytes";
            read += direct.first;
        }
        // Most cases must read at all, or the comparison shows little.
        EXPECT_GT(read, static_cast<int>(cases.size()) / 3) << k.name;
    }
    // The records are freed after the loop, because the table holds just pointers to them.
    freeTopoInfo(ti);
    freeNetwork(net);
    freeSegment(seg);
    freeNodeCopy(node);
    freeInterfaceCopy(ifp);
    freeNodeCopy(older);
}
