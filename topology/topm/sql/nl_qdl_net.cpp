// Network rows: networkclass and the networks' objecttable rows.
#include <cstdio>
#include <cstring>

#include "sql_internal.h"
#include "topo_format.h"
#include "topo_log.h"

static const char kTag[] = "sql/nl_qdl_net";

extern "C" {
char qdl_net_objid[17];
char qdl_net_ip_network_name[255];
char qdl_net_ctime[QDL_DATE_SIZE];
char qdl_net_mtime[QDL_DATE_SIZE];
char qdl_net_stime[QDL_DATE_SIZE];
int qdl_net_ip_status;
int qdl_net_flags;
char qdl_net_ip_address[16];
char qdl_net_ip_subnet_mask[16];
int qdl_net_topm_interface_ct;
int qdl_net_topm_segment_ct;
int qdl_net_nextsegid;
char qdl_net_topm_default_segid[17];
int qdl_net_scale_x;
int qdl_net_scale_y;
int qdl_net_xkqtype;
int qdl_net_x;
int qdl_net_y;
char qdl_net_comments[255];
char qdl_net_label[65];
char qdl_net_rootdev[16];
int qdl_net_extra0;
int qdl_net_extra1;
char QDL_networkClassID[QDL_ID_SIZE];
}

#define CUT(dest, src) cutCopy(dest, src, sizeof(dest) - 1, __LINE__, kTag)

extern "C" void stageNetColumns(Network net) {
    const Obj o = &net->net_obj;
    snprintf(qdl_net_objid, sizeof qdl_net_objid, "%d", static_cast<int>(o->obj_id));
    CUT(qdl_net_ip_network_name, o->obj_name);
    formatDBtime(qdl_net_ctime, o->obj_ctime);
    formatDBtime(qdl_net_mtime, o->obj_mtime);
    formatDBtime(qdl_net_stime, o->obj_stime);
    qdl_net_ip_status = static_cast<int>(o->obj_status);
    qdl_net_flags = static_cast<int>(o->obj_flags);
    CUT(qdl_net_ip_address, formatIpAddress(o->obj_addr));
    CUT(qdl_net_ip_subnet_mask, formatIpAddress(net->net_mask));
    qdl_net_topm_interface_ct = static_cast<int>(net->net_ifcnt);
    qdl_net_topm_segment_ct = static_cast<int>(net->net_segcnt);
    qdl_net_nextsegid = static_cast<int>(net->net_nextsegid);
    snprintf(qdl_net_topm_default_segid, sizeof qdl_net_topm_default_segid, "%d", static_cast<int>(net->net_defsegid));
    qdl_net_scale_x = net->net_scale_x;
    qdl_net_scale_y = net->net_scale_y;
    qdl_net_xkqtype = static_cast<int>(o->obj_xkqtype);
    qdl_net_x = o->obj_x;
    qdl_net_y = o->obj_y;
    CUT(qdl_net_comments, o->obj_comments);
    CUT(qdl_net_label, o->obj_label);
    CUT(qdl_net_rootdev, formatIpAddress(net->net_rootdev));
    qdl_net_extra0 = static_cast<int>(o->obj_extra[0]);
    qdl_net_extra1 = static_cast<int>(o->obj_extra[1]);
}

extern "C" int deleteNetSQLRows(TopoHandle th, Network net) {
    const int id = static_cast<int>(net->net_obj.obj_id);
    char condition[64];
    beginLevel(kTag, __LINE__);
    snprintf(qdl_net_objid, sizeof qdl_net_objid, "%d", id);
    snprintf(condition, sizeof condition, "objid = '%s'", qdl_net_objid);
    dbTracef(__LINE__, kTag, "DELETE FROM networkclass : objid = %d", id);
    if (!sqlDelete(th, __LINE__, kTag, "networkclass", condition)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    dbTracef(__LINE__, kTag, "DELETE FROM objecttable : objid = %d", id);
    if (!sqlDelete(th, __LINE__, kTag, "objecttable", condition)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}

static bool insertNet(TopoHandle th, Network net) {
    const int id = static_cast<int>(net->net_obj.obj_id);
    stageNetColumns(net);
    dbTracef(__LINE__, kTag, "INSERT INTO objecttable1 : objid = %d", id);
    SqlCol reg[] = {textCol("objid", qdl_net_objid), textCol("classid", QDL_networkClassID)};
    if (!sqlInsert(th, __LINE__, kTag, "objecttable", reg, 2)) return false;
    dbTracef(__LINE__, kTag, "INSERT INTO networkclass3 : objid = %d", id);
    SqlCol cols[23];
    int n = 0;
    cols[n++] = textCol("objid", qdl_net_objid);
    cols[n++] = textCol("ip_network_name", qdl_net_ip_network_name);
    cols[n++] = dateCol("ctime", qdl_net_ctime);
    cols[n++] = dateCol("mtime", qdl_net_mtime);
    cols[n++] = dateCol("stime", qdl_net_stime);
    cols[n++] = intCol("ip_status", qdl_net_ip_status);
    cols[n++] = intCol("flags", qdl_net_flags);
    cols[n++] = textCol("ip_address", qdl_net_ip_address);
    cols[n++] = textCol("ip_subnet_mask", qdl_net_ip_subnet_mask);
    cols[n++] = intCol("topm_interface_ct", qdl_net_topm_interface_ct);
    cols[n++] = intCol("topm_segment_ct", qdl_net_topm_segment_ct);
    cols[n++] = intCol("nextsegid", qdl_net_nextsegid);
    cols[n++] = textCol("topm_default_segid", qdl_net_topm_default_segid);
    cols[n++] = intCol("scale_x", qdl_net_scale_x);
    cols[n++] = intCol("scale_y", qdl_net_scale_y);
    cols[n++] = intCol("xkqtype", qdl_net_xkqtype);
    cols[n++] = intCol("x", qdl_net_x);
    cols[n++] = intCol("y", qdl_net_y);
    if (qdl_net_comments[0]) cols[n++] = textCol("comments", qdl_net_comments);
    if (qdl_net_label[0]) cols[n++] = textCol("label", qdl_net_label);
    cols[n++] = textCol("rootdev", qdl_net_rootdev);
    cols[n++] = intCol("extra0", qdl_net_extra0);
    cols[n++] = intCol("extra1", qdl_net_extra1);
    return sqlInsert(th, __LINE__, kTag, "networkclass", cols, n);
}

static bool updateNetGroups(TopoHandle th, Network net, const char* condition) {
    const Obj o = &net->net_obj;
    const flag_t m = o->obj_mflags;
    const int id = static_cast<int>(o->obj_id);
    auto run = [&](int line, const char* trace, const SqlCol* cols, int n) {
        dbTracef(line, kTag, trace, id);
        return sqlUpdate(th, line, kTag, "networkclass", cols, n, condition);
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    formatDBtime(qdl_net_mtime, o->obj_mtime);
    {
        SqlCol c[] = {dateCol("mtime", qdl_net_mtime)};
        if (!run(__LINE__, "UPDATE mtime in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_CTIME) {
        formatDBtime(qdl_net_ctime, o->obj_ctime);
        SqlCol c[] = {dateCol("ctime", qdl_net_ctime)};
        if (!run(__LINE__, "UPDATE ctime in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_NAME) {
        CUT(qdl_net_ip_network_name, o->obj_name);
        SqlCol c[] = {textCol("ip_network_name", qdl_net_ip_network_name)};
        if (!run(__LINE__, "UPDATE ip_network_name in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_STATUS) {
        qdl_net_ip_status = static_cast<int>(o->obj_status);
        SqlCol c[] = {intCol("ip_status", qdl_net_ip_status)};
        if (!run(__LINE__, "UPDATE ip_status in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_FLAGS) {
        qdl_net_flags = static_cast<int>(o->obj_flags);
        SqlCol c[] = {intCol("flags", qdl_net_flags)};
        if (!run(__LINE__, "UPDATE flags in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & (TOPO_CHG_STIME | TOPO_CHG_CTIME)) {
        formatDBtime(qdl_net_stime, o->obj_stime);
        SqlCol c[] = {dateCol("stime", qdl_net_stime)};
        if (!run(__LINE__, "UPDATE stime in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_EXTRA) {
        qdl_net_extra0 = static_cast<int>(o->obj_extra[0]);
        qdl_net_extra1 = static_cast<int>(o->obj_extra[1]);
        SqlCol c[] = {intCol("extra0", qdl_net_extra0), intCol("extra1", qdl_net_extra1)};
        if (!run(__LINE__, "UPDATE extra0, extra1 in networkclass : objid = %d", c, 2)) return false;
    }
    if (m & TOPO_CHG_ADDR) {
        CUT(qdl_net_ip_address, formatIpAddress(o->obj_addr));
        SqlCol c[] = {textCol("ip_address", qdl_net_ip_address)};
        if (!run(__LINE__, "UPDATE ip_address in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_NET_MASK) {
        CUT(qdl_net_ip_subnet_mask, formatIpAddress(net->net_mask));
        SqlCol c[] = {textCol("ip_subnet_mask", qdl_net_ip_subnet_mask)};
        if (!run(__LINE__, "UPDATE ip_subnet_mask in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_NET_NEXTSEGID) {
        qdl_net_nextsegid = static_cast<int>(net->net_nextsegid);
        SqlCol c[] = {intCol("nextsegid", qdl_net_nextsegid)};
        if (!run(__LINE__, "UPDATE nextsegid in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_NET_COUNTS) {
        qdl_net_topm_interface_ct = static_cast<int>(net->net_ifcnt);
        qdl_net_topm_segment_ct = static_cast<int>(net->net_segcnt);
        SqlCol c[] = {intCol("topm_interface_ct", qdl_net_topm_interface_ct),
                      intCol("topm_segment_ct", qdl_net_topm_segment_ct)};
        if (!run(__LINE__, "UPDATE topm_interface_ct, topm_segment_ct in networkclass : objid = %d", c, 2))
            return false;
    }
    if (m & TOPO_CHG_NET_DEFSEGID) {
        snprintf(qdl_net_topm_default_segid, sizeof qdl_net_topm_default_segid, "%d",
                 static_cast<int>(net->net_defsegid));
        SqlCol c[] = {textCol("topm_default_segid", qdl_net_topm_default_segid)};
        if (!run(__LINE__, "UPDATE topm_default_segid in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_NET_SCALE) {
        qdl_net_scale_x = net->net_scale_x;
        qdl_net_scale_y = net->net_scale_y;
        SqlCol c[] = {intCol("scale_x", qdl_net_scale_x), intCol("scale_y", qdl_net_scale_y)};
        if (!run(__LINE__, "UPDATE scale_x, scale_y in networkclass : objid = %d", c, 2)) return false;
    }
    if (m & TOPO_CHG_XKQTYPE) {
        qdl_net_xkqtype = static_cast<int>(o->obj_xkqtype);
        SqlCol c[] = {intCol("xkqtype", qdl_net_xkqtype)};
        if (!run(__LINE__, "UPDATE xkqtype in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_XY) {
        qdl_net_x = o->obj_x;
        qdl_net_y = o->obj_y;
        SqlCol c[] = {intCol("x", qdl_net_x), intCol("y", qdl_net_y)};
        if (!run(__LINE__, "UPDATE x, y in networkclass : objid = %d", c, 2)) return false;
    }
    if ((m & TOPO_CHG_COMMENTS) && o->obj_comments && o->obj_comments[0]) {
        CUT(qdl_net_comments, o->obj_comments);
        SqlCol c[] = {textCol("comments", qdl_net_comments)};
        if (!run(__LINE__, "UPDATE comments in networkclass : objid = %d", c, 1)) return false;
    }
    if ((m & TOPO_CHG_LABEL) && o->obj_label && o->obj_label[0]) {
        CUT(qdl_net_label, o->obj_label);
        SqlCol c[] = {textCol("label", qdl_net_label)};
        if (!run(__LINE__, "UPDATE label in networkclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_NET_ROOTDEV) {
        CUT(qdl_net_rootdev, formatIpAddress(net->net_rootdev));
        SqlCol c[] = {textCol("rootdev", qdl_net_rootdev)};
        if (!run(__LINE__, "UPDATE rootdev in networkclass : objid = %d", c, 1)) return false;
    }
#pragma GCC diagnostic pop
    return true;
}

extern "C" int updateNetSQLRows(TopoHandle th, Network net) {
    const Obj o = &net->net_obj;
    if (o->obj_mflags & TOPO_CHG_DELETED) return deleteNetSQLRows(th, net);
    beginLevel(kTag, __LINE__);
    CUT(QDL_networkClassID, qdl_networkClassID);
    char condition[64];
    snprintf(qdl_net_objid, sizeof qdl_net_objid, "%d", static_cast<int>(o->obj_id));
    snprintf(condition, sizeof condition, "objid = '%s'", qdl_net_objid);
    bool ok = (o->obj_mflags & TOPO_CHG_NEW) ? insertNet(th, net) : updateNetGroups(th, net, condition);
    if (!ok) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}

extern "C" int getNextSegIDSQL(TopoHandle th, Network net) {
    const int id = static_cast<int>(net->net_obj.obj_id);
    char idText[QDL_ID_SIZE];
    char condition[64];
    beginLevel(kTag, __LINE__);
    snprintf(idText, sizeof idText, "%d", id);
    snprintf(condition, sizeof condition, "objid = '%s'", idText);
    dbTracef(__LINE__, kTag, "SELECT nextsegid from networkclass : objid = %d", id);
    SqlRows rows;
    SqlCol want[] = {intCol("nextsegid", 0)};
    if (!sqlRetrieve(th, __LINE__, kTag, "networkclass", want, 1, condition, &rows)) {
        failLevel(th, kTag, __LINE__);
        return 0;
    }
    if (rows.count() == 0) {
        endLevel(th, kTag, __LINE__);
        dblogPrint(th, DBLOG_ERROR, "Couldn't read nextsegid from RDBMS.\n");
        writeDbLog(__LINE__, kTag, "Couldn't read nextsegid from RDBMS.");
        return 0;
    }
    int value = 0;
    for (int r = 0; r < rows.count(); ++r)
        for (int c = 0; c < rows.columns(r); ++c)
            if (rows.name(r, c) && !strcmp(rows.name(r, c), "nextsegid")) value = rows.intValue(r, c);
    rows.release();
    dbTracef(__LINE__, kTag, "UPDATE nextsegid in oracle.networkclass : objid = %d", id);
    SqlCol next[] = {intCol("nextsegid", value + 1)};
    if (!sqlUpdate(th, __LINE__, kTag, "networkclass", next, 1, condition)) {
        failLevel(th, kTag, __LINE__);
        return 0;
    }
    return endLevel(th, kTag, __LINE__) ? value : 0;
}
