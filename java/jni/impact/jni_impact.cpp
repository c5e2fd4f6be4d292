// The natives of ServiceImpact: which monitored services a node offers, the
// nodes of a network and the host name of an object.
#include <jni.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "impacted_fields.h"
#include "jni_text.h"
#include "qzhash.h"
#include "qzwdb.h"

namespace {

// Monitored fields: the field id is the key, a global reference to the Java
// string that named the field the data.
class MonitoredFieldIdToFieldNameHashtable : public _Hash {
public:
    // The table holds one global reference per stored id, made in Put and handed out by Get
    // without a new reference.
    explicit MonitoredFieldIdToFieldNameHashtable(JNIEnv* env) : _Hash(50, 3, 3, 0.333f), pEnv(env) {}

    // The first name stored under an id stays.
    void Put(JNIEnv* env, QZwFieldId id, jstring name) {
        // Looked up before a reference is made, so adding the same field twice creates nothing the
        // second time.
        if (find(key(id)) != nullptr || name == nullptr) return;
        jobject ref = env->NewGlobalRef(name);
        // When the insert fails the table does not hold the reference, so it is given back here.
        if (insert(key(id), ref) == nullptr) env->DeleteGlobalRef(ref);
    }
    // Null means the field is not monitored, which lets impactedServices use this both as its
    // filter and to fetch the name.
    jstring Get(QZwFieldId id) {
        _HashItem* item = find(key(id));
        return item ? static_cast<jstring>(item->data()) : nullptr;
    }

    JNIEnv* pEnv;

private:
    // The id itself travels as the pointer value, so a key needs no storage of its own.
    static const void* key(QZwFieldId id) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(id)); }
};

jclass s_StringClass = nullptr;
MonitoredFieldIdToFieldNameHashtable* s_pMonitoredFieldIdToFieldNameHashtable = nullptr;
QZwFieldId s_NetworkAddressFieldId = 0;
QZwFieldId s_isInterfaceFieldId = 0;
QZwFieldId s_TopMNetworkIDFieldId = 0;
QZwFieldId s_TopMNodeIDFieldId = 0;

// A null host name gives object id 0, which impactedServices answers with null.
QZwObjectId GetNodeObjectId(JNIEnv* env, jstring hostName) {
    JniUtf h(env, hostName);
    return h.get() ? QZwDbHostnameToObjectId(h.get()) : 0;
}

// The lookup needs s_NetworkAddressFieldId, which jniInitialize fills in. A null address gives 0.
QZwObjectId GetNetworkObjectId(JNIEnv* env, jstring networkAddress) {
    JniUtf a(env, networkAddress);
    return a.get() ? QZwDbNameToObjectId(s_NetworkAddressFieldId, a.get()) : 0;
}

// Answers null, not an empty array, when the node id is 0, nothing was initialised, the node has
// no capability list or no monitored service is set. The strings in the array are the very ones
// Java passed to jniAddMonitoredField.
jobjectArray impactedServices(JNIEnv* env, QZwObjectId node) {
    if (node == 0 || s_pMonitoredFieldIdToFieldNameHashtable == nullptr) return nullptr;
    QZwFieldBindList* caps = QZwDbGetCapabilityFieldValues(node);
    if (caps == nullptr) return nullptr;
    MonitoredFieldIdToFieldNameHashtable* table = s_pMonitoredFieldIdToFieldNameHashtable;
    std::vector<QZwFieldId> ids =
        impact::impactedFields(caps, [&](QZwFieldId id) { return table->Get(id) != nullptr; });
    // The ids are plain copies by now, so the list can go before the Java array is built, and no
    // later return has to free it.
    QZwDbFreeFieldBindList(caps);
    if (ids.empty()) return nullptr;
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(ids.size()), s_StringClass, nullptr);
    // If the array could not be allocated the loop is skipped and null goes back to Java.
    for (size_t i = 0; out != nullptr && i < ids.size(); ++i)
        env->SetObjectArrayElement(out, static_cast<jsize>(i), table->Get(ids[i]));
    return out;
}

}  // namespace

#define IMPACT_NATIVE(ret, name) extern "C" JNIEXPORT ret JNICALL Java_com_quarel_qye_actions_util_ServiceImpact_##name

// Has to succeed before the other natives give useful answers: it opens the database, then looks
// up the field ids they search by. A repeated call starts with an empty table, so the monitored
// fields must be added again.
IMPACT_NATIVE(jboolean, jniInitialize)(JNIEnv* env, jobject) {
    if (QZwDbInit() != 0) return JNI_FALSE;
    if (s_StringClass == nullptr) {
        jclass local = env->FindClass("java/lang/String");
        // Kept across calls, which a local reference would not survive; later initialisations
        // reuse it.
        s_StringClass = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    // The earlier table's names stay referenced for the life of the process.
    s_pMonitoredFieldIdToFieldNameHashtable = new MonitoredFieldIdToFieldNameHashtable(env);
    s_NetworkAddressFieldId = QZwDbFieldNameToFieldId("Network Address");
    s_isInterfaceFieldId = QZwDbFieldNameToFieldId("isInterface");
    s_TopMNetworkIDFieldId = QZwDbFieldNameToFieldId("TopM Network ID");
    s_TopMNodeIDFieldId = QZwDbFieldNameToFieldId("TopM Node ID");
    return JNI_TRUE;
}

IMPACT_NATIVE(void, jniAddMonitoredField)(JNIEnv* env, jobject, jstring fieldName) {
    if (s_pMonitoredFieldIdToFieldNameHashtable == nullptr) return;
    JniUtf name(env, fieldName);
    // A null name gives id 0 here, and Put then drops it because the name is null.
    QZwFieldId id = name.get() ? QZwDbFieldNameToFieldId(name.get()) : 0;
    // The calling thread's own environment makes the reference, so any
    // thread the VM runs the call on may add fields.
    s_pMonitoredFieldIdToFieldNameHashtable->Put(env, id, fieldName);
}

IMPACT_NATIVE(jstring, jniObjectIdToHostname)(JNIEnv* env, jobject, jint nodeObjectId) {
    char* host = QZwDbObjectIdToHostname(static_cast<QZwObjectId>(nodeObjectId));
    if (host == nullptr) return nullptr;
    jstring s = env->NewStringUTF(host);
    // NewStringUTF has made its own copy, so the C string can be freed.
    free(host);
    return s;
}

// Works in two steps: find the interface objects that carry this network's id, then read the
// owning node's id from each. A node appears once per interface, so two interfaces of a and one of
// b give [a, a, b]. An unknown network gives null, while one whose interfaces name no node gives
// an empty array.
IMPACT_NATIVE(jintArray, jniGetConstituentNodeObjectIdsForNetwork)(JNIEnv* env, jobject, jstring networkAddress) {
    QZwObjectId network = GetNetworkObjectId(env, networkAddress);
    if (network == 0) return nullptr;
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    QZwFieldValue net{};
    net.field_type = qzwIntField;
    net.un.int_val = static_cast<int>(network);
    // An object must match both bindings. They point at the two local values above, which
    // therefore have to live until the search returns.
    QZwFieldBinding b[2] = {{s_isInterfaceFieldId, &yes}, {s_TopMNetworkIDFieldId, &net}};
    QZwFieldBindList binds = {2, b};
    QZwObjectIdList* interfaces = QZwDbListObjectsByFieldValues(&binds);
    if (interfaces == nullptr) return nullptr;
    QZwObjectFieldList* owners = QZwDbGetFieldValuesByObjects(interfaces, s_TopMNodeIDFieldId);
    // Freed before the result is checked, so both outcomes release it.
    QZwDbFreeObjectIdList(interfaces);
    if (owners == nullptr) return nullptr;
    std::vector<jint> nodes;
    // An interface without a stored node id has a null value and is passed over.
    for (int i = 0; i < owners->count; ++i)
        if (const QZwFieldValue* v = owners->objects[i].field_value) nodes.push_back(v->un.int_val);
    QZwDbFreeObjectFieldList(owners);
    jintArray out = env->NewIntArray(static_cast<jsize>(nodes.size()));
    if (out != nullptr && !nodes.empty())
        env->SetIntArrayRegion(out, 0, static_cast<jsize>(nodes.size()), nodes.data());
    return out;
}

IMPACT_NATIVE(jobjectArray, jniGetImpactedServicesForNodeByNodeObjectId)(JNIEnv* env, jobject, jint nodeObjectId) {
    return impactedServices(env, static_cast<QZwObjectId>(nodeObjectId));
}

IMPACT_NATIVE(jobjectArray, jniGetImpactedServicesForNodeByNodeIpHostname)(JNIEnv* env, jobject,
                                                                           jstring nodeIpHostname) {
    return impactedServices(env, GetNodeObjectId(env, nodeIpHostname));
}
