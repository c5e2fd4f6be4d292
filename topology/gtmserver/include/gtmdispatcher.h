// The server side of the graph-topology manager's application sessions, on
// the daemon skeleton.
//
// An application opens its get line with one word (kind 1, id 0 for an
// ordinary application, 1 for a special one), learns its id from the reply
// (kind 3), then opens its notification line naming that id (kind 2) and
// is answered with kind 4. From then on it sends its updates and queries as
// packets on the notification line and reads replies on the get line and
// notifications on the notification line.
//
// Ids: 1 to 35 special applications (all that ask get 1), 36 and above
// ordinary ones, given in turn and wrapping back to 36 past the ones still
// live. Since special applications share their id, a notification line is
// paired only with a waiting get line of the same peer (the same process
// on the local socket, the same address and owner on TCP), so two that
// start together never get each other's lines. A get line whose partner
// does not come within the partner deadline is closed.
//
// Notifications are offered to every session that subscribed to their kind;
// what an application has not read waits in its line's queue. The
// notifications waiting for all ordinary applications together are capped
// (_trapBufferLen): the application that would pass the cap is told the
// cap's text on its get line and its session ends, so it reconnects knowing
// its view is stale, rather than silently missing changes.
//
// A refused opening costs the logs one line of each peer (a local user by
// its uid from the kernel, a station by its address) and then, while that
// peer goes on, one count a minute, however fast it knocks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtmsession.h"
#include "qzlinekinds.h"
#include "qzdaemon.h"
#include "zrotentry.h"

// Most notifications waiting for ordinary applications together.
extern unsigned _trapBufferLen;

class TMSDispatcherFather {
public:
    TMSDispatcherFather();
    virtual ~TMSDispatcherFather();
    TMSDispatcherFather(const TMSDispatcherFather&) = delete;
    TMSDispatcherFather& operator=(const TMSDispatcherFather&) = delete;

    // An update; the handler owns the entry.
    virtual int handlerRecvNotif(Entry* entry, TopoMgrSessionGtm* session) = 0;
    // A query; the caller frees the entry.
    virtual int handlerRecvGet(Entry* entry, TopoMgrSessionGtm* session) = 0;

    // The listener of one door for the daemon to listen with: the framing
    // and handlers of the session protocol, admit deciding who may come.
    QZdListener listener(int tag, std::function<bool(QZdConn*)> admit);

    // Offers a notification to every session that subscribed to it.
    virtual void sendAllAppl(Entry& notif);
    // Whether a notification offered now could reach anyone; when not, the
    // model's records are not turned into entries at all. A subclass whose
    // sendAllAppl does more than offer to the sessions answers true.
    virtual bool notifListened() const { return !active.empty(); }
    // Ends one application's session (named by its notification line),
    // closing both lines.
    void killAppl(uint64_t notifLine);

    // Adds a session of the manager's own (no lines): never offered
    // notifications; its updates come through deliverUpdate.
    TopoMgrSessionGtm* addPseudoSession();
    // An update of the manager's own input, as if an application sent it.
    int deliverUpdate(Entry* entry, TopoMgrSessionGtm* session) { return handlerRecvNotif(entry, session); }

    size_t sessionCount() const { return active.size(); }
    size_t waitingCount() const { return expect.size(); }
    // How long a get line waits for its partner.
    int partnerDeadlineMs = 30000;

private:
    struct Line;
    struct ExpectNotifRec {
        uint64_t getLine;
        uint32_t applId;
    };

    long framing(const char* bytes, size_t have) const;
    void onMessage(QZdConn* c, const char* msg, size_t len);
    void onClose(QZdConn* c);
    void firstWord(QZdConn* c, Line& line, uint32_t word);
    void reject(QZdConn* c, uint32_t code);
    void armRefusalCounts();
    void request(QZdConn* c, Line& line, const char* packet);
    uint32_t newApplId();
    bool samePeer(const QZdConn* a, const QZdConn* b) const;
    size_t ordinaryPending();
    void endForBuffer(TopoMgrSessionGtm& s);

    std::vector<ExpectNotifRec> expect;
    // Live sessions by their notification line's id, so in the order they
    // were made.
    std::map<uint64_t, std::unique_ptr<TopoMgrSessionGtm>> active;
    std::vector<std::unique_ptr<TopoMgrSessionGtm>> pseudo;
    uint32_t nextApplId = 36;
    // The refusals of each peer: its first line, then a count a minute.
    QZlineKinds refusals{std::chrono::minutes(1), 64, 1};
    QZdTimerId refusalTimer = 0;
};
