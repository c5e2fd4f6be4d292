/*
 * Builds a Java string by copying the native bytes into a Java byte array and passing that to the
 * String constructor. The class and constructor id are kept in two statics shared by all calls,
 * filled either by mb2jstringUse or by the first conversion.
 */
#include "mb2jstring.h"

#include "qzutil.h"

namespace {

// Set once, before the library's natives run on other threads (the Java
// side's first call comes from one thread).
jclass s_stringClass = nullptr;
jmethodID s_stringFromBytes = nullptr;

}  // namespace

void mb2jstringUse(jclass stringClass, jmethodID byteArrayConstructor) {
    s_stringClass = stringClass;
    s_stringFromBytes = byteArrayConstructor;
}

extern "C" jstring mb2jstring(JNIEnv* env, const char* text) {
    if (s_stringClass == nullptr) {
        jclass local = env->FindClass("java/lang/String");
        if (local == nullptr) return nullptr;
        // A local reference ends when the native returns, so the kept class needs a global one.
        s_stringClass = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        s_stringFromBytes = env->GetMethodID(s_stringClass, "<init>", "([B)V");
    }
    if (s_stringFromBytes == nullptr) return nullptr;
    if (text == nullptr) text = "";
    const jsize length = static_cast<jsize>(strlen_new(text));
    jbyteArray bytes = env->NewByteArray(length);
    if (bytes == nullptr) return nullptr;
    env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text));
    jstring result = static_cast<jstring>(env->NewObject(s_stringClass, s_stringFromBytes, bytes));
    // Dropped at once, so that a native converting many texts in a loop does not pile up local
    // references.
    env->DeleteLocalRef(bytes);
    return result;
}
