// The message functions of the tool palette item requests and the undo.
#include "../MessageFunctions.h"
#include "RegMessageShapes.h"
#include "appmgr/Requests.h"

using namespace regmsg;

void apiMsg1120(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToInt(channel, msg, info, 1120, qzwUndoRegUpdates);
}

void apiMsg1460(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    QZwToolPalRegInfo* record = nullptr;
    if (!readRequest(channel, msg, 1460, false, record)) {
        if (record != nullptr)
            QZwFreeToolPalRegInfo(record);
        return;
    }
    int result = qzwAddToolPalItem(info, record);
    if (record != nullptr)
        QZwFreeToolPalRegInfo(record);
    reply(channel, msg, value(result));
}

void apiMsg1470(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToInt(channel, msg, info, 1470, qzwRemoveToolPalItem);
}
