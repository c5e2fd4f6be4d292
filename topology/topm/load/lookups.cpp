// Lookups in the loaded topology: by id, name, address, link-level address
// or free text, the nodes of a network or segment, what changed since a
// time, the segments of a network and the repair of an interface's segment.
#include "graph_internal.h"
#include "topo_format.h"
#include "topo_util.h"

#include <arpa/inet.h>
#include <cstring>

// Of the private store: whether it was ever opened, and its reader of one
// interface record.
extern "C" {
extern int ndbm_open_flag_test;
IfInfo ndbmGetIfInfo(TopoHandle th, TopoObjectId id);
}

namespace {

void setErr(TopoInfo topo, int code) { topoSetError(topoTh(topo), code, 0); }

// A list is a ring whose head points to itself when it has no entries. Such a list is freed and
// turned into null here, so the callers of the list lookups get null when nothing was found, and
// otherwise a list that nothing in these functions holds on to.
Wrapper finishList(Wrapper list) {
    if (list != nullptr && list->next == list) {
        wrapperListFree(list);
        return nullptr;
    }
    return list;
}

int netByClass(Obj o, void* user) {
    ipAddr_t key = *static_cast<ipAddr_t*>(user);
    return (o->obj_addr & getDefNetMask(o->obj_addr)) == key ? 1 : 0;
}

// One argument block shared by the three tests below. Each test reads a single field, so callers
// fill the other two with zero or null.
struct SegMatch {
    segid_t number;
    flag_t type;
    Segment not_this;
};
int segByNumber(Obj o, void* user) { return reinterpret_cast<Segment>(o)->seg_segid == static_cast<SegMatch*>(user)->number; }
int segByType(Obj o, void* user) { return (o->obj_flags & TOPO_SEGKIND_MASK) == static_cast<SegMatch*>(user)->type; }
int segOther(Obj o, void* user) { return reinterpret_cast<Segment>(o) != static_cast<SegMatch*>(user)->not_this; }

// The scan of findChangedSince keeps its time and selector here.
TimeStamp changedSince;
uint32_t changedSelector;

// Each selector bit switches on one test and a single hit is enough. Times are compared
// inclusively: with selector 0x6 and a start time of 1000, an object with obj_mtime 999 and
// obj_stime 1000 fails the 0x2 test but passes the 0x4 one.
bool objChanged(Obj o) {
    if ((changedSelector & 0x1) && o->obj_ctime >= changedSince)
        return true;
    if ((changedSelector & 0x2) && o->obj_mtime >= changedSince)
        return true;
    // An object flagged TOPO_REMOVED passes this test whatever its obj_stime is.
    if ((changedSelector & 0x4) && (o->obj_stime >= changedSince || (o->obj_flags & TOPO_REMOVED)))
        return true;
    // The type must be tested before the cast, because networks, segments and nodes go through
    // this function too and have no if_segchangetime.
    if ((changedSelector & 0x8) && o->obj_ttype == TOPO_IF &&
        reinterpret_cast<IfInfo>(o)->if_segchangetime >= changedSince)
        return true;
    return false;
}

struct ChangedScan {
    Wrapper out;
    bool failed;
};

int collectChanged(Obj o, void* user) {
    ChangedScan* scan = static_cast<ChangedScan*>(user);
    bool changed = objChanged(o);
    // A node stands in for its interfaces: findChangedSince does not scan topo_ifs, so a change in
    // an interface has to put its node on the list. The walk ends at the first hit and the node is
    // added once. With selector 0x2 and a start time of 1000, a node of obj_mtime 900 is listed if
    // one of its interfaces has obj_mtime 1000.
    if (!changed && o->obj_ttype == TOPO_NODE)
        for (IfInfo i = reinterpret_cast<NodeInfo>(o)->node_ifs; i != nullptr && !changed; i = i->if_next)
            changed = objChanged(&i->if_obj);
    if (changed && wrapperListAdd(scan->out, o, nullptr) == nullptr)
        return 0;
    return 1;
}

// The text as a dotted IPv4 address.
bool dotted(const char* text, ipAddr_t* addr) {
    // inet_pton leaves the address in network byte order, which is what findNetInTree expects
    // before its ntohl. The caller's addr is written only on success.
    struct in_addr a;
    if (inet_pton(AF_INET, text, &a) != 1)
        return false;
    *addr = a.s_addr;
    return true;
}

}  // namespace

Network findNetByID(TopoInfo topo, TopoObjectId id) {
    return isLoaded(topo) ? reinterpret_cast<Network>(objListFindById(topo->topo_nets, id)) : nullptr;
}

Segment findSegByID(TopoInfo topo, TopoObjectId id) {
    return isLoaded(topo) ? reinterpret_cast<Segment>(objListFindById(topo->topo_segs, id)) : nullptr;
}

NodeInfo findNodeByID(TopoInfo topo, TopoObjectId id) {
    return isLoaded(topo) ? reinterpret_cast<NodeInfo>(objListFindById(topo->topo_nodes, id)) : nullptr;
}

// Answers from the id set when the entry found there is an interface. An entry of another type is
// resolved through the stored record and the node's own interface list, and the set is then
// corrected, so this lookup can change topo_ifs.
IfInfo findIfByID(TopoInfo topo, TopoObjectId id) {
    if (!isLoaded(topo))
        return nullptr;
    Obj o = objListFindById(topo->topo_ifs, id);
    if (o == nullptr)
        return nullptr;
    if (o->obj_ttype == TOPO_IF)
        return reinterpret_cast<IfInfo>(o);
    // A stale entry: only the private store can tell which node holds the
    // interface now.
    TopoHandle th = topoTh(topo);
    // Recovery needs the private store open and a handle that is served by ndbm_switch. Otherwise
    // the id counts as not found.
    if (ndbm_open_flag_test == 0 || th == nullptr || th->swtch != &ndbm_switch)
        return nullptr;
    IfInfo rec = ndbmGetIfInfo(th, id);
    if (rec == nullptr)
        return nullptr;
    // The node id has to be copied out before the record is freed. The record serves for nothing
    // else: the interface returned is the one on the loaded node's list.
    TopoObjectId nodeid = rec->if_nodeid;
    freeInterface(rec);
    NodeInfo node = findNodeByID(topo, nodeid);
    if (node == nullptr)
        return nullptr;
    for (IfInfo i = node->node_ifs; i != nullptr; i = i->if_next)
        if (i->if_obj.obj_id == id) {
            // The old entry goes before the new one is added, so the id does not end up with both.
            // Later lookups of this id then succeed at the type test above.
            objListRemoveEntry(topo->topo_ifs, id, o);
            objListAdd(topo->topo_ifs, &i->if_obj);
            return i;
        }
    return nullptr;
}

Network findNetByName(TopoInfo topo, const char* name) {
    return isLoaded(topo) ? reinterpret_cast<Network>(objListFindByName(topo->topo_nets, name)) : nullptr;
}

Segment findSegByName(TopoInfo topo, const char* name) {
    return isLoaded(topo) ? reinterpret_cast<Segment>(objListFindByName(topo->topo_segs, name)) : nullptr;
}

NodeInfo findNodeByName(TopoInfo topo, const char* name) {
    return isLoaded(topo) ? reinterpret_cast<NodeInfo>(objListFindByName(topo->topo_nodes, name)) : nullptr;
}

// Compares by address class and tests the entries of topo_nets. The tree is no help here, because
// it places a network by its own net_mask rather than by the default mask.
Network findNetByAddr(TopoInfo topo, ipAddr_t addr) {
    if (!isLoaded(topo))
        return nullptr;
    ipAddr_t key = addr & getDefNetMask(addr);
    return reinterpret_cast<Network>(objListFind(topo->topo_nets, netByClass, &key));
}

Network findNetByNetAddr(TopoInfo topo, ipAddr_t addr) {
    if (!isLoaded(topo))
        return nullptr;
    Network net = findNetInTree(topoTh(topo), topo->netsByAddr, addr);
    if (net != nullptr && net->net_obj.obj_addr == addr)
        return net;
    setErr(topo, 4);
    return nullptr;
}

Network findNetForAddr(TopoInfo topo, ipAddr_t addr) {
    if (!isLoaded(topo))
        return nullptr;
    return findNetInTree(topoTh(topo), topo->netsByAddr, addr);
}

// A mask given by the caller wins, then the mask of a loaded network of the same class, then the
// default mask. Address 0 without such a network gives 0. An unloaded topology makes findNetByAddr
// return null, so the default mask still comes out.
ipAddr_t findNetMask(TopoInfo topo, ipAddr_t addr, ipAddr_t mask) {
    if (mask != 0)
        return mask;
    Network net = findNetByAddr(topo, addr);
    if (net != nullptr)
        return net->net_mask;
    if (addr == 0)
        return 0;
    return getDefNetMask(addr);
}

// Finds the interface that has the address and returns its owner. ifp may be null, and it is left
// untouched when nothing is found, so callers must not read it after a null result.
NodeInfo findNodeByAddr(TopoInfo topo, ipAddr_t addr, IfInfo* ifp) {
    if (!isLoaded(topo))
        return nullptr;
    IfInfo i = reinterpret_cast<IfInfo>(objListFindByAddr(topo->topo_ifs, addr));
    if (i == nullptr) {
        setErr(topo, 4);
        dblogPrint(topoTh(topo), DBLOG_DEBUG, "findNodeByAddr(%s): SearchIfListByIPAddr() failed: %s\n",
                   formatIpAddress(addr), topoErrorText(topoTh(topo)));
        return nullptr;
    }
    if (ifp != nullptr)
        *ifp = i;
    return i->if_node;
}

IfInfo findIfByLLA(TopoInfo topo, int len, const Octet* lla) {
    if (topo == nullptr)
        return nullptr;
    return ifHashFind(topo->ifs_by_lla, len, lla);
}

NodeInfo findNodeByLLA(TopoInfo topo, int len, const Octet* lla, IfInfo* ifp) {
    if (topo == nullptr)
        return nullptr;
    IfInfo i = findIfByLLA(topo, len, lla);
    if (i == nullptr) {
        setErr(topo, 4);
        dblogPrint(topoTh(topo), DBLOG_DEBUG, "findNodeByLLA: findIfByLLA() failed: %s\n",
                   topoErrorText(topoTh(topo)));
        return nullptr;
    }
    if (ifp != nullptr)
        *ifp = i;
    return i->if_node;
}

Wrapper findNodesByLLA(TopoInfo topo, int len, const Octet* lla) {
    if (topo == nullptr)
        return nullptr;
    return ifHashFindAll(topo->ifs_by_lla, len, lla);
}

Wrapper listNodesByLLA(TopoInfo topo, int len, const Octet* lla) { return findNodesByLLA(topo, len, lla); }

// Goes through findIfByID, so a stale entry for the interface is repaired on the way. ifp is
// written only on success.
NodeInfo findNodeByIfID(TopoInfo topo, TopoObjectId ifid, IfInfo* ifp) {
    IfInfo i = findIfByID(topo, ifid);
    if (i == nullptr)
        return nullptr;
    if (ifp != nullptr)
        *ifp = i;
    return i->if_node;
}

IfInfo findIfInNode(TopoInfo topo, NodeInfo node, TopoObjectId ifid) {
    if (!isLoaded(topo) || node == nullptr)
        return nullptr;
    for (IfInfo i = node->node_ifs; i != nullptr; i = i->if_next)
        if (i->if_obj.obj_id == ifid)
            return i;
    return nullptr;
}

Obj findObjectByID(TopoInfo topo, TopoObjectId id, int kind) {
    if (!isLoaded(topo))
        return nullptr;
    switch (kind) {
    case TOPO_TOPINFO:
        return &topo->topo_obj;
    case TOPO_NETWORK:
        return O(findNetByID(topo, id));
    case TOPO_SEGMENT:
        return O(findSegByID(topo, id));
    case TOPO_NODE:
        return O(findNodeByID(topo, id));
    case TOPO_IF:
        return O(findIfByID(topo, id));
    case TOPO_ANY: {
        if (id == topo->topo_obj.obj_id)
            return &topo->topo_obj;
        // With a combined set a single search is enough. An interface is answered by the node that
        // owns it, so that this branch agrees with the step-by-step search below.
        if (hasFlag(topo, LIST_ALL_OBJS)) {
            Obj o = objListFindById(topo->topo_objs, id);
            if (o != nullptr && o->obj_ttype == TOPO_IF)
                o = O(reinterpret_cast<IfInfo>(o)->if_node);
            return o;
        }
        // Interfaces are tried first and yield their node, so an id found among them is not looked
        // for in the other sets. Callers that want the interface itself must look in the node
        // again, as findObject does.
        Obj o = O(findNodeByIfID(topo, id, nullptr));
        if (o == nullptr)
            o = O(findNodeByID(topo, id));
        if (o == nullptr)
            o = O(findSegByID(topo, id));
        if (o == nullptr)
            o = O(findNetByID(topo, id));
        return o;
    }
    default:
        setErr(topo, 3);
        return nullptr;
    }
}

Obj findObjectByName(TopoInfo topo, const char* name, int kind) {
    if (!isLoaded(topo))
        return nullptr;
    Obj o = nullptr;
    switch (kind) {
    case TOPO_TOPINFO:
        return &topo->topo_obj;
    case TOPO_NETWORK:
        o = O(findNetByName(topo, name));
        break;
    case TOPO_SEGMENT:
        o = O(findSegByName(topo, name));
        break;
    case TOPO_NODE:
        o = O(findNodeByName(topo, name));
        break;
    case TOPO_ANY:
        // Under TOPO_ANY these two words mean the topology itself and take precedence over an
        // object that bears such a name.
        if (name != nullptr && (strcmp(name, "0") == 0 || strcmp(name, "topo") == 0))
            return &topo->topo_obj;
        o = O(findNetByName(topo, name));
        if (o == nullptr)
            o = O(findSegByName(topo, name));
        if (o == nullptr)
            o = O(findNodeByName(topo, name));
        break;
    default:
        setErr(topo, 3);
        return nullptr;
    }
    if (o == nullptr) {
        setErr(topo, 4);
        dblogPrint(topoTh(topo), DBLOG_DEBUG, "findObjectByName(name = %s, objtype = %d): failed.\n",
                   name != nullptr ? name : "(null)", kind);
    }
    return o;
}

// TOPO_ANY prefers an interface with this address and falls back to a network whose own address
// equals it. A host address inside a network does not find that network here, since
// findNetByNetAddr wants an exact match.
Obj findObjectByAddr(TopoInfo topo, ipAddr_t addr, int kind) {
    if (!isLoaded(topo))
        return nullptr;
    switch (kind) {
    case TOPO_NODE:
        return O(findNodeByAddr(topo, addr, nullptr));
    case TOPO_IF:
        return objListFindByAddr(topo->topo_ifs, addr);
    case TOPO_ANY: {
        Obj o = objListFindByAddr(topo->topo_ifs, addr);
        return o != nullptr ? o : O(findNetByNetAddr(topo, addr));
    }
    case TOPO_NETWORK:
        return O(findNetByNetAddr(topo, addr));
    default:
        setErr(topo, 3);
        return nullptr;
    }
}

// Tries the readings of the text in a fixed order and stops at the first that finds something:
// name, numeric id, IP address or host name, link-level address. A node named like a number is
// therefore found by its name before the number is tried as an id.
Obj findObject(TopoInfo topo, const char* text, int kind) {
    if (!isLoaded(topo))
        return nullptr;
    if (text == nullptr) {
        setErr(topo, 20);
        return nullptr;
    }
    Obj o = findObjectByName(topo, text, kind);
    if (o != nullptr)
        return o;
    unsigned number = parseUnsigned(text);
    // Zero from parseUnsigned is taken as "not an id".
    if (number != 0) {
        o = findObjectByID(topo, number, kind);
        // Under TOPO_ANY findObjectByID answers an interface id with the owning node. If 57 is an
        // interface of node 12, node 12 comes back, 12 differs from 57, and the interface is
        // fetched from the node's list. Should it not be there, o is null and the search goes on.
        if (o != nullptr && o->obj_ttype == TOPO_NODE && o->obj_id != number)
            o = O(findIfInNode(topo, reinterpret_cast<NodeInfo>(o), number));
        if (o != nullptr)
            return o;
    }
    if (kind == TOPO_NETWORK || kind == TOPO_NODE || kind == TOPO_IF || kind == TOPO_ANY) {
        ipAddr_t addr = 0;
        bool have = dotted(text, &addr);
        if (!have && (kind == TOPO_NODE || kind == TOPO_ANY)) {
            uint32_t a = hostaddress(text, nullptr);
            if (a != 0xFFFFFFFFu) {
                addr = a;
                have = true;
                // A host name stands for a machine, so its address must not match a network. The
                // narrowed kind also holds for the link-level step below, which then returns a
                // node and not an interface.
                kind = TOPO_NODE;
            }
        }
        if (have) {
            o = findObjectByAddr(topo, addr, kind);
            if (o != nullptr)
                return o;
        }
    }
    if (kind == TOPO_NODE || kind == TOPO_IF || kind == TOPO_ANY) {
        char copy[512];
        unsigned char bytes[64];
        int len = TOPO_MAX_LLA;
        size_t n = strlen(text);
        // The parser is given a writable copy and the caller's text stays as it is. A text of 511
        // characters still fits with its terminator; a longer one skips this reading.
        if (n < sizeof copy) {
            memcpy(copy, text, n + 1);
            if (parseHexBytes(copy, bytes, &len) && len > 0) {
                IfInfo i = findIfByLLA(topo, len, bytes);
                if (i != nullptr)
                    return kind == TOPO_NODE ? O(i->if_node) : O(i);
            }
        }
    }
    setErr(topo, 4);
    dblogPrint(topoTh(topo), DBLOG_DEBUG, "findObject(name = %s, objtype = %d): failed.\n", text, kind);
    return nullptr;
}

// Adds one pair of node and interface per interface of the network. net_ifs is null for a removed
// network kept in the set, hence the test.
Wrapper findNodesInNet(TopoInfo topo, TopoObjectId netid) {
    Network net = findNetByID(topo, netid);
    if (net == nullptr || net->net_ifs == nullptr)
        return nullptr;
    Wrapper out = wrapperListNew();
    _HashIter it(net->net_ifs->hash);
    for (_HashItem* cur = it(); cur != nullptr; cur = ++it) {
        IfInfo i = static_cast<IfInfo>(cur->data());
        wrapperListAdd(out, i->if_node, i);
    }
    return finishList(out);
}

Wrapper findNodesInSeg(TopoInfo topo, TopoObjectId segid) {
    Segment seg = findSegByID(topo, segid);
    if (seg == nullptr)
        return nullptr;
    Wrapper out = wrapperListNew();
    // The hub has its own pair of fields in the segment, so it is added separately, ahead of the
    // members.
    if (seg->seg_hubnode != nullptr)
        wrapperListAdd(out, seg->seg_hubnode, seg->seg_hubif);
    if (seg->seg_members != nullptr)
        for (Wrapper w = seg->seg_members->next; w != seg->seg_members; w = w->next)
            wrapperListAdd(out, w->first, w->second);
    return finishList(out);
}

Wrapper findObjectsByName(TopoInfo topo, const char* name) {
    if (!isLoaded(topo))
        return nullptr;
    Wrapper out = wrapperListNew();
    Obj o = O(findNodeByName(topo, name));
    if (o != nullptr)
        wrapperListAdd(out, o, nullptr);
    if ((o = O(findNetByName(topo, name))) != nullptr)
        wrapperListAdd(out, o, nullptr);
    if ((o = O(findSegByName(topo, name))) != nullptr)
        wrapperListAdd(out, o, nullptr);
    return finishList(out);
}

Wrapper findChangedSince(TopoInfo topo, TimeStamp since, uint32_t selector) {
    if (!isLoaded(topo))
        return nullptr;
    // Both must be set before the first scan, as objChanged reads them from here and not from the
    // user pointer. Two scans must therefore not run at the same time.
    changedSince = since;
    changedSelector = selector;
    ChangedScan scan{wrapperListNew(), false};
    objListForEach(topo->topo_nets, collectChanged, &scan);
    objListForEach(topo->topo_segs, collectChanged, &scan);
    objListForEach(topo->topo_nodes, collectChanged, &scan);
    return finishList(scan.out);
}

Wrapper findModifiedSince(TopoInfo topo, TimeStamp since) { return findChangedSince(topo, since, 0x2); }

Segment findSegOfNetByNumber(Network net, segid_t number) {
    if (net == nullptr)
        return nullptr;
    SegMatch m{number, 0, nullptr};
    return reinterpret_cast<Segment>(objListScan(net->net_segs, segByNumber, &m));
}

// With a null seg every segment passes the test, which defaultSegment uses to take whatever
// segment the network has.
Segment findOtherSegOfNet(Network net, Segment seg) {
    if (net == nullptr)
        return nullptr;
    SegMatch m{0, 0, seg};
    return reinterpret_cast<Segment>(objListScan(net->net_segs, segOther, &m));
}

Segment findSegOfNetByType(Network net, flag_t typeBits) {
    if (net == nullptr)
        return nullptr;
    SegMatch m{0, typeBits, nullptr};
    return reinterpret_cast<Segment>(objListScan(net->net_segs, segByType, &m));
}

namespace {

// With type bits set, only a segment of that type will do. With zero, the choice is the network's
// default, then a bus segment, then whatever other segment there is. If nothing is found and
// create is set, a new segment is made and added to the topology.
Segment defaultSegment(Network net, flag_t typeBits, int create, bool named, extra_t extra) {
    if (net == nullptr)
        return nullptr;
    Segment seg = nullptr;
    if (typeBits != 0) {
        seg = findSegOfNetByType(net, typeBits);
    } else {
        seg = net->net_defseg;
        if (seg == nullptr) {
            // Assigned for the creation further down as well: a network without segments that is
            // asked for type 0 gets a bus segment.
            typeBits = TOPO_BUS_SEG;
            seg = findSegOfNetByType(net, TOPO_BUS_SEG);
            if (seg == nullptr)
                seg = findOtherSegOfNet(net, nullptr);
        }
    }
    if (seg != nullptr || !create)
        return seg;
    TopoInfo topo = net->net_obj.obj_topo;
    if (topo == nullptr)
        return nullptr;
    seg = allocNetSegment(topoTh(topo), net, typeBits);
    if (seg == nullptr)
        return nullptr;
    // Must be set before addSegObj, which may write the segment to the store.
    if (named)
        seg->seg_obj.obj_extra[0] = extra;
    // During the load the segment is added without being written. On failure addSegObj has undone
    // its links but has not freed the segment, so that is done here.
    if (!addSegObj(topo, seg, hasFlag(topo, TOPO_LOAD_IN_PROGRESS) ? 0 : 1)) {
        freeSegment(seg);
        return nullptr;
    }
    return seg;
}

}  // namespace

Segment findDefaultSegment(Network net, flag_t typeBits, int create) {
    return defaultSegment(net, typeBits, create, false, 0);
}

Segment findDefaultSegmentNamed(Network net, flag_t typeBits, int create, extra_t extra) {
    return defaultSegment(net, typeBits, create, true, extra);
}

// Returns the segment the interface should belong to, without attaching the interface to it. With
// check off, the interface's if_segid is ignored and the choice falls to the network's default for
// the interface's segment type; if_segid 0 means that none is recorded.
Segment recoverIfSegment(TopoInfo topo, IfInfo ifp, int check, int create) {
    if (ifp == nullptr)
        return nullptr;
    Segment seg = nullptr;
    if (check && ifp->if_segid != 0) {
        seg = findSegByID(topo, ifp->if_segid);
        // A removed segment kept in the set takes no members: recover.
        if (seg != nullptr && isRemoved(seg))
            seg = nullptr;
        if (seg == nullptr) {
            dblogPrint(topoTh(topo), DBLOG_DEBUG, "Bad segment ID (%d) for interface %d, recovering",
                       static_cast<int>(ifp->if_segid), static_cast<int>(ifp->if_obj.obj_id));
            // Cleared so that the interface no longer refers to a segment that cannot be used.
            ifp->if_segid = 0;
        }
    }
    if (seg != nullptr)
        return seg;
    if (ifp->if_net != nullptr)
        return findDefaultSegmentNamed(ifp->if_net, ifp->if_obj.obj_flags & TOPO_SEGKIND_MASK, create,
                                       ifp->if_iftype);
    dblogPrint(topoTh(topo), DBLOG_DEBUG, "Could not find default segment for interface %d because no net id",
               static_cast<int>(ifp->if_obj.obj_id));
    return nullptr;
}
