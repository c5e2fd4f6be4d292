/*
 * Keeps networks, segments, nodes and one summary record in maps hung on the handle's priv
 * pointer, and offers them to the engine through a table of functions. Records are copied and
 * cleaned both when they are written and when they are read, so the engine and the store do not
 * share them. An update first checks for a scripted refusal, then logs the write, then replaces or
 * removes the stored copy. The handle must be opened through open(), which installs the table and
 * the store before anything else here can work.
 */
#include "memstore.h"

#include <algorithm>
#include <cstring>

namespace memstore {

namespace {

// Strips what belongs to a live graph: change marks, counts and back pointers. Only the low 16
// flag bits survive, so 0x12004 becomes 0x2004. The old flags are set after that cut, so a fresh
// copy shows no flag as changed.
void cleanObj(Obj o, TopoHandle th) {
    o->obj_mflags = 0;
    o->obj_mflags2 = 0;
    o->obj_topo = nullptr;
    o->obj_th = th;
    o->obj_ptr = o->obj_ptr2 = nullptr;
    memset(o->obj_counts, 0, sizeof o->obj_counts);
    o->obj_flags &= 0xFFFF;
    o->obj_oflags = o->obj_flags;
}

Network cleanNet(Network n, TopoHandle th) {
    Network c = copyNetwork(n);
    cleanObj(&c->net_obj, th);
    // The links are dropped without freeing anything, since the lists and records they name belong
    // to the loaded graph.
    c->net_segs = c->net_ifs = nullptr;
    c->net_defseg = nullptr;
    c->net_connectors = nullptr;
    c->net_old_ifcnt = c->net_old_segcnt = 0;
    return c;
}

Segment cleanSeg(Segment s, TopoHandle th) {
    Segment c = copySegment(s);
    cleanObj(&c->seg_obj, th);
    c->seg_members = c->seg_connectors = nullptr;
    c->seg_net = nullptr;
    c->seg_hubnode = nullptr;
    c->seg_hubif = nullptr;
    c->seg_old_ifcnt = 0;
    return c;
}

NodeInfo cleanNode(NodeInfo n, TopoHandle th) {
    NodeInfo c = copyNode(n);
    cleanObj(&c->node_obj, th);
    c->node_primary_net = nullptr;
    for (IfInfo i = c->node_ifs; i != nullptr;) {
        // Read before the interface may be detached and freed, which would lose the way to the
        // next one.
        IfInfo next = i->if_next;
        // Interfaces marked deleted are left out of the stored copy. This test has to come before
        // cleanObj, which zeroes the mark.
        if (i->if_obj.obj_mflags & TOPO_CHG_DELETED) {
            detachInterface(i);
            freeInterface(i);
        } else {
            cleanObj(&i->if_obj, th);
        }
        i = next;
    }
    return c;
}

template <typename T, typename C>
int put(TopoHandle th, std::map<TopoObjectId, T>& m, T rec, C clean, void (*release)(T), const char* kind) {
    Store& s = of(th);
    Obj o = reinterpret_cast<Obj>(rec);
    // A refusal comes before the write is logged and before the map is touched, so the older
    // record stays and writes lists accepted updates only.
    if (s.failAll || s.failIds.count(o->obj_id)) {
        topoSetError(th, 8, 5);
        return -1;
    }
    s.writes.push_back(std::string(kind) + " " + std::to_string(o->obj_id));
    auto it = m.find(o->obj_id);
    if (it != m.end()) {
        release(it->second);
        m.erase(it);
    }
    // A record marked deleted is not put back after the erase above. The write still counts:
    // deleting network 5 logs "net 5" just as an update does.
    if (!(o->obj_mflags & TOPO_CHG_DELETED))
        m[o->obj_id] = clean(rec, th);
    return 0;
}

template <typename T, typename C>
Wrapper list(TopoHandle th, std::map<TopoObjectId, T>& m, C clean) {
    // Each entry is a fresh copy that the caller then owns, taken in ascending id order.
    Wrapper l = wrapperListNew();
    for (auto& kv : m)
        wrapperListAdd(l, clean(kv.second, th), nullptr);
    return l;
}

void closeStore(TopoHandle th) {
    Store* s = static_cast<Store*>(th->priv);
    for (auto& kv : s->nets) freeNetwork(kv.second);
    for (auto& kv : s->segs) freeSegment(kv.second);
    for (auto& kv : s->nodes) freeNode(kv.second);
    freeTopoInfo(s->topo);
    delete s;
    // The name comes from strdup in opener. The handle goes last, since everything above is
    // reached through it, and callers must not touch it again.
    free(th->dbname);
    free(th);
}

TopoInfo getTopo(TopoHandle th) {
    Store& s = of(th);
    // Error 4 is also what the getters below set for an id that is not held.
    if (s.topo == nullptr) {
        topoSetError(th, 4, 0);
        return nullptr;
    }
    TopoInfo c = copyTopoInfo(s.topo);
    cleanObj(&c->topo_obj, th);
    return c;
}

int putTopo(TopoHandle th, TopoInfo ti) {
    Store& s = of(th);
    if (s.failAll || s.failIds.count(ti->topo_obj.obj_id)) {
        topoSetError(th, 8, 5);
        return -1;
    }
    s.writes.push_back("topo " + std::to_string(ti->topo_obj.obj_id));
    freeTopoInfo(s.topo);
    // Built from zeroed memory and filled field by field, so only the id, the low 16 flag bits and
    // the counts named below are kept.
    s.topo = static_cast<TopoInfo>(calloc(1, sizeof(topoInfo_struct)));
    s.topo->topo_obj.obj_ttype = TOPO_TOPINFO;
    s.topo->topo_obj.obj_id = ti->topo_obj.obj_id;
    s.topo->topo_obj.obj_flags = ti->topo_obj.obj_flags & 0xFFFF;
    s.topo->topo_netcnt = ti->topo_netcnt;
    s.topo->topo_segcnt = ti->topo_segcnt;
    s.topo->topo_nodecnt = ti->topo_nodecnt;
    s.topo->topo_ifcnt = ti->topo_ifcnt;
    s.topo->topo_gwcnt = ti->topo_gwcnt;
    return 0;
}

Network getNet(TopoHandle th, TopoObjectId id) {
    Store& s = of(th);
    auto it = s.nets.find(id);
    if (it == s.nets.end()) {
        topoSetError(th, 4, 0);
        return nullptr;
    }
    return cleanNet(it->second, th);
}

Segment getSeg(TopoHandle th, TopoObjectId id) {
    Store& s = of(th);
    auto it = s.segs.find(id);
    if (it == s.segs.end()) {
        topoSetError(th, 4, 0);
        return nullptr;
    }
    return cleanSeg(it->second, th);
}

NodeInfo getNode(TopoHandle th, TopoObjectId id) {
    Store& s = of(th);
    auto it = s.nodes.find(id);
    if (it == s.nodes.end()) {
        topoSetError(th, 4, 0);
        return nullptr;
    }
    return cleanNode(it->second, th);
}

// One counter serves the whole store, whatever the network: the first call gives 1, and the next
// gives 2 even for another network.
int nextSeg(TopoHandle th, Network) { return of(th).nextSegNumber++; }

int putNet(TopoHandle th, Network n) { return put(th, of(th).nets, n, cleanNet, freeNetwork, "net"); }
int putSeg(TopoHandle th, Segment g) { return put(th, of(th).segs, g, cleanSeg, freeSegment, "seg"); }
int putNode(TopoHandle th, NodeInfo n) { return put(th, of(th).nodes, n, cleanNode, freeNode, "node"); }
Wrapper listNets(TopoHandle th) { return list(th, of(th).nets, cleanNet); }
Wrapper listSegs(TopoHandle th) { return list(th, of(th).segs, cleanSeg); }
Wrapper listNodesOf(TopoHandle th) { return list(th, of(th).nodes, cleanNode); }

// Shared by every memory handle, which works because the table holds no state of its own. Entries
// not set here stay null.
TopoStoreSwitch memSwitch = [] {
    TopoStoreSwitch s{};
    s.close = closeStore;
    s.getTopoInfo = getTopo;
    s.updateTopoInfo = putTopo;
    s.getNetworkByID = getNet;
    s.updateNetwork = putNet;
    s.getSegmentByID = getSeg;
    s.updateSegment = putSeg;
    s.getNextSegID = nextSeg;
    s.getNodeInfo = getNode;
    s.updateNodeInfo = putNode;
    s.listNetworks = listNets;
    s.listSegments = listSegs;
    s.listNodes = listNodesOf;
    return s;
}();

int opener(TopoHandle th, const char* name) {
    th->dbname = strdup(name != nullptr ? name : "mem");
    th->priv = new Store;
    th->swtch = &memSwitch;
    return 0;
}

}  // namespace

// Compares whole strings, so "net 5" does not count writes of "net 50".
int Store::writesOf(const std::string& what) const {
    return static_cast<int>(std::count(writes.begin(), writes.end(), what));
}

TopoHandle open() { return openTopologyHandle("mem", nullptr, opener); }

Store& of(TopoHandle th) { return *static_cast<Store*>(th->priv); }

}  // namespace memstore
