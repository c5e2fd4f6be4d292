// Input: one byte choosing the request (create, delete, wildcard delete,
// collection, get, hand-over), one byte of access-control flags, one byte the identity's
// length, the identity, and the rest: the information's BER (or, for a get,
// the attribute ids, one a byte, the high bit asking the global form).
#include "handlers_one.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "handover.h"
#include "master_requests.h"
#include "regsvcd.h"

namespace {

// The directory is made on the first call and its path kept for the life of the process. If
// mkdtemp fails, the database is /tmp/qzors.
std::string databasePath() {
    static std::string path = [] {
        char tmpl[] = "/tmp/orsfuzzXXXXXX";
        const char* dir = mkdtemp(tmpl);
        return std::string(dir ? dir : "/tmp") + "/qzors";
    }();
    return path;
}

}  // namespace

// Turns the input into one indication and hands it straight to the chosen handler, with no
// connection between. The database and the trust list are static, so what one input leaves in the
// database is there for the next, and a result can depend on the inputs before it.
int orsHandlersOne(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    std::strcpy(G_MyHostName, "fuzz.node");
    std::strcpy(MastersNetwork, "TCP");
    static ORSfrw db(databasePath().c_str());
    static ORStrust trust("/nonexistent/orstrhost");
    // The remainder makes any byte a valid choice: 10 gives 4, the get.
    const uint8_t which = data[0] % 6, flags = data[1];
    size_t idLen = data[2];
    // A length beyond the input is cut to what is left: with 5 bytes in all and a length of 200,
    // the identity is 2 bytes and the rest is empty.
    if (3 + idLen > size) idLen = size - 3;
    std::string identity(reinterpret_cast<const char*>(data + 3), idLen);
    // The added null also makes the text non-empty, so its first octet can be pointed to below.
    identity.push_back('\0');
    const uint8_t* rest = data + 3 + idLen;
    const size_t restLen = size - 3 - idLen;

    // Indexed by which, in the order of the switch below. The get has no action, so its place
    // holds 0.
    static const int actions[6] = {ORS_ACT_CREATE, ORS_ACT_DELETE, ORS_ACT_WILDCARD_DELETE, ORS_ACT_GARBAGE, 0,
                                   ORS_ACT_NEW_MASTER};
    OrsIndication ind;
    ind.cntl.u.msg.fu_type = which == 4 ? QZC_FU_GET : QZC_FU_ACTION;
    ind.cntl.u.msg.primitive = QZC_PRIM_INDICATION;
    ind.cntl.u.msg.cnfmode = 1;
    ind.cntl.u.msg.addr.t = QZC_ADDR_LOCAL;
    // A sender of this station: root's as pmd verified it, or another
    // user's, whose changes are refused.
    ind.cntl.u.msg.reserved[1] = 1;
    ind.cntl.u.msg.reserved[2] = (flags & 128) ? 65534 : 0;
    ind.confirmed = true;
    ind.object = masterObject();
    QZcActionType type{};
    type.t = QZC_LOCAL_FORM;
    type.u.localForm = actions[which];
    ind.actionType = &type;

    QZcExternal ac{};
    // Flags 1, 2 and 4 each alter one field. For the identity "ab" the length is 3 with the null
    // counted, or 2 under flag 4.
    ac.ctxid = (flags & 1) ? 2 : 1;
    ac.encoding = (flags & 2) ? 0 : 1;
    ac.length = static_cast<int32_t>(identity.size()) - ((flags & 4) ? 1 : 0);
    ac.data = reinterpret_cast<uint8_t*>(&identity[0]);
    // The input is const and the information takes a writable pointer, so the handlers work on a
    // copy.
    std::string copy(reinterpret_cast<const char*>(rest), restLen);
    QZcAnyType info{1, static_cast<int32_t>(copy.size()), reinterpret_cast<uint8_t*>(&copy[0])};
    QZcScope scope{QZC_SCOPE_NAMED, (flags & 8) ? 1 : 0};
    static QZcAttributeId ids[QZC_ATTR_LIST_MAX];
    static QZcOIdType arcs[2] = {1, 3};
    // The list points into ids, and both are reused from call to call; n is set back to 0 before a
    // get fills them.
    static QZcAttrIdList list;
    int n = 0;
    if (!(flags & 16)) ind.vv[n++] = {QZC_KW_ACCESS_CONTROL, reinterpret_cast<QZcOpVarType>(&ac)};
    if (which == 4) {
        list.n = 0;
        for (size_t i = 0; i < restLen && i < QZC_ATTR_LIST_MAX; i++) {
            ids[i] = QZcAttributeId{};
            // In the global form the low seven bits are dropped and each id shares the arcs 1.3;
            // otherwise the byte itself is the local id, so 0x05 gives 5.
            if (rest[i] & 0x80) {
                ids[i].t = QZC_GLOBAL_FORM;
                ids[i].u.globalForm = {2, arcs};
            } else {
                ids[i].t = QZC_LOCAL_FORM;
                ids[i].u.localForm = rest[i];
            }
            list.v[list.n++] = &ids[i];
        }
        if (!(flags & 32)) ind.vv[n++] = {QZC_KW_ATTR_ID_LIST, reinterpret_cast<QZcOpVarType>(&list)};
    } else if (restLen > 0) {
        // An empty rest leaves the keyword out altogether, which tries a request without
        // information.
        ind.vv[n++] = {QZC_KW_ACTION_INFO, reinterpret_cast<QZcOpVarType>(&info)};
    }
    if (flags & 64) ind.vv[n++] = {QZC_KW_SCOPE, reinterpret_cast<QZcOpVarType>(&scope)};
    // The zero keyword ends the list, after at most three entries.
    ind.vv[n] = {0, nullptr};

    switch (which) {
        case 0: do_the_create(ind, db, trust); break;
        case 1: do_the_deletion(ind, db, trust); break;
        case 2: do_wildcard_deletion(ind, db, trust); break;
        case 3:
            // The scope check is made here, ahead of the collection; a non-zero answer means the
            // collection is not run.
            if (check_oc_scope(ind) == 0) do_the_garbage_collection(ind, db);
            break;
        case 4: do_the_get(ind, db); break;
        default: do_new_master(ind, db); break;
    }
    // Whatever was asked, the file stays whole.
    std::string sum;
    if (db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0 || sum != std::string(db.CsumFile().c_str()))
        __builtin_trap();
    return 0;
}
