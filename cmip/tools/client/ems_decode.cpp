// Decoding of received primitives into a decode buffer that doubles while
// the interface says it is too small.
#include <cstdlib>

#include "qzcops.h"
#include "qzeclient.h"

namespace {

// The room of the first try, in bytes; later tries double it.
constexpr int kFirstRoom = 2048;

// call(buffer, room) decodes; the loop grows the buffer. On a failure the
// buffer is released and the member's message reported.
template <class Call>
int decodeGrowing(unsigned char** buffer, int message, int* reason, Call call) {
    int room = kFirstRoom;
    for (;;) {
        // Releases the buffer of the round before, and in the first round whatever the caller's
        // pointer holds, so that pointer must be set before the call: null or a buffer that
        // ems_free can take.
        ems_free(buffer);
        *buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(room), 1));
        if (!*buffer) {
            *reason = 104;
            // The callers take any result other than 0 as a failure and hand it on.
            return ems_error(ems_state, 1, QZE_MSG_NO_MEMORY, EMS_KIND_NONE, 0, ems_builtin_text(QZE_MSG_NO_MEMORY));
        }
        int r = call(*buffer, room);
        // -5 is the answer for a buffer that is too small. The room goes 2048, 4096 and so on up
        // to 2^30, which is 20 tries at most; the limit of 2^29 stops a further doubling, which
        // would overflow int. A -5 at 2^30 is then handled as an ordinary failure below.
        if (r == -5 && room <= (1 << 29)) {
            room *= 2;
            continue;
        }
        // Any result of 0 or more counts as success and is turned into 0.
        if (r < 0) {
            ems_free(buffer);
            *reason = 10;
            return ems_error(ems_state, 1, message, EMS_KIND_COMM, r, ems_builtin_text(message));
        }
        return 0;
    }
}

// Finds the value decoded for a keyword. The type is the caller's claim and is not checked, so it
// must be the one that belongs to the keyword.
template <class T>
T* valueOf(const QZcOpParmsPair* vv, int keyword) {
    // Stops at the entry with keyword 0, so every list needs that entry at its end.
    for (; vv->keyword; ++vv)
        if (vv->keyword == keyword) return reinterpret_cast<T*>(vv->variable);
    return nullptr;
}

}  // namespace

extern "C" int ems_decode_event_ind(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer,
                                    QZcObject** object, QZcEventType** type, QZcGenTime** time, QZcEventInfo** info,
                                    int* mode, int* reason) {
    // Two keywords and the closing entry.
    QZcOpParmsPair vv[3];
    bool confirmed = false;
    int rc = decodeGrowing(
        decode_buffer, QZE_MSG_DECODE_EVENT_IND, reason,
        [&](unsigned char* b, int room) {
            // Filled anew in every round, as the lambda runs once per try: a pointer left by a
            // failed try could lead into a buffer that has since been released.
            vv[0] = {QZC_KW_EVENT_TIME, nullptr};
            vv[1] = {QZC_KW_EVENT_INFO, nullptr};
            vv[2] = {0, nullptr};
            return QZcEventInd(msg, cntl, b, room, object, &confirmed, type, vv);
        });
    // Only the object is reset on failure. The time, info and mode are not assigned, so the caller
    // must look at the result before using them.
    if (rc) {
        *object = nullptr;
        return rc;
    }
    *time = valueOf<QZcGenTime>(vv, QZC_KW_EVENT_TIME);
    *info = valueOf<QZcEventInfo>(vv, QZC_KW_EVENT_INFO);
    *mode = confirmed ? 1 : 0;
    return 0;
}

// Unlike the indications, the confirmation has no separate object argument for the decoder: object
// and type come out of the keyword list, and each is null if the decoder left its entry empty.
extern "C" int ems_decode_event_cnf(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer,
                                    QZcObject** object, QZcEventType** type, QZcGenTime** time,
                                    QZcEventResultInfo** reply, QZcErrors** error, int* reason) {
    QZcOpParmsPair vv[6];
    int rc = decodeGrowing(
        decode_buffer, QZE_MSG_DECODE_EVENT_CNF, reason,
        [&](unsigned char* b, int room) {
            const int kws[] = {QZC_KW_MANAGED_OBJECT, QZC_KW_EVENT_TYPE_REPLY, QZC_KW_CURRENT_TIME,
                               QZC_KW_EVENT_REPLY_INFO, QZC_KW_ERROR};
            for (int i = 0; i < 5; ++i) vv[i] = {kws[i], nullptr};
            // Index 5 follows the five keywords set by the loop; a further keyword needs a larger
            // array, a new loop limit and this entry moved.
            vv[5] = {0, nullptr};
            return QZcEventCnf(msg, cntl, b, room, vv);
        });
    if (rc) {
        *object = nullptr;
        return rc;
    }
    *object = valueOf<QZcObject>(vv, QZC_KW_MANAGED_OBJECT);
    *type = valueOf<QZcEventType>(vv, QZC_KW_EVENT_TYPE_REPLY);
    *time = valueOf<QZcGenTime>(vv, QZC_KW_CURRENT_TIME);
    *reply = valueOf<QZcEventResultInfo>(vv, QZC_KW_EVENT_REPLY_INFO);
    *error = valueOf<QZcErrors>(vv, QZC_KW_ERROR);
    return 0;
}

extern "C" int ems_decode_create_ind(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer,
                                     QZcCreateObject** object, QZcAttrList** attributes,
                                     QZcObjectInstance** reference, QZcExternal** access, int* reason) {
    QZcOpParmsPair vv[4];
    int rc = decodeGrowing(
        decode_buffer, QZE_MSG_DECODE_CREATE_IND, reason,
        [&](unsigned char* b, int room) {
            vv[0] = {QZC_KW_ATTR_LIST, nullptr};
            vv[1] = {QZC_KW_REF_OBJECT_INSTANCE, nullptr};
            vv[2] = {QZC_KW_ACCESS_CONTROL, nullptr};
            vv[3] = {0, nullptr};
            return QZcCreateInd(msg, cntl, b, room, object, vv);
        });
    // The attributes, reference and access pointers keep their old values here.
    if (rc) {
        *object = nullptr;
        return rc;
    }
    *attributes = valueOf<QZcAttrList>(vv, QZC_KW_ATTR_LIST);
    *reference = valueOf<QZcObjectInstance>(vv, QZC_KW_REF_OBJECT_INSTANCE);
    *access = valueOf<QZcExternal>(vv, QZC_KW_ACCESS_CONTROL);
    return 0;
}

extern "C" int ems_decode_delete_ind(unsigned char* msg, QZcPDUCntl* cntl, unsigned char** decode_buffer,
                                     QZcObject** object, QZcScope** scope, int32_t** sync, QZcFilter** filter,
                                     QZcExternal** access, int* reason) {
    // Four optional parts and the closing entry.
    QZcOpParmsPair vv[5];
    int rc = decodeGrowing(
        decode_buffer, QZE_MSG_DECODE_DELETE_IND, reason,
        [&](unsigned char* b, int room) {
            vv[0] = {QZC_KW_ACCESS_CONTROL, nullptr};
            vv[1] = {QZC_KW_SCOPE, nullptr};
            vv[2] = {QZC_KW_SYNC, nullptr};
            vv[3] = {QZC_KW_FILTER, nullptr};
            vv[4] = {0, nullptr};
            return QZcDeleteInd(msg, cntl, b, room, object, vv);
        });
    // As with the other decoders, the scope, sync, filter and access outputs are left unassigned
    // on this path.
    if (rc) {
        *object = nullptr;
        return rc;
    }
    *scope = valueOf<QZcScope>(vv, QZC_KW_SCOPE);
    *sync = valueOf<int32_t>(vv, QZC_KW_SYNC);
    *filter = valueOf<QZcFilter>(vv, QZC_KW_FILTER);
    *access = valueOf<QZcExternal>(vv, QZC_KW_ACCESS_CONTROL);
    return 0;
}
