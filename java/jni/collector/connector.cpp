// Binding to the VM, the start-up natives, the service tables, the host-name
// native and the trace.
#include <arpa/inet.h>
#include <jni.h>

#include <cstdio>
#include <cstring>

#include "connector_state.h"
#include "jni_text.h"
#include "mb2jstring.h"
#include "qzhost.h"
#include "qzwdb.h"
#include "qzwsession.h"
#include "zrcollection.h"

namespace jnicollector {

// The one Connector shared by the natives and helpers, constructed on first use. jniInitCTracing
// fills in the VM, the trace and the Java ids; jniQzwInitialize adds the service tables, field ids
// and collection descriptor.
Connector& connector() {
    static Connector c;
    return c;
}

// Gives the calling thread's own JNIEnv, since an env may not be passed between threads. Attaching
// a thread that is already attached simply returns its env, so callers need not know where the
// thread came from. The result is null until jniInitCTracing has stored the VM.
JNIEnv* threadEnv() {
    JNIEnv* env = nullptr;
    JavaVM* vm = connector().vm;
    if (vm == nullptr) return nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
    return env;
}

// Levels below TRACE_DEBUG always pass. All others depend on whether traceLevel has reached
// TRACE_DEBUG, not on how the two levels compare with each other.
bool tracing(int level) { return level < TRACE_DEBUG || connector().traceLevel >= TRACE_DEBUG; }

void traceLine(int level, const char* file, int line, const std::string& message) {
    Connector& c = connector();
    const char* base = strrchr(file, '/');
    // Drops the directory, giving a prefix such as "connector.cpp.402: ". The message is appended
    // rather than passed through format, so a percent sign in it stays plain text.
    const std::string text = format("%s.%d: ", base ? base + 1 : file, line) + message;
    JNIEnv* env = threadEnv();
    // Before the trace object and its method are known, or on a thread without an env, the line
    // goes to stderr instead of being lost.
    if (env == nullptr || c.traceObject == nullptr || c.doTrace == nullptr) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    jstring s = mb2jstring(env, text.c_str());
    env->CallVoidMethod(c.traceObject, c.doTrace, static_cast<jint>(level), s);
    // A natively attached thread does not return to Java after each line, so its local references
    // would pile up without this.
    env->DeleteLocalRef(s);
}

namespace {

// Looks up a class and keeps it through a global reference. The local reference dies when the
// native returns, while method ids stay valid just as long as their class is loaded. Finding the
// classes during start-up also matters because FindClass on a natively attached thread searches
// the system class loader.
jclass globalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (local == nullptr) {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        env->ExceptionClear();
        return nullptr;
    }
    jclass global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// Passes a null class through as a null id, so one failed class lookup does not need a check at
// every method. Callers must test the id before using it.
jmethodID method(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    if (cls == nullptr) return nullptr;
    jmethodID id = env->GetMethodID(cls, name, signature);
    if (id == nullptr) env->ExceptionClear();
    return id;
}

// Four strings followed by four ints, the same shape as SnmpSettings. ZrNode and ZrInterface share
// it, so both Java methods must change together.
const char* const kSnmpOptions = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;IIII)V";

void initMethodIds(JNIEnv* env) {
    Connector& c = connector();
    // Needs connectorClass, which jniInitCTracing sets beforehand.
    c.enqueueElement = method(env, c.connectorClass, "enqueueElement", "(Ljava/lang/String;)Z");
    JC_TRACE(TRACE_DEBUG, "enqueueElement method id %s", c.enqueueElement ? "found" : "missing");
    c.nodeClass = globalClass(env, "com/quarel/wsqc/collector/ZrNode");
    // Logged without returning: the ZrNode ids below become null and the ZrInterface lookups still
    // run.
    if (c.nodeClass == nullptr) JC_TRACE(TRACE_ERROR, "FAILED finding class ZrNode.");
    c.nodeInit = method(env, c.nodeClass, "<init>",
                        "(Ljava/lang/String;Ljava/lang/String;IILjava/lang/String;Ljava/lang/String;)V");
    c.nodeSetSnmp = method(env, c.nodeClass, "setSNMPOptions", kSnmpOptions);
    c.nodeAddService = method(env, c.nodeClass, "addService", "(Ljava/lang/String;)V");
    c.nodeAddQmv = method(env, c.nodeClass, "addQMV_ManagedItem", "(Ljava/lang/String;)V");
    c.nodeSetClustRel = method(env, c.nodeClass, "setPeloClustRel", "(Ljava/lang/String;)V");
    c.nodeSetImageName = method(env, c.nodeClass, "setPeloImageName", "(Ljava/lang/String;)V");
    c.nodeSetPxr = method(env, c.nodeClass, "setPXRServer", "(Z)V");
    c.nodeSetCsJob = method(env, c.nodeClass, "setPeloCS_Job", "(Ljava/lang/String;)V");
    c.nodeSetDhcp = method(env, c.nodeClass, "setDhcp", "(Z)V");
    c.interfaceClass = globalClass(env, "com/quarel/wsqc/collector/ZrInterface");
    // Returning here also skips ZrSubnet, so its class and constructor id are not looked up
    // either.
    if (c.interfaceClass == nullptr) {
        JC_TRACE(TRACE_ERROR, "FAILED finding class ZrInterface.");
        return;
    }
    c.interfaceInit = method(env, c.interfaceClass, "<init>",
                             "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;III)V");
    c.interfaceSetSnmp = method(env, c.interfaceClass, "setSNMPOptions", kSnmpOptions);
    c.subnetClass = globalClass(env, "com/quarel/wsqc/collector/ZrSubnet");
    if (c.subnetClass == nullptr) {
        JC_TRACE(TRACE_ERROR, "could not find the ZrSubnet class");
        return;
    }
    c.subnetInit = method(env, c.subnetClass, "<init>",
                          "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
}

// Fills a table from one of the connector's service vectors; a null vector
// leaves it as it was.
void readServices(JNIEnv* env, jobject vector, jmethodID size, jmethodID elementAt, ServiceTable& table,
                  const char* kind) {
    if (vector == nullptr) return;
    // Starting from an empty table keeps a repeated start-up from adding the services twice.
    table = ServiceTable();
    const jint n = env->CallIntMethod(vector, size);
    for (jint i = 0; i < n; ++i) {
        jobject element = env->CallObjectMethod(vector, elementAt, i);
        std::string name;
        if (element != nullptr) {
            name = JniUtf(env, static_cast<jstring>(element)).orEmpty();
            env->DeleteLocalRef(element);
        }
        // A null element still adds an entry with an empty name, because names, fields and ids are
        // matched by index. A service "Web" becomes field "isWeb" with id 0 until fieldIds looks
        // it up.
        table.names.push_back(name);
        table.fields.push_back("is" + name);
        table.ids.push_back(0);
        JC_TRACE(TRACE_DEBUG, "%s[%d]= %s", kind, static_cast<int>(i), name.c_str());
    }
    // Releases the caller's local reference, so the vector must not be used after this call.
    env->DeleteLocalRef(vector);
}

void getSupportedServices(JNIEnv* env, jobject self) {
    Connector& c = connector();
    jmethodID get = method(env, c.connectorClass, "getSupportedServices", "()Ljava/util/Vector;");
    // A missing method gives a null vector, and readServices then leaves the table unchanged.
    jobject services = get ? env->CallObjectMethod(self, get) : nullptr;
    jclass vectorClass = env->FindClass("java/util/Vector");
    if (vectorClass == nullptr) {
        env->ExceptionClear();
        JC_TRACE(TRACE_ERROR, "FAILED finding class Vector.");
        return;
    }
    // These two ids serve both the service vector and the QMV vector.
    jmethodID size = env->GetMethodID(vectorClass, "size", "()I");
    jmethodID elementAt = env->GetMethodID(vectorClass, "elementAt", "(I)Ljava/lang/Object;");
    readServices(env, services, size, elementAt, c.services, "service");
    jmethodID getQmv = method(env, c.connectorClass, "getSupportedQMVServices", "()Ljava/util/Vector;");
    jobject qmv = getQmv ? env->CallObjectMethod(self, getQmv) : nullptr;
    readServices(env, qmv, size, elementAt, c.qmvServices, "qmvService");
    env->DeleteLocalRef(vectorClass);
}

QZwFieldId fieldId(const char* name) {
    const QZwFieldId id = QZwDbFieldNameToFieldId(name);
    // An unknown field is logged and 0 is returned, so start-up goes on and the caller stores 0 as
    // the id.
    if (id == 0) JC_TRACE(TRACE_ERROR, "Failed getting QZW field %s, %s", name, QZwErrorMsg(QZwError()));
    return id;
}

void fieldIds(ServiceTable& table) {
    for (size_t i = 0; i < table.fields.size(); ++i) {
        // Relies on readServices having added one id for each field.
        table.ids[i] = fieldId(table.fields[i].c_str());
        JC_TRACE(TRACE_DEBUG, "serviceFields[%d]= %s", static_cast<int>(i), table.fields[i].c_str());
    }
}

void callThreadIsRunning(JNIEnv* env) {
    Connector& c = connector();
    jmethodID running = method(env, c.connectorClass, "threadIsRunning", "()V");
    // Calls through the global reference rather than a native's self argument, so this also works
    // from a thread that did not enter from Java, given that thread's env.
    if (running) env->CallVoidMethod(c.connector, running);
}

}  // namespace

// Makes the call reachable from outside the anonymous namespace.
void signalRunning(JNIEnv* env) { callThreadIsRunning(env); }

}  // namespace jnicollector

using namespace jnicollector;

extern "C" {

// Must run before jniQzwInitialize, which uses the connector class and the trace set up here.
// Within it, the trace method, the string conversion and the level are ready before initMethodIds
// starts tracing.
JNIEXPORT void JNICALL Java_com_quarel_wsqc_collector_WsqcJniConnector_jniInitCTracing(JNIEnv* env, jobject self,
                                                                                        jobject traceObject,
                                                                                        jint level) {
    Connector& c = connector();
    env->GetJavaVM(&c.vm);
    // self is a local reference that ends with this call, so a global one is kept for later
    // callbacks.
    c.connector = env->NewGlobalRef(self);
    c.traceObject = traceObject ? env->NewGlobalRef(traceObject) : nullptr;
    c.connectorClass = globalClass(env, "com/quarel/wsqc/collector/WsqcJniConnector");
    // Printed directly because doTrace has not been looked up yet.
    if (c.connectorClass == nullptr) std::printf("%s.%d: FAILED finding class WsqcJniConnector.\n", __FILE__, __LINE__);
    c.traceClass = globalClass(env, "com/quarel/wsqc/collector/WsqcJniCppTrace");
    if (c.traceClass == nullptr) std::printf("%s.%d: FAILED finding class WsqcJniCppTrace.\n", __FILE__, __LINE__);
    std::fflush(stdout);
    c.doTrace = method(env, c.traceClass, "doTrace", "(ILjava/lang/String;)V");
    c.stringClass = globalClass(env, "java/lang/String");
    // The signature selects the String constructor that takes a byte array.
    c.stringFromBytes = method(env, c.stringClass, "<init>", "([B)V");
    // traceLine builds its Java string with mb2jstring, so this has to come before the first trace
    // sent to Java.
    mb2jstringUse(c.stringClass, c.stringFromBytes);
    c.traceLevel = level;
    initMethodIds(env);
}

JNIEXPORT void JNICALL Java_com_quarel_wsqc_collector_WsqcJniConnector_jniQzwInitialize(JNIEnv* env, jobject self,
                                                                                         jstring hostName) {
    Connector& c = connector();
    // The set-up is repeated on each call until one gets through to the end. After that a call
    // does nothing but report threadIsRunning.
    if (c.firstQZW) {
        c.hostName = JniUtf(env, hostName).orEmpty();
        getSupportedServices(env, self);
        JC_TRACE(TRACE_DEBUG, "Issuing QZwDbInit()");
        const int result = QZwDbInit();
        if (result != 0) {
            JC_TRACE(TRACE_ERROR, "jniGetQzmInitialize, QZwDbInit failed, result=%d ", result);
            JC_TRACE(TRACE_ERROR, "zorvane may not be running, issue an qzstart.");
            // Ends the whole process, the Java VM included, and not just this call.
            exit(1);
        }
        // The service names were read from Java earlier, but their ids are looked up only once
        // QZwDbInit has succeeded.
        fieldIds(c.services);
        fieldIds(c.qmvServices);
        c.collectionName = fieldId("zrCollectionName");
        c.networkName = fieldId("IP Network Name");
        c.ipAddress = fieldId("IP Address");
        c.ipHostname = fieldId("IP Hostname");
        c.ipStatus = fieldId("IP Status");
        c.subnetMask = fieldId("IP Subnet Mask");
        c.networkAddress = fieldId("Network Address");
        c.selectionName = fieldId("Selection Name");
        c.snmpAddress = fieldId("SNMP ipAddress");
        c.sysObjectId = fieldId("SNMP sysObjectID");
        c.topmNodeId = fieldId("TopM Node ID");
        c.topmNetworkId = fieldId("TopM Network ID");
        c.isNode = fieldId("isNode");
        c.isInterface = fieldId("isInterface");
        c.isNetwork = fieldId("isNetwork");
        c.isCollection = fieldId("isCollection");
        c.isPXR = fieldId("isPXR");
        c.zvqSystemName = fieldId("ZVQ SystemName");
        c.zvqClustrelName = fieldId("ZVQ ClustrelName");
        c.zvqTcpipProcName = fieldId("ZVQ TcpipProcName");
        c.isDHCPClient = fieldId("isDHCPClient");
        const int fd = zrCollectionOpen();
        if (fd < 0) {
            JC_TRACE(TRACE_ERROR, "zrCollectionOpen() in jniQzwInitialize failed: %s",
                     zrCollectionErrorMsg(zrCollectionError()));
            // Leaves firstQZW set and skips threadIsRunning, so a later call runs the whole set-up
            // again, QZwDbInit included.
            return;
        }
        c.zrColdFD = fd;
        // Cleared last, once the descriptor is stored, so the flag stands for a completed set-up.
        c.firstQZW = false;
    }
    callThreadIsRunning(env);
}

// Has no work to do, but the exported name lets the VM resolve the native method, which would
// otherwise throw UnsatisfiedLinkError when called.
JNIEXPORT void JNICALL Java_com_quarel_wsqc_collector_WsqcJniConnector_jniShutdownInitialize(JNIEnv*, jobject) {}

JNIEXPORT jstring JNICALL Java_com_quarel_wsqc_collector_WsqcJniConnector_jniGetFqdnHostName(JNIEnv* env, jobject,
                                                                                              jstring ipAddress) {
    const std::string address = JniUtf(env, ipAddress).orEmpty();
    JC_TRACE(TRACE_DEBUG, "Looking for %s", address.c_str());
    std::string result;
    in_addr a{};
    // inet_pton returns 1 for a valid dotted IPv4 address and stores it in network order, 4 bytes
    // long. Any other text skips the lookup and gives Java an empty string, as does a null host
    // entry.
    if (inet_pton(AF_INET, address.c_str(), &a) == 1) result = fqdnOf(gethostbyaddr_new(&a, 4, AF_INET));
    JC_TRACE(TRACE_DEBUG, "Returning FQDN hostname=%s", result.c_str());
    return mb2jstring(env, result.c_str());
}

// The end-of-map-session handler in the map library's callback form; the
// connector registers it nowhere.
JNIEXPORT void EndSessionProc(void*, int, int normalEnd) {
    JC_TRACE(TRACE_DEBUG, "recvd a EndSessionProc Call");
    // Has to come before exit, which does not return. A nonzero normalEnd becomes status 0, and 0
    // becomes status 1.
    QZwDone();
    exit(normalEnd ? 0 : 1);
}

}  // extern "C"
