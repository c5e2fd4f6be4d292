// Requests and responses of an event agent or manager, and the CMIS error
// records built from a reason code.
#include <cstdlib>
#include <cstring>

#include "qzcops.h"
#include "qzeclient.h"

namespace {

int report(int number, int kind, int status) {
    return ems_error(ems_state, 1, number, kind, status, ems_builtin_text(number));
}

QZcOpVarType var(const void* p) { return reinterpret_cast<QZcOpVarType>(const_cast<void*>(p)); }

// The object an error names when the caller gives none: class 0 in local
// form, no instance.
struct DefaultObject {
    QZcObjectClass oc{};
    QZcObject object{};
    DefaultObject() {
        oc.t = QZC_LOCAL_FORM;
        oc.u.localForm = 0;
        object.oc = &oc;
        object.oi = nullptr;
    }
};

QZcOIdType kDefaultErrorId[] = {1, 3, 6, 1, 4, 1, 59413};
unsigned char kNullEncoding[] = {0x05, 0x00};

}  // namespace

extern "C" int ems_send_event_req(int32_t bind_id, QZcObject* object, QZcEventType* type, QZcGenTime* time,
                                  QZcEventInfo* info, int mode, QZcAddress* destination) {
    QZcOpParmsPair vv[4];
    int n = 0;
    vv[n++] = {QZC_KW_DEST_ADDRESS, var(destination)};
    if (time) vv[n++] = {QZC_KW_EVENT_TIME, var(time)};
    if (info) vv[n++] = {QZC_KW_EVENT_INFO, var(info)};
    vv[n] = {0, nullptr};
    QZcRcvHandle rcv = 0;
    int32_t status = 0;
    int32_t r = QZcEventReq(bind_id, object, mode, type, nullptr, vv, &rcv, &status);
    if (r < 0) return report(QZE_MSG_SEND_EVENT_REQ, EMS_KIND_COMM, r);
    if (status < 0) return report(QZE_MSG_EVENT_REQ_STATUS, EMS_KIND_COMM, status);
    return r;
}

extern "C" void ems_send_event_rsp(int32_t bind_id, int32_t req_id, int error_flag, int reason, QZcObject* object,
                                   QZcEventType* type, QZcGenTime* time, QZcEventResultInfo* reply,
                                   QZcErrors* prepared) {
    QZcOpParmsPair vv[5];
    QZcErrors* built = nullptr;
    DefaultObject dflt;
    if (error_flag) {
        built = ems_make_error(reason, object ? object : &dflt.object, nullptr, nullptr);
        if (!built) return;
        vv[0] = {QZC_KW_ERROR, var(built)};
        vv[1] = {0, nullptr};
    } else if (prepared) {
        vv[0] = {QZC_KW_ERROR, var(prepared)};
        vv[1] = {0, nullptr};
    } else {
        int n = 0;
        vv[n++] = {QZC_KW_MANAGED_OBJECT, var(object)};
        vv[n++] = {QZC_KW_EVENT_TYPE_REPLY, var(type)};
        if (reply) vv[n++] = {QZC_KW_EVENT_REPLY_INFO, var(reply)};
        if (time) vv[n++] = {QZC_KW_CURRENT_TIME, var(time)};
        vv[n] = {0, nullptr};
    }
    int32_t r = QZcEventRsp(bind_id, req_id, vv);
    if (r != 0) report(QZE_MSG_SEND_EVENT_RSP, EMS_KIND_COMM, r);
    ems_free_error(&built);
}

extern "C" void ems_send_create_rsp(int32_t bind_id, int32_t req_id, int error_flag, int reason,
                                    QZcCreateObject* object, QZcAttrList* attributes, QZcAttribute* attribute,
                                    QZcObjectInstance* reference) {
    QZcOpParmsPair vv[4];
    QZcErrors* built = nullptr;
    DefaultObject dflt;
    QZcObject named{};
    QZcGenTime now{};
    if (object) {
        named.oc = object->oc;
        named.oi = object->oi;
    }
    if (error_flag) {
        built = ems_make_error(reason, object ? &named : &dflt.object, attribute, reference);
        if (!built) return;
        vv[0] = {QZC_KW_ERROR, var(built)};
        vv[1] = {0, nullptr};
    } else {
        ems_current_time(&now);
        int n = 0;
        vv[n++] = {QZC_KW_MANAGED_OBJECT, var(&named)};
        vv[n++] = {QZC_KW_CURRENT_TIME, var(&now)};
        if (attributes) vv[n++] = {QZC_KW_ATTR_LIST, var(attributes)};
        vv[n] = {0, nullptr};
    }
    int32_t r = QZcCreateRsp(bind_id, req_id, vv);
    if (r != 0) report(QZE_MSG_SEND_CREATE_RSP, EMS_KIND_COMM, r);
    ems_free_error(&built);
}

extern "C" void ems_send_delete_rsp(int32_t bind_id, int32_t req_id, int error_flag, int reason, QZcObject* object) {
    QZcOpParmsPair vv[3];
    QZcErrors* built = nullptr;
    DefaultObject dflt;
    QZcGenTime now{};
    if (error_flag) {
        built = ems_make_error(reason, object ? object : &dflt.object, nullptr, nullptr);
        if (!built) return;
        vv[0] = {QZC_KW_ERROR, var(built)};
        vv[1] = {0, nullptr};
    } else {
        ems_current_time(&now);
        vv[0] = {QZC_KW_MANAGED_OBJECT, var(object)};
        vv[1] = {QZC_KW_CURRENT_TIME, var(&now)};
        vv[2] = {0, nullptr};
    }
    int32_t r = QZcDeleteRsp(bind_id, req_id, vv);
    if (r != 0) report(QZE_MSG_SEND_DELETE_RSP, EMS_KIND_COMM, r);
    ems_free_error(&built);
}

extern "C" int ems_send_reply(int32_t bind_id, int32_t req_id, int kind, QZcErrors* error) {
    QZcOpParmsPair vv[2] = {{QZC_KW_ERROR, var(error)}, {0, nullptr}};
    int32_t r;
    int message;
    switch (kind) {
        case 0:
            r = QZcGetRsp(bind_id, req_id, vv);
            message = QZE_MSG_SEND_GET_RSP;
            break;
        case 2:
            r = QZcSetRsp(bind_id, req_id, vv);
            message = QZE_MSG_SEND_SET_RSP;
            break;
        case 4:
            r = QZcActionRsp(bind_id, req_id, vv);
            message = QZE_MSG_SEND_ACTION_RSP;
            break;
        default:
            return 0;
    }
    return r != 0 ? report(message, EMS_KIND_COMM, r) : 0;
}

extern "C" void ems_send_error_rsp(int32_t bind_id, int32_t req_id, int kind, int reason) {
    DefaultObject dflt;
    QZcErrors* e = ems_make_error(reason, &dflt.object, nullptr, nullptr);
    if (!e) return;
    ems_send_reply(bind_id, req_id, kind, e);
    ems_free_error(&e);
}

extern "C" QZcErrors* ems_make_error(int reason, QZcObject* object, QZcAttribute* attribute,
                                     QZcObjectInstance* reference) {
    QZcErrors* e = static_cast<QZcErrors*>(std::calloc(1, sizeof(QZcErrors)));
    if (!e) {
        report(QZE_MSG_NO_MEMORY, EMS_KIND_NONE, 0);
        return nullptr;
    }
    e->t = reason;
    switch (reason) {
        case 0:
            e->u.noSuchObjectClass = object ? object->oc : nullptr;
            return e;
        case 1:
        case 11:
        case 17:
            e->u.noSuchObjectInstance = object ? object->oi : nullptr;
            return e;
        case 2:
        case 103:
            return e;
        case 5:
        case 6:
            e->u.invalidAttributeValue = attribute;
            return e;
        case 12:
            e->u.noSuchRefObj = reference;
            return e;
        case 19:
            e->u.classInstanceConflict = object;
            return e;
        default:
            break;
    }
    e->t = 10;
    auto* pf = static_cast<QZcProcessingFailure*>(std::calloc(1, sizeof(QZcProcessingFailure)));
    auto* info = static_cast<QZcAnyType*>(std::calloc(1, sizeof(QZcAnyType)));
    if (!pf || !info) {
        report(QZE_MSG_NO_MEMORY, EMS_KIND_NONE, 0);
        std::free(pf);
        std::free(info);
        std::free(e);
        return nullptr;
    }
    pf->m = object && object->oi ? 2 : 0;
    pf->moc = object ? object->oc : nullptr;
    pf->moi = object ? object->oi : nullptr;
    if (object && object->oc && object->oc->t == QZC_GLOBAL_FORM) {
        pf->errorId = object->oc->u.globalForm;
    } else {
        pf->errorId.length = 7;
        pf->errorId.id = kDefaultErrorId;
    }
    info->encoded = 1;
    info->len = 2;
    info->ptr = kNullEncoding;
    pf->errorInfo = info;
    e->u.processingFailure = pf;
    return e;
}

extern "C" void ems_free_error(QZcErrors** error) {
    if (!error || !*error) return;
    if ((*error)->t == 10 && (*error)->u.processingFailure) {
        std::free((*error)->u.processingFailure->errorInfo);
        std::free((*error)->u.processingFailure);
    }
    std::free(*error);
    *error = nullptr;
}

extern "C" void ems_free_list_error(void* list) {
    if (!list) return;
    // Both list errors share this layout; their status entries share {t, pointer}.
    QZcGetListError* l = static_cast<QZcGetListError*>(list);
    if (l->n > 0 && l->v[0]) {
        QZcGetInfoStatus* first = l->v[0];
        if (first->t == 0) {
            QZcAttributeError* ae = reinterpret_cast<QZcAttributeError*>(first->u.attributeIdError);
            if (ae && ae->attributeInfo) std::free(ae->attributeInfo->attributeId);
        } else {
            std::free(first->u.attribute);
        }
        for (int i = 0; i < l->n && i < QZC_ATTR_LIST_MAX; ++i) {
            QZcGetInfoStatus* s = l->v[i];
            if (!s || s->t != 0) continue;
            QZcAttributeError* ae = reinterpret_cast<QZcAttributeError*>(s->u.attributeIdError);
            if (ae) std::free(ae->attributeInfo);
            std::free(ae);
        }
        std::free(first);
    }
    std::free(l);
}
