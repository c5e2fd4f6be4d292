// The message functions of the registration context, lock, save, separator
// and menu deletion requests.
#include "../MessageFunctions.h"
#include "RegMessageShapes.h"
#include "appmgr/Requests.h"

using namespace regmsg;

void apiMsg1000(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1000, qzwSetRegContext);
}

void apiMsg1010(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToText(channel, msg, info, 1010, qzwGetRegContext);
}

void apiMsg1020(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textsToInt(channel, msg, info, 1020, qzwRenameRegContext);
}

void apiMsg1030(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToText(channel, msg, info, 1030, qzwGetFirstRegContext);
}

void apiMsg1040(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToText(channel, msg, info, 1040, qzwGetNextRegContext);
}

void apiMsg1050(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    intToInt(channel, msg, info, 1050, qzwLockRegUpdates);
}

void apiMsg1060(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToInt(channel, msg, info, 1060, qzwUnlockRegUpdates);
}

void apiMsg1110(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    intToInt(channel, msg, info, 1110, qzwSaveRegUpdates);
}

void apiMsg1130(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1130, qzwSetMenuPathSeparator);
}

void apiMsg1140(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToText(channel, msg, info, 1140, qzwGetMenuPathSeparator);
}

void apiMsg1160(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1160, qzwDeleteMenu);
}
