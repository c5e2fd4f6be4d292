// One started process of a command, with its connection, dispatcher and
// event interests; and the instance tables keyed by process id.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "qzhash.h"

class APiDispatcher;
class AppInfo;
class Command;
class _MsgChannel;

namespace appcore {
class InputBuffer;
}

class CmdInstance {
public:
    CmdInstance(unsigned int pid, Command* command);
    // Deletes its AppInfo.
    ~CmdInstance();
    CmdInstance(const CmdInstance&) = delete;
    CmdInstance& operator=(const CmdInstance&) = delete;

    // Kinds 1 to 40 only; never below 0.
    void addInterest(int kind);
    void removeInterest(int kind);
    // 0 outside 1 to 40.
    int interest(int kind);
    void disconnect();
    // The process ended with this wait status.
    void exited(int status);

    unsigned int pid = 0;  // 0 once its exit has been handled
    _MsgChannel* channel = nullptr;
    Command* command = nullptr;
    APiDispatcher* dispatcher = nullptr;  // null while not connected
    AppInfo* appInfo = nullptr;           // owned
    XtInputId inputId = 0;
    int interest_[41] = {};  // elements 1 to 40

    // The connection code's own state.
    std::string sessionKey;                        // the key its start handed the process
    int serving = 0;                               // requests of this connection being served
    _MsgChannel* retiredChannel = nullptr;         // replaced while a request ran
    APiDispatcher* retiredDispatcher = nullptr;
    XtIntervalId lostTimer = 0;                    // the end of a connection lost outside a request
    XtIntervalId pauseTimer = 0;                   // while the station is paused
    appcore::InputBuffer* input = nullptr;         // what the connection sent and is not yet served
    XtIntervalId inputTimer = 0;                   // serves a buffered request or ends an unfinished one
};

// Instances by process id; 10 buckets.
class CmdInstanceList : public _Hash {
public:
    CmdInstanceList();
    ~CmdInstanceList() override;
    void add(CmdInstance* instance);
    void remove(CmdInstance* instance);
    // Null when unknown or when its exit is reaped but not yet handled.
    CmdInstance* findPid(unsigned int pid);
};
