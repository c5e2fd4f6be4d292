// The natives of MHXHelper: the host names of a collection's members, for
// the data warehouse.
#include <jni.h>

#include <cstdio>
#include <cstdlib>

#include "jni_text.h"
#include "mb2jstring.h"
#include "qzwdb.h"
#include "zrcollection.h"

namespace {

QZwFieldId s_ipStatus_fieldId = 0;
QZwFieldId s_ipHostname_fieldId = 0;
QZwFieldId s_ipAddress_fieldId = 0;
const char* const s_createListSignature = "(I)V";
const char* const s_addNodeSignature = "(Ljava/lang/String;)V";

}  // namespace

#define WAREHOUSE_NATIVE(ret, name) extern "C" JNIEXPORT ret JNICALL Java_com_quarel_zorvane_mhx_MHXHelper_##name

WAREHOUSE_NATIVE(jint, jniQzwDbInit)(JNIEnv*, jclass) {
    try {
        return QZwDbInit();
    } catch (...) {
        fprintf(stderr, "caught exception while connecting to qzwdb\n");
        return 21;
    }
}

WAREHOUSE_NATIVE(void, jniQzwDbDone)(JNIEnv*, jclass) { _QZwDbDone(); }

WAREHOUSE_NATIVE(jint, jniZrCollectionOpen)(JNIEnv*, jclass) {
    try {
        if (zrCollectionOpen() == -1) return zrCollectionError();
        s_ipStatus_fieldId = QZwDbFieldNameToFieldId("IP Status");
        s_ipHostname_fieldId = QZwDbFieldNameToFieldId("IP Hostname");
        s_ipAddress_fieldId = QZwDbFieldNameToFieldId("SNMP ipAddress");
        return 0;
    } catch (...) {
        fprintf(stderr, "caught exception while opening connection to zrcold\n");
        return 3;
    }
}

WAREHOUSE_NATIVE(jint, jniZrCollectionResolve)(JNIEnv* env, jclass, jobject nodeList, jstring nodeSelectionCriteria) {
    // No list object: nothing to hand members to, and nothing is asked.
    if (nodeList == nullptr) return 4;
    try {
        jclass cls = env->GetObjectClass(nodeList);
        jmethodID createList = env->GetMethodID(cls, "createList", s_createListSignature);
        jmethodID addNode = env->GetMethodID(cls, "addNode", s_addNodeSignature);
        if (env->ExceptionCheck()) env->ExceptionClear();
        JniUtf criteria(env, nodeSelectionCriteria);
        QZwObjectIdList* members = zrCollectionResolve(criteria.get());
        jint result = 0;
        if (members == nullptr || members->count == 0) {
            result = zrCollectionError();
        } else if (createList != nullptr && addNode != nullptr) {
            env->CallVoidMethod(nodeList, createList, static_cast<jint>(members->count));
            for (int i = 0; i < members->count; ++i) {
                char* host = QZwDbGetFieldStringValue(members->object_ids[i], s_ipHostname_fieldId);
                jstring s = mb2jstring(env, host);
                env->CallVoidMethod(nodeList, addNode, s);
                env->DeleteLocalRef(s);
                free(host);
            }
        }
        QZwDbFreeObjectIdList(members);
        env->DeleteLocalRef(cls);
        return result;
    } catch (...) {
        fprintf(stderr, "caught exception while resolving membership of Kohort\n");
        return 3;
    }
}

WAREHOUSE_NATIVE(void, jniZrCollectionDone)(JNIEnv*, jclass) { zrCollectionDone(); }
