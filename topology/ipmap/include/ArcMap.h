// An arc row on the open map: the arc's connection symbol between its two
// ends, its detail connections, and the arc's own submap with the arcs it
// is made of (in a row for serial ones, side by side for parallel ones).
#pragma once

#include "Sconn.h"
#include "Submap.h"

class EntryLst;

class ArcMap : public xArc, public Submap {
public:
    // With a submap, the ends are resolved for it.
    explicit ArcMap(Entry* e, QZwSubmapId submap = 0);
    ~ArcMap() override;

    void changeMap() override;
    void removeMap() override;
    void statusChangeMap() override;
    static void synchArcObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags);
    // 0 when the manager knows the arc (placed or refused), 1 when not.
    static int synchArc(int binding, endpointProtocol7603Type a, endpointProtocol7603Type z, OctetString* aName,
                        OctetString* zName, long index, QZwSubmapId submap, int layout, Symbol* stale, int kind,
                        int flags);
    // The same for a row already asked for.
    static void synchArcRow(Entry* row, QZwSubmapId submap, int layout, Symbol* stale, int kind, int flags);
    void placeArc(QZwSubmapId submap, int layout, Symbol* stale, int kind, int flags);
    // An underlying arc whose row gives its label or icon in the submap.
    void placeUnderlying(Entry* row, QZwSubmapId submap, int kind, Symbol* stale = nullptr);
    static void synchUlArc(Entry* row, QZwSubmapId submap, Symbol* stale = nullptr);
    void buildUlArcSubmap();
    bool submapMatchesKind(Entry* row) const;
    void synchDetails(int layout, QZwSubmapId submap, Symbol* stale);
    void removeDetails(QZwSubmapId submap);
    void removeDetailConnection(int binding, endpointProtocol7603Type p, OctetString* name, long index,
                                QZwSubmapId submap);
    QZwSubmapId childSubmapOfObject() const;
    void connectEnds(QZwSubmapId submap, int kind);
    void removeInSubmap(QZwSubmapId submap);
    const char* labelText();
    const char* symbolType();

    // The arc table's index entry of one arc (valid attributes 31).
    static void fillArcIndex(Entry& e, int binding, endpointProtocol7603Type a, endpointProtocol7603Type z,
                             OctetString* aName, OctetString* zName, long index);

private:
    void updateSymbols(Symbol& set);
    void updateSubmapName();
    void changeDetails(Symbol& set);
    // The details given and not -1, with the row's bits or without (from
    // another row than the one the arc was built on).
    void placeDetails(arcEntryType& row, bool anyBits, QZwSubmapId submap, int layout, Symbol* stale, int flags);
    void fillUnderlying(int flags, bool labelled);
    int underlyingRows(EntryLst& rows);
};

// The manager's rows of one arc; its error code.
int queryArc(EntryLst* out, int binding, endpointProtocol7603Type a, endpointProtocol7603Type z, OctetString* aName,
             OctetString* zName, long index);
