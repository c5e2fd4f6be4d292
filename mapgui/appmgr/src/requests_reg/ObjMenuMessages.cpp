// The message functions of the object-menu item requests.
#include "../MessageFunctions.h"
#include "RegMessageShapes.h"
#include "appmgr/Requests.h"

using namespace regmsg;

// The helper is chosen by the request's signature: textsToInt fits two texts in and an int out.
// The number handed to it repeats the one in the function's name, so a copied handler needs both
// changed.
void apiMsg1420(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textsToInt(channel, msg, info, 1420, qzwAddObjMenuItem);
}

// Adding and removing a function share this shape, since both requests take an item id, a type and
// an argument.
void apiMsg1430(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    functionToInt(channel, msg, info, 1430, qzwAddObjMenuItemFunction);
}

void apiMsg1440(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textsToInt(channel, msg, info, 1440, qzwRemoveObjMenuItem);
}

void apiMsg1450(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    functionToInt(channel, msg, info, 1450, qzwRemoveObjMenuItemFunction);
}

void apiMsg1480(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    textToText(channel, msg, info, 1480, qzwFindObjMenuItem);
}

void apiMsg1490(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    filterToText(channel, msg, info, 1490, qzwGetFirstObjMenuItem);
}

// Takes nothing from the caller beyond the connection; the filter came with message 1490.
void apiMsg1500(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    noneToText(channel, msg, info, 1500, qzwGetNextObjMenuItem);
}

void apiMsg1510(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    firstFunction(channel, msg, info, 1510, qzwGetFirstObjMenuItemFunction);
}

// Continues the walk that message 1510 starts.
void apiMsg1520(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    nextFunction(channel, msg, info, 1520, qzwGetNextObjMenuItemFunction);
}

void apiMsg1530(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    itemInfoToText(channel, msg, info, 1530, qzwCreateObjMenuItem);
}
