// Stored text to Java strings, decoded by the Java VM's default character set
// (the bytes of the object database are multibyte texts of the platform's
// locale, not modified UTF-8). Every JNI library carries this one source.
#pragma once

#include <jni.h>

// A new local reference to the Java string of the text's bytes; a null text
// gives the empty string. On its first call the library looks up
// java/lang/String and its byte-array constructor and keeps them, unless
// mb2jstringUse handed it a class and constructor before.
extern "C" jstring mb2jstring(JNIEnv* env, const char* text);

// Hands mb2jstring a global reference to java/lang/String and the id of its
// "([B)V" constructor that the library has already looked up.
void mb2jstringUse(jclass stringClass, jmethodID byteArrayConstructor);
