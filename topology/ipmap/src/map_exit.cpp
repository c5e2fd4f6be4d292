// The one way the map application ends: the pattern switch's rule given
// back when it ends in failure, its objects and statics released, the map
// session and the notification semaphore closed.
#include <cstdlib>

#include "Map.h"
#include "NotifySemaphore.h"
#include "TableRow.h"

void Map::exitApplication(int status) {
    if (status != 0) XXMap::setPswitchSelectionRule("isBox || isVertex");
    if (theMap != nullptr) {
        Map* last = theMap;
        theMap = nullptr;
        delete last;
    }
    TableRow::doneWithStatics();
    QZwDone();
    closeNotifySemaphore(_semaphoreAddr);
    exit(status);
}
