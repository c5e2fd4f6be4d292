// The configuration window's record: allocated once at start-up, reached by
// the widget callbacks through the userData of the form below the shell and
// by the map callbacks as their registered data.
#pragma once

#include <X11/Intrinsic.h>

#include "shpmon_settings.h"

struct ShpFlags {
    unsigned configOnly : 1;     // "configuration": Apply leaves the monitor alone
    unsigned stopRequested : 1;  // "No Monitor" is chosen in the status box
    unsigned mapSession : 1;     // the map session is open
    unsigned root : 1;           // effective user id 0: Apply is allowed
    unsigned showStatus : 1;     // no keyword: the status box exists
};

struct shpdata {
    Pixel background = 0;
    Widget fsField = nullptr;
    int fsThreshold = 97;
    ShpFlags flag{};
    MonitorMode monitor = without_increase;
    Widget statusBox = nullptr;
    int notification = 1;
    Widget noticeBox = nullptr;
    MonitorMode origmonitor = without_increase;
    Widget pagingField = nullptr;
    int pagingThreshold = 87;
    Widget pollField = nullptr;
    int pollingRate = 300;
    Widget shell = nullptr;
    Widget messages = nullptr;
    ShpPaths paths;
};

// Ends the program: the map session closed when it is open, status 0.
[[noreturn]] void quit(shpdata* data);
