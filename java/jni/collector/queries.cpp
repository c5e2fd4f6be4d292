// The query natives: object ids by name and by kind, and the Java data
// objects of nodes, interfaces, networks and collections with their SNMP
// settings.
#include <jni.h>

#include <cstdlib>

#include "connector_state.h"
#include "jni_text.h"
#include "mb2jstring.h"
#include "qzsnmp_conf.h"
#include "qzwdb.h"
#include "zrcollection.h"

using namespace jnicollector;

namespace {

// A text the map library gives, freed on leaving scope.
struct Owned {
    char* text;
    explicit Owned(char* t) : text(t) {}
    ~Owned() { free(text); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

// A Java string of a text that may be absent (null then).
jstring optional(JNIEnv* env, const char* text) { return text ? mb2jstring(env, text) : nullptr; }

void drop(JNIEnv* env, std::initializer_list<jobject> refs) {
    for (jobject r : refs)
        if (r) env->DeleteLocalRef(r);
}

bool isTrue(QZwObjectId obj, QZwFieldId field) { return field != 0 && QZwDbGetFieldBooleanValue(obj, field) == 1; }

const char* snmpErrorText(int error, const std::string& key, std::string& out) {
    switch (error) {
    case 37: out = "Error: SNMP conf database not open."; break;
    case 58: out = "System error: no memory."; break;
    case 23: out = "Error: Invalid hostname or IP address: " + key; break;
    default: out = format("Unknown error:QZsnmpErrno = %d.", error); break;
    }
    return out.c_str();
}

// Resolves the settings of an address and hands them to the object's
// setSNMPOptions.
void snmpResolve(JNIEnv* env, jmethodID setOptions, jobject object, const char* address) {
    QZsnmpConfOpen(0);
    const std::string key = snmpKey(address);
    QZsnmpConfDest* dest = QZsnmpConfResolveDest(key.c_str(), 1);
    if (dest == nullptr || dest->confEntry == nullptr) {
        std::string why;
        JC_TRACE(TRACE_ERROR, "%s", snmpErrorText(QZsnmpErrno, key, why));
    }
    QZsnmpConfClose();
    if (dest == nullptr) return;
    if (dest->confEntry != nullptr) {
        const SnmpSettings s = settingsOf(*dest->confEntry);
        JC_TRACE(TRACE_DEBUG,
                 "%s Host: %s, CommunityName: %s, SetCommunityName: %s, Proxy: %s, Timeout: %d, Retry: %d, "
                 "Interval: %d, Port: %d",
                 "snmpResolve", key.c_str(), s.community.c_str(), s.setCommunity.c_str(), s.proxy.c_str(),
                 s.timeout, s.retry, s.pollInterval, s.remotePort);
        if (setOptions == nullptr) {
            JC_TRACE(TRACE_ERROR, "setSNMPOptions MethodID == NULL");
        } else {
            jstring name = mb2jstring(env, s.name.c_str()), community = mb2jstring(env, s.community.c_str()),
                    setCommunity = mb2jstring(env, s.setCommunity.c_str()), proxy = mb2jstring(env, s.proxy.c_str());
            env->CallVoidMethod(object, setOptions, name, community, setCommunity, proxy, s.timeout, s.retry,
                                s.pollInterval, s.remotePort);
            drop(env, {name, community, setCommunity, proxy});
        }
    }
    QZsnmpConfFreeDest(dest);
}

jintArray idsByField(JNIEnv* env, QZwFieldId field) {
    QZwFieldValue value{};
    value.is_list = 0;
    value.field_type = qzwBooleanField;
    value.un.bool_val = 1;
    QZwFieldBinding binding{field, &value};
    QZwObjectIdList* list = field ? QZwDbListObjectsByFieldValue(&binding) : nullptr;
    const jsize n = list ? list->count : 0;
    jintArray out = env->NewIntArray(n);
    if (out && n > 0) env->SetIntArrayRegion(out, 0, n, reinterpret_cast<const jint*>(list->object_ids));
    if (list) QZwDbFreeObjectIdList(list);
    return out;
}

jclass findClass(JNIEnv* env, const char* name) {
    jclass cls = env->FindClass(name);
    if (cls == nullptr) env->ExceptionClear();
    return cls;
}

jmethodID constructor(JNIEnv* env, jclass cls, const char* signature) {
    if (cls == nullptr) return nullptr;
    jmethodID id = env->GetMethodID(cls, "<init>", signature);
    if (id == nullptr) env->ExceptionClear();
    return id;
}

}  // namespace

#define NATIVE(ret, name) JNIEXPORT ret JNICALL Java_com_quarel_wsqc_collector_WsqcJniConnector_##name

extern "C" {

NATIVE(jint, jniGetObjectIdForCollection)(JNIEnv* env, jobject, jstring collectionName) {
    JniUtf name(env, collectionName);
    const QZwObjectId id = QZwDbNameToObjectId(connector().collectionName, name.get());
    if (id == 0) JC_TRACE(TRACE_ERROR, "Could not find QZwDb collection object for %s", name.orEmpty());
    return static_cast<jint>(id);
}

NATIVE(jint, jniGetObjectIdForIPHostname)(JNIEnv* env, jobject, jstring host) {
    JniUtf name(env, host);
    if (name.get() && std::string(name.get()) == "<none>") return 0;
    const QZwObjectId id = QZwDbHostnameToObjectId(name.get());
    if (id == 0) JC_TRACE(TRACE_DEBUG, "Could not find QZwDb node object for %s", name.orEmpty());
    return static_cast<jint>(id);
}

NATIVE(jint, jniGetObjectIdForSelectionName)(JNIEnv* env, jobject, jstring selectionName) {
    JniUtf name(env, selectionName);
    const QZwObjectId id = QZwDbSelectionNameToObjectId(name.get());
    if (id == 0) JC_TRACE(TRACE_DEBUG, "Could not find QZwDb object for selection name %s", name.orEmpty());
    return static_cast<jint>(id);
}

NATIVE(jint, jniGetObjectIdForIPAddress)(JNIEnv* env, jobject, jstring addr, jstring host, jint objType) {
    Connector& c = connector();
    if (objType == 2) {
        JniUtf network(env, host);
        const QZwObjectId id = QZwDbNameToObjectId(c.networkName, network.get());
        if (id == 0)
            JC_TRACE(TRACE_ERROR, "Could not find network object for %s: %s", network.orEmpty(),
                     QZwErrorMsg(QZwError()));
        return static_cast<jint>(id);
    }
    JniUtf address(env, addr);
    const QZwObjectId intf = QZwDbNameToObjectId(c.ipAddress, address.get());
    if (intf == 0) {
        JC_TRACE(TRACE_DEBUG, "Could not find interface object for %s: %s", address.orEmpty(),
                 QZwErrorMsg(QZwError()));
        return 0;
    }
    if (objType == 0) {
        const int node = QZwDbGetFieldIntegerValue(intf, c.topmNodeId);
        return node == -1 ? 0 : node;
    }
    return static_cast<jint>(intf);
}

NATIVE(jintArray, jniGetNodeObjects)(JNIEnv* env, jobject) { return idsByField(env, connector().isNode); }
NATIVE(jintArray, jniGetInterfaceObjects)(JNIEnv* env, jobject) { return idsByField(env, connector().isInterface); }
NATIVE(jintArray, jniGetNetworkObjects)(JNIEnv* env, jobject) { return idsByField(env, connector().isNetwork); }
NATIVE(jintArray, jniGetGroupObjects)(JNIEnv* env, jobject) { return idsByField(env, connector().isCollection); }

NATIVE(jobject, jniGetNode)(JNIEnv* env, jobject, jint objId) {
    Connector& c = connector();
    if (objId == 0 || c.nodeClass == nullptr || c.nodeInit == nullptr) return nullptr;
    const QZwObjectId obj = static_cast<QZwObjectId>(objId);
    const int status = QZwDbGetFieldEnumByValue(obj, c.ipStatus);
    Owned snmpAddress(QZwDbGetFieldStringValue(obj, c.snmpAddress));
    Owned sysObjectId(QZwDbGetFieldStringValue(obj, c.sysObjectId));
    Owned hostName(QZwDbGetFieldStringValue(obj, c.ipHostname));
    JC_TRACE(TRACE_DEBUG, "objId=%d, status=%d", objId, status);
    jstring jHost = optional(env, hostName.text), jStation = mb2jstring(env, c.hostName.c_str()),
            jAddress = optional(env, snmpAddress.text), jOid = optional(env, sysObjectId.text);
    JC_TRACE(TRACE_DEBUG, "invoking constructor");
    jobject node = env->NewObject(c.nodeClass, c.nodeInit, jHost, jStation, objId, status, jAddress, jOid);
    drop(env, {jHost, jStation, jAddress, jOid});
    if (node == nullptr) {
        env->ExceptionClear();
        return nullptr;
    }
    auto callText = [&](jmethodID m, const char* text) {
        if (m == nullptr || text == nullptr) return;
        jstring s = mb2jstring(env, text);
        env->CallVoidMethod(node, m, s);
        env->DeleteLocalRef(s);
    };
    if (isTrue(obj, c.isDHCPClient) && c.nodeSetDhcp) env->CallVoidMethod(node, c.nodeSetDhcp, JNI_TRUE);
    if (snmpAddress.text) snmpResolve(env, c.nodeSetSnmp, node, snmpAddress.text);
    for (size_t i = 0; i < c.services.ids.size(); ++i)
        if (isTrue(obj, c.services.ids[i])) {
            JC_TRACE(TRACE_DEBUG, "adding service: %s", c.services.names[i].c_str());
            callText(c.nodeAddService, c.services.names[i].c_str());
        }
    for (size_t i = 0; i < c.qmvServices.ids.size(); ++i)
        if (isTrue(obj, c.qmvServices.ids[i])) callText(c.nodeAddQmv, c.qmvServices.names[i].c_str());
    if (isTrue(obj, c.isPXR)) {
        if (c.nodeSetPxr) env->CallVoidMethod(node, c.nodeSetPxr, JNI_TRUE);
        Owned image(QZwDbGetFieldStringValue(obj, c.zvqSystemName));
        Owned clustRel(QZwDbGetFieldStringValue(obj, c.zvqClustrelName));
        Owned job(QZwDbGetFieldStringValue(obj, c.zvqTcpipProcName));
        callText(c.nodeSetImageName, image.text);
        callText(c.nodeSetClustRel, clustRel.text);
        callText(c.nodeSetCsJob, job.text);
    }
    return node;
}

NATIVE(jobject, jniGetInterface)(JNIEnv* env, jobject, jint objId) {
    Connector& c = connector();
    const QZwObjectId obj = static_cast<QZwObjectId>(objId);
    const int status = QZwDbGetFieldEnumByValue(obj, c.ipStatus);
    const int nodeId = QZwDbGetFieldIntegerValue(obj, c.topmNodeId);
    const int networkId = QZwDbGetFieldIntegerValue(obj, c.topmNetworkId);
    Owned address(QZwDbGetFieldStringValue(obj, c.ipAddress));
    Owned selection(QZwDbGetFieldStringValue(obj, c.selectionName));
    JC_TRACE(TRACE_DEBUG, "objId=%d, mgmt IP Address=%s", objId, address.text ? address.text : "");
    jclass cls = findClass(env, "com/quarel/wsqc/collector/ZrInterface");
    jmethodID init = constructor(env, cls, "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;III)V");
    if (init == nullptr) {
        drop(env, {cls});
        return nullptr;
    }
    c.interfaceInit = init;
    jstring jStation = mb2jstring(env, c.hostName.c_str()), jSel = optional(env, selection.text),
            jAddr = optional(env, address.text);
    JC_TRACE(TRACE_DEBUG, "invoking ZrInterface constructor");
    jobject intf = env->NewObject(cls, init, jStation, objId, jSel, jAddr, status, nodeId, networkId);
    drop(env, {jStation, jSel, jAddr, cls});
    if (intf == nullptr) {
        env->ExceptionClear();
        return nullptr;
    }
    if (address.text) snmpResolve(env, c.interfaceSetSnmp, intf, address.text);
    return intf;
}

NATIVE(jobject, jniGetNetwork)(JNIEnv* env, jobject, jint objId) {
    Connector& c = connector();
    const QZwObjectId obj = static_cast<QZwObjectId>(objId);
    const int status = QZwDbGetFieldEnumByValue(obj, c.ipStatus);
    Owned address(QZwDbGetFieldStringValue(obj, c.networkAddress));
    Owned mask(QZwDbGetFieldStringValue(obj, c.subnetMask));
    Owned selection(QZwDbGetFieldStringValue(obj, c.selectionName));
    JC_TRACE(TRACE_DEBUG, "objId=%d, selectName=%s", objId, selection.text ? selection.text : "");
    jclass cls = findClass(env, "com/quarel/wsqc/collector/ZrSubnet");
    jmethodID init =
        constructor(env, cls, "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
    if (init == nullptr) {
        drop(env, {cls});
        return nullptr;
    }
    jstring jStation = mb2jstring(env, c.hostName.c_str()), jSel = optional(env, selection.text),
            jAddr = optional(env, address.text), jMask = optional(env, mask.text);
    JC_TRACE(TRACE_DEBUG, "invoking Subnet constructor");
    jobject net = env->NewObject(cls, init, jStation, objId, jSel, jAddr, jMask, status);
    if (net == nullptr) env->ExceptionClear();
    drop(env, {jStation, jSel, jAddr, jMask, cls});
    return net;
}

NATIVE(jobject, jniGetGroup)(JNIEnv* env, jobject, jint objId) {
    Connector& c = connector();
    const QZwObjectId obj = static_cast<QZwObjectId>(objId);
    Owned name(QZwDbGetFieldStringValue(obj, c.collectionName));
    Owned selection(QZwDbGetFieldStringValue(obj, c.selectionName));
    jclass cls = findClass(env, "com/quarel/wsqc/collector/ZrKohort");
    jmethodID init = constructor(env, cls, "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)V");
    jmethodID addMembers = cls ? env->GetMethodID(cls, "addMembers", "([I)V") : nullptr;
    if (addMembers == nullptr) env->ExceptionClear();
    if (init == nullptr) {
        drop(env, {cls});
        return nullptr;
    }
    jstring jStation = mb2jstring(env, c.hostName.c_str()), jSel = optional(env, selection.text),
            jName = optional(env, name.text);
    JC_TRACE(TRACE_DEBUG, "invoking ZrKohort constructor");
    jobject group = env->NewObject(cls, init, jStation, objId, jSel, jName);
    drop(env, {jStation, jSel, jName, cls});
    if (group == nullptr) {
        env->ExceptionClear();
        return nullptr;
    }
    QZwObjectIdList* members = nullptr;
    {
        std::lock_guard<std::recursive_mutex> turn(c.collectionApi);
        members = zrCollectionResolve(name.text);
        if (members == nullptr)
            JC_TRACE(TRACE_ERROR, "Resolve failed: %s", zrCollectionErrorMsg(zrCollectionError()));
    }
    const jsize n = members ? members->count : 0;
    jintArray ids = env->NewIntArray(n);
    if (ids && n > 0) env->SetIntArrayRegion(ids, 0, n, reinterpret_cast<const jint*>(members->object_ids));
    if (members) QZwDbFreeObjectIdList(members);
    if (addMembers && ids) env->CallVoidMethod(group, addMembers, ids);
    drop(env, {ids});
    return group;
}

NATIVE(jobject, jniGetDefaultSnmpConfig)(JNIEnv* env, jobject) {
    JC_TRACE(TRACE_DEBUG, "opening QZsnmpConf DB");
    if (QZsnmpConfOpen(0) != 0) {
        JC_TRACE(TRACE_ERROR, "Failed opening SNMPConf DB");
        return nullptr;
    }
    QZsnmpConfEntry* entry = QZsnmpConfReadDefault();
    if (entry == nullptr) {
        std::string why;
        JC_TRACE(TRACE_ERROR, "%s", snmpErrorText(QZsnmpErrno == 23 ? -1 : QZsnmpErrno, "", why));
        QZsnmpConfClose();
        return nullptr;
    }
    const SnmpSettings s = settingsOf(*entry);
    JC_TRACE(TRACE_DEBUG,
             "DEFAULT Name: %s, CommunityName: %s, SetCommunityName: %s, Proxy: %s, Timeout: %d, Retry: %d, "
             "Interval: %d, Port: %d",
             s.name.c_str(), s.community.c_str(), s.setCommunity.c_str(), s.proxy.c_str(), s.timeout, s.retry,
             s.pollInterval, s.remotePort);
    QZsnmpConfClose();
    QZsnmpConfFreeEntry(entry);
    jclass cls = findClass(env, "com/quarel/wsqc/collector/ZrSnmpConfig");
    jmethodID init = constructor(
        env, cls, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;IIII)V");
    if (init == nullptr) {
        drop(env, {cls});
        return nullptr;
    }
    jstring name = mb2jstring(env, "DEFAULT"), community = mb2jstring(env, s.community.c_str()),
            setCommunity = mb2jstring(env, s.setCommunity.c_str()), proxy = mb2jstring(env, s.proxy.c_str());
    jobject config = env->NewObject(cls, init, name, community, setCommunity, proxy, s.pollInterval, s.retry,
                                    s.timeout, s.remotePort);
    if (config == nullptr) env->ExceptionClear();
    drop(env, {name, community, setCommunity, proxy, cls});
    return config;
}

}  // extern "C"
