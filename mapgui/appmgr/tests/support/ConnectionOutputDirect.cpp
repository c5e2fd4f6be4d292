// For tests of request families that run without the connection code: the
// message goes straight to the channel, as a peer that always reads would see
// it.
#include "ConnectionOutput.h"

int sendOnConnection(_MsgChannel* channel, _BaseMsg* msg) {
    return msg->send(channel) < 0 ? -1 : 0;
}

void closeAfterOutput(_MsgChannel* channel) {
    if (channel) channel->shutdown();
}
