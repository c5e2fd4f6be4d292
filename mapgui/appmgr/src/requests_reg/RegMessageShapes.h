// The shapes the registration requests' messages come in: the parameters
// read in their order, the handler called, the answer sent (the error code
// first). Records a request carries are decoded into copies of our own and
// freed once the handler has returned; texts are read in place, and nothing
// a handler answers points into them.
#pragma once

#include "../MessageFrame.h"
#include "RegRequestSupport.h"
#include "qzwapirecords.h"

namespace regmsg {

using apiframe::owned;
using apiframe::readRequest;
using apiframe::reply;
using apiframe::value;

inline void freeItemInfo(QZwMenuItemRegInfo* record) {
    if (record != nullptr)
        QZwFreeMenuItemRegInfo(record);
}

inline void noneToInt(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type, int (*handler)(AppInfo*)) {
    if (!readRequest(channel, msg, type, false))
        return;
    int result = handler(info);
    reply(channel, msg, value(result));
}

inline void intToInt(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type, int (*handler)(AppInfo*, int)) {
    int number = 0;
    if (!readRequest(channel, msg, type, false, number))
        return;
    int result = handler(info, number);
    reply(channel, msg, value(result));
}

inline void textToInt(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                      int (*handler)(AppInfo*, const char*)) {
    const char* text = nullptr;
    if (!readRequest(channel, msg, type, false, text))
        return;
    int result = handler(info, text);
    reply(channel, msg, value(result));
}

inline void textsToInt(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                       int (*handler)(AppInfo*, const char*, const char*)) {
    const char* first = nullptr;
    const char* second = nullptr;
    if (!readRequest(channel, msg, type, false, first, second))
        return;
    int result = handler(info, first, second);
    reply(channel, msg, value(result));
}

inline void noneToText(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type, char* (*handler)(AppInfo*)) {
    if (!readRequest(channel, msg, type, false))
        return;
    char* text = handler(info);
    reply(channel, msg, owned(text, apireq::freeText));
}

inline void textToText(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                       char* (*handler)(AppInfo*, const char*)) {
    const char* text = nullptr;
    if (!readRequest(channel, msg, type, false, text))
        return;
    char* answer = handler(info, text);
    reply(channel, msg, owned(answer, apireq::freeText));
}

// Item id, function type and argument (add and remove of a function).
inline void functionToInt(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                          int (*handler)(AppInfo*, const char*, int, const char*)) {
    const char* itemId = nullptr;
    int functionType = 0;
    const char* argument = nullptr;
    if (!readRequest(channel, msg, type, false, itemId, functionType, argument))
        return;
    int result = handler(info, itemId, functionType, argument);
    reply(channel, msg, value(result));
}

// Menu name, function type and argument: the start of an item walk.
inline void filterToText(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                         char* (*handler)(AppInfo*, const char*, int, const char*)) {
    const char* menuName = nullptr;
    int functionType = 0;
    const char* argument = nullptr;
    if (!readRequest(channel, msg, type, false, menuName, functionType, argument))
        return;
    char* answer = handler(info, menuName, functionType, argument);
    reply(channel, msg, owned(answer, apireq::freeText));
}

// The start of a function walk: result, function type and argument.
inline void firstFunction(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                          int (*handler)(AppInfo*, const char*, int*, char**)) {
    const char* itemId = nullptr;
    if (!readRequest(channel, msg, type, false, itemId))
        return;
    int functionType = 0;
    char* argument = nullptr;
    int result = handler(info, itemId, &functionType, &argument);
    reply(channel, msg, value(result), value(functionType), owned(argument, apireq::freeText));
}

inline void nextFunction(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                         int (*handler)(AppInfo*, int*, char**)) {
    if (!readRequest(channel, msg, type, false))
        return;
    int functionType = 0;
    char* argument = nullptr;
    int result = handler(info, &functionType, &argument);
    reply(channel, msg, value(result), value(functionType), owned(argument, apireq::freeText));
}

// A new item from its information: its id.
inline void itemInfoToText(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type,
                           char* (*handler)(AppInfo*, QZwMenuItemRegInfo*)) {
    QZwMenuItemRegInfo* record = nullptr;
    if (!readRequest(channel, msg, type, false, record)) {
        freeItemInfo(record);
        return;
    }
    char* answer = handler(info, record);
    freeItemInfo(record);
    reply(channel, msg, owned(answer, apireq::freeText));
}

}  // namespace regmsg
