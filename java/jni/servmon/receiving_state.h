// What the service monitor's receiving natives share with the collection
// callbacks that run inside their wait: the VM, the kohort manager object and
// the callbacks' method ids, all set up by the prepare native and the first
// wait call.
#pragma once

#include <jni.h>

#include "trap_dispatch.h"
#include "zrcollection.h"

// The calling thread's environment, attaching it to the saved VM when
// needed; null (after a line on standard error) when the VM refuses.
JNIEnv* getJNIEnv();
// Detaches the calling thread.
void releaseJNIEnv();

namespace servmon {

// The kohort manager of the first wait call (a global reference); null
// before it.
jobject kohortManagerObject();
// The method id of a callback; null before the first wait call.
jmethodID callbackMethod(Callback c);

}  // namespace servmon

// The collection daemon's notifications, registered by the prepare native.
void collectionAddedCB(void* callbackData, zrCollectionEvent event, void* record);
void collectionDeletedCB(void* callbackData, zrCollectionEvent event, void* record);
void collectionObjectAddedCB(void* callbackData, zrCollectionEvent event, void* record);
void collectionObjectDeletedCB(void* callbackData, zrCollectionEvent event, void* record);
