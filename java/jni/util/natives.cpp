// The JNI entry points of FilePermission, InetService, UtilInterface and
// QZsnmpconf over the plain calls.
#include <jni.h>
#include <unistd.h>

#include "jni_text.h"
#include "util_calls.h"

using namespace jniutil;

namespace {

jint permission(JNIEnv* env, jstring file, jint options, Permission kind, bool set) {
    JniUtf path(env, file);
    return changePermission(path.get(), kind, options, set);
}

// The one polling-parameter object of the process.
QzSnmpConfInterface* pclass = nullptr;

}  // namespace

#define FP(name) JNIEXPORT jint JNICALL Java_com_quarel_zorvane_util_FilePermission_##name
#define CONF(ret, name) JNIEXPORT ret JNICALL Java_com_quarel_zorvane_pollingparameters_server_QZsnmpconf_##name

extern "C" {

FP(nSetRead)(JNIEnv* env, jclass, jstring f, jint o) { return permission(env, f, o, Permission::Read, true); }
FP(nClearRead)(JNIEnv* env, jclass, jstring f, jint o) { return permission(env, f, o, Permission::Read, false); }
FP(nSetWrite)(JNIEnv* env, jclass, jstring f, jint o) { return permission(env, f, o, Permission::Write, true); }
FP(nClearWrite)(JNIEnv* env, jclass, jstring f, jint o) { return permission(env, f, o, Permission::Write, false); }
FP(nSetExec)(JNIEnv* env, jclass, jstring f, jint o) { return permission(env, f, o, Permission::Exec, true); }
FP(nClearExec)(JNIEnv* env, jclass, jstring f, jint o) { return permission(env, f, o, Permission::Exec, false); }

JNIEXPORT jint JNICALL Java_com_quarel_zorvane_util_InetService_getServicePort(JNIEnv* env, jclass, jstring service,
                                                                              jstring protocol) {
    if (service == nullptr) return 0;
    JniUtf name(env, service), proto(env, protocol);
    return servicePort(name.get(), proto.get());
}

JNIEXPORT jint JNICALL Java_com_quarel_zorvane_util_UtilInterface_getParentPid(JNIEnv*, jclass) {
    return static_cast<jint>(getppid());
}

JNIEXPORT jboolean JNICALL Java_com_quarel_zorvane_util_UtilInterface_hostnameExists(JNIEnv* env, jclass,
                                                                                    jstring hostname) {
    JniUtf name(env, hostname);
    return hostnameExists(name.get()) ? JNI_TRUE : JNI_FALSE;
}

CONF(jint, init)(JNIEnv*, jobject) {
    // A second init replaces the object: the old one is released first (its
    // close ends the database's use) rather than left behind.
    delete pclass;
    pclass = new QzSnmpConfInterface();
    return 0;
}

CONF(jstring, commlookupName)(JNIEnv* env, jobject, jstring nodename, jstring ipaddr) {
    if (pclass == nullptr) return nullptr;
    JniUtf node(env, nodename), address(env, ipaddr);
    const char* community = pclass->commlookupname(node.get(), address.get());
    return env->NewStringUTF(community ? community : "");
}

CONF(jstring, getWriteCommName)(JNIEnv* env, jobject) {
    if (pclass == nullptr) return nullptr;
    return env->NewStringUTF(pclass->getWrite() ? pclass->getWrite() : "");
}

CONF(jint, getTimeout)(JNIEnv*, jobject) { return pclass ? pclass->getTimeout() : 0; }
CONF(jint, getRetry)(JNIEnv*, jobject) { return pclass ? pclass->getRetry() : 0; }
CONF(jint, getPollInterval)(JNIEnv*, jobject) { return pclass ? pclass->getPollInterval() : 0; }

CONF(void, doneWithObject)(JNIEnv*, jobject) {
    if (pclass) pclass->cleanupObject();
}

CONF(jint, close)(JNIEnv*, jobject) {
    delete pclass;
    pclass = nullptr;
    return 0;
}

}  // extern "C"
