// The symbols of one object (or of one submap) on the open map: the
// existing ones as the map API listed them and the creations still queued,
// edited together (deletion, label, type, position, status). The creation
// queue is process-wide and sent to the map API in batches by flush.
#pragma once

#include "Map.h"
#include "qzobjectlst.h"

class EntryLst;
class OctetString;
class Protocol;

class Symbol : public virtual Map {
public:
    Symbol(QZwObjectId obj, int restricted);
    Symbol(QZwObjectId obj, QZwSubmapId submap);
    explicit Symbol(QZwSubmapId submap);
    // The end symbols of obj under p in submap; kind 2 box-or-not, 4 box.
    Symbol(QZwObjectId obj, Protocol* p, QZwSubmapId submap, int kind, int read);
    // The connection symbols of conn whose ends lie in the two sets.
    Symbol(QZwObjectId conn, QZwSubmapId submap, Symbol& a, Symbol& z, int multiple, int read);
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

    // ---- deletion, type, label, position -----------------------------------------
    void deleteSymbols();
    void deleteMapSymbols();
    void cancelPending();
    void deleteConnection(bool keepSharedEnds);
    void setSymbolType(const char* type);
    void setLabel(const char* label);
    void setPosition(int x, int y, int width, int height);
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
