// The network and segment lists: every row of networkclass or
// segmentclass2_view as a new record in an engine wrapper list.
#include <cstdlib>
#include <cstring>

#include "sql_internal.h"
#include "topo_lists.h"
#include "topo_log.h"

// Turns each row of the network table or the segment view into a zeroed engine record and collects
// the records in a wrapper list that the caller then owns. One reader handles both kinds; the
// caller's table, column set, record size, type and fill function make the difference. The fill
// functions try the columns common to all objects first and then their own. Rows are read inside
// one transaction level, and a failure at any step discards the whole list, so a partial one is
// never returned.
static const char kNetTag[] = "sql/nl_qdl_net";
static const char kSegTag[] = "sql/nl_qdl_seg";

namespace {

// These are the columns requested from networkclass. Adding one here is not enough: without a
// matching name in fillCommon or fillNetwork its value is fetched and then ignored.
const SqlCol kNetColumns[] = {
    textCol("objid", nullptr),       textCol("ip_network_name", nullptr), dateCol("ctime", nullptr),
    dateCol("mtime", nullptr),       dateCol("stime", nullptr),           intCol("ip_status", 0),
    intCol("flags", 0),              textCol("ip_address", nullptr),      textCol("ip_subnet_mask", nullptr),
    intCol("topm_interface_ct", 0),  intCol("topm_segment_ct", 0),        intCol("nextsegid", 0),
    textCol("topm_default_segid", nullptr), intCol("scale_x", 0),         intCol("scale_y", 0),
    intCol("xkqtype", 0),            intCol("x", 0),                      intCol("y", 0),
    textCol("comments", nullptr),    textCol("label", nullptr),           textCol("rootdev", nullptr),
    intCol("extra0", 0),             intCol("extra1", 0),
};

// The segment view has no scale or mask columns, but it supplies containerobjid, from which
// fillSegment takes the id of the network that holds the segment.
const SqlCol kSegColumns[] = {
    textCol("objid", nullptr),      textCol("selection_name", nullptr), dateCol("ctime", nullptr),
    dateCol("mtime", nullptr),      dateCol("stime", nullptr),          intCol("ip_status", 0),
    intCol("flags", 0),             intCol("segid", 0),                 intCol("topm_interface_ct", 0),
    textCol("hubifid", nullptr),    intCol("xkqtype", 0),               intCol("x", 0),
    intCol("y", 0),                 textCol("comments", nullptr),       textCol("label", nullptr),
    intCol("extra0", 0),            intCol("extra1", 0),                textCol("containerobjid", nullptr),
};

// The columns every object row shares; false when the name is none of them.
bool fillCommon(Obj o, const char* n, const SqlRows& rows, int r, int c, const char* nameColumn,
                const char* tag) {
    // The cell is read as text before its type is known. Only the id, name, date and free-text
    // branches use t; numeric columns are read again with intValue.
    const char* t = rows.textValue(r, c);
    if (!strcmp(n, "objid")) readIdText(t, &o->obj_id);
    else if (!strcmp(n, nameColumn)) o->obj_name = readText(t, __LINE__, tag);
    else if (!strcmp(n, "ctime")) parseDBtime(t, &o->obj_ctime);
    else if (!strcmp(n, "mtime")) parseDBtime(t, &o->obj_mtime);
    else if (!strcmp(n, "stime")) parseDBtime(t, &o->obj_stime);
    else if (!strcmp(n, "ip_status")) o->obj_status = static_cast<TopoStatusType>(rows.intValue(r, c));
    else if (!strcmp(n, "flags")) o->obj_flags = static_cast<uint16_t>(rows.intValue(r, c));
    else if (!strcmp(n, "xkqtype")) o->obj_xkqtype = static_cast<uint32_t>(rows.intValue(r, c));
    else if (!strcmp(n, "x")) o->obj_x = rows.intValue(r, c);
    else if (!strcmp(n, "y")) o->obj_y = rows.intValue(r, c);
    else if (!strcmp(n, "comments")) o->obj_comments = readText(t, __LINE__, tag);
    else if (!strcmp(n, "label")) o->obj_label = readText(t, __LINE__, tag);
    else if (!strcmp(n, "extra0")) o->obj_extra[0] = static_cast<extra_t>(rows.intValue(r, c));
    else if (!strcmp(n, "extra1")) o->obj_extra[1] = static_cast<extra_t>(rows.intValue(r, c));
    else return false;
    // True means the name was recognised, not that the value was good: an unreadable date also
    // ends here, with its field set to 0.
    return true;
}

void fillNetwork(Network net, const SqlRows& rows, int r) {
    for (int c = 0; c < rows.columns(r); ++c) {
        const char* n = rows.name(r, c);
        // The null test must come first, as fillCommon passes the name to strcmp. The object's
        // name is in ip_network_name here, whereas segments use selection_name.
        if (!n || fillCommon(&net->net_obj, n, rows, r, c, "ip_network_name", kNetTag)) continue;
        const char* t = rows.textValue(r, c);
        // The address goes into the common object part, although only networks read it from a
        // column of this name; the mask and rootdev are fields of the network itself.
        if (!strcmp(n, "ip_address")) net->net_obj.obj_addr = readAddress(t, __LINE__, kNetTag);
        else if (!strcmp(n, "ip_subnet_mask")) net->net_mask = readAddress(t, __LINE__, kNetTag);
        else if (!strcmp(n, "topm_interface_ct")) net->net_ifcnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "topm_segment_ct")) net->net_segcnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "nextsegid")) net->net_nextsegid = static_cast<segid_t>(rows.intValue(r, c));
        else if (!strcmp(n, "topm_default_segid")) readIdText(t, &net->net_defsegid);
        else if (!strcmp(n, "scale_x")) net->net_scale_x = rows.intValue(r, c);
        else if (!strcmp(n, "scale_y")) net->net_scale_y = rows.intValue(r, c);
        else if (!strcmp(n, "rootdev")) net->net_rootdev = readAddress(t, __LINE__, kNetTag);
    }
}

void fillSegment(Segment seg, const SqlRows& rows, int r) {
    for (int c = 0; c < rows.columns(r); ++c) {
        const char* n = rows.name(r, c);
        // Whatever fillCommon takes is finished. For example, "flags" stops here, while "segid"
        // comes back false and goes on to the chain below.
        if (!n || fillCommon(&seg->seg_obj, n, rows, r, c, "selection_name", kSegTag)) continue;
        const char* t = rows.textValue(r, c);
        if (!strcmp(n, "segid")) seg->seg_segid = static_cast<segid_t>(rows.intValue(r, c));
        else if (!strcmp(n, "topm_interface_ct")) seg->seg_ifcnt = static_cast<counter_t>(rows.intValue(r, c));
        else if (!strcmp(n, "hubifid")) readIdText(t, &seg->seg_hubifid);
        else if (!strcmp(n, "containerobjid")) readIdText(t, &seg->seg_netid);
    }
}

// The shared reader of both lists.
Wrapper listObjects(TopoHandle th, const char* tag, const char* trace, const char* table, const SqlCol* cols,
                    int ncols, size_t recordSize, topo_types kind,
                    void (*fill)(void* record, const SqlRows& rows, int r)) {
    // The level opens before the list is allocated, so even a failed allocation has to close it
    // with failLevel.
    beginLevel(tag, __LINE__);
    Wrapper list = wrapperListNew();
    if (!list) {
        failLevel(th, tag, __LINE__);
        topoSetError(th, TOPO_E_SQL, 0);
        return nullptr;
    }
    writeDbTrace(__LINE__, tag, trace);
    SqlRows rows;
    if (!sqlRetrieve(th, __LINE__, tag, table, cols, ncols, nullptr, &rows)) {
        // The list is still empty, so freeing the list alone is enough. Once records have been
        // added, the failure paths use wrapperListFreeAll instead.
        wrapperListFree(list);
        failLevel(th, tag, __LINE__);
        topoSetError(th, TOPO_E_SQL, static_cast<int>(qdlLastRetcode));
        return nullptr;
    }
    bool appendFailed = false;
    for (int r = 0; r < rows.count(); ++r) {
        // recordSize covers the full network or segment, while the pointer is used as the common
        // object part. This works only as long as that part is the first member of both
        // structures, because fill casts the same address back to the full type.
        Obj o = static_cast<Obj>(calloc(1, recordSize));
        if (!o) topmOutOfMemory(th);
        // The type is set by hand because no column in either set supplies it.
        o->obj_ttype = kind;
        fill(o, rows, r);
        if (!wrapperListAdd(list, o, nullptr)) {
            // A record that could not be added does not belong to the list, so wrapperListFreeAll
            // below would miss it; it is freed here.
            freeObject(o);
            appendFailed = true;
            break;
        }
    }
    // Breaking out of the loop rather than returning lets success and failure share this release,
    // and the rows are given back before the level ends or fails.
    rows.release();
    if (appendFailed) {
        failLevel(th, tag, __LINE__);
        wrapperListFreeAll(list);
        topoSetError(th, TOPO_E_SQL, 0);
        return nullptr;
    }
    if (!endLevel(th, tag, __LINE__)) {
        // The records are complete at this point, but they are dropped because the level they were
        // read in did not end well.
        wrapperListFreeAll(list);
        topoSetError(th, TOPO_E_SQL, 0);
        return nullptr;
    }
    // The list is circular with a head entry, so a head whose next is itself means no rows. The
    // caller then gets null, as on failure, but this path sets no error on the handle, unlike the
    // failure paths above.
    if (list->next == list) {
        wrapperListFree(list);
        return nullptr;
    }
    return list;
}

}  // namespace

extern "C" Wrapper listNetworksSQL(TopoHandle th) {
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // that listObjects takes. It restores the record's real type for fillNetwork.
    return listObjects(th, kNetTag, "retrieve rows for networkclass", "networkclass", kNetColumns,
                       sizeof kNetColumns / sizeof kNetColumns[0], sizeof(struct network_struct), TOPO_NETWORK,
                       [](void* rec, const SqlRows& rows, int r) { fillNetwork(static_cast<Network>(rec), rows, r); });
}

extern "C" Wrapper listSegmentsSQL(TopoHandle th) {
    // Record size, type constant and the cast in the lambda must all name the same kind. A smaller
    // size with this fill would write past the allocated record.
    return listObjects(th, kSegTag, "retrieve rows from segmentclass", "segmentclass2_view", kSegColumns,
                       sizeof kSegColumns / sizeof kSegColumns[0], sizeof(struct segment_struct), TOPO_SEGMENT,
                       [](void* rec, const SqlRows& rows, int r) { fillSegment(static_cast<Segment>(rec), rows, r); });
}
