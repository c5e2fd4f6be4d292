// A map's selection and highlight lists. Single changes are collected and
// announced to the applications and the selection box; a bulk change holds
// the announcements and makes one at its end.
#pragma once

#include "model/Containers.h"
#include "qzwrecords.h"

class Map;

class SelectionList : public MapObjectList {
public:
    explicit SelectionList(Map* map);
    // Deletes the change lists, then the list.
    ~SelectionList() override;

    // Called by the object when it is selected or deselected.
    void objectSelected(MapObject* object);
    void objectDeselected(MapObject* object);
    // One object (null ignored) through the object's own operation.
    void select(MapObject* object);
    void deselect(MapObject* object);
    void toggle(MapObject* object);
    // Many objects, announced once.
    void selectList(MapObjectList* list);
    void deselectList(MapObjectList* list, int notifyApps);
    void toggleList(MapObjectList* list);
    // Deselects every selected object.
    void clear(int notifyApps);
    void announce(int notifyApps);
    void notifyApplications();
    void updateSelectionBox();
    void clearChanges();
    // The selected objects' ids in selection order; freed with
    // QZwDbFreeObjectIdList.
    QZwObjectIdList* objectList();
    void print();

    unsigned int changeCount() const { return changeCount_; }
    void bumpChangeCount() { ++changeCount_; }
    // True when the selection changed after `count` was read.
    bool changedSince(unsigned int count) const { return count < changeCount_; }
    Map* map() const { return map_; }
    int size() const { return MapObjectList::size(); }
    void setHold() { hold_ = 1; }
    void clearHold() { hold_ = 0; }
    int hold() const { return hold_; }

    unsigned int changeCount_ = 1;
    Map* map_ = nullptr;
    int hold_ = 0;  // 1 while a bulk change is in progress
    MapObjectList* added = nullptr;    // owned; the objects are not
    MapObjectList* removed = nullptr;  // owned; the objects are not
};

class HighlightList : public MapObjectList {
public:
    explicit HighlightList(Map* map);
    ~HighlightList() override;

    void objectHighlighted(MapObject* object);
    void objectUnhighlighted(MapObject* object);
    // Unhighlights every object.
    void clear();
    // Selects every highlighted object.
    void selectHighlighted();

    Map* map() const { return map_; }

    Map* map_ = nullptr;
};

class SelectionListIter : public _ListIter {
public:
    explicit SelectionListIter(SelectionList* l) : _ListIter(l) {}
    explicit SelectionListIter(SelectionList& l) : _ListIter(l) {}
    MapObject* operator()() { return static_cast<MapObject*>(_ListIter::operator()()); }
    MapObject* operator++() { return static_cast<MapObject*>(_ListIter::operator++()); }
    MapObject* operator++(int) { return static_cast<MapObject*>(_ListIter::operator++(0)); }
};
