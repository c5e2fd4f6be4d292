// The dispatcher of a connection and the dispatch of one request by its type.
#include "appmgr/Dispatcher.h"

#include "qzwmsgchannel.h"

APiDispatcher::APiDispatcher(_MsgChannel* channel, _DispatchProc proc, AppInfo* info)
    : _Dispatcher(QZW_CHANNEL_TYPE_APIMSG, channel, proc, info) {}

APiDispatcher::~APiDispatcher() {}

_APiMsg* APiDispatcher::receiveMessage(_MsgChannel& channel) {
    auto* msg = new (std::nothrow) _APiMsg;
    if (!msg) return nullptr;
    if (msg->receive(&channel) < 0) {
        delete msg;
        return nullptr;
    }
    return msg;
}

namespace {

const APiRequestType* findType(unsigned long type) {
    int lo = 0, hi = numApiRequestTypes - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (apiRequestTypes[mid].type == type) return &apiRequestTypes[mid];
        if (apiRequestTypes[mid].type < type)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

}  // namespace

int _APiDispatcher(_MsgChannel* channel, _APiMsg* msg, void* info) {
    if (!channel || !msg) return -1;
    // Replies travel with the request's own kind: a message of another kind
    // is not a request, and the stream cannot be trusted after it.
    const APiRequestType* t =
        msg->kind() == QZW_KIND_REQUEST && msg->id() >= 0 ? findType(static_cast<unsigned long>(msg->id())) : nullptr;
    if (!t)
        channel->shutdown();
    else if (t->function)
        t->function(channel, msg, static_cast<AppInfo*>(info));
    return channel->id() < 0 ? -1 : 0;
}
