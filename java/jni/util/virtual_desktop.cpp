// VirtualDesktop: joins the running map program's session and hands each
// action the operator starts on the map to the Java listener, on the thread
// that called init.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qzwapi.h"
#include "qzwdb.h"

namespace {

jobject javaCallbackObject = nullptr;
jclass javaCallbackClass = nullptr;
JNIEnv* javaCallbackEnv = nullptr;

jobjectArray texts(JNIEnv* env, int count, const char* const* items) {
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray out = env->NewObjectArray(count, stringClass, nullptr);
    for (int i = 0; out && i < count; ++i) {
        jstring s = env->NewStringUTF(items[i] ? items[i] : "");
        env->SetObjectArrayElement(out, i, s);
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(stringClass);
    return out;
}

void startoneCB(void*, const char* actionName, const char*, QZwObjectIdList* selection, int argc, char** argv) {
    JNIEnv* env = javaCallbackEnv;
    if (env == nullptr || javaCallbackObject == nullptr) return;
    jstring action = env->NewStringUTF(actionName ? actionName : "");
    jobjectArray args = argc > 0 ? texts(env, argc, argv) : nullptr;
    jobjectArray names = nullptr;
    if (selection && selection->count > 0) {
        std::vector<char*> owned;
        for (int i = 0; i < selection->count; ++i)
            owned.push_back(QZwDbObjectIdToSelectionName(selection->object_ids[i]));
        names = texts(env, selection->count, owned.data());
        for (char* n : owned) free(n);
    }
    jclass cls = env->GetObjectClass(javaCallbackObject);
    jmethodID callback =
        env->GetMethodID(cls, "actionCallback", "(Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)V");
    if (callback == nullptr) {
        env->ExceptionClear();
        std::fprintf(stderr, "id_callback = null skipping\n");
    } else {
        env->CallVoidMethod(javaCallbackObject, callback, action, names, args);
        if (env->ExceptionCheck()) env->ExceptionClear();
    }
    for (jobject r : {static_cast<jobject>(action), static_cast<jobject>(args), static_cast<jobject>(names),
                      static_cast<jobject>(cls)})
        if (r) env->DeleteLocalRef(r);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quarel_zorvane_virtualdesktop_VirtualDesktop_init(JNIEnv* env, jclass cls,
                                                                                 jobject listener) {
    javaCallbackObject = listener ? env->NewGlobalRef(listener) : nullptr;
    javaCallbackClass = cls;
    javaCallbackEnv = env;
    if (QZwInit() != 0) {
        std::printf("qzwinit failed: %s\n", QZwErrorMsg(QZwError()));
        std::fflush(stdout);
        exit(1);
    }
    std::printf("qzwinit succeeded\n");
    std::fflush(stdout);
    QZwAddActionCallback(nullptr, startoneCB, nullptr);
    while (QZwProcessEvent() >= 0) {
    }
}

// The end-of-session handler the library carries; init registers it nowhere.
JNIEXPORT void endSession(void*, int, int normalEnd) {
    QZwDone();
    JNIEnv* env = javaCallbackEnv;
    if (env && javaCallbackObject) {
        jclass cls = env->GetObjectClass(javaCallbackObject);
        jmethodID shutdown = env->GetMethodID(cls, "shutdownCallback", "()V");
        if (shutdown) env->CallVoidMethod(javaCallbackObject, shutdown);
        env->ExceptionClear();
    }
    exit(normalEnd ? 0 : 1);
}

}  // extern "C"
