// The node list: every row of nodeclass as a new node record, each with its
// interfaces read from interfacecls4_view.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sql_internal.h"
#include "topo_format.h"
#include "topo_lists.h"
#include "topo_log.h"

static const char kTag[] = "sql/nl_qdl_node";

namespace {

const SqlCol kNodeColumns[] = {
    textCol("objid", nullptr), textCol("ip_hostname", nullptr), dateCol("ctime", nullptr),
    dateCol("mtime", nullptr), dateCol("stime", nullptr), intCol("ip_status", 0), intCol("flags", 0),
    textCol("snmp_sysdescr", nullptr), textCol("snmp_syslocation", nullptr), textCol("snmp_syscontact", nullptr),
    textCol("snmp_zvqsystemname", nullptr), textCol("snmp_zvqclustrelname", nullptr),
    textCol("snmp_zvqprocname", nullptr), intCol("topm_interface_ct", 0), textCol("snmp_sysobjid", nullptr),
    intCol("ipforwarding", 0), intCol("snmpstate", 0), textCol("snmpaddr", nullptr), intCol("snmptimeout", 0),
    intCol("atcycletime", 0), dateCol("initpoll", nullptr), dateCol("configpoll", nullptr),
    dateCol("atpoll", nullptr), dateCol("topopoll", nullptr), intCol("nodepoll0", 0), intCol("nodepoll1", 0),
    intCol("nodepoll2", 0), intCol("nodepoll3", 0), intCol("nodepoll4", 0), intCol("rootport", 0),
    intCol("xkqtype", 0), intCol("x", 0), intCol("y", 0), textCol("comments", nullptr), textCol("label", nullptr),
    intCol("extra0", 0), intCol("extra1", 0),
};

const SqlCol kIfColumns[] = {
    textCol("objid", nullptr), textCol("snmp_ifdescr", nullptr), dateCol("ctime", nullptr),
    dateCol("mtime", nullptr), dateCol("stime", nullptr), dateCol("segchangetime", nullptr),
    intCol("ip_status", 0), intCol("flags", 0), textCol("ip_address", nullptr), textCol("ip_subnet_mask", nullptr),
    intCol("ifnumber", 0), intCol("snmp_iftype", 0), textCol("snmp_ifphysaddr", nullptr), intCol("position", 0),
    textCol("neighbornode", nullptr), textCol("neighborif", nullptr), intCol("snmpstate", 0),
    intCol("timeout", 0), dateCol("lastpoll", nullptr), dateCol("maskpoll", nullptr), intCol("poll0", 0),
    intCol("poll1", 0), intCol("poll2", 0), intCol("poll3", 0), intCol("poll4", 0), intCol("badpolls", 0),
    intCol("llafrom", 0), intCol("maskfrom", 0), intCol("portclass", 0), intCol("xkqtype", 0), intCol("x", 0),
    intCol("y", 0), textCol("comments", nullptr), textCol("label", nullptr), intCol("extra0", 0),
    intCol("extra1", 0), textCol("objid2", nullptr), textCol("classid", nullptr),
};

constexpr int kNodeCount = sizeof kNodeColumns / sizeof kNodeColumns[0];
constexpr int kIfCount = sizeof kIfColumns / sizeof kIfColumns[0];

// Fills a node from one row; false when its system object identifier does
// not parse (the rest of the row is then passed over).
bool fillNode(NodeInfo node, const SqlRows& rows, int r) {
    Obj o = &node->node_obj;
    for (int c = 0; c < rows.columns(r); ++c) {
        const char* n = rows.name(r, c);
        if (!n) continue;
        const char* t = rows.textValue(r, c);
        int v = rows.intValue(r, c);
        if (!strcmp(n, "objid")) readIdText(t, &o->obj_id);
        else if (!strcmp(n, "ip_hostname")) o->obj_name = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "ctime")) parseDBtime(t, &o->obj_ctime);
        else if (!strcmp(n, "mtime")) parseDBtime(t, &o->obj_mtime);
        else if (!strcmp(n, "stime")) parseDBtime(t, &o->obj_stime);
        else if (!strcmp(n, "ip_status")) o->obj_status = static_cast<TopoStatusType>(v);
        else if (!strcmp(n, "flags")) o->obj_flags = static_cast<uint16_t>(v);
        else if (!strcmp(n, "snmp_sysdescr")) node->node_sysdescr = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "snmp_syslocation")) node->node_syslocation = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "snmp_syscontact")) node->node_syscontact = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "snmp_zvqsystemname")) node->node_zvqsystemname = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "snmp_zvqclustrelname")) node->node_zvqclustrelname = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "snmp_zvqprocname")) node->node_zvqprocname = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "topm_interface_ct")) node->node_ifcnt = static_cast<counter_t>(v);
        else if (!strcmp(n, "snmp_sysobjid")) {
            if (!t) {
                node->node_sysobjid_len = 0;
                node->node_sysobjid[0] = 0;
                continue;
            }
            char buffer[257];
            cutCopy(buffer, t, 256, __LINE__, kTag);
            int count = 0;
            if (!parseOid(buffer, node->node_sysobjid, &count, TOPO_MAX_OID)) return false;
            node->node_sysobjid_len = static_cast<uint32_t>(count);
        } else if (!strcmp(n, "ipforwarding")) node->node_ipforwarding = static_cast<uint32_t>(v);
        else if (!strcmp(n, "snmpstate")) node->node_snmpstate = static_cast<uint32_t>(v);
        else if (!strcmp(n, "snmpaddr")) node->node_snmpaddr = readAddress(t, __LINE__, kTag);
        else if (!strcmp(n, "snmptimeout")) node->node_snmptimeout = v;
        else if (!strcmp(n, "atcycletime")) node->node_atcycletime = v;
        else if (!strcmp(n, "initpoll")) parseDBtime(t, &node->node_initpoll);
        else if (!strcmp(n, "configpoll")) parseDBtime(t, &node->node_configpoll);
        else if (!strcmp(n, "atpoll")) parseDBtime(t, &node->node_atpoll);
        else if (!strcmp(n, "topopoll")) parseDBtime(t, &node->node_topopoll);
        else if (!strncmp(n, "nodepoll", 8) && n[8] >= '0' && n[8] <= '4' && !n[9])
            node->node_polls[n[8] - '0'] = static_cast<uint32_t>(v);
        else if (!strcmp(n, "rootport")) node->node_rootport = static_cast<uint32_t>(v);
        else if (!strcmp(n, "xkqtype")) o->obj_xkqtype = static_cast<uint32_t>(v);
        else if (!strcmp(n, "x")) o->obj_x = v;
        else if (!strcmp(n, "y")) o->obj_y = v;
        else if (!strcmp(n, "comments")) o->obj_comments = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "label")) o->obj_label = readText(t, __LINE__, kTag);
        else if (!strcmp(n, "extra0")) o->obj_extra[0] = static_cast<extra_t>(v);
        else if (!strcmp(n, "extra1")) o->obj_extra[1] = static_cast<extra_t>(v);
    }
    return true;
}

// Replaces an owned text field (a repeated row fills the same interface again).
void setText(char** field, const char* t) {
    char* copy = readText(t, __LINE__, kTag);
    free(*field);
    *field = copy;
}

void fillInterface(IfInfo ifp, const SqlRows& rows, int r, char* objid2, char* classid) {
    Obj o = &ifp->if_obj;
    objid2[0] = classid[0] = '\0';
    for (int c = 0; c < rows.columns(r); ++c) {
        const char* n = rows.name(r, c);
        if (!n) continue;
        const char* t = rows.textValue(r, c);
        int v = rows.intValue(r, c);
        if (!strcmp(n, "objid")) readIdText(t, &o->obj_id);
        else if (!strcmp(n, "snmp_ifdescr")) setText(&o->obj_name, t);
        else if (!strcmp(n, "ctime")) parseDBtime(t, &o->obj_ctime);
        else if (!strcmp(n, "mtime")) parseDBtime(t, &o->obj_mtime);
        else if (!strcmp(n, "stime")) parseDBtime(t, &o->obj_stime);
        else if (!strcmp(n, "segchangetime")) parseDBtime(t, &ifp->if_segchangetime);
        else if (!strcmp(n, "ip_status")) o->obj_status = static_cast<TopoStatusType>(v);
        else if (!strcmp(n, "flags")) o->obj_flags = static_cast<uint16_t>(v);
        else if (!strcmp(n, "ip_address")) o->obj_addr = readAddress(t, __LINE__, kTag);
        else if (!strcmp(n, "ip_subnet_mask")) ifp->if_mask = readAddress(t, __LINE__, kTag);
        else if (!strcmp(n, "ifnumber")) ifp->if_ifnumber = static_cast<uint32_t>(v);
        else if (!strcmp(n, "snmp_iftype")) ifp->if_iftype = static_cast<uint32_t>(v);
        else if (!strcmp(n, "snmp_ifphysaddr")) {
            char buffer[257];
            cutCopy(buffer, t, 256, __LINE__, kTag);
            int len = static_cast<int>(ifp->if_physaddr_len);
            if (parseHexBytes(buffer, ifp->if_physaddr, &len)) ifp->if_physaddr_len = static_cast<uint32_t>(len);
        } else if (!strcmp(n, "position")) ifp->if_position = static_cast<uint32_t>(v);
        else if (!strcmp(n, "neighbornode")) readIdText(t, &ifp->if_neighbornode);
        else if (!strcmp(n, "neighborif")) readIdText(t, &ifp->if_neighborif);
        else if (!strcmp(n, "snmpstate")) ifp->if_snmpstate = static_cast<uint32_t>(v);
        else if (!strcmp(n, "timeout")) ifp->if_timeout = v;
        else if (!strcmp(n, "lastpoll")) parseDBtime(t, &ifp->if_lastpoll);
        else if (!strcmp(n, "maskpoll")) parseDBtime(t, &ifp->if_maskpoll);
        else if (!strncmp(n, "poll", 4) && n[4] >= '0' && n[4] <= '4' && !n[5])
            ifp->if_polls[n[4] - '0'] = static_cast<uint32_t>(v);
        else if (!strcmp(n, "badpolls")) ifp->if_badpolls = static_cast<counter_t>(v);
        else if (!strcmp(n, "llafrom")) ifp->if_llafrom = static_cast<uint32_t>(v);
        else if (!strcmp(n, "maskfrom")) ifp->if_maskfrom = static_cast<uint32_t>(v);
        else if (!strcmp(n, "portclass")) ifp->if_portclass = static_cast<uint32_t>(v);
        else if (!strcmp(n, "xkqtype")) o->obj_xkqtype = static_cast<uint32_t>(v);
        else if (!strcmp(n, "x")) o->obj_x = v;
        else if (!strcmp(n, "y")) o->obj_y = v;
        else if (!strcmp(n, "comments")) setText(&o->obj_comments, t);
        else if (!strcmp(n, "label")) setText(&o->obj_label, t);
        else if (!strcmp(n, "extra0")) o->obj_extra[0] = static_cast<extra_t>(v);
        else if (!strcmp(n, "extra1")) o->obj_extra[1] = static_cast<extra_t>(v);
        else if (!strcmp(n, "objid2")) cutCopy(objid2, t, 16, __LINE__, kTag);
        else if (!strcmp(n, "classid")) cutCopy(classid, t, 16, __LINE__, kTag);
    }
}

// The first 16 characters of a row's objid, for grouping.
void rowObjid(const SqlRows& rows, int r, char* out) {
    out[0] = '\0';
    for (int c = 0; c < rows.columns(r); ++c)
        if (rows.name(r, c) && !strcmp(rows.name(r, c), "objid")) {
            const char* t = rows.textValue(r, c);
            snprintf(out, 17, "%s", t ? t : "");
            return;
        }
}

// Reads the interfaces of one node; false after a framework exception.
bool readInterfaces(TopoHandle th, NodeInfo node) {
    char nodeId[QDL_ID_SIZE];
    char condition[80];
    snprintf(nodeId, sizeof nodeId, "%d", static_cast<int>(node->node_obj.obj_id));
    snprintf(condition, sizeof condition, "containerobjid = '%s' ORDER BY objid", nodeId);
    SqlRows rows;
    if (!sqlRetrieve(th, __LINE__, kTag, "interfacecls4_view", kIfColumns, kIfCount, condition, &rows)) return false;
    dbTracef(__LINE__, kTag, "retrieve %d rows from interfaceclass : objid = %s", rows.count(), nodeId);
    IfInfo current = nullptr;
    IfInfo last = nullptr;
    counter_t made = 0;
    char previous[17] = "";
    for (int r = 0; r < rows.count(); ++r) {
        char id[17];
        rowObjid(rows, r, id);
        if (!current || strcmp(id, previous) != 0) {
            current = static_cast<IfInfo>(calloc(1, sizeof(struct ifInfo_struct)));
            if (!current) topmOutOfMemory(th);
            current->if_obj.obj_ttype = TOPO_IF;
            readIdText(id, &current->if_obj.obj_id);
            current->if_nodeid = node->node_obj.obj_id;
            current->if_node = node;
            if (!last) {
                node->node_ifs = current;
            } else {
                last->if_next = current;
                current->if_prev = last;
            }
            last = current;
            ++made;
            snprintf(previous, sizeof previous, "%s", id);
        }
        char objid2[17], classid[17];
        fillInterface(current, rows, r, objid2, classid);
        if (classid[0] && !strcmp(classid, qdl_networkClassID)) readIdText(objid2, &current->if_netid);
        if (classid[0] && !strcmp(classid, qdl_segmentClassID)) readIdText(objid2, &current->if_segid);
    }
    rows.release();
    if (node->node_ifcnt != made) node->node_ifcnt = made;
    return true;
}

void freeNodeList(Wrapper list) { wrapperListFreeAll(list); }

}  // namespace

extern "C" Wrapper listNodesSQL(TopoHandle th) {
    beginLevel(kTag, __LINE__);
    Wrapper list = wrapperListNew();
    if (!list) {
        failLevel(th, kTag, __LINE__);
        topoSetError(th, TOPO_E_SQL, 0);
        return nullptr;
    }
    SqlRows rows;
    if (!sqlRetrieve(th, __LINE__, kTag, "nodeclass", kNodeColumns, kNodeCount, nullptr, &rows)) {
        wrapperListFree(list);
        failLevel(th, kTag, __LINE__);
        topoSetError(th, TOPO_E_SQL, static_cast<int>(qdlLastRetcode));
        return nullptr;
    }
    bool failed = false;
    for (int r = 0; r < rows.count(); ++r) {
        NodeInfo node = static_cast<NodeInfo>(calloc(1, sizeof(struct nodeinfo_struct)));
        if (!node) topmOutOfMemory(th);
        node->node_obj.obj_ttype = TOPO_NODE;
        if (!fillNode(node, rows, r)) {
            dblogPrint(th, DBLOG_ERROR, "Couldn't parse registration ID.\n");
            writeDbLog(__LINE__, kTag, "Couldn't parse registration ID.");
            failed = true;
        }
        if (!wrapperListAdd(list, node, nullptr)) {
            freeNode(node);
            failed = true;
            break;
        }
    }
    rows.release();
    if (failed) {
        failLevel(th, kTag, __LINE__);
        freeNodeList(list);
        topoSetError(th, TOPO_E_SQL, 0);
        return nullptr;
    }
    for (Wrapper w = list->next; w != list; w = w->next) {
        NodeInfo node = static_cast<NodeInfo>(w->first);
        // The node row's count is replaced by the interfaces actually found.
        if (!readInterfaces(th, node)) {
            failLevel(th, kTag, __LINE__);
            freeNodeList(list);
            topoSetError(th, TOPO_E_SQL, static_cast<int>(qdlLastRetcode));
            return nullptr;
        }
    }
    if (!endLevel(th, kTag, __LINE__)) {
        freeNodeList(list);
        topoSetError(th, TOPO_E_SQL, 0);
        return nullptr;
    }
    if (list->next == list) {
        wrapperListFree(list);
        return nullptr;
    }
    return list;
}
