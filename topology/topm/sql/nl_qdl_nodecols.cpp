// The row images of nodeclass and interfaceclass, staged from a node or an
// interface record.
#include <cstdio>
#include <cstring>

#include "sql_internal.h"
#include "topo_format.h"

static const char kTag[] = "sql/nl_qdl_node";

extern "C" {
char qdl_node_objid[17];
char qdl_node_ip_hostname[251];
char qdl_node_ctime[QDL_DATE_SIZE];
char qdl_node_mtime[QDL_DATE_SIZE];
char qdl_node_stime[QDL_DATE_SIZE];
int qdl_node_ip_status;
int qdl_node_flags;
char qdl_node_snmp_sysdescr[251];
char qdl_node_snmp_syslocation[251];
char qdl_node_snmp_syscontact[251];
char qdl_node_snmp_zvqsystemname[251];
char qdl_node_snmp_zvqclustrelname[251];
char qdl_node_snmp_zvqprocname[251];
int qdl_node_topm_interface_ct;
char qdl_node_snmp_sysobjid[251];
int qdl_node_ipforwarding;
int qdl_node_snmpstate;
char qdl_node_snmpaddr[17];
int qdl_node_snmptimeout;
int qdl_node_atcycletime;
char qdl_node_initpoll[QDL_DATE_SIZE];
char qdl_node_configpoll[QDL_DATE_SIZE];
char qdl_node_atpoll[QDL_DATE_SIZE];
char qdl_node_topopoll[QDL_DATE_SIZE];
int qdl_node_nodepoll0;
int qdl_node_nodepoll1;
int qdl_node_nodepoll2;
int qdl_node_nodepoll3;
int qdl_node_nodepoll4;
int qdl_node_rootport;
int qdl_node_xkqtype;
int qdl_node_x;
int qdl_node_y;
char qdl_node_comments[251];
char qdl_node_label[65];
int qdl_node_extra0;
int qdl_node_extra1;

char qdl_if_objid[17];
char qdl_if_snmp_ifdescr[251];
char qdl_if_ifalias[60];
char qdl_if_ctime[QDL_DATE_SIZE];
char qdl_if_mtime[QDL_DATE_SIZE];
char qdl_if_stime[QDL_DATE_SIZE];
char qdl_if_segchangetime[QDL_DATE_SIZE];
int qdl_if_ip_status;
int qdl_if_boolFields;
int qdl_if_flags;
char qdl_if_ip_address[17];
char qdl_if_ip_subnet_mask[17];
int qdl_if_ifnumber;
int qdl_if_snmp_iftype;
char qdl_if_snmp_ifphysaddr[37];
int qdl_if_position;
char qdl_if_neighbornode[17];
char qdl_if_neighborif[17];
int qdl_if_snmpstate;
int qdl_if_timeout;
char qdl_if_lastpoll[QDL_DATE_SIZE];
char qdl_if_maskpoll[QDL_DATE_SIZE];
int qdl_if_poll0;
int qdl_if_poll1;
int qdl_if_poll2;
int qdl_if_poll3;
int qdl_if_poll4;
int qdl_if_badpolls;
int qdl_if_llafrom;
int qdl_if_maskfrom;
int qdl_if_portclass;
int qdl_if_xkqtype;
int qdl_if_x;
int qdl_if_y;
char qdl_if_comments[251];
char qdl_if_label[65];
int qdl_if_extra0;
int qdl_if_extra1;

char QDL_nodeClassID[QDL_ID_SIZE];
char QDL_ifClassID[QDL_ID_SIZE];
}

#define CUT(dest, src) cutCopy(dest, src, sizeof(dest) - 1, __LINE__, kTag)

// The poll group: staged with the whole row and alone by a node update.
extern "C" void stageNodePolls(NodeInfo node) {
    qdl_node_atcycletime = node->node_atcycletime;
    formatDBtime(qdl_node_initpoll, node->node_initpoll);
    formatDBtime(qdl_node_configpoll, node->node_configpoll);
    formatDBtime(qdl_node_atpoll, node->node_atpoll);
    formatDBtime(qdl_node_topopoll, node->node_topopoll);
    qdl_node_nodepoll0 = static_cast<int>(node->node_polls[0]);
    qdl_node_nodepoll1 = static_cast<int>(node->node_polls[1]);
    qdl_node_nodepoll2 = static_cast<int>(node->node_polls[2]);
    qdl_node_nodepoll3 = static_cast<int>(node->node_polls[3]);
    qdl_node_nodepoll4 = static_cast<int>(node->node_polls[4]);
}

extern "C" void stageNodeColumns(NodeInfo node) {
    const Obj o = &node->node_obj;
    snprintf(qdl_node_objid, sizeof qdl_node_objid, "%d", static_cast<int>(o->obj_id));
    CUT(qdl_node_ip_hostname, o->obj_name);
    formatDBtime(qdl_node_ctime, o->obj_ctime);
    formatDBtime(qdl_node_mtime, o->obj_mtime);
    formatDBtime(qdl_node_stime, o->obj_stime);
    qdl_node_ip_status = static_cast<int>(o->obj_status);
    qdl_node_flags = static_cast<int>(o->obj_flags);
    CUT(qdl_node_snmp_sysdescr, node->node_sysdescr);
    CUT(qdl_node_snmp_syslocation, node->node_syslocation);
    CUT(qdl_node_snmp_syscontact, node->node_syscontact);
    CUT(qdl_node_snmp_zvqsystemname, node->node_zvqsystemname);
    CUT(qdl_node_snmp_zvqclustrelname, node->node_zvqclustrelname);
    CUT(qdl_node_snmp_zvqprocname, node->node_zvqprocname);
    qdl_node_topm_interface_ct = static_cast<int>(node->node_ifcnt);
    int oidCount = node->node_sysobjid_len > TOPO_MAX_OID ? TOPO_MAX_OID : static_cast<int>(node->node_sysobjid_len);
    CUT(qdl_node_snmp_sysobjid, formatOid(node->node_sysobjid, oidCount));
    qdl_node_ipforwarding = static_cast<int>(node->node_ipforwarding);
    qdl_node_snmpstate = static_cast<int>(node->node_snmpstate);
    CUT(qdl_node_snmpaddr, formatIpAddress(node->node_snmpaddr));
    qdl_node_snmptimeout = node->node_snmptimeout;
    stageNodePolls(node);
    qdl_node_rootport = static_cast<int>(node->node_rootport);
    qdl_node_xkqtype = static_cast<int>(o->obj_xkqtype);
    qdl_node_x = o->obj_x;
    qdl_node_y = o->obj_y;
    CUT(qdl_node_comments, o->obj_comments);
    CUT(qdl_node_label, o->obj_label);
    qdl_node_extra0 = static_cast<int>(o->obj_extra[0]);
    qdl_node_extra1 = static_cast<int>(o->obj_extra[1]);
}

extern "C" void stageIfColumns(IfInfo ifp) {
    const Obj o = &ifp->if_obj;
    snprintf(qdl_if_objid, sizeof qdl_if_objid, "%d", static_cast<int>(o->obj_id));
    CUT(qdl_if_snmp_ifdescr, o->obj_name);
    CUT(qdl_if_ifalias, ifp->if_alias);
    formatDBtime(qdl_if_ctime, o->obj_ctime);
    formatDBtime(qdl_if_mtime, o->obj_mtime);
    formatDBtime(qdl_if_stime, o->obj_stime);
    formatDBtime(qdl_if_segchangetime, ifp->if_segchangetime);
    qdl_if_ip_status = static_cast<int>(o->obj_status);
    qdl_if_boolFields = static_cast<int>(ifp->if_boolfields);
    qdl_if_flags = static_cast<int>(o->obj_flags);
    CUT(qdl_if_ip_address, formatIpAddress(o->obj_addr));
    CUT(qdl_if_ip_subnet_mask, formatIpAddress(ifp->if_mask));
    qdl_if_ifnumber = static_cast<int>(ifp->if_ifnumber);
    qdl_if_snmp_iftype = static_cast<int>(ifp->if_iftype);
    int llaLen = ifp->if_physaddr_len > TOPO_LLA_SPACE ? TOPO_LLA_SPACE : static_cast<int>(ifp->if_physaddr_len);
    CUT(qdl_if_snmp_ifphysaddr, formatHexBytes(ifp->if_physaddr, llaLen));
    qdl_if_position = static_cast<int>(ifp->if_position);
    snprintf(qdl_if_neighbornode, sizeof qdl_if_neighbornode, "%d", static_cast<int>(ifp->if_neighbornode));
    snprintf(qdl_if_neighborif, sizeof qdl_if_neighborif, "%d", static_cast<int>(ifp->if_neighborif));
    qdl_if_snmpstate = static_cast<int>(ifp->if_snmpstate);
    qdl_if_timeout = ifp->if_timeout;
    formatDBtime(qdl_if_lastpoll, ifp->if_lastpoll);
    formatDBtime(qdl_if_maskpoll, ifp->if_maskpoll);
    qdl_if_poll0 = static_cast<int>(ifp->if_polls[0]);
    qdl_if_poll1 = static_cast<int>(ifp->if_polls[1]);
    qdl_if_poll2 = static_cast<int>(ifp->if_polls[2]);
    qdl_if_poll3 = static_cast<int>(ifp->if_polls[3]);
    qdl_if_poll4 = static_cast<int>(ifp->if_polls[4]);
    qdl_if_badpolls = static_cast<int>(ifp->if_badpolls);
    qdl_if_llafrom = static_cast<int>(ifp->if_llafrom);
    qdl_if_maskfrom = static_cast<int>(ifp->if_maskfrom);
    qdl_if_portclass = static_cast<int>(ifp->if_portclass);
    qdl_if_xkqtype = static_cast<int>(o->obj_xkqtype);
    qdl_if_x = o->obj_x;
    qdl_if_y = o->obj_y;
    CUT(qdl_if_comments, o->obj_comments);
    CUT(qdl_if_label, o->obj_label);
    qdl_if_extra0 = static_cast<int>(o->obj_extra[0]);
    qdl_if_extra1 = static_cast<int>(o->obj_extra[1]);
}
