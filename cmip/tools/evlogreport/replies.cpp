// The replies of the event log: their printout and the report entries of
// their events.
#include "qzereplies.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "qzcmapi.h"
#include "qzcops.h"
#include "qzeclient.h"
#include "qzefake.h"
#include "qzevlog.h"

// Takes one get confirmation from the event log, prints it and turns each attribute list in it
// into an event report. handle_get_reply decodes the message into a keyword vector and drops the
// empty entries, print_reply walks what is left, and report_event gathers the event's attributes
// and hands them to write_event_report. Decoded records are used only while the buffers of the
// call that made them are alive. The flag here is shared with the calling program and adds the
// logged time to the printout.
bool logged_time_option = false;

namespace {

const QZcOIdType EVENT_ARGUMENT_ATTRIBUTE_ID[6] = {1, 2, 124, 360501, 1, 141};

// N comes from the array, so an id matches only with the same number of arcs; a shorter or longer
// id that shares a prefix is refused before memcmp reads N arcs.
template <size_t N>
bool is(const QZcAttributeId& id, const QZcOIdType (&arcs)[N]) {
    return id.t == QZC_GLOBAL_FORM && id.u.globalForm.length == N && id.u.globalForm.id &&
           std::memcmp(id.u.globalForm.id, arcs, sizeof arcs) == 0;
}

// Answers 0, or 10 after reporting the failure. On failure record is null, which is what
// report_event goes by, since it ignores the result. The buffer must outlive the record.
int decode_event_value(int kind, const QZcValue* value, std::vector<uint64_t>* buffer, void** record) {
    for (size_t size = 2048;; size += 2048) {
        buffer->assign(size / 8, 0);
        int r = convert_event_value(kind, value, buffer->data(), static_cast<int>(size), record);
        // -5 means the room was too small: 2048 bytes are tried, then 4096, 6144 and so on. The 16
        // MiB bound ends the loop, and a -5 at that size is reported like other errors.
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

// The result points into the attribute itself, so it lives as long as the list; a value that is no
// time gives null.
const QZcGenTime* timeOf(const QZcValue& v) {
    if (v.t == QZC_VAL_UNIV && (v.u.univ.t == QZC_UNIV_GENTIME || v.u.univ.t == QZC_UNIV_UTCTIME)) return v.u.univ.u.timeVal;
    return nullptr;
}

}  // namespace

int report_event(const QZcAttrList* list) {
    std::vector<uint64_t> typeBuf, classBuf, instBuf, trapBuf;
    void* type = nullptr;
    void* oc = nullptr;
    void* oi = nullptr;
    const QZcGenTime* eventTime = nullptr;
    const QZcGenTime* loggedTime = nullptr;
    const QZcValue* argument = nullptr;
    // Attributes may come in any order, so they are gathered first and the argument is read
    // afterwards, when the event type is known. If an attribute occurs twice, the later one
    // counts.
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
    // A trap's argument is converted to a record and passed by pointer with length 0. If it does
    // not convert, the report is written without info.
    if (et && et->t == QZC_SNMP_TRAP_FORM) {
        void* trap = nullptr;
        if (argument) decode_event_value(EVENT_VALUE_TRAP, argument, &trapBuf, &trap);
        info = {0, 0, static_cast<uint8_t*>(trap)};
        haveInfo = trap != nullptr;
    } else if (argument && !(argument->t == QZC_VAL_OS && argument->u.os.t == QZC_OS_EMPTY)) {
        // Plain text goes out unencoded with a leading 0: "disk full" becomes {0, 9, text}. Other
        // values, such as the number 7, are encoded and marked with a leading 1.
        if ((argument->t == QZC_VAL_OS && argument->u.os.t == QZC_OS_STRING) ||
            (argument->t == QZC_VAL_UNIV && argument->u.univ.t == QZC_UNIV_PRINTABLE)) {
            bool os = argument->t == QZC_VAL_OS;
            info = {0, os ? argument->u.os.u.string.length : argument->u.univ.u.string.length,
                    os ? argument->u.os.u.string.value : argument->u.univ.u.string.value};
        } else {
            int n = QZcEncode(argument, encoded, sizeof encoded);
            // An argument that does not encode into the 2048 bytes ends the call here, so no
            // report is written for this event.
            if (n < 0) return ems_error(ems_state, 1, 100, EMS_KIND_COMM, n, "Cannot decode event argument.");
            info = {1, n, encoded};
        }
        haveInfo = true;
    }
    QZcObject object{static_cast<QZcObjectClass*>(oc), static_cast<QZcObjectInstance*>(oi)};
    write_event_report(&object, et, eventTime, haveInfo ? &info : nullptr);
    if (logged_time_option) {
        std::printf("LOGGED TIME: \n");
        // The time is written through the printer's own stream, so the heading is flushed first to
        // keep the order.
        std::fflush(stdout);
        if (loggedTime) PrintGenTime("", loggedTime);
    }
    return 0;
}

namespace {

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

}  // namespace

// Answers the negative decoding error, the linked-reply id if the reply has one, or 1.
int handle_get_reply(unsigned char* msg, QZcPDUCntl* c) {
    std::vector<uint64_t> buf(12288 / 8);
    QZcOpParmsPair vv[] = {{25, nullptr}, {26, nullptr}, {6, nullptr}, {7, nullptr}, {8, nullptr}, {0, nullptr}};
    int r = QZcGetCnf(msg, c, reinterpret_cast<unsigned char*>(buf.data()), 12288, vv);
    if (r < 0) {
        std::printf("QZcGetCnf returns error: %d \n", r);
        return r;
    }
    int n = 0;
    // Moves the filled entries to the front in their order, so an id, being first in the table,
    // can only end up at vv[0]. With only 6 and 7 filled, n is 2, vv[0] holds 6 and the result is
    // 1.
    for (int i = 0; vv[i].keyword; i++)
        if (vv[i].variable) vv[n++] = vv[i];
    vv[n] = {0, nullptr};
    print_reply(vv);
    // The last reply, without a linked-reply id, goes on as the others: the
    // silence of the postmaster ends the report.
    if (n > 0 && vv[0].keyword == 25) return *reinterpret_cast<int32_t*>(vv[0].variable);
    return 1;
}

