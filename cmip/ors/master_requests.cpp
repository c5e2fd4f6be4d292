// The master's request handlers: creates, deletes and wildcard deletes of
// entries, the get of the database's four attributes, and the collection
// the administration tool asks for. Who may change what is decided by the
// access identity, and the host it names is believed only when it is the
// station the postmaster says the request came from: for this station, a
// registration of root's.
#include "master_requests.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "eventbuf.h"
#include "handover.h"
#include "master.h"
#include "orslog.h"
#include "peers.h"
#include "regsvcd.h"
#include "transactions.h"

namespace {

QZcOIdType kMasterClassArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 19};
QZcOIdType kMasterNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 36};

std::string timeText(time_t t) {
    char b[16];
    std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(t) & 0xffffffffUL);
    return b;
}

// The sender prefix and the host after it.
bool splitIdentity(const QZcExternal* ac, const char* prefix, std::string* host) {
    const char* d = reinterpret_cast<const char*>(ac->data);
    size_t n = std::strlen(prefix);
    if (std::strncmp(d, prefix, n) != 0) return false;
    *host = d + n;
    return true;
}

// The prefixes of a registrar; the host after one of them.
bool registrar(const QZcExternal* ac, bool slaveToo, std::string* host) {
    return splitIdentity(ac, "QZADDOBJ", host) || splitIdentity(ac, "XKQ", host) ||
           (slaveToo && splitIdentity(ac, "SLAVE", host));
}

// S may change the entries registered from H: S is H, this node, or a
// trusted host, and S is where the request came from.
bool ownOrTrusted(const OrsIndication& ind, const std::string& s, const std::string& h, ORStrust& trust) {
    if (!senderIs(ind.cntl, s)) return false;
    return s == h || s == G_MyHostName || trust.isTrusted(s.c_str()) == 0;
}

// The nine Texts of a create or delete, as the fields of an entry.
bool nineFields(const QZcValue* v, QZsOrsEntry* e) {
    QZcValue* el = nullptr;
    if (!isSequence(v, 9, &el)) return false;
    std::string* f[9] = {&e->objectClass, &e->objectInstance, &e->operations, &e->stack,   &e->qos,
                         &e->agent,       &e->password,       &e->targetHost, &e->hostName};
    for (int i = 0; i < 9; i++)
        if (!isText(&el[i], f[i])) return false;
    return true;
}

// A Text that lives until eight more are made (a reply holds at most four).
QZcValue octets(const std::string& text) {
    static std::string keep[8];
    static int next = 0;
    return textValue(text, &keep[next++ % 8]);
}

QZcValue counter(uint32_t n) {
    QZcValue v{};
    v.t = QZC_VAL_OS;
    v.u.os.t = QZC_OS_COUNTER;
    v.u.os.u.counter = n;
    return v;
}

// The reply of an action: its type, the value and the master's object.
void replyWith(const OrsIndication& ind, const QZcValue* value) {
    if (!ind.confirmed) return;
    QZcAnyType reply{};
    QZcOpParmsPair vv[4];
    int n = 0;
    vv[n++] = {QZC_KW_ACTION_TYPE_REPLY, reinterpret_cast<QZcOpVarType>(ind.actionType)};
    if (value && encode_any(&reply, value) == 0) vv[n++] = {QZC_KW_ACTION_REPLY_INFO, reinterpret_cast<QZcOpVarType>(&reply)};
    else if (value) ORSTrace(ORSTERROR, __FILE__, __LINE__, 19, "replyWith");
    vv[n++] = {QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(masterObject())};
    vv[n] = {0, nullptr};
    send_action_response(ind.cntl, vv);
}

void replyObjectOnly(const OrsIndication& ind) {
    if (!ind.confirmed) return;
    QZcOpParmsPair vv[2] = {{QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(masterObject())}, {0, nullptr}};
    send_action_response(ind.cntl, vv);
}

void replyEmpty(const OrsIndication& ind) {
    if (!ind.confirmed) return;
    QZcOpParmsPair vv[1] = {{0, nullptr}};
    send_action_response(ind.cntl, vv);
}

void wrong(const OrsIndication& ind, bool withInfo, const char* who) {
    refuseValue(ind, withInfo);
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, who);
}

void denied(const OrsIndication& ind, const char* who) {
    refuseAccess(ind);
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 47, who);
}

}  // namespace

QZcObject* masterObject() {
    static QZcObjectClass oc{};
    static QZcRelativeDistinguishedName rdn{};
    static QZcObjectInstance oi{};
    static QZcObject o{};
    static uint8_t name[] = "QZORS_M";
    if (!o.oc) {
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {11, kMasterClassArcs};
        rdn.n = 1;
        rdn.ava[0].attributeType = {11, kMasterNameArcs};
        rdn.ava[0].attributeValue.t = QZC_VAL_UNIV;
        rdn.ava[0].attributeValue.u.univ.t = QZC_UNIV_IA5;
        rdn.ava[0].attributeValue.u.univ.u.string.length = 7;
        rdn.ava[0].attributeValue.u.univ.u.string.value = name;
        oi.t = QZC_OI_DN;
        oi.u.dn.n = 1;
        oi.u.dn.v[0] = &rdn;
        o.oc = &oc;
        o.oi = &oi;
    }
    return &o;
}

int check_oc_scope(const OrsIndication& ind) {
    ORS_PROC("check_oc_scope");
    return check_class_scope(ind, kMasterClassArcs, "check_oc_scope");
}

void add_del_callback(const std::string& line, const std::string& time, int deleted, ORSfrw* db) {
    ORS_PROC("add_del_callback");
    if (deleted) G_cache.DeletedFileEntry(line);
    else G_cache.AddedFileEntry(line);
    if (!G_eb || !db) return;
    // The slaves learn the change with the sum the master's file has now.
    std::string sum;
    if (db->GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0) {
        ORS_LOG(WARNING, 9, "add_del_callback");
        return;
    }
    if (deleted) G_eb->sendDEevent(sum, time, line);
    else G_eb->sendNEevent(sum, line);
}

void init_eventbuf_targets(ORSf& db) {
    ORS_PROC("init_eventbuf_targets");
    if (!G_eb) return;
    ORSf reader(db.Filename());
    QZsOrsEntry e;
    if (!reader.IsOpen() || reader.Top() != 0) return;
    while (reader.Get(&e) == 0)
        if (e.objectClass == ORS_SLAVE_CLASS) G_eb->addNewTarget(e.hostName);
}

void do_the_create(const OrsIndication& ind, ORSfrw& db, ORStrust& trust) {
    ORS_PROC("do_the_create");
    if (check_oc_scope(ind)) return;
    QZcExternal* ac = nullptr;
    QZcValue* v = nullptr;
    if (parse_action_vvector(ind, &ac, true, nullptr, &v)) return;
    QZsOrsEntry e;
    if (!nineFields(v, &e)) return wrong(ind, false, "do_the_create");
    if (e.objectClass == ORS_MASTER_CLASS) return wrong(ind, true, "do_the_create");
    bool slave = e.objectClass == ORS_SLAVE_CLASS;
    if (e.agent != "QZORS_M" && slave) return wrong(ind, false, "do_the_create");
    if (e.agent == "QZORS_M" && (!slave || e.hostName == G_MyHostName)) return wrong(ind, true, "do_the_create");
    if (check_ac_format(ind, ac)) return;
    std::string s;
    bool allowed;
    if (slave) {
        // A node adds its own slave entry, from itself.
        allowed = splitIdentity(ac, "SLAVE", &s) && s == e.hostName && senderIs(ind.cntl, s);
    } else {
        allowed = registrar(ac, true, &s) && ownOrTrusted(ind, s, e.hostName, trust);
    }
    if (!allowed) return denied(ind, "do_the_create");
    int rc = db.CreateEntry(e, add_del_callback);
    if (rc == ORS_DUPLICATE || rc == ORS_BAD_ARG || rc == ORS_TOO_LONG) return wrong(ind, true, "do_the_create");
    if (rc < 0) {
        refuseResource(ind);
        ORS_LOG(WARNING, 9, "do_the_create");
        return;
    }
    if (slave) {
        ORS_LOG(INFO, 51, e.hostName.c_str());
        if (G_eb) G_eb->addNewTarget(e.hostName);
    }
    std::string modTime;
    if (db.GetGlobalInfo(nullptr, nullptr, &modTime, nullptr) != 0) {
        ORS_LOG(WARNING, 26, "do_the_create");
        if (!ind.confirmed) return;
        QZcOpParmsPair vv[2] = {{QZC_KW_ACTION_TYPE_REPLY, reinterpret_cast<QZcOpVarType>(ind.actionType)}, {0, nullptr}};
        send_action_response(ind.cntl, vv);
        return;
    }
    QZcValue reply = octets(modTime);
    replyWith(ind, &reply);
}

void do_the_deletion(const OrsIndication& ind, ORSfrw& db, ORStrust& trust) {
    ORS_PROC("do_the_deletion");
    if (check_oc_scope(ind)) return;
    QZcExternal* ac = nullptr;
    QZcValue* v = nullptr;
    if (parse_action_vvector(ind, &ac, true, nullptr, &v)) return;
    QZsOrsEntry e;
    if (!nineFields(v, &e)) return wrong(ind, true, "do_the_deletion");
    if (e.objectClass == ORS_MASTER_CLASS) return wrong(ind, true, "do_the_deletion");
    if (check_ac_format(ind, ac)) return;
    bool slave = e.objectClass == ORS_SLAVE_CLASS;
    std::string s;
    bool allowed = slave ? splitIdentity(ac, "SLAVE", &s) && s == e.hostName && senderIs(ind.cntl, s)
                         : registrar(ac, false, &s) && ownOrTrusted(ind, s, e.hostName, trust);
    if (!allowed) return denied(ind, "do_the_deletion");
    // Handing over, only a slave's removal of its own entry is taken.
    if (handingOver() && !slave) {
        refuseResource(ind);
        return;
    }
    if (slave) ORS_LOG(INFO, 24, e.hostName.c_str());
    std::string line;
    int err = 0;
    if (!ORSfrw::FormatLine('0', "00000000", e, &line, &err)) {
        refuseArgument(ind);
        return;
    }
    std::string stamp = timeText(std::time(nullptr));
    std::string removed;
    int rc = db.DeleteLine(line, stamp.c_str(), &removed);
    if (rc == ORS_NOT_FOUND) {
        refuseArgument(ind);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "do_the_deletion");
        return;
    }
    if (rc < 0) {
        refuseResource(ind);
        ORS_LOG(WARNING, 9, "do_the_deletion");
        return;
    }
    replyObjectOnly(ind);
    if (slave && G_eb) G_eb->delOldTarget(e.hostName);
    add_del_callback(removed, stamp, 1, &db);
    if (slave) slaveEntryRemoved(e.hostName);
}

void do_wildcard_deletion(const OrsIndication& ind, ORSfrw& db, ORStrust& trust) {
    ORS_PROC("do_wildcard_deletion");
    if (check_oc_scope(ind)) return;
    QZcExternal* ac = nullptr;
    QZcValue* v = nullptr;
    if (parse_action_vvector(ind, &ac, true, nullptr, &v)) return;
    QZcValue* el = nullptr;
    std::string agent, host;
    if (!isSequence(v, 2, &el) || !isText(&el[0], &agent) || !isText(&el[1], &host))
        return wrong(ind, true, "do_wildcard_deletion");
    if (agent == "QZORS_M") return wrong(ind, true, "do_wildcard_deletion");
    if (check_ac_format(ind, ac)) return;
    std::string s;
    if (!registrar(ac, false, &s) || !ownOrTrusted(ind, s, host, trust)) return denied(ind, "do_wildcard_deletion");
    int n = db.DelMgr(agent, host, add_del_callback);
    if (G_eb) G_eb->flush(1);
    QZcValue reply = counter(n < 0 ? 0u : static_cast<uint32_t>(n));
    if (n < 0) {
        // The entries removed before the failure stay removed; the count
        // of a failed pass is not known, so the failure is what is said.
        refuseResource(ind);
        ORS_LOG(WARNING, 9, "do_wildcard_deletion");
        return;
    }
    replyWith(ind, &reply);
}

bool hasSlaveEntry(const ORSf& db, const std::string& host) {
    ORSf reader(db.Filename());
    QZsOrsEntry e;
    if (!reader.IsOpen() || reader.Top() != 0) return false;
    while (reader.Get(&e) == 0)
        if (e.objectClass == ORS_SLAVE_CLASS && e.hostName == host) {
            reader.EndPass();
            return true;
        }
    return false;
}

void MakeGenTime(time_t t, QZcGenTime* out) {
    struct tm tm {};
    gmtime_r(&t, &tm);
    *out = QZcGenTime{};
    out->sec = static_cast<int16_t>(tm.tm_sec);
    out->minute = static_cast<int16_t>(tm.tm_min);
    out->hour = static_cast<int16_t>(tm.tm_hour);
    out->mday = static_cast<int16_t>(tm.tm_mday);
    out->mon = static_cast<int16_t>(tm.tm_mon);
    out->year = static_cast<int16_t>(tm.tm_year + 1900);
    out->utc = 1;
}

void do_the_get(const OrsIndication& ind, ORSfrw& db) {
    ORS_PROC("do_the_get");
    OrsIndication confirmed = ind;
    confirmed.confirmed = true;
    if (check_oc_scope(confirmed)) return;
    // The last list, when several are given.
    QZcAttrIdList* ids = nullptr;
    for (const QZcOpParmsPair* p = ind.vv; p->keyword; p++)
        if (p->keyword == QZC_KW_ATTR_ID_LIST && p->variable) ids = reinterpret_cast<QZcAttrIdList*>(p->variable);
    static QZcGenTime now;
    MakeGenTime(std::time(nullptr), &now);
    std::string sum, gc, mod;
    if (db.GetGlobalInfo(&sum, &gc, &mod, nullptr) != 0) {
        refuseResource(confirmed);
        ORS_LOG(WARNING, 9, "do_the_get");
        return;
    }
    static QZcAttribute attrs[5];
    QZcValue values[5] = {QZcValue{}, octets(sum), octets(mod), octets(gc),
                          counter(std::strcmp(MastersNetwork, "OSI") == 0 ? 2 : 1)};
    for (int i = 1; i <= 4; i++) {
        attrs[i].attributeId = QZcAttributeId{};
        attrs[i].attributeId.t = QZC_LOCAL_FORM;
        attrs[i].attributeId.u.localForm = i;
        attrs[i].attributeValue = values[i];
    }
    auto known = [](const QZcAttributeId* id) {
        return id && id->t == QZC_LOCAL_FORM && id->u.localForm >= 1 && id->u.localForm <= 4;
    };
    static QZcAttrList list;
    list.n = 0;
    bool allKnown = true;
    if (!ids) {
        for (int i = 1; i <= 4; i++) list.v[list.n++] = &attrs[i];
    } else {
        for (int i = 0; i < ids->n && i < QZC_ATTR_LIST_MAX; i++) {
            if (!known(ids->v[i])) {
                allKnown = false;
                continue;
            }
            list.v[list.n++] = &attrs[ids->v[i]->u.localForm];
        }
    }
    if (allKnown) {
        QZcOpParmsPair vv[4] = {{QZC_KW_ATTR_LIST, reinterpret_cast<QZcOpVarType>(&list)},
                                {QZC_KW_CURRENT_TIME, reinterpret_cast<QZcOpVarType>(&now)},
                                {QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(masterObject())},
                                {0, nullptr}};
        send_get_response(ind.cntl, vv);
        return;
    }
    send_get_list_error(
        ind, *ids, [&](const QZcAttributeId* id) { return known(id) ? &attrs[id->u.localForm] : nullptr; },
        masterObject(), &now);
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "do_the_get");
}

void do_the_garbage_collection(const OrsIndication& ind, ORSfrw& db) {
    ORS_PROC("do_the_garbage_collection");
    QZcExternal* ac = nullptr;
    if (parse_action_vvector(ind, &ac, false, nullptr, nullptr)) return;
    if (check_ac_format(ind, ac)) return;
    std::string s;
    if (!splitIdentity(ac, "QZORSUTIL", &s) || s != G_MyHostName || !senderIs(ind.cntl, s))
        return denied(ind, "do_the_garbage_collection");
    if (collectTheGarbage(db) != 0) {
        refuseResource(ind);
        return;
    }
    replyEmpty(ind);
}

void masterDispatch(OrsIndication& ind, ORSfrw& db, ORStrust& trust) {
    if (ind.cntl.u.msg.fu_type == QZC_FU_GET) {
        if (decode_get_ind(&ind) == 0) do_the_get(ind, db);
        return;
    }
    if (ind.cntl.u.msg.fu_type != QZC_FU_ACTION) {
        ind.confirmed = ind.cntl.u.msg.cnfmode == 1;
        refuseOperation(ind);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "masterMain");
        return;
    }
    if (decode_action_ind(&ind) != 0) return;
    const int action = ind.actionType->u.localForm;
    // The old master answers no change while the new one takes over.
    if (handingOver() && (action == ORS_ACT_CREATE || action == ORS_ACT_WILDCARD_DELETE ||
                          action == ORS_ACT_GARBAGE || action == ORS_ACT_NEW_MASTER)) {
        refuseResource(ind);
        return;
    }
    switch (action) {
        case ORS_ACT_GARBAGE:
            // An update reads the file while it runs.
            if (updatesPending()) {
                refuseResource(ind);
                ORS_LOG(INFO, 23);
                return;
            }
            if (check_oc_scope(ind) == 0) do_the_garbage_collection(ind, db);
            return;
        case ORS_ACT_GET_UPDATES:
        case ORS_ACT_DOWNLOAD: return start_transaction(ind, db);
        case ORS_ACT_WILDCARD_DELETE: return do_wildcard_deletion(ind, db, trust);
        case ORS_ACT_DELETE: return do_the_deletion(ind, db, trust);
        case ORS_ACT_CREATE: return do_the_create(ind, db, trust);
        case ORS_ACT_NEW_MASTER: return do_new_master(ind, db);
        default:
            refuseAction(ind);
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "masterMain");
            return;
    }
}
