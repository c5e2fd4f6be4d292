// Each user's default map, kept in the ndbm database "defmap_db" keyed by
// user id, each value the XDR record of the map name and the user id; and,
// beside it in the same directory, whether the user has been shown the
// product information window.
#pragma once

#include <rpc/xdr.h>

// The record stored per user.
struct dbmap {
    char* mapName = nullptr;  // at most 256 characters
    long uid = 0;
};

// An open database.
struct DefaultMapDb;

// 1 when the last call could not open the database, 0 after one that did.
extern int UDMError;

// 0, or -1 when the database cannot be opened.
int setDefaultMap(const char* mapName);
// A new text the caller frees, or null.
char* getDefaultMap();
// Removes every user's entry naming the map: 0, a failed delete's result, or
// -1 when the database cannot be opened.
int removeDefaultMapEntries(const char* mapName);

// The product information window comes up at a user's first map start
// only: after that the logo button of the map's window shows it. True once this user's mark exists
// (an empty file "productinfo.<uid>" in the default-map directory).
bool productInfoSeen();
// Leaves this user's mark; nothing when it cannot be made (the window then
// shows again at the next start, nothing worse).
void rememberProductInfoSeen();

DefaultMapDb* openDefaultMapDb();
void closeDefaultMapDb(DefaultMapDb* db);
dbmap* dbmGetByInt(DefaultMapDb* db, int key);
int dbmStoreByInt(DefaultMapDb* db, int key, const char* mapName);

// 1 on success, 0 on failure or without a record pointer.
bool_t xdr_dbmap(XDR* xdrs, dbmap** record);
int encodeMapName(void* record, char** data, int* length);
// The dbm layer's codec callbacks.
void* decodeMapName(char* data, int length);
