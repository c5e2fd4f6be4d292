// evlogreport: reads the event log of this station over CMOT with one
// scoped get and writes every logged event into the report file
// "ascii.log" of the working directory.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qzeclient.h"
#include "qzefake.h"
#include "qzevlog.h"
#include "qzenvsetting.h"
#include "qzhost.h"

namespace {

bool filter_option = false;
bool logged_time_option = false;
ems_fdmask receive_mask{};

QZcOIdType EVENT_LOG_OBJECT_ID[6] = {1, 2, 124, 360501, 3, 13};
QZcOIdType CMOT_SYSTEM_ID_ATTRIBUTE_ID[8] = {1, 3, 6, 1, 2, 1, 9, 3};
QZcOIdType EVENT_ARGUMENT_ATTRIBUTE_ID[6] = {1, 2, 124, 360501, 1, 141};
QZcOIdType STATUS_CHANGE_EVENT_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};

template <size_t N>
bool is(const QZcAttributeId& id, const QZcOIdType (&arcs)[N]) {
    return id.t == QZC_GLOBAL_FORM && id.u.globalForm.length == N && id.u.globalForm.id &&
           std::memcmp(id.u.globalForm.id, arcs, sizeof arcs) == 0;
}

// The built-in filter: status-change events logged since 1970.
struct BuiltinFilter {
    QZcFilter top{}, items[2]{};
    QZcAttribute type{}, time{};
    QZcGenTime epoch{0, 0, 0, 1, 0, 1970, 0, 0, 0, 1};
    BuiltinFilter() {
        type.attributeId.t = QZC_GLOBAL_FORM;
        type.attributeId.u.globalForm = {6, const_cast<QZcOIdType*>(EVENT_TYPE_ATTRIBUTE_ID)};
        type.attributeValue.t = QZC_VAL_OS;
        type.attributeValue.u.os.t = QZC_OS_OBJECT;
        type.attributeValue.u.os.u.object = {11, STATUS_CHANGE_EVENT_ID};
        time.attributeId.t = QZC_GLOBAL_FORM;
        time.attributeId.u.globalForm = {6, const_cast<QZcOIdType*>(EVENT_TIME_ATTRIBUTE_ID)};
        time.attributeValue.t = QZC_VAL_UNIV;
        time.attributeValue.u.univ.t = QZC_UNIV_GENTIME;
        time.attributeValue.u.univ.u.timeVal = &epoch;
        items[0].t = items[1].t = QZC_FILTER_ITEM;
        items[0].u.item.t = QZC_FI_EQUALITY;
        items[0].u.item.u.attribute = &type;
        items[1].u.item.t = QZC_FI_GREATER_OR_EQUAL;
        items[1].u.item.u.attribute = &time;
        top.t = QZC_FILTER_AND;
        top.u.andor.n = 2;
        top.u.andor.v[0] = &items[0];
        top.u.andor.v[1] = &items[1];
    }
};

int decode_event_value(int kind, const QZcValue* value, std::vector<uint64_t>* buffer, void** record) {
    for (size_t size = 2048;; size += 2048) {
        buffer->assign(size / 8, 0);
        int r = convert_event_value(kind, value, buffer->data(), static_cast<int>(size), record);
        if (r == -5 && size < (1u << 24)) continue;
        if (r < 0) {
            *record = nullptr;
            ems_error(ems_state, 1, 1114, EMS_KIND_COMM, r,
                      "Cannot decode an ASN.1 encoded string to QZcValue.  (QZe 1114)");
            return 10;
        }
        return 0;
    }
}

const QZcGenTime* timeOf(const QZcValue& v) {
    if (v.t == QZC_VAL_UNIV && (v.u.univ.t == QZC_UNIV_GENTIME || v.u.univ.t == QZC_UNIV_UTCTIME)) return v.u.univ.u.timeVal;
    return nullptr;
}

int report_event(const QZcAttrList* list) {
    std::vector<uint64_t> typeBuf, classBuf, instBuf, trapBuf;
    void* type = nullptr;
    void* oc = nullptr;
    void* oi = nullptr;
    const QZcGenTime* eventTime = nullptr;
    const QZcGenTime* loggedTime = nullptr;
    const QZcValue* argument = nullptr;
    for (int i = 0; i < list->n && i < QZC_ATTR_LIST_MAX; i++) {
        const QZcAttribute* a = list->v[i];
        if (!a) continue;
        if (is(a->attributeId, EVENT_TYPE_ATTRIBUTE_ID)) decode_event_value(EVENT_VALUE_TYPE, &a->attributeValue, &typeBuf, &type);
        else if (is(a->attributeId, EVENT_TIME_ATTRIBUTE_ID)) eventTime = timeOf(a->attributeValue);
        else if (is(a->attributeId, LOGGED_TIME_ATTRIBUTE_ID)) loggedTime = timeOf(a->attributeValue);
        else if (is(a->attributeId, SOURCE_OBJECT_CLASS_ATTRIBUTE_ID)) decode_event_value(EVENT_VALUE_CLASS, &a->attributeValue, &classBuf, &oc);
        else if (is(a->attributeId, SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID)) decode_event_value(EVENT_VALUE_INSTANCE, &a->attributeValue, &instBuf, &oi);
        else if (is(a->attributeId, EVENT_ARGUMENT_ATTRIBUTE_ID)) argument = &a->attributeValue;
    }
    QZcAnyType info{};
    bool haveInfo = false;
    unsigned char encoded[2048];
    auto* et = static_cast<QZcEventType*>(type);
    if (et && et->t == QZC_SNMP_TRAP_FORM) {
        void* trap = nullptr;
        if (argument) decode_event_value(EVENT_VALUE_TRAP, argument, &trapBuf, &trap);
        info = {0, 0, static_cast<uint8_t*>(trap)};
        haveInfo = trap != nullptr;
    } else if (argument && !(argument->t == QZC_VAL_OS && argument->u.os.t == QZC_OS_EMPTY)) {
        if ((argument->t == QZC_VAL_OS && argument->u.os.t == QZC_OS_STRING) ||
            (argument->t == QZC_VAL_UNIV && argument->u.univ.t == QZC_UNIV_PRINTABLE)) {
            bool os = argument->t == QZC_VAL_OS;
            info = {0, os ? argument->u.os.u.string.length : argument->u.univ.u.string.length,
                    os ? argument->u.os.u.string.value : argument->u.univ.u.string.value};
        } else {
            int n = QZcEncode(argument, encoded, sizeof encoded);
            if (n < 0) return ems_error(ems_state, 1, 100, EMS_KIND_COMM, n, "Cannot decode event argument.");
            info = {1, n, encoded};
        }
        haveInfo = true;
    }
    QZcObject object{static_cast<QZcObjectClass*>(oc), static_cast<QZcObjectInstance*>(oi)};
    write_event_report(&object, et, eventTime, haveInfo ? &info : nullptr);
    if (logged_time_option) {
        std::printf("LOGGED TIME: \n");
        std::fflush(stdout);
        if (loggedTime) PrintGenTime("", loggedTime);
    }
    return 0;
}

void print_reply(const QZcOpParmsPair* vv) {
    for (; vv->keyword; ++vv) {
        const void* v = vv->variable;
        switch (vv->keyword) {
            case 6:
                if (v) report_event(static_cast<const QZcAttrList*>(v));
                else std::printf("  ATTR_LIST :  NULL\n");
                break;
            case 7:
                std::fflush(stdout);
                if (v) PrintGenTime("", static_cast<const QZcGenTime*>(v));
                else std::printf("  GENERALIZED TIME :  NULL\n");
                break;
            case 8:
                std::printf("  ERROR: ");
                std::fflush(stdout);
                PrintCmisError(static_cast<const QZcErrors*>(v));
                break;
            case 25:
                if (v) std::printf("  LINKED_ID:  %d\n", *static_cast<const int32_t*>(v));
                else std::printf("  LINKED_ID :  NULL\n");
                break;
            default: break;
        }
    }
    std::fflush(stdout);
    std::fflush(fake_out());
}

int handle_get_reply(unsigned char* msg, QZcPDUCntl* c) {
    std::vector<uint64_t> buf(12288 / 8);
    QZcOpParmsPair vv[] = {{25, nullptr}, {26, nullptr}, {6, nullptr}, {7, nullptr}, {8, nullptr}, {0, nullptr}};
    int r = QZcGetCnf(msg, c, reinterpret_cast<unsigned char*>(buf.data()), 12288, vv);
    if (r < 0) {
        std::printf("QZcGetCnf returns error: %d \n", r);
        return r;
    }
    int n = 0;
    for (int i = 0; vv[i].keyword; i++)
        if (vv[i].variable) vv[n++] = vv[i];
    vv[n] = {0, nullptr};
    print_reply(vv);
    // The last reply, without a linked-reply id, goes on as the others: the
    // silence of the postmaster ends the report.
    if (n > 0 && vv[0].keyword == 25) return *reinterpret_cast<int32_t*>(vv[0].variable);
    return 1;
}

int receive_reply(QZcRcvHandle rcv, int seconds) {
    std::fflush(stdout);
    ems_fd_bit(EMS_FD_SET, &receive_mask, rcv);
    int ready = -1;
    if (ems_wait_input(&receive_mask, &ready, seconds) != 0 || ready < 0) return 0;
    QZcPDUCntl c{};
    unsigned char* msg = nullptr;
    int size = 0;
    int r = ems_read_message(static_cast<QZcRcvHandle>(ready), &c, &msg, &size);
    if (r == QZE_MSG_SUBSYSTEM) return c.u.msg.linked;
    if (r != 0) return r;
    if (c.incoming_connect_flag) {
        ems_fd_bit(EMS_FD_SET, &receive_mask, c.u.new_fd);
        ems_free(&msg);
        return 0;
    }
    int result;
    if (c.u.msg.fu_type == QZC_FU_GET && c.u.msg.primitive == QZC_PRIM_CONFIRMATION)
        result = handle_get_reply(msg, &c);
    else
        result = ems_error(ems_state, 1, 1001, EMS_KIND_NONE, 0, "Request cannot be performed.  (QZe 1001)");
    ems_free(&msg);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    ems_state = 50;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "fl")) != -1) {
        if (c == 'f') filter_option = true;
        else if (c == 'l') logged_time_option = true;
        else {
            std::fputs("usage: evlogreport [-f] [-l]\n", stderr);
            return 1;
        }
    }
    if (optind < argc) {
        std::fputs("usage: evlogreport [-f] [-l]\n", stderr);
        return 1;
    }
    // How long the postmaster may stay silent before the report ends.
    long silence = 20;
    if (!qzEnvSetting("evlogreport", "EVLOGREPORT_SILENCE", 1, 3600, &silence)) return 1;
    char host[21] = {0};
    gethostname(host, 20);
    load_report_labels();
    // The managed system is this station: its first IPv4 address.
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {8, CMOT_SYSTEM_ID_ATTRIBUTE_ID};
    rdn.ava[0].attributeValue.t = QZC_VAL_SYSID;
    rdn.ava[0].attributeValue.u.sysid.t = QZC_SYSID_INET;
    char full[256] = {0};
    gethostname(full, sizeof full - 1);
    if (struct hostent* he = gethostbyname_new(full); he && he->h_addrtype == AF_INET && he->h_addr_list[0])
        std::memcpy(rdn.ava[0].attributeValue.u.sysid.u.inetAddr, he->h_addr_list[0], 4);
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {6, EVENT_LOG_OBJECT_ID};
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 1;
    oi.u.dn.v[0] = &rdn;
    QZcObject base{&oc, &oi};

    QZcRcvHandle rcv = -1;
    int32_t bind = QZcOpen(host, nullptr, "", "QZCCMOT", &rcv);

    BuiltinFilter f;
    std::printf("validate_filter returns: %d\n", validate_filter(&f.top));
    QZcScope scope{1, 1};
    QZcOpParmsPair vv[3] = {{QZC_KW_SCOPE, reinterpret_cast<QZcOpVarType>(&scope)}, {0, nullptr}, {0, nullptr}};
    if (filter_option) vv[1] = {QZC_KW_FILTER, reinterpret_cast<QZcOpVarType>(&f.top)};
    QZcRcvHandle h;
    int32_t status;
    int r = QZcGetReq(bind, &base, vv, &h, &status);
    std::printf("get_events returns %d\n", r);
    if (bind >= 0 && rcv >= 0)
        while (receive_reply(rcv, static_cast<int>(silence)) != 0) {
        }
    QZcClose(bind);
    ems_fd_free(&receive_mask);
    std::fflush(stdout);
    return 0;
}
