// The IP-topology query API: the operations' frame, the object id lookups,
// the topology counts and the selections of networks, segments, nodes and
// interfaces, by criteria and by parent.
#include <cstring>

#include "selection.h"

using zrdb::Condition;
using zrdb::Field;
using zrdb::format;

namespace zrdb {

int inRange(zrDbHandle* h, int32_t value, int32_t low, int32_t high, int error) {
    if (value >= low && value <= high) return 0;
    ZR_LOG_ERROR(h, error);
    ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
    return 1;
}

int windowCriterion(zrDbHandle* h, std::string& from, const std::string& to, Condition& cond, const char* joiner) {
    if (from.empty() && to.empty()) return 0;
    time_t start = 0, end = 0;
    if (timeWindow(h, from, to, &start, &end)) return 1;
    cond.window(h, "mtime", start, end, joiner);
    return 0;
}

int parentId(zrDbHandle* h, const std::string& objid, const std::string& name,
             int (*lookup)(zrDbHandle*, const char*, std::string*), std::string* out) {
    if (!objid.empty()) {
        *out = objid;
        return 0;
    }
    if (name.empty()) {
        ZR_LOG_ERROR(h, 70);
        ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
        return 1;
    }
    return lookup(h, name.c_str(), out);
}

}  // namespace zrdb

namespace {

// The API operation frame of the selections and fetches.
#define TOPO_FRAME(name)           \
    zrdb::Traced traced(h, __LINE__, ZR_FILE, name); \
    if (!zrdb::apiReady(h)) return -1

bool fetchAccepts(zrDbHandle* h, std::initializer_list<int> kinds) {
    for (int k : kinds)
        if (h->state->selectionKind == k) return true;
    zrReportError(h, 25);
    h->state->connected = 0;
    return false;
}

int selected(zrDbHandle* h, int rc, int kind) {
    if (rc) return -1;
    h->state->selectionKind = kind;
    return 0;
}

int checkNet(zrDbHandle* h, const zrNetFilter* f) {
    return zrCheckStrLen(h, f->objid, ZR_OBJID_MAX) || zrCheckStrLen(h, f->ip_network_name, ZR_NAME_MAX) ||
           zrCheckStrLen(h, f->mtime_from, ZR_MTIME_MAX) || zrCheckStrLen(h, f->mtime_to, ZR_MTIME_MAX) ||
           zrCheckStrLen(h, f->ip_address, ZR_ADDRESS_MAX) || zrCheckStrLen(h, f->ip_subnet_mask, ZR_ADDRESS_MAX);
}

int checkSeg(zrDbHandle* h, const zrSegFilter* f) {
    return zrCheckStrLen(h, f->objid, ZR_OBJID_MAX) || zrCheckStrLen(h, f->selection_name, ZR_NAME_MAX) ||
           zrCheckStrLen(h, f->mtime_from, ZR_MTIME_MAX) || zrCheckStrLen(h, f->mtime_to, ZR_MTIME_MAX);
}

int checkNode(zrDbHandle* h, const zrNodeFilter* f) {
    return zrCheckStrLen(h, f->objid, ZR_OBJID_MAX) || zrCheckStrLen(h, f->ip_hostname, ZR_NAME_MAX) ||
           zrCheckStrLen(h, f->mtime_from, ZR_MTIME_MAX) || zrCheckStrLen(h, f->mtime_to, ZR_MTIME_MAX) ||
           zrCheckStrLen(h, f->snmpaddr, ZR_ADDRESS_MAX);
}

int checkIf(zrDbHandle* h, const zrIfFilter* f) {
    return zrCheckStrLen(h, f->objid, ZR_OBJID_MAX) || zrCheckStrLen(h, f->mtime_from, ZR_MTIME_MAX) ||
           zrCheckStrLen(h, f->mtime_to, ZR_MTIME_MAX) || zrCheckStrLen(h, f->ip_address, ZR_ADDRESS_MAX) ||
           zrCheckStrLen(h, f->ip_subnet_mask, ZR_ADDRESS_MAX) ||
           zrCheckStrLen(h, f->snmp_ifphysaddr, ZR_PHYSADDR_MAX);
}

const std::vector<Field<zrNetRow>>& netFields() {
    using R = zrNetRow;
    static const std::vector<Field<R>> f = {
        zrdb::textField("objid", &R::objid, ZR_OBJID_MAX),
        zrdb::textField("ip_network_name", &R::ip_network_name, ZR_NAME_MAX),
        zrdb::dateField("ctime", &R::ctime),
        zrdb::dateField("mtime", &R::mtime),
        zrdb::dateField("stime", &R::stime),
        zrdb::intField("ip_status", &R::ip_status),
        zrdb::intField("flags", &R::flags),
        zrdb::textField("ip_address", &R::ip_address, ZR_ADDRESS_MAX),
        zrdb::textField("ip_subnet_mask", &R::ip_subnet_mask, ZR_ADDRESS_MAX),
        zrdb::intField("topm_interface_ct", &R::topm_interface_ct),
        zrdb::intField("topm_segment_ct", &R::topm_segment_ct),
        zrdb::textField("topm_default_segid", &R::topm_default_segid, ZR_OBJID_MAX - 1),
    };
    return f;
}

const std::vector<Field<zrSegRow>>& segFields() {
    using R = zrSegRow;
    static const std::vector<Field<R>> f = {
        zrdb::textField("objid", &R::objid, ZR_OBJID_MAX),
        zrdb::textField("selection_name", &R::selection_name, ZR_NAME_MAX),
        zrdb::dateField("ctime", &R::ctime),
        zrdb::dateField("mtime", &R::mtime),
        zrdb::dateField("stime", &R::stime),
        zrdb::intField("ip_status", &R::ip_status),
        zrdb::intField("flags", &R::flags),
        zrdb::intField("topm_interface_ct", &R::topm_interface_ct),
    };
    return f;
}

const std::vector<Field<zrNodeRow>>& nodeFields() {
    using R = zrNodeRow;
    static const std::vector<Field<R>> f = {
        zrdb::textField("objid", &R::objid, ZR_OBJID_MAX),
        zrdb::textField("ip_hostname", &R::ip_hostname, ZR_NAME_MAX),
        zrdb::dateField("ctime", &R::ctime),
        zrdb::dateField("mtime", &R::mtime),
        zrdb::dateField("stime", &R::stime),
        zrdb::intField("ip_status", &R::ip_status),
        zrdb::intField("flags", &R::flags),
        zrdb::textField("snmp_sysdescr", &R::snmp_sysdescr, ZR_NAME_MAX),
        zrdb::textField("snmp_syslocation", &R::snmp_syslocation, ZR_NAME_MAX),
        zrdb::textField("snmp_syscontact", &R::snmp_syscontact, ZR_NAME_MAX),
        zrdb::intField("topm_interface_ct", &R::topm_interface_ct),
        zrdb::textField("snmp_sysobjid", &R::snmp_sysobjid, ZR_NAME_MAX),
        zrdb::intField("ipforwarding", &R::ipforwarding),
        zrdb::textField("snmpaddr", &R::snmpaddr, ZR_ADDRESS_MAX),
    };
    return f;
}

const std::vector<Field<zrIfRow>>& ifFields() {
    using R = zrIfRow;
    static const std::vector<Field<R>> f = {
        zrdb::textField("objid", &R::objid, ZR_OBJID_MAX),
        zrdb::textField("snmp_ifdescr", &R::snmp_ifdescr, ZR_NAME_MAX),
        zrdb::dateField("ctime", &R::ctime),
        zrdb::dateField("mtime", &R::mtime),
        zrdb::dateField("stime", &R::stime),
        zrdb::intField("ip_status", &R::ip_status),
        zrdb::intField("flags", &R::flags),
        zrdb::textField("ip_address", &R::ip_address, ZR_ADDRESS_MAX),
        zrdb::textField("ip_subnet_mask", &R::ip_subnet_mask, ZR_ADDRESS_MAX),
        zrdb::intField("ifnumber", &R::ifnumber),
        zrdb::intField("snmp_iftype", &R::snmp_iftype),
        zrdb::textField("snmp_ifphysaddr", &R::snmp_ifphysaddr, 39),
    };
    return f;
}

// A lookup of an object id by name: the last matching row's objid.
int lookupId(zrDbHandle* h, const char* op, const char* table, const char* key, const char* name,
             std::string* objid) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, op);
    if (zrdb::notOpen(h)) return 1;
    Condition cond;
    cond.text(key, name ? name : "");
    return zrdb::atLevel(h, op, [&] {
        zrdb::Request req(table, {{"objid", QDL_KIND_TEXT}});
        int count = 0;
        if (!zrdb::retrieve(h, req, cond, &count)) {
            zrdb::abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, format("QDL_retrieve_rows( %s - objid where %s", table, cond.shown().c_str()), ZR_TRACE_SELECT);
        if (count == 0) {
            ZR_LOG_ERROR(h, 65);
            ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
            zrRollbackDbSQL(h);
            if (zrdb::automatic(h)) zrFreeSelectCtx(h);
            return 1;
        }
        for (uint32_t r = 0; r < seq_len(req.rows()); ++r) {
            uint32_t n = 0;
            zrdb::columnAt(req.rows(), r, 0, &n);
            for (uint32_t k = 0; k < n; ++k) {
                const QDL_Column* c = zrdb::columnAt(req.rows(), r, k, nullptr);
                if (c && c->name && !std::strcmp(c->name, "objid")) *objid = zrdb::textOf(c, ZR_OBJID_MAX);
            }
        }
        return zrdb::finishLevel(h);
    });
}

// A selection by criteria or by parent: its start, then the retrieval.
template <class Row>
int select(zrDbHandle* h, const char* op, const char* table, const std::vector<Field<Row>>& fields,
           const char* prefix, const Condition& cond) {
    if (zrdb::startSelection(h)) return 1;
    return zrdb::retrieveInto(h, op, table, fields, prefix, cond);
}

}  // namespace

// ---------------------------------------------------------------- API level

int zrGetNetId(zrDbHandle* h, const char* name, std::string* objid) {
    TOPO_FRAME("zrGetNetId");
    return zrGetNetIdSQL(h, name, objid) ? -1 : 0;
}

int zrGetSegId(zrDbHandle* h, const char* name, std::string* objid) {
    TOPO_FRAME("zrGetSegId");
    return zrGetSegIdSQL(h, name, objid) ? -1 : 0;
}

int zrGetNodeId(zrDbHandle* h, const char* name, std::string* objid) {
    TOPO_FRAME("zrGetNodeId");
    return zrGetNodeIdSQL(h, name, objid) ? -1 : 0;
}

int zrGetTopoInfoDb(zrDbHandle* h, zrTopoCounts* counts) {
    TOPO_FRAME("zrGetTopoInfoDb");
    return zrGetTopoInfoDbSQL(h, counts) ? -1 : 0;
}

int zrPreSelNetDb(zrDbHandle* h, zrNetFilter* f) {
    TOPO_FRAME("zrPreSelNetDb");
    if (checkNet(h, f)) return -1;
    return selected(h, zrPreSelNetDbSQL(h, f), ZR_SEL_NET);
}

int zrPreSelSegDb(zrDbHandle* h, zrSegFilter* f) {
    TOPO_FRAME("zrPreSelSegDb");
    if (checkSeg(h, f)) return -1;
    return selected(h, zrPreSelSegDbSQL(h, f), ZR_SEL_SEG);
}

int zrPreSelNodeDb(zrDbHandle* h, zrNodeFilter* f) {
    TOPO_FRAME("zrPreSelNodeDb");
    if (checkNode(h, f)) return -1;
    return selected(h, zrPreSelNodeDbSQL(h, f), ZR_SEL_NODE);
}

int zrPreSelIfDb(zrDbHandle* h, zrIfFilter* f) {
    TOPO_FRAME("zrPreSelIfDb");
    if (checkIf(h, f)) return -1;
    return selected(h, zrPreSelIfDbSQL(h, f), ZR_SEL_IF);
}

int zrPreSelNetSegDb(zrDbHandle* h, zrNetFilter* p) {
    TOPO_FRAME("zrPreSelNetSegDb");
    if (checkNet(h, p)) return -1;
    return selected(h, zrPreSelNetSegDbSQL(h, p), ZR_SEL_NET_SEG);
}

int zrPreSelNetNodeDb(zrDbHandle* h, zrNetFilter* p) {
    TOPO_FRAME("zrPreSelNetNodeDb");
    if (checkNet(h, p)) return -1;
    return selected(h, zrPreSelNetNodeDbSQL(h, p), ZR_SEL_NET_NODE);
}

int zrPreSelSegNodeDb(zrDbHandle* h, zrSegFilter* p) {
    TOPO_FRAME("zrPreSelSegNodeDb");
    if (checkSeg(h, p)) return -1;
    return selected(h, zrPreSelSegNodeDbSQL(h, p), ZR_SEL_SEG_NODE);
}

int zrPreSelNetIfDb(zrDbHandle* h, zrNetFilter* p) {
    TOPO_FRAME("zrPreSelNetIfDb");
    if (checkNet(h, p)) return -1;
    return selected(h, zrPreSelNetIfDbSQL(h, p), ZR_SEL_NET_IF);
}

int zrPreSelSegIfDb(zrDbHandle* h, zrSegFilter* p) {
    TOPO_FRAME("zrPreSelSegIfDb");
    if (checkSeg(h, p)) return -1;
    return selected(h, zrPreSelSegIfDbSQL(h, p), ZR_SEL_SEG_IF);
}

int zrPreSelNodeIfDb(zrDbHandle* h, zrNodeFilter* p) {
    TOPO_FRAME("zrPreSelNodeIfDb");
    if (checkNode(h, p)) return -1;
    return selected(h, zrPreSelNodeIfDbSQL(h, p), ZR_SEL_NODE_IF);
}

int zrFetchNetDb(zrDbHandle* h, zrNetRow* row) {
    TOPO_FRAME("zrFetchNetDb");
    if (!fetchAccepts(h, {ZR_SEL_NET})) return -1;
    int rc = zrFetchNetDbSQL(h, row);
    return rc == 1 ? -1 : rc;
}

int zrFetchSegDb(zrDbHandle* h, zrSegRow* row) {
    TOPO_FRAME("zrFetchSegDb");
    if (!fetchAccepts(h, {ZR_SEL_SEG, ZR_SEL_NET_SEG})) return -1;
    int rc = zrFetchSegDbSQL(h, row);
    return rc == 1 ? -1 : rc;
}

int zrFetchNodeDb(zrDbHandle* h, zrNodeRow* row) {
    TOPO_FRAME("zrFetchNodeDb");
    if (!fetchAccepts(h, {ZR_SEL_NODE, ZR_SEL_NET_NODE, ZR_SEL_SEG_NODE})) return -1;
    int rc = zrFetchNodeDbSQL(h, row);
    return rc == 1 ? -1 : rc;
}

int zrFetchIfDb(zrDbHandle* h, zrIfRow* row) {
    TOPO_FRAME("zrFetchIfDb");
    if (!fetchAccepts(h, {ZR_SEL_IF, ZR_SEL_NET_IF, ZR_SEL_SEG_IF, ZR_SEL_NODE_IF})) return -1;
    int rc = zrFetchIfDbSQL(h, row);
    return rc == 1 ? -1 : rc;
}

// ---------------------------------------------------------------- SQL level

int zrGetNetIdSQL(zrDbHandle* h, const char* name, std::string* objid) {
    return lookupId(h, "zrGetNetIdSQL", "networkclass", "ip_network_name", name, objid);
}

int zrGetSegIdSQL(zrDbHandle* h, const char* name, std::string* objid) {
    return lookupId(h, "zrGetSegIdSQL", "segmentclass", "selection_name", name, objid);
}

int zrGetNodeIdSQL(zrDbHandle* h, const char* name, std::string* objid) {
    return lookupId(h, "zrGetNodeIdSQL", "nodeclass", "ip_hostname", name, objid);
}

int zrGetTopoInfoDbSQL(zrDbHandle* h, zrTopoCounts* counts) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrGetTopoInfoDbSQL");
    if (zrdb::notOpen(h)) return 1;
    return zrdb::atLevel(h, "zrGetTopoInfoDbSQL", [&] {
        zrdb::Request req("topoinfo", {{"gwcnt", QDL_KIND_INTEGER},
                                       {"topm_network_ct", QDL_KIND_INTEGER},
                                       {"topm_segment_ct", QDL_KIND_INTEGER},
                                       {"topm_node_ct", QDL_KIND_INTEGER},
                                       {"topm_interface_ct", QDL_KIND_INTEGER}});
        int count = 0;
        if (!zrdb::protectedCall(h, __LINE__, [&] {
                QDL_retrieve_rows(h->qdlInstance, h->qdlConnection, req.rows(), nullptr, &count);
            })) {
            zrdb::abandonLevel(h);
            return 1;
        }
        req.markRetrieved();
        ZR_TRACE(h, "QDL_retrieve_rows( topoinfo )", ZR_TRACE_SELECT);
        struct {
            const char* name;
            int32_t zrTopoCounts::*field;
        } const map[] = {{"gwcnt", &zrTopoCounts::gwcnt},
                         {"topm_network_ct", &zrTopoCounts::topm_network_ct},
                         {"topm_segment_ct", &zrTopoCounts::topm_segment_ct},
                         {"topm_node_ct", &zrTopoCounts::topm_node_ct},
                         {"topm_interface_ct", &zrTopoCounts::topm_interface_ct}};
        for (uint32_t r = 0; r < seq_len(req.rows()); ++r) {
            uint32_t n = 0;
            zrdb::columnAt(req.rows(), r, 0, &n);
            for (uint32_t k = 0; k < n; ++k) {
                const QDL_Column* c = zrdb::columnAt(req.rows(), r, k, nullptr);
                for (const auto& m : map)
                    if (c && c->name && !std::strcmp(c->name, m.name)) counts->*m.field = c->null ? 0 : c->value.integer;
            }
        }
        return zrdb::finishLevel(h);
    });
}

namespace {

// The criteria every kind's selection begins with, in this order: the
// window, the object id, the name (a column or none), the status (1 to 8)
// and the flags (0 to flagsMax). 1 after a refusal.
int leadingCriteria(zrDbHandle* h, Condition& c, std::string& from, const std::string& to, const char* joiner,
                    const std::string& objid, const char* nameColumn, const std::string& name, int32_t status,
                    int32_t flags, int32_t flagsMax) {
    if (zrdb::windowCriterion(h, from, to, c, joiner)) return 1;
    if (!objid.empty()) c.text("objid", objid);
    if (nameColumn && !name.empty()) c.text(nameColumn, name);
    if (status != -1) {
        if (zrdb::inRange(h, status, 1, 8, 67)) return 1;
        c.integer("ip_status", status);
    }
    if (flags != -1) {
        if (zrdb::inRange(h, flags, 0, flagsMax, 68)) return 1;
        c.integer("flags", flags);
    }
    return 0;
}

void textCriterion(Condition& c, const char* column, const std::string& value) {
    if (!value.empty()) c.text(column, value);
}

}  // namespace

int zrPreSelNetDbSQL(zrDbHandle* h, zrNetFilter* f) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrPreSelNetDbSQL");
    if (zrdb::notOpen(h)) return 1;
    Condition c;
    if (leadingCriteria(h, c, f->mtime_from, f->mtime_to, "AND", f->objid, "ip_network_name", f->ip_network_name,
                        f->ip_status, f->flags, 63))
        return 1;
    textCriterion(c, "ip_address", f->ip_address);
    textCriterion(c, "ip_subnet_mask", f->ip_subnet_mask);
    return select(h, "zrPreSelNetDbSQL", "networkclass", netFields(), "", c);
}

int zrPreSelSegDbSQL(zrDbHandle* h, zrSegFilter* f) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrPreSelSegDbSQL");
    if (zrdb::notOpen(h)) return 1;
    Condition c;
    if (leadingCriteria(h, c, f->mtime_from, f->mtime_to, "AND", f->objid, "selection_name", f->selection_name,
                        f->ip_status, f->flags, 255))
        return 1;
    return select(h, "zrPreSelSegDbSQL", "segmentclass", segFields(), "", c);
}

int zrPreSelNodeDbSQL(zrDbHandle* h, zrNodeFilter* f) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrPreSelNodeDbSQL");
    if (zrdb::notOpen(h)) return 1;
    Condition c;
    // The node window joins its comparisons with a lower-case "and".
    if (leadingCriteria(h, c, f->mtime_from, f->mtime_to, "and", f->objid, "ip_hostname", f->ip_hostname,
                        f->ip_status, f->flags, 511))
        return 1;
    if (f->ipforwarding != -1) {
        if (zrdb::inRange(h, f->ipforwarding, 0, 2, 72)) return 1;
        c.integer("ipforwarding", f->ipforwarding);
    }
    textCriterion(c, "snmpaddr", f->snmpaddr);
    return select(h, "zrPreSelNodeDbSQL", "nodeclass", nodeFields(), "", c);
}

int zrPreSelIfDbSQL(zrDbHandle* h, zrIfFilter* f) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrPreSelIfDbSQL");
    if (zrdb::notOpen(h)) return 1;
    Condition c;
    if (leadingCriteria(h, c, f->mtime_from, f->mtime_to, "AND", f->objid, nullptr, "", f->ip_status, f->flags,
                        60927))
        return 1;
    textCriterion(c, "ip_address", f->ip_address);
    textCriterion(c, "ip_subnet_mask", f->ip_subnet_mask);
    if (f->snmp_iftype != -1) {
        if (zrdb::inRange(h, f->snmp_iftype, 1, 28, 71)) return 1;
        c.integer("snmp_iftype", f->snmp_iftype);
    }
    textCriterion(c, "snmp_ifphysaddr", f->snmp_ifphysaddr);
    return select(h, "zrPreSelIfDbSQL", "interfaceclass", ifFields(), "", c);
}

namespace {

// A selection by parent: the parent's id (a lookup by name works inside the
// selection's level, which commits for both), the buffer's check, the view.
template <class Row>
int byParent(zrDbHandle* h, const char* op, const std::string& objid, const std::string& name,
             int (*lookup)(zrDbHandle*, const char*, std::string*), const char* view, const char* key,
             const std::vector<Field<Row>>& fields, const char* prefix) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, op);
    if (zrdb::notOpen(h)) return 1;
    if (objid.empty() && name.empty()) return zrdb::parentId(h, objid, name, lookup, nullptr);
    return zrdb::atLevel(h, op, [&] {
        std::string parent;
        if (zrdb::parentId(h, objid, name, lookup, &parent)) {
            // The lookup rolled back and closed its own level.
            if (zrdb::automatic(h)) zrFreeSelectCtx(h);
            return 1;
        }
        if (zrdb::startSelection(h)) {
            zrdb::finishLevel(h);
            return 1;
        }
        Condition c;
        c.text(key, parent);
        return zrdb::retrieveRows(h, view, fields, prefix, c);
    });
}

}  // namespace

int zrPreSelNetSegDbSQL(zrDbHandle* h, zrNetFilter* p) {
    return byParent(h, "zrPreSelNetSegDbSQL", p->objid, p->ip_network_name, zrGetNetIdSQL, "segmentclass1_view",
                    "objid", segFields(), "s.");
}

int zrPreSelNetNodeDbSQL(zrDbHandle* h, zrNetFilter* p) {
    return byParent(h, "zrPreSelNetNodeDbSQL", p->objid, p->ip_network_name, zrGetNetIdSQL, "nodeclass2_view",
                    "objid", nodeFields(), "n.");
}

int zrPreSelSegNodeDbSQL(zrDbHandle* h, zrSegFilter* p) {
    return byParent(h, "zrPreSelSegNodeDbSQL", p->objid, p->selection_name, zrGetSegIdSQL, "nodeclass1_view",
                    "objid", nodeFields(), "n.");
}

int zrPreSelNodeIfDbSQL(zrDbHandle* h, zrNodeFilter* p) {
    return byParent(h, "zrPreSelNodeIfDbSQL", p->objid, p->ip_hostname, zrGetNodeIdSQL, "interfacecls1_view",
                    "memberofobjid", ifFields(), "");
}

int zrPreSelNetIfDbSQL(zrDbHandle* h, zrNetFilter* p) {
    return byParent(h, "zrPreSelNetIfDbSQL", p->objid, p->ip_network_name, zrGetNetIdSQL, "interfacecls2_view",
                    "coupledwithobjid1", ifFields(), "");
}

int zrPreSelSegIfDbSQL(zrDbHandle* h, zrSegFilter* p) {
    return byParent(h, "zrPreSelSegIfDbSQL", p->objid, p->selection_name, zrGetSegIdSQL, "interfacecls3_view",
                    "coupledwithobjid1", ifFields(), "");
}

int zrFetchNetDbSQL(zrDbHandle* h, zrNetRow* row) { return zrdb::fetchFrom(h, "zrFetchNetDbSQL", row); }
int zrFetchSegDbSQL(zrDbHandle* h, zrSegRow* row) { return zrdb::fetchFrom(h, "zrFetchSegDbSQL", row); }
int zrFetchNodeDbSQL(zrDbHandle* h, zrNodeRow* row) { return zrdb::fetchFrom(h, "zrFetchNodeDbSQL", row); }

int zrFetchIfDbSQL(zrDbHandle* h, zrIfRow* row) {
    // The alias and the state bits are the caller's: the layer never fills them.
    std::string alias = row->ifAlias;
    int32_t bits = row->ifStateBits;
    int rc = zrdb::fetchFrom(h, "zrFetchIfDbSQL", row);
    row->ifAlias = alias;
    row->ifStateBits = bits;
    return rc;
}
