// The dispatcher of one application connection: reads its request messages
// and hands each to the message function of its type; unknown types shut
// the connection down.
#pragma once

#include "qzwmsgchannel.h"

class AppInfo;

// A message function: unpacks the request, calls its handler and replies.
typedef void (*APiMessageFunction)(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// One accepted request type.
struct APiRequestType {
    unsigned long type = 0;
    APiMessageFunction function = nullptr;  // null: accepted and dropped
    int reply = 0;                          // 0 for the no-reply types
};

// The accepted request types, ascending by type.
extern const APiRequestType apiRequestTypes[];
extern const int numApiRequestTypes;

class APiDispatcher : public _Dispatcher {
public:
    // Message type 0x47000 on the connection's channel.
    APiDispatcher(_MsgChannel* channel, _DispatchProc proc, AppInfo* info);
    ~APiDispatcher() override;
    _APiMsg* receiveMessage(_MsgChannel& channel) override;
};

// 0 while the channel stays usable, -1 once it has been shut down.
int _APiDispatcher(_MsgChannel* channel, _APiMsg* msg, void* info);
