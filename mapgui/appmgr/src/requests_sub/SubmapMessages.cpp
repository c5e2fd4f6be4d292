// The message functions of the submap requests.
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

// The requests that name one submap and answer an int.
void submapIntRequest(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                      int (*handler)(AppInfo*, QZwMapInfo*, unsigned long)) {
    HeldMap map;
    unsigned long submapId = 0;
    // After a failed read the function returns at once, with neither the handler nor the reply
    // called.
    if (!apiframe::readRequest(channel, msg, type, false, map.p, submapId)) return;
    int result = handler(info, map.p, submapId);
    apiframe::reply(channel, msg, value(result));
}

}  // namespace

// The reply is the new submap's id, and 0 is the handler's answer for each of its refusals, so 0
// must not be taken for a submap.
void apiMsg65(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    QZwObjectId parent = 0;
    int policy = 0;
    int submapType = 0;
    const char* name = nullptr;
    int layout = 0;
    unsigned int flags = 0;
    if (!apiframe::readRequest(channel, msg, 65, false, map.p, parent, policy, submapType, name, layout, flags))
        return;
    unsigned long id = qzwCreateSubmap(info, map.p, parent, policy, submapType, name, layout, flags);
    apiframe::reply(channel, msg, value(id));
}

// The true given to readRequest goes together with answerIfAsked; 66 and 505 use this pair, the
// other messages here pass false and call reply. The handler runs whether or not an answer is
// wanted.
void apiMsg66(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    apireq::HeldRecord<QZwSubmapCreateList, QZwFreeSubmapCreateList> submaps;
    if (!apiframe::readRequest(channel, msg, 66, true, map.p, submaps.p)) return;
    QZwErrorList* answer = qzwCreateSubmaps(info, map.p, submaps.p);
    // The answer travels with its free function. It can be null, when not even the list could be
    // made.
    apireq::answerIfAsked(channel, msg, 66, owned(answer, QZwFreeErrorList));
}

void apiMsg80(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    submapIntRequest(channel, msg, info, 80, qzwCloseSubmap);
}

void apiMsg81(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    submapIntRequest(channel, msg, info, 81, qzwCloseSubmapWindow);
}

// Three results pass through the common path: 1 for open in view, 0 for not, and -1 for a refused
// request.
void apiMsg82(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    submapIntRequest(channel, msg, info, 82, qzwIsSubmapDisplayed);
}

void apiMsg100(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    submapIntRequest(channel, msg, info, 100, qzwDeleteSubmap);
}

void apiMsg115(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    submapIntRequest(channel, msg, info, 115, qzwDisplaySubmap);
}

// Reads the same two values as submapIntRequest but answers a record, so it needs its own body. A
// refusal reaches owned as a null record.
void apiMsg305(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    unsigned long submapId = 0;
    if (!apiframe::readRequest(channel, msg, 305, false, map.p, submapId)) return;
    QZwSubmapInfo* submap = qzwGetSubmapInfo(info, map.p, submapId);
    apiframe::reply(channel, msg, owned(submap, QZwFreeSubmapInfo));
}

// The parents arrive as a field binding list and are held like the map info, in scope until the
// reply is made; the handler only uses them as a filter.
void apiMsg330(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    const char* appName = nullptr;
    int submapType = 0;
    apireq::HeldRecord<QZwFieldBindList, QZwDbFreeFieldBindList> parents;
    if (!apiframe::readRequest(channel, msg, 330, false, map.p, appName, submapType, parents.p)) return;
    QZwSubmapList* submaps = qzwListSubmaps(info, map.p, appName, submapType, parents.p);
    apiframe::reply(channel, msg, owned(submaps, QZwFreeSubmapList));
}

void apiMsg505(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    unsigned long submapId = 0;
    const char* name = nullptr;
    if (!apiframe::readRequest(channel, msg, 505, true, map.p, submapId, name)) return;
    int result = qzwSetSubmapName(info, map.p, submapId, name);
    apireq::answerIfAsked(channel, msg, 505, value(result));
}

// Names a symbol besides the submap, so the common path with its single id does not fit.
void apiMsg625(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    HeldMap map;
    unsigned long submapId = 0;
    unsigned long symbolId = 0;
    if (!apiframe::readRequest(channel, msg, 625, false, map.p, submapId, symbolId)) return;
    int result = qzwAckUserSubmapCreate(info, map.p, submapId, symbolId);
    apiframe::reply(channel, msg, value(result));
}
