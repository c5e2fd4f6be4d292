// The map registry: the object "mapdb" of the object database that gives each
// map the host it belongs to, its timestamp, and the error-text helpers.
#pragma once

#include "qzwrecords.h"
#include "qzwtypes.h"

// Bit 1: no object "mapdb"; bit 2: no field "mapdbList".
enum { mapdbNoObject = 1, mapdbNoField = 2 };

// 0, or the bits above.
int getMapdbIds(QZwObjectId* objectId, QZwFieldId* fieldId);
// The id of a new registry object stamped now; 0 on failure.
QZwObjectId createMapdbObject();
// The registry's list value, or null; freed with QZwDbFreeFieldValue.
QZwFieldValue* getMapdbList();
// "map host" for this station (the host also left in `host`, 256 bytes), or
// null when the host name cannot be read. The caller frees it.
char* mapdbEntry(const char* mapName, char* host);
// 1 when the map may be used on this host.
int mapdbCheckHost(const char* mapName, QZwFieldValue* value, QZwObjectId objectId, QZwFieldId fieldId);
// 1 when the map's first entry names this host.
int mapdbIsRegisteredHere(const char* mapName, QZwFieldValue* value);
// A copy of the host of the map's first entry, or null.
char* mapdbFindHost(const char* mapName, QZwFieldValue* value);
// 0, or 1 when writing failed.
int mapdbAddMap(const char* mapName, QZwFieldValue* value, QZwObjectId objectId, QZwFieldId fieldId);
// 0 when entries were removed and written; 1 otherwise.
int mapdbRemoveMap(const char* mapName, QZwFieldValue* value, QZwObjectId objectId, QZwFieldId fieldId,
                   int allHosts);
// Gives the map's entries (every entry for a null map) the new host; 0 or 1.
int mapdbSetHost(const char* newHost, const char* mapName, QZwFieldValue* value, QZwObjectId objectId,
                 QZwFieldId fieldId);
// Copies of an entry's two words, or null when it has not two.
char* mapdbEntryMapName(const char* entry);
char* mapdbEntryHost(const char* entry);
// The registry's timestamp, read once and then cached.
long getMapdbTimeStamp();
// Read now; the object looked up by name when `objectId` is 0.
long readMapdbTimeStamp(QZwObjectId objectId);
// "default_" and the local host name (new text).
char* defaultMapNameForHost();

// Logs the text and prints it on standard error.
void printError(const char* text);
// The text with errno and its message.
void printSystemError(const char* text);
// The text with the map library's error, if any; answers that error number.
int printMapError(const char* text);
