// Node events: the node, its router and layer-2 roles, its SNMP system data,
// and the events of its interfaces.
#include <cstdlib>
#include <cstring>
#include <string>

#include "send_common.h"
#include "topo_format.h"
#include "topo_log.h"
#include "topo_print.h"

using namespace topmev;

namespace {

// Node flags that decide how a down gateway is reported.
constexpr flag_t kGatewayDownReported = 0x20000;
constexpr flag_t kGatewayDownAsRouter = 0x40000;

bool routerEvents = false;

char nodeText[kTextSize], nodePrefix[kPrefixSize], nodeData[kDataSize];

const char* str(const char* s) { return s ? s : ""; }
const char* name(NodeInfo n) { return str(n->node_obj.obj_name); }
bool isGateway(NodeInfo n) { return n->node_obj.obj_flags & TOPO_GATEWAY; }

int plain(TopoHandle th, NodeInfo n, qzwevent_t id, int number, const char* fallback) {
    fmt(nodeText, sizeof nodeText, "%s", catalogueText(number, fallback));
    return sendNodeEventData(th, n, id, nodePrefix);
}

int router(TopoHandle th, NodeInfo n, qzwevent_t id, int number, const char* fallback) {
    fmt(nodeText, sizeof nodeText, "%s", catalogueText(number, fallback));
    return sendRouterEventData(th, n, id, nodePrefix);
}

// The prefix followed by one more word.
int withWord(TopoHandle th, NodeInfo n, qzwevent_t id, const char* word) {
    fmt(nodeData, sizeof nodeData, "%s %s", nodePrefix, word);
    return sendNodeEventData(th, n, id, nodeData);
}

int added(TopoHandle th, NodeInfo n) { return plain(th, n, TOPM_EV_NODE_ADDED, 18, "Node Added."); }
int deleted(TopoHandle th, NodeInfo n) { return plain(th, n, TOPM_EV_NODE_DELETED, 17, "Node Deleted."); }

int interfaces(TopoHandle th, NodeInfo n) {
    for (IfInfo p = n->node_ifs; p; p = p->if_next)
        if (sendIfEvents(th, p) < 0) return -1;
    return 0;
}

int sysName(TopoHandle th, NodeInfo n) {
    fmt(nodeText, sizeof nodeText, "%s", catalogueText(27, "System Name Changed"));
    return withWord(th, n, TOPM_EV_NODE_NAME, name(n));
}

int down(TopoHandle th, NodeInfo n, qzwevent_t id, int what, const char* whatText, bool list) {
    fmt(nodeText, sizeof nodeText, catalogueText(74, "%s Down."), catalogueText(what, whatText));
    return list ? sendRouterEventData(th, n, id, nodePrefix) : sendNodeEventData(th, n, id, nodePrefix);
}

int status(TopoHandle th, NodeInfo n) {
    bool asRouter = routerEvents && isGateway(n);
    flag_t f = n->node_obj.obj_flags;
    switch (n->node_obj.obj_status) {
        case TOPO_STATUS_UNKNOWN: return plain(th, n, TOPM_EV_NODE_MANAGED, 22, "Node managed.");
        case TOPO_STATUS_UP:
            return asRouter ? router(th, n, TOPM_EV_ROUTER_UP, 71, "Router Up.")
                            : plain(th, n, TOPM_EV_NODE_UP, 19, "Node Up.");
        case TOPO_STATUS_MARGINAL:
            return asRouter ? router(th, n, TOPM_EV_ROUTER_MARGINAL, 75, "Router marginal.")
                            : plain(th, n, TOPM_EV_NODE_MARGINAL, 21, "Node marginal.");
        case TOPO_STATUS_DOWN:
            if (!isGateway(n) || !(f & kGatewayDownReported)) return down(th, n, TOPM_EV_NODE_DOWN, 72, "Node", false);
            if (f & kGatewayDownAsRouter) return down(th, n, TOPM_EV_ROUTER_DOWN, 73, "Router", true);
            return 0;
        case TOPO_STATUS_UNMANAGED: return plain(th, n, TOPM_EV_NODE_UNMANAGED, 23, "Node unmanaged.");
        case TOPO_STATUS_UNREACHABLE:
            fmt(nodeText, sizeof nodeText, catalogueText(76, "Router %s Unreachable."), name(n));
            return sendRouterEventData(th, n, TOPM_EV_ROUTER_UNREACHABLE, nodePrefix);
        default:
            fprintf(stderr,
                    "Received request to send Node Status event with an unknown or invalid status value (%d)\n",
                    static_cast<int>(n->node_obj.obj_status));
            return -1;
    }
}

int quoted(TopoHandle th, NodeInfo n, qzwevent_t id, int number, const char* fallback, const char* value) {
    fmt(nodeText, sizeof nodeText, catalogueText(number, fallback), str(value));
    return withWord(th, n, id, str(value));
}

int sysDescr(TopoHandle th, NodeInfo n) {
    return quoted(th, n, TOPM_EV_SYSDESCR, 26, "System Description Changed to \"%s\"", n->node_sysdescr);
}
int sysLocation(TopoHandle th, NodeInfo n) {
    return quoted(th, n, TOPM_EV_SYSLOCATION, 29, "System Location Changed to \"%s\"", n->node_syslocation);
}
int sysContact(TopoHandle th, NodeInfo n) {
    return quoted(th, n, TOPM_EV_SYSCONTACT, 28, "System Contact Changed to \"%s\"", n->node_syscontact);
}

int sysObjectId(TopoHandle th, NodeInfo n) {
    int len = static_cast<int>(n->node_sysobjid_len > TOPO_MAX_OID ? TOPO_MAX_OID : n->node_sysobjid_len);
    std::string oid = formatOid(n->node_sysobjid, len);
    fmt(nodeText, sizeof nodeText, catalogueText(25, "Object Identifier Changed to %s"), oid.c_str());
    return withWord(th, n, TOPM_EV_NODE_OID, oid.c_str());
}

int forwarding(TopoHandle th, NodeInfo n) {
    uint32_t f = n->node_ipforwarding;
    const char* text = f == 1   ? catalogueText(30, "Forwarding Status Changed -- Now a Gateway")
                       : f == 2 ? catalogueText(31, "Forwarding Status Changed -- Now a Host")
                                : catalogueText(32, "Forwarding Status Changed -- Now Unknown");
    fmt(nodeText, sizeof nodeText, "%s", text);
    fmt(nodeData, sizeof nodeData, "%s %d", nodePrefix, static_cast<int>(f));
    return sendNodeEventData(th, n, TOPM_EV_FORWARDING, nodeData);
}

int flags(TopoHandle th, NodeInfo n) {
    Obj o = &n->node_obj;
    fmt(nodeText, sizeof nodeText, catalogueText(24, "Node flags changed to %s"), nodeFlagWords(n));
    fmt(nodeData, sizeof nodeData, "%s %d %d", nodePrefix, static_cast<int>(o->obj_flags),
        static_cast<int>(o->obj_oflags));
    int r = sendNodeEventData(th, n, TOPM_EV_NODE_FLAGS, nodeData);
    if (r >= 0) o->obj_oflags = o->obj_flags;
    return r;
}

int snmpAddress(TopoHandle th, NodeInfo n) {
    Dotted addr(n->node_snmpaddr);
    fmt(nodeText, sizeof nodeText, "SNMP Address Changed to \"%s\"", addr.text);
    fmt(nodeData, sizeof nodeData, "%s %d", nodePrefix, static_cast<int>(n->node_snmpaddr));
    return sendNodeEventData(th, n, TOPM_EV_SNMPADDR, nodeData);
}

int mpls(TopoHandle th, NodeInfo n) {
    bool on = n->node_flags2 & TOPO_F2_MPLS;
    fmt(nodeText, sizeof nodeText, "%s", on ? "MPLS support enabled" : "MPLS support disabled");
    return sendNodeEventData(th, n, on ? TOPM_EV_MPLS_ON : TOPM_EV_MPLS_OFF, nodePrefix);
}

int layer2(TopoHandle th, NodeInfo n) {
    if (n->node_obj.obj_status == TOPO_STATUS_UNMANAGED || isGateway(n)) return 0;
    switch (n->node_l2status) {
        case TOPO_STATUS_UNSET:
        case TOPO_STATUS_UP: return plain(th, n, TOPM_EV_L2_UP, 78, "Layer 2 Device Up.");
        case TOPO_STATUS_MARGINAL: return plain(th, n, TOPM_EV_L2_MARGINAL, 80, "Layer 2 Device Marginal.");
        case TOPO_STATUS_DOWN: return plain(th, n, TOPM_EV_L2_DOWN, 79, "Layer 2 Device Down.");
        default:
            fprintf(stderr,
                    "Received request to send Node Layer 2 Status event with an unknown or invalid layer 2 status "
                    "value (%d)\n",
                    static_cast<int>(n->node_l2status));
            return -1;
    }
}

int zvqSystem(TopoHandle th, NodeInfo n) {
    return quoted(th, n, TOPM_EV_ZVQ_SYSNAME, 0, "ZVQ System Name Changed to \"%s\"", n->node_zvqsystemname);
}
int zvqClustrel(TopoHandle th, NodeInfo n) {
    return quoted(th, n, TOPM_EV_ZVQ_CLUSTREL, 0, "ZVQ Clustrel Name Changed to \"%s\"", n->node_zvqclustrelname);
}
int zvqProc(TopoHandle th, NodeInfo n) {
    return quoted(th, n, TOPM_EV_ZVQ_PROCNAME, 0, "ZVQ Proc Name Changed to \"%s\"", n->node_zvqprocname);
}

const EventEntry<NodeInfo> nodeTable[] = {
    {TOPO_CHG_NEW, added, false},
    {TOPO_CHG_NODE_IFLIST, interfaces, false},
    {TOPO_CHG_DELETED, deleted, true},
    {TOPO_CHG_NAME, sysName, false},
    {TOPO_CHG_STATUS, status, false},
    {TOPO_CHG_NODE_SYSDESCR, sysDescr, false},
    {TOPO_CHG_NODE_SYSLOCATION, sysLocation, false},
    {TOPO_CHG_NODE_SYSCONTACT, sysContact, false},
    {TOPO_CHG_NODE_SYSOBJID, sysObjectId, false},
    {TOPO_CHG_NODE_IPFORWARDING, forwarding, false},
    {TOPO_CHG_FLAGS, flags, false},
    {TOPO_CHG_NODE_SNMPADDR, snmpAddress, false},
    {TOPO_CHG_NODE_MPLS, mpls, false},
    {TOPO_CHG_NODE_L2STATUS, layer2, false},
};

const EventEntry<NodeInfo> nodeTable2[] = {
    {TOPO_CHG2_ZVQSYSTEMNAME, zvqSystem, false},
    {TOPO_CHG2_ZVQCLUSTRELNAME, zvqClustrel, false},
    {TOPO_CHG2_ZVQPROCNAME, zvqProc, false},
};

int sendNode(TopoHandle th, NodeInfo n, qzwevent_t id, const char* data, char* list) {
    int r;
    if (id == TOPM_EV_L2_UP || id == TOPM_EV_L2_DOWN || id == TOPM_EV_L2_MARGINAL) {
        // The network of the first interface tells where the device sits.
        Network net = n->node_ifs ? n->node_ifs->if_net : nullptr;
        std::string a = " ", b = " ";
        if (net) {
            a = Dotted(net->net_obj.obj_addr).text;
            b = Dotted(net->net_mask).text;
        }
        r = send_event_ex_ex(th->ei, id, n->node_obj.obj_name, nodeText, data, th->dbname, n->node_obj.obj_name, "",
                             nullptr, a.c_str(), b.c_str());
    } else {
        r = send_event_ex(th->ei, id, n->node_obj.obj_name, nodeText, data, th->dbname, n->node_obj.obj_name, "",
                          list);
    }
    if (r < 0) dblogPrint(th, DBLOG_DEBUG, "sendNodeEventData(%s) failed: %s\n", name(n), nodeText);
    free(list);
    return r;
}

}  // namespace

void enableRouterEvents(void) { routerEvents = true; }

char* formatNodeAddressList(NodeInfo node) {
    std::string s = "[";
    for (IfInfo p = node ? node->node_ifs : nullptr; p; p = p->if_next) {
        if (p != node->node_ifs) s += ",";
        s += "'";
        s += Dotted(p->if_obj.obj_addr).text;
        s += "'";
    }
    s += "]";
    return strdup(s.c_str());
}

int sendNodeEventData(TopoHandle th, NodeInfo node, qzwevent_t id, const char* data) {
    bool withList = id == TOPM_EV_NODE_UP || id == TOPM_EV_NODE_DOWN || id == TOPM_EV_NODE_MARGINAL;
    return sendNode(th, node, id, data, withList ? formatNodeAddressList(node) : nullptr);
}

int sendRouterEventData(TopoHandle th, NodeInfo node, qzwevent_t id, const char* data) {
    return sendNode(th, node, id, data, formatNodeAddressList(node));
}

int sendNodeEvents(TopoHandle th, NodeInfo node) {
    if (!node) return 0;
    Obj o = &node->node_obj;
    if (!eventsWanted(th, o)) return 0;
    fmt(nodePrefix, sizeof nodePrefix, "%u %d", sendTime(), static_cast<int>(o->obj_id));
    if (o->obj_flags & TOPO_REMOVED) {
        if (!(o->obj_oflags & TOPO_REMOVED)) {
            if (deleted(th, node) < 0) return -1;
            o->obj_oflags = o->obj_flags;
        }
        return 0;
    }
    if (walkEvents(th, node, o->obj_mflags, nodeTable) < 0) return -1;
    return walkEvents(th, node, o->obj_mflags2, nodeTable2);
}
