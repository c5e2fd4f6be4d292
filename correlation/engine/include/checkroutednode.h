// The route check node ("Check Route"): follows the route from the node one
// event attribute names to the node another names, hop by hop over the
// routers' MIB-II tables (ipAddrTable, ipRouteTable, ifTable), and passes
// the event on when the route was found (pass_on_up) or when it was not.
//
// One search runs at a time in the process. Besides the outcomes of the
// walk itself, a search ends, not found, once it has taken longer than the
// search time limit (30 s unless set). Where the program has work off the
// loop on (offloopwork.h), each search runs in a process of its own, the
// loop going on with the next event, and the event goes on when it ends;
// otherwise the engine reads no traps while it searches.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "dnode.h"

class CheckRouteDnode : public Dnode {
public:
    CheckRouteDnode();
    CheckRouteDnode(const char* source, const char* dest);
    zrcString typeName() const override { return zrcString("CheckRoute"); }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "CheckRoute"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    CheckRouteDnode* asCheckRouteDnode() override { return this; }

    const zrcString& source() const { return source_; }
    void setSource(const char* t) { source_ = t ? t : ""; }
    const zrcString& dest() const { return dest_; }
    void setDest(const char* t) { dest_ = t ? t : ""; }
    bool passOnUp() const { return passOnUp_; }
    void setPassOnUp(bool f) { passOnUp_ = f; }
    const zrcString& community() const { return community_; }
    void setCommunity(const char* t) { community_ = t ? t : ""; }
    int32_t retries() const { return retries_; }
    void setRetries(int32_t n) { retries_ = n; }
    int32_t interval() const { return interval_; }
    // Port numbers; held with their two bytes swapped, as the data string
    // keeps them (161 is held as 41216).
    uint16_t remotePort() const;
    void setRemotePort(uint16_t port);
    uint16_t localPort() const;
    void setLocalPort(uint16_t port);
    uint32_t heldRemotePort() const { return remotePort_; }
    uint32_t heldLocalPort() const { return localPort_; }

    // Whether the event goes on after a search that found the destination
    // or not; traced.
    bool passes(bool found);
    // The search; true when the destination was reached.
    bool findroute(EventData* event);

    // The total time one search may take, in milliseconds (30,000 unless set).
    static void setSearchTimeLimit(int ms);
    static int searchTimeLimit();
    // Whether a search is running now (in this process).
    static bool searching();

private:
    zrcString source_;
    zrcString dest_;
    bool passOnUp_ = true;
    zrcString community_;
    int32_t retries_ = 3;
    int32_t interval_ = -1;
    uint32_t remotePort_ = 41216;
    uint32_t localPort_ = 0;
};

std::ostream& operator<<(std::ostream& os, const CheckRouteDnode& node);
