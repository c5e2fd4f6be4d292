// The collector connector's process-wide state: the VM, the cached classes
// and method ids, the field ids, the service tables and the trace. Written by
// the start-up natives, read afterwards by the queries and the event loop.
#pragma once

#include <jni.h>

#include <mutex>
#include <string>
#include <vector>

#include "collector_texts.h"
#include "qzwtypes.h"

namespace jnicollector {

enum { TRACE_ERROR = 0, TRACE_INFO = 1, TRACE_DEBUG = 2 };

// One service table: each name, its field "is<name>" and that field's id (0
// when the object database does not know it).
struct ServiceTable {
    std::vector<std::string> names, fields;
    std::vector<QZwFieldId> ids;
};

struct Connector {
    JavaVM* vm = nullptr;
    jobject connector = nullptr;       // global references
    jclass connectorClass = nullptr;
    jobject traceObject = nullptr;
    jclass traceClass = nullptr;
    jclass stringClass = nullptr;
    jmethodID doTrace = nullptr;
    jmethodID stringFromBytes = nullptr;
    jmethodID enqueueElement = nullptr;

    jclass nodeClass = nullptr, interfaceClass = nullptr, subnetClass = nullptr;
    jmethodID nodeInit = nullptr, nodeSetSnmp = nullptr, nodeAddService = nullptr, nodeAddQmv = nullptr,
              nodeSetClustRel = nullptr, nodeSetImageName = nullptr, nodeSetPxr = nullptr, nodeSetCsJob = nullptr,
              nodeSetDhcp = nullptr;
    jmethodID interfaceInit = nullptr, interfaceSetSnmp = nullptr, subnetInit = nullptr;

    int traceLevel = TRACE_DEBUG;
    std::string hostName;   // wsqcHostName_
    std::string adapterHost;
    ServiceTable services, qmvServices;
    int zrColdFD = -1;
    bool firstQZW = true;
    // The collection API has one connection per process: the event loop's
    // reads and the queries' requests take turns on it.
    std::recursive_mutex collectionApi;

    // The field ids of the object database the queries read.
    QZwFieldId collectionName = 0, networkName = 0, ipAddress = 0, ipHostname = 0, ipStatus = 0,
               subnetMask = 0, networkAddress = 0, selectionName = 0, snmpAddress = 0, sysObjectId = 0,
               topmNodeId = 0, topmNetworkId = 0, isNode = 0, isInterface = 0, isNetwork = 0,
               isCollection = 0, isPXR = 0, zvqSystemName = 0, zvqClustrelName = 0, zvqTcpipProcName = 0,
               isDHCPClient = 0;
};

Connector& connector();

// The calling thread's environment (attached to the VM when it was not).
JNIEnv* threadEnv();

// Hands one line to the trace object: "<file>.<line>: " and the message. A
// debug line is composed only when the threshold asks for it.
void traceLine(int level, const char* file, int line, const std::string& message);
bool tracing(int level);

}  // namespace jnicollector

// Trace lines as the connector writes them; the message is composed only
// when the line is handed over.
#define JC_TRACE(level, ...)                                                                             \
    do {                                                                                                 \
        if (::jnicollector::tracing(level))                                                              \
            ::jnicollector::traceLine(level, __FILE__, __LINE__, ::jnicollector::format(__VA_ARGS__)); \
    } while (0)
