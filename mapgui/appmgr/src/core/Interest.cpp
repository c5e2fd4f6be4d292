// The interest messages: a connection asks for, or gives up, one event kind.
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

void apiMsg6(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    unsigned long kind = 0;
    if (!apiframe::readRequest(channel, msg, 6, false, kind)) return;
    if (kind < 1 || kind > 40) {
        msg->deleteParameters();  // dropped without an answer
        return;
    }
    int k = static_cast<int>(kind);
    if (info && info->instance) info->instance->addInterest(k);
    if (info && info->application) info->application->addEventInterest(k);
    _QZwError = 0;
    apiframe::reply(channel, msg, apiframe::value(0));
}

void apiMsg8(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    unsigned long kind = 0;
    if (!apiframe::readRequest(channel, msg, 8, false, kind)) return;
    msg->deleteParameters();
    if (kind < 1 || kind > 40 || !info || !info->instance) return;
    int k = static_cast<int>(kind);
    if (info->instance->interest(k) == 0) return;
    info->instance->removeInterest(k);
    if (info->application) info->application->removeEventInterest(k);
    // One that gives up the close it was asked is no longer waited for.
    if (k == 4 && appmgr) appmgr->endMapCloseIfAnswered();
}
