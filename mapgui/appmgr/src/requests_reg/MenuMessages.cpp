// The message functions of the menu and menu item requests.
#include "../MessageFunctions.h"
#include "RegMessageShapes.h"
#include "appmgr/Requests.h"

using namespace regmsg;

void apiMsg1150(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1150, qzwCreateMenu);
}

void apiMsg1170(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textsToInt(channel, msg, info, 1170, qzwAddMenuItem);
}

void apiMsg1180(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textsToInt(channel, msg, info, 1180, qzwRemoveMenuItem);
}

void apiMsg1190(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToText(channel, msg, info, 1190, qzwGetMenuItemMenu);
}

void apiMsg1200(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    itemInfoToText(channel, msg, info, 1200, qzwCreateMenuItem);
}

void apiMsg1210(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    const char* itemId = nullptr;
    QZwMenuItemRegInfo* record = nullptr;
    if (!readRequest(channel, msg, 1210, false, itemId, record)) {
        freeItemInfo(record);
        return;
    }
    int result = qzwSetMenuItem(info, itemId, record);
    freeItemInfo(record);
    reply(channel, msg, value(result));
}

void apiMsg1220(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    const char* itemId = nullptr;
    if (!readRequest(channel, msg, 1220, false, itemId))
        return;
    QZwMenuItemRegInfo* record = qzwGetMenuItem(info, itemId);
    reply(channel, msg, apiframe::kept(record));
}

void apiMsg1230(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1230, qzwDeleteMenuItem);
}

void apiMsg1240(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToText(channel, msg, info, 1240, qzwFindMenuItem);
}

void apiMsg1250(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToText(channel, msg, info, 1250, qzwGetMenuItemPath);
}

void apiMsg1260(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    functionToInt(channel, msg, info, 1260, qzwAddMenuItemFunction);
}

void apiMsg1270(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    functionToInt(channel, msg, info, 1270, qzwRemoveMenuItemFunction);
}

void apiMsg1280(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    firstFunction(channel, msg, info, 1280, qzwGetFirstMenuItemFunction);
}

void apiMsg1290(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    nextFunction(channel, msg, info, 1290, qzwGetNextMenuItemFunction);
}

void apiMsg1300(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    filterToText(channel, msg, info, 1300, qzwGetFirstMenuItem);
}

void apiMsg1310(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToText(channel, msg, info, 1310, qzwGetNextMenuItem);
}
