// The message functions of the object, configuration and application-name
// requests.
#include "RequestSupport.h"
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"
#include "qzwmapinfo.h"

using apiframe::owned;
using apiframe::value;

namespace {
using HeldMap = apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo>;
using HeldBindings = apireq::HeldRecord<QZwFieldBindList, QZwDbFreeFieldBindList>;
}  // namespace

void apiMsg165(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    const char* appName = nullptr;
    if (!apiframe::readRequest(channel, msg, 165, false, map.p, appName)) return;
    QZwFieldBindList* values = qzwGetAppConfigValues(info, map.p, appName);
    apiframe::reply(channel, msg, owned(values, QZwDbFreeFieldBindList));
}

void apiMsg180(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    if (!apiframe::readRequest(channel, msg, 180, false)) return;
    char* name = qzwGetAppName(info);
    apiframe::reply(channel, msg, owned(name, apireq::freeText));
}

void apiMsg290(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    QZwObjectId objectId = 0;
    if (!apiframe::readRequest(channel, msg, 290, false, map.p, objectId)) return;
    QZwObjectInfo* object = qzwGetObjectInfo(info, map.p, objectId);
    apiframe::reply(channel, msg, owned(object, QZwFreeObjectInfo));
}

void apiMsg325(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    HeldBindings filter;
    if (!apiframe::readRequest(channel, msg, 325, false, map.p, filter.p)) return;
    QZwObjectList* objects = qzwListObjectsOnMap(info, map.p, filter.p);
    apiframe::reply(channel, msg, owned(objects, QZwFreeObjectList));
}

void apiMsg410(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    HeldBindings values;
    if (!apiframe::readRequest(channel, msg, 410, false, map.p, values.p)) return;
    int result = qzwSetAppConfigValues(info, map.p, values.p);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg480(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    apireq::HeldRecord<QZwObjectIdList, QZwDbFreeObjectIdList> objects;
    int acknowledge = 0;
    if (!apiframe::readRequest(channel, msg, 480, false, map.p, objects.p, acknowledge)) return;
    int result = qzwSetObjectAckState(info, map.p, objects.p, acknowledge);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg495(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    apireq::HeldRecord<QZwObjectStatusList, QZwFreeObjectStatusList> statuses;
    if (!apiframe::readRequest(channel, msg, 495, true, map.p, statuses.p)) return;
    QZwErrorList* answer = qzwSetStatusOnObjects(info, map.p, statuses.p);
    apireq::answerIfAsked(channel, msg, 495, owned(answer, QZwFreeErrorList));
}

void apiMsg510(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    unsigned long symbolId = 0;
    int acknowledge = 0;
    if (!apiframe::readRequest(channel, msg, 510, false, map.p, symbolId, acknowledge)) return;
    int result = qzwSetSymbolAckState(info, map.p, symbolId, acknowledge);
    apiframe::reply(channel, msg, value(result));
}
