// Node update, the interface rows of a node update, and the whole node's
// insert and delete.
#include <cstdio>
#include <cstring>

#include "sql_internal.h"
#include "topo_format.h"
#include "topo_log.h"

static const char kTag[] = "sql/nl_qdl_node";

extern "C" {
extern char qdl_node_objid[17];
extern char qdl_node_ip_hostname[251];
extern char qdl_node_ctime[QDL_DATE_SIZE], qdl_node_mtime[QDL_DATE_SIZE], qdl_node_stime[QDL_DATE_SIZE];
extern int qdl_node_ip_status, qdl_node_flags;
extern char qdl_node_snmp_sysdescr[251], qdl_node_snmp_syslocation[251], qdl_node_snmp_syscontact[251];
extern char qdl_node_snmp_zvqsystemname[251], qdl_node_snmp_zvqclustrelname[251], qdl_node_snmp_zvqprocname[251];
extern int qdl_node_topm_interface_ct;
extern char qdl_node_snmp_sysobjid[251];
extern int qdl_node_ipforwarding, qdl_node_snmpstate;
extern char qdl_node_snmpaddr[17];
extern int qdl_node_snmptimeout, qdl_node_atcycletime;
extern char qdl_node_initpoll[QDL_DATE_SIZE], qdl_node_configpoll[QDL_DATE_SIZE], qdl_node_atpoll[QDL_DATE_SIZE],
    qdl_node_topopoll[QDL_DATE_SIZE];
extern int qdl_node_nodepoll0, qdl_node_nodepoll1, qdl_node_nodepoll2, qdl_node_nodepoll3, qdl_node_nodepoll4;
extern int qdl_node_rootport, qdl_node_xkqtype, qdl_node_x, qdl_node_y;
extern char qdl_node_comments[251], qdl_node_label[65];
extern int qdl_node_extra0, qdl_node_extra1;

extern char qdl_if_objid[17], qdl_if_snmp_ifdescr[251], qdl_if_ifalias[60];
extern char qdl_if_ctime[QDL_DATE_SIZE], qdl_if_mtime[QDL_DATE_SIZE], qdl_if_stime[QDL_DATE_SIZE],
    qdl_if_segchangetime[QDL_DATE_SIZE];
extern int qdl_if_ip_status, qdl_if_boolFields, qdl_if_flags;
extern char qdl_if_ip_address[17], qdl_if_ip_subnet_mask[17];
extern int qdl_if_ifnumber, qdl_if_snmp_iftype;
extern char qdl_if_snmp_ifphysaddr[37];
extern int qdl_if_position;
extern char qdl_if_neighbornode[17], qdl_if_neighborif[17];
extern int qdl_if_snmpstate, qdl_if_timeout;
extern char qdl_if_lastpoll[QDL_DATE_SIZE], qdl_if_maskpoll[QDL_DATE_SIZE];
extern int qdl_if_poll0, qdl_if_poll1, qdl_if_poll2, qdl_if_poll3, qdl_if_poll4;
extern int qdl_if_badpolls, qdl_if_llafrom, qdl_if_maskfrom, qdl_if_portclass, qdl_if_xkqtype, qdl_if_x, qdl_if_y;
extern char qdl_if_comments[251], qdl_if_label[65];
extern int qdl_if_extra0, qdl_if_extra1;
extern char QDL_nodeClassID[QDL_ID_SIZE], QDL_ifClassID[QDL_ID_SIZE];
}

#define CUT(dest, src) cutCopy(dest, src, sizeof(dest) - 1, __LINE__, kTag)

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

static bool nonEmpty(const char* s) { return s && s[0]; }

// ---- node insert and delete -----------------------------------------------------------

bool insertIfRowSet(TopoHandle th, const char* nodeId, IfInfo ifp) {
    const int id = static_cast<int>(ifp->if_obj.obj_id);
    char seg[QDL_ID_SIZE], net[QDL_ID_SIZE];
    snprintf(seg, sizeof seg, "%d", static_cast<int>(ifp->if_segid));
    snprintf(net, sizeof net, "%d", static_cast<int>(ifp->if_netid));
    SqlCol cols[38];
    int n = 0;
    cols[n++] = textCol("objid", qdl_if_objid);
    if (qdl_if_snmp_ifdescr[0]) cols[n++] = textCol("snmp_ifdescr", qdl_if_snmp_ifdescr);
    if (qdl_if_ifalias[0]) cols[n++] = textCol("ifAlias", qdl_if_ifalias);
    cols[n++] = dateCol("ctime", qdl_if_ctime);
    cols[n++] = dateCol("mtime", qdl_if_mtime);
    cols[n++] = dateCol("stime", qdl_if_stime);
    cols[n++] = dateCol("segchangetime", qdl_if_segchangetime);
    cols[n++] = intCol("ip_status", qdl_if_ip_status);
    cols[n++] = intCol("if_boolFields", qdl_if_boolFields);
    cols[n++] = intCol("flags", qdl_if_flags);
    cols[n++] = textCol("ip_address", qdl_if_ip_address);
    cols[n++] = textCol("ip_subnet_mask", qdl_if_ip_subnet_mask);
    cols[n++] = intCol("ifnumber", qdl_if_ifnumber);
    cols[n++] = intCol("snmp_iftype", qdl_if_snmp_iftype);
    cols[n++] = textCol("snmp_ifphysaddr", qdl_if_snmp_ifphysaddr);
    cols[n++] = intCol("position", qdl_if_position);
    cols[n++] = textCol("neighbornode", qdl_if_neighbornode);
    cols[n++] = textCol("neighborif", qdl_if_neighborif);
    cols[n++] = intCol("snmpstate", qdl_if_snmpstate);
    cols[n++] = intCol("timeout", qdl_if_timeout);
    cols[n++] = dateCol("lastpoll", qdl_if_lastpoll);
    cols[n++] = dateCol("maskpoll", qdl_if_maskpoll);
    cols[n++] = intCol("poll0", qdl_if_poll0);
    cols[n++] = intCol("poll1", qdl_if_poll1);
    cols[n++] = intCol("poll2", qdl_if_poll2);
    cols[n++] = intCol("poll3", qdl_if_poll3);
    cols[n++] = intCol("poll4", qdl_if_poll4);
    cols[n++] = intCol("badpolls", qdl_if_badpolls);
    cols[n++] = intCol("llafrom", qdl_if_llafrom);
    cols[n++] = intCol("maskfrom", qdl_if_maskfrom);
    cols[n++] = intCol("portclass", qdl_if_portclass);
    cols[n++] = intCol("xkqtype", qdl_if_xkqtype);
    cols[n++] = intCol("x", qdl_if_x);
    cols[n++] = intCol("y", qdl_if_y);
    if (qdl_if_comments[0]) cols[n++] = textCol("comments", qdl_if_comments);
    if (qdl_if_label[0]) cols[n++] = textCol("label", qdl_if_label);
    cols[n++] = intCol("extra0", qdl_if_extra0);
    cols[n++] = intCol("extra1", qdl_if_extra1);

    bool ok;
    dbTracef(__LINE__, kTag, "INSERT INTO interfaceclass : objid = %d", id);
    ok = sqlInsert(th, __LINE__, kTag, "interfaceclass", cols, n);
    if (ok) {
        dbTracef(__LINE__, kTag, "INSERT INTO objecttable : objid = %d", id);
        SqlCol reg[] = {textCol("objid", qdl_if_objid), textCol("classid", QDL_ifClassID)};
        ok = sqlInsert(th, __LINE__, kTag, "objecttable", reg, 2);
    }
    // A segment or network id 0 means the interface has none (unnumbered or
    // not yet placed): it gets no coupling row for it, and reads back as 0.
    const char* partners[2] = {seg, net};
    for (int p = 0; ok && p < 2; ++p) {
        if ((p == 0 ? ifp->if_segid : ifp->if_netid) == 0) continue;
        dbTracef(__LINE__, kTag, "INSERT INTO coupledwith : objid1 = %d objid2 = %d", id,
                 static_cast<int>(p == 0 ? ifp->if_segid : ifp->if_netid));
        SqlCol there[] = {textCol("objid1", qdl_if_objid), textCol("objid2", partners[p])};
        ok = sqlInsert(th, __LINE__, kTag, "coupledwith", there, 2);
        if (!ok) break;
        dbTracef(__LINE__, kTag, "INSERT INTO coupledwith : objid2 = %d objid1 = %d", id,
                 static_cast<int>(p == 0 ? ifp->if_segid : ifp->if_netid));
        SqlCol back[] = {textCol("objid1", partners[p]), textCol("objid2", qdl_if_objid)};
        ok = sqlInsert(th, __LINE__, kTag, "coupledwith", back, 2);
    }
    if (ok) {
        dbTracef(__LINE__, kTag, "INSERT INTO memberof : containedobjid = %d", id);
        SqlCol mem[] = {textCol("containedobjid", qdl_if_objid), textCol("containerobjid", nodeId)};
        ok = sqlInsert(th, __LINE__, kTag, "memberof", mem, 2);
    }
    if (!ok) failLevel(th, kTag, __LINE__);
    return ok;
}

extern "C" int insertNodeSQLRows(TopoHandle th, NodeInfo node) {
    const int id = static_cast<int>(node->node_obj.obj_id);
    beginLevel(kTag, __LINE__);
    stageNodeColumns(node);
    SqlCol cols[37];
    int n = 0;
    cols[n++] = textCol("objid", qdl_node_objid);
    cols[n++] = textCol("ip_hostname", qdl_node_ip_hostname);
    cols[n++] = dateCol("ctime", qdl_node_ctime);
    cols[n++] = dateCol("mtime", qdl_node_mtime);
    cols[n++] = dateCol("stime", qdl_node_stime);
    cols[n++] = intCol("ip_status", qdl_node_ip_status);
    cols[n++] = intCol("flags", qdl_node_flags);
    if (qdl_node_snmp_sysdescr[0]) cols[n++] = textCol("snmp_sysdescr", qdl_node_snmp_sysdescr);
    if (qdl_node_snmp_syslocation[0]) cols[n++] = textCol("snmp_syslocation", qdl_node_snmp_syslocation);
    if (qdl_node_snmp_syscontact[0]) cols[n++] = textCol("snmp_syscontact", qdl_node_snmp_syscontact);
    if (qdl_node_snmp_zvqsystemname[0]) cols[n++] = textCol("snmp_zvqsystemname", qdl_node_snmp_zvqsystemname);
    if (qdl_node_snmp_zvqclustrelname[0])
        cols[n++] = textCol("snmp_zvqclustrelname", qdl_node_snmp_zvqclustrelname);
    if (qdl_node_snmp_zvqprocname[0]) cols[n++] = textCol("snmp_zvqprocname", qdl_node_snmp_zvqprocname);
    cols[n++] = intCol("topm_interface_ct", qdl_node_topm_interface_ct);
    if (qdl_node_snmp_sysobjid[0]) cols[n++] = textCol("snmp_sysobjid", qdl_node_snmp_sysobjid);
    cols[n++] = intCol("ipforwarding", qdl_node_ipforwarding);
    cols[n++] = intCol("snmpstate", qdl_node_snmpstate);
    cols[n++] = textCol("snmpaddr", qdl_node_snmpaddr);
    cols[n++] = intCol("snmptimeout", qdl_node_snmptimeout);
    cols[n++] = intCol("atcycletime", qdl_node_atcycletime);
    cols[n++] = dateCol("initpoll", qdl_node_initpoll);
    cols[n++] = dateCol("configpoll", qdl_node_configpoll);
    cols[n++] = dateCol("atpoll", qdl_node_atpoll);
    cols[n++] = dateCol("topopoll", qdl_node_topopoll);
    cols[n++] = intCol("nodepoll0", qdl_node_nodepoll0);
    cols[n++] = intCol("nodepoll1", qdl_node_nodepoll1);
    cols[n++] = intCol("nodepoll2", qdl_node_nodepoll2);
    cols[n++] = intCol("nodepoll3", qdl_node_nodepoll3);
    cols[n++] = intCol("nodepoll4", qdl_node_nodepoll4);
    cols[n++] = intCol("rootport", qdl_node_rootport);
    cols[n++] = intCol("xkqtype", qdl_node_xkqtype);
    cols[n++] = intCol("x", qdl_node_x);
    cols[n++] = intCol("y", qdl_node_y);
    if (qdl_node_comments[0]) cols[n++] = textCol("comments", qdl_node_comments);
    if (qdl_node_label[0]) cols[n++] = textCol("label", qdl_node_label);
    cols[n++] = intCol("extra0", qdl_node_extra0);
    cols[n++] = intCol("extra1", qdl_node_extra1);

    dbTracef(__LINE__, kTag, "INSERT INTO nodeclass : objid = %d", id);
    if (!sqlInsert(th, __LINE__, kTag, "nodeclass", cols, n)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    dbTracef(__LINE__, kTag, "INSERT INTO objecttable : objid = %d", id);
    SqlCol reg[] = {textCol("objid", qdl_node_objid), textCol("classid", QDL_nodeClassID)};
    if (!sqlInsert(th, __LINE__, kTag, "objecttable", reg, 2)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    char nodeId[QDL_ID_SIZE];
    snprintf(nodeId, sizeof nodeId, "%s", qdl_node_objid);
    for (IfInfo ifp = node->node_ifs; ifp; ifp = ifp->if_next) {
        stageIfColumns(ifp);
        if (!insertIfRowSet(th, nodeId, ifp)) return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}

extern "C" int deleteNodeSQLRows(TopoHandle th, NodeInfo node) {
    const int id = static_cast<int>(node->node_obj.obj_id);
    char condition[64];
    beginLevel(kTag, __LINE__);
    snprintf(condition, sizeof condition, "objid = '%d'", id);
    dbTracef(__LINE__, kTag, "DELETE FROM nodeclass : objid = %d", id);
    bool ok = sqlDelete(th, __LINE__, kTag, "nodeclass", condition);
    if (ok) {
        dbTracef(__LINE__, kTag, "DELETE FROM objecttable : objid = %d", id);
        ok = sqlDelete(th, __LINE__, kTag, "objecttable", condition);
    }
    for (IfInfo ifp = node->node_ifs; ok && ifp; ifp = ifp->if_next) {
        const int i = static_cast<int>(ifp->if_obj.obj_id);
        char byId[64], side1[64], side2[64], member[64];
        snprintf(byId, sizeof byId, "objid = '%d'", i);
        snprintf(side1, sizeof side1, "objid1 = '%d'", i);
        snprintf(side2, sizeof side2, "objid2 = '%d'", i);
        snprintf(member, sizeof member, "containedobjid = '%d'", i);
        dbTracef(__LINE__, kTag, "DELETE FROM interfaceclass : objid = %d", i);
        ok = sqlDelete(th, __LINE__, kTag, "interfaceclass", byId);
        if (ok) {
            dbTracef(__LINE__, kTag, "DELETE FROM objecttable : objid = %d", i);
            ok = sqlDelete(th, __LINE__, kTag, "objecttable", byId);
        }
        if (ok) {
            dbTracef(__LINE__, kTag, "DELETE FROM coupledwith : objid1 = %d", i);
            ok = sqlDelete(th, __LINE__, kTag, "coupledwith", side1);
        }
        if (ok) {
            dbTracef(__LINE__, kTag, "DELETE FROM coupledwith : objid2 = %d", i);
            ok = sqlDelete(th, __LINE__, kTag, "coupledwith", side2);
        }
        if (ok) {
            dbTracef(__LINE__, kTag, "DELETE FROM memberof : containedobjid = %d", i);
            ok = sqlDelete(th, __LINE__, kTag, "memberof", member);
        }
    }
    if (!ok) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}

// ---- interface rows of a node update ---------------------------------------------------------

// Reads the node's interface count and writes it back changed by delta.
// IF_STEP_NODE_MISSING ends the level with a commit (as the node update
// expects); IF_STEP_FAILED has rolled back.
static IfStepResult countInterfaces(TopoHandle th, NodeInfo node, int delta, const char* nodeCondition) {
    dbTracef(__LINE__, kTag, "UPDATE topm_interface_ct in nodeclass : objid = %d",
             static_cast<int>(node->node_obj.obj_id));
    SqlRows rows;
    SqlCol want[] = {intCol("topm_interface_ct", 0)};
    if (!sqlRetrieve(th, __LINE__, kTag, "nodeclass", want, 1, nodeCondition, &rows)) {
        failLevel(th, kTag, __LINE__);
        return IF_STEP_FAILED;
    }
    if (rows.count() == 0) {
        return IF_STEP_NODE_MISSING;
    }
    int count = 0;
    for (int r = 0; r < rows.count(); ++r)
        for (int c = 0; c < rows.columns(r); ++c)
            if (rows.name(r, c) && !strcmp(rows.name(r, c), "topm_interface_ct")) count = rows.intValue(r, c);
    rows.release();
    SqlCol set[] = {intCol("topm_interface_ct", count + delta)};
    if (!sqlUpdate(th, __LINE__, kTag, "nodeclass", set, 1, nodeCondition)) {
        failLevel(th, kTag, __LINE__);
        return IF_STEP_FAILED;
    }
    return IF_STEP_DONE;
}

static IfStepResult repointFailed(TopoHandle th, const char* what) {
    char text[64];
    snprintf(text, sizeof text, "Couldn't update %s\n", what);
    dblogPrint(th, DBLOG_ERROR, "%s", text);
    snprintf(text, sizeof text, "Couldn't update %s.", what);
    writeDbLog(__LINE__, kTag, text);
    writeDbTrace(__LINE__, kTag, "ROLLBACK WORK");
    failLevel(th, kTag, __LINE__);
    return IF_STEP_FAILED;
}

IfStepResult updateIfSQLRows(TopoHandle th, NodeInfo node, IfInfo ifp) {
    const Obj o = &ifp->if_obj;
    const flag_t m = o->obj_mflags;
    const int id = static_cast<int>(o->obj_id);
    char nodeId[QDL_ID_SIZE], nodeCondition[64], ifCondition[64];
    snprintf(nodeId, sizeof nodeId, "%d", static_cast<int>(node->node_obj.obj_id));
    snprintf(nodeCondition, sizeof nodeCondition, "objid = '%s'", nodeId);
    snprintf(qdl_if_objid, sizeof qdl_if_objid, "%d", id);
    snprintf(ifCondition, sizeof ifCondition, "objid = '%s'", qdl_if_objid);

    if (m & TOPO_CHG_NEW) {
        IfStepResult r = countInterfaces(th, node, +1, nodeCondition);
        if (r != IF_STEP_DONE) return r;
        stageIfColumns(ifp);
        return insertIfRowSet(th, nodeId, ifp) ? IF_STEP_DONE : IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_DELETED) {
        IfStepResult r = countInterfaces(th, node, -1, nodeCondition);
        if (r != IF_STEP_DONE) return r;
        char side[96], member[64];
        snprintf(side, sizeof side, "objid1 = '%s' OR objid2 = '%s'", qdl_if_objid, qdl_if_objid);
        snprintf(member, sizeof member, "containedobjid = '%s'", qdl_if_objid);
        dbTracef(__LINE__, kTag, "DELETE FROM interfaceclass : objid = %d", id);
        bool ok = sqlDelete(th, __LINE__, kTag, "interfaceclass", ifCondition);
        if (ok) {
            dbTracef(__LINE__, kTag, "DELETE FROM objecttable : objid = %d", id);
            ok = sqlDelete(th, __LINE__, kTag, "objecttable", ifCondition);
        }
        if (ok) {
            dbTracef(__LINE__, kTag, "DELETE FROM coupledwith : objid = %d", id);
            ok = sqlDelete(th, __LINE__, kTag, "coupledwith", side);
        }
        if (ok) {
            dbTracef(__LINE__, kTag, "DELETE FROM memberof : containedobjid = %d", id);
            ok = sqlDelete(th, __LINE__, kTag, "memberof", member);
        }
        if (!ok) {
            failLevel(th, kTag, __LINE__);
            return IF_STEP_FAILED;
        }
        return IF_STEP_DONE;
    }
    if (m == 0) return IF_STEP_DONE;

    auto run = [&](int line, const char* trace, const SqlCol* cols, int n) {
        dbTracef(line, kTag, trace, id);
        if (sqlUpdate(th, line, kTag, "interfaceclass", cols, n, ifCondition)) return true;
        failLevel(th, kTag, __LINE__);
        return false;
    };
    formatDBtime(qdl_if_mtime, o->obj_mtime);
    {
        SqlCol c[] = {dateCol("mtime", qdl_if_mtime)};
        if (!run(__LINE__, "UPDATE mtime in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_CTIME) {
        formatDBtime(qdl_if_ctime, o->obj_ctime);
        SqlCol c[] = {dateCol("ctime", qdl_if_ctime)};
        if (!run(__LINE__, "UPDATE ctime in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & (TOPO_CHG_STIME | TOPO_CHG_CTIME)) {
        formatDBtime(qdl_if_stime, o->obj_stime);
        SqlCol c[] = {dateCol("stime", qdl_if_stime)};
        if (!run(__LINE__, "UPDATE stime in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & (TOPO_CHG_IF_SEGID | TOPO_CHG_CTIME)) {
        formatDBtime(qdl_if_segchangetime, ifp->if_segchangetime);
        SqlCol c[] = {dateCol("segchangetime", qdl_if_segchangetime)};
        if (!run(__LINE__, "UPDATE segchangetime in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if ((m & TOPO_CHG_NAME) && nonEmpty(o->obj_name)) {
        CUT(qdl_if_snmp_ifdescr, o->obj_name);
        SqlCol c[] = {textCol("snmp_ifdescr", qdl_if_snmp_ifdescr)};
        if (!run(__LINE__, "UPDATE snmp_ifdescr in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_STATUS) {
        qdl_if_ip_status = static_cast<int>(o->obj_status);
        SqlCol c[] = {intCol("ip_status", qdl_if_ip_status)};
        if (!run(__LINE__, "UPDATE ip_status in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_FLAGS) {
        qdl_if_flags = static_cast<int>(o->obj_flags);
        SqlCol c[] = {intCol("flags", qdl_if_flags)};
        if (!run(__LINE__, "UPDATE flags in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_EXTRA) {
        qdl_if_extra0 = static_cast<int>(o->obj_extra[0]);
        qdl_if_extra1 = static_cast<int>(o->obj_extra[1]);
        SqlCol c[] = {intCol("extra0", qdl_if_extra0), intCol("extra1", qdl_if_extra1)};
        if (!run(__LINE__, "UPDATE extra0,extra1 in interfaceclass : objid = %d", c, 2)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_IFTYPE) {
        qdl_if_snmp_iftype = static_cast<int>(ifp->if_iftype);
        SqlCol c[] = {intCol("snmp_iftype", qdl_if_snmp_iftype)};
        if (!run(__LINE__, "UPDATE snmp_iftype in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_IFNUMBER) {
        qdl_if_ifnumber = static_cast<int>(ifp->if_ifnumber);
        SqlCol c[] = {intCol("ifnumber", qdl_if_ifnumber)};
        if (!run(__LINE__, "UPDATE ifnumber in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_ADDR) {
        CUT(qdl_if_ip_address, formatIpAddress(o->obj_addr));
        SqlCol c[] = {textCol("ip_address", qdl_if_ip_address)};
        if (!run(__LINE__, "UPDATE ip_address in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_MASK) {
        CUT(qdl_if_ip_subnet_mask, formatIpAddress(ifp->if_mask));
        qdl_if_maskfrom = static_cast<int>(ifp->if_maskfrom);
        SqlCol c[] = {textCol("ip_subnet_mask", qdl_if_ip_subnet_mask), intCol("maskfrom", qdl_if_maskfrom)};
        if (!run(__LINE__, "UPDATE ip_subnet_mask, maskfrom in interfaceclass : objid = %d", c, 2))
            return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_LLA) {
        int llaLen = ifp->if_physaddr_len > TOPO_LLA_SPACE ? TOPO_LLA_SPACE : static_cast<int>(ifp->if_physaddr_len);
        CUT(qdl_if_snmp_ifphysaddr, formatHexBytes(ifp->if_physaddr, llaLen));
        qdl_if_llafrom = static_cast<int>(ifp->if_llafrom);
        SqlCol c[] = {textCol("snmp_ifphysaddr", qdl_if_snmp_ifphysaddr), intCol("llafrom", qdl_if_llafrom)};
        if (!run(__LINE__, "UPDATE snmp_ifphysaddr,llafrom in interfaceclass : objid = %d", c, 2))
            return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_SEGID) {
        char seg[QDL_ID_SIZE];
        snprintf(seg, sizeof seg, "%d", static_cast<int>(ifp->if_segid));
        if (repointCoupling(th, qdl_if_objid, seg, qdl_segmentClassID) < 0) return repointFailed(th, "if_seg_id");
    }
    if (m & TOPO_CHG_IF_NETID) {
        char net[QDL_ID_SIZE];
        snprintf(net, sizeof net, "%d", static_cast<int>(ifp->if_netid));
        if (repointCoupling(th, qdl_if_objid, net, qdl_networkClassID) < 0) return repointFailed(th, "if_net_id");
    }
    if (m & TOPO_CHG_IF_POSITION) {
        qdl_if_position = static_cast<int>(ifp->if_position);
        SqlCol c[] = {intCol("position", qdl_if_position)};
        if (!run(__LINE__, "UPDATE position in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_SNMPSTATE) {
        qdl_if_snmpstate = static_cast<int>(ifp->if_snmpstate);
        SqlCol c[] = {intCol("snmpstate", qdl_if_snmpstate)};
        if (!run(__LINE__, "UPDATE snmp_state in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_POLLS) {
        qdl_if_timeout = ifp->if_timeout;
        formatDBtime(qdl_if_lastpoll, ifp->if_lastpoll);
        formatDBtime(qdl_if_maskpoll, ifp->if_maskpoll);
        qdl_if_poll0 = static_cast<int>(ifp->if_polls[0]);
        qdl_if_poll1 = static_cast<int>(ifp->if_polls[1]);
        qdl_if_poll2 = static_cast<int>(ifp->if_polls[2]);
        qdl_if_poll3 = static_cast<int>(ifp->if_polls[3]);
        qdl_if_poll4 = static_cast<int>(ifp->if_polls[4]);
        qdl_if_badpolls = static_cast<int>(ifp->if_badpolls);
        SqlCol c[] = {intCol("timeout", qdl_if_timeout), dateCol("lastpoll", qdl_if_lastpoll),
                      dateCol("maskpoll", qdl_if_maskpoll), intCol("poll0", qdl_if_poll0),
                      intCol("poll1", qdl_if_poll1),     intCol("poll2", qdl_if_poll2),
                      intCol("poll3", qdl_if_poll3),     intCol("poll4", qdl_if_poll4),
                      intCol("badpolls", qdl_if_badpolls)};
        if (!run(__LINE__,
                 "UPDATE badpolls,poll0,poll1,poll2,poll3,poll4,timeout,lastpoll,maskpoll in interfaceclass : "
                 "objid = %d",
                 c, 9))
            return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_IF_NODEID) {
        if (repointContainer(th, qdl_if_objid, nodeId, qdl_nodeClassID) < 0) return repointFailed(th, "if_node_id");
    }
    if (m & TOPO_CHG_IF_PORTCLASS) {
        qdl_if_portclass = static_cast<int>(ifp->if_portclass);
        SqlCol c[] = {intCol("portclass", qdl_if_portclass)};
        if (!run(__LINE__, "UPDATE portclass in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_XKQTYPE) {
        qdl_if_xkqtype = static_cast<int>(o->obj_xkqtype);
        SqlCol c[] = {intCol("xkqtype", qdl_if_xkqtype)};
        if (!run(__LINE__, "UPDATE xkqtype in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if (m & TOPO_CHG_XY) {
        qdl_if_x = o->obj_x;
        qdl_if_y = o->obj_y;
        SqlCol c[] = {intCol("x", qdl_if_x), intCol("y", qdl_if_y)};
        if (!run(__LINE__, "UPDATE x,y in interfaceclass : objid = %d", c, 2)) return IF_STEP_FAILED;
    }
    if ((m & TOPO_CHG_COMMENTS) && nonEmpty(o->obj_comments)) {
        CUT(qdl_if_comments, o->obj_comments);
        SqlCol c[] = {textCol("comments", qdl_if_comments)};
        if (!run(__LINE__, "UPDATE comments in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    if ((m & TOPO_CHG_LABEL) && nonEmpty(o->obj_label)) {
        CUT(qdl_if_label, o->obj_label);
        SqlCol c[] = {textCol("label", qdl_if_label)};
        if (!run(__LINE__, "UPDATE label in interfaceclass : objid = %d", c, 1)) return IF_STEP_FAILED;
    }
    return IF_STEP_DONE;
}

// ---- node update ------------------------------------------------------------------------------

extern "C" int updateNodeSQLRows(TopoHandle th, NodeInfo node) {
    CUT(QDL_nodeClassID, qdl_nodeClassID);
    CUT(QDL_ifClassID, qdl_ifClassID);
    const Obj o = &node->node_obj;
    const flag_t m = o->obj_mflags;
    const flag_t m2 = o->obj_mflags2;
    if (m & TOPO_CHG_NEW) return insertNodeSQLRows(th, node);
    if (m & TOPO_CHG_DELETED) return deleteNodeSQLRows(th, node);
    beginLevel(kTag, __LINE__);
    const int id = static_cast<int>(o->obj_id);
    char condition[64];
    snprintf(qdl_node_objid, sizeof qdl_node_objid, "%d", id);
    snprintf(condition, sizeof condition, "objid = '%s'", qdl_node_objid);
    auto run = [&](int line, const char* trace, const SqlCol* cols, int n) {
        dbTracef(line, kTag, trace, id);
        if (sqlUpdate(th, line, kTag, "nodeclass", cols, n, condition)) return true;
        failLevel(th, kTag, __LINE__);
        return false;
    };
    formatDBtime(qdl_node_mtime, o->obj_mtime);
    {
        SqlCol c[] = {dateCol("mtime", qdl_node_mtime)};
        if (!run(__LINE__, "UPDATE mtime in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_CTIME) {
        formatDBtime(qdl_node_ctime, o->obj_ctime);
        SqlCol c[] = {dateCol("ctime", qdl_node_ctime)};
        if (!run(__LINE__, "UPDATE ctime in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_NAME) {
        CUT(qdl_node_ip_hostname, o->obj_name);
        SqlCol c[] = {textCol("ip_hostname", qdl_node_ip_hostname)};
        if (!run(__LINE__, "UPDATE ip_hostname in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_STATUS) {
        qdl_node_ip_status = static_cast<int>(o->obj_status);
        SqlCol c[] = {intCol("ip_status", qdl_node_ip_status)};
        if (!run(__LINE__, "UPDATE ip_status in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_FLAGS) {
        qdl_node_flags = static_cast<int>(o->obj_flags);
        SqlCol c[] = {intCol("flags", qdl_node_flags)};
        if (!run(__LINE__, "UPDATE flags in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & (TOPO_CHG_STIME | TOPO_CHG_CTIME)) {
        formatDBtime(qdl_node_stime, o->obj_stime);
        SqlCol c[] = {dateCol("stime", qdl_node_stime)};
        if (!run(__LINE__, "UPDATE stime in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_EXTRA) {
        qdl_node_extra0 = static_cast<int>(o->obj_extra[0]);
        qdl_node_extra1 = static_cast<int>(o->obj_extra[1]);
        SqlCol c[] = {intCol("extra0", qdl_node_extra0), intCol("extra1", qdl_node_extra1)};
        if (!run(__LINE__, "UPDATE extra0, extra1  in nodeclass : objid = %d", c, 2)) return -1;
    }
    struct TextGroup {
        flag_t bit;
        bool second;
        const char* value;
        char* staging;
        size_t limit;
        const char* column;
        const char* trace;
    };
    const TextGroup texts[] = {
        {TOPO_CHG_NODE_SYSDESCR, false, node->node_sysdescr, qdl_node_snmp_sysdescr, 250, "snmp_sysdescr",
         "UPDATE snmp_sysdescr in nodeclass : objid = %d"},
        {TOPO_CHG_NODE_SYSLOCATION, false, node->node_syslocation, qdl_node_snmp_syslocation, 250,
         "snmp_syslocation", "UPDATE snmp_syslocation in nodeclass : objid = %d"},
        {TOPO_CHG_NODE_SYSCONTACT, false, node->node_syscontact, qdl_node_snmp_syscontact, 250, "snmp_syscontact",
         "UPDATE snmp_syscontact in nodeclass : objid = %d"},
        {TOPO_CHG2_ZVQSYSTEMNAME, true, node->node_zvqsystemname, qdl_node_snmp_zvqsystemname, 250,
         "snmp_zvqsystemname", "UPDATE snmp_zvqsystemname in nodeclass : objid = %d"},
        {TOPO_CHG2_ZVQCLUSTRELNAME, true, node->node_zvqclustrelname, qdl_node_snmp_zvqclustrelname, 250,
         "snmp_zvqclustrelname", "UPDATE snmp_zvqclustrelname in nodeclass : objid = %d"},
        {TOPO_CHG2_ZVQPROCNAME, true, node->node_zvqprocname, qdl_node_snmp_zvqprocname, 250, "snmp_zvqprocname",
         "UPDATE snmp_zvqprocname in nodeclass : objid = %d"},
    };
    for (const TextGroup& g : texts) {
        if (!((g.second ? m2 : m) & g.bit) || !nonEmpty(g.value)) continue;
        cutCopy(g.staging, g.value, g.limit, __LINE__, kTag);
        SqlCol c[] = {textCol(g.column, g.staging)};
        if (!run(__LINE__, g.trace, c, 1)) return -1;
    }
    if (m & TOPO_CHG_NODE_IPFORWARDING) {
        qdl_node_ipforwarding = static_cast<int>(node->node_ipforwarding);
        SqlCol c[] = {intCol("ipforwarding", qdl_node_ipforwarding)};
        if (!run(__LINE__, "UPDATE ipforwarding in nodeclass : objid = %d", c, 1)) return -1;
    }
    if ((m & TOPO_CHG_NODE_SYSOBJID) && node->node_sysobjid_len > 0 && node->node_sysobjid[0] != 0) {
        int count = node->node_sysobjid_len > TOPO_MAX_OID ? TOPO_MAX_OID : static_cast<int>(node->node_sysobjid_len);
        CUT(qdl_node_snmp_sysobjid, formatOid(node->node_sysobjid, count));
        SqlCol c[] = {textCol("snmp_sysobjid", qdl_node_snmp_sysobjid)};
        if (!run(__LINE__, "UPDATE snmp_sysobjid in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_NODE_SNMPSTATE) {
        qdl_node_snmpstate = static_cast<int>(node->node_snmpstate);
        SqlCol c[] = {intCol("snmpstate", qdl_node_snmpstate)};
        if (!run(__LINE__, "UPDATE snmp_state in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_NODE_SNMPADDR) {
        CUT(qdl_node_snmpaddr, formatIpAddress(node->node_snmpaddr));
        qdl_node_snmptimeout = node->node_snmptimeout;
        SqlCol c[] = {textCol("snmpaddr", qdl_node_snmpaddr), intCol("snmptimeout", qdl_node_snmptimeout)};
        if (!run(__LINE__, "UPDATE snmpaddr,snmp_timeout in nodeclass : objid = %d", c, 2)) return -1;
    }
    if (m & TOPO_CHG_NODE_ROOTPORT) {
        qdl_node_rootport = static_cast<int>(node->node_rootport);
        SqlCol c[] = {intCol("rootport", qdl_node_rootport)};
        if (!run(__LINE__, "UPDATE conn_rootport in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_XKQTYPE) {
        qdl_node_xkqtype = static_cast<int>(o->obj_xkqtype);
        SqlCol c[] = {intCol("xkqtype", qdl_node_xkqtype)};
        if (!run(__LINE__, "UPDATE xkqtype in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_XY) {
        qdl_node_x = o->obj_x;
        qdl_node_y = o->obj_y;
        SqlCol c[] = {intCol("x", qdl_node_x), intCol("y", qdl_node_y)};
        if (!run(__LINE__, "UPDATE x,y in nodeclass : objid = %d", c, 2)) return -1;
    }
    if ((m & TOPO_CHG_COMMENTS) && nonEmpty(o->obj_comments)) {
        CUT(qdl_node_comments, o->obj_comments);
        SqlCol c[] = {textCol("comments", qdl_node_comments)};
        if (!run(__LINE__, "UPDATE comments in nodeclass : objid = %d", c, 1)) return -1;
    }
    if ((m & TOPO_CHG_LABEL) && nonEmpty(o->obj_label)) {
        CUT(qdl_node_label, o->obj_label);
        SqlCol c[] = {textCol("label", qdl_node_label)};
        if (!run(__LINE__, "UPDATE label in nodeclass : objid = %d", c, 1)) return -1;
    }
    if (m & TOPO_CHG_NODE_IFLIST) {
        for (IfInfo ifp = node->node_ifs; ifp; ifp = ifp->if_next) {
            switch (updateIfSQLRows(th, node, ifp)) {
            case IF_STEP_DONE: break;
            case IF_STEP_FAILED: return -1;
            case IF_STEP_NODE_MISSING:
                // The node's row is gone: nothing of this update may stay
                // as though it were stored.
                dblogPrint(th, DBLOG_ERROR, "Couldn't read topm_interface_ct from RDBMS.\n");
                writeDbLog(__LINE__, kTag, "Couldn't read topm_interface_ct from RDBMS.");
                failLevel(th, kTag, __LINE__);
                return -1;
            }
        }
    }
    if (m & TOPO_CHG_NODE_POLLS) {
        stageNodePolls(node);
        SqlCol c[] = {intCol("atcycletime", qdl_node_atcycletime), dateCol("initpoll", qdl_node_initpoll),
                      dateCol("configpoll", qdl_node_configpoll),  dateCol("atpoll", qdl_node_atpoll),
                      dateCol("topopoll", qdl_node_topopoll),      intCol("nodepoll0", qdl_node_nodepoll0),
                      intCol("nodepoll1", qdl_node_nodepoll1),     intCol("nodepoll2", qdl_node_nodepoll2),
                      intCol("nodepoll3", qdl_node_nodepoll3),     intCol("nodepoll4", qdl_node_nodepoll4)};
        if (!run(__LINE__,
                 "UPDATE nodepoll0,nodepoll1,nodepoll2,nodepoll3,nodepoll4,atcycletime,initpoll,configpoll,atpoll,"
                 "topopoll in nodeclass  : objid = %d",
                 c, 10))
            return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}
