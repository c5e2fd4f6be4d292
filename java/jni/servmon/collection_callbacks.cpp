// The collection daemon's notifications, turned into calls on the service
// monitor's kohort manager object while its thread waits for events.
#include <jni.h>

#include "mb2jstring.h"
#include "receiving_state.h"

namespace {

// Makes one Java call per collection name in the record. The record is only read here, not freed,
// unlike in eachObject.
void eachCollection(void* record, servmon::Callback c) {
    auto* list = static_cast<zrCollectionList*>(record);
    if (list == nullptr) return;
    JNIEnv* env = getJNIEnv();
    jobject manager = servmon::kohortManagerObject();
    jmethodID m = servmon::callbackMethod(c);
    // Without an environment, a manager object or a method id, the notification is dropped
    // silently.
    if (env == nullptr || manager == nullptr || m == nullptr) return;
    for (int i = 0; i < list->count; ++i) {
        jstring name = mb2jstring(env, list->collections[i].name);
        env->CallVoidMethod(manager, m, name);
        // Released in each round so that a long list does not pile up local references while the
        // thread stays in native code.
        env->DeleteLocalRef(name);
    }
}

// Makes one Java call per object id, each with the collection's name, and takes over the record:
// every path with a non-null record ends in zrCollectionFreeChangeList, even when there is no
// manager to call.
void eachObject(void* record, servmon::Callback c) {
    auto* change = static_cast<zrCollectionChangeList*>(record);
    if (change == nullptr) return;
    JNIEnv* env = getJNIEnv();
    jobject manager = servmon::kohortManagerObject();
    jmethodID m = servmon::callbackMethod(c);
    if (env != nullptr && manager != nullptr && m != nullptr && change->list != nullptr) {
        // One string serves all the calls, so a change of three objects makes three calls with the
        // same name reference.
        jstring name = mb2jstring(env, change->collection);
        for (int i = 0; i < change->list->count; ++i)
            env->CallVoidMethod(manager, m, static_cast<jint>(change->list->object_ids[i]), name);
        env->DeleteLocalRef(name);
    }
    zrCollectionFreeChangeList(change);
}

}  // namespace

void collectionAddedCB(void*, zrCollectionEvent, void* record) {
    eachCollection(record, servmon::Callback::KohortAdded);
}

void collectionDeletedCB(void*, zrCollectionEvent, void* record) {
    eachCollection(record, servmon::Callback::KohortDeleted);
}

void collectionObjectAddedCB(void*, zrCollectionEvent, void* record) {
    eachObject(record, servmon::Callback::ObjectAdded);
}

void collectionObjectDeletedCB(void*, zrCollectionEvent, void* record) {
    eachObject(record, servmon::Callback::ObjectRemoved);
}
