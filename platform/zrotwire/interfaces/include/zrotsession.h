// A client's session with the graph-topology daemon and the table operations
// on it.
#pragma once

#include "zrottransp.h"

enum applTypeType { dataStorageAppl = 0, noDataStorageAppl = 1, specialAppl = 2 };

class TopoMgrSession {
public:
    TopoMgrSession() : transp(nullptr) {}
    ~TopoMgrSession() { delete transp; }
    TopoMgrSession(const TopoMgrSession&) = delete;
    TopoMgrSession& operator=(const TopoMgrSession&) = delete;

protected:
    TMSTransp* transp;
};

class TopoMgrSessionAppl : public TopoMgrSession {
public:
    // The connection's result is left in the gtm error state.
    TopoMgrSessionAppl(applTypeType type, const char* serviceOrPath, int port, const char* host);

    gtmReturnCode callGtm(bufferTypeTMS& request, ObjectLst& reply);
    gtmReturnCode callGtm(Entry& request, EntryLst*& reply);
    // Sends every entry as a notification; the first failure is the result,
    // and the entries after it are still sent.
    gtmReturnCode callGtm(EntryLst& entries);
    gtmReturnCode recvNotif(ObjectLst& buffers);
    gtmReturnCode recvNotif(EntryLst*& entries);
    gtmReturnCode send7603Trap(Entry& entry);
    gtmReturnCode setNotif(Entry& entry);
    gtmSocketIdType getSocketId() { return transp != nullptr ? transp->getSocketId() : -1; }
    // Bounds the wait for each packet of a reply (negative: no bound).
    void setReplyTimeout(int ms) {
        if (transp != nullptr) transp->setReplyTimeout(ms);
    }
    unsigned int getApplId() const { return applId; }

private:
    unsigned int applId;
};

class TopoTables : public PackHandler {
public:
    explicit TopoTables(TopoMgrSessionAppl* session) : topoSession(session) {}

    gtmReturnCode queryEntry(Entry& query, EntryLst& result, commandType command);
    gtmReturnCode queryNotify(EntryLst& result);
    gtmReturnCode setGTMNotifMask(Entry& mask);
    gtmReturnCode removeDeleted();
    gtmReturnCode flushDb();
    gtmReturnCode retrieveDb();
    gtmReturnCode error() { return 0; }

protected:
    gtmReturnCode verifyCommandConsistence(ObjectLst& commands, commandType expected);
    void clearObjList(ObjectLst& lst) { DestroyCmdLst(lst); }

private:
    gtmReturnCode sendRequest(gtmNotification notif, const char* label);
    TopoMgrSessionAppl* topoSession;
};
