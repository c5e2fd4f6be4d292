// The Zrcold natives of the sniffer and the service monitor over the
// collection API. No exception from below reaches the VM: each native
// writes its diagnostic and gives its fallback.
#include <jni.h>

#include <cstdio>

#include "collection_calls.h"
#include "jni_text.h"
#include "mb2jstring.h"

using namespace jnisets;

namespace {

// The sniffer's node fields, set by its open native.
NodeFields s_fields;

// Runs f and gives its result. A C++ exception must not unwind through the VM's frames, so it ends
// here as the diagnostic and the fallback.
template <class F>
jint guarded(jint fallback, const char* diagnostic, F f) {
    try {
        return f();
    } catch (...) {
        std::fprintf(stderr, "%s", diagnostic);
        return fallback;
    }
}

// The method is looked up on the object's own class, so the same helper serves the kohort objects
// of both Java packages. A null method id skips the call.
void callText(JNIEnv* env, jobject o, const char* method, const std::string& text) {
    jclass cls = env->GetObjectClass(o);
    jmethodID m = env->GetMethodID(cls, method, "(Ljava/lang/String;)V");
    if (m) {
        // Text goes to Java through mb2jstring, not NewStringUTF.
        jstring s = mb2jstring(env, text.c_str());
        env->CallVoidMethod(o, m, s);
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(cls);
}

void callInt(JNIEnv* env, jobject o, const char* method, jint v) {
    jclass cls = env->GetObjectClass(o);
    jmethodID m = env->GetMethodID(cls, method, "(I)V");
    if (m) env->CallVoidMethod(o, m, v);
    env->DeleteLocalRef(cls);
}

// Fills the Java object from infoOf. When that fails, no setter runs, so the object keeps what it
// held and only the status tells the caller. The service monitor's object gets no setIsService
// call.
jint getInfo(JNIEnv* env, jobject kohort, jstring kohortName, bool sniffer) {
    JniUtf name(env, kohortName);
    std::string desc, rule;
    const int status = infoOf(name.get(), &desc, &rule);
    if (status != 0) return status;
    callText(env, kohort, "setDesc", desc);
    callText(env, kohort, "setRule", rule);
    if (sniffer) callInt(env, kohort, "setIsService", 0);
    return 0;
}

jint add(JNIEnv* env, jstring kohortName, jstring desc, jstring rule, jint force) {
    JniUtf name(env, kohortName), d(env, desc), r(env, rule);
    // The API's own result serves only as success or failure; the code that Java sees comes from
    // zrCollectionError, asked right after the failed call.
    return zrCollectionAdd(name.get(), d.get(), r.get(), force) == 0 ? 0 : zrCollectionError();
}

jint remove(JNIEnv* env, jstring kohortName, jint killFlag) {
    JniUtf name(env, kohortName);
    return zrCollectionDelete(name.get(), killFlag) == 0 ? 0 : zrCollectionError();
}

// Hands the members to nodeList through callbacks from resolveMembers. The sniffer's form carries
// index, id, status, address and host; the service monitor's only index and id, so it passes null
// fields and no node field is read from the object database.
jint resolve(JNIEnv* env, jobject nodeList, jstring criteria, bool sniffer) {
    jclass cls = env->GetObjectClass(nodeList);
    // Both method ids are found once, before the walk, rather than for each member.
    jmethodID allocate = env->GetMethodID(cls, "setCountAndAllocateArray", "(I)V");
    jmethodID member = sniffer
                           ? env->GetMethodID(cls, "setObjectIdValues", "(IIILjava/lang/String;Ljava/lang/String;)V")
                           : env->GetMethodID(cls, "setObjectIdValue", "(II)V");
    // The method ids stay valid without this reference, since nodeList itself keeps its class
    // loaded.
    env->DeleteLocalRef(cls);
    JniUtf name(env, criteria);
    return resolveMembers(
        name.get(), sniffer ? &s_fields : nullptr,
        [&](int n) {
            // Runs before the first member, so the Java side has its array when the indexes 0 to n
            // - 1 arrive. With no members it does not run, and nodeList is left untouched.
            if (allocate) env->CallVoidMethod(nodeList, allocate, static_cast<jint>(n));
        },
        [&](const Member& m) {
            if (member == nullptr) return;
            if (!sniffer) {
                env->CallVoidMethod(nodeList, member, static_cast<jint>(m.index), static_cast<jint>(m.id));
                return;
            }
            jstring address = mb2jstring(env, m.address.c_str()), host = mb2jstring(env, m.host.c_str());
            env->CallVoidMethod(nodeList, member, static_cast<jint>(m.index), static_cast<jint>(m.id),
                                static_cast<jint>(m.status), address, host);
            // Local references otherwise live until the native returns. Freed here, a collection
            // of 1000 nodes holds two strings at a time instead of 2000.
            env->DeleteLocalRef(address);
            env->DeleteLocalRef(host);
        });
}

}  // namespace

// The VM binds natives by exported name, which spells out package, class and method. Both classes
// are called Zrcold, so only the package part keeps the two sets apart; renaming a Java package or
// method means changing these names too.
#define SNIFFER(ret, name) JNIEXPORT ret JNICALL Java_com_quarel_zorvane_zrsniffer_Zrcold_##name
#define SERVMON(ret, name) JNIEXPORT ret JNICALL Java_com_quarel_zorvane_servmon_Zrcold_##name

extern "C" {

// Gives 0 or an error code, not the descriptor. The fallback 3 is also the code the API gives when
// no daemon answers; the diagnostic line on standard error marks the exception case.
SNIFFER(jint, jniZrCollectionOpen)(JNIEnv*, jclass) {
    return guarded(3, "caught exception while opening connection to zrcold\n", [] {
        // Opening a second time lands here too, with code 1, and s_fields keeps the ids from the
        // first open.
        if (zrCollectionOpen() < 0) return zrCollectionError();
        // Must come before the sniffer's resolve, which reads the node fields by these ids.
        s_fields = lookUpNodeFields();
        return 0;
    });
}

// Unlike the sniffer's open, success gives the connection's descriptor. Any failure gives -1, so
// the API's code shows only on standard error.
SERVMON(jint, jniZrCollectionOpen)(JNIEnv*, jclass) {
    return guarded(-1, "Caught exception while opening connection to zrcold\n", [] {
        const int fd = zrCollectionOpen();
        if (fd < 0) {
            std::fprintf(stderr, "Failed to open connection to zrcold; got status %d\n", zrCollectionError());
            return -1;
        }
        return fd;
    });
}

SNIFFER(void, jniZrCollectionDone)(JNIEnv*, jclass) { zrCollectionDone(); }
SERVMON(void, jniZrCollectionDone)(JNIEnv*, jclass) { zrCollectionDone(); }

SNIFFER(jint, jniZrCollectionGetInfo)(JNIEnv* env, jclass, jobject kohort, jstring name) {
    return guarded(3, "caught exception while retrieving Kohort information\n",
                   [&] { return getInfo(env, kohort, name, true); });
}

SERVMON(jint, jniZrCollectionGetInfo)(JNIEnv* env, jclass, jobject kohort, jstring name) {
    return guarded(3, "Caught exception while retrieving ServiceKohort information\n",
                   [&] { return getInfo(env, kohort, name, false); });
}

// fieldName and labelName are accepted and not passed on.
SNIFFER(jint, jniZrCollectionAdd)(JNIEnv* env, jclass, jstring name, jstring desc, jstring rule, jint force, jstring,
                                  jstring) {
    return guarded(3, "caught exception while adding new Kohort\n", [&] { return add(env, name, desc, rule, force); });
}

SERVMON(jint, jniZrCollectionAdd)(JNIEnv* env, jclass, jstring name, jstring desc, jstring rule, jint force, jstring,
                                  jstring) {
    return guarded(3, "Caught exception while adding new Kohort\n", [&] { return add(env, name, desc, rule, force); });
}

SNIFFER(jint, jniZrCollectionDelete)(JNIEnv* env, jclass, jstring name, jint killFlag) {
    return guarded(3, "caught exception while deleting Kohort\n", [&] { return remove(env, name, killFlag); });
}

SERVMON(jint, jniZrCollectionDelete)(JNIEnv* env, jclass, jstring name, jint killFlag) {
    return guarded(3, "Caught exception while deleting Kohort\n", [&] { return remove(env, name, killFlag); });
}

SNIFFER(jint, jniZrCollectionResolve)(JNIEnv* env, jclass, jobject nodeList, jstring criteria) {
    return guarded(3, "caught exception while resolving membership of Kohort\n",
                   [&] { return resolve(env, nodeList, criteria, true); });
}

SERVMON(jint, jniZrCollectionResolve)(JNIEnv* env, jclass, jobject nodeList, jstring criteria) {
    return guarded(3, "Caught exception while resolving membership of Kohort\n",
                   [&] { return resolve(env, nodeList, criteria, false); });
}

// Appends one new Kohort to the Java Vector for each collection holding the node; elements already
// in the Vector stay. The try block is written out because the diagnostic includes the node id,
// while guarded takes a fixed text.
SNIFFER(jint, jniZrCollectionGetAllForObject)(JNIEnv* env, jclass, jobject vector, jint nodeId) {
    try {
        jclass vectorClass = env->FindClass("java/util/Vector");
        jclass kohortClass = env->FindClass("com/quarel/zorvane/zrsniffer/Kohort");
        if (vectorClass == nullptr || kohortClass == nullptr) {
            // A failed FindClass leaves a Java exception pending. It is cleared so that the caller
            // gets code 3 instead of a throw.
            env->ExceptionClear();
            return 3;
        }
        jmethodID init = env->GetMethodID(kohortClass, "<init>", "(Ljava/lang/String;)V");
        jmethodID setDesc = env->GetMethodID(kohortClass, "setDesc", "(Ljava/lang/String;)V");
        jmethodID setRule = env->GetMethodID(kohortClass, "setRule", "(Ljava/lang/String;)V");
        jmethodID setIsService = env->GetMethodID(kohortClass, "setIsService", "(I)V");
        jmethodID addElement = env->GetMethodID(vectorClass, "addElement", "(Ljava/lang/Object;)V");
        // An object in no collection gives the API's code and adds nothing to the Vector.
        const int status = collectionsOf(static_cast<QZwObjectId>(nodeId), [&](const zrCollectionDefn& d) {
            jstring name = mb2jstring(env, d.name), desc = mb2jstring(env, d.desc), rule = mb2jstring(env, d.rule);
            jobject kohort = env->NewObject(kohortClass, init, name);
            // When the constructor fails there is no object to fill, and the collection is left
            // out of the Vector.
            if (kohort) {
                env->CallVoidMethod(kohort, setDesc, desc);
                env->CallVoidMethod(kohort, setRule, rule);
                env->CallVoidMethod(kohort, setIsService, 0);
                env->CallVoidMethod(vector, addElement, kohort);
                // The Vector holds its own reference to the element, so the local one can go.
                env->DeleteLocalRef(kohort);
            }
            env->DeleteLocalRef(name);
            env->DeleteLocalRef(desc);
            env->DeleteLocalRef(rule);
        });
        env->DeleteLocalRef(vectorClass);
        env->DeleteLocalRef(kohortClass);
        return status;
    } catch (...) {
        std::fprintf(stderr, "caught exception while retreiving list of Kohorts for node object %d\n",
                     static_cast<int>(nodeId));
        return 3;
    }
}

}  // extern "C"
