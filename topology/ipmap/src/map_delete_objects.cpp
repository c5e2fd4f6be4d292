// Objects the operator deleted from the map: those already marked for
// removal go, each under the notification semaphore so that the daemon's
// rows never find one half gone.
#include "MapCallbacks.h"
#include "Map.h"
#include "NotifySemaphore.h"
#include "vadodebug.h"

int xxmap_confirmDeleteObjectsCallback(void*, int, QZwMapInfo*, QZwObjectList* objects) {
    static const char* const fn = "xxmap_confirmDeleteObjectsCallback";
    if (objects == nullptr) return 0;
    for (int i = objects->count - 1; i >= 0; --i) {
        const QZwObjectId obj = objects->objects[i].object_id;
        if (!lockNotifySemaphore(_semaphoreAddr)) {
            Dbg(__FILE__, __LINE__, fn, "Error in semaphore handling", 4);
            return 0;
        }
        if (Fields::oGetBoolField(obj, Fields::XXMAP_isDeleted_index) == 1) Fields::oKillObject(obj);
        if (!unlockNotifySemaphore(_semaphoreAddr)) {
            Dbg(__FILE__, __LINE__, fn, "Error in semaphore handling", 4);
            return 0;
        }
    }
    return 0;
}
