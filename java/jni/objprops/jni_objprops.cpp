// The natives of the object-properties server: the general and "other" pages
// of an object's properties, filled through setters on the calling object.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "jni_text.h"
#include "mb2jstring.h"
#include "qzwdb.h"

namespace {

int s_Initialized = 0;

QZwFieldId s_vendorFieldId = 0, s_SNMPAgentFieldId = 0, s_isSNMPSupportedFieldId = 0, s_isSNMPProxiedFieldId = 0,
           s_IPStatusFieldId = 0, s_SNMPsysDescrFieldId = 0, s_SNMPsysLocationFieldId = 0,
           s_SNMPsysObjectIDFieldId = 0, s_SNMPsysContactFieldId = 0, s_SNMPifDescrFieldId = 0,
           s_IPSubnetMaskFieldId = 0, s_SNMPifPhysAddrFieldId = 0, s_SNMPifTypeFieldId = 0, s_IPAddressFieldId = 0,
           s_isInterfaceFieldId = 0, s_TopMNodeIDFieldId = 0, s_isNodeFieldId = 0;

void resolveFieldIds() {
    struct {
        QZwFieldId* id;
        const char* name;
    } fields[] = {
        {&s_vendorFieldId, "vendor"},
        {&s_SNMPAgentFieldId, "SNMPAgent"},
        {&s_isSNMPSupportedFieldId, "isSNMPSupported"},
        {&s_isSNMPProxiedFieldId, "isSNMPProxied"},
        {&s_IPStatusFieldId, "IP Status"},
        {&s_SNMPsysDescrFieldId, "SNMP sysDescr"},
        {&s_SNMPsysLocationFieldId, "SNMP sysLocation"},
        {&s_SNMPsysObjectIDFieldId, "SNMP sysObjectID"},
        {&s_SNMPsysContactFieldId, "SNMP sysContact"},
        {&s_SNMPifDescrFieldId, "SNMP ifDescr"},
        {&s_IPSubnetMaskFieldId, "IP Subnet Mask"},
        {&s_SNMPifPhysAddrFieldId, "SNMP ifPhysAddr"},
        {&s_SNMPifTypeFieldId, "SNMP ifType"},
        {&s_IPAddressFieldId, "IP Address"},
        {&s_isInterfaceFieldId, "isInterface"},
        {&s_TopMNodeIDFieldId, "TopM Node ID"},
        {&s_isNodeFieldId, "isNode"},
    };
    for (auto& f : fields) *f.id = QZwDbFieldNameToFieldId(f.name);
}

void freeIfNeeded(char* text) {
    if (text != nullptr) free(text);
}

bool myQZwDbGetFieldBooleanValue(QZwObjectId object, QZwFieldId field) {
    return QZwDbGetFieldBooleanValue(object, field) == 1;
}

// The two texts joined, written as they are: no format characters are read
// in them and no line end is added. The joined text has its own length.
void printError(JNIEnv*, jobject, const char* first, const char* second) {
    std::string joined = std::string(first ? first : "") + (second ? second : "");
    fputs(joined.c_str(), stderr);
}

jmethodID method(JNIEnv* env, jobject obj, const char* name, const char* sig) {
    jclass cls = env->GetObjectClass(obj);
    jmethodID m = env->GetMethodID(cls, name, sig);
    if (env->ExceptionCheck()) env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return m;
}

// One call of a setter taking six strings (or four strings and two booleans).
void callWithTexts(JNIEnv* env, jobject obj, jmethodID m, const char* const t[6]) {
    jstring s[6];
    for (int i = 0; i < 6; ++i) s[i] = mb2jstring(env, t[i]);
    env->CallVoidMethod(obj, m, s[0], s[1], s[2], s[3], s[4], s[5]);
    for (jstring x : s) env->DeleteLocalRef(x);
}

void javaSetObjPropGeneralData(JNIEnv* env, jobject obj, const char* objectName, const char* label,
                               const char* vendor, const char* snmpAgent, bool supported, bool proxied) {
    jmethodID m = method(env, obj, "setObjPropGeneralData",
                         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;ZZ)V");
    if (m == nullptr) return;
    jstring s[4] = {mb2jstring(env, objectName), mb2jstring(env, label), mb2jstring(env, vendor),
                    mb2jstring(env, snmpAgent)};
    env->CallVoidMethod(obj, m, s[0], s[1], s[2], s[3], static_cast<jboolean>(supported),
                        static_cast<jboolean>(proxied));
    for (jstring x : s) env->DeleteLocalRef(x);
}

void getObjPropGeneralData(JNIEnv* env, jobject obj, jint, jint objectId) {
    QZwObjectId o = static_cast<QZwObjectId>(objectId);
    char* objectName = QZwDbObjectIdToSelectionName(o);
    char* vendor = QZwDbGetFieldEnumByName(o, s_vendorFieldId);
    char* snmpAgent = QZwDbGetFieldEnumByName(o, s_SNMPAgentFieldId);
    bool supported = myQZwDbGetFieldBooleanValue(o, s_isSNMPSupportedFieldId);
    bool proxied = myQZwDbGetFieldBooleanValue(o, s_isSNMPProxiedFieldId);
    javaSetObjPropGeneralData(env, obj, objectName, "", vendor, snmpAgent, supported, proxied);
    freeIfNeeded(objectName);
    freeIfNeeded(vendor);
    freeIfNeeded(snmpAgent);
}

QZwObjectIdList* getNodeInterfaceObjectIdList(QZwObjectId node) {
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    QZwFieldValue owner{};
    owner.field_type = qzwIntField;
    owner.un.int_val = static_cast<int>(node);
    QZwFieldBinding b[2] = {{s_isInterfaceFieldId, &yes}, {s_TopMNodeIDFieldId, &owner}};
    QZwFieldBindList binds = {2, b};
    return QZwDbListObjectsByFieldValues(&binds);
}

void getObjPropOtherData(JNIEnv* env, jobject obj, jint, jint objectId) {
    jmethodID setOther = method(env, obj, "setObjPropOtherData",
                                "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                                "Ljava/lang/String;Ljava/lang/String;)V");
    jmethodID addInterface = method(env, obj, "addInterfaceInfo",
                                    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                                    "Ljava/lang/String;Ljava/lang/String;)V");
    QZwObjectId o = static_cast<QZwObjectId>(objectId);
    char* node[6] = {QZwDbObjectIdToHostname(o),
                     QZwDbGetFieldEnumByName(o, s_IPStatusFieldId),
                     QZwDbGetFieldStringValue(o, s_SNMPsysDescrFieldId),
                     QZwDbGetFieldStringValue(o, s_SNMPsysLocationFieldId),
                     QZwDbGetFieldStringValue(o, s_SNMPsysObjectIDFieldId),
                     QZwDbGetFieldStringValue(o, s_SNMPsysContactFieldId)};
    if (setOther != nullptr) callWithTexts(env, obj, setOther, node);
    if (QZwDbGetFieldBooleanValue(o, s_isNodeFieldId) != 0) {
        if (QZwObjectIdList* interfaces = getNodeInterfaceObjectIdList(o)) {
            for (int i = 0; i < interfaces->count; ++i) {
                QZwObjectId f = interfaces->object_ids[i];
                char* description = QZwDbGetFieldStringValue(f, s_SNMPifDescrFieldId);
                int status = QZwDbGetFieldEnumByValue(f, s_IPStatusFieldId);
                char* ipAddress = QZwDbGetFieldStringValue(f, s_IPAddressFieldId);
                char* subnetMask = QZwDbGetFieldStringValue(f, s_IPSubnetMaskFieldId);
                char* linkAddress = QZwDbGetFieldStringValue(f, s_SNMPifPhysAddrFieldId);
                char* interfaceType = QZwDbGetFieldEnumByName(f, s_SNMPifTypeFieldId);
                const char* row[6] = {description, status == 4 ? "Down" : "Up", ipAddress,
                                      subnetMask,  linkAddress,                interfaceType};
                if (addInterface != nullptr) callWithTexts(env, obj, addInterface, row);
                for (char* t : {description, ipAddress, subnetMask, linkAddress, interfaceType}) freeIfNeeded(t);
            }
            QZwDbFreeObjectIdList(interfaces);
        }
    }
    for (char* t : node) freeIfNeeded(t);
}

template <class Work>
void page(JNIEnv* env, jobject obj, const char* name, Work work) {
    if (!s_Initialized) {
        printError(env, obj, (std::string(name) + " error: ").c_str(), "s_Initialized is FALSE");
        return;
    }
    try {
        work();
    } catch (...) {
        fprintf(stderr, "%s: caught an exception", name);
    }
}

}  // namespace

#define OBJPROPS_NATIVE(ret, cls, name) \
    extern "C" JNIEXPORT ret JNICALL Java_com_quarel_zorvane_objectproperties_server_##cls##_##name

OBJPROPS_NATIVE(jboolean, ObjectProperties, openObjectProperties)(JNIEnv* env, jobject self) {
    if (!s_Initialized) {
        // Already open in this process (error 20) counts as open.
        if (QZwDbInit() == 0 || QZwError() == 20) s_Initialized = 1;
    }
    if (s_Initialized)
        resolveFieldIds();
    else
        printError(env, self, "QZwInit failed: ", QZwErrorMsg(QZwError()));
    return s_Initialized ? JNI_TRUE : JNI_FALSE;
}

OBJPROPS_NATIVE(void, ObjectProperties, closeObjectProperties)(JNIEnv*, jobject) {}

OBJPROPS_NATIVE(jint, ObjectProperties, selectionNameToObjectId)(JNIEnv* env, jobject self, jstring name) {
    if (!s_Initialized) {
        printError(env, self, "selectionNameToObjectId error: ", "s_Initialized is FALSE\n");
        return 0;
    }
    if (name == nullptr) return 0;
    try {
        JniUtf n(env, name);
        return static_cast<jint>(QZwDbSelectionNameToObjectId(n.get()));
    } catch (...) {
        printError(env, self, "selectionNameToObjectId: ", "caught an exception\n");
        return 0;
    }
}

OBJPROPS_NATIVE(void, ObjPropGeneral, getObjPropGeneralData)(JNIEnv* env, jobject self, jstring, jint symbolId,
                                                            jint objectId) {
    page(env, self, "getObjPropGeneralData", [&] { getObjPropGeneralData(env, self, symbolId, objectId); });
}

OBJPROPS_NATIVE(void, ObjPropEvents, getObjPropEventsData)(JNIEnv* env, jobject self, jstring, jint, jint) {
    // The events page gets no rows from this library.
    page(env, self, "getObjPropEventsData", [] {});
}

OBJPROPS_NATIVE(void, ObjPropOther, getObjPropOtherData)(JNIEnv* env, jobject self, jstring, jint symbolId,
                                                        jint objectId) {
    page(env, self, "getObjPropOtherData", [&] { getObjPropOtherData(env, self, symbolId, objectId); });
}
