// The map application's connection to the graph-topology manager: its
// session, the tables it queries and is notified about, and the pattern
// switch's selection rule. Shared (virtual) base of every map-side class;
// the copy constructor opens nothing and only counts one more user.
#pragma once

class TopoTables;
class TopoMgrSessionAppl;

class XXMap {
public:
    XXMap();
    XXMap(const XXMap&);
    XXMap& operator=(const XXMap&) = delete;
    virtual ~XXMap();

    // The manager's tables over the open session; null without one.
    static TopoTables* topoTable();
    static TopoMgrSessionAppl* session();
    // The socket of the session's transport, -1 without one.
    static int socketId();
    void setPswitchSelectionRule(const char* rule);

    static int usage;
};
