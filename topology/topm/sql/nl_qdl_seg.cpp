// Segment rows: segmentclass, the segments' objecttable rows and their
// membership in a network.
#include <cstdio>
#include <cstring>

#include "sql_internal.h"
#include "topo_log.h"

static const char kTag[] = "sql/nl_qdl_seg";

extern "C" {
char qdl_seg_objid[17];
char qdl_seg_selection_name[255];
char qdl_seg_ctime[QDL_DATE_SIZE];
char qdl_seg_mtime[QDL_DATE_SIZE];
char qdl_seg_stime[QDL_DATE_SIZE];
int qdl_seg_ip_status;
int qdl_seg_flags;
int qdl_seg_segid;
int qdl_seg_topm_interface_ct;
char qdl_seg_hubifid[17];
int qdl_seg_xkqtype;
int qdl_seg_x;
int qdl_seg_y;
char qdl_seg_comments[255];
char qdl_seg_label[65];
int qdl_seg_extra0;
int qdl_seg_extra1;
char QDL_segmentClassID[QDL_ID_SIZE];
}

#define CUT(dest, src) cutCopy(dest, src, sizeof(dest) - 1, __LINE__, kTag)

extern "C" void stageSegColumns(Segment seg) {
    const Obj o = &seg->seg_obj;
    snprintf(qdl_seg_objid, sizeof qdl_seg_objid, "%d", static_cast<int>(o->obj_id));
    CUT(qdl_seg_selection_name, o->obj_name);
    formatDBtime(qdl_seg_ctime, o->obj_ctime);
    formatDBtime(qdl_seg_mtime, o->obj_mtime);
    formatDBtime(qdl_seg_stime, o->obj_stime);
    qdl_seg_ip_status = static_cast<int>(o->obj_status);
    qdl_seg_flags = static_cast<int>(o->obj_flags);
    qdl_seg_segid = static_cast<int>(seg->seg_segid);
    qdl_seg_topm_interface_ct = static_cast<int>(seg->seg_ifcnt);
    snprintf(qdl_seg_hubifid, sizeof qdl_seg_hubifid, "%d", static_cast<int>(seg->seg_hubifid));
    qdl_seg_xkqtype = static_cast<int>(o->obj_xkqtype);
    qdl_seg_x = o->obj_x;
    qdl_seg_y = o->obj_y;
    CUT(qdl_seg_comments, o->obj_comments);
    CUT(qdl_seg_label, o->obj_label);
    qdl_seg_extra0 = static_cast<int>(o->obj_extra[0]);
    qdl_seg_extra1 = static_cast<int>(o->obj_extra[1]);
}

extern "C" int deleteSegSQLRows(TopoHandle th, Segment seg) {
    const int id = static_cast<int>(seg->seg_obj.obj_id);
    char condition[64], member[64];
    beginLevel(kTag, __LINE__);
    snprintf(qdl_seg_objid, sizeof qdl_seg_objid, "%d", id);
    snprintf(condition, sizeof condition, "objid = '%s'", qdl_seg_objid);
    snprintf(member, sizeof member, "containedobjid = '%s'", qdl_seg_objid);
    dbTracef(__LINE__, kTag, "DELETE FROM oracle.segmentclass : objid = %d", id);
    bool ok = sqlDelete(th, __LINE__, kTag, "segmentclass", condition);
    if (ok) {
        dbTracef(__LINE__, kTag, "DELETE FROM oracle.objecttable : objid = %d", id);
        ok = sqlDelete(th, __LINE__, kTag, "objecttable", condition);
    }
    if (ok) {
        dbTracef(__LINE__, kTag, "DELETE FROM oracle.memberof : containedobjid = %d", id);
        ok = sqlDelete(th, __LINE__, kTag, "memberof", member);
    }
    if (!ok) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}

static bool insertSeg(TopoHandle th, Segment seg) {
    const int id = static_cast<int>(seg->seg_obj.obj_id);
    stageSegColumns(seg);
    dbTracef(__LINE__, kTag, "QDL_insert_rows( objecttable : objid = %d )", id);
    SqlCol reg[] = {textCol("objid", qdl_seg_objid), textCol("classid", QDL_segmentClassID)};
    if (!sqlInsert(th, __LINE__, kTag, "objecttable", reg, 2)) return false;
    dbTracef(__LINE__, kTag, "QDL_insert_rows( oracle.segmentclass : objid = %d )", id);
    SqlCol cols[17];
    int n = 0;
    cols[n++] = textCol("objid", qdl_seg_objid);
    cols[n++] = textCol("selection_name", qdl_seg_selection_name);
    cols[n++] = dateCol("ctime", qdl_seg_ctime);
    cols[n++] = dateCol("mtime", qdl_seg_mtime);
    cols[n++] = dateCol("stime", qdl_seg_stime);
    cols[n++] = intCol("ip_status", qdl_seg_ip_status);
    cols[n++] = intCol("flags", qdl_seg_flags);
    cols[n++] = intCol("segid", qdl_seg_segid);
    cols[n++] = intCol("topm_interface_ct", qdl_seg_topm_interface_ct);
    cols[n++] = textCol("hubifid", qdl_seg_hubifid);
    cols[n++] = intCol("xkqtype", qdl_seg_xkqtype);
    cols[n++] = intCol("x", qdl_seg_x);
    cols[n++] = intCol("y", qdl_seg_y);
    if (qdl_seg_comments[0]) cols[n++] = textCol("comments", qdl_seg_comments);
    if (qdl_seg_label[0]) cols[n++] = textCol("label", qdl_seg_label);
    cols[n++] = intCol("extra0", qdl_seg_extra0);
    cols[n++] = intCol("extra1", qdl_seg_extra1);
    if (!sqlInsert(th, __LINE__, kTag, "segmentclass", cols, n)) return false;
    // A segment without a network (id 0) has no membership row.
    if (seg->seg_netid == 0) return true;
    char net[QDL_ID_SIZE];
    snprintf(net, sizeof net, "%d", static_cast<int>(seg->seg_netid));
    dbTracef(__LINE__, kTag, "INSERT INTO oracle.memberof : containedobjid = %d", id);
    SqlCol mem[] = {textCol("containedobjid", qdl_seg_objid), textCol("containerobjid", net)};
    return sqlInsert(th, __LINE__, kTag, "memberof", mem, 2);
}

// Runs the group updates; false after a failed statement (the caller rolls
// back), repointFailed set when the membership change failed (already rolled
// back and ended by the caller's rule below).
static bool updateSegGroups(TopoHandle th, Segment seg, const char* condition, bool* repointFailed) {
    const Obj o = &seg->seg_obj;
    const flag_t m = o->obj_mflags;
    const int id = static_cast<int>(o->obj_id);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    auto run = [&](int line, const char* trace, const SqlCol* cols, int n) {
        dbTracef(line, kTag, trace, id);
        return sqlUpdate(th, line, kTag, "segmentclass", cols, n, condition);
    };
    formatDBtime(qdl_seg_mtime, o->obj_mtime);
    {
        SqlCol c[] = {dateCol("mtime", qdl_seg_mtime)};
        if (!run(__LINE__, "UPDATE mtime in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_CTIME) {
        formatDBtime(qdl_seg_ctime, o->obj_ctime);
        SqlCol c[] = {dateCol("ctime", qdl_seg_ctime)};
        if (!run(__LINE__, "UPDATE ctime in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_NAME) {
        CUT(qdl_seg_selection_name, o->obj_name);
        SqlCol c[] = {textCol("selection_name", qdl_seg_selection_name)};
        if (!run(__LINE__, "UPDATE selection_name in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_STATUS) {
        qdl_seg_ip_status = static_cast<int>(o->obj_status);
        SqlCol c[] = {intCol("ip_status", qdl_seg_ip_status)};
        if (!run(__LINE__, "UPDATE ip_status in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_FLAGS) {
        qdl_seg_flags = static_cast<int>(o->obj_flags);
        SqlCol c[] = {intCol("flags", qdl_seg_flags)};
        if (!run(__LINE__, "UPDATE flags in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & (TOPO_CHG_STIME | TOPO_CHG_CTIME)) {
        formatDBtime(qdl_seg_stime, o->obj_stime);
        SqlCol c[] = {dateCol("stime", qdl_seg_stime)};
        if (!run(__LINE__, "UPDATE stime in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_EXTRA) {
        qdl_seg_extra0 = static_cast<int>(o->obj_extra[0]);
        qdl_seg_extra1 = static_cast<int>(o->obj_extra[1]);
        SqlCol c[] = {intCol("extra0", qdl_seg_extra0), intCol("extra1", qdl_seg_extra1)};
        if (!run(__LINE__, "UPDATE extra0, extra1 in oracle.segmentclass : objid = %d", c, 2)) return false;
    }
    if (m & TOPO_CHG_SEG_NETID) {
        char net[QDL_ID_SIZE];
        snprintf(net, sizeof net, "%d", static_cast<int>(seg->seg_netid));
        if (repointContainer(th, qdl_seg_objid, net, qdl_networkClassID) < 0) {
            *repointFailed = true;
            return false;
        }
    }
    if (m & TOPO_CHG_SEG_SEGID) {
        qdl_seg_segid = static_cast<int>(seg->seg_segid);
        SqlCol c[] = {intCol("segid", qdl_seg_segid)};
        if (!run(__LINE__, "UPDATE segid in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_SEG_IFCNT) {
        qdl_seg_topm_interface_ct = static_cast<int>(seg->seg_ifcnt);
        SqlCol c[] = {intCol("topm_interface_ct", qdl_seg_topm_interface_ct)};
        if (!run(__LINE__, "UPDATE topm_interface_ct in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_XKQTYPE) {
        qdl_seg_xkqtype = static_cast<int>(o->obj_xkqtype);
        SqlCol c[] = {intCol("xkqtype", qdl_seg_xkqtype)};
        if (!run(__LINE__, "UPDATE xkqtype in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_XY) {
        qdl_seg_x = o->obj_x;
        qdl_seg_y = o->obj_y;
        SqlCol c[] = {intCol("x", qdl_seg_x), intCol("y", qdl_seg_y)};
        if (!run(__LINE__, "UPDATE x,y in oracle.segmentclass : objid = %d", c, 2)) return false;
    }
    if ((m & TOPO_CHG_COMMENTS) && o->obj_comments && o->obj_comments[0]) {
        CUT(qdl_seg_comments, o->obj_comments);
        SqlCol c[] = {textCol("comments", qdl_seg_comments)};
        if (!run(__LINE__, "UPDATE comments in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if ((m & TOPO_CHG_LABEL) && o->obj_label && o->obj_label[0]) {
        CUT(qdl_seg_label, o->obj_label);
        SqlCol c[] = {textCol("label", qdl_seg_label)};
        if (!run(__LINE__, "UPDATE label in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
    if (m & TOPO_CHG_SEG_HUBIFID) {
        snprintf(qdl_seg_hubifid, sizeof qdl_seg_hubifid, "%d", static_cast<int>(seg->seg_hubifid));
        SqlCol c[] = {textCol("hubifid", qdl_seg_hubifid)};
        if (!run(__LINE__, "UPDATE hubifid in oracle.segmentclass : objid = %d", c, 1)) return false;
    }
#pragma GCC diagnostic pop
    return true;
}

extern "C" int updateSegSQLRows(TopoHandle th, Segment seg) {
    const Obj o = &seg->seg_obj;
    if (o->obj_mflags & TOPO_CHG_DELETED) return deleteSegSQLRows(th, seg);
    beginLevel(kTag, __LINE__);
    CUT(QDL_segmentClassID, qdl_segmentClassID);
    char condition[64];
    snprintf(qdl_seg_objid, sizeof qdl_seg_objid, "%d", static_cast<int>(o->obj_id));
    snprintf(condition, sizeof condition, "objid = '%s'", qdl_seg_objid);
    bool repointFailed = false;
    bool ok = (o->obj_mflags & TOPO_CHG_NEW) ? insertSeg(th, seg) : updateSegGroups(th, seg, condition, &repointFailed);
    if (!ok) {
        if (repointFailed) {
            dblogPrint(th, DBLOG_ERROR, "Couldn't update seg_net_id\n");
            writeDbLog(__LINE__, kTag, "Couldn't update seg_net_id.");
            writeDbTrace(__LINE__, kTag, "ROLLBACK WORK");
        }
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}
