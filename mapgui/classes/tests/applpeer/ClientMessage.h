// A client message as both ends of the embedding channel send it: to the
// window, of that type and format, with everything else zero. The words are
// the first of data.l; the rest stay zero.
#pragma once

#include <X11/Xlib.h>

#include <cstring>
#include <initializer_list>

inline XEvent clientMessage(Window to, Atom type, int format, std::initializer_list<long> words = {}) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = format;
    int i = 0;
    for (long w : words)
        if (i < 5) ev.xclient.data.l[i++] = w;
    return ev;
}
