#include "ors_client.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qzhost.h"

namespace {

QZcOIdType kMasterArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 19};
QZcOIdType kNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 36};

int32_t gBind = -1;
QZcRcvHandle gSd = -1;
bool gDead = false;
std::string gId;

// How long a confirmation is waited for (QZ_ORS_CLIENT_WAIT seconds).
int waitMs() {
    const char* e = std::getenv("QZ_ORS_CLIENT_WAIT");
    long s = e ? std::strtol(e, nullptr, 10) : 0;
    return static_cast<int>((s > 0 && s < 3600 ? s : 120) * 1000);
}

QZcObject* masterObject() {
    static QZcObjectClass oc{};
    static QZcRelativeDistinguishedName rdn{};
    static QZcObjectInstance oi{};
    static QZcObject o{};
    static uint8_t name[] = "QZORS_M";
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {11, kMasterArcs};
    rdn.n = 1;
    rdn.ava[0].attributeType = {11, kNameArcs};
    rdn.ava[0].attributeValue.t = QZC_VAL_UNIV;
    rdn.ava[0].attributeValue.u.univ.t = QZC_UNIV_IA5;
    rdn.ava[0].attributeValue.u.univ.u.string = {7, name};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 1;
    oi.u.dn.v[0] = &rdn;
    o = {&oc, &oi};
    return &o;
}

// The Texts as one encoded SEQUENCE: false when it cannot be encoded.
bool encodeTexts(const std::vector<std::string>& texts, std::vector<unsigned char>* out) {
    std::vector<std::string> keep(texts);
    std::vector<QZcValue> el(keep.size());
    for (size_t i = 0; i < keep.size(); i++) {
        keep[i].push_back('\0');  // a Text's length counts its NUL
        el[i] = QZcValue{};
        el[i].t = QZC_VAL_OS;
        el[i].u.os.t = QZC_OS_STRING;
        el[i].u.os.u.string.length = static_cast<int32_t>(keep[i].size());
        el[i].u.os.u.string.value = reinterpret_cast<uint8_t*>(&keep[i][0]);
    }
    QZcValue seq{};
    seq.t = QZC_VAL_REC;
    seq.u.rec.n = static_cast<int32_t>(el.size());
    seq.u.rec.v = el.data();
    for (size_t room = 2048; room <= (1u << 24); room *= 2) {
        out->assign(room, 0);
        int n = QZcEncode(&seq, out->data(), static_cast<int>(room));
        if (n > 0) {
            out->resize(static_cast<size_t>(n));
            return true;
        }
        if (n != -2026 && n != -35 && n != -22 && n != -5) return false;
    }
    return false;
}

enum Outcome { kNoAnswer, kUndecodable, kDone };

// Sends action type with the texts and waits for its confirmation; *err the
// CMIS error (-1 none) and *withInfo the error's argument carried.
Outcome request(int action, const std::vector<std::string>& texts, bool* encoded, int* err, bool* withInfo) {
    *err = -1;
    *withInfo = false;
    std::vector<unsigned char> enc;
    *encoded = encodeTexts(texts, &enc);
    if (!*encoded) return kNoAnswer;
    QZcActionType type{};
    type.t = QZC_LOCAL_FORM;
    type.u.localForm = action;
    std::string id = gId;
    QZcExternal ac{};
    ac.ctxid = 1;
    ac.encoding = 1;
    ac.length = static_cast<int32_t>(id.size() + 1);
    ac.data = reinterpret_cast<uint8_t*>(&id[0]);
    QZcAnyType info{1, static_cast<int32_t>(enc.size()), enc.data()};
    QZcOpParmsPair vv[3] = {{QZC_KW_ACCESS_CONTROL, reinterpret_cast<QZcOpVarType>(&ac)},
                            {QZC_KW_ACTION_INFO, reinterpret_cast<QZcOpVarType>(&info)},
                            {0, nullptr}};
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    int32_t req = QZcActionReq(gBind, masterObject(), 1, &type, vv, &fd, &status);
    if (req < 0) return kNoAnswer;
    const int deadline = waitMs();
    for (;;) {
        pollfd p{gSd, POLLIN, 0};
        int pr = poll(&p, 1, deadline);
        if (pr != 1) return kNoAnswer;
        QZcPDUCntl cntl{};
        if (QZcReceive(gSd, 1, &cntl, 0, nullptr) < 0) return kNoAnswer;
        auto& m = cntl.u.msg;
        if (m.len_read <= 0 || m.error != 0 || m.fu_type == QZC_FU_OP7 || m.len_read > (16 << 20)) {
            QZcPDUCntl drop{};
            QZcReceive(gSd, 0, &drop, 0, nullptr);
            return kNoAnswer;
        }
        std::vector<unsigned char> msg(static_cast<size_t>(m.len_read < 2048 ? 2048 : m.len_read));
        if (QZcReceive(gSd, 0, &cntl, static_cast<int32_t>(msg.size()), msg.data()) <= 0) return kNoAnswer;
        // Something else for this client (a late answer of nothing we wait
        // for) is passed over.
        if (m.req_id != req) continue;
        if (m.fu_type != QZC_FU_ACTION || m.primitive != QZC_PRIM_CONFIRMATION) return kNoAnswer;
        for (size_t room = 2048; room <= (1u << 24); room *= 2) {
            std::vector<unsigned char> dec(room);
            QZcOpParmsPair got[2] = {{QZC_KW_ERROR, nullptr}, {0, nullptr}};
            int32_t rc = QZcActionCnf(msg.data(), &cntl, dec.data(), static_cast<int32_t>(room), got);
            if (rc == -34 || rc == -21 || rc == -5) continue;
            if (rc < 0) return kUndecodable;
            if (auto* e = reinterpret_cast<QZcErrors*>(got[0].variable)) {
                *err = e->t;
                *withInfo = e->t == 15 && e->u.invalidArgumentValueAction &&
                            (e->u.invalidArgumentValueAction->m & 2) != 0;
            }
            return kDone;
        }
        return kUndecodable;
    }
}

}  // namespace

const std::string& ORSClientId() { return gId; }

int ORSInit(const std::string& clientName) {
    if (clientName.size() > 20) return -1;
    gId = clientName;
    char host[257] = {0};
    if (gethostname(host, sizeof host - 1) == 0) {
        struct hostent* h = gethostbyname_new(host);
        gId += h && h->h_name ? h->h_name : host;
    }
    gBind = QZcOpen(nullptr, clientName.c_str(), nullptr, nullptr, &gSd);
    if (gBind < 0) {
        gDead = true;
        return -3;
    }
    return 0;
}

int ORSMgrDelete(const std::string& agent, const std::string& host) {
    if (gDead || gBind < 0) return -3;
    bool encoded;
    int err;
    bool withInfo;
    Outcome o = request(3, {agent, host}, &encoded, &err, &withInfo);
    if (!encoded) return -7;
    if (o == kNoAnswer) return -3;
    if (o == kUndecodable) return -8;
    if (err == -1) return 0;
    return err == 2 ? -6 : -9;
}

int ORSAdd(const QZsOrsEntry& e) {
    if (gDead || gBind < 0) return -3;
    bool encoded;
    int err;
    bool withInfo;
    Outcome o = request(10,
                        {e.objectClass, e.objectInstance, e.operations, e.stack, e.qos, e.agent, e.password,
                         e.targetHost, e.hostName},
                        &encoded, &err, &withInfo);
    if (!encoded) return -7;
    if (o == kNoAnswer) return -9;
    if (o == kUndecodable) return -8;
    if (err == -1) return 0;
    if (err == 2) return -6;
    if (err == 15) return withInfo ? -5 : -1;
    return -9;
}
