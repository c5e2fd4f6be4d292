// The message functions of the help requests and of the verification
// answers.
#include "RequestSupport.h"
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/Requests.h"
#include "qzwmapinfo.h"

using apiframe::value;

namespace {
using HeldMap = apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo>;
using HeldBindings = apireq::HeldRecord<QZwFieldBindList, QZwDbFreeFieldBindList>;
using HeldObject = apireq::HeldRecord<QZwObjectInfo, QZwFreeObjectInfo>;
}  // namespace

void apiMsg540(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    unsigned long helpType = 0;
    const char* topic = nullptr;
    if (!apiframe::readRequest(channel, msg, 540, false, helpType, topic)) return;
    int result = qzwShowHelp(info, helpType, topic);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg560(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    HeldBindings values;
    int verified = 0;
    int claim = 0;
    const char* message = nullptr;
    if (!apiframe::readRequest(channel, msg, 560, false, map.p, values.p, verified, claim, message)) return;
    int result = qzwVerifyAdd(info, map.p, values.p, verified, claim, message);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg565(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    HeldBindings values;
    int verified = 0;
    const char* message = nullptr;
    if (!apiframe::readRequest(channel, msg, 565, false, map.p, values.p, verified, message)) return;
    int result = qzwVerifyAppConfigChange(info, map.p, values.p, verified, message);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg570(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    HeldObject end1;
    HeldObject end2;
    HeldBindings values;
    int verified = 0;
    int claim = 0;
    const char* message = nullptr;
    if (!apiframe::readRequest(channel, msg, 570, false, map.p, end1.p, end2.p, values.p, verified, claim, message))
        return;
    int result = qzwVerifyConnect(info, map.p, end1.p, end2.p, values.p, verified, claim, message);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg575(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    apireq::HeldRecord<QZwSymbolVerifyList, QZwFreeSymbolVerifyList> verdicts;
    if (!apiframe::readRequest(channel, msg, 575, false, map.p, verdicts.p)) return;
    int result = qzwVerifyDeleteSymbols(info, map.p, verdicts.p);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg585(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    HeldObject object;
    HeldBindings values;
    int verified = 0;
    const char* message = nullptr;
    if (!apiframe::readRequest(channel, msg, 585, false, map.p, object.p, values.p, verified, message)) return;
    int result = qzwVerifyDescribe(info, map.p, object.p, values.p, verified, message);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg605(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    if (!apiframe::readRequest(channel, msg, 605, false)) return;
    int result = qzwRegisterHelpHandler(info);
    apiframe::reply(channel, msg, value(result));
}

void apiMsg610(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    if (!apiframe::readRequest(channel, msg, 610, false)) return;
    int result = qzwUnregisterHelpHandler(info);
    apiframe::reply(channel, msg, value(result));
}
