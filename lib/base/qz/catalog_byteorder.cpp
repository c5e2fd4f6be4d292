// Byte-order conversion of the message-catalogue file records, so that a
// catalogue written on one host reads the same on another. Each routine turns
// the 32-bit words of its record in place; the magic stays as it is.
#include "qzcat.h"

#include <arpa/inet.h>

namespace {

inline void toNet(int32_t& w) { w = static_cast<int32_t>(htonl(static_cast<uint32_t>(w))); }
inline void toHost(int32_t& w) { w = static_cast<int32_t>(ntohl(static_cast<uint32_t>(w))); }

// One walker per record, used in both directions (the swap is its own
// inverse on every host, but the two names keep the callers readable).
template <class Turn>
void turnHeader(MCHeaderT* hdr, Turn turn)
{
    if (hdr == nullptr)
        return;
    turn(hdr->majorVer);
    turn(hdr->minorVer);
    turn(hdr->flags);
    turn(hdr->numSets);
    turn(hdr->firstSet);
}

template <class Turn>
void turnCat(MCCatT* cat, Turn turn)
{
    if (cat == nullptr)
        return;
    turn(cat->loadType);
    turn(cat->fd);
    turn(cat->numSets);
    turn(cat->sets.off);
    turn(cat->firstSet);
}

template <class Turn>
void turnSet(MCSetT* set, Turn turn)
{
    if (set == nullptr)
        return;
    turn(set->setId);
    turn(set->nextSet);
    turn(set->u.firstMsg);
    turn(set->data.off);
    turn(set->dataLen);
    turn(set->numMsgs);
    turn(set->invalid);
}

template <class Turn>
void turnMsg(MCMsgT* msg, Turn turn)
{
    if (msg == nullptr)
        return;
    turn(msg->msgId);
    turn(msg->msg.off);
    turn(msg->invalid);
}

}  // namespace

void hton_MCHeaderT(MCHeaderT* hdr) { turnHeader(hdr, toNet); }
void ntoh_MCHeaderT(MCHeaderT* hdr) { turnHeader(hdr, toHost); }
void hton_MCCatT(MCCatT* cat) { turnCat(cat, toNet); }
void ntoh_MCCatT(MCCatT* cat) { turnCat(cat, toHost); }
void hton_MCSetT(MCSetT* set) { turnSet(set, toNet); }
void ntoh_MCSetT(MCSetT* set) { turnSet(set, toHost); }
void hton_MCMsgT(MCMsgT* msg) { turnMsg(msg, toNet); }
void ntoh_MCMsgT(MCMsgT* msg) { turnMsg(msg, toHost); }
