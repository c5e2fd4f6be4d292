// The topology summary: the one row of topoinfo.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sql_internal.h"
#include "topo_log.h"

// Reads the topology summary from topoinfo into a freshly allocated record and writes a changed
// record back. Both directions run inside one transaction level, which is ended on success and
// failed as soon as a statement does not work. Reading matches cells to fields by column name.
// Writing either inserts the complete row or updates just the column groups whose change bits are
// set. The texts for ids and dates are built in global buffers shared by all calls, so two updates
// must not run at the same time.
static const char kTag[] = "sql/nl_qdl_info";

extern "C" {
// updateTopoInfoSQL formats into these buffers before it builds the columns that point at them.
// Having static storage, the texts outlive the call.
char qdl_info_objid[QDL_ID_SIZE];
char qdl_info_ctime[QDL_DATE_SIZE];
char qdl_info_mtime[QDL_DATE_SIZE];
char qdl_info_stime[QDL_DATE_SIZE];
}

namespace {

// For a retrieve the columns carry no values, just names and types. The insert in
// updateTopoInfoSQL passes kInfoCount with an array of its own, so a column added here must be
// added there too, or the count runs past that array.
const SqlCol kInfoColumns[] = {
    textCol("objid", nullptr), dateCol("ctime", nullptr), dateCol("mtime", nullptr), dateCol("stime", nullptr),
    intCol("flags", 0), intCol("gwcnt", 0), intCol("xkqtype", 0), intCol("topm_network_ct", 0),
    intCol("topm_segment_ct", 0), intCol("topm_node_ct", 0), intCol("topm_interface_ct", 0),
    intCol("scale_x", 0), intCol("scale_y", 0), intCol("extra0", 0), intCol("extra1", 0),
};
constexpr int kInfoCount = sizeof kInfoColumns / sizeof kInfoColumns[0];

// Copies one row into a zeroed record. A column that is absent, unnamed or unknown leaves its
// field at 0, and so does a date that parseDBtime cannot read. The row's column order plays no
// part.
void fillInfo(TopoInfo ti, const SqlRows& rows, int r) {
    Obj o = &ti->topo_obj;
    for (int c = 0; c < rows.columns(r); ++c) {
        const char* n = rows.name(r, c);
        if (!n) continue;
        const char* t = rows.textValue(r, c);
        if (!strcmp(n, "objid")) readIdText(t, &o->obj_id);
        else if (!strcmp(n, "ctime")) parseDBtime(t, &o->obj_ctime);
        else if (!strcmp(n, "mtime")) parseDBtime(t, &o->obj_mtime);
        else if (!strcmp(n, "stime")) parseDBtime(t, &o->obj_stime);
        else if (!strcmp(n, "flags")) o->obj_flags = static_cast<uint16_t>(rows.intValue(r, c));
        else if (!strcmp(n, "gwcnt")) ti->topo_gwcnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "xkqtype")) o->obj_xkqtype = static_cast<uint32_t>(rows.intValue(r, c));
        else if (!strcmp(n, "topm_network_ct")) ti->topo_netcnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "topm_segment_ct")) ti->topo_segcnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "topm_node_ct")) ti->topo_nodecnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "topm_interface_ct")) ti->topo_ifcnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "scale_x")) ti->topo_scale_x = rows.intValue(r, c);
        else if (!strcmp(n, "scale_y")) ti->topo_scale_y = rows.intValue(r, c);
        else if (!strcmp(n, "extra0")) o->obj_extra[0] = static_cast<extra_t>(rows.intValue(r, c));
        else if (!strcmp(n, "extra1")) o->obj_extra[1] = static_cast<extra_t>(rows.intValue(r, c));
    }
}

}  // namespace

// The caller owns the returned record and frees it. Null stands for a failed retrieve, an empty
// table or a level that did not end well; this function itself sets no error on the handle to tell
// them apart.
extern "C" TopoInfo getTopoInfoSQL(TopoHandle th) {
    beginLevel(kTag, __LINE__);
    writeDbTrace(__LINE__, kTag, "SELECT from topoinfo");
    SqlRows rows;
    if (!sqlRetrieve(th, __LINE__, kTag, "topoinfo", kInfoColumns, kInfoCount, nullptr, &rows)) {
        failLevel(th, kTag, __LINE__);
        return nullptr;
    }
    if (rows.count() == 0) {
        // An empty table is no failure, so the level is ended normally and its result does not
        // change the answer.
        endLevel(th, kTag, __LINE__);
        return nullptr;
    }
    TopoInfo result = nullptr;
    for (int r = 0; r < rows.count(); ++r) {
        // Zeroed memory matters, since fillInfo writes only the fields for which the row has a
        // column.
        TopoInfo ti = static_cast<TopoInfo>(calloc(1, sizeof(struct topoInfo_struct)));
        if (!ti) topmOutOfMemory(th);
        ti->topo_obj.obj_ttype = TOPO_TOPINFO;
        fillInfo(ti, rows, r);
        // If the table holds several rows, the last one wins: with three rows, the first two
        // records are freed in turn and the third is returned.
        if (result) free(result);
        result = ti;
    }
    // The values have been copied into the record by now, so the rows can go before the level
    // ends.
    rows.release();
    if (!endLevel(th, kTag, __LINE__)) {
        // A record read in a level that did not end properly is not handed out.
        free(result);
        return nullptr;
    }
    return result;
}

// Takes the change bits in obj_mflags as its instructions and returns 0 or -1. It does not clear
// the bits, so that is left to the caller. All statements share one level, and the first that
// fails leaves through fail, skipping the rest.
extern "C" int updateTopoInfoSQL(TopoHandle th, TopoInfo ti) {
    const Obj o = &ti->topo_obj;
    const flag_t m = o->obj_mflags;
    const int id = static_cast<int>(o->obj_id);
    beginLevel(kTag, __LINE__);
    // Every failing statement returns through this lambda, so the line number given to failLevel
    // is the same for all of them. The failed statement is known by the line passed to its own SQL
    // call.
    auto fail = [&]() {
        failLevel(th, kTag, __LINE__);
        return -1;
    };
    // A new summary is written whole, and the other change bits are not looked at. An existing one
    // goes through the else branch, where stime and xkqtype are not written.
    if (m & TOPO_CHG_NEW) {
        dbTracef(__LINE__, kTag, "INSERT into topoinfo : objid = %d", id);
        snprintf(qdl_info_objid, sizeof qdl_info_objid, "%d", id);
        formatDBtime(qdl_info_ctime, o->obj_ctime);
        formatDBtime(qdl_info_mtime, o->obj_mtime);
        formatDBtime(qdl_info_stime, o->obj_stime);
        const SqlCol cols[] = {
            textCol("objid", qdl_info_objid),
            dateCol("ctime", qdl_info_ctime),
            dateCol("mtime", qdl_info_mtime),
            dateCol("stime", qdl_info_stime),
            intCol("flags", static_cast<int>(o->obj_flags)),
            intCol("gwcnt", static_cast<int>(ti->topo_gwcnt)),
            intCol("xkqtype", static_cast<int>(o->obj_xkqtype)),
            intCol("topm_network_ct", static_cast<int>(ti->topo_netcnt)),
            intCol("topm_segment_ct", static_cast<int>(ti->topo_segcnt)),
            intCol("topm_node_ct", static_cast<int>(ti->topo_nodecnt)),
            intCol("topm_interface_ct", static_cast<int>(ti->topo_ifcnt)),
            intCol("scale_x", ti->topo_scale_x),
            intCol("scale_y", ti->topo_scale_y),
            intCol("extra0", static_cast<int>(o->obj_extra[0])),
            intCol("extra1", static_cast<int>(o->obj_extra[1])),
        };
        if (!sqlInsert(th, __LINE__, kTag, "topoinfo", cols, kInfoCount)) return fail();
    } else {
        dbTracef(__LINE__, kTag, "UPDATE mtime in topoinfo : objid = %d", id);
        // The modification time is written on every update, even when no other bit is set. No
        // condition is passed here or below, as the table is meant to hold a single row.
        formatDBtime(qdl_info_mtime, o->obj_mtime);
        SqlCol mt[] = {dateCol("mtime", qdl_info_mtime)};
        if (!sqlUpdate(th, __LINE__, kTag, "topoinfo", mt, 1, nullptr)) return fail();
        // The bits are independent, and each set bit costs one statement. With TOPO_CHG_CTIME and
        // TOPO_CHG_EXTRA set, three updates run: mtime, ctime, then both extras together.
        if (m & TOPO_CHG_CTIME) {
            dbTracef(__LINE__, kTag, "UPDATE ctime in topoinfo : objid = %d", id);
            formatDBtime(qdl_info_ctime, o->obj_ctime);
            SqlCol c[] = {dateCol("ctime", qdl_info_ctime)};
            if (!sqlUpdate(th, __LINE__, kTag, "topoinfo", c, 1, nullptr)) return fail();
        }
        if (m & TOPO_CHG_FLAGS) {
            dbTracef(__LINE__, kTag, "UPDATE flags in topoinfo : objid = %d", id);
            SqlCol c[] = {intCol("flags", static_cast<int>(o->obj_flags))};
            if (!sqlUpdate(th, __LINE__, kTag, "topoinfo", c, 1, nullptr)) return fail();
        }
        if (m & TOPO_CHG_REFUSED) {  // 0x4 on the summary: its object id changed
            dbTracef(__LINE__, kTag, "UPDATE objid in topoinfo : objid = %d", id);
            snprintf(qdl_info_objid, sizeof qdl_info_objid, "%d", id);
            SqlCol c[] = {textCol("objid", qdl_info_objid)};
            if (!sqlUpdate(th, __LINE__, kTag, "topoinfo", c, 1, nullptr)) return fail();
        }
        if (m & TOPO_CHG_TOPO_SCALE) {
            dbTracef(__LINE__, kTag, "UPDATE scale_x,scale_y in topoinfo : objid = %d", id);
            SqlCol c[] = {intCol("scale_x", ti->topo_scale_x), intCol("scale_y", ti->topo_scale_y)};
            if (!sqlUpdate(th, __LINE__, kTag, "topoinfo", c, 2, nullptr)) return fail();
        }
        if (m & TOPO_CHG_EXTRA) {
            dbTracef(__LINE__, kTag, "UPDATE extra0, extra1 in topoinfo : objid = %d", id);
            SqlCol c[] = {intCol("extra0", static_cast<int>(o->obj_extra[0])),
                          intCol("extra1", static_cast<int>(o->obj_extra[1]))};
            if (!sqlUpdate(th, __LINE__, kTag, "topoinfo", c, 2, nullptr)) return fail();
        }
        // The five counters share one bit and are written together, so a change to one of them
        // rewrites all.
        if (m & TOPO_CHG_TOPO_COUNTS) {
            dbTracef(__LINE__, kTag,
                     "UPDATE gwcnt, topm_network_ct,topm_segment_ct,topm_node_ct, topm_interface_ct in "
                     "oracle.topoinfo : objid = %d",
                     id);
            SqlCol c[] = {intCol("gwcnt", static_cast<int>(ti->topo_gwcnt)),
                          intCol("topm_network_ct", static_cast<int>(ti->topo_netcnt)),
                          intCol("topm_segment_ct", static_cast<int>(ti->topo_segcnt)),
                          intCol("topm_node_ct", static_cast<int>(ti->topo_nodecnt)),
                          intCol("topm_interface_ct", static_cast<int>(ti->topo_ifcnt))};
            if (!sqlUpdate(th, __LINE__, kTag, "topoinfo", c, 5, nullptr)) return fail();
        }
    }
    // The changes count as stored only when the level ends well; otherwise the caller gets -1
    // although every statement worked.
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}
