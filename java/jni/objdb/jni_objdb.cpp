// The natives of QZwdbInterface: the Java consoles' reads of the object
// database, with field definitions reported to Java once through the
// field-info cache.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "field_info_cache.h"
#include "jni_text.h"
#include "mb2jstring.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "value_text.h"

// The members the natives call; never instantiated.
class QZwdbInterface {
public:
    static int Open(JNIEnv* env, jobject obj_this);
    static void Close();
    static bool InitializeField(QZwFieldId* id, const char* name);
    static jintArray GetNodeInterfaceObjectIds(JNIEnv* env, jobject obj_this, QZwObjectId node);
    static jintArray GetNetworkInterfaceObjectIds(JNIEnv* env, jobject obj_this, QZwObjectId network);
    static jintArray GetObjectsByCapability(JNIEnv* env, jobject obj_this, QZwFieldId field);
    static QZwObjectIdList* GetJavaObjectIdList(JNIEnv* env, jintArray ids);
    static jintArray GetIntFieldValuesByObjects(JNIEnv* env, jintArray ids, QZwFieldId field);
    static jbooleanArray GetBooleanFieldValuesByObjects(JNIEnv* env, jintArray ids, QZwFieldId field,
                                                        jboolean defaultValue);
    static jint IPAddressToObjectId(const char* address);
    static jint MACAddressToObjectId(const char* address);
    static jobject GetObjectFieldValues(JNIEnv* env, jobject obj_this, QZwObjectId object);
    static jstring GetIPAddressFieldValue(JNIEnv* env, QZwObjectId object);
    static void AddFieldInfo(JNIEnv* env, jobject obj_this, const QZwFieldInfo* info);
    static jint GetNodeServiceInfo(JNIEnv* env, jobject obj_this, QZwObjectId node);
    static jstring ResolveTarget(JNIEnv* env, const char* hostName, const char* ipAddress);
    static void PrintError(JNIEnv* env, jobject obj_this, const char* text);
    static void PrintError(JNIEnv* env, jobject obj_this, const char* context, const char* text);

    // This gates the database reads: it becomes true as the last step of Open and false in Close.
    // While it is false the natives give back an empty array, null, -1 or 0 instead of querying.
    static bool m_open;
    // A global reference to the class of the Java object that called open. It outlives the native
    // call and keeps that class loaded, which the method IDs below depend on.
    static jclass m_class;
    // Each of these stays null when the Java class has no such method, so every use tests for null
    // before calling.
    static jmethodID m_addIntFieldInfo, m_addBooleanFieldInfo, m_addStringFieldInfo, m_addEnumFieldInfo,
        m_addNodeService, m_printError;
    // Open looks these up by name each time it succeeds, so they are meaningful only after an
    // Open. A name the database does not know leaves its ID at 0.
    static QZwFieldId m_IPAddressFieldId, m_IPStatusFieldId, m_IPSubnetMaskFieldId, m_isInterfaceFieldId,
        m_isNodeFieldId, m_isSNMPProxiedFieldId, m_isSNMPSupportedFieldId, m_SNMPAgentFieldId, m_SNMPifDescrFieldId,
        m_SNMPifPhysAddrFieldId, m_SNMPifTypeFieldId, m_SNMPsysContactFieldId, m_SNMPsysDescrFieldId,
        m_SNMPsysLocationFieldId, m_SNMPsysObjectIDFieldId, m_TopMNodeIDFieldId, m_TopMNetworkIDFieldId,
        m_SelectionNameFieldId, m_ServiceStatusFieldId, m_DownTimeFieldId, m_vendorFieldId;
};

bool QZwdbInterface::m_open = false;
jclass QZwdbInterface::m_class = nullptr;
jmethodID QZwdbInterface::m_addIntFieldInfo = nullptr;
jmethodID QZwdbInterface::m_addBooleanFieldInfo = nullptr;
jmethodID QZwdbInterface::m_addStringFieldInfo = nullptr;
jmethodID QZwdbInterface::m_addEnumFieldInfo = nullptr;
jmethodID QZwdbInterface::m_addNodeService = nullptr;
jmethodID QZwdbInterface::m_printError = nullptr;
QZwFieldId QZwdbInterface::m_IPAddressFieldId = 0, QZwdbInterface::m_IPStatusFieldId = 0,
           QZwdbInterface::m_IPSubnetMaskFieldId = 0, QZwdbInterface::m_isInterfaceFieldId = 0,
           QZwdbInterface::m_isNodeFieldId = 0, QZwdbInterface::m_isSNMPProxiedFieldId = 0,
           QZwdbInterface::m_isSNMPSupportedFieldId = 0, QZwdbInterface::m_SNMPAgentFieldId = 0,
           QZwdbInterface::m_SNMPifDescrFieldId = 0, QZwdbInterface::m_SNMPifPhysAddrFieldId = 0,
           QZwdbInterface::m_SNMPifTypeFieldId = 0, QZwdbInterface::m_SNMPsysContactFieldId = 0,
           QZwdbInterface::m_SNMPsysDescrFieldId = 0, QZwdbInterface::m_SNMPsysLocationFieldId = 0,
           QZwdbInterface::m_SNMPsysObjectIDFieldId = 0, QZwdbInterface::m_TopMNodeIDFieldId = 0,
           QZwdbInterface::m_TopMNetworkIDFieldId = 0, QZwdbInterface::m_SelectionNameFieldId = 0,
           QZwdbInterface::m_ServiceStatusFieldId = 0, QZwdbInterface::m_DownTimeFieldId = 0,
           QZwdbInterface::m_vendorFieldId = 0;

namespace {

// The braces zero the whole value first, so the parts of the union that are not set below hold no
// stray bytes.
QZwFieldValue booleanTrue() {
    QZwFieldValue v{};
    v.field_type = qzwBooleanField;
    v.un.bool_val = 1;
    return v;
}

QZwFieldValue integer(int i) {
    QZwFieldValue v{};
    v.field_type = qzwIntField;
    v.un.int_val = i;
    return v;
}

// The value borrows the caller's pointer and copies nothing, so the string must live until the
// query that uses it has returned. The cast only satisfies the non-const union member.
QZwFieldValue text(const char* s) {
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(s);
    return v;
}

// The bindings point at the by-value parameters v1 and v2, which live until this function returns,
// so callers can pass temporaries such as booleanTrue(). Only the returned list outlives the call,
// and the caller has to release it; intArrayOf and firstOf do that for most callers.
QZwObjectIdList* listByTwo(QZwFieldId f1, QZwFieldValue v1, QZwFieldId f2, QZwFieldValue v2) {
    QZwFieldBinding b[2] = {{f1, &v1}, {f2, &v2}};
    QZwFieldBindList binds = {2, b};
    return QZwDbListObjectsByFieldValues(&binds);
}

// Takes over the list and frees it on every path, also when the Java array cannot be created. A
// null list, from a query that failed, becomes an empty Java array, so Java cannot tell it from a
// query without matches.
jintArray intArrayOf(JNIEnv* env, QZwObjectIdList* list) {
    jsize n = list ? list->count : 0;
    jintArray out = env->NewIntArray(n);
    if (out != nullptr && n > 0) {
        // The IDs are converted one by one into jint elements, because SetIntArrayRegion needs a
        // jint buffer and the database has its own ID type.
        std::vector<jint> ids(list->object_ids, list->object_ids + n);
        env->SetIntArrayRegion(out, 0, n, ids.data());
    }
    QZwDbFreeObjectIdList(list);
    return out;
}

// Takes over the list and frees it. With no match the result is -1; with several, the first ID
// wins and a line goes to standard error. For example, a list of 12 and 40 prints the line and
// returns 12. duplicateLine is used as a printf format, so it must contain exactly one %s, which
// receives the address.
jint firstOf(QZwObjectIdList* list, const char* duplicateLine, const char* address) {
    jint id = -1;
    if (list != nullptr && list->count > 0) {
        if (list->count > 1) fprintf(stderr, duplicateLine, address);
        id = static_cast<jint>(list->object_ids[0]);
    }
    QZwDbFreeObjectIdList(list);
    return id;
}

// The bytes of a Java string in the VM's default character set (its
// "getBytes"); null for a null string.
jbyteArray jstring2mb(JNIEnv* env, jstring s) {
    // The class and the method ID are looked up on the first non-null string and kept for later
    // calls. A local reference would end with the native call that made it, so the class is held
    // through a global one, and that in turn keeps the method ID valid.
    static jclass stringClass = nullptr;
    static jmethodID getBytes = nullptr;
    if (s == nullptr) return nullptr;
    if (stringClass == nullptr) {
        jclass local = env->FindClass("java/lang/String");
        stringClass = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        getBytes = env->GetMethodID(stringClass, "getBytes", "()[B");
    }
    return static_cast<jbyteArray>(env->CallObjectMethod(s, getBytes));
}

// The bytes as a NUL-terminated text; false for a null string. A NUL inside
// the Java string ends the text, as it would for any C caller.
bool bytesOf(JNIEnv* env, jstring s, std::string& out) {
    jbyteArray bytes = jstring2mb(env, s);
    if (bytes == nullptr) return false;
    jsize n = env->GetArrayLength(bytes);
    // The string is given its full size first, because GetByteArrayRegion writes straight into its
    // buffer.
    out.assign(static_cast<size_t>(n), '\0');
    if (n > 0) env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(&out[0]));
    env->DeleteLocalRef(bytes);
    // Cuts the text at the first NUL, so that size() agrees with what c_str() readers see: the
    // four bytes 'a', 'b', 0, 'c' leave a string of size 2.
    out.resize(strlen(out.c_str()));
    return true;
}

// Shared by the natives that turn a name into an object ID. The database's "not found" is 0 while
// Java expects -1, so 0 is translated here; a null name also gives -1, without a lookup.
jint byNameLookup(JNIEnv* env, jstring name, QZwObjectId (*lookup)(const char*), const char* what) {
    std::string bytes;
    if (!bytesOf(env, name, bytes)) return -1;
    // A C++ exception must not travel out of a native method into the VM, so whatever the lookup
    // throws ends here as a line on standard error and -1. The what text only names the native in
    // that line.
    try {
        QZwObjectId id = lookup(bytes.c_str());
        return id == 0 ? -1 : static_cast<jint>(id);
    } catch (...) {
        fprintf(stderr, "%s: caught an exception\n", what);
        return -1;
    }
}

}  // namespace

// ---- members ---------------------------------------------------------------------

bool QZwdbInterface::InitializeField(QZwFieldId* id, const char* name) {
    *id = QZwDbFieldNameToFieldId(name);
    // The ID has already been stored as 0 at this point. Open does not look at the result, so a
    // database that lacks one of the fields still opens, with only this line to show for it.
    if (*id == 0) fprintf(stderr, "Could not obtain field id for field: %s\n", name);
    return *id != 0;
}

// Connects to the database, then prepares what the other members need: the class, its callback
// methods and the field IDs. A nonzero status from QZwDbInit goes back to Java unchanged, before
// any of the static members is touched. The field-info cache is not opened here;
// openFieldInfoCache does that afterwards, and GetObjectFieldValues gives null until then.
int QZwdbInterface::Open(JNIEnv* env, jobject obj_this) {
    int status = QZwDbInit();
    if (status != 0) return status;
    // Close leaves the class reference in place, so a later Open releases it here before storing a
    // new one; otherwise each reopening would leak a global reference.
    if (m_class != nullptr) env->DeleteGlobalRef(m_class);
    jclass local = env->GetObjectClass(obj_this);
    m_class = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    // A missing method yields null instead of failing the open. The exception that GetMethodID
    // raises has to be cleared at once, since few JNI functions may be called while one is pending
    // and further lookups follow.
    auto lookup = [&](const char* name, const char* sig) {
        jmethodID m = env->GetMethodID(m_class, name, sig);
        // A class without the method is the Java side's fault; no exception stays pending.
        if (env->ExceptionCheck()) env->ExceptionClear();
        return m;
    };
    m_addIntFieldInfo = lookup("addIntFieldInfo", "(Ljava/lang/String;II)V");
    m_addBooleanFieldInfo = lookup("addBooleanFieldInfo", "(Ljava/lang/String;II)V");
    m_addStringFieldInfo = lookup("addStringFieldInfo", "(Ljava/lang/String;II)V");
    m_addEnumFieldInfo = lookup("addEnumFieldInfo", "(Ljava/lang/String;II[Ljava/lang/String;)V");
    m_addNodeService = lookup("addNodeService", "(Ljava/lang/String;II)V");
    m_printError = lookup("printError", "(Ljava/lang/String;)V");
    // Pairs each static ID with the name the field has in the database. A new field needs its
    // declaration, its definition and a row here, otherwise its ID stays 0.
    struct {
        QZwFieldId* id;
        const char* name;
    } fields[] = {
        {&m_IPAddressFieldId, "IP Address"},
        {&m_IPStatusFieldId, "IP Status"},
        {&m_IPSubnetMaskFieldId, "IP Subnet Mask"},
        {&m_isInterfaceFieldId, "isInterface"},
        {&m_isNodeFieldId, "isNode"},
        {&m_isSNMPProxiedFieldId, "isSNMPProxied"},
        {&m_isSNMPSupportedFieldId, "isSNMPSupported"},
        {&m_SNMPAgentFieldId, "SNMPAgent"},
        {&m_SNMPifDescrFieldId, "SNMP ifDescr"},
        {&m_SNMPifPhysAddrFieldId, "SNMP ifPhysAddr"},
        {&m_SNMPifTypeFieldId, "SNMP ifType"},
        {&m_SNMPsysContactFieldId, "SNMP sysContact"},
        {&m_SNMPsysDescrFieldId, "SNMP sysDescr"},
        {&m_SNMPsysLocationFieldId, "SNMP sysLocation"},
        {&m_SNMPsysObjectIDFieldId, "SNMP sysObjectID"},
        {&m_TopMNodeIDFieldId, "TopM Node ID"},
        {&m_TopMNetworkIDFieldId, "TopM Network ID"},
        {&m_SelectionNameFieldId, "Selection Name"},
        {&m_ServiceStatusFieldId, "Service Status"},
        {&m_DownTimeFieldId, "Down Time"},
        {&m_vendorFieldId, "vendor"},
    };
    for (auto& f : fields) InitializeField(f.id, f.name);
    m_open = true;
    return 0;
}

// Ends the database session and drops both caches. The class reference, method IDs and field IDs
// keep their old values, but the natives test m_open before querying with them, and the next Open
// replaces them.
void QZwdbInterface::Close() {
    _QZwDbDone();
    CloseFieldInfoCache();
    m_open = false;
}

// An object counts as an interface of the node when its isInterface field is true and its "TopM
// Node ID" field holds the node's object ID. When the database is not open the result is an empty
// array, not null.
jintArray QZwdbInterface::GetNodeInterfaceObjectIds(JNIEnv* env, jobject, QZwObjectId node) {
    if (!m_open) return env->NewIntArray(0);
    return intArrayOf(env, listByTwo(m_isInterfaceFieldId, booleanTrue(), m_TopMNodeIDFieldId,
                                     integer(static_cast<int>(node))));
}

// Works like GetNodeInterfaceObjectIds, but matches the network's ID against the "TopM Network ID"
// field.
jintArray QZwdbInterface::GetNetworkInterfaceObjectIds(JNIEnv* env, jobject, QZwObjectId network) {
    if (!m_open) return env->NewIntArray(0);
    return intArrayOf(env, listByTwo(m_isInterfaceFieldId, booleanTrue(), m_TopMNetworkIDFieldId,
                                     integer(static_cast<int>(network))));
}

// A capability is any boolean field here: the query asks for the objects on which the given field
// is true. Passing the ID of a field of another type would bind a boolean value to it.
jintArray QZwdbInterface::GetObjectsByCapability(JNIEnv* env, jobject, QZwFieldId field) {
    if (!m_open) return env->NewIntArray(0);
    QZwFieldValue yes = booleanTrue();
    QZwFieldBinding b = {field, &yes};
    return intArrayOf(env, QZwDbListObjectsByFieldValue(&b));
}

// Copies a Java int array into a list on the C heap, which the caller hands to
// QZwDbFreeObjectIdList. A null Java array gives an empty list; a null result means that memory
// ran out.
QZwObjectIdList* QZwdbInterface::GetJavaObjectIdList(JNIEnv* env, jintArray ids) {
    auto* list = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    if (list == nullptr) return nullptr;
    jsize n = ids ? env->GetArrayLength(ids) : 0;
    // At least one element is allocated even for an empty array, because calloc may return null
    // for a size of zero, and that would be mistaken for a lack of memory below.
    list->object_ids = static_cast<QZwObjectId*>(calloc(n > 0 ? n : 1, sizeof(QZwObjectId)));
    if (list->object_ids == nullptr) {
        free(list);
        return nullptr;
    }
    list->count = n;
    if (n > 0) {
        std::vector<jint> v(static_cast<size_t>(n));
        env->GetIntArrayRegion(ids, 0, n, v.data());
        for (jsize i = 0; i < n; ++i) list->object_ids[i] = static_cast<QZwObjectId>(v[i]);
    }
    return list;
}

// The result follows the list that the database returns, one element per entry. When the database
// is closed or the query fails, the array is empty whatever the number of IDs passed in, so a
// caller has to check the length before pairing values with its own IDs.
jintArray QZwdbInterface::GetIntFieldValuesByObjects(JNIEnv* env, jintArray ids, QZwFieldId field) {
    QZwObjectIdList* list = m_open ? GetJavaObjectIdList(env, ids) : nullptr;
    QZwObjectFieldList* values = list ? QZwDbGetFieldValuesByObjects(list, field) : nullptr;
    QZwDbFreeObjectIdList(list);
    jsize n = values ? values->count : 0;
    std::vector<jint> out(static_cast<size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        const QZwFieldValue* v = values->objects[i].field_value;
        // An object without a value for the field gives -1, which Java cannot tell from a stored
        // -1. The field should be an integer or another type kept in int_val, since its type is
        // not checked.
        out[i] = v ? v->un.int_val : -1;
    }
    QZwDbFreeObjectFieldList(values);
    jintArray result = env->NewIntArray(n);
    if (result != nullptr && n > 0) env->SetIntArrayRegion(result, 0, n, out.data());
    return result;
}

// The counterpart of GetIntFieldValuesByObjects for boolean fields. Here the caller chooses what
// an object without a value reads as. The default fills single gaps only: a closed database or a
// failed query still gives an empty array.
jbooleanArray QZwdbInterface::GetBooleanFieldValuesByObjects(JNIEnv* env, jintArray ids, QZwFieldId field,
                                                             jboolean defaultValue) {
    QZwObjectIdList* list = m_open ? GetJavaObjectIdList(env, ids) : nullptr;
    QZwObjectFieldList* values = list ? QZwDbGetFieldValuesByObjects(list, field) : nullptr;
    QZwDbFreeObjectIdList(list);
    jsize n = values ? values->count : 0;
    std::vector<jboolean> out(static_cast<size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        const QZwFieldValue* v = values->objects[i].field_value;
        // A jboolean is one unsigned byte, so only the low byte of the stored value is passed on;
        // a stored 1 arrives as JNI_TRUE.
        out[i] = v ? static_cast<jboolean>(v->un.bool_val & 0xff) : defaultValue;
    }
    QZwDbFreeObjectFieldList(values);
    jbooleanArray result = env->NewBooleanArray(n);
    if (result != nullptr && n > 0) env->SetBooleanArrayRegion(result, 0, n, out.data());
    return result;
}

// Only interface objects are searched, so the result is the ID of the interface that has the
// address, not of its node. The address is compared as text and must be written the way the
// database stores it. A null address gives -1.
jint QZwdbInterface::IPAddressToObjectId(const char* address) {
    if (!m_open || address == nullptr) return -1;
    return firstOf(listByTwo(m_isInterfaceFieldId, booleanTrue(), m_IPAddressFieldId, text(address)),
                   "ipAddressToObjectId() detected that >1 interface contains IP Address %s\n", address);
}

// The same search as IPAddressToObjectId, on the "SNMP ifPhysAddr" field.
jint QZwdbInterface::MACAddressToObjectId(const char* address) {
    if (!m_open || address == nullptr) return -1;
    return firstOf(listByTwo(m_isInterfaceFieldId, booleanTrue(), m_SNMPifPhysAddrFieldId, text(address)),
                   "macAddressToObjectId() detected that >1 interface contains MAC address %s\n", address);
}

// Tells Java about one field definition through the callback that fits its type. Null definitions,
// types other than the four below and callbacks the Java class lacks are passed over silently. The
// record stays the caller's.
void QZwdbInterface::AddFieldInfo(JNIEnv* env, jobject obj_this, const QZwFieldInfo* info) {
    if (info == nullptr) return;
    jmethodID m = nullptr;
    switch (info->field_type) {
    case qzwIntField: m = m_addIntFieldInfo; break;
    case qzwBooleanField: m = m_addBooleanFieldInfo; break;
    case qzwStringField: m = m_addStringFieldInfo; break;
    case qzwEnumField: m = m_addEnumFieldInfo; break;
    default: return;
    }
    if (m == nullptr) return;
    jstring name = env->NewStringUTF(info->field_name ? info->field_name : "");
    jint id = static_cast<jint>(info->field_id);
    jint flags = static_cast<jint>(info->field_flags);
    // The int, boolean and string callbacks share one signature, so a single call serves all
    // three. The enumeration callback takes an extra String array and needs its own call.
    if (info->field_type != qzwEnumField) {
        env->CallVoidMethod(obj_this, m, name, id, flags);
    } else {
        // An enumeration whose constants cannot be read is reported with none.
        QZwEnumConstants* constants = GetEnumConstants(info->field_id);
        // The constants belong to the enumeration cache and must not be freed here. Names are
        // added in index order, so a name's position in the Java array is the enumeration value it
        // stands for.
        jsize n = constants ? constants->count : 0;
        jclass stringClass = env->FindClass("java/lang/String");
        jobjectArray names = env->NewObjectArray(n, stringClass, nullptr);
        for (jsize i = 0; names != nullptr && i < n; ++i) {
            jstring s = env->NewStringUTF(constants->names[i] ? constants->names[i] : "");
            env->SetObjectArrayElement(names, i, s);
            // Releasing each string inside the loop keeps the number of local references constant
            // however many constants there are; the array itself keeps the string alive.
            env->DeleteLocalRef(s);
        }
        env->CallVoidMethod(obj_this, m, name, id, flags, names);
        env->DeleteLocalRef(names);
        env->DeleteLocalRef(stringClass);
    }
    env->DeleteLocalRef(name);
}

// Builds a java.util.Properties with one entry per field of the object, from field name to text.
// The result is null when the database or the field-info cache is not open, or when the values
// cannot be read. Fields without a definition or without a text are left out, so the result can
// hold fewer entries than the object has fields.
jobject QZwdbInterface::GetObjectFieldValues(JNIEnv* env, jobject obj_this, QZwObjectId object) {
    if (!m_open || !FieldInfoCacheIsOpen()) return nullptr;
    QZwFieldBindList* binds = QZwDbGetFieldValues(object);
    if (binds == nullptr) return nullptr;
    jclass propertiesClass = env->FindClass("java/util/Properties");
    jmethodID construct = env->GetMethodID(propertiesClass, "<init>", "()V");
    jclass hashtableClass = env->FindClass("java/util/Hashtable");
    // Properties extends Hashtable, so a method ID taken from Hashtable works on the Properties
    // object.
    jmethodID put = env->GetMethodID(hashtableClass, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
    jobject properties = env->NewObject(propertiesClass, construct);
    for (int i = 0; properties != nullptr && i < binds->count; ++i) {
        const QZwFieldBinding& b = binds->fields[i];
        bool alreadyCached = true;
        // The definition belongs to the cache, so it is used here and never freed.
        QZwFieldInfo* info = GetFieldInfo(b.field_id, &alreadyCached);
        // A field whose definition cannot be read has no name to put.
        if (info == nullptr) continue;
        // A field created after the cache was opened gets loaded by the lookup above. Java was not
        // told about it by openFieldInfoCache, so it is told now, before it receives a property
        // under that name. Later lookups find the field cached and do not report it again.
        if (!alreadyCached) AddFieldInfo(env, obj_this, info);
        std::string value;
        objdb::TextKind kind = objdb::propertyText(b.field_id, b.field_val, value);
        if (kind == objdb::TextKind::None) continue;
        // propertyText says which encoding it produced. Text marked Utf8 can go straight to
        // NewStringUTF, and other text has to pass through mb2jstring.
        jstring v = kind == objdb::TextKind::Utf8 ? env->NewStringUTF(value.c_str()) : mb2jstring(env, value.c_str());
        jstring k = env->NewStringUTF(info->field_name ? info->field_name : "");
        jobject previous = env->CallObjectMethod(properties, put, k, v);
        // Hashtable.put returns the value it replaced. That is one more local reference, and in a
        // long loop it has to be released like the key and the value.
        if (previous != nullptr) env->DeleteLocalRef(previous);
        env->DeleteLocalRef(k);
        env->DeleteLocalRef(v);
    }
    QZwDbFreeFieldBindList(binds);
    env->DeleteLocalRef(propertiesClass);
    env->DeleteLocalRef(hashtableClass);
    return properties;
}

jstring QZwdbInterface::GetIPAddressFieldValue(JNIEnv* env, QZwObjectId object) {
    if (!m_open) return nullptr;
    char* address = QZwDbGetFieldStringValue(object, m_IPAddressFieldId);
    if (address == nullptr) return nullptr;
    jstring s = env->NewStringUTF(address);
    // The text is a heap copy owned by this function. It may be freed because NewStringUTF has
    // already made its own copy.
    free(address);
    return s;
}

// Reports the services of a node through addNodeService. It lists the objects whose "TopM Node ID"
// is the node, keeps those that have a "Service Status", then fetches their names and down times
// in two bulk queries. The result is the number of services handled; 0 can mean none, a failed
// query or a closed database.
jint QZwdbInterface::GetNodeServiceInfo(JNIEnv* env, jobject obj_this, QZwObjectId node) {
    if (!m_open) return 0;
    QZwFieldValue owner = integer(static_cast<int>(node));
    QZwFieldBinding b = {m_TopMNodeIDFieldId, &owner};
    QZwFieldBindList binds = {1, &b};
    QZwObjectIdList* members = QZwDbListObjectsByFieldValues(&binds);
    if (members == nullptr) return 0;
    QZwObjectFieldList* statuses = QZwDbGetFieldValuesByObjects(members, m_ServiceStatusFieldId);
    QZwDbFreeObjectIdList(members);
    if (statuses == nullptr) return 0;

    std::vector<QZwObjectId> services;
    std::vector<int> status;
    for (int i = 0; i < statuses->count; ++i) {
        // Having a status is what marks an object as a service; interfaces and other members of
        // the node drop out here. The two vectors grow together, so status[i] belongs to
        // services[i]. If objects 5, 6 and 7 are members and 6 has no status, services becomes 5,
        // 7 and status holds two values.
        if (statuses->objects[i].field_value == nullptr) continue;
        services.push_back(statuses->objects[i].object_id);
        status.push_back(statuses->objects[i].field_value->un.int_val);
    }
    QZwDbFreeObjectFieldList(statuses);
    int numServices = static_cast<int>(services.size());
    if (numServices == 0) return 0;

    // This list only borrows the vector's storage, so it must not be passed to
    // QZwDbFreeObjectIdList, and services must not change while the list is in use.
    QZwObjectIdList serviceList = {numServices, services.data()};
    QZwObjectFieldList* names = QZwDbGetFieldValuesByObjects(&serviceList, m_SelectionNameFieldId);
    QZwObjectFieldList* downTimes = QZwDbGetFieldValuesByObjects(&serviceList, m_DownTimeFieldId);
    int reported = 0;
    if (names != nullptr && downTimes != nullptr) {
        // The loop below pairs names, down times and statuses by index alone, which is possible
        // only if both replies have one entry per service. On a mismatch nothing is reported and
        // the result is 0.
        if (names->count != numServices || downTimes->count != numServices) {
            fprintf(stderr,
                    "Something odd happened ... numServices:%d selnameListCount:%d downtimeListCount:%d (not "
                    "reporting services for this node:%d)",
                    numServices, names->count, downTimes->count, static_cast<int>(node));
        } else {
            // The value -2 means that the position has not been worked out yet. It is taken from
            // the first service's name and reused for the later ones, so all services of the node
            // are cut at the same place.
            long colon = -2;
            for (int i = 0; i < numServices; ++i) {
                const QZwFieldValue* n = names->objects[i].field_value;
                const char* selectionName = n ? n->un.string_val : nullptr;
                if (colon == -2) colon = objdb::colonPosition(selectionName);
                const QZwFieldValue* d = downTimes->objects[i].field_value;
                jstring name = mb2jstring(env, objdb::serviceName(selectionName, colon).c_str());
                // A service without a down time is reported with -1. The count below goes up
                // whether or not the Java class has an addNodeService method.
                if (m_addNodeService != nullptr)
                    env->CallVoidMethod(obj_this, m_addNodeService, name, static_cast<jint>(status[i]),
                                        static_cast<jint>(d ? d->un.int_val : -1));
                env->DeleteLocalRef(name);
                ++reported;
            }
        }
    }
    QZwDbFreeObjectFieldList(names);
    QZwDbFreeObjectFieldList(downTimes);
    return reported;
}

// Finds the name under which the database knows a target. A host name it recognises is returned as
// given; otherwise the IP address is traced from an interface to its node and on to that node's
// host name. The result is null when neither way leads to a name.
jstring QZwdbInterface::ResolveTarget(JNIEnv* env, const char* hostName, const char* ipAddress) {
    if (!m_open) return nullptr;
    char* result = nullptr;
    if (hostName != nullptr && QZwDbHostnameToObjectId(hostName) != 0) {
        result = strdup_new(hostName);
    } else if (ipAddress != nullptr) {
        QZwObjectIdList* interfaces =
            listByTwo(m_IPAddressFieldId, text(ipAddress), m_isInterfaceFieldId, booleanTrue());
        for (int i = 0; interfaces != nullptr && i < interfaces->count; ++i) {
            // Several interfaces can carry the same address, so the loop passes over those without
            // a node, for which the value is -1. It stops at the first one that has a node, even
            // if that node turns out to have no host name.
            int node = QZwDbGetFieldIntegerValue(interfaces->object_ids[i], m_TopMNodeIDFieldId);
            if (node != -1) {
                result = QZwDbObjectIdToHostname(static_cast<QZwObjectId>(node));
                break;
            }
        }
        QZwDbFreeObjectIdList(interfaces);
    }
    if (result == nullptr) return nullptr;
    jstring s = env->NewStringUTF(result);
    free(result);
    return s;
}

// Hands a message to the printError method of the Java object; without such a method the message
// is dropped. The text goes through mb2jstring, so it need not be UTF-8.
void QZwdbInterface::PrintError(JNIEnv* env, jobject obj_this, const char* errorText) {
    if (m_printError == nullptr) return;
    jstring s = mb2jstring(env, errorText);
    env->CallVoidMethod(obj_this, m_printError, s);
    env->DeleteLocalRef(s);
}

// The two parts are joined without a separator, so the context must bring its own, such as a
// trailing colon and space. A null part counts as empty.
void QZwdbInterface::PrintError(JNIEnv* env, jobject obj_this, const char* context, const char* errorText) {
    std::string joined = std::string(context ? context : "") + (errorText ? errorText : "");
    PrintError(env, obj_this, joined.c_str());
}

// ---- the natives -----------------------------------------------------------------

#define QZWDB_NATIVE(ret, name) \
    extern "C" JNIEXPORT ret JNICALL Java_com_quarel_zorvane_qzwdb2_server_QZwdbInterface_##name

// The macro builds the exported symbol by which the VM finds a native method: Java_, then the
// package and class, then the method name. Renaming the Java package, class or method without
// changing the symbol makes the call fail with an UnsatisfiedLinkError.
QZWDB_NATIVE(jint, open)(JNIEnv* env, jobject self) { return QZwdbInterface::Open(env, self); }

QZWDB_NATIVE(void, close)(JNIEnv*, jobject) { QZwdbInterface::Close(); }

// Needs a successful open first and otherwise does nothing. It rebuilds the caches and then
// reports every definition to Java, so that afterwards GetObjectFieldValues has to report only
// fields that are new to the cache. Calling it again reports all of them again.
QZWDB_NATIVE(void, openFieldInfoCache)(JNIEnv* env, jobject self) {
    if (!QZwdbInterface::m_open) return;
    OpenFieldInfoCache();
    // The list holds copies, so it is freed after the loop without affecting the cached
    // definitions.
    QZwFieldList* list = GetFieldList();
    for (int i = 0; list != nullptr && i < list->count; ++i)
        QZwdbInterface::AddFieldInfo(env, self, &list->field_list[i]);
    QZwDbFreeFieldList(list);
}

QZWDB_NATIVE(jintArray, getNodeInterfaceObjectIds)(JNIEnv* env, jobject self, jint node) {
    return QZwdbInterface::GetNodeInterfaceObjectIds(env, self, static_cast<QZwObjectId>(node));
}

QZWDB_NATIVE(jintArray, getNetworkInterfaceObjectIds)(JNIEnv* env, jobject self, jint network) {
    return QZwdbInterface::GetNetworkInterfaceObjectIds(env, self, static_cast<QZwObjectId>(network));
}

QZWDB_NATIVE(jintArray, getIntFieldValuesByObjects)(JNIEnv* env, jobject, jintArray ids, jint field) {
    return QZwdbInterface::GetIntFieldValuesByObjects(env, ids, static_cast<QZwFieldId>(field));
}

QZWDB_NATIVE(jbooleanArray, getBooleanFieldValuesByObjects)(JNIEnv* env, jobject, jintArray ids, jint field,
                                                             jboolean defaultValue) {
    return QZwdbInterface::GetBooleanFieldValuesByObjects(env, ids, static_cast<QZwFieldId>(field), defaultValue);
}

QZWDB_NATIVE(jintArray, getObjectsByCapability)(JNIEnv* env, jobject self, jint field) {
    return QZwdbInterface::GetObjectsByCapability(env, self, static_cast<QZwFieldId>(field));
}

QZWDB_NATIVE(jobject, getObjectFieldValues)(JNIEnv* env, jobject self, jint object) {
    return QZwdbInterface::GetObjectFieldValues(env, self, static_cast<QZwObjectId>(object));
}

// The name goes to the database as bytes in the VM's default character set, by way of
// byNameLookup, and -1 stands for a closed database, a null name and an unknown one.
QZWDB_NATIVE(jint, selectionNameToObjectId)(JNIEnv* env, jobject, jstring name) {
    if (!QZwdbInterface::m_open) return -1;
    return byNameLookup(env, name, QZwDbSelectionNameToObjectId, "selectionNameToObjectId");
}

// The way back from selectionNameToObjectId: the database's text is converted by mb2jstring, and
// its heap copy is freed once the Java string exists.
QZWDB_NATIVE(jstring, objectIdToSelectionName)(JNIEnv* env, jobject, jint object) {
    if (!QZwdbInterface::m_open) return nullptr;
    char* name = QZwDbObjectIdToSelectionName(static_cast<QZwObjectId>(object));
    if (name == nullptr) return nullptr;
    jstring s = mb2jstring(env, name);
    free(name);
    return s;
}

QZWDB_NATIVE(jint, hostNameToObjectId)(JNIEnv* env, jobject, jstring name) {
    if (!QZwdbInterface::m_open) return -1;
    return byNameLookup(env, name, QZwDbHostnameToObjectId, "hostNameToObjectId");
}

QZWDB_NATIVE(jint, ipAddressToObjectId)(JNIEnv* env, jobject, jstring address) {
    // The holder must stay in scope during the call, because the pointer from get() is passed on
    // without a copy.
    JniUtf a(env, address);
    return QZwdbInterface::IPAddressToObjectId(a.get());
}

QZWDB_NATIVE(jstring, getIPAddressFieldValue)(JNIEnv* env, jobject, jint object) {
    return QZwdbInterface::GetIPAddressFieldValue(env, static_cast<QZwObjectId>(object));
}

QZWDB_NATIVE(jint, macAddressToObjectId)(JNIEnv* env, jobject, jstring address) {
    JniUtf a(env, address);
    return QZwdbInterface::MACAddressToObjectId(a.get());
}

QZWDB_NATIVE(jint, getNodeServiceInfoInternal)(JNIEnv* env, jobject self, jint node) {
    return QZwdbInterface::GetNodeServiceInfo(env, self, static_cast<QZwObjectId>(node));
}

QZWDB_NATIVE(jstring, resolveTarget)(JNIEnv* env, jobject, jstring hostName, jstring ipAddress) {
    // Either string may be the one that leads to a result: ResolveTarget tries the host name first
    // and uses the address only if that fails.
    JniUtf h(env, hostName), a(env, ipAddress);
    return QZwdbInterface::ResolveTarget(env, h.get(), a.get());
}
