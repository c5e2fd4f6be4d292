// The manager's end of one application session: its two lines on the
// daemon skeleton, what it subscribed to, and how many notifications still
// wait in its notification line's queue.
//
// Replies go on the get line, notifications on the notification line; both
// are queued by the skeleton, which writes them as the application reads.
// A session without lines is the pseudo-session of the manager's own input
// (the trap daemon's stream): it has no subscription and is offered nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "zrotentry.h"
#include "zrotgtm.h"
#include "zrotwire.h"

enum : uint32_t {
    GTM_INVALID_OPERATION = 0xE8000017u,
    GTM_TABLE_NOTIF_MISMATCH = 0xE800000Au,
    GTM_BUFFER_FULL = 0xB800000Eu,
    GTM_APPLICATION_DOWN = 0xB800000Au,
};

class TopoMgrSessionGtm {
public:
    // A session over two paired lines (the skeleton's connection ids); its
    // subscription starts all off.
    TopoMgrSessionGtm(uint32_t applId, uint64_t getLine, uint64_t notifLine);
    // The pseudo-session.
    TopoMgrSessionGtm();
    ~TopoMgrSessionGtm();
    TopoMgrSessionGtm(const TopoMgrSessionGtm&) = delete;
    TopoMgrSessionGtm& operator=(const TopoMgrSessionGtm&) = delete;

    // Copies the fields the entry's valid attributes select (bit n, field
    // n) of its trap-generation row; 0 or GTM_INTERNAL_ERROR without a
    // subscription.
    int setTrapVar(Entry& subscription);
    // Whether the application wants this kind of change of this table.
    bool isSetTrapVar(gtmNotification notif, tableIds table);

    // One reply entry on the get line; more 1 for all but the last.
    int sendGetResp(Entry& reply, unsigned more);
    // An error reply on the get line; GTM_EMPTY_ENTRY answers a query that
    // found nothing.
    int sendRespError(gtmReturnCode code);
    // One notification into the notification line's queue; false when the
    // line is gone.
    bool send7603Notif(Entry& notif);
    // Notifications handed to the line that it has not yet written.
    size_t pendingCount();

    // The notification line's descriptor; -1 for a session without one.
    int getSocketId() const;
    uint32_t applId() const { return id; }
    uint64_t getLine() const { return get; }
    uint64_t notifLine() const { return notif; }
    bool isPseudo() const { return trapVar == nullptr; }

private:
    uint32_t id = 0;
    uint64_t get = 0;
    uint64_t notif = 0;
    std::unique_ptr<Entry> trapVar;
    // Sizes of the notifications queued on the line, oldest first.
    std::deque<size_t> queued;
};

// Packs the entries into the packets of one answer with the command: the
// more flag 1 on all but the last, lastMore on the last; false when one
// does not pack.
bool gtmPackEntries(Entry* const* entries, size_t n, commandType command, std::vector<char>& packets,
                    unsigned lastMore = 0);
