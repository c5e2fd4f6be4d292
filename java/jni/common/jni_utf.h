// A Java string's modified UTF-8 form for the length of one native call.
#pragma once

#include <jni.h>

class JniUtf {
public:
    // A null string gives a null text.
    JniUtf(JNIEnv* env, jstring s) : env_(env), s_(s), text_(s ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
    ~JniUtf() { release(); }
    JniUtf(const JniUtf&) = delete;
    JniUtf& operator=(const JniUtf&) = delete;

    const char* get() const { return text_; }
    // Gives the text back to the VM before the end of the scope.
    void release() {
        if (text_ != nullptr) env_->ReleaseStringUTFChars(s_, text_);
        text_ = nullptr;
    }

private:
    JNIEnv* env_;
    jstring s_;
    const char* text_;
};
