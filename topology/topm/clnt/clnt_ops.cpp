// The 29 store operations of a client handle: each is one request to
// qztopmd, and the reply becomes the operation's result.
#include "topm_clnt.h"

#include "topm_msg.h"
#include "topo_lists.h"
#include "topo_log.h"

#include <string.h>

void clntCloseStore(TopoHandle th);

namespace {

const clntPriv_struct* privOf(TopoHandle th) {
    TopoHandle h = th ? th : db_th;
    return h ? static_cast<const clntPriv_struct*>(h->priv) : nullptr;
}

// The daemon's refusal, copied into the handle.
void takeStatus(TopoHandle th, const respMessage& reply) { topoSetError(th, reply.getErrStat(), reply.getErrno()); }

// One exchange whose reply is a record: the record, or null.
Obj fetchRecord(TopoHandle th, _message& request) {
    objRespMessage reply;
    if (clntCall(th, request, reply) != 0) return nullptr;
    if (reply.getErrStat() != 0) {
        takeStatus(th, reply);
        return nullptr;
    }
    return reply.takeRecord();
}

int fetchInt(TopoHandle th, _message& request) {
    intRespMessage reply;
    if (clntCall(th, request, reply) != 0) return 0;
    if (reply.getErrStat() != 0) {
        takeStatus(th, reply);
        return 0;
    }
    return reply.getValue();
}

Wrapper clntListFetch(TopoHandle th, _message& request) {
    objListRespMessage reply;
    if (clntCall(th, request, reply) != 0) return nullptr;
    if (reply.getErrStat() != 0) {
        takeStatus(th, reply);
        return nullptr;
    }
    return reply.takeList();
}

Obj clntGetObject(TopoHandle th, const char* name, int kind) {
    getObjMessage request(privOf(th), name, kind);
    return fetchRecord(th, request);
}

Wrapper clntListAll(TopoHandle th, int kind) {
    listAllObjsMessage request(privOf(th), kind);
    return clntListFetch(th, request);
}

// The node a lookup returned, with the interface that matched stored
// through the out-pointer.
template <typename Match>
NodeInfo nodeWithInterface(Obj rec, IfInfo* ifp, Match match) {
    NodeInfo node = reinterpret_cast<NodeInfo>(rec);
    if (node && ifp) {
        *ifp = nullptr;
        for (IfInfo p = node->node_ifs; p; p = p->if_next)
            if (match(p)) {
                *ifp = p;
                break;
            }
    }
    return node;
}

int updateObjectClnt(TopoHandle th, Obj record) {
    updateObjMessage request(privOf(th), record);
    respMessage reply;
    if (clntCall(th, request, reply) != 0) return -1;
    if (reply.getErrStat() == 0) return 0;
    takeStatus(th, reply);
    dblogPrint(th, DBLOG_DEBUG, "updateObjectClnt(%s): reply.getErrStat() failed: %s\n",
               record && record->obj_name ? record->obj_name : "", topoErrorText(th));
    return -1;
}

// ---- the slots ---------------------------------------------------------------------------------------------

int getNetMaskClnt(TopoHandle th, ipAddr_t addr, ipAddr_t word) {
    getNetMaskMessage request(privOf(th), addr, word);
    return fetchInt(th, request);
}

Obj getObjByNameClnt(TopoHandle th, const char* name, int kind) { return clntGetObject(th, name, kind); }

Obj getObjByIDClnt(TopoHandle th, TopoObjectId id, int kind) {
    getObjectByIDMessage request(privOf(th), id, kind);
    return fetchRecord(th, request);
}

TopoInfo getTopoInfoClnt(TopoHandle th) { return reinterpret_cast<TopoInfo>(clntGetObject(th, nullptr, TOPO_TOPINFO)); }

int updateTopoInfoClnt(TopoHandle th, TopoInfo ti) { return updateObjectClnt(th, reinterpret_cast<Obj>(ti)); }

Network getNetByNameClnt(TopoHandle th, const char* name) {
    return reinterpret_cast<Network>(clntGetObject(th, name, TOPO_NETWORK));
}

Network getNetByAddrClnt(TopoHandle th, ipAddr_t addr) {
    getNetByAddrMessage request(privOf(th), addr);
    return reinterpret_cast<Network>(fetchRecord(th, request));
}

Network getNetByIDClnt(TopoHandle th, TopoObjectId id) {
    getNetByIDMessage request(privOf(th), id);
    return reinterpret_cast<Network>(fetchRecord(th, request));
}

int updateNetInfoClnt(TopoHandle th, Network net) { return updateObjectClnt(th, reinterpret_cast<Obj>(net)); }

Segment getSegByNameClnt(TopoHandle th, const char* name) {
    return reinterpret_cast<Segment>(clntGetObject(th, name, TOPO_SEGMENT));
}

Segment getSegByIDClnt(TopoHandle th, TopoObjectId id) {
    getSegByIDMessage request(privOf(th), id);
    return reinterpret_cast<Segment>(fetchRecord(th, request));
}

int updateSegInfoClnt(TopoHandle th, Segment seg) { return updateObjectClnt(th, reinterpret_cast<Obj>(seg)); }

int getNextSegIDClnt(TopoHandle th, Network net) {
    getNextSegIDMessage request(privOf(th), net ? net->net_obj.obj_id : 0);
    return fetchInt(th, request);
}

NodeInfo getNodeByNameClnt(TopoHandle th, const char* name) {
    return reinterpret_cast<NodeInfo>(clntGetObject(th, name, TOPO_NODE));
}

NodeInfo getNodeByIDClnt(TopoHandle th, TopoObjectId id) {
    getNodeByIDMessage request(privOf(th), id, 0);
    return reinterpret_cast<NodeInfo>(fetchRecord(th, request));
}

NodeInfo getNodeByAddrClnt(TopoHandle th, ipAddr_t addr, IfInfo* ifp) {
    getNodeByAddrMessage request(privOf(th), addr);
    return nodeWithInterface(fetchRecord(th, request), ifp, [addr](IfInfo p) { return p->if_obj.obj_addr == addr; });
}

NodeInfo getNodeByLLAClnt(TopoHandle th, const Octet* lla, int len, IfInfo* ifp) {
    getNodeByLLAMessage request(privOf(th), lla, len);
    return nodeWithInterface(fetchRecord(th, request), ifp, [lla, len](IfInfo p) {
        return len >= 0 && static_cast<int>(p->if_physaddr_len) == len &&
               (len == 0 || memcmp(p->if_physaddr, lla, static_cast<size_t>(len)) == 0);
    });
}

NodeInfo getNodeByIfIDClnt(TopoHandle th, TopoObjectId ifid, IfInfo* ifp) {
    getNodeByIDMessage request(privOf(th), ifid, 1);
    return nodeWithInterface(fetchRecord(th, request), ifp, [ifid](IfInfo p) { return p->if_obj.obj_id == ifid; });
}

int updateNodeInfoClnt(TopoHandle th, NodeInfo node) { return updateObjectClnt(th, reinterpret_cast<Obj>(node)); }

Wrapper listNetsClnt(TopoHandle th) { return clntListAll(th, TOPO_NETWORK); }
Wrapper listSegsClnt(TopoHandle th) { return clntListAll(th, TOPO_SEGMENT); }
Wrapper listNodesClnt(TopoHandle th) { return clntListAll(th, TOPO_NODE); }
Wrapper listAllObjsClnt(TopoHandle th, int kind) { return clntListAll(th, kind); }

Wrapper listChangedObjsClnt(TopoHandle th, TimeStamp since, uint32_t selector) {
    listChangedObjsMessage request(privOf(th), static_cast<uint32_t>(since), selector);
    return clntListFetch(th, request);
}

Wrapper listChangedClnt(TopoHandle th, TimeStamp since) {
    listChangedMessage request(privOf(th), static_cast<uint32_t>(since));
    return clntListFetch(th, request);
}

Wrapper listNodesInNetClnt(TopoHandle th, TopoObjectId netid) {
    listNodesInNetMessage request(privOf(th), netid);
    return clntListFetch(th, request);
}

Wrapper listNodesInSegClnt(TopoHandle th, TopoObjectId segid) {
    listNodesInSegMessage request(privOf(th), segid);
    return clntListFetch(th, request);
}

Wrapper listSegsInNetClnt(TopoHandle th, TopoObjectId netid) {
    listSegsInNetMessage request(privOf(th), netid);
    return clntListFetch(th, request);
}

}  // namespace

extern "C" {

struct TopoStoreSwitch clnt_switch = {
    clntCloseStore,       // 0
    getNetMaskClnt,       // 1
    getObjByNameClnt,     // 2
    getObjByIDClnt,       // 3
    getTopoInfoClnt,      // 4
    updateTopoInfoClnt,   // 5
    getNetByNameClnt,     // 6
    getNetByAddrClnt,     // 7
    getNetByIDClnt,       // 8
    updateNetInfoClnt,    // 9
    getSegByNameClnt,     // 10
    getSegByIDClnt,       // 11
    updateSegInfoClnt,    // 12
    getNextSegIDClnt,     // 13
    getNodeByNameClnt,    // 14
    getNodeByIDClnt,      // 15
    getNodeByAddrClnt,    // 16
    getNodeByLLAClnt,     // 17
    getNodeByIfIDClnt,    // 18
    updateNodeInfoClnt,   // 19
    listNetsClnt,         // 20
    listSegsClnt,         // 21
    listNodesClnt,        // 22
    listAllObjsClnt,      // 23
    listChangedObjsClnt,  // 24
    listChangedClnt,      // 25
    listNodesInNetClnt,   // 26
    listNodesInSegClnt,   // 27
    listSegsInNetClnt,    // 28
};

}  // extern "C"
