// The Trapd natives of the sniffer and the service monitor (events sent to
// trapd) and the service monitor's EventHandler natives (traps and
// collection notifications received and handed to its Java objects).
#include <jni.h>

#include <cstdio>
#include <vector>

#include "event_sender.h"
#include "jni_text.h"
#include "mb2jstring.h"
#include "receiving_state.h"
#include "trap_dispatch.h"
#include "trapd_receiver.h"

namespace {

// ---- sending: one channel per Trapd class ----------------------------------

struct SendChannel {
    event_infoEMS eventInfo{};
    int eventFd = -1;
};

SendChannel s_sniffer;
SendChannel s_monitor;

jint openSending(SendChannel& c) {
    try {
        c.eventInfo.sd = 0;
        c.eventFd = open_event(&c.eventInfo, servmon::kSendKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET);
        return c.eventFd;
    } catch (...) {
        fprintf(stderr, "Caught exception while opening connection to the trapd daemon.\n");
        c.eventFd = -1;
        return -1;
    }
}

void closeSending(SendChannel& c) {
    if (c.eventInfo.sd > 0) close_event(&c.eventInfo);
    c.eventFd = -1;
}

jint sendEvent(SendChannel& c, servmon::SenderFamily family, const char* diagnostic, JNIEnv* env, jstring eventId,
               jstring nodeName, jstring descr, jstring data) {
    JniUtf id(env, eventId), node(env, nodeName), description(env, descr), text(env, data);
    try {
        return servmon::sendConsoleEvent(c.eventInfo, family, id.get(), node.get(), description.get(), text.get());
    } catch (...) {
        fprintf(stderr, "%s", diagnostic);
        return -1;
    }
}

// ---- receiving -----------------------------------------------------------------

servmon::Receiver s_receiver;
JavaVM* pJavaVM = nullptr;
jobject s_ServmonObject = nullptr;
jobject s_NodeManagerObject = nullptr;
jobject s_KohortManagerObject = nullptr;
jclass s_classes[3] = {nullptr, nullptr, nullptr};
jmethodID s_methods[static_cast<int>(servmon::Callback::Count)] = {};
bool firstWait = true;

jobject objectFor(servmon::Target t) {
    switch (t) {
    case servmon::Target::Servmon: return s_ServmonObject;
    case servmon::Target::NodeManager: return s_NodeManagerObject;
    case servmon::Target::KohortManager: return s_KohortManagerObject;
    }
    return nullptr;
}

void setUpCallbacks(JNIEnv* env, jobject servmonObject, jobject nodeManagerObject, jobject kohortManagerObject) {
    s_KohortManagerObject = kohortManagerObject ? env->NewGlobalRef(kohortManagerObject) : nullptr;
    jobject objects[3] = {servmonObject, nodeManagerObject, kohortManagerObject};
    for (int i = 0; i < 3; ++i) {
        if (objects[i] == nullptr) continue;
        jclass local = env->GetObjectClass(objects[i]);
        s_classes[i] = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    for (int i = 0; i < static_cast<int>(servmon::Callback::Count); ++i) {
        const servmon::CallbackEntry& entry = servmon::kCallbacks[i];
        jclass cls = s_classes[static_cast<int>(entry.target)];
        if (cls == nullptr) continue;
        s_methods[i] = env->GetMethodID(cls, entry.name, entry.signature);
        // A class without the method is the Java side's fault; the lookup's
        // exception must not stay pending across the next calls.
        if (env->ExceptionCheck()) env->ExceptionClear();
    }
}

void callJava(JNIEnv* env, const servmon::PlannedCall& call) {
    const servmon::CallbackEntry& entry = servmon::kCallbacks[static_cast<int>(call.callback)];
    jobject target = objectFor(entry.target);
    jmethodID m = s_methods[static_cast<int>(call.callback)];
    if (target == nullptr || m == nullptr) return;
    jstring text = nullptr;
    switch (entry.shape) {
    case servmon::Shape::None: env->CallVoidMethod(target, m); break;
    case servmon::Shape::Int: env->CallVoidMethod(target, m, static_cast<jint>(call.first)); break;
    case servmon::Shape::IntInt:
        env->CallVoidMethod(target, m, static_cast<jint>(call.first), static_cast<jint>(call.second));
        break;
    case servmon::Shape::IntString:
        text = mb2jstring(env, call.text.c_str());
        env->CallVoidMethod(target, m, static_cast<jint>(call.first), text);
        break;
    case servmon::Shape::String:
        text = mb2jstring(env, call.text.c_str());
        env->CallVoidMethod(target, m, text);
        break;
    }
    if (text != nullptr) env->DeleteLocalRef(text);
}

void dispatchTrap(JNIEnv* env) {
    snmp_trap_infoEMS trap{};
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = QZE_MAX_VARS;
    std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
    if (recv_event(&s_receiver.info, &trap, vars.data()) <= 0) {
        fprintf(stderr, "Lost connection to trapd; one or more traps may have been lost.\n");
        servmon::trapChannelLost(s_receiver);
        return;
    }
    std::vector<servmon::PlannedCall> calls;
    servmon::PlanResult r = servmon::planTrap(trap.specific, servmon::variableText(trap, vars.data(), 1),
                                              servmon::variableText(trap, vars.data(), 3), calls);
    if (r == servmon::PlanResult::BadData) {
        fprintf(stderr, "%s", servmon::kBadTrapDataLine);
        return;
    }
    for (const servmon::PlannedCall& c : calls) callJava(env, c);
}

struct Registration {
    zrCollectionEvent event;
    zrCollectionCallback callback;
    const char* failure;
};

const Registration kRegistrations[] = {
    {1, collectionAddedCB, "Failed to register collectionAddedCB callback with the zrcold daemon; got %d\n"},
    {2, collectionDeletedCB, "Failed to register collectionDeletedCB callback with the zrcold daemon; got %d\n"},
    {16, collectionObjectAddedCB,
     "Failed to register collectionObjectAddedCB callback with the zrcold daemon; got %d\n"},
    {32, collectionObjectDeletedCB,
     "Failed to register collectionObjectDeletedCB callback with the zrcold daemon; got %d\n"},
};

}  // namespace

JNIEnv* getJNIEnv() {
    JNIEnv* env = nullptr;
    if (pJavaVM == nullptr) return nullptr;
    jint rc = pJavaVM->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    if (rc != 0) {
        fprintf(stderr, "AttachCurrentThread error %d.\n", static_cast<int>(rc));
        return nullptr;
    }
    return env;
}

void releaseJNIEnv() {
    if (pJavaVM == nullptr) return;
    jint rc = pJavaVM->DetachCurrentThread();
    if (rc != 0) fprintf(stderr, "DetachCurrentThread error %d.\n", static_cast<int>(rc));
}

namespace servmon {

jobject kohortManagerObject() { return s_KohortManagerObject; }

jmethodID callbackMethod(Callback c) { return s_methods[static_cast<int>(c)]; }

}  // namespace servmon

// ---- Trapd, both packages ----------------------------------------------------

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_zrsniffer_Trapd_jniOpenEvent(JNIEnv*, jclass) {
    return openSending(s_sniffer);
}

extern "C" JNIEXPORT void JNICALL Java_com_quarel_zorvane_zrsniffer_Trapd_jniCloseEvent(JNIEnv*, jclass) {
    closeSending(s_sniffer);
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_zrsniffer_Trapd_jniSendEvent(JNIEnv* env, jclass,
                                                                                     jstring eventId, jstring nodeName,
                                                                                     jstring descr, jstring data) {
    return sendEvent(s_sniffer, servmon::SenderFamily::Sniffer, "Caught exception while sending event to trapd.\n", env,
                     eventId, nodeName, descr, data);
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_servmon_Trapd_jniOpenEvent(JNIEnv*, jclass) {
    return openSending(s_monitor);
}

extern "C" JNIEXPORT void JNICALL Java_com_quarel_zorvane_servmon_Trapd_jniCloseEvent(JNIEnv*, jclass) {
    closeSending(s_monitor);
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_servmon_Trapd_jniSendEvent(JNIEnv* env, jclass,
                                                                                   jstring eventId, jstring nodeName,
                                                                                   jstring descr, jstring data) {
    return sendEvent(s_monitor, servmon::SenderFamily::ServiceMonitor,
                     "Caught exception while sending event to the trapd daemon.\n", env, eventId, nodeName, descr,
                     data);
}

// ---- EventHandler ----------------------------------------------------------------

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_servmon_EventHandler_jniPrepareForReceivingEvents(
    JNIEnv* env, jclass, jint zrcoldFd) {
    jint ready = 1;
    // A second preparation replaces the channel of the first.
    if (s_receiver.info.sd > 0) close_event(&s_receiver.info);
    s_receiver.trapdFd = -1;
    s_receiver.zrcoldFd = -1;
    s_receiver.trapdLost = false;
    if (!servmon::openTrapChannel(s_receiver)) {
        ready = 0;
        // The waits still look for trapd, one attempt each.
        s_receiver.trapdLost = true;
    }
    if (zrcoldFd != -1) {
        s_receiver.zrcoldFd = zrcoldFd;
    } else if (ready) {
        s_receiver.zrcoldFd = zrCollectionOpen();
        if (s_receiver.zrcoldFd == -1) {
            int error = zrCollectionError();
            // Already open elsewhere in the process: the wait watches the trap channel alone.
            if (error != 1) {
                fprintf(stderr, "Failed to open connection to the zrcold daemon; got status %d\n", error);
                ready = 0;
            }
        }
    }
    jint rc = env->GetJavaVM(&pJavaVM);
    if (rc != 0) {
        fprintf(stderr, "GetJavaVM error %d.\n", static_cast<int>(rc));
        ready = 0;
    }
    for (const Registration& r : kRegistrations) {
        if (!ready) break;
        if (zrCollectionAddCallback(r.event, r.callback, nullptr) < 0) {
            fprintf(stderr, r.failure, zrCollectionError());
            ready = 0;
        }
    }
    return ready;
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_servmon_EventHandler_jniWaitForNextEvent(
    JNIEnv* env, jclass, jobject servmonObject, jobject nodeManagerObject, jobject kohortManagerObject) {
    s_ServmonObject = servmonObject;
    s_NodeManagerObject = nodeManagerObject;
    if (firstWait) {
        firstWait = false;
        setUpCallbacks(env, servmonObject, nodeManagerObject, kohortManagerObject);
    }
    // One attempt per wait when trapd went away: no spin while it is down.
    servmon::retryTrapChannel(s_receiver);
    servmon::WaitOutcome w = servmon::waitReadable(s_receiver, 10);
    jint result = w.result;
    if (w.trapReadable) dispatchTrap(env);
    if (w.collectionReadable) {
        zrCollectionRead(s_receiver.zrcoldFd);
        if (zrCollectionError() == 5) result = -100;
    }
    s_ServmonObject = nullptr;
    s_NodeManagerObject = nullptr;
    return result;
}
