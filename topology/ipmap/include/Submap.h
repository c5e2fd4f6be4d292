// The submap part of a map-side class: the submap an object's symbols are
// placed in, bound by the object's child submap, and the four handlers a
// notification of the manager reaches (creation, change, removal, state
// change), which do nothing unless the table's class overrides them.
#pragma once

#include "Map.h"

class Protocol;
class Symbol;

class Submap : public virtual Map {
public:
    Submap() = default;
    // Bound to the child submap of obj, none when it has none.
    explicit Submap(QZwObjectId obj);
    ~Submap() override;

    // Hands the notification kind to its handler.
    void notify(int kind);
    virtual void addMap() {}
    virtual void changeMap() {}
    virtual void removeMap() {}
    virtual void statusChangeMap() {}

    void createSubmap(QZwObjectId parent, const char* name, int layout);
    static QZwSubmapId createChildSubmap(QZwObjectId parent, const char* name, int layout);
    void setSubmapName(const char* name);
    void setBackground(const char* file);
    void removeSubmap();
    void removeIfEmpty();
    void removeObjectSymbols(QZwObjectId obj, Protocol* p);
    void deleteObject(QZwObjectId obj);
    void updateStatusOfObject(QZwObjectId obj, int bits, Protocol* p);
    void updateStatus(Symbol& symbols, int bits);
    void connectEnds(QZwSubmapId submap, Protocol* a, Protocol* z, QZwObjectId conn, QZwObjectId aObj,
                     QZwObjectId zObj, int kind);

    QZwSubmapId submapId = 0;
    QZwSubmapInfo* submapInfo = nullptr;
};
