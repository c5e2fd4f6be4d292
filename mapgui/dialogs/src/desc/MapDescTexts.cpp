// The texts the map description dialog builds: a threshold, a failed change
// and a created map. Each is cut to its buffer, whatever the map name's
// length.
#include <stdio.h>

#include "dialogs/MapDesc.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "qzcat.h"

namespace {

char thresholdBuffer[16];
char messageBuffer[8192];

}  // namespace

bool validThreshold(int value) { return value >= 0 && value <= 100; }

const char* thresholdText(int value) {
    snprintf(thresholdBuffer, sizeof thresholdBuffer, "%d", value);
    return thresholdBuffer;
}

const char* modifyFailedText(const char* mapName) {
    const char* reason = atlas != nullptr ? atlas->dbErrorText() : nullptr;
    snprintf(messageBuffer, sizeof messageBuffer,
             _qzwMsg(5, 282, "Unable to modify map %s.\n%s\n\nPress Cancel to close the map description box."),
             mapName != nullptr ? mapName : "", reason != nullptr ? reason : "");
    return messageBuffer;
}

const char* mapCreatedText(const char* mapName) {
    snprintf(messageBuffer, sizeof messageBuffer,
             _qzwMsg(5, 284,
                     "Map %s has been created.\n\nPress OK to open your new map,\nor Cancel to remain in the current "
                     "map."),
             mapName != nullptr ? mapName : "");
    return messageBuffer;
}
