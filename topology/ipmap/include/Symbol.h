// The symbols of one object (or of one submap) on the open map: the
// existing ones as the map API listed them and the creations still queued,
// edited together (deletion, label, type, position, status). The creation
// queue is process-wide and sent to the map API in batches by flush.
#pragma once

#include "Map.h"
#include "qzobjectlst.h"

class Entry;
class EntryLst;
class OctetString;
class Protocol;

class Symbol : public virtual Map {
public:
    // The object view: all the application's symbols of the object, only
    // those on arc-owned or parentless submaps with arcOrRootOnly.
    Symbol(QZwObjectId obj, bool arcOrRootOnly);
    // The protocol view: the object view narrowed by the protocol's
    // symbol-list field; kind 2 the object decides, 3 a graph, 4 a box.
    Symbol(QZwObjectId obj, Protocol& p, int kind, bool arcOrRootOnly);
    // The protocol-on-submap view, and its short form (kind 2, looked up).
    Symbol(QZwObjectId obj, Protocol& p, QZwSubmapId submap, int kind, bool lookUp);
    Symbol(QZwObjectId obj, Protocol& p, QZwSubmapId submap);
    // The same protocol-on-submap view taken from the object-on-submap view
    // of that submap (what the map gave it and its requests), without asking
    // the map again.
    Symbol(const Symbol& onSubmap, Protocol& p, QZwSubmapId submap);
    // The object-on-submap view: with an end id, only the connections
    // between exactly those two symbols.
    Symbol(QZwObjectId obj, QZwSubmapId submap, QZwSymbolId end1 = 0, QZwSymbolId end2 = 0);
    // The connection view: the object's connections on the submap that join
    // the two end views.
    Symbol(QZwObjectId obj, QZwSubmapId submap, Symbol& end1, Symbol& end2, QZwSymbolId endId, bool singleEnded,
           bool lookUp);
    // The submap view: every application symbol on it and the requests
    // queued for it.
    explicit Symbol(QZwSubmapId submap);
    ~Symbol() override;

    // ---- the list --------------------------------------------------------------
    QZwSymbolInfo* next();
    void rewind();
    bool symbolListEmpty() const { return symbols == nullptr || symbols->count == 0; }
    bool isMultiple() const { return symbols != nullptr && symbols->count > 1; }
    QZwSymbolId currentSymbolId() const {
        return !symbolListEmpty() && cursor != nullptr ? cursor->symbol_id : 0;
    }
    int pendingCount() const { return pending.length(); }
    ObjectLst* pendingCopy() const { return new ObjectLst(pending); }
    QZwSymbolId symbolOnSubmap(QZwSubmapId submap) const;
    int pendingIndex(QZwObjectId obj, QZwSubmapId submap) const;
    int pendingEndpoints(QZwObjectId obj, QZwSubmapId submap, int* id1, int* id2, int* index1, int* index2) const;
    void parentObjects(ObjectLst* out) const;
    void subtract(const Symbol& other);
    void addToSymbolList(QZwSymbolId id);
    void removeFromSymbolList(QZwSymbolId id);
    static bool hasApplication(const QZwAppList* apps);
    void keepArcSubmapSymbols();

    // ---- the creation queue ----------------------------------------------------
    int createIconFromEntry(QZwSubmapId submap, Entry* e, void* position, int noFlush);
    int createIconFromObject(QZwSubmapId submap, OctetString* name, OctetString* typeOid, int binding,
                             void* position, int kind);
    int createConnection(const char* label, const char* type, QZwSymbolId end1, QZwSymbolId end2, int index1,
                         int index2, Symbol* view1, Symbol* view2, int singleEnded, int inSequence);
    int createPendingConnection(const char* label, const char* type, int index1, int index2, Symbol* view1,
                                Symbol* view2);
    static void flushNow();
    static void flush();
    static void deleteAfterFlush(Symbol* view);
    static void placeAfter(QZwSymbolId pred, QZwSymbolId id);
    static bool hasSymbolsOnSubmap(QZwMapInfo* map, QZwSubmapId submap);
    // The statuses set on symbols between the two reach the map in one call
    // at the end (pairs nest: at the outermost end), so that a burst of
    // status changes costs the map one request, not one per view.
    static void beginStatusBatch();
    static void endStatusBatch();

    // ---- deletion, type, label, position -----------------------------------------
    void deleteSymbols();
    void deleteMapSymbols();
    void cancelPending();
    void deleteConnection(bool keepSharedEnds);
    void setSymbolType(const char* type);
    void setLabel(const char* label);
    void setPosition(int x, int y, int width, int height);
    void setXY(int x, int y) { setPosition(x, y, -1, -1); }
    void setX(int x) { setPosition(x, -1, -1, -1); }
    void setY(int y) { setPosition(-1, y, -1, -1); }
    void setSize(int width, int height) { setPosition(-1, -1, width, height); }
    void setWidth(int width) { setPosition(-1, -1, width, -1); }
    void setHeight(int height) { setPosition(-1, -1, -1, height); }
    void setPlacement(QZwSubmapId submap, int flag);
    void copySymbols(const Symbol& other);

    // ---- status ----------------------------------------------------------------
    void updateStatus();
    void setStatus(int status);
    void setPendingStatus(int status);
    void setStatusSource(int source);
    void setBoxStatus(int status);
    void setStatusFromMembers(EntryLst* members);

    QZwFieldId statusFieldId = 0;
    QZwSymbolInfo* cursor = nullptr;
    int cursorIndex = 0;
    QZwSymbolList* symbols = nullptr;
    QZwObjectId objectId = 0;
    QZwFieldId symbolListFieldId = 0;
    ObjectLst pending;
};
