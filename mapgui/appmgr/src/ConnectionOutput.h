// Sending to an application without letting it stall the map program: what
// the socket does not take at once waits in the connection's own capped
// queue, written out as the socket drains; a connection whose queue would
// overflow is closed and logged. Replies and events both go this way.
#pragma once

#include "qzwmsgchannel.h"

// 0 when the message was written or queued; -1 when the channel is shut down
// or has just been closed for overflowing.
int sendOnConnection(_MsgChannel* channel, _BaseMsg* msg);

// Shuts the channel down once what waits for it has left (at once when
// nothing waits): an application's last message, such as the end of its
// session, is not lost to a peer that reads a little late. The program's
// last flush at its end still gives it its chance.
void closeAfterOutput(_MsgChannel* channel);
