// The object-database natives of the sniffer (zrsniffer.QZwDb) and of the
// service monitor (servmon.Qzwdb): thin wrappers over libqzw that never let a
// failure inside it reach the VM as an exception.
#include <jni.h>

#include <cstdio>
#include <cstdlib>

#include "at_schedule.h"
#include "jni_text.h"
#include "mb2jstring.h"
#include "qzwdb.h"

namespace {

// ---- field ids each family caches at its initialisation --------------------

namespace sniffer {
// These ids stay 0 until initDb has connected and run cacheFieldIds. Each family has its own set,
// so initialising one leaves the other's at 0.
QZwFieldId s_isIP_fieldId = 0;
QZwFieldId s_selName_fieldId = 0;
QZwFieldId s_ipHostname_fieldId = 0;
QZwFieldId s_ipAddress_fieldId = 0;  // "SNMP ipAddress"
QZwFieldId s_isNode_fieldId = 0;
QZwFieldId s_ipStatus_fieldId = 0;

// Handed to initDb as a function pointer and run there after a successful connect, since the names
// are looked up in the database.
void cacheFieldIds() {
    s_isIP_fieldId = QZwDbFieldNameToFieldId("isIP");
    s_selName_fieldId = QZwDbFieldNameToFieldId("Selection Name");
    s_ipHostname_fieldId = QZwDbFieldNameToFieldId("IP Hostname");
    s_ipAddress_fieldId = QZwDbFieldNameToFieldId("SNMP ipAddress");
    s_isNode_fieldId = QZwDbFieldNameToFieldId("isNode");
    s_ipStatus_fieldId = QZwDbFieldNameToFieldId("IP Status");
}
}  // namespace sniffer

namespace monitor {
QZwFieldId s_isIP_fieldId = 0;
QZwFieldId s_ipHostname_fieldId = 0;
// The node's primary address is read from this field, while the interfaces' addresses come from
// s_ipAddress_fieldId below.
QZwFieldId s_snmpAddress_fieldId = 0;
QZwFieldId s_isNode_fieldId = 0;
QZwFieldId s_ipStatus_fieldId = 0;
// Set on an interface, it holds the id of the node that the interface belongs to.
QZwFieldId s_topmNodeId_fieldId = 0;
QZwFieldId s_isInterface_fieldId = 0;
// Not the sniffer's field: the variable of the same name there stands for "SNMP ipAddress".
QZwFieldId s_ipAddress_fieldId = 0;  // "IP Address"

void cacheFieldIds() {
    s_isIP_fieldId = QZwDbFieldNameToFieldId("isIP");
    s_ipHostname_fieldId = QZwDbFieldNameToFieldId("IP Hostname");
    s_snmpAddress_fieldId = QZwDbFieldNameToFieldId("SNMP ipAddress");
    s_isNode_fieldId = QZwDbFieldNameToFieldId("isNode");
    s_ipStatus_fieldId = QZwDbFieldNameToFieldId("IP Status");
    s_topmNodeId_fieldId = QZwDbFieldNameToFieldId("TopM Node ID");
    s_isInterface_fieldId = QZwDbFieldNameToFieldId("isInterface");
    s_ipAddress_fieldId = QZwDbFieldNameToFieldId("IP Address");
}
}  // namespace monitor

// ---- the diagnostics of the two families -----------------------------------

struct Diagnostics {
    // The two tables below fill these members by position, so a member added, removed or moved
    // here needs the same change in both, or messages end up with the wrong operation.
    const char* init;
    const char* error;
    const char* fieldNameToId;
    const char* createField;
    // Used directly as a printf format with a single %d, the object id.
    const char* idToSelectionName;
    const char* selectionNameToId;
    // From here to setEnum, and again for unset, the text is a format with two %d: the field id
    // first, then the object id. That is the reverse of the natives' own parameter order, and
    // guarded depends on it.
    const char* getBoolean;
    const char* setBoolean;
    const char* getInteger;
    const char* setInteger;
    const char* getEnum;
    const char* setEnum;
    const char* createObject;
    const char* unset;
};

const Diagnostics kSniffer = {
    "caught exception while connecting to qzwdb\n",
    "caught exception while resolving an QZwError\n",
    "caught exception while converting a field name to a field Id\n",
    "caught exception while creating a field\n",
    "caught exception while converting object Id %d into a selection name\n",
    "caught exception while converting a selection name to an object Id\n",
    "caught exception while getting boolean value for field Id %d on object Id %d\n",
    "caught exception while setting boolean value for field Id %d on object Id %d\n",
    "caught exception while getting integer value for field Id %d on object Id %d\n",
    "caught exception while setting integer value for field Id %d on object Id %d\n",
    "caught exception while getting enumerated value for field Id %d on object Id %d\n",
    "caught exception while setting enumerated value for field Id %d on object Id %d\n",
    "caught exception while creating object\n",
    "caught exception while un-setting value for field Id %d on object Id %d\n",
};

const Diagnostics kMonitor = {
    "Caught exception while connecting to the qzwdb daemon.\n",
    "Caught exception while resolving an QZwError.\n",
    "Caught exception while converting a field name to a field Id.\n",
    "Caught exception while creating a field in the object database.\n",
    "Caught exception while converting object Id %d into a selection name\n",
    "Caught exception while converting a selection name to an object Id\n",
    "Caught exception while getting boolean value for field Id %d on object Id %d\n",
    "Caught exception while setting boolean value for field Id %d on object Id %d\n",
    "Caught exception while getting integer value for field Id %d on object Id %d\n",
    "Caught exception while setting integer value for field Id %d on object Id %d\n",
    "Caught exception while getting enumerated value for field Id %d on object Id %d\n",
    "Caught exception while setting enumerated value for field Id %d on object Id %d\n",
    "Caught exception while creating an object in the object database.\n",
    "Caught exception while un-setting value for field Id %d on object Id %d\n",
};

// ---- the operations both families share ------------------------------------

jint initDb(const Diagnostics& d, void (*cache)()) {
    try {
        int status = QZwDbInit();
        // The ids are looked up only on status 0; any other status goes back to Java and leaves
        // the cached ids as they were.
        if (status == 0) cache();
        return status;
    } catch (...) {
        fprintf(stderr, "%s", d.init);
        // Stands for an exception during connect or during the id lookup; the other operations
        // report an exception as 23, 0 or null.
        return 21;
    }
}

// Returns the library's current error number, or 23 when asking for it throws.
jint lastError(const Diagnostics& d) {
    try {
        return QZwError();
    } catch (...) {
        fprintf(stderr, "%s", d.error);
        return 23;
    }
}

// The converted name is a local outside the try block, so it lasts through the lookup that uses
// its pointer. An exception gives 0 as the id.
jint fieldNameToId(const Diagnostics& d, JNIEnv* env, jstring fieldName) {
    JniUtf name(env, fieldName);
    try {
        return static_cast<jint>(QZwDbFieldNameToFieldId(name.get()));
    } catch (...) {
        fprintf(stderr, "%s", d.fieldNameToId);
        return 0;
    }
}

// The cast to unsigned keeps the bit pattern of the flags, so a Java int with its top bit set
// arrives as the same 32 bits.
jint createField(const Diagnostics& d, JNIEnv* env, jstring fieldName, jint type, jint flags) {
    JniUtf name(env, fieldName);
    try {
        return static_cast<jint>(QZwDbCreateField(name.get(), type, static_cast<unsigned>(flags)));
    } catch (...) {
        fprintf(stderr, "%s", d.createField);
        return 0;
    }
}

jstring idToSelectionName(const Diagnostics& d, JNIEnv* env, jint objectId) {
    try {
        // The text is the caller's: freed once Java has its own copy.
        char* name = QZwDbObjectIdToSelectionName(static_cast<QZwObjectId>(objectId));
        // A null answer from the library becomes a null string in Java, with no line printed; only
        // an exception prints one.
        if (name == nullptr) return nullptr;
        jstring s = mb2jstring(env, name);
        free(name);
        return s;
    } catch (...) {
        fprintf(stderr, d.idToSelectionName, objectId);
        return nullptr;
    }
}

// Same pattern as fieldNameToId: the name outlives the call, and 0 is returned after an exception.
jint selectionNameToId(const Diagnostics& d, JNIEnv* env, jstring selectionName) {
    JniUtf name(env, selectionName);
    try {
        return static_cast<jint>(QZwDbSelectionNameToObjectId(name.get()));
    } catch (...) {
        fprintf(stderr, "%s", d.selectionNameToId);
        return 0;
    }
}

// Runs f and turns an exception into a message and the fallback, whose type fixes R. With field 7,
// object 42 and kSniffer.getInteger, the line ends in "field Id 7 on object Id 42" and Java gets
// 0. Setters pass 23 as fallback and getters 0 or false, so after a getter only the printed line
// tells a failure from a stored zero.
template <class R, class F>
R guarded(const char* diagnostic, jint fieldId, jint objectId, R fallback, F f) {
    try {
        return f();
    } catch (...) {
        fprintf(stderr, diagnostic, fieldId, objectId);
        return fallback;
    }
}

// Takes the selection name of the new object and returns its id, or 0 after an exception.
jint createObject(const Diagnostics& d, JNIEnv* env, jstring selName) {
    JniUtf name(env, selName);
    try {
        return static_cast<jint>(QZwDbCreateObjectBySelectionName(name.get()));
    } catch (...) {
        fprintf(stderr, "%s", d.createObject);
        return 0;
    }
}

// The type tag has to agree with the union member that is filled; the empty braces clear the rest
// first.
QZwFieldValue booleanValue(int v) {
    QZwFieldValue f{};
    f.field_type = qzwBooleanField;
    f.un.bool_val = v;
    return f;
}

// The integer counterpart, used to match an interface's owner id.
QZwFieldValue integerValue(int v) {
    QZwFieldValue f{};
    f.field_type = qzwIntField;
    f.un.int_val = v;
    return f;
}

// Looks the method up on the object's actual class, so it ties the caller to a name and signature
// and not to a fixed Java type. The id stays usable after the class reference is dropped, because
// obj keeps its class loaded.
jmethodID method(JNIEnv* env, jobject obj, const char* name, const char* sig) {
    jclass cls = env->GetObjectClass(obj);
    jmethodID id = env->GetMethodID(cls, name, sig);
    env->DeleteLocalRef(cls);
    return id;
}

// Hands every listed object to nodeList: the sniffer with its status,
// address and host name, the service monitor as a bare id.
jint deliverList(JNIEnv* env, jobject nodeList, QZwObjectIdList* list, bool withValues) {
    // A null list is the failure case: 23 is passed on when the library reports it, and any other
    // error becomes -1. The error is read before any further library call could change it. A list
    // with count 0 is no failure: Java is told 0 and the result is 0.
    if (list == nullptr) return QZwError() == 23 ? 23 : -1;
    jmethodID setCount = method(env, nodeList, "setCountAndAllocateArray", "(I)V");
    // The signature has to match the arguments passed in the loop: three ints and two strings, or
    // two ints. CallVoidMethod takes them as varargs, so the C++ compiler does not notice a
    // mismatch.
    jmethodID setOne = withValues
                           ? method(env, nodeList, "setObjectIdValues", "(IIILjava/lang/String;Ljava/lang/String;)V")
                           : method(env, nodeList, "setObjectIdValue", "(II)V");
    // Sent before the first entry, since the entries below are stored by index.
    env->CallVoidMethod(nodeList, setCount, static_cast<jint>(list->count));
    for (int i = 0; i < list->count; ++i) {
        QZwObjectId o = list->object_ids[i];
        if (withValues) {
            // The values are read through the sniffer's cached ids, so withValues belongs to the
            // sniffer's natives; the service monitor's initialisation does not fill these ids.
            int status = QZwDbGetFieldEnumByValue(o, sniffer::s_ipStatus_fieldId);
            char* address = QZwDbGetFieldStringValue(o, sniffer::s_ipAddress_fieldId);
            char* host = QZwDbGetFieldStringValue(o, sniffer::s_ipHostname_fieldId);
            jstring a = mb2jstring(env, address);
            jstring h = mb2jstring(env, host);
            env->CallVoidMethod(nodeList, setOne, static_cast<jint>(i), static_cast<jint>(o), static_cast<jint>(status),
                                a, h);
            // Two references are made per object, so they are dropped in each round and not left
            // to pile up until the native returns.
            env->DeleteLocalRef(a);
            env->DeleteLocalRef(h);
            // Both texts belong to this function once read; free accepts a null one.
            free(address);
            free(host);
        } else {
            env->CallVoidMethod(nodeList, setOne, static_cast<jint>(i), static_cast<jint>(o));
        }
    }
    // The list is taken over from the caller and freed here after the last entry, so callers must
    // not use it again.
    QZwDbFreeObjectIdList(list);
    return 0;
}

// Builds a query with two bindings, isNode = 1 and isIP = 1. The bindings point at locals, which
// live until the query returns. The resulting list, or null on failure, goes straight to
// deliverList, which frees it.
QZwObjectIdList* ipNodes(QZwFieldId isNode, QZwFieldId isIP) {
    QZwFieldValue yes = booleanValue(1);
    QZwFieldValue yes2 = booleanValue(1);
    QZwFieldBinding b[2] = {{isNode, &yes}, {isIP, &yes2}};
    QZwFieldBindList binds = {2, b};
    return QZwDbListObjectsByFieldValues(&binds);
}

}  // namespace

// The natives of both families, spelled out once.
#define QZ_SERVMON_SHARED_NATIVES(PREFIX, D, CACHE, INIT, ERR, DONE, NAME_TO_ID, CREATE_FIELD, ID_TO_SEL, SEL_TO_ID,   \
                                  GET_BOOL, SET_BOOL, GET_INT, SET_INT, GET_ENUM, SET_ENUM, CREATE_OBJ, UNSET)         \
    extern "C" JNIEXPORT jint JNICALL PREFIX##INIT(JNIEnv*, jclass) { return initDb(D, CACHE); }                       \
    extern "C" JNIEXPORT jint JNICALL PREFIX##ERR(JNIEnv*, jclass) { return lastError(D); }                            \
    extern "C" JNIEXPORT void JNICALL PREFIX##DONE(JNIEnv*, jclass) { _QZwDbDone(); }                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##NAME_TO_ID(JNIEnv* env, jclass, jstring n) {                             \
        return fieldNameToId(D, env, n);                                                                               \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##CREATE_FIELD(JNIEnv* env, jclass, jstring n, jint t, jint f) {           \
        return createField(D, env, n, t, f);                                                                           \
    }                                                                                                                  \
    extern "C" JNIEXPORT jstring JNICALL PREFIX##ID_TO_SEL(JNIEnv* env, jclass, jint o) {                              \
        return idToSelectionName(D, env, o);                                                                           \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##SEL_TO_ID(JNIEnv* env, jclass, jstring n) {                              \
        return selectionNameToId(D, env, n);                                                                           \
    }                                                                                                                  \
    extern "C" JNIEXPORT jboolean JNICALL PREFIX##GET_BOOL(JNIEnv*, jclass, jint o, jint f) {                          \
        return guarded(D.getBoolean, f, o, static_cast<jboolean>(JNI_FALSE),                                           \
                       [&] { return static_cast<jboolean>(QZwDbGetFieldBooleanValue(o, f) ? JNI_TRUE : JNI_FALSE); }); \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##SET_BOOL(JNIEnv*, jclass, jint o, jint f, jboolean v) {                  \
        return guarded(D.setBoolean, f, o, jint{23},                                                                   \
                       [&] { return static_cast<jint>(QZwDbSetFieldBooleanValue(o, f, v)); });                         \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##GET_INT(JNIEnv*, jclass, jint o, jint f) {                               \
        return guarded(D.getInteger, f, o, jint{0},                                                                    \
                       [&] { return static_cast<jint>(QZwDbGetFieldIntegerValue(o, f)); });                            \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##SET_INT(JNIEnv*, jclass, jint o, jint f, jint v) {                       \
        return guarded(D.setInteger, f, o, jint{23},                                                                   \
                       [&] { return static_cast<jint>(QZwDbSetFieldIntegerValue(o, f, v)); });                         \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##GET_ENUM(JNIEnv*, jclass, jint o, jint f) {                              \
        return guarded(D.getEnum, f, o, jint{0}, [&] { return static_cast<jint>(QZwDbGetFieldEnumByValue(o, f)); });   \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##SET_ENUM(JNIEnv*, jclass, jint o, jint f, jint v) {                      \
        return guarded(D.setEnum, f, o, jint{23},                                                                      \
                       [&] { return static_cast<jint>(QZwDbSetFieldEnumByValue(o, f, v)); });                          \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##CREATE_OBJ(JNIEnv* env, jclass, jstring n) {                             \
        return createObject(D, env, n);                                                                                \
    }                                                                                                                  \
    extern "C" JNIEXPORT jint JNICALL PREFIX##UNSET(JNIEnv*, jclass, jint o, jint f) {                                 \
        return guarded(D.unset, f, o, jint{23}, [&] { return static_cast<jint>(QZwDbUnsetFieldValue(o, f)); });        \
    }

// Each name is glued to the prefix to form the symbol the VM looks up, for example
// Java_com_quarel_zorvane_zrsniffer_QZwDb_jniQZwError. The names go by position: swapping GET_INT
// and GET_ENUM would still compile, because their signatures agree, but Java would then reach the
// wrong operation. Renaming a Java method, class or package means changing its name here as well.
QZ_SERVMON_SHARED_NATIVES(Java_com_quarel_zorvane_zrsniffer_QZwDb_, kSniffer, sniffer::cacheFieldIds, jniQZwDbInit,
                          jniQZwError, jniQZwDone, jniQZwDbFieldNameToFieldId, jniQZwDbCreateField,
                          jniQZwDbObjectIdToSelectionName, jniQZwDbSelectionNameToObjectId,
                          jniQZwDbGetFieldBooleanValue, jniQZwDbSetFieldBooleanValue, jniQZwDbGetFieldIntegerValue,
                          jniQZwDbSetFieldIntegerValue, jniQZwDbGetFieldEnumByValue, jniQZwDbSetFieldEnumByValue,
                          jniQZwDbCreateObjectBySelectionName, jniQZwDbUnsetFieldValue)

QZ_SERVMON_SHARED_NATIVES(Java_com_quarel_zorvane_servmon_Qzwdb_, kMonitor, monitor::cacheFieldIds, jniQzwdbInit,
                          jniQzwError, jniQzwDone, jniQzwdbFieldNameToFieldId, jniQzwdbCreateField,
                          jniQzwdbObjectIdToSelectionName, jniQzwdbSelectionNameToObjectId,
                          jniQzwdbGetFieldBooleanValue, jniQzwdbSetFieldBooleanValue, jniQzwdbGetFieldIntegerValue,
                          jniQzwdbSetFieldIntegerValue, jniQzwdbGetFieldEnumByValue, jniQzwdbSetFieldEnumByValue,
                          jniQzwdbCreateObjectBySelectionName, jniQzwdbUnsetFieldValue)

// ---- the sniffer's own natives ---------------------------------------------

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_zrsniffer_QZwDb_jniQZwDbListObjectsByFieldValue(
    JNIEnv* env, jclass, jobject nodeList, jstring nodeName) {
    // Looks objects up by their selection name and hands the matches to nodeList with status,
    // address and host name. It needs the sniffer's initialisation first, which supplies the id of
    // the selection name field.
    try {
        JniUtf name(env, nodeName);
        QZwFieldValue v{};
        v.field_type = qzwStringField;
        // The field's type is a plain char pointer, hence the cast; the value only borrows the
        // text that name holds.
        v.un.string_val = const_cast<char*>(name.get());
        QZwFieldBinding b = {sniffer::s_selName_fieldId, &v};
        QZwObjectIdList* list = QZwDbListObjectsByFieldValue(&b);
        // Has to follow the query, because v still points at this text while the query runs.
        name.release();
        return deliverList(env, nodeList, list, true);
    } catch (...) {
        fprintf(stderr, "caught exception while retrieving node object into node work list\n");
        return 23;
    }
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_zrsniffer_QZwDb_jniQZwDbListObjectsByFieldValues(
    JNIEnv* env, jclass, jobject nodeList) {
    try {
        // The list is created and consumed in one expression; a failed query arrives in
        // deliverList as null and comes back as 23 or -1.
        return deliverList(env, nodeList, ipNodes(sniffer::s_isNode_fieldId, sniffer::s_isIP_fieldId), true);
    } catch (...) {
        fprintf(stderr, "caught exception while retrieving node objects into node work list\n");
        return 23;
    }
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_zrsniffer_QZwDb_jniScheduleNewInstance(
    JNIEnv* env, jclass, jint minutesToDoThisAgain, jstring commandToSchedule) {
    try {
        JniUtf command(env, commandToSchedule);
        // All checks on the minutes and the command are made inside; Java gets 1 when `at` took
        // the job and 0 otherwise, the same 0 as after an exception. The call returns only when
        // `at` has exited.
        return servmon::scheduleWithAt(minutesToDoThisAgain, command.get());
    } catch (...) {
        fprintf(stderr, "caught exception while scheduling new instance of the command\n");
        return 0;
    }
}

// ---- the service monitor's own natives -------------------------------------

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_servmon_Qzwdb_jniQzwdbDeleteObject(JNIEnv*, jclass,
                                                                                           jint objectId) {
    // The library's own result is passed on; 23 stands in for it when the call throws.
    try {
        return static_cast<jint>(QZwDbDeleteObject(static_cast<QZwObjectId>(objectId)));
    } catch (...) {
        fprintf(stderr, "Caught exception while deleting object Id %d from the object database.\n", objectId);
        return 23;
    }
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_servmon_Qzwdb_jniQzwdbGetNodeObjectValues(
    JNIEnv* env, jclass, jobject nodeObject, jint nodeOid, jboolean retrieveSecondaryIpAddrs) {
    try {
        // All four methods are looked up up front, so the Java object needs every one of them,
        // even when no secondary addresses are asked for.
        jmethodID setStatus = method(env, nodeObject, "setQzwStatus", "(I)V");
        jmethodID setPrimary = method(env, nodeObject, "setPrimaryIpAddr", "(Ljava/lang/String;)V");
        jmethodID addSecondary = method(env, nodeObject, "addSecondaryIpAddr", "(Ljava/lang/String;)V");
        jmethodID setHost = method(env, nodeObject, "setHostName", "(Ljava/lang/String;)V");
        QZwObjectId node = static_cast<QZwObjectId>(nodeOid);

        env->CallVoidMethod(nodeObject, setStatus,
                            static_cast<jint>(QZwDbGetFieldEnumByValue(node, monitor::s_ipStatus_fieldId)));
        // Takes over the text and frees it after the call. A null text makes no call at all, so
        // the Java object keeps whatever value it had for that property.
        auto callWithText = [&](jmethodID m, char* text) {
            if (text == nullptr) return;
            jstring s = mb2jstring(env, text);
            env->CallVoidMethod(nodeObject, m, s);
            env->DeleteLocalRef(s);
            free(text);
        };
        callWithText(setPrimary, QZwDbGetFieldStringValue(node, monitor::s_snmpAddress_fieldId));
        callWithText(setHost, QZwDbGetFieldStringValue(node, monitor::s_ipHostname_fieldId));
        // Only here does the native query other objects; otherwise it reads just the node's own
        // fields.
        if (retrieveSecondaryIpAddrs == 1) {
            QZwFieldValue yes = booleanValue(1);
            // Matches interfaces whose "TopM Node ID" equals this node. For node 42 with
            // interfaces 43, 44 and 45, addSecondaryIpAddr is called once for each that has an "IP
            // Address". Nothing compares these with the primary address, so the same address can
            // be delivered both ways.
            QZwFieldValue owner = integerValue(nodeOid);
            QZwFieldBinding b[2] = {{monitor::s_isInterface_fieldId, &yes}, {monitor::s_topmNodeId_fieldId, &owner}};
            QZwFieldBindList binds = {2, b};
            // A null list is skipped, and the native still returns 0 with the status, primary
            // address and host name delivered.
            if (QZwObjectIdList* interfaces = QZwDbListObjectsByFieldValues(&binds)) {
                for (int i = 0; i < interfaces->count; ++i)
                    callWithText(addSecondary,
                                 QZwDbGetFieldStringValue(interfaces->object_ids[i], monitor::s_ipAddress_fieldId));
                // Only ids are kept in the list; the address texts were already freed one by one
                // in callWithText.
                QZwDbFreeObjectIdList(interfaces);
            }
        }
        return 0;
    } catch (...) {
        fprintf(stderr, "Caught exception while retrieving node object data for node ID %d\n", nodeOid);
        return 23;
    }
}

extern "C" JNIEXPORT jint JNICALL Java_com_quarel_zorvane_servmon_Qzwdb_jniQzwdbListIpNodes(JNIEnv* env, jclass,
                                                                                          jobject nodeList) {
    try {
        // With false only index and id are delivered: for ids 7 and 9 Java sees
        // setCountAndAllocateArray(2), then setObjectIdValue(0, 7) and setObjectIdValue(1, 9). The
        // monitor's own ids go into the query, so its initialisation must come first.
        return deliverList(env, nodeList, ipNodes(monitor::s_isNode_fieldId, monitor::s_isIP_fieldId), false);
    } catch (...) {
        // Unlike the other natives that catch an exception, this one prints nothing; the status is
        // the only sign.
        return 23;
    }
}
