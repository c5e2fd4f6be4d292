// The submap part of a map-side class: the submap an object's symbols are
// placed in, bound by the object's child submap, and the four handlers a
// notification of the manager reaches (creation, removal, change, state
// change), which do nothing unless the table's class overrides them.
#pragma once

#include "Map.h"

class OctetString;
class Protocol;
class Symbol;

class Submap : public virtual Map {
public:
    Submap() = default;
    // Bound to the child submap of obj, none for 0 or an object without one.
    explicit Submap(QZwObjectId obj);
    ~Submap() override;

    void setObject(QZwObjectId obj);
    void create(QZwObjectId parent, const char* name, int layout);
    static QZwSubmapId createSubmap(QZwObjectId parent, const char* name, int layout);

    void setName(const char* name);
    void setBackground(const char* file);
    void remove();
    void removeIfEmpty();
    static QZwSubmapId symbolSubmap(QZwSubmapId submap);
    static int layoutAlgorithm(QZwSubmapId submap);
    // The map's layout style for a layout algorithm of the manager.
    static int layoutStyle(int algorithm);
    static void createGraphSubmap(QZwObjectId obj);
    static void createBoxSubmaps(QZwObjectId obj);

    // Hands the notification kind to its handler.
    void notify(int kind);
    virtual void addMap() {}
    virtual void changeMap() {}
    virtual void removeMap() {}
    virtual void statusChangeMap() {}

    void statusChange(QZwObjectId obj, int valid);
    void updateObjectStatus(QZwObjectId obj, int valid, Protocol& p);
    void updateViewStatus(Symbol& view, int valid);
    void removeObject(QZwObjectId obj);
    void removeProtocolSymbols(QZwObjectId obj, Protocol& p);
    void removeMemberObject(QZwObjectId obj, Protocol& p, QZwSubmapId submap);
    void removeObjectFromSubmap(QZwObjectId obj, QZwSubmapId submap);

    // ---- connections on a submap -------------------------------------------------
    // An end object without a symbol in the submap gives way to the object
    // that carries its name in the protocol's bogus-name field, when that
    // one has a symbol there.
    static void resolveEndObject(Protocol& p, const char* name, QZwObjectId* obj, QZwFieldId* field,
                                 QZwSubmapId submap);
    static void deleteConnectionSymbol(QZwSubmapId submap, Protocol& p1, Protocol& p2, QZwObjectId conn,
                                       QZwObjectId end1, QZwObjectId end2, int withEnds);
    // The adders queue the connection through the creation queue: 1 when
    // they queued it, 0 when it is there already or cannot be drawn.
    static int addConnection(QZwSubmapId submap, int layout, Protocol& p1, Protocol& p2, QZwObjectId conn,
                             QZwObjectId end1, QZwObjectId end2, const char* label, const char* type,
                             int placeInSequence);
    static int addConnectionAlong(QZwSubmapId submap, Protocol& p1, Protocol& p2, QZwObjectId conn,
                                  QZwObjectId guide, QZwObjectId end1, QZwObjectId end2, const char* label,
                                  const char* type);
    static int addConnectionWithEnds(QZwSubmapId submap, Protocol& p1, Protocol& p2, QZwObjectId conn,
                                     QZwObjectId end1, QZwObjectId end2, const char* label, const char* type,
                                     OctetString* name1, OctetString* name2, int lookUp);

    QZwSubmapId submapId = 0;
    QZwSubmapInfo* submapInfo = nullptr;
};
