// The postmaster link of regsvcd: one bind, one message in hand, buffers that
// start at 2048 bytes and double when the library says they are too small,
// so a long run allocates nothing per message.
#include "pmlink.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "orslog.h"
#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"

namespace {

// Set together by open_infrastructure and cleared together by close_infrastructure; -1 means there
// is no bind. Requests and responses go out on gBind, while do_QZcReceive reads from gSd.
int32_t gBind = -1;
QZcRcvHandle gSd = -1;

// The receive buffer (the message in hand), the indication decode buffer,
// the value decode buffer and the encode buffer.
std::vector<unsigned char> gRecv, gDecode, gValue, gEncode;
// May be less than gRecv.size(), because the buffer keeps its largest size and a shorter message
// fills only its front.
size_t gInHand = 0;  // the bytes of the message in hand

// Sizes run 2048, 4096, 8192 and so on; 16 MiB itself is still allowed and the next doubling is
// refused. False also covers a failed allocation, and b then keeps its old size. A resize may move
// the storage, so pointers into the buffer from an earlier decode or encode must not be used
// afterwards.
bool grow(std::vector<unsigned char>& b) {
    size_t n = b.empty() ? 2048 : b.size() * 2;
    // A value that needs more than 16 MiB is no registration message.
    if (n > (16u << 20)) return false;
    try {
        b.resize(n);
    } catch (...) {
        return false;
    }
    return true;
}

// The results that the decode and encode loops answer with a larger buffer and another try. Any
// other negative result ends the loop at once.
bool tooSmall(int rc) { return rc == -21 || rc == -5 || rc == -34 || rc == -2026 || rc == -22 || rc == -35; }

constexpr int kBindRefusedYet = -1122;

}  // namespace

// Returns 0 when bound, -2 for the one refusal kept apart as kBindRefusedYet, and -1 for any
// other. *code gets the library's own negative result, or 0 on success. *fd is written only on
// success.
int open_infrastructure(int* fd, int* code) {
    ORS_PROC("open_infrastructure");
    QZcRcvHandle sd = -1;
    int32_t b = QZcOpen(nullptr, "QZORS_M", nullptr, "QZCARPAANY", &sd);
    if (code) *code = b < 0 ? b : 0;
    if (b < 0) return b == kBindRefusedYet ? -2 : -1;
    gBind = b;
    gSd = sd;
    *fd = sd;
    return 0;
}

void close_infrastructure() {
    ORS_PROC("close_infrastructure");
    if (gBind < 0) return;
    // A failed close is only logged; the handles are cleared regardless, so pmBound turns false
    // and a second call does nothing.
    if (QZcClose(gBind) < 0) ORS_LOG(ERROR, 15);
    gBind = -1;
    gSd = -1;
}

bool pmBound() { return gBind >= 0; }

// Returns 0 with a message in gRecv, -1 when the message was passed over and the caller can go on
// to the next, and 1 when receiving failed. It works in two steps: the first receive passes no
// buffer and learns the length and kind, the second fetches the bytes into a buffer made large
// enough in between.
int do_QZcReceive(QZcPDUCntl* cntl) {
    ORS_PROC("do_QZcReceive");
    int32_t rc = QZcReceive(gSd, 1, cntl, 0, nullptr);
    if (rc == -1115) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 15);
        return 1;
    }
    if (rc < 0) {
        ORS_LOG(ERROR, 16);
        return 1;
    }
    auto& m = cntl->u.msg;
    // A confirmation may be empty or carry an error and still has to reach the caller as the
    // outcome of an earlier request, so it is exempt from the drop below.
    bool confirmation = m.primitive == QZC_PRIM_CONFIRMATION;
    if ((m.len_read == 0 || m.error != 0) && !confirmation) {
        QZcPDUCntl drop{};
        QZcReceive(gSd, 0, &drop, 0, nullptr);
        ORS_LOG(WARNING, 16);
        return -1;
    }
    if (m.fu_type == QZC_FU_CANCELGET || m.fu_type == QZC_FU_OP7) {
        QZcPDUCntl drop{};
        QZcReceive(gSd, 0, &drop, 0, nullptr);
        return -1;
    }
    // No registration message comes near this; one that claims more is
    // dropped rather than given the memory.
    if (m.len_read < 0 || m.len_read > (16 << 20)) {
        QZcPDUCntl drop{};
        QZcReceive(gSd, 0, &drop, 0, nullptr);
        ORS_LOG(WARNING, 16);
        return -1;
    }
    // The range check above must come first: a negative length cast to size_t would be huge. The
    // buffer only ever grows here, and never starts below 2048 bytes.
    if (static_cast<size_t>(m.len_read) > gRecv.size()) {
        try {
            gRecv.assign(static_cast<size_t>(m.len_read < 2048 ? 2048 : m.len_read), 0);
        } catch (...) {
            ORS_LOG(ERROR, 17, "do_QZcReceive");
            return 1;
        }
    }
    // The second receive is given the same cntl to fill, so the length seen by the first is kept
    // for the test after it.
    QZcPDUCntl peeked = *cntl;
    gInHand = static_cast<size_t>(m.len_read);
    rc = QZcReceive(gSd, 0, cntl, static_cast<int32_t>(gRecv.size()), gRecv.data());
    if (rc > 0) return 0;
    // Zero bytes count as success only where none were expected, or for a confirmation; otherwise
    // the announced message did not arrive.
    if (rc == 0 && (confirmation || peeked.u.msg.len_read == 0)) return 0;
    ORS_LOG(ERROR, 16);
    return 1;
}

// Copies out the message in hand so that another can be received meanwhile; restoreMessage puts it
// back. Only the bytes in gRecv are kept: the caller must keep the matching cntl itself, and
// pointers into the decode buffers are not covered.
void holdMessage(std::vector<unsigned char>* out) {
    out->assign(gRecv.begin(), gRecv.begin() + static_cast<long>(std::min(gInHand, gRecv.size())));
}

void restoreMessage(const std::vector<unsigned char>& bytes) {
    // The buffer is enlarged when needed but never shrunk. An empty one gets 2048 bytes even for
    // an empty message, because the confirmation decoder does not run on an empty gRecv.
    if (gRecv.size() < bytes.size() || gRecv.empty()) gRecv.assign(std::max<size_t>(bytes.size(), 2048), 0);
    std::copy(bytes.begin(), bytes.end(), gRecv.begin());
    gInHand = bytes.size();
}

namespace {

// The keywords an action or a get indication fills.
void prepare(OrsIndication* ind, std::initializer_list<int> kws) {
    // ind->vv needs room for one pair more than the keywords, for the closing zero keyword at
    // which vvFind stops.
    int i = 0;
    for (int k : kws) ind->vv[i++] = QZcOpParmsPair{k, nullptr};
    ind->vv[i] = QZcOpParmsPair{0, nullptr};
}

}  // namespace

// On a return of 1 the refusal has already been sent, if the sender wanted an answer, so the
// caller must not answer again. On 0, ind->vv is ready for vvFind and actionType is non-null and
// of local form. The decoded data occupies gDecode, which the next indication or confirmation
// decoded overwrites.
int decode_action_ind(OrsIndication* ind) {
    ORS_PROC("decode_action_ind");
    for (;;) {
        // Set afresh on every pass, so that a retry with a larger buffer does not start from
        // variables left by the failed attempt.
        prepare(ind, {QZC_KW_SCOPE, QZC_KW_ACCESS_CONTROL, QZC_KW_ACTION_INFO, QZC_KW_SYNC, QZC_KW_FILTER});
        // An empty buffer is treated as one too small: -5 leads to grow, which makes the first
        // 2048 bytes, and the library is not called without a buffer.
        int32_t rc = gDecode.empty() ? -5
                                     : QZcActionInd(gRecv.data(), &ind->cntl, gDecode.data(),
                                                    static_cast<int32_t>(gDecode.size()), &ind->object,
                                                    &ind->confirmed, &ind->actionType, ind->vv);
        if (rc >= 0) break;
        if (!tooSmall(rc)) {
            // The failed decode cannot be relied on to have set confirmed, so it is taken from the
            // message header. The refuse functions stay silent when it is false.
            ind->confirmed = ind->cntl.u.msg.cnfmode == 1;
            refuseMistyped(*ind);
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "decode_action_ind");
            return 1;
        }
        if (!grow(gDecode)) {
            ind->confirmed = ind->cntl.u.msg.cnfmode == 1;
            ORS_LOG(WARNING, 17, "decode_action_ind");
            refuseResource(*ind);
            return 1;
        }
    }
    if (!ind->actionType || ind->actionType->t != QZC_LOCAL_FORM) {
        refuseAction(*ind);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "decode_action_ind");
        return 1;
    }
    return 0;
}

int decode_get_ind(OrsIndication* ind) {
    ORS_PROC("decode_get_ind");
    for (;;) {
        prepare(ind, {QZC_KW_SCOPE, QZC_KW_ATTR_ID_LIST, QZC_KW_SYNC, QZC_KW_FILTER, QZC_KW_ACCESS_CONTROL});
        int32_t rc = gDecode.empty() ? -5
                                     : QZcGetInd(gRecv.data(), &ind->cntl, gDecode.data(),
                                                 static_cast<int32_t>(gDecode.size()), &ind->object, ind->vv);
        // A get is always answered.
        ind->confirmed = true;
        if (rc >= 0) return 0;
        if (!tooSmall(rc)) {
            refuseMistyped(*ind);
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "decode_get_ind");
            return 1;
        }
        if (!grow(gDecode)) {
            ORS_LOG(WARNING, 17, "decode_get_ind");
            refuseResource(*ind);
            return 1;
        }
    }
}

// On success *out points into gValue, so it holds only until the next decode_any; a caller needing
// two values at once must copy what it wants from the first. On failure nothing is sent to the
// peer: parse_action_vvector does that for its own calls.
int decode_any(const QZcAnyType* any, QZcValue** out) {
    ORS_PROC("decode_any");
    if (!any || !any->encoded || !any->ptr || any->len <= 0) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "decode_any");
        return 1;
    }
    for (;;) {
        int rc = gValue.empty() ? -5 : QZcDecode(any->ptr, any->len, gValue.data(), static_cast<int>(gValue.size()));
        if (rc >= 0) {
            *out = reinterpret_cast<QZcValue*>(gValue.data());
            return 0;
        }
        if (!tooSmall(rc) || !grow(gValue)) {
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "decode_any");
            return 1;
        }
    }
}

// out->ptr points into gEncode, which the next encode_any overwrites, so the result must be sent
// or copied before another value is encoded. out->len is the encoded length, not the size of the
// buffer.
int encode_any(QZcAnyType* out, const QZcValue* value) {
    for (;;) {
        int rc = gEncode.empty() ? -2026 : QZcEncode(value, gEncode.data(), static_cast<int>(gEncode.size()));
        if (rc >= 0) {
            out->encoded = 1;
            out->len = rc;
            out->ptr = gEncode.data();
            return 0;
        }
        if (!tooSmall(rc) || !grow(gEncode)) {
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 19, "encode_any");
            return 1;
        }
    }
}

// Null means either that the keyword is absent or that its variable was never filled in. A null vv
// is accepted; any other must end with a zero keyword.
void* vvFind(const QZcOpParmsPair* vv, int keyword) {
    for (; vv && vv->keyword != 0; vv++)
        if (vv->keyword == keyword) return vv->variable;
    return nullptr;
}

// A scope given explicitly as 0 is treated like no scope at all, so only a request that reaches
// beyond that yields a non-null result.
QZcScope* scoped_request(const QZcOpParmsPair* vv) {
    QZcScope* s = static_cast<QZcScope*>(vvFind(vv, QZC_KW_SCOPE));
    return s && s->scope != 0 ? s : nullptr;
}

int send_action_response(const QZcPDUCntl& cntl, QZcOpParmsPair* vv, int linked) {
    (void)linked;
    int32_t rc = QZcActionRsp(gBind, cntl.u.msg.req_id, vv);
    if (rc != 0) ORS_LOG(WARNING, 38, "send_action_response");
    return rc;
}

int send_get_response(const QZcPDUCntl& cntl, QZcOpParmsPair* vv) {
    int32_t rc = QZcGetRsp(gBind, cntl.u.msg.req_id, vv);
    if (rc != 0) ORS_LOG(WARNING, 38, "send_get_response");
    return rc;
}

// The answer must go out through the call that belongs to the request's own type. For a type not
// in the switch nothing is sent or logged. This function does not look at whether an answer was
// wanted; the refuse functions check confirmed before calling it.
void send_error_response(const QZcPDUCntl& cntl, QZcErrors* error) {
    QZcOpParmsPair vv[2] = {{QZC_KW_ERROR, reinterpret_cast<QZcOpVarType>(error)}, {0, nullptr}};
    int32_t rc;
    switch (cntl.u.msg.fu_type) {
        case QZC_FU_GET: rc = QZcGetRsp(gBind, cntl.u.msg.req_id, vv); break;
        case QZC_FU_SET: rc = QZcSetRsp(gBind, cntl.u.msg.req_id, vv); break;
        case QZC_FU_EVENT: rc = QZcEventRsp(gBind, cntl.u.msg.req_id, vv); break;
        case QZC_FU_ACTION: rc = QZcActionRsp(gBind, cntl.u.msg.req_id, vv); break;
        case QZC_FU_CREATE: rc = QZcCreateRsp(gBind, cntl.u.msg.req_id, vv); break;
        case QZC_FU_DELETE: rc = QZcDeleteRsp(gBind, cntl.u.msg.req_id, vv); break;
        default: return;
    }
    if (rc != 0) ORS_LOG(WARNING, 36);
}

namespace {

// For errors that consist of a code alone; those with an argument build their own QZcErrors.
void sendCode(const OrsIndication& ind, int code) {
    if (!ind.confirmed) return;
    QZcErrors e{};
    e.t = code;
    send_error_response(ind.cntl, &e);
}

}  // namespace

void refuseClass(const OrsIndication& ind) {
    if (!ind.confirmed) return;
    QZcErrors e{};
    e.t = 0;
    e.u.noSuchObjectClass = ind.object ? ind.object->oc : nullptr;
    send_error_response(ind.cntl, &e);
}

void refuseAccess(const OrsIndication& ind) { sendCode(ind, 2); }

// Answers a get in which some attributes were not found, keeping the request's order. For three
// ids of which find knows the first and third, slots 0 and 2 carry attributes, slot 1 carries
// error 5 with the id, and gle.n ends at 3. Ids beyond QZC_ATTR_LIST_MAX are left out.
void send_get_list_error(const OrsIndication& ind, const QZcAttrIdList& ids,
                         const std::function<QZcAttribute*(const QZcAttributeId*)>& find, QZcObject* object,
                         QZcGenTime* now) {
    // Static, so one set of slots serves every call: each call overwrites the previous list, and
    // find must not lead back into this function.
    static QZcGetInfoStatus slots[QZC_ATTR_LIST_MAX];
    static QZcAttributeIdError errs[QZC_ATTR_LIST_MAX];
    static QZcGetListError gle;
    gle = QZcGetListError{};
    // The 0x04 bit announces currentTime and is set only when now is given.
    gle.m = 0x03 | (now ? 0x04 : 0);
    gle.moc = object ? object->oc : nullptr;
    gle.moi = object ? object->oi : nullptr;
    gle.currentTime = now;
    for (int i = 0; i < ids.n && i < QZC_ATTR_LIST_MAX; i++) {
        if (QZcAttribute* a = find(ids.v[i])) {
            slots[i].t = 1;
            slots[i].u.attribute = a;
        } else {
            errs[i] = QZcAttributeIdError{5, ids.v[i]};
            slots[i].t = 0;
            slots[i].u.attributeIdError = &errs[i];
        }
        gle.v[gle.n++] = &slots[i];
    }
    QZcErrors e{};
    e.t = 7;
    e.u.getListError = &gle;
    send_error_response(ind.cntl, &e);
}

// The result points into identity, which must outlive it and stay unchanged until the request is
// sent. The length counts the closing zero byte, so "ab" gives 3; check_ac_format demands that
// byte on the receiving side.
QZcExternal accessControl(std::string& identity) {
    QZcExternal ac{};
    ac.ctxid = 1;
    ac.encoding = 1;
    ac.length = static_cast<int32_t>(identity.size() + 1);
    ac.data = reinterpret_cast<uint8_t*>(&identity[0]);
    return ac;
}

void refuseAction(const OrsIndication& ind) {
    if (!ind.confirmed) return;
    // The error structures live on the stack here and in the other refusals, as they are needed
    // only until send_error_response returns.
    QZcNoSuchAction n{};
    n.moc = ind.object ? ind.object->oc : nullptr;
    n.actionType = ind.actionType;
    QZcErrors e{};
    e.t = 9;
    e.u.noSuchAction = &n;
    send_error_response(ind.cntl, &e);
}

void refuseArgument(const OrsIndication& ind) {
    if (!ind.confirmed) return;
    QZcNoSuchArgumentAction n{};
    n.m = 1;
    n.moc = ind.object ? ind.object->oc : nullptr;
    n.actionType = ind.actionType;
    QZcErrors e{};
    e.t = 14;
    e.u.noSuchArgumentAction = &n;
    send_error_response(ind.cntl, &e);
}

void refuseValue(const OrsIndication& ind, bool withInfo) {
    if (!ind.confirmed) return;
    QZcActionInfo a{};
    a.actionType = ind.actionType;
    QZcAnyType* info = static_cast<QZcAnyType*>(vvFind(ind.vv, QZC_KW_ACTION_INFO));
    // The peer's own argument is sent back only when asked for and present; m marks that
    // actionInfoArg is filled.
    if (withInfo && info) {
        a.m = 2;
        a.actionInfoArg = info;
    }
    QZcErrors e{};
    e.t = 15;
    e.u.invalidArgumentValueAction = &a;
    send_error_response(ind.cntl, &e);
}

void refuseScope(const OrsIndication& ind, QZcScope* s) {
    if (!ind.confirmed) return;
    QZcErrors e{};
    e.t = 16;
    e.u.invalidScope = s;
    send_error_response(ind.cntl, &e);
}

void refuseResource(const OrsIndication& ind) { sendCode(ind, 104); }
void refuseOperation(const OrsIndication& ind) { sendCode(ind, 103); }
void refuseMistyped(const OrsIndication& ind) { sendCode(ind, 102); }

int check_class_scope(const OrsIndication& ind, const QZcOIdType* arcs, const char* who) {
    const QZcObjectClass* oc = ind.object ? ind.object->oc : nullptr;
    // The length is compared before the arcs, so memcmp reads 11 of them only when the peer sent
    // exactly 11. A longer class that merely begins with these arcs is refused.
    bool ours = oc && oc->t == QZC_GLOBAL_FORM && oc->u.globalForm.length == 11 && oc->u.globalForm.id &&
                std::memcmp(oc->u.globalForm.id, arcs, 11 * sizeof(QZcOIdType)) == 0;
    if (!ours) {
        refuseClass(ind);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, who);
        return 1;
    }
    if (QZcScope* s = scoped_request(ind.vv)) {
        refuseScope(ind, s);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, who);
        return 1;
    }
    return 0;
}

// Checks the form only, not whom the identity names. Once it returns 0, data can be read as a
// zero-terminated string; length is tested before data[length - 1] is touched.
int check_ac_format(const OrsIndication& ind, const QZcExternal* ac) {
    ORS_PROC("check_ac_format");
    bool good = ac && ac->ctxid == 1 && !ac->oid && (!ac->objdesc || !ac->objdesc[0]) && ac->encoding == 1 &&
                ac->length >= 1 && ac->data && ac->data[ac->length - 1] == 0;
    if (good) return 0;
    refuseAccess(ind);
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 47, "check_ac_format");
    return 1;
}

// Relies on decode_action_ind having filled ind.vv. Argument information that is unwanted, missing
// or undecodable is refused here, so after a return of 1 the caller sends nothing more. A missing
// access control is no error here: *ac is then null, which check_ac_format refuses. *value points
// into gValue and lasts until the next decode_any.
int parse_action_vvector(const OrsIndication& ind, QZcExternal** ac, bool wantInfo, QZcAnyType** info,
                         QZcValue** value) {
    ORS_PROC("parse_action_vvector");
    if (ac) *ac = static_cast<QZcExternal*>(vvFind(ind.vv, QZC_KW_ACCESS_CONTROL));
    QZcAnyType* got = static_cast<QZcAnyType*>(vvFind(ind.vv, QZC_KW_ACTION_INFO));
    if (info) *info = got;
    if (value) *value = nullptr;
    if (!wantInfo && got) {
        // Only here is the argument echoed in the refusal, since its presence is what is wrong.
        refuseValue(ind, true);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "parse_action_vvector");
        return 1;
    }
    if (wantInfo && !got) {
        refuseValue(ind, false);
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "parse_action_vvector");
        return 1;
    }
    if (got && value && decode_any(got, value) != 0) {
        refuseValue(ind, false);
        return 1;
    }
    return 0;
}

const QZcAnyType* actionInfo(const OrsIndication& ind) {
    return static_cast<const QZcAnyType*>(vvFind(ind.vv, QZC_KW_ACTION_INFO));
}

// The length on the wire includes the closing zero byte: "abc" arrives with length 4 and out
// receives three characters. Length 0 is therefore no text, while length 1 is the empty text. out
// may be null when only the form matters, and is untouched on failure.
bool isText(const QZcValue* v, std::string* out) {
    if (!v || v->t != QZC_VAL_OS || v->u.os.t != QZC_OS_STRING) return false;
    int32_t n = v->u.os.u.string.length;
    const uint8_t* p = v->u.os.u.string.value;
    if (n < 1 || !p || p[n - 1] != 0) return false;
    if (out) out->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n - 1));
    return true;
}

// The element count must be exactly n, so a caller may index *elems from 0 to n - 1 without
// further checks. The elements are not copied; they belong to the buffer that v was decoded into.
bool isSequence(const QZcValue* v, int n, QZcValue** elems) {
    if (!v || v->t != QZC_VAL_REC || v->u.rec.t != 0 || v->u.rec.n != n || (n > 0 && !v->u.rec.v)) return false;
    *elems = static_cast<QZcValue*>(v->u.rec.v);
    return true;
}

namespace {

// Returns the library's result, negative on failure, which is logged under the caller's name. The
// outcome of the action itself is not awaited here.
int sendAction(QZcObject* object, int actionType, QZcOpParmsPair* vv, int mode, const char* who) {
    QZcActionType type{};
    type.t = QZC_LOCAL_FORM;
    type.u.localForm = actionType;
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    int32_t rc = QZcActionReq(gBind, object, mode, &type, vv, &fd, &status);
    if (rc < 0) ORS_LOG(WARNING, 38, who);
    return rc;
}

}  // namespace

int send_nc_action_request(QZcObject* object, int actionType, QZcOpParmsPair* vv) {
    return sendAction(object, actionType, vv, 0, "send_nc_action_request");
}

int send_cf_action_request(QZcObject* object, int actionType, QZcOpParmsPair* vv) {
    return sendAction(object, actionType, vv, 1, "send_cf_action_request");
}

int send_get_request(QZcObject* object, QZcOpParmsPair* vv) {
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    int32_t rc = QZcGetReq(gBind, object, vv, &fd, &status);
    if (rc < 0) ORS_LOG(WARNING, 38, "send_get_request");
    return rc;
}

namespace {

template <typename Decode>
int decodeConfirm(QZcPDUCntl* cntl, QZcOpParmsPair* vv, Decode decode) {
    // The decoder writes into vv, so the pairs as the caller set them are saved and put back
    // before each attempt. The closing zero keyword is not copied and stays in place in vv.
    std::vector<QZcOpParmsPair> asked;
    for (QZcOpParmsPair* p = vv; p->keyword; p++) asked.push_back(*p);
    for (;;) {
        for (size_t i = 0; i < asked.size(); i++) vv[i] = asked[i];
        int32_t rc = gDecode.empty() || gRecv.empty()
                         ? -5
                         : decode(gRecv.data(), cntl, gDecode.data(), static_cast<int32_t>(gDecode.size()), vv);
        if (rc >= 0) return 0;
        if (!tooSmall(rc) || !grow(gDecode)) {
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "decode_cnf");
            return 1;
        }
    }
}

}  // namespace

// Works on the message still in gRecv, so it must run before the next do_QZcReceive, or after
// restoreMessage has brought the message back.
int decode_action_cnf(QZcPDUCntl* cntl, QZcOpParmsPair* vv) { return decodeConfirm(cntl, vv, QZcActionCnf); }
int decode_get_cnf(QZcPDUCntl* cntl, QZcOpParmsPair* vv) { return decodeConfirm(cntl, vv, QZcGetCnf); }

// The value points into *keep, so keep must outlive it and be neither changed nor moved, and each
// value needs a keep of its own. For "ab" the length is 3, with the closing zero byte that isText
// expects.
QZcValue textValue(const std::string& s, std::string* keep) {
    keep->assign(s.c_str(), s.size() + 1);
    QZcValue v{};
    v.t = QZC_VAL_OS;
    v.u.os.t = QZC_OS_STRING;
    v.u.os.u.string.length = static_cast<int32_t>(keep->size());
    v.u.os.u.string.value = reinterpret_cast<uint8_t*>(&(*keep)[0]);
    return v;
}

// elems is referenced, not copied, and must last until the value has been encoded. The result has
// the form isSequence accepts for the same n.
QZcValue sequenceValue(QZcValue* elems, int n) {
    QZcValue v{};
    v.t = QZC_VAL_REC;
    v.u.rec.t = 0;
    v.u.rec.n = n;
    v.u.rec.v = elems;
    return v;
}

// Meant to be asked before any decoding or refusing, since the refuse functions would answer a
// confirmed event.
bool isEventReport(const OrsIndication& ind) {
    // The postmaster hands an event report that names no destination to
    // every registration; the registration service takes none, and its
    // refusal would be one more answer to the sender beside the event
    // log's. It is left unanswered.
    if (ind.cntl.u.msg.fu_type != QZC_FU_EVENT) return false;
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "isEventReport");
    return true;
}
