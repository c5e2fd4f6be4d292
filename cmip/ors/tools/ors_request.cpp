/*
 * Builds an action or a get on a registration object, sends it over one process-wide postmaster
 * session and waits for the confirmation that carries the same request number. ORSBind has to
 * succeed first, because both request functions return kOrsNoBind without a session.
 * ORSEncodeTexts prepares the action information that ORSRequest takes, and both request functions
 * end in confirmation(), which does the waiting and decoding. The stage in the result tells how
 * far the request got, and error has a meaning only at kOrsConfirmed.
 */
#include "ors_request.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>

#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qzhost.h"

namespace {

QZcOIdType kMasterArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 19};
QZcOIdType kMasterNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 36};
QZcOIdType kSlaveArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 18};
QZcOIdType kSlaveNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 35};

// Both are filled by QZcOpen in ORSBind. A negative gBind means no session; gSd is the handle that
// confirmation() polls and reads.
int32_t gBind = -1;
QZcRcvHandle gSd = -1;

// How long a confirmation is waited for (QZ_ORS_CLIENT_WAIT seconds).
int waitMs() {
    const char* e = std::getenv("QZ_ORS_CLIENT_WAIT");
    // Values from 1 to 3599 are taken, so "5" gives 5000 ms; an unset, zero, negative or larger
    // value gives 120 seconds.
    long s = e ? std::strtol(e, nullptr, 10) : 0;
    return static_cast<int>((s > 0 && s < 3600 ? s : 120) * 1000);
}

// The members point at one another and into name, so an Object must stay in place until the
// request is sent; a copy would still point into the first one.
struct Object {
    QZcObjectClass oc{};
    QZcRelativeDistinguishedName rdn{};
    QZcObjectInstance oi{};
    QZcObject o{};
    std::string name;
    Object(bool slave, const std::string& n) : name(n) {
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {11, slave ? kSlaveArcs : kMasterArcs};
        rdn.n = 1;
        rdn.ava[0].attributeType = {11, slave ? kSlaveNameArcs : kMasterNameArcs};
        rdn.ava[0].attributeValue.t = QZC_VAL_UNIV;
        rdn.ava[0].attributeValue.u.univ.t = QZC_UNIV_IA5;
        // The length leaves out the NUL, so "QZORS_M" counts 7, unlike the Texts of
        // ORSEncodeTexts.
        rdn.ava[0].attributeValue.u.univ.u.string = {static_cast<int32_t>(name.size()),
                                                     reinterpret_cast<uint8_t*>(&name[0])};
        oi.t = QZC_OI_DN;
        oi.u.dn.n = 1;
        oi.u.dn.v[0] = &rdn;
        o = {&oc, &oi};
    }
};

// The confirmation of request req, decoded with decode; stage and error set.
template <typename Decode>
OrsResult confirmation(int32_t req, int fu, Decode decode) {
    OrsResult r;
    const int deadline = waitMs();
    for (;;) {
        r.stage = kOrsReceiveFailed;
        pollfd p{gSd, POLLIN, 0};
        // Each poll gets the full wait, so a skipped message starts it afresh. A timeout or an
        // interrupted poll returns kOrsReceiveFailed with pmError still 0.
        if (poll(&p, 1, deadline) != 1) return r;
        QZcPDUCntl cntl{};
        if (QZcReceive(gSd, 1, &cntl, 0, nullptr) < 0) return r;
        auto& m = cntl.u.msg;
        // The length and status are checked before a buffer is sized from them. For an empty,
        // failed or over 16 MiB message the postmaster's codes are kept for the caller.
        if (m.len_read <= 0 || m.error != 0 || m.fu_type == QZC_FU_OP7 || m.len_read > (16 << 20)) {
            r.pmSubsys = m.subsysid;
            r.pmError = m.error;
            QZcPDUCntl drop{};
            QZcReceive(gSd, 0, &drop, 0, nullptr);
            return r;
        }
        std::vector<unsigned char> msg(static_cast<size_t>(m.len_read < 2048 ? 2048 : m.len_read));
        if (QZcReceive(gSd, 0, &cntl, static_cast<int32_t>(msg.size()), msg.data()) <= 0) return r;
        // What comes for an earlier request is no answer to this one.
        if (m.req_id != req) continue;
        r.stage = kOrsNotConfirmation;
        if (m.fu_type != fu || m.primitive != QZC_PRIM_CONFIRMATION) return r;
        // The codes -34, -21 and -5 lead to another try with twice the room, from 2048 bytes up to
        // 16 MiB; other negative codes end as kOrsUndecodable.
        for (size_t room = 2048; room <= (1u << 24); room *= 2) {
            std::vector<unsigned char> dec(room);
            QZcOpParmsPair got[2] = {{QZC_KW_ERROR, nullptr}, {0, nullptr}};
            int32_t rc = decode(msg.data(), &cntl, dec.data(), static_cast<int32_t>(room), got);
            if (rc == -34 || rc == -21 || rc == -5) continue;
            r.stage = kOrsUndecodable;
            if (rc < 0) return r;
            r.stage = kOrsConfirmed;
            // The decoding buffer is gone after the return, so what the caller needs is copied
            // into r here. Without an error r.error stays -1.
            if (auto* e = reinterpret_cast<QZcErrors*>(got[0].variable)) {
                r.error = e->t;
                r.withInfo = e->t == 15 && e->u.invalidArgumentValueAction &&
                             (e->u.invalidArgumentValueAction->m & 2) != 0;
            }
            return r;
        }
        r.stage = kOrsUndecodable;
        return r;
    }
}

}  // namespace

int ORSBind(const char* appl, const char* nmchar) {
    if (gBind >= 0) return 0;
    // A failed open leaves gBind negative, so a later call tries again.
    gBind = QZcOpen(nullptr, appl, nullptr, nmchar, &gSd);
    return gBind >= 0 ? 0 : -1;
}

bool ORSEncodeTexts(const std::vector<std::string>& texts, bool asSequence, std::vector<unsigned char>* out) {
    // The values built below point into these copies, so both vectors get their full size first
    // and must live until QZcEncode returns.
    std::vector<std::string> keep(texts);
    std::vector<QZcValue> el(keep.size());
    for (size_t i = 0; i < keep.size(); i++) {
        keep[i].push_back('\0');  // a Text's length counts its NUL
        el[i] = QZcValue{};
        el[i].t = QZC_VAL_OS;
        el[i].u.os.t = QZC_OS_STRING;
        // "abc" goes out with length 4, and an empty text with length 1.
        el[i].u.os.u.string.length = static_cast<int32_t>(keep[i].size());
        el[i].u.os.u.string.value = reinterpret_cast<uint8_t*>(&keep[i][0]);
    }
    QZcValue seq{};
    seq.t = QZC_VAL_REC;
    seq.u.rec.n = static_cast<int32_t>(el.size());
    seq.u.rec.v = el.data();
    // A lone Text needs exactly one element, which also keeps &el[0] off an empty vector.
    if (!asSequence && el.size() != 1) return false;
    const QZcValue* v = asSequence ? &seq : &el[0];
    for (size_t room = 2048; room <= (1u << 24); room *= 2) {
        out->assign(room, 0);
        int n = QZcEncode(v, out->data(), static_cast<int>(room));
        if (n > 0) {
            out->resize(static_cast<size_t>(n));
            return true;
        }
        // Only these codes are answered with a larger buffer; any other result that is not
        // positive gives up.
        if (n != -2026 && n != -35 && n != -22 && n != -5) return false;
    }
    return false;
}

OrsResult ORSRequest(int action, bool slaveObject, const std::string& objectName,
                     const std::vector<unsigned char>* info, const std::string& identity) {
    OrsResult r;
    if (gBind < 0) return r;
    Object obj(slaveObject, objectName);
    QZcActionType type{};
    type.t = QZC_LOCAL_FORM;
    type.u.localForm = action;
    std::string id = identity;
    QZcExternal ac{};
    ac.ctxid = 1;
    ac.encoding = 1;
    ac.length = static_cast<int32_t>(id.size() + 1);
    ac.data = reinterpret_cast<uint8_t*>(&id[0]);
    std::vector<unsigned char> infoCopy = info ? *info : std::vector<unsigned char>();
    QZcAnyType any{1, static_cast<int32_t>(infoCopy.size()), infoCopy.data()};
    // Keyword 0 ends the list: slot 1 does so without action information, slot 2 with it.
    QZcOpParmsPair vv[3] = {{QZC_KW_ACCESS_CONTROL, reinterpret_cast<QZcOpVarType>(&ac)}, {0, nullptr}, {0, nullptr}};
    if (info) vv[1] = {QZC_KW_ACTION_INFO, reinterpret_cast<QZcOpVarType>(&any)};
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    int32_t req = QZcActionReq(gBind, &obj.o, 1, &type, vv, &fd, &status);
    if (req < 0) {
        r.stage = kOrsSendFailed;
        return r;
    }
    return confirmation(req, QZC_FU_ACTION, QZcActionCnf);
}

OrsResult ORSGetMaster(const std::string& node) {
    OrsResult r;
    if (gBind < 0) return r;
    Object obj(false, "QZORS_M");
    std::string name = node;
    QZcAddress to{};
    // A name that resolves to IPv4 is sent as its first address; otherwise the name itself becomes
    // the destination.
    struct hostent* h = gethostbyname_new(node.c_str());
    if (h && h->h_addrtype == AF_INET && h->h_addr_list && h->h_addr_list[0]) {
        to.t = QZC_ADDR_NETWORK;
        to.u.network_address.t = QZC_NETADDR_IP;
        std::memcpy(to.u.network_address.u.ipAddress, h->h_addr_list[0], 4);
    } else {
        to.t = QZC_ADDR_NODE_NAME;
        to.u.node_name = &name[0];
    }
    QZcOpParmsPair vv[2] = {{QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(&to)}, {0, nullptr}};
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    int32_t req = QZcGetReq(gBind, &obj.o, vv, &fd, &status);
    if (req < 0) {
        r.stage = kOrsSendFailed;
        return r;
    }
    return confirmation(req, QZC_FU_GET, QZcGetCnf);
}
