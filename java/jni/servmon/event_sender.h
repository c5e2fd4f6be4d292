// Sending one console event to trapd on a Trapd class's own channel.
#pragma once

#include "event_names.h"
#include "qzwevent.h"

namespace servmon {

constexpr const char* kEventSource = "qzentrix";

// 0 with the invalid-parameter line when the name is not the family's or a
// text is missing; -1 when the channel cannot be polled or holds unread
// bytes (the event is not sent); else the result of send_event.
int sendConsoleEvent(event_infoEMS& channel, SenderFamily family, const char* eventName, const char* nodeName,
                     const char* description, const char* data);

}  // namespace servmon
