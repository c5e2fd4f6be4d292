// A loaded topology over the in-memory store, and builders of its records.
#pragma once

#include "fake_neighbours.h"
#include "memstore.h"
#include "topo_log.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

inline ipAddr_t ip(const char* dotted) { return inet_addr(dotted); }

// A test first stores records with storeNet, storeSeg and put, then calls load() to build topo
// from them, and from then on edits the live graph. The lookups by id search topo, so they need
// load() first.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        topmfake::neighbours().reset();
        // A global that outlives the fixture, so it is set afresh for each test.
        max_num_nodes = 0x7FFFFFE;
        th = memstore::open();
        ASSERT_NE(nullptr, th);
        logFile = tmpfile();
        dblogUseStream(logFile);
    }
    void TearDown() override {
        // The order matters: the loaded graph goes while its handle still exists, because the
        // store's close function frees the handle itself. Logging stops before its stream is
        // closed.
        unloadTopology(topo);
        closeTopologyHandle(th);
        dblogStop();
        fclose(logFile);
    }
    memstore::Store& store() { return memstore::of(th); }

    // Records written straight into the store, as a previous run left them.
    Network storeNet(TopoObjectId id, const char* addr, const char* mask, flag_t flags = 0) {
        Network n = newNetworkByNumber(ip(addr), ip(mask), addr);
        n->net_obj.obj_id = id;
        n->net_obj.obj_flags |= flags;
        put(n);
        return n;
    }
    Segment storeSeg(TopoObjectId id, TopoObjectId netid, flag_t kind, segid_t number = 1,
                     const char* name = nullptr) {
        // Without a name the id supplies one, so segment 200 is called "seg200".
        std::string nm = name ? name : "seg" + std::to_string(id);
        Segment s = newSegment(nm.c_str(), kind);
        s->seg_obj.obj_id = id;
        s->seg_netid = netid;
        s->seg_segid = number;
        put(s);
        return s;
    }
    // Only builds the node. Add interfaces with iface(), then either put() it in the store or add
    // it to the live topology.
    NodeInfo node(TopoObjectId id, const char* name, flag_t flags = 0, TopoStatusType status = 1) {
        NodeInfo n = newNode(name, status, flags, 0);
        n->node_obj.obj_id = id;
        return n;
    }
    IfInfo iface(NodeInfo n, TopoObjectId id, const char* addr, const char* mask, TopoObjectId netid,
                 TopoObjectId segid, TopoStatusType status = 2, flag_t flags = 0,
                 std::vector<Octet> lla = {}) {
        IfInfo i = newInterface("eth", 6, status, addr ? ip(addr) : 0, mask ? ip(mask) : 0,
                                static_cast<int>(lla.size()), lla.data(), 0);
        i->if_obj.obj_id = id;
        i->if_obj.obj_flags |= flags;
        i->if_netid = netid;
        i->if_segid = segid;
        // From here the interface is on the node's list and is stored along with it.
        attachInterface(n, i);
        return i;
    }
    void put(Network n) {
        n->net_obj.obj_mflags = TOPO_CHG_NEW;
        ASSERT_EQ(0, updateNetwork(th, n));
        // The store keeps its own cleaned copy, so the record passed in is released here and must
        // not be used afterwards.
        freeNetwork(n);
    }
    void put(Segment s) {
        s->seg_obj.obj_mflags = TOPO_CHG_NEW;
        ASSERT_EQ(0, updateSegment(th, s));
        freeSegment(s);
    }
    void put(NodeInfo n) {
        // The second mark covers the interface list, which is stored as part of the node.
        n->node_obj.obj_mflags = TOPO_CHG_NEW | TOPO_CHG_NODE_IFLIST;
        ASSERT_EQ(0, updateNodeInfo(th, n));
        freeNode(n);
    }
    TopoInfo load(flag_t lflags = 0, int readOnly = 0) {
        // The flags must be on the handle before loadTopology runs, as they steer the load. They
        // are added to those already set.
        th->lflags |= lflags;
        topo = loadTopology(th, readOnly);
        // Drops the writes made by the set-up and by the load, so tests count only what their own
        // edits cause.
        store().clearWrites();
        return topo;
    }
    std::string log() {
        // Flushing and rewinding make each call return the whole log from the start. Reading on to
        // end of file leaves the stream ready for further log lines.
        fflush(logFile);
        rewind(logFile);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, logFile)) > 0)
            out.append(buf, n);
        return out;
    }
    Network net_(TopoObjectId id) { return findNetByID(topo, id); }
    Segment seg_(TopoObjectId id) { return findSegByID(topo, id); }
    NodeInfo node_(TopoObjectId id) { return findNodeByID(topo, id); }
    IfInfo if_(TopoObjectId id) { return findIfByID(topo, id); }
    // The list is a ring whose head carries no pair, so the walk starts after the head and stops
    // on returning to it. A null or empty list gives no ids. The cast relies on each record
    // beginning with its object header.
    static std::vector<TopoObjectId> pairIds(Wrapper l, bool second) {
        std::vector<TopoObjectId> ids;
        if (l != nullptr)
            for (Wrapper w = l->next; w != l; w = w->next)
                ids.push_back(static_cast<Obj>(second ? w->second : w->first)->obj_id);
        return ids;
    }

    TopoHandle th = nullptr;
    TopoInfo topo = nullptr;
    FILE* logFile = nullptr;
};
