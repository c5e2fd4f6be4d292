// The message functions of the application and action requests.
#include "../MessageFunctions.h"
#include "RegMessageShapes.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"

using apiframe::kept;
using namespace regmsg;

namespace {

void freeAppInfo(QZwAppRegInfo* record) {
    if (record != nullptr)
        QZwFreeAppRegInfo(record);
}

void freeActionInfo(QZwActionRegInfo* record) {
    if (record != nullptr)
        QZwFreeActionRegInfo(record);
}

// A selection check or run (615, 620): the same parameters, one handler each.
template <int Type>
void checkOrRun(_MsgChannel* channel, _APiMsg* msg, AppInfo* info,
                int (*handler)(AppInfo*, const char*, const char*, QZwObjectIdList*, QZwMapInfo*, unsigned long)) {
    const char* appName = nullptr;
    const char* actionName = nullptr;
    QZwObjectIdList* selection = nullptr;
    QZwMapInfo* map = nullptr;
    unsigned long submapId = 0;
    bool ok = readRequest(channel, msg, Type, false, appName, actionName, selection, map, submapId);
    if (ok) {
        int result = handler(info, appName, actionName, selection, map, submapId);
        QZwDbFreeObjectIdList(selection);
        QZwFreeMapInfo(map);
        reply(channel, msg, value(result));
        return;
    }
    QZwDbFreeObjectIdList(selection);
    QZwFreeMapInfo(map);
}

// Create and change of an action (1320, 1330).
void actionChange(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                  int (*handler)(AppInfo*, const char*, QZwActionRegInfo*)) {
    const char* name = nullptr;
    QZwActionRegInfo* record = nullptr;
    if (!readRequest(channel, msg, type, false, name, record)) {
        freeActionInfo(record);
        return;
    }
    int result = handler(info, name, record);
    freeActionInfo(record);
    reply(channel, msg, value(result));
}

}  // namespace

void apiMsg10(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 10, qzwAddActionCallback);
}

void apiMsg360(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 360, qzwRemoveActionCallback);
}

void apiMsg615(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    checkOrRun<615>(channel, msg, info, qzwCheckAction);
}

void apiMsg620(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    checkOrRun<620>(channel, msg, info, qzwDoAction);
}

void apiMsg1070(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    const char* name = nullptr;
    QZwAppRegInfo* record = nullptr;
    if (!readRequest(channel, msg, 1070, false, name, record)) {
        freeAppInfo(record);
        return;
    }
    int result = qzwCreateApp(info, name, record);
    freeAppInfo(record);
    reply(channel, msg, value(result));
}

void apiMsg1080(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    QZwAppRegInfo* record = nullptr;
    if (!readRequest(channel, msg, 1080, false, record)) {
        freeAppInfo(record);
        return;
    }
    int result = qzwSetApp(info, record);
    freeAppInfo(record);
    reply(channel, msg, value(result));
}

void apiMsg1090(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    if (!readRequest(channel, msg, 1090, false))
        return;
    QZwAppRegInfo* record = qzwGetApp(info);
    reply(channel, msg, kept(record));
}

void apiMsg1100(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1100, qzwDeleteApp);
}

void apiMsg1320(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    actionChange(channel, msg, info, 1320, qzwCreateAction);
}

void apiMsg1330(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    actionChange(channel, msg, info, 1330, qzwSetAction);
}

void apiMsg1340(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    const char* name = nullptr;
    if (!readRequest(channel, msg, 1340, false, name))
        return;
    QZwActionRegInfo* record = qzwGetAction(info, name);
    reply(channel, msg, kept(record));
}

void apiMsg1350(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1350, qzwDeleteAction);
}

void apiMsg1360(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToText(channel, msg, info, 1360, qzwGetFirstAction);
}

void apiMsg1370(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToText(channel, msg, info, 1370, qzwGetNextAction);
}
