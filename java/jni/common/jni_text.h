// Java strings as the natives take them: the UTF-8 text of a jstring for as
// long as the holder lives (null for a null string), released on leaving
// scope.
#pragma once

#include <jni.h>

class JniUtf {
public:
    JniUtf(JNIEnv* env, jstring s) : env_(env), s_(s), text_(s ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
    ~JniUtf() { release(); }
    JniUtf(const JniUtf&) = delete;
    JniUtf& operator=(const JniUtf&) = delete;
    const char* get() const { return text_; }
    const char* orEmpty() const { return text_ ? text_ : ""; }
    // Gives the text back before the end of the scope.
    void release() {
        if (text_) env_->ReleaseStringUTFChars(s_, text_);
        text_ = nullptr;
    }

private:
    JNIEnv* env_;
    jstring s_;
    const char* text_;
};
