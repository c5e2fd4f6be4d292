// The event loop on the Java thread of jniTrapInitialize: topology traps of
// the station's enterprise and the collection daemon's notifications become
// texts handed to the connector's enqueueElement.
#include <errno.h>
#include <jni.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// Set when the trap stream from trapd ended: its socket would stay readable
// at its end for good, so the loop drops the session and opens a new one.
bool trapStreamLost = false;

void netEventCB(int reason, QZsnmpSession*, QZsnmpPdu* pdu, void*) {
    if (pdu == nullptr) {
        if (reason == QZSNMP_REASON_LOST_TRAPD) trapStreamLost = true;
        return;
    }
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

// The collection callbacks' texts, handed to Java once the read that made
// them has let the collection API go: Java's queue may wait on a thread that
// queries collections.
std::vector<std::string> collectionTexts;

void collectionAdd(void*, zrCollectionEvent event, void* data) {
    ++counts.total;
    ++counts.collectionCallbacks;
    JC_TRACE(TRACE_INFO, "collection Add event=%d", event);
    const zrCollectionList* list = static_cast<const zrCollectionList*>(data);
    if (list == nullptr || list->count < 1) return;
    JC_TRACE(TRACE_DEBUG, "\tcollection =%s", list->collections[0].name);
    collectionTexts.push_back(collectionText(kCollectionAdded, list->collections[0].name));
}

void collectionDelete(void*, zrCollectionEvent event, void* data) {
    ++counts.total;
    ++counts.collectionCallbacks;
    JC_TRACE(TRACE_INFO, "collection Delete, event=%d", event);
    const zrCollectionList* list = static_cast<const zrCollectionList*>(data);
    if (list == nullptr || list->count < 1) return;
    JC_TRACE(TRACE_DEBUG, "\tcollection =%s", list->collections[0].name);
    collectionTexts.push_back(collectionText(kCollectionDeleted, list->collections[0].name));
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
    collectionTexts.push_back(changeText(code, *change));
    zrCollectionFreeChangeList(change);
}

void collectionMemberAdd(void*, zrCollectionEvent event, void* data) {
    memberChange(kObjectsAdded, "Membership Added", event, data);
}

void collectionMemberDelete(void*, zrCollectionEvent event, void* data) {
    memberChange(kObjectsRemoved, "Member Deleted,", event, data);
}

char kCallbackData[] = "collector";

bool registerCollectionCallbacks();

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
        if (!registerCollectionCallbacks())
            JC_TRACE(TRACE_ERROR, "Adding a zrCollection callback failed.");
        else
            JC_TRACE(TRACE_DEBUG, "Adding zrCollection callbacks successful.");
    }
    return fd;
}

// Registers the collection callbacks on a newly opened connection.
bool registerCollectionCallbacks() {
    int failed = 0;
    failed |= zrCollectionAddCallback(zrCollectionAdded, collectionAdd, kCallbackData);
    failed |= zrCollectionAddCallback(zrCollectionDeleted, collectionDelete, kCallbackData);
    failed |= zrCollectionAddCallback(zrCollectionObjAdded, collectionMemberAdd, kCallbackData);
    failed |= zrCollectionAddCallback(zrCollectionObjDeleted, collectionMemberDelete, kCallbackData);
    return failed == 0;
}

// One attempt to connect to zrcold again after its connection was lost: the
// descriptor, or -1 (tried again in the next round).
int reopenCollections() {
    zrCollectionDone();
    const int fd = zrCollectionOpen();
    if (fd < 0) return -1;
    if (!registerCollectionCallbacks()) JC_TRACE(TRACE_ERROR, "Adding a zrCollection callback failed.");
    JC_TRACE(TRACE_INFO, "Established connection to zrcold again, socket=%d.", fd);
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
        // Without a session (trapd went away), one attempt each round to
        // open a new one; meanwhile the collection channel is still served.
        if (session == nullptr) {
            session = zrSnmpTrapOpenFilter(netEventCB, &loopRecord, trapFilterText().c_str());
            if (session != nullptr) JC_TRACE(TRACE_INFO, "Reopened the trap session.");
        }
        // The same for a lost connection to zrcold.
        if (c.zrColdFD < 0) {
            std::lock_guard<std::recursive_mutex> turn(c.collectionApi);
            c.zrColdFD = reopenCollections();
        }
        fd_set ready;
        FD_ZERO(&ready);
        int top = -1;
        if (session != nullptr) {
            FD_SET(session->sock_fd, &ready);
            top = session->sock_fd;
        }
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
            {
                std::lock_guard<std::recursive_mutex> turn(c.collectionApi);
                zrCollectionRead(c.zrColdFD);
                // A failed read leaves the channel at its end: watching it
                // would spin.
                if (zrCollectionError() == 5) {
                    JC_TRACE(TRACE_ERROR, "Lost the connection to zrcold; connecting again.");
                    c.zrColdFD = -1;
                }
            }
            std::vector<std::string> texts;
            texts.swap(collectionTexts);
            for (const std::string& t : texts) passDataToJmsSender(t);
        } else if (session != nullptr) {
            JC_TRACE(TRACE_DEBUG, "Trap call received");
            QZsnmpRead(&ready);
            if (trapStreamLost) {
                JC_TRACE(TRACE_ERROR, "Lost the trap stream of trapd; opening a new session.");
                QZsnmpClose(session);
                session = nullptr;
                trapStreamLost = false;
            }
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
