// The event loop on the Java thread of jniTrapInitialize: topology traps of
// the station's enterprise and the collection daemon's notifications become
// texts handed to the connector's enqueueElement.
#include <errno.h>
#include <jni.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdlib>

#include "connector_state.h"
#include "mb2jstring.h"
#include "qzsnmp_api.h"
#include "qzsnmp_errors.h"
#include "qzwsession.h"
#include "zrcollection.h"
#include "zrsnmp_trapfilter.h"

namespace jnicollector {
void signalRunning(JNIEnv* env);
}

using namespace jnicollector;

namespace {

// Serve the trace lines only; the callbacks run on the loop's thread alone.
struct Counts {
    int total = 0, unknown = 0, manage = 0, nodeAddDel = 0, nodeStatus = 0, netAddDel = 0, intfAddDel = 0,
        intfStatus = 0, service = 0, zvq = 0, collectionCallbacks = 0;
} counts;

int& counterOf(TrapKind kind) {
    switch (kind) {
    case TrapKind::Manage: return counts.manage;
    case TrapKind::NetAddDel: return counts.netAddDel;
    case TrapKind::IntfAddDel: return counts.intfAddDel;
    case TrapKind::NodeAddDel: return counts.nodeAddDel;
    case TrapKind::NodeStatus: return counts.nodeStatus;
    case TrapKind::IntfStatus: return counts.intfStatus;
    case TrapKind::Service: return counts.service;
    case TrapKind::ZVQ: return counts.zvq;
    case TrapKind::Unknown: break;
    }
    return counts.unknown;
}

void passDataToJmsSender(const std::string& text) {
    JC_TRACE(TRACE_DEBUG, "Put event on JMS sender q: %s", text.c_str());
    JNIEnv* env = threadEnv();
    Connector& c = connector();
    if (env == nullptr || c.enqueueElement == nullptr) return;
    jstring s = mb2jstring(env, text.c_str());
    const jboolean queued = env->CallBooleanMethod(c.connector, c.enqueueElement, s);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (queued != JNI_TRUE) JC_TRACE(TRACE_DEBUG, "Failed to put data on JMS queue, data = %s", text.c_str());
    env->DeleteLocalRef(s);
}

void netEventCB(int, QZsnmpSession*, QZsnmpPdu* pdu, void*) {
    if (pdu == nullptr) return;
    if (!ofStationEnterprise(*pdu)) {
        QZsnmpFreePdu(pdu);
        return;
    }
    ++counts.total;
    JC_TRACE(TRACE_INFO, "recvd trap: %d", pdu->specific_type);
    const TrapKind kind = classifyTrap(pdu->specific_type);
    ++counterOf(kind);
    if (kind == TrapKind::Unknown) {
        JC_TRACE(TRACE_ERROR, "Unknown event = %d", pdu->specific_type);
    } else {
        JC_TRACE(TRACE_DEBUG, "Accepting and forwarding event.");
        const std::string text = trapText(*pdu);
        JC_TRACE(TRACE_DEBUG, "Data for JMS sender thread: %s", text.c_str());
        passDataToJmsSender(text);
    }
    JC_TRACE(TRACE_DEBUG,
             "Total events=%d, Unknown events=%d, Manage events=%d, Node a/d=%d, Node status=%d, intf a/d=%d, "
             "intf status=%d, service a/d=%d ZVQ events=%d, collection CBs=%d",
             counts.total, counts.unknown, counts.manage, counts.nodeAddDel, counts.nodeStatus, counts.intfAddDel,
             counts.intfStatus, counts.service, counts.zvq, counts.collectionCallbacks);
    QZsnmpFreePdu(pdu);
}

void collectionAdd(void*, zrCollectionEvent event, void* data) {
    ++counts.total;
    ++counts.collectionCallbacks;
    JC_TRACE(TRACE_INFO, "collection Add event=%d", event);
    const zrCollectionList* list = static_cast<const zrCollectionList*>(data);
    if (list == nullptr || list->count < 1) return;
    JC_TRACE(TRACE_DEBUG, "\tcollection =%s", list->collections[0].name);
    passDataToJmsSender(collectionText(kCollectionAdded, list->collections[0].name));
}

void collectionDelete(void*, zrCollectionEvent event, void* data) {
    ++counts.total;
    ++counts.collectionCallbacks;
    JC_TRACE(TRACE_INFO, "collection Delete, event=%d", event);
    const zrCollectionList* list = static_cast<const zrCollectionList*>(data);
    if (list == nullptr || list->count < 1) return;
    JC_TRACE(TRACE_DEBUG, "\tcollection =%s", list->collections[0].name);
    passDataToJmsSender(collectionText(kCollectionDeleted, list->collections[0].name));
}

void memberChange(int code, const char* what, zrCollectionEvent event, void* data) {
    ++counts.total;
    ++counts.collectionCallbacks;
    zrCollectionChangeList* change = static_cast<zrCollectionChangeList*>(data);
    if (change == nullptr) return;
    JC_TRACE(TRACE_INFO, "collection %s event=%d,  collection=%s", what, event,
             change->collection ? change->collection : "");
    for (int i = 0; change->list && i < change->list->count; ++i)
        JC_TRACE(TRACE_DEBUG, "\tobjID=%d", static_cast<int>(change->list->object_ids[i]));
    passDataToJmsSender(changeText(code, *change));
    zrCollectionFreeChangeList(change);
}

void collectionMemberAdd(void*, zrCollectionEvent event, void* data) {
    memberChange(kObjectsAdded, "Membership Added", event, data);
}

void collectionMemberDelete(void*, zrCollectionEvent event, void* data) {
    memberChange(kObjectsRemoved, "Member Deleted,", event, data);
}

char kCallbackData[] = "collector";

int setupKohortCallbacks(int fd) {
    if (fd < 0) {
        fd = zrCollectionOpen();
        if (fd < 0) {
            JC_TRACE(TRACE_ERROR, "Failed to connect to zrcold: %s", zrCollectionErrorMsg(zrCollectionError()));
            exit(-1);
        }
    }
    if (fd > 0) {
        JC_TRACE(TRACE_DEBUG, "Established connection to zrcold, socket=%d.", fd);
        int failed = 0;
        failed |= zrCollectionAddCallback(zrCollectionAdded, collectionAdd, kCallbackData);
        failed |= zrCollectionAddCallback(zrCollectionDeleted, collectionDelete, kCallbackData);
        failed |= zrCollectionAddCallback(zrCollectionObjAdded, collectionMemberAdd, kCallbackData);
        failed |= zrCollectionAddCallback(zrCollectionObjDeleted, collectionMemberDelete, kCallbackData);
        if (failed != 0)
            JC_TRACE(TRACE_ERROR, "Adding a zrCollection callback failed.");
        else
            JC_TRACE(TRACE_DEBUG, "Adding zrCollection callbacks successful.");
    }
    return fd;
}

int initialize(JNIEnv* env) {
    Connector& c = connector();
    char host[257] = "";
    if (gethostname(host, sizeof host - 1) != 0) {
        JC_TRACE(TRACE_DEBUG, "cannot get hostname");
    } else {
        c.adapterHost = host;
        JC_TRACE(TRACE_DEBUG, "Zorvane adapterHost=%s", host);
    }
    c.zrColdFD = setupKohortCallbacks(c.zrColdFD);
    JC_TRACE(TRACE_DEBUG, "issuing zrSnmpTrapOpenFilter");
    static int loopRecord = 0;
    QZsnmpSession* session = zrSnmpTrapOpenFilter(netEventCB, &loopRecord, trapFilterText().c_str());
    if (session == nullptr) {
        JC_TRACE(TRACE_ERROR, "  %d: %s ", QZsnmpErrno, QZsnmpErrString(QZsnmpErrno));
        return -1;
    }
    signalRunning(env);
    // An info line handed over only when debugging, as the collector expects.
    if (c.traceLevel >= TRACE_DEBUG) JC_TRACE(TRACE_INFO, "About to go into select loop waiting for events.");
    JC_TRACE(TRACE_DEBUG, "Waiting for events....");
    for (;;) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(session->sock_fd, &ready);
        int top = session->sock_fd;
        if (c.zrColdFD > 0) {
            FD_SET(c.zrColdFD, &ready);
            if (c.zrColdFD > top) top = c.zrColdFD;
        }
        timeval wait{5, 0};
        const int n = select(top + 1, &ready, nullptr, nullptr, &wait);
        if (n < 0) {
            JC_TRACE(TRACE_DEBUG, "Receive Trap Error: select() returned %d, errno = %d", n, errno);
            continue;
        }
        if (n == 0) continue;
        if (c.zrColdFD > 0 && FD_ISSET(c.zrColdFD, &ready)) {
            JC_TRACE(TRACE_DEBUG, "zrCold call received");
            zrCollectionRead(c.zrColdFD);
        } else {
            JC_TRACE(TRACE_DEBUG, "Trap call received");
            QZsnmpRead(&ready);
        }
    }
}

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_quarel_wsqc_collector_WsqcJniConnector_jniTrapInitialize(JNIEnv* env,
                                                                                                     jobject) {
    JC_TRACE(TRACE_DEBUG, "jniTrapInitialize starting");
    QZwInit();
    JC_TRACE(TRACE_DEBUG, "calling QZW initialization");
    initialize(env);
}
