// The map application's connection to the graph-topology manager: its
// session and tables, opened by the first user and closed by the last, the
// application's name and the pattern switch's selection rule. Shared
// (virtual) base of every map-side class; the copy constructor opens
// nothing and only counts one more user.
#pragma once

#include "zrotsstring.h"

class TopoTables;
class TopoMgrSessionAppl;

class XXMap {
public:
    XXMap();
    // The counting form: one more user, nothing connected.
    explicit XXMap(int);
    XXMap(const XXMap&);
    XXMap& operator=(const XXMap&) = delete;
    virtual ~XXMap();

    static SString& appName();
    static void setPswitchSelectionRule(const char* rule);
    static void setNotifMask();

    static TopoMgrSessionAppl* topoMgr;
    static TopoTables* topoTable;
    static SString appN;
    static int usage;
    static int pswitchActionId;
};
