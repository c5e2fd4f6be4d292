// A simple-connection row on the open map: the connection symbol between
// the symbols of its two ends, and the connection's own submap with the
// connections that carry it.
#pragma once

#include "Sconn.h"
#include "Submap.h"

class EntryLst;

class SconnMap : public Sconn, public Submap {
public:
    // With a submap, the ends are resolved for it.
    explicit SconnMap(Entry* e, QZwSubmapId submap = 0);
    ~SconnMap() override;

    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
    static void synchSconnObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags);
    // 0 when the manager knows the connection (placed or refused), 1 when
    // not.
    static int synchSconn(int binding, endpointProtocol7603Type local, OctetString* localName, long index,
                          QZwSubmapId submap, int layout, Symbol* stale, int flags, QZwObjectId parent);
    void placeSconn(QZwSubmapId submap, int layout, Symbol* stale, int flags, QZwObjectId parent);
    void buildUlSubmap();
    void removeInSubmap(QZwSubmapId submap);
    void connectEnds(QZwSubmapId submap);
    const char* symbolType();

    // The simple-connection table's index entry of one connection (valid
    // attributes 7).
    static void fillSconnIndex(Entry& e, int binding, endpointProtocol7603Type local, OctetString* localName,
                               long index);

private:
    void updateSymbols(Symbol& set);
    void updateSubmapName();
    void fillUnderlying(int flags);
    int underlyingRows(EntryLst& rows);
};

// The manager's rows of one simple connection; its error code.
int querySconn(EntryLst* out, int binding, endpointProtocol7603Type local, OctetString* localName, long index);
