#include "scripted_master.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"

namespace orstest {

namespace {

long nowMs() {
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const QZcValue* elementsOf(const QZcValue* v, int* n) {
    if (!v || v->t != QZC_VAL_REC) return nullptr;
    *n = v->u.rec.n;
    return static_cast<const QZcValue*>(v->u.rec.v);
}

bool textOf(const QZcValue* v, std::string* out) {
    if (!v || v->t != QZC_VAL_OS || v->u.os.t != QZC_OS_STRING || v->u.os.u.string.length < 1) return false;
    const auto& s = v->u.os.u.string;
    out->assign(reinterpret_cast<const char*>(s.value), static_cast<size_t>(s.length - 1));
    return true;
}

// The value as BER, in buffer (which the caller keeps while it is sent).
QZcAnyType encoded(const Value& value, std::vector<unsigned char>* buffer) {
    Value copy = value;
    buffer->assign(1 << 16, 0);
    int n = QZcEncode(copy.get(), buffer->data(), static_cast<int>(buffer->size()));
    EXPECT_GT(n, 0);
    return QZcAnyType{1, n, buffer->data()};
}

QZcActionType localType(int action) {
    QZcActionType t{};
    t.t = QZC_LOCAL_FORM;
    t.u.localForm = action;
    return t;
}

}  // namespace

QZcGenTime genTime(time_t t) {
    struct tm b{};
    gmtime_r(&t, &b);
    QZcGenTime g{};
    g.sec = static_cast<int16_t>(b.tm_sec);
    g.minute = static_cast<int16_t>(b.tm_min);
    g.hour = static_cast<int16_t>(b.tm_hour);
    g.mday = static_cast<int16_t>(b.tm_mday);
    g.mon = static_cast<int16_t>(b.tm_mon);
    g.year = static_cast<int16_t>(b.tm_year + 1900);
    return g;
}

std::string SlaveRequest::what() const {
    if (fu == QZC_FU_GET) return "get";
    std::string s = "action " + std::to_string(action);
    if (!infoText.empty()) s += " since " + infoText;
    if (!callBack.empty()) s += " call-back " + callBack;
    return s;
}

int callBackPort(const SlaveRequest& r) { return static_cast<int>(std::strtol(r.callBack.c_str(), nullptr, 16)); }

bool ScriptedMaster::receive(SlaveRequest* r, int ms) {
    pollfd p{sd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    std::vector<unsigned char> msg(1 << 20);
    *r = SlaveRequest();
    if (QZcReceive(sd_, 0, &r->cntl, static_cast<int32_t>(msg.size()), msg.data()) <= 0) {
        r->fu = -1;
        return true;
    }
    r->fu = r->cntl.u.msg.fu_type;
    if (r->cntl.u.msg.primitive == QZC_PRIM_CONFIRMATION) {
        // A confirm of a request of the test: its error, decoded now.
        std::vector<unsigned char> dec(1 << 20);
        QZcOpParmsPair vv[2] = {{QZC_KW_ERROR, nullptr}, {0, nullptr}};
        QZcActionCnf(msg.data(), &r->cntl, dec.data(), static_cast<int32_t>(dec.size()), vv);
        auto* e = reinterpret_cast<QZcErrors*>(vv[0].variable);
        r->action = e ? e->t : 0;
        r->fu = -2;
        return true;
    }
    r->confirmed = r->cntl.u.msg.cnfmode == 1;
    if (r->fu != QZC_FU_ACTION) return true;
    std::vector<unsigned char> dec(1 << 20);
    QZcObject* obj = nullptr;
    bool confirmed = false;
    QZcActionType* type = nullptr;
    QZcOpParmsPair vv[3] = {{QZC_KW_ACTION_INFO, nullptr}, {QZC_KW_ACCESS_CONTROL, nullptr}, {0, nullptr}};
    if (QZcActionInd(msg.data(), &r->cntl, dec.data(), static_cast<int32_t>(dec.size()), &obj, &confirmed, &type,
                     vv) < 0)
        return true;
    r->confirmed = confirmed;
    if (type && type->t == QZC_LOCAL_FORM) r->action = type->u.localForm;
    if (auto* ac = reinterpret_cast<QZcExternal*>(vv[1].variable))
        r->identity.assign(reinterpret_cast<const char*>(ac->data), ac->length > 0 ? ac->length - 1 : 0);
    auto* any = reinterpret_cast<QZcAnyType*>(vv[0].variable);
    if (!any) return true;
    std::vector<unsigned char> vb(1 << 16);
    if (QZcDecode(any->ptr, any->len, vb.data(), static_cast<int>(vb.size())) < 0) return true;
    const auto* v = reinterpret_cast<const QZcValue*>(vb.data());
    int n = 0;
    const QZcValue* el = elementsOf(v, &n);
    if (textOf(v, &r->infoText)) return true;
    if (el && n == 2 && el[0].t == QZC_VAL_OS && el[0].u.os.t == QZC_OS_COUNTER) {
        r->network = static_cast<long>(el[0].u.os.u.counter);
        textOf(&el[1], &r->callBack);
        return true;
    }
    for (int i = 0; el && i < n; i++) {
        std::string f;
        textOf(&el[i], &f);
        r->fields.push_back(f);
    }
    return true;
}

bool ScriptedMaster::next(SlaveRequest* r, int ms) {
    if (!waiting_.empty()) {
        *r = waiting_.front();
        waiting_.pop_front();
        return true;
    }
    const long deadline = nowMs() + ms;
    for (;;) {
        long left = deadline - nowMs();
        if (left <= 0 || !receive(r, static_cast<int>(left))) return false;
        if (r->fu >= 0) return true;
    }
}

bool ScriptedMaster::nextBesidesOwnEntry(SlaveRequest* r, int ms) {
    const long deadline = nowMs() + ms;
    for (;;) {
        long left = deadline - nowMs();
        if (left <= 0 || !next(r, static_cast<int>(left))) return false;
        if (!(r->fu == QZC_FU_ACTION && r->action == 10 && r->fields.size() == 9 &&
              r->fields[0] == "1.3.6.1.4.1.59413.2.2.2.18"))
            return true;
        char when[16];
        std::snprintf(when, sizeof when, "%08lx", static_cast<unsigned long>(std::time(nullptr)));
        std::string reply = when;
        answerOk(*r, &reply);
    }
}

int ScriptedMaster::confirmOf(int id, int ms) {
    const long deadline = nowMs() + ms;
    for (;;) {
        long left = deadline - nowMs();
        SlaveRequest r;
        if (left <= 0 || !receive(&r, static_cast<int>(left))) return 200;
        if (r.fu >= 0) {
            waiting_.push_back(r);
            continue;
        }
        if (r.cntl.u.msg.req_id != id) continue;
        return r.fu == -1 ? 200 : r.action;
    }
}

int ScriptedMaster::answerCheck(const SlaveRequest& r, const CheckAnswer& a) {
    std::vector<QZcOpParmsPair> vv;
    QZcErrors err{};
    if (a.error >= 0) {
        err.t = a.error;
        vv.push_back({QZC_KW_ERROR, reinterpret_cast<QZcOpVarType>(&err)});
        vv.push_back({0, nullptr});
        return QZcGetRsp(bind_, r.cntl.u.msg.req_id, vv.data());
    }
    Value sum = text(a.sum), last = text(a.lastUpdate);
    Value net = a.networkAsText ? text(std::to_string(a.network)) : counterValue(static_cast<uint32_t>(a.network));
    QZcAttribute attrs[3]{};
    QZcAttrList list{};
    auto add = [&](bool with, int id, Value& v) {
        if (!with) return;
        QZcAttribute& at = attrs[list.n];
        at.attributeId.t = QZC_LOCAL_FORM;
        at.attributeId.u.localForm = id;
        at.attributeValue = *v.get();
        list.v[list.n++] = &at;
    };
    add(a.withSum, 1, sum);
    add(a.withLastUpdate, 2, last);
    add(a.withNetwork, 4, net);
    QZcGenTime t = a.time;
    vv.push_back({QZC_KW_ATTR_LIST, reinterpret_cast<QZcOpVarType>(&list)});
    if (a.withTime) vv.push_back({QZC_KW_CURRENT_TIME, reinterpret_cast<QZcOpVarType>(&t)});
    vv.push_back({0, nullptr});
    return QZcGetRsp(bind_, r.cntl.u.msg.req_id, vv.data());
}

int ScriptedMaster::answerUpdates(const SlaveRequest& r, const std::vector<Value>& replies) {
    for (const Value& v : replies) {
        std::vector<unsigned char> buf;
        QZcAnyType any = encoded(v, &buf);
        int more = 1;
        QZcActionType type = localType(r.action);
        QZcOpParmsPair vv[4] = {{QZC_KW_LINKED_ID, reinterpret_cast<QZcOpVarType>(&more)},
                                {QZC_KW_ACTION_TYPE_REPLY, reinterpret_cast<QZcOpVarType>(&type)},
                                {QZC_KW_ACTION_REPLY_INFO, reinterpret_cast<QZcOpVarType>(&any)},
                                {0, nullptr}};
        int rc = QZcActionRsp(bind_, r.cntl.u.msg.req_id, vv);
        if (rc != 0) return rc;
    }
    int more = 0;
    QZcOpParmsPair vv[2] = {{QZC_KW_LINKED_ID, reinterpret_cast<QZcOpVarType>(&more)}, {0, nullptr}};
    return QZcActionRsp(bind_, r.cntl.u.msg.req_id, vv);
}

int ScriptedMaster::answerError(const SlaveRequest& r, int error, bool withInfo) {
    QZcErrors e{};
    e.t = error;
    QZcActionType type = localType(r.action);
    std::vector<unsigned char> buf;
    QZcAnyType any{};
    QZcActionInfo info{};
    if (error == 15) {
        info.actionType = &type;
        if (withInfo) {
            std::vector<Value> f;
            for (const std::string& s : r.fields) f.push_back(text(s));
            any = encoded(sequence(f), &buf);
            info.m = 2;
            info.actionInfoArg = &any;
        }
        e.u.invalidArgumentValueAction = &info;
    }
    QZcOpParmsPair vv[2] = {{QZC_KW_ERROR, reinterpret_cast<QZcOpVarType>(&e)}, {0, nullptr}};
    return r.fu == QZC_FU_GET ? QZcGetRsp(bind_, r.cntl.u.msg.req_id, vv) : QZcActionRsp(bind_, r.cntl.u.msg.req_id, vv);
}

int ScriptedMaster::answerOk(const SlaveRequest& r, const std::string* replyText) {
    std::vector<unsigned char> buf;
    QZcAnyType any{};
    QZcActionType type = localType(r.action);
    std::vector<QZcOpParmsPair> vv;
    if (replyText) {
        any = encoded(text(*replyText), &buf);
        vv.push_back({QZC_KW_ACTION_TYPE_REPLY, reinterpret_cast<QZcOpVarType>(&type)});
        vv.push_back({QZC_KW_ACTION_REPLY_INFO, reinterpret_cast<QZcOpVarType>(&any)});
    }
    vv.push_back({0, nullptr});
    return QZcActionRsp(bind_, r.cntl.u.msg.req_id, vv.data());
}

}  // namespace orstest
