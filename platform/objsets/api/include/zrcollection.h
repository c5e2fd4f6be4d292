// The collection API: the client side of the collection daemon zrcold.
//
// One process-wide connection made of two message channels to the daemon's
// TCP service "zrcold": a request channel on which every call sends one typed
// message and waits for the reply, and a notification channel on which the
// daemon pushes notifications, read with zrCollectionRead when its
// descriptor is readable. Int calls fail with -1, pointer calls with null;
// the outcome's code is in _zrCollectionErrno (texts: zrCollectionErrorMsg).
#pragma once

#include "qzwmsgchannel.h"
#include "qzwrecords.h"

typedef int zrCollectionEvent;
enum {
    zrCollectionAdded = 1,
    zrCollectionDeleted = 2,
    zrCollectionModified = 4,
    zrCollectionOther = 8,
    zrCollectionObjAdded = 16,
    zrCollectionObjDeleted = 32,
    zrCollectionError_ = 64
};

// Message types of the daemon protocol.
enum {
    ZRCOL_MSG_OPEN = 2400,
    ZRCOL_MSG_CLOSE = 2401,
    ZRCOL_MSG_ADD = 2402,
    ZRCOL_MSG_DELETE = 2403,
    ZRCOL_MSG_MODIFY = 2404,
    ZRCOL_MSG_RESOLVE = 2405,
    ZRCOL_MSG_GETINFO = 2406,
    ZRCOL_MSG_LIST = 2407,
    ZRCOL_MSG_ADDCALLBACK = 2408,
    ZRCOL_MSG_GETALLFOROBJECT = 2409,
    ZRCOL_MSG_EVALUATE = 2410,
    ZRCOL_MSG_UNION = 2411,
    ZRCOL_MSG_INTERSECT = 2412,
    ZRCOL_MSG_TIMESTAMP = 2413,
    ZRCOL_MSG_LISTUNION = 2414,
    ZRCOL_MSG_LISTINTERSECT = 2415,
    ZRCOL_MSG_NOTIFY_OPEN = 2416,
    ZRCOL_MSG_ADDCOLLCALLBACK = 2417,
    ZRCOL_MSG_TESTOBJECTS = 2418
};

// Limits in characters, without the NUL.
enum { ZRCOL_MAX_NAME = 255, ZRCOL_MAX_DESC = 255, ZRCOL_MAX_RULE = 2040 };

// Error codes (texts in set 2 of zrcold.cat).
enum {
    ZRCOL_OK = 0,
    ZRCOL_ALREADY_INIT = 1,
    ZRCOL_NO_MEMORY = 2,
    ZRCOL_CANNOT_CONNECT = 3,
    ZRCOL_NOT_INIT = 4,
    ZRCOL_CONNECTION_LOST = 5,
    ZRCOL_BAD_EVENT = 10,
    ZRCOL_DEP_MISSING = 11,
    ZRCOL_NO_SUCH = 12,
    ZRCOL_EXISTS = 13,
    ZRCOL_DEP_EXISTS = 14,
    ZRCOL_CIRCULAR = 15,
    ZRCOL_CB_REGISTERED = 16,
    ZRCOL_PARSE_INTERNAL = 19,
    ZRCOL_BAD_RULE = 20,
    ZRCOL_RULE_TOO_LONG = 21,
    ZRCOL_NAME_TOO_LONG = 22,
    ZRCOL_DESC_TOO_LONG = 23,
    ZRCOL_BAD_FIELD = 24,
    ZRCOL_BAD_NAME = 25,
    ZRCOL_QZW_ERROR = 26,
    ZRCOL_NO_APP_CONTEXT = 27
};

typedef void (*zrCollectionCallback)(void* callback_data, zrCollectionEvent event, void* data);
typedef zrCollectionCallback zrCollectionAddCB;
typedef zrCollectionCallback zrCollectionDeleteCB;
typedef zrCollectionCallback zrCollectionModifyCB;
typedef zrCollectionCallback zrCollectionObjAddedCB;
typedef zrCollectionCallback zrCollectionObjDeletedCB;
typedef zrCollectionCallback zrCollectionErrorCB;

class zrCollectionDispatcher : public _Dispatcher {
public:
    zrCollectionDispatcher(unsigned long eventId, _MsgChannel* eventMsgChannel, _DispatchProc proc,
                           void* userData)
        : _Dispatcher(eventId, eventMsgChannel, proc, userData) {}
    _APiMsg* receiveMsg(_MsgChannel& ch) override;
};

struct zrCollectionInfo {
    zrCollectionInfo();
    ~zrCollectionInfo();
    int isConnected;
    _MsgChannel chReq;
    _MsgChannel chNot;
    _Switchboard sb;
    zrCollectionDispatcher* zrDispatcher;
    unsigned long inputId;
};

class clientSessionList;
extern zrCollectionInfo* _zrcollinfo;
extern "C" int _zrCollectionErrno;
extern clientSessionList* csList;

// The catalogue of the daemon's texts (set 2: the API's error texts).
const char* _zrcoldMsg(int setn, int n, const char* s);

int zrCollectionOpen();
int zrCollectionDone();
int zrCollectionIsOpened();
int zrCollectionGetFd();
int zrCollectionError();
char* zrCollectionErrorMsg(int error);

int zrCollectionAdd(const char* name, const char* desc, const char* rule, int force);
int zrCollectionDelete(const char* name, int force);
int zrCollectionModify(const char* name, const char* desc, const char* rule);
QZwObjectIdList* zrCollectionResolve(const char* name);
int zrCollectionGetInfo(const char* name, char** desc, char** rule);
zrCollectionList* zrCollectionListCollections();
zrCollectionList* zrCollectionGetAllForObject(QZwObjectId objectId);
QZwObjectIdList* zrCollectionEvaluate(const char* rule);
QZwObjectIdList* zrCollectionUnion(const char* name1, const char* name2);
QZwObjectIdList* zrCollectionIntersect(const char* name1, const char* name2);
long zrCollectionGetTimestamp(const char* name);
QZwObjectIdList* zrCollectionListUnion(const char* name1, const QZwObjectIdList* list);
QZwObjectIdList* zrCollectionListIntersect(const char* name1, const QZwObjectIdList* list);
QZwObjectIdList* zrCollectionTestObjects(const char* rule, const QZwObjectIdList* list);

int zrCollectionAddCallback(zrCollectionEvent event, zrCollectionCallback callback, void* callback_data);
int zrCollectionAddCollCallback(zrCollectionEvent event, const zrCollectionNameList* names,
                                zrCollectionCallback callback, void* callback_data);
void zrCollectionRead(int sock_fd);

void zrCollectionFreeDefn(zrCollectionDefn* defn);
void zrCollectionFreeDefn(zrCollectionDefn& defn);
void zrCollectionFreeList(zrCollectionList* list);
void zrCollectionFreeList(zrCollectionList& list);
void zrCollectionFreeChangeList(zrCollectionChangeList* list);
void zrCollectionFreeChangeList(zrCollectionChangeList& list);
void zrCollectionFreeNameList(zrCollectionNameList* list);
void zrCollectionFreeNameList(zrCollectionNameList& list);

// The name check the library and the daemon share: 0 when the name is
// acceptable, else the code (22 too long, 25 empty, space or other character).
int _zrCollectionCheckName(const char* name);
